#include "app/MeridaneApp.h"

#include <cstdio>
#include <memory>

#include "app/FontManager.h"
#include "app/FramePacing.h"
#include "app/GameModelCatalogue.h"
#include "app/MeridaneWin.h"
#include "app/ScreenManager.h"
#include "app/SettingsDialog.h"
#include "app/ShellRendererServices.h"
#include "app/ScreenOverlay.h"
#include "app/SplashWnd.h"
#include "app/Sim.h"
#include "app/input/User.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/AssertReporter.h"
#include "foundation/AsyncLoader.h"
#include "foundation/InputReceivers.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "net/ActionExchange.h"
#include "net/MatchMaker.h"
#include "net/NetworkExchange.h"
#include "platform/input/DesktopKeys.h"
#include "platform/input/InputDevice.h"
#include "platform/sys/Clock.h"
#include "platform/video/Machine.h"
#include "render/model/M3DModelResource.h"
#include "render/projectors/M3DTextureManagerDX.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "sim/CombatTally.h"
#include "sim/LockStepCheck.h"
#include "sim/TurretShotTally.h"
#include "foundation/input/InputCodes.h"
#include "ui/core/AppManager.h"
#include "ui/views/AppViewCockpit.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectDatabase.h"

namespace {

MeridaneApp* theApp = nullptr;

} // namespace

AppManager* MeridaneApp::appManager = nullptr;
ScreenOverlay* MeridaneApp::screenOverlay = nullptr;
ScreenManager* MeridaneApp::screenManager = nullptr;
MeridaneWin* MeridaneApp::mainWindow = nullptr;
SplashWnd* MeridaneApp::splashWindow = nullptr;
BufferManager MeridaneApp::frameBuffers;
bool MeridaneApp::appActive = true;
bool MeridaneApp::interpolationOn = true;
bool MeridaneApp::capFrameRate = true;
bool MeridaneApp::shuttingDownAfterAssert = false;
std::atomic<bool> MeridaneApp::finishRequested{false};

MeridaneApp* TheApp() { return theApp; }

namespace {

ShellRendererServices shellServices;

} // namespace

MeridaneApp::MeridaneApp() {
    ASSERT(theApp == NULL);
    theApp = this;
    appActive = interpolationOn = true;
    shuttingDownAfterAssert = false;
    finishRequested = false;
    TheThreadLibrary().RegisterAppThread();
    SetRendererServices(&shellServices);
}

MeridaneApp::~MeridaneApp() {
    CloseDumpFile();
    delete mainWindow;
    mainWindow = nullptr;
    HideSplash();
    SetRendererServices(nullptr);
    // The run's flags end with it: code that outlives the application (the
    // frame packets' flush) must not see an earlier run's assertion.
    shuttingDownAfterAssert = false;
    finishRequested = false;
    theApp = nullptr;
}

bool MeridaneApp::InitInstance() {
    ApplicationSettings& settings = TheApplicationSettings();
    bool show = settings.GetShowSettingsDialog();
    if (ControlKeyHeld())
        show = !show;
    if (show) {
        DebugTrace("Launching application settings dialog...\n");
        if (!RunSettingsDialog())
            return false;
        settings.Save();
    } else {
        DebugTrace("**** skipping ApplicationSettingsDialog ****\n");
    }
    PlayTheMeleeWithoutADisplay(settings);

    // 24-bit colour kept in 32-bit pixels counts as 32.
    const int depth = plat::Machine().desktopBitsPerPixel;
    if (depth != 16 && depth != 32)
        ReleaseFatal("Desktop must be in 16-bit or 32-bit mode");

    if (settings.GetSplashScreen()) {
        splashWindow = new SplashWnd;
        splashWindow->Show(plat::Machine().desktopWidth, plat::Machine().desktopHeight);
        SetAssertSplashHider(&MeridaneApp::HideSplash);
    }

    ObjectDatabase::LoadDatabase();
    databaseLoaded = true;

    MeridaneWin* window = new MeridaneWin;
    ASSERT(window->CreateEx(0, 0, MeridaneWin::WIDTH, MeridaneWin::HEIGHT));
    return true;
}

// Without a display the program is a demonstration that nobody steers: it
// plays the melee whatever mode was saved, and says so. The saved mode stays
// for the next start with a display, where the dialog chooses it.
void MeridaneApp::PlayTheMeleeWithoutADisplay(ApplicationSettings& settings) {
    const ApplicationMode saved = settings.GetApplicationMode();
    // A headless AutoStart program hosts or joins a network game: a server
    // with no display, or a test's player.
    if (!plat::IsHeadless() || saved == APPLICATIONMODE_COMBAT || saved == APPLICATIONMODE_AUTOSTART)
        return;
    settings.UseApplicationModeForThisRun(APPLICATIONMODE_COMBAT);
    char line[160];
    std::snprintf(line, sizeof line,
                  "No display: the headless demo plays the melee (Combat mode); the saved mode %s is kept for a "
                  "start with a display\n",
                  ApplicationSettings::ModeName(saved));
    DebugTrace("%s", line);
    if (!DebugTraceEchoesToStderr())
        std::fputs(line, stderr);
}

// Headless nobody could answer the dialog: it is not shown and the program
// goes on with the settings as they are.
bool MeridaneApp::RunSettingsDialog() {
    ApplicationSettingsDialog dialog(nullptr);
    return dialog.DoModal() == ApplicationSettingsDialog::IDOK;
}

void MeridaneApp::HideSplash() {
    if (!splashWindow)
        return;
    splashWindow->WaitAndHide();
    delete splashWindow;
    splashWindow = nullptr;
}

// The keyboard's immediate state. No window of the game exists yet to
// receive keys, so the desktop is asked first (an X server answers); the
// devices answer for the scripted input of a headless run.
bool MeridaneApp::ControlKeyHeld() {
    if (plat::ControlKeyHeldOnDesktop())
        return true;
    std::unique_ptr<plat::InputSystem> input;
    std::unique_ptr<plat::InputDevice> keyboard;
    if (plat::InputSystem::Create(&input) != plat::InputResult::Ok ||
        input->CreateDevice(plat::kSystemKeyboard, &keyboard) != plat::InputResult::Ok ||
        keyboard->Acquire() != plat::InputResult::Ok)
        return false;
    uint8_t keys[plat::kKeyCount] = {};
    if (keyboard->GetState(keys, sizeof keys) != plat::InputResult::Ok)
        return false;
    return (keys[DIK_LCONTROL] | keys[DIK_RCONTROL]) & 0x80;
}

void MeridaneApp::CreateRenderer() {
    projector2D = RendererAbstractFactory::CreateProjector2D(mainWindow->GetWindow(), fullScreen);
    projector2D->SetScreenShotDirectory(TheApplicationSettings().GetScreenshotDir());
    projector3D = RendererAbstractFactory::CreateProjector3D();
    M3DTextureManagerDX::Register();
    textureManager = RendererAbstractFactory::CreateTextureManager();
    ASSERT(textureManager);
}

void MeridaneApp::CreateManagers() {
    loader = new AsyncIO;
    M3DModelResource::SetCatalogueSource(&GameModelCatalogue);
    modelResource = new M3DModelResource(0);
    FontManager::SetTextureFinder([](const std::string& name) { return ModelResource()->GetTexture(name.c_str()); });
    screenManager = new ScreenManager(projector2D, projector3D);
    screenOverlay = new ScreenOverlay(screenManager);
    appManager = new AppManager(screenOverlay);
    // The cockpit names its target from the object tables it cannot see.
    AppViewCockpit::SetSubTypeNamer(&ObjectDatabase::FindObjectSubTypeName);
}

void MeridaneApp::StartThreads() {
    InputReceivers::SetAppPoster(&MeridaneApp::PostMessage);
    MeridanePlayer::SetNoticeTargets(
        [](int type, int param1, int param2, int param3) { PostMessage(type, param1, param2, param3); },
        [](int type, int param1, int param2, int param3) { User::PostMessage(type, param1, param2, param3); });
    StartInputThread();
    inputThreadStarted = true;
    DebugTrace("Activating Sim thread...\n");
    Sim::StartThread(mainWindow ? mainWindow->GetWindow() : nullptr);
    simThreadStarted = true;
}

void MeridaneApp::StartInputThread() {
    DebugTrace("Activating User thread...\n");
    User::StartThread(mainWindow ? mainWindow->GetWindow() : nullptr);
}

void MeridaneApp::StopInputThread() { User::KillThread(); }

int MeridaneApp::Run() {
    const ApplicationSettings& settings = TheApplicationSettings();
    fullScreen = settings.GetFullScreen();
    capFrameRate = settings.GetCapFrameRate();
    uint32_t startTime = plat::TimeGetTime();
    {
        // Established before anything is created: an assertion raised while
        // the managers are made goes down in order too.
        AssertRecoveryPoint recoveryPoint;
        try {
            CreateRenderer();
            // Hidden until the projectors exist, so that nothing shows an
            // empty frame behind the splash.
            if (mainWindow)
                mainWindow->ShowWindow();
            CreateManagers();
            plat::ShowCursor(false);
            StartThreads();
            startTime = plat::TimeGetTime();
            HideSplash();
            DebugTrace("APP: starting render loop...\n");
            RenderLoop();
        } catch (const AssertRecovery&) {
            DebugTrace("MeridaneApp::Run() -- starting shutdown after assert firing\n");
            shuttingDownAfterAssert = true;
        }
    }
    Shutdown();
    const double seconds = (plat::TimeGetTime() - startTime) / 1000.0;
    DebugTrace("elapsedtime: %.2f seconds\n", seconds);
    // What the computer's ships did, side by side, then what ran, in one
    // line of the dump, for whoever wants to know afterwards. The ships' and
    // turrets' counts are the game's, the same in every program of a network
    // game; the rest is this program's own (its own universe runs a few
    // cycles ahead of its copies of the others').
    for (int side = 0; side < CombatTally::SIDES; ++side)
        if (const CombatTally::Count& c = CombatTally::Side(side); c.shots > 0 || c.hits > 0)
            Dump("computer ships of side %d: %d shots, %d hits, %d destroyed\n", side, c.shots, c.hits, c.destroyed);
    const CombatTally::Count computer = CombatTally::Total();
    Dump("Meridane ran %.1f s in %s mode: %llu simulation cycles, %d frame packets, %d frames drawn, %d things in "
         "its own universe; computer ships: %d shots, %d hits, %d destroyed; turrets: %d shots; %s\n",
         seconds, ApplicationSettings::ModeName(settings.GetApplicationMode()),
         static_cast<unsigned long long>(Sim::GetCyclesSimulated()), packetsProcessed, framesDrawn, Sim::GetObjectCountAtEnd(),
         computer.shots, computer.hits, computer.destroyed, TurretShotTally::Shots(),
         shuttingDownAfterAssert ? "shut down after an assertion" : "shut down in order");
    if (const CombatTally::Count& people = CombatTally::People(); people.hits > 0)
        Dump("people's ships: %d hits taken, %d destroyed; %d of the hits from people's ships\n", people.hits,
             people.destroyed, CombatTally::PeopleByPeople().hits);
    for (int player = 0; player < CombatTally::PLAYERS; ++player)
        if (const int shots = CombatTally::PlayerShots(player).shots; shots > 0 || CombatTally::PlayerTurn(player) > 0)
            Dump("player %d's ship: %d shots, turned %.0f degrees\n", player, shots, CombatTally::PlayerTurn(player));
    const int code = ExitInstance();
    // The shutdown after an assertion is orderly, but the run failed: say so
    // to whoever started the program, as the reporter does when it ends it.
    // So is a network game whose programs' worlds parted.
    if (!shuttingDownAfterAssert && LockStepCheck::Parted())
        return LockStepCheck::EXIT_CODE;
    return shuttingDownAfterAssert ? kExitAfterAssertion : code;
}

void MeridaneApp::RenderLoop() {
    FramePacing pacing(plat::TimeGetTime());
    while (!RenderPass(pacing))
        Rest(pacing);
}

// With the frame rate capped the loop sleeps while no frame is due and no
// packet waits, instead of spinning a core; a packet's arrival wakes it. An
// inactive window draws nothing, so the loop only looks at the packets and
// messages once a frame period. Uncapped it runs as fast as it can.
void MeridaneApp::Rest(const FramePacing& pacing) {
    if (!capFrameRate || frameBuffers.ReadableCount() > 0)
        return;
    const uint32_t ms =
        appActive ? pacing.RestBefore(plat::TimeGetTime(), interpolationOn, true) : FramePacing::FRAME_CAP_MS;
    if (ms > 0)
        frameBuffers.WaitForPacket(ms);
}

bool MeridaneApp::RenderPass(FramePacing& pacing) {
    if (IsAssertPending())
        ServiceAssertRequest();
    if (IsReleaseFatalPending())
        ServiceReleaseFatalRequest();

    bool skip = false;
    const int waiting = frameBuffers.ReadableCount();
    if (waiting > 0) {
        // The packet goes back even when an assertion unwinds from its
        // reading, so that the simulation's flush finds every packet.
        struct Returned {
            GameSimPacket* packet;
            ~Returned() { frameBuffers.ReleaseReadPacket(packet); }
        } taken{frameBuffers.TakeReadPacket()};
        skip = pacing.TakePacket(waiting, taken.packet->time);
        appManager->ProcessPacket(taken.packet->data);
        packetsProcessed += 1;
        if (taken.packet->inputsTaken != packetInputs) {
            packetInputs = taken.packet->inputsTaken;
            packetLastGie = taken.packet->lastInputGie;
            packetLastPressed = taken.packet->lastInputPressed;
            packetOfInputs = packetsProcessed;
        }
    }
    appManager->ProcessEvents();

    double factor = 0;
    if (!skip && appActive && pacing.ReadyToDraw(plat::TimeGetTime(), interpolationOn, capFrameRate, &factor)) {
        // The frame-time lead moves the picture ahead while the game goes on;
        // without interpolation (paused) the packet is drawn as it stands, or
        // the picture would shift with every change of the frame rate.
        if (interpolationOn)
            factor += screenManager->GetInterpolationOffset() * CYCLE_RECIPROCAL;
        appManager->Render(factor);
        framesDrawn += 1;
        // The first frame on screen that shows what the player's latest
        // input did (or that it did nothing, the game paused): what a test
        // of the picture waits for, with how many packets the input held.
        if (packetInputs != drawnInputs) {
            drawnInputs = packetInputs;
            DebugTrace("APP: frame %d shows input %u (%s %s), taken in packet %d\n", framesDrawn,
                       unsigned(packetInputs), GieToString(packetLastGie),
                       GieIsAxis(packetLastGie) ? "moved" : packetLastPressed ? "pressed" : "released",
                       packetOfInputs);
        }
    }

    if (mainWindow)
        mainWindow->PumpMessages();
    // A self-closing splash goes on this thread, whose window it is.
    SplashWnd::DeliverTimers();
    // Without a display a network game's program ends with its game.
    if (Sim::IsNetworkGameOver() && plat::IsHeadless() &&
        TheApplicationSettings().GetApplicationMode() == APPLICATIONMODE_AUTOSTART) {
        DebugTrace("APP: the network game is over\n");
        return true;
    }
    return appManager->IsDone() || finishRequested;
}

// The same order after a normal end and after an assertion.
void MeridaneApp::Shutdown() {
    plat::ShowCursor(true);
    // A simulation waiting for another program's packet stops waiting.
    NetworkExchange::StopWaiting();
    if (simThreadStarted)
        Sim::KillThread();
    if (inputThreadStarted)
        StopInputThread();
    simThreadStarted = inputThreadStarted = false;
    // The session goes with the program; the others hear that it left.
    ActionExchange::Install(nullptr);
    DestroyMatchMaker();
    InputReceivers::SetAppPoster(nullptr);
    MeridanePlayer::SetNoticeTargets(nullptr, nullptr);
    DebugTrace("APP: %d frame packets processed, %d frames drawn\n", packetsProcessed, framesDrawn);
    delete screenManager;
    screenManager = nullptr;
    // What the layers ask of the overlay as they go needs no screen manager.
    delete appManager;
    appManager = nullptr;
    delete screenOverlay;
    screenOverlay = nullptr;
    delete textureManager;
    textureManager = nullptr;
    // The store withdraws its pending reads while the loader still runs.
    FontManager::SetTextureFinder(nullptr);
    delete modelResource;
    modelResource = nullptr;
    delete loader;
    loader = nullptr;
    delete projector3D;
    projector3D = nullptr;
    delete projector2D;
    projector2D = nullptr;
}

int MeridaneApp::ExitInstance() {
    DebugTrace("ExitInstance()\n");
    // A start that never reached the render loop still shows its splash.
    HideSplash();
    SplashWnd::CloseTimedSplashes();
    if (mainWindow)
        mainWindow->Close();
    if (databaseLoaded) {
        ObjectDatabase::ReleaseDatabase();
        databaseLoaded = false;
    }
    return 0;
}

void MeridaneApp::PostMessage(int type, intptr_t param1, int param2, int param3) {
    ASSERT(appManager);
    appManager->PostMessage(type, param1, param2, param3);
}

void MeridaneApp::SetActive(bool active) {
    if (active && !appActive && screenManager)
        screenManager->ReclaimFocus();
    appActive = active;
}

void MeridaneApp::OnWindowDestroy() { DebugTrace("OnWindowDestroy\n"); }

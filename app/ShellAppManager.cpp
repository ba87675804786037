#include "app/ShellAppManager.h"

#include <cstring>

#include "app/ScreenManager.h"
#include "app/ScreenTab.h"
#include "app/WorldView.h"
#include "app/input/AppUserInputBindings.h"
#include "app/input/GenericInputEvent.h"
#include "app/input/InputBindingTable.h"
#include "app/input/InputCodes.h"
#include "app/input/User.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Trace.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/Projector3D.h"

namespace {

// The events the stand-in answers, all of the system layer.
constexpr int kSystemEvents[] = {GIE_ESCAPE, GIE_EMERGENCYEXIT, GIE_SCREENSHOT, GIE_TRACETOGGLE, GIE_TABSTOGGLE};

// Off, colour-keyed, opaque, off, ...
int NextOverlayMode(int mode) { return (mode + 1) % 3; }

} // namespace

ShellAppManager::ShellAppManager(ScreenManager* screenManager) : AppManager(screenManager) {}

ShellAppManager::~ShellAppManager() = default;

void ShellAppManager::ProcessPacket(RiffDataBuffer* os) {
    AppManager::ProcessPacket(os);
    if (!worldView)
        worldView = std::make_unique<WorldView>();
    worldView->ReadPacket(os);
}

namespace {

// Binds the event's slots from `bindings` into the table; an input that
// another event holds already stays with it.
void BindSlots(InputBindingTable& table, const AppUserInputBindings& bindings, int gie) {
    InputBindingTable::Generic& g = table.generic[gie];
    for (int slot = 0; slot < 2; ++slot) {
        const int device = bindings.GetBindingDevice(gie, slot);
        int code = 0;
        InputBindingTable::Input* input = nullptr;
        if (device == DEVICE_KEYBOARD && (code = bindings.GetKeyCode(gie, slot)) > 0 && code < KIE_MAX)
            input = &table.key[code];
        else if (device == DEVICE_MOUSE && (code = bindings.GetMouseCode(gie, slot)) > 0 && code < MIE_MAX)
            input = &table.mouse[code];
        else if (device == DEVICE_JOYSTICK && (code = bindings.GetJoystickCode(gie, slot)) > 0 && code < JIE_MAX)
            input = &table.joystick[code];
        if (!input)
            continue;
        if (input->bound && input->gie != gie) {
            Trace(TRACE_APP, "%s: its input is taken by %s\n", GieToString(gie), GieToString(input->gie));
            continue;
        }
        g.bound[slot] = true;
        g.desc[slot] = {device, code};
        if (GieIsAxis(gie)) {
            g.reversed = bindings.IsReversed(gie, slot);
            g.filtered = bindings.IsFiltered(gie, slot);
        }
        input->bound = true;
        input->gie = gie;
    }
}

} // namespace

InputBindingTable ShellAppManager::BuildSystemBindings(const char* fileName, int epoch) {
    InputBindingTable table;
    std::memset(&table, 0, sizeof table);
    table.epoch = epoch;
    AppUserInputBindings bindings;
    if (!bindings.Load(fileName)) {
        DebugTrace("APP: no %s, no keys bound\n", fileName);
        return table;
    }
    for (int gie : kSystemEvents) {
        InputBindingTable::Generic& g = table.generic[gie];
        g.inUse = true;
        g.toApp = true;
        g.layer = 0;
        BindSlots(table, bindings, gie);
    }
    return table;
}

bool ShellAppManager::AddFlightBindings(InputBindingTable& table, const char* fileName) {
    AppUserInputBindings bindings;
    if (!bindings.Load(fileName))
        return false;
    for (int gie = 1; gie < GIE_MAX; ++gie) {
        InputBindingTable::Generic& g = table.generic[gie];
        if (g.inUse || bindings.NumBindings(gie) == 0)
            continue;
        g.inUse = true;
        g.toSim = true;
        g.isAxis = GieIsAxis(gie);
        g.layer = 0;
        BindSlots(table, bindings, gie);
    }
    return true;
}

void ShellAppManager::PostBindings(const InputBindingTable& table) {
    if (User::IsRunning())
        User::PostMessage(USER_MSG_SET_BINDINGS, NewMessageBlock(&table), sizeof table, 1);
}

void ShellAppManager::ProcessEvents() {
    // The system layer comes at the first pass: its keys, and the overlay
    // as the system layer sets it.
    if (!layerCreated) {
        layerCreated = true;
        inputEpoch += 1;
        InputBindingTable table = BuildSystemBindings("system.cfg", inputEpoch);
        // Until the combat layer binds the flight controls, the player's own
        // bindings (or the shipped ones) fly the ship in the game the shell plays.
        if (TheApplicationSettings().GetApplicationMode() == APPLICATIONMODE_COMBAT &&
            !AddFlightBindings(table, "User.config") && !AddFlightBindings(table, "Default.config"))
            Trace(TRACE_APP, "no User.config or Default.config: the ship cannot be flown\n");
        PostBindings(table);
        if (ScreenManager* screen = GetScreenManager()) {
            screen->SetTraceMode(TRACEMODE_TRANSPARENT);
            screen->SetTabsMode(TABS_TRANSPARENT);
        }
    }
    AppManager::ProcessEvents();
}

void ShellAppManager::HandleMessage(const ThreadMessageHeader& msg) {
    switch (msg.type) {
    case APP_MSG_INPUT_EPOCH:
        if (msg.param1 && msg.param2 == int(sizeof(int32_t))) {
            ackEpoch = *reinterpret_cast<const int32_t*>(msg.param1);
            DebugTrace("APP: input bindings in force (epoch %d)\n", ackEpoch);
        }
        break;
    case APP_MSG_INPUT_EVENT:
        if (!msg.param1 || msg.param2 != int(sizeof(GenericInputEvent)))
            break;
        // Input read with an older table belongs to layers that have gone.
        if (ackEpoch == inputEpoch)
            HandleInputEvent(*reinterpret_cast<const GenericInputEvent*>(msg.param1));
        else
            Trace(TRACE_APP, "throwing out user input\n");
        break;
    default: break;
    }
}

void ShellAppManager::HandleInputEvent(const GenericInputEvent& event) {
    const bool pressed = event.value.pressed != 0;
    DebugTrace("APP: input %s %s\n", GieToString(event.gie), pressed ? "pressed" : "released");
    if (!pressed)
        return;
    switch (event.gie) {
    case GIE_ESCAPE:
    case GIE_EMERGENCYEXIT:
        Trace(TRACE_APP, "%s: leaving the game\n", GieToString(event.gie));
        done = true;
        break;
    case GIE_SCREENSHOT: screenShotRequested = true; break;
    case GIE_TRACETOGGLE:
        if (ScreenManager* screen = GetScreenManager())
            screen->SetTraceMode(NextOverlayMode(screen->GetTraceMode()));
        break;
    case GIE_TABSTOGGLE:
        if (ScreenManager* screen = GetScreenManager())
            screen->SetTabsMode(NextOverlayMode(screen->GetTabsMode()));
        break;
    default: break;
    }
}

// The world on black, the overlay on top; the screenshot holds the frame
// without the overlay.
void ShellAppManager::Render(double interpolation) {
    AppManager::Render(interpolation);
    ScreenManager* screenManager = GetScreenManager();
    if (!screenManager)
        return;
    Projector2D* projector = screenManager->GetProjector2D();
    screenManager->StartFrame();
    screenManager->UpdateRenderCounters();
    ASSERT(projector->ClearSurf( projector->GetBackSurf(), 0, 0, 0 ));
    if (worldView && screenManager->GetProjector3D())
        worldView->Draw(screenManager->GetProjector3D(), interpolation);
    if (screenShotRequested) {
        screenShotRequested = false;
        projector->SaveScreenShot();
    }
    screenManager->UpdateFrameStats();
    screenManager->DrawTraceSurf();
    screenManager->DrawScreenTabs();
    projector->Flip();
}


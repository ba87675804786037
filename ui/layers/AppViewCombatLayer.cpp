/*
 * Runs the screen of the fight: it settles the key bindings, claims the inputs, sets the
 * simulation going and then answers camera, pause, reset and leaving commands. The constructor
 * does the setup in order, since the bindings can only be loaded once a user file has been made.
 * Inputs then part ways: some are taken for the layer and arrive in HandleEvent, while the flying
 * and weapon controls are claimed for the simulation. HandleEvent passes orders on as simulation
 * messages or as requests to push and pop layers. The current camera mode is shared between the
 * key presses and the camera events, so both must keep it up to date.
 */
#include "ui/layers/AppViewCombatLayer.h"

#include <sstream>
#include <string>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/InputReceivers.h"
#include "foundation/Trace.h"
#include "foundation/input/AppUserInputBindings.h"
#include "foundation/input/InputCodes.h"
#include "objects/FireDatabase.h"
#include "render/scene/M3DParticle.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppOverlay.h"
#include "ui/views/AppSpaceRegionView.h"
#include "ui/views/AppViewCockpit.h"

namespace {

// The comma expression runs SetLayerMaker while the program's statics are set up and then yields
// true, so the constant exists only for that side effect. From then on the layer can be made from
// its id alone.
const bool registered =
    (AppRootView::SetLayerMaker(APPVIEW_COMBAT, []() -> AppViewLayer* { return new AppViewCombatLayer; }), true);

// Inputs the constructor claims with TakeInput, for HandleEvent to act on. GIE_COCKPITCHANGE is
// claimed on its own there and so does not count towards this table.
constexpr int kLayerClaims[] = {
    GIE_ESCAPE,      GIE_PAUSE,       GIE_COCKPITDISPLAY, GIE_CAMERAFRONT,  GIE_CAMERAREAR,
    GIE_CAMERALEFT,  GIE_CAMERARIGHT, GIE_CAMERACHASE,    GIE_CAMERAFLYBY,  GIE_GAMERESET,
    GIE_TOGGLERECORD, GIE_TESTKEY,    GIE_TARGETVIEW,     GIE_UPDATEFIRE,
};

// Inputs the constructor claims with TakeInputForSim. Moving an entry between the two tables
// changes who gets the input, not just how it is grouped.
constexpr int kSimClaims[] = {
    GIE_PRIMARYGUN,       GIE_SECONDARYGUN,      GIE_NEXTPRIMARYWEAPON,   GIE_NEXTSECONDARYWEAPON,
    GIE_DEACTIVATETHRUSTERS, GIE_SLEW_OFF,       GIE_SLEW_NORTH,          GIE_SLEW_NORTHEAST,
    GIE_SLEW_EAST,        GIE_SLEW_SOUTHEAST,    GIE_SLEW_SOUTH,          GIE_SLEW_SOUTHWEST,
    GIE_SLEW_WEST,        GIE_SLEW_NORTHWEST,    GIE_SLEW_FORWARD,        GIE_SLEW_BACKWARD,
    GIE_TARGETPLAYERS,    GIE_TARGETFRONT,       GIE_TARGETLOCK,          GIE_TARGETNEXT,
    GIE_TARGETPREVIOUS,   GIE_CHANGETARGETINGMODE, GIE_SELECTCURRENTTARGET, GIE_CLEARSELECTIONS,
    GIE_EJECT,            GIE_DIEKEY,            GIE_MATCH_SPEED,         GIE_OPENJUMPPOINT,
    GIE_SETBEACON,        GIE_TESTKEY,           GIE_TARGETTARGETING,     GIE_PITCH,
    GIE_PITCH_UP,         GIE_PITCH_DOWN,        GIE_ROLL,                GIE_ROLL_LEFT,
    GIE_ROLL_RIGHT,       GIE_YAW,               GIE_YAW_LEFT,            GIE_YAW_RIGHT,
    GIE_THROTTLE,         GIE_THROTTLE_UP,       GIE_THROTTLE_DOWN,       GIE_SWITCHSHIPS,
};
// An entry added or dropped stops the build until the count here is changed too, so neither table
// can change length by accident.
static_assert(std::size(kLayerClaims) == 14);
static_assert(std::size(kSimClaims) == 44);

// The same lines as the shipped "Default.config".
constexpr const char* kBuiltInDefaults = R"(Bind GIE_PRIMARYGUN DIK_SPACE
BindJoy GIE_PRIMARYGUN JIE_BUTTON01
Bind GIE_SECONDARYGUN DIK_RCONTROL
BindJoy GIE_SECONDARYGUN JIE_BUTTON02
Bind GIE_NEXTPRIMARYWEAPON DIK_N
BindJoy GIE_NEXTPRIMARYWEAPON JIE_BUTTON05
Bind GIE_NEXTSECONDARYWEAPON DIK_M
BindJoy GIE_NEXTSECONDARYWEAPON JIE_BUTTON06
Bind GIE_TARGETLOCK DIK_L
BindJoy GIE_TARGETLOCK JIE_BUTTON03
Bind GIE_TARGETNEXT DIK_T
BindJoy GIE_TARGETNEXT JIE_BUTTON04
Bind GIE_TARGETPREVIOUS DIK_G
Bind GIE_TARGETTARGETING DIK_R
Bind GIE_CHANGETARGETINGMODE DIK_H
Bind GIE_SELECTCURRENTTARGET DIK_K
Bind GIE_CLEARSELECTIONS DIK_BACKSLASH
Bind GIE_TARGETFRONT DIK_F
Bind GIE_TARGETPLAYERS DIK_Y
Bind GIE_TARGETVIEW DIK_U
Bind GIE_COCKPITDISPLAY DIK_C
Bind GIE_TOGGLERECORD DIK_V
Bind GIE_OPENJUMPPOINT DIK_J
Bind GIE_EJECT DIK_END
Bind GIE_SETBEACON DIK_O
Bind GIE_DEACTIVATETHRUSTERS DIK_X
Bind GIE_MATCH_SPEED DIK_S
BindJoyAxis GIE_PITCH JIE_YAXIS NONREVERSED FILTERED
Bind GIE_PITCH_UP DIK_DOWN
Bind GIE_PITCH_DOWN DIK_UP
BindJoyAxis GIE_YAW JIE_XAXIS NONREVERSED FILTERED
Bind GIE_YAW_LEFT DIK_LEFT
Bind GIE_YAW_RIGHT DIK_RIGHT
BindJoyAxis GIE_ROLL JIE_X2AXIS NONREVERSED FILTERED
Bind GIE_ROLL_LEFT DIK_Q
Bind GIE_ROLL_RIGHT DIK_E
BindJoyAxis GIE_THROTTLE JIE_ZAXIS REVERSED NONFILTERED
Bind GIE_THROTTLE_UP DIK_A
Bind GIE_THROTTLE_DOWN DIK_Z
Bind GIE_SLEW_OFF DIK_NUMPAD5
BindJoy GIE_SLEW_OFF JIE_POVCENTERED
Bind GIE_SLEW_NORTH DIK_NUMPAD8
BindJoy GIE_SLEW_NORTH JIE_POVNORTH
Bind GIE_SLEW_NORTHEAST DIK_NUMPAD9
BindJoy GIE_SLEW_NORTHEAST JIE_POVNORTHEAST
Bind GIE_SLEW_EAST DIK_NUMPAD6
BindJoy GIE_SLEW_EAST JIE_POVEAST
Bind GIE_SLEW_SOUTHEAST DIK_NUMPAD3
BindJoy GIE_SLEW_SOUTHEAST JIE_POVSOUTHEAST
Bind GIE_SLEW_SOUTH DIK_NUMPAD2
BindJoy GIE_SLEW_SOUTH JIE_POVSOUTH
Bind GIE_SLEW_SOUTHWEST DIK_NUMPAD1
BindJoy GIE_SLEW_SOUTHWEST JIE_POVSOUTHWEST
Bind GIE_SLEW_WEST DIK_NUMPAD4
BindJoy GIE_SLEW_WEST JIE_POVWEST
Bind GIE_SLEW_NORTHWEST DIK_NUMPAD7
BindJoy GIE_SLEW_NORTHWEST JIE_POVNORTHWEST
Bind GIE_SLEW_FORWARD DIK_ADD
Bind GIE_SLEW_BACKWARD DIK_SUBTRACT
)";

void PostToSim(int type) {
    // Tests and tools run the layer without a simulation.
    if (InputReceivers::HasSimPoster())
        InputReceivers::PostToSim(type, 0, 0, 1);
}

} // namespace

const char* AppViewCombatLayer::BuiltInDefaults() { return kBuiltInDefaults; }

// The four flight axes are accepted without any action; anything else is traced as a sign that
// HandleEvent routed the wrong input here.
void AppAxisHandler::Handle(AppEvent* event) {
    switch (event->type) {
    case GIE_PITCH:
    case GIE_YAW:
    case GIE_ROLL:
    case GIE_THROTTLE: break;
    default: Trace(TRACE_APP, "AppAxisHandler: got unexpected GIE\n"); break;
    }
}

// The player's file is what the controls dialog edits; without it, and
// without the shipped one, the game still flies on the layer's own lines,
// and both files are written anew so that the next start finds them.
void AppViewCombatLayer::MakeUserConfig() {
    // One set of bindings serves all three sources, tried in turn: the user's file, the default
    // file, the built-in lines. A user file that loads ends the work at once and nothing is
    // written.
    AppUserInputBindings bindings;
    if (bindings.LoadAdjustable(USER_CONFIG))
        return;
    Trace(TRACE_USER, "*******************************\n");
    Trace(TRACE_USER, "**** restoring USER.CONFIG ****\n");
    Trace(TRACE_USER, "*******************************\n");
    // Cleared before each further source, so that nothing from a failed load can mix with the
    // lines read next.
    bindings.Clear();
    if (!bindings.LoadAdjustable(DEFAULT_CONFIG)) {
        Trace(TRACE_ALWAYS, "missing file 'Default.config': the game's own controls are written to it\n");
        bindings.Clear();
        std::istringstream lines(kBuiltInDefaults);
        std::string line;
        while (std::getline(lines, line)) {
            // Splits at the first space only: "Bind GIE_PITCH_UP DIK_DOWN" has it at index 4,
            // giving the directive "Bind" and the arguments "GIE_PITCH_UP DIK_DOWN". A line
            // without a space has no arguments and is passed over.
            const size_t space = line.find(' ');
            if (space == std::string::npos)
                continue;
            const std::string directive = line.substr(0, space);
            bindings.ParseLine(directive.c_str(), line.c_str() + space + 1, true);
        }
        // Reached only when the default file failed to load; one that loads is left as it is.
        bindings.WriteTo(DEFAULT_CONFIG);
    }
    bindings.WriteTo(USER_CONFIG);
}

AppViewCombatLayer::AppViewCombatLayer()
    : AppViewLayer(APPVIEW_COMBAT, "CombatLayer", "combat.cfg", AppNormalizedRect(0, 0, 1, 1),
                   ColorRGBA(0, 0, 0, 255)) {
    (void)registered;
    // Not a child view, so the destructor has to delete it.
    axisHandler = new AppAxisHandler;
    // The pointer is kept after AddChild because camera changes go straight to this view.
    spaceRegionView = new AppSpaceRegionView;
    AddChild(spaceRegionView);
    // The cockpit view, drawn over the region.
    AddChild(new AppViewCockpit);

    MakeUserConfig();
    LoadBindings(USER_CONFIG);
    for (int gie : kLayerClaims) TakeInput(gie);
    for (int gie : kSimClaims) TakeInputForSim(gie);
    // The cockpit's own key: the three-dimensional cockpit on and off.
    TakeInput(GIE_COCKPITCHANGE);

    // In other modes no new game is asked for here, only the start: the autostart lobby, for one,
    // has already posted its own with the players and configuration. Where both are posted, the
    // new game must come before the start.
    const ApplicationMode mode = TheApplicationSettings().GetApplicationMode();
    if (mode == APPLICATIONMODE_COMBAT || mode == APPLICATIONMODE_FULL)
        PostToSim(SIM_MSG_NEW_GAME);
    Trace(TRACE_ALWAYS, "Posting GOGAME event\n");
    PostToSim(SIM_MSG_START_GAME);

    // There may be no overlay, in which case the polygon thresholds are simply not set.
    if (AppOverlay* overlay = GetScreenManager()) {
        const ApplicationSettings& s = TheApplicationSettings();
        overlay->SetRenderThresholds(s.GetUpperPolygonThreshold(), s.GetMiddlePolygonThreshold(),
                                     s.GetLowerPolygonThreshold());
    }
}

AppViewCombatLayer::~AppViewCombatLayer() { delete axisHandler; }

// Until there is a player scene list nothing is drawn, the child views included.
void AppViewCombatLayer::Render() {
    if (!GetPlayerSceneList())
        return;
    AppViewLayer::Render();
}

// Asking for the mode already shown goes back to the cockpit, so one key switches a view on and
// off. From CHASE, a FLYBY press goes directly to FLYBY and a second one to COCKPIT.
void AppViewCombatLayer::ToggleCameraMode(int mode) {
    cameraMode = cameraMode == mode ? AppSpaceRegionView::COCKPIT : mode;
    spaceRegionView->SetCameraMode(cameraMode);
}

void AppViewCombatLayer::HandleEvent(AppEvent* event) {
    ASSERT(spaceRegionView);
    if (!event->IsGenericInput()) {
        switch (event->type) {
        case APPEVENT_GAME_OVER:
            // The death layer may lie over this one; it is asked to go first, and only if it is on
            // top.
            RequestPopLayerIfTop(APPVIEW_DEATH);
            RequestPopLayer(APPVIEW_COMBAT);
            RequestPushLayer(APPVIEW_END_GAME);
            break;
        case APPEVENT_CAMERA_MODE:
            // Stored as well as passed on, so that the next camera key toggles against the mode
            // really shown.
            cameraMode = event->data.asInt;
            spaceRegionView->SetCameraMode(cameraMode);
            if (cameraMode == AppSpaceRegionView::COCKPIT)
                Trace(TRACE_APP, "CAMERA_NONE\n");
            else if (cameraMode == AppSpaceRegionView::CHASE)
                Trace(TRACE_APP, "CAMERA_CHASE\n");
            else if (cameraMode == AppSpaceRegionView::FLYBY)
                Trace(TRACE_APP, "CAMERA_FLYBY\n");
            event->MarkConsumed();
            break;
        default: break;
        }
        return;
    }
    // Releases arrive here too, so the commands below test this to act once per keystroke.
    const bool press = event->IsPress();
    if (!GieIsAxis(event->type))
        DebugTrace("APP: input %s %s\n", GieToString(event->type), press ? "pressed" : "released");
    switch (event->type) {
    case GIE_COCKPITDISPLAY:
        if (press)
            Trace(TRACE_APP, "Combat GIE_COCKPITDISPLAY\n");
        break;
    case GIE_COCKPITCHANGE:
        if (press)
            Trace(TRACE_APP, "Combat GIE_COCKPITCHANGE\n");
        break;
    case GIE_CAMERAFRONT:
    case GIE_CAMERAREAR:
    case GIE_CAMERALEFT:
    case GIE_CAMERARIGHT:
    case GIE_CAMERACHASE:
    case GIE_CAMERAFLYBY:
        if (press) {
            DebugTrace("Combat %s\n", GieToString(event->type));
            static_assert(GIE_CAMERAREAR == GIE_CAMERAFRONT + 1 && GIE_CAMERAFLYBY == GIE_CAMERAFRONT + 5);
            // The mode is found by offset: GIE_CAMERAREAR is 1 past GIE_CAMERAFRONT and gives
            // FRONT + 1. The assertion checks only the input codes, so the view's modes must be
            // kept in the same order by hand.
            ToggleCameraMode(AppSpaceRegionView::FRONT + (event->type - GIE_CAMERAFRONT));
        }
        break;
    case GIE_GAMERESET:
        if (!press)
            break;
        PostToSim(SIM_MSG_RESET);
        // The reset lets the simulation run again: the box that said it was
        // held goes with it. (The death tint goes on the simulation's word
        // that the new game's player lives.)
        if (IsLayerPresent(APPVIEW_PAUSE))
            RequestPopLayer(APPVIEW_PAUSE);
        break;
    case GIE_TOGGLERECORD:
        if (press)
            PostToSim(SIM_MSG_TOGGLE_DEBUG);
        break;
    case GIE_TARGETVIEW:
        if (press)
            GetAppManager()->ToggleObserverOverride();
        break;
    case GIE_ESCAPE:
        if (!press)
            break;
        // What Escape does depends on how the program was started: back to the main menu, straight
        // out, or out only with a shift key held.
        switch (TheApplicationSettings().GetApplicationMode()) {
        case APPLICATIONMODE_FULL:
            // A second Escape of the same frame: the way back is asked already.
            if (GetRootView()->IsPopRequested(APPVIEW_COMBAT))
                break;
            PostToSim(SIM_MSG_PAUSE);
            RequestPopLayer(APPVIEW_COMBAT);
            RequestPushLayer(APPVIEW_MAIN_MENU);
            break;
        case APPLICATIONMODE_COMBAT: Quit(); break;
        default:
            if (event->modifiers.leftShift || event->modifiers.rightShift)
                Quit();
            break;
        }
        break;
    case GIE_DIE:
        if (press)
            RequestPushLayer(APPVIEW_DEATH);
        break;
    case GIE_UPDATEFIRE:
        if (press) {
            // The old descriptions are released before loading, and the effects are restarted only
            // after it, so that they pick up the new ones.
            TheFireDatabase().ReleaseDatabase();
            TheFireDatabase().LoadDatabase();
            // The fire effects on screen fetch the new descriptions.
            M3DParticleBehaviour::RequestRestart();
        }
        break;
    case GIE_PAUSE:
        // Pressing pause again while the box is up must not stack a second one.
        if (press && !IsLayerPresent(APPVIEW_PAUSE))
            RequestPushLayer(APPVIEW_PAUSE);
        break;
    // Named here so that axis movement does not fall through to the trace for unknown inputs.
    case GIE_PITCH:
    case GIE_YAW:
    case GIE_ROLL:
    case GIE_THROTTLE: axisHandler->Handle(event); break;
    default: Trace(TRACE_APP, "Combat: unknown GIE recieved\n"); break;
    }
}

#include "ui/layers/AppViewCombatLayer.h"

#include "foundation/ApplicationSettings.h"
#include "foundation/InputReceivers.h"
#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"

namespace {

constexpr int kCameraKeys[] = {GIE_CAMERAFRONT, GIE_CAMERAREAR,  GIE_CAMERALEFT,
                               GIE_CAMERARIGHT, GIE_CAMERACHASE, GIE_CAMERAFLYBY};

const bool registered =
    (AppRootView::SetLayerMaker(APPVIEW_COMBAT, []() -> AppViewLayer* { return new AppViewCombatLayer; }), true);

} // namespace

AppViewCombatLayer::AppViewCombatLayer()
    : AppViewLayer(APPVIEW_COMBAT, "CombatLayer", "combat.cfg", AppNormalizedRect(0, 0, 1, 1),
                   ColorRGBA(0, 0, 0, 0)) {
    (void)registered;
    for (int gie : kCameraKeys) TakeInput(gie);
    // The ship's controls: the player's own bindings, else the shipped ones.
    // Every event they add to the layer's own file flies the ship in the
    // simulation; what "combat.cfg" binds waits for the layer to answer it.
    bool boundBefore[GIE_MAX];
    for (int gie = 0; gie < GIE_MAX; ++gie)
        boundBefore[gie] = GetGenericTable()[gie].bound[0] || GetGenericTable()[gie].bound[1];
    if (!LoadBindings("User.config") && !LoadBindings("Default.config"))
        Trace(TRACE_APP, "no User.config or Default.config: the ship cannot be flown\n");
    for (int gie = GIE_INVALID + 1; gie < GIE_MAX; ++gie) {
        const InputBindingTable::Generic& g = GetGenericTable()[gie];
        if (!boundBefore[gie] && !g.inUse && (g.bound[0] || g.bound[1]))
            TakeInputForSim(gie);
    }
    // The game starts with the layer (where a simulation takes messages).
    if (InputReceivers::HasSimPoster()) {
        const ApplicationMode mode = TheApplicationSettings().GetApplicationMode();
        if (mode == APPLICATIONMODE_COMBAT || mode == APPLICATIONMODE_FULL)
            InputReceivers::PostToSim(SIM_MSG_NEW_GAME, 0, 0, 1);
        Trace(TRACE_ALWAYS, "Posting GOGAME event\n");
        InputReceivers::PostToSim(SIM_MSG_START_GAME, 0, 0, 1);
    }
}

void AppViewCombatLayer::HandleEvent(AppEvent* event) {
    if (!event->IsGenericInput() || !event->IsPress())
        return;
    for (int gie : kCameraKeys)
        if (event->type == gie) {
            lastCameraKey = gie;
            DebugTrace("Combat %s\n", GieToString(gie));
        }
}

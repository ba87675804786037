#include "ui/layers/AppViewEndGameLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "net/MatchMaker.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/core/AppManager.h"
#include "ui/views/AppButton.h"
#include "ui/views/AppTextViews.h"

namespace {

const bool registered =
    (AppRootView::SetLayerMaker(APPVIEW_END_GAME, []() -> AppViewLayer* { return new AppViewEndGameLayer; }),
     true);

const ColorRGBA kOrange(244, 157, 0, 255);
const ColorRGBA kBlue(0, 84, 236, 255);
const ColorRGBA kGreen(179, 236, 0, 255);

// At most size - 1 characters, always terminated.
void CopyBounded(char* to, size_t size, const char* from) {
    const size_t n = from ? strnlen(from, size - 1) : 0;
    if (n)
        std::memcpy(to, from, n);
    to[n] = '\0';
}

} // namespace

AppViewEndGameLayer::AppViewEndGameLayer()
    : AppViewLayer(APPVIEW_END_GAME, "EndGameLayer", "basic.cfg", AppNormalizedRect(0, 0, 1, 1),
                   ColorRGBA(0, 0, 0, 255)) {
    (void)registered;
    TakeInput(GIE_ENTER);
    TakeInput(GIE_ESCAPE);
    for (int i = 0; i < MAX_PLAYERS; ++i) nameLines[i] = nameText[i], scoreLines[i] = scoreText[i];

    const ApplicationSettings& settings = TheApplicationSettings();
    CopyBounded(gameNameString, sizeof gameNameString, settings.GetGameName());
    CopyBounded(localPlayerNameString, sizeof localPlayerNameString, settings.GetPlayerName());

    AddChild(new AppFrame(AppNormalizedRect(0.05, 0.05, 0.95, 0.95), kOrange));
    AddChild(new AppStringView("GAME OVER ", 0.1, 0.1, 2, kBlue, 0.075));
    AddChild(new AppFrame(AppNormalizedRect(0.35, 0.2, 0.85, 0.3), kOrange));
    AddChild(new AppStringView("GAME", 0.2, 0.22, 0, kOrange, 0.0375));
    AddChild(new AppStringView(gameNameString, 0.38, 0.225, 0, kGreen, 0.0375));
    AddChild(new AppFrame(AppNormalizedRect(0.35, 0.35, 0.85, 0.85), kOrange));
    AddChild(new AppStringView("SCORES", 0.2, 0.37, 0, kOrange, 0.0375));
    AddChild(new AppTextView(AppNormalizedRect(0.38, 0.365, 0.85, 0.85), nameLines, MAX_PLAYERS, 0, kGreen, 0.0375));
    AddChild(new AppTextView(AppNormalizedRect(0.6, 0.365, 0.85, 0.85), scoreLines, MAX_PLAYERS, 0, kGreen, 0.0375));

    // A one-player game leaves the player count at its default of none: the
    // table then holds the local player.
    int numPlayers = settings.GetNumPlayers();
    if (numPlayers < 1 || numPlayers > MAX_PLAYERS) {
        Trace(TRACE_APP, "EndGameLayer: %d players, the table shows %d\n", numPlayers,
              std::clamp(numPlayers, 1, MAX_PLAYERS));
        numPlayers = std::clamp(numPlayers, 1, MAX_PLAYERS);
    }
    AppManager* appManager = GetAppManager();
    ASSERT(appManager);
    for (int i = 0; i < numPlayers; ++i) {
        const char* name = appManager->GetPlayerName(i);
        if (i == 0 && !*name)
            name = localPlayerNameString;
        // Longer names are cut to the table's column.
        CopyBounded(nameText[i], LINE_SIZE, name);
        std::snprintf(scoreText[i], LINE_SIZE, "%d", int(appManager->GetPlayerScore(i)[1]));
    }

    okButton = new AppCenteredTextButton("OK", APPEVENT_END_GAME_OK, AppNormalizedRect(0.1, 0.8, 0.15, 0.85), 0.0375,
                                         APPEVENT_TO_ROOT_2, 0);
    AddChild(okButton);
    okButton->SetHighlighted(true);
    // A network game ends here: the network game and the session are left,
    // so that the lobby after OK can host or join the next one. A program
    // that never played over the network has no match maker and makes none.
    if (MatchMaker* matchMaker = ExistingMatchMaker(); matchMaker && matchMaker->GameInProgress())
        matchMaker->EndGame();
}

void AppViewEndGameLayer::HandleEvent(AppEvent* event) {
    if (!event->IsGenericInput()) {
        if (event->type == APPEVENT_END_GAME_OK) {
            RequestPopLayer(APPVIEW_END_GAME);
            // Without a lobby to go back to, the game is over for good.
            if (AppRootView::HasLayerMaker(APPVIEW_AUTOSTART))
                RequestPushLayer(APPVIEW_AUTOSTART);
            else
                Quit();
        }
        return;
    }
    if (event->type == GIE_ESCAPE)
        Quit();
}

void AppViewEndGameLayer::Render() {
    if (!HasProjector3D()) {
        AppViewLayer::Render();
        return;
    }
    M3DRenderState state(RS_NO_TEXTURES);
    AppViewLayer::Render();
}

#pragma once
// The end-game layer (id 10): the screen that ends a game. It shows
// "GAME OVER", the game's name and every player's name with their kills,
// as the game-over message left them in the application manager; "OK"
// (Enter) leads to the auto-start layer, or out of the program where there
// is none; Escape ends the program.
#include "ui/core/AppViewLayer.h"

class AppCenteredTextButton;

class AppViewEndGameLayer : public AppViewLayer {
public:
    static constexpr int MAX_PLAYERS = 16;
    static constexpr int LINE_SIZE = 16; // 15 characters and the terminator
    static constexpr int NAME_SIZE = 80;

    AppViewEndGameLayer();
    void HandleEvent(AppEvent* event) override;
    void Render() override;

    const char* GetNameLine(int i) const { return nameLines[i]; }
    const char* GetScoreLine(int i) const { return scoreLines[i]; }
    const char* GetGameName() const { return gameNameString; }
    AppCenteredTextButton* GetOkButton() const { return okButton; }

private:
    char gameNameString[NAME_SIZE] = {};
    char localPlayerNameString[NAME_SIZE] = {};
    char nameText[MAX_PLAYERS][LINE_SIZE] = {};
    char scoreText[MAX_PLAYERS][LINE_SIZE] = {};
    const char* nameLines[MAX_PLAYERS];
    const char* scoreLines[MAX_PLAYERS];
    AppCenteredTextButton* okButton = nullptr;
};

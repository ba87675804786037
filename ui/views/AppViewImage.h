#pragma once
// One bitmap of the game's model resource stretched over the view's
// rectangle: the crosshairs, the cockpit's corner image, the lock picture
// over the player's model, and the mouse cursor.
#include <string>

#include "ui/core/AppView.h"

class M3DTexture;

class AppViewImage : public AppView {
public:
    // A name the game lacks is traced and the view draws nothing.
    AppViewImage(const char* imageName, const AppNormalizedRect& rect);
    void HandleEvent(AppEvent*) override {}
    void Draw() override;

    M3DTexture* GetTexture() const { return texture; }
    const std::string& GetImageName() const { return name; }

private:
    std::string name;
    M3DTexture* texture = nullptr; // the model resource's
};

// The menus' pointer: "cursor.bmp" with its top-left corner where the mouse
// is, in screen fractions, square on a 4:3 screen. The application manager
// moves it and draws it over everything else.
class AppMouseCursor : public AppViewImage {
public:
    static constexpr double WIDTH = 0.025;
    static constexpr double HEIGHT = 0.025 / 0.75;
    static constexpr double HALF_WIDTH = WIDTH / 2;
    static constexpr double HALF_HEIGHT = HEIGHT / 2;
    // Mouse units per screen width, and per screen height too.
    static constexpr double MOUSE_STEP = 640.0;

    AppMouseCursor(double x, double y);
    void Render() override;

    void SetPosition(double x, double y);
    // Full screen: moved by the mouse's own units, held so that at most half
    // the cursor leaves the screen.
    void MoveBy(int dx, int dy);
    void GetPosition(double* x, double* y) const;
};

#pragma once
// One bitmap of the game's model resource stretched over the view's
// rectangle: the crosshairs and the cockpit's corner image.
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

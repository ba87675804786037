#pragma once
// Push buttons of the dialogs. A plain button is an invisible area that
// clicks: a left press over it takes the focus and the dialog's capture, the
// button looks pressed while the mouse stays over it, and it sends
// CTRL_NOTIFY_CLICKED only when the release comes over it. The text button
// draws a caption in a frame, the bitmap button one of two images, and the
// thumb is the draggable part of a scroller.
#include <string>

#include "render/scene/Color.h"
#include "ui/dialogs/AppViewDialog.h"

class M3DTexture;

class AppCtrlButton : public AppViewControl {
public:
    AppCtrlButton(AppView* parent, AppControlType type);
    AppCtrlButton(AppView* parent, uint32_t id, const AppNormalizedRect& rect, AppControlType type);

    bool OnMouseMove(double x, double y) override;
    bool OnLeftButton(bool pressed, double x, double y) override;
    virtual void Click();

    bool IsPressed() const { return pressed != 0; }
    bool IsArmed() const { return armed != 0; }

protected:
    uint8_t pressed = 0;
    uint8_t armed = 0;
};

class AppCtrlTextButton : public AppCtrlButton {
public:
    AppCtrlTextButton(AppView* parent, AppControlType type);
    AppCtrlTextButton(AppView* parent, uint32_t id, const AppNormalizedRect& rect, const char* caption,
                      AppControlType type);

    void Draw() override;
    void ExportParameters(DialogParser* parser) override;
    bool ApplyParameters(bool saving, std::string* error) override;

    const std::string& GetCaption() const { return caption; }
    void SetCaption(const std::string& text) { caption = text; }
    // The colour the caption takes now: selected, highlighted or default.
    const ColorRGBA& TextColour() const;

    std::string caption;
    ColorRGBA colourDefault{0, 255, 0, 255};
    ColorRGBA colourHighlighted{0, 255, 128, 255};
    ColorRGBA colourSelected{255, 128, 0, 255};
    uint32_t justifyY = 1;
    uint32_t justifyX = 1;
    uint8_t frameSolid = 0;
    float cornerSize = 0.2f;
    ColorRGBA frameColour{128, 255, 0, 255};
    uint32_t fontStyle = 0;
    double fontSize = 0.0375;
};

class AppCtrlBitmapButton : public AppCtrlButton {
public:
    AppCtrlBitmapButton(AppView* parent, AppControlType type);
    // Both image names are needed; the textures are looked up at once.
    AppCtrlBitmapButton(AppView* parent, uint32_t id, const AppNormalizedRect& rect, const char* imageUp,
                        const char* imageDown, AppControlType type);

    void Draw() override;
    void ExportParameters(DialogParser* parser) override;
    bool ApplyParameters(bool saving, std::string* error) override;

    // Finds both images in the model store; false (traced) when one is missing.
    bool LoadTextures();
    // 0 as drawn, 1 mirrored left to right, 2 turned half round, 3 mirrored
    // top to bottom; anything else draws nothing.
    void SetRotation(uint32_t r) { rotation = r; }
    uint32_t GetRotation() const { return rotation; }
    const std::string& GetImageUp() const { return imageUp; }
    const std::string& GetImageDown() const { return imageDown; }
    // Whether both images were found, so that the button draws a picture.
    bool HasPictures() const { return textureUp && textureDown; }

protected:
    M3DTexture* textureUp = nullptr;
    M3DTexture* textureDown = nullptr;
    std::string imageUp;
    std::string imageDown;
    uint32_t rotation = 0;
};

class AppCtrlThumbButton : public AppCtrlBitmapButton {
public:
    // Its left (horizontal) or top (vertical) edge moves within `range` from
    // where the rectangle puts it.
    AppCtrlThumbButton(AppView* parent, uint32_t id, const AppNormalizedRect& rect, const char* imageUp,
                       const char* imageDown, double range, bool vertical, AppControlType type);

    bool OnMouseMove(double x, double y) override;
    bool OnLeftButton(bool pressed, double x, double y) override;

    void ClampRect(AppNormalizedRect* r) const;
    // 0 at the start of the track, 1 at its end.
    double GetPosition() const;
    bool IsDragging() const { return dragging != 0; }
    bool IsVertical() const { return vertical != 0; }

private:
    double grabOffset = 0;
    double minimum = 0;
    double maximum = 0;
    uint8_t vertical = 0;
    uint8_t dragging = 0;
};

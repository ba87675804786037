#pragma once
// Text in the bitmap fonts drawn as part of a scene or the heads-up display:
// a heads-up element that lays a few lines into the rectangle it is drawn
// into (in the space of the current screen projection, its vertices lit by
// the device), and a scene component that draws a text at a fixed place of
// the screen whenever its rendering list draws it. Neither owns its text.
#include "render/scene/M3DInterface.h"
#include "render/scene/M3DRenderableComponent.h"

class M3DTextInterfaceComponent : public M3DInterface {
public:
    // `lines` lines fill the rectangle from top to bottom.
    M3DTextInterfaceComponent(double lines, int fontStyle, int pitch);
    virtual ~M3DTextInterfaceComponent() = default;

    void SetLines(int n);
    // Kept, not copied: it must live while the element may draw.
    void SetText(const char* t) { text = t; }
    void Draw(double x0, double y0, double x1, double y1) override;

    double GetLineHeight() const { return lineHeight; }
    double GetLines() const { return lines; }
    const char* GetText() const { return text; }

private:
    double lineHeight;
    double lines;
    int fontStyle;
    int pitch;
    const char* text;
};

class M3DScreenTextComponent : public M3DRenderableComponent {
public:
    // Place and box as fractions of the screen; the box's width is kept only
    // (the text is neither wrapped nor clipped).
    M3DScreenTextComponent(double left, double top, double width, double height, double lines);
    ~M3DScreenTextComponent() override = default;

    // Nothing to place: the text is drawn in screen pixels.
    bool Apply(M3DCamera* camera) override;
    using M3DRenderableComponent::Apply;
    void DrawModel() override;

    // The font must be set before the component is drawn; the text is kept,
    // not copied.
    void SetFont(int style, int fontPitch) {
        fontStyle = style;
        pitch = fontPitch;
    }
    void SetText(const char* t) { text = t; }
    double GetLineHeight() const { return lineHeight; }
    int GetFontStyle() const { return fontStyle; }
    int GetPitch() const { return pitch; }
    const char* GetText() const { return text; }

private:
    double left, top;
    double width, height;
    double lineHeight;
    double lines;
    int fontStyle;
    int pitch;
    const char* text;
};

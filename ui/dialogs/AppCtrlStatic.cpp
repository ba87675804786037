/*
 * Draws captions, frames and line pieces for dialogs, and lays out a grid of bitmap buttons. The
 * first three take their look from members that ExportParameters binds to layout tokens, and draw
 * nothing without a 3D projector. The toolbar has no drawing of its own: Build fills it with child
 * buttons, and OnChildNotify passes their events up with the button's number. A caption only
 * reports presses, and a large frame can be hit only near its edges.
 */
#include "ui/dialogs/AppCtrlStatic.h"

#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/dialogs/AppCtrlButtons.h"
#include "ui/dialogs/DialogDrawing.h"

// ---- AppCtrlText ----

AppCtrlText::AppCtrlText(AppView* parent, AppControlType type) : AppViewControl(parent, type) {}

// A null caption is taken as an empty one, since std::string must not be built from null.
AppCtrlText::AppCtrlText(AppView* parent, uint32_t id, const AppNormalizedRect& r, const char* t,
                         AppControlType type)
    : AppViewControl(parent, id, r, type), text(t ? t : "") {}

// Sets the three frame values together; they are the same members that the FRAME tokens fill.
void AppCtrlText::SetFrame(bool solid, float corner, const ColorRGBA& colour) {
    frameSolid = solid ? 1 : 0;
    cornerSize = corner;
    frameColour = colour;
}

void AppCtrlText::ExportParameters(DialogParser* parser) {
    AppViewControl::ExportParameters(parser);
    AddParserToken(parser, "CURRENT_ENTRY", PARAM_STRING, &text);
    AddParserToken(parser, "FONT_STYLE", PARAM_DWORD, &fontStyle);
    AddParserToken(parser, "FONT_SIZE", PARAM_DOUBLE, &fontSize);
    AddColourToken(parser, "FONT_COLOR", &textColour);
    AddColourToken(parser, "FRAME_COLOR", &frameColour);
    AddParserToken(parser, "FRAME_SOLID", PARAM_BOOL, &frameSolid);
    AddParserToken(parser, "FRAME_CORNER_SIZE", PARAM_FLOAT, &cornerSize);
    AddParserToken(parser, "JUSTIFICATION_X", PARAM_DWORD, &justifyX);
    AddParserToken(parser, "JUSTIFICATION_Y", PARAM_DWORD, &justifyY);
}

// The base class goes first, and its failure ends the call. The font style is checked only on
// loading.
bool AppCtrlText::ApplyParameters(bool saving, std::string* error) {
    return AppViewControl::ApplyParameters(saving, error) &&
           (saving || dialogdraw::CheckFontStyle(fontStyle, error));
}

void AppCtrlText::Draw() {
    if (!HasProjector3D())
        return;
    float x0, y0, x1, y1;
    rect.GetScreenRect(&x0, &y0, &x1, &y1);
    {
        // The inner block ends the blending state before the text's own state is set up.
        M3DRenderState state(RS_NO_TEXTURES | RS_EN_ALPHA_BLENDING);
        dialogdraw::DrawFrame(x0, y0, x1, y1, frameSolid != 0, cornerSize, frameColour);
    }
    M3DRenderState state(RS_NO_TEXTURES);
    // An empty caption still has its frame, which is drawn by now.
    if (text.empty())
        return;
    dialogdraw::InsetViewport viewport(x0, y0, x1, y1);
    const uint32_t pixels = CharPixels(fontSize);
    if (viewport.IsEmpty() || !dialogdraw::HasFont(fontStyle, pixels))
        return;
    // The size has to be measured before drawing, because Justify places the text from its width
    // and height within the rectangle.
    double w = 0, h = 0, lines = 0;
    M3DLinesDX::MeasureText(&w, &h, &lines, text.c_str(), int(fontStyle), pixels);
    M3DLinesDX::DrawText(text.c_str(), dialogdraw::Justify(justifyX, x0, x1, w),
                         dialogdraw::Justify(justifyY, y0, y1, h), textColour.r, textColour.g, textColour.b,
                         textColour.a, int(fontStyle), pixels);
}

// Reports the press but leaves the event to the dialog.
bool AppCtrlText::OnLeftButton(bool pressed, double, double) {
    // Only the press is reported; the release passes silently.
    if (pressed)
        NotifyParent(CTRL_NOTIFY_PRESSED, 0, 0);
    return false;
}

// ---- AppCtrlFrame ----

AppCtrlFrame::AppCtrlFrame(AppView* parent, AppControlType type) : AppViewControl(parent, type) { inert = 1; }

AppCtrlFrame::AppCtrlFrame(AppView* parent, uint32_t id, const AppNormalizedRect& r, AppControlType type)
    : AppViewControl(parent, id, r, type) {
    // Set in both constructors, so it holds for a frame made in code as well as for one read from
    // a layout.
    inert = 1;
}

void AppCtrlFrame::ExportParameters(DialogParser* parser) {
    AppViewControl::ExportParameters(parser);
    AddColourToken(parser, "FRAME_COLOR", &colour);
    AddParserToken(parser, "FRAME_SOLID", PARAM_BOOL, &solid);
    AddParserToken(parser, "FRAME_CORNER_SIZE", PARAM_FLOAT, &cornerSize);
}

// A large frame leaves its inside to the controls within it.
bool AppCtrlFrame::HitTest(double x, double y) const {
    // The base test comes first, so the edge test below only sees points it has accepted.
    if (!AppViewControl::HitTest(x, y))
        return false;
    constexpr double kEdge = 0.01, kSmall = 0.2;
    // Only the width decides: a narrow frame is hit all over, however tall it is.
    if (rect.Width() <= kSmall)
        return true;
    // A band of 0.01 along each side counts. For a frame from 0.1 to 0.9 both ways, x = 0.105
    // hits, while the point 0.5, 0.5 falls through to what lies inside.
    return x < rect.left + kEdge || x > rect.right - kEdge || y < rect.top + kEdge || y > rect.bottom - kEdge;
}

void AppCtrlFrame::Draw() {
    if (!HasProjector3D())
        return;
    float x0, y0, x1, y1;
    rect.GetScreenRect(&x0, &y0, &x1, &y1);
    // Blending is on so that the alpha of the frame colour takes effect.
    M3DRenderState state(RS_NO_TEXTURES | RS_EN_ALPHA_BLENDING);
    dialogdraw::DrawFrame(x0, y0, x1, y1, solid != 0, cornerSize, colour);
}

// ---- AppCtrlLine ----

AppCtrlLine::AppCtrlLine(AppView* parent) : AppViewControl(parent, CTRL_LINE) {}

AppCtrlLine::AppCtrlLine(AppView* parent, uint32_t id, const AppNormalizedRect& r)
    : AppViewControl(parent, id, r, CTRL_LINE) {}

void AppCtrlLine::ExportParameters(DialogParser* parser) {
    AppViewControl::ExportParameters(parser);
    AddColourToken(parser, "COLOR", &colour);
    // LINE_TYPE is a set of bits, one for each arm that Draw knows.
    AddParserToken(parser, "LINE_TYPE", PARAM_DWORD, &lineType);
}

void AppCtrlLine::Draw() {
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_NO_TEXTURES);
    float x0, y0, x1, y1;
    rect.GetScreenRect(&x0, &y0, &x1, &y1);
    // The centre is cut to whole pixels once and shared, so the arms meet in the same point: from
    // 10 to 21 the middle 15.5 becomes 15.
    const float cx = float(int(x0 + (x1 - x0) / 2)), cy = float(int(y0 + (y1 - y0) / 2));
    const ColorRGBA& c = colour;
    // Each bit draws one arm from the centre to a side. Left and right together make a full
    // horizontal line, left and bottom a corner, all four a cross; with no bit set nothing is
    // drawn.
    if (lineType & LINE_LEFT)
        M3DLinesDX::DrawLine(x0, cy, cx, cy, c.r, c.g, c.b, c.a);
    if (lineType & LINE_RIGHT)
        M3DLinesDX::DrawLine(cx, cy, x1, cy, c.r, c.g, c.b, c.a);
    if (lineType & LINE_TOP)
        M3DLinesDX::DrawLine(cx, y0, cx, cy, c.r, c.g, c.b, c.a);
    if (lineType & LINE_BOTTOM)
        M3DLinesDX::DrawLine(cx, cy, cx, y1, c.r, c.g, c.b, c.a);
}

// ---- AppCtrlToolbar ----

AppCtrlToolbar::AppCtrlToolbar(AppView* parent, AppControlType type) : AppViewControl(parent, type) {}

AppCtrlToolbar::AppCtrlToolbar(AppView* parent, uint32_t id, const AppNormalizedRect& r, AppControlType type)
    : AppViewControl(parent, id, r, type) {}

// Fills the grid row by row. Children added earlier stay, and the numbering starts at 0 again on
// each call. A column or row count of zero or less adds nothing, which also keeps the divisions
// below valid.
void AppCtrlToolbar::Build(int columns, int rows, const std::vector<std::string>& names) {
    if (columns <= 0 || rows <= 0)
        return;
    const double w = 1.0 / columns, h = 1.0 / rows;
    uint32_t n = 0;
    for (const std::string& name : names) {
        // An empty name ends the list rather than leaving a gap, and names beyond the last cell
        // are dropped.
        if (name.empty() || n >= uint32_t(columns * rows))
            break;
        // With 4 columns and 2 rows, button 5 gets column 1 and row 1, so its rectangle runs from
        // 0.25 to 0.5 across and from 0.5 to 1 down.
        const int col = int(n % uint32_t(columns)), row = int(n / uint32_t(columns));
        // The index doubles as the button's id. A name "x" stands for the images "x.bmp" and,
        // while pressed, "xdep.bmp".
        AddChild(new AppCtrlBitmapButton(this, n, AppNormalizedRect(col * w, row * h, (col + 1) * w, (row + 1) * h),
                                         (name + ".bmp").c_str(), (name + "dep.bmp").c_str(), CTRL_BITMAP_BUTTON));
        ++n;
    }
}

// The button's id takes the place of the value, whose own content is dropped. The parent thus
// learns which button it was, with the code and dvalue unchanged.
void AppCtrlToolbar::OnChildNotify(uint32_t childId, int code, int, double dvalue) {
    NotifyParent(code, int(childId), dvalue);
}

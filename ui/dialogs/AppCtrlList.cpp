/*
 * Shows lines of text with one selected, and scrolls them by a position between 0 and 1. An arrow
 * or the thumb notifies the scroller, which sends the thumb's position to its parent; the list
 * turns that into its top line, and the next Draw shows it. Draw also works out the line height
 * and the number of visible lines, and makes or deletes the scroller to match. Clicks and scroll
 * positions therefore rely on the measures of the last Draw.
 */
#include "ui/dialogs/AppCtrlList.h"

#include "foundation/Assert.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/dialogs/DialogDrawing.h"

// ---- AppCtrlList ----

AppCtrlList::AppCtrlList(AppView* parent, AppControlType type)
    : AppViewControl(parent, type), selectionColour(0, 0, 200, 255) {}

// The selection's alpha is 200 here but 255 in the other constructor. ExportParameters has no
// token for this colour, so a layout file cannot change it.
AppCtrlList::AppCtrlList(AppView* parent, uint32_t id, const AppNormalizedRect& r, AppControlType type)
    : AppViewControl(parent, id, r, type), selectionColour(0, 0, 200, 200) {}

void AppCtrlList::ExportParameters(DialogParser* parser) {
    AppViewControl::ExportParameters(parser);
    AddParserToken(parser, "FONT_STYLE", PARAM_DWORD, &fontStyle);
    AddParserToken(parser, "FONT_SIZE", PARAM_DOUBLE, &fontSize);
    AddColourToken(parser, "FONT_COLOR", &textColour);
    AddColourToken(parser, "FRAME_COLOR", &frameColour);
}

// The font style is checked only on loading; a save skips the check.
bool AppCtrlList::ApplyParameters(bool saving, std::string* error) {
    return AppViewControl::ApplyParameters(saving, error) &&
           (saving || dialogdraw::CheckFontStyle(fontStyle, error));
}

// Returns the index of the new line, which is also what SetCurSel takes and what
// CTRL_NOTIFY_SELECTED reports.
int AppCtrlList::AddString(const std::string& text) {
    lines.push_back(text);
    return int(lines.size()) - 1;
}

// A scroller that exists stays until the next Draw finds that the lines fit.
void AppCtrlList::ResetContent() {
    lines.clear();
    topLine = 0;
    // Nothing to choose from: no choice.
    curSel = -1;
}

// Neither scrolls to the line nor notifies the parent; only a click does the latter.
void AppCtrlList::SetCurSel(int index) {
    ASSERT(index >= -1 && index < int(lines.size()));
    curSel = index;
}

void AppCtrlList::Draw() {
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_NO_TEXTURES);
    float x0, y0, x1, y1;
    rect.GetScreenRect(&x0, &y0, &x1, &y1);
    M3DLinesDX::DrawRect(x0, y0, x1, y1, frameColour.r, frameColour.g, frameColour.b, frameColour.a);
    // Measured again at each draw, since the pixel size of the list can change. Only whole lines
    // count: a height of 100 with lines of 18 gives 5.
    lineHeight = int(CharPixels(fontSize));
    visibleLines = lineHeight > 0 ? int((y1 - y0) / float(lineHeight)) : 0;
    if (int(lines.size()) > visibleLines && !scroller) {
        int ix0, iy0, ix1, iy1;
        rect.GetScreenRectI(&ix0, &iy0, &ix1, &iy1);
        // One pixel as a fraction of the list's width, which keeps the scroller inside the frame.
        // At 200 pixels p is 0.005, so the scroller runs from 0.9 to 0.995 across.
        const double p = ix1 - ix0 > 0 ? 1.0 / (ix1 - ix0) : 0;
        scroller = new AppCtrlScroller(this, 0, AppNormalizedRect(0.9, p, 1 - p, 1 - p, true), CTRL_SCROLLER);
        scroller->Build(AppCtrlScroller::DEFAULT_STEP, 7.0, true, "scrollbutton.bmp", "scrollbuttondwn.bmp",
                        "scrollthumb.bmp");
        AddChild(scroller);
    } else if (int(lines.size()) <= visibleLines && scroller) {
        // Through the override: a scroller part that holds the focus or the
        // mouse lets go of it before the scroller goes.
        RemoveChild(scroller);
        delete scroller;
        scroller = nullptr;
    }
    int width = int(x1 - x0) - 2;
    const int height = int(y1 - y0) - 2;
    if (scroller) {
        float sx0, sy0, sx1, sy1;
        // The scroller's rectangle is in units of the list, so the list's rectangle must be the
        // mapping while it is converted. Each Push needs its Pop, or later conversions would use
        // the wrong mapping.
        rect.Push();
        scroller->GetRect().GetScreenRect(&sx0, &sy0, &sx1, &sy1);
        AppNormalizedRect::Pop();
        sx0 -= 1;
        M3DLinesDX::DrawLine(sx0, sy0, sx0, sy1, frameColour.r, frameColour.g, frameColour.b, frameColour.a);
        // The selection bar and the text clip both use this width, so they end before the
        // scroller.
        width -= int(sx1 - sx0);
    }
    const int r = curSel - topLine;
    if (curSel != -1 && r >= 0 && r < visibleLines) {
        const float top = y0 + 1 + float(r * lineHeight);
        M3DLinesDX::FillRect(x0 + 1, top, x0 + 1 + float(width), top + float(lineHeight), selectionColour.r,
                             selectionColour.g, selectionColour.b, selectionColour.a);
    }
    dialogdraw::ClipViewport viewport(int(x0), int(y0), width, height);
    if (viewport.IsEmpty() || !dialogdraw::HasFont(fontStyle, uint32_t(lineHeight)))
        return;
    for (int row = 0; row < visibleLines && topLine + row < int(lines.size()); ++row)
        M3DLinesDX::DrawText(lines[size_t(topLine + row)].c_str(), x0 + 1, y0 + 1 + float(row * lineHeight),
                             textColour.r, textColour.g, textColour.b, textColour.a, int(fontStyle),
                             uint32_t(lineHeight));
}

// Takes the focus on press and release alike, but only a press selects. Before the first Draw
// lineHeight is 0 and no row can be found. The result is false even when a line was selected.
bool AppCtrlList::OnLeftButton(bool pressed, double, double y) {
    GetDialog()->SetFocusControl(this);
    if (!pressed || lineHeight <= 0 || y < 0)
        return false;
    // The list's own rectangle is the mapping now: its units per line.
    const double unitsPerLine = AppNormalizedRect::ScreenToNormalizedHeight(lineHeight);
    if (!(unitsPerLine > 0))
        return false;
    const double row = y / unitsPerLine;
    if (row >= double(lines.size()))
        return false;
    const int index = topLine + int(row);
    // Below the last line nothing changes and the old selection stays. A click on the line already
    // selected is reported again.
    if (index < int(lines.size())) {
        curSel = index;
        NotifyParent(CTRL_NOTIFY_SELECTED, index, 0);
    }
    return false;
}

void AppCtrlList::OnChildNotify(uint32_t, int code, int, double position) {
    if (code != CTRL_NOTIFY_POSITION)
        return;
    const int top = int(double(int(lines.size()) - visibleLines) * position);
    topLine = top > 0 ? top : 0;
}

// ---- AppCtrlScroller ----

AppCtrlScroller::AppCtrlScroller(AppView* parent, AppControlType type) : AppViewControl(parent, type) {}

AppCtrlScroller::AppCtrlScroller(AppView* parent, uint32_t id, const AppNormalizedRect& r, AppControlType type)
    : AppViewControl(parent, id, r, type) {}

// The step has no token, so a scroller read from a layout keeps DEFAULT_STEP.
void AppCtrlScroller::ExportParameters(DialogParser* parser) {
    AppViewControl::ExportParameters(parser);
    AddParserToken(parser, "VERTICAL", PARAM_BOOL, &vertical);
    AddParserToken(parser, "SCROLL_BUTTON_UP", PARAM_STRING, &imageUp);
    AddParserToken(parser, "SCROLL_BUTTON_DOWN", PARAM_STRING, &imageDown);
    AddParserToken(parser, "SCROLL_THUMB", PARAM_STRING, &imageThumb);
}

bool AppCtrlScroller::ApplyParameters(bool saving, std::string* error) {
    if (!AppViewControl::ApplyParameters(saving, error))
        return false;
    // The parts can be made only now, once the direction and the image names have been read.
    if (!saving)
        Build(step, second, vertical != 0, imageUp.c_str(), imageDown.c_str(), imageThumb.c_str());
    return true;
}

// Deletes all existing children first, so pointers got earlier from GetArrow or GetThumb are
// invalid after this call. Null image names become empty strings.
void AppCtrlScroller::Build(double s, double v, bool isVertical, const char* up, const char* down,
                            const char* thumbImage) {
    step = s;
    second = v;
    vertical = isVertical ? 1 : 0;
    imageUp = up ? up : "";
    imageDown = down ? down : "";
    imageThumb = thumbImage ? thumbImage : "";
    while (GetChildrenCount() > 0) delete RemoveChildAt(int(GetChildrenCount()) - 1);
    // Along the track each arrow takes a tenth and so does the thumb, which starts at 0.1. With
    // TRACK_RANGE 0.7 its leading edge reaches 0.8 and its far edge 0.9, just where the second
    // arrow begins.
    if (vertical) {
        upArrow = new AppCtrlBitmapButton(this, UP_ARROW, AppNormalizedRect(0, 0, 1, 0.1), imageUp.c_str(),
                                          imageDown.c_str(), CTRL_BITMAP_BUTTON);
        downArrow = new AppCtrlBitmapButton(this, DOWN_ARROW, AppNormalizedRect(0, 0.9, 1, 1), imageUp.c_str(),
                                            imageDown.c_str(), CTRL_BITMAP_BUTTON);
        thumb = new AppCtrlThumbButton(this, THUMB, AppNormalizedRect(0, 0.1, 1, 0.2), imageThumb.c_str(),
                                       imageThumb.c_str(), TRACK_RANGE, true, CTRL_THUMB);
        upArrow->SetRotation(0);
        downArrow->SetRotation(2);
        thumb->SetRotation(0);
    } else {
        upArrow = new AppCtrlBitmapButton(this, UP_ARROW, AppNormalizedRect(0, 0, 0.1, 1), imageUp.c_str(),
                                          imageDown.c_str(), CTRL_BITMAP_BUTTON);
        downArrow = new AppCtrlBitmapButton(this, DOWN_ARROW, AppNormalizedRect(0.9, 0, 1, 1), imageUp.c_str(),
                                            imageDown.c_str(), CTRL_BITMAP_BUTTON);
        thumb = new AppCtrlThumbButton(this, THUMB, AppNormalizedRect(0.1, 0, 0.2, 1), imageThumb.c_str(),
                                       imageThumb.c_str(), TRACK_RANGE, false, CTRL_THUMB);
        upArrow->SetRotation(3);
        downArrow->SetRotation(1);
        thumb->SetRotation(1);
    }
    AddChild(upArrow);
    AddChild(downArrow);
    AddChild(thumb);
}

// Works on a copy and moves only the leading edge; ClampRect sees the result before the thumb gets
// it, so a step at either end cannot leave the track.
void AppCtrlScroller::MoveThumb(double by) {
    AppNormalizedRect r = thumb->GetRect();
    if (vertical)
        r.top += by;
    else
        r.left += by;
    thumb->ClampRect(&r);
    thumb->SetRect(r);
}

// The child's id decides and the code is ignored. Before Build there is no thumb, so nothing is
// moved or reported.
void AppCtrlScroller::OnChildNotify(uint32_t childId, int, int, double) {
    if (!thumb)
        return;
    switch (childId) {
    case UP_ARROW:
    case DOWN_ARROW:
        GetDialog()->SetFocusControl(this);
        // With a step of 0.03 on a track of 0.7, 24 clicks lead from one end to the other. The
        // position is read after the move, so the parent gets the new one.
        MoveThumb(childId == UP_ARROW ? -step : step);
        NotifyParent(CTRL_NOTIFY_POSITION, 0, thumb->GetPosition());
        break;
    case THUMB: NotifyParent(CTRL_NOTIFY_POSITION, 0, thumb->GetPosition()); break;
    default: break;
    }
}

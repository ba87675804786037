/*
 * Takes typed text at the end of one line and shows the part that fits. OnChar changes the text,
 * then FindFirstVisible picks the first character to show, using the line height and width that
 * the last Draw stored. Draw paints frame, selection band, text and caret in that order, so later
 * parts lie over earlier ones. SetText and a layout load put the view back to the start. The
 * caret's blink state is static and moves on only while a focused field is drawn.
 */
#include "ui/dialogs/AppCtrlEdit.h"

#include "foundation/Timer.h"
#include "render/draw/FontDescriptor.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/RendererServices.h"
#include "render/scene/M3DRenderState.h"
#include "ui/dialogs/DialogDrawing.h"

bool AppCtrlEdit::caretVisible = false;
uint32_t AppCtrlEdit::caretTime = 0;

AppCtrlEdit::AppCtrlEdit(AppView* parent, AppControlType type) : AppViewControl(parent, type), maxLength(255) {}

AppCtrlEdit::AppCtrlEdit(AppView* parent, uint32_t id, const AppNormalizedRect& r, uint32_t max,
                         AppControlType type)
    : AppViewControl(parent, id, r, type), maxLength(max) {}

// Hands the parser the addresses of the members, so the tokens must not outlive the control.
void AppCtrlEdit::ExportParameters(DialogParser* parser) {
    AppViewControl::ExportParameters(parser);
    AddParserToken(parser, "MAX_LEN", PARAM_DWORD, &maxLength);
    AddParserToken(parser, "CURRENT_ENTRY", PARAM_STRING, &text);
    AddParserToken(parser, "FONT_STYLE", PARAM_DWORD, &fontStyle);
    AddParserToken(parser, "FONT_SIZE", PARAM_DOUBLE, &fontSize);
    AddColourToken(parser, "FONT_COLOR", &textColour);
    AddColourToken(parser, "FRAME_COLOR", &frameColour);
    AddColourToken(parser, "CARET_COLOR", &caretColour);
}

bool AppCtrlEdit::ApplyParameters(bool saving, std::string* error) {
    if (!AppViewControl::ApplyParameters(saving, error))
        return false;
    // The text may have been replaced by a load, so an old scroll offset no longer fits it.
    firstVisible = 0;
    return saving || dialogdraw::CheckFontStyle(fontStyle, error);
}

void AppCtrlEdit::SetText(const std::string& t) {
    // With maxLength 3, "abcde" becomes substr(2), that is "cde".
    text = t.size() > maxLength ? t.substr(t.size() - maxLength) : t;
    firstVisible = 0;
    allSelected = false;
}

bool AppCtrlEdit::OnLeftButton(bool, double, double) {
    GetDialog()->SetFocusControl(this);
    allSelected = false;
    return true;
}

bool AppCtrlEdit::OnChar(char ch) {
    // A selected text goes first, whatever was typed. A backspace then finds an empty string and
    // leaves it empty.
    if (allSelected) {
        allSelected = false;
        text.clear();
    }
    if (ch == '\b') {
        // pop_back on an empty string is undefined, so zero or one character is handled by clear.
        if (text.size() < 2)
            text.clear();
        else
            text.pop_back();
    } else if (text.size() < maxLength) {
        text.push_back(ch);
    }
    FindFirstVisible();
    // Sent after each call, even when the text was full and the character was dropped.
    NotifyParent(CTRL_NOTIFY_TYPED, 0, 0);
    return true;
}

// From the end backwards, as far as the field is wide.
void AppCtrlEdit::FindFirstVisible() {
    // Before the first draw the field has no measures: it shows from the start.
    const FontInfo* font = charHeight > 0 && dialogdraw::HasFont(fontStyle, uint32_t(charHeight))
                               ? TheRendererServices().GetFontInfo(int(fontStyle), charHeight)
                               : nullptr;
    if (!font) {
        firstVisible = 0;
        return;
    }
    // A space, or a character the font lacks, counts as the line height times the font's aspect.
    // With a width of 100 and ten characters of 30 each, the fourth from the end brings the sum to
    // 120 at i = 6, so firstVisible becomes 7 and three characters show.
    const double h = charHeight;
    const double space = h * font->desc->GetAspect();
    double sum = 0;
    for (size_t i = text.size(); i-- > 0;) {
        const CharInfo* glyph = text[i] == ' ' ? nullptr : font->desc->FindChar(text[i]);
        sum += glyph ? h * glyph->aspect : space;
        if (sum > visibleWidth) {
            firstVisible = uint32_t(i + 1);
            return;
        }
    }
    firstVisible = 0;
}

void AppCtrlEdit::Draw() {
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_NO_TEXTURES);
    float x0, y0, x1, y1;
    rect.GetScreenRect(&x0, &y0, &x1, &y1);
    M3DLinesDX::DrawRect(x0, y0, x1, y1, frameColour.r, frameColour.g, frameColour.b, frameColour.a);
    dialogdraw::InsetViewport viewport(x0, y0, x1, y1);
    // Both measures are stored before the early return, because FindFirstVisible needs them at the
    // next typed character.
    charHeight = int(CharPixels(fontSize));
    visibleWidth = viewport.Width();
    if (viewport.IsEmpty() || !dialogdraw::HasFont(fontStyle, uint32_t(charHeight)))
        return;
    // An offset beyond the text is held at its terminator, which gives an empty string instead of
    // a read past the end.
    const char* shown = text.c_str() + (firstVisible < text.size() ? firstVisible : text.size());
    if (*shown && allSelected) {
        // The selection: a band of the caret's colour behind the text.
        double w = 0, h = 0, lines = 0;
        M3DLinesDX::MeasureText(&w, &h, &lines, shown, int(fontStyle), uint32_t(charHeight));
        M3DRenderState band(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
        M3DLinesDX::FillRect(x0 + 1, y0 + 1, x0 + 1 + float(w), y0 + 1 + float(charHeight), caretColour.r,
                             caretColour.g, caretColour.b, 96);
    }
    if (*shown)
        M3DLinesDX::DrawText(shown, x0 + 1, y0 + 1, textColour.r, textColour.g, textColour.b, textColour.a,
                             int(fontStyle), uint32_t(charHeight));
    if (!focused)
        return;
    // Starts at 1 to match the text's left margin, so the caret of an empty field stands where the
    // first character will go.
    double offset = 1;
    if (*shown) {
        double w = 0, h = 0, lines = 0;
        M3DLinesDX::MeasureText(&w, &h, &lines, shown, int(fontStyle), uint32_t(charHeight));
        offset += w;
    }
    // The blink is shared and runs on the time of the draws.
    const uint32_t now = RealTime().GetTime();
    // Zero means the blink has not started: the first draw only notes the time. After that the
    // caret flips once more than CARET_BLINK_MS has passed. The unsigned difference stays right
    // when the clock wraps.
    if (caretTime == 0) {
        caretTime = now;
    } else if (now - caretTime > CARET_BLINK_MS) {
        caretVisible = !caretVisible;
        caretTime = now;
    }
    if (caretVisible) {
        M3DRenderState caretState(RS_NO_TEXTURES);
        const float x = x0 + float(offset);
        M3DLinesDX::DrawLine(x, y0 + 2, x, y0 + float(charHeight) - 2, caretColour.r, caretColour.g, caretColour.b,
                             caretColour.a);
    }
}

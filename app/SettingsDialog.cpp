/*
 * Lets the user choose mode, full screen and playback, and writes the answer back to the
 * application settings. Values pass through three layers: the settings, the public members and the
 * control states. OnInitDialog carries them in, OnOK carries them out, and Cancel leaves the
 * settings alone. The window class in the second half keeps no dialog state: it turns SDL events
 * into calls on the dialog and redraws the controls from its getters. Focus, clicks and drawing
 * name a control by its index in one table. DoModal joins the halves and waits until the result is
 * no longer 0.
 */
#include "app/SettingsDialog.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/MeridaneApp.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "platform/heap/Heap.h"
#include "platform/surface/PixelFormat.h"
#include "platform/surface/Surface.h"
#include "platform/surface/Text.h"
#include "platform/sys/MessageBox.h"
#include "platform/video/Display.h"

const char* const ApplicationSettingsDialog::CAPTION = "Meridane Application Settings";

const std::vector<ApplicationSettingsDialog::DialogControl>& ApplicationSettingsDialog::Controls() {
    // The order of the rows matters: focus and clicks are indexes into this table, and Tab and the
    // arrow keys walk it. The radio rows carry radioIndex 0 to 5, and OnOK stores that number plus
    // one as the mode. Among them only "Full" has tabStop set, which makes it the group's stop
    // while no mode is chosen.
    static const std::vector<DialogControl> controls = {
        {IDOK, DEFPUSHBUTTON, "OK", 30, 118, 41, 13, true, false, -1},
        {-1, GROUPBOX, "Mode", 7, 7, 143, 71, false, false, -1},
        {IDC_MODE, RADIOBUTTON, "Full", 27, 20, 52, 10, true, false, 0},
        {-1, RADIOBUTTON, "Combat", 27, 38, 52, 10, false, false, 1},
        {-1, RADIOBUTTON, "Network", 27, 56, 52, 10, false, true, NETWORK_MODE},
        {-1, RADIOBUTTON, "Autostart", 85, 20, 52, 10, false, false, 3},
        {-1, RADIOBUTTON, "Viewer", 85, 38, 52, 10, false, false, 4},
        {-1, RADIOBUTTON, "Layout", 85, 56, 52, 10, false, false, 5},
        {-1, GROUPBOX, "VCR", 81, 82, 69, 28, false, false, -1},
        {IDC_PLAYBACK, CHECKBOX, "Playback", 94, 94, 45, 10, true, false, -1},
        {-1, GROUPBOX, "Video", 7, 82, 69, 28, false, false, -1},
        {IDC_FULLSCREEN, CHECKBOX, "Full Screen", 17, 94, 49, 10, true, false, -1},
        {IDCANCEL, PUSHBUTTON, "Cancel", 85, 118, 41, 13, true, false, -1},
    };
    return controls;
}

ApplicationSettingsDialog::ApplicationSettingsDialog(void*) {}

ApplicationSettingsDialog::~ApplicationSettingsDialog() = default;

bool ApplicationSettingsDialog::OnInitDialog() {
    const ApplicationSettings& settings = TheApplicationSettings();
    const ApplicationMode mode = settings.GetApplicationMode();
    if (mode >= APPLICATIONMODE_FULL && mode <= APPLICATIONMODE_LAYOUT) {
        // Button positions start at 0 and are one below the mode's value: mode 4 becomes position
        // 3, "Autostart". OnOK adds the one again.
        initialView = mode - 1;
    } else {
        // The settings table refuses such a mode when it reads the file; the
        // dialog would open with no mode chosen.
        DebugTrace("Invalid View setting\n");
        initialView = -1;
    }
    fullScreen = settings.GetFullScreen() ? 1 : 0;
    playback = settings.GetPlaybackMode() ? 1 : 0;
    // The exchange has to come before the focus is set, because TabStops reads modeChoice. With a
    // mode chosen the first stop is OK, index 0; without one OK is disabled and the first stop is
    // "Full", index 2. Playback, Full Screen and Cancel are stops in either case, so the list is
    // not empty.
    DoDataExchange(false);
    focus = TabStops().front();
    return true;
}

void ApplicationSettingsDialog::DoDataExchange(bool saveAndValidate) {
    if (saveAndValidate) {
        fullScreen = fullScreenBox ? 1 : 0;
        initialView = modeChoice;
        playback = playbackBox ? 1 : 0;
    } else {
        fullScreenBox = fullScreen == 1;
        // A stored mode shows as chosen even on the disabled button.
        modeChoice = initialView >= 0 && initialView < MODE_COUNT ? initialView : -1;
        playbackBox = playback == 1;
    }
}

void ApplicationSettingsDialog::OnOK() {
    // OK is disabled until a mode is chosen, so no invalid mode reaches the settings.
    if (!IsOkEnabled())
        return;
    // The code below reads the members, so the control states must be copied to them first.
    DoDataExchange(true);
    result = IDOK;
    ApplicationSettings& settings = TheApplicationSettings();
    // The full-screen setter is called only when the choice differs from the stored value; mode
    // and playback are written on each OK.
    if (fullScreen == 1 && !settings.GetFullScreen())
        settings.SetFullScreen(true);
    else if (fullScreen == 0 && settings.GetFullScreen())
        settings.SetFullScreen(false);
    settings.SetApplicationMode(ApplicationMode(initialView + 1));
    settings.SetPlaybackMode(playback == 1);
}

void ApplicationSettingsDialog::OnCancel() { result = IDCANCEL; }

void ApplicationSettingsDialog::ChooseMode(int index) {
    // An index that is refused leaves the earlier choice standing. The network mode can still be
    // the chosen one when it comes from the settings, since DoDataExchange sets modeChoice
    // directly; OK then stores it back unchanged.
    if (index >= 0 && index < MODE_COUNT && index != NETWORK_MODE)
        modeChoice = index;
}

void ApplicationSettingsDialog::SetCheck(int id, bool on) {
    if (id == IDC_FULLSCREEN)
        fullScreenBox = on;
    else if (id == IDC_PLAYBACK)
        playbackBox = on;
}

bool ApplicationSettingsDialog::IsChecked(int id) const {
    // An id that is neither check box reads as unchecked, and SetCheck ignores it, so toggling
    // such an id does nothing.
    return id == IDC_FULLSCREEN ? fullScreenBox : id == IDC_PLAYBACK && playbackBox;
}

// The index is not range-checked, so callers must pass a valid one; Press tests for -1 before it
// calls this. Group boxes count as disabled, which keeps focus and key presses off them.
bool ApplicationSettingsDialog::IsEnabled(int i) const {
    const DialogControl& c = Controls()[size_t(i)];
    if (c.kind == GROUPBOX || c.disabled)
        return false;
    return c.id != IDOK || IsOkEnabled();
}

std::vector<int> ApplicationSettingsDialog::TabStops() const {
    std::vector<int> stops;
    for (int i = 0; i < int(Controls().size()); ++i) {
        const DialogControl& c = Controls()[size_t(i)];
        if (c.kind == RADIOBUTTON) {
            // The group adds a single stop: the chosen button, or the one marked tabStop while
            // nothing is chosen. IsEnabled is not asked here, so a stored network mode is still a
            // stop, at index 4. With "Autostart" chosen the stops are 0, 5, 9, 11 and 12.
            if (modeChoice < 0 ? c.tabStop : c.radioIndex == modeChoice)
                stops.push_back(i);
        } else if (c.tabStop && IsEnabled(i)) {
            stops.push_back(i);
        }
    }
    return stops;
}

void ApplicationSettingsDialog::Tab(bool backwards) {
    const std::vector<int> stops = TabStops();
    const int n = int(stops.size());
    const auto at = std::find(stops.begin(), stops.end(), focus);
    // The focus may be missing from the list, for example after ChooseMode picked another button
    // without moving it. The walk then counts from the first stop.
    const int index = at == stops.end() ? 0 : int(at - stops.begin());
    // The remainder of a negative number is negative in C++, hence the added n: with 5 stops,
    // going back from index 0 gives -1, then 4, the last stop.
    focus = stops[size_t(((index + (backwards ? -1 : 1)) % n + n) % n)];
}

void ApplicationSettingsDialog::Arrow(int step) {
    const int n = int(Controls().size());
    if (Controls()[size_t(focus)].kind != RADIOBUTTON)
        return;
    int i = focus;
    // Walks the whole table, wrapping at both ends, and stops at an enabled radio button. From
    // "Combat" (3) a step of 1 passes the disabled 4 and lands on 5; from "Full" (2) a step of -1
    // wraps past 0 to 12 and ends at "Layout" (7). The step must be 1 or -1, so that no row is
    // jumped over.
    do {
        i = ((i + step) % n + n) % n;
    } while (Controls()[size_t(i)].kind != RADIOBUTTON || !IsEnabled(i));
    Press(i);
}

// Mouse, Space and arrow keys all end here. A disabled control or -1 is dropped before the focus
// moves, so a click on empty space or on "Network" changes nothing.
void ApplicationSettingsDialog::Press(int i) {
    if (i < 0 || !IsEnabled(i))
        return;
    const DialogControl& c = Controls()[size_t(i)];
    focus = i;
    if (c.kind == RADIOBUTTON)
        ChooseMode(c.radioIndex);
    else if (c.kind == CHECKBOX)
        ToggleCheck(c.id);
    else if (c.id == IDOK)
        OnOK();
    else if (c.id == IDCANCEL)
        OnCancel();
}

void ApplicationSettingsDialog::Return() {
    // Only Cancel has the kind PUSHBUTTON; OK is a DEFPUSHBUTTON and takes the other branch, which
    // leads to the same OnOK. That method checks for a chosen mode itself, so Return does nothing
    // while OK is disabled.
    if (Controls()[size_t(focus)].kind == PUSHBUTTON)
        Press(focus);
    else
        OnOK();
}

void ApplicationSettingsDialog::Click(int x, int y) { Press(ControlAt(x, y)); }

int ApplicationSettingsDialog::ControlAt(int x, int y) {
    for (int i = 0; i < int(Controls().size()); ++i) {
        const DialogControl& c = Controls()[size_t(i)];
        // Right and bottom edges are exclusive. Group boxes are skipped because they enclose other
        // controls and would hide those listed after them. Disabled controls are still returned,
        // and Press turns them away.
        if (c.kind != GROUPBOX && x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height)
            return i;
    }
    return -1;
}

// --- The dialog on the screen ----------------------------------------------

namespace {

using Dialog = ApplicationSettingsDialog;

// Drawing multiplies by this and mouse positions are divided by it, so both must use the same
// factor. A click at pixel (60, 45) becomes unit (30, 22), inside "Full".
constexpr int kScale = 2; // pixels per dialog unit
constexpr uint32_t kFace = 0xC0C0C0, kLight = 0xFFFFFF, kShadow = 0x808080, kDark = 0x000000,
                   kGreyText = 0x808080, kFocus = 0x000080;

plat::Rect Pixels(const Dialog::DialogControl& c) {
    return {c.x * kScale, c.y * kScale, (c.x + c.width) * kScale, (c.y + c.height) * kScale};
}

// A window of its own, a canvas surface of the display layer that the text
// layer draws on, and a loop over the window's mouse and key events.
class DialogWindow {
public:
    explicit DialogWindow(Dialog& dialog) : dialog_(dialog) {}
    ~DialogWindow();
    // False, with the reason, when the dialog cannot be shown where the
    // game's window will be.
    bool Open(std::string* why);
    void Run();

private:
    const Dialog::DialogControl& Control(size_t i) const { return Dialog::Controls()[i]; }
    void OnKey(const SDL_KeyboardEvent& key);
    void Draw();
    void DrawShapes(const plat::LockedBits& bits);
    void DrawTexts(plat::TextContext* dc);
    void Present();

    Dialog& dialog_;
    SDL_Window* window_ = nullptr;
    plat::Display* display_ = nullptr;
    plat::Surface* canvas_ = nullptr;
    std::unique_ptr<plat::Font> font_;
};

// Open can stop halfway, so each pointer is tested. The canvas goes before the display that
// created it.
DialogWindow::~DialogWindow() {
    if (canvas_)
        canvas_->Release();
    if (display_)
        display_->Release();
    if (window_)
        SDL_DestroyWindow(window_);
}

// On failure, whatever was already made stays in the members for the destructor to free. The
// window is made after the font and canvas, so that it does not flash up when one of those fails.
bool DialogWindow::Open(std::string* why) {
    const int width = Dialog::DIALOG_WIDTH * kScale, height = Dialog::DIALOG_HEIGHT * kScale;
    font_ = plat::Font::Create(8 * kScale, 400, "MS Sans Serif");
    if (!font_) {
        *why = "no font";
        return false;
    }
    if (plat::Failed(plat::Display::Create(nullptr, &display_))) {
        *why = "no display object";
        return false;
    }
    plat::SurfaceDesc desc;
    desc.caps = plat::CapsOffscreen | plat::CapsSystemMemory;
    desc.width = width;
    desc.height = height;
    desc.hasPixelFormat = true;
    // DrawPixel writes 4 bytes per pixel and Present hands the bits to SDL as 32-bit pixels; both
    // depend on this format.
    desc.pixelFormat = plat::Xrgb8888Format();
    if (plat::Failed(display_->CreateSurface(desc, &canvas_))) {
        *why = "no drawing surface";
        return false;
    }
    window_ = SDL_CreateWindow(Dialog::CAPTION, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN);
    if (!window_) {
        *why = SDL_GetError();
        return false;
    }
    // On a driver that shows nothing the dialog would wait for ever.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        *why = std::string("only the ") + (driver ? driver : "unknown") + " video driver";
        return false;
    }
    SDL_RaiseWindow(window_);
    return true;
}

void DialogWindow::OnKey(const SDL_KeyboardEvent& key) {
    switch (key.keysym.sym) {
    case SDLK_TAB: dialog_.Tab((key.keysym.mod & KMOD_SHIFT) != 0); break;
    case SDLK_UP:
    case SDLK_LEFT: dialog_.Arrow(-1); break;
    case SDLK_DOWN:
    case SDLK_RIGHT: dialog_.Arrow(1); break;
    case SDLK_SPACE: dialog_.Space(); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: dialog_.Return(); break;
    case SDLK_ESCAPE: dialog_.OnCancel(); break;
    default: break;
    }
}

// OnOK and OnCancel end the loop by setting a result other than 0. The dialog is redrawn on each
// pass, after an event or after 100 ms without one, so a change shows at once and a finish request
// is noticed without any input.
void DialogWindow::Run() {
    while (dialog_.GetResult() == 0) {
        // A termination signal while the dialog waits answers it as Cancel.
        if (MeridaneApp::IsFinishRequested()) {
            dialog_.OnCancel();
            break;
        }
        Draw();
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 100))
            continue;
        const uint32_t ours = SDL_GetWindowID(window_);
        // A quit event belongs to no window and counts as Cancel. The other events must carry this
        // window's id, or input meant for another window would work the dialog.
        if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.windowID == ours &&
                                   e.window.event == SDL_WINDOWEVENT_CLOSE))
            dialog_.OnCancel();
        else if (e.type == SDL_KEYDOWN && e.key.windowID == ours)
            OnKey(e.key);
        else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == ours && e.button.button == SDL_BUTTON_LEFT)
            dialog_.Click(e.button.x / kScale, e.button.y / kScale);
    }
}

void DialogWindow::Draw() {
    canvas_->ColorFill(nullptr, kFace);
    plat::LockedBits bits;
    if (plat::Failed(canvas_->Lock(&bits)))
        return;
    // The shapes need the locked bits and the texts need a device context, so the lock is given
    // back before the context is asked for. Shapes go first because they would paint over the
    // labels. If either step fails, this frame is dropped and the next pass of Run tries again.
    DrawShapes(bits);
    canvas_->Unlock();
    plat::TextContext* dc = nullptr;
    if (plat::Failed(canvas_->GetDC(&dc)))
        return;
    DrawTexts(dc);
    canvas_->ReleaseDC(dc);
    Present();
}

void DrawPixel(const plat::LockedBits& bits, int x, int y, uint32_t c) {
    // Clipping here lets the shape functions pass rectangles that reach beyond the canvas. Rows
    // are found by pitch, which may be larger than width times 4.
    if (x >= 0 && y >= 0 && x < bits.width && y < bits.height)
        std::memcpy(bits.bits + size_t(y) * bits.pitch + size_t(x) * 4, &c, 4);
}

void DrawBox(const plat::LockedBits& bits, const plat::Rect& r, uint32_t topLeft, uint32_t bottomRight) {
    for (int x = r.left; x < r.right; ++x) {
        DrawPixel(bits, x, r.top, topLeft);
        DrawPixel(bits, x, r.bottom - 1, bottomRight);
    }
    // The columns are drawn after the rows, so the top right corner takes the bottomRight colour
    // and the bottom left corner takes topLeft.
    for (int y = r.top; y < r.bottom; ++y) {
        DrawPixel(bits, r.left, y, topLeft);
        DrawPixel(bits, r.right - 1, y, bottomRight);
    }
}

void DrawFilled(const plat::LockedBits& bits, const plat::Rect& r, uint32_t c) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            DrawPixel(bits, x, y, c);
}

void DrawDisc(const plat::LockedBits& bits, int cx, int cy, double radius, uint32_t c) {
    for (int y = cy - int(radius) - 1; y <= cy + int(radius) + 1; ++y)
        for (int x = cx - int(radius) - 1; x <= cx + int(radius) + 1; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius)
                DrawPixel(bits, x, y, c);
}

void DialogWindow::DrawShapes(const plat::LockedBits& bits) {
    for (size_t i = 0; i < Dialog::Controls().size(); ++i) {
        const Dialog::DialogControl& c = Control(i);
        const plat::Rect r = Pixels(c);
        const int box = 13; // the size of a check box or radio button
        // Centres the 13-pixel mark on the control's height: "Full" spans rows 40 to 60, so its
        // mark starts at row 43.
        const int by = (r.top + r.bottom - box) / 2;
        switch (c.kind) {
        case Dialog::GROUPBOX: {
            const plat::Rect frame{r.left, r.top + 8, r.right, r.bottom};
            DrawBox(bits, frame, kShadow, kLight);
            // The second box, one pixel down and right with the colours swapped, completes a
            // groove: a dark outer line with a light one inside it.
            DrawBox(bits, {frame.left + 1, frame.top + 1, frame.right + 1, frame.bottom + 1}, kLight, kShadow);
            // The label interrupts the frame.
            int width = 0, height = 0;
            font_->Measure(c.text, int(std::strlen(c.text)), &width, &height);
            // The gap covers both frame lines and leaves 2 pixels on either side of the label,
            // which DrawTexts puts at left + 8.
            DrawFilled(bits, {r.left + 6, frame.top, r.left + 10 + width, frame.top + 2}, kFace);
            break;
        }
        case Dialog::RADIOBUTTON:
            DrawDisc(bits, r.left + box / 2, by + box / 2, box / 2.0, kShadow);
            // A second disc, one pixel smaller, leaves only a ring of the first.
            DrawDisc(bits, r.left + box / 2, by + box / 2, box / 2.0 - 1, c.disabled ? kFace : kLight);
            if (dialog_.GetChosenMode() == c.radioIndex)
                DrawDisc(bits, r.left + box / 2, by + box / 2, 2.5, c.disabled ? kGreyText : kDark);
            break;
        case Dialog::CHECKBOX: {
            const plat::Rect square{r.left, by, r.left + box, by + box};
            DrawFilled(bits, square, kLight);
            DrawBox(bits, square, kShadow, kLight);
            if (dialog_.IsChecked(c.id))
                for (int k = 0; k < 7; ++k) {
                    // The tick goes down and then up from left to right: y offsets 6, 7, 9, 8, 7,
                    // 6, 5, each drawn two pixels high.
                    const int x = square.left + 3 + k, y = square.top + (k < 2 ? 6 + k : 9 - (k - 2));
                    DrawPixel(bits, x, y, kDark);
                    DrawPixel(bits, x, y - 1, kDark);
                }
            break;
        }
        case Dialog::DEFPUSHBUTTON:
        case Dialog::PUSHBUTTON:
            DrawBox(bits, r, kLight, kDark);
            DrawBox(bits, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kFace, kShadow);
            // The black ring that marks the default button disappears while OK is disabled.
            if (c.kind == Dialog::DEFPUSHBUTTON && dialog_.IsEnabled(int(i)))
                DrawBox(bits, {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, kDark, kDark);
            break;
        }
        if (int(i) == dialog_.GetFocus()) {
            const plat::Rect f{r.left - 3, r.top - 2, r.right + 3, r.bottom + 2};
            // Steps of two pixels make the focus frame dotted.
            for (int x = f.left; x < f.right; x += 2) {
                DrawPixel(bits, x, f.top, kFocus);
                DrawPixel(bits, x, f.bottom - 1, kFocus);
            }
            for (int y = f.top; y < f.bottom; y += 2) {
                DrawPixel(bits, f.left, y, kFocus);
                DrawPixel(bits, f.right - 1, y, kFocus);
            }
        }
    }
}

void DialogWindow::DrawTexts(plat::TextContext* dc) {
    dc->SelectFont(font_.get());
    dc->SetBackgroundTransparent();
    for (size_t i = 0; i < Dialog::Controls().size(); ++i) {
        const Dialog::DialogControl& c = Control(i);
        const plat::Rect r = Pixels(c);
        const int length = int(std::strlen(c.text));
        int width = 0, height = 0;
        dc->GetTextExtent(c.text, length, &width, &height);
        // IsEnabled is false for group boxes, so they are named here to keep their titles black.
        const uint32_t colour = dialog_.IsEnabled(int(i)) || c.kind == Dialog::GROUPBOX ? kDark : kGreyText;
        dc->SetTextColor(plat::Rgb(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)));
        switch (c.kind) {
        case Dialog::GROUPBOX:
            dc->TextOut(r.left + 8, r.top, c.text, length);
            break;
        case Dialog::RADIOBUTTON:
        case Dialog::CHECKBOX:
            dc->TextOut(r.left + 18, (r.top + r.bottom - height) / 2, c.text, length);
            break;
        default:
            dc->TextOut((r.left + r.right - width) / 2, (r.top + r.bottom - height) / 2, c.text, length);
            break;
        }
    }
}

void DialogWindow::Present() {
    SDL_Surface* target = nullptr;
    {
        plat::heap::SystemLibraryScope driver; // the first surface loads the display's driver
        target = SDL_GetWindowSurface(window_);
    }
    plat::LockedBits bits;
    if (!target || plat::Failed(canvas_->Lock(&bits)))
        return;
    // SDL wraps the canvas bits without copying them, so the source surface must be used and freed
    // before the unlock. The target belongs to the window and is not freed here.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(bits.bits, bits.width, bits.height, 32, bits.pitch,
                                                             SDL_PIXELFORMAT_RGB888);
    if (source) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_FreeSurface(source);
    }
    canvas_->Unlock();
    SDL_UpdateWindowSurface(window_);
}

} // namespace

int ApplicationSettingsDialog::DoModal() {
    // Clears the answer of an earlier run, which would otherwise end Run at once. The two early
    // returns give IDOK without calling OnOK, so GetResult stays 0 there.
    result = 0;
    OnInitDialog();
    if (plat::IsHeadless()) {
        DebugTrace("ApplicationSettingsDialog: no display, going on with the settings as they are\n");
        Trace(TRACE_APP, "Settings dialog not shown (no display)\n");
        return IDOK;
    }
    DialogWindow window(*this);
    std::string why;
    if (!window.Open(&why)) {
        // Nobody could answer a dialog that is not seen: the player is told
        // why, and the game starts with the saved settings.
        const std::string line = "The settings dialog cannot be shown (" + why + "): going on with the saved settings";
        DebugTrace("ApplicationSettingsDialog: %s\n", line.c_str());
        Trace(TRACE_APP, "Settings dialog not shown (no window)\n");
        std::fprintf(stderr, "%s\n", line.c_str());
        return IDOK;
    }
    window.Run();
    return result;
}

/*
 * Collects per-frame render statistics, draws the debug overlay (trace ring and screen tabs) and
 * paints the assertion boxes. Vertex counts gathered while one frame draws set the level-of-detail
 * scale at the start of the next, so UpdateRenderCounters has to run before the scene and
 * UpdateFrameStats after it. The static tab helpers pass through the single instance to the tab
 * grid, which a critical section guards because more than one thread writes it. An assertion box
 * is built in two halves, BeginAssertBox and FinishAssertBox, and the button positions the second
 * leaves behind are what AnswerOf later tests clicks against.
 */
#include "app/ScreenManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "platform/surface/Text.h"
#include "platform/sys/Clock.h"
#include "render/projectors/M3DTextureManager.h"
#include "render/projectors/Projector2D.h"
#include "render/model/M3DMeshDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/scene/M3DRenderableComponent.h"

// Set by the constructor and cleared by the destructor; the static tab helpers test it, so they
// can be called before and after the instance's life.
ScreenManager* ScreenManager::screenManager = nullptr;
unsigned ScreenManager::fpsStartTime = 0;
unsigned ScreenManager::fpsPrevTime = 0;
unsigned ScreenManager::vertexCount = 0;
unsigned ScreenManager::triangleCount = 0;
unsigned ScreenManager::lastVertexCount = 0;
// All three thresholds are compared with the vertex count of the last frame, not with its
// triangles. They must stay ordered lower, middle, upper, or the bands in UpdateRenderCounters
// overlap.
unsigned ScreenManager::upperPolygonThreshold = 10000;
unsigned ScreenManager::middlePolygonThreshold = 6000;
unsigned ScreenManager::lowerPolygonThreshold = 4000;
double ScreenManager::detailScale = 1.0;

namespace {

constexpr plat::ColorRef kWhite = plat::Rgb(255, 255, 255);
constexpr plat::ColorRef kDarkGrey = plat::Rgb(50, 50, 50);

// The source file's name without its directories.
const char* BaseName(const char* file) {
    // Both separators count, so "src/app\Main.cpp" gives "Main.cpp"; a path without any is
    // returned whole. The result points into the argument and lives only as long as it does.
    const char* name = file;
    for (const char* p = file; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

std::string Place(const char* file, int line) {
    char place[300];
    std::snprintf(place, sizeof place, "%s - line %d", BaseName(file ? file : ""), line);
    return place;
}

std::string Quoted(const char* text) { return std::string("\"") + (text ? text : "") + "\""; }

} // namespace

ScreenManager* TheScreenManager() {
    ASSERT(ScreenManager::screenManager);
    return ScreenManager::screenManager;
}

// The projectors must exist first: the trace surface is created here, and the tab manager member
// creates its own surface while it is constructed.
ScreenManager::ScreenManager(Projector2D* p2d, Projector3D* p3d)
    : projector2D(p2d), projector3D(p3d), showScreenTabs(TheApplicationSettings().GetShowScreenTabs()) {
    screenManager = this;
    backSurf = projector2D->GetBackSurf();
    CreateTraceSurf();
    // Last, so that the assertion reporter cannot draw through this object before its trace
    // surface exists.
    SetAssertDisplay(this);
}

ScreenManager::~ScreenManager() {
    // First, so that an assertion raised during the rest of the teardown does not call back into
    // this object.
    SetAssertDisplay(nullptr);
    projector2D = nullptr;
    projector3D = nullptr;
    DebugTrace("ScreenManager: %d frames drawn\n", int(framesDrawn));
    // Cleared, so that a later TheScreenManager asserts instead of using a deleted object.
    if (screenManager == this)
        screenManager = nullptr;
}

void ScreenManager::CreateTraceSurf() {
    int width = 0, height = 0;
    projector2D->GetScreenSize(&width, &height);
    // At most 640 pixels wide, but as high as the screen: 1024x768 gives a surface of 640x768.
    traceSurfWidth = unsigned(std::min(width, 640));
    traceSurfHeight = unsigned(height);
    ASSERT(projector2D->CreateQevSurf( &traceSurf, traceSurfWidth, traceSurfHeight, "Trace Surface" ));
    // Black is the colour key, so in transparent mode only the text covers the scene.
    ASSERT(projector2D->SetColorKey( traceSurf, 0, 0, 0 ));
    // A new surface is blank: its next preparation draws the ring whatever its count.
    lastTraceTotal = -1;
}

void ScreenManager::StartFrame() { frameStartTime = plat::TimeGetTime(); }

// Runs after the scene is drawn. The tabs written here use column 0, and each row keeps one fixed
// label, because the tab grid asserts that a slot's label never changes.
void ScreenManager::UpdateFrameStats() {
    // The meshes count what they draw; the frame's load is taken from them.
    vertexCount += M3DMeshDX::GetVertexCounter();
    triangleCount += M3DMeshDX::GetTriangleCounter();
    // The mesh counters are taken over and zeroed, so the same meshes are not added again on the
    // next call.
    M3DMeshDX::SetVertexCounter(0);
    M3DMeshDX::SetTriangleCounter(0);
    ++framesDrawn;
    const unsigned dt = plat::TimeGetTime() - frameStartTime;
    // frameTimes is a ring of 60 slots with a running sum: the slot's old value leaves the sum
    // before the new one enters, so no loop over the slots is needed. Slots not yet written hold
    // zero, so after 30 frames of 16 ms the average reads 480 / 60 = 8, and it reaches 16 after
    // 60.
    const unsigned i = framesDrawn % FRAME_TIME_COUNT;
    frameTimeSum -= frameTimes[i];
    frameTimes[i] = dt;
    frameTimeSum += dt;
    averageFrameTime = frameTimeSum / FRAME_TIME_COUNT;

    SetTabInt(0, 12, "ms/frame", int(averageFrameTime));
    SetTabInt(0, 1, "Vertices", int(vertexCount));
    SetTabInt(0, 2, "Triangles", int(triangleCount));
    static const char* const swapLabels[] = {"Swap 256", "Swap 128", "Swap 64", "Swap 32"};
    static const char* const alphaSwapLabels[] = {"Swap A 256", "Swap A 128", "Swap A 64", "Swap A 32"};
    // Until the renderer has its textures, nothing is swapped.
    M3DTextureManager* textures = ExistingTextureManager();
    for (unsigned sizeClass = 0; sizeClass < 4; ++sizeClass) {
        // Rows 3 to 6 hold the plain swap counts and rows 7 to 10 the alpha ones, largest size
        // first.
        SetTabInt(0, 3 + int(sizeClass), swapLabels[sizeClass], textures ? int(textures->GetSwapCount(sizeClass)) : 0);
        SetTabInt(0, 7 + int(sizeClass), alphaSwapLabels[sizeClass],
                  textures ? int(textures->GetAlphaSwapCount(sizeClass)) : 0);
    }
    UpdateFPS();
}

// Refreshes the FPS tab once in FPS_FRAMES calls, so the figure stays readable; the calls between
// only count.
void ScreenManager::UpdateFPS() {
    if (fpsFrameCount == 0)
        fpsStartTime = plat::TimeGetTime();
    if (++fpsFrameCount < FPS_FRAMES)
        return;
    fpsPrevTime = fpsStartTime;
    fpsStartTime = plat::TimeGetTime();
    // A window of no measurable length counts as one millisecond, not as a division by zero.
    const unsigned elapsed = std::max(fpsStartTime - fpsPrevTime, 1u);
    // The window is in milliseconds: 30 frames in 500 ms give 30 / 0.5 = 60.
    SetTabInt(0, 0, "FPS", int(FPS_FRAMES / (elapsed / 1000.0)));
    fpsFrameCount = 0;
}

// Runs before the scene: it saves the finished frame's vertex count and zeroes the totals for the
// frame about to be drawn.
void ScreenManager::UpdateRenderCounters() {
    lastVertexCount = vertexCount;
    vertexCount = 0;
    triangleCount = 0;
    if (M3DTextureManager* textures = ExistingTextureManager())
        textures->ResetStatistics();
    // The gap between the bands keeps the scale from flickering. With the default thresholds, more
    // than 10000 vertices raise it by a tenth per frame, 6000 to 10000 leave it alone, 4000 to
    // 5999 lower it one step, and fewer than 4000 reset it to 1. Three frames of 12000 give 1.331,
    // a following one of 5000 gives 1.21, and one of 3000 gives 1.0. The limit is tested before
    // the multiplication, so the scale can end a little above 1000.
    if (lastVertexCount > upperPolygonThreshold && detailScale < 1000.0)
        detailScale *= 1.1;
    else if (lastVertexCount < lowerPolygonThreshold)
        detailScale = 1.0;
    else if (lastVertexCount < middlePolygonThreshold && detailScale >= 1.1)
        detailScale *= 1 / 1.1;
    // Every component chooses its level of detail with the scale.
    M3DRenderableComponent::Controls().lodFactor = detailScale;
}

bool ScreenManager::PrepareTraceSurf() {
    // Read before the trace is locked: a message that arrives in between makes the next call's
    // total differ, so the ring is drawn again rather than left stale.
    const int total = GetTotalTraceMsgs();
    if (total == lastTraceTotal)
        return true;
    // Failures are the caller's to report: the frame asserts, the assertion reporter falls back.
    if (!projector2D->ClearSurf(traceSurf, 0, 0, 0) || !projector2D->StartTextDraw(traceSurf))
        return false;
    projector2D->SetTextAlign(plat::AlignLeft | plat::AlignTop);
    projector2D->SelectSmallFont();
    LockTrace();
    // No more lines than fit the surface: a height of 480 has room for 480 / 12 = 40.
    const int lines = std::min(GetNumTraceMsgs(), int(traceSurfHeight) / TRACE_LINE_HEIGHT);
    // Message 0 goes on the lowest line and later indices climb: with 40 lines the first y is 468
    // and the last 0.
    int y = lines * TRACE_LINE_HEIGHT - TRACE_LINE_HEIGHT;
    traceTextWidth = 0;
    for (int m = 0; m < lines; ++m) {
        const char* text = nullptr;
        int length = 0, thread = 0;
        GetTraceMessage(m, &text, &length, &thread);
        // The line's own line break is not drawn.
        while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
            --length;
        // An empty message is skipped without moving y, so it leaves no gap between its
        // neighbours.
        if (length == 0)
            continue;
        projector2D->SetTextColor(ThreadColour(thread));
        int width = 0, height = 0;
        projector2D->GetTextExtent(text, length, &width, &height);
        // The widest line drawn; the callers copy only that much of the surface.
        traceTextWidth = std::max(traceTextWidth, unsigned(width));
        projector2D->TextOut(traceSurf, 1, y, text, length);
        y -= TRACE_LINE_HEIGHT;
    }
    // Recorded only after drawing, so a call that failed above is tried again next time.
    lastTraceTotal = total;
    UnlockTrace();
    projector2D->StopTextDraw(traceSurf);
    return true;
}

void ScreenManager::DrawTraceSurf() {
    if (traceMode == TRACEMODE_OFF)
        return;
    ASSERT(PrepareTraceSurf());
    // Cut to the text's width, so that opaque mode does not black out the scene to the right of
    // it. Zero means nothing was drawn.
    const unsigned w = std::min(traceSurfWidth, traceTextWidth);
    if (w == 0)
        return;
    const plat::Rect srcRect{0, 0, int(w), int(traceSurfHeight)};
    ASSERT(projector2D->BltPartialSurf( backSurf, traceSurf, 0, 0, srcRect, traceMode==TRACEMODE_TRANSPARENT ));
}

// Copies to the primary surface, past the back buffer, because no further frame may come to flip
// it. Failures are returned and not asserted, as the assertion reporter is the caller.
bool ScreenManager::ShowFinalTraceOutput() {
    if (!PrepareTraceSurf())
        return false;
    const unsigned w = std::min(traceSurfWidth, traceTextWidth);
    // An empty ring has nothing to show, which is not a failure.
    if (w == 0)
        return true;
    return projector2D->BltPartialSurfToPrimSurf(traceSurf, 0, 0, {0, 0, int(w), int(traceSurfHeight)}, false);
}

void ScreenManager::DrawScreenTabs() {
    if (!showScreenTabs)
        return;
    // Held through the whole drawing, since another thread may rewrite or delete a tab meanwhile.
    ASSERT(screenTabCriticalSection.Lock());
    screenTabs.DrawTabs(tabsMode);
    ASSERT(screenTabCriticalSection.Unlock());
}

void ScreenManager::RestoreState(RiffDataBuffer& buffer) {
    // The overlay keeps nothing in the frame packets; no writer produces its chunk.
    buffer.FindFirstChunk(CHUNK_SCREEN_STATE);
}

void ScreenManager::ReclaimFocus() {
    Trace(TRACE_APP, "ScreenManager::ReclaimFocus()\n");
    if (projector2D->IsSurfaceLost()) {
        // Surfaces come back before the textures are restored, and neither is touched when nothing
        // was lost.
        projector2D->RestoreSurfaces();
        TheTextureManager()->RestoreTextures();
    }
}

void ScreenManager::CycleWindowPosition() {
    ASSERT(projector2D);
    projector2D->CycleWindowPosition();
    TheTextureManager()->Allocate();
}

// Everything that depends on the old mode is given up before the switch and rebuilt after it:
// textures go before the 3D interfaces and return after them.
void ScreenManager::ResetSurfaces(int mode) {
    ASSERT(projector2D);
    int width = 0, height = 0, depth = 0;
    projector2D->GetDisplayModeInfo(mode, &width, &height, &depth);
    DebugTrace("ScreenManager: display mode %d (%dx%dx%d)\n", mode, width, height, depth);
    projector2D->ReleaseQevSurf(traceSurf);
    ASSERT(screenTabCriticalSection.Lock());
    // The tabs keep their labels and texts; DrawTabs makes their surfaces again when it next needs
    // them.
    screenTabs.ReleaseSurfaces();
    ASSERT(screenTabCriticalSection.Unlock());
    // The 3D device lives on the back buffer that the mode change replaces.
    Projector3DDX* p3d = dynamic_cast<Projector3DDX*>(projector3D);
    TheTextureManager()->Deallocate();
    if (p3d)
        p3d->ReleaseInterfaces();
    projector2D->SelectDisplayMode(mode);
    if (p3d)
        p3d->Reinitialize3D();
    TheTextureManager()->Allocate();
    // Sized from the new mode. It also resets lastTraceTotal, so the call below really redraws the
    // ring.
    CreateTraceSurf();
    PrepareTraceSurf();
}

void ScreenManager::RestoreDesktop() { projector2D->RestoreDesktop(); }

void ScreenManager::SetTab(int x, int y, const char* label, const char* text) {
    // The writer's thread slot picks the frame colour: 0 render, 1 simulation.
    const int thread = ThreadLibrary::CurrentThreadName();
    ASSERT(screenTabCriticalSection.Lock());
    screenTabs.SetTab(x, y, label, text, thread);
    ASSERT(screenTabCriticalSection.Unlock());
}

void ScreenManager::ClearTab(int x, int y) {
    ASSERT(screenTabCriticalSection.Lock());
    screenTabs.ClearTab(x, y);
    ASSERT(screenTabCriticalSection.Unlock());
}

void ScreenManager::SetTabInt(int x, int y, const char* label, int value) {
    SetTabText(x, y, label, std::to_string(value).c_str());
}

void ScreenManager::SetTabFloat(int x, int y, const char* label, float value) {
    // Two decimals: 1.5 shows as "1.50".
    SetTabFloatDecimals(x, y, label, value, 2);
}

void ScreenManager::SetTabFloatDecimals(int x, int y, const char* label, float value, int decimals) {
    char text[64];
    // snprintf cuts the text at 63 characters; the tab grid sets its own, separate limit on the
    // length and asserts it.
    std::snprintf(text, sizeof text, "%.*f", decimals, double(value));
    SetTabText(x, y, label, text);
}

// The simulation runs its cycles in tests and tools without an overlay: its tabs then go nowhere.
void ScreenManager::SetTabText(int x, int y, const char* label, const char* text) {
    if (screenManager)
        screenManager->SetTab(x, y, label, text);
}

void ScreenManager::RemoveTab(int x, int y) {
    if (screenManager)
        screenManager->ClearTab(x, y);
}

// --- The assertion boxes ---------------------------------------------------

std::string ScreenManager::FitToBox(std::string text) {
    // Measures in whatever font is selected, so BeginAssertBox must have run first to select the
    // small one.
    int width = 0, height = 0;
    projector2D->GetTextExtent(text.c_str(), int(text.size()), &width, &height);
    while (!text.empty() && width >= ASSERT_TEXT_WIDTH) {
        text.pop_back();
        projector2D->GetTextExtent(text.c_str(), int(text.size()), &width, &height);
    }
    return text;
}

// On success the surface is left in text mode and belongs to the caller, who must hand it to
// FinishAssertBox to be released. On failure it has already been released here.
bool ScreenManager::BeginAssertBox(unsigned short* surf, plat::ColorRef background) {
    if (!projector2D->CreateQevSurf(surf, ASSERT_BOX_WIDTH, ASSERT_BOX_HEIGHT, "Assert Dialog"))
        return false;
    if (!projector2D->FillRect(*surf, nullptr, projector2D->MakePixelColorRef(background))) {
        projector2D->ReleaseQevSurf(*surf);
        return false;
    }
    // A white border, a title band above y 36 and a button band below y 98,
    // each white line with a black one a pixel lower or further right.
    static const int blackLines[][4] = {{1, 1, 198, 1}, {1, 1, 1, 119}, {1, 37, 198, 37}, {1, 99, 198, 99}};
    static const int whiteLines[][4] = {{0, 0, 199, 0},     {0, 0, 0, 119},   {0, 119, 199, 119},
                                        {199, 0, 199, 119}, {0, 36, 199, 36}, {0, 98, 199, 98}};
    for (const auto& l : blackLines)
        projector2D->DrawLine(*surf, l[0], l[1], l[2], l[3], 0);
    const unsigned white = projector2D->MakePixelColor(255, 255, 255);
    // White comes after black, so the white line at y 36 stays whole where the black one at x 1
    // crosses it.
    for (const auto& l : whiteLines)
        projector2D->DrawLine(*surf, l[0], l[1], l[2], l[3], white);
    if (!projector2D->StartTextDraw(*surf)) {
        projector2D->ReleaseQevSurf(*surf);
        return false;
    }
    projector2D->SetTextAlign(plat::AlignCenter);
    // The texts are fitted in the small font.
    projector2D->SelectSmallFont();
    return true;
}

bool ScreenManager::FinishAssertBox(unsigned short dialogSurf, const std::vector<BoxText>& texts) {
    // Every text gets a dark copy one pixel to the lower right.
    for (int p = 1; p >= 0; --p) {
        // The dark copies of all texts go first, so no shadow can fall over a white letter.
        projector2D->SetTextColor(p ? kDarkGrey : kWhite);
        for (const BoxText& t : texts) {
            if (t.large)
                projector2D->SelectLargeFont();
            else
                projector2D->SelectSmallFont();
            projector2D->TextOut(dialogSurf, t.x + p, t.y + p, t.text.c_str(), int(t.text.size()));
        }
    }
    ASSERT(projector2D->StopTextDraw( dialogSurf ));
    int screenWidth = 0, screenHeight = 0;
    projector2D->GetScreenSize(&screenWidth, &screenHeight);
    // Centred across and a third of the way down the free height: on 640x480 the box lies at 220,
    // 120. AnswerOf needs both values to turn a click into box coordinates.
    boxLeft = (screenWidth - ASSERT_BOX_WIDTH) / 2;
    boxTop = (screenHeight - ASSERT_BOX_HEIGHT) / 3;
    // The labels in the band below the line at y 98 are the buttons.
    boxButtons.clear();
    // Buttons are found by position as well as by label, so a message that happens to read "Abort"
    // higher up in the box does not become one.
    for (const BoxText& t : texts) {
        if (t.y < ASSERT_BUTTON_BAND)
            continue;
        if (t.text == "Abort")
            boxButtons.push_back({AssertBoxInput::Abort, t.x});
        else if (t.text == "Retry")
            boxButtons.push_back({AssertBoxInput::Retry, t.x});
        else if (t.text == "Ok")
            boxButtons.push_back({AssertBoxInput::Ok, t.x});
    }
    const bool shown = projector2D->BltSurfToPrimSurf(dialogSurf, boxLeft, boxTop, false);
    // The picture stays on the screen; each box makes a surface of its own.
    projector2D->ReleaseQevSurf(dialogSurf);
    return shown;
}

// Draws the condition and the place, with the message between them if there is one; three lines
// then sit closer together than two.
bool ScreenManager::ShowAssertDialog(const char* file, int line, const char* condition, ThreadName thread,
                                     const char* message) {
    unsigned short surf = 0;
    // Has to precede the FitToBox calls, which measure in the font it selects.
    if (!BeginAssertBox(&surf, ThreadColour(thread)))
        return false;
    std::vector<BoxText> texts = {{"Assertion Failed", 100, 6, true}};
    if (message) {
        texts.push_back({FitToBox(Quoted(condition)), 100, 44});
        texts.push_back({FitToBox(message), 100, 61});
        texts.push_back({FitToBox(Place(file, line)), 100, 78});
    } else {
        texts.push_back({FitToBox(Quoted(condition)), 100, 50});
        texts.push_back({FitToBox(Place(file, line)), 100, 72});
    }
    texts.push_back({"Abort", 60, 102});
    texts.push_back({"Retry", 140, 102});
    return FinishAssertBox(surf, texts);
}

// The same box as a failed assertion without a message, under another title; the text is quoted in
// place of the condition.
bool ScreenManager::ShowFatalAssertDialog(const char* file, int line, const char* text, ThreadName thread) {
    unsigned short surf = 0;
    if (!BeginAssertBox(&surf, ThreadColour(thread)))
        return false;
    return FinishAssertBox(surf, {{"Fatal Error", 100, 6, true},
                                  {FitToBox(Quoted(text)), 100, 50},
                                  {FitToBox(Place(file, line)), 100, 72},
                                  {"Abort", 60, 102},
                                  {"Retry", 140, 102}});
}

bool ScreenManager::ShowReleaeFatalDialog(const char* text) {
    unsigned short surf = 0;
    if (!BeginAssertBox(&surf, kDarkGrey))
        return false;
    std::vector<BoxText> texts = {{"Release Error", 100, 6, true}};
    const std::string whole = text ? text : "";
    const size_t split = SplitPoint(whole);
    // FitToBox returns its argument unchanged exactly when it is narrow enough, so the comparison
    // serves as the width test.
    if (FitToBox(whole) == whole || split == std::string::npos) {
        // Narrow enough, or no space to break at: one line, cut to fit.
        texts.push_back({FitToBox(whole), 100, 61});
    } else {
        texts.push_back({FitToBox(whole.substr(0, split)), 100, 52});
        // The space itself is dropped. Each half is still cut if it is too wide on its own.
        texts.push_back({FitToBox(whole.substr(split + 1)), 100, 70});
    }
    texts.push_back({"Ok", 100, 102});
    return FinishAssertBox(surf, texts);
}

AssertBoxInput ScreenManager::TakeBoxInput() {
    AssertBoxInput answer = AssertBoxInput::None;
    // The first input that answers wins; later ones are still received but ignored, so they do not
    // linger for the next box.
    plat::TakeDrawnBoxInput([&](const plat::DrawnBoxInput& input) {
        if (answer == AssertBoxInput::None)
            answer = AnswerOf(input);
    });
    return answer;
}

AssertBoxInput ScreenManager::AnswerOf(const plat::DrawnBoxInput& input) const {
    switch (input.kind) {
    case plat::DrawnBoxInput::Kind::Close: return AssertBoxInput::Close;
    case plat::DrawnBoxInput::Kind::Key:
        // Keys answer whether or not the box shows the matching button; only clicks look at
        // boxButtons.
        switch (input.key) {
        case DIK_A:
        case DIK_ESCAPE: return AssertBoxInput::Abort;
        case DIK_R: return AssertBoxInput::Retry;
        case DIK_RETURN:
        case DIK_NUMPADENTER: return AssertBoxInput::Ok;
        default: return AssertBoxInput::None;
        }
    case plat::DrawnBoxInput::Kind::Click: {
        // Anywhere in the button band, the nearest label within reach.
        const int x = input.x - boxLeft, y = input.y - boxTop;
        if (x < 0 || x >= ASSERT_BOX_WIDTH || y < ASSERT_BUTTON_BAND || y >= ASSERT_BOX_HEIGHT)
            return AssertBoxInput::None;
        AssertBoxInput nearest = AssertBoxInput::None;
        // One more than the reach, so a label exactly 40 pixels away still counts. With Abort at
        // 60 and Retry at 140, a click at x 80 is Abort, x 100 is 40 from both and goes to Abort
        // as the first listed, and x 15 is 45 away and answers nothing.
        int distance = ASSERT_BUTTON_REACH + 1;
        for (const BoxButton& b : boxButtons)
            if (std::abs(x - b.x) < distance) {
                distance = std::abs(x - b.x);
                nearest = b.answer;
            }
        return nearest;
    }
    }
    return AssertBoxInput::None;
}

size_t ScreenManager::SplitPoint(const std::string& text) {
    size_t best = std::string::npos;
    // For "disk is full", 12 characters, the middle is 6; the spaces at 4 and 7 lie 2 and 1 away,
    // so 7 wins and the lines read "disk is" and "full".
    const double middle = text.size() / 2.0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ' && (best == std::string::npos || std::abs(i - middle) < std::abs(best - middle)))
            best = i;
    return best;
}

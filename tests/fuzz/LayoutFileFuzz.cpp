// The dialog layout reader: any text either reads into controls or fails
// whole, leaving the dialog empty; nothing else may happen (an assertion or a
// trap here is a finding). What reads and writes back without a complaint
// reads again and writes the very same text.
// fuzz-sources: ui/dialogs/AppCtrl*.cpp ui/dialogs/AppViewDialog.cpp ui/dialogs/DialogDrawing.cpp ui/dialogs/DialogParser.cpp ui/core/AppView.cpp ui/core/AppViewLayer.cpp ui/core/AppNormalizedRect.cpp ui/core/AppEvent.cpp foundation/input/*.cpp platform/sys/Files.cpp
// fuzz-flags: -Wno-everything -fno-sanitize=vptr
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/Assert.h"
#include "foundation/Timer.h"
#include "foundation/Trace.h"
#include "render/draw/M3DLinesDX.h"
#include "render/model/M3DModelResource.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererServices.h"
#include "render/scene/M3DRenderState.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "ui/dialogs/AppViewDialog.h"

// The reader's neighbours. Traces go nowhere; a report of any kind is a
// finding; nothing here draws, so the drawing side only has to link.
void Trace(unsigned, const char*, ...) {}
void DebugTrace(const char*, ...) {}
void Assert(const char* file, int line, const char* condition, const char*, bool) {
    std::fprintf(stderr, "assertion %s at %s:%d\n", condition ? condition : "", file, line);
    std::abort();
}
void ReleaseFatal(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::abort();
}
M3DModelResource* ModelResource() { return nullptr; }
M3DTexture* M3DModelResource::GetTexture(const char*) const { __builtin_trap(); }
bool HasProjector3D() { return false; }
Projector3D* TheProjector3D() { __builtin_trap(); }
Projector3DDX* TheProjector3DDX() { __builtin_trap(); }
void Projector3DDX::SetViewport(unsigned, unsigned, unsigned, unsigned) { __builtin_trap(); }
RendererServices& TheRendererServices() { __builtin_trap(); }
M3DRenderState::M3DRenderState(unsigned) { __builtin_trap(); }
M3DRenderState::~M3DRenderState() {}
uint32_t Timer::GetTime() const { __builtin_trap(); }
Timer& Timer::Instance() { __builtin_trap(); }
// The manager and the root view: a dialog asks nothing of them while it reads.
M3DSceneList* AppManager::GetPlayerSceneList() { __builtin_trap(); }
AppRegionObserverInfo& AppManager::GetPlayerRegionInfo() { __builtin_trap(); }
void AppManager::MarkObserverForCockpit() { __builtin_trap(); }
void AppManager::UpdateMouseCursor(int, int) { __builtin_trap(); }
void AppManager::MarkObserverForOutside() { __builtin_trap(); }
void AppManager::RenderWorldSpaceArt(M3DCamera*) { __builtin_trap(); }
AppRootView::~AppRootView() {}
bool AppRootView::IsLayerAbove(AppViewEnum, AppViewEnum) const { __builtin_trap(); }
bool AppRootView::IsLayerPresent(AppViewEnum) const { __builtin_trap(); }
int AppRootView::RequestPop(AppViewEnum) { __builtin_trap(); }
void AppRootView::RequestPopIfTop(AppViewEnum) { __builtin_trap(); }
int AppRootView::RequestPush(AppViewEnum) { __builtin_trap(); }

namespace M3DLinesDX {
void DrawLine(float, float, float, float, unsigned, unsigned, unsigned, unsigned) { __builtin_trap(); }
void DrawRect(float, float, float, float, unsigned, unsigned, unsigned, unsigned) { __builtin_trap(); }
void FillRect(float, float, float, float, unsigned, unsigned, unsigned, unsigned) { __builtin_trap(); }
void FillRectColor(float, float, float, float, uint32_t) { __builtin_trap(); }
void DrawTexturedRect(float, float, float, float) { __builtin_trap(); }
void DrawRoundRect(float, float, float, float, float, unsigned, unsigned, unsigned, unsigned) { __builtin_trap(); }
void FillRoundRect(float, float, float, float, float, unsigned, unsigned, unsigned, unsigned) { __builtin_trap(); }
void DrawText(const char*, float, float, unsigned, unsigned, unsigned, unsigned, int, uint32_t) { __builtin_trap(); }
void MeasureText(double*, double*, double*, const char*, int, uint32_t) { __builtin_trap(); }
} // namespace M3DLinesDX

namespace {

std::string Scratch(const char* name) { return "/tmp/meridane-fuzz-" + std::to_string(getpid()) + "-" + name; }

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FuzzDialog : public AppViewDialog {
public:
    FuzzDialog() : AppViewDialog(APPVIEW_MAIN_MENU, AppNormalizedRect(0, 0, 1, 1)) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = Scratch("in.dlg");
    static const std::string first = Scratch("first.dlg");
    static const std::string second = Scratch("second.dlg");
    if (FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    FuzzDialog dialog;
    if (!dialog.LoadLayout(input)) {
        if (dialog.GetChildrenCount() != 0 || dialog.GetControlCount() != 0)
            __builtin_trap();
        return 0;
    }
    if (dialog.GetChildrenCount() != dialog.GetControlCount())
        __builtin_trap();
    if (!dialog.SaveLayout(first))
        return 0; // a value that would not read back, and it said so
    FuzzDialog again;
    if (!again.LoadLayout(first) || again.GetChildrenCount() != dialog.GetChildrenCount() ||
        !again.SaveLayout(second) || Slurp(first) != Slurp(second))
        __builtin_trap();
    return 0;
}

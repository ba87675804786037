#pragma once
// A dialog on its own over a running application manager, in a fresh working
// directory with an empty "layout.cfg": the mouse is moved through the
// manager's cursor (whole-screen units, 640 x 480 pixels) and the input is
// handed to the dialog as the root view would hand it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/Trace.h"
#include "tests/fakes/TempDirectory.h"
#include "ui/core/AppManager.h"
#include "ui/dialogs/AppViewDialog.h"

// Notes every notification as "id code integer double".
class RecordingDialog : public AppViewDialog {
public:
    RecordingDialog() : AppViewDialog(APPVIEW_MAIN_MENU, AppNormalizedRect(0, 0, 1, 1)) {}
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override {
        char text[96];
        std::snprintf(text, sizeof text, "%u %d %d %g", id, code, value, dvalue);
        heard.emplace_back(text);
    }
    std::vector<std::string> heard;
};

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<ApplicationSettings>(std::string());
        previousSettings = ApplicationSettings::Install(settings.get());
        settings->SetApplicationMode(APPLICATIONMODE_VIEWER);
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
        dir.Write("layout.cfg", "");
        manager = std::make_unique<AppManager>(nullptr);
        manager->SetMouseCursorVisible(true);
        dialog = std::make_unique<RecordingDialog>();
    }
    void TearDown() override {
        dialog.reset();
        manager.reset();
        ApplicationSettings::Install(previousSettings);
        settings.reset();
    }

    // The cursor to (x, y), in whole pixels of the 640 x 480 screen.
    void MouseTo(double x, double y) {
        manager->UpdateMouseCursor(-100000, -100000);
        manager->UpdateMouseCursor(int(std::lround(x * 640)), int(std::lround(y * 480)));
    }
    AppEvent Input(int gie, int data) {
        GenericInputEvent::Value v{};
        v.asInt = data;
        return AppEvent(gie, APPEVENT_TO_OWNER, v, KeyModifiers{});
    }
    // Hands an input event to the dialog; answers the state it leaves.
    int Send(int gie, int data) {
        AppEvent e = Input(gie, data);
        dialog->HandleEvent(&e);
        return e.state;
    }
    void Move(double x, double y) {
        MouseTo(x, y);
        Send(GIE_MOUSEXAXIS, 1);
    }
    void Left(bool down) { Send(GIE_MOUSELEFTCLICK, down ? 1 : 0); }
    void ClickAt(double x, double y) {
        Move(x, y);
        Left(true);
        Left(false);
    }
    void Type(const std::string& s) {
        for (char c : s) Send(c == ' ' ? GIE_SPACE : GIE_ALPHABETIC, c);
    }

    // The newest trace line.
    static std::string NewestTrace() {
        const char* text = nullptr;
        int length = 0, thread = 0;
        LockTrace();
        GetTraceMessage(0, &text, &length, &thread);
        std::string line(text ? text : "", size_t(text ? length : 0));
        UnlockTrace();
        return line;
    }

    ScopedTempDirectory dir;
    std::unique_ptr<ApplicationSettings> settings;
    ApplicationSettings* previousSettings = nullptr;
    std::unique_ptr<AppManager> manager;
    std::unique_ptr<RecordingDialog> dialog;
};

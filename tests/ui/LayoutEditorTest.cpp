// The layout editor as Layout mode stacks it: controls made from the
// palette, selected, dragged, aligned and written under a name, which reads
// back the same; its name box takes plain file names only, and its
// properties dialog edits a control's values and tag.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/ApplicationSettings.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Timer.h"
#include "tests/fakes/TempDirectory.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "ui/dialogs/AppCtrlEdit.h"
#include "ui/dialogs/AppCtrlList.h"
#include "ui/dialogs/AppCtrlStatic.h"
#include "ui/dialogs/AppDlgLayout.h"
#include "ui/layers/AppViewLayoutEditorLayer.h"

namespace {

class Manager : public AppManager {
public:
    Manager() : AppManager(nullptr) {}
    void PostBindings(const InputBindingTable& table) override { posted = table; }
    InputBindingTable posted{};
};

// A dialog to read a written layout into.
class Reader : public AppViewDialog {
public:
    Reader() : AppViewDialog(APPVIEW_LAYOUT_EDITOR, AppNormalizedRect(0, 0, 1, 1)) {}
};

class LayoutEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<ApplicationSettings>(std::string());
        previousSettings = ApplicationSettings::Install(settings.get());
        settings->SetApplicationMode(APPLICATIONMODE_LAYOUT);
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
        for (const char* name : {"layout.cfg", "system.cfg", "Layout.dlg", "file.dlg"})
            std::filesystem::copy_file(std::filesystem::path(MERIDANE_SOURCE_DIR) / "gamedata" / name,
                                       dir.Path() / name);
        startTime = RealTime().GetTime();
        manager = std::make_unique<Manager>();
        Frame();
    }
    void TearDown() override {
        manager.reset();
        RealTime().SetTime(int(startTime));
        ApplicationSettings::Install(previousSettings);
        settings.reset();
    }
    void Frame() {
        manager->ProcessEvents();
        const int32_t epoch = manager->posted.epoch;
        manager->PostMessage(APP_MSG_INPUT_EPOCH, NewMessageBlock(&epoch), sizeof epoch, 1);
        manager->ProcessEvents();
    }
    AppViewLayoutEditorLayer* Editor() {
        return dynamic_cast<AppViewLayoutEditorLayer*>(manager->GetRootView()->FindLayer(APPVIEW_LAYOUT_EDITOR));
    }
    AppViewEnum Top() { return manager->GetRootView()->GetTopLayer()->GetLayerEnum(); }
    void Input(int gie, int data, bool ctrl = false) {
        GenericInputEvent e;
        e.gie = gie;
        e.view = manager->posted.generic[gie].layer;
        e.value.asInt = data;
        e.modifiers.leftControl = ctrl;
        manager->PostMessage(APP_MSG_INPUT_EVENT, NewMessageBlock(&e), sizeof e, 1);
        manager->ProcessEvents();
    }
    void Type(char ch) { Input(GIE_ALPHABETIC, ch); }
    // The mouse to a point of the screen (640 by 480 here).
    void MouseTo(double x, double y) {
        manager->UpdateMouseCursor(-100000, -100000);
        manager->UpdateMouseCursor(int(x * 640 + 0.5), int(y * 480 + 0.5));
        Input(GIE_MOUSEXAXIS, 0);
    }
    void Click(double x, double y, bool ctrl = false) {
        MouseTo(x, y);
        Input(GIE_MOUSELEFTCLICK, 1, ctrl);
        Input(GIE_MOUSELEFTCLICK, 0, ctrl);
    }
    // A press held past the drag delay (seen by a draw), moved, released.
    void Drag(double fromX, double fromY, double toX, double toY, bool ctrl = false) {
        MouseTo(fromX, fromY);
        Input(GIE_MOUSELEFTCLICK, 1, ctrl);
        RealTime().SetTime(int(RealTime().GetTime() + AppViewLayoutEditorLayer::DRAG_DELAY_MS + 1));
        Editor()->Draw();
        MouseTo(toX, toY);
        Input(GIE_MOUSELEFTCLICK, 0, ctrl);
    }
    AppViewControl* Make(int paletteButton) {
        const uint32_t before = Editor()->GetNextId();
        Editor()->OnControlEvent(AppViewLayoutEditorLayer::PALETTE_ID, CTRL_NOTIFY_CLICKED, paletteButton, 0);
        return Editor()->GetNextId() == before ? nullptr : Editor()->FindControl(before);
    }
    // Through the name box, as the player types it: w (or r), the name, OK.
    void NameBox(char command, const std::string& name) {
        Type(command);
        Frame();
        ASSERT_EQ(APPVIEW_LAYOUT_LOAD_SAVE, Top());
        auto* box = dynamic_cast<AppDlgLayoutLoadSave*>(manager->GetRootView()->GetTopLayer());
        dynamic_cast<AppCtrlEdit*>(box->FindControl(AppDlgLayoutLoadSave::EDIT_NAME))->SetText(name);
        box->OnControlEvent(AppDlgLayoutLoadSave::BUTTON_OK, CTRL_NOTIFY_CLICKED, 0, 0);
        Frame();
    }

    ScopedTempDirectory dir;
    std::unique_ptr<ApplicationSettings> settings;
    ApplicationSettings* previousSettings = nullptr;
    std::unique_ptr<Manager> manager;
    uint32_t startTime = 0;
};

TEST_F(LayoutEditorTest, TheEditorMakesMovesAlignsAndSavesADialogThatReadsBackTheSame) {
    ASSERT_NE(nullptr, Editor());
    EXPECT_EQ(APPVIEW_LAYOUT_EDITOR, Top());
    Type('t');
    ASSERT_NE(nullptr, Editor()->GetPalette());
    AppViewControl* button = Make(7);
    AppViewControl* text = Make(8);
    EXPECT_EQ(nullptr, Make(3)); // the check box makes nothing
    ASSERT_TRUE(button && text);
    EXPECT_EQ("ID_CTRL_0", button->GetTag());
    EXPECT_EQ("ID_CTRL_1", text->GetTag());

    // Both start at (0.1, 0.1): the text (made last) lies under the button.
    Drag(0.12, 0.12, 0.52, 0.42);
    EXPECT_FALSE(Editor()->IsMoving());
    EXPECT_NEAR(0.5, button->GetRect().left, 1e-3);
    EXPECT_NEAR(0.4, button->GetRect().top, 1e-3);
    // A click selects the text alone; with Ctrl the button joins as primary.
    Click(0.12, 0.12);
    Click(0.52, 0.42, true);
    ASSERT_EQ(2u, Editor()->GetSelection().size());
    EXPECT_EQ(button, Editor()->GetPrimary());
    Input(GIE_LEFT, 1, true);
    EXPECT_DOUBLE_EQ(button->GetRect().left, text->GetRect().left);
    EXPECT_NE(button->GetRect().top, text->GetRect().top);
    // A nudge of one pixel, kept on the screen.
    const double before = button->GetRect().top;
    Input(GIE_DOWN, 1);
    EXPECT_NEAR(before + 1.0 / 480, button->GetRect().top, 1e-9);

    NameBox('w', "panel");
    EXPECT_EQ(APPVIEW_LAYOUT_EDITOR, Top());
    EXPECT_EQ("#define ID_CTRL_0 0\n#define ID_CTRL_1 1\n", dir.Read("panel.h"));
    EXPECT_EQ(std::string::npos, dir.Read("panel.dlg").find("99999"));
    EXPECT_NE(nullptr, Editor()->GetPalette()); // kept, never written

    Reader reader;
    ASSERT_TRUE(reader.LoadLayout("panel.dlg"));
    ASSERT_EQ(2u, reader.GetControlCount());
    for (const AppViewControl* control : {button, text}) {
        const AppViewControl* read = reader.FindControl(control->GetID());
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(control->GetTag(), read->GetTag());
        EXPECT_EQ(control->GetType(), read->GetType());
        EXPECT_NEAR(control->GetRect().left, read->GetRect().left, 1e-6);
        EXPECT_NEAR(control->GetRect().bottom, read->GetRect().bottom, 1e-6);
    }

    // Read again into the editor: the next control gets a fresh identifier.
    Type('t');
    NameBox('r', "panel");
    EXPECT_EQ(2u, Editor()->GetControlCount());
    EXPECT_TRUE(Editor()->GetSelection().empty());
    EXPECT_EQ(2u, Editor()->GetNextId());
}

TEST_F(LayoutEditorTest, ABandSelectsOnlyWhatLiesWhollyInsideAndCtrlDragResizes) {
    AppViewControl* a = Make(8);
    AppViewControl* b = Make(8);
    a->SetRect(AppNormalizedRect(0.1, 0.5, 0.2, 0.6));
    b->SetRect(AppNormalizedRect(0.3, 0.5, 0.4, 0.6));
    Drag(0.05, 0.45, 0.35, 0.65); // wholly round a, partly over b
    ASSERT_EQ(1u, Editor()->GetSelection().size());
    EXPECT_EQ(a, Editor()->GetPrimary());
    // Ctrl and a press near the bottom-right corner: that corner follows.
    Drag(0.2, 0.6, 0.25, 0.7, true);
    EXPECT_EQ(AppNormalizedRect(0.1, 0.5, 0.25, 0.7), a->GetRect());
    // Dragged past the opposite edge, an edge stops there.
    Drag(0.25, 0.7, 0.0, 0.3, true);
    EXPECT_DOUBLE_EQ(a->GetRect().left, a->GetRect().right);
    Input(GIE_DELETE, 1);
    EXPECT_EQ(nullptr, Editor()->FindControl(0));
    EXPECT_EQ(1u, Editor()->GetControlCount());
}

// Names come from a text box: a path could write anywhere.
TEST_F(LayoutEditorTest, OnlyPlainFileNamesInTheGamesDirectoryAreWritten) {
    Make(8);
    Editor()->SetLoadMode(false);
    for (const char* refused : {"", "../escape", "/tmp/meridane-escape", "sub/name", "a\\b", ".hidden", "name.",
                                "with space", "..", "x\"y"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(Editor()->LoadOrSave(refused));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path().parent_path() / "escape.dlg"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/meridane-escape.dlg"));
    const size_t files = std::distance(std::filesystem::directory_iterator(dir.Path()), {});
    EXPECT_EQ(4u, files); // the four copied in
    // Refused in the name box, which stays open to be mended.
    NameBox('w', "../escape");
    EXPECT_EQ(APPVIEW_LAYOUT_LOAD_SAVE, Top());
    EXPECT_TRUE(Editor()->LoadOrSave("my_panel-2.v1"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "my_panel-2.v1.dlg"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "my_panel-2.v1.h"));
}

// A load that cannot be done keeps the layout being edited and says why;
// the name box offers the last name selected, so that typing replaces it.
TEST_F(LayoutEditorTest, AFailedLoadKeepsTheLayoutAndSaysWhyAndTypingReplacesTheName) {
    Make(8);
    Make(4);
    NameBox('w', "panel");
    ASSERT_EQ(APPVIEW_LAYOUT_EDITOR, Top());
    Make(7); // unsaved work
    ASSERT_EQ(3u, Editor()->GetControlCount());
    dir.Write("broken.dlg", "CONTROL TEXT\n\tID 1\nCONTROL NOSUCHKIND\n\tID 2\nCONTROL END\n");
    const struct {
        const char* typed;
        const char* said;
    } cases[] = {
        {"none", "No file none.dlg"},
        {"broken", "Cannot read broken.dlg"},
        {"name.", "Not a plain file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type('r');
        Frame();
        ASSERT_EQ(APPVIEW_LAYOUT_LOAD_SAVE, Top());
        auto* box = dynamic_cast<AppDlgLayoutLoadSave*>(manager->GetRootView()->GetTopLayer());
        auto* edit = dynamic_cast<AppCtrlEdit*>(box->FindControl(AppDlgLayoutLoadSave::EDIT_NAME));
        EXPECT_EQ("panel", edit->GetText());
        EXPECT_TRUE(edit->IsAllSelected());
        for (const char* ch = c.typed; *ch; ++ch) Type(*ch);
        EXPECT_EQ(c.typed, edit->GetText()) << "typed over the selected name";
        box->OnControlEvent(AppDlgLayoutLoadSave::BUTTON_OK, CTRL_NOTIFY_CLICKED, 0, 0);
        Frame();
        ASSERT_EQ(APPVIEW_LAYOUT_LOAD_SAVE, Top()) << "open, to be mended";
        EXPECT_EQ(c.said, dynamic_cast<AppCtrlText*>(box->FindControl(AppDlgLayoutLoadSave::CAPTION))->GetText());
        EXPECT_EQ(3u, Editor()->GetControlCount()) << "the layout being edited is kept";
        box->OnControlEvent(18, CTRL_NOTIFY_CLICKED, 0, 0); // cancel
        Frame();
        ASSERT_EQ(APPVIEW_LAYOUT_EDITOR, Top());
        EXPECT_EQ("panel", Editor()->GetBaseName());
    }
    // The kept controls are whole: the layout saves as it stood.
    Editor()->SetLoadMode(false);
    ASSERT_TRUE(Editor()->LoadOrSave("kept"));
    auto reader = std::make_unique<Reader>();
    ASSERT_TRUE(reader->LoadLayout("kept.dlg"));
    EXPECT_EQ(3u, reader->GetControlCount());
    // And a file that exists loads.
    NameBox('r', "panel");
    EXPECT_EQ(2u, Editor()->GetControlCount());
}

TEST_F(LayoutEditorTest, TheRightButtonOpensTheControlsPropertiesWhichEditItsValuesAndTag) {
    AppViewControl* text = Make(8);
    MouseTo(0.15, 0.12);
    Input(GIE_MOUSERIGHTCLICK, 1);
    Input(GIE_MOUSERIGHTCLICK, 0);
    Frame();
    ASSERT_EQ(APPVIEW_LAYOUT_PROPERTIES, Top());
    auto* properties = dynamic_cast<AppDlgLayoutProperties*>(manager->GetRootView()->GetTopLayer());
    ASSERT_EQ(text, properties->GetControl());
    auto* keys = dynamic_cast<AppCtrlList*>(properties->FindControl(AppDlgLayoutProperties::LIST_KEYS));
    auto* value = dynamic_cast<AppCtrlEdit*>(properties->FindControl(AppDlgLayoutProperties::EDIT_VALUE));
    ASSERT_TRUE(keys && value);
    EXPECT_EQ("POSITION", keys->GetString(0)); // TAG and ID have their own places
    EXPECT_EQ("CURRENT_ENTRY", keys->GetString(1));
    properties->OnControlEvent(AppDlgLayoutProperties::LIST_KEYS, CTRL_NOTIFY_SELECTED, 1, 0);
    EXPECT_EQ("Static text...", value->GetText());
    value->SetText("Hello");
    EXPECT_TRUE(properties->SetValue());
    EXPECT_EQ("Hello", dynamic_cast<AppCtrlText*>(text)->GetText());
    value->SetText("say \"hi\""); // could not be read back from a layout
    EXPECT_FALSE(properties->SetValue());
    EXPECT_EQ("Hello", dynamic_cast<AppCtrlText*>(text)->GetText());
    // A position whose edges cross is refused; the control keeps its place.
    properties->OnControlEvent(AppDlgLayoutProperties::LIST_KEYS, CTRL_NOTIFY_SELECTED, 0, 0);
    const AppNormalizedRect place = text->GetRect();
    value->SetText("0.9");
    EXPECT_FALSE(properties->SetValue());
    EXPECT_EQ(place, text->GetRect());

    auto* tag = dynamic_cast<AppCtrlEdit*>(properties->FindControl(AppDlgLayoutProperties::EDIT_TAG));
    ASSERT_NE(nullptr, tag);
    EXPECT_EQ("ID_CTRL_0", tag->GetText());
    tag->SetText("IDC_HELLO");
    properties->OnControlEvent(AppDlgLayoutProperties::EDIT_TAG, CTRL_NOTIFY_TYPED, 0, 0);
    EXPECT_EQ("IDC_HELLO", text->GetTag());
    // The editor's keys stop at the dialog: Delete does not take the control away under it.
    Input(GIE_DELETE, 1);
    EXPECT_EQ(text, Editor()->FindControl(0));
    properties->OnControlEvent(AppDlgLayoutProperties::BUTTON_CLOSE, CTRL_NOTIFY_CLICKED, 0, 0);
    Frame();
    EXPECT_EQ(APPVIEW_LAYOUT_EDITOR, Top());
}

} // namespace

#pragma once
// The layout editor's two companion dialogs, pushed over it and popping
// themselves. The name dialog ("file.dlg") asks for the layout's name and
// has the editor load or write it; the properties dialog ("Layout.dlg")
// lists the keys one control exports, edits the chosen key's values and the
// control's tag.
#include <memory>
#include <string>

#include "ui/dialogs/AppViewDialog.h"

class AppViewLayoutEditorLayer;

class AppDlgLayoutLoadSave : public AppViewDialog {
public:
    static constexpr const char* LAYOUT_FILE = "file.dlg";
    static constexpr uint32_t EDIT_NAME = 16, BUTTON_OK = 17;
    // The caption over the box; it says why a load or save failed.
    static constexpr uint32_t CAPTION = 100;

    AppDlgLayoutLoadSave();
    void Draw() override;
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;
    bool OnInputEvent(AppEvent* event) override;

    void SetEditorAndName(AppViewLayoutEditorLayer* editor, const std::string& name);

private:
    AppViewLayoutEditorLayer* editor = nullptr;
    bool leaving = false;
};

class AppDlgLayoutProperties : public AppViewDialog {
public:
    static constexpr const char* LAYOUT_FILE = "Layout.dlg";
    static constexpr uint32_t LIST_KEYS = 10, LIST_PARAMETERS = 11, EDIT_VALUE = 12, BUTTON_CLOSE = 13,
                              BUTTON_SET = 14, EDIT_TAG = 17;

    AppDlgLayoutProperties();
    ~AppDlgLayoutProperties() override;
    void Draw() override;
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;

    // Lists the control's keys (all but its tag and identifier, which have
    // their own places) and shows the first.
    void Open(AppViewControl* control);
    AppViewControl* GetControl() const { return control; }
    // The value box's text into the chosen key's chosen value. False, with
    // the control as it was, for a value the control cannot take.
    bool SetValue();

private:
    void ShowKey(int position);
    void ShowParameter();

    std::unique_ptr<DialogParser> parser;
    ParserToken* key = nullptr;
    AppViewControl* control = nullptr;
    bool leaving = false;
};

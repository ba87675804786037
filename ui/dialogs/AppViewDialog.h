#pragma once
// Dialogs: layers whose children are controls. The dialog keeps its controls
// by identifier (at most 65535), holds the keyboard focus and the mouse
// capture, and routes input: Tab moves the focus through the children in
// order, typed characters go to the focused control, mouse movements and
// clicks to the first control under the mouse in child order (or only to
// the capture while a button or thumb is held). Controls report to their
// parent through numbered notifications only. A control taken out of the
// dialog, or out of a control, stops being the focus or the capture.
//
// Every control carries a tag, an identifier, a type and a position in its
// parent's normalised units; these are its first layout keys (TAG, ID,
// POSITION), which the layout parser reads and writes through
// ExportParameters. Main thread only.
#include <cstdint>
#include <map>
#include <string>

#include "ui/core/AppViewLayer.h"
#include "ui/dialogs/DialogParser.h"

class AppViewControl;

// What a control tells its parent (the integer and double that come with it).
enum AppControlNotification : int {
    CTRL_NOTIFY_POSITION = 0, // a scroller's thumb moved: double 0..1
    CTRL_NOTIFY_CLICKED = 1,  // a button was released over itself
    CTRL_NOTIFY_PRESSED = 2,  // a text was pressed with the left button
    CTRL_NOTIFY_SELECTED = 3, // a list line was chosen: integer its index
    CTRL_NOTIFY_TYPED = 4,    // an edit field took a character or a backspace
    CTRL_NOTIFY_DRAGGED = 5,  // a thumb was dragged
};

class AppViewDialog : public AppViewLayer {
public:
    // Claims Enter, Escape, Tab, both mouse buttons, the three mouse axes,
    // the character classes, Backspace and Space; bindings from "layout.cfg".
    AppViewDialog(AppViewEnum ave, const AppNormalizedRect& rect);
    ~AppViewDialog() override;

    void HandleEvent(AppEvent* event) override;
    // An opaque black rectangle; dialogs replace it.
    void Draw() override;
    // Taking a control out this way also drops its focus and capture.
    bool RemoveChild(AppView* view) override;
    AppView* RemoveChildAt(int index) override;

    // A control's notification; nothing in the base.
    virtual void OnControlEvent(uint32_t id, int code, int value, double dvalue);
    // First looks, before any control; a true answer ends the routing.
    virtual bool OnMouseButton(AppEvent* event, double x, double y);
    virtual bool OnMouseMove(double x, double y);
    // Enter, Escape, the wheel and whatever else the bindings deliver.
    virtual bool OnInputEvent(AppEvent* event);
    virtual bool OnChar(char ch);
    virtual bool OnAppEvent(AppEvent* event);
    virtual void HandleMouseMove(AppEvent* event);
    virtual void HandleMouseButton(AppEvent* event);
    virtual void HandleChar(AppEvent* event);

    // Reads a layout file (relative to the working directory) into the
    // dialog; false, with nothing of it kept, when it fails.
    bool LoadLayout(const std::string& fileName);
    // Writes the controls as a layout file; false when that fails.
    bool SaveLayout(const std::string& fileName);

    // False (traced) when the identifier is taken or above 65535.
    bool AttachControl(AppViewControl* control);
    // Takes the control out (not deleted); true when the dialog held it.
    bool RemoveControl(AppViewControl* control);
    bool RemoveControl(uint32_t id);
    AppViewControl* FindControl(uint32_t id) const;
    AppViewControl* GetControl(int index) const;
    uint32_t GetControlId(const AppViewControl* control) const;
    AppViewControl* FindControlAt(double x, double y) const;
    size_t GetControlCount() const { return controls.size(); }

    AppViewControl* SetFocusControl(AppViewControl* control);
    void SetFocus(uint32_t id);
    AppViewControl* GetFocusControl() const { return focus; }
    AppViewControl* SetCapture(AppViewControl* control);
    AppViewControl* ReleaseCapture();
    AppViewControl* GetCaptureControl() const { return capture; }
    // Drops the focus and the capture where they are `view` or lie inside it.
    void ForgetControl(const AppView* view);

    void SetControlData(AppViewControl* control, uint32_t value);
    void SetControlData(uint32_t id, uint32_t value);
    void BroadcastFlag(bool flag);

    // The mouse in whole-screen normalised units, as the manager keeps it.
    static void GetMousePosition(double* x, double* y);

private:
    void MoveFocusOn();

    std::map<uint32_t, AppViewControl*> controls;
    AppViewControl* focus = nullptr;
    AppViewControl* capture = nullptr;
};

class AppViewControl : public AppViewGroup {
public:
    // As the layout reader makes it: identifier 0, the whole parent until
    // its keys are applied.
    AppViewControl(AppView* parent, AppControlType type);
    AppViewControl(AppView* parent, uint32_t id, const AppNormalizedRect& rect, AppControlType type);

    // Controls take input only through their dialog.
    void Respond(AppEvent*) override {}
    void HandleEvent(AppEvent*) override {}
    bool RemoveChild(AppView* view) override;
    AppView* RemoveChildAt(int index) override;

    virtual void SetFocus() { focused = true; }
    virtual void KillFocus() { focused = false; }
    // Edges included; the point in the parent's units.
    virtual bool HitTest(double x, double y) const;
    // TAG, ID and POSITION; subclasses add theirs after these.
    virtual void ExportParameters(DialogParser* parser);
    // Saving: the live rectangle into the position.
    virtual void PrepareParameters(bool saving);
    // Loading: the position onto the live control. False, with `error` saying
    // why, for values the control cannot take (the reader then fails).
    virtual bool ApplyParameters(bool saving, std::string* error);
    // The point in the parent's units; true when the control lies under it
    // (which ends the dialog's search whether or not it took the input).
    virtual bool HandleMouseMove(double x, double y);
    virtual bool HandleMouseButton(AppEvent* event, double x, double y);
    virtual void OnChildNotify(uint32_t childId, int code, int value, double dvalue);
    // Points in the control's own 0..1 units; true when taken.
    virtual bool OnMouseMove(double x, double y);
    virtual bool OnLeftButton(bool pressed, double x, double y);
    virtual bool OnRightButton(bool pressed, double x, double y);
    virtual bool Reserved1(int) { return false; }
    virtual bool OnChar(char ch);
    virtual void Reserved2(bool) {}

    void NotifyParent(int code, int value, double dvalue);
    AppViewDialog* GetDialog() const;
    void ToLocal(double* x, double* y) const;
    void ToParent(double* x, double* y) const;
    void ToLocalFromDialog(double* x, double* y) const;
    static bool InUnitSquare(double x, double y) { return x >= 0 && x < 1 && y >= 0 && y < 1; }

    const std::string& GetTag() const { return tag; }
    void SetTag(const std::string& t) { tag = t; }
    uint32_t GetID() const { return id; }
    AppControlType GetType() const { return type; }
    bool IsFocused() const { return focused != 0; }
    bool IsInert() const { return inert != 0; }
    AppView* GetParent() const { return parent; }
    void SetInert(bool on) { inert = on ? 1 : 0; }
    uint32_t GetUserValue() const { return userValue; }
    void SetUserValue(uint32_t v) { userValue = v; }

protected:
    // Whole pixels of a normalised font height under the current mapping,
    // within 0..MAX_CHAR_PIXELS.
    static uint32_t CharPixels(double fontSize);
    static constexpr uint32_t MAX_CHAR_PIXELS = 1024;

    std::string tag;
    AppView* parent;
    uint32_t userValue = 0;
    uint32_t id;
    uint8_t focused = 0;
    uint8_t inert = 0;
    // left, top, right, bottom: the storage of POSITION.
    double position[4] = {0, 0, 0, 0};
    AppControlType type;
};

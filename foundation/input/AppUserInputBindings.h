#pragma once
// Up to two device inputs per generic input event, read from and written to
// the binding files of the working directory: every layer's own file
// ("combat.cfg", "basic.cfg", ...), the shipped defaults "Default.config"
// (only ever read) and the player's rebindable controls, "User.config".
//
// Names are looked up ignoring case ("user.config" is "User.config"), for
// reading and for writing.
//
// A binding file has one directive per line: a directive word, the event's
// GIE_ name and the input's name, with options for axes:
//   Bind           GIE_PRIMARYGUN            DIK_SPACE      // comment
//   BindJoyAxis    GIE_PITCH                 JIE_YAXIS  NONREVERSED  FILTERED
// Directives are bind, bindjoy, bindjoyaxis, bindmouse and bindmouseaxis, in
// any case. A line that cannot be applied is reported with the file and line
// number and skipped.
#include <iosfwd>
#include <string>
#include <vector>

#include "foundation/input/InputCodes.h"

struct InputBinding {
    bool bound;
    InputDescriptor desc;
    bool filtered;
    bool reversed;
};
static_assert(sizeof(InputBinding) == 16);

class AppUserInputBindings {
public:
    AppUserInputBindings();

    // Adds the file's bindings to the current ones; false when it cannot be opened.
    bool Load(const std::string& fileName);
    // The same, for the adjustable events only.
    bool LoadAdjustable(const std::string& fileName);
    // Applies one directive line (directive word and the text after it).
    void ParseLine(const char* directive, const char* args, bool adjustableOnly);

    // Writes the adjustable events' bindings. False, traced, when the file
    // cannot be saved (a read-only directory, no room): the file and the
    // bindings held here stay as they were, for the caller to keep or to try
    // again.
    bool SaveAs(const std::string& fileName);
    // Writes every event's bindings; does nothing when the file cannot be saved.
    void WriteTo(const std::string& fileName);
    bool Save();        // SaveAs the file last loaded or saved
    void SaveQuietly(); // WriteTo it

    // Binds `desc` in the first slot that is free or holds the same device.
    bool UpdateBinding(int gie, InputDescriptor desc);
    int NumBindings(int gie) const;
    int GetBindingDevice(int gie, int b) const; // 0 when the slot is unbound
    int GetKey(int gie) const;                  // code of the first slot on that device, 0 for none
    int GetMouseInput(int gie) const;
    int GetJoystickInput(int gie) const;
    int GetKeyCode(int gie, int b) const;
    int GetMouseCode(int gie, int b) const;
    int GetJoystickCode(int gie, int b) const;
    bool IsFiltered(int gie, int b) const;
    bool IsReversed(int gie, int b) const;
    void Unbind(int gie);
    // Whether one of the event's slots holds `desc`.
    bool IsBoundTo(int gie, InputDescriptor desc) const;
    // Unbinds every slot holding `desc`; returns how many.
    int RemoveBindingsTo(InputDescriptor desc);
    // Every slot unbound; descriptors and options stay.
    void Clear();

    const std::string& GetFileName() const { return fileName; }
    // What the last load reported about lines it skipped, one text per line.
    const std::vector<std::string>& GetProblems() const { return problems; }

    // The player's file is rebuilt from "Default.config" when it cannot be
    // loaded; a missing "Default.config" is fatal.
    static void RestoreUserConfig(const std::string& userFile = "User.config");

    static constexpr int kMaxLineLength = 199;
    static constexpr int kMaxArgs = 10;

private:
    bool LoadFile(const std::string& fileName, bool adjustableOnly);
    void Write(std::ostream& stream, bool adjustableOnly) const;
    void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const InputBinding& Slot(int gie, int b) const;

    std::string fileName;
    InputBinding binding[GIE_MAX][2];

    // Where the line being parsed came from, for reports.
    int lineNumber = 0;
    std::vector<std::string> problems;
};

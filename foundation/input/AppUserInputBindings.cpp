/*
 * Turns binding text into a table of two input slots per event, and that table back into text.
 * LoadFile cleans up the lines of a file and hands them to ParseLine, which resolves the event and
 * input names through the InputCodes lookups and stores one finished slot; Write walks the same
 * table the other way. Loading adds to what is already bound, so a caller that wants just the
 * file's bindings calls Clear first. The file name set by loading or saving is shared state:
 * reports quote it, and Save and SaveQuietly write to it.
 */
#include "foundation/input/AppUserInputBindings.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "platform/sys/Files.h"

namespace {

constexpr const char* kDefaultConfig = "Default.config";

// Cuts the line at "//" when the line's first '/' starts it.
void StripComment(std::string& line) {
    // Just the first slash is examined: "Bind X // note" is cut after the blank, while "a/b //
    // note" stays whole because its first slash is followed by 'b'.
    const size_t slash = line.find('/');
    if (slash != std::string::npos && slash + 1 < line.size() && line[slash + 1] == '/')
        line.erase(slash);
}

// Trims the line and turns every run of blanks and tabs into one blank.
void NormalizeBlanks(std::string& line) {
    std::string out;
    for (char c : line) {
        // isspace also catches the '\r' of files with CRLF line ends, which would otherwise stick
        // to the last word. The cast is needed because isspace is undefined for negative char
        // values.
        const bool blank = c == ' ' || c == '\t' || std::isspace(static_cast<unsigned char>(c));
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    // Runs were collapsed above, so at most one blank can be left at the end.
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    line = std::move(out);
}

bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The words the writer puts after an axis input.
bool IsOptionWord(const std::string& word) {
    return EqualsNoCase(word, "reversed") || EqualsNoCase(word, "nonreversed") || EqualsNoCase(word, "filtered") ||
           EqualsNoCase(word, "nonfiltered");
}

void CheckGie(int gie) {
    ASSERT(gie > GIE_INVALID);
    ASSERT(gie < GIE_MAX);
}

} // namespace

// InputBinding has no member initializers, so the array would start with indeterminate flags;
// zeroing it makes every slot unbound.
AppUserInputBindings::AppUserInputBindings() { std::memset(binding, 0, sizeof binding); }

// The message is formatted first and then prefixed with file and line, so both buffers truncate
// instead of overflowing: 255 characters for the message, 511 for the whole line. Entries pile up
// in the problem list until the next LoadFile clears it.
void AppUserInputBindings::Report(const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    char line[512];
    std::snprintf(line, sizeof line, "%s(%d): %s", fileName.c_str(), lineNumber, text);
    problems.push_back(line);
    // The trace ring holds 100 characters a line; the whole text is in the
    // problem list and the debug channel.
    Trace(TRACE_ALWAYS, "%.98s\n", line);
    DebugTrace("%s\n", line);
}

bool AppUserInputBindings::Load(const std::string& name) { return LoadFile(name, false); }

bool AppUserInputBindings::LoadAdjustable(const std::string& name) { return LoadFile(name, true); }

// A true result means the file was opened, not that every line was applied; rejected lines show up
// in the problem list. The name is stored before the open, so after a failed load Save still
// refers to the requested file.
bool AppUserInputBindings::LoadFile(const std::string& name, bool adjustableOnly) {
    fileName = name;
    problems.clear();
    std::ifstream stream(plat::ResolvePath(name));
    if (!stream.is_open() || !stream.good())
        return false;
    std::string line;
    lineNumber = 0;
    while (std::getline(stream, line)) {
        ++lineNumber;
        // The length is tested before the comment is stripped, so comment text counts too: 199
        // characters pass, 200 are reported and skipped.
        if (line.size() > size_t(kMaxLineLength)) {
            Report("line longer than %d characters", kMaxLineLength);
            continue;
        }
        StripComment(line);
        NormalizeBlanks(line);
        if (line.empty())
            continue;
        const size_t blank = line.find(' ');
        // After normalizing there is no leading or trailing blank, so a line without one is a lone
        // directive such as "Bind".
        if (blank == std::string::npos) {
            Report("'%s' has no event (*p==' ')", line.c_str());
            continue;
        }
        const std::string directive = line.substr(0, blank);
        ParseLine(directive.c_str(), line.c_str() + blank + 1, adjustableOnly);
    }
    // Back to 0, so that a report from a direct ParseLine call does not quote the last line of
    // this file.
    lineNumber = 0;
    return true;
}

// Checks run in the order event, adjustable, directive, input, and the table is touched in the
// last step, so a rejected line leaves the bindings as they were. For "GIE_PITCH JIE_YAXIS
// REVERSED FILTERED" the event is args[0], the input args[1], and the options follow.
void AppUserInputBindings::ParseLine(const char* directiveText, const char* argText, bool adjustableOnly) {
    std::string text(argText);
    // Direct callers may pass text with tabs or repeated blanks; the split below relies on single
    // separators and would otherwise yield empty arguments.
    NormalizeBlanks(text);
    std::vector<std::string> args;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (args.empty()) {
        Report("'%s' has no event (*p==' ')", directiveText);
        return;
    }
    if (args.size() > size_t(kMaxArgs)) {
        Report("more than %d arguments", kMaxArgs);
        return;
    }

    // The event name must match in exact case, unlike the directive and option words.
    const GenericInputEventId gie = GieFromString(args[0].c_str());
    if (gie == GIE_INVALID) {
        Report("unknown event '%s' (gie!=GIE_INVALID)", args[0].c_str());
        return;
    }
    // Skipped without a report, and before the directive and input are looked at, so mistakes
    // further along such a line go unmentioned.
    if (adjustableOnly && !GieIsAdjustable(gie))
        return;

    const std::string directive(directiveText);
    // Option words after a single input are accepted and ignored: older
    // writers put them after keys bound to axis events.
    auto singleInput = [&](const char* countText) {
        // Extra words are tested before the minimum count; with fewer than two arguments the loop
        // has nothing to visit. "Bind GIE_PITCH DIK_W REVERSED" passes, any other third word
        // fails.
        for (size_t i = 2; i < args.size(); ++i)
            if (!IsOptionWord(args[i])) {
                Report("wrong argument count for %s (%s)", directiveText, countText);
                return false;
            }
        if (args.size() < 2) {
            Report("wrong argument count for %s (%s)", directiveText, countText);
            return false;
        }
        return true;
    };

    // Value-initialized, so the options stay false for directives that do not set them.
    InputBinding slot{};
    slot.bound = true;
    // The input args[1] names on `device`, into the slot; false after a
    // report when it names none.
    auto namedInput = [&](int device) {
        int data;
        const char* what;
        const char* check;
        switch (device) {
        case DEVICE_KEYBOARD:
            data = DikFromString(args[1].c_str());
            what = "key";
            check = "kie!=KIE_INVALID";
            break;
        case DEVICE_JOYSTICK:
            data = JieFromString(args[1].c_str());
            what = "joystick input";
            check = "jie!=JIE_INVALID";
            break;
        default:
            data = MieFromString(args[1].c_str());
            what = "mouse input";
            check = "mie!=MIE_INVALID";
            break;
        }
        // The lookups return 0 for an unknown name. "MIE_INVALID" and "JIE_INVALID" sit at index 0
        // of their tables, so these are refused as well.
        if (data == 0) {
            Report("unknown %s '%s' (%s)", what, args[1].c_str(), check);
            return false;
        }
        slot.desc = {device, data};
        return true;
    };

    // The count check has to come first: namedInput reads args[1] without testing that it exists.
    if (EqualsNoCase(directive, "bind")) {
        if (!singleInput("numArgs==2") || !namedInput(DEVICE_KEYBOARD))
            return;
    } else if (EqualsNoCase(directive, "bindjoy")) {
        if (!singleInput("numArgs==2") || !namedInput(DEVICE_JOYSTICK))
            return;
    } else if (EqualsNoCase(directive, "bindjoyaxis")) {
        if (args.size() != 3 && args.size() != 4) {
            Report("wrong argument count for %s (numArgs==3 || numArgs==4)", directiveText);
            return;
        }
        if (!namedInput(DEVICE_JOYSTICK))
            return;
        // A word other than REVERSED in this place reads as not reversed, and a missing fourth
        // word as not filtered.
        slot.reversed = EqualsNoCase(args[2], "reversed");
        slot.filtered = args.size() == 4 && EqualsNoCase(args[3], "filtered");
    } else if (EqualsNoCase(directive, "bindmouse")) {
        if (!singleInput("numArgs==2") || !namedInput(DEVICE_MOUSE))
            return;
        // The precisions keep the text within the 100 characters of a trace line: 20 + 40 + 20
        // plus 4 for punctuation is 84, and the axis form below reaches at most 95.
        Trace(TRACE_USER, "%.20s (%.40s %.20s)", directiveText, args[0].c_str(), args[1].c_str());
    } else if (EqualsNoCase(directive, "bindmouseaxis")) {
        // A mouse axis is never filtered; a trailing filter word is accepted.
        const bool countOk = args.size() == 2 || args.size() == 3 || (args.size() == 4 && IsOptionWord(args[3]));
        if (!countOk) {
            Report("wrong argument count for %s (numArgs==2 || numArgs==3)", directiveText);
            return;
        }
        if (!namedInput(DEVICE_MOUSE))
            return;
        slot.reversed = args.size() >= 3 && EqualsNoCase(args[2], "reversed");
        if (args.size() >= 3)
            Trace(TRACE_USER, "%.20s (%.40s %.20s %.10s)", directiveText, args[0].c_str(), args[1].c_str(), args[2].c_str());
        else
            Trace(TRACE_USER, "%.20s (%.40s %.20s)", directiveText, args[0].c_str(), args[1].c_str());
    } else {
        DebugTrace("unknown bind func '%s'\n", directiveText);
        Report("unknown directive '%s'", directiveText);
        return;
    }

    InputBinding* row = binding[gie];
    // The first slot is used when free, otherwise the second. With both taken b is 1, so a third
    // binding overwrites the second; the report is a notice and the line still takes effect.
    int b = row[0].bound ? 1 : 0;
    if (row[0].bound && row[1].bound)
        Report("third binding for %s replaces the second (! (binding[gie][0].bound && binding[gie][1].bound))",
               args[0].c_str());
    row[b] = slot;
}

// Starts past GIE_INVALID because the event queries assert on it. Slot 0 is written before slot 1,
// so two bindings of an event come back in the same order.
void AppUserInputBindings::Write(std::ostream& stream, bool adjustableOnly) const {
    for (int gie = GIE_INVALID + 1; gie < GIE_MAX; ++gie) {
        if (adjustableOnly && !GieIsAdjustable(gie))
            continue;
        const bool axis = GieIsAxis(gie);
        for (const InputBinding& slot : binding[gie]) {
            if (!slot.bound)
                continue;
            const char* directive = nullptr;
            std::string arg;
            switch (slot.desc.device) {
            case DEVICE_KEYBOARD: {
                directive = "Bind";
                const char* name = DikToString(slot.desc.data);
                // Codes without a name yield null, which std::string must not be built from.
                arg = name ? name : "";
                break;
            }
            case DEVICE_MOUSE:
                // The event's axis flag picks the directive, not the kind of input, so that
                // loading the line takes the branch that reads the options.
                directive = axis ? "BindMouseAxis" : "BindMouse";
                arg = MieToString(slot.desc.data);
                break;
            case DEVICE_JOYSTICK:
                directive = axis ? "BindJoyAxis" : "BindJoy";
                arg = JieToString(slot.desc.data);
                break;
            default:
                ASSERT(false);
            }
            // The options belong to axis inputs; a key read back takes none.
            if (axis && slot.desc.device != DEVICE_KEYBOARD) {
                arg += slot.reversed ? "  REVERSED" : "  NONREVERSED";
                arg += slot.filtered ? "  FILTERED" : "  NONFILTERED";
            }
            char line[256];
            // The widths only pad. A 31-character name such as GIE_VIEWER_PREVIOUSTEXTURELEVEL
            // overruns its column, and the literal blank after it still separates it from the
            // input.
            std::snprintf(line, sizeof line, "%-15s%-25s %s", directive, GieToString(gie), arg.c_str());
            stream << line << '\n';
        }
    }
}

// The name is adopted before the write, so after a failure Save tries the same file again. The
// text is built in memory first and handed over in one piece.
bool AppUserInputBindings::SaveAs(const std::string& name) {
    ASSERT(name != kDefaultConfig);
    fileName = name;
    std::ostringstream stream;
    Write(stream, true);
    const std::string text = stream.str();
    if (plat::WriteWholeFile(plat::ResolvePath(name), text.data(), text.size()))
        return true;
    Trace(TRACE_ALWAYS, "cannot write the bindings file %s: the bindings are not saved\n", name.c_str());
    return false;
}

void AppUserInputBindings::WriteTo(const std::string& name) {
    std::ostringstream stream;
    Write(stream, false);
    const std::string text = stream.str();
    // Unlike SaveAs, the name changes only once the write has succeeded, and a failure leaves no
    // trace line here.
    if (plat::WriteWholeFile(plat::ResolvePath(name), text.data(), text.size()))
        fileName = name;
}

bool AppUserInputBindings::Save() {
    ASSERT(fileName != kDefaultConfig);
    return SaveAs(fileName);
}

void AppUserInputBindings::SaveQuietly() {
    ASSERT(fileName != kDefaultConfig);
    WriteTo(fileName);
}

// Works on a temporary object, so its result is the file on disk; bindings held elsewhere must
// load it afterwards. A file that opens counts as loaded even if some of its lines were rejected.
void AppUserInputBindings::RestoreUserConfig(const std::string& userFile) {
    AppUserInputBindings bindings;
    if (bindings.LoadAdjustable(userFile))
        return;
    Trace(TRACE_APP, "*******************************");
    Trace(TRACE_APP, "**** restoring USER.CONFIG ****");
    Trace(TRACE_APP, "*******************************");
    bindings.Clear();
    if (!bindings.LoadAdjustable(kDefaultConfig))
        ReleaseFatal("missing file 'Default.config'");
    bindings.SaveAs(userFile);
}

// Slots are tried in order. With a key in slot 0 and a joystick button in slot 1, a new button
// skips slot 0 and replaces slot 1, while a mouse input fits neither and gives false. The slot's
// reversed and filtered options are kept.
bool AppUserInputBindings::UpdateBinding(int gie, InputDescriptor desc) {
    CheckGie(gie);
    for (InputBinding& slot : binding[gie]) {
        if (!slot.bound || slot.desc.device == desc.device) {
            slot.desc = desc;
            slot.bound = true;
            return true;
        }
    }
    return false;
}

int AppUserInputBindings::NumBindings(int gie) const {
    CheckGie(gie);
    return int(binding[gie][0].bound) + int(binding[gie][1].bound);
}

int AppUserInputBindings::GetBindingDevice(int gie, int b) const {
    CheckGie(gie);
    ASSERT(b==0 || b==1);
    return binding[gie][b].bound ? binding[gie][b].desc.device : 0;
}

namespace {
// The row must have two slots. 0 can stand for none because ParseLine never stores a zero code.
int FirstOnDevice(const InputBinding* row, int device) {
    for (int b = 0; b < 2; ++b)
        if (row[b].bound && row[b].desc.device == device)
            return row[b].desc.data;
    return 0;
}
} // namespace

int AppUserInputBindings::GetKey(int gie) const {
    CheckGie(gie);
    return FirstOnDevice(binding[gie], DEVICE_KEYBOARD);
}

int AppUserInputBindings::GetMouseInput(int gie) const {
    CheckGie(gie);
    return FirstOnDevice(binding[gie], DEVICE_MOUSE);
}

int AppUserInputBindings::GetJoystickInput(int gie) const {
    CheckGie(gie);
    return FirstOnDevice(binding[gie], DEVICE_JOYSTICK);
}

// The strict access behind the per-slot getters: the slot must be bound, so callers test it first,
// for example with GetBindingDevice. GetKey and its siblings return 0 instead.
const InputBinding& AppUserInputBindings::Slot(int gie, int b) const {
    CheckGie(gie);
    ASSERT(b==0 || b==1);
    const InputBinding& bind = binding[gie][b];
    ASSERT(bind.bound);
    return bind;
}

int AppUserInputBindings::GetKeyCode(int gie, int b) const {
    const InputBinding& bind = Slot(gie, b);
    ASSERT(bind.desc.device == DEVICE_KEYBOARD);
    return bind.desc.data;
}

int AppUserInputBindings::GetMouseCode(int gie, int b) const {
    const InputBinding& bind = Slot(gie, b);
    ASSERT(bind.desc.device == DEVICE_MOUSE);
    return bind.desc.data;
}

int AppUserInputBindings::GetJoystickCode(int gie, int b) const {
    const InputBinding& bind = Slot(gie, b);
    ASSERT(bind.desc.device == DEVICE_JOYSTICK);
    return bind.desc.data;
}

bool AppUserInputBindings::IsFiltered(int gie, int b) const {
    CheckGie(gie);
    ASSERT(GieIsAxis( gie ));
    return Slot(gie, b).filtered;
}

bool AppUserInputBindings::IsReversed(int gie, int b) const {
    CheckGie(gie);
    ASSERT(GieIsAxis( gie ));
    return Slot(gie, b).reversed;
}

// Descriptors stay behind, so the bound flag decides whether a slot counts.
void AppUserInputBindings::Unbind(int gie) {
    CheckGie(gie);
    for (InputBinding& slot : binding[gie]) {
        slot.bound = false;
        slot.filtered = false;
        slot.reversed = false;
    }
}

bool AppUserInputBindings::IsBoundTo(int gie, InputDescriptor desc) const {
    CheckGie(gie);
    for (const InputBinding& slot : binding[gie])
        if (slot.bound && slot.desc == desc)
            return true;
    return false;
}

// Searches every event, so a key bound to two of them returns 2. Zeroing the descriptor keeps a
// later call for the same input from counting the slot again.
int AppUserInputBindings::RemoveBindingsTo(InputDescriptor desc) {
    int removed = 0;
    for (int gie = GIE_INVALID + 1; gie < GIE_MAX; ++gie)
        for (InputBinding& slot : binding[gie])
            if (slot.desc == desc) {
                slot.bound = false;
                slot.desc = {0, 0};
                ++removed;
            }
    return removed;
}

// Options left in the slots do not leak into a later load, since ParseLine replaces a slot as a
// whole.
void AppUserInputBindings::Clear() {
    for (auto& row : binding)
        row[0].bound = row[1].bound = false;
}

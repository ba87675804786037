/*
 * Keeps the program's settings in a fixed table, one typed entry per setting id, and moves them
 * between that table and an INI file. Construction fills the table with built-in defaults, lays
 * the file's values over them and puts back the default wherever a value does not hold. Setters
 * mark an entry when its value changes, and Save, also run by the destructor, writes the marked
 * entries and those the file lacked. With an empty file name nothing is read or written. Code
 * reaches the settings through TheApplicationSettings, which gives the installed object or else
 * one holding only defaults.
 */
#include "foundation/ApplicationSettings.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "platform/sys/Files.h"
#include "platform/sys/Profile.h"

// Shared by all instances and set at the end of the constructor; Save writes nothing while it is
// false.
bool ApplicationSettings::initialized = false;

namespace {

// SectionIndex compares these names by address, not by text, so a row's category must point to one
// of these very arrays; an equal literal elsewhere would not be found.
const char kDataFiles[] = "DataFiles";
const char kMultiplayer[] = "Multiplayer";
const char kAudio[] = "Audio";
const char kVideo[] = "Video";
const char kApplication[] = "Application";
const char kViewer[] = "Viewer";
const char kUserInput[] = "UserInput";
// In file order; an entry of any other category reads from the last list.
const char* const kSections[] = {kDataFiles, kMultiplayer, kAudio, kVideo, kApplication, kViewer, kUserInput};
constexpr int kSectionCount = int(std::size(kSections));

// The built-in default of one setting: number serves BOOL and INT, text serves STRING, and type
// says which of the two SetDefault reads.
struct DefaultRow {
    const char* category;
    const char* key;
    ApplicationSettingType type;
    int number;
    const char* text;
};

// Two overloads let the one row macro take either kind of default: the argument's type picks the
// field, and the other field gets nullptr or 0.
constexpr DefaultRow Row(const char* category, const char* key, ApplicationSettingType type, int number) {
    return {category, key, type, number, nullptr};
}
constexpr DefaultRow Row(const char* category, const char* key, ApplicationSettingType type, const char* text) {
    return {category, key, type, 0, text};
}

// Rows must stand in the order of the setting ids, because SetDefault uses an entry's index in the
// table as its row index here.
const DefaultRow kDefaults[SETTING_COUNT] = {
#define MERIDANE_DEFAULT_ROW(section, key, type, def, getter) Row(k##section, #key, SETTINGTYPE_##type, def),
    MERIDANE_SETTINGS(MERIDANE_DEFAULT_ROW)
#undef MERIDANE_DEFAULT_ROW
};

// Position plus one is the ApplicationMode value: "Full" is 1 and "Layout" is 6. ModeOf and the
// mode setters rely on this, so the order must follow the enum.
const char* const kModeNames[] = {"Full", "Combat", "Network", "AutoStart", "Viewer", "Layout"};

// Stops one short of the end, so that a category not found falls through to the last section,
// index 6.
int SectionIndex(const char* category) {
    for (int i = 0; i < kSectionCount - 1; ++i)
        if (category == kSections[i])
            return i;
    return kSectionCount - 1;
}

// Ignores letter case, so a key typed as "mode" in the file still counts as present for Mode.
bool FindKey(const std::vector<plat::ProfileEntry>& keys, const char* key) {
    return std::any_of(keys.begin(), keys.end(),
                       [key](const plat::ProfileEntry& e) { return strcasecmp(e.key.c_str(), key) == 0; });
}

// The byte count a Windows section read reports: "key=value\0" per line.
int SectionBytes(const std::vector<plat::ProfileEntry>& keys) {
    // For instance "Mode=Full" counts 4 + 1 + 4 + 1 = 10 bytes. The sum only feeds the trace in
    // Load.
    int bytes = 0;
    for (const plat::ProfileEntry& e : keys)
        bytes += int(e.key.size() + 1 + e.value.size() + 1);
    return bytes;
}

// Taking the array by reference keeps its size known to sizeof. Longer text is cut to MAX_STRING -
// 1 characters and is still terminated.
void CopyString(char (&to)[ApplicationSetting::MAX_STRING], const char* from) {
    std::snprintf(to, sizeof to, "%s", from);
}

// Must accept the same texts as GetRenderer, which ends in a fatal error on others. Empty text is
// a valid choice there, not a missing one.
bool ValidRenderer(const char* text) {
    return strcasecmp(text, "DirectX") == 0 || *text == '\0' || strcasecmp(text, "None") == 0;
}

// Blanks, a sign, then at least one digit: what the profile's number reader
// takes for a number.
bool StartsWithNumber(const std::string& text) {
    // Only the start is checked: "-5" and "12abc" pass, while "abc", "-" and empty text do not.
    // The casts matter because isspace and isdigit are undefined for negative char values.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

// Ignores letter case: "viewer" matches index 4 and gives mode 5. Unknown text gives
// APPLICATIONMODE_INVALID, which callers must check.
ApplicationMode ModeOf(const char* text) {
    for (int i = 0; i < int(std::size(kModeNames)); ++i)
        if (strcasecmp(text, kModeNames[i]) == 0)
            return ApplicationMode(i + 1);
    return APPLICATIONMODE_INVALID;
}

// The object TheApplicationSettings hands out, or null. It is not owned here; the destructor
// clears it if it still points to the dying object.
ApplicationSettings* installed = nullptr;

} // namespace

ApplicationSettings::ApplicationSettings(std::string iniFile) : iniFile(std::move(iniFile)) {
    // Also clears the modified and inFile flags, which SetDefault leaves alone. Defaults must be
    // in place before Load, since reads fall back on the value an entry already holds.
    std::memset(entries, 0, sizeof entries);
    for (ApplicationSetting& s : entries)
        SetDefault(s);
    // Uses the member through this->, because the parameter of the same name has been moved from.
    // The check must come before Load, which reads differently for a read-only file.
    if (!this->iniFile.empty() && plat::IsReadOnlyFile(this->iniFile)) {
        DebugTrace("%s is read-only\n", this->iniFile.c_str());
        readOnly = true;
    }
    Load();
    initialized = true;
}

ApplicationSettings::~ApplicationSettings() {
    Save();
    if (installed == this)
        installed = nullptr;
}

// The entry must be an element of the table, not a copy, since its row is found by pointer
// distance. Flags stay as they are, so falling back to a default does not by itself cause a write.
void ApplicationSettings::SetDefault(ApplicationSetting& s) {
    const DefaultRow& row = kDefaults[&s - entries];
    s.category = row.category;
    s.key = row.key;
    s.type = row.type;
    switch (s.type) {
    case SETTINGTYPE_BOOL: s.value.Bool = row.number != 0; break;
    case SETTINGTYPE_INT: s.value.Int = row.number; break;
    case SETTINGTYPE_STRING: CopyString(s.value.Str, row.text); break;
    }
}

void ApplicationSettings::Load() {
    if (iniFile.empty())
        return;
    if (readOnly) {
        // No need to find out which keys exist: a missing one keeps its default, and inFile
        // matters only to Save, which refuses a read-only file.
        for (ApplicationSetting& s : entries)
            ReadEntry(s);
    } else {
        // Each section is read once to learn which keys the file has. Entries not found keep
        // inFile false, so the next Save adds them to the file with their current values.
        std::vector<plat::ProfileEntry> keys[kSectionCount];
        for (int i = 0; i < kSectionCount; ++i) {
            keys[i] = plat::ProfileReadSection(kSections[i], iniFile);
            DebugTrace(i == 0 ? "ApplicationSettings: read %d bytes for datafiles section\n"
                              : "ApplicationSettings: read %d bytes for settings section\n",
                       SectionBytes(keys[i]));
        }
        for (ApplicationSetting& s : entries) {
            if (FindKey(keys[SectionIndex(s.category)], s.key)) {
                s.inFile = true;
                ReadEntry(s);
            }
        }
    }
    CheckLoadedValues();
}

void ApplicationSettings::ReadEntry(ApplicationSetting& s) {
    // A number that is no number at all would read as 0 without a word.
    if (s.type == SETTINGTYPE_BOOL || s.type == SETTINGTYPE_INT) {
        // (An empty value keeps the default, as the number reader has it.)
        const std::string text = plat::ProfileReadString(s.category, s.key, "0", iniFile);
        // A missing key reads as "0" and so passes this test; the typed read below then falls back
        // on the default.
        if (text.find_first_not_of(" \t") != std::string::npos && !StartsWithNumber(text)) {
            ReportBadValue(s, text, s.type == SETTINGTYPE_BOOL ? "0 or 1" : "a whole number");
            return;
        }
    }
    switch (s.type) {
    case SETTINGTYPE_BOOL: {
        // Only 0 and 1 are taken: a 2 in the file is reported and the default kept, rather than
        // counted as true.
        int val = plat::ProfileReadInt(s.category, s.key, s.value.Bool, iniFile);
        if (val == 0 || val == 1)
            s.value.Bool = val == 1;
        else
            ReportBadValue(s, std::to_string(val), "0 or 1");
        break;
    }
    case SETTINGTYPE_INT:
        s.value.Int = plat::ProfileReadInt(s.category, s.key, s.value.Int, iniFile);
        break;
    case SETTINGTYPE_STRING:
        // The present value is the fallback for a missing key. The returned string lives until the
        // end of the statement, long enough for the copy.
        CopyString(s.value.Str, plat::ProfileReadString(s.category, s.key, s.value.Str, iniFile).c_str());
        break;
    default:
        FATAL_ERROR("Invalid datatype in ApplicationSettings\n");
    }
}

// The texts the converting getters accept; others came from a hand-edited
// file and give way to the defaults.
void ApplicationSettings::CheckLoadedValues() {
    ApplicationSetting& renderer = entries[SETTING_Renderer];
    if (!ValidRenderer(renderer.value.Str))
        ReportBadValue(renderer, renderer.value.Str, "DirectX, None or empty");
    ApplicationSetting& mode = entries[SETTING_Mode];
    if (ModeOf(mode.value.Str) == APPLICATIONMODE_INVALID)
        ReportBadValue(mode, mode.value.Str, "Full, Combat, Network, AutoStart, Viewer or Layout");
    int width = 0, height = 0, depth = 0;
    ApplicationSetting& resolution = entries[SETTING_Resolution];
    // GetResolution checks only the form, so "0x480" parses; the sign tests reject it here. They
    // run only after a successful parse, when the three numbers have been set.
    if (!GetResolution(&width, &height, &depth) || width <= 0 || height <= 0 || depth <= 0)
        ReportBadValue(resolution, resolution.value.Str, "WIDTHxHEIGHT or WIDTHxHEIGHTxDEPTH, such as 640x480");
    ApplicationSetting& pixelDepth = entries[SETTING_PixelDepth];
    if (GetPixelDepth() == 0)
        ReportBadValue(pixelDepth, pixelDepth.value.Str, "16, 24 or 32");
    ApplicationSetting& light = entries[SETTING_LightPriority];
    // A priority out of range goes back to the default; it is not moved to the nearest bound.
    if (light.value.Int < LEVEL1_LIGHT_PRIORITY || light.value.Int > LEVEL9_LIGHT_PRIORITY)
        ReportBadValue(light, std::to_string(light.value.Int), "0 to 8");
}

// Restores the default and reports the rejected value to the trace, to stderr and in problems. The
// entry is not marked, so the user's text stays in the file until a setter changes the setting.
void ApplicationSettings::ReportBadValue(const ApplicationSetting& s, const std::string& value, const char* expected) {
    ApplicationSetting& entry = entries[&s - entries];
    // Overwrites the entry's text. The message can still quote the bad value because callers
    // passing the entry's char array had it copied into a temporary std::string.
    SetDefault(entry);
    std::string def = entry.type == SETTINGTYPE_STRING ? entry.value.Str
                      : entry.type == SETTINGTYPE_BOOL ? std::to_string(int(entry.value.Bool))
                                                       : std::to_string(entry.value.Int);
    std::string line = iniFile + ": [" + s.category + "] " + s.key + "=" + value + " is not valid (expected " +
                       expected + "); using the default " + def;
    DebugTrace("%s\n", line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
    problems.push_back(line);
}

void ApplicationSettings::Save() {
    if (iniFile.empty())
        return;
    if (!initialized) {
        DebugTrace("ApplicaitonSettings: Object not yet initialized--unable to save settings\n");
        return;
    }
    if (readOnly) {
        DebugTrace("ApplicationSettings: INI file is Read Only--unable to save settings\n");
        return;
    }
    DebugTrace("ApplicationSettings: saving modified settings...\n");
    for (ApplicationSetting& s : entries) {
        // Unchanged entries already in the file are skipped, which leaves their lines as the user
        // wrote them.
        if (s.modified || !s.inFile)
            WriteEntry(s);
    }
}

void ApplicationSettings::WriteEntry(const ApplicationSetting& s) {
    std::string text;
    switch (s.type) {
    // An emptied string is written as "Key=", so that it replaces the old value.
    case SETTINGTYPE_STRING: text = s.value.Str; break;
    case SETTINGTYPE_BOOL: text = s.value.Bool ? "1" : "0"; break;
    case SETTINGTYPE_INT: text = std::to_string(s.value.Int); break;
    default: FATAL_ERROR("invalid data type");
    }
    // The flags change only after a successful write, and through the table's own entry, since the
    // parameter is const.
    ApplicationSetting& entry = entries[&s - entries];
    if (plat::ProfileWriteString(s.category, s.key, text, iniFile)) {
        entry.modified = false;
        entry.inFile = true;
        return;
    }
    // A file that cannot be written is not a programming error: say so and
    // keep the entry marked for a later save.
    std::string line = iniFile + ": could not write [" + s.category + "] " + s.key + "=" + text;
    DebugTrace("%s\n", line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Swaps the pointer without taking ownership. The caller gets the previous object, possibly null,
// and can install it again later; passing null returns to the defaults object.
ApplicationSettings* ApplicationSettings::Install(ApplicationSettings* settings) {
    ApplicationSettings* previous = installed;
    installed = settings;
    return previous;
}

ApplicationSettings& TheApplicationSettings() {
    if (installed)
        return *installed;
    // Never destroyed: it may be read until the very end of the run.
    alignas(ApplicationSettings) static unsigned char storage[sizeof(ApplicationSettings)];
    // Built on the first call made with nothing installed. Placement new into static storage means
    // no destructor is registered for exit, and the empty file name keeps it from touching any
    // file.
    static ApplicationSettings* defaults = new (storage) ApplicationSettings(std::string());
    return *defaults;
}

bool ApplicationSettings::GetBool(ApplicationSettingId id) const {
    ASSERT(entries[id].type == SETTINGTYPE_BOOL);
    return entries[id].value.Bool;
}

int ApplicationSettings::GetInt(ApplicationSettingId id) const {
    ASSERT(entries[id].type == SETTINGTYPE_INT);
    return entries[id].value.Int;
}

const char* ApplicationSettings::GetString(ApplicationSettingId id) const {
    ASSERT(entries[id].type == SETTINGTYPE_STRING);
    return entries[id].value.Str;
}

void ApplicationSettings::SetBool(ApplicationSettingId id, bool value) {
    ASSERT(entries[id].type == SETTINGTYPE_BOOL);
    // Setting the value already held does not mark the entry, so it causes no write.
    if (entries[id].value.Bool != value) {
        entries[id].value.Bool = value;
        Mark(entries[id]);
    }
}

void ApplicationSettings::SetInt(ApplicationSettingId id, int value) {
    ASSERT(entries[id].type == SETTINGTYPE_INT);
    if (entries[id].value.Int != value) {
        entries[id].value.Int = value;
        Mark(entries[id]);
    }
}

void ApplicationSettings::SetString(ApplicationSettingId id, const char* value) {
    ASSERT(entries[id].type == SETTINGTYPE_STRING);
    // The text must leave room for its terminator, otherwise CopyString would cut it. The
    // comparison below heeds letter case, so a change of case alone counts as a change.
    ASSERT(std::strlen(value) < ApplicationSetting::MAX_STRING);
    if (std::strcmp(entries[id].value.Str, value) != 0) {
        CopyString(entries[id].value.Str, value);
        Mark(entries[id]);
    }
}

// Gives 0 for "None", 1 for "DirectX" and 2 for empty text, the same numbering SetRenderer takes.
int ApplicationSettings::GetRenderer() const {
    const char* text = GetString(SETTING_Renderer);
    if (strcasecmp(text, "DirectX") == 0)
        return 1;
    if (*text == '\0')
        return 2;
    if (strcasecmp(text, "None") == 0)
        return 0;
    FATAL_ERROR("invalid renderer setting");
}

int ApplicationSettings::GetVideoDevice() const {
    // The file counts devices from 0 and callers from 1: stored 0 to 2 gives 1 to 3, and anything
    // else gives 0.
    int stored = GetInt(SETTING_VideoDevice);
    return stored >= 0 && stored <= 2 ? stored + 1 : 0;
}

bool ApplicationSettings::GetResolution(int* width, int* height, int* depth) const {
    const char* text = GetString(SETTING_Resolution);
    // Counting the separators first keeps "640x480x32" from matching the two-number form, which
    // would silently drop the depth. Only a lower-case x counts.
    int xs = int(std::count(text, text + std::strlen(text), 'x'));
    // The depth stays 16 when the text names none: "640x480" gives 640, 480 and 16. On failure the
    // caller's variables are left untouched.
    int w = 0, h = 0, d = 16;
    if (xs == 1 && std::sscanf(text, "%dx%d", &w, &h) == 2) {
    } else if (xs == 2 && std::sscanf(text, "%dx%dx%d", &w, &h, &d) == 3) {
    } else {
        return false;
    }
    *width = w;
    *height = h;
    *depth = d;
    return true;
}

// Gives an index, not a bit count: 1, 2 or 3 for 16, 24 or 32. CheckLoadedValues takes 0 as the
// sign of an unusable text.
int ApplicationSettings::GetPixelDepth() const {
    const char* text = GetString(SETTING_PixelDepth);
    if (std::strcmp(text, "16") == 0)
        return 1;
    if (std::strcmp(text, "24") == 0)
        return 2;
    if (std::strcmp(text, "32") == 0)
        return 3;
    return 0;
}

ApplicationMode ApplicationSettings::GetApplicationMode() const {
    ApplicationMode mode = ModeOf(GetString(SETTING_Mode));
    if (mode == APPLICATIONMODE_INVALID)
        FATAL_ERROR("invalid ApplicationMode setting in INI");
    return mode;
}

int ApplicationSettings::GetLightPriority() const {
    int priorityLevel = GetInt(SETTING_LightPriority);
    ASSERT(priorityLevel >= LEVEL1_LIGHT_PRIORITY && priorityLevel <= LEVEL9_LIGHT_PRIORITY);
    return priorityLevel;
}

namespace {
// The fighters the settings name, and what a name none of them has gives:
// slot 1 its own fighter, the other slots theirs.
constexpr struct {
    const char* name;
    int type;
} kNamedFighters[] = {{"Skyvane", 34}, {"DrovanFighter", 86}, {"QuelvarFighter", 101}, {"Stormvane", 39}};
constexpr int kFirstSlotOtherFighter = 96;
constexpr int kOtherSlotsOtherFighter = 113;

// An unknown name is no error: in slot 1 it gives 96 and in the other slots 113. Letter case is
// ignored.
int FighterType(const char* name, int otherType) {
    for (const auto& f : kNamedFighters)
        if (strcasecmp(name, f.name) == 0)
            return f.type;
    return otherType;
}
} // namespace

std::vector<int> ApplicationSettings::SelectablePlayerFighterTypes() {
    std::vector<int> types;
    for (const auto& f : kNamedFighters)
        types.push_back(f.type);
    // Adds the two fallback types unless a named fighter already has that number, so the list
    // holds no duplicates; with the present table it is 34, 86, 101, 39, 96, 113.
    for (int other : {kFirstSlotOtherFighter, kOtherSlotsOtherFighter})
        if (std::find(types.begin(), types.end(), other) == types.end())
            types.push_back(other);
    return types;
}

int ApplicationSettings::GetPlayerFighter1Type() const {
    return FighterType(GetString(SETTING_PlayerFighter1), kFirstSlotOtherFighter);
}
int ApplicationSettings::GetPlayerFighter2Type() const {
    return FighterType(GetString(SETTING_PlayerFighter2), kOtherSlotsOtherFighter);
}
int ApplicationSettings::GetPlayerFighter3Type() const {
    return FighterType(GetString(SETTING_PlayerFighter3), kOtherSlotsOtherFighter);
}
int ApplicationSettings::GetPlayerFighter4Type() const {
    return FighterType(GetString(SETTING_PlayerFighter4), kOtherSlotsOtherFighter);
}

// Slots count from 0 here while the settings count from 1, so slot 0 reads PlayerFighter1. Any
// slot outside 0 to 3 gives -1.
int ApplicationSettings::GetPlayerFighterType(int slot) const {
    switch (slot) {
    case 0: return GetPlayerFighter1Type();
    case 1: return GetPlayerFighter2Type();
    case 2: return GetPlayerFighter3Type();
    case 3: return GetPlayerFighter4Type();
    default: return -1;
    }
}

// Not a plain getter: if the setting names default.config, in any letter case, it is changed to
// User.config first, and as a changed entry that name goes to the file at the next save.
std::string ApplicationSettings::GetUserConfigFile() {
    if (strcasecmp(GetString(SETTING_UserConfigFile), "default.config") == 0)
        SetString(SETTING_UserConfigFile, "User.config");
    return GetString(SETTING_UserConfigFile);
}

void ApplicationSettings::SetRenderer(int renderer) {
    static const char* const kTexts[] = {"None", "DirectX", ""};
    if (renderer < 0 || renderer > 2)
        return;
    // SetString would take "directx" against "DirectX" as a change; comparing without case first
    // leaves the user's spelling alone. Numbers outside 0 to 2 are ignored above.
    if (strcasecmp(GetString(SETTING_Renderer), kTexts[renderer]) != 0)
        SetString(SETTING_Renderer, kTexts[renderer]);
}

void ApplicationSettings::SetVideoDevice(int device) {
    // The reverse of GetVideoDevice: 1 to 3 are stored as 0 to 2, and any other device as -1,
    // which reads back as 0.
    SetInt(SETTING_VideoDevice, device >= 1 && device <= 3 ? device - 1 : -1);
}

void ApplicationSettings::SetResolution(int width, int height, int depth) {
    char text[ApplicationSetting::MAX_STRING];
    // A depth of 0 leaves the third number out, and GetResolution then reads the text back with
    // depth 16.
    if (depth != 0)
        std::snprintf(text, sizeof text, "%dx%dx%d", width, height, depth);
    else
        std::snprintf(text, sizeof text, "%dx%d", width, height);
    SetString(SETTING_Resolution, text);
    // Marks the entry even where SetString found the same text and did not, so an explicit choice
    // is always due for writing.
    Mark(entries[SETTING_Resolution]);
}

void ApplicationSettings::SetApplicationMode(ApplicationMode mode) {
    ASSERT(mode != APPLICATIONMODE_INVALID);
    if (mode < APPLICATIONMODE_FULL || mode > APPLICATIONMODE_LAYOUT)
        FATAL_ERROR("invalid InitialView setting in INI");
    SetString(SETTING_Mode, kModeNames[mode - 1]);
    Mark(entries[SETTING_Mode]);
}

void ApplicationSettings::UseApplicationModeForThisRun(ApplicationMode mode) {
    ASSERT(mode >= APPLICATIONMODE_FULL && mode <= APPLICATIONMODE_LAYOUT);
    // Not marked: a save leaves the file's mode as the user chose it.
    CopyString(entries[SETTING_Mode].value.Str, kModeNames[mode - 1]);
}

// Unlike the setters, accepts any value: one outside the enum's range gives "Invalid" instead of
// indexing past the table.
const char* ApplicationSettings::ModeName(ApplicationMode mode) {
    return mode >= APPLICATIONMODE_FULL && mode <= APPLICATIONMODE_LAYOUT ? kModeNames[mode - 1] : "Invalid";
}

void ApplicationSettings::SetUserConfigFile(const std::string& file) {
    // This name would not come back as given, because GetUserConfigFile turns it into User.config.
    ASSERT(file != "Default.config");
    // Marked, so that the new name reaches the file even where the key is
    // already there.
    SetString(SETTING_UserConfigFile, file.c_str());
}

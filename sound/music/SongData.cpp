/*
 * Holds a song as a tree of levels, sections, markers and commands, and reads and writes it
 * through plat::Archive. Within a section, the commands on the markers are gathered into one list,
 * sorted by the following section they apply to, and completed with defaults; the cue point
 * lookups read only these sorted lists. A level then checks its sections against each other and
 * takes its forced section from their commands. Serialize handles both directions in each class,
 * so its reading and writing halves must keep the same order of fields. A bad file surfaces as an
 * ArchiveError, which the song file functions turn into a message and a false result.
 */
#include "sound/music/SongData.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "foundation/Assert.h"

namespace {

// Fits the factory argument of the ArchiveClass objects below; the new object comes back as a
// plain pointer for the receiver to own.
template <class T>
plat::ArchiveObject* Make() {
    return new T;
}

std::string Lower(std::string s) {
    // The cast matters for characters above 127: where char is signed they would be negative,
    // which std::tolower does not accept.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Song data holds every object once, owned by exactly one container, so a
// reference back to an object already read (or a null one) would give an
// object two owners or leave a hole the playback walks into: refused.
template <class T>
std::unique_ptr<T> ReadOwned(plat::Archive& ar, const char* what) {
    // The tag is only peeked at, without moving the archive on, because the refusal must come
    // before ReadObject can hand back an object that already has an owner.
    const std::vector<uint8_t>& bytes = ar.Bytes();
    const size_t pos = ar.Position();
    if (ar.Remaining() >= 2) {
        // Low byte first. A tag with its top bit set announces a new object: 0x8001 passes, while
        // 0x0003 refers back and 0x0000 is null, and both are refused.
        const uint16_t tag = uint16_t(bytes[pos] | (bytes[pos + 1] << 8));
        bool fresh = tag >= 0x8000;
        // 0x7FFF introduces the long form, a 32-bit tag in the four bytes after it; its top bit is
        // in the last of them, at pos + 5.
        if (tag == 0x7FFF && ar.Remaining() >= 6)
            fresh = (bytes[pos + 5] & 0x80) != 0;
        if (!fresh)
            ar.Fail(std::string("a ") + what + " is missing or refers to an object already read");
    }
    // Owned at once, so that an object of another class is not leaked.
    std::unique_ptr<plat::ArchiveObject> object(ar.ReadObject());
    if (!object || !dynamic_cast<T*>(object.get()))
        ar.Fail(std::string("a ") + what + " is of another class");
    // The static_cast is sound because the dynamic_cast above succeeded; the code relies on Fail
    // not returning.
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

Samples ReadSamplePos(plat::Archive& ar) {
    const int32_t n = ar.ReadI32();
    // Refused while reading, so positions taken from a file are zero or more.
    if (n < 0)
        ar.Fail("negative sample position " + std::to_string(n));
    return Samples(n);
}

void WriteNames(plat::Archive& ar, const std::list<std::string>& names) {
    ar.WriteCount(uint32_t(names.size()));
    for (const std::string& name : names)
        ar.WriteString(name);
}

void ReadNames(plat::Archive& ar, std::list<std::string>& names, const char* what) {
    names.clear();
    const uint32_t count = ar.ReadCount();
    // The 1 is the least number of bytes a string can take, its length alone. The other readers
    // pass their own minimum the same way, so that an absurd count is refused before the loop
    // starts.
    ar.RequireItems(count, 1, what);
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(ar.ReadString());
}

} // namespace

const plat::ArchiveClass MusicSongData::Class("MusicSongData", 1, Make<MusicSongData>);
const plat::ArchiveClass LevelData::Class("LevelData", 1, Make<LevelData>);
const plat::ArchiveClass SectionData::Class("SectionData", 1, Make<SectionData>);
const plat::ArchiveClass MarkerData::Class("MarkerData", 1, Make<MarkerData>);
const plat::ArchiveClass MusicCommand::Class("MusicCommand", 1, Make<MusicCommand>);
const plat::ArchiveClass MusicCommandList::Class("MusicCommandList", 1, Make<MusicCommandList>);

namespace SectionNameInterpreter {

// The test looks at the very end of the name, so an extension must be gone already: "calm07"
// passes, "calm07.mra" does not. Three characters are the least, which leaves a prefix of at least
// one.
bool IsValid(const std::string& sFileName) {
    const size_t n = sFileName.size();
    return n >= 3 && std::isdigit(static_cast<unsigned char>(sFileName[n - 1])) &&
           std::isdigit(static_cast<unsigned char>(sFileName[n - 2]));
}

std::string GetLowerCaseName(const std::string& sFileName) {
    ASSERT(IsValid(sFileName));
    return Lower(sFileName);
}

std::string GetPrefix(const std::string& sFileName) {
    ASSERT(IsValid(sFileName));
    // Cuts off the two digits: "calm07" gives "calm".
    return sFileName.substr(0, sFileName.size() - 2);
}

int GetNumber(const std::string& sFileName) {
    ASSERT(IsValid(sFileName));
    const size_t n = sFileName.size();
    // Both digits count, so "calm07" gives 7 and the range is 0 to 99.
    return (sFileName[n - 2] - '0') * 10 + (sFileName[n - 1] - '0');
}

} // namespace SectionNameInterpreter

std::string SongFileBaseName(const std::string& fileName) {
    // Takes both slashes and the drive colon as separators: "C:\music\Calm01.mra" gives "Calm01",
    // with its case kept.
    const size_t slash = fileName.find_last_of("\\/:");
    std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // Searched after the directory is gone, so a dot in a directory name does no harm. Only the
    // last extension goes: "a.b.mra" gives "a.b".
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    return base;
}

// --- MusicCommand ---------------------------------------------------------

MusicCommand& MusicCommand::operator=(const MusicCommand& other) {
    // Without this test, assigning a command to itself would clear its names before copying them.
    if (this != &other) {
        sectionNames_.clear();
        cmdId_ = other.cmdId_;
        samplePos_ = other.samplePos_;
        number_ = other.number_;
        sectionNames_ = other.sectionNames_;
    }
    return *this;
}

void MusicCommand::SetCommandID(int cmdId) {
    // Both bounds are excluded: they mark the ends of the command numbers and are no commands
    // themselves.
    ASSERT(INVALID_MUSIC_CMD < cmdId);
    ASSERT(NUMBER_OF_MUSIC_CMDS > cmdId);
    cmdId_ = cmdId;
}

void MusicCommand::AddSectionName(const std::string& sectionName) {
    ASSERT("" != sectionName);
    // A repeated name is dropped. SortCommands files one copy of the command per name, so a repeat
    // would later be reported as a multiple command.
    if (!HasSectionName(sectionName))
        sectionNames_.push_back(sectionName);
}

bool MusicCommand::HasSectionName(const std::string& sectionName) const {
    return std::find(sectionNames_.begin(), sectionNames_.end(), sectionName) != sectionNames_.end();
}

void MusicCommand::SetNumber(int number) {
    // The number serves as the picks to leave out for SKIP and as the interval for FORCE, where
    // zero would mean no forcing at all.
    ASSERT(0 < number);
    number_ = number;
}

bool MusicCommand::IsDefault() const {
    // Only these two kinds can apply to whatever section follows. A split point without names is
    // no default, and SortCommands files it nowhere.
    return (cmdId_ == START_NEXT_MUSIC_CMD || cmdId_ == PROG_FADE_OUT_MUSIC_CMD) && sectionNames_.empty();
}

void MusicCommand::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteI32(cmdId_);
        ar.WriteI32(samplePos_.Value());
        ar.WriteI32(number_);
        WriteNames(ar, sectionNames_);
    } else {
        cmdId_ = ar.ReadI32();
        samplePos_ = ReadSamplePos(ar);
        number_ = ar.ReadI32();
        ReadNames(ar, sectionNames_, "section names");
    }
}

// --- MusicCommandList -----------------------------------------------------

MusicCommandList& MusicCommandList::operator=(const MusicCommandList& other) {
    // Assigning a list to itself would otherwise empty it before the copy.
    if (this != &other) {
        RemoveAll();
        AppendCopies(other);
    }
    return *this;
}

void MusicCommandList::AppendCopies(const MusicCommandList& other) {
    // Copy first: `other` may be this list.
    std::vector<std::unique_ptr<MusicCommand>> copies;
    for (const auto& cmd : other.list_)
        copies.push_back(std::make_unique<MusicCommand>(*cmd));
    for (auto& cmd : copies)
        list_.push_back(std::move(cmd));
}

void MusicCommandList::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(uint32_t(list_.size()));
        for (const auto& cmd : list_)
            ar.WriteObject(cmd.get());
    } else {
        RemoveAll();
        const uint32_t count = ar.ReadCount();
        // An object takes at least the 2 bytes of its tag.
        ar.RequireItems(count, 2, "commands");
        for (uint32_t i = 0; i < count; ++i)
            list_.push_back(ReadOwned<MusicCommand>(ar, "command"));
    }
}

// --- MarkerData -----------------------------------------------------------

void MarkerData::SetID(int id) {
    // Zero is accepted here, though IsValid asks for an id above zero.
    ASSERT(0 <= id);
    id_ = id;
}

void MarkerData::SetSamplePos(int samplePos) {
    ASSERT(0 <= samplePos);
    samplePos_ = Samples(samplePos);
}

void MarkerData::SetLabel(const std::string& label) {
    ASSERT(0 < label.size());
    label_ = label;
}

bool MarkerData::IsValid() const {
    // A marker counts as valid only with an id, a position and a label, and once its interpreted
    // flag is set.
    if (id_ <= 0 || !samplePos_.IsValid() || label_.empty())
        return false;
    return interpreted_;
}

void MarkerData::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteI32(id_);
        ar.WriteI32(samplePos_.Value());
        ar.WriteString(label_);
        ar.WriteString(interpretation_);
        ar.WriteI32(interpreted_ ? 1 : 0);
    } else {
        id_ = ar.ReadI32();
        samplePos_ = ReadSamplePos(ar);
        label_ = ar.ReadString();
        interpretation_ = ar.ReadString();
        // The flag is stored as a 32-bit number; any value other than 0 reads as true.
        interpreted_ = ar.ReadI32() != 0;
    }
    // Stands outside the branches because the list handles both directions itself. It is embedded
    // here without an object tag of its own, so it needs no ReadOwned.
    commandList_.Serialize(ar);
}

// --- SectionData ----------------------------------------------------------

void SectionData::SetFileName(const std::string& fileName) {
    ASSERT(0 < fileName.size());
    fileName_ = fileName;
    // The name is derived from the file: "music\Calm01.mra" gives "calm01". Lookups compare
    // exactly, so commands must name sections in lower case as well.
    name_ = Lower(SongFileBaseName(fileName));
}

bool SectionData::AddMarker(uint16_t id) {
    // A second marker with the same id is refused and the first one is left untouched.
    if (markers_.count(id))
        return false;
    auto marker = std::make_unique<MarkerData>();
    marker->SetID(id);
    markers_[id] = std::move(marker);
    return true;
}

MarkerData* SectionData::GetMarker(uint16_t id) const {
    auto it = markers_.find(id);
    return it == markers_.end() ? nullptr : it->second.get();
}

// Rebuilds the section's commands from its markers. The lists hold copies, so a later change to a
// marker has no effect on the cue points until this runs again.
void SectionData::CollectMarkerCommands() {
    cmdLists_[ALL_CMDS].RemoveAll();
    for (const auto& [id, marker] : markers_) {
        // The position is stamped on the marker's own commands before copying, so that each copy
        // carries it and needs no link back to the marker.
        for (const auto& cmd : marker->GetCommandList().Commands())
            cmd->SetSamplePos(marker->GetSamplePos());
        cmdLists_[ALL_CMDS].AppendCopies(marker->GetCommandList());
    }
    SortCommands();
}

// Rebuilds the sorted lists from ALL_CMDS: SKIP and FORCE concern the section itself, nameless
// START_NEXT and PROG_FADE_OUT are defaults, and the rest go to the sections they name. Pointers
// that FindCommand returned earlier are dead after this.
void SectionData::SortCommands() {
    cmdLists_[SECTION_WIDE_CMDS].RemoveAll();
    cmdLists_[DEFAULT_CMDS].RemoveAll();
    mapCmdLists_.clear();
    for (const auto& cmd : cmdLists_[ALL_CMDS].Commands()) {
        MusicCommand* pCmd = cmd.get();
        ASSERT(pCmd);
        const int id = pCmd->GetCommandID();
        if (id == SKIP_MUSIC_CMD || id == FORCE_MUSIC_CMD) {
            cmdLists_[SECTION_WIDE_CMDS].AddTail(std::make_unique<MusicCommand>(*pCmd));
        } else if (pCmd->IsDefault()) {
            ASSERT(START_NEXT_MUSIC_CMD == pCmd->GetCommandID() || PROG_FADE_OUT_MUSIC_CMD == pCmd->GetCommandID());
            cmdLists_[DEFAULT_CMDS].AddTail(std::make_unique<MusicCommand>(*pCmd));
        } else {
            // One copy per name: a START_NEXT at 5000 that names "calm02" and "calm03" puts a copy
            // at 5000 into both lists.
            for (const std::string& name : pCmd->GetSectionNames()) {
                std::unique_ptr<MusicCommandList>& pCmdlist = mapCmdLists_[name];
                // Indexing the map creates a null entry for a new name, so the list has to be made
                // on first use.
                if (!pCmdlist)
                    pCmdlist = std::make_unique<MusicCommandList>();
                pCmdlist->AddTail(std::make_unique<MusicCommand>(*pCmd));
            }
        }
    }
    // Runs after the loop, since a default may come later in ALL_CMDS than the named commands it
    // has to complete.
    ApplyDefaults();
    // Lets FindCommand with an empty name find SKIP and FORCE too; the level tracker looks up SKIP
    // that way.
    cmdLists_[DEFAULT_CMDS].AppendCopies(cmdLists_[SECTION_WIDE_CMDS]);
    ASSERT(UpdateErrorList());
}

// Returns true whether or not it finds problems; the result is in the error list, which IsValid
// reads.
bool SectionData::UpdateErrorList() {
    if (cmdLists_[ALL_CMDS].GetCount() == 0)
        return true;
    // This also wipes messages that LevelData::Validate has left here, so the level must be
    // validated after its sections are sorted.
    errors_.clear();
    auto count = [](const MusicCommandList& list, int id) {
        int n = 0;
        for (const auto& cmd : list.Commands())
            n += cmd->GetCommandID() == id;
        return n;
    };
    if (count(cmdLists_[SECTION_WIDE_CMDS], FORCE_MUSIC_CMD) > 1)
        AddError("* Multiple FORCE commands");
    if (count(cmdLists_[SECTION_WIDE_CMDS], SKIP_MUSIC_CMD) > 1)
        AddError("* Multiple SKIP commands");
    if (count(cmdLists_[DEFAULT_CMDS], START_NEXT_MUSIC_CMD) > 1)
        AddError("* Multiple \"Default\" START_NEXT commands");
    if (count(cmdLists_[DEFAULT_CMDS], PROG_FADE_OUT_MUSIC_CMD) > 1)
        AddError("* Multiple \"Default\" PROG_FADE_OUT commands");
    for (const auto& [name, list] : mapCmdLists_) {
        // Starts afresh for each following section, so a START_NEXT for "calm02" and another for
        // "calm03" do not clash, while two for "calm02" do. Copies from ApplyDefaults cannot clash
        // either, as only missing kinds are added.
        bool seen[NUMBER_OF_MUSIC_CMDS] = {};
        for (const auto& cmd : list->Commands()) {
            const int id = cmd->GetCommandID();
            const char* what = id == START_NEXT_MUSIC_CMD        ? "* Multiple START_NEXTs for "
                               : id == PROG_FADE_OUT_MUSIC_CMD   ? "* Multiple PROG_FADE_OUTs for "
                               : id == SPLIT_POINT_IN_MUSIC_CMD  ? "* Multiple SPLIT_POINT_INs for "
                               : id == SPLIT_POINT_OUT_MUSIC_CMD ? "* Multiple SPLIT_POINT_OUTs for "
                                                                 : nullptr;
            // Kinds without a message are left before `seen` is indexed, so only the four known
            // ids reach the array.
            if (!what)
                continue;
            if (seen[id])
                AddError(what + name);
            seen[id] = true;
        }
    }
    return true;
}

// Copies the defaults into the per-section lists. This is needed because FindCommand searches one
// list only: with a default fade-out at 9000 and just a START_NEXT for "calm02", the fade-out
// would otherwise be lost when "calm02" follows.
void SectionData::ApplyDefaults() {
    const MusicCommand* defaultStartNext = nullptr;
    const MusicCommand* defaultFadeOut = nullptr;
    for (const auto& cmd : cmdLists_[DEFAULT_CMDS].Commands()) {
        // With several defaults of one kind the last one is used.
        if (cmd->GetCommandID() == START_NEXT_MUSIC_CMD)
            defaultStartNext = cmd.get();
        else if (cmd->GetCommandID() == PROG_FADE_OUT_MUSIC_CMD)
            defaultFadeOut = cmd.get();
    }
    if (!defaultStartNext && !defaultFadeOut)
        return;
    for (auto& [name, pCmdlist] : mapCmdLists_) {
        ASSERT(pCmdlist);
        bool startNext = false, fadeOut = false, splitOut = false;
        for (const auto& pCmd : pCmdlist->Commands()) {
            ASSERT(pCmd);
            startNext |= pCmd->GetCommandID() == START_NEXT_MUSIC_CMD;
            fadeOut |= pCmd->GetCommandID() == PROG_FADE_OUT_MUSIC_CMD;
            splitOut |= pCmd->GetCommandID() == SPLIT_POINT_OUT_MUSIC_CMD;
        }
        // A split point out settles the whole change to the next section, so neither default is
        // added beside it; a copied fade-out would make HasProgFadeOut true for a split.
        if (!splitOut && !startNext && defaultStartNext)
            pCmdlist->AddTail(std::make_unique<MusicCommand>(*defaultStartNext));
        if (!splitOut && !fadeOut && defaultFadeOut)
            pCmdlist->AddTail(std::make_unique<MusicCommand>(*defaultFadeOut));
    }
}

// A list for the named section replaces the default list entirely, so a command missing there is
// not looked for among the defaults. An empty or unlisted name uses the defaults. The first match
// wins, and the command stays owned by its list.
MusicCommand* SectionData::FindCommand(int cmdId, const std::string& sectionName) const {
    const MusicCommandList* list = &cmdLists_[DEFAULT_CMDS];
    if (!sectionName.empty()) {
        auto it = mapCmdLists_.find(sectionName);
        if (it != mapCmdLists_.end() && it->second)
            list = it->second.get();
    }
    for (const auto& cmd : list->Commands())
        if (cmd->GetCommandID() == cmdId)
            return cmd.get();
    return nullptr;
}

Samples SectionData::GetSplitPointIn(const std::string& sectionName) const {
    const MusicCommand* cmd = FindCommand(SPLIT_POINT_IN_MUSIC_CMD, sectionName);
    // Without a split point the section is entered at its beginning, so the answer is zero here,
    // where the other lookups give INVALID_SAMPLES.
    return cmd ? cmd->GetSamplePos() : ZERO_SAMPLES;
}

Samples SectionData::GetSplitPointOut(const std::string& sectionName) const {
    const MusicCommand* cmd = FindCommand(SPLIT_POINT_OUT_MUSIC_CMD, sectionName);
    return cmd ? cmd->GetSamplePos() : INVALID_SAMPLES;
}

Samples SectionData::GetStartNextPoint(const std::string& sectionName) const {
    // A split point out takes precedence: with a split at 4000 and a START_NEXT at 7000, the next
    // section starts at 4000.
    const MusicCommand* cmd = FindCommand(SPLIT_POINT_OUT_MUSIC_CMD, sectionName);
    if (!cmd)
        cmd = FindCommand(START_NEXT_MUSIC_CMD, sectionName);
    return cmd ? cmd->GetSamplePos() : INVALID_SAMPLES;
}

Samples SectionData::GetProgFadeOutPoint(const std::string& sectionName) const {
    const MusicCommand* cmd = FindCommand(PROG_FADE_OUT_MUSIC_CMD, sectionName);
    return cmd ? cmd->GetSamplePos() : INVALID_SAMPLES;
}

bool SectionData::HasProgFadeOut(const std::string& sectionName) const {
    return FindCommand(PROG_FADE_OUT_MUSIC_CMD, sectionName) != nullptr;
}

// One invalid marker or one recorded error is enough to fail the section.
bool SectionData::IsValid() const {
    for (const auto& [id, marker] : markers_)
        if (!marker->IsValid())
            return false;
    return errors_.empty();
}

// Leaves the section's name and file name alone; Serialize overwrites both right after calling
// this.
void SectionData::Clear() {
    markers_.clear();
    for (MusicCommandList& list : cmdLists_)
        list.RemoveAll();
    mapCmdLists_.clear();
    errors_.clear();
}

void SectionData::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(name_);
        ar.WriteString(fileName_);
        ar.WriteCount(uint32_t(markers_.size()));
        for (const auto& [id, marker] : markers_) {
            ar.WriteU16(id);
            ar.WriteObject(marker.get());
        }
        // The sorted lists are stored along with the markers, so a loaded section can answer
        // lookups without sorting again. They are written in index order without labels, which
        // makes the order of the list constants part of the file format.
        for (MusicCommandList& list : cmdLists_)
            list.Serialize(ar);
        ar.WriteCount(uint32_t(mapCmdLists_.size()));
        for (const auto& [name, list] : mapCmdLists_) {
            ar.WriteString(name);
            ar.WriteObject(list.get());
        }
        WriteNames(ar, errors_);
        return;
    }
    Clear();
    name_ = ar.ReadString();
    fileName_ = ar.ReadString();
    uint32_t count = ar.ReadCount();
    // At least 4 bytes each: 2 for the id and 2 for the object's tag.
    ar.RequireItems(count, 4, "markers");
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t id = ar.ReadU16();
        // The right side is evaluated first, so a failed read leaves no null marker in the map. An
        // id that occurs twice keeps the later marker.
        markers_[id] = ReadOwned<MarkerData>(ar, "marker");
    }
    for (MusicCommandList& list : cmdLists_)
        list.Serialize(ar);
    count = ar.ReadCount();
    // A name takes at least 1 byte and the object's tag 2.
    ar.RequireItems(count, 3, "per-section command lists");
    for (uint32_t i = 0; i < count; ++i) {
        std::string name = ar.ReadString();
        mapCmdLists_[name] = ReadOwned<MusicCommandList>(ar, "command list");
    }
    ReadNames(ar, errors_, "error messages");
}

// --- LevelData ------------------------------------------------------------

void LevelData::SetLevel(int level) {
    ASSERT(0 < level);
    level_ = level;
}

std::string LevelData::GetName() const {
    return "Level " + std::to_string(level_);
}

SectionData* LevelData::AddSection(const std::string& fileName) {
    // An empty file name is turned away here, before SetFileName would assert on it.
    if (fileName.empty())
        return nullptr;
    auto section = std::make_unique<SectionData>();
    section->SetFileName(fileName);
    SectionData* result = section.get();
    // The key drops directory, extension and case, so "Calm01.mra" and "x\calm01.wav" share one
    // entry. Adding the second frees the first, and pointers to it with it.
    sections_[Lower(section->GetName())] = std::move(section);
    return result;
}

SectionData* LevelData::GetSection(const std::string& name) const {
    // Exact match on the lower-case key: "Calm01" does not find "calm01".
    auto it = sections_.find(name);
    return it == sections_.end() ? nullptr : it->second.get();
}

std::unique_ptr<SectionData> LevelData::RemoveSection(const std::string& sectionName) {
    auto it = sections_.find(sectionName);
    // The section must exist, since the iterator is used right below.
    ASSERT_MSG(it != sections_.end(), "m_mapSectionData.RemoveKey( sSectionName )");
    // Taken out before the erase, so the caller receives the section alive and owns it.
    std::unique_ptr<SectionData> section = std::move(it->second);
    sections_.erase(it);
    return section;
}

// Checks the sections against each other, which no section can do alone. It needs their commands
// sorted first, because FindCommand reads the sorted lists.
void LevelData::Validate() {
    int forces = 0;
    for (const auto& [key, section] : sections_) {
        SectionData* pSectionData = section.get();
        ASSERT(pSectionData);
        for (const auto& cmd : pSectionData->GetCommandList(SectionData::ALL_CMDS).Commands()) {
            for (const std::string& name : cmd->GetSectionNames()) {
                // Names the section that carries the command, not an entry of the level, so there
                // is nothing to look up.
                if (name == "this section")
                    continue;
                SectionData* pOtherSectionData = GetSection(name);
                if (!pOtherSectionData) {
                    pSectionData->AddError("unknown segment " + name);
                    continue;
                }
                // Split points work in pairs: if "calm02" has a SPLIT_POINT_IN for "calm01", then
                // "calm01" needs a SPLIT_POINT_OUT for "calm02". The error is recorded on the
                // section that lacks its half, not on the one being checked.
                if (cmd->GetCommandID() == SPLIT_POINT_IN_MUSIC_CMD &&
                    !pOtherSectionData->FindCommand(SPLIT_POINT_OUT_MUSIC_CMD, pSectionData->GetName()))
                    pOtherSectionData->AddError("* Missing SPLIT_POINT_OUT FOR [" + pSectionData->GetName() + "]");
                if (cmd->GetCommandID() == SPLIT_POINT_OUT_MUSIC_CMD &&
                    !pOtherSectionData->FindCommand(SPLIT_POINT_IN_MUSIC_CMD, pSectionData->GetName()))
                    pOtherSectionData->AddError("* Missing SPLIT_POINT_IN FOLLOWING [" + pSectionData->GetName() + "]");
            }
            if (cmd->GetCommandID() == FORCE_MUSIC_CMD) {
                // Counted over the whole level. The first FORCE in section order sets the level's
                // forced section; later ones only leave an error on their sections.
                if (++forces > 1)
                    pSectionData->AddError("* Multiple FORCE commands in this level");
                else
                    SetForce(pSectionData->GetName(), cmd->GetNumber());
            }
        }
    }
}

bool LevelData::IsValid() const {
    for (const auto& [name, section] : sections_)
        if (!section->IsValid())
            return false;
    return true;
}

void LevelData::SetForce(const std::string& sectionName, int interval) {
    ASSERT(sectionName.size());
    // The level tracker takes the pick number modulo this interval: 3 forces picks 3, 6 and 9.
    ASSERT(0 < interval);
    forceSection_ = sectionName;
    forceInterval_ = interval;
}

void LevelData::ClearForce() {
    forceSection_.clear();
    // An interval of 0 turns forcing off in the level tracker.
    forceInterval_ = 0;
}

void LevelData::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteI32(level_);
        ar.WriteString(forceSection_);
        ar.WriteI32(forceInterval_);
        ar.WriteCount(uint32_t(sections_.size()));
        for (const auto& [key, section] : sections_) {
            // The key is stored beside the section and used as it stands on reading, not derived
            // again from the section's name.
            ar.WriteString(key);
            ar.WriteObject(section.get());
        }
        return;
    }
    // Reading replaces the level's sections; nothing is merged with what was there.
    RemoveAll();
    level_ = ar.ReadI32();
    forceSection_ = ar.ReadString();
    forceInterval_ = ar.ReadI32();
    const uint32_t count = ar.ReadCount();
    ar.RequireItems(count, 3, "sections");
    for (uint32_t i = 0; i < count; ++i) {
        std::string key = ar.ReadString();
        sections_[key] = ReadOwned<SectionData>(ar, "section");
    }
}

// --- MusicSongData --------------------------------------------------------

void MusicSongData::SetName(const std::string& name) {
    ASSERT(0 < name.size());
    name_ = name;
}

LevelData* MusicSongData::AddLevel(int level) {
    ASSERT(0 < level);
    // Still refuses the number with a null result if the assert lets execution go on.
    if (level < 1)
        return nullptr;
    auto data = std::make_unique<LevelData>();
    data->SetLevel(level);
    LevelData* result = data.get();
    // A level that already has this number is replaced and freed.
    levels_[uint16_t(level)] = std::move(data);
    return result;
}

LevelData* MusicSongData::GetLevel(uint16_t level) const {
    auto it = levels_.find(level);
    // A missing level is an ordinary answer: the section tracker tests for null and then plays
    // nothing or stays on its level.
    return it == levels_.end() ? nullptr : it->second.get();
}

std::unique_ptr<LevelData> MusicSongData::RemoveLevel(int level) {
    auto it = levels_.find(uint16_t(level));
    // The level must exist; it is handed over to the caller in the same way as in RemoveSection.
    ASSERT_MSG(it != levels_.end(), "m_mapLevelData.RemoveKey( nLevel )");
    std::unique_ptr<LevelData> data = std::move(it->second);
    levels_.erase(it);
    return data;
}

bool MusicSongData::IsValid() const {
    // A song without levels passes, as there is nothing to object to.
    for (const auto& [number, level] : levels_)
        if (!level->IsValid())
            return false;
    return true;
}

void MusicSongData::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(name_);
        ar.WriteCount(uint32_t(levels_.size()));
        for (const auto& [number, level] : levels_) {
            ar.WriteU16(number);
            ar.WriteObject(level.get());
        }
        return;
    }
    RemoveAll();
    name_ = ar.ReadString();
    const uint32_t count = ar.ReadCount();
    // 2 bytes of number and 2 of object tag are the least a level can take.
    ar.RequireItems(count, 4, "levels");
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t number = ar.ReadU16();
        levels_[number] = ReadOwned<LevelData>(ar, "level");
    }
}

// --- Song files -----------------------------------------------------------

std::vector<uint8_t> SongFileBytes(MusicSongData& song) {
    plat::Archive ar("song");
    song.Serialize(ar);
    return ar.Bytes();
}

bool ReadSongBytes(std::vector<uint8_t> bytes, const std::string& name, MusicSongData& song, std::string& error) {
    try {
        // The bytes are taken by value and moved on, so a caller that moves them in pays for no
        // copy.
        plat::Archive ar(std::move(bytes), name);
        song.Serialize(ar);
        return true;
    } catch (const plat::ArchiveError& e) {
        // A read can fail halfway, so the levels read up to then are dropped rather than left as a
        // partial song. Only ArchiveError is handled here; other exceptions pass through to the
        // caller.
        song.RemoveAll();
        error = std::string("Bad song file ") + e.what();
        return false;
    }
}

bool LoadSongFile(const std::string& path, MusicSongData& song, std::string& error) {
    try {
        // Inside the try, so that an ArchiveError from loading the file is reported just like one
        // from its contents.
        plat::Archive ar = plat::Archive::LoadFile(path);
        song.Serialize(ar);
        return true;
    } catch (const plat::ArchiveError& e) {
        song.RemoveAll();
        error = std::string("Bad song file ") + e.what();
        return false;
    }
}

bool SaveSongFile(const std::string& path, MusicSongData& song, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    try {
        // Thrown rather than returned, so that a failure to open goes through the same message as
        // a failure to write.
        if (!out)
            throw plat::ArchiveError("cannot be opened for writing");
        plat::Archive ar(path, &out);
        song.Serialize(ar);
        // Flushed before success is reported and still inside the try, so an ArchiveError raised
        // here makes the save fail.
        ar.Flush();
        return true;
    } catch (const plat::ArchiveError& e) {
        error = "The song file " + path + " cannot be written: " + e.what();
        return false;
    }
}

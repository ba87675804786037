#pragma once
// The adaptive music's song data: a song has numbered levels of intensity, a
// level a set of sections, a section one wave file with its markers (cue
// points whose labels carry the music commands). A song file (".ssm") is the
// archive image of one song, commands already interpreted and sorted, so the
// playback only reads it and recomputes nothing.
//
// Every container owns what it holds. Removing one entry by key hands the
// entry to the caller; replacing an entry under a key deletes the old one.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TimeValues.h"
#include "platform/archive/Archive.h"

enum MusicCommandId : int {
    INVALID_MUSIC_CMD = 0,
    SKIP_MUSIC_CMD = 1,
    FORCE_MUSIC_CMD = 2,
    START_NEXT_MUSIC_CMD = 3,
    SPLIT_POINT_IN_MUSIC_CMD = 4,
    SPLIT_POINT_OUT_MUSIC_CMD = 5,
    PROG_FADE_OUT_MUSIC_CMD = 6,
    NUMBER_OF_MUSIC_CMDS = 7,
};

// What one marker label says about a section's playback, at the marker's
// sample position.
class MusicCommand : public plat::ArchiveObject {
public:
    static const plat::ArchiveClass Class;
    MusicCommand() = default;
    MusicCommand(const MusicCommand& other) = default;
    MusicCommand& operator=(const MusicCommand& other);

    void SetCommandID(int cmdId);
    int GetCommandID() const { return cmdId_; }
    void SetSamplePos(const Samples& pos) { samplePos_ = pos; }
    Samples GetSamplePos() const { return samplePos_; }
    // Appends unless the name is there already.
    void AddSectionName(const std::string& sectionName);
    bool HasSectionName(const std::string& sectionName) const;
    // Names copied over whole from a label may repeat.
    std::list<std::string>& GetSectionNames() { return sectionNames_; }
    const std::list<std::string>& GetSectionNames() const { return sectionNames_; }
    void SetNumber(int number);
    int GetNumber() const { return number_; }
    // A start-next or fade-out point that names no section applies to every
    // next section without one of its own.
    bool IsDefault() const;

    const plat::ArchiveClass& GetArchiveClass() const override { return Class; }
    void Serialize(plat::Archive& ar) override;

private:
    int cmdId_ = INVALID_MUSIC_CMD;
    Samples samplePos_;
    std::list<std::string> sectionNames_;
    int number_ = 0;
};

// Commands in order; the list owns them.
class MusicCommandList : public plat::ArchiveObject {
public:
    static const plat::ArchiveClass Class;
    MusicCommandList() = default;
    MusicCommandList(const MusicCommandList& other) { AppendCopies(other); }
    MusicCommandList& operator=(const MusicCommandList& other);

    void AddTail(MusicCommand* cmd) { list_.emplace_back(cmd); }
    void AddTail(std::unique_ptr<MusicCommand> cmd) { list_.push_back(std::move(cmd)); }
    int GetCount() const { return int(list_.size()); }
    MusicCommand* GetAt(int index) const { return list_.at(size_t(index)).get(); }
    const std::vector<std::unique_ptr<MusicCommand>>& Commands() const { return list_; }
    void RemoveAll() { list_.clear(); }
    void AppendCopies(const MusicCommandList& other);

    const plat::ArchiveClass& GetArchiveClass() const override { return Class; }
    void Serialize(plat::Archive& ar) override;

private:
    std::vector<std::unique_ptr<MusicCommand>> list_;
};

// One cue point of a section's wave.
class MarkerData : public plat::ArchiveObject {
public:
    static const plat::ArchiveClass Class;

    void SetID(int id);
    int GetID() const { return id_; }
    void SetSamplePos(int samplePos);
    Samples GetSamplePos() const { return samplePos_; }
    void SetLabel(const std::string& label);
    std::string GetLabel() const { return label_; }
    const std::string& GetInterpretation() const { return interpretation_; }
    bool HasInterpretation() const { return !interpretation_.empty(); }
    MusicCommandList& GetCommandList() { return commandList_; }
    const MusicCommandList& GetCommandList() const { return commandList_; }
    // Interprets the label, for the named section, into the command list.
    void Interpret(const std::string& sectionName);
    bool IsValid() const;

    const plat::ArchiveClass& GetArchiveClass() const override { return Class; }
    void Serialize(plat::Archive& ar) override;

private:
    friend class MarkerLabelInterpreter;
    int id_ = 0;
    Samples samplePos_;
    std::string label_;
    std::string interpretation_;
    bool interpreted_ = true;
    MusicCommandList commandList_;
};

// One wave file with its markers and its sorted commands.
class SectionData : public plat::ArchiveObject {
public:
    static const plat::ArchiveClass Class;
    enum { ALL_CMDS = 0, SECTION_WIDE_CMDS = 1, DEFAULT_CMDS = 2 };

    // The name becomes the file's base name in lower case.
    void SetFileName(const std::string& fileName);
    const std::string& GetName() const { return name_; }
    const std::string& GetFileName() const { return fileName_; }

    bool AddMarker(uint16_t id);
    MarkerData* GetMarker(uint16_t id) const;
    int GetMarkerCount() const { return int(markers_.size()); }
    const std::map<uint16_t, std::unique_ptr<MarkerData>>& Markers() const { return markers_; }

    // Interprets every marker's label and rebuilds the command lists.
    void Interpret();
    // Gathers every marker's commands into the list of all commands, marker
    // by marker, then sorts them.
    void CollectMarkerCommands();
    // Rebuilds the section-wide, default and per-section lists from the list of all.
    void SortCommands();
    // The first command of that id in the one list that applies to the named section.
    MusicCommand* FindCommand(int cmdId, const std::string& sectionName) const;
    Samples GetSplitPointIn(const std::string& sectionName) const;
    Samples GetSplitPointOut(const std::string& sectionName) const;
    Samples GetStartNextPoint(const std::string& sectionName) const;
    Samples GetProgFadeOutPoint(const std::string& sectionName) const;
    bool HasProgFadeOut(const std::string& sectionName) const;

    const MusicCommandList& GetCommandList(int which) const { return cmdLists_[which]; }
    MusicCommandList& GetCommandList(int which) { return cmdLists_[which]; }
    const std::map<std::string, std::unique_ptr<MusicCommandList>>& SectionCommandLists() const { return mapCmdLists_; }

    bool IsValid() const;
    // Rebuilds the messages from the command lists (kept as they are when the
    // section has no commands at all).
    bool UpdateErrorList();
    void AddError(const std::string& message) { errors_.push_back(message); }
    const std::list<std::string>& GetErrors() const { return errors_; }
    void Clear();

    const plat::ArchiveClass& GetArchiveClass() const override { return Class; }
    void Serialize(plat::Archive& ar) override;

private:
    void ApplyDefaults();

    std::string name_;
    std::string fileName_;
    std::map<uint16_t, std::unique_ptr<MarkerData>> markers_;
    MusicCommandList cmdLists_[3];
    std::map<std::string, std::unique_ptr<MusicCommandList>> mapCmdLists_;
    std::list<std::string> errors_;
};

// One level of intensity: its sections by lower-case name.
class LevelData : public plat::ArchiveObject {
public:
    static const plat::ArchiveClass Class;

    void SetLevel(int level);
    int GetLevel() const { return level_; }
    std::string GetName() const;

    SectionData* AddSection(const std::string& fileName);
    SectionData* GetSection(const std::string& name) const;
    std::unique_ptr<SectionData> RemoveSection(const std::string& sectionName);
    void RemoveAll() { sections_.clear(); }
    // Checks the sections' commands against each other (messages go to the
    // sections) and sets the forced section. Runs after every section is interpreted.
    void Validate();
    bool IsValid() const;
    int GetSectionCount() const { return int(sections_.size()); }
    const std::map<std::string, std::unique_ptr<SectionData>>& Sections() const { return sections_; }

    void SetForce(const std::string& sectionName, int interval);
    std::string GetForceSectionName() const { return forceSection_; }
    int GetForceInterval() const { return forceInterval_; }
    void ClearForce();

    const plat::ArchiveClass& GetArchiveClass() const override { return Class; }
    void Serialize(plat::Archive& ar) override;

private:
    int level_ = 0;
    std::map<std::string, std::unique_ptr<SectionData>> sections_;
    std::string forceSection_;
    int forceInterval_ = 0;
};

// One song: its levels by number.
class MusicSongData : public plat::ArchiveObject {
public:
    static const plat::ArchiveClass Class;

    void SetName(const std::string& name);
    const std::string& GetName() const { return name_; }
    LevelData* AddLevel(int level);
    LevelData* GetLevel(uint16_t level) const;
    std::unique_ptr<LevelData> RemoveLevel(int level);
    void RemoveAll() { levels_.clear(); }
    bool IsValid() const;
    int GetLevelCount() const { return int(levels_.size()); }
    const std::map<uint16_t, std::unique_ptr<LevelData>>& Levels() const { return levels_; }

    const plat::ArchiveClass& GetArchiveClass() const override { return Class; }
    // The song file's whole content: this body, with no class tag in front.
    void Serialize(plat::Archive& ar) override;

private:
    std::string name_;
    std::map<uint16_t, std::unique_ptr<LevelData>> levels_;
};

// The naming rule of sections: a song's sections share a prefix followed by a
// two-digit number (at least three characters, the last two digits).
namespace SectionNameInterpreter {
bool IsValid(const std::string& sFileName);
std::string GetLowerCaseName(const std::string& sFileName);
std::string GetPrefix(const std::string& sFileName);
// The two-digit number at the end of the name.
int GetNumber(const std::string& sFileName);
} // namespace SectionNameInterpreter

// The base name of a file name: after the last "\", "/" or ":", before the last ".".
std::string SongFileBaseName(const std::string& fileName);

// Reads a song file into `song`. A file that cannot be read or is not a song
// leaves the song empty and returns false with a message naming the file.
bool LoadSongFile(const std::string& path, MusicSongData& song, std::string& error);
// The song's archive image, as written to a song file.
std::vector<uint8_t> SongFileBytes(MusicSongData& song);
// Reads a song from bytes; `name` appears in the error. Same contract as LoadSongFile.
bool ReadSongBytes(std::vector<uint8_t> bytes, const std::string& name, MusicSongData& song, std::string& error);
bool SaveSongFile(const std::string& path, MusicSongData& song, std::string& error);

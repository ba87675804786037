#pragma once
// Skins: the textures a model is drawn with. A skin record (".skb") holds one
// skin definition per fragment of the model; a definition is a run of frames,
// each a texture of the model store, shown one after another at a fixed time
// per frame. A model's skin list (".skl") names its skin records; an object's
// sub-type picks one of them.
//
// Counts in the files are bounded by the bytes the resource holds and names
// by their buffers: a record that does not read is refused whole.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AsyncRead.h"

class M3DSkinRecord;
class ReadBudget;
class ifpstream;
class ofpstream;

class M3DSkinDefinition {
public:
    static constexpr size_t MAX_NAME = 255;
    static constexpr const char* FALLBACK_TEXTURE = "ASS0101.bmp";

    M3DSkinDefinition();
    // Frames and time per frame; names stay behind; the copy's clock starts now at frame 0.
    M3DSkinDefinition(const M3DSkinDefinition& o);
    // Frames and names; the time per frame and the clock stay.
    M3DSkinDefinition& operator=(const M3DSkinDefinition& o);
    ~M3DSkinDefinition();

    void SetFrameCount(uint32_t n);
    void SetFrameName(uint32_t i, const char* name);
    void SetFrameTexture(uint32_t position, int texture);
    int GetFrameTexture(uint32_t i) const;
    uint32_t GetFrameCount() const { return uint32_t(textures.size()); }
    uint32_t GetTimePerFrame() const { return timePerFrame; }
    void SetTimePerFrame(uint32_t ms) { timePerFrame = ms; }
    // The frame showing now: advances at most one frame a call once the time
    // per frame has passed. A definition without frames answers -1.
    int GetCurrentTexture();

    // The binary form. Reading looks each name up in the model store; a
    // missing texture becomes "ASS0101.bmp" (traced). False when the bytes
    // are not a definition or no texture stands in.
    bool Read(ifpstream& is, ReadBudget& budget);
    bool Write(ofpstream& os) const;
    // The text form ("TotalSkins= ...").
    bool ReadText(std::istream& is);
    void WriteText(std::ostream& os) const;

private:
    std::vector<int> textures;
    std::vector<std::string> names; // empty unless set or copied by assignment
    uint32_t lastSwitch = 0;
    uint32_t timePerFrame = 100;
    uint32_t currentFrame = 0;
};

class M3DSkinRecord {
public:
    M3DSkinRecord() = default;
    M3DSkinRecord(const M3DSkinRecord& o);
    M3DSkinRecord& operator=(const M3DSkinRecord&) = delete;
    ~M3DSkinRecord();

    void SetDefinitionCount(uint32_t n);
    uint32_t GetDefinitionCount() const { return uint32_t(definitions.size()); }
    M3DSkinDefinition* GetDefinition(uint32_t index) const;
    void SetDefinition(uint32_t index, M3DSkinDefinition* d);
    // The ".skb" form: false (no definitions kept) when the bytes are not a record.
    bool Read(ifpstream& is, unsigned size);
    bool Write(ofpstream& os) const;
    // Reads the named "Bin Skin" resource now.
    bool Load(const char* name);

private:
    std::vector<std::unique_ptr<M3DSkinDefinition>> definitions;
};

class M3DSkinListRead : public AsyncRead {
public:
    static constexpr size_t MAX_NAME = 127;
    explicit M3DSkinListRead(uint32_t index);
    bool Read(std::istream& is, unsigned size) override;

    uint32_t GetCount() const { return uint32_t(names.size()); }
    const std::string& GetName(uint32_t i) const { return names[i]; }

    // The ".skl" form, for tools and tests.
    static bool ParseList(ifpstream& is, unsigned size, std::vector<std::string>& out);

private:
    std::vector<std::string> names;
};

class M3DSkinRecordRead : public AsyncRead {
public:
    M3DSkinRecordRead(uint32_t index, M3DSkinRecord* record);
    ~M3DSkinRecordRead() override;
    bool Read(std::istream& is, unsigned size) override;

private:
    M3DSkinRecord* record;
};

// Writes a skin list: the count and the names.
bool WriteSkinList(ofpstream& os, const std::vector<std::string>& names);

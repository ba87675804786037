/*
 * Reads, holds and writes skins, and steps animated ones through their frames. A list read yields
 * record names; M3DSkinRecord::Load then reads one record, which reads its definitions in turn,
 * all drawing on one byte budget for the resource. Frames are kept as indices into the model
 * store, so the store and its textures must exist before a skin is read. One bad entry makes the
 * whole list or record fail.
 */
#include "render/model/M3DSkin.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "foundation/AsyncLoader.h"
#include "foundation/Assert.h"
#include "foundation/FpStream.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DModelResource.h"

// ---- definitions ----

M3DSkinDefinition::M3DSkinDefinition() : lastSwitch(plat::TimeGetTime()) {}

// With the names left empty, Write and WriteText put an empty name for each frame of such a copy
// until names are set.
M3DSkinDefinition::M3DSkinDefinition(const M3DSkinDefinition& o)
    : textures(o.textures), names(), lastSwitch(plat::TimeGetTime()), timePerFrame(o.timePerFrame) {}

// The current frame is kept if it still exists: at frame 5, taking over 3 frames restarts at 0,
// while taking over 8 goes on from 5.
M3DSkinDefinition& M3DSkinDefinition::operator=(const M3DSkinDefinition& o) {
    if (this == &o) return *this;
    textures = o.textures;
    names = o.names;
    if (currentFrame >= textures.size()) currentFrame = 0;
    return *this;
}

M3DSkinDefinition::~M3DSkinDefinition() = default;

// Drops the old frames entirely. Each new one starts at -1, meaning no texture, until it is set.
void M3DSkinDefinition::SetFrameCount(uint32_t n) {
    textures.assign(n, -1);
    names.assign(n, std::string());
    currentFrame = 0;
}

// The names may be fewer than the frames, as after a copy, so they are brought to the same length
// before one is stored.
void M3DSkinDefinition::SetFrameName(uint32_t i, const char* name) {
    ASSERT(i < textures.size());
    names.resize(textures.size());
    names[i] = name ? name : "";
}

void M3DSkinDefinition::SetFrameTexture(uint32_t position, int texture) {
    const uint32_t index_count = GetFrameCount();
    ASSERT(position < index_count);
    textures[position] = texture;
}

int M3DSkinDefinition::GetFrameTexture(uint32_t i) const {
    const uint32_t index_count = GetFrameCount();
    ASSERT(i < index_count);
    return textures[i];
}

// Late calls do not catch up. With 100 ms per frame and the last switch at 1000, a call at 1350
// moves on one frame and restarts the clock at 1350. The unsigned subtraction stays right when the
// millisecond counter wraps to zero. A single frame leaves the clock alone.
int M3DSkinDefinition::GetCurrentTexture() {
    if (textures.empty()) return -1;
    if (textures.size() == 1) return textures[0];
    const uint32_t now = plat::TimeGetTime();
    if (now - lastSwitch >= timePerFrame) {
        if (++currentFrame >= textures.size()) currentFrame = 0;
        lastSwitch = now;
    }
    return textures[currentFrame];
}

namespace {
// The texture of a name, or the fallback (traced); -1 when neither is there.
int FindFrameTexture(const std::string& name) {
    M3DModelResource* store = ModelResource();
    if (!store) return -1;
    int ind = store->FindTexture(name.c_str());
    if (ind != -1) return ind;
    ind = store->FindTexture(M3DSkinDefinition::FALLBACK_TEXTURE);
    if (ind != -1) {
        Trace(TRACE_RENDERER, "Texture not found: %s.  Using ASS0101.bmp\n", name.c_str());
        return ind;
    }
    char text[512];
    std::snprintf(text, sizeof text, "%s : %s", name.c_str(), "Texture Not Found!");
    Trace(TRACE_RENDERER, "%s\n", text);
    return -1;
}
} // namespace

// A false return can leave the definition partly filled; M3DSkinRecord::Read then drops all
// definitions of the record.
bool M3DSkinDefinition::Read(ifpstream& is, ReadBudget& budget) {
    uint32_t count = 0, time = 0;
    if (!budget.Take(8) || !(is >> count >> time)) return false;
    // Each frame's name takes at least its zero byte.
    if (!budget.Allows(count, 1)) return false;
    timePerFrame = time;
    // The vectors are sized only after the count has been checked against the bytes left, so a
    // wrong count cannot cause a huge allocation.
    SetFrameCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        // The extra byte pays for the zero that ends the name: a name of 8 characters takes 9 from
        // the budget.
        if (!ReadString(is, name, MAX_NAME) || !budget.Take(name.size() + 1)) return false;
        // The name serves for this lookup and is not stored in names.
        const int ind = FindFrameTexture(name);
        if (ind < 0) return false;
        textures[i] = ind;
    }
    return true;
}

// Keeps the order Read expects: frame count, time per frame, then one name per frame.
bool M3DSkinDefinition::Write(ofpstream& os) const {
    os << GetFrameCount() << timePerFrame;
    for (uint32_t i = 0; i < GetFrameCount(); ++i) os << (i < names.size() ? names[i].c_str() : "");
    return bool(os);
}

// Parsed word by word, so white space must separate each label from its value and a name cannot
// contain any. Unlike the binary form, a missing texture has no fallback here and fails the read.
bool M3DSkinDefinition::ReadText(std::istream& is) {
    std::string word;
    uint32_t count = 0, time = 0;
    if (!(is >> word) || word != "TotalSkins=" || !(is >> count)) return false;
    if (!(is >> word) || word != "TimePerFrame=" || !(is >> time)) return false;
    // The text form has no byte budget, so a fixed limit of 65536 frames bounds the allocation.
    if (count > (1u << 16)) return false;
    timePerFrame = time;
    SetFrameCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        int number = 0;
        std::string name;
        // Only the first five letters of the label are checked, and the number is read past
        // unused. The order of the lines sets the frame position and the name decides the texture.
        if (!(is >> word) || word.substr(0, 5) != "frame" || !(is >> number >> name)) return false;
        if (name.size() > MAX_NAME) return false;
        M3DModelResource* store = ModelResource();
        const int ind = store ? store->FindTexture(name.c_str()) : -1;
        if (ind < 0) return false;
        textures[i] = ind;
        names[i] = name;
    }
    return true;
}

// Writes lines such as "frame0= 7 abc.bmp". The space after each "=" is needed, because ReadText
// compares whole words.
void M3DSkinDefinition::WriteText(std::ostream& os) const {
    os << "TotalSkins= " << GetFrameCount() << '\n' << "TimePerFrame= " << timePerFrame << '\n';
    for (uint32_t k = 0; k < GetFrameCount(); ++k)
        os << "frame" << k << "= " << textures[k] << " " << (k < names.size() ? names[k] : "") << " \n";
}

// ---- records ----

M3DSkinRecord::M3DSkinRecord(const M3DSkinRecord& o) {
    // A deep copy: each definition is duplicated, and an empty slot stays empty.
    for (auto& d : o.definitions) definitions.emplace_back(d ? new M3DSkinDefinition(*d) : nullptr);
}

M3DSkinRecord::~M3DSkinRecord() = default;

// The slots start as null, so GetDefinition can answer null until SetDefinition or Read fills
// them.
void M3DSkinRecord::SetDefinitionCount(uint32_t n) {
    definitions.clear();
    definitions.resize(n);
}

M3DSkinDefinition* M3DSkinRecord::GetDefinition(uint32_t index) const {
    const uint32_t definitions_count = GetDefinitionCount();
    ASSERT(index < definitions_count);
    return definitions[index].get();
}

// The record takes ownership of the definition and frees the one it held in that slot.
void M3DSkinRecord::SetDefinition(uint32_t index, M3DSkinDefinition* d) {
    const uint32_t definitions_count = GetDefinitionCount();
    ASSERT(index < definitions_count);
    definitions[index].reset(d);
}

bool M3DSkinRecord::Read(ifpstream& is, unsigned size) {
    ReadBudget budget(size);
    uint32_t count = 0;
    // A definition takes at least 8 bytes, its count and its time. A resource of 100 bytes has 96
    // left after this count, so more than 12 definitions are refused before any slot is made.
    bool ok = budget.Take(4) && (is >> count) && budget.Allows(count, 8);
    if (ok) {
        SetDefinitionCount(count);
        for (uint32_t i = 0; i < count && ok; ++i) {
            definitions[i].reset(new M3DSkinDefinition);
            ok = definitions[i]->Read(is, budget);
        }
    }
    if (!ok) {
        // Definitions held before the call are dropped too, even when the count itself was
        // refused.
        definitions.clear();
        Trace(TRACE_RENDERER, "Skin record refused\n");
    }
    return ok;
}

// An empty slot makes this fail after the count, and perhaps some definitions, have already gone
// to the stream.
bool M3DSkinRecord::Write(ofpstream& os) const {
    os << GetDefinitionCount();
    for (auto& d : definitions)
        if (!d || !d->Write(os)) return false;
    return bool(os);
}

// The caller must make sure the resource exists, as LoadSkins does. Blocks until the read is over.
bool M3DSkinRecord::Load(const char* name) {
    AsyncIO* io = AsyncIO::TheAsyncIO();
    ASSERT(io);
    const int index = io->FindIndex(BIN_SKIN_RES, name);
    ASSERT(index != -1);
    // The read keeps a plain pointer to this record, so the record must outlive it; waiting below
    // makes sure of that.
    M3DSkinRecordRead read(uint32_t(index), this);
    read.Request();
    if (!read.IsDone()) read.WaitUntilDone();
    const bool ok = !read.HasFailed();
    read.SetDestroying();
    return ok;
}

// ---- reads ----

M3DSkinListRead::M3DSkinListRead(uint32_t index) : AsyncRead(SKIN_LIST_RES, int(index)) {}

// Either fills the list completely or leaves it empty; a bad name discards those read before it.
bool M3DSkinListRead::ParseList(ifpstream& is, unsigned size, std::vector<std::string>& out) {
    ReadBudget budget(size);
    out.clear();
    uint32_t count = 0;
    if (!budget.Take(4) || !(is >> count) || !budget.Allows(count, 1)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        if (!ReadString(is, name, MAX_NAME) || !budget.Take(name.size() + 1)) {
            out.clear();
            return false;
        }
        out.push_back(std::move(name));
    }
    return true;
}

bool M3DSkinListRead::Read(std::istream& is, unsigned size) {
    // The cast is unchecked, so the stream handed in must be an ifpstream.
    if (ParseList(static_cast<ifpstream&>(is), size, names)) return true;
    Trace(TRACE_RENDERER, "Skin list refused\n");
    return false;
}

M3DSkinRecordRead::M3DSkinRecordRead(uint32_t index, M3DSkinRecord* r) : AsyncRead(BIN_SKIN_RES, int(index)), record(r) {}

M3DSkinRecordRead::~M3DSkinRecordRead() { record = nullptr; }

bool M3DSkinRecordRead::Read(std::istream& is, unsigned size) {
    ASSERT(record);
    return record->Read(static_cast<ifpstream&>(is), size);
}

// Matches what ParseList reads: the count as 32 bits, then the names. Passing c_str() ends a name
// at its first zero byte.
bool WriteSkinList(ofpstream& os, const std::vector<std::string>& names) {
    os << uint32_t(names.size());
    for (auto& n : names) os << n.c_str();
    return bool(os);
}

/*
 * Picks the sound managers the program runs with and turns the positional manager's saved state
 * into bytes and back. The 2D manager is one owned global, replaced by destroying the old one
 * first, while a 3D manager is handed to the caller; both kinds fall back to a null version when
 * the setting is off or no real one can be made. A saved section opens with a marker, so a reader
 * can tell whether sound was saved before reading or skipping it. Write and Read must agree on
 * order, sizes and offsets, and Read checks what it loads, throwing DataBufferError to refuse it.
 */
#include "sound/SfxManager.h"

#include <cstring>
#include <set>
#include <string>

#include "foundation/DataBuffer.h"

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "sound/Sfx3DManager.h"

namespace {
Sfx2DManager* theSfx2DManager = nullptr;
// Both makers are null by constant initialisation, before any dynamic initialiser runs, so a maker
// registered from another file's static initialiser is not overwritten.
Sfx2DManager::Maker real2DMaker = nullptr;
Sfx3DManager::Maker real3DMaker = nullptr;
// Shared by every positional manager of the program's life.
uint16_t sndIdCounter = 0;
} // namespace

void Sfx2DManager::Create() {
    // The old manager goes before the maker runs, so GetSfx2DManager gives null while the new one
    // is being made.
    Destroy();
    Sfx2DManager* manager = nullptr;
    if (TheApplicationSettings().GetSfx2DManager() && real2DMaker)
        manager = real2DMaker();
    // The maker may answer null even with the setting on, so the fallback depends on its result
    // and not on the setting alone.
    theSfx2DManager = manager ? manager : new Sfx2DManagerNull;
}

void Sfx2DManager::Destroy() {
    delete theSfx2DManager;
    theSfx2DManager = nullptr;
}

// Ownership passes here, and the next Destroy deletes the manager. It must not be the one already
// installed, since that is deleted first; null leaves no manager.
void Sfx2DManager::Adopt(Sfx2DManager* manager) {
    Destroy();
    theSfx2DManager = manager;
}

void Sfx2DManager::SetRealMaker(Maker maker) { real2DMaker = maker; }

Sfx2DManager* GetSfx2DManager() { return theSfx2DManager; }

Sfx2DManager& TheSfx2DManager() {
    ASSERT(0 != theSfx2DManager);
    return *theSfx2DManager;
}

void SndID::Next() {
    // The counter moves before it is copied, so from its starting 0 the first handle given is 1,
    // not the null handle 0.
    sndIdCounter += 1;
    value_ = sndIdCounter;
}

uint16_t SndID::Counter() { return sndIdCounter; }
void SndID::SetCounter(uint16_t value) { sndIdCounter = value; }

// The caller owns the result, which is not stored here. With bLocal false it is a null manager
// whatever the setting says.
Sfx3DManager* Sfx3DManager::Create(bool bLocal) {
    Sfx3DManager* manager = nullptr;
    if (TheApplicationSettings().GetSfx3DManager() && bLocal && real3DMaker)
        manager = real3DMaker();
    return manager ? manager : new Sfx3DManagerNull;
}

void Sfx3DManager::SetRealMaker(Maker maker) { real3DMaker = maker; }

bool Sfx3DManager::SkipSavedSection(DataBuffer* buffer) {
    if (!HasSavedSection(buffer))
        return false;
    // The section's length depends on the counts inside it, so the way past it is to read it all
    // into a state that is thrown away. Read's checks apply here too: a damaged section throws
    // instead of being skipped.
    Sfx3DSavedState dropped;
    dropped.Read(buffer);
    return true;
}

bool Sfx3DManager::HasSavedSection(DataBuffer* buffer) {
    ASSERT(0 != buffer);
    if (buffer->IsReadDone())
        return false;
    try {
        // The marker is only peeked at, because Sfx3DSavedState::Read consumes it itself.
        return buffer->Peek<uint32_t>() == SAVED_SECTION_MARKER;
    } catch (const DataBufferError&) {
        // The next item is no 4-byte item: a record written without sound.
        return false;
    }
}

namespace {

void Refuse(const std::string& what) { throw DataBufferError("saved sound state refused: " + what); }

unsigned BytesLeft(DataBuffer* buffer) { return buffer->StoredDataSize() - buffer->DataRead(); }

// A count read from the stream, of items of at least `itemBytes` bytes each.
uint32_t ReadCount(DataBuffer* buffer, unsigned itemBytes, const char* what) {
    uint32_t n = 0;
    buffer->Read(n);
    // The product is taken in 64 bits: a count of 2147483648 two-byte items would wrap to 0 in 32
    // bits and pass. Checking here, before the callers size their vectors, keeps a damaged count
    // from asking for huge storage.
    if (uint64_t(n) * itemBytes > BytesLeft(buffer))
        Refuse(std::string(what) + " count " + std::to_string(n) + " is more than the record holds");
    return n;
}

void WriteChar(DataBuffer* buffer, bool value) { buffer->WriteChar(value ? 1 : 0, 1); }

bool ReadFlag(DataBuffer* buffer) {
    char c = 0;
    buffer->Read(c);
    return c != 0;
}

// The value's type sets how many bytes are copied, so Put and Get must use the same type at the
// same offset. Copying by memcpy also frees the offsets from alignment needs.
template <class T>
void Put(uint8_t* image, unsigned offset, const T& value) {
    std::memcpy(image + offset, &value, sizeof value);
}

template <class T>
void Get(const uint8_t* image, unsigned offset, T& value) {
    std::memcpy(&value, image + offset, sizeof value);
}

void PutVector(uint8_t* image, unsigned offset, const Vector3d<double>& v) {
    const double xyz[3] = {v.x, v.y, v.z};
    std::memcpy(image + offset, xyz, sizeof xyz);
}

Vector3d<double> GetVector(const uint8_t* image, unsigned offset) {
    double xyz[3];
    std::memcpy(xyz, image + offset, sizeof xyz);
    return Vector3d<double>(xyz[0], xyz[1], xyz[2]);
}

void WriteMatrix(DataBuffer* buffer, const Sfx3DSavedState::Matrix& m) {
    // Zeroed first, so any bytes between the flags and the rows at 8 are written as zeros, not as
    // stray stack contents.
    uint8_t image[Sfx3DSavedState::MATRIX_IMAGE_SIZE] = {};
    Put(image, 0, m.flags);
    std::memcpy(image + 8, m.rows, sizeof m.rows);
    buffer->WriteData(image, sizeof image);
}

Sfx3DSavedState::Matrix ReadMatrix(DataBuffer* buffer) {
    Sfx3DSavedState::Matrix m;
    const auto* image = static_cast<const uint8_t*>(buffer->ReadData(Sfx3DSavedState::MATRIX_IMAGE_SIZE));
    Get(image, 0, m.flags);
    std::memcpy(m.rows, image + 8, sizeof m.rows);
    return m;
}

} // namespace

void Sfx3DSavedState::Write(DataBuffer* buffer) const {
    ASSERT(0 != buffer);
    // The marker must come first, as HasSavedSection looks at nothing else.
    buffer->Write(Sfx3DManager::SAVED_SECTION_MARKER, 4);
    buffer->Write(clock, 4);
    buffer->Write(uint32_t(sounds.size()), 4);
    for (const Sound& s : sounds) {
        uint8_t image[SOUND_IMAGE_SIZE] = {};
        Put(image, 0, s.idSound);
        Put(image, 4, s.idSoundType);
        Put(image, 8, s.idWav);
        Put(image, 12, s.idSpaceRegion);
        Put(image, 16, s.idAttachedObject);
        PutVector(image, 24, s.vecPosition);
        // A vector is three doubles, 24 bytes: the position fills bytes 24 to 47, the velocity 48
        // to 71, and the next field starts at 72.
        PutVector(image, 48, s.vecVelocity);
        Put(image, 72, s.mRelativeDist);
        Put(image, 76, s.tmStart);
        Put(image, 80, s.pctEst3dVolume);
        Put(image, 84, s.nFreq);
        image[88] = s.bLoop ? 1 : 0;
        buffer->WriteData(image, sizeof image);
    }
    buffer->Write(uint32_t(buckets.size()), 4);
    for (const Bucket& b : buckets) {
        // Only the low 16 bits of a key are kept, here and in Read: 0x12345 is stored as 0x2345.
        buffer->Write(b.key & 0xFFFFu, 4);
        buffer->Write(uint32_t(b.handles.size()), 4);
        for (uint16_t h : b.handles)
            buffer->WriteData(&h, 2);
    }
    buffer->Write(uint32_t(forgotten.size()), 4);
    for (uint16_t h : forgotten)
        buffer->WriteData(&h, 2);
    // No count is written for the slots, so a change to the table's dimensions changes the format.
    for (const auto& type : slots)
        for (const Slot& slot : type) {
            const uint16_t pair[2] = {slot.idWav, slot.idSound};
            buffer->WriteData(pair, sizeof pair);
        }
    WriteChar(buffer, muted);
    WriteChar(buffer, paused);
    buffer->Write(tmPause, 4);
    buffer->Write(listenerObject, 4);
    buffer->Write(listenerRegion, 4);
    uint8_t position[24];
    PutVector(position, 0, listenerPosition);
    buffer->WriteData(position, sizeof position);
    WriteMatrix(buffer, listener);
    WriteMatrix(buffer, listenerInverse);
    buffer->Write(volume, 4);
    WriteChar(buffer, use3D);
    buffer->Write(maxAudible, 4);
}

// Fields are replaced as they are read, so a refusal midway leaves this state partly filled; a
// caller must not use it after a throw.
void Sfx3DSavedState::Read(DataBuffer* buffer) {
    ASSERT(0 != buffer);
    uint32_t marker = 0;
    buffer->Read(marker);
    if (marker != Sfx3DManager::SAVED_SECTION_MARKER)
        Refuse("no sound section marker");
    buffer->Read(clock);
    const uint32_t n = ReadCount(buffer, SOUND_IMAGE_SIZE, "sound");
    sounds.assign(n, Sound());
    std::set<uint16_t> handles;
    for (Sound& s : sounds) {
        const auto* image = static_cast<const uint8_t*>(buffer->ReadData(SOUND_IMAGE_SIZE));
        Get(image, 0, s.idSound);
        Get(image, 4, s.idSoundType);
        Get(image, 8, s.idWav);
        Get(image, 12, s.idSpaceRegion);
        Get(image, 16, s.idAttachedObject);
        s.vecPosition = GetVector(image, 24);
        s.vecVelocity = GetVector(image, 48);
        Get(image, 72, s.mRelativeDist);
        Get(image, 76, s.tmStart);
        Get(image, 80, s.pctEst3dVolume);
        Get(image, 84, s.nFreq);
        s.bLoop = image[88] != 0;
        // insert reports false for a handle already seen, so handles 5, 7, 5 are refused at the
        // third sound.
        if (s.idSound == 0 || !handles.insert(s.idSound).second)
            Refuse("sound handle " + std::to_string(s.idSound) + " is null or twice");
        if (s.idSoundType < 0 || s.idSoundType >= NUMBER_OF_SOUND_ENUMS)
            Refuse("sound type " + std::to_string(s.idSoundType));
        if (s.idSpaceRegion < 0 || s.idSpaceRegion >= REGIONS)
            Refuse("sound region " + std::to_string(s.idSpaceRegion));
        // Both ends are allowed: 50 and 200 pass, 49 and 201 are refused.
        if (s.nFreq < 50 || s.nFreq > 200)
            Refuse("pitch " + std::to_string(s.nFreq));
        if (s.pctEst3dVolume < 0 || s.pctEst3dVolume > 100)
            Refuse("loudness " + std::to_string(s.pctEst3dVolume));
    }
    // An empty bucket still takes 8 bytes, 4 for its key and 4 for its handle count, which makes 8
    // the least size per item.
    const uint32_t b = ReadCount(buffer, 8, "bucket");
    buckets.assign(b, Bucket());
    for (Bucket& bucket : buckets) {
        buffer->Read(bucket.key);
        bucket.key &= 0xFFFFu;
        const uint32_t h = ReadCount(buffer, 2, "bucket handle");
        bucket.handles.resize(h);
        for (uint16_t& handle : bucket.handles) {
            buffer->Read(handle);
            if (handle == 0)
                Refuse("a null handle in a bucket");
        }
    }
    const uint32_t f = ReadCount(buffer, 2, "forgotten sound");
    forgotten.resize(f);
    for (uint16_t& handle : forgotten) {
        buffer->Read(handle);
        if (handle == 0)
            Refuse("a null forgotten handle");
    }
    for (auto& type : slots)
        for (Slot& slot : type) {
            uint16_t pair[2];
            std::memcpy(pair, buffer->ReadData(sizeof pair), sizeof pair);
            slot.idWav = pair[0];
            slot.idSound = pair[1];
        }
    muted = ReadFlag(buffer);
    paused = ReadFlag(buffer);
    buffer->Read(tmPause);
    buffer->Read(listenerObject);
    buffer->Read(listenerRegion);
    // Unlike a sound's region, the listener's may also be -1.
    if (listenerRegion < -1 || listenerRegion >= REGIONS)
        Refuse("listener region " + std::to_string(listenerRegion));
    listenerPosition = GetVector(static_cast<const uint8_t*>(buffer->ReadData(24)), 0);
    listener = ReadMatrix(buffer);
    listenerInverse = ReadMatrix(buffer);
    buffer->Read(volume);
    if (volume < 0 || volume > 100)
        Refuse("volume " + std::to_string(volume));
    use3D = ReadFlag(buffer);
    // A limit out of range is replaced, not refused: -1 and VOICES_PER_TYPE + 1 both become
    // VOICES_PER_TYPE, while 0 is kept.
    buffer->Read(maxAudible);
    // The choice of heard sounds holds 100.
    if (maxAudible < 0 || maxAudible > VOICES_PER_TYPE)
        maxAudible = VOICES_PER_TYPE;
}

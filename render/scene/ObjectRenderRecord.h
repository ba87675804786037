#pragma once
// The renderer's reading of one component's frame record: the bytes the
// simulation writes for a thing and for each of its components, in pre-order
// (a component, its children, then its next sibling). The record is read in
// place, field by field at its offsets (it is not aligned in the packet); the
// view never reads past the bytes it was given.
#include <cstdint>
#include <cstring>

#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"

class ObjectRenderRecord {
public:
    // Byte offsets, as the simulation lays the record out.
    static constexpr unsigned OFFSET_ID = 0;
    static constexpr unsigned OFFSET_TRANSFORM = 8; // four rows of three doubles
    static constexpr unsigned OFFSET_TYPE = 0x70;
    static constexpr unsigned OFFSET_HAS_NEXT_SIBLING = 0x74;
    static constexpr unsigned OFFSET_HAS_CHILDREN = 0x75;
    static constexpr unsigned OFFSET_SUB_TYPE = 0x98; // the low byte of the word
    static constexpr unsigned OFFSET_LINEAR_VELOCITY = 0xA8;
    static constexpr unsigned OFFSET_LINEAR_ACCELERATION = 0xC0;
    static constexpr unsigned OFFSET_ANGULAR_VELOCITY = 0xD8;
    static constexpr unsigned OFFSET_ANGULAR_ACCELERATION = 0xF0;
    static constexpr unsigned OFFSET_BASE_SCALE = 0x108;
    static constexpr unsigned OFFSET_SCALE_RATE = 0x110;
    static constexpr unsigned OFFSET_HIDDEN = 0x118;
    static constexpr unsigned OFFSET_SKIN = 0x11C;
    static constexpr unsigned OFFSET_FLAGS = 0x120;
    static constexpr unsigned OFFSET_ANIMATION_FRAME = 0x124;
    static constexpr unsigned OFFSET_HAS_SPECTRUM = 0x128;
    static constexpr unsigned OFFSET_SPECTRUM = 0x12A;
    static constexpr unsigned SPECTRUM_SIZE = 0x16C - 0x12A;
    static constexpr unsigned OFFSET_RENDER_TYPE = 0x16C;
    static constexpr unsigned OFFSET_EXTRA_WORD = 0x170;
    static constexpr unsigned SIZE = 368;
    static constexpr unsigned LONG_SIZE = 376; // fall-apart chunks and fires
    // The kind word written before each record.
    static constexpr uint32_t KIND_FALLAPART = 1;
    static constexpr uint32_t KIND_FIRE = 2;
    static unsigned SizeOfKind(uint32_t kind) { return kind == KIND_FALLAPART || kind == KIND_FIRE ? LONG_SIZE : SIZE; }

    // Render-component types.
    static constexpr int FALLAPART_RENDERCOMPONENT_TYPE = 1;
    static constexpr int FIRE_RENDERCOMPONENT_TYPE = 2;

    // Bits of the flags word.
    static constexpr uint32_t FLAG_STATE_5 = 0x1;
    static constexpr uint32_t FLAG_SELECTED = 0x2;
    static constexpr uint32_t FLAG_STATE_6 = 0x4;
    static constexpr uint32_t FLAG_MANUAL_ANIMATION = 0x80;

    ObjectRenderRecord() = default;
    // `size` is the record's length (368 or 376).
    ObjectRenderRecord(const void* bytes, unsigned size) : bytes(static_cast<const unsigned char*>(bytes)), size(size) {}

    bool IsValid() const { return bytes && size >= SIZE; }
    unsigned GetSize() const { return size; }
    const unsigned char* Bytes() const { return bytes; }

    uint32_t GetId() const { return Get<uint32_t>(OFFSET_ID); }
    QevDoubleMatrix GetTransform() const;
    int32_t GetExactType() const { return Get<int32_t>(OFFSET_TYPE); }
    bool HasNextSibling() const { return Get<uint8_t>(OFFSET_HAS_NEXT_SIBLING) != 0; }
    bool HasChildren() const { return Get<uint8_t>(OFFSET_HAS_CHILDREN) != 0; }
    uint8_t GetSubType() const { return Get<uint8_t>(OFFSET_SUB_TYPE); }
    // The whole word at the sub-type's place: a vortex's count of ships sent
    // into it, a jump gate's state.
    int32_t GetLinkedWord() const { return Get<int32_t>(OFFSET_SUB_TYPE); }
    Vector3d<double> GetLinearVelocity() const { return GetVector(OFFSET_LINEAR_VELOCITY); }
    Vector3d<double> GetLinearAcceleration() const { return GetVector(OFFSET_LINEAR_ACCELERATION); }
    Vector3d<double> GetAngularVelocity() const { return GetVector(OFFSET_ANGULAR_VELOCITY); }
    Vector3d<double> GetAngularAcceleration() const { return GetVector(OFFSET_ANGULAR_ACCELERATION); }
    double GetBaseScale() const { return Get<double>(OFFSET_BASE_SCALE); }
    double GetScaleRate() const { return Get<double>(OFFSET_SCALE_RATE); }
    bool IsHidden() const { return Get<uint8_t>(OFFSET_HIDDEN) != 0; }
    uint32_t GetSkin() const { return Get<uint32_t>(OFFSET_SKIN); }
    uint32_t GetFlags() const { return Get<uint32_t>(OFFSET_FLAGS); }
    int32_t GetAnimationFrame() const { return Get<int32_t>(OFFSET_ANIMATION_FRAME); }
    bool HasSpectrum() const { return Get<uint8_t>(OFFSET_HAS_SPECTRUM) != 0; }
    const unsigned char* GetSpectrum() const { return bytes + OFFSET_SPECTRUM; }
    // The render-component type (the record's GetType).
    int32_t GetType() const { return Get<int32_t>(OFFSET_RENDER_TYPE); }
    // The word behind the type in the long form: a chunk's entry in its
    // owner's chunk table; for a fire its table flag byte.
    uint32_t GetExtraWord() const { return size >= LONG_SIZE ? Get<uint32_t>(OFFSET_EXTRA_WORD) : 0; }
    // A fire's table offset in the fire database (after the flag word).
    uint32_t GetFireTableOffset() const { return size >= LONG_SIZE ? Get<uint32_t>(OFFSET_EXTRA_WORD + 4) : 0; }

    template <class T>
    T Get(unsigned offset) const {
        T value{};
        if (bytes && offset + sizeof(T) <= size) std::memcpy(&value, bytes + offset, sizeof(T));
        return value;
    }

private:
    Vector3d<double> GetVector(unsigned offset) const {
        return {Get<double>(offset), Get<double>(offset + 8), Get<double>(offset + 16)};
    }

    const unsigned char* bytes = nullptr;
    unsigned size = 0;
};

// Writes records by hand (tests, tools and stand-ins): every field the
// renderer reads, at its offset.
class ObjectRenderRecordWriter {
public:
    explicit ObjectRenderRecordWriter(unsigned size = ObjectRenderRecord::SIZE) : size(size) {
        std::memset(bytes, 0, sizeof bytes);
        SetBaseScale(1.0);
    }
    template <class T>
    ObjectRenderRecordWriter& Set(unsigned offset, T value) {
        std::memcpy(bytes + offset, &value, sizeof(T));
        return *this;
    }
    ObjectRenderRecordWriter& SetId(uint32_t id) { return Set(ObjectRenderRecord::OFFSET_ID, id); }
    ObjectRenderRecordWriter& SetExactType(int32_t t) { return Set(ObjectRenderRecord::OFFSET_TYPE, t); }
    ObjectRenderRecordWriter& SetTransform(const QevDoubleMatrix& m);
    ObjectRenderRecordWriter& SetHasNextSibling(bool b) { return Set(ObjectRenderRecord::OFFSET_HAS_NEXT_SIBLING, uint8_t(b)); }
    ObjectRenderRecordWriter& SetHasChildren(bool b) { return Set(ObjectRenderRecord::OFFSET_HAS_CHILDREN, uint8_t(b)); }
    ObjectRenderRecordWriter& SetLinearVelocity(const Vector3d<double>& v) { return SetVector(ObjectRenderRecord::OFFSET_LINEAR_VELOCITY, v); }
    ObjectRenderRecordWriter& SetBaseScale(double s) { return Set(ObjectRenderRecord::OFFSET_BASE_SCALE, s); }
    ObjectRenderRecordWriter& SetLinkedWord(int32_t w) { return Set(ObjectRenderRecord::OFFSET_SUB_TYPE, w); }
    ObjectRenderRecordWriter& SetHidden(bool b) { return Set(ObjectRenderRecord::OFFSET_HIDDEN, uint8_t(b)); }
    ObjectRenderRecordWriter& SetSkin(uint32_t s) { return Set(ObjectRenderRecord::OFFSET_SKIN, s); }
    ObjectRenderRecordWriter& SetFlags(uint32_t f) { return Set(ObjectRenderRecord::OFFSET_FLAGS, f); }
    ObjectRenderRecordWriter& SetType(int32_t t) { return Set(ObjectRenderRecord::OFFSET_RENDER_TYPE, t); }
    ObjectRenderRecordWriter& SetVector(unsigned offset, const Vector3d<double>& v) {
        Set(offset, v.x);
        Set(offset + 8, v.y);
        return Set(offset + 16, v.z);
    }
    // The kind word that goes before the record.
    uint32_t GetKind() const;
    ObjectRenderRecord View() const { return ObjectRenderRecord(bytes, size); }
    const unsigned char* Bytes() const { return bytes; }
    unsigned GetSize() const { return size; }

private:
    unsigned char bytes[ObjectRenderRecord::LONG_SIZE];
    unsigned size;
};

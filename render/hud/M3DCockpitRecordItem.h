#pragma once
// One flat, right-angled panel of a cockpit model: the plane of a model's
// first triangle with the panel's number, as the cockpit's record files hold
// it (120 bytes: tag, number, the plane's two lengths and its frame).
#include <cstdint>
#include <optional>

#include "foundation/Geometry.h"

class M3DMaterialBlock;
class ifpstream;
class ofpstream;

class M3DCockpitRecordItem : public TrianglePlane {
public:
    static constexpr size_t STREAM_SIZE = 120;

    M3DCockpitRecordItem() = default;
    M3DCockpitRecordItem(const Vector3d<double>& a, const Vector3d<double>& b, const Vector3d<double>& c, int tag,
                         unsigned number);
    M3DCockpitRecordItem(const TrianglePlane& plane, int tag_, unsigned number_)
        : TrianglePlane(plane), tag(tag_), number(number_) {}

    // The panel of a block's first triangle, numbered by the name's third
    // character; nothing when the block's mesh keeps fewer than three
    // vertices (a loaded device mesh no longer holds them) or the name is
    // shorter than three characters.
    static std::optional<M3DCockpitRecordItem> FromBlock(const M3DMaterialBlock& block, const char* name);

    int GetTag() const { return tag; }
    unsigned GetNumber() const { return number; }

    friend ofpstream& operator<<(ofpstream& os, const M3DCockpitRecordItem& item);
    friend ifpstream& operator>>(ifpstream& is, M3DCockpitRecordItem& item);

private:
    int tag = 0;
    unsigned number = 0;
};

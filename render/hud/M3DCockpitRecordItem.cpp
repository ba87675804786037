/*
 * Turns the first triangle of a model block's mesh into a numbered panel, and streams such panels
 * as a tag, a number and the plane, in that order both ways.
 */
#include "render/hud/M3DCockpitRecordItem.h"

#include <cstring>

#include "foundation/FpStream.h"
#include "render/model/M3DAbstractMesh.h"
#include "render/model/M3DModel.h"

M3DCockpitRecordItem::M3DCockpitRecordItem(const Vector3d<double>& a, const Vector3d<double>& b,
                                           const Vector3d<double>& c, int tag_, unsigned number_)
    : TrianglePlane(a, b, c), tag(tag_), number(number_) {}

std::optional<M3DCockpitRecordItem> M3DCockpitRecordItem::FromBlock(const M3DMaterialBlock& block,
                                                                    const char* name) {
    const M3DAbstractMesh* mesh = block.GetMesh();
    if (!mesh || !mesh->GetVertices() || mesh->GetVertexCount() < 3) return std::nullopt;
    // Only the third character counts: "ab7" and "ab75" both give 7, while a space there (32 - 48
    // = -16) wraps round to 4294967280.
    if (!name || std::strlen(name) < 3) return std::nullopt;
    const M3DVertex* v = mesh->GetVertices();
    auto at = [v](int i) { return Vector3d<double>(v[i].x, v[i].y, v[i].z); };
    // A character that is not a digit still gives its distance from '0', unsigned.
    const unsigned number = unsigned(int(name[2]) - int('0'));
    return M3DCockpitRecordItem(at(0), at(1), at(2), 0, number);
}

ofpstream& operator<<(ofpstream& os, const M3DCockpitRecordItem& item) {
    os << item.tag << item.number << static_cast<const TrianglePlane&>(item);
    return os;
}

ifpstream& operator>>(ifpstream& is, M3DCockpitRecordItem& item) {
    // Tag and number wait in locals and reach the item only if the stream is still good after the
    // plane, so a failed read keeps the item's old pair.
    int tag = 0;
    unsigned number = 0;
    is >> tag >> number;
    is >> static_cast<TrianglePlane&>(item);
    if (is) {
        item.tag = tag;
        item.number = number;
    }
    return is;
}

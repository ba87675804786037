/*
 * Packs and unpacks a record's transform as four consecutive rows of three doubles, and derives
 * the writer's kind word from its size and type.
 */
#include "render/scene/ObjectRenderRecord.h"

QevDoubleMatrix ObjectRenderRecord::GetTransform() const {
    QevDoubleMatrix m;
    for (int row = 0; row < 4; ++row) m.Row(row) = GetVector(OFFSET_TRANSFORM + 24 * row);
    return m;
}

ObjectRenderRecordWriter& ObjectRenderRecordWriter::SetTransform(const QevDoubleMatrix& m) {
    for (int row = 0; row < 4; ++row) SetVector(ObjectRenderRecord::OFFSET_TRANSFORM + 24 * row, m.Row(row));
    return *this;
}

// The size decides first: a short record is kind 0 whatever its type, and a long one that is not a
// fire counts as a fall-apart chunk.
uint32_t ObjectRenderRecordWriter::GetKind() const {
    if (size < ObjectRenderRecord::LONG_SIZE) return 0;
    return View().GetType() == ObjectRenderRecord::FIRE_RENDERCOMPONENT_TYPE ? ObjectRenderRecord::KIND_FIRE
                                                                             : ObjectRenderRecord::KIND_FALLAPART;
}

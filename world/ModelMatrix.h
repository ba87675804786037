#pragma once
// The placement of one collision model relative to another, narrowed to
// single precision at the model call: the three rotation rows and the
// translation row of a transform, in that order.
#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"

struct ModelMatrix {
    ModelMatrix() = default;
    explicit ModelMatrix(const QevDoubleMatrix& m) : rows{Vector3d<float>(m[0]), Vector3d<float>(m[1]),
                                                          Vector3d<float>(m[2]), Vector3d<float>(m[3])} {}

    Vector3d<float> rows[4];
};

#pragma once
// The separating-axis test of two oriented boxes: box A centred at the
// origin along its own axes, box B at t with its axes given as the rows of
// rotation (in A's frame). Fifteen axes are tried (A's three, B's three,
// then the nine cross products, A's axis outer); the boxes are apart when an
// axis separates them strictly, so touching boxes overlap.
#include "foundation/Vector3d.h"

bool OrientedBoxesOverlap(const Vector3d<double>& halfA, const Vector3d<double>& halfB,
                          const Vector3d<double> (&rotation)[3], const Vector3d<double>& t);

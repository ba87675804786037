/*
 * Keeps the current projector in one file-local pointer, set on construction and cleared on
 * destruction, so both accessors follow that object's lifetime.
 */
#include "render/projectors/Projector3D.h"

#include "foundation/Assert.h"
#include "foundation/Trace.h"

namespace {
Projector3D* projector3D = nullptr;
}

Projector3D::Projector3D() {
    Dump("Projector3D()\n");
    projector3D = this;
}

Projector3D::~Projector3D() {
    Dump("~Projector3D()\n");
    projector3D = nullptr;
}

bool HasProjector3D() { return projector3D != nullptr; }

Projector3D* TheProjector3D() {
    ASSERT(projector3D);
    return projector3D;
}

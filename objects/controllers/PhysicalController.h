#pragma once
// The controller at the bottom of a located thing's controller chain: it
// drives a physical thing and keeps its target.
//
// Stand-in: the least the located things need (the class, to which the top
// of a chain must belong, and the dropping of the target when its thing is
// destroyed). The controllers issue completes it.
#include "objects/controllers/BaseController.h"

class PhysicalController : public AbstractController {
public:
    using AbstractController::AbstractController;

    // Drops the current target (the real controller also tells the old
    // target and the player about it).
    virtual void ClearTarget() { currentTarget = nullId; }
    const ObjId& GetCurrentTarget() const { return currentTarget; }
    void SetCurrentTarget(const ObjId& id) { currentTarget = id; }

private:
    ObjId currentTarget;
};

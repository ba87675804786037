#pragma once
// The parameter records of the hyperspace journey's actions: a ship leaving
// its region through a vortex, arriving through the twin, and a gate's
// request to close its vortex. None is written beyond its action type: the
// actions are internal.
#include "foundation/Vector3d.h"
#include "sim/ActionInfo.h"
#include "world/ObjId.h"

class ExitSpaceRegionInfo : public ActionInfo {
public:
    ExitSpaceRegionInfo(const ObjId& id, const ObjId& vortexId, const Vector3d<double>& exitPosition,
                        const Vector3d<double>& exitVelocity)
        : ActionInfo(EXIT_SPACE_REGION_ACTION_TYPE), id(id), vortexId(vortexId), exitPosition(exitPosition),
          exitVelocity(exitVelocity) {}

    ObjId id;       // the ship
    ObjId vortexId; // the origin vortex
    Vector3d<double> exitPosition; // in the twin's region
    Vector3d<double> exitVelocity;
};

class EnterSpaceRegionInfo : public ActionInfo {
public:
    EnterSpaceRegionInfo(const ObjId& id, const ObjId& vortexId, const Vector3d<double>& exitPosition)
        : ActionInfo(ENTER_SPACE_REGION_ACTION_TYPE), id(id), vortexId(vortexId), exitPosition(exitPosition) {}

    ObjId id;
    ObjId vortexId;
    Vector3d<double> exitPosition;
};

class CloseVortexInfo : public ActionInfo {
public:
    CloseVortexInfo(const ObjId& id, const ObjId& callerId)
        : ActionInfo(CLOSE_VORTEX_ACTION_TYPE), id(id), callerId(callerId) {}

    ObjId id;       // the vortex
    ObjId callerId; // who asks
};

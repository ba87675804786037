#pragma once
// The internal actions of a ship's passage through a hyperspace vortex pair
// and of the pair's end: the exit into the origin (the ship is pulled in,
// shrinks and is handed to a vortex controller), the entry out of the twin
// (the ship comes out turned about, in the twin's region, and grows back),
// and a gate's request to close its pair. Their records are in
// objects/HyperspaceTransitInfo.h. A ship that no longer exists makes the
// exit and the entry do nothing.
#include "objects/HyperspaceTransitInfo.h"
#include "sim/Action.h"

class ExitSpaceRegionAction : public InternalAction {
public:
    // The pull lasts two seconds less two cycles; the shrinking two seconds
    // less one, down to a hundredth of the size.
    static constexpr int TRANSIT_CYCLES = 32;
    static constexpr double SHRUNK_SCALE = 0.01;
    static constexpr double SHRINK_RATE = -0.05;

    explicit ExitSpaceRegionAction(ActionType type)
        : InternalAction(type), info(nullId, nullId, Vector3d<double>(0, 0, 0), Vector3d<double>(0, 0, 0)) {}
    explicit ExitSpaceRegionAction(const ExitSpaceRegionInfo& info) : InternalAction(info), info(info) {}
    Action* Create(const ActionInfo& record) const override;
    int GetPlayerNum() const override { return info.id.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;

private:
    ExitSpaceRegionInfo info;
};

class EnterSpaceRegionAction : public InternalAction {
public:
    static constexpr int TRANSIT_CYCLES = 32;
    static constexpr double FULL_SCALE = 1.0;
    static constexpr double GROW_RATE = 0.05;
    // A ship arriving in hyperspace this close to its old region's beacon
    // steers to it.
    static constexpr double BEACON_RANGE = 8000.0;
    // The navigation modes the arrival sets.
    static constexpr int NAVIGATION_FREE = 0;
    static constexpr int NAVIGATION_TO_BEACON = 2;
    static constexpr int NAVIGATION_NO_BEACON = 3;

    explicit EnterSpaceRegionAction(ActionType type)
        : InternalAction(type), info(nullId, nullId, Vector3d<double>(0, 0, 0)) {}
    explicit EnterSpaceRegionAction(const EnterSpaceRegionInfo& info) : InternalAction(info), info(info) {}
    Action* Create(const ActionInfo& record) const override;
    int GetPlayerNum() const override { return info.id.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;

private:
    EnterSpaceRegionInfo info;
};

class CloseVortexAction : public InternalAction {
public:
    explicit CloseVortexAction(ActionType type) : InternalAction(type), info(nullId, nullId) {}
    explicit CloseVortexAction(const CloseVortexInfo& info) : InternalAction(info), info(info) {}
    Action* Create(const ActionInfo& record) const override;
    int GetPlayerNum() const override { return info.id.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override;

private:
    CloseVortexInfo info;
};

#pragma once
// Action types and the parameter records that actions are made from. A
// record is filled on the requester's stack and discarded once the action is
// made: the action copies its values and takes over the heap objects it
// points to. The records of the action classes stand with their classes; the
// ones here are those that the object model and the controller bases fill.
#include <cstdint>

#include "world/ObjId.h"

class DataBuffer;
class Directive;
class Report;

enum ActionType {
    INVALID_ACTION_TYPE = -1,
    CREATE_OBJECT_ACTION_TYPE = 0,
    CREATE_PROJECTILES_ACTION_TYPE = 1,
    CREATE_NON_LOCATION_ACTION_TYPE = 2,
    DESTROY_OBJECT_ACTION_TYPE = 3,
    APPLY_FORCE_ACTION_TYPE = 4,
    OBJECT_COLLIDE_ACTION_TYPE = 5,
    CHANGE_SHIP_ACTION_TYPE = 7,
    SHIP_CONTROL_ACTION_TYPE = 8,
    PLAYER_SHIP_CONTROL_ACTION_TYPE = 9,
    VERIFY_OBJECT_ACTION_TYPE = 10,
    RESURECT_PLAYER_ACTION_TYPE = 11,
    DETATCH_COMPONENT_ACTION_TYPE = 12,
    ENTER_SPACE_REGION_ACTION_TYPE = 13,
    EXIT_SPACE_REGION_ACTION_TYPE = 14,
    CLOSE_VORTEX_ACTION_TYPE = 15,
    JUMPGATE_ACTIVATE_ACTION_TYPE = 16,
    JUMPGATE_RESET_ACTION_TYPE = 17,
    REGISTER_SHIP_WITH_BAY_ACTION_TYPE = 18,
    LAUNCH_SQUADRON_ACTION_TYPE = 19,
    LAUNCH_SHIP_ACTION_TYPE = 20,
    LAUNCH_ALL_ACTION_TYPE = 21,
    DOCK_INITIATE_ACTION_TYPE = 22,
    DOCK_ACTUAL_ACTION_TYPE = 23,
    CREATE_ENERGY_BEAM_ACTION_TYPE = 24,
    SET_ENERGY_BEAM_LENGTH_ACTION_TYPE = 25,
    LAUNCH_MISSILE_ACTION_TYPE = 26,
    INTERNAL_GAME_EVENT_ACTION_TYPE = 27,
    SENDABLE_GAME_EVENT_ACTION_TYPE = 28,
    SHIP_EJECT_ACTION_TYPE = 29,
    UPDATE_OBJECT_DATA_ACTION_TYPE = 30,
    BLOW_APART_OBJECT_ACTION_TYPE = 31,
    ADD_SUBORDINATE_ACTION_TYPE = 32,
    REPLACE_GOALS_ACTION_TYPE = 33,
    UPDATE_SUBORDINATE_ENTRY_ACTION_TYPE = 34,
    SEND_DIRECTIVE_ACTION_TYPE = 35,
    SEND_REPORT_ACTION_TYPE = 36,
    SET_TURRET_FIRE_STATE_ACTION_TYPE = 37,
    SET_TURRETS_ORDER_ACTION_TYPE = 38,
    NUMBER_OF_ACTION_TYPES = 39
};

// The base of every action parameter record and of the initial states.
class ActionInfo {
public:
    ActionInfo() : type(INVALID_ACTION_TYPE) {}
    explicit ActionInfo(int type) : type(type) {}
    ActionInfo(const ActionInfo&) = default;
    explicit ActionInfo(DataBuffer* buffer);
    virtual ~ActionInfo() = default;
    virtual void Write(DataBuffer* buffer) const;

    int32_t type;
};

// Asks a superior to enter a subordinate in its table, in every universe.
class AddSubordinateInfo : public ActionInfo {
public:
    AddSubordinateInfo(const ObjId& superiorId, const ObjId& subordinateId)
        : ActionInfo(ADD_SUBORDINATE_ACTION_TYPE), superiorId(superiorId), subordinateId(subordinateId) {}

    ObjId superiorId;
    ObjId subordinateId;
};

// Asks every universe to remove a thing from its region and delete it.
class DestroyObjectInfo : public ActionInfo {
public:
    explicit DestroyObjectInfo(const ObjId& objectId) : ActionInfo(DESTROY_OBJECT_ACTION_TYPE), objectId(objectId) {}

    ObjId objectId;
};

// Hands a directive to a thing, in every universe; the action takes over the
// directive.
class SendDirectiveInfo : public ActionInfo {
public:
    SendDirectiveInfo(Directive* directive, const ObjId& toId)
        : ActionInfo(SEND_DIRECTIVE_ACTION_TYPE), directive(directive), toId(toId) {}

    Directive* directive;
    ObjId toId;
};

// Hands a report to a thing's superior, in every universe; the action takes
// over the report.
class SendReportInfo : public ActionInfo {
public:
    SendReportInfo(Report* report, const ObjId& toId)
        : ActionInfo(SEND_REPORT_ACTION_TYPE), report(report), toId(toId) {}

    Report* report;
    ObjId toId;
};

#pragma once
// Game events: small messages between things, carried by a game-event action
// that delivers them when it runs. Internal events are made by every program
// for itself and never written; sendable ones come from one player's program
// and travel in the action's record. Only a target change travels.
#include <cstdint>

#include "sim/ActionInfo.h"
#include "world/ObjId.h"

class DataBuffer;

enum GameEventType {
    TARGET_CHANGE_EVENT_TYPE = 16,
    TARGET_LOCK_EVENT_TYPE = 32,
    NOTIFY_GAME_EVENT_TYPE = 256,
};

class GameEvent {
public:
    explicit GameEvent(int type) : type(type) {}
    GameEvent(const GameEvent&) = default;
    GameEvent& operator=(const GameEvent&) = delete;
    // Reads the 16-bit type.
    explicit GameEvent(DataBuffer* buffer);

    virtual ~GameEvent() = default;
    virtual GameEvent* Clone() const = 0;
    virtual bool IsSendable() const = 0;
    virtual bool IsImmediate() const = 0;
    // The record: the low 16 bits of the type, then the class's own items.
    virtual void Write(DataBuffer* buffer) const;

    int GetType() const { return type; }

private:
    int32_t type;
};

class InternalGameEvent : public GameEvent {
public:
    using GameEvent::GameEvent;
    bool IsSendable() const override { return false; }
};

class SendableGameEvent : public GameEvent {
public:
    using GameEvent::GameEvent;
};

// A human pilot's ship has taken (acquired) or dropped a target; sender and
// receiver are the ship itself.
class TargetChangeEvent : public SendableGameEvent {
public:
    TargetChangeEvent(const ObjId& targetId, bool acquired)
        : SendableGameEvent(TARGET_CHANGE_EVENT_TYPE), targetId(targetId), acquired(acquired) {}
    // Reads type, target number (widened to an id) and flag; a checked
    // buffer refuses another type or a flag other than 0 or 1.
    explicit TargetChangeEvent(DataBuffer* buffer);

    GameEvent* Clone() const override { return new TargetChangeEvent(*this); }
    bool IsSendable() const override { return true; }
    bool IsImmediate() const override { return false; }
    void Write(DataBuffer* buffer) const override;

    const ObjId& GetTargetId() const { return targetId; }
    bool IsAcquired() const { return acquired; }

private:
    ObjId targetId;
    bool acquired;
};

// A computer pilot has locked on (or released) the receiving thing.
class TargetLockEvent : public InternalGameEvent {
public:
    explicit TargetLockEvent(bool locked) : InternalGameEvent(TARGET_LOCK_EVENT_TYPE), locked(locked) {}
    GameEvent* Clone() const override { return new TargetLockEvent(*this); }
    bool IsImmediate() const override { return false; }
    bool IsLocked() const { return locked; }

private:
    bool locked;
};

// A numbered notification (a string of the events table): no bay, bay
// assigned, docking refused or accepted, gate transit, ship launched.
class NotifyGameEvent : public InternalGameEvent {
public:
    explicit NotifyGameEvent(const int& notification)
        : InternalGameEvent(NOTIFY_GAME_EVENT_TYPE), notification(notification) {}
    GameEvent* Clone() const override { return new NotifyGameEvent(*this); }
    bool IsImmediate() const override { return false; }
    int GetNotification() const { return notification; }

private:
    int32_t notification;
};

// The parameter record of both game-event actions; it owns its event.
class GameEventActionInfo : public ActionInfo {
public:
    GameEventActionInfo() = default;
    GameEventActionInfo(int type, const ObjId& fromId, const ObjId& toId, GameEvent* event)
        : ActionInfo(type), fromId(fromId), toId(toId), event(event) {}
    GameEventActionInfo(const GameEventActionInfo&) = delete;
    GameEventActionInfo& operator=(const GameEventActionInfo&) = delete;
    ~GameEventActionInfo() override { delete event; }

    ObjId fromId = nullId;
    ObjId toId = nullId;
    GameEvent* event = nullptr;
};

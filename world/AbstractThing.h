#pragma once
// The root of every simulated object. It holds what every object has (its
// exact type, id, commanding superior and place in that superior's table,
// creation cycle and controller chain), fixes the order of the virtual
// operations every thing class shares, and is the class through which
// prototypes register with the object database and objects are created from
// initial states, copied, written to and read from data buffers.
#include <cstdint>
#include <map>

#include "world/CollisionType.h"
#include "world/ObjId.h"
#include "world/ObjectTypes.h"

class BaseController;
class DataBuffer;
class InitialState;
class GameEvent;
class Directive;
class Report;

class AbstractThing {
public:
    // Prototype: registers this object as the prototype of its class type.
    explicit AbstractThing(int classType);
    AbstractThing(int classType, const InitialState* info);
    AbstractThing(const AbstractThing& other);
    explicit AbstractThing(DataBuffer* buffer);
    AbstractThing& operator=(const AbstractThing&) = delete;

    // While one lives, things write their records without their controller
    // chains (as things without a controller). The world checksum covers
    // what every program computes alike; which controllers drive a player's
    // ship (a person's, a recording's, another program's) is each program's
    // own.
    class RecordsWithoutControllers {
    public:
        RecordsWithoutControllers() : previous(controllersInRecords) { controllersInRecords = false; }
        ~RecordsWithoutControllers() { controllersInRecords = previous; }
        RecordsWithoutControllers(const RecordsWithoutControllers&) = delete;
        RecordsWithoutControllers& operator=(const RecordsWithoutControllers&) = delete;

    private:
        bool previous;
    };

    // The shared virtual operations, in their slot order.
    virtual ~AbstractThing();
    virtual AbstractThing* Clone() const = 0;
    // Each class writes its base part first, then its own fields.
    virtual void Write(DataBuffer* buffer) const = 0;
    virtual void GetInitialState(InitialState* state) const;
    virtual void Sample();
    virtual BaseController* GetController() const { return nullptr; }
    virtual void ReceiveGameEvent(GameEvent* /*event*/, const ObjId& /*senderId*/) {}
    virtual void ReceiveDirective(Directive* /*directive*/) {}
    virtual void ReceiveReport(Report* /*report*/) {}
    virtual void AddController(BaseController* newController);
    virtual void DeleteController();
    virtual bool RemoveController(BaseController* controller) = 0;
    virtual void ApplyDefinition() {}
    virtual void Notify(int /*what*/) {}
    virtual void Update() = 0;
    virtual void ResolvePointers() {}
    // Asked of prototypes only.
    virtual AbstractThing* CreateFromInitialState(const InitialState* state) const = 0;
    virtual AbstractThing* CreateFromBuffer(DataBuffer* buffer) const = 0;
    virtual InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const = 0;
    virtual InitialState* CreateInitialState() const = 0;

    // The faction of the thing; located things answer their race type.
    virtual int GetFaction() const { return INVALID_FACTION_TYPE; }
    // How the thing collides; located things answer their definition's type.
    virtual int GetCollisionType() const { return NO_COLLISION; }

    int GetExactType() const { return exactType; }
    int GetStateWord() const { return stateWord; }
    const ObjId& GetId() const { return id; }
    void SetId(const ObjId& newId) { id = newId; }
    const ObjId& GetSuperiorId() const { return superiorId; }
    void SetSuperiorId(const ObjId& newId) { superiorId = newId; }
    int GetSubordinateIndex() const { return subordinateIndex; }
    void SetSubordinateIndex(int index) { subordinateIndex = index; }
    BaseController* GetMyController() const { return baseController; }
    BaseController* GetBaseController() const { return baseController; }
    int GetCreationCycle() const { return creationCycle; }

    // Shortcuts into the definition of the exact type.
    int GetGeneralType() const;
    int GetGenericType() const;
    int GetDefinitionClass() const { return GetGenericType(); }
    bool IsLocationThing() const;
    // The collision type, by the name other parts of the program use.
    int GetDefinitionWord16() const { return GetCollisionType(); }

    static void ClearSuperiorKeyMap();
    static ObjId LookupSuperiorKey(uint16_t key);

protected:
    // True while the records written are the world checksum's: what only
    // this program holds (a sound handle of its local universe, which
    // player is its own) is left out.
    static bool WritingWorldStateOnly() { return !controllersInRecords; }
    // For the thing classes: replaces the controller pointer without deleting.
    void SetBaseController(BaseController* controller) { baseController = controller; }

private:
    static inline bool controllersInRecords = true;
    int32_t exactType;
    int32_t stateWord;
    ObjId id;
    ObjId superiorId;
    int32_t subordinateIndex;
    BaseController* baseController;
    int32_t creationCycle;

    // Keys by which initial states name objects before their ids are known.
    static std::map<uint16_t, ObjId> objectMap;
};

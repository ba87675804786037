/*
 * Gives ship tests a fixture that owns the game, the prototypes and the definitions. The
 * constructor fills the definitions and prepares them. A test then fills a state with ShipState,
 * passes it to Create, which runs one action in both universes, and uses the id it gets back with
 * In to reach each universe's own copy of the ship. The current universe is state shared by these
 * steps: Create switches it as it goes and leaves it cleared.
 */
#pragma once
// A melee game of two universes for the ships' tests: the ship classes'
// prototypes and definitions registered in its sandbox (a fighter with two
// spinning components, its pod and base piece, a plain ship class, gunless
// turrets), the creation action, computer and remote pilots that only hold
// their records, and the player's own fighter controller laid over them. Ships are made as the game
// makes them: a creation action run in every universe.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "objects/Fighter.h"
#include "objects/Ship.h"
#include "objects/ShipDefinition.h"
#include "objects/Turret.h"
#include "objects/controllers/HumanFighterController.h"
#include "tests/fakes/RecordPilot.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "tests/fakes/MeleeGame.h"
#include "tests/objects/ThingRecords.h"
#include "world/MoveableDefinition.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

// A ship class that adds nothing to the ship.
class PlainShip : public Ship {
public:
    explicit PlainShip(int classType) : Ship(classType) {}
    explicit PlainShip(const ShipInitialState* state) : Ship(INVALID_CLASS_TYPE, state) {}
    PlainShip(const PlainShip&) = default;
    explicit PlainShip(DataBuffer* buffer) : Ship(buffer) {}

    AbstractThing* Clone() const override { return new PlainShip(*this); }
    AbstractThing* CreateFromInitialState(const InitialState* info) const override {
        // The unique_ptr owns the ship until its definition is applied, so an exception on the way
        // frees it; after release the raw pointer goes to the universe and the caller.
        auto ship = std::make_unique<PlainShip>(dynamic_cast<const ShipInitialState*>(info));
        ship->ApplyDefinition();
        PlainShip* made = ship.release();
        // With the flag at zero the ship is only built and returned. Otherwise it joins whichever
        // universe is current, so the current universe must be set before this runs.
        if (info->addToUniverse)
            TheCurrentUniverse().AddObject(made);
        return made;
    }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new PlainShip(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new ShipInitialState(buffer);
    }
    // Answers the same state type that CreateFromInitialState casts to, so a state made here can
    // be fed back to it.
    InitialState* CreateInitialState() const override { return new ShipInitialState; }
};

class PlainShipDefinition : public ShipDefinition {
public:
    using ShipDefinition::ShipDefinition;
    unsigned GetSize() const override { return RECORD_SIZE; }
};

class ShipWorld : public testing::Test {
protected:
    using V = Vector3d<double>;
    static constexpr int REGION = 3;
    static constexpr int FIGHTER = 34;
    static constexpr int POD = 35;
    static constexpr int BASE_PIECE = 36;
    static constexpr int OTHER_FIGHTER = 39;
    static constexpr int PLAIN_SHIP = 40;
    static constexpr int COMPONENT = 29;
    static constexpr int TURRET = 23;
    static constexpr int NOT_A_COMPONENT = 57;

    ShipWorld() {
        Multiverse::ResetLastPlayerShipValues();
        // The casts give the braced list a single element type. Shape writes FIGHTER_CLASS into
        // all four definitions, so the two pieces get their own class only afterwards.
        for (FighterDefinition* def : {&fighter, &otherFighter, static_cast<FighterDefinition*>(&pod),
                                       static_cast<FighterDefinition*>(&basePiece)})
            Shape(*def, FIGHTER_CLASS, 10.0);
        pod.objectClass = basePiece.objectClass = EJECTION_PIECE_CLASS;
        pod.lifetime = basePiece.lifetime = 16;
        basePiece.selfDestruct = 1;
        Shape(plainShip, TRANSPORT_SHIP_CLASS, 4.0);
        Shape(component, SHIP_COMPONENT_CLASS, 1.0);
        // Shares the component's object class, but its definition is a plain MoveableDefinition
        // and not a ShipComponentDefinition.
        Shape(notAComponent, SHIP_COMPONENT_CLASS, 1.0);
        Shape(turret, TURRET_CLASS, 1.0);
        component.spin = V(1, 30, -2);
        // The count must match the entries filled in below, here indexes 0 and 1.
        fighter.numComponents = 2;
        fighter.components[0] = {COMPONENT, V(0, 1, 0)};
        fighter.components[1] = {COMPONENT, V(0, 0, -2)};
        // Prepare comes after every field is set because it derives values from them. The list
        // type is spelled out since the pointers have different types and none could be deduced.
        for (MoveableDefinition* def : std::initializer_list<MoveableDefinition*>{
                 &fighter, &otherFighter, &pod, &basePiece, &plainShip, &component, &notAComponent, &turret})
            def->Prepare();
        // Only universe 0 is tested, but both are stepped together so that neither gets a cycle
        // ahead of the other.
        if (game.Universe(0).GameCycle() < 0)
            for (int u = 0; u < 2; ++u)
                game.Universe(u).IncrementGameCycle();
    }
    ~ShipWorld() override {
        // Done in the body, while the prototypes and definitions are still alive; members are
        // destroyed only after it, the definitions first and the game last.
        game.world().DestroyUniverses();
        Multiverse::ResetLastPlayerShipValues();
    }

    // Half its size is the default extent of a type (made so by Prepare).
    static void Shape(MoveableDefinition& def, int objectClass, double size) {
        def.objectClass = objectClass;
        def.genericType = SHIP_GENERIC_TYPE;
        // The fighters' 10.0 gives an extent of 5, the plain ship's 4.0 gives 2, and 1.0 gives
        // 0.5.
        def.size = size;
        def.baseMaxSpeed = 10.0;
        def.baseMaxAcceleration = 1.0;
        def.mass = 5.0;
        def.damagePoints = 200.0;
        // These three classes are the ones the pilot prototypes below are built with; a changed
        // class needs a matching pilot.
        def.aiControllerClass = AI_FIGHTER_CONTROLLER_CLASS;
        def.humanControllerClass = HUMAN_FIGHTER_CONTROLLER_CLASS;
        def.remoteControllerClass = REMOTE_FIGHTER_CONTROLLER_CLASS;
    }

    // Runs a creation made by universe `maker` in every universe, as the
    // messenger would; answers the new thing's id.
    ObjId Create(int maker, const LocationInitialState& state) {
        game.world().SetCurrentUniverse(maker);
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
        // ShipState sets no object id, so the id is read from the action's own state, before the
        // action runs.
        const ObjId id = static_cast<CreateObjectAction&>(*action).GetInitialState()->objectId;
        for (int u = 0; u < 2; ++u) {
            // Creation code such as PlainShip's adds to the current universe, so it must be
            // switched before each run or both copies would land in one universe.
            game.world().SetCurrentUniverse(u);
            action->Run(&game.Universe(u));
        }
        game.world().ClearCurrentUniverse();
        return id;
    }

    // State can be any type with these fields. Passing false for enter sets addToUniverse to 0,
    // which makes PlainShip's creation skip AddObject.
    template <class State = FighterInitialState>
    State ShipState(int exactType, uint32_t pilot, const V& position = V(0, 0, 0), bool enter = true) {
        State state;
        state.exactType = exactType;
        state.pilot = pilot;
        state.squadronId = ObjId(632);
        state.spaceRegionId = REGION;
        state.transform.SetTranslation(position);
        state.addToUniverse = enter ? 1 : 0;
        return state;
    }

    // A gunless turret on a ship's gun placement, under a component id of the
    // ship's own choosing.
    static Turret* AddTurret(Ship* ship, int componentId) {
        TurretInitialState state;
        state.exactType = TURRET;
        // The turret shares the ship's id value and differs by component number, so each turret on
        // one ship needs its own number.
        state.objectId = ObjId(ship->GetId().Value(), componentId);
        state.addToUniverse = 0;
        auto* turret = new Turret(&state);
        // Attaches to this one ship object only. A turret wanted in both universes takes a call
        // for each universe's copy, with the same component id.
        ship->AddGunPlacement(turret);
        return turret;
    }

    ObjId MakeFighter(int maker, uint32_t pilot, const V& position = V(0, 0, 0), int type = FIGHTER) {
        return Create(maker, ShipState(type, pilot, position));
    }

    template <class T = Ship>
    T* In(int u, const ObjId& id) {
        // Starts as null, so a lookup that sets nothing answers null.
        T* thing = nullptr;
        game.Universe(u).GetTypedPointer(id, &thing);
        return thing;
    }

    // Declared first so that it is built before the prototypes and definitions and outlives them.
    // Its two universes match the loops that count to 2 above.
    MeleeGame game{2};
    Fighter fighterPrototype{FIGHTER_CLASS};
    FighterPiece piecePrototype{EJECTION_PIECE_CLASS};
    PlainShip plainPrototype{TRANSPORT_SHIP_CLASS};
    ShipComponent componentPrototype{SHIP_COMPONENT_CLASS};
    Turret turretPrototype{TURRET_CLASS};
    RecordPilot computerPilot{AI_FIGHTER_CONTROLLER_CLASS};
    HumanFighterController personPilot{HUMAN_FIGHTER_CONTROLLER_CLASS};
    RecordPilot remotePilot{REMOTE_FIGHTER_CONTROLLER_CLASS};
    CreateObjectAction createPrototype{CREATE_OBJECT_ACTION_TYPE};
    FighterDefinition fighter{FIGHTER, 511000};
    FighterDefinition otherFighter{OTHER_FIGHTER, 511001};
    FighterPieceDefinition pod{POD, 512001};
    FighterPieceDefinition basePiece{BASE_PIECE, 512002};
    PlainShipDefinition plainShip{PLAIN_SHIP, 521000};
    ShipComponentDefinition component{COMPONENT, 502001};
    MoveableDefinition notAComponent{NOT_A_COMPONENT, 502002};
    MoveableDefinition turret{TURRET, 600000};
};

/*
 * Creates transports and utility ships from their creation records and holds the definitions they
 * are built by. One prototype of each class is made at start-up with its class type; its
 * CreateFromInitialState is const and builds a separate ship from the record it is given. A
 * unique_ptr holds the ship while its parts are built, then it goes out as a raw pointer, added to
 * the current universe when the record asks for it.
 */
#include "objects/TransportShip.h"

#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "objects/ShipMounts.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

namespace {

TransportShip transportPrototype(TRANSPORT_SHIP_CLASS);
UtilityShip utilityPrototype(UTILITY_SHIP_CLASS);

// The first number is the exact type, the second the definition id. CreateFromInitialState asks
// for the definition of a record's exactType as a TransportShipDefinition, so a new transport type
// belongs in this list and not among the utility ships.
TransportShipDefinition kordanCrewShuttleDef(40, 521000);
TransportShipDefinition civTankDef(66, 521001);
TransportShipDefinition civPodDef(67, 521002);
TransportShipDefinition drovanTransportDef(87, 521003);
TransportShipDefinition quessanTransportDef(91, 521004);
TransportShipDefinition thessuTransportDef(104, 521005);
TransportShipDefinition quindarTransportDef(70, 521006);
TransportShipDefinition sorvikDef(72, 521007);
TransportShipDefinition quelvarShuttleDef(103, 521008);
TransportShipDefinition kordanAtmosphericShuttleDef(59, 521009);
TransportShipDefinition kordanLifePodDef(60, 521010);
TransportShipDefinition dummyObject1Def(129, 521011);
TransportShipDefinition dummyObject2Def(130, 521012);
TransportShipDefinition dummyObject3Def(131, 521013);

UtilityShipDefinition podLoaderDef(68, 530000);
UtilityShipDefinition forkliftDef(69, 530001);
UtilityShipDefinition maintBotDef(48, 530002);
UtilityShipDefinition kettanSurveyDef(112, 530003);

} // namespace

void TransportShipDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    ShipDefinition::CopyFrom(data);
}

void UtilityShipDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    ShipDefinition::CopyFrom(data);
}

void TransportShip::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    Ship::Write(buffer);
}

// The turrets first, then the plain components, each with the next
// component id; the components wear the transport's skin when they have it.
AbstractThing* TransportShip::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const TransportShipInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const TransportShipInitialState*>(info)");
    // The two record classes are siblings, so a utility ship's record fails the cast above and
    // gives no ship here.
    if (state == nullptr) return nullptr;
    const auto& shipDef = DefinitionAs<TransportShipDefinition>(state->exactType, "TransportShipDefinition");
    auto transport = std::make_unique<TransportShip>(state);
    BuildTurrets(*transport, shipDef, state->scale, TurretMounting::PlainComponents);
    BuildComponents(*transport, shipDef, state->scale, state->physicalTag);
    transport->ApplyDefinition();
    TransportShip* made = transport.release();
    // The ship joins the universe last, when its turrets, components and definition are already in
    // place.
    if (state->addToUniverse) TheCurrentUniverse().AddObject(made);
    return made;
}

void UtilityShip::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    Ship::Write(buffer);
}

// Takes the transport's steps without the mounts, and so does not look up the definition's class
// itself.
AbstractThing* UtilityShip::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const UtilityShipInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const UtilityShipInitialState*>(info)");
    if (state == nullptr) return nullptr;
    auto ship = std::make_unique<UtilityShip>(state);
    ship->ApplyDefinition();
    UtilityShip* made = ship.release();
    if (state->addToUniverse) TheCurrentUniverse().AddObject(made);
    return made;
}

#pragma once
// The game's data as the definition generator authors it: one table per kind
// of content, applied to the registered definitions before they are written
// to the definition files. Rows apply to the definitions registered: in a
// program that registers only some (a test's), the others' rows go unused.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

class LocationDefinition;
class MoveableDefinition;
class PhysicalDefinition;
class ObjectDefinition;
class ShipDefinition;
struct SpaceRegionDefinition;
class WeaponDefinition;

// The row of `exactType` in a content table whose rows name their exact
// type; null when the table leaves the type out.
template <class Rows>
auto FindContentRow(const Rows& rows, int exactType) -> decltype(&*std::begin(rows)) {
    for (const auto& row : rows)
        if (row.exactType == exactType)
            return &row;
    return nullptr;
}

// What every exact type is: its definition class with the size of its record
// and its definition id, the class type that builds it, its general and
// generic types and the controllers that fly it.
struct ExactTypeEntry {
    int exactType;
    const char* definitionClass;
    unsigned recordSize;
    int definitionId;
    int objectClass;
    int generalType;
    int genericType;
    int humanControllerClass;
    int remoteControllerClass;
    int aiControllerClass;
    int subordinateClass; // commanders only, else -1
};
const ExactTypeEntry& ExactTypeContent(int exactType);

// Sets the identity fields of a registered definition; asserts, with the
// class name as its text, that the definition is of the class the table
// names (its record size tells).
void ApplyIdentityContent(ObjectDefinition& def);
// Size, collision and marks of a located type.
void ApplyLocationContent(LocationDefinition& def);
// What a physical type is made of: its model code (the base name of its
// model, collision model and side files), whether it has a collision model,
// its mass and damage points and its number of looks.
struct PhysicalContent {
    int exactType;
    const char* modelCode;
    bool hasCollisionModel;
    double mass;
    double damagePoints;
    int numSubTypes;

    struct SwitchPoints {
        float model[5];
        float texture[4];
    };
};
// Null for a type that is not physical.
const PhysicalContent* PhysicalTypeContent(int exactType);
const PhysicalContent::SwitchPoints& SwitchPointsOf(int exactType);
void ApplyPhysicalContent(PhysicalDefinition& def);
// Motion limits, authored per second and stored per cycle.
void ApplyMotionContent(MoveableDefinition& def);
// The turrets' and their guns' own fields: turn rates, the guns a turret
// carries and where, and the guns' weapon; nothing for other definitions.
void ApplyTurretContent(ObjectDefinition& def);
// The capital ships' gun placements, components, bays and squadrons.
void ApplyCapitalShipContent(ObjectDefinition& def);
// The defensive platforms' gun placements.
void ApplyDefensivePlatformContent(ObjectDefinition& def);
// What the ship classes add: placements, components, ejection data.
void ApplyShipContent(ShipDefinition& def);
// The missiles' damage and flight, and what the missile racks hold.
void ApplyMissileContent(ObjectDefinition& def);
// What the renderer adds to a physical type's model: the behaviours its
// definition asks for, sprite lights, plasma balls and the gate's light show.
void ApplyRenderEffectContent(PhysicalDefinition& def);

// The twelve weapon types' values.
struct WeaponContent {
    int weaponType;
    const char* generatorName;
    unsigned recordSize;
    int reportedWeaponType;
    int weaponClassType;
    int projectileType;
    int rechargePerSecond; // -1: not a cannon
    int energyPerShot;
    int maxEnergy;
    int refireMilliseconds;
    int fireSound;
};
const WeaponContent& WeaponTypeContent(int weaponType);
// The order in which the generator fills the weapon definitions.
const std::vector<int>& WeaponFillOrder();
void ApplyWeaponContent(WeaponDefinition& def, const WeaponContent& content);
// What the cannons' shots do: muzzle speed (per second), lifetime, damage,
// impact and the plasma ball the renderer draws. Nothing for other types.
void ApplyProjectileContent(MoveableDefinition& def);

// The 172 regions: background, gate, planet. Lights come from the
// backgrounds' lights files.
void FillSpaceRegionContent(int region, SpaceRegionDefinition& def);
// The background name of a region ("neb2" when it has none of its own).
std::string SpaceRegionBackgroundName(int region);

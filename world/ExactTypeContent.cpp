// The generator's content for every exact type: what it is (identity), how
// big it is and how it collides (location), and how fast it turns and flies
// (motion). Sizes are world units; a part's size is a factor of its parent's.
// Rates are authored per second and stored per 1/16 s cycle.
#include <cfloat>

#include "foundation/Assert.h"
#include "foundation/Constants.h"
#include "objects/controllers/BaseController.h"
#include "world/CollisionType.h"
#include "world/GeneratedContent.h"
#include "world/LocationDefinition.h"
#include "world/MoveableDefinition.h"
#include "world/PhysicalDefinition.h"
#include "world/ObjectDefinition.h"
#include "world/ObjectTypes.h"

namespace {

// clang-format off
// exact type, definition class, record size, definition id, class type, general type, generic type,
// controllers (local player, remote player, computer), subordinate class (commanders)
const ExactTypeEntry EXACT_TYPES[NUMBER_OF_EXACT_TYPES] = {
    {0, "DummyComponentDefinition", 8216, 602003, DUMMY_COMPONENT_CLASS, JUNK_GENERAL_TYPE, JUNK_GENERIC_TYPE, -1, -1, -1, -1},
    {1, "ProjectileDefinition", 8424, 301000, PROJECTILE_CLASS, PROJECTILE_GENERAL_TYPE, WEAPON_GENERIC_TYPE, -1, -1, -1, -1},
    {2, "ProjectileDefinition", 8424, 301002, PROJECTILE_CLASS, PROJECTILE_GENERAL_TYPE, WEAPON_GENERIC_TYPE, -1, -1, -1, -1},
    {3, "ProjectileDefinition", 8424, 301001, PROJECTILE_CLASS, PROJECTILE_GENERAL_TYPE, WEAPON_GENERIC_TYPE, -1, -1, -1, -1},
    {4, "ProjectileDefinition", 8424, 301003, PROJECTILE_CLASS, PROJECTILE_GENERAL_TYPE, WEAPON_GENERIC_TYPE, -1, -1, -1, -1},
    {5, "ProjectileDefinition", 8424, 301004, PROJECTILE_CLASS, PROJECTILE_GENERAL_TYPE, WEAPON_GENERIC_TYPE, -1, -1, -1, -1},
    {6, "ProjectileDefinition", 8424, 301005, PROJECTILE_CLASS, PROJECTILE_GENERAL_TYPE, WEAPON_GENERIC_TYPE, -1, -1, -1, -1},
    {7, "ProjectileDefinition", 8424, 301006, PROJECTILE_CLASS, PROJECTILE_GENERAL_TYPE, WEAPON_GENERIC_TYPE, -1, -1, -1, -1},
    {8, "PointDefinition", 7576, 993000, POINT_CLASS, POINT_GENERAL_TYPE, -1, -1, -1, -1, -1},
    {9, "MissileDefinition", 8256, 302091, MISSILE_CLASS, MISSILE_GENERAL_TYPE, WEAPON_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DO_NOTHING_CONTROLLER_CLASS, -1},
    {10, "MissileDefinition", 8256, 302092, MISSILE_CLASS, MISSILE_GENERAL_TYPE, WEAPON_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DO_NOTHING_CONTROLLER_CLASS, -1},
    {11, "EnergyBeamDefinition", 136, 300001, ENERGY_BEAM_CLASS_TYPE, ENERGY_BEAM_GENERAL_TYPE, WEAPON_GENERIC_TYPE, -1, -1, -1, -1},
    {12, "BeamEmitterDefinition", 8248, 300002, ENERGY_BEAM_EMITTER_CLASS_TYPE, ENERGY_BEAM_GENERAL_TYPE, WEAPON_GENERIC_TYPE, -1, -1, -1, -1},
    {13, "BeamEmitterDefinition", 8248, 300000, ENERGY_BEAM_EMITTER_CLASS_TYPE, ENERGY_BEAM_GENERAL_TYPE, WEAPON_GENERIC_TYPE, -1, -1, -1, -1},
    {14, "MeridaneDefinition", 7576, 102000, MERIDANE_STATION_CLASS, MERIDANE_STATION_GENERAL_TYPE, STATION_GENERIC_TYPE, -1, -1, -1, -1},
    {15, "MeridaneCylinderDefinition", 14528, 102001, MERIDANE_CYLINDER_CLASS, MERIDANE_STATION_GENERAL_TYPE, STATION_GENERIC_TYPE, -1, -1, -1, -1},
    {16, "BayDoorDefinition", 8272, 601002, BAYDOOR_CLASS, BAY_GENERAL_TYPE, BAY_GENERIC_TYPE, -1, -1, -1, -1},
    {17, "BayDoorDefinition", 8272, 601003, BAYDOOR_CLASS, BAY_GENERAL_TYPE, BAY_GENERIC_TYPE, -1, -1, -1, -1},
    {18, "BayDoorDefinition", 8272, 601006, BAYDOOR_CLASS, BAY_GENERAL_TYPE, BAY_GENERIC_TYPE, -1, -1, -1, -1},
    {19, "BayDoorDefinition", 8272, 601007, BAYDOOR_CLASS, BAY_GENERAL_TYPE, BAY_GENERIC_TYPE, -1, -1, -1, -1},
    {20, "BayDoorDefinition", 8272, 601004, BAYDOOR_CLASS, BAY_GENERAL_TYPE, BAY_GENERIC_TYPE, -1, -1, -1, -1},
    {21, "BayDoorDefinition", 8272, 601005, BAYDOOR_CLASS, BAY_GENERAL_TYPE, BAY_GENERIC_TYPE, -1, -1, -1, -1},
    {22, "CapitalShipDefinition", 15008, 501001, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_DEMO_PATROL_LOOP_CONTROLLER_CLASS, -1},
    {23, "TurretDefinition", 8280, 603205, TURRET_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {24, "TurretDefinition", 8280, 603206, TURRET_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {25, "TurretDefinition", 8280, 603207, TURRET_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {26, "TurretDefinition", 8280, 603208, TURRET_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {27, "TurretGunsDefinition", 8224, 603100, TURRET_GUNS_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {28, "CapitalShipDefinition", 15008, 501012, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_DEMO_RESPONSE_PATROL_CONTROLLER_CLASS, -1},
    {29, "ShipComponentDefinition", 8264, 502001, SHIP_COMPONENT_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, -1, -1, -1, -1},
    {30, "TurretDefinition", 8280, 603209, TURRET_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {31, "TurretGunsDefinition", 8224, 603101, TURRET_GUNS_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {32, "TurretDefinition", 8280, 603210, TURRET_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {33, "TurretGunsDefinition", 8224, 603102, TURRET_GUNS_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {34, "FighterDefinition", 12920, 511000, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_FIGHTER_TEST_CONTROLLER_CLASS, -1},
    {35, "FighterPieceDefinition", 12928, 512001, EJECTION_PIECE_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DO_NOTHING_CONTROLLER_CLASS, -1},
    {36, "FighterPieceDefinition", 12928, 512002, EJECTION_PIECE_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DO_NOTHING_CONTROLLER_CLASS, -1},
    {37, "MissileDefinition", 8256, 302093, MISSILE_CLASS, MISSILE_GENERAL_TYPE, WEAPON_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DO_NOTHING_CONTROLLER_CLASS, -1},
    {38, "MissileRackDefinition", 8528, 512099, SHIP_COMPONENT_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, -1, -1, -1, -1},
    {39, "FighterDefinition", 12920, 511001, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {40, "TransportShipDefinition", 12832, 521000, TRANSPORT_SHIP_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {41, "CapitalShipDefinition", 15008, 501002, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {42, "OrbitalStationDefinition", 7608, 103000, ORBITAL_STATION_CLASS, ORBITAL_STATION_GENERAL_TYPE, STATION_GENERIC_TYPE, -1, -1, -1, -1},
    {43, "StationRotatingRingDefinition", 8248, 103101, STATION_RING_CLASS, ORBITAL_STATION_GENERAL_TYPE, STATION_GENERIC_TYPE, -1, -1, -1, -1},
    {44, "OrbitalStationDefinition", 7608, 103001, ORBITAL_STATION_CLASS, ORBITAL_STATION_GENERAL_TYPE, STATION_GENERIC_TYPE, -1, -1, -1, -1},
    {45, "StationRotatingRingDefinition", 8248, 103100, STATION_RING_CLASS, ORBITAL_STATION_GENERAL_TYPE, STATION_GENERIC_TYPE, -1, -1, -1, -1},
    {46, "OrbitalStationDefinition", 7608, 103002, ORBITAL_STATION_CLASS, ORBITAL_STATION_GENERAL_TYPE, STATION_GENERIC_TYPE, -1, -1, -1, -1},
    {47, "StationRotatingRingDefinition", 8248, 103102, STATION_RING_CLASS, ORBITAL_STATION_GENERAL_TYPE, STATION_GENERIC_TYPE, -1, -1, -1, -1},
    {48, "UtilityShipDefinition", 12832, 530002, UTILITY_SHIP_CLASS, UTILITY_SHIP_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {49, "DefensivePlatformDefinition", 12000, 101010, DEFENSIVE_PLATFORM_CLASS, DEFENSE_GENERAL_TYPE, DEFENSE_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_DO_NOTHING_CONTROLLER_CLASS, -1},
    {50, "TurretDefinition", 8280, 603200, TURRET_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {51, "TurretDefinition", 8280, 603201, TURRET_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {52, "TurretDefinition", 8280, 603202, TURRET_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {53, "FighterDefinition", 12920, 511004, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {54, "CapitalShipDefinition", 15008, 501011, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {55, "TurretDefinition", 8280, 603203, TURRET_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {56, "CapitalShipDefinition", 15008, 501019, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {57, "ShipComponentDefinition", 8264, 502002, SHIP_COMPONENT_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, -1, -1, -1, -1},
    {58, "JumpGateDefinition", 10040, 991020, JUMP_GATE_CLASS, JUMP_GATE_GENERAL_TYPE, JUMP_GATE_GENERIC_TYPE, -1, -1, -1, -1},
    {59, "TransportShipDefinition", 12832, 521009, TRANSPORT_SHIP_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {60, "TransportShipDefinition", 12832, 521010, TRANSPORT_SHIP_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {61, "OrbitalStationDefinition", 7608, 103003, ORBITAL_STATION_CLASS, ORBITAL_STATION_GENERAL_TYPE, STATION_GENERIC_TYPE, -1, -1, -1, -1},
    {62, "StationRotatingRingDefinition", 8248, 103103, STATION_RING_CLASS, ORBITAL_STATION_GENERAL_TYPE, STATION_GENERIC_TYPE, -1, -1, -1, -1},
    {63, "OrbitalStationDefinition", 7608, 103004, ORBITAL_STATION_CLASS, ORBITAL_STATION_GENERAL_TYPE, STATION_GENERIC_TYPE, -1, -1, -1, -1},
    {64, "OrbitalStationDefinition", 7608, 103005, ORBITAL_STATION_CLASS, ORBITAL_STATION_GENERAL_TYPE, STATION_GENERIC_TYPE, -1, -1, -1, -1},
    {65, "HyperspaceVortexDefinition", 7648, 991001, HYPERSPACE_VORTEX_CLASS, JUMP_POINT_GENERAL_TYPE, JUMP_POINT_GENERIC_TYPE, -1, -1, -1, -1},
    {66, "TransportShipDefinition", 12832, 521001, TRANSPORT_SHIP_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {67, "TransportShipDefinition", 12832, 521002, TRANSPORT_SHIP_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {68, "UtilityShipDefinition", 12832, 530000, UTILITY_SHIP_CLASS, UTILITY_SHIP_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {69, "UtilityShipDefinition", 12832, 530001, UTILITY_SHIP_CLASS, UTILITY_SHIP_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {70, "TransportShipDefinition", 12832, 521006, TRANSPORT_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {71, "ShipComponentDefinition", 8264, 522000, SHIP_COMPONENT_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, -1, -1, -1, -1},
    {72, "TransportShipDefinition", 12832, 521007, TRANSPORT_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {73, "ShipComponentDefinition", 8264, 522001, SHIP_COMPONENT_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, -1, -1, -1, -1},
    {74, "PlanetDefinition", 8240, 992000, PLANET_CLASS, PLANET_GENERAL_TYPE, PLANET_GENERIC_TYPE, -1, -1, -1, -1},
    {75, "ExplosionDefinition", 8224, 304000, EXPLOSION_CLASS, EXPLOSION_GENERAL_TYPE, EXPLOSION_GENERIC_TYPE, -1, -1, -1, -1},
    {76, "ExplosionDefinition", 8224, 304001, EXPLOSION_CLASS, EXPLOSION_GENERAL_TYPE, EXPLOSION_GENERIC_TYPE, -1, -1, -1, -1},
    {77, "CapitalShipDefinition", 15008, 501000, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_DEMO_PATROL_LOOP_CONTROLLER_CLASS, -1},
    {78, "FighterDefinition", 12920, 511005, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {79, "FighterDefinition", 12920, 511006, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {80, "DefensivePlatformDefinition", 12000, 101011, DEFENSIVE_PLATFORM_CLASS, DEFENSE_GENERAL_TYPE, DEFENSE_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_DO_NOTHING_CONTROLLER_CLASS, -1},
    {81, "CapitalShipDefinition", 15008, 501028, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {82, "CapitalShipDefinition", 15008, 501017, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {83, "CapitalShipDefinition", 15008, 501009, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {84, "CapitalShipDefinition", 15008, 501010, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {85, "CapitalShipDefinition", 15008, 501026, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {86, "FighterDefinition", 12920, 511007, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {87, "TransportShipDefinition", 12832, 521003, TRANSPORT_SHIP_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {88, "DefensivePlatformDefinition", 12000, 101012, DEFENSIVE_PLATFORM_CLASS, DEFENSE_GENERAL_TYPE, DEFENSE_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_DO_NOTHING_CONTROLLER_CLASS, -1},
    {89, "TurretDefinition", 8280, 603204, TURRET_CLASS, GUN_PLACEMENT_GENERAL_TYPE, GUN_PLACEMENT_GENERIC_TYPE, -1, -1, -1, -1},
    {90, "FighterDefinition", 12920, 511002, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {91, "TransportShipDefinition", 12832, 521004, TRANSPORT_SHIP_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {92, "CapitalShipDefinition", 15008, 501018, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {93, "CapitalShipDefinition", 15008, 501003, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {94, "FighterDefinition", 12920, 511008, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {95, "FighterDefinition", 12920, 511014, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, -1, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {96, "FighterDefinition", 12920, 511003, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_FIGHTER_TEST_CONTROLLER_CLASS, -1},
    {97, "CapitalShipDefinition", 15008, 501027, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_TEST_CONTROLLER_CLASS, -1},
    {98, "BayDoorDefinition", 8272, 601008, BAYDOOR_CLASS, BAY_GENERAL_TYPE, BAY_GENERIC_TYPE, -1, -1, -1, -1},
    {99, "BayDoorDefinition", 8272, 601009, BAYDOOR_CLASS, BAY_GENERAL_TYPE, BAY_GENERIC_TYPE, -1, -1, -1, -1},
    {100, "CapitalShipDefinition", 15008, 501004, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {101, "FighterDefinition", 12920, 511009, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {102, "CapitalShipDefinition", 15008, 501021, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {103, "TransportShipDefinition", 12832, 521008, TRANSPORT_SHIP_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {104, "TransportShipDefinition", 12832, 521005, TRANSPORT_SHIP_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {105, "FighterDefinition", 12920, 511010, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {106, "CapitalShipDefinition", 15008, 501005, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {107, "FighterDefinition", 12920, 511011, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {108, "CapitalShipDefinition", 15008, 501014, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {109, "FighterDefinition", 12920, 511012, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {110, "CapitalShipDefinition", 15008, 501006, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {111, "CapitalShipDefinition", 15008, 501007, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {112, "UtilityShipDefinition", 12832, 530003, UTILITY_SHIP_CLASS, UTILITY_SHIP_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {113, "FighterDefinition", 12920, 511013, FIGHTER_CLASS, FIGHTER_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_DEMO_SIMPLE_ATTACK_CONTROLLER_CLASS, -1},
    {114, "CapitalShipDefinition", 15008, 501008, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {115, "CapitalShipDefinition", 15008, 501013, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {116, "CapitalShipDefinition", 15008, 501016, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {117, "CapitalShipDefinition", 15008, 501015, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {118, "HSpaceBeaconDefinition", 7576, 990001, HYPERSPACE_BEACON_CLASS, BEACON_GENERAL_TYPE, BEACON_GENERIC_TYPE, -1, -1, -1, -1},
    {119, "DoubleDoorDefinition", 8216, 601000, DOUBLEDOOR_CLASS, BAY_GENERAL_TYPE, BAY_GENERIC_TYPE, -1, -1, -1, -1},
    {120, "BayDefinition", 8216, 602002, BAY_CLASS, BAY_GENERAL_TYPE, BAY_GENERIC_TYPE, -1, -1, -1, -1},
    {121, "CapitalShipDefinition", 15008, 501020, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {122, "ShipComponentDefinition", 8264, 502003, SHIP_COMPONENT_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, -1, -1, -1, -1},
    {123, "ShipComponentDefinition", 8264, 502004, SHIP_COMPONENT_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, -1, -1, -1, -1},
    {124, "ShipComponentDefinition", 8264, 502005, SHIP_COMPONENT_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, -1, -1, -1, -1},
    {125, "CapitalShipDefinition", 15008, 501024, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {126, "CapitalShipDefinition", 15008, 501022, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {127, "CapitalShipDefinition", 15008, 501023, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {128, "CapitalShipDefinition", 15008, 501025, CAPITAL_SHIP_CLASS, CAPITAL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_CAPITAL_CONTROLLER_CLASS, REMOTE_CAPITAL_CONTROLLER_CLASS, AI_CAPITAL_SHIP_CONTROLLER_CLASS, -1},
    {129, "TransportShipDefinition", 12832, 521011, TRANSPORT_SHIP_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {130, "TransportShipDefinition", 12832, 521012, TRANSPORT_SHIP_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {131, "TransportShipDefinition", 12832, 521013, TRANSPORT_SHIP_CLASS, TRANSPORT_VESSEL_GENERAL_TYPE, SHIP_GENERIC_TYPE, HUMAN_FIGHTER_CONTROLLER_CLASS, REMOTE_FIGHTER_CONTROLLER_CLASS, AI_TRANSPORT_CONTROLLER_CLASS, -1},
    {132, "SquadronDefinition", 48, 880000, SQUADRON_CLASS, JUNK_GENERAL_TYPE, JUNK_GENERIC_TYPE, -1, -1, -1, FORMATION_CLASS},
    {133, "FormationDefinition", 48, 720090, FORMATION_CLASS, JUNK_GENERAL_TYPE, JUNK_GENERIC_TYPE, -1, -1, -1, FIGHTER_CLASS},
    {134, "FallApartChunkDefinition", 8216, 990070, FALL_APART_CHUNK_CLASS, PLANET_GENERAL_TYPE, PLANET_GENERIC_TYPE, -1, -1, -1, -1},
    {135, "ContainerObjectDefinition", 8216, 990000, CONTAINER_OBJECT_CLASS, PLANET_GENERAL_TYPE, PLANET_GENERIC_TYPE, -1, -1, -1, -1},
    {136, "FireDefinition", 8216, 305000, FIRE_CLASS, FIRE_GENERAL_TYPE, EXPLOSION_GENERIC_TYPE, -1, -1, -1, -1},
    {137, "FactionDefinition", 48, 720020, FACTION_CLASS, JUNK_GENERAL_TYPE, JUNK_GENERIC_TYPE, -1, -1, -1, BATTLEGROUP_CLASS},
    {138, "BattleGroupDefinition", 48, 701000, BATTLEGROUP_CLASS, JUNK_GENERAL_TYPE, JUNK_GENERIC_TYPE, -1, -1, -1, TASKGROUP_CLASS},
    {139, "TaskGroupDefinition", 48, 889000, TASKGROUP_CLASS, JUNK_GENERAL_TYPE, JUNK_GENERIC_TYPE, -1, -1, -1, CAPTAIN_CLASS},
    {140, "CaptainDefinition", 48, 720000, CAPTAIN_CLASS, JUNK_GENERAL_TYPE, JUNK_GENERIC_TYPE, -1, -1, -1, SQUADRON_CLASS},
    {141, "StoryDefinition", 48, 881002, STORY_OBJECT_CLASS, JUNK_GENERAL_TYPE, JUNK_GENERIC_TYPE, -1, -1, -1, FACTION_CLASS},
};
// clang-format on

// Sizes of the parents that parts are measured from.
constexpr double PLAYER_FIGHTER = 10.3;
// Type 14 has this size, and the rows of its cylinder and bay doors multiply it, so one edit
// rescales them together. The cylinder comes to 8000 * 0.5308126286182, about 4246.5, and door 16
// to 8000 * 2 * 0.007609891002232, about 121.76. The masses and damage points in PHYSICALS are
// plain numbers and do not follow such an edit.
constexpr double STATION = 8000.0;
// Used by the gate, type 58, and by the vortex, type 65, whose row multiplies it by 1.8 to get
// 9000. Changing the gate therefore changes the vortex in the same proportion.
constexpr double JUMP_GATE = 5000.0;

// One row of LOCATIONS, which ApplyLocationContent copies into a definition. The rows are filled
// by position, so the order of these fields must match the columns of the table. The four flags at
// the end are the same type, and swapping two of them would still compile and quietly change how
// types behave.
struct LocationContent {
    // The key that Find compares. The table goes from 131 straight to 134 and ends at 136, so a
    // row's place in it is not its exact type: the row at index 132 belongs to type 134.
    int exactType;
    // For a part this is the finished product, not the factor: turret 23 is 900 * 0.04244 =
    // 38.196, and turret 25 is 0.72 of that, about 27.5. The platform turrets 50 to 52 are all
    // measured from the 180 of type 49, although platform 80 also mounts type 51 and platform 88
    // mounts type 52. Resizing those two platforms leaves their turrets as they are.
    double size;
    // Holds one of the collision constants from CollisionType.h. Rows 11 and 65 name theirs
    // directly, BEAM_COLLISION and TESTABLE_BUT_NOT_COLLIDEABLE, because each is the one row of
    // its kind; the other rows use the four short names below.
    int collisionType;
    // Has the same value as selectable in every row of the table. The two are still stored as
    // separate fields in the definition, so a new row may set them apart, but nothing here derives
    // one from the other: both columns have to be filled in.
    bool showsTargetMark;
    // Does not depend on the collision type. The beacon, type 118, has no collision and can still
    // be selected, while the bay doors collide by their boxes and cannot.
    bool selectable;
    // Differs from selectable in both directions. The turret guns 27, 31 and 33 can be damaged but
    // not selected; the jump gate 58, the planet 74 and the beacon 118 can be selected but not
    // damaged. The flag is also separate from the damage points: bay door 16 is not damageable and
    // yet has 10000000 points in PHYSICALS.
    bool damageable;
    // True in two rows, the vortex 65 and the planet 74. It is the last column, and a row that
    // leaves it out would get false, since omitted members of a braced row are zeroed.
    bool oneSidedCollision;
};

// The solid things collide by their boxes until their collision models
// exist; shots by their paths.
constexpr int BOX = OBB_COLLISION;
// The missiles 9, 10 and 37 use this as well as the shots 1 to 7. Such things are small beside the
// distance they cover in one cycle: a bolt of type 1 has size 0.6 and moves 560 / 16 = 35 units,
// so a test at its successive positions alone could step over a fighter about 10 units in size.
constexpr int PATH = VECTOR_COLLISION;
// Given to the planet 74, the chunk 134 and the container 135. The last two have a size of 1.0 in
// their rows, so the table by itself gives them a very small sphere beside the planet's 20000.
constexpr int SPHERE = BOUNDING_SPHERE_COLLISION;
// Used for things that are shown or mark a place without being hit, such as the launch dummy, the
// beam emitters, the explosions and the fire. The missile rack 38 has it too, while the fighter
// that the rack is measured from collides by its box.
constexpr int NONE = NO_COLLISION;

// clang-format off
//  type  size                         collision  target  select  damage  one-sided
const LocationContent LOCATIONS[] = {
    {0,   1.0,                         NONE,      false,  false,  false,  false}, // launch dummy
    // A shot's plasma balls are drawn at its size: a bright point beside
    // the fighter's guns, not a cloud as wide as their spacing.
    {1,   0.6,                         PATH,      false,  false,  false,  false}, // plasma bolt
    {2,   0.5,                         PATH,      false,  false,  false,  false}, // quelvar bolt
    {3,   0.65,                        PATH,      false,  false,  false,  false}, // drovan bolt
    {4,   0.8,                         PATH,      false,  false,  false,  false}, // stormvane bolt
    {5,   1.2,                         PATH,      false,  false,  false,  false}, // heavy plasma
    {6,   0.6,                         PATH,      false,  false,  false,  false}, // raider fighter bolt
    {7,   0.9,                         PATH,      false,  false,  false,  false}, // raider mothership bolt
    {8,   2.0,                         NONE,      false,  false,  false,  false}, // point
    {9,   2.0,                         PATH,      true,   true,   true,   false}, // missile
    {10,  2.5,                         PATH,      true,   true,   true,   false}, // heavy missile
    {11,  1.0,                         BEAM_COLLISION, false, false, false, false}, // energy beam
    {12,  6.0,                         NONE,      false,  false,  false,  false}, // beam emitter
    {13,  3.0,                         NONE,      false,  false,  false,  false}, // beam emitter
    {14,  STATION,                     BOX,       true,   true,   true,   false}, // central station
    {15,  STATION * 0.5308126286182,   BOX,       true,   true,   true,   false}, // its cylinder
    {16,  STATION * 2 * 0.007609891002232, BOX,       false,  false,  false,  false}, // bay doors
    {17,  STATION * 2 * 0.007609891002232, BOX,       false,  false,  false,  false},
    {18,  STATION * 2 * 0.001365697024254, BOX,       false,  false,  false,  false},
    {19,  STATION * 2 * 0.001365697024254, BOX,       false,  false,  false,  false},
    {20,  STATION * 2 * 0.007609891002232, BOX,       false,  false,  false,  false},
    {21,  STATION * 2 * 0.007609891002232, BOX,       false,  false,  false,  false},
    {22,  900.0,                       BOX,       true,   true,   true,   false}, // carrier
    {23,  900.0 * 0.04244,             BOX,       true,   true,   true,   false}, // its turrets
    {24,  900.0 * 0.04244,             BOX,       true,   true,   true,   false},
    {25,  900.0 * 0.04244 * 0.72,      BOX,       true,   true,   true,   false},
    {26,  900.0 * 0.04244 * 0.72,      BOX,       true,   true,   true,   false},
    {27,  900.0 * 0.013588,            BOX,       false,  false,  true,   false}, // turret guns
    {28,  620.0,                       BOX,       true,   true,   true,   false}, // destroyer
    {29,  620.0 * 0.278782,            BOX,       true,   true,   true,   false}, // its bridge section
    {30,  620.0 * 0.04244,             BOX,       true,   true,   true,   false},
    {31,  620.0 * 0.013588,            BOX,       false,  false,  true,   false},
    {32,  620.0 * 0.04244 * 1.5,       BOX,       true,   true,   true,   false},
    {33,  620.0 * 0.013588 * 1.5,      BOX,       false,  false,  true,   false},
    {34,  PLAYER_FIGHTER,              BOX,       true,   true,   true,   false}, // the player's fighter
    {35,  PLAYER_FIGHTER * 0.220687,   BOX,       true,   true,   true,   false}, // its ejection pieces
    {36,  PLAYER_FIGHTER * 0.220687,   BOX,       true,   true,   true,   false},
    {37,  PLAYER_FIGHTER * 0.189145,   PATH,      true,   true,   true,   false}, // its missile
    {38,  PLAYER_FIGHTER * 0.548021,   NONE,      false,  false,  false,  false}, // its missile rack
    {39,  11.5,                        BOX,       true,   true,   true,   false},
    {40,  260.0,                       BOX,       true,   true,   true,   false}, // freighter
    {41,  750.0,                       BOX,       true,   true,   true,   false},
    {42,  1400.0,                      BOX,       true,   true,   true,   false}, // orbital stations
    {43,  1400.0 * 2.2,                BOX,       true,   true,   true,   false}, // and their rings
    {44,  1600.0,                      BOX,       true,   true,   true,   false},
    {45,  1600.0 * 2.2,                BOX,       true,   true,   true,   false},
    {46,  1200.0,                      BOX,       true,   true,   true,   false},
    {47,  1200.0 * 1.45,               BOX,       true,   true,   true,   false},
    {48,  90.0,                        BOX,       true,   true,   true,   false}, // utility ship
    {49,  180.0,                       BOX,       true,   true,   true,   false}, // defensive platform
    {50,  180.0 * 0.04244 * 4,         BOX,       true,   true,   true,   false}, // its turrets
    {51,  180.0 * 0.04244 * 4,         BOX,       true,   true,   true,   false},
    {52,  180.0 * 0.04244 * 4 * 0.92,  BOX,       true,   true,   true,   false},
    {53,  12.8,                        BOX,       true,   true,   true,   false},
    {54,  1100.0,                      BOX,       true,   true,   true,   false}, // battleship
    {55,  1100.0 * 0.04244,            BOX,       true,   true,   true,   false},
    {56,  820.0,                       BOX,       true,   true,   true,   false},
    {57,  820.0 * 0.278782,            BOX,       true,   true,   true,   false},
    {58,  JUMP_GATE,                   BOX,       true,   true,   false,  false}, // jump gate
    {59,  310.0,                       BOX,       true,   true,   true,   false},
    {60,  340.0,                       BOX,       true,   true,   true,   false},
    {61,  1500.0,                      BOX,       true,   true,   true,   false},
    {62,  1500.0 * 1.45,               BOX,       true,   true,   true,   false},
    {63,  1300.0,                      BOX,       true,   true,   true,   false},
    {64,  1700.0,                      BOX,       true,   true,   true,   false},
    {65,  JUMP_GATE * 1.8,             TESTABLE_BUT_NOT_COLLIDEABLE, false, false, false, true}, // vortex
    {66,  180.0,                       BOX,       true,   true,   true,   false},
    {67,  220.0,                       BOX,       true,   true,   true,   false},
    {68,  70.0,                        BOX,       true,   true,   true,   false},
    {69,  110.0,                       BOX,       true,   true,   true,   false},
    {70,  480.0,                       BOX,       true,   true,   true,   false}, // armed transport
    {71,  480.0 * 0.278782,            BOX,       true,   true,   true,   false},
    {72,  520.0,                       BOX,       true,   true,   true,   false},
    {73,  520.0 * 0.278782,            BOX,       true,   true,   true,   false},
    {74,  20000.0,                     SPHERE,    true,   true,   false,  true},  // planet
    {75,  40.0,                        NONE,      false,  false,  false,  false}, // explosions
    {76,  160.0,                       NONE,      false,  false,  false,  false},
    {77,  1400.0,                      BOX,       true,   true,   true,   false}, // dreadnought
    {78,  13.5,                        BOX,       true,   true,   true,   false},
    {79,  9.6,                         BOX,       true,   true,   true,   false},
    {80,  220.0,                       BOX,       true,   true,   true,   false},
    {81,  680.0,                       BOX,       true,   true,   true,   false},
    {82,  1250.0,                      BOX,       true,   true,   true,   false},
    {83,  560.0,                       BOX,       true,   true,   true,   false},
    {84,  600.0,                       BOX,       true,   true,   true,   false},
    {85,  720.0,                       BOX,       true,   true,   true,   false},
    {86,  12.2,                        BOX,       true,   true,   true,   false},
    {87,  240.0,                       BOX,       true,   true,   true,   false},
    {88,  260.0,                       BOX,       true,   true,   true,   false},
    {89,  600.0 * 0.04244,             BOX,       true,   true,   true,   false},
    {90,  14.0,                        BOX,       true,   true,   true,   false},
    {91,  280.0,                       BOX,       true,   true,   true,   false},
    {92,  640.0,                       BOX,       true,   true,   true,   false},
    {93,  980.0,                       BOX,       true,   true,   true,   false},
    {94,  10.8,                        BOX,       true,   true,   true,   false},
    {95,  9.0,                         BOX,       true,   true,   true,   false},
    {96,  15.5,                        BOX,       true,   true,   true,   false},
    {97,  700.0,                       BOX,       true,   true,   true,   false},
    {98,  STATION * 2 * 0.007609891002232, BOX,       false,  false,  false,  false},
    {99,  STATION * 2 * 0.007609891002232, BOX,       false,  false,  false,  false},
    {100, 530.0,                       BOX,       true,   true,   true,   false},
    {101, 11.0,                        BOX,       true,   true,   true,   false},
    {102, 860.0,                       BOX,       true,   true,   true,   false},
    {103, 200.0,                       BOX,       true,   true,   true,   false},
    {104, 300.0,                       BOX,       true,   true,   true,   false},
    {105, 12.0,                        BOX,       true,   true,   true,   false},
    {106, 760.0,                       BOX,       true,   true,   true,   false},
    {107, 10.0,                        BOX,       true,   true,   true,   false},
    {108, 940.0,                       BOX,       true,   true,   true,   false},
    {109, 13.0,                        BOX,       true,   true,   true,   false},
    {110, 1600.0,                      BOX,       true,   true,   true,   false},
    {111, 1050.0,                      BOX,       true,   true,   true,   false},
    {112, 80.0,                        BOX,       true,   true,   true,   false},
    {113, 11.8,                        BOX,       true,   true,   true,   false},
    {114, 880.0,                       BOX,       true,   true,   true,   false},
    {115, 660.0,                       BOX,       true,   true,   true,   false},
    {116, 740.0,                       BOX,       true,   true,   true,   false},
    {117, 800.0,                       BOX,       true,   true,   true,   false},
    {118, 2.0,                         NONE,      true,   true,   false,  false}, // hyperspace beacon
    {119, double(0.1f),                BOX,       false,  false,  false,  false}, // double door
    {120, 60.0,                        NONE,      false,  false,  false,  false}, // bay
    {121, 1500.0,                      BOX,       true,   true,   true,   false},
    {122, 1500.0 * 0.278782,           BOX,       true,   true,   true,   false},
    {123, 1500.0 * 0.278782 * 0.72,    BOX,       true,   true,   true,   false},
    {124, 1500.0 * 0.278782 * 0.92,    BOX,       true,   true,   true,   false},
    {125, 590.0,                       BOX,       true,   true,   true,   false},
    {126, 610.0,                       BOX,       true,   true,   true,   false},
    {127, 630.0,                       BOX,       true,   true,   true,   false},
    {128, 650.0,                       BOX,       true,   true,   true,   false},
    {129, 190.0,                       BOX,       true,   true,   true,   false},
    {130, 210.0,                       BOX,       true,   true,   true,   false},
    {131, 230.0,                       BOX,       true,   true,   true,   false},
    {134, 1.0,                         SPHERE,    false,  false,  false,  false}, // fall-apart chunk
    {135, 1.0,                         SPHERE,    true,   true,   true,   false}, // container
    {136, 10.0,                        NONE,      false,  false,  false,  false}, // fire
};
// clang-format on

struct MotionContent {
    // The key that Find compares, as in the location rows. Only types that turn or fly have a row
    // here; the orbital stations 42 to 47 and the platforms 49, 80 and 88 have none, so
    // ApplyMotionContent would leave their definitions unchanged.
    int exactType;
    // Per second, in the order of the moveable definition's fields.
    double yawRate, pitchRate, rollRate;
    // The order is x, z, y and not x, y, z. In each present row the three values are equal, so
    // mixing up two columns would not show until a row gives them different strengths. A new row
    // with uneven jets has to follow this order with care.
    double jetX, jetZ, jetY;
    // Acceleration 0 does not mean that a thing stands still: the shots 1 to 7 have no
    // acceleration but speeds from 420 to 640, and the chunk 134 has a speed of 120. The turrets
    // and beam emitters have 0 in both columns, and of their rates only yaw and pitch are set, so
    // they turn in place.
    double acceleration, speed;
};

// The player's fighter sets the scale of the melee; the others are tuned
// around it so that fighters can reach and fight each other.
// clang-format off
//  type   yaw   pitch  roll   jet x  jet z  jet y  accel  speed
const MotionContent MOTIONS[] = {
    {1,    0,    0,     0,     0,     0,     0,     0,     560},  // shots fly straight
    {2,    0,    0,     0,     0,     0,     0,     0,     640},
    {3,    0,    0,     0,     0,     0,     0,     0,     520},
    {4,    0,    0,     0,     0,     0,     0,     0,     480},
    {5,    0,    0,     0,     0,     0,     0,     0,     420},
    {6,    0,    0,     0,     0,     0,     0,     0,     500},
    {7,    0,    0,     0,     0,     0,     0,     0,     460},
    {9,    90,   90,    90,    0,     0,     0,     8,     320},  // missiles
    {10,   70,   70,    70,    0,     0,     0,     6,     280},
    {12,   45,   45,    0,     0,     0,     0,     0,     0},    // beam emitters aim
    {13,   45,   45,    0,     0,     0,     0,     0,     0},
    {22,   8,    6,     6,     3,     3,     3,     0.35,  40},   // capital ships
    {23,   60,   40,    0,     0,     0,     0,     0,     0},    // turrets aim
    {24,   60,   40,    0,     0,     0,     0,     0,     0},
    {25,   70,   50,    0,     0,     0,     0,     0,     0},
    {26,   70,   50,    0,     0,     0,     0,     0,     0},
    {28,   12,   9,     9,     4,     4,     4,     0.5,   55},
    {30,   60,   40,    0,     0,     0,     0,     0,     0},
    {32,   50,   35,    0,     0,     0,     0,     0,     0},
    {34,   180,  110,   120,   25,    25,    25,    2,     140},  // the player's fighter
    {35,   180,  110,   120,   25,    25,    25,    3,     210},  // its ejection pieces: 1.5 x its last two
    {36,   180,  110,   120,   25,    25,    25,    3,     210},
    {37,   100,  100,   100,   0,     0,     0,     10,    340},  // its missile
    {39,   170,  105,   115,   24,    24,    24,    1.9,   135},  // fighters
    {40,   20,   15,    15,    6,     6,     6,     0.6,   60},   // transports
    {41,   10,   8,     8,     3,     3,     3,     0.4,   45},
    {48,   40,   30,    30,    10,    10,    10,    1,     80},   // utility ships
    {50,   50,   35,    0,     0,     0,     0,     0,     0},
    {51,   50,   35,    0,     0,     0,     0,     0,     0},
    {52,   55,   40,    0,     0,     0,     0,     0,     0},
    {53,   160,  100,   110,   22,    22,    22,    1.8,   130},
    {54,   7,    5,     5,     2.5,   2.5,   2.5,   0.3,   35},
    {55,   55,   40,    0,     0,     0,     0,     0,     0},
    {56,   9,    7,     7,     3,     3,     3,     0.4,   42},
    {59,   20,   15,    15,    6,     6,     6,     0.6,   62},
    {60,   18,   14,    14,    6,     6,     6,     0.55,  58},
    {66,   22,   16,    16,    7,     7,     7,     0.65,  66},
    {67,   21,   15,    15,    6,     6,     6,     0.6,   64},
    {68,   45,   32,    32,    11,    11,    11,    1.1,   85},
    {69,   38,   28,    28,    9,     9,     9,     0.9,   75},
    {70,   14,   10,    10,    4,     4,     4,     0.45,  50},
    {72,   13,   10,    10,    4,     4,     4,     0.45,  48},
    {77,   6,    5,     5,     2,     2,     2,     0.25,  32},
    {78,   165,  100,   110,   23,    23,    23,    1.9,   135},
    {79,   200,  125,   140,   28,    28,    28,    2.2,   150},
    {81,   11,   8,     8,     3.5,   3.5,   3.5,   0.45,  50},
    {82,   7,    5,     5,     2.5,   2.5,   2.5,   0.3,   34},
    {83,   12,   9,     9,     4,     4,     4,     0.5,   56},
    {84,   12,   9,     9,     4,     4,     4,     0.5,   54},
    {85,   10,   8,     8,     3.5,   3.5,   3.5,   0.45,  48},
    {86,   170,  105,   115,   24,    24,    24,    1.9,   138},
    {87,   20,   15,    15,    6,     6,     6,     0.6,   60},
    {89,   60,   40,    0,     0,     0,     0,     0,     0},
    {90,   150,  95,    105,   21,    21,    21,    1.7,   125},
    {91,   19,   14,    14,    6,     6,     6,     0.55,  58},
    {92,   11,   8,     8,     3.5,   3.5,   3.5,   0.45,  50},
    {93,   8,    6,     6,     3,     3,     3,     0.35,  40},
    {94,   185,  115,   125,   26,    26,    26,    2.1,   145},
    {95,   210,  130,   150,   30,    30,    30,    2.4,   160},
    {96,   140,  90,    100,   20,    20,    20,    1.6,   120},
    {97,   10,   8,     8,     3.5,   3.5,   3.5,   0.4,   46},
    {100,  12,   9,     9,     4,     4,     4,     0.5,   54},
    {101,  175,  108,   118,   24,    24,    24,    2,     140},
    {102,  9,    7,     7,     3,     3,     3,     0.4,   42},
    {103,  21,   15,    15,    6,     6,     6,     0.6,   64},
    {104,  19,   14,    14,    6,     6,     6,     0.55,  58},
    {105,  170,  105,   115,   24,    24,    24,    1.9,   136},
    {106,  10,   8,     8,     3.5,   3.5,   3.5,   0.4,   46},
    {107,  190,  118,   128,   26,    26,    26,    2.1,   148},
    {108,  9,    7,     7,     3,     3,     3,     0.4,   42},
    {109,  165,  102,   112,   23,    23,    23,    1.9,   134},
    {110,  6,    4,     4,     2,     2,     2,     0.25,  30},
    {111,  8,    6,     6,     3,     3,     3,     0.35,  38},
    {112,  42,   30,    30,    10,    10,    10,    1,     82},
    {113,  172,  106,   116,   24,    24,    24,    1.9,   137},
    {114,  9,    7,     7,     3,     3,     3,     0.4,   44},
    {115,  11,   8,     8,     3.5,   3.5,   3.5,   0.45,  52},
    {116,  10,   8,     8,     3.5,   3.5,   3.5,   0.45,  48},
    {117,  10,   7,     7,     3.5,   3.5,   3.5,   0.4,   46},
    {121,  6,    5,     5,     2,     2,     2,     0.25,  32},
    {125,  12,   9,     9,     4,     4,     4,     0.5,   54},
    {126,  12,   9,     9,     4,     4,     4,     0.5,   53},
    {127,  11,   9,     9,     4,     4,     4,     0.5,   52},
    {128,  11,   8,     8,     4,     4,     4,     0.5,   51},
    {129,  21,   15,    15,    6,     6,     6,     0.6,   63},
    {130,  20,   15,    15,    6,     6,     6,     0.6,   61},
    {131,  19,   14,    14,    6,     6,     6,     0.55,  59},
    {134,  60,   60,    60,    0,     0,     0,     0,     120},  // chunks tumble away
    {135,  20,   20,    20,    0,     0,     0,     0,     40},   // containers drift
};
// clang-format on

// Indestructible and immovable things carry the largest float as mass and
// damage points; the jump gate's damage points are the largest double.
// clang-format off
//  type  model code  collision model  mass  damage points  sub-types
const PhysicalContent PHYSICALS[] = {
    {0, "dummy", false, 1, 50, 1},
    {1, "blt01", false, 160, 1, 1},
    {2, "blt02", false, 81.92, 1, 1},
    {3, "blt03", false, 212.96, 1, 1},
    {4, "blt04", false, 351.52, 1, 1},
    {5, "blt05", false, 1280, 1, 1},
    {6, "blt06", false, 160, 1, 1},
    {7, "blt07", false, 540, 1, 1},
    {8, "point", false, FLT_MAX, FLT_MAX, 1},
    {9, "msl01", true, 240, 5, 1},
    {10, "msl02", true, 468.75, 5, 1},
    {12, "bem01", false, 2160, 50, 1},
    {13, "bem02", false, 270, 50, 1},
    {14, "mer01", true, FLT_MAX, 10000000, 1},
    {15, "mcyl01", true, FLT_MAX, 1.0, 1},
    {16, "door01", true, 10000.0, 10000000, 1},
    {17, "door02", true, 10000.0, 10000000, 1},
    {18, "door03", true, 10000.0, 10000000, 1},
    {19, "door04", true, 10000.0, 10000000, 1},
    {20, "door05", true, 10000.0, 10000000, 1},
    {21, "door06", true, 10000.0, 10000000, 1},
    {22, "cap01", true, 4.374e+08, 18000, 3},
    {23, "tur01", true, 167176, 106, 1},
    {24, "tur02", true, 167176, 106, 1},
    {25, "tur03", true, 62398.2, 70, 1},
    {26, "tur04", true, 62398.2, 70, 1},
    {27, "gun01", true, 5486.75, 50, 1},
    {28, "cap02", true, 1.42997e+08, 8928, 3},
    {29, "cmp01", true, 3.09828e+06, 943, 1},
    {30, "tur05", true, 54654.1, 66, 1},
    {31, "gun02", true, 1793.75, 50, 1},
    {32, "tur06", true, 184457, 110, 1},
    {33, "gun03", true, 6053.92, 50, 1},
    {34, "vft01", true, 5000, 200, 5},
    {35, "pce01", true, 5000 * 0.2, 40, 1},
    {36, "pce02", true, 5000 * 0.2, 40, 1},
    {37, "msl03", true, 221.829, 5, 1},
    {38, "rack01", false, 3596.94, 50, 1},
    {39, "ftr01", true, 6843.94, 223, 3},
    {40, "trn01", true, 1.40608e+07, 1872, 3},
    {41, "cap03", true, 2.53125e+08, 12750, 3},
    {42, "orb01", true, 8.232e+08, 42000, 1},
    {43, "rng01", true, 1.46091e+09, 195888, 1},
    {44, "orb02", true, 1.2288e+09, 54400, 1},
    {45, "rng02", true, 2.18071e+09, 254848, 1},
    {46, "orb03", true, 5.184e+08, 31200, 1},
    {47, "rng03", true, 2.63401e+08, 64032, 1},
    {48, "utl01", true, 1.458e+06, 342, 1},
    {49, "def01", true, 5.832e+06, 1008, 1},
    {50, "tur07", true, 85594.3, 80, 1},
    {51, "tur08", true, 85594.3, 80, 1},
    {52, "tur09", true, 66651.3, 72, 1},
    {53, "ftr02", true, 9437.18, 249, 3},
    {54, "cap04", true, 7.986e+08, 26400, 3},
    {55, "tur10", true, 305229, 137, 1},
    {56, "cap05", true, 3.30821e+08, 15088, 3},
    {57, "cmp02", true, 7.16782e+06, 1502, 1},
    {58, "jpg01", true, 1.0e9, DBL_MAX, 1},
    {59, "trn02", true, 2.38328e+07, 2542, 3},
    {60, "trn03", true, 3.14432e+07, 2992, 3},
    {61, "orb04", true, 1.0125e+09, 48000, 1},
    {62, "rng04", true, 5.14455e+08, 98962, 1},
    {63, "orb05", true, 6.591e+08, 36400, 1},
    {64, "orb06", true, 1.4739e+09, 61200, 1},
    {65, "vtx01", false, FLT_MAX, FLT_MAX, 1},
    {66, "trn04", true, 4.6656e+06, 1008, 3},
    {67, "trn05", true, 8.5184e+06, 1408, 3},
    {68, "utl02", true, 686000, 238, 1},
    {69, "utl03", true, 2.662e+06, 462, 1},
    {70, "trn06", true, 8.84736e+07, 5568, 3},
    {71, "cmp03", true, 1.4377e+06, 626, 1},
    {72, "trn07", true, 1.12486e+08, 6448, 3},
    {73, "cmp04", true, 1.82791e+06, 710, 1},
    {74, "pln01", false, FLT_MAX, FLT_MAX, 169},
    {75, "exp01", false, 64, 1, 1},
    {76, "exp02", false, 4096, 1, 1},
    {77, "cap06", true, 1.6464e+09, 42000, 3},
    {78, "ftr03", true, 11071.7, 262, 3},
    {79, "ftr04", true, 3981.31, 186, 3},
    {80, "def02", true, 1.0648e+07, 1408, 1},
    {81, "cap07", true, 1.88659e+08, 10608, 3},
    {82, "cap08", true, 1.17188e+09, 33750, 3},
    {83, "cap09", true, 1.0537e+08, 7392, 3},
    {84, "cap10", true, 1.296e+08, 8400, 3},
    {85, "cap11", true, 2.23949e+08, 11808, 3},
    {86, "ftr05", true, 8171.32, 237, 3},
    {87, "trn08", true, 1.10592e+07, 1632, 3},
    {88, "def03", true, 1.7576e+07, 1872, 1},
    {89, "tur11", true, 49533.7, 64, 1},
    {90, "ftr06", true, 12348, 272, 3},
    {91, "trn09", true, 1.75616e+07, 2128, 3},
    {92, "cap12", true, 1.57286e+08, 9472, 3},
    {93, "cap13", true, 5.64715e+08, 21168, 3},
    {94, "ftr07", true, 5668.7, 210, 3},
    {95, "ftr08", true, 3280.5, 175, 3},
    {96, "ftr09", true, 16757.4, 301, 3},
    {97, "cap14", true, 2.058e+08, 11200, 3},
    {98, "door07", true, 10000.0, 10000000, 1},
    {99, "door08", true, 10000.0, 10000000, 1},
    {100, "cap15", true, 8.93262e+07, 6678, 3},
    {101, "ftr10", true, 5989.5, 214, 3},
    {102, "cap16", true, 3.81634e+08, 16512, 3},
    {103, "trn10", true, 6.4e+06, 1200, 3},
    {104, "trn11", true, 2.16e+07, 2400, 3},
    {105, "ftr11", true, 7776, 233, 3},
    {106, "cap17", true, 2.63386e+08, 13072, 3},
    {107, "ftr12", true, 4500, 194, 3},
    {108, "cap18", true, 4.9835e+08, 19552, 3},
    {109, "ftr13", true, 9886.5, 252, 3},
    {110, "cap19", true, 2.4576e+09, 54400, 3},
    {111, "cap20", true, 6.94575e+08, 24150, 3},
    {112, "utl04", true, 1.024e+06, 288, 1},
    {113, "ftr14", true, 7393.64, 229, 3},
    {114, "cap21", true, 4.08883e+08, 17248, 3},
    {115, "cap22", true, 1.72498e+08, 10032, 3},
    {116, "cap23", true, 2.43134e+08, 12432, 3},
    {117, "cap24", true, 3.072e+08, 14400, 3},
    {118, "hsb01", false, FLT_MAX, FLT_MAX, 1},
    {119, "ddoor01", true, 1.0, 10000000, 1},
    {120, "bay01", false, 216000, 192, 1},
    {121, "cap25", true, 2.025e+09, 48000, 3},
    {122, "cmp05", true, 4.38752e+07, 4334, 1},
    {123, "cmp06", true, 1.63763e+07, 2415, 1},
    {124, "cmp07", true, 3.41651e+07, 3730, 1},
    {125, "cap26", true, 1.23227e+08, 8142, 3},
    {126, "cap27", true, 1.36189e+08, 8662, 3},
    {127, "cap28", true, 1.50028e+08, 9198, 3},
    {128, "cap29", true, 1.64775e+08, 9750, 3},
    {129, "trn12", true, 5.4872e+06, 1102, 3},
    {130, "trn13", true, 7.4088e+06, 1302, 3},
    {131, "trn14", true, 9.7336e+06, 1518, 3},
    {134, "chunk", false, 50, 50, 1},
    {135, "cont01", true, FLT_MAX, FLT_MAX, 1},
    {136, "fire01", false, 1, 1, 1},
};
// clang-format on

// Level-of-detail switch points: the player's fighter has its own, every
// other type the renderer's defaults.
const PhysicalContent::SwitchPoints PLAYER_FIGHTER_SWITCH_POINTS = {{2.0f, 1.0f, 0.0871f, 0.0487f, 0.009f},
                                                                    {0.2461f, 0.1405f, 0.0652f, 0.0f}};
// Five points for the model levels, then four for the texture levels, each list falling from left
// to right. The shots' set below repeats the first two model points and the four texture points as
// its own numbers, so an edit here does not reach the shots. It differs in the last three model
// points, where 0.06 becomes 0.0003.
const PhysicalContent::SwitchPoints DEFAULT_SWITCH_POINTS = {{0.5f, 0.17f, 0.06f, 0.01f, 0.005f},
                                                             {0.5f, 0.17f, 0.06f, 0.01f}};
// The cannons' shots: exact types 1 to 7.
constexpr int FIRST_SHOT_TYPE = 1, LAST_SHOT_TYPE = 7;
// A shot's plasma balls are drawn only at the finer model levels: a shot
// keeps them over its whole reach, however small it looks.
const PhysicalContent::SwitchPoints SHOT_SWITCH_POINTS = {{0.5f, 0.17f, 0.0003f, 0.0002f, 0.0001f},
                                                          {0.5f, 0.17f, 0.06f, 0.01f}};

// Looks up a row by exact type in a table of this file. Taking the array by reference lets the
// compiler deduce both the row type and the row count, so a table can grow without a separate
// length to keep in step; a row type only needs a member named exactType. Indexing by type would
// not do, because the tables have gaps: PHYSICALS has no type 11, so its index 11 already holds
// type 12.
template <class Row, size_t N>
const Row* Find(const Row (&rows)[N], int exactType) {
    // The loop variable must stay a reference. The function returns its address, and with a copy
    // that address would be of a local that is gone after the return. Going from front to back
    // also means that the first row wins if a type is entered twice; the second would be ignored
    // without a message.
    for (const Row& row : rows)
        if (row.exactType == exactType)
            return &row;
    // No row is a normal answer and not an error, since not every type has a place, a motion or a
    // body. Callers have to test for null before they read a column.
    return nullptr;
}

} // namespace

// Gives the identity row of a type by plain indexing, unlike the other tables, because EXACT_TYPES
// has a row for each type in order. That order is a rule to keep: a row inserted or removed in the
// middle shifts the ones behind it, so that slot 57 might hold the row of type 58.
// ApplyIdentityContent compares the row's own number with the type to catch this.
const ExactTypeEntry& ExactTypeContent(int exactType) {
    // Type 0 is valid, the launch dummy, so the lower bound includes it. The upper bound is
    // exclusive: NUMBER_OF_EXACT_TYPES as an index would read one row past the end. The value -1,
    // which this table uses for an absent entry in other columns, is refused as well.
    ASSERT(exactType >= 0 && exactType < NUMBER_OF_EXACT_TYPES);
    // A reference into the constant table, good for the whole run of the program, so callers may
    // keep it without copying the row.
    return EXACT_TYPES[exactType];
}

// Sets what a definition is: its class, its types and its controllers. BuildObjectDefinitions
// calls this first for each registered definition, ahead of the size, body and motion content, so
// a definition that does not fit its row is noticed before any other values are put into it.
void ApplyIdentityContent(ObjectDefinition& def) {
    // exactType is the key here and in the other tables of this file, and nothing in these
    // functions sets it. It has to be right from the moment the definition is registered.
    const ExactTypeEntry& entry = ExactTypeContent(def.exactType);
    // The first half finds a table whose rows have slipped out of order. The second finds a
    // definition of the wrong class registered for the type: a FighterDefinition under type 35
    // would give 12920 bytes where the row wants 12928. Classes of equal size pass unnoticed, such
    // as the transport and utility ships with 12832 each. The size matters beyond this check,
    // since the generator writes GetSize into the file's header and entry. The message is the
    // class name expected by the row.
    ASSERT_MSG(entry.exactType == def.exactType && def.GetSize() == entry.recordSize, entry.definitionClass);
    // One class covers many exact types, for instance FIGHTER_CLASS for both 34 and 39, so the
    // class alone does not lead back to a row; code that needs the row's other values has to go by
    // exact type.
    def.objectClass = entry.objectClass;
    // Cannot be worked out from the class. Types 70 and 72 are of the transport ship class but
    // have the capital general type, while their components 71 and 73 have the transport vessel
    // general type. Each column has to be entered on its own.
    def.generalType = entry.generalType;
    // This is -1 for the point, type 8, and for fighter 95, although the other fighters have the
    // ship generic type. Code that uses the value as an index must therefore allow for -1.
    def.genericType = entry.genericType;
    // The three controller columns go together: a row either names a controller for each of them
    // or has -1 in all three, as the turrets, stations and shots do. A new row should keep to
    // that, so that a type does not have a controller for one kind of player and none for another.
    def.humanControllerClass = entry.humanControllerClass;
    // Matches the local player's controller in kind: rows with the human fighter controller have
    // the remote fighter controller, and rows with the human capital controller have the remote
    // capital one. The transports, utility ships and missiles use the fighter pair, the defensive
    // platforms the capital pair.
    def.remoteControllerClass = entry.remoteControllerClass;
    // Varies between types of one class, unlike the two above. Capital ship 22 has the patrol loop
    // controller, 28 the response patrol and 41 the general capital ship controller, so a new type
    // needs its own choice here and cannot take it from its class.
    def.aiControllerClass = entry.aiControllerClass;
    // Only commanders have a field for a subordinate class, and the cast gives null for the rest,
    // whose rows hold -1 in that column. The rows form a chain from the top down: story, faction,
    // battle group, task group, captain, squadron, formation, fighter. A break in one row would
    // cut off the levels beneath it.
    if (auto* superior = dynamic_cast<SuperiorDefinition*>(&def))
        superior->subordinateClass = entry.subordinateClass;
}

// The body of a type for code outside this file, which cannot see the table. Null for the energy
// beam 11, the squadron 132, the formation 133 and the commanders 137 to 141, so the result must
// be tested. The pointer leads into the constant table and stays good for the whole run.
const PhysicalContent* PhysicalTypeContent(int exactType) { return Find(PHYSICALS, exactType); }

// Unlike the row lookups this has an answer for any number, even one that is no exact type,
// because what is not singled out falls through to the defaults. It can therefore be used without
// a test. The result is one of three shared constants and not a set of its own for each type.
const PhysicalContent::SwitchPoints& SwitchPointsOf(int exactType) {
    // Both ends belong to the range, so types 1 and 7 get the shots' points, while the point, type
    // 8, gets the defaults. The missiles 9, 10 and 37 lie outside it as well. A new kind of cannon
    // shot with a number above 7 would not be covered by this test and would lose its plasma balls
    // at a distance.
    if (exactType >= FIRST_SHOT_TYPE && exactType <= LAST_SHOT_TYPE)
        return SHOT_SWITCH_POINTS;
    // Type 34 is the player's fighter. Its ejection pieces 35 and 36 and the other fighters are
    // not included and use the defaults. Since 34 lies outside the shots' range, the order of the
    // two tests does not matter.
    return exactType == 34 ? PLAYER_FIGHTER_SWITCH_POINTS : DEFAULT_SWITCH_POINTS;
}

// Fills in the body of a definition in two independent steps: the values of its row, if it has
// one, and then the switch points. BuildObjectDefinitions calls it after the location content and
// before the motion, for physical definitions only.
void ApplyPhysicalContent(PhysicalDefinition& def) {
    // Without a row the definition keeps the model code, mass, damage points and sub-type count it
    // already has. There is no early return here, unlike in the location and motion functions,
    // because the switch points below are still to be set.
    if (const PhysicalContent* row = PhysicalTypeContent(def.exactType)) {
        // A code cannot be worked out from the other columns. The doors 16 and 98 have the same
        // size, mass and damage points but the codes door01 and door07. The number in a code is
        // not the exact type either: fighter 53 is ftr02.
        def.SetModelCode(row->modelCode);
        // Independent of the collision type in LOCATIONS. Missile 9 has a collision model but
        // collides by its path, and the planet 74 has none but collides by its sphere. A change in
        // one table therefore does not call for the same change in the other by itself.
        def.hasCollisionModel = row->hasCollisionModel;
        // A plain number that does not follow the size in LOCATIONS. The capital ships 22, 41, 54
        // and 77 fit 0.6 times the size cubed: 0.6 * 900 * 900 * 900 = 4.374e+08 for type 22. If
        // such a ship is resized, its mass must be worked out again by hand to keep that
        // proportion.
        def.mass = row->mass;
        // The value for type 58, DBL_MAX, is far beyond the range of a float, so it must stay a
        // double on its way into the record. It also leaves no room for scaling: multiplied by
        // anything above 1 it becomes infinity. The ejection pieces 35 and 36 get 40 points, a
        // fifth of the fighter's 200, just as their mass is written as 5000 * 0.2.
        def.damagePoints = row->damagePoints;
        // At least 1 in every row, so the type itself counts as one. The player's fighter has 5,
        // the other fighters 3, and the planet stands apart with 169. Code that loops over
        // sub-types or sizes an array by them has to allow for that last number and not just for
        // the small ones.
        def.numSubTypes = row->numSubTypes;
    }
    // Chosen by exact type and not from the row, so a physical definition without a row still gets
    // usable points. Bound by reference to one of the shared constants, which outlives the call.
    const PhysicalContent::SwitchPoints& points = SwitchPointsOf(def.exactType);
    // Both lists go over together and in this order, five model points and then four texture
    // points. They come from the same set, so a type does not mix the model levels of one set with
    // the texture levels of another.
    def.SetSwitchPoints(points.model, points.texture);
}

// Gives a definition its size and its collision and selection flags. The values are copied as they
// stand, without the cycle time that ApplyMotionContent applies, because a size does not depend on
// time. It is called for location definitions after their identity is set.
void ApplyLocationContent(LocationDefinition& def) {
    // Searched by exact type and not by class, since two types of one class can differ in each
    // column: the bay doors 16 and 18 have sizes of about 121.8 and 21.9.
    const LocationContent* row = Find(LOCATIONS, def.exactType);
    // The squadron 132, the formation 133 and the commanders 137 to 141 have no row, as they are
    // no things with a place in this table. A type without a row keeps its earlier size and flags,
    // and no message tells that it was passed over.
    if (row == nullptr)
        return;
    // ApplyDefensivePlatformContent has its own copy of three of these sizes, 180, 220 and 260 for
    // types 49, 80 and 88, and multiplies the turret positions by it. Both places must be changed
    // together, or the turrets would float above the platform or sink into it. Row 119 holds the
    // float 0.1 widened to a double, about 0.1000000015, which is not equal to the double 0.1.
    def.size = row->size;
    // Overwrites what the definition had before, so the table decides and not the definition's
    // class. Types of one class usually agree here, but the table does not enforce it.
    def.collisionType = row->collisionType;
    def.showsTargetMark = row->showsTargetMark;
    // Copied without regard to the collision type or the target mark; an unusual combination in a
    // row, such as a selectable thing that cannot collide, goes through unchanged.
    def.selectable = row->selectable;
    // Says whether the type takes damage, while the amount comes from the damage points that
    // ApplyPhysicalContent sets from another table. To make a type breakable, both tables have to
    // be looked at: the jump gate has false here and DBL_MAX there.
    def.damageable = row->damageable;
    def.oneSidedCollision = row->oneSidedCollision;
}

// Turns rates per second into the rates per cycle that the definition stores. Each result is
// worked out from the row and not from the definition's earlier value, so a second call gives the
// same numbers and does not scale them twice. Code that reads the definition back must not apply
// the cycle time again.
void ApplyMotionContent(MoveableDefinition& def) {
    const MotionContent* row = Find(MOTIONS, def.exactType);
    // A moveable definition without a row keeps the rates it had. That differs from a row of
    // zeros, which would overwrite them and hold the thing still.
    if (row == nullptr)
        return;
    // With a cycle of 1/16 second, the player's fighter turns 180 / 16 = 11.25 per cycle, and the
    // slowest capital ships, such as type 77, turn 6 / 16 = 0.375.
    def.maxYawRate = row->yawRate * GAME_CYCLE_TIME;
    // The fighter's 110 becomes 6.875 per cycle. In the table pitch is slower than yaw for the
    // ships and turrets, and equal to it for the missiles, the chunk and the container.
    def.maxPitchRate = row->pitchRate * GAME_CYCLE_TIME;
    // Zero for turrets and beam emitters, which aim with yaw and pitch alone; multiplying keeps it
    // exactly zero. The fighter's 120 becomes 7.5.
    def.maxRollRate = row->rollRate * GAME_CYCLE_TIME;
    // Scaled like the turning rates: 25 for the player's fighter becomes 1.5625 per cycle.
    // Missiles have no jets, so their three strengths stay 0 and they steer by turning.
    def.jetStrengthX = row->jetX * GAME_CYCLE_TIME;
    // Comes before y, as in the row and in the moveable definition. The fields are matched by name
    // here, so the assignments could change places without harm; the columns of the table could
    // not.
    def.jetStrengthZ = row->jetZ * GAME_CYCLE_TIME;
    def.jetStrengthY = row->jetY * GAME_CYCLE_TIME;
    // Multiplied by the cycle time once, just like the speed below, so the ratio of the two stays
    // as authored. For the player's fighter 140 / 2 = 70 per second, and 8.75 / 0.125 = 70 per
    // cycle.
    def.baseMaxAcceleration = row->acceleration * GAME_CYCLE_TIME;
    // The distance covered in one cycle at full speed: 140 / 16 = 8.75 units for the player's
    // fighter and 560 / 16 = 35 for its bolt of type 1. The pieces 35 and 36 get 210 / 16 =
    // 13.125, so they can leave behind the fighter they came from.
    def.baseMaxSpeed = row->speed * GAME_CYCLE_TIME;
}

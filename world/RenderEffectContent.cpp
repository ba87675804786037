// The generator's content for what the renderer adds to a type's model: the
// behaviours its definition asks for (the mask the renderer reads, one bit a
// behaviour), the fighters' engine flames, the blinking sprite lights of
// stations and capital ships, and the jump gate's light show. None of it is
// read by the simulation. Places and sizes are in the units of the type's
// model, which the renderer draws scaled by the type's size: they follow the
// game's models (a fighter's tail at -3.2, a station's hull within 4 of its
// centre and its pods out to 14, a capital ship 24 long, a gate's ring of
// radius 20).
#include <bit>
#include <cmath>
#include <numbers>

#include "objects/JumpGate.h"
#include "objects/Projectile.h"
#include "world/GeneratedContent.h"
#include "world/MoveableDefinition.h"
#include "world/ObjectTypes.h"
#include "world/PhysicalDefinition.h"

namespace {

// The renderer's behaviours, by their bit in the mask.
constexpr uint32_t ENGINE_JETS = 1;
constexpr uint32_t PLASMA_BALLS = 2;
constexpr uint32_t BEAM = 4;
constexpr uint32_t GATE_SHOW = 8;
constexpr uint32_t VORTEX_FLASH = 16;
constexpr uint32_t SPRITE_LIGHTS = 32;

// The plasma cannons' shots carry two flickering balls; the bolts of the
// other cannons are their model alone.
// clang-format off
struct PlasmaBalls {
    int exactType;
    int attachment;   // the balls' look: one per cannon family
    double trailing;  // how far the second ball trails the first, as a factor of the shot's size
};
const PlasmaBalls PLASMA_SHOTS[] = {
    {1, 22, 0.6}, // plasma: blue
    {2, 23, 0.5}, // quelvar plasma: green
    {3, 24, 0.6}, // drovan plasma: orange
    {5, 15, 0.8}, // heavy plasma: violet
};
// clang-format on

// The beam emitters' model is stretched along the beam and turned to the
// viewer by the beam behaviour.
constexpr int BEAM_EMITTERS[] = {12, 13};

// A fighter's main drive: one flame behind its tail that burns while it
// flies forward, as long as its speed (per cycle) makes it; the size's z is
// the flame's length per unit of speed.
constexpr int32_t JET_BEHAVIOUR_MAIN = 1;
constexpr int32_t MAIN_DRIVE_FLAME = 1; // an engine jet attachment
constexpr uint8_t FORWARD_JET = 0x02;
const Vector3d<float> MAIN_DRIVE_PLACE{0, 0, -0.53f};
const Vector3d<float> MAIN_DRIVE_SIZE{0.16f, 0.16f, 0.02f};

// A sprite light's colour index picks its sprite: 0 and 1 the white one,
// 2 and 3 the red one.
constexpr int32_t WHITE_LIGHT = 0;
constexpr int32_t RED_LIGHT = 2;

// One blinking light: where it sits and its sprite's size at full
// brightness (model units), its cycle in milliseconds and the phase it
// starts in.
struct BlinkingLight {
    int32_t colourIndex;
    Vector3d<double> position;
    double size;
    uint32_t rise, hold, fall, off;
    uint32_t startPhase;
};

// Red beacons above and below the hub, white ones on the ring.
// clang-format off
//  colour       position               size   rise  hold  fall  off   phase
const BlinkingLight STATION_LIGHTS[] = {
    {RED_LIGHT,   {0, 0.22, 0},          0.03,  150,  300,  350,  1200, 0},
    {RED_LIGHT,   {0, -0.2, 0},          0.03,  150,  300,  350,  1200, 2},
    {WHITE_LIGHT, {0.5, 0, 0},           0.022, 100,  100,  200,  600,  1},
    {WHITE_LIGHT, {-0.5, 0, 0},          0.022, 100,  100,  200,  600,  3},
};
// A red beacon on the bridge, a white one at the stern.
const BlinkingLight CAPITAL_SHIP_LIGHTS[] = {
    {RED_LIGHT,   {0, 0.17, -0.3},       0.025, 200,  200,  400,  1400, 0},
    {WHITE_LIGHT, {0, 0.075, -0.46},     0.02,  100,  50,   150,  1700, 2},
};
// clang-format on

// The gate's warning lights round the outside of its ring, red, blinking in turn.
constexpr int GATE_WARNING_LIGHTS = 8;
constexpr double GATE_RIM = 0.5;
constexpr double GATE_WARNING_SIZE = 0.025;
constexpr uint32_t GATE_WARNING_STEP = 150; // milliseconds from one light to the next
// The four rings of flashes close in from the ring towards the flash point,
// the gate's centre, where the vortex opens.
constexpr double GATE_RING_START = 0.38;
constexpr double GATE_RING_END = 0.06;
constexpr double GATE_FLASH_SIZE = 0.03;

uint32_t FloatBits(double value) { return std::bit_cast<uint32_t>(float(value)); }

SpriteLight MakeSpriteLight(const BlinkingLight& row, double scale) {
    SpriteLight light;
    light.type = row.colourIndex;
    // The light's colour, range, falloff, attenuation, theta and phi, in the
    // places the renderer reads them: used only where the player's light
    // priority lets sprite lights light the scene.
    const bool red = row.colourIndex >= 2;
    light.light.words[0] = FloatBits(1.0);
    light.light.words[1] = FloatBits(red ? 0.2 : 1.0);
    light.light.words[2] = FloatBits(red ? 0.1 : 1.0);
    light.light.first = {float(row.size * scale * 8), 1.0f, 1.0f};
    light.light.second = {0.0f, 0.0f, 0.0f};
    light.light.last = FloatBits(0.0);
    light.position = row.position * scale;
    light.words[0] = row.rise;
    light.words[1] = row.fall;
    light.words[2] = row.off;
    light.word116 = row.hold;
    light.word120 = FloatBits(row.size * scale);
    light.word124 = row.startPhase;
    light.float128 = 1.0f;
    light.word132 = FloatBits(0.15);
    light.float136 = 1.0f;
    return light;
}

template <size_t N>
void GiveSpriteLights(PhysicalDefinition& def, const BlinkingLight (&lights)[N]) {
    static_assert(N <= size_t(PhysicalDefinition::MAX_SPRITE_LIGHTS));
    def.numSpriteLights = uint32_t(N);
    for (size_t i = 0; i < N; ++i) def.spriteLights[i] = MakeSpriteLight(lights[i], def.size);
}

void GiveGateShow(JumpGateDefinition& gate) {
    // The places are model units, which the renderer scales by the gate's
    // size; the flashes' size is taken as it stands.
    gate.flashOffset = {0, 0, 0};
    for (int r = 0; r < 4; ++r) {
        const double angle = (45.0 + 90.0 * r) * std::numbers::pi / 180.0;
        const Vector3d<double> towardsRim(std::cos(angle), std::sin(angle), 0);
        GateFlashRing& ring = gate.flashRings[r];
        ring.stageCount = 6;
        ring.size = GATE_FLASH_SIZE * gate.size; // the renderer takes the flashes' size as it stands
        for (int s = 0; s < 6; ++s)
            ring.stagePoints[s] = towardsRim * (GATE_RING_START + (GATE_RING_END - GATE_RING_START) * s / 5.0);
    }
    gate.numberOfWarningLights = GATE_WARNING_LIGHTS;
    for (int i = 0; i < GATE_WARNING_LIGHTS; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / GATE_WARNING_LIGHTS;
        const BlinkingLight row{RED_LIGHT,
                                {GATE_RIM * std::cos(angle), GATE_RIM * std::sin(angle), 0},
                                GATE_WARNING_SIZE,
                                150,
                                100,
                                250,
                                GATE_WARNING_STEP * GATE_WARNING_LIGHTS - 500,
                                uint32_t(i % 4)};
        gate.warningLights[i] = MakeSpriteLight(row, gate.size);
    }
    // The flashes light what is near them, bluish white.
    gate.lightType = 1;
    gate.lightColor[0] = 0.7f;
    gate.lightColor[1] = 0.85f;
    gate.lightColor[2] = 1.0f;
    gate.lightColor[3] = 1.0f;
    gate.lightRange = float(gate.size * GATE_RIM);
    gate.lightFalloff = 1.0f;
    gate.lightAttenuation[0] = 1.0f;
    gate.lightAttenuation[1] = 0.0f;
    gate.lightAttenuation[2] = 0.0f;
}

template <class Rows>
bool Listed(const Rows& rows, int exactType) {
    for (int type : rows)
        if (type == exactType) return true;
    return false;
}

uint32_t BehaviourMaskOf(int exactType, int objectClass) {
    uint32_t mask = 0;
    if (objectClass == FIGHTER_CLASS) mask |= ENGINE_JETS;
    if (FindContentRow(PLASMA_SHOTS, exactType)) mask |= PLASMA_BALLS;
    if (Listed(BEAM_EMITTERS, exactType)) mask |= BEAM;
    if (exactType == KORDAN_JUMPGATE1_EXACT_TYPE) mask |= GATE_SHOW;
    if (exactType == HYPERSPACE_VORTEX_EXACT_TYPE) mask |= VORTEX_FLASH;
    if (objectClass == MERIDANE_STATION_CLASS || objectClass == ORBITAL_STATION_CLASS ||
        objectClass == CAPITAL_SHIP_CLASS)
        mask |= SPRITE_LIGHTS;
    return mask;
}

} // namespace

void ApplyRenderEffectContent(PhysicalDefinition& def) {
    def.word200 = BehaviourMaskOf(def.exactType, def.objectClass);
    if (def.objectClass == MERIDANE_STATION_CLASS || def.objectClass == ORBITAL_STATION_CLASS)
        GiveSpriteLights(def, STATION_LIGHTS);
    else if (def.objectClass == CAPITAL_SHIP_CLASS)
        GiveSpriteLights(def, CAPITAL_SHIP_LIGHTS);
    if (auto* fighter = dynamic_cast<MoveableDefinition*>(&def); fighter && def.objectClass == FIGHTER_CLASS) {
        fighter->jetBehaviour = JET_BEHAVIOUR_MAIN;
        fighter->jets[0] = {MAIN_DRIVE_FLAME, FORWARD_JET, MAIN_DRIVE_PLACE, MAIN_DRIVE_SIZE};
    }
    if (auto* shot = dynamic_cast<ProjectileDefinition*>(&def)) {
        if (const PlasmaBalls* row = FindContentRow(PLASMA_SHOTS, def.exactType)) {
            // A plasma layer's three doubles place its ball in the shot's
            // own frame and its int names the ball's look (an attachment):
            // one ball at the shot, the other trailing it.
            shot->plasmaLayers[0].colour = {0, 0, 0};
            shot->plasmaLayers[0].style = row->attachment;
            shot->plasmaLayers[1].colour = {0, 0, -row->trailing * def.size};
            shot->plasmaLayers[1].style = row->attachment;
        }
    }
    if (auto* gate = dynamic_cast<JumpGateDefinition*>(&def)) GiveGateShow(*gate);
}

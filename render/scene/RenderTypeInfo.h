#pragma once
// What the renderer reads of an exact type's physical definition, gathered
// in one small record: its size, sub-types, billboard and visible flags, the
// behaviours it asks for, its detail switch points and its light. The game
// fills it from the definitions; tests and tools may install a source of
// their own (the renderer never needs the whole definition).
#include <cstdint>
#include <vector>

#include "foundation/Vector3d.h"

struct RenderLightInfo {
    int type = 0; // 0: the type carries no light
    int priority = 0;
    float red = 1, green = 1, blue = 1;
    float range = 0, falloff = 0;
    float attenuation0 = 1, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};

// One engine jet of a moveable type: the type whose model shows the flame
// (-1: empty slot), the style's flag bits, its position and size.
struct RenderJetInfo {
    int32_t type = -1;
    uint32_t flags = 0;
    Vector3d<float> position{0, 0, 0};
    Vector3d<float> size{0, 0, 0};
};

// A blinking light of a type: a camera-facing sprite that may drive a point light.
struct RenderSpriteLight {
    int colourIndex = -1; // 0..3; -1: no device light
    int priority = 0;
    float red = 1, green = 1, blue = 1;
    float range = 0, falloff = 0, attenuation0 = 1, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
    Vector3d<double> position{0, 0, 0};
    uint32_t riseTime = 0, fallTime = 0, offTime = 0, holdTime = 0; // milliseconds
    float size = 1;
    int startPhase = 0; // 0..3
    float initialFactor = 1;
    float minimumBrightness = 0, maximumBrightness = 1;
};

// One of a plasma projectile's two balls: where it sits and what it shows.
struct RenderPlasmaBall {
    Vector3d<double> offset{0, 0, 0};
    int attachmentType = 0;
};

// A jump gate's light show: rings of flash components that light up stage
// after stage while it charges, and its warning lights.
struct RenderGateRing {
    Vector3d<double> stagePoints[6] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    int32_t componentType = 16;
    int32_t stageCount = 0;
    double size = 1.0;
};

struct RenderGateFlash {
    static constexpr int RINGS = 4;
    Vector3d<double> flashOffset{0, 0, 0};
    int32_t stageCycles = 6;
    RenderGateRing rings[RINGS];
    std::vector<RenderSpriteLight> warningLights;
    // The light of each flash component.
    int lightType = 0;
    float lightColour[4] = {};
    float lightRange = 0, lightFalloff = 0;
    float lightAttenuation[3] = {};
};

struct RenderTypeInfo {
    static constexpr int NUM_JETS = 16;
    static constexpr int MODEL_SWITCH_POINTS = 5;
    static constexpr int TEXTURE_SWITCH_POINTS = 4;
    static constexpr int JET_BEHAVIOUR_NONE = 0;

    int exactType = -1;
    int generalType = -1;
    double size = 1.0;
    // The plasma effect's ball radius (the double before the size).
    double halfSize = 0.5;
    int subTypes = 1;
    bool billboard = false;
    bool visible = true;
    uint32_t behaviourMask = 0;
    float modelSwitchPoints[MODEL_SWITCH_POINTS] = {};
    float textureSwitchPoints[TEXTURE_SWITCH_POINTS] = {};
    RenderLightInfo light;
    // True when the collision model's half-extents give the component's box.
    bool modelFlag = false;
    Vector3d<double> extents{0.5, 0.5, 0.5};
    // The moveable definition's jet style (JET_BEHAVIOUR_NONE: no jets).
    int jetBehaviour = JET_BEHAVIOUR_NONE;
    bool isMoveable = false;
    RenderJetInfo jets[NUM_JETS];
    std::vector<RenderSpriteLight> spriteLights;
    RenderPlasmaBall plasmaBalls[2];
    bool isProjectile = false;
    // A hyperspace vortex: the size of the flash shown when a ship goes in.
    bool isVortex = false;
    float vortexFlashSize = 0;
    // A jump gate and its flash.
    bool isJumpGate = false;
    RenderGateFlash gate;
};

constexpr int RENDER_EXACT_TYPES = 142;
constexpr int PLANET_EXACT_TYPE = 74;
constexpr int PLASMA_EXACT_TYPE = 1;

// Fills `out` for an exact type; false when the type has no physical definition.
using RenderTypeSource = bool (*)(int exactType, RenderTypeInfo& out);

// The type's record (read once from the source and kept), or null when the
// type is out of range or has no physical definition.
const RenderTypeInfo* RenderTypeOf(int exactType);
// Installs a source (null: the definitions of the object database) and
// forgets what was read; answers the one it replaces.
RenderTypeSource SetRenderTypeSource(RenderTypeSource source);
// Forgets what was read (the definitions were edited or reloaded).
void ForgetRenderTypes();
// The source over the object database's definitions.
bool RenderTypeFromDefinitions(int exactType, RenderTypeInfo& out);

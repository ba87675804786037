/*
 * Flattens an exact type's definition into a plain record for the renderer and keeps it in a
 * static table indexed by type. RenderTypeOf reads a type on first request, through the installed
 * source or else through RenderTypeFromDefinitions, and remembers failures as well as successes.
 * The definition path starts from default values, copies the common fields, then adds the vortex,
 * gate, projectile and moveable parts that the definition's class calls for. Installing another
 * source or calling ForgetRenderTypes makes the next request read again into the same slot.
 */
#include "render/scene/RenderTypeInfo.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "objects/HyperspaceVortex.h"
#include "objects/JumpGate.h"
#include "objects/Projectile.h"
#include "sim/CollisionModel.h"
#include "world/MoveableDefinition.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"

namespace {

RenderTypeSource source = nullptr;
// RenderTypeOf hands out pointers into this table. They keep their address after a forget, but the
// next read rewrites the record behind them, and references into its vectors do not survive that.
RenderTypeInfo types[RENDER_EXACT_TYPES];
bool alreadyRead[RENDER_EXACT_TYPES] = {};
// Meaningful only where alreadyRead is set; it tells a type that was read and found from one that
// was read and refused.
bool known[RENDER_EXACT_TYPES] = {};

// The definition's render fields, where its class carries them.
template <class D>
void TakeRenderFields(const D& def, RenderTypeInfo& out) {
    if constexpr (requires { def.numSubTypes; }) out.subTypes = int(def.numSubTypes);
    if constexpr (requires { def.renderFlagA; }) out.billboard = def.renderFlagA != 0;
    if constexpr (requires { def.renderFlagB; }) out.visible = def.renderFlagB != 0;
    if constexpr (requires { def.word200; }) out.behaviourMask = uint32_t(def.word200);
    if constexpr (requires { def.behaviourMask; }) out.behaviourMask = uint32_t(def.behaviourMask);
    // The copy runs for the length of the definition's array, which must not exceed the five model
    // and four texture points of the record.
    std::copy(std::begin(def.modelSwitchPoints), std::end(def.modelSwitchPoints), out.modelSwitchPoints);
    std::copy(std::begin(def.textureSwitchPoints), std::end(def.textureSwitchPoints), out.textureSwitchPoints);
}

// The word holds a float's bit pattern, so it is reinterpreted, not converted: 0x3F800000 gives
// 1.0, where a numeric cast would give 1065353216.
float AsFloat(uint32_t word) { return std::bit_cast<float>(word); }

// The colour, range, falloff, attenuation, theta and phi of a light record,
// which keeps the colour in its three words and phi in its last.
template <class Out>
void TakeLightValues(const LightRecord& l, Out& out) {
    out.red = AsFloat(l.words[0]);
    out.green = AsFloat(l.words[1]);
    out.blue = AsFloat(l.words[2]);
    out.range = l.first.x;
    out.falloff = l.first.y;
    out.attenuation0 = l.first.z;
    out.attenuation1 = l.second.x;
    out.attenuation2 = l.second.y;
    out.theta = l.second.z;
    out.phi = AsFloat(l.last);
}

RenderLightInfo LightOf(const LightRecord& l) {
    RenderLightInfo out;
    out.type = int(l.kind);
    out.priority = int(l.word);
    TakeLightValues(l, out);
    return out;
}

// The times stay whole numbers, while size and minimum brightness are stored as raw words and need
// AsFloat; the initial factor and maximum brightness are copied as they are.
RenderSpriteLight SpriteLightOf(const SpriteLight& d) {
    RenderSpriteLight out;
    out.colourIndex = d.type;
    out.priority = int(d.word);
    TakeLightValues(d.light, out);
    out.position = d.position;
    out.riseTime = d.words[0];
    out.fallTime = d.words[1];
    out.offTime = d.words[2];
    out.holdTime = d.word116;
    out.size = AsFloat(d.word120);
    out.startPhase = int(d.word124);
    out.initialFactor = d.float128;
    out.minimumBrightness = AsFloat(d.word132);
    out.maximumBrightness = d.float136;
    return out;
}

void TakeGate(const JumpGateDefinition& d, RenderGateFlash& out) {
    out.flashOffset = d.flashOffset;
    out.stageCycles = d.stageCycles;
    for (int i = 0; i < RenderGateFlash::RINGS; ++i) {
        const GateFlashRing& r = d.flashRings[i];
        std::copy(std::begin(r.stagePoints), std::end(r.stagePoints), out.rings[i].stagePoints);
        out.rings[i].componentType = r.componentType;
        out.rings[i].stageCount = r.stageCount;
        out.rings[i].size = r.size;
    }
    // The clamp keeps the loop inside the definition's array: a count of -1 gives no lights, and
    // one above the maximum gives the maximum.
    const int lights = std::clamp(int(d.numberOfWarningLights), 0, MAX_NUMBER_OF_WARNING_LIGHTS);
    // Lights are appended, so the record must come in with an empty list, which the reset in
    // RenderTypeFromDefinitions ensures.
    for (int i = 0; i < lights; ++i) out.warningLights.push_back(SpriteLightOf(d.warningLights[i]));
    out.lightType = int(d.lightType);
    std::copy(std::begin(d.lightColor), std::end(d.lightColor), out.lightColour);
    out.lightRange = d.lightRange;
    out.lightFalloff = d.lightFalloff;
    std::copy(std::begin(d.lightAttenuation), std::end(d.lightAttenuation), out.lightAttenuation);
}

} // namespace

bool RenderTypeFromDefinitions(int exactType, RenderTypeInfo& out) {
    if (exactType < 0 || exactType >= RENDER_EXACT_TYPES) return false;
    // A record may name a type this program has no definition of: nothing to draw.
    const auto* def = dynamic_cast<const PhysicalDefinition*>(ObjectDatabase::FindObjectDefinition(exactType));
    // The cast gives null both for a missing definition and for one that is not physical; either
    // way `out` is left untouched.
    if (!def) return false;
    // Reset before filling, since the slot may hold an earlier reading whose lights and class
    // flags would otherwise remain.
    out = RenderTypeInfo{};
    out.exactType = exactType;
    out.generalType = def->generalType;
    out.size = def->size;
    out.halfSize = def->halfSize;
    TakeRenderFields(*def, out);
    out.modelFlag = def->GetModelFlag();
    // The collision model is asked for only when the flag is set; other types keep the default
    // half-extents of 0.5.
    if (out.modelFlag) out.extents = GetCollisionModel(exactType)->GetExtents();
    out.light = LightOf(def->light);
    const int spriteLights = std::clamp(int(def->numSpriteLights), 0, PhysicalDefinition::MAX_SPRITE_LIGHTS);
    for (int i = 0; i < spriteLights; ++i) out.spriteLights.push_back(SpriteLightOf(def->spriteLights[i]));
    // This and the following class tests are independent, so a definition that passes several of
    // them gets each part filled.
    if (const auto* vortex = dynamic_cast<const HyperspaceVortexDefinition*>(def)) {
        out.isVortex = true;
        out.vortexFlashSize = vortex->lightRange;
    }
    if (const auto* gate = dynamic_cast<const JumpGateDefinition*>(def)) {
        out.isJumpGate = true;
        TakeGate(*gate, out.gate);
    }
    if (const auto* shot = dynamic_cast<const ProjectileDefinition*>(def)) {
        out.isProjectile = true;
        // A plasma layer's three doubles place its ball in the shot's own
        // frame; its int names the attachment the ball shows.
        for (int i = 0; i < ProjectileDefinition::NUM_PLASMA_LAYERS; ++i)
            out.plasmaBalls[i] = {shot->plasmaLayers[i].colour, int(shot->plasmaLayers[i].style)};
    }
    if (const auto* moveable = dynamic_cast<const MoveableDefinition*>(def)) {
        out.isMoveable = true;
        out.jetBehaviour = moveable->jetBehaviour;
        for (int i = 0; i < RenderTypeInfo::NUM_JETS; ++i) {
            const JetEntry& jet = moveable->jets[i];
            out.jets[i] = {jet.jetType, jet.flag, jet.first, jet.second};
        }
    }
    return true;
}

const RenderTypeInfo* RenderTypeOf(int exactType) {
    if (exactType < 0 || exactType >= RENDER_EXACT_TYPES) return nullptr;
    if (!alreadyRead[exactType]) {
        // An installed source receives the slot as it stands, with any values from an earlier
        // reading still in it.
        known[exactType] = (source ? source : RenderTypeFromDefinitions)(exactType, types[exactType]);
        // Set here so that the record carries its own index even when an installed source leaves
        // the field alone.
        if (known[exactType]) types[exactType].exactType = exactType;
        // Marked after a refusal too, so an unknown type is not looked up again until the table is
        // forgotten.
        alreadyRead[exactType] = true;
    }
    return known[exactType] ? &types[exactType] : nullptr;
}

RenderTypeSource SetRenderTypeSource(RenderTypeSource s) {
    const RenderTypeSource before = source;
    source = s;
    // Records from the former source must not be served as the new one's. A caller can restore the
    // former source by passing back the answer, null included.
    ForgetRenderTypes();
    return before;
}

// Clearing this one array is enough, because RenderTypeOf rewrites `known` before it consults it
// again.
void ForgetRenderTypes() { std::fill(std::begin(alreadyRead), std::end(alreadyRead), false); }

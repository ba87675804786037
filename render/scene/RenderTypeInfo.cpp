#include "render/scene/RenderTypeInfo.h"

#include <algorithm>
#include <iterator>

#include "sim/CollisionModel.h"
#include "world/MoveableDefinition.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"

namespace {

RenderTypeSource source = nullptr;
RenderTypeInfo types[RENDER_EXACT_TYPES];
bool alreadyRead[RENDER_EXACT_TYPES] = {};
bool known[RENDER_EXACT_TYPES] = {};

// The definition's render fields, where its class carries them.
template <class D>
void TakeRenderFields(const D& def, RenderTypeInfo& out) {
    if constexpr (requires { def.numSubTypes; }) out.subTypes = int(def.numSubTypes);
    if constexpr (requires { def.renderFlagA; }) out.billboard = def.renderFlagA != 0;
    if constexpr (requires { def.renderFlagB; }) out.visible = def.renderFlagB != 0;
    if constexpr (requires { def.word200; }) out.behaviourMask = uint32_t(def.word200);
    if constexpr (requires { def.behaviourMask; }) out.behaviourMask = uint32_t(def.behaviourMask);
    std::copy(std::begin(def.modelSwitchPoints), std::end(def.modelSwitchPoints), out.modelSwitchPoints);
    std::copy(std::begin(def.textureSwitchPoints), std::end(def.textureSwitchPoints), out.textureSwitchPoints);
}

} // namespace

bool RenderTypeFromDefinitions(int exactType, RenderTypeInfo& out) {
    if (exactType < 0 || exactType >= RENDER_EXACT_TYPES) return false;
    const auto* def = dynamic_cast<const PhysicalDefinition*>(ObjectDef(exactType));
    if (!def) return false;
    out = RenderTypeInfo{};
    out.exactType = exactType;
    out.generalType = def->generalType;
    out.size = def->size;
    out.halfSize = def->halfSize;
    TakeRenderFields(*def, out);
    out.modelFlag = def->GetModelFlag();
    if (out.modelFlag) out.extents = GetCollisionModel(exactType)->GetExtents();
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
        known[exactType] = (source ? source : RenderTypeFromDefinitions)(exactType, types[exactType]);
        if (known[exactType]) types[exactType].exactType = exactType;
        alreadyRead[exactType] = true;
    }
    return known[exactType] ? &types[exactType] : nullptr;
}

RenderTypeSource SetRenderTypeSource(RenderTypeSource s) {
    const RenderTypeSource before = source;
    source = s;
    ForgetRenderTypes();
    return before;
}

void ForgetRenderTypes() { std::fill(std::begin(alreadyRead), std::end(alreadyRead), false); }

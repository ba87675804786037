/*
 * Turns the gate state carried by a component's records into a show of flash rings and blinking
 * warning lights. The constructor builds the flash components and gives each a light; the first
 * list pass only places them in the world and collects nothing. After that ApplyState chooses the
 * stage, kept in phase, and sizes or moves its components, and AddToRenderingList shows and
 * collects them. stageFrames advances once per applied record, not per drawn frame, so the pace of
 * the show follows the records.
 */
#include "render/scene/M3DGateFlash.h"

#include <algorithm>

#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "objects/JumpGate.h"
#include "platform/sys/Clock.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DEffects.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/ObjectRenderRecord.h"

namespace {

M3DBehaviour* MakeGateFlash(const RenderTypeInfo* def) {
    ASSERT_AS(def && def->isJumpGate, "dynamic_cast<const JumpGateDefinition*>(def)");
    return new M3DGateFlashBehavior(def);
}

// The initialiser runs at program start for its side effect, filing the maker under number 8; the
// bool only gives the lambda something to initialise.
const bool registered = [] {
    RendererAbstractFactory::SetBehaviourMaker(8, MakeGateFlash);
    return true;
}();

} // namespace

M3DGateFlashBehavior::M3DGateFlashBehavior(const RenderTypeInfo* def) : M3DBehaviour(def) {
    // A null definition falls back to a default gate record and a scale of 1, so construction
    // still completes.
    const RenderGateFlash gate = def ? def->gate : RenderGateFlash{};
    const uint32_t now = plat::TimeGetTime();
    for (const RenderSpriteLight& record : gate.warningLights) {
        warningLights.push_back(std::make_unique<M3DSpriteLightComponent>(record, now));
        ASSERT_AS(warningLights.back(), "warningLights[i]");
    }
    // A gate charging in no cycles would divide by zero: one cycle a stage at least.
    stageCycles = std::max(gate.stageCycles, 1);
    flashOffset = gate.flashOffset;
    definitionScale = def ? def->size : 1.0;
    for (int i = 0; i < RINGS; ++i) {
        // Stage counts outside 0 .. 6 would index past the ring's stages.
        rings[i].stageCount = std::clamp(gate.rings[i].stageCount, 0, STAGES);
        rings[i].size = gate.rings[i].size;
        minScale = 0.6 * rings[i].size;
        maxScale = 2.0 * rings[i].size;
        // With a ring size of 10 and 7 cycles, minScale is 6, maxScale 20 and the step 2.
        scaleStep = (maxScale - minScale) / stageCycles;
        for (int j = 0; j < STAGES; ++j) {
            components[i][j].reset(RendererAbstractFactory::CreateRenderableComponent());
            M3DRenderableComponent* c = components[i][j].get();
            ASSERT_AS(c, "ppM3DRendComp[j]");
            c->SetType(gate.rings[i].componentType);
            c->SetScale(2.0 * rings[i].size);
            c->SetBoundingRadius(float(rings[i].size));
            c->SetStateFlags(M3DRenderableComponent::RC_ATTACHMENT | M3DRenderableComponent::RC_BILLBOARD);
            M3DLight* light = RendererAbstractFactory::CreateLight();
            light->SetType(gate.lightType);
            light->SetColor({gate.lightColour[0], gate.lightColour[1], gate.lightColour[2], gate.lightColour[3]});
            light->SetRange(gate.lightRange);
            light->SetFalloff(gate.lightFalloff);
            light->SetAttenuation0(gate.lightAttenuation[0]);
            light->SetAttenuation1(gate.lightAttenuation[1]);
            light->SetAttenuation2(gate.lightAttenuation[2]);
            light->SetTheta(0);
            light->SetPhi(0);
            c->SetLight(light);
            // Stage points are scaled once, here. flashOffset stays unscaled until Place, which
            // may use another definition's offset and size instead.
            rings[i].stagePoints[j] = gate.rings[i].stagePoints[j] * definitionScale;
        }
    }
}

// Defined here because the header only forward-declares the component types, and unique_ptr needs
// them complete to delete them.
M3DGateFlashBehavior::~M3DGateFlashBehavior() = default;

M3DRenderableComponent* M3DGateFlashBehavior::GetFlashComponent(int ring, int stage) const {
    return ring >= 0 && ring < RINGS && stage >= 0 && stage < STAGES ? components[ring][stage].get() : nullptr;
}

M3DSpriteLightComponent* M3DGateFlashBehavior::GetWarningLight(int i) const {
    return i >= 0 && i < int(warningLights.size()) ? warningLights[size_t(i)].get() : nullptr;
}

// Treats scale as a diameter and keeps radius and light in proportion: a scale of 20 gives a
// bounding radius of 10 and a light range of 80. The range set at construction is overwritten by
// the first call.
void M3DGateFlashBehavior::SetSize(M3DRenderableComponent* c, double scale) {
    c->SetScale(scale);
    c->SetBoundingRadius(float(scale / 2));
    if (M3DLight* light = c->GetLight()) light->SetRange(float(4 * scale));
}

// Works the size out from stageFrames instead of from the previous size, so no error builds up:
// with maxScale 20 and a step of 2, frames 0, 1 and 2 give 20, 18 and 16. phase must already be a
// stage index, since it selects the components.
void M3DGateFlashBehavior::ShrinkStage() {
    for (int i = 0; i < RINGS; ++i) {
        M3DRenderableComponent* c = components[i][phase].get();
        SetSize(c, maxScale - stageFrames * scaleStep);
        c->SetStill();
        c->SetScaleRate(scaleStep);
    }
}

bool M3DGateFlashBehavior::ApplyState(const ObjectRenderRecord& r) {
    gateState = r.GetLinkedWord();
    const QevDoubleMatrix w = component ? component->GetObjectToWorld() : QevDoubleMatrix();
    // Hide every stage first; the list pass shows only the one in phase, so a stage that has
    // passed does not linger.
    for (auto& ring : components)
        for (auto& c : ring) c->Hide();
    if (gateState == GATE_ACTIVATED) {
        // Done only when the phase changes, so further records of the same state do not hand the
        // lights a new start time.
        if (phase != PHASE_ACTIVATED) {
            stageFrames = 0;
            const uint32_t now = plat::TimeGetTime();
            for (auto& light : warningLights) light->SetOwner(component, now);
        }
        phase = PHASE_ACTIVATED;
    } else if (gateState >= GATE_FLASH_1 && gateState <= GATE_FLASH_5) {
        // States 2 to 6 map to stages 0 to 4. The last stage, 5, belongs to GATE_FLASH_6, which
        // swells instead of shrinking.
        const int p = gateState - GATE_FLASH_1;
        if (phase != p) {
            stageFrames = 0;
            phase = p;
        }
        ShrinkStage();
    } else if (gateState == GATE_FLASH_6) {
        if (phase != STAGES - 1) {
            stageFrames = 0;
            phase = STAGES - 1;
        }
        for (int i = 0; i < RINGS; ++i) {
            M3DRenderableComponent* c = components[i][STAGES - 1].get();
            // Multiplies the scale the component has now, so growth compounds: the first three
            // records of the stage apply factors of 1.0, 1.15 and 1.3.
            SetSize(c, c->GetScale() * (stageFrames * 0.15f + 1.0));
            c->SetStill();
            c->SetScaleRate(0.3);
        }
    } else if (gateState == GATE_SURGE) {
        // A surge needs a stage to move: a gate first seen surging has none yet.
        if (phase >= 0) {
            for (int i = 0; i < RINGS; ++i) {
                M3DRenderableComponent* c = components[i][phase].get();
                QevDoubleMatrix m = c->GetObjectToWorld();
                // Starts from the component's present place, so the steps add up from one record
                // to the next.
                m.Translation() += surgeStep[i];
                c->setObjectToWorld(m);
                // SetStill clears the velocities, so it has to come before the surge velocity is
                // set.
                c->SetStill();
                c->SetLinearVelocity(surgeStep[i]);
                c->SetScaleRate(0);
            }
            phase = STAGES - 1;
        } else {
            Trace(TRACE_RENDERER, "Gate flash: a surge record before any stage is ignored\n");
        }
    } else if (phase >= 0) {
        // Any other state while a stage is current ends the show: the lights go out, and that
        // stage's components return to the rest position at twice the ring's size. Clearing phase
        // afterwards keeps later idle records from repeating this.
        for (auto& light : warningLights) light->Hide();
        for (int i = 0; i < RINGS; ++i) {
            M3DRenderableComponent* c = components[i][phase].get();
            QevDoubleMatrix m = w;
            m.SetTranslation(restPosition[i]);
            c->setObjectToWorld(m);
            c->SetStill();
            c->SetScaleRate(0);
            SetSize(c, 2.0 * rings[i].size);
        }
        phase = PHASE_NONE;
    }
    // Counted after use, so the first record of a stage works with frame 0.
    stageFrames += 1;
    return true;
}

void M3DGateFlashBehavior::Place() {
    const QevDoubleMatrix w = component ? component->GetObjectToWorld() : QevDoubleMatrix();
    // The simulation charges every gate by the game's gate's definition, so
    // the flash point is that gate's too; a gate of its own kind alone in a
    // game without it keeps its own.
    const RenderTypeInfo* gameGate = RenderTypeOf(KORDAN_JUMPGATE1_EXACT_TYPE);
    const Vector3d<double> offset = gameGate && gameGate->isJumpGate ? gameGate->gate.flashOffset * gameGate->size
                                                                     : flashOffset * definitionScale;
    // The offset is given in the gate's own axes; Rotate turns it into world axes before it is
    // added to the gate's position.
    const Vector3d<double> flashPoint = w.Translation() + offset.Rotate(w);
    for (int i = 0; i < RINGS; ++i) {
        const int stages = rings[i].stageCount;
        for (int j = 0; j < stages; ++j) {
            QevDoubleMatrix m = w;
            m.SetTranslation(w.Translation() + rings[i].stagePoints[j].Rotate(w));
            components[i][j]->setObjectToWorld(m);
        }
        // A ring without stages rests at the gate and does not surge.
        restPosition[i] = stages > 0 ? components[i][stages - 1]->GetObjectToWorld().Translation() : w.Translation();
        // The way to the flash point is split evenly over stageCycles records: 1000 units in 50
        // cycles make a step of 20.
        surgeStep[i] = stages > 0 ? (flashPoint - restPosition[i]) * (1.0 / stageCycles) : Vector3d<double>(0, 0, 0);
    }
    // Never cleared again, so the world positions stay those taken from the owner at this moment.
    // Resetting phase makes the next flash record begin its stage at frame 0, even if an earlier
    // one arrived before placement.
    positioned = true;
    phase = PHASE_NONE;
}

bool M3DGateFlashBehavior::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    if (!positioned) {
        Place();
        return true;
    }
    if (phase >= 0)
        for (int i = 0; i < RINGS; ++i) {
            M3DRenderableComponent* c = components[i][phase].get();
            c->Show();
            c->AddToRenderingList(list, camera);
        }
    if (gateState != GATE_IDLE) {
        // One clock reading serves all the lights, and Update runs before collection because it
        // sets the brightness of the moment.
        const uint32_t now = plat::TimeGetTime();
        for (auto& light : warningLights) {
            light->Update(now);
            light->Show();
            light->AddToRenderingList(list, camera);
        }
    }
    return true;
}

/*
 * Turns beams to the camera, drives engine flames and creates behaviours by mask bit. For jets,
 * ApplyState stores and averages thrust and steering; the later list pass places the flames from
 * those averages before adding them. CreateBehaviour builds jets and beams itself and looks the
 * other kinds up in a table of makers, which must be registered beforehand.
 */
#include "render/scene/M3DBehaviours.h"

#include <utility>

#include "foundation/AssertAs.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/ObjectRenderRecord.h"

namespace {

// The makers of the behaviours that live with the effects (plasma, gate
// flash, vortex, sprite light, sprite), by bit; the effects register them.
RendererAbstractFactory::BehaviourMaker effectMakers[7] = {};

// Accepts exactly one of the lowest seven bits: 16 gives 4, while 0, 3 and 128 give -1.
int BitIndex(unsigned kind) {
    for (int i = 0; i < 7; ++i)
        if (kind == 1u << i) return i;
    return -1;
}

} // namespace

// ---- Beam ----

M3DBeamBehavior::M3DBeamBehavior(const RenderTypeInfo* def) : M3DBehaviour(def), width(def ? def->size : 1.0) {}

void M3DBeamBehavior::Face(M3DCamera& camera) {
    QevDoubleMatrix m = component->GetObjectToWorld();
    length = component->GetScale();
    const Vector3d<double> dir = m.Row(2);
    const Vector3d<double> origin = m.Row(3);
    const Vector3d<double> v = (origin - camera.GetPosition()).Normalized();
    // Square to both the line of sight and the beam, so the width is seen in full; up then takes
    // the direction nearest the line of sight.
    const Vector3d<double> side = (v ^ dir).Normalized();
    const Vector3d<double> up = (dir ^ side).Normalized();
    m.Row(0) = side * (width * 0.5);
    m.Row(1) = up * (width * 0.5);
    // The row is multiplied as it comes, so length is the beam's real length only if the row
    // arrives with unit length. The scale is now in the matrix, hence the unscaled flag.
    m.Row(2) = dir * length;
    component->SetStateFlags(component->GetStateFlags() | M3DRenderableComponent::RC_UNSCALED);
    component->SetObjectToWorld(m);
}

bool M3DBeamBehavior::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    (void)list;
    if (component) Face(camera);
    return true;
}

// ---- Engine jets ----

M3DJetBehaviour::M3DJetBehaviour(const RenderTypeInfo* def) : M3DBehaviour(def) {
    style = def ? uint32_t(def->jetBehaviour) : 0;
    for (int i = 0; i < NUM_JETS; ++i) {
        if (def) records[i] = def->jets[i];
        // Every slot gets a component, even one of type -1, so the style operations can index the
        // array without null checks.
        jets[i] = RendererAbstractFactory::CreateRenderableComponent();
        ASSERT_AS(jets[i], "ppb3drcJets[i]");
        jets[i]->SetType(records[i].type);
        jets[i]->SetScale(def ? def->size : 1.0);
        jets[i]->SetStateFlags(jets[i]->GetStateFlags() | M3DRenderableComponent::RC_ATTACHMENT);
    }
}

M3DJetBehaviour::~M3DJetBehaviour() {
    // The flames belong to this behaviour, not to the component that holds it.
    for (M3DRenderableComponent*& c : jets) {
        delete c;
        c = nullptr;
    }
}

bool M3DJetBehaviour::ApplyState(const ObjectRenderRecord& r) {
    // Runs from the oldest entry down, so each value is moved before it is overwritten.
    for (int i = HISTORY - 1; i > 0; --i) {
        thrusts[i] = thrusts[i - 1];
        vectors[i] = vectors[i - 1];
    }
    thrusts[0] = r.Get<float>(OFFSET_THRUST);
    vectors[0] = {r.Get<double>(OFFSET_VECTOR), r.Get<double>(OFFSET_VECTOR + 8), r.Get<double>(OFFSET_VECTOR + 16)};
    float t = 0;
    Vector3d<double> v(0, 0, 0);
    for (int i = 0; i < HISTORY; ++i) {
        t += thrusts[i];
        v += vectors[i];
    }
    // The factor is 1 / HISTORY and must change with it. The history starts at zero, so a steady
    // thrust of 1 averages 0.2 after the first record and reaches 1 after the fifth.
    averageThrust = t * 0.2f;
    averageVector = v * 0.2;
    jetState.first = r.Get<int32_t>(OFFSET_JET_PAIR);
    jetState.second = r.Get<int32_t>(OFFSET_JET_PAIR + 4);
    return true;
}

void M3DJetBehaviour::PlaceJets(const QevDoubleMatrix& owner, M3DCamera& camera) {
    // A style outside the table has no operation, and the flames keep their last matrices.
    if (JetStyle operation = GetStyleOperation(style))
        operation(records, averageThrust, averageVector, jetState, owner, jets, camera);
}

bool M3DJetBehaviour::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    if (!component) return true;
    // The flames take the owner's matrix as it stands now, so it must be up to date before this
    // pass.
    PlaceJets(component->GetObjectToWorld(), camera);
    for (int i = 0; i < NUM_JETS; ++i)
        if (records[i].type != -1) jets[i]->AddToRenderingList(list, camera);
    return true;
}

// ---- The factory's creator ----

RendererAbstractFactory::BehaviourMaker RendererAbstractFactory::SetBehaviourMaker(unsigned kind,
                                                                                   BehaviourMaker maker) {
    const int i = BitIndex(kind);
    if (i < 0) return nullptr;
    // The caller can keep the returned maker to put it back later; registering null empties the
    // entry.
    return std::exchange(effectMakers[i], maker);
}

M3DBehaviour* RendererAbstractFactory::CreateBehaviour(unsigned kind, const RenderTypeInfo* def) {
    // Kinds 1 and 4 are settled here, so a maker registered for either of them is never asked.
    switch (kind) {
    case 1:
        ASSERT_AS(def && def->isMoveable, "dynamic_cast<const MoveableDefinition*>(def)");
        ASSERT_AS(def && def->jetBehaviour != RenderTypeInfo::JET_BEHAVIOUR_NONE,
                  "sdef->jetBehaviour!=JET_BEHAVIOUR_NONE");
        return new M3DJetBehaviour(def);
    case 4:
        return new M3DBeamBehavior(def);
    default: {
        const int i = BitIndex(kind);
        return i >= 0 && effectMakers[i] ? effectMakers[i](def) : nullptr;
    }
    }
}

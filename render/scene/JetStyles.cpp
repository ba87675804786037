// The five ways engine flames burn: none, main drive only, steering, several
// axes, and flames turned to the camera that flicker.
#include "foundation/RandomNumberGenerator.h"
#include "render/scene/M3DBehaviours.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderableComponent.h"

namespace {

// X_AXIS and Y_AXIS mark side flames, which stretch along row 0 or row 1 of their matrix; flames
// with neither stretch along row 2.
constexpr uint32_t REVERSE = 0x01, FORWARD = 0x02, PLUS_Y = 0x04, MINUS_Y = 0x08, PLUS_X = 0x10, MINUS_X = 0x20,
                   X_AXIS = 0x40, Y_AXIS = 0x80;
constexpr float THRESHOLD = 0.05f;

// Made on first use. RestartJetRandom assigns a generator with the same three arguments, and the
// two must stay equal for a restart to repeat the sequence.
RandomNumberGenerator& JetRandom() {
    static RandomNumberGenerator jetRandom(10, 10000, 789);
    return jetRandom;
}

// Steps 1 to 3 of placing one flame: the owner's matrix moved to the jet's
// position (scaled by the flame's scale) and its rows sized.
QevDoubleMatrix Placed(const RenderJetInfo& r, const QevDoubleMatrix& w, const M3DRenderableComponent& c) {
    QevDoubleMatrix m = w;
    // Taken from the owner's unsized rows, so the flame's size does not shift it. A position of z
    // = -10 with scale 2 moves the flame by -20 times row 2.
    const Vector3d<double> offset = (w.Row(0) * r.position.x + w.Row(1) * r.position.y + w.Row(2) * r.position.z) *
                                    c.GetScale();
    m.Translation() += offset;
    const float sizes[3] = {r.size.x, r.size.y, r.size.z};
    for (int row = 0; row < 3; ++row) {
        Vector3d<double>& v = m.Row(row);
        // Each component is narrowed to float before it is sized, and the product is widened
        // again.
        v = Vector3d<double>(double(float(v.x) * sizes[row]), double(float(v.y) * sizes[row]),
                             double(float(v.z) * sizes[row]));
    }
    return m;
}

// Adds steering to the thrust: thrust 0.5 and v.y = 0.2 give 0.7 with PLUS_Y and 0.3 with MINUS_Y.
// The z component plays no part here.
float SteeringDrive(const RenderJetInfo& r, float t, const Vector3d<double>& v) {
    float d = t;
    if (r.flags & PLUS_Y) d += float(v.y);
    if (r.flags & MINUS_Y) d -= float(v.y);
    if (r.flags & PLUS_X) d += float(v.x);
    if (r.flags & MINUS_X) d -= float(v.x);
    return d;
}

// The visibility rule of the multi-axis and billboard styles.
bool Burns(uint32_t f, float d) {
    // The first match decides, so REVERSE and FORWARD outrank the axis pairs. Each pair joins a
    // direction with the flag of the other axis, and its sign differs by pair: with X_AXIS,
    // MINUS_Y needs a drive of at least 0.05 but PLUS_Y one of at most -0.05. A flame that matches
    // nothing burns at any drive, even 0.
    if (f & REVERSE) return d <= -THRESHOLD;
    if (f & FORWARD) return d >= THRESHOLD;
    if ((f & PLUS_X) && (f & Y_AXIS)) return d >= THRESHOLD;
    if ((f & MINUS_X) && (f & Y_AXIS)) return d <= -THRESHOLD;
    if ((f & MINUS_Y) && (f & X_AXIS)) return d >= THRESHOLD;
    if ((f & PLUS_Y) && (f & X_AXIS)) return d <= -THRESHOLD;
    return true;
}

void Show(M3DRenderableComponent* c, bool on) {
    if (on)
        c->Show();
    else
        c->Hide();
}

// Leaves visibility and matrices as they are.
void JetStyleNone(const RenderJetInfo*, float, const Vector3d<double>&, const JetPair&, const QevDoubleMatrix&,
                  M3DRenderableComponent* const*, M3DCamera&) {}

void JetStyleMain(const RenderJetInfo* jets, float t, const Vector3d<double>&, const JetPair&,
                  const QevDoubleMatrix& w, M3DRenderableComponent* const* c, M3DCamera&) {
    // Both ends count as idle: at exactly 0.05 nothing burns here, while Burns would still show a
    // forward flame.
    if (t >= -THRESHOLD && t <= THRESHOLD) {
        // Slots of type -1 hold components too, so no type check is needed.
        for (int i = 0; i < M3DJetBehaviour::NUM_JETS; ++i) c[i]->Hide();
        return;
    }
    const uint32_t burning = t < -THRESHOLD ? REVERSE : FORWARD;
    for (int i = 0; i < M3DJetBehaviour::NUM_JETS; ++i) {
        if (jets[i].type == -1) continue;
        if (!(jets[i].flags & burning)) {
            c[i]->Hide();
            continue;
        }
        c[i]->Show();
        QevDoubleMatrix m = Placed(jets[i], w, *c[i]);
        // The sign is kept: at t = -0.5 the flame is half as long and points the other way.
        m.Row(2) *= t;
        c[i]->SetObjectToWorld(m);
    }
}

void JetStyleSteering(const RenderJetInfo* jets, float t, const Vector3d<double>& v, const JetPair&,
                      const QevDoubleMatrix& w, M3DRenderableComponent* const* c, M3DCamera&) {
    for (int i = 0; i < M3DJetBehaviour::NUM_JETS; ++i) {
        if (jets[i].type == -1) continue;
        c[i]->Show();
        QevDoubleMatrix m = Placed(jets[i], w, *c[i]);
        const float d = SteeringDrive(jets[i], t, v);
        // The flame was shown above and is only hidden again here, so one with neither flag stays
        // visible at any drive. Its matrix is set even when it is hidden.
        if ((jets[i].flags & REVERSE) && d > -THRESHOLD) c[i]->Hide();
        if ((jets[i].flags & FORWARD) && d < THRESHOLD) c[i]->Hide();
        m.Row(2) *= d;
        c[i]->SetObjectToWorld(m);
    }
}

void JetStyleMultiAxis(const RenderJetInfo* jets, float t, const Vector3d<double>& v, const JetPair&,
                       const QevDoubleMatrix& w, M3DRenderableComponent* const* c, M3DCamera&) {
    for (int i = 0; i < M3DJetBehaviour::NUM_JETS; ++i) {
        const RenderJetInfo& r = jets[i];
        if (r.type == -1) continue;
        c[i]->Show();
        QevDoubleMatrix m = Placed(r, w, *c[i]);
        float d = 0;
        if (r.flags & X_AXIS) {
            m.Row(0) *= 0.0;
        } else if (r.flags & Y_AXIS) {
            // Flames along Y follow v.z alone; the thrust does not enter.
            if (r.flags & PLUS_Y) d += float(v.z);
            if (r.flags & MINUS_Y) d -= float(v.z);
            m.Row(1) *= d;
        } else {
            d = SteeringDrive(r, t, v);
            m.Row(2) *= d;
        }
        Show(c[i], Burns(r.flags, d));
        c[i]->SetObjectToWorld(m);
    }
}

// A selector of 1 gives half drive forwards, 2 half drive backwards and any other value none.
float SlideDrive(int32_t value) { return value == 1 ? 0.5f : value == 2 ? -0.5f : 0.0f; }

void JetStyleBillboard(const RenderJetInfo* jets, float t, const Vector3d<double>& v, const JetPair& state,
                       const QevDoubleMatrix& w, M3DRenderableComponent* const* c, M3DCamera& camera) {
    // One number serves the whole call, so flames of the same group flicker together.
    const double r = JetRandom().RandomUnit();
    for (int i = 0; i < M3DJetBehaviour::NUM_JETS; ++i) {
        const RenderJetInfo& jet = jets[i];
        if (jet.type == -1) continue;
        c[i]->Show();
        float d;
        if (jet.flags & X_AXIS) {
            d = SlideDrive(state.first);
            const float vz = (jet.flags & PLUS_X) ? float(v.z) : -float(v.z);
            if (jet.flags & PLUS_Y) d += vz;
            if (jet.flags & MINUS_Y) d += vz;
            // The three groups shrink in separate ranges of r (below 0.2, above 0.8, between 0.3
            // and 0.6), so no two of them flicker in the same call. This comes before the
            // visibility test: a plain flame with drive 0.052 drops to 0.0494 and goes out for
            // that call.
            if (r < 0.2) d *= 0.9f;
        } else if (jet.flags & Y_AXIS) {
            d = SlideDrive(state.second);
            if (jet.flags & PLUS_Y) d += float(v.z);
            if (jet.flags & MINUS_Y) d -= float(v.z);
            if (r > 0.8) d *= 0.9f;
        } else {
            d = SteeringDrive(jet, t, v);
            if (r > 0.3 && r < 0.6) d *= 0.95f;
        }
        if (!Burns(jet.flags, d)) {
            c[i]->Hide(); // keeps its last matrix
            continue;
        }
        const Vector3d<double> C = camera.GetPosition();
        QevDoubleMatrix m = w;
        // The scaled rows serve only the offset on the next line. All three are replaced further
        // down, so the flame's size comes from the jet's own size and the drive.
        m.ScaleRotation(c[i]->GetScale());
        m.Translation() += m.Row(0) * jet.position.x + m.Row(1) * jet.position.y + m.Row(2) * jet.position.z;
        const Vector3d<double> V = (C - m.Translation()).Normalized();
        Vector3d<double> A, B, D;
        // Each branch holds the axis the flame stretches along and turns the other two about it
        // until one lies as near the line of sight as that axis allows. For a plain flame with D
        // along z and the camera towards +x, B becomes +y and A becomes +x.
        if (jet.flags & X_AXIS) {
            A = w.Row(0).Normalized();
            const Vector3d<double> D0 = (V * -1.0).Normalized();
            B = (D0 ^ A).Normalized();
            D = (A ^ B).Normalized();
        } else if (jet.flags & Y_AXIS) {
            B = w.Row(1).Normalized();
            const Vector3d<double> D0 = (V * -1.0).Normalized();
            A = (B ^ D0).Normalized();
            D = (B ^ A).Normalized();
        } else {
            D = w.Row(2).Normalized();
            B = (D ^ V).Normalized();
            A = (B ^ D).Normalized();
        }
        m.Row(0) = A * jet.size.x;
        m.Row(1) = B * jet.size.y;
        m.Row(2) = D * jet.size.z;
        // Only the stretching row takes the drive; a negative one turns the flame round.
        m.Row((jet.flags & X_AXIS) ? 0 : (jet.flags & Y_AXIS) ? 1 : 2) *= d;
        c[i]->SetObjectToWorld(m);
    }
}

// The position in the table is the style number, so the order is fixed by the definitions.
const M3DJetBehaviour::JetStyle jetStyles[M3DJetBehaviour::NUM_STYLES] = {
    JetStyleNone, JetStyleMain, JetStyleSteering, JetStyleMultiAxis, JetStyleBillboard};

} // namespace

// The style comes from the definition file: one outside the table places nothing.
M3DJetBehaviour::JetStyle M3DJetBehaviour::GetStyleOperation(uint32_t style) {
    // The style is unsigned, so a negative number from a definition arrives as a huge one and
    // fails this test too.
    return style < NUM_STYLES ? jetStyles[style] : nullptr;
}

void M3DJetBehaviour::RestartJetRandom() { JetRandom() = RandomNumberGenerator(10, 10000, 789); }

/*
 * Fires projectiles from the barrels of a weapon mount. Each update recharges the weapon and then
 * tries to fire; a shot that passes the checks gets its barrel angles and projectile ids, and
 * Shoot pays the energy, notes the cycle and posts the shot record as an action. That record is a
 * member kept from shot to shot, so angles, ids and the current barrel persist until they are
 * overwritten. The heavy cannon shares the checks and Shoot but does no aiming.
 */
#include "objects/PlasmaCannon.h"

#include <cmath>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Scalar.h"
#include "foundation/Trace.h"
#include "sim/ActionRecordError.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

namespace {

constexpr double RADIANS_TO_DEGREES = 57.29577951308232;

// The angle whose cosine is ±a²/(a² + b²), signed by `negative`.
double SquaresAngle(double a, double b, bool negative) {
    // With a = 3 and b = 4 the cosine is 9/25 and the angle about 68.9 degrees; with a = -3 it is
    // about 111.1, since a negative a puts the angle past 90.
    const double a2 = a * a;
    const double b2 = b * b;
    // With both squares zero the division below would be 0/0, so the angle is given as zero.
    if (isZero(a2) && isZero(b2))
        return 0.0;
    const double sign = a >= 0.0 ? 1.0 : -1.0;
    return std::acos(sign * a2 / (b2 + a2)) * (negative ? -RADIANS_TO_DEGREES : RADIANS_TO_DEGREES);
}

// Keeps the angle within -limit to limit, so 70 with a limit of 45 gives 45. The limit must not be
// negative; a limit of zero holds the barrel straight.
double Limit(double angle, double limit) { return std::fmin(std::fmax(angle, -limit), limit); }

PlasmaCannon plasmaCannonPrototype(PLASMA_CANNON_WEAPON_CLASS);
HeavyPlasmaCannon heavyPlasmaCannonPrototype(HEAVY_PLASMA_CANNON_WEAPON_CLASS);

} // namespace

// ---- Plasma cannon. ----

PlasmaCannon::PlasmaCannon(int classType) : Weapon(classType) {}

PlasmaCannon::PlasmaCannon(PhysicalThing* owner, int placementNumber, const WeaponDefinition* def)
    : Weapon(def, CREATE_PROJECTILES_ACTION_TYPE), initialState(def->projectileType, placementNumber, owner) {
    // Fire takes a remainder by this count and indexes the per-barrel arrays up to it, so it must
    // be at least one and no more than the arrays hold.
    ASSERT_AS(initialState.numOffsets > 0 && initialState.numOffsets <= MAX_WEAPON_OFFSETS,
              "initialState.numOffsets > 0 && initialState.numOffsets <= MAX_WEAPON_OFFSETS");
}

// Reads in the order Write puts things down: the base weapon, the last fire cycle, then the shot
// record as an image of fixed size. A change to one needs the same change in the other.
PlasmaCannon::PlasmaCannon(DataBuffer* buffer) : Weapon(buffer) {
    buffer->Read(lastFireCycle);
    const auto* image = static_cast<const unsigned char*>(buffer->ReadData(ProjectileInitialState::IMAGE_SIZE));
    if (!initialState.ReadImage(RecordReader(image, ProjectileInitialState::IMAGE_SIZE)))
        RefuseRecord(buffer, "a cannon's shot record fits its arrays");
}

Weapon* PlasmaCannon::CreateFor(AbstractThing* owner, int placementNumber, const WeaponDefinition* def) const {
    ASSERT_AS(dynamic_cast<const PlasmaCannonDefinition*>(def), "dynamic_cast<const PlasmaCannonDefinition*>(def)");
    // The projectile type is checked when the weapon is made, so a definition naming an unsuitable
    // projectile shows up before the first shot.
    ASSERT_AS(dynamic_cast<const PhysicalDefinition*>(ObjectDatabase::FindObjectDefinition(def->projectileType)),
              "dynamic_cast<const PhysicalDefinition*>(ObjectDef(def->projectileType))");
    return new PlasmaCannon(OwnerOf(owner), placementNumber, def);
}

Weapon* PlasmaCannon::CreateFromBuffer(AbstractThing* /*owner*/, DataBuffer* buffer) const {
    return new PlasmaCannon(buffer);
}

void PlasmaCannon::Write(DataBuffer* buffer) const {
    Weapon::Write(buffer);
    buffer->Write(lastFireCycle, 4);
    RecordImage image(ProjectileInitialState::IMAGE_SIZE);
    RecordWriter writer = image.Writer();
    initialState.WriteImage(writer);
    buffer->WriteData(image.Bytes(), image.Size());
}

bool PlasmaCannon::CanFire() const {
    // With a delay of 8 and a last shot at cycle 100, cycles up to 107 are refused; from 108 on
    // the base class decides.
    if (TheCurrentUniverse().GameCycle() - lastFireCycle < GetDefinition()->refireCycles)
        return false;
    return Weapon::CanFire();
}

void PlasmaCannon::Update(PhysicalThing& owner) {
    // Recharging comes first, so the firing checks see this cycle's energy.
    Recharge();
    Fire(owner, false);
}

Vector3d<double> PlasmaCannon::AimAngles(const Vector3d<double>& target, const Vector3d<double>& offset,
                                         const Vector3d<double>& limits) {
    // Target and barrel position must both be in the owner's frame. A target at (0, 10, 10) from a
    // barrel at the origin gives acos(0.5), 60 degrees, made negative because y is positive; an x
    // limit of 45 turns it into -45. The second angle is zero.
    const Vector3d<double> d = target - offset;
    const double first = SquaresAngle(d.z, d.y, d.y > 0.0);
    const double second = Limit(SquaresAngle(d.z, d.x, d.x < 0.0), limits.y);
    return Vector3d<double>(Limit(first, limits.x), second, 0.0);
}

void PlasmaCannon::Fire(PhysicalThing& owner, bool immediate) {
    if (!firing || !CanFire())
        return;
    const WeaponMount& mount = WeaponMountOf(
        owner, initialState.placementNumber, "dynamic_cast<const PhysicalDefinition*>(ObjectDef(owner.GetExactType()))");
    // The barrel advances before the shot: with three barrels, 0 goes to 1 and 2 wraps to 0.
    if (initialState.alternateFire)
        initialState.curOffset = (initialState.curOffset + 1) % initialState.numOffsets;
    PlayerUniverse& universe = TheCurrentUniverse();
    bool haveTarget = false;
    Vector3d<double> target(0, 0, 0);
    for (int i = 0; i < initialState.numOffsets; ++i) {
        // A barrel passed over draws no id and keeps its old angles.
        if (initialState.alternateFire && i != initialState.curOffset)
            continue;
        if (mount.OffsetTracking(i)) {
            LocationThing* targetThing = nullptr;
            // Once found, the target serves the remaining barrels too. The flag also keeps the
            // position from being transformed into the owner's frame a second time.
            if (!haveTarget && owner.GetCurrentTargetObject(&targetThing) && targetThing) {
                target = targetThing->GetNextPosition();
                owner.TransformToLocal(target);
                haveTarget = true;
            }
            // A reference into the shot record, so what is set here is what gets posted.
            Qev3dAngle& angles = initialState.offsetAngles[i];
            if (haveTarget) {
                const Vector3d<double> aim = AimAngles(target, mount.OffsetPosition(i), mount.OffsetAngleLimits(i));
                angles.x = aim.x;
                angles.y = aim.y;
            } else {
                // The record still holds the angles of the last aimed shot; without this reset the
                // barrel would go on firing in that direction.
                angles = Qev3dAngle();
            }
        }
        initialState.offsetIds[i] = universe.GetInternalId();
    }
    Shoot(owner, immediate);
}

void PlasmaCannon::Shoot(PhysicalThing& owner, bool immediate) {
    const WeaponDefinition* def = GetDefinition();
    UseEnergy(def->energyPerShot);
    // An immediate shot is dated one cycle back: fired at cycle 100 it counts as 99, so a delay of
    // 8 ends at 107 and not 108.
    lastFireCycle = TheCurrentUniverse().GameCycle() - (immediate ? 1 : 0);
    // The owner may have changed region since the last shot, so the record has to be brought up to
    // date before it is posted.
    initialState.spaceRegionId = owner.GetSpaceRegionId();
    PostAction(initialState, immediate);
    PlayFireSound(def->fireSound, initialState.ownerId);
}

// ---- Heavy plasma cannon. ----

HeavyPlasmaCannon::HeavyPlasmaCannon(int classType) : PlasmaCannon(classType) {}

// The heavy cannon's shots keep the record's default scale.
HeavyPlasmaCannon::HeavyPlasmaCannon(PhysicalThing* owner, int placementNumber, const WeaponDefinition* def)
    : PlasmaCannon(owner, placementNumber, def) {}

Weapon* HeavyPlasmaCannon::CreateFor(AbstractThing* owner, int placementNumber, const WeaponDefinition* def) const {
    ASSERT_AS(dynamic_cast<const HeavyPlasmaCannonDefinition*>(def),
              "dynamic_cast<const HeavyPlasmaCannonDefinition*>(def)");
    return new HeavyPlasmaCannon(OwnerOf(owner), placementNumber, def);
}

// Needed although the base class has the same method: without it a heavy cannon read from a buffer
// would come back as a plain one.
Weapon* HeavyPlasmaCannon::CreateFromBuffer(AbstractThing* /*owner*/, DataBuffer* buffer) const {
    return new HeavyPlasmaCannon(buffer);
}

// Every barrel takes an id, even in alternate fire, where only the record's
// barrel (which the heavy cannon never advances) fires: every program draws
// the same ids.
void HeavyPlasmaCannon::Fire(PhysicalThing& owner, bool immediate) {
    if (!firing || !CanFire())
        return;
    PlayerUniverse& universe = TheCurrentUniverse();
    for (int i = 0; i < initialState.numOffsets; ++i)
        initialState.offsetIds[i] = universe.GetInternalId();
    // No angles are set before this, so the shots leave at those the record already holds.
    Shoot(owner, immediate);
}

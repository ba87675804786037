/*
 * Holds the current set of hyperspace services and the default ones, which pass sounds to the
 * sound manager of the given universe and turn pushes and hits into actions for the messenger.
 * Callers reach the set through TheHyperspaceServices, so replacing the pointer redirects every
 * later call made that way. The pointer is never null, and a replacement is not owned here: it
 * must outlive its installation.
 */
#include "objects/HyperspaceServices.h"

#if __has_include("sim/PhysicalActions.h")
#include "sim/PhysicalActions.h"
// Both post methods test this, so a build without the action records still links and only traces.
#define MERIDANE_HAS_PHYSICAL_ACTIONS 1
#endif

#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "sim/PlayerUniverse.h"
#include "sound/Sfx3DManager.h"
#include "world/ObjectDatabase.h"

namespace {

HyperspaceServices defaultServices;
HyperspaceServices* services = &defaultServices;

} // namespace

HyperspaceServices& TheHyperspaceServices() { return *services; }

// The default services are answered as null, the same value that installs them. Handing the result
// back to this function therefore restores the earlier state, whether that was a replacement or
// the default.
HyperspaceServices* SetHyperspaceServices(HyperspaceServices* replacement) {
    HyperspaceServices* previous = services;
    services = replacement ? replacement : &defaultServices;
    return previous == &defaultServices ? nullptr : previous;
}

bool HyperspaceServices::PlayHereAndForget(PlayerUniverse& universe, int sound, int region,
                                           const Vector3d<double>& where) {
    return universe.SoundManager().PlayHereAndForget(sound, region, where);
}

// The handle is flattened to its plain value so that a vortex can save it; Play, Stop and
// DestroySound rebuild the handle from that value.
PlacedSoundId HyperspaceServices::CreateSoundHere(PlayerUniverse& universe, int sound, int region,
                                                  const Vector3d<double>& where) {
    return universe.SoundManager().CreateSoundHere(sound, region, where).Value();
}

bool HyperspaceServices::Play(PlayerUniverse& universe, PlacedSoundId sound, bool loop) {
    return universe.SoundManager().Play(SndID::FromValue(sound), loop);
}

bool HyperspaceServices::Stop(PlayerUniverse& universe, PlacedSoundId sound) {
    return universe.SoundManager().Stop(SndID::FromValue(sound));
}

bool HyperspaceServices::DestroySound(PlayerUniverse& universe, PlacedSoundId sound) {
    return universe.SoundManager().DestroySound(SndID::FromValue(sound));
}

void HyperspaceServices::PostApplyForce(const ObjId& id, uint8_t cycles, const Vector3d<double>& force,
                                        const Vector3d<double>& point) {
#ifdef MERIDANE_HAS_PHYSICAL_ACTIONS
    TheMessenger().SendAction(ObjectDatabase::CreateAction(APPLY_FORCE_ACTION_TYPE, ApplyForceInfo(id, cycles, force, point)));
#else
    (void)cycles, (void)force, (void)point;
    Trace(TRACE_SIM, "Hyperspace: push of %d not sent\n", int(id.Value()));
#endif
}

void HyperspaceServices::PostObjectCollide(const ObjId& id, const Vector3d<double>& force, float damage,
                                           uint8_t impulseCycles, const Vector3d<double>& hitPoint, int32_t hitPart,
                                           int32_t hitSound, uint8_t hitterPlayer, const ObjId& hitterId) {
#ifdef MERIDANE_HAS_PHYSICAL_ACTIONS
    // The second vector, which callers cannot set, is fixed at zero.
    const ObjectCollideInfo info(id, force, Vector3d<double>(0, 0, 0), damage, impulseCycles, hitPoint, hitPart,
                                 hitSound, hitterPlayer, hitterId);
    TheMessenger().SendAction(ObjectDatabase::CreateAction(OBJECT_COLLIDE_ACTION_TYPE, info));
#else
    (void)force, (void)damage, (void)impulseCycles, (void)hitPoint, (void)hitPart, (void)hitSound,
        (void)hitterPlayer, (void)hitterId;
    Trace(TRACE_SIM, "Hyperspace: hit on %d not sent\n", int(id.Value()));
#endif
}

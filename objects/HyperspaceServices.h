#pragma once
// What the hyperspace things (vortices, jump gates, the vortex controller)
// ask of the rest of the game: the positional sounds of a universe's sound
// manager, and the push and hit actions of the physical things.
//
// Seam: the apply-force and object-collide records come with the physical
// things' actions. The default services call the universe's sound manager
// and post the force and collide actions where their records exist (tracing
// them where not). Tests install services that record the calls.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "sound/Sfx3DManager.h"
#include "world/ObjId.h"

class PlayerUniverse;

// A placed sound of a sound manager, by its handle's value as a vortex
// keeps it in its record (0: none).
using PlacedSoundId = uint16_t;

class HyperspaceServices {
public:
    virtual ~HyperspaceServices() = default;

    // The sound manager of the universe.
    virtual bool PlayHereAndForget(PlayerUniverse& universe, int sound, int region, const Vector3d<double>& where);
    virtual PlacedSoundId CreateSoundHere(PlayerUniverse& universe, int sound, int region, const Vector3d<double>& where);
    virtual bool Play(PlayerUniverse& universe, PlacedSoundId sound, bool loop);
    virtual bool Stop(PlayerUniverse& universe, PlacedSoundId sound);
    virtual bool DestroySound(PlayerUniverse& universe, PlacedSoundId sound);

    // An acceleration impulse of `cycles` cycles on a thing, for the next cycle.
    virtual void PostApplyForce(const ObjId& id, uint8_t cycles, const Vector3d<double>& force,
                                const Vector3d<double>& point);
    // A hit on a thing, for the next cycle.
    virtual void PostObjectCollide(const ObjId& id, const Vector3d<double>& force, float damage, uint8_t impulseCycles,
                                   const Vector3d<double>& hitPoint, int32_t hitPart, int32_t hitSound,
                                   uint8_t hitterPlayer, const ObjId& hitterId);
};

HyperspaceServices& TheHyperspaceServices();
// Installs services (null: the default ones); answers the previous ones.
HyperspaceServices* SetHyperspaceServices(HyperspaceServices* services);

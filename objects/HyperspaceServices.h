#pragma once
// What the hyperspace things (vortices, jump gates, the vortex controller)
// ask of the rest of the game that the game does not offer yet: the
// positional sounds of a universe's sound manager, and the push and hit
// actions of the physical things.
//
// Seam: the sound manager is the null stand-in until the sound issue, and the
// apply-force and object-collide records come with the physical things'
// actions. The default services call the universe's sound manager where it
// has the operation (answering as a manager that took the call where it has
// not) and post the force and collide actions where their records exist
// (tracing them where not). Tests install services that record the calls.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "world/ObjId.h"

class PlayerUniverse;

// A placed sound of a sound manager.
using SndID = uint16_t;

// The positional sound ids the hyperspace things play.
enum HyperspaceSound {
    SDE_EXPLOSION5 = 8,
    SDE_VORTEX_OPEN = 10,
    SDE_VORTEX_CLOSE = 11,
    SDE_VORTEX_RUN = 12,
    SDE_GATE_FLASH = 13,
};

class HyperspaceServices {
public:
    virtual ~HyperspaceServices() = default;

    // The sound manager of the universe.
    virtual bool PlayHereAndForget(PlayerUniverse& universe, int sound, int region, const Vector3d<double>& where);
    virtual SndID CreateSoundHere(PlayerUniverse& universe, int sound, int region, const Vector3d<double>& where);
    virtual bool Play(PlayerUniverse& universe, SndID sound, bool loop);
    virtual bool Stop(PlayerUniverse& universe, SndID sound);
    virtual bool DestroySound(PlayerUniverse& universe, SndID sound);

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

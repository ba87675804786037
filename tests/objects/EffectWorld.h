#pragma once
// A located world for the effects' tests: the located test world with the
// effects' own prototypes and definitions registered in its sandbox, and the
// program's fire database loaded from descriptions the test writes (released
// again at the end).
#include <memory>
#include <string>

#include "objects/Fire.h"
#include "objects/FireDatabase.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/world/LocatedWorld.h"

class EffectWorld : public LocatedWorld {
public:
    // A fire file of one layer that plays for `seconds`.
    static std::string FireFile(double seconds, const std::string& appliesTo = "box01") {
        return "appliesTo: " + appliesTo +
               "\norganicHull: 0\nnonOrganicHull: 1\ndamageAmount: 5\n# flames\ntype: fire\nmodel: m\nskin: s\n"
               "sprite: 0\nsprite_model: m\nsprite_skin: s\nswitch_point: 100\nparticles: 3\nsize: 1 0 0\n"
               "growth: 0 0 0\nallowFade: 0\nfade: 0 0 0\nxSpeed: 0 0 0\nySpeed: 0 0 0\nzSpeed: 0 0 0\n"
               "speed_absolute_scale: 0\nxAccel: 0 0 0\nyAccel: 0 0 0\nzAccel: 0 0 0\naccel_absolute_scale: 0\n"
               "angular_velocity: 0 0 0\nlifetime: " +
               std::to_string(seconds) + " 0 0\nindexed: 0\nattack: 0\nsustain: 0\ndelay: 0\n";
    }

protected:
    explicit EffectWorld(int universes = 1) : LocatedWorld(universes) { fireDefinition.objectClass = FIRE_CLASS; }
    ~EffectWorld() override { TheFireDatabase().ReleaseDatabase(); }

    // Loads `files` (name, text) as the fires directory.
    void LoadFires(std::initializer_list<std::pair<std::string, std::string>> files) {
        for (const auto& [name, text] : files)
            fireDir.Write(name, text);
        TheFireDatabase().LoadDatabase(fireDir.Path().string(), std::vector<FireModelCode>{{TypeOf(POLYGON_COLLISION), "box01"}});
    }

    // The creation record of a fire on `owner` showing entry `offset`.
    FireInitialState FireState(LocationThing* owner, int offset, bool attach = true) {
        FireInitialState state;
        state.exactType = FIRE_EXACT_TYPE;
        state.objectId = ObjectArray::NextComponentIdOf(owner->GetId());
        state.ownerId = owner->GetId();
        state.tableOffset = offset;
        state.attachToOwner = attach;
        state.spaceRegionId = owner->GetSpaceRegionId();
        state.localPosition = Vector3d<double>(0.5, 0, 0);
        state.localTransform.SetTranslation(state.localPosition);
        state.addToUniverse = 0;
        return state;
    }

    Fire firePrototype{FIRE_CLASS};
    FireDefinition fireDefinition{FIRE_EXACT_TYPE, FIRE_DEFINITION_ID};
    TempDir fireDir;
};

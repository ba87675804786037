#pragma once
// The fire and explosion descriptions and the readers of their text files:
// one fire entry per "FIR*.txt" file (up to three particle layers and the
// object types it applies to) and one explosion entry per "EXP*.txt" file
// (the types it applies to, when the exploding ship goes, and up to three
// timed layers of fires). The files are outside input: a reader either
// fills a whole entry or refuses the file with a message naming its line.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Vector3d.h"

// Times in the files are seconds; the game counts cycles of 1/16 second.
constexpr double FIRE_CYCLES_PER_SECOND = 16.0;

enum FireDescriptionType { FIRE_TYPE_FIRE = 0, FIRE_TYPE_SPARKS = 1, FIRE_TYPE_DEBRIS = 2 };

// One particle layer of a fire. Each triple is a base value and the lower
// and upper limits of a random addition; the renderer's particles give them
// their meaning.
struct FireDescription {
    static constexpr unsigned MAX_WORD = 39;

    int32_t type = FIRE_TYPE_FIRE;
    std::string model;
    std::string skin;
    bool sprite = false;
    std::string spriteModel;
    std::string spriteSkin;
    double switchPoint = 0.0;
    int32_t particles = 0;
    double baseSize = 0.0, sizeRndLowLimit = 0.0, sizeRndHighLimit = 0.0;
    double baseGrowthRate = 0.0, growthRndLowLimit = 0.0, growthRndHighLimit = 0.0;
    bool allowFade = false;
    double baseFadeRate = 0.0, fadeRndLowLimit = 0.0, fadeRndHighLimit = 0.0;
    double baseXSpeed = 0.0, xSpeedRndLowLimit = 0.0, xSpeedRndHighLimit = 0.0;
    double baseYSpeed = 0.0, ySpeedRndLowLimit = 0.0, ySpeedRndHighLimit = 0.0;
    double baseZSpeed = 0.0, zSpeedRndLowLimit = 0.0, zSpeedRndHighLimit = 0.0;
    bool speedAbsoluteScale = false;
    double baseXAccel = 0.0, xAccelRndLowLimit = 0.0, xAccelRndHighLimit = 0.0;
    double baseYAccel = 0.0, yAccelRndLowLimit = 0.0, yAccelRndHighLimit = 0.0;
    double baseZAccel = 0.0, zAccelRndLowLimit = 0.0, zAccelRndHighLimit = 0.0;
    bool accelAbsoluteScale = false;
    Vector3d<double> angularVelocity{0.0, 0.0, 0.0}; // pitch, yaw, roll
    double baseLifetimeRate = 0.0, lifetimeRndLowLimit = 0.0, lifetimeRndHighLimit = 0.0;
    bool indexed = false;
    double attack = 0.0;  // seconds
    double sustain = 0.0; // seconds
    double delay = 0.0;   // seconds

    // How long the layer plays, in seconds: its longest particle life and
    // its envelope.
    double DurationSeconds() const;
    int32_t DurationCycles() const;
};

struct FireEntry {
    static constexpr int MAX_LAYERS = 3;
    static constexpr int MAX_APPLIES_TO = 15;
    static constexpr unsigned MAX_NAME = 99;

    std::string name; // the file's name, for the explosions' "fireFile:"
    std::unique_ptr<FireDescription> layers[MAX_LAYERS];
    int32_t appliesTo[MAX_APPLIES_TO] = {};
    int32_t appliesToCount = 0;
    bool organicHull = false;
    bool nonOrganicHull = false;
    int32_t maxDuration = 0; // cycles: the longest layer
    int32_t damageAmount = 0;

    int LayerCount() const;
    bool AppliesTo(int exactType) const;
};

struct ExplosionLayer {
    int32_t attack = 0;  // cycles
    int32_t delay = 0;   // cycles
    int32_t sustain = 0; // cycles
    int32_t total = 0;   // attack + delay + sustain
    int32_t numberOfFires = 0;
    int32_t fireOffset = 0; // the fire entry of "fireFile:", 0 for none
};

struct ExplosionEntry {
    static constexpr int MAX_LAYERS = 3;
    static constexpr int APPLIES_TO_ROOM = 30;

    int32_t timeToRemoveShip = 0; // cycles
    int32_t appliesToCount = 0;
    int32_t maxLayerCycles = 0; // the largest total of the layers
    int32_t appliesTo[APPLIES_TO_ROOM] = {};
    std::unique_ptr<ExplosionLayer> layers[MAX_LAYERS];

    int LayerCount() const;
    bool AppliesTo(int exactType) const;
};

// The model code of an exact type, against which applies-to lists match.
struct FireModelCode {
    int exactType;
    std::string code;
};

// What a reader makes of one file.
struct FireFileResult {
    bool ok = false;
    bool isDefault = false; // the applies-to list names "default"
    std::string error;      // "<file> line <n>: <what is wrong>" when refused
};

// The longest applies-to list read; the rest of a longer line is ignored.
constexpr unsigned MAX_APPLIES_TO_TEXT = 499;

// Reads a fire file; `name` is the file's name without its directory.
// `codes` in exact-type order.
FireFileResult ReadFireFile(const std::string& name, std::string_view text, const std::vector<FireModelCode>& codes,
                            FireEntry& entry);

// Reads an explosion file; `findFire` answers the table offset of the fire
// entry of a name (ignoring case), 0 for none.
FireFileResult ReadExplosionFile(const std::string& name, std::string_view text,
                                 const std::vector<FireModelCode>& codes,
                                 const std::function<int32_t(const std::string&)>& findFire, ExplosionEntry& entry);

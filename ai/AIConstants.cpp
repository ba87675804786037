/*
 * Holds the AI's tuning numbers and drives all work on them from two tables, one for doubles and
 * one for integers. A row ties a section and name in the settings file to a field and its default,
 * so construction, reading and checksumming are plain loops over the rows. Doubles read from the
 * file also pass through a range check before use. A new constant needs a row as well as a field,
 * or none of these steps will touch it.
 */
#include "ai/AIConstants.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "foundation/IniFile.h"
#include "foundation/Trace.h"

// Its constructor reads the tables defined further down. This works because their rows are
// compile-time constants, ready before any constructor runs. A row whose value had to be computed
// at startup could still be zero at that moment.
AIConstants aiConstants;

namespace {

// How a value is kept within its range after reading.
enum class Range { Free, Gain, Throttle, Seconds, NonNegative };

// The pointer to member lets one loop reach any field. The range is applied to values read from
// the file, not to the default.
struct Key {
    const char* section;
    const char* name;
    double AIConstants::*field;
    double defaultValue;
    Range range;
};

// The file's keys in the order they are read (and written).
const Key doubleKeys[] = {
    {"VirtualPointRatio", "defaultTypeVPointRatio", &AIConstants::defaultTypeVPointRatio, 2.0, Range::Free},
    {"VirtualPointRatio", "missileVPointRatio", &AIConstants::missileVPointRatio, 2.0, Range::Free},
    {"VirtualPointRatio", "fighterVPointRatio", &AIConstants::fighterVPointRatio, 2.0, Range::Free},
    {"VirtualPointRatio", "capitalVPointRatio", &AIConstants::capitalVPointRatio, 2.0, Range::Free},
    {"VirtualPointRatio", "utilityVPointRatio", &AIConstants::utilityVPointRatio, 2.0, Range::Free},
    {"VirtualPointRatio", "transportVPointRatio", &AIConstants::transportVPointRatio, 2.0, Range::Free},
    {"Navigational", "defaultNavigationalThrottleSetting", &AIConstants::defaultNavigationalThrottleSetting, 0.7,
     Range::Throttle},
    {"Navigational", "defaultArrivalProximityTolerance", &AIConstants::defaultArrivalProximityTolerance, 250.0,
     Range::NonNegative},
    {"Navigational", "defaultArrivalSwitchDistance", &AIConstants::defaultArrivalSwitchDistance, 500.0,
     Range::NonNegative},
    {"Combat", "defaultHostileStateLifetime", &AIConstants::defaultHostileStateLifetime, 240.0, Range::Seconds},
    {"FighterCombat", "preciseSwitchAngle", &AIConstants::preciseSwitchAngle, 0.087266, Range::Free},
    {"FighterCombat", "fighterRoughHelmScalingSkillRange", &AIConstants::fighterRoughHelmScalingSkillRange, 0.25,
     Range::Free},
    {"FighterCombat", "fighterPreciseHelmScalingSkillRange", &AIConstants::fighterPreciseHelmScalingSkillRange, 0.5,
     Range::Free},
    {"FighterCombat", "fighterPredictTimeCutoff", &AIConstants::fighterPredictTimeCutoff, 2.0, Range::Seconds},
    {"FighterCombat", "fighterGoodShotThreshold", &AIConstants::fighterGoodShotThreshold, 1.0, Range::Free},
    {"FighterCombat", "fighterOkShotThreshold", &AIConstants::fighterOkShotThreshold, 3.0, Range::Free},
    {"FighterCombat", "fighterMinBehaviorTimeout", &AIConstants::fighterMinBehaviorTimeout, 15.0, Range::Seconds},
    {"FighterCombat", "fighterBehaviorTimeoutVariation", &AIConstants::fighterBehaviorTimeoutVariation, 15.0,
     Range::Seconds},
    {"TurretCombat", "turretPreciseSwitchAngle", &AIConstants::turretPreciseSwitchAngle, 0.087266, Range::Free},
    {"TurretCombat", "turretGoodShotThreshold", &AIConstants::turretGoodShotThreshold, 1.0, Range::Free},
    {"TurretCombat", "turretOkShotThreshold", &AIConstants::turretOkShotThreshold, 3.0, Range::Free},
    {"RoughCombatHelmScaling", "defaultRoughHelmScaling", &AIConstants::defaultRoughHelmScaling, 0.18, Range::Gain},
    {"RoughCombatHelmScaling", "skyvaneRoughHelmScaling", &AIConstants::skyvaneRoughHelmScaling, 0.25, Range::Gain},
    {"RoughCombatHelmScaling", "stormvaneRoughHelmScaling", &AIConstants::stormvaneRoughHelmScaling, 0.22,
     Range::Gain},
    {"RoughCombatHelmScaling", "fennicRoughHelmScaling", &AIConstants::fennicRoughHelmScaling, 0.4, Range::Gain},
    {"RoughCombatHelmScaling", "drovanFRoughHelmScaling", &AIConstants::drovanFRoughHelmScaling, 0.21, Range::Gain},
    {"RoughCombatHelmScaling", "quessanFRoughHelmScaling", &AIConstants::quessanFRoughHelmScaling, 0.6, Range::Gain},
    {"RoughCombatHelmScaling", "umbraneFRoughHelmScaling", &AIConstants::umbraneFRoughHelmScaling, 0.5, Range::Gain},
    {"RoughCombatHelmScaling", "raiderFRoughHelmScaling", &AIConstants::raiderFRoughHelmScaling, 0.16, Range::Gain},
    {"RoughCombatHelmScaling", "quelvarFRoughHelmScaling", &AIConstants::quelvarFRoughHelmScaling, 0.2, Range::Gain},
    {"RoughCombatHelmScaling", "varrekFRoughHelmScaling", &AIConstants::varrekFRoughHelmScaling, 0.2, Range::Gain},
    {"RoughCombatHelmScaling", "kettanFRoughHelmScaling", &AIConstants::kettanFRoughHelmScaling, 0.21, Range::Gain},
    {"PreciseCombatHelmScaling", "defaultPreciseHelmScaling", &AIConstants::defaultPreciseHelmScaling, 0.4,
     Range::Gain},
    {"PreciseCombatHelmScaling", "skyvanePreciseHelmScaling", &AIConstants::skyvanePreciseHelmScaling, 0.55,
     Range::Gain},
    {"PreciseCombatHelmScaling", "stormvanePreciseHelmScaling", &AIConstants::stormvanePreciseHelmScaling, 0.5,
     Range::Gain},
    {"PreciseCombatHelmScaling", "fennicPreciseHelmScaling", &AIConstants::fennicPreciseHelmScaling, 0.6,
     Range::Gain},
    {"PreciseCombatHelmScaling", "drovanFPreciseHelmScaling", &AIConstants::drovanFPreciseHelmScaling, 0.6,
     Range::Gain},
    {"PreciseCombatHelmScaling", "quessanFPreciseHelmScaling", &AIConstants::quessanFPreciseHelmScaling, 0.85,
     Range::Gain},
    {"PreciseCombatHelmScaling", "umbraneFPreciseHelmScaling", &AIConstants::umbraneFPreciseHelmScaling, 0.9,
     Range::Gain},
    {"PreciseCombatHelmScaling", "raiderFPreciseHelmScaling", &AIConstants::raiderFPreciseHelmScaling, 0.4,
     Range::Gain},
    {"PreciseCombatHelmScaling", "quelvarFPreciseHelmScaling", &AIConstants::quelvarFPreciseHelmScaling, 0.6,
     Range::Gain},
    {"PreciseCombatHelmScaling", "varrekFPreciseHelmScaling", &AIConstants::varrekFPreciseHelmScaling, 0.6,
     Range::Gain},
    {"PreciseCombatHelmScaling", "kettanFPreciseHelmScaling", &AIConstants::kettanFPreciseHelmScaling, 0.45,
     Range::Gain},
    {"EmotionalState", "emotionalSSTolerance", &AIConstants::emotionalSSTolerance, 0.005, Range::Free},
    {"EmotionalState", "emotionalDecayConstant", &AIConstants::emotionalDecayConstant, 0.05, Range::Free},
};

// Has no range: integers are used exactly as the file gives them.
struct IntKey {
    const char* section;
    const char* name;
    int32_t AIConstants::*field;
    int32_t defaultValue;
};

const IntKey intKeys[] = {
    {"SpeciesAttitude", "bestSpeciesAttitude", &AIConstants::bestSpeciesAttitude, 10},
    {"SpeciesAttitude", "worstSpeciesAttitude", &AIConstants::worstSpeciesAttitude, -10},
};

// Breaks the build when a row is added or removed without adjusting NUMBER_OF_KEYS, so that the
// tables and the header cannot drift apart in number.
static_assert(std::size(doubleKeys) + std::size(intKeys) == AIConstants::NUMBER_OF_KEYS);

// Keeps a value read from the file within the range its users rely on.
double Kept(const Key& key, double value) {
    // Has to come before the clamping: every comparison with a NaN is false, so it would slip
    // through both bounds unchanged. The row's default is returned, not the value the field held
    // before the read.
    if (std::isnan(value)) {
        Trace(TRACE_AI, "AI constant %s is not a number; %g kept\n", key.name, key.defaultValue);
        return key.defaultValue;
    }
    // Infinite bounds mean no limit, so a range needs to set just the side it restricts;
    // NonNegative leaves the upper side open.
    double low = -HUGE_VAL, high = HUGE_VAL;
    switch (key.range) {
    // Returned as read, whatever its size or sign; only NaN has been ruled out by now.
    case Range::Free: return value;
    case Range::Gain: low = 0.0, high = 1.0; break;
    case Range::Throttle: low = -1.0, high = 1.0; break;
    case Range::Seconds: low = 0.0, high = AIConstants::MAX_SECONDS; break;
    case Range::NonNegative: low = 0.0; break;
    }
    // Values outside are moved to the nearer bound. A throttle of 1.5 becomes 1, a gain of -0.2
    // becomes 0, and an arrival tolerance of -10 becomes 0, while a throttle of -0.5 stays, since
    // that range reaches down to -1.
    const double kept = value < low ? low : value > high ? high : value;
    // Traced only when the value was changed, so that a setting which seems to have no effect can
    // be explained from the log.
    if (kept != value)
        Trace(TRACE_AI, "AI constant %s = %g is outside [%g, %g]; %g used\n", key.name, value, low, high, kept);
    return kept;
}

} // namespace

AIConstants::AIConstants() {
    // Defaults go in without passing through Kept, so a row's default must already lie within its
    // own range.
    for (const Key& key : doubleKeys)
        this->*key.field = key.defaultValue;
    for (const IntKey& key : intKeys)
        this->*key.field = key.defaultValue;
}

// Reads over the current values and does not reset them to the defaults first, so a second call
// builds on the result of the first.
void AIConstants::Read(const char* fileName) {
    IniFile ini(fileName);
    for (const Key& key : doubleKeys) {
        ini.ReadDouble(key.section, key.name, this->*key.field);
        // The raw value sits in the field until this line replaces it, so the check must directly
        // follow the read, before anything uses the constant.
        this->*key.field = Kept(key, this->*key.field);
    }
    for (const IntKey& key : intKeys)
        ini.ReadInt(key.section, key.name, this->*key.field);
}

// An FNV-1a hash over the values, for telling whether two sets of constants are the same. Equal
// sums make equal values very likely but do not prove it.
uint32_t AIConstants::Checksum() const {
    uint32_t hash = 2166136261u;
    auto add = [&hash](const void* bytes, std::size_t size) {
        // Each byte is mixed in by exclusive or and then multiplied; the order of the two matters
        // for the result. The unsigned product wraps modulo 2^32 by definition, so the overflow is
        // intended.
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<const unsigned char*>(bytes)[i]) * 16777619u;
    };
    // Fields are hashed one at a time, and not the object as a whole, so padding bytes cannot
    // affect the sum. The row order does: moving a row changes the result even when the values
    // stay equal.
    for (const Key& key : doubleKeys)
        add(&(this->*key.field), sizeof(double));
    for (const IntKey& key : intKeys)
        add(&(this->*key.field), sizeof(int32_t));
    return hash;
}

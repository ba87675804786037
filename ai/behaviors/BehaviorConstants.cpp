/*
 * Answers the behaviours' questions about tuning values from the global aiConstants. The two
 * scaling functions look up an exact type through Find and follow the member pointer of its row,
 * or take the default field when there is no row. Nothing is cached, so a changed constant shows
 * in the next call.
 */
#include "ai/behaviors/BehaviorConstants.h"

#include "ai/AIConstants.h"

namespace {

// The fighter classes with gains of their own, by exact type.
struct ClassGains {
    int exactType;
    double AIConstants::*rough;
    double AIConstants::*precise;
};

// Rows hold pointers to members, not values, which lets the table be constexpr while the numbers
// stay in aiConstants. Type 78 reads the fennic pair; type 79 has no row and gets the defaults.
constexpr ClassGains CLASS_GAINS[] = {
    {34, &AIConstants::skyvaneRoughHelmScaling, &AIConstants::skyvanePreciseHelmScaling},
    {39, &AIConstants::stormvaneRoughHelmScaling, &AIConstants::stormvanePreciseHelmScaling},
    {78, &AIConstants::fennicRoughHelmScaling, &AIConstants::fennicPreciseHelmScaling},
    {86, &AIConstants::drovanFRoughHelmScaling, &AIConstants::drovanFPreciseHelmScaling},
    {90, &AIConstants::quessanFRoughHelmScaling, &AIConstants::quessanFPreciseHelmScaling},
    {94, &AIConstants::umbraneFRoughHelmScaling, &AIConstants::umbraneFPreciseHelmScaling},
    {96, &AIConstants::raiderFRoughHelmScaling, &AIConstants::raiderFPreciseHelmScaling},
    {101, &AIConstants::quelvarFRoughHelmScaling, &AIConstants::quelvarFPreciseHelmScaling},
    {109, &AIConstants::varrekFRoughHelmScaling, &AIConstants::varrekFPreciseHelmScaling},
    {113, &AIConstants::kettanFRoughHelmScaling, &AIConstants::kettanFPreciseHelmScaling},
};

// The first matching row wins, so a second row for the same type would never be reached. Callers
// must handle null.
const ClassGains* Find(int exactType) {
    for (const ClassGains& gains : CLASS_GAINS)
        if (gains.exactType == exactType)
            return &gains;
    return nullptr;
}

} // namespace

double PreciseSwitchAngle() { return aiConstants.preciseSwitchAngle; }

double RoughHelmScaling(int exactType) {
    const ClassGains* gains = Find(exactType);
    return gains ? aiConstants.*gains->rough : aiConstants.defaultRoughHelmScaling;
}

double PreciseHelmScaling(int exactType) {
    const ClassGains* gains = Find(exactType);
    return gains ? aiConstants.*gains->precise : aiConstants.defaultPreciseHelmScaling;
}

double DefaultArrivalProximityTolerance() { return aiConstants.defaultArrivalProximityTolerance; }
double DefaultArrivalSwitchDistance() { return aiConstants.defaultArrivalSwitchDistance; }

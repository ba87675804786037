#include "ai/behaviors/BehaviorConstants.h"

// Stand-in: the constants' built-in values, until the AI constants record
// exists; then these read its fields.
namespace {

struct ClassGains {
    int exactType;
    double rough, precise;
};

constexpr double DEFAULT_ROUGH = 0.18;
constexpr double DEFAULT_PRECISE = 0.4;
constexpr ClassGains CLASS_GAINS[] = {
    {34, 0.25, 0.55}, {39, 0.22, 0.5},  {78, 0.4, 0.6},  {86, 0.21, 0.6},  {90, 0.6, 0.85},
    {94, 0.5, 0.9},   {96, 0.16, 0.4},  {101, 0.2, 0.6}, {109, 0.2, 0.6},  {113, 0.21, 0.45},
};

const ClassGains* Find(int exactType) {
    for (const ClassGains& gains : CLASS_GAINS)
        if (gains.exactType == exactType)
            return &gains;
    return nullptr;
}

} // namespace

double PreciseSwitchAngle() { return 0.087266; }

double RoughHelmScaling(int exactType) {
    const ClassGains* gains = Find(exactType);
    return gains ? gains->rough : DEFAULT_ROUGH;
}

double PreciseHelmScaling(int exactType) {
    const ClassGains* gains = Find(exactType);
    return gains ? gains->precise : DEFAULT_PRECISE;
}

double DefaultArrivalProximityTolerance() { return 250.0; }
double DefaultArrivalSwitchDistance() { return 500.0; }

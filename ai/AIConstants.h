#pragma once
// The AI's tuning numbers: virtual-point ratios, arrival tolerances, shot
// thresholds, behaviour time-outs, helm gains per fighter class, emotional
// and attitude limits. One global record, `aiConstants`; each field is named
// as its key in the AI constants file, and behaviours, tasks and strategies
// read the fields directly. Times are in seconds (the AI turns them into
// think cycles by truncating and multiplying by 16).
//
// The record starts with the built-in defaults. The program reads the file
// "Meridane_AIConst.ini" of the current directory once at start, before any
// AI object exists (`Read`); the INI reader writes every key back, so after
// the first run the file lists every key with the value in force. Tests keep
// the defaults unless they read a file of their own.
//
// Every program of a network game must think alike, so the values enter
// each universe's checksum (`Checksum`): a program with other constants shows
// in the first cycle's checksum, not as a slow divergence.
#include <cstdint>

struct AIConstants {
    AIConstants();

    // Reads every key of the file (a missing key keeps its default and is
    // written back), then keeps each value within its range: helm gains are
    // clamped into [0, 1] and times into [0, MAX_SECONDS], with a trace; a
    // value that is not a number keeps its default.
    void Read(const char* fileName = FILE_NAME);

    // FNV-1a over the 47 values in file order.
    uint32_t Checksum() const;

    static constexpr const char* FILE_NAME = "Meridane_AIConst.ini";
    static constexpr int NUMBER_OF_KEYS = 47;
    static constexpr int NUMBER_OF_SECTIONS = 9;
    // A day: far beyond any behaviour's time-out, and within 32 bits of cycles.
    static constexpr double MAX_SECONDS = 86400.0;

    // "VirtualPointRatio"
    double defaultTypeVPointRatio;
    double missileVPointRatio;
    double fighterVPointRatio;
    double capitalVPointRatio;
    double utilityVPointRatio;
    double transportVPointRatio;
    // "Navigational"
    double defaultNavigationalThrottleSetting;
    double defaultArrivalProximityTolerance;
    double defaultArrivalSwitchDistance;
    // "Combat"
    double defaultHostileStateLifetime;
    // "FighterCombat"
    double preciseSwitchAngle;
    double fighterRoughHelmScalingSkillRange;
    double fighterPreciseHelmScalingSkillRange;
    double fighterPredictTimeCutoff;
    double fighterGoodShotThreshold;
    double fighterOkShotThreshold;
    double fighterMinBehaviorTimeout;
    double fighterBehaviorTimeoutVariation;
    // "TurretCombat"
    double turretPreciseSwitchAngle;
    double turretGoodShotThreshold;
    double turretOkShotThreshold;
    // "RoughCombatHelmScaling"
    double defaultRoughHelmScaling;
    double skyvaneRoughHelmScaling;
    double stormvaneRoughHelmScaling;
    double fennicRoughHelmScaling;
    double drovanFRoughHelmScaling;
    double quessanFRoughHelmScaling;
    double umbraneFRoughHelmScaling;
    double raiderFRoughHelmScaling;
    double quelvarFRoughHelmScaling;
    double varrekFRoughHelmScaling;
    double kettanFRoughHelmScaling;
    // "PreciseCombatHelmScaling"
    double defaultPreciseHelmScaling;
    double skyvanePreciseHelmScaling;
    double stormvanePreciseHelmScaling;
    double fennicPreciseHelmScaling;
    double drovanFPreciseHelmScaling;
    double quessanFPreciseHelmScaling;
    double umbraneFPreciseHelmScaling;
    double raiderFPreciseHelmScaling;
    double quelvarFPreciseHelmScaling;
    double varrekFPreciseHelmScaling;
    double kettanFPreciseHelmScaling;
    // "EmotionalState"
    double emotionalSSTolerance;
    double emotionalDecayConstant;
    // "SpeciesAttitude"
    int32_t bestSpeciesAttitude;
    int32_t worstSpeciesAttitude;
};

extern AIConstants aiConstants;

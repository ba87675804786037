#pragma once
// The definition of physical object types: record bytes 136 to 7575 (the
// last four are the filler that rounds the record up to a double). Mass,
// damage points, the model code that names the model and its side files,
// the weapon mounts, the renderer's level-of-detail tables and lights, and
// what Prepare derives: the inverses, the inertia of the enclosing box and
// the fall-apart chunks and rules read from the model directory.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Vector3d.h"
#include "world/FallApartRules.h"
#include "world/LocationDefinition.h"

// One place on the hull where a weapon sits; 216 bytes in a record.
struct WeaponMount {
    static constexpr int NUM_MUZZLES = 4;
    static constexpr unsigned OFFSET_WEAPON_TYPE = 0;
    static constexpr unsigned OFFSET_PRIMARY = 4;
    static constexpr unsigned OFFSET_WORD = 8;
    static constexpr unsigned OFFSET_BYTE = 12;
    static constexpr unsigned OFFSET_MUZZLES = 16;
    static constexpr unsigned OFFSET_MUZZLE_IN_USE = 112;
    static constexpr unsigned OFFSET_DIRECTIONS = 120;
    static constexpr unsigned RECORD_SIZE = 216;
    static_assert(OFFSET_DIRECTIONS + NUM_MUZZLES * 24 == RECORD_SIZE);

    int32_t weaponType = -1; // -1: no weapon here
    bool primary = true;     // the primary group, else the secondary
    uint32_t word = 0;
    uint8_t byte = 0;
    Vector3d<double> muzzles[NUM_MUZZLES] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    uint8_t muzzleInUse[NUM_MUZZLES] = {};
    Vector3d<double> directions[NUM_MUZZLES] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    void Read(const RecordReader& data, unsigned offset);
    void Write(RecordWriter& record, unsigned offset) const;

    // What the weapons read of a mount: its barrels (offsets), whether they
    // fire one per shot in turn, where each sits, whether its shots are aimed
    // at the target, and the limits of the aim angles.
    int NumOffsets() const { return int(int32_t(word)); }
    bool AlternateFire() const { return byte != 0; }
    const Vector3d<double>& OffsetPosition(int i) const { return muzzles[i]; }
    bool OffsetTracking(int i) const { return muzzleInUse[i] != 0; }
    const Vector3d<double>& OffsetAngleLimits(int i) const { return directions[i]; }
};

// A light the renderer makes for the type; 72 bytes in a record.
struct LightRecord {
    static constexpr unsigned RECORD_SIZE = 72;

    uint32_t kind = 0; // no light while 0
    uint32_t word = 8;
    Vector3d<double> vector{1, 0, 0};
    uint32_t words[3] = {};
    Vector3d<float> first{0, 1, 0};
    Vector3d<float> second{0, 1, 0};
    uint32_t last = 0;

    void Read(const RecordReader& data, unsigned offset);
    void Write(RecordWriter& record, unsigned offset) const;
};

// A light sprite drawn on the model; 144 bytes in a record.
struct SpriteLight {
    static constexpr unsigned RECORD_SIZE = 144;

    int32_t type = -1;
    uint32_t word = 8;
    LightRecord light;
    Vector3d<double> position{0, 0, 0};
    uint32_t words[3] = {};
    uint32_t word116 = 0; // the renderer's hold time at full brightness
    uint32_t word120 = 0;
    uint32_t word124 = 2;
    float float128 = 1.0f;
    uint32_t word132 = 0;
    float float136 = 1.0f;

    void Read(const RecordReader& data, unsigned offset);
    void Write(RecordWriter& record, unsigned offset) const;
};

class PhysicalDefinition : public LocationDefinition {
public:
    static constexpr int NUM_WEAPON_MOUNTS = 20;
    static constexpr int MODEL_SWITCH_POINTS = 5;
    static constexpr int TEXTURE_SWITCH_POINTS = 4;
    static constexpr int MAX_SPRITE_LIGHTS = 20;
    static constexpr unsigned MODEL_CODE_SIZE = 20;

    static constexpr unsigned OFFSET_MASS = 136;
    static constexpr unsigned OFFSET_INVERSE_MASS = 144;
    static constexpr unsigned OFFSET_RENDER_MODE = 152;
    static constexpr unsigned OFFSET_MODEL_CODE = 153;
    static constexpr unsigned OFFSET_HAS_COLLISION_MODEL = 173;
    static constexpr unsigned OFFSET_PASS_HITS_TO_ROOT = 174;
    static constexpr unsigned OFFSET_DAMAGE_POINTS = 176;
    static constexpr unsigned OFFSET_INVERSE_DAMAGE_POINTS = 184;
    static constexpr unsigned OFFSET_RENDER_FLAG_A = 192;
    static constexpr unsigned OFFSET_FLAG_193 = 193;
    static constexpr unsigned OFFSET_RENDER_FLAG_B = 194;
    static constexpr unsigned OFFSET_NUM_SUB_TYPES = 196;
    static constexpr unsigned OFFSET_WORD_200 = 200;
    static constexpr unsigned OFFSET_HAS_WEAPONS = 204;
    static constexpr unsigned OFFSET_FLAG_205 = 205;
    static constexpr unsigned OFFSET_INERTIA = 208;
    static constexpr unsigned OFFSET_WEAPON_MOUNTS = 232;
    static constexpr unsigned OFFSET_MODEL_SWITCH_POINTS = 4552;
    static constexpr unsigned OFFSET_TEXTURE_SWITCH_POINTS = 4572;
    static constexpr unsigned OFFSET_LIGHT = 4592;
    static constexpr unsigned OFFSET_SPRITE_LIGHT_COUNT = 4664;
    static constexpr unsigned OFFSET_SPRITE_LIGHTS = 4672;
    static constexpr unsigned OFFSET_FALLS_APART = 7552;
    static constexpr unsigned OFFSET_NUM_FALL_APART_CHUNKS = 7556;
    static constexpr unsigned OFFSET_NUM_FALL_APART_RULES = 7564;
    static constexpr unsigned RECORD_SIZE = 7576;
    static_assert(OFFSET_MASS == LocationDefinition::RECORD_SIZE);
    static_assert(OFFSET_WEAPON_MOUNTS + NUM_WEAPON_MOUNTS * WeaponMount::RECORD_SIZE == OFFSET_MODEL_SWITCH_POINTS);
    static_assert(OFFSET_MODEL_SWITCH_POINTS + MODEL_SWITCH_POINTS * 4 == OFFSET_TEXTURE_SWITCH_POINTS);
    static_assert(OFFSET_LIGHT + LightRecord::RECORD_SIZE == OFFSET_SPRITE_LIGHT_COUNT);
    static_assert(OFFSET_SPRITE_LIGHTS + MAX_SPRITE_LIGHTS * SpriteLight::RECORD_SIZE == OFFSET_FALLS_APART);
    static_assert(OFFSET_NUM_FALL_APART_RULES + 8 + 4 == RECORD_SIZE);

    // The readers of the side files. The rule file: false (no rules) when it
    // cannot be read. The chunk list of a model code in the model directory
    // for a model level, with its chunk files: false (no chunks) when there
    // is no list. Both end the program on a file outside its format.
    using FallApartRuleReader = bool (*)(const std::string& path, std::vector<FallApartRule>* rules);
    using FallApartChunkReader = bool (*)(const std::string& modelDirectory, const std::string& modelCode,
                                          int modelLevel, std::vector<FallApartChunkRecord>* chunks);

    PhysicalDefinition(int exactType, int definitionId);
    ~PhysicalDefinition() override = default;

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void Prepare() override;
    void WriteRecord(RecordWriter& record) const override;
    const char* GetModelName() const override { return modelCode; }
    bool GetModelFlag() const override { return hasCollisionModel; }

    void SetModelCode(const char* code);
    // The level-of-detail distances of the type's models and textures.
    void SetSwitchPoints(const float (&model)[MODEL_SWITCH_POINTS], const float (&texture)[TEXTURE_SWITCH_POINTS]);

    // The rule base of "<model files>/<model code>.bar"; false (and no rules)
    // when the file does not open.
    bool ReadFallApartRules(const std::string& path);
    // The chunks of "<model files>/<model code>H.chl" (U at model level 0)
    // and their collision models ("<code><i>K", C at level 0).
    void ReadFallApartChunks();
    // The readers are the fall-apart files' own; tests put others in their
    // place, and without one a type has no rules or no chunks.
    static FallApartRuleReader SetFallApartRuleReader(FallApartRuleReader reader);
    static FallApartChunkReader SetFallApartChunkReader(FallApartChunkReader reader);

    unsigned GetNumFallApartChunks() const { return unsigned(fallApartChunks.size()); }
    unsigned GetNumFallApartRules() const { return unsigned(fallApartRules.size()); }

    double mass = 0.0;
    double inverseMass = 0.0;
    uint8_t renderMode = 1;
    char modelCode[MODEL_CODE_SIZE] = {};
    bool hasCollisionModel = false;
    bool passHitsToRoot = false;
    double damagePoints = 0.0;
    double inverseDamagePoints = 0.0;
    uint8_t renderFlagA = 0;
    uint8_t flag193 = 0;
    uint8_t renderFlagB = 1;
    int32_t numSubTypes = 1;
    uint32_t word200 = 0;
    bool hasWeapons = false;
    uint8_t flag205 = 0;
    Vector3d<double> inertia{1, 1, 1};
    WeaponMount weaponMounts[NUM_WEAPON_MOUNTS];
    float modelSwitchPoints[MODEL_SWITCH_POINTS] = {0.5f, 0.17f, 0.06f, 0.01f, 0.005f};
    float textureSwitchPoints[TEXTURE_SWITCH_POINTS] = {0.5f, 0.17f, 0.06f, 0.01f};
    LightRecord light;
    uint32_t numSpriteLights = 0;
    SpriteLight spriteLights[MAX_SPRITE_LIGHTS];
    bool fallsApart = false;
    std::vector<FallApartChunkRecord> fallApartChunks;
    std::vector<FallApartRule> fallApartRules;

private:
    static FallApartRuleReader ruleReader;
    static FallApartChunkReader chunkReader;
};

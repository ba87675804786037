/*
 * Loads, stores and completes the definition of a physical object. CopyFrom takes the stored
 * fields from the record image and passes the record on to the base; Prepare then derives the
 * reciprocals and the inertia and reads the fall-apart rules and chunks from files beside the
 * models, so it has to follow CopyFrom. The nested mounts and lights read and write themselves at
 * an offset given by the definition, and each Write must use the layout of its Read. The two
 * side-file readers are static and so shared by all definitions.
 */
#include "world/PhysicalDefinition.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "platform/sys/Files.h"
#include "sim/CollisionModel.h"
#include "world/ObjectDatabase.h"

// ---- The records inside the definition. ----

void WeaponMount::Read(const RecordReader& data, unsigned offset) {
    weaponType = data.Get<int32_t>(offset + OFFSET_WEAPON_TYPE);
    primary = data.GetBool(offset + OFFSET_PRIMARY);
    word = data.Get<uint32_t>(offset + OFFSET_WORD);
    byte = data.Get<uint8_t>(offset + OFFSET_BYTE);
    // A vector takes three doubles, 24 bytes, so muzzle 1 starts 24 bytes after muzzle 0, while
    // the in-use flags lie one byte apart.
    for (int i = 0; i < NUM_MUZZLES; ++i) {
        data.GetXYZ<double>(offset + OFFSET_MUZZLES + 24 * i, muzzles[i]);
        muzzleInUse[i] = data.Get<uint8_t>(offset + OFFSET_MUZZLE_IN_USE + i);
        data.GetXYZ<double>(offset + OFFSET_DIRECTIONS + 24 * i, directions[i]);
    }
}

void WeaponMount::Write(RecordWriter& record, unsigned offset) const {
    record.Put<int32_t>(offset + OFFSET_WEAPON_TYPE, weaponType);
    record.PutBool(offset + OFFSET_PRIMARY, primary);
    record.Put<uint32_t>(offset + OFFSET_WORD, word);
    record.Put<uint8_t>(offset + OFFSET_BYTE, byte);
    for (int i = 0; i < NUM_MUZZLES; ++i) {
        record.PutXYZ<double>(offset + OFFSET_MUZZLES + 24 * i, muzzles[i]);
        record.Put<uint8_t>(offset + OFFSET_MUZZLE_IN_USE + i, muzzleInUse[i]);
        record.PutXYZ<double>(offset + OFFSET_DIRECTIONS + 24 * i, directions[i]);
    }
}

// The fields fill 72 bytes without gaps: two words up to 8, three doubles up to 32, three words up
// to 44, two float triples up to 68, and the last word. SpriteLight counts on this size when it
// places its position at 80.
void LightRecord::Read(const RecordReader& data, unsigned offset) {
    kind = data.Get<uint32_t>(offset);
    word = data.Get<uint32_t>(offset + 4);
    data.GetXYZ<double>(offset + 8, vector);
    for (int i = 0; i < 3; ++i)
        words[i] = data.Get<uint32_t>(offset + 32 + 4 * i);
    data.GetXYZ<float>(offset + 44, first);
    data.GetXYZ<float>(offset + 56, second);
    last = data.Get<uint32_t>(offset + 68);
}

void LightRecord::Write(RecordWriter& record, unsigned offset) const {
    record.Put<uint32_t>(offset, kind);
    record.Put<uint32_t>(offset + 4, word);
    record.PutXYZ<double>(offset + 8, vector);
    for (int i = 0; i < 3; ++i)
        record.Put<uint32_t>(offset + 32 + 4 * i, words[i]);
    record.PutXYZ<float>(offset + 44, first);
    record.PutXYZ<float>(offset + 56, second);
    record.Put<uint32_t>(offset + 68, last);
}

// The light takes bytes 8 to 79, so position starts at 80, the three words at 104 and the single
// fields at 116; the last one ends at 140.
void SpriteLight::Read(const RecordReader& data, unsigned offset) {
    type = data.Get<int32_t>(offset);
    word = data.Get<uint32_t>(offset + 4);
    light.Read(data, offset + 8);
    data.GetXYZ<double>(offset + 80, position);
    for (int i = 0; i < 3; ++i)
        words[i] = data.Get<uint32_t>(offset + 104 + 4 * i);
    word116 = data.Get<uint32_t>(offset + 116);
    word120 = data.Get<uint32_t>(offset + 120);
    word124 = data.Get<uint32_t>(offset + 124);
    float128 = data.Get<float>(offset + 128);
    word132 = data.Get<uint32_t>(offset + 132);
    float136 = data.Get<float>(offset + 136);
}

void SpriteLight::Write(RecordWriter& record, unsigned offset) const {
    record.Put<int32_t>(offset, type);
    record.Put<uint32_t>(offset + 4, word);
    light.Write(record, offset + 8);
    record.PutXYZ<double>(offset + 80, position);
    for (int i = 0; i < 3; ++i)
        record.Put<uint32_t>(offset + 104 + 4 * i, words[i]);
    record.Put<uint32_t>(offset + 116, word116);
    record.Put<uint32_t>(offset + 120, word120);
    record.Put<uint32_t>(offset + 124, word124);
    record.Put<float>(offset + 128, float128);
    record.Put<uint32_t>(offset + 132, word132);
    record.Put<float>(offset + 136, float136);
}

// ---- The definition. ----

PhysicalDefinition::FallApartRuleReader PhysicalDefinition::ruleReader = &::ReadFallApartRules;
// The leading :: picks the free function; without it the name would mean the member of the same
// name.
PhysicalDefinition::FallApartChunkReader PhysicalDefinition::chunkReader = &::ReadFallApartChunks;

PhysicalDefinition::PhysicalDefinition(int exactType, int definitionId) : LocationDefinition(exactType, definitionId) {
    isPhysical = true;
}

// Clearing the whole field first and copying at most one byte less than its size keeps a
// terminator behind the code; a longer one is cut. The zeros also matter to WriteRecord, which
// stores the field in full. The argument must not be modelCode itself, which is cleared before the
// argument is read.
void PhysicalDefinition::SetModelCode(const char* code) {
    std::memset(modelCode, 0, sizeof modelCode);
    std::strncpy(modelCode, code, sizeof modelCode - 1);
}

void PhysicalDefinition::SetSwitchPoints(const float (&model)[MODEL_SWITCH_POINTS],
                                         const float (&texture)[TEXTURE_SWITCH_POINTS]) {
    std::copy(std::begin(model), std::end(model), modelSwitchPoints);
    std::copy(std::begin(texture), std::end(texture), textureSwitchPoints);
}

// Leaves out inverseMass, inverseDamagePoints and inertia even though WriteRecord stores them:
// Prepare works them out again from mass, damagePoints and the extents.
void PhysicalDefinition::CopyFrom(const RecordReader& data) {
    mass = data.Get<double>(OFFSET_MASS);
    // Prepare divides by the mass, so zero has to be caught here.
    ASSERT_AS(mass > 0.0, "mass > 0.0");
    renderMode = data.Get<uint8_t>(OFFSET_RENDER_MODE);
    // The code is a string in a fixed field: the last byte always ends it.
    char code[MODEL_CODE_SIZE];
    data.GetBytes(OFFSET_MODEL_CODE, code, MODEL_CODE_SIZE);
    code[MODEL_CODE_SIZE - 1] = '\0';
    SetModelCode(code);
    hasCollisionModel = data.GetBool(OFFSET_HAS_COLLISION_MODEL);
    passHitsToRoot = data.GetBool(OFFSET_PASS_HITS_TO_ROOT);
    damagePoints = data.Get<double>(OFFSET_DAMAGE_POINTS);
    renderFlagA = data.Get<uint8_t>(OFFSET_RENDER_FLAG_A);
    flag193 = data.Get<uint8_t>(OFFSET_FLAG_193);
    renderFlagB = data.Get<uint8_t>(OFFSET_RENDER_FLAG_B);
    numSubTypes = data.Get<int32_t>(OFFSET_NUM_SUB_TYPES);
    word200 = data.Get<uint32_t>(OFFSET_WORD_200);
    hasWeapons = data.GetBool(OFFSET_HAS_WEAPONS);
    flag205 = data.Get<uint8_t>(OFFSET_FLAG_205);
    for (int i = 0; i < NUM_WEAPON_MOUNTS; ++i)
        weaponMounts[i].Read(data, OFFSET_WEAPON_MOUNTS + i * WeaponMount::RECORD_SIZE);
    for (int i = 0; i < MODEL_SWITCH_POINTS; ++i)
        modelSwitchPoints[i] = data.Get<float>(OFFSET_MODEL_SWITCH_POINTS + 4 * i);
    for (int i = 0; i < TEXTURE_SWITCH_POINTS; ++i)
        textureSwitchPoints[i] = data.Get<float>(OFFSET_TEXTURE_SWITCH_POINTS + 4 * i);
    light.Read(data, OFFSET_LIGHT);
    // The base has not run yet, so exactType in the message below is still the value held before
    // this record.
    numSpriteLights = data.Get<uint32_t>(OFFSET_SPRITE_LIGHT_COUNT);
    // The renderer walks that many of the 20 records.
    if (numSpriteLights > unsigned(MAX_SPRITE_LIGHTS))
        ReleaseFatal("Invalid sprite light count %u in the definition of object type %d", numSpriteLights, exactType);
    for (int i = 0; i < MAX_SPRITE_LIGHTS; ++i)
        spriteLights[i].Read(data, OFFSET_SPRITE_LIGHTS + i * SpriteLight::RECORD_SIZE);
    fallsApart = data.GetBool(OFFSET_FALLS_APART);
    LocationDefinition::CopyFrom(data);
}

// The derived values are stored as they stand, so Prepare must have run for them to match the mass
// and the damage points.
void PhysicalDefinition::WriteRecord(RecordWriter& record) const {
    LocationDefinition::WriteRecord(record);
    record.Put<double>(OFFSET_MASS, mass);
    record.Put<double>(OFFSET_INVERSE_MASS, inverseMass);
    record.Put<uint8_t>(OFFSET_RENDER_MODE, renderMode);
    record.PutBytes(OFFSET_MODEL_CODE, modelCode, MODEL_CODE_SIZE);
    record.PutBool(OFFSET_HAS_COLLISION_MODEL, hasCollisionModel);
    record.PutBool(OFFSET_PASS_HITS_TO_ROOT, passHitsToRoot);
    record.Put<double>(OFFSET_DAMAGE_POINTS, damagePoints);
    record.Put<double>(OFFSET_INVERSE_DAMAGE_POINTS, inverseDamagePoints);
    record.Put<uint8_t>(OFFSET_RENDER_FLAG_A, renderFlagA);
    record.Put<uint8_t>(OFFSET_FLAG_193, flag193);
    record.Put<uint8_t>(OFFSET_RENDER_FLAG_B, renderFlagB);
    record.Put<int32_t>(OFFSET_NUM_SUB_TYPES, numSubTypes);
    record.Put<uint32_t>(OFFSET_WORD_200, word200);
    record.PutBool(OFFSET_HAS_WEAPONS, hasWeapons);
    record.Put<uint8_t>(OFFSET_FLAG_205, flag205);
    record.PutXYZ<double>(OFFSET_INERTIA, inertia);
    for (int i = 0; i < NUM_WEAPON_MOUNTS; ++i)
        weaponMounts[i].Write(record, OFFSET_WEAPON_MOUNTS + i * WeaponMount::RECORD_SIZE);
    for (int i = 0; i < MODEL_SWITCH_POINTS; ++i)
        record.Put<float>(OFFSET_MODEL_SWITCH_POINTS + 4 * i, modelSwitchPoints[i]);
    for (int i = 0; i < TEXTURE_SWITCH_POINTS; ++i)
        record.Put<float>(OFFSET_TEXTURE_SWITCH_POINTS + 4 * i, textureSwitchPoints[i]);
    light.Write(record, OFFSET_LIGHT);
    record.Put<uint32_t>(OFFSET_SPRITE_LIGHT_COUNT, numSpriteLights);
    for (int i = 0; i < MAX_SPRITE_LIGHTS; ++i)
        spriteLights[i].Write(record, OFFSET_SPRITE_LIGHTS + i * SpriteLight::RECORD_SIZE);
    record.PutBool(OFFSET_FALLS_APART, fallsApart);
    // The chunk and rule counts are the side files'; their pointers are never stored.
    record.Put<uint32_t>(OFFSET_NUM_FALL_APART_CHUNKS, GetNumFallApartChunks());
    // CopyFrom reads neither count back; the lists are filled from the side files in Prepare.
    record.Put<uint32_t>(OFFSET_NUM_FALL_APART_RULES, GetNumFallApartRules());
}

void PhysicalDefinition::Prepare() {
    LocationDefinition::Prepare();
    ASSERT_AS(damagePoints > 0.0, "damagePoints > 0.0");
    isPhysical = true;
    inverseDamagePoints = 1.0 / damagePoints;
    inverseMass = 1.0 / mass;

    // The inertia of the box that encloses the model.
    Vector3d<double> e(halfSize, halfSize, halfSize);
    // Without the model flag the extents stay halfSize on each axis; with it they come from the
    // collision model, which is given this definition's size first.
    if (GetModelFlag()) {
        CollisionModel* model = ObjectDatabase::GetCollisionModel(exactType);
        model->SetScale(size);
        e = model->GetScaledExtents();
    }
    // Each axis uses the two extents across it. With mass 12 and e of (1, 2, 3) the results are
    // 13, 10 and 5.
    inertia.x = mass * (e.y * e.y + e.z * e.z) / 12.0;
    inertia.y = mass * (e.x * e.x + e.z * e.z) / 12.0;
    inertia.z = mass * (e.x * e.x + e.y * e.y) / 12.0;

    // The side files are named after the model.
    if (modelCode[0] == '\0')
        return;
    // An empty model code has returned by now, leaving both lists as they were. A code of abc
    // reads abc.bar; the result is ignored, so a false return does not stop the chunks from being
    // read.
    const std::string& modelFiles = ObjectDatabase::GetDatabaseFiles().modelFiles;
    ReadFallApartRules(plat::JoinPath(modelFiles, std::string(modelCode) + ".bar"));
    ReadFallApartChunks();
}

// Replaces the reader for every definition from its next read on. The returned one lets a caller
// restore it later, and null turns rule reading off.
PhysicalDefinition::FallApartRuleReader PhysicalDefinition::SetFallApartRuleReader(FallApartRuleReader reader) {
    FallApartRuleReader previous = ruleReader;
    ruleReader = reader;
    return previous;
}

PhysicalDefinition::FallApartChunkReader PhysicalDefinition::SetFallApartChunkReader(FallApartChunkReader reader) {
    FallApartChunkReader previous = chunkReader;
    chunkReader = reader;
    return previous;
}

// Clearing first means that rules from an earlier read do not survive when the reader is switched
// off; the list is then empty and the result false.
bool PhysicalDefinition::ReadFallApartRules(const std::string& path) {
    fallApartRules.clear();
    if (ruleReader == nullptr)
        return false;
    return ruleReader(plat::ResolvePath(path), &fallApartRules);
}

void PhysicalDefinition::ReadFallApartChunks() {
    fallApartChunks.clear();
    if (chunkReader == nullptr)
        return;
    const DatabaseFiles& files = ObjectDatabase::GetDatabaseFiles();
    if (!chunkReader(files.modelFiles, modelCode, files.modelLevel, &fallApartChunks))
        return;
    // The rules name chunks 0 to 9.
    if (fallApartChunks.size() > size_t(MAX_FALL_APART_CHUNKS)) {
        Trace(TRACE_SYSTEM, "Model %s has %zu fall-apart chunks: the first %d are used\n", modelCode,
              fallApartChunks.size(), MAX_FALL_APART_CHUNKS);
        // Trimmed before the loop, so no collision model is added for a dropped chunk.
        // CountBlowApartIds keeps its flags in an array of this same size.
        fallApartChunks.resize(MAX_FALL_APART_CHUNKS);
    }
    const bool highDetail = files.modelLevel != 0;
    for (size_t i = 0; i < fallApartChunks.size(); ++i) {
        FallApartChunkRecord& chunk = fallApartChunks[i];
        ASSERT_AS(!chunk.subSystems.empty(), "fallApartChunks[i].numSubSystems > 0");
        // The chunk's position in the list becomes part of the name: code abc, chunk 2 gives abc2K
        // when modelLevel is not 0 and abc2C when it is. Reordering the chunks would therefore
        // pair them with other models.
        const std::string modelName = std::string(modelCode) + std::to_string(i) + (highDetail ? "K" : "C");
        chunk.fallApartIndex = ObjectDatabase::AddFallApartCollisionModel(modelName.c_str());
    }
}

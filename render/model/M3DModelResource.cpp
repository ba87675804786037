/*
 * Builds the store in steps and then serves models, skins and textures from it on demand. The
 * constructor with an argument names and initialises the detail models from the catalogue, then
 * makes the textures and the jets. A later request clamps the detail level, brings in the model if
 * it is not in memory, reads its skin list once and waits for the model. Skin frames hold texture
 * indices, so textures are added but not removed while the store lives. Skin records look their
 * textures up by name, so the textures must be in the store before skins are read.
 */
#include "render/model/M3DModelResource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "foundation/ApplicationSettings.h"
#include "foundation/AsyncLoader.h"
#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "render/model/M3DDM.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DSkin.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/RendererAbstractFactory.h"

namespace {
M3DModelResource* instance = nullptr;

// The function-local static is built on first use, so the source can be set even during static
// initialisation elsewhere.
M3DModelResource::CatalogueSource& Source() {
    static M3DModelResource::CatalogueSource source;
    return source;
}
} // namespace

// The position is the jet number. Some names repeat: WFX12O stands at 16, 18 and 19, WFX13O at 20
// and 21. Each position gets its own detail model, but a lookup by name finds the last one, so 19
// and 21.
const char* const M3DModelResource::JetModelNames[NUMBER_OF_JET_TYPES] = {
    "WFX04OC", "WFX04OB", "WFX04OA", "WFX05OC", "WFX05OB", "WFX05OA", "WFX07OC", "WFX07OB", "WFX07OA",
    "WFX06OC", "WFX06OB", "WFX06OA", "WFX08OC", "WFX08OB", "WFX08OA", "WFX01O",  "WFX12O",  "JPG05O",
    "WFX12O",  "WFX12O",  "WFX13O",  "WFX13O",  "WFX02O",  "WFX30O",  "WFX19O"};

// The lambda takes an unsigned char because std::tolower is undefined for negative values other
// than EOF, which a plain char can hold.
std::string LowerName(const std::string& name) {
    std::string s = name;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Must be called before the store is built with the int constructor, which asks the source once. A
// later change does not reach an existing store.
void M3DModelResource::SetCatalogueSource(CatalogueSource source) { Source() = std::move(source); }

// The newest store becomes the one ModelResource() returns. Each type gets a detail model here,
// even one the catalogue leaves out, so models[type] can be dereferenced after a range check
// alone.
M3DModelResource::M3DModelResource() {
    instance = this;
    // A setting of 7 becomes 4 and -1 becomes 0, which keeps the value read here within the five
    // levels of the skin tables.
    modelLevel = std::clamp(TheApplicationSettings().GetModelLevel(), 0, int(MAX_NO_OF_DETAIL_LEVELS) - 1);
    for (auto& m : models) m = std::make_unique<M3DDM>();
}

// The delegated constructor finishes first, so the instance and the detail models exist before the
// catalogue is read. Without a source the catalogue is empty: no type or chunk is set up, yet
// textures and jets still load.
M3DModelResource::M3DModelResource(int) : M3DModelResource() {
    const ModelCatalogue catalogue = Source() ? Source()() : ModelCatalogue();
    fallApart.resize(catalogue.fallApartModels);
    fallApartSkins.resize(catalogue.fallApartModels);
    // Entries past the fixed table are ignored; a shorter catalogue leaves the remaining detail
    // models unnamed.
    const size_t types = std::min<size_t>(catalogue.types.size(), NUMBER_OF_EXACT_TYPES);
    for (size_t i = 0; i < types; ++i) {
        const ModelCatalogueEntry& def = catalogue.types[i];
        if (def.modelCode.empty()) continue;
        M3DDM& dm = *models[i];
        // Single-cell types alone get chunks and an entry in modelCodes, so a lookup by code does
        // not find animated types. If two types share a code, the later index replaces the earlier
        // one.
        if (def.animationCells == 1) {
            for (const auto& chunk : def.chunks) {
                if (chunk.fallApartIndex >= fallApart.size()) {
                    Trace(TRACE_RENDERER, "Chunk %s has no fall-apart slot\n", chunk.modelName.c_str());
                    continue;
                }
                // A chunk named twice keeps the last detail model; the first is freed.
                fallApart[chunk.fallApartIndex] = std::make_unique<M3DDM>();
                fallApart[chunk.fallApartIndex]->SetName(chunk.modelName.c_str());
                fallApart[chunk.fallApartIndex]->Init();
            }
            dm.SetName(def.modelCode.c_str());
            modelCodes[LowerName(def.modelCode)] = int(i);
            dm.Init();
        } else {
            // An animated type adds the cell number to its code: "ABC" with 3 cells gives the main
            // model "ABC0" and the cells "ABC0", "ABC1" and "ABC2". The cell count has to be set
            // before the cells are fetched.
            dm.SetName((def.modelCode + "0").c_str());
            dm.Init();
            dm.SetAnimationCellCount(def.animationCells);
            for (int k = 0; k < def.animationCells; ++k) {
                M3DDM* cell = dm.GetAnimationCell(uint32_t(k));
                cell->SetName((def.modelCode + std::to_string(k)).c_str());
                cell->Init();
            }
        }
    }
    LoadTextures();
    for (uint32_t i = 0; i < NUMBER_OF_JET_TYPES; ++i) {
        attachmentNames[LowerName(JetModelNames[i])] = i;
        attachments[i] = std::make_unique<M3DDM>();
        attachments[i]->SetName(JetModelNames[i]);
        attachments[i]->Init();
    }
}

M3DModelResource::~M3DModelResource() {
    // Skins before the textures they name; models last.
    for (auto& row : skins)
        for (auto& s : row) s.records.clear();
    for (auto& s : attachmentSkins) s.records.clear();
    fallApartSkins.clear();
    textures.clear();
    // A store that is gone is no longer handed out.
    if (instance == this) instance = nullptr;
}

void M3DModelResource::LoadTextures() {
    AsyncIO* io = AsyncIO::TheAsyncIO();
    ASSERT(io);
    const uint32_t entries = io->GetResourceCount(HD_THREAD, TEXTURE_RES);
    ASSERT_MSG(entries != 0, "CurrentNumberOfTextures");
    // One texture takes a run of entries, 12 with the twelve-level flag and 4 without, and the
    // header of the first entry speaks for the whole run. An alpha texture at 0 puts the next one
    // at 12; if that one is plain, the following starts at 16.
    for (uint32_t p = 0; p < entries;) {
        const ResourceHeader& header = io->GetResourceHeader(HD_THREAD, TEXTURE_RES, int(p));
        const bool alpha = header.flags & TEXTURE_FLAG_TWELVE_LEVELS;
        const bool uncompressed = header.flags & TEXTURE_FLAG_UNCOMPRESSED;
        const uint32_t span = alpha ? 12 : 4;
        // A run cut short ends the loading. With 14 entries, a run of 4 starting at 12 would need
        // 16, so it is dropped and the textures before it stay.
        if (p + span > entries) {
            Trace(TRACE_RENDERER, "Texture %s lacks its levels\n", header.patch_file_name.c_str());
            break;
        }
        M3DTexture* t = uncompressed ? RendererAbstractFactory::CreateUncompressedTexture(p, alpha)
                                     : RendererAbstractFactory::CreateTexture(p, alpha);
        // Lower-casing first lets a capital 'A' count as well. "glowa.bmp" has nine characters, so
        // the test looks at index 4, the 'a' before ".bmp".
        const std::string name = LowerName(header.patch_file_name);
        // An 'a' just before a four-character extension marks an additive texture.
        if (name.size() >= 5 && name[name.size() - 5] == 'a') {
            // A texture that already has flags keeps them unchanged and still enters the store.
            if (t->GetFlags() != 0)
                Trace(TRACE_RENDERER, "Texture %s is transparent: not additive\n", name.c_str());
            else
                t->GetFlags() |= M3DTexture::FLAG_ADDITIVE;
        }
        AddTexture(t, name);
        p += span;
    }
}

// The index is the texture's position and stays valid for the life of the store. An unnamed
// texture can be reached by index only. A name used twice points to the newer texture, while the
// older one keeps its index.
uint32_t M3DModelResource::AddTexture(M3DTexture* texture, const std::string& name) {
    ASSERT(texture);
    textures.emplace_back(texture);
    const uint32_t n = uint32_t(textures.size() - 1);
    if (!name.empty()) textureNames[LowerName(name)] = n;
    return n;
}

M3DTexture* M3DModelResource::GetTextureByIndex(uint32_t index) const {
    const uint32_t CurrentNumberOfTextures = uint32_t(textures.size());
    ASSERT(index < CurrentNumberOfTextures);
    return textures[index].get();
}

int M3DModelResource::FindTexture(const char* file_name) const {
    ASSERT(file_name);
    auto it = textureNames.find(LowerName(file_name));
    return it == textureNames.end() ? -1 : int(it->second);
}

M3DTexture* M3DModelResource::GetTexture(const char* name) const {
    const int i = FindTexture(name);
    return i == -1 ? nullptr : GetTextureByIndex(uint32_t(i));
}

// Caps the level at the last one the model has, then raises it to the detail setting, which has
// the final word. With 4 levels and a setting of 1, level 7 becomes 3 and level 0 becomes 1.
// Without levels the cap is skipped, since count - 1 would wrap around.
uint32_t M3DModelResource::ClampLevel(const M3DDM& dm, uint32_t level) const {
    const uint32_t count = dm.GetLevelCount();
    if (count > 0 && level >= count) level = count - 1;
    if (level < uint32_t(modelLevel)) level = uint32_t(modelLevel);
    return level;
}

void M3DModelResource::LoadSkins(M3DModel& model, Skins& s) {
    if (s.loaded) return;
    // Set before the read, so a missing or refused list also counts as loaded and is not looked
    // for again on later requests.
    s.loaded = true;
    AsyncIO* io = AsyncIO::TheAsyncIO();
    ASSERT(io);
    const int index = io->FindIndex(SKIN_LIST_RES, (model.GetName() + ".skl").c_str());
    if (index == -1) return; // a model without skins draws with its own textures
    M3DSkinListRead list{uint32_t(index)};
    list.Request();
    if (!list.IsDone()) list.WaitUntilDone();
    list.SetDestroying();
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        auto record = std::make_unique<M3DSkinRecord>();
        // The index is tested first because Load asserts that the resource exists.
        if (io->FindIndex(BIN_SKIN_RES, list.GetName(i).c_str()) == -1 || !record->Load(list.GetName(i).c_str())) {
            Trace(TRACE_RENDERER, "Skin %s refused\n", list.GetName(i).c_str());
            record.reset();
        }
        // A refused skin keeps its place as null, so positions still match sub-types: if the
        // second of three fails, sub-type 2 still finds the third.
        s.records.push_back(std::move(record));
    }
}

// The path chunks and jets share. Null means the model was missing, refused earlier or refused by
// this read. Cells at the same level are requested too, but the wait is for the main model alone.
M3DModel* M3DModelResource::Bring(M3DDM& dm, uint32_t level, Skins* s) {
    M3DModel* result = dm.GetModel(level);
    if (!result || result->WasRefused()) return nullptr;
    if (result->GetLocation() != m3dmMemory) {
        for (int k = 0; k < dm.GetAnimationCellCount(); ++k)
            if (M3DModel* cell = dm.GetAnimationCell(uint32_t(k))->GetModel(level))
                if (cell->GetLocation() != m3dmMemory) cell->MoveToMemory();
        // Reached only when the model itself has to come in; the skin getters call LoadSkins again
        // to cover a model already in memory.
        if (s) LoadSkins(*result, *s);
        result->MoveToMemory();
        result->WaitUntilLoaded();
    }
    return result->WasRefused() ? nullptr : result;
}

M3DDM* M3DModelResource::GetDetailModel(int type) const {
    return type >= 0 && type < NUMBER_OF_EXACT_TYPES ? models[type].get() : nullptr;
}

// Requests the models without waiting for them, though LoadSkins does wait for its own reads. A
// level past the main model's count does nothing.
void M3DModelResource::LoadTypeLevel(uint32_t type, uint32_t level) {
    ASSERT_AS(type < uint32_t(NUMBER_OF_EXACT_TYPES), "id < NUMBER_OF_EXACT_TYPES");
    M3DDM& dm = *models[type];
    if (level >= dm.GetLevelCount()) return;
    for (int k = 0; k < dm.GetAnimationCellCount(); ++k)
        if (M3DModel* cell = dm.GetAnimationCell(uint32_t(k))->GetModel(level))
            if (cell->GetLocation() != m3dmMemory) cell->MoveToMemory();
    M3DModel* main = dm.GetModel(level);
    // The skin table ends at MAX_NO_OF_DETAIL_LEVELS, so the test keeps a higher level from
    // indexing past it.
    if (level < MAX_NO_OF_DETAIL_LEVELS) LoadSkins(*main, skins[type][level]);
    if (main->GetLocation() != m3dmMemory) main->MoveToMemory();
}

// Cell 0 means the main detail model; other numbers ask it for that cell. The level is clamped
// against the one chosen, as its level count may differ from the main model's.
M3DModel* M3DModelResource::GetModel(int type, uint32_t level, uint8_t cell) {
    ASSERT(type != INVALID_OBJECT_TYPE);
    if (type < 0 || type >= NUMBER_OF_EXACT_TYPES) return nullptr;
    M3DDM* dm = cell == 0 ? models[type].get() : models[type]->GetAnimationCell(cell);
    if (!dm) return nullptr;
    level = ClampLevel(*dm, level);
    M3DModel* result = dm->GetModel(level);
    // A refused model is not read again.
    if (!result || result->WasRefused()) return nullptr;
    if (result->GetLocation() != m3dmMemory) {
        // The whole level comes in at once: the main model and every cell.
        LoadTypeLevel(uint32_t(type), level);
        result->MoveToMemory(); // a cell with a level its main model lacks
        // The read may still end in a refusal, hence the second WasRefused test after the wait.
        result->WaitUntilLoaded();
    }
    return result->WasRefused() ? nullptr : result;
}

M3DModel* M3DModelResource::GetModel(const char* code, uint32_t level, uint8_t cell) {
    auto it = modelCodes.find(LowerName(code ? code : ""));
    return it == modelCodes.end() ? nullptr : GetModel(it->second, level, cell);
}

M3DModel* M3DModelResource::GetFallApartModel(uint32_t index, uint32_t level) {
    if (index >= fallApart.size() || !fallApart[index]) return nullptr;
    level = ClampLevel(*fallApart[index], level);
    return Bring(*fallApart[index], level, level < MAX_NO_OF_DETAIL_LEVELS ? &fallApartSkins[index][level] : nullptr);
}

// Jets skip ClampLevel: they use level 0 whatever the detail setting is.
M3DModel* M3DModelResource::GetAttachmentModel(uint32_t jet) {
    if (jet >= NUMBER_OF_JET_TYPES || !attachments[jet]) return nullptr;
    return Bring(*attachments[jet], 0, &attachmentSkins[jet]);
}

M3DModel* M3DModelResource::GetAttachmentModel(const char* name) {
    auto it = attachmentNames.find(LowerName(name ? name : ""));
    return it == attachmentNames.end() ? nullptr : GetAttachmentModel(it->second);
}

// Asks the detail model directly instead of going through GetModel, so it does not wait for a
// model read. A cell that does not exist counts as 0 vertices.
uint32_t M3DModelResource::GetVertexCount(int type, uint32_t level, uint8_t cell) {
    ASSERT(type != INVALID_OBJECT_TYPE);
    if (type < 0 || type >= NUMBER_OF_EXACT_TYPES) return 0;
    M3DDM* dm = models[type].get();
    if (cell != 0) dm = dm->GetAnimationCell(cell);
    return dm ? dm->GetVertexCount(ClampLevel(*dm, level)) : 0;
}

// GetModel goes first because the skin list is found by the model's name. The level is then
// clamped the same way again, so the table row matches the model returned. Null also answers a
// sub-type past the list or a refused skin.
M3DSkinRecord* M3DModelResource::GetSkin(uint32_t type, uint32_t level, uint32_t subtype) {
    if (type >= uint32_t(NUMBER_OF_EXACT_TYPES)) return nullptr;
    M3DModel* model = GetModel(int(type), level, 0);
    if (!model) return nullptr;
    const uint32_t model_level = ClampLevel(*models[type], level);
    if (model_level >= MAX_NO_OF_DETAIL_LEVELS) return nullptr;
    Skins& s = skins[type][model_level];
    // GetModel skips the skins when the model is already in memory, so they are asked for here as
    // well; the loaded flag makes a repeat cheap.
    LoadSkins(*model, s);
    return subtype < s.records.size() ? s.records[subtype].get() : nullptr;
}

M3DSkinRecord* M3DModelResource::GetFallApartSkin(uint32_t index, uint32_t level, uint32_t subtype) {
    M3DModel* model = GetFallApartModel(index, level);
    if (!model) return nullptr;
    // The slot needs no further test: GetFallApartModel returned a model, so the index is in range
    // and the slot is filled.
    const uint32_t model_level = ClampLevel(*fallApart[index], level);
    if (model_level >= MAX_NO_OF_DETAIL_LEVELS) return nullptr;
    Skins& s = fallApartSkins[index][model_level];
    LoadSkins(*model, s);
    return subtype < s.records.size() ? s.records[subtype].get() : nullptr;
}

M3DSkinRecord* M3DModelResource::GetAttachmentSkin(uint32_t jet, uint32_t subtype) {
    if (jet >= NUMBER_OF_JET_TYPES) return nullptr;
    M3DModel* model = GetAttachmentModel(jet);
    if (!model) return nullptr;
    LoadSkins(*model, attachmentSkins[jet]);
    return subtype < attachmentSkins[jet].records.size() ? attachmentSkins[jet].records[subtype].get() : nullptr;
}

void M3DModelResource::PreloadType(uint32_t type, uint32_t subtype) {
    if (type >= uint32_t(NUMBER_OF_EXACT_TYPES)) return;
    for (uint32_t level = 0; level < MAX_NO_OF_DETAIL_LEVELS; ++level) {
        LoadTypeLevel(type, level);
        // GetSkin waits for the model, so this method blocks level by level; the texture reads
        // requested below are not waited for. GetSkin also clamps: with a setting of 2, levels 0,
        // 1 and 2 all give the skins of level 2.
        M3DSkinRecord* record = GetSkin(type, level, subtype);
        if (!record) continue;
        for (uint32_t d = 0; d < record->GetDefinitionCount(); ++d) {
            M3DSkinDefinition* def = record->GetDefinition(d);
            if (!def) continue;
            for (uint32_t f = 0; f < def->GetFrameCount(); ++f) {
                const int t = def->GetFrameTexture(f);
                // Passes over frames without a texture (-1) and indices past the store.
                if (t < 0 || uint32_t(t) >= textures.size()) continue;
                for (uint32_t l = 0; l < uint32_t(M3DTexture::LEVELS); ++l)
                    if (textures[t]->GetLocation(l) == m3dtDisk) textures[t]->LoadFromDisk(l);
            }
        }
    }
}

void M3DModelResource::PreloadTypes(const uint8_t (&table)[NUMBER_OF_EXACT_TYPES][PRELOAD_SUBTYPES]) {
    for (uint32_t type = 0; type < uint32_t(NUMBER_OF_EXACT_TYPES); ++type)
        for (uint32_t subtype = 0; subtype < PRELOAD_SUBTYPES; ++subtype)
            if (table[type][subtype]) PreloadType(type, subtype);
}

void M3DModelResource::PreloadAllTextures() {
    // A level already asked for is not asked for twice.
    for (auto& t : textures)
        for (uint32_t l = 0; l < uint32_t(M3DTexture::LEVELS); ++l)
            if (t->GetLocation(l) == m3dtDisk) t->LoadFromDisk(l);
}

// Answers the store built last, or null once that one is destroyed, even if an older store is
// still alive.
M3DModelResource* ModelResource() { return instance; }

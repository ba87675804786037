#pragma once
// The one store of every model, skin and texture the renderer draws with: a
// detail model per exact object type (animated types: one per cell), per
// fall-apart chunk and per engine jet, and a texture per texture of the data
// directory. Construction reads only the small ".dm" files and makes the
// texture objects; model data, skins and texture levels are read on demand
// through the loader thread. The rendering lists address textures by their
// index in the store.
//
// What the store needs of the object definitions comes through a catalogue
// function (the model codes, animation cells and chunks of each exact type),
// so the renderer does not reach into the object database itself.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class M3DDM;
class M3DModel;
class M3DSkinRecord;
class M3DTexture;

// One exact type as the store sees it: no code means no physical definition.
struct ModelCatalogueEntry {
    std::string modelCode;
    int8_t animationCells = 1;
    struct Chunk {
        uint32_t fallApartIndex;
        std::string modelName;
    };
    std::vector<Chunk> chunks;
};

struct ModelCatalogue {
    std::vector<ModelCatalogueEntry> types; // at most NUMBER_OF_EXACT_TYPES
    uint32_t fallApartModels = 0;
};

class M3DModelResource {
public:
    static constexpr int NUMBER_OF_EXACT_TYPES = 142;
    static constexpr int INVALID_OBJECT_TYPE = -1;
    static constexpr uint32_t MAX_NO_OF_DETAIL_LEVELS = 5;
    static constexpr uint32_t NUMBER_OF_JET_TYPES = 25;
    static const char* const JetModelNames[NUMBER_OF_JET_TYPES];

    // An empty store (textures added by hand); the models come later or never.
    M3DModelResource();
    // The game's store: every detail model of the catalogue, every texture of
    // the loader's table and the 25 jets.
    explicit M3DModelResource(int);
    virtual ~M3DModelResource();
    M3DModelResource(const M3DModelResource&) = delete;
    M3DModelResource& operator=(const M3DModelResource&) = delete;

    // The catalogue the game's store is built from (set by the shell).
    using CatalogueSource = std::function<ModelCatalogue()>;
    static void SetCatalogueSource(CatalogueSource source);

    // Models: in memory when they return (blocking until read); null when
    // the type, code, chunk or jet has no usable model.
    M3DModel* GetModel(int type, uint32_t level, uint8_t cell);
    M3DModel* GetModel(const char* code, uint32_t level, uint8_t cell);
    M3DModel* GetFallApartModel(uint32_t index, uint32_t level);
    M3DModel* GetAttachmentModel(uint32_t jet);
    M3DModel* GetAttachmentModel(const char* name);
    uint32_t GetVertexCount(int type, uint32_t level, uint8_t cell);
    M3DDM* GetDetailModel(int type) const;

    // Skins of a type's model at a level, by sub-type; null when there is none.
    M3DSkinRecord* GetSkin(uint32_t type, uint32_t level, uint32_t subtype);
    M3DSkinRecord* GetFallApartSkin(uint32_t index, uint32_t level, uint32_t subtype);
    M3DSkinRecord* GetAttachmentSkin(uint32_t jet, uint32_t subtype);

    // Preloading ahead of a scene: queues the reads of every level of a type
    // and of its sub-type's texture levels still on disk (skins are read at
    // once). The table form takes every (type, sub-type) whose byte is set.
    static constexpr uint32_t PRELOAD_SUBTYPES = 200;
    void PreloadType(uint32_t type, uint32_t subtype);
    void PreloadTypes(const uint8_t (&table)[NUMBER_OF_EXACT_TYPES][PRELOAD_SUBTYPES]);
    // Queues the reads of every texture level still on disk.
    void PreloadAllTextures();

    // The store takes the texture over; answers its index.
    uint32_t AddTexture(M3DTexture* texture, const std::string& name = std::string());
    uint32_t GetTextureCount() const { return uint32_t(textures.size()); }
    M3DTexture* GetTextureByIndex(uint32_t index) const;
    // The texture number of a file name (any case), or -1.
    int FindTexture(const char* file_name) const;
    M3DTexture* GetTexture(const char* name) const;
    // The model detail level setting as the store read it when it was made.
    int GetModelLevel() const { return modelLevel; }
    void SetModelLevel(int level) { modelLevel = level; }

private:
    struct Skins {
        std::vector<std::unique_ptr<M3DSkinRecord>> records;
        bool loaded = false;
    };
    using LevelSkins = std::array<Skins, MAX_NO_OF_DETAIL_LEVELS>;
    void LoadTextures();
    uint32_t ClampLevel(const M3DDM& dm, uint32_t level) const;
    // Queues the reads of a type's level: its cells' models and its main
    // model, after reading the main model's skins.
    void LoadTypeLevel(uint32_t type, uint32_t level);
    M3DModel* Bring(M3DDM& dm, uint32_t level, Skins* skins);
    void LoadSkins(M3DModel& model, Skins& skins);

    std::vector<std::unique_ptr<M3DTexture>> textures;
    std::map<std::string, uint32_t> textureNames; // lower case
    std::unique_ptr<M3DDM> models[NUMBER_OF_EXACT_TYPES];
    std::unique_ptr<M3DDM> attachments[NUMBER_OF_JET_TYPES];
    std::vector<std::unique_ptr<M3DDM>> fallApart;
    std::vector<LevelSkins> fallApartSkins;
    std::map<std::string, int> modelCodes;       // lower case
    std::map<std::string, uint32_t> attachmentNames; // lower case
    Skins skins[NUMBER_OF_EXACT_TYPES][MAX_NO_OF_DETAIL_LEVELS];
    Skins attachmentSkins[NUMBER_OF_JET_TYPES];
    int modelLevel = 0;
};

// The store, or null while there is none.
M3DModelResource* ModelResource();

// Lower-cases a name as the store's maps hold it.
std::string LowerName(const std::string& name);

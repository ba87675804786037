#pragma once
// A detail model: the models of one object kind, one per level of detail
// (level 0 the finest), with the vertex count of each level and, for animated
// kinds, the animation cells, each a detail model again. Its ".dm" resource
// holds only the model names; the models are read when first needed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AsyncRead.h"

class M3DDM;
class M3DModel;
class ReadBudget;
class ifpstream;
class ofpstream;

// Reads a detail model on the loader thread.
class M3DDMRead : public AsyncRead {
public:
    M3DDMRead(uint32_t index, M3DDM* dm);
    // What the detail model made of the bytes: false refuses the request.
    bool Read(std::istream& is, unsigned size) override;

private:
    M3DDM* dm;
};

class M3DDM {
public:
    static constexpr uint32_t VERSION = 3;
    // No kind has more levels than this; a file that claims more is refused.
    static constexpr uint32_t MAX_LEVELS = 16;

    M3DDM() = default;
    ~M3DDM();
    M3DDM(const M3DDM&) = delete;
    M3DDM& operator=(const M3DDM&) = delete;

    // Names the "<fn>.dm" resource and makes its read request.
    void SetName(const char* fn);
    // Reads the file (and so the model names) and waits for it. False when
    // the file was refused: the detail model then has no levels.
    bool Init();
    // Loader thread: false, with no levels kept, when the bytes are not a
    // detail model; a trace line names it.
    bool Load(ifpstream& is, unsigned size);
    // Writes the ".dm" form into `os` and each model's ".mod" into `directory`.
    bool Save(ofpstream& os, const std::string& directory);
    void Reload(const char* name);

    uint32_t GetLevelCount() const { return uint32_t(models.size()); }
    uint32_t GetVertexCount(uint32_t level) const { return level < vertexCounts.size() ? vertexCounts[level] : 0; }
    M3DModel* GetModel(uint32_t level) const { return level < models.size() ? models[level].get() : nullptr; }
    int8_t GetAnimationCellCount() const { return int8_t(cells.size()); }
    M3DDM* GetAnimationCell(uint32_t k) const { return k < cells.size() ? cells[k].get() : nullptr; }
    void SetAnimationCellCount(int8_t n);
    const std::string& GetName() const { return name; }

    // Builds the levels in memory (tools): the detail model takes the models over.
    void AddLevel(M3DModel* model, uint32_t vertexCount);

private:
    void Clear();

    std::string name;
    std::vector<uint32_t> vertexCounts;
    std::vector<std::unique_ptr<M3DModel>> models;
    std::vector<std::unique_ptr<M3DDM>> cells;
    M3DDMRead* read = nullptr;
};

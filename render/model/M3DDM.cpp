#include "render/model/M3DDM.h"

#include <cstdio>

#include "foundation/AsyncLoader.h"
#include "foundation/Assert.h"
#include "foundation/FpStream.h"
#include "foundation/Trace.h"
#include "render/model/M3DModel.h"

M3DDMRead::M3DDMRead(uint32_t index, M3DDM* d) : AsyncRead(DM_FILE_RES, int(index)), dm(d) {}

bool M3DDMRead::Read(std::istream& is, unsigned size) {
    ASSERT(dm);
    return dm->Load(static_cast<ifpstream&>(is), size);
}

M3DDM::~M3DDM() {
    if (read) read->Destroy();
    read = nullptr;
}

void M3DDM::SetName(const char* fn) {
    ASSERT(fn);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s%s", fn, ".dm");
    AsyncIO* io = AsyncIO::TheAsyncIO();
    ASSERT(io);
    const int index = io->FindIndex(DM_FILE_RES, buffer);
    ASSERT(index != -1);
    if (read) read->Destroy();
    read = new M3DDMRead(uint32_t(index), this);
    name = fn;
}

bool M3DDM::Init() {
    ASSERT(read);
    read->Request();
    if (!read->IsDone()) read->WaitUntilDone();
    return !read->HasFailed();
}

void M3DDM::Clear() {
    vertexCounts.clear();
    models.clear();
    cells.clear();
}

bool M3DDM::Load(ifpstream& is, unsigned size) {
    ASSERT(is.good());
    ASSERT(is.is_open());
    Clear();
    ReadBudget budget(size);
    uint32_t version = 0, n = 0;
    const char* why = nullptr;
    if (!budget.Take(8) || !(is >> version >> n)) {
        why = "shorter than its header";
    } else if (version != VERSION) {
        why = "not version 3";
    } else if (n > MAX_LEVELS || !budget.Allows(n, 4 + 6)) {
        why = "more levels than it can hold";
    } else {
        vertexCounts.resize(n);
        for (auto& v : vertexCounts) is >> v;
        budget.Take(4ull * n);
        for (uint32_t i = 0; i < n && !why; ++i) {
            models.emplace_back(new M3DModel);
            if (!models.back()->LoadEntry(is, budget)) why = "a model entry does not read";
        }
        if (!is && !why) why = "short";
    }
    if (why) {
        // A half-read detail model must not offer its slots as models.
        vertexCounts.clear();
        models.clear();
        Trace(TRACE_RENDERER, "Detail model %s refused: %s\n", name.c_str(), why);
        return false;
    }
    return true;
}

bool M3DDM::Save(ofpstream& os, const std::string& directory) {
    os << VERSION << uint32_t(models.size());
    for (uint32_t v : vertexCounts) os << v;
    for (auto& m : models)
        if (!m->Save(os, directory)) return false;
    return bool(os);
}

void M3DDM::Reload(const char* fn) {
    Clear();
    SetName(fn);
    Init();
}

void M3DDM::SetAnimationCellCount(int8_t n) {
    cells.clear();
    for (int i = 0; i < n; ++i) cells.emplace_back(new M3DDM);
}

void M3DDM::AddLevel(M3DModel* model, uint32_t vertexCount) {
    models.emplace_back(model);
    vertexCounts.push_back(vertexCount);
}

/*
 * Ties a detail model to its ".dm" resource: SetName finds the resource and makes the read
 * request, and Init issues it and waits while M3DDMRead passes the bytes to Load.
 */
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
    // The request points back at this object, so it is given up before the members are destroyed.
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
    // Renaming replaces the earlier request.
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

void M3DDM::Reload(const char* fn) {
    Clear();
    SetName(fn);
    Init();
}

void M3DDM::SetAnimationCellCount(int8_t n) {
    cells.clear();
    // The cells start empty and unnamed; a count of 0 or less leaves none.
    for (int i = 0; i < n; ++i) cells.emplace_back(new M3DDM);
}

void M3DDM::AddLevel(M3DModel* model, uint32_t vertexCount) {
    models.emplace_back(model);
    vertexCounts.push_back(vertexCount);
}

// The model reader (".mod"): any bytes either read as a model whose fragments,
// blocks and meshes all hold together (every mesh index points at its
// vertices), or are refused with the model left without fragments.
// The model's neighbours that these paths never reach (the store, the
// loader, the device) trap.
// fuzz-sources: render/model/M3DModelFiles.cpp render/model/M3DAbstractMesh.cpp render/scene/Color.cpp foundation/FpStream.cpp
// The store is never made here, so the sanitizer's check of its dynamic type
// (which would need the whole store linked in) is off for this target.
// fuzz-flags: -fno-sanitize=vptr
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/Assert.h"
#include "foundation/FpStream.h"
#include "foundation/Trace.h"
#include "render/model/M3DAbstractMesh.h"
#include "render/model/M3DDM.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DModelResource.h"
#include "render/projectors/RendererAbstractFactory.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void Trace(unsigned, const char*, ...) {}
M3DModelResource* ModelResource() { return nullptr; }
M3DMaterial* RendererAbstractFactory::CreateMaterial() { __builtin_trap(); }
M3DAbstractMesh* RendererAbstractFactory::CreateMesh() { __builtin_trap(); }
bool M3DMaterialBlock::IsInViewVolume(const M3DViewVolume&, const QevDoubleMatrix&, const QevDoubleMatrix&,
                                      double) const {
    __builtin_trap();
}
M3DModel::~M3DModel() {}
void M3DModel::SetName(const char* fn) { name = fn; }
M3DDM::~M3DDM() {}
int M3DModelResource::FindTexture(const char*) const { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz-model-" + std::to_string(getpid()) + ".bin";
    static const bool plain = [] {
        M3DMaterialBlock::SetPartMakers([] { return new M3DMaterial; }, [] { return new M3DAbstractMesh; });
        return true;
    }();
    (void)plain;
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return 0;
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);
    M3DModel model;
    ifpstream is(path.c_str());
    if (model.MoveToMemory(is, unsigned(size))) {
        if (model.GetLocation() != m3dmMemory) __builtin_trap();
        for (uint32_t f = 0; f < model.GetFragmentCount(); ++f) {
            const M3DTexturedFragment* fragment = model.GetFragment(f);
            if (fragment->GetName().size() > M3DTexturedFragment::MAX_NAME) __builtin_trap();
            for (uint32_t b = 0; b < fragment->GetBlockCount(); ++b) {
                const M3DAbstractMesh* mesh = fragment->GetBlock(b)->GetMesh();
                const uint32_t v = mesh->GetVertexCount() == M3DAbstractMesh::NO_VERTICES ? 0 : mesh->GetVertexCount();
                for (uint32_t i = 0; i < mesh->GetIndexCount(); ++i)
                    if (mesh->GetIndices()[i] >= v) __builtin_trap();
            }
        }
    } else if (model.GetFragmentCount() != 0 || !model.WasRefused()) {
        __builtin_trap();
    }
    return 0;
}

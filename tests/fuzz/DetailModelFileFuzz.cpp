// The detail-model reader (".dm"): any bytes either read as levels that each
// have a vertex count and a model named within its buffer, or are refused
// with no level kept. The neighbours these paths never reach trap; naming a
// model only keeps its name.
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
M3DModelResource* ModelResource() { __builtin_trap(); }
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
    static const std::string path = "/tmp/fuzz-dm-" + std::to_string(getpid()) + ".bin";
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return 0;
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);
    M3DDM dm;
    ifpstream is(path.c_str());
    if (dm.Load(is, unsigned(size))) {
        if (dm.GetLevelCount() > M3DDM::MAX_LEVELS) __builtin_trap();
        for (uint32_t level = 0; level < dm.GetLevelCount(); ++level) {
            const M3DModel* model = dm.GetModel(level);
            if (!model || model->GetName().size() > M3DModel::MAX_NAME || model->GetLocation() != m3dmDisk)
                __builtin_trap();
        }
        if (dm.GetModel(dm.GetLevelCount()) != nullptr) __builtin_trap();
    } else if (dm.GetLevelCount() != 0 || dm.GetModel(0) != nullptr) {
        __builtin_trap();
    }
    return 0;
}

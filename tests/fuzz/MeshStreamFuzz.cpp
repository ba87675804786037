// The mesh stream reader: any bytes either read as a mesh whose indices all
// point at its vertices, or are refused with the mesh left empty; nothing
// else may happen (an assertion here is a fault).
// fuzz-sources: render/model/M3DAbstractMesh.cpp foundation/FpStream.cpp
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/Assert.h"
#include "foundation/FpStream.h"
#include "foundation/Trace.h"
#include "render/model/M3DAbstractMesh.h"

// The reader's only neighbours: a failed check traps, traces go nowhere.
void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void Trace(unsigned, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz-mesh-" + std::to_string(getpid()) + ".bin";
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return 0;
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);
    M3DAbstractMesh mesh;
    ifpstream is(path.c_str());
    if (mesh.Load(is)) {
        const uint32_t v = mesh.GetVertexCount() == M3DAbstractMesh::NO_VERTICES ? 0 : mesh.GetVertexCount();
        for (uint32_t i = 0; i < mesh.GetIndexCount(); ++i)
            if (mesh.GetIndices()[i] >= v) __builtin_trap();
    } else if (mesh.GetVertexCount() != 0 || mesh.GetIndices() != nullptr) {
        __builtin_trap();
    }
    return 0;
}

// The ".col" collision-model reader: any bytes either read as a model whose
// every cube list and tree node the queries can walk safely, or are refused
// with the model left empty; nothing else may happen (an assertion here is a
// fault).
// fuzz-sources: sim/CollisionModel.cpp foundation/RandomNumberGenerator.cpp platform/sys/Files.cpp
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Assert.h"
#include "foundation/RandomNumberGenerator.h"
#include "sim/CollisionModel.h"

// The reader's only neighbours: a failed check traps.
void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CollisionModel model;
    std::string error;
    if (!model.Read(data, size, error)) {
        if (error.empty() || model.HasTriangles() || model.GetTriangleCount() != 0) __builtin_trap();
        return 0;
    }
    for (unsigned i = 0; i < CollisionModel::GRID; ++i)
        for (unsigned j = 0; j < CollisionModel::GRID; ++j)
            for (unsigned k = 0; k < CollisionModel::GRID; ++k) {
                const int section = model.MostCommonSection(i, j, k);
                if (section < 0 || section >= CollisionModel::NUMBER_OF_DAMAGEABLE_SECTION_TYPES) __builtin_trap();
            }
    RandomNumberGenerator random(1, 2, 3);
    Vector3d<float> point, normal;
    if (model.GetRandomSurfacePoint(random, point, normal) != (model.GetTriangleCount() != 0)) __builtin_trap();
    return 0;
}

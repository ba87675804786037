#pragma once
// A texture manager that holds no textures and counts what it is asked to do;
// its swap counters are 10 + size class (opaque) and 20 + size class (alpha).
#include "render/projectors/M3DTextureManager.h"

class CountingTextureManager : public M3DTextureManager {
public:
    int allocations = 0, deallocations = 0, restores = 0, resets = 0;
    bool Allocate() override { return ++allocations, true; }
    void Deallocate() override { ++deallocations; }
    void RestoreTextures() override { ++restores; }
    void ResetStatistics() override { ++resets; }
    unsigned GetSwapCount(unsigned sizeClass) const override { return 10 + sizeClass; }
    unsigned GetAlphaSwapCount(unsigned sizeClass) const override { return 20 + sizeClass; }
};

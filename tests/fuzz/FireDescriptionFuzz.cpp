// The fire and explosion description readers: any text either reads as a
// whole entry whose layers, lists and times the game can use as they are, or
// is refused with a message; nothing else may happen. The first byte picks
// the reader.
// fuzz-sources: objects/FireDescriptions.cpp
// fuzz-seeds: build/game/fires/*.txt
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "objects/FireDescriptions.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<FireModelCode> codes = {{12, "wfx11O"}, {13, "wfx11O"}, {22, "cap01"}, {34, "vft01"}};
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Seeds of either kind: an explosion file names "timeToRemoveShip:".
    const bool explosion = (data[0] & 1) != 0 || text.find("timeToRemoveShip") != std::string_view::npos;
    FireFileResult result;
    if (!explosion) {
        FireEntry entry;
        result = ReadFireFile("FIRfuzz.txt", text, codes, entry);
        if (result.ok) {
            const int layers = entry.LayerCount();
            if (layers < 1 || layers > FireEntry::MAX_LAYERS || entry.appliesToCount < 0 ||
                entry.appliesToCount > FireEntry::MAX_APPLIES_TO || entry.damageAmount < 0 ||
                entry.damageAmount > 100)
                __builtin_trap();
            for (int i = 0; i < layers; ++i)
                if (entry.layers[i]->model.size() > FireDescription::MAX_WORD ||
                    entry.layers[i]->DurationCycles() > entry.maxDuration)
                    __builtin_trap();
        }
    } else {
        ExplosionEntry entry;
        result = ReadExplosionFile("EXPfuzz.txt", text, codes, [](const std::string& name) {
            return int32_t(name.size() % 3);
        }, entry);
        if (result.ok) {
            if (entry.appliesToCount < 0 || entry.appliesToCount > FireEntry::MAX_APPLIES_TO)
                __builtin_trap();
            for (int i = 0; i < entry.LayerCount(); ++i) {
                const ExplosionLayer& layer = *entry.layers[i];
                if (layer.attack < 1 || layer.sustain < 1 || layer.total > entry.maxLayerCycles ||
                    layer.total != layer.attack + layer.delay + layer.sustain)
                    __builtin_trap();
            }
        }
    }
    if (!result.ok && result.error.empty())
        __builtin_trap();
    return 0;
}

// A positional sound manager's saved state, as a saved game carries it: any
// bytes either read as a state whose numbers fit the manager's tables or are
// refused with a DataBufferError; a state read back writes what it read.
// fuzz-sources: sound/SfxManager.cpp foundation/DataBuffer.cpp
#include <cstddef>
#include <cstdint>

#include "foundation/ApplicationSettings.h"
#include "foundation/DataBuffer.h"
#include "sound/Sfx3DManager.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
// The managers' creation reads settings; the state reader never does.
ApplicationSettings& TheApplicationSettings() { __builtin_trap(); }
bool ApplicationSettings::GetBool(ApplicationSettingId) const { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the framing: tagged items or plain bytes.
    if (size < 1)
        return 0;
    DataBuffer buffer(data + 1, unsigned(size - 1));
    if (data[0] & 1)
        buffer.SetUntagged();
    buffer.SetChecked(true);
    buffer.BeginRead();
    Sfx3DSavedState state;
    try {
        state.Read(&buffer);
    } catch (const DataBufferError&) {
        return 0;
    }
    for (const auto& s : state.sounds)
        if (s.idSoundType < 0 || s.idSoundType >= NUMBER_OF_SOUND_ENUMS || s.idSpaceRegion < 0 ||
            s.idSpaceRegion >= Sfx3DSavedState::REGIONS)
            __builtin_trap();
    if (state.maxAudible < 0 || state.maxAudible > Sfx3DSavedState::VOICES_PER_TYPE)
        __builtin_trap();
    DataBuffer again;
    state.Write(&again);
    return 0;
}

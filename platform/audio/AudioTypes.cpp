/*
 * Decides which PCM formats the mixer accepts and supplies the device's output format.
 */
#include "platform/audio/AudioTypes.h"

namespace plat {

bool PcmFormat::IsPlayable() const {
    if (formatTag != 1) return false;
    if (channels != 1 && channels != 2) return false;
    if (bitsPerSample != 8 && bitsPerSample != 16) return false;
    if (samplesPerSec < 100 || samplesPerSec > 200000) return false;
    if (blockAlign != channels * bitsPerSample / 8) return false;
    return avgBytesPerSec == samplesPerSec * blockAlign;
}

// The struct's defaults are the output format: changing them changes the output.
PcmFormat OutputFormat() { return PcmFormat{}; }

} // namespace plat

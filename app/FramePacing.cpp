/*
 * Decides from packet stamps and the clock whether a frame is skipped, drawn or waited for.
 */
#include "app/FramePacing.h"

bool FramePacing::TakePacket(int waiting, uint32_t time) {
    packetTime = time;
    // With 3 packets waiting each time, four frames are skipped and the fifth is shown, which
    // resets the count.
    const bool skip = waiting > MAX_WAITING_SHOWN || (waiting > 1 && skipCount < MAX_SKIPS);
    skipCount = skip ? skipCount + 1 : 0;
    return skip;
}

bool FramePacing::ReadyToDraw(uint32_t now, bool interpolationOn, bool capFrameRate, double* factor) {
    *factor = interpolationOn ? double(now - packetTime) / CYCLE_MS : 0.0;
    if (*factor > 1.0 || (capFrameRate && now - lastFrameTime < FRAME_CAP_MS))
        return false;
    lastFrameTime = now;
    return true;
}

uint32_t FramePacing::RestBefore(uint32_t now, bool interpolationOn, bool capFrameRate) const {
    if (!capFrameRate)
        return 0;
    if (interpolationOn && double(now - packetTime) > CYCLE_MS)
        return FRAME_CAP_MS;
    const uint32_t since = now - lastFrameTime;
    // Last frame at 1000, now 1010: 23 ms remain.
    return since < FRAME_CAP_MS ? FRAME_CAP_MS - since : 0;
}

#pragma once
// The render loop's frame rules: which frame packets are shown and when a
// frame is drawn. A frame is skipped when more than 5 packets wait, or more
// than 1 wait and fewer than 4 were skipped in a row; a frame is drawn while
// the newest packet is at most one cycle old, at most once per 33 ms when the
// frame rate is capped.
#include <cstdint>

class FramePacing {
public:
    static constexpr double CYCLE_MS = 62.0;
    static constexpr uint32_t FRAME_CAP_MS = 33;
    static constexpr int MAX_WAITING_SHOWN = 5; // with more waiting every frame is skipped
    static constexpr int MAX_SKIPS = 4;         // skips in a row before a backlog frame is shown

    explicit FramePacing(uint32_t startTime) : packetTime(startTime) {}

    // A packet stamped `time` was taken while `waiting` packets (it included)
    // were queued. True when its frame is skipped.
    bool TakePacket(int waiting, uint32_t time);
    // True when a frame is drawn at `now`; `factor` is then the fraction of a
    // cycle since the last packet (0 without interpolation).
    bool ReadyToDraw(uint32_t now, bool interpolationOn, bool capFrameRate, double* factor);

    // With the frame rate capped, how long the loop may rest at `now` before
    // a frame can be drawn: until the cap allows the next one, or a whole
    // frame period while the newest packet is more than a cycle old (a new
    // packet ends the rest early). 0 when a frame is due or the cap is off.
    uint32_t RestBefore(uint32_t now, bool interpolationOn, bool capFrameRate) const;

    int SkipCount() const { return skipCount; }

private:
    uint32_t packetTime;
    uint32_t lastFrameTime = 0;
    int skipCount = 0;
};

// Recording every tick's generic input events to "file1.rec" (and the second
// stream "file1.vcr"), and playing such a file back in place of live input.
// A recording is a sequence of frames, one per tick: the byte count N, the
// event count K and K 32-byte events, N = 4 + 32 K.
#include <cstdint>

#include "app/input/UserDeviceManager.h"
#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "foundation/InputReceivers.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Trace.h"

namespace {

// Saves each tick's input events as frames on disk and later feeds them back as messages. While
// recording, a tick runs BeginRecordFrame, then RecordEvent for each event, then FlushRecordFrame,
// which fills in the count and writes the frame out. The two recording streams run independently
// but share one event counter. Playback reuses the first stream's file handle and buffer, and
// PlaybackStep consumes one frame per call until the file ends or a frame is malformed.
constexpr const char* kRecordFile = "file1.rec";
constexpr const char* kVcrFile = "file1.vcr";

std::unique_ptr<DataBuffer> UntaggedBuffer() {
    auto buffer = std::make_unique<DataBuffer>();
    buffer->SetUntagged();
    return buffer;
}

void BeginFrame(DataBuffer& buffer, unsigned* frameStart) {
    *frameStart = buffer.StoredDataSize();
    // Holds the place of the event count, which isn't known until the tick ends; FlushFrame
    // overwrites it at frameStart.
    buffer.Write(uint32_t(0), 4);
}

void FlushFrame(DataBuffer& buffer, unsigned frameStart, int events, FILE* file) {
    buffer.WriteUIntAt(frameStart, uint32_t(events));
    buffer.WriteToFile(file);
    // Pushes each tick's frame out of the stdio buffer, so a crash of the program doesn't lose
    // frames already finished.
    std::fflush(file);
    buffer.BeginWrite();
}

} // namespace

void UserDeviceManager::StartRecording() {
    if (recording)
        return;
    // Mode "wb+" empties an existing file, so each start discards the previous recording.
    recordFile = std::fopen(kRecordFile, "wb+");
    if (!recordFile)
        return;
    recordBuffer = UntaggedBuffer();
    recording = true;
}

void UserDeviceManager::OpenRecordFile() {
    if (vcrRecording)
        return;
    vcrFile = std::fopen(kVcrFile, "wb+");
    if (!vcrFile)
        return;
    vcrBuffer = UntaggedBuffer();
    vcrRecording = true;
}

void UserDeviceManager::StopRecording() {
    if (!recording)
        return;
    std::fclose(recordFile);
    recordFile = nullptr;
    recordBuffer.reset();
    recording = false;
}

void UserDeviceManager::CloseRecordFile() {
    if (!vcrRecording)
        return;
    ASSERT(vcrBuffer);
    std::fclose(vcrFile);
    vcrFile = nullptr;
    vcrBuffer.reset();
    vcrRecording = false;
}

void UserDeviceManager::StartPlayback() {
    // Playback reads the file that recording writes and uses the same recordFile and recordBuffer,
    // so recording has to be closed first. Each stop call returns at once if its stream isn't
    // running.
    if (recording || vcrRecording) {
        StopRecording();
        CloseRecordFile();
    }
    if (playback)
        return;
    recordFile = std::fopen(kRecordFile, "rb");
    if (!recordFile)
        return;
    playback = true;
    recordBuffer = UntaggedBuffer();
}

void UserDeviceManager::StopPlayback() {
    if (!playback)
        return;
    playback = false;
    std::fclose(recordFile);
    recordFile = nullptr;
    recordBuffer.reset();
}

void UserDeviceManager::BeginRecordFrame() {
    eventsThisFrame = 0;
    if (recording)
        BeginFrame(*recordBuffer, &frameStart);
    if (vcrRecording)
        BeginFrame(*vcrBuffer, &vcrFrameStart);
}

void UserDeviceManager::RecordEvent(const GenericInputEvent& event) {
    if (recording)
        recordBuffer->WriteData(&event, sizeof event);
    if (vcrRecording)
        vcrBuffer->WriteData(&event, sizeof event);
    ++eventsThisFrame;
}

void UserDeviceManager::FlushRecordFrame() {
    if (recording)
        FlushFrame(*recordBuffer, frameStart, eventsThisFrame, recordFile);
    if (vcrRecording)
        FlushFrame(*vcrBuffer, vcrFrameStart, eventsThisFrame, vcrFile);
}

void UserDeviceManager::PlaybackStep() {
    // feof turns true only after a read has hit the end, so the result of Load is tested too.
    if (std::feof(recordFile) || !recordBuffer->Load(recordFile)) {
        StopPlayback();
        return;
    }
    // A recording is outside input: the frame must hold exactly the events it counts.
    const unsigned size = recordBuffer->StoredDataSize();
    uint32_t count = 0;
    if (size >= 4)
        recordBuffer->Read(count);
    // Two events need 4 + 2 * 32 = 68 bytes. The 64-bit product keeps a huge count from wrapping
    // round to a matching size.
    if (size < 4 || uint64_t(size) != 4 + uint64_t(count) * sizeof(GenericInputEvent)) {
        Trace(TRACE_ALWAYS, "%s: frame of %u bytes does not hold its %u events; playback stopped", kRecordFile, size,
              count);
        StopPlayback();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        GenericInputEvent event;
        recordBuffer->Read(event);
        // Each receiver gets a message block of its own.
        InputReceivers::PostToApp(APP_MSG_INPUT_EVENT, NewMessageBlock(&event),
                                  sizeof(GenericInputEvent), 1);
        InputReceivers::PostToSim(SIM_MSG_USER_INPUT, NewMessageBlock(&event),
                                  sizeof(GenericInputEvent), 1);
    }
}

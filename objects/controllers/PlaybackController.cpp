/*
 * Feeds recorded cycles into a ship's controller chain in place of live steering. The recording is
 * opened while the controller is built for its owner; Think then takes one cycle at a time from
 * the reader, posts its actions and brings the target into line. Sample is the gate in front of
 * this: with no loaded reader it takes the controller off the ship, and Think itself does not test
 * for one. The reader and the done flag decide together whether anything is left to play or hand
 * over.
 */
#include "objects/controllers/PlaybackController.h"

#include <cmath>
#include <string>

#include "foundation/Assert.h"
#include "foundation/GenericInputEvent.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/Trace.h"
#include "net/GameRecording.h"
#include "net/RecordingReader.h"
#include "platform/sys/Files.h"
#include "sim/Action.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SimulationHooks.h"
#include "world/PhysicalThing.h"

namespace {
PlaybackController playbackPrototype(PLAYBACK_CONTROLLER_CLASS);
} // namespace

PlaybackController::PlaybackController(int classType) : HumanPhysicalController(classType) {}

PlaybackController::PlaybackController(const PlaybackController& prototype, AbstractThing* owner)
    : HumanPhysicalController(prototype, owner) {
    Load();
}

PlaybackController::PlaybackController(const PlaybackController& source, AbstractThing* owner, CopyTag)
    : HumanPhysicalController(source, owner, COPY) {}

PlaybackController::PlaybackController(AbstractThing* owner, DataBuffer* buffer)
    : HumanPhysicalController(owner, buffer) {}

PlaybackController::~PlaybackController() = default;

bool PlaybackController::IsLoaded() const { return playback && playback->IsLoaded(); }

void PlaybackController::Load() {
    int vcrNumber = 0;
    if (!SimulationHooks::GetCurrentVcrNumber(&vcrNumber) || vcrNumber < 0 ||
        vcrNumber >= GameRecording::MAX_FILES) {
        Trace(0, "PLAYBACK: Unable to open playback file\n");
        return;
    }
    // Held locally until the file has loaded: on a failure it is dropped and the member stays
    // null, which IsLoaded reports as not loaded.
    auto reader = std::make_unique<RecordingReader>(GameRecording::ReadAction);
    std::string error;
    const std::string path = GameRecording::FilePath(vcrNumber);
    if (!reader->LoadFile(plat::ResolvePath(path), &error)) {
        Trace(0, "PLAYBACK: Unable to open playback file\n");
        DebugTrace("PLAYBACK: %s %s\n", path.c_str(), error.c_str());
        return;
    }
    playback = std::move(reader);
    Trace(0, "PLAYBACK: Playback ON\n");
}

std::unique_ptr<RecordingReader> PlaybackController::ReleaseRecording() {
    if (playbackDone)
        return nullptr;
    // The move empties the member, so IsLoaded turns false here and the next Sample takes this
    // controller off its ship.
    return std::move(playback);
}

void PlaybackController::AdoptRecording(std::unique_ptr<RecordingReader> rest) {
    if (!rest)
        return;
    playback = std::move(rest);
    // Cleared so that a controller that had already finished plays the adopted rest; otherwise
    // Think would return early.
    playbackDone = false;
}

void PlaybackController::Enable() {
    // Comes first so that the two bans at the end also undo what the inner controllers allow
    // themselves while being enabled.
    EnableInner();
    AllowTargeting();
    AllowNavigation();
    ForbidInnerNavigation();
    ForbidInnerTargeting();
}

void PlaybackController::Write(DataBuffer* buffer) const {
    DebugTrace("you should not be saving this!\n");
    WritePhysical(buffer);
}

BaseController* PlaybackController::Clone(AbstractThing* newOwner) const {
    return new PlaybackController(*this, newOwner, COPY);
}

BaseController* PlaybackController::CreateFor(AbstractThing* owner) const {
    return new PlaybackController(*this, owner);
}

BaseController* PlaybackController::CreateFor(AbstractThing* owner, DataBuffer* buffer) const {
    return new PlaybackController(owner, buffer);
}

// Deletes this controller through its owner, so a call must be the last thing a method does with
// its members.
void PlaybackController::Leave(const char* why) {
    Trace(0, "%s", why);
    // The owner unlinks and deletes this controller and enables the one
    // below, which steers again.
    PhysicalThing* owner = GetPhysicalOwner();
    owner->RemoveController(this);
}

void PlaybackController::Sample() {
    if (!IsLoaded()) {
        Leave("PLAYBACK: no recording loaded, playback left\n");
        return;
    }
    HumanPhysicalController::Sample();
}

void PlaybackController::ProcessUserInput(const GenericInputEvent* event) {
    ASSERT(event);
    bool takeOver = false;
    switch (event->gie) {
    case GIE_PRIMARYGUN:
    case GIE_SECONDARYGUN:
    case GIE_OPENJUMPPOINT:
        takeOver = true;
        break;
    case GIE_PITCH:
    case GIE_YAW:
    case GIE_ROLL:
        // The sign is dropped, so both directions count: -0.25 takes over, 0.05 does not. The keys
        // above take over whatever their value.
        takeOver = std::fabs(event->value.asDouble) >= TAKE_OVER_AXIS;
        break;
    default:
        break;
    }
    if (takeOver)
        Leave("PLAYBACK: User taking over, playback aborted.\n");
}

void PlaybackController::Think() {
    SimulationHooks::MarkActivity();
    // A finished playback stops here: the inner step is skipped too, and the reset is not posted
    // again.
    if (playbackDone)
        return;
    RecordedCycle record;
    std::string error;
    const RecordingReader::Result result = playback->ReadCycle(&record, &error);
    if (result == RecordingReader::MALFORMED) {
        Trace(0, "PLAYBACK: damaged recording, playback ended\n");
        DebugTrace("PLAYBACK: %s\n", error.c_str());
    } else if (result == RecordingReader::CYCLE_READ) {
        const int curCycle = TheLocalUniverse().GameCycle();
        // A record of another cycle is replayed all the same.
        if (int(record.cycle) != curCycle)
            Trace(0, "PLAYBACK: record of cycle %u replayed at cycle %d\n", record.cycle, curCycle);
        // release() passes ownership on and leaves empty pointers in the record, which therefore
        // deletes no action when it goes out of scope.
        for (auto& action : record.actions)
            PostAction(action.release());
        // An unchanged target is left alone; a different one is cleared before the new one is set.
        if (record.target == nullId) {
            ClearTarget();
        } else if (record.target != Data()->GetCurrentTarget()) {
            ClearTarget();
            SetTarget(record.target, 0.0);
        }
    }
    // Tested after the record was applied, so the last cycle is replayed in full and the reset
    // posted in the same step. A damaged record gets here with no actions posted.
    if (result != RecordingReader::CYCLE_READ || playback->IsDone()) {
        SimulationHooks::PostMessage(SIM_MSG_RESET);
        playbackDone = true;
    }
    ThinkInner();
}

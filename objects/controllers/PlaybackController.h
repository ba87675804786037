#pragma once
// Replays a game recording on the local player's ship: each cycle it posts
// the actions the player made in that cycle again, as if the player were
// flying, and takes the recorded target. At the end of the recording it asks
// the simulation for a reset; when the player touches the controls it gives
// the ship back at once.
//
// A recording is outside input. One that cannot be opened or read is traced
// and the controller leaves the ship's chain at its first step (its creator
// attaches it after it was built), so the ship stays with the controller it
// had. A damaged record ends the playback with a message, as the end of the
// file does. A controller without a loaded recording (a copy, one read from
// a saved game) leaves the chain too: only the one made for the ship plays.
#include <memory>

#include "objects/controllers/HumanPhysicalController.h"

class RecordingReader;

class PlaybackController : public HumanPhysicalController {
public:
    // Prototype.
    explicit PlaybackController(int classType);
    // For a ship: loads the recording the simulation names.
    PlaybackController(const PlaybackController& prototype, AbstractThing* owner);
    PlaybackController(const PlaybackController& source, AbstractThing* owner, CopyTag);
    PlaybackController(AbstractThing* owner, DataBuffer* buffer);
    ~PlaybackController() override;

    void Enable() override;
    // A playback is no part of a saved game: the record reads back as a
    // controller without a recording, which leaves its ship at once.
    void Write(DataBuffer* buffer) const override;
    BaseController* Clone(AbstractThing* newOwner) const override;
    void Sample() override;
    void UserHook(int /*first*/, int /*second*/) override {}
    // The player takes over on a trigger or gate key, or a real stick move.
    void ProcessUserInput(const GenericInputEvent* input) override;
    void BeginUserInput() override {}
    void EndUserInput() override {}
    BaseController* CreateFor(AbstractThing* owner) const override;
    BaseController* CreateFor(AbstractThing* owner, DataBuffer* buffer) const override;
    void PreThink() override {}
    void Think() override;

    bool IsLoaded() const;
    bool IsPlaybackDone() const { return playbackDone; }

    // The recording goes on in another ship's playback (the pod of a pilot
    // who ejects): what is left of it is handed over, where this controller
    // stands in it; a playback that is done hands over nothing.
    std::unique_ptr<RecordingReader> ReleaseRecording();
    void AdoptRecording(std::unique_ptr<RecordingReader> rest);

    // Below this a stick's move is no take-over.
    static constexpr double TAKE_OVER_AXIS = 0.1;

private:
    void Load();
    void Leave(const char* why);

    std::unique_ptr<RecordingReader> playback;
    bool playbackDone = false;
};

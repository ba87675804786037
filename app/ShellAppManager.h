#pragma once
// Stand-in: the application manager as the shell runs it until the
// interface's layers exist (the user interface's issue replaces it): the
// system layer's keys and a live frame. The bindings of "system.cfg" go to
// the input thread; escape and the emergency exit end the program in order;
// the screenshot key saves the next frame; the two overlay keys cycle the
// trace and the screen tabs. Each frame shows the player's space region as
// the frame packets bring it (the world view), on black, with the overlay on
// top, and is presented.
#include <memory>

#include "ui/AppManager.h"

struct GenericInputEvent;
struct InputBindingTable;
class WorldView;

class ShellAppManager : public AppManager {
public:
    explicit ShellAppManager(ScreenManager* screenManager);
    ~ShellAppManager() override;

    void ProcessPacket(RiffDataBuffer* os) override;
    void ProcessEvents() override;
    void Render(double interpolation) override;
    bool IsDone() override { return done; }

    // The system layer's table: the bindings of `fileName` for the events
    // answered here, routed to the interface as layer 0; with no such file
    // nothing is bound.
    static InputBindingTable BuildSystemBindings(const char* fileName, int epoch);
    // Adds every event that `fileName` binds and the table does not answer
    // yet, routed to the simulation (the ship's controls); false when the file
    // cannot be read.
    static bool AddFlightBindings(InputBindingTable& table, const char* fileName);

    // The world as the last packet brought it; made with the first packet.
    WorldView* GetWorldView() const { return worldView.get(); }

protected:
    void HandleMessage(const ThreadMessageHeader& msg) override;
    // Hands a copy of the table to the input thread (nothing while the input
    // thread does not run).
    virtual void PostBindings(const InputBindingTable& table);

private:
    void HandleInputEvent(const GenericInputEvent& event);

    std::unique_ptr<WorldView> worldView;
    bool layerCreated = false;
    bool done = false;
    bool screenShotRequested = false;
    int inputEpoch = 0;
    int ackEpoch = -1;
};

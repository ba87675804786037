#pragma once
// Stand-in: the application manager as the shell runs it until the
// interface's layers exist (the user interface's issue replaces it): the
// system layer's keys and a live frame. The bindings of "system.cfg" go to
// the input thread; escape and the emergency exit end the program in order;
// the screenshot key saves the next frame; the two overlay keys cycle the
// trace and the screen tabs. Each frame is black with the overlay on top,
// and is presented.
#include "ui/AppManager.h"

struct GenericInputEvent;
struct InputBindingTable;

class ShellAppManager : public AppManager {
public:
    explicit ShellAppManager(ScreenManager* screenManager) : AppManager(screenManager) {}

    void ProcessEvents() override;
    void Render(double interpolation) override;
    bool IsDone() override { return done; }

    // The system layer's table: the bindings of `fileName` for the events
    // answered here, routed to the interface as layer 0; with no such file
    // nothing is bound.
    static InputBindingTable BuildSystemBindings(const char* fileName, int epoch);

protected:
    void HandleMessage(const ThreadMessageHeader& msg) override;
    // Hands a copy of the table to the input thread (nothing while the input
    // thread does not run).
    virtual void PostBindings(const InputBindingTable& table);

private:
    void HandleInputEvent(const GenericInputEvent& event);

    bool layerCreated = false;
    bool done = false;
    bool screenShotRequested = false;
    int inputEpoch = 0;
    int ackEpoch = -1;
};

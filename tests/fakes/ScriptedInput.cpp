/*
 * Stands in for the two receivers of input messages and fills binding tables. Posted messages
 * reach Capture through CaptureApp or CaptureSim, which copies the data block, files the copy in
 * one of two process-wide lists and frees the original. One mutex guards both lists, and a
 * condition variable wakes WaitForApp. As the lists are shared, only one CapturedInputReceivers
 * should live at a time.
 */
#include "tests/fakes/ScriptedInput.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/input/InputCodes.h"
#include "platform/input/InputFeed.h"

namespace {

std::mutex capturedLock;
std::condition_variable captured;
std::vector<PostedInput> app, sim;

void Capture(std::vector<PostedInput>& into, int type, intptr_t param1, int param2, int param3) {
    PostedInput posted{type, {}, param2, param3};
    // A message without a block keeps its data empty. Otherwise param2 is the block's size in
    // bytes, and that many are copied before the block is freed below.
    if (param1) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(param1);
        posted.data.assign(bytes, bytes + param2);
    }
    {
        std::lock_guard<std::mutex> lock(capturedLock);
        into.push_back(std::move(posted));
    }
    captured.notify_all();
    // The receiver owns the block, and each message type has its own block type, so the delete
    // must match it. A null pointer is harmless here.
    switch (type) {
    case APP_MSG_KEY_CATCH: delete reinterpret_cast<InputDescriptor*>(param1); break;
    case APP_MSG_INPUT_EPOCH: delete reinterpret_cast<int32_t*>(param1); break;
    default: delete reinterpret_cast<GenericInputEvent*>(param1); break;
    }
}

void CaptureApp(int type, intptr_t p1, int p2, int p3) { Capture(app, type, p1, p2, p3); }
void CaptureSim(int type, intptr_t p1, int p2, int p3) { Capture(sim, type, p1, p2, p3); }

void SetRoute(InputBindingTable::Generic& g, ::Route route) {
    g.inUse = true;
    g.toApp = route.toApp;
    g.toSim = route.toSim;
    g.layer = route.layer;
}

} // namespace

CapturedInputReceivers::CapturedInputReceivers() {
    plat::InputFeed::Reset();
    ClearAll();
    InputReceivers::SetAppPoster(CaptureApp);
    InputReceivers::SetSimPoster(CaptureSim);
}

CapturedInputReceivers::~CapturedInputReceivers() {
    InputReceivers::SetAppPoster(nullptr);
    InputReceivers::SetSimPoster(nullptr);
    plat::InputFeed::Reset();
    ClearAll();
}

// These hand out the lists without the lock, so use them only when no other thread is posting;
// AppSnapshot copies under the lock.
std::vector<PostedInput>& CapturedInputReceivers::App() { return app; }
std::vector<PostedInput>& CapturedInputReceivers::Sim() { return sim; }

bool CapturedInputReceivers::WaitForApp(size_t count) {
    std::unique_lock<std::mutex> lock(capturedLock);
    // The count is the total since the last clear, so messages that came before the call count
    // too: with 2 already there, waiting for 3 needs one more.
    return captured.wait_for(lock, std::chrono::seconds(20), [count] { return app.size() >= count; });
}

std::vector<PostedInput> CapturedInputReceivers::AppSnapshot() {
    std::lock_guard<std::mutex> lock(capturedLock);
    return app;
}

void CapturedInputReceivers::ClearAll() {
    std::lock_guard<std::mutex> lock(capturedLock);
    app.clear();
    sim.clear();
}

void BindKey(InputBindingTable& t, int dik, int gie, ::Route route) {
    // The binding is stored both ways, from input to event and from event back to input. Slot 0 is
    // the one written, so a second input bound to the same event replaces the first one's
    // description.
    t.key[dik] = {true, gie};
    t.generic[gie].bound[0] = true;
    t.generic[gie].desc[0] = {DEVICE_KEYBOARD, dik};
    SetRoute(t.generic[gie], route);
}

void BindMouse(InputBindingTable& t, int mie, int gie, ::Route route) {
    t.mouse[mie] = {true, gie};
    t.generic[gie].bound[0] = true;
    t.generic[gie].desc[0] = {DEVICE_MOUSE, mie};
    t.generic[gie].isAxis = GieIsAxis(gie);
    SetRoute(t.generic[gie], route);
}

void BindJoystick(InputBindingTable& t, int jie, int gie, ::Route route, bool reversed, bool filtered) {
    t.joystick[jie] = {true, gie};
    t.generic[gie].bound[0] = true;
    t.generic[gie].desc[0] = {DEVICE_JOYSTICK, jie};
    t.generic[gie].isAxis = GieIsAxis(gie);
    t.generic[gie].reversed = reversed;
    t.generic[gie].filtered = filtered;
    SetRoute(t.generic[gie], route);
}

void UseEvent(InputBindingTable& t, int gie, ::Route route) { SetRoute(t.generic[gie], route); }

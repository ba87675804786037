#pragma once
// The thread library's registrations are process-wide: a test that registers
// threads of its own (or needs none registered) holds one of these, which
// puts every slot back as it found it when the test ends.
#include "foundation/ThreadLibrary.h"

class ScopedThreadRegistrations {
public:
    enum class Start { AsFound, Empty };

    explicit ScopedThreadRegistrations(Start start = Start::AsFound)
        : saved(TheThreadLibrary().SaveRegistrations()) {
        if (start == Start::Empty)
            TheThreadLibrary().RestoreRegistrations({});
    }
    ~ScopedThreadRegistrations() { TheThreadLibrary().RestoreRegistrations(saved); }
    ScopedThreadRegistrations(const ScopedThreadRegistrations&) = delete;
    ScopedThreadRegistrations& operator=(const ScopedThreadRegistrations&) = delete;

    // The calling thread becomes the application thread unless one is registered.
    static void RegisterAppThreadIfNone() {
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
    }

private:
    ThreadLibrary::Registrations saved;
};

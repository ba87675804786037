#include "platform/sys/DisplayLoss.h"

#include <unistd.h>

#include "platform/sys/SharedLibrary.h"

namespace plat {

namespace {

// Called by the X library on whichever thread found the connection broken:
// only what is safe there (a write, _exit).
int DisplayLost(void*) {
    static const char text[] = "meridane: the connection to the display was lost; the game ends\n";
    const ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
    (void)written;
    _exit(1);
}

} // namespace

void EndAtOnceWhenTheDisplayIsLost() {
    // Found at run time as SDL finds it, so that the program does not link
    // it; the same library SDL loaded, so the handler is the one it meets.
    static SharedLibrary x11;
    if (x11.IsOpen() || !x11.Open("libX11.so.6"))
        return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (const auto set = x11.Function<SetHandler>("XSetIOErrorHandler"))
        set(&DisplayLost);
}

} // namespace plat

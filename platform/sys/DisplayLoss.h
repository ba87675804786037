#pragma once
// A program on an X display whose connection breaks (the server ends, the
// session is left): the X library's own answer is exit(), whose teardown runs
// beside the program's threads and calls into the dead connection again (a
// window's destruction then waits for ever). Instead the program says so on
// standard error and ends at once, with status 1.

namespace plat {

// Installs that answer in the X library the video driver uses; once, and
// nothing where the library cannot be loaded.
void EndAtOnceWhenTheDisplayIsLost();

} // namespace plat

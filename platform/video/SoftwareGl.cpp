/*
 * Puts a default of 0 in the environment; setenv's last argument keeps a value already there.
 */
#include "platform/video/SoftwareGl.h"

#include <cstdlib>

namespace plat {

void LeaveSoftwareGlOnTheCallersThread() { setenv("LP_NUM_THREADS", "0", 0); }

} // namespace plat

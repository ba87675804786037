#pragma once
// The input vocabulary lives with the foundation: the interface below the
// shell builds binding tables and reads binding files too.
#include "foundation/input/InputCodes.h"

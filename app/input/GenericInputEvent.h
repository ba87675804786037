#pragma once
// The generic input event lives with the foundation: the controllers below
// the shell read it.
#include "foundation/GenericInputEvent.h"

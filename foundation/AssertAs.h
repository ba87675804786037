#pragma once
// Checks whose reported text is the design's own expression while the check
// itself is written safely: widened so that sums cannot wrap, or reading
// unaligned bytes with memcpy instead of casting a pointer.
#include "foundation/Assert.h"

#define ASSERT_AS(cond, text) ((cond) ? (void)0 : Assert(__FILE__, __LINE__, (text), nullptr, true))

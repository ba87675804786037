#pragma once
// A 3D-device call of the scene classes that must succeed: a failure is
// traced by its result name, then reported with the call's text.
#include "foundation/Assert.h"
#include "platform/video/Result.h"
#include "render/projectors/DXTrace.h"

#define D3D_CHECK(call, text)                                                  \
    do {                                                                       \
        const plat::Result d3dResult_ = (call);                                \
        if (plat::Failed(d3dResult_)) {                                        \
            TraceD3DError(d3dResult_);                                         \
            Assert(__FILE__, __LINE__, (text), nullptr, true);                 \
        }                                                                      \
    } while (0)

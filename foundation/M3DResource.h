#pragma once
// A read request for one of the renderer's resources (its surfaces): a
// request like any other, with one operation more that the surface readers
// share. As the loader knows them, that operation, given two 32-bit values,
// answers false: none of them takes it up.
#include <cstdint>

#include "foundation/AsyncRead.h"

class M3DResource : public AsyncRead {
public:
    M3DResource(int type, int index) : AsyncRead(type, index) {}
    ~M3DResource() noexcept(false) override = default;

    virtual bool Adjust(int32_t /*first*/, int32_t /*second*/) { return false; }
};

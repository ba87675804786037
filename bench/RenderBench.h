#pragma once
// What the benchmarks of the renderer's drawing share: the software device
// timing its draws and vertex processing, and a shell with no images.
#include <chrono>
#include <string>

#include "platform/raster/SoftwareDevice3D.h"
#include "render/projectors/RendererServices.h"

namespace bench {

using Clock = std::chrono::steady_clock;

class TimedDevice : public plat::SoftwareDevice3D {
public:
    using SoftwareDevice3D::SoftwareDevice3D;
    plat::Result DrawIndexedPrimitiveVB(plat::Primitive p, plat::VertexBuffer3D* b, const uint16_t* i, uint32_t n,
                                        uint32_t f) override {
        const auto start = Clock::now();
        const plat::Result r = SoftwareDevice3D::DrawIndexedPrimitiveVB(p, b, i, n, f);
        drawing += Clock::now() - start;
        return r;
    }
    plat::Result ProcessVertices(uint32_t o, plat::VertexBuffer3D* d, uint32_t di, uint32_t c,
                                 plat::VertexBuffer3D* s, uint32_t si, uint32_t f) override {
        const auto start = Clock::now();
        const plat::Result r = SoftwareDevice3D::ProcessVertices(o, d, di, c, s, si, f);
        processing += Clock::now() - start;
        return r;
    }
    // The device draws a scene's calls when it ends (or a surface asks):
    // that is rasterizer time too.
    void Finish() override {
        const auto start = Clock::now();
        SoftwareDevice3D::Finish();
        drawing += Clock::now() - start;
    }
    Clock::duration drawing{}, processing{};
};

class NoShell : public RendererServices {
public:
    std::string ImageFileName(int) override { return {}; }
    void SetScreenMapping(int, int) override {}
};

} // namespace bench

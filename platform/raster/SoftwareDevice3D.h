#pragma once
// The software device: transforms, lights and clips vertices, then scan
// converts them into the render target. Each draw call locks the target, the
// depth buffer and the texture for its own duration, so the 2D side may lock
// them between calls.
#include <memory>
#include <vector>

#include "platform/raster/Device3D.h"
#include "platform/raster/Rasterizer.h"

namespace plat {

class TilePool;

class SoftwareDevice3D : public Device3D {
public:
    SoftwareDevice3D(Surface* target, Surface* depth);

    Result BeginScene() override;
    Result DrawPrimitive(Primitive primitive, VertexLayout layout, const void* vertices, uint32_t count,
                         uint32_t flags) override;
    Result DrawIndexedPrimitive(Primitive primitive, VertexLayout layout, const void* vertices, uint32_t vertexCount,
                                const uint16_t* indices, uint32_t indexCount, uint32_t flags) override;
    Result DrawIndexedPrimitiveVB(Primitive primitive, VertexBuffer3D* buffer, const uint16_t* indices,
                                  uint32_t indexCount, uint32_t flags) override;
    Result ProcessVertices(uint32_t operations, VertexBuffer3D* dest, uint32_t destIndex, uint32_t count,
                           VertexBuffer3D* source, uint32_t sourceIndex, uint32_t flags) override;

    // Splits the screen into row bands drawn by `threads` threads (1: off).
    void SetTileThreads(int threads);
    Surface* Target() const { return target_; }
    Surface* Depth() const { return depth_; }

protected:
    ~SoftwareDevice3D() override;

private:
    // Vertices of one draw call in clip space (x, y, z, w in the first four
    // fields), their clip codes, and the projected ones where the code is 0.
    struct Vertices {
        std::vector<ScreenVertex> clip, screen;
        std::vector<uint8_t> codes;
    };
    void Prepare(VertexLayout layout, const uint8_t* data, uint32_t count, Vertices& out);
    void Project(const ScreenVertex& clip, ScreenVertex& out) const;
    Result Draw(Primitive primitive, const Vertices& vertices, const uint16_t* indices, uint32_t count);
    void AddTriangle(const ScreenVertex* c0, const ScreenVertex* c1, const ScreenVertex* c2, const Vertices& v,
                     uint32_t i0, uint32_t i1, uint32_t i2);
    void AddEmitted(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    void AddLine(const Vertices& v, uint32_t i0, uint32_t i1);
    bool ResolveState(RasterState& state);
    Result LockTexture(Surface* surface, SampledTexture& out);
    void Flush(const RasterState& state);

    Surface* target_;
    Surface* depth_;
    std::unique_ptr<TilePool> pool_;
    std::vector<uint32_t> converted_; // a texture of a format the sampler does not read
    Vertices vertices_;
    std::vector<TriangleSetup> triangles_;
    std::vector<ScreenVertex> lines_, points_; // lines in pairs
    const RasterState* current_ = nullptr;     // the state of the batch being built
};

} // namespace plat

#pragma once
// The software device: transforms, lights and clips vertices, then scan
// converts them into the render target. A draw call only prepares its
// triangles, with the state they are drawn in, and sorts them into bands of
// rows; the bands are drawn together, on up to four cores, when the scene ends or
// when anything else is about to touch the target, the depth buffer or a
// texture in use (each surface asks for that itself), so the 2D side may
// still lock them between calls. The first band to reach a triangle sets it
// up for all of them; a triangle wholly behind the farthest depths kept for
// blocks of the depth buffer is left out before its rows are walked.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/raster/Device3D.h"
#include "platform/raster/Rasterizer.h"

namespace plat {

class TilePool;

class SoftwareDevice3D : public Device3D, public PendingWork {
public:
    SoftwareDevice3D(Surface* target, Surface* depth);

    Result BeginScene() override;
    Result EndScene() override;
    Result DrawPrimitive(Primitive primitive, VertexLayout layout, const void* vertices, uint32_t count,
                         uint32_t flags) override;
    Result DrawIndexedPrimitive(Primitive primitive, VertexLayout layout, const void* vertices, uint32_t vertexCount,
                                const uint16_t* indices, uint32_t indexCount, uint32_t flags) override;
    Result DrawIndexedPrimitiveVB(Primitive primitive, VertexBuffer3D* buffer, const uint16_t* indices,
                                  uint32_t indexCount, uint32_t flags) override;
    Result ProcessVertices(uint32_t operations, VertexBuffer3D* dest, uint32_t destIndex, uint32_t count,
                           VertexBuffer3D* source, uint32_t sourceIndex, uint32_t flags) override;

    // Draws the bands of rows on `threads` threads (1: all on the caller's).
    // A new device takes one a core, four at most, or the number
    // MERIDANE_RASTER_THREADS names (up to 64).
    void SetTileThreads(int threads);
    int TileThreads() const { return threads_; }
    // Rows a band holds; 0 (the default) chooses them from the target's
    // height and the thread count. The pixels are the same for any.
    void SetBandRows(int rows);
    int BandRows() const { return bandRows_; }
    // Whether triangles wholly behind the depth buffer's blocks are left out
    // before their rows are walked (the default): the same pixels either
    // way; for tests and measurements.
    void SetDepthBlocks(bool on) { depthBlocks_ = on; }
    // Draws every call recorded so far.
    void Finish() override;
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
    // A surface the recorded calls use: locked once for the checks a lock
    // makes, its memory kept until the surface asks for the work.
    struct Held {
        Surface* surface;
        LockedBits bits;
        bool sampled = false; // `texture` and `textureResult` are known
        SampledTexture texture;
        Result textureResult = Result::Ok;
    };
    Result Hold(Surface* surface, size_t& index); // index into held_
    Result HoldTexture(Surface* surface, SampledTexture& out);
    void EndBatch(const RasterState& state);
    void DrawBand(int band);
    // The set-up of a triangle, made once by the first band that needs it;
    // null when it covers no pixel. `local` holds it when another band is
    // making it at the time: doing it again costs less than waiting.
    const TriangleSetup* SetUp(const RasterState& state, uint32_t triangle, TriangleSetup& local);
    void DrawAll(); // every row of every call, on the caller's thread
    // Whether every pixel the triangle may have in `rows` lies behind what
    // the depth buffer already holds there, judged by the farthest depth of
    // each block of the depth buffer it reaches; `Drawn` forgets the blocks
    // a triangle may have changed. Blocks lie wholly inside a band (bands of
    // whole blocks), so each is only read and written by one thread.
    bool Hidden(const RasterState& state, const ScreenVertex* corners, const TriangleSetup& t, const RowShare& rows);
    void Drawn(const RasterState& state, const ScreenVertex* corners, const TriangleSetup& t, const RowShare& rows);
    void Forget(int y0, int y1); // the blocks of rows [y0, y1)
    uint32_t Farthest(const RasterState& state, int bx, int by);
    // Runs `job` for each of `jobs` on the caller's thread and `helpers` others.
    void Share(int jobs, int helpers, const std::function<void(int)>& job);

    // A recorded draw call: its state, and the ends of its primitives in
    // the lists (each begins where the previous call's ended).
    struct Batch {
        RasterState state;
        SampledTexture texture; // what state.texture points to while drawn
        uint32_t triangleEnd, lineEnd, pointEnd;
    };

    Surface* target_;
    Surface* depth_;
    int threads_ = 1;
    std::unique_ptr<TilePool> pool_;
    Vertices vertices_;
    std::vector<Held> held_;
    std::deque<std::vector<uint32_t>> converted_; // textures of formats the sampler does not read
    std::vector<Batch> batches_;
    // A triangle to set up: its corners on the screen, and its call.
    struct Emitted {
        ScreenVertex v[3];
        uint32_t batch;
    };
    std::vector<Emitted> emitted_;
    std::vector<ScreenVertex> lines_, points_; // lines in pairs
    std::vector<std::vector<uint32_t>> bins_;  // the triangles reaching each band of rows
    void Band(int rows); // sizes the bins for bands of `rows` (0: chosen)
    int bandRows_ = 0, namedBandRows_ = 0;
    // The farthest depth of each block of the depth buffer, with kKnown set,
    // or 0 while not known; the blocks in rows.
    std::vector<uint32_t> farthest_;
    int blocksAcross_ = 0;
    bool depthBlocks_ = true;
    // The set-ups shared by the bands, one an emitted triangle.
    struct SharedSetup {
        std::atomic<uint8_t> state; // free, busy, ready or empty
        TriangleSetup setup;
    };
    std::unique_ptr<SharedSetup[]> setups_;
    size_t setupRoom_ = 0;
    std::vector<int> order_;                   // the bands in the order they are handed out
    size_t rows_ = 0;                           // rows of work recorded, to judge sharing it out
    const RasterState* current_ = nullptr;      // the state of the call being recorded
};

} // namespace plat

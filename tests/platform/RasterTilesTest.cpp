// The software device records a scene's draw calls and draws them in bands of
// rows on every core: the same pixels as on one thread, and every surface it
// uses sees the recorded calls drawn before anything else touches it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "bench/RasterScene.h"
#include "tests/platform/RasterFixture.h"

using namespace plat;

namespace {

// Adds to RasterFixture the two things that most of these tests repeat: a flat rectangle drawn in
// one call, and the states for additive blending.
class RasterTilesTest : public RasterFixture {
protected:
    // Two screen triangles covering [x0, x1) x [y0, y1).
    void Rect(float x0, float y0, float x1, float y1, uint32_t color, float z = 0.5f) {
        // The corners run top left, top right, bottom left, bottom right, the order in which a
        // strip's two triangles share the diagonal and leave no gap. The last two arguments run
        // from 0 to 1 across and down the rectangle.
        TransformedVertex q[4] = {Screen(x0, y0, z, color, 0, 0), Screen(x1, y0, z, color, 1, 0),
                                  Screen(x0, y1, z, color, 0, 1), Screen(x1, y1, z, color, 1, 1)};
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Transformed, q, 4, 0));
    }
    // Takes source and destination whole, so channels are summed: 0x002000 drawn over 0x000040
    // gives 0x002040. Blending stays on until the caller turns AlphaBlendEnable off.
    void AddBlend() {
        SetState(RenderState::AlphaBlendEnable, 1);
        SetState(RenderState::SrcBlend, uint32_t(plat::Blend::One));
        SetState(RenderState::DestBlend, uint32_t(plat::Blend::One));
    }
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Keeps the pointer and not a copy of the name, so the name must outlive the object; string
    // literals do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv(), which may invalidate the pointer getenv()
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        // An unset variable and an empty one are different states, so a variable that did not
        // exist is removed again and not set to "".
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// One finished picture with 16 bits a pixel in each buffer; the depth rows follow each other
// without the surface's padding.
struct Frame {
    std::vector<uint16_t> color, depth;
};

// Draws one frame in a scene of its own, so nothing carries over from an earlier setting. A
// bandRows of 0 leaves the device's own band height in place.
Frame BenchFrame(int w, int h, int threads, int bandRows = 0, bool depthBlocks = true) {
    bench::Scene scene(w, h, threads);
    if (bandRows) scene.device->SetBandRows(bandRows);
    scene.device->SetDepthBlocks(depthBlocks);
    scene.Frame();
    Frame f{scene.Pixels(), {}};
    LockedBits bits;
    EXPECT_EQ(Result::Ok, scene.depth->Lock(&bits));
    for (int y = 0; y < bits.height; ++y) {
        // The pitch may be wider than the row's pixels. Copying width values from each row keeps
        // padding bytes out of the comparison.
        const auto* row = reinterpret_cast<const uint16_t*>(bits.bits + ptrdiff_t(y) * bits.pitch);
        f.depth.insert(f.depth.end(), row, row + bits.width);
    }
    scene.depth->Unlock();
    return f;
}

// The plainest path, one thread without depth blocks, is the reference. Depth blocks are compared
// with it on one thread first, so a fault in them shows before the bands come into play.
TEST(RasterTiles, TheBenchSceneComesOutTheSameOnEveryThreadCount) {
    // The odd size leaves a short last band: 201 rows in bands of 16 make 12 full bands and one of
    // 9 rows.
    for (auto [w, h] : {std::pair{640, 480}, std::pair{333, 201}}) {
        // Every row of every triangle walked, none left out by the depth
        // buffer's blocks.
        const Frame single = BenchFrame(w, h, 1, 0, false);
        const Frame blocks = BenchFrame(w, h, 1);
        EXPECT_TRUE(single.color == blocks.color) << w << "x" << h;
        EXPECT_TRUE(single.depth == blocks.depth) << w << "x" << h;
        // Two empty pictures would also be equal, so more than half of the reference must be
        // something other than 0.
        size_t drawn = 0;
        for (uint16_t p : single.color) drawn += p != 0;
        EXPECT_GT(drawn, single.color.size() / 2) << w << "x" << h;
        // The settings include more threads than bands: 480 rows in bands of 64 make 8 bands for
        // 16 threads.
        for (int threads : {2, 3, 5, 8, 16})
            for (int bandRows : {1, 3, 8, 16, 64}) {
                const Frame tiled = BenchFrame(w, h, threads, bandRows);
                EXPECT_TRUE(single.color == tiled.color)
                    << w << "x" << h << ", " << threads << " threads, bands of " << bandRows;
                EXPECT_TRUE(single.depth == tiled.depth)
                    << w << "x" << h << ", " << threads << " threads, bands of " << bandRows;
            }
    }
}

TEST_F(RasterTilesTest, TilesTakeACoreEachUpToFourUnlessTheEnvironmentNamesACount) {
    // hardware_concurrency() may return 0 when the count is not known; the clamp turns that into
    // 1.
    const int cores = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    // The limit of four holds only for the count taken from the machine: "8" is used as given,
    // while "0", a word and an empty value fall back to the cores.
    struct Case {
        const char* value; // null: not set
        int expected;
    } cases[] = {{nullptr, cores}, {"1", 1}, {"3", 3}, {"8", 8}, {"0", cores}, {"lots", cores}, {"", cores}};
    for (const Case& c : cases) {
        std::optional<ScopedEnv> env;
        ScopedEnv cleared("MERIDANE_RASTER_THREADS", "");
        // The line above leaves the variable present but empty. It has to be removed, or the null
        // case would only repeat the "" case.
        unsetenv("MERIDANE_RASTER_THREADS");
        if (c.value) env.emplace("MERIDANE_RASTER_THREADS", c.value);
        // Each case makes a new device after the variable has its value, and releases it before
        // the next.
        Device3D* made = nullptr;
        ASSERT_EQ(Result::Ok, Engine3D::Instance().CreateDevice(DeviceKind::Software, target, depth, &made));
        EXPECT_EQ(c.expected, static_cast<SoftwareDevice3D*>(made)->TileThreads()) << (c.value ? c.value : "unset");
        made->Release();
    }
}

TEST_F(RasterTilesTest, LockingTheTargetMidSceneShowsTheCallsSoFarAndKeepsTheirOrder) {
    for (int threads : {1, 4}) {
        device->SetTileThreads(threads);
        Clear();
        Scene([&] {
            Rect(0, 0, 80, 120, 0xFF200000u);
            // What the 2D side sees, and what it draws, lies between the calls.
            EXPECT_EQ(0xFF200000u, PixelAt(10, 10));
            const plat::Rect fill{40, 0, 120, 120};
            EXPECT_EQ(Result::Ok, target->ColorFill(&fill, PackArgb(target->Format(), 0xFF000040u)));
            AddBlend();
            Rect(60, 0, 160, 120, 0xFF002000u);
            // Turned off again so that the first rectangle of the next pass replaces the cleared
            // target and is not added to it.
            SetState(RenderState::AlphaBlendEnable, 0);
        });
        // The strips from left to right: only the first rectangle (x 0 to 40), the fill over it
        // (40 to 60), the fill plus the second rectangle, 0x000040 + 0x002000 (60 to 120), and the
        // second rectangle alone (120 to 160). A fill done too early would leave 0x200000 at x =
        // 50; one done too late would leave 0x000040 at x = 100.
        EXPECT_EQ(0xFF200000u, PixelAt(20, 60)) << threads;
        EXPECT_EQ(0xFF000040u, PixelAt(50, 60)) << threads;
        EXPECT_EQ(0xFF002040u, PixelAt(100, 60)) << threads;
        EXPECT_EQ(0xFF002000u, PixelAt(140, 60)) << threads;
    }
}

TEST_F(RasterTilesTest, ADepthReadMidSceneSeesTheDepthsDrawn) {
    Scene([&] {
        Rect(0, 0, 160, 60, 0xFFFFFFFFu, 0.25f);
        // 0.25 * 65535 is 16383.75, stored as 16383 = 0x3FFF. Row 100 lies below the rectangle and
        // still holds the farthest depth.
        EXPECT_EQ(0x3FFFu, DepthAt(10, 10));
        EXPECT_EQ(0xFFFFu, DepthAt(10, 100));
    });
}

TEST_F(RasterTilesTest, ATextureChangedOrGoneMidSceneDrawsAsItWasAtEachCall) {
    // Each texture has a single colour, so any pixel of a strip tells which contents its call was
    // drawn with.
    Surface* texture = MakeTexture(4, Rgb565Format(), [](int, int) { return 0xFFFF0000u; });
    device->SetTexture(0, texture);
    Scene([&] {
        Rect(0, 0, 80, 120, 0xFFFFFFFFu);
        // Filled anew between two calls: the first keeps the red.
        const plat::Rect all{0, 0, 4, 4};
        EXPECT_EQ(Result::Ok, texture->ColorFill(&all, PackArgb(texture->Format(), 0xFF0000FFu)));
        Rect(80, 0, 120, 120, 0xFFFFFFFFu);
        // Let go of while its last call waits to be drawn.
        Surface* green = MakeTexture(4, Rgb565Format(), [](int, int) { return 0xFF00FF00u; });
        device->SetTexture(0, green);
        // The test gives up its own reference here, and the SetTexture() after the next draw takes
        // the texture off the device too, while that draw may still be only recorded.
        green->Release();
        Rect(120, 0, 160, 120, 0xFFFFFFFFu);
        device->SetTexture(0, texture);
    });
    EXPECT_EQ(0xFFFF0000u, PixelAt(40, 60));
    EXPECT_EQ(0xFF0000FFu, PixelAt(100, 60));
    EXPECT_EQ(0xFF00FF00u, PixelAt(140, 60));
    // The device lets go of the texture before the test drops its own reference.
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RasterTilesTest, TwoDevicesOnOneTargetDrawInTheOrderOfTheirCalls) {
    Device3D* other = nullptr;
    ASSERT_EQ(Result::Ok, Engine3D::Instance().CreateDevice(DeviceKind::Software, target, depth, &other));
    ASSERT_EQ(Result::Ok, other->AddViewport(viewport));
    ASSERT_EQ(Result::Ok, other->SetCurrentViewport(viewport));
    // The second device's rectangle has the same depth, 0.5, as the first one's on the shared
    // depth buffer, so a Less comparison would reject it.
    ASSERT_EQ(Result::Ok, other->SetRenderState(RenderState::ZFunc, uint32_t(Compare::Always)));
    Scene([&] {
        Rect(0, 0, 160, 120, 0xFFFF0000u);
        // This scene opens and closes inside the first device's scene, whose red rectangle may
        // still be waiting. The red has to reach the target before the green does.
        ASSERT_EQ(Result::Ok, other->BeginScene());
        TransformedVertex q[4] = {Screen(0, 0, 0.5f, 0xFF00FF00u), Screen(80, 0, 0.5f, 0xFF00FF00u),
                                  Screen(0, 120, 0.5f, 0xFF00FF00u), Screen(80, 120, 0.5f, 0xFF00FF00u)};
        ASSERT_EQ(Result::Ok, other->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Transformed, q, 4, 0));
        ASSERT_EQ(Result::Ok, other->EndScene());
    });
    EXPECT_EQ(0xFF00FF00u, PixelAt(40, 60));
    EXPECT_EQ(0xFFFF0000u, PixelAt(120, 60));
    other->Release();
}

TEST_F(RasterTilesTest, TrianglesLeftOutByTheDepthBlocksWouldHaveDrawnNothing) {
    // Random triangles at depths a step or a few hundred apart, on a
    // background at one of those depths, so that many lie just behind, level
    // with or just in front of what is drawn; some thin, some blended, some
    // drawn whatever the depth buffer holds.
    auto draw = [&](plat::Compare func) {
        // The seed starts afresh in each call of draw(), so the runs with and without depth blocks
        // get the same triangles and states.
        uint32_t seed = 7;
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of this kind of generator repeat after a few steps, so they are shifted
            // out before the remainder is taken.
            return int((seed >> 8) % uint32_t(n));
        };
        SetState(RenderState::ZFunc, uint32_t(func));
        Scene([&] { Rect(0, 0, float(width), float(height), 0xFF404040u, 0.5f); });
        Scene([&] {
            // Behind the background; then pushed farther back whatever the
            // buffer holds; then in front of that again.
            Rect(8, 8, 72, 40, 0xFF0000FFu, 0.9f);
            SetState(RenderState::ZFunc, uint32_t(plat::Compare::Always));
            Rect(8, 8, 72, 40, 0xFF00FF00u, 0.95f);
            SetState(RenderState::ZFunc, uint32_t(func));
            // At 0.9 this is nearer than the 0.95 just written, so it has to appear. If a block
            // still held the background's 0.5 as its farthest depth, the rectangle would be left
            // out.
            Rect(8, 8, 72, 40, 0xFFFF0000u, 0.9f);
            for (int i = 0; i < 300; ++i) {
                const bool blend = next(4) == 0;
                SetState(RenderState::AlphaBlendEnable, blend);
                // Now and then depths written farther than those they replace.
                SetState(RenderState::ZFunc, uint32_t(next(8) ? func : plat::Compare::Always));
                if (blend) AddBlend();
                TransformedVertex v[3];
                const float x = float(next(width)), y = float(next(height));
                for (TransformedVertex& c : v) {
                    // Two times in three the depth is 0.5 plus or minus up to three steps of
                    // 1/65536 or 1/1024, for example 0.5 + 2/1024; otherwise it is anywhere from 0
                    // to 0.999. Each corner draws its own, so triangles slope.
                    const float z = next(3) ? 0.5f + float(next(7) - 3) / float(next(2) ? 65536 : 1024) : float(next(1000)) / 1000.0f;
                    const bool thin = next(5) == 0;
                    // A thin corner keeps within 30 * 0.05 = 1.5 pixels of x. The colour mask
                    // limits channels to 127, so adding two such colours, at most 254, does not
                    // saturate.
                    c = Screen(x + float(next(60) - 30) * (thin ? 0.05f : 1.0f), y + float(next(60) - 30), z,
                               0xFF000000u | (uint32_t(next(0x1000000)) & 0x7F7F7Fu));
                }
                ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Transformed, v, 3, 0));
            }
            SetState(RenderState::AlphaBlendEnable, 0);
        });
        std::vector<uint32_t> seen;
        // Colour and depth are stored in turn, so a difference in either buffer makes the runs
        // unequal.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) seen.push_back(PixelAt(x, y)), seen.push_back(DepthAt(x, y));
        return seen;
    };
    // Random corners wind either way; culling would drop some of the triangles from the test.
    SetState(RenderState::CullMode, uint32_t(plat::Cull::None));
    for (plat::Compare func : {plat::Compare::Less, plat::Compare::LessEqual})
        for (int threads : {1, 4}) {
            device->SetTileThreads(threads);
            device->SetDepthBlocks(false);
            Clear();
            const std::vector<uint32_t> walked = draw(func);
            device->SetDepthBlocks(true);
            // Both runs have to start from the same cleared buffers, or leftovers of the first
            // would decide depth tests in the second.
            Clear();
            EXPECT_TRUE(walked == draw(func)) << "function " << uint32_t(func) << ", " << threads << " threads";
        }
}

// Added in 32 bits, the right edge would be 0xFFFFFFF0 + 0x40 = 48 and the bottom edge 0xFFFFFFF8
// + 0x20 = 24, which both look like valid edges inside the target.
TEST_F(RasterTilesTest, AViewportReachingPastFourBillionPixelsIsCutAtTheTarget) {
    // x + width and y + height wrap round in 32 bits to just inside the target.
    ASSERT_EQ(Result::Ok, viewport->SetViewport(ViewportRect{0xFFFFFFF0u, 0xFFFFFFF8u, 0x40, 0x20, 0, 1}));
    Scene([&] {
        TransformedVertex q[4] = {Screen(-100, -100, 0.5f, 0xFFFFFFFFu), Screen(300, -100, 0.5f, 0xFFFFFFFFu),
                                  Screen(-100, 300, 0.5f, 0xFFFFFFFFu), Screen(300, 300, 0.5f, 0xFFFFFFFFu)};
        ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleStrip, VertexLayout::Transformed, q, 4, 0));
    });
    // The white rectangle reaches past the target on each side, so a pixel let through anywhere
    // would lower this count of black ones.
    EXPECT_EQ(width * height, CountPixels(0xFF000000u));
}

TEST_F(RasterTilesTest, AVeryLongSceneIsDrawnInPartsWithTheSamePixels) {
    // Sixteen thousand tiny triangles, each added over the last, in two
    // calls: the first fills what a recording keeps.
    std::vector<TransformedVertex> many;
    const uint32_t first = 1 << 14;
    for (uint32_t i = 0; i < first + 100; ++i) {
        // 150 columns by 110 rows give 16500 places for 16484 triangles, so no place is used
        // twice. Places are one pixel apart and the legs four long, so neighbours overlap, and the
        // farthest corner (153, 113) stays inside the target.
        const float x = float(i % 150), y = float((i / 150) % 110);
        for (auto [dx, dy] : {std::pair{0.0f, 0.0f}, std::pair{4.0f, 0.0f}, std::pair{0.0f, 4.0f}})
            many.push_back(Screen(x + dx, y + dy, 0.5f, 0xFF010101u));
    }
    auto picture = [&](int threads) {
        device->SetTileThreads(threads);
        Clear();
        // With addition, a triangle lost or drawn twice where the recording is split can show in
        // the sum; overwriting with one colour would hide it.
        AddBlend();
        Scene([&] {
            ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Transformed,
                                                        many.data(), first * 3, 0));
            // The remaining 100 triangles, 300 vertices, start right after the first call's.
            ASSERT_EQ(Result::Ok, device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Transformed,
                                                        many.data() + first * 3, 300, 0));
        });
        SetState(RenderState::AlphaBlendEnable, 0);
        return ReadSurface(target);
    };
    const RgbImage single = picture(1);
    EXPECT_EQ(0, CountDifferences(single, picture(4), 0));
    // The target still holds the four-thread picture. At least half of it must be drawn on, so
    // that two blank pictures cannot pass.
    EXPECT_LT(CountPixels(0xFF000000u), width * height / 2);
}

} // namespace

#pragma once
// A software device drawing into a small surface with a 16-bit depth buffer,
// and the helpers the raster tests share.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/raster/Device3D.h"
#include "platform/raster/SoftwareDevice3D.h"
#include "platform/video/Display.h"
#include "platform/video/Machine.h"
#include "tests/platform/RasterImage.h"

class RasterFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(160, 120, plat::Xrgb8888Format()); }
    void TearDown() override { Close(); }

    void Open(int width, int height, const plat::PixelFormat& format);
    void Close();

    plat::Surface* MakeSurface(int width, int height, const plat::PixelFormat& format, uint32_t caps);
    // A texture of `size` x `size` filled by `texel(x, y)` (ARGB).
    template <class F>
    plat::Surface* MakeTexture(int size, const plat::PixelFormat& format, F texel) {
        plat::Surface* s = MakeSurface(size, size, format, plat::CapsTexture | plat::CapsSystemMemory);
        plat::LockedBits bits;
        EXPECT_EQ(plat::Result::Ok, s->Lock(&bits));
        const int bpp = format.BytesPerPixel();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                plat::WritePixel(bits.bits + y * bits.pitch + x * bpp, bpp, plat::PackArgb(format, texel(x, y)));
        s->Unlock();
        return s;
    }

    void Clear(uint32_t argb = 0xFF000000u);
    uint32_t PixelAt(int x, int y); // ARGB of the target, alpha forced to 255
    uint32_t DepthAt(int x, int y);
    int CountPixels(uint32_t argb); // pixels of exactly that colour

    void SetState(plat::RenderState state, uint32_t value) {
        EXPECT_EQ(plat::Result::Ok, device->SetRenderState(state, value));
    }
    void Scene(const std::function<void()>& draw);

    // A camera at the origin looking down +z with the given field of view.
    static plat::Matrix4 Perspective(float fovDegrees, float aspect, float nearZ, float farZ);
    static plat::Matrix4 Translation(float x, float y, float z);
    static plat::Matrix4 RotationY(float degrees);
    static plat::Matrix4 RotationX(float degrees);

    static plat::TransformedVertex Screen(float x, float y, float z, uint32_t color, float u = 0, float v = 0) {
        return plat::TransformedVertex{x, y, z, 1.0f, color, 0, u, v};
    }
    static plat::LitVertex Lit(float x, float y, float z, uint32_t color, float u = 0, float v = 0) {
        return plat::LitVertex{x, y, z, 0, color, 0, u, v};
    }

    plat::Display* display = nullptr;
    plat::Surface* target = nullptr;
    plat::Surface* depth = nullptr;
    plat::SoftwareDevice3D* device = nullptr;
    plat::Viewport3D* viewport = nullptr;
    int width = 0, height = 0;
};

#pragma once
// Small RGB images for the raster tests: read back from a surface, compared
// with a tolerance, and kept as PNG files (written uncompressed, so the
// reader needs no inflater; it refuses anything else with a message).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface/Surface.h"

struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // 3 bytes a pixel, rows top to bottom

    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// The surface's pixels as 8-bit RGB.
RgbImage ReadSurface(plat::Surface* surface);

bool WritePng(const std::string& path, const RgbImage& image);
// Empty `error` on success.
RgbImage ReadPng(const std::string& path, std::string& error);

// Pixels whose largest channel difference exceeds `tolerance`.
int CountDifferences(const RgbImage& a, const RgbImage& b, int tolerance);

// Checks `actual` against tests/<folder>/golden/<name>.png: at most 96 pixels
// may differ by more than 6 in a channel. A failing picture is written to the
// build tree's golden-out; MERIDANE_UPDATE_GOLDEN=1 rewrites the reference.
void ExpectMatchesGolden(const RgbImage& actual, const std::string& folder, const std::string& name);

// Larger pictures, mostly one colour, are kept run-length coded (".mrl").
std::vector<uint8_t> EncodeRuns(const RgbImage& image);
// Empty `error` on success.
RgbImage DecodeRuns(const std::vector<uint8_t>& in, std::string& error);
// Checks `actual` against tests/<folder>/<name>.mrl: at most half a percent
// of the pixels may differ by more than 8 in a channel. A failing picture is
// written as PNG, with the kept one, to the build tree's golden-out;
// MERIDANE_UPDATE_GOLDENS=1 (or MERIDANE_UPDATE_GOLDEN=1) takes a new one.
void ExpectMatchesKeptPicture(const RgbImage& actual, const std::string& folder, const std::string& name);

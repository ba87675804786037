#pragma once
// Transparent pictures drawn from a function of the texture coordinates, and
// the little-endian writers of the sample's binary records. The heads-up
// instruments and the dialog controls' pictures are made this way.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/sampledata/ResourcePack.h"

namespace sampledata {

struct Rgba {
    float r, g, b, a;
};
// The colour and coverage at (u, v), both 0..1 across the picture, v downwards.
using Art = std::function<Rgba(float u, float v)>;

void PutU32(std::vector<uint8_t>& out, uint32_t v);
void PutU16(std::vector<uint8_t>& out, uint16_t v);
void PutF64(std::vector<uint8_t>& out, double v);

// A transparent texture of edge 256 >> sizeClass: four levels in each of the
// three alpha formats (A8R8G8B8, A4R4G4B4, A1R5G5B5), each pixel the art
// averaged over four samples.
void AddArtTexture(ResourcePack& pack, const std::string& name, uint32_t sizeClass, const Art& art);

// Soft coverage of a band of half-width `w` around distance 0.
float Band(float d, float w);
// Soft coverage of the side where the distance is negative.
float Inside(float d);
// `top` laid over `under` with coverage a (times top's own).
Rgba Over(const Rgba& under, const Rgba& top, float a);

} // namespace sampledata

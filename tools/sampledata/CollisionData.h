#pragma once
// The sample game's collision models and fall-apart files, made from the
// same meshes the sample models are drawn with, so that hits land where a
// player sees the hull.
#include <filesystem>
#include <string>
#include <vector>

#include "sim/CollisionModelWriter.h"
#include "tools/sampledata/ModelData.h"

namespace sampledata {

// The collision mesh of a model's fragments: every triangle (each fragment a
// damage section of its own), facing outwards as drawn, scaled about the
// model's origin into [-0.5, 0.5].
CollisionMesh CollisionMeshOf(const std::vector<FragmentData>& fragments);
// The codes that break into chunks, and how many chunks each has.
std::vector<std::string> SampleFallApartCodes();
constexpr int SAMPLE_CHUNKS = 3;

// "<code>k.col" and "<code>c.col" for every physical type with a collision
// model, "<code><i>K.col" and "<code><i>C.col" for every chunk into the
// collision directory; the chunk lists, chunk files and rule files of the
// codes that fall apart into the model directory.
void WriteCollisionModels(const std::filesystem::path& collideDirectory,
                          const std::filesystem::path& modelDirectory);

} // namespace sampledata

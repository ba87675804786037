#pragma once
// The list the sample writer leaves in the game directory: the path of each
// file of the sample as it wrote it, relative to the directory, one a line.
// Whatever else the directory holds was made by playing in it.
namespace sampledata {
inline constexpr const char* SAMPLE_FILE_LIST = ".sample-files";
} // namespace sampledata

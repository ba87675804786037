/*
 * Makes a uniquely named directory with mkdtemp and removes it on destruction.
 */
#include "tests/fakes/ScratchDirectory.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "meridane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // With an error_code, a failed removal is reported here, not thrown.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

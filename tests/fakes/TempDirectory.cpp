#include "tests/fakes/TempDirectory.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
// Read before main, ahead of any test that enters a directory of its own.
const std::filesystem::path programDirectory = std::filesystem::current_path();
} // namespace

const std::filesystem::path& TestProgramDirectory() { return programDirectory; }

TempDir::TempDir(bool enter) {
    std::string pattern = (std::filesystem::temp_directory_path() / "meridane-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    path_ = pattern;
    if (enter) {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
}

TempDir::~TempDir() {
    if (!previous_.empty())
        std::filesystem::current_path(previous_);
    std::error_code ignored;
    // A test may have made files read-only; give them back before removing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
}

std::string TempDir::Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

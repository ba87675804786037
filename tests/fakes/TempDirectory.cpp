/*
 * Gives tests temporary directories and gives each test process a dump directory of its own. The
 * start directory is recorded during static initialisation, and the dump path is built from it, so
 * it stays valid when a TempDir later changes the working directory.
 */
#include "tests/fakes/TempDirectory.h"

#include "foundation/ApplicationSettings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
// Read before main, ahead of any test that enters a directory of its own.
const std::filesystem::path programDirectory = std::filesystem::current_path();
} // namespace

const std::filesystem::path& TestProgramDirectory() { return programDirectory; }

namespace {
// Relies on programDirectory being defined above it: statics in one source file are initialised in
// order of definition.
std::filesystem::path dumpDirectory = programDirectory / "dump";
} // namespace

void UseOwnDumpDirectory(const char* program, const std::string& testFilter) {
    // A test name can hold '/' (parameterised tests) and a filter '*' or ':'.
    std::string name = testFilter.empty() || testFilter == "*" ? "all" : testFilter;
    // Turns the filter into a single path component: "Maps/Load.Works/0:*" becomes
    // "Maps_Load.Works_0__".
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    // Keeps a long filter below the 255-byte name limit common to file systems.
    name.resize(std::min<size_t>(name.size(), 200));
    dumpDirectory = programDirectory / "dump" / std::filesystem::path(program).filename() / name;
    std::error_code ignored;
    std::filesystem::create_directories(dumpDirectory, ignored);
    TheApplicationSettings().SetString(SETTING_DumpFiles, dumpDirectory.string().c_str());
}

const std::filesystem::path& TestDumpDirectory() { return dumpDirectory; }

TempDir::TempDir(bool enter) {
    std::string pattern = (std::filesystem::temp_directory_path() / "meridane-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    path_ = pattern;
    if (enter) {
        // Saved before the change; a non-empty previous_ is what tells the destructor to go back.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
}

// Leaves the directory before removing it. Directories entered one inside another must therefore
// end in reverse order.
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
    // A file that cannot be opened yields an empty string, just like an empty file.
    s << in.rdbuf();
    return s.str();
}

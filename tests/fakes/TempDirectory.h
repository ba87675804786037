#pragma once
// A fresh temporary directory for a test that writes files, removed
// afterwards. It can be made the working directory for its lifetime: the
// game reads and writes its files relative to the working directory.
#include <filesystem>
#include <string>

class TempDir {
public:
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of a file in the directory, as the platform's string paths take it.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    void Write(const std::string& name, const std::string& text) const;
    std::string Read(const std::string& name) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_; // empty unless the directory was entered
};

// The working directory the test program started in.
const std::filesystem::path& TestProgramDirectory();

// Test processes run side by side from one directory under CTest, and the
// game's dump file is opened for appending: one shared file would mix their
// lines. Each process writes its own, under dump/ of the start directory,
// named after the program and the tests it runs; the default settings point
// there, and so should every test's own settings that may open it.
void UseOwnDumpDirectory(const char* program, const std::string& testFilter);
const std::filesystem::path& TestDumpDirectory();

// A temporary directory that is the working directory while it lives.
class ScopedTempDirectory : public TempDir {
public:
    ScopedTempDirectory() : TempDir(true) {}
};

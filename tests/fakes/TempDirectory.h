#pragma once
// Runs a test inside a fresh temporary directory (the game reads and writes
// its files relative to the working directory) and removes it afterwards.
#include <filesystem>
#include <fstream>
#include <string>

class ScopedTempDirectory {
public:
    ScopedTempDirectory();
    ~ScopedTempDirectory();
    ScopedTempDirectory(const ScopedTempDirectory&) = delete;
    ScopedTempDirectory& operator=(const ScopedTempDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    void Write(const std::string& name, const std::string& text) const;
    std::string Read(const std::string& name) const;

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

/*
 * Ties a directory to an object's lifetime: the constructor makes it and may move the whole
 * process into it, and the destructor moves back first and then deletes it with its contents.
 */
#pragma once
// A fresh temporary directory for a test that writes files; optionally made
// the working directory for the test's duration. Removed afterwards.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TempDir {
public:
    explicit TempDir(bool enter = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / "meridane-XXXXXX").string();
        // mkdtemp() replaces the six X's in place, so the path is known only afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
        if (enter) {
            previous_ = std::filesystem::current_path().string();
            std::filesystem::current_path(path_);
        }
    }
    ~TempDir() {
        if (!previous_.empty()) std::filesystem::current_path(previous_);
        std::error_code ignored;
        // A test may have taken rights away, without which the contents could not be removed.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same directory twice.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string previous_;
};

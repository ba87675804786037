#include "platform/sys/Files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/fakes/TempDirectory.h"

namespace {

void Touch(const std::string& path, const std::string& text = "x") {
    ASSERT_TRUE(plat::WriteWholeFile(path, text.data(), text.size()));
}

TEST(Files, DataNamesAreFoundIgnoringCaseComponentByComponent) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Data/Mod");
    Touch(dir / "Data/Mod/Skyvane.MOD", "model");
    struct Case {
        std::string asked;
        std::string found;
    };
    for (const Case& c : {Case{"data/mod/skyvane.mod", "Data/Mod/Skyvane.MOD"},
                          Case{"DATA\\MOD\\SKYVANE.mod", "Data/Mod/Skyvane.MOD"},
                          Case{"Data/Mod/Skyvane.MOD", "Data/Mod/Skyvane.MOD"}, Case{"data/mod", "Data/Mod"}}) {
        std::optional<std::string> found = plat::FindFileNoCase(dir / c.asked);
        ASSERT_TRUE(found) << c.asked;
        EXPECT_EQ(dir / c.found, *found) << c.asked;
    }
    EXPECT_FALSE(plat::FindFileNoCase(dir / "data/mod/other.mod"));
    EXPECT_EQ(dir / "data/new.txt", plat::ResolvePath(dir / "data\\new.txt"));
    EXPECT_EQ("model", plat::ReadWholeTextFile(dir / "DATA/MOD/skyvane.mod").value_or(""));
    EXPECT_FALSE(plat::ReadWholeFile(dir / "missing"));
    EXPECT_FALSE(plat::ReadWholeFile(dir / "data"));
}

TEST(Files, RelativeNamesResolveInTheWorkingDirectory) {
    TempDir dir(true);
    Touch("Meridane.ini");
    EXPECT_EQ("./Meridane.ini", plat::FindFileNoCase(".\\meridane.INI").value_or(""));
    EXPECT_EQ("Meridane.ini", plat::FindFileNoCase("MERIDANE.ini").value_or(""));
}

TEST(Files, ListingIsSortedAndLeavesTheWorkingDirectoryAlone) {
    TempDir dir;
    Touch(dir / "b");
    Touch(dir / "a");
    std::filesystem::create_directory(dir / "c");
    std::string before = std::filesystem::current_path().string();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), plat::ListDirectory(dir.Path()));
    EXPECT_EQ(before, std::filesystem::current_path().string());
    EXPECT_TRUE(plat::ListDirectory(dir / "none").empty());
}

TEST(Files, JoinPathPutsOneSlashBetween) {
    EXPECT_EQ("a/b", plat::JoinPath("a", "b"));
    EXPECT_EQ("a/b", plat::JoinPath("a/", "/b"));
    EXPECT_EQ("a/b", plat::JoinPath("a/", "b"));
    EXPECT_EQ("b", plat::JoinPath("", "b"));
    EXPECT_EQ("a", plat::JoinPath("a", ""));
}

} // namespace

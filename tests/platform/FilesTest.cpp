/*
 * Tests the file helpers against a real temporary folder: finding names whatever their case,
 * listing, joining and saving. The saving tests hold the most: each puts an obstacle in the way of
 * a save, then checks the file's bytes, its permissions and what else lies in the folder. The save
 * itself runs in a child process through SaveInTrouble, so its only traces here are the answer and
 * the files on disk.
 */
#include "platform/sys/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tests/fakes/TempDirectory.h"
#include "tests/platform/FailingSave.h"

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
        // The path comes back as spelled on disk, with backslashes turned into slashes, and a
        // folder is found as well as a file.
        std::optional<std::string> found = plat::FindFileNoCase(dir / c.asked);
        ASSERT_TRUE(found) << c.asked;
        EXPECT_EQ(dir / c.found, *found) << c.asked;
    }
    EXPECT_FALSE(plat::FindFileNoCase(dir / "data/mod/other.mod"));
    // Nothing matches, so the name stays as asked apart from its slashes: "data" is kept although
    // a folder "Data" exists.
    EXPECT_EQ(dir / "data/new.txt", plat::ResolvePath(dir / "data\\new.txt"));
    EXPECT_EQ("model", plat::ReadWholeTextFile(dir / "DATA/MOD/skyvane.mod").value_or(""));
    EXPECT_FALSE(plat::ReadWholeFile(dir / "missing"));
    // The name does find the folder "Data", but a folder has no contents to read.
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
    // The entries are bare names without the folder, and subfolders are among them.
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

// Old and new contents start from 'a' and 'A', so they share no letters and a mixture of the two
// cannot pass for either.
std::string Pattern(char first, size_t size) {
    std::string text(size, ' ');
    for (size_t i = 0; i < size; ++i) text[i] = i % 64 == 63 ? '\n' : char(first + i % 26);
    return text;
}

struct SaveCase {
    const char* name;
    SaveTrouble trouble;
    bool throughLink; // the name saved is a symbolic link to the file
    bool saved;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class Save : public testing::TestWithParam<SaveCase> {};

// A save replaces the file whole or leaves it as it was, byte for byte, and
// leaves no other file beside it either way.
TEST_P(Save, ReplacesTheFileWholeOrLeavesItAsItWas) {
    const SaveCase& c = GetParam();
    TempDir dir;
    std::filesystem::create_directory(dir / "keep");
    const std::string folder = dir / "keep";
    const std::string file = folder + "/" + (c.throughLink ? "target.dat" : "kept.dat");
    const std::string old = Pattern('a', 3000);
    const std::string fresh = Pattern('A', 5000);
    Touch(file, old);
    // 0640 is unlikely to be what a newly created file gets by default, so finding it afterwards
    // shows that the save carried the permissions over.
    ASSERT_EQ(0, chmod(file.c_str(), 0640));
    // The link's target is relative to its folder. Saving through it must rewrite target.dat and
    // leave the link a link.
    if (c.throughLink) ASSERT_EQ(0, symlink("target.dat", (folder + "/kept.dat").c_str()));

    // The last argument matters only for NoRoom: files may grow to 3000 bytes, so writing the 5000
    // new ones fails partway, after real data has gone out.
    const SaveAnswer answer = SaveInTrouble(
        c.trouble, folder, file,
        [&] { return plat::WriteWholeFile(folder + "/kept.dat", fresh.data(), fresh.size()); }, old.size());
    // ChildFailed means that the obstacle could not be set up or the child ended abnormally, which
    // says nothing about the save.
    ASSERT_NE(SaveAnswer::ChildFailed, answer);
    EXPECT_EQ(c.saved ? SaveAnswer::Saved : SaveAnswer::Refused, answer);

    EXPECT_EQ(c.saved ? fresh : old, plat::ReadWholeTextFile(file).value_or("<none>"));
    struct stat st;
    ASSERT_EQ(0, stat(file.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    std::vector<std::string> expected{"kept.dat"};
    if (c.throughLink) {
        expected.push_back("target.dat");
        EXPECT_TRUE(std::filesystem::is_symlink(folder + "/kept.dat"));
    }
    // The full listing is compared, so a temporary file left behind would show.
    EXPECT_EQ(expected, plat::ListDirectory(folder));
}

// Two refusals go beyond what the system would demand: a writable file is not overwritten in place
// when its folder takes no new file, and a read-only file is not replaced although the folder
// would allow it.
INSTANTIATE_TEST_SUITE_P(
    Files, Save,
    testing::Values(SaveCase{"good_save", SaveTrouble::None, false, true},
                    SaveCase{"good_save_through_a_link", SaveTrouble::None, true, true},
                    SaveCase{"no_room", SaveTrouble::NoRoom, false, false},
                    SaveCase{"no_room_through_a_link", SaveTrouble::NoRoom, true, false},
                    SaveCase{"folder_takes_no_new_file", SaveTrouble::FolderTakesNoNewFile, false, false},
                    SaveCase{"read_only_file", SaveTrouble::FileReadOnly, false, false}),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST(Files, ASaveThatTheWriterGivesUpOnLeavesTheFileAsItWas) {
    TempDir dir;
    Touch(dir / "kept.dat", "old");
    // By the time the writer gives up it has already written "half", and none of it may reach
    // kept.dat. A false return becomes a non-zero result, while an exception passes through
    // SaveFile to the caller.
    EXPECT_NE(0, plat::SaveFile(dir / "kept.dat", [](std::FILE* f) {
                  std::fputs("half", f);
                  return false;
              }));
    EXPECT_THROW(plat::SaveFile(dir / "kept.dat",
                                [](std::FILE* f) -> bool {
                                    std::fputs("half", f);
                                    throw std::runtime_error("the writer stops");
                                }),
                 std::runtime_error);
    EXPECT_EQ("old", plat::ReadWholeTextFile(dir / "kept.dat").value_or("<none>"));
    EXPECT_EQ(std::vector<std::string>{"kept.dat"}, plat::ListDirectory(dir.Path()));
    // The result is an errno value, here for a target that is a folder.
    EXPECT_EQ(EISDIR, plat::SaveFile(dir.Path().string(), [](std::FILE*) { return true; }));
}

} // namespace

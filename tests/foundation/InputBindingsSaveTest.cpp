// The player's bindings file is saved whole or not at all.
#include <gtest/gtest.h>

#include "foundation/input/AppUserInputBindings.h"
#include "platform/sys/Files.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/platform/FailingSave.h"

namespace {

struct BindingsSave {
    const char* name;
    bool quietly; // SaveQuietly (every event) rather than Save (the adjustable ones)
};

// GoogleTest finds this by the argument's namespace, so it must stay beside the struct; failures
// then print the name instead of raw bytes.
void PrintTo(const BindingsSave& c, std::ostream* os) { *os << c.name; }

class BindingsSaveWithNoRoom : public testing::TestWithParam<BindingsSave> {};

TEST_P(BindingsSaveWithNoRoom, KeepsTheOldFileAndTheBindings) {
    ScopedTempDirectory dir;
    const std::string old = "// the player's own\nBind           GIE_PRIMARYGUN            DIK_G\n";
    dir.Write("User.config", old);
    AppUserInputBindings bindings;
    // The different case is deliberate: the file on disk is User.config, and loading must find it
    // anyway.
    ASSERT_TRUE(bindings.LoadAdjustable("user.config"));
    for (int gie : {GIE_EJECT, GIE_PITCH, GIE_YAW, GIE_ROLL, GIE_THROTTLE})
        bindings.UpdateBinding(gie, {DEVICE_KEYBOARD, DIK_W});

    const SaveAnswer answer = SaveInTrouble(
        SaveTrouble::NoRoom, dir.Path().string(), dir / "User.config",
        [&] {
            // Save reports its own result. The quiet form is judged from the disk: any change to
            // the file counts as saved, and so does its disappearance, since an empty result
            // differs from the old text.
            if (!GetParam().quietly)
                return bindings.Save();
            bindings.SaveQuietly();
            return plat::ReadWholeTextFile("User.config") != old;
        },
        old.size());
    EXPECT_EQ(SaveAnswer::Refused, answer);
    EXPECT_EQ(old, dir.Read("User.config"));
    // No half-written helper file may be left beside it.
    EXPECT_EQ(std::vector<std::string>{"User.config"}, plat::ListDirectory(dir.Path().string()));

    // With room again, the same object saves both the loaded binding and the changes that could
    // not be stored before.
    EXPECT_TRUE(bindings.Save());
    AppUserInputBindings copy;
    ASSERT_TRUE(copy.LoadAdjustable("User.config"));
    EXPECT_EQ(DIK_G, copy.GetKey(GIE_PRIMARYGUN));
    EXPECT_EQ(DIK_W, copy.GetKey(GIE_EJECT));
}

INSTANTIATE_TEST_SUITE_P(InputBindings, BindingsSaveWithNoRoom,
                         testing::Values(BindingsSave{"save", false}, BindingsSave{"save_quietly", true}),
                         [](const testing::TestParamInfo<BindingsSave>& info) { return std::string(info.param.name); });

} // namespace

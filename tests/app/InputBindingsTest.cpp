// Binding files: reading, writing, slots and the player's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/input/AppUserInputBindings.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"

namespace {

// Gives each test a fresh temporary directory and an empty bindings object. Files are written
// through `dir` and then opened by bare name, so the tests depend on relative names being looked
// up in that directory.
class InputBindingsTest : public ::testing::Test {
protected:
    // Loads `text` as a binding file.
    AppUserInputBindings& LoadText(const std::string& text, bool adjustableOnly = false) {
        dir.Write("test.cfg", text);
        // True means only that the file could be opened and read through: a text full of bad lines
        // still passes here, and its complaints wait in GetProblems. An ASSERT macro would not
        // compile in this helper, because it returns without a value.
        EXPECT_TRUE(adjustableOnly ? bindings.LoadAdjustable("test.cfg") : bindings.Load("test.cfg"));
        return bindings;
    }

    // Declared before `bindings`, so the directory is there before the bindings are made and is
    // removed after they are gone.
    ScopedTempDirectory dir;
    AppUserInputBindings bindings;
};

TEST_F(InputBindingsTest, BindLineWithCommentCapitalsAndBlanks) {
    const char* const lines[] = {
        "bind GIE_PRIMARYGUN DIK_SPACE // fire\n",
        "  BIND\tGIE_PRIMARYGUN   \t DIK_SPACE  \r\n",
        "Bind GIE_PRIMARYGUN DIK_SPACE", // no line end
    };
    for (const char* line : lines) {
        // A new object for each line, so the expected count of 1 comes from this line alone. With
        // a shared object the second pass would fill the event's other slot.
        AppUserInputBindings b;
        dir.Write("one.cfg", line);
        ASSERT_TRUE(b.Load("one.cfg"));
        EXPECT_EQ(1, b.NumBindings(GIE_PRIMARYGUN)) << line;
        EXPECT_EQ(DIK_SPACE, b.GetKeyCode(GIE_PRIMARYGUN, 0)) << line;
        EXPECT_TRUE(b.GetProblems().empty()) << line;
    }
}

TEST_F(InputBindingsTest, OnlyTheFirstSlashOfALineCanStartAComment) {
    // The first slash here is the one in "a/b". As no second slash follows it, the later "//" is
    // not looked for, and six words remain: bind, the event, the key, "a/b", "//" and "c". On the
    // second line the first slash does open a comment, so that line vanishes without a report.
    LoadText("bind GIE_PRIMARYGUN DIK_SPACE a/b // c\n"
             "// bind GIE_SECONDARYGUN DIK_X\n");
    EXPECT_EQ(0, bindings.NumBindings(GIE_PRIMARYGUN)) << "the line is not cut, so it has too many words";
    EXPECT_EQ(0, bindings.NumBindings(GIE_SECONDARYGUN));
    ASSERT_EQ(1u, bindings.GetProblems().size());
    // The number in brackets is the line in the file, counted from 1.
    EXPECT_NE(std::string::npos, bindings.GetProblems()[0].find("test.cfg(1)"));
}

TEST_F(InputBindingsTest, JoystickAxisOptions) {
    // Options are read in either case, and one that is left out counts as off: GIE_YAW names only
    // "reversed" and so ends up unfiltered. A mouse axis gets by with a single option.
    LoadText("bindjoyaxis GIE_PITCH JIE_YAXIS NONREVERSED FILTERED\n"
             "BindJoyAxis GIE_YAW JIE_XAXIS reversed\n"
             "bindmouseaxis GIE_ROLL MIE_XAXIS REVERSED\n"
             "bindmouse GIE_PRIMARYGUN MIE_BUTTON1\n"
             "bindjoy GIE_SECONDARYGUN JIE_BUTTON02\n");
    EXPECT_EQ(JIE_YAXIS, bindings.GetJoystickCode(GIE_PITCH, 0));
    EXPECT_FALSE(bindings.IsReversed(GIE_PITCH, 0));
    EXPECT_TRUE(bindings.IsFiltered(GIE_PITCH, 0));
    EXPECT_TRUE(bindings.IsReversed(GIE_YAW, 0));
    EXPECT_FALSE(bindings.IsFiltered(GIE_YAW, 0));
    EXPECT_EQ(MIE_XAXIS, bindings.GetMouseCode(GIE_ROLL, 0));
    EXPECT_TRUE(bindings.IsReversed(GIE_ROLL, 0));
    EXPECT_EQ(MIE_BUTTON1, bindings.GetMouseInput(GIE_PRIMARYGUN));
    // Button codes run on without gaps, so JIE_BUTTON02 is the code of the first button plus 1.
    EXPECT_EQ(JIE_BUTTON01 + 1, bindings.GetJoystickInput(GIE_SECONDARYGUN));
    EXPECT_TRUE(bindings.GetProblems().empty());
}

TEST_F(InputBindingsTest, AdjustableOnlyLoadingIgnoresOtherEvents) {
    dir.Write("d.cfg", "bind GIE_MAINMENU DIK_M\nbind GIE_EJECT DIK_E\n");
    // The same file is read into two objects, so the difference between them comes from the
    // loading method and not from the text. GIE_MAINMENU stands for the events a player may not
    // rebind, GIE_EJECT for those he may.
    AppUserInputBindings adjustable, all;
    adjustable.LoadAdjustable("d.cfg");
    all.Load("d.cfg");
    EXPECT_EQ(0, adjustable.NumBindings(GIE_MAINMENU));
    EXPECT_EQ(1, adjustable.NumBindings(GIE_EJECT));
    EXPECT_EQ(1, all.NumBindings(GIE_MAINMENU));
    EXPECT_FALSE(all.Load("missing.cfg"));
    // The name is taken over even though the file could not be opened.
    EXPECT_EQ("missing.cfg", all.GetFileName());
    EXPECT_EQ(1, all.NumBindings(GIE_MAINMENU)) << "a failed load changes nothing but the name";
}

TEST_F(InputBindingsTest, ThirdBindingReplacesTheSecondAfterAReport) {
    LoadText("bind GIE_PRIMARYGUN DIK_A\nbind GIE_PRIMARYGUN DIK_B\nbind GIE_PRIMARYGUN DIK_C\n");
    EXPECT_EQ(DIK_A, bindings.GetKeyCode(GIE_PRIMARYGUN, 0));
    EXPECT_EQ(DIK_C, bindings.GetKeyCode(GIE_PRIMARYGUN, 1));
    ASSERT_EQ(1u, bindings.GetProblems().size());
    EXPECT_NE(std::string::npos, bindings.GetProblems()[0].find("test.cfg(3)"));
}

// Binding files are outside input: what the reader cannot use is reported
// with its file and line and skipped, and the rest of the file still applies.
TEST_F(InputBindingsTest, BadLinesAreReportedAndSkipped) {
    LoadText("bind GIE_NOSUCHEVENT DIK_A\n"                       // 1 unknown event
             "bind GIE_PRIMARYGUN DIK_NOSUCHKEY\n"                // 2 unknown key
             "bindjoy GIE_PRIMARYGUN JIE_BUTTON33\n"              // 3 unknown joystick input
             "bindmouse GIE_PRIMARYGUN MIE_WHEEL\n"               // 4 unknown mouse input
             "bind GIE_PRIMARYGUN\n"                              // 5 missing input
             "bindjoyaxis GIE_PITCH JIE_XAXIS\n"                  // 6 missing option
             "justoneword\n"                                      // 7 no event
             "bind GIE_EJECT " + std::string(300, 'x') + "\n" +   // 8 too long
             "bind GIE_EJECT a b c d e f g h i j k\n"             // 9 too many words
             "frobnicate GIE_EJECT DIK_E\n"                       // 10 unknown directive
             "bind GIE_SECONDARYGUN DIK_S\n");
    EXPECT_EQ(10u, bindings.GetProblems().size());
    // Problem i is expected to name line i + 1. This works only while the ten bad lines stand
    // together at the top, each causing one report; a good line put between them would shift every
    // number after it.
    for (size_t i = 0; i < bindings.GetProblems().size(); ++i)
        EXPECT_NE(std::string::npos, bindings.GetProblems()[i].find("test.cfg(" + std::to_string(i + 1) + ")"))
            << bindings.GetProblems()[i];
    // The rejected lines name these three events, so zero bindings shows that a line which fails
    // halfway leaves nothing behind.
    EXPECT_EQ(0, bindings.NumBindings(GIE_PRIMARYGUN));
    EXPECT_EQ(0, bindings.NumBindings(GIE_PITCH));
    EXPECT_EQ(0, bindings.NumBindings(GIE_EJECT));
    // This line comes after all the bad ones, so its key proves that reading went on to the end.
    EXPECT_EQ(DIK_S, bindings.GetKey(GIE_SECONDARYGUN));
}

TEST_F(InputBindingsTest, WrittenLineFormat) {
    // The descriptor holds just a device and a code, so both axis options start as off and come
    // out as NONREVERSED and NONFILTERED. The device and the kind of event together choose the
    // directive. The event name starts at column 15 and the input at column 41, counted from 0.
    bindings.UpdateBinding(GIE_PRIMARYGUN, {DEVICE_KEYBOARD, DIK_SPACE});
    bindings.UpdateBinding(GIE_PITCH, {DEVICE_JOYSTICK, JIE_YAXIS});
    bindings.WriteTo("out.cfg");
    EXPECT_EQ("Bind           GIE_PRIMARYGUN            DIK_SPACE\n"
              "BindJoyAxis    GIE_PITCH                 JIE_YAXIS  NONREVERSED  NONFILTERED\n",
              dir.Read("out.cfg"));
    // Writing changes the name held, just as loading does.
    EXPECT_EQ("out.cfg", bindings.GetFileName());
}

TEST_F(InputBindingsTest, RoundTripOfEveryKindOfSlot) {
    // GIE_PRIMARYGUN fills both slots with different devices, which tests that slot order
    // survives. GIE_MAINMENU is not adjustable: WriteTo must keep it, whereas SaveAs would leave
    // it out.
    LoadText("bindjoyaxis GIE_PITCH JIE_YAXIS REVERSED FILTERED\n"
             "bindmouseaxis GIE_YAW MIE_XAXIS REVERSED\n"
             "bind GIE_PRIMARYGUN DIK_SPACE\n"
             "bindjoy GIE_PRIMARYGUN JIE_BUTTON01\n"
             "bindmouse GIE_SECONDARYGUN MIE_BUTTON2\n"
             "bind GIE_MAINMENU DIK_F1\n");
    bindings.WriteTo("copy.cfg");
    AppUserInputBindings copy;
    ASSERT_TRUE(copy.Load("copy.cfg"));
    EXPECT_TRUE(copy.GetProblems().empty());
    // Ids start at 1 because the accessors assert that an id is greater than GIE_INVALID.
    for (int gie = 1; gie < GIE_MAX; ++gie)
        for (int b = 0; b < 2; ++b) {
            // This has to stop the test on a mismatch. The device decides which code getter may be
            // called below, and calling the wrong one on the copy would trip an assertion.
            ASSERT_EQ(bindings.GetBindingDevice(gie, b), copy.GetBindingDevice(gie, b)) << GieToString(gie);
            // Device 0 marks an empty slot, and the code getters assert on one.
            if (!bindings.GetBindingDevice(gie, b))
                continue;
            const int device = bindings.GetBindingDevice(gie, b);
            if (device == DEVICE_KEYBOARD)
                EXPECT_EQ(bindings.GetKeyCode(gie, b), copy.GetKeyCode(gie, b));
            else if (device == DEVICE_MOUSE)
                EXPECT_EQ(bindings.GetMouseCode(gie, b), copy.GetMouseCode(gie, b));
            else
                EXPECT_EQ(bindings.GetJoystickCode(gie, b), copy.GetJoystickCode(gie, b));
            // The option getters assert when the event is not an axis.
            if (GieIsAxis(gie)) {
                EXPECT_EQ(bindings.IsReversed(gie, b), copy.IsReversed(gie, b));
                EXPECT_EQ(bindings.IsFiltered(gie, b), copy.IsFiltered(gie, b)) << GieToString(gie);
            }
        }
    // The loop compares the two objects only with each other, so it would also pass if both had
    // lost the options. This line checks the values the text asked for.
    EXPECT_TRUE(copy.IsReversed(GIE_PITCH, 0) && copy.IsFiltered(GIE_PITCH, 0));
}

// A key caught for an axis event used to be written with axis options that
// made every later start fail on the line; it now reads back, and lines in
// that older form are accepted too.
TEST_F(InputBindingsTest, KeyBoundToAnAxisEventReadsBack) {
    // The same key goes to all four axis events. UpdateBinding does not take it away from an event
    // that already has it, which is why each of the four is expected to read back below.
    for (int axis : {GIE_PITCH, GIE_YAW, GIE_ROLL, GIE_THROTTLE})
        bindings.UpdateBinding(axis, {DEVICE_KEYBOARD, DIK_W});
    bindings.SaveAs("User.config");
    // "NONREVERSED" contains "REVERSED", so one search rules out both spellings.
    EXPECT_EQ(std::string::npos, dir.Read("User.config").find("REVERSED"));
    AppUserInputBindings copy;
    ASSERT_TRUE(copy.Load("User.config"));
    EXPECT_TRUE(copy.GetProblems().empty());
    for (int axis : {GIE_PITCH, GIE_YAW, GIE_ROLL, GIE_THROTTLE})
        EXPECT_EQ(DIK_W, copy.GetKeyCode(axis, 0));

    AppUserInputBindings old;
    // The trailing options mean nothing for a key, and the reader must pass over them without a
    // report.
    dir.Write("old.config", "Bind           GIE_THROTTLE              DIK_A  NONREVERSED  NONFILTERED\n");
    ASSERT_TRUE(old.Load("old.config"));
    EXPECT_TRUE(old.GetProblems().empty());
    EXPECT_EQ(DIK_A, old.GetKeyCode(GIE_THROTTLE, 0));
}

TEST_F(InputBindingsTest, SaveAsWritesAdjustableEventsOnlyAndRefusesTheDefaults) {
    bindings.UpdateBinding(GIE_MAINMENU, {DEVICE_KEYBOARD, DIK_M});
    bindings.UpdateBinding(GIE_EJECT, {DEVICE_KEYBOARD, DIK_E});
    // The guard compares the name exactly, so the small "d" is enough to get past it.
    bindings.SaveAs("default.config"); // another name: allowed
    // GIE_MAINMENU is bound as well, but it is not adjustable and so is missing from the file.
    EXPECT_EQ("Bind           GIE_EJECT                 DIK_E\n", dir.Read("default.config"));
    EXPECT_ASSERTION(bindings.SaveAs("Default.config"), "name != kDefaultConfig");
    dir.Write("Default.config", "bind GIE_EJECT DIK_E\n");
    AppUserInputBindings defaults;
    defaults.Load("Default.config");
    // Save takes the name remembered from Load, so an object filled from the defaults cannot write
    // them back.
    EXPECT_ASSERTION(defaults.Save(), "fileName != kDefaultConfig");
}

// A file that cannot be opened for writing is a refusal, not an assertion:
// the bindings held stay as they were.
TEST_F(InputBindingsTest, SaveAsIntoADirectoryThatIsNotThereFailsAndKeepsTheBindings) {
    bindings.UpdateBinding(GIE_PRIMARYGUN, {DEVICE_KEYBOARD, DIK_G});
    EXPECT_FALSE(bindings.SaveAs("no-such-directory/User.config"));
    // Save writes to the name the object holds, and after the refused SaveAs it is refused as
    // well.
    EXPECT_FALSE(bindings.Save());
    EXPECT_EQ(DIK_G, bindings.GetKey(GIE_PRIMARYGUN));
    // The earlier refusals must not stick: with a usable name the same object saves normally.
    EXPECT_TRUE(bindings.SaveAs("User.config"));
    AppUserInputBindings copy;
    ASSERT_TRUE(copy.Load("User.config"));
    EXPECT_EQ(DIK_G, copy.GetKey(GIE_PRIMARYGUN));
}

TEST_F(InputBindingsTest, UpdateBindingAndRemoval) {
    // An input from a device the event already uses replaces that slot; an input from another
    // device takes the free one. So B replaces A in slot 0, and the joystick button goes to slot
    // 1.
    bindings.UpdateBinding(GIE_PRIMARYGUN, {DEVICE_KEYBOARD, DIK_A});
    EXPECT_TRUE(bindings.UpdateBinding(GIE_PRIMARYGUN, {DEVICE_KEYBOARD, DIK_B}));
    EXPECT_EQ(DIK_B, bindings.GetKeyCode(GIE_PRIMARYGUN, 0)) << "same device: slot 0 replaced";
    EXPECT_TRUE(bindings.UpdateBinding(GIE_PRIMARYGUN, {DEVICE_JOYSTICK, JIE_BUTTON01}));
    // A third device finds neither a slot of its own kind nor a free one, so the call returns
    // false and both bindings stay.
    EXPECT_FALSE(bindings.UpdateBinding(GIE_PRIMARYGUN, {DEVICE_MOUSE, MIE_BUTTON1}));
    EXPECT_EQ(2, bindings.NumBindings(GIE_PRIMARYGUN));

    bindings.UpdateBinding(GIE_EJECT, {DEVICE_JOYSTICK, JIE_BUTTON01});
    // The button is bound to two events. Removal goes through all of them and returns how many
    // slots it emptied.
    EXPECT_EQ(2, bindings.RemoveBindingsTo({DEVICE_JOYSTICK, JIE_BUTTON01}));
    EXPECT_EQ(1, bindings.NumBindings(GIE_PRIMARYGUN));
    EXPECT_EQ(0, bindings.GetBindingDevice(GIE_PRIMARYGUN, 1));

    bindings.Clear();
    EXPECT_EQ(0, bindings.NumBindings(GIE_PRIMARYGUN));
    EXPECT_ASSERTION(bindings.GetKeyCode(GIE_PRIMARYGUN, 0), "bind.bound");
    // The slot number is checked before the slot's content: everything is unbound at this point,
    // yet the range check is the one that fires.
    EXPECT_ASSERTION(bindings.GetKeyCode(GIE_PRIMARYGUN, 2), "b==0 || b==1");
    EXPECT_ASSERTION(bindings.IsReversed(GIE_PRIMARYGUN, 0), "GieIsAxis( gie )");
    EXPECT_ASSERTION(bindings.NumBindings(GIE_INVALID), "gie > GIE_INVALID");
    bindings.UpdateBinding(GIE_EJECT, {DEVICE_MOUSE, MIE_BUTTON1});
    // The slot is bound, but to the mouse, so asking it for a key code is refused.
    EXPECT_ASSERTION(bindings.GetKeyCode(GIE_EJECT, 0), "bind.desc.device == DEVICE_KEYBOARD");
}

TEST_F(InputBindingsTest, UserConfigIsRebuiltFromTheDefaults) {
    // With no User.config present, the defaults are read and only their adjustable events are
    // written, in the padded form of the writer. GIE_MAINMENU is therefore dropped.
    dir.Write("Default.config", "bind GIE_EJECT DIK_E\nbind GIE_MAINMENU DIK_M\n");
    AppUserInputBindings::RestoreUserConfig();
    EXPECT_EQ("Bind           GIE_EJECT                 DIK_E\n", dir.Read("User.config"));

    // The text is deliberately not in the writer's form. Had the file been loaded and saved again,
    // it would come back as "Bind" with padding, so finding the same text shows it was left alone.
    dir.Write("User.config", "bind GIE_EJECT DIK_J\n");
    AppUserInputBindings::RestoreUserConfig();
    EXPECT_EQ("bind GIE_EJECT DIK_J\n", dir.Read("User.config")) << "an existing file stays";
}

// The player's file is named "User.config" by the combat layer and
// "user.config" by the controls dialog: one file.
TEST_F(InputBindingsTest, FileNamesIgnoreCase) {
    dir.Write("User.config", "bind GIE_EJECT DIK_J\n");
    ASSERT_TRUE(bindings.LoadAdjustable("user.config"));
    EXPECT_EQ(DIK_J, bindings.GetKey(GIE_EJECT));
    // Saving has to reach the file that was found under the other spelling, not start a second one
    // beside it.
    bindings.UpdateBinding(GIE_EJECT, {DEVICE_KEYBOARD, DIK_K});
    bindings.Save();
    EXPECT_EQ("Bind           GIE_EJECT                 DIK_K\n", dir.Read("User.config"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "user.config"));
}

TEST_F(InputBindingsTest, MissingDefaultsAreFatal) {
    // The directory is empty, so there is neither a player's file to keep nor a default to build
    // one from. This stops the program instead of returning a failure.
    EXPECT_FATAL(AppUserInputBindings::RestoreUserConfig(), "missing file 'Default.config'");
}

// Every bound input of a bindings object, as (device, code) pairs.
std::vector<std::pair<int, int>> BoundInputs(const AppUserInputBindings& b) {
    std::vector<std::pair<int, int>> inputs;
    for (int gie = 1; gie < GIE_MAX; ++gie)
        for (int slot = 0; slot < 2; ++slot) {
            // The device is read first because each code getter asserts on a slot of another
            // device. An empty slot, with device 0, matches no branch and adds nothing.
            const int device = b.GetBindingDevice(gie, slot);
            if (device == DEVICE_KEYBOARD)
                inputs.push_back({device, b.GetKeyCode(gie, slot)});
            else if (device == DEVICE_MOUSE)
                inputs.push_back({device, b.GetMouseCode(gie, slot)});
            else if (device == DEVICE_JOYSTICK)
                inputs.push_back({device, b.GetJoystickCode(gie, slot)});
        }
    return inputs;
}

// The shipped binding files read without a single complaint, and no input is
// bound twice in one layer (the combat layer holds combat.cfg and the
// player's controls together).
TEST(InputBindingFiles, SampleFilesLoadCleanlyWithoutDoubleBindings) {
    const std::string dir = std::string(MERIDANE_SOURCE_DIR) + "/gamedata/";
    // Each inner list is one layer. Its files are loaded into the same object, so a clash between
    // two files of a layer is found too.
    const std::vector<std::vector<const char*>> layers = {
        {"combat.cfg", "Default.config"}, {"basic.cfg"}, {"layout.cfg"}, {"system.cfg"}, {"viewer.cfg"}, {"pause.cfg"}};
    for (const auto& files : layers) {
        AppUserInputBindings layer;
        for (const char* name : files) {
            // Each file is also read into an object of its own, so that its problems and its
            // bindings can be blamed on that file by name.
            AppUserInputBindings b;
            ASSERT_TRUE(b.Load(dir + name)) << name;
            // The message is built only when the check fails, and then the list has an entry.
            // Calling front() on the empty list would be undefined.
            EXPECT_TRUE(b.GetProblems().empty()) << name << ": " << b.GetProblems().front();
            EXPECT_FALSE(BoundInputs(b).empty()) << name;
            // The check across files depends on Load adding to the bindings already held.
            ASSERT_TRUE(layer.Load(dir + name));
        }
        auto inputs = BoundInputs(layer);
        // Sorting brings equal pairs side by side, which is all adjacent_find can see. The device
        // is part of the pair, so a key and a joystick button with the same number do not count as
        // a clash.
        std::sort(inputs.begin(), inputs.end());
        EXPECT_EQ(inputs.end(), std::adjacent_find(inputs.begin(), inputs.end())) << files[0];
    }
    AppUserInputBindings defaults;
    defaults.LoadAdjustable(dir + "Default.config");
    AppUserInputBindings all;
    all.Load(dir + "Default.config");
    // Both ways of loading give the same list, so the adjustable filter dropped nothing.
    EXPECT_EQ(BoundInputs(all), BoundInputs(defaults)) << "Default.config holds adjustable events only";
}

} // namespace

#include "platform/sys/MessageBox.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, HeadlessBoxAnswersAtOnceWithTheWayOut) {
    ASSERT_TRUE(plat::IsHeadless()); // the test programs run headless
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat::MessageAnswer::Abort,
              plat::MessageBox("Assertion Failed", "x > 0", plat::MessageButtons::AbortRetryIgnore));
    EXPECT_EQ(plat::MessageAnswer::Ok, plat::MessageBox("Note", "text"));
    EXPECT_EQ(plat::MessageAnswer::Ok, plat::MessageBox("Note", "text", plat::MessageButtons::OkCancel));
    EXPECT_EQ(plat::MessageAnswer::No, plat::MessageBox("Quit?", "really", plat::MessageButtons::YesNo));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("[Assertion Failed]\nx > 0\n"));
}

TEST(MessageBox, TextFormIsTitleThenText) {
    EXPECT_EQ("[T]\nline\n", plat::MessageBoxText("T", "line"));
    EXPECT_EQ("[T]\nline\n", plat::MessageBoxText("T", "line\n"));
}

} // namespace

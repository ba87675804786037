// The online service's availability where its libraries are not installed:
// the probe says so in the trace and answers false, and nothing is loaded.
#include <gtest/gtest.h>

#include <string>

#include "ensemMgr/EnsemMgr.h"
#include "ensemMgr/OnlineService.h"
#include "tests/ensemMgr/SessionTestSupport.h"

TEST(OnlineServiceProbe, AnswersFalseWithATraceWhereTheLibrariesAreMissing) {
    plat::SharedLibrary probe;
    if (ensem::OpenServiceLibrary(probe, ensem::kValidationLibrary))
        GTEST_SKIP() << "the service's libraries are installed here";
    sessiontest::Recorder recorder;
    EXPECT_FALSE(IsGavotInstalled());
    EXPECT_EQ(recorder.CountTraces("Online service not available: libVeskValid.so cannot be loaded"), 1u);
    EXPECT_TRUE(recorder.Checks().empty());
    EXPECT_TRUE(recorder.Boxes().empty());
}

TEST(OnlineServiceProbe, ProgramDirectoryIsWhereThisProgramLies) {
    const std::string dir = ensem::ProgramDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    plat::SharedLibrary self;
    EXPECT_TRUE(self.Open(dir + "libEnsemMgr.so")) << self.Error();
}

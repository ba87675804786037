// The renderer factory's 2D-projector and texture-manager creators, and the
// names the result tracers give.
#include <gtest/gtest.h>

#include "render/projectors/DXTrace.h"
#include "render/projectors/M3DTextureManager.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/ProjectorFixture.h"

namespace {

// A manager that does no texture work: allocation succeeds and the other calls do nothing, which
// is all the factory needs to make one and return it.
class CountingTextureManager : public M3DTextureManager {
public:
    bool Allocate() override { return true; }
    void Deallocate() override {}
    void RestoreTextures() override {}
};

// Each call gives a new object, which the test that asked for it deletes.
M3DTextureManager* MakeCounting() { return new CountingTextureManager; }

class RendererFactoryTest : public ProjectorFixture {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        // The factory remembers across calls that a projector was requested, and a second request
        // asserts. Without a reset, one test's request would make the next test's first one fail.
        RendererAbstractFactory::Reset();
    }
    void TearDown() override {
        RendererAbstractFactory::Reset();
        // The registered maker is cleared separately, because the texture manager test begins by
        // expecting creation to fail with no maker set.
        RendererAbstractFactory::SetTextureManagerMaker(nullptr);
        ProjectorFixture::TearDown();
    }
};

} // namespace

TEST_F(RendererFactoryTest, DirectXInAnyCaseMakesTheDirectXProjectorOnce) {
    settings->SetString(SETTING_Renderer, "dIRECTx");
    Projector2D* p = RendererAbstractFactory::CreateProjector2D(window.get(), false);
    ASSERT_NE(nullptr, dynamic_cast<Projector2DDX*>(p));
    EXPECT_EQ(p, TheProjector2DDX());
    // The repeat is refused while the first projector still exists; only a reset of the factory
    // allows another request.
    EXPECT_ASSERTION(RendererAbstractFactory::CreateProjector2D(window.get(), false), "requestedProjector2D == false");
    // The factory's caller deletes the projector, here while the window it was made for still
    // exists.
    delete p;
}

TEST_F(RendererFactoryTest, NoneEndsTheProgramAndAnEmptySettingMakesNothing) {
    settings->SetString(SETTING_Renderer, "None");
    EXPECT_FATAL(RendererAbstractFactory::CreateProjector2D(window.get(), false), "invalid renderer selected");
    EXPECT_FATAL(RendererAbstractFactory::CreateTextureManager(), "invalid renderer selected");
    // This clears the request state, so the next assertion is about the missing projector and not
    // about a repeated request.
    RendererAbstractFactory::Reset();
    settings->SetString(SETTING_Renderer, "");
    EXPECT_ASSERTION(RendererAbstractFactory::CreateProjector2D(window.get(), false), "p");
    EXPECT_ASSERTION(RendererAbstractFactory::CreateTextureManager(), "tm");
}

TEST_F(RendererFactoryTest, TheTextureManagerComesFromItsRegisteredMaker) {
    EXPECT_ASSERTION(RendererAbstractFactory::CreateTextureManager(), "tm");
    RendererAbstractFactory::SetTextureManagerMaker(&MakeCounting);
    // The level is set before creation, since the detail checked below is expected to be in place
    // once the manager is made.
    settings->SetInt(SETTING_TextureLevel, 2);
    M3DTextureManager* tm = RendererAbstractFactory::CreateTextureManager();
    ASSERT_NE(nullptr, tm);
    EXPECT_EQ(tm, TheTextureManager());
    EXPECT_EQ(2, M3DTextureManager::GetTextureDetail());
    delete tm;
    // Deleting the manager also withdraws it as the current one, so asking for it now asserts
    // instead of returning a dangling pointer.
    EXPECT_ASSERTION(TheTextureManager(), "textureManager");
}

// The tracers cover different sets of results, so one code can have a name in one and be unknown
// in another: SurfaceLost is unknown to D3DErrorText but named by DDErrorText. The dump variant
// puts a prefix before its texts.
TEST(DXTraceTest, ResultsAreNamedAsTheDevelopersKnowThem) {
    EXPECT_EQ("D3D_OK\n", D3DErrorText(plat::Result::Ok));
    EXPECT_EQ("Unknown D3D return code\n", D3DErrorText(plat::Result::SurfaceLost));
    EXPECT_EQ("D3DERR_SCENE_IN_SCENE\n", D3DErrorText(plat::Result::SceneInScene));
    EXPECT_EQ("ok\n", DDErrorText(plat::Result::Ok));
    EXPECT_EQ("DDVERIFY: OK\n", DDErrorDumpText(plat::Result::Ok));
    EXPECT_EQ("DDERR_SURFACELOST\n", DDErrorText(plat::Result::SurfaceLost));
    EXPECT_EQ("", DDErrorDumpText(plat::Result::SurfaceLost));
    EXPECT_EQ("Out of Memory\n", DDErrorText(plat::Result::OutOfMemory));
    EXPECT_EQ("DDVERIFY: DDERR_INVALIDPARAMS\n", DDErrorDumpText(plat::Result::InvalidParams));
    EXPECT_EQ("Unknown return value\n", DDErrorText(plat::Result::InBegin));
}

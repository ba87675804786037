// The damage indicator: its tint, its pictures per ship type and the blink
// of the lock symbol on the platform clock.
#include <gtest/gtest.h>

#include <memory>

#include "platform/sys/Clock.h"
#include "render/hud/M3DDamageIndicator.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/ColorPrinting.h"
#include "tests/render/RecordingDeviceFixture.h"

namespace {

// Checks the damage indicator from three sides: the colour computed from a damage value, the
// pictures chosen by ship type and the timing of the lock symbol. The tint test calls a static
// function and needs no set-up. The other tests share a fixture that fills a model resource with
// counting textures and puts a hand-set clock in place of the platform's, so drawing is judged by
// how often a texture was applied.
TEST(DamageIndicatorTintTest, GreenThroughYellowToRedAndClampedOutside) {
    struct Case {
        double v;
        ColorRGBA tint;
    };
    // Below 0.5 red stays full and green is 510 * v cut to a whole number: 0.25 gives 127.5, so
    // 127.
    const Case cases[] = {
        {1.0, ColorRGBA(0, 255, 0, 255)},   {0.5, ColorRGBA(255, 255, 0, 255)},
        {0.25, ColorRGBA(255, 127, 0, 255)}, {0.0, ColorRGBA(255, 0, 0, 255)},
        {0.1, ColorRGBA(255, 51, 0, 255)},   {-0.5, ColorRGBA(255, 0, 0, 255)},
        {1.7, ColorRGBA(0, 255, 0, 255)},    {-1e9, ColorRGBA(255, 0, 0, 255)},
    };
    for (const Case& c : cases) EXPECT_EQ(M3DDamageIndicator::Tint(c.v), c.tint) << "v = " << c.v;
}

// Counts its applications; binds nothing.
class CountingTexture : public M3DTexture {
public:
    bool Apply(uint32_t) override { return ++applied > 0; }
    int applied = 0;
};

class DamageIndicatorTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        resource = std::make_unique<M3DModelResource>();
        // The order matters: the tests find these by index, the starting pair at 0 and 1, the pair
        // for ship type 86 at 2 and 3.
        for (const char* name : {"cpi0411.bmp", "cpi0416.bmp", "cpi0106.bmp", "cpi0110.bmp"}) {
            auto* t = new CountingTexture;
            resource->AddTexture(t, name);
            textures.push_back(t);
        }
        previousClock = plat::SetClockSource(&clock);
    }
    void TearDown() override {
        // The global clock source must stop pointing at the fixture's own clock before that member
        // is destroyed.
        plat::SetClockSource(previousClock);
        ReleaseTheDamageIndicator();
        resource.reset();
        RecordingDeviceFixture::TearDown();
    }

    std::unique_ptr<M3DModelResource> resource;
    std::vector<CountingTexture*> textures;
    plat::ManualClock clock{1000};
    plat::ClockSource* previousClock = nullptr;
};

TEST_F(DamageIndicatorTest, PicturesFollowTheShipType) {
    M3DDamageIndicator* d = TheDamageIndicator();
    EXPECT_EQ(d, TheDamageIndicator());
    EXPECT_EQ(d->GetTexture(), textures[0]);
    EXPECT_EQ(d->GetLockTexture(), textures[1]);
    d->SetPicturesForShipType(86);
    EXPECT_EQ(d->GetTexture(), textures[2]);
    EXPECT_EQ(d->GetLockTexture(), textures[3]);
    d->SetPicturesForShipType(5); // not one of the four: unchanged
    EXPECT_EQ(d->GetTexture(), textures[2]);
    EXPECT_ASSERTION(d->SetTexture("nothere.bmp"), "texture");
}

TEST_F(DamageIndicatorTest, TheLockSymbolShowsHalfASecondAfterTheWarningThenBlinks) {
    M3DDamageIndicator* d = TheDamageIndicator();
    CountingTexture* lock = textures[1];
    d->SetDamage(0.5);
    d->Draw(0, 0, 1, 1);
    EXPECT_EQ(d->NextToggle(), 0u) << "no warning, no blinking";
    d->SetLockWarning(true);
    struct Step {
        uint32_t at;
        int lockDrawsSoFar;
        bool visibleAfter;
    };
    // A draw uses the visibility it finds and toggles afterwards: at 1500 the symbol becomes
    // visible but is first drawn at 1600, and at 2000 it is drawn once more before it goes dark.
    const Step steps[] = {
        {1000, 0, false}, {1499, 0, false}, {1500, 0, true}, {1600, 1, true},
        {2000, 2, false}, {2100, 2, false}, {2500, 2, true}, {2600, 3, true},
    };
    for (const Step& s : steps) {
        clock.Set(s.at);
        d->Draw(0, 0, 1, 1);
        EXPECT_EQ(lock->applied, s.lockDrawsSoFar) << "at " << s.at;
        EXPECT_EQ(d->LockSymbolVisible(), s.visibleAfter) << "at " << s.at;
    }
    // Off and on again: the old phase carries on.
    d->SetLockWarning(false);
    clock.Set(2700);
    d->Draw(0, 0, 1, 1);
    d->SetLockWarning(true);
    d->Draw(0, 0, 1, 1);
    EXPECT_EQ(lock->applied, 4);
    // One draw before the warning, eight steps and two at 2700 make 11.
    EXPECT_EQ(textures[0]->applied, 11);
}

} // namespace

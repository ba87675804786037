// Small shared members: the texture-format search and the rotation scaling.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/QevDoubleMatrix.h"
#include "render/model/TextureFormatSearch.h"

namespace {

// Plays the part of the device's format enumeration: offers are made in order until the callback
// returns false.
TextureFormatSearch Search(const std::vector<plat::PixelFormat>& offers, bool alpha, int bits) {
    TextureFormatSearch s;
    s.alpha = alpha;
    s.bits = bits;
    for (const plat::PixelFormat& f : offers)
        if (!FindTextureFormatCallback(&f, &s)) break;
    return s;
}

TEST(SmallMembersTest, TheTextureFormatSearchPrefersFourBitAlpha) {
    const plat::PixelFormat a1555 = plat::Argb1555Format(), a4444 = plat::Argb4444Format();
    // The 1555 format is offered first, so taking the first match would give the wrong answer.
    // When it is the only offer, it is accepted.
    TextureFormatSearch s = Search({a1555, a4444}, true, 16);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(a4444, s.format);
    s = Search({a1555}, true, 16);
    EXPECT_EQ(a1555, s.format);
    // Without alpha, neither 32-bit offer is taken.
    EXPECT_FALSE(Search({plat::Xrgb8888Format(), plat::Argb8888Format()}, false, 32).found);
    s = Search({plat::Rgb555Format(), plat::Rgb565Format()}, false, 16);
    EXPECT_EQ(plat::Rgb565Format(), s.format);
    EXPECT_EQ(plat::Argb8888Format(), Search({plat::Xrgb8888Format(), plat::Argb8888Format()}, true, 32).format);
}

TEST(SmallMembersTest, ScalingTheRotationLeavesTheTranslation) {
    // The first nine numbers are the three rotation rows, and the last three are the translation.
    QevDoubleMatrix m(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3);
    m.ScaleRotation(2);
    EXPECT_EQ(2.0, m[0].x);
    EXPECT_EQ(2.0, m[1].y);
    EXPECT_EQ(2.0, m[2].z);
    // An entry off the diagonal stays zero, as scaling multiplies and does not add.
    EXPECT_EQ(0.0, m[0].y);
    EXPECT_TRUE(m.Translation() == Vector3d<double>(1, 2, 3));
}

} // namespace

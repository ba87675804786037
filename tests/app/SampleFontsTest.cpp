// The sample game directory's fonts and pictures load with the program's own readers.
#include <gtest/gtest.h>

#include <map>

#include "app/FontManager.h"
#include "app/ImageNames.h"
#include "app/SplashWnd.h"
#include "foundation/ResourceTypes.h"
#include "render/projectors/BmpFile.h"
#include "tests/fakes/TempDirectory.h"
#include "tools/sampledata/SampleData.h"

namespace {

// The finder hands back the address of the name's entry in the map, so the pointer is non-null
// without a real texture being made, and found ends up with one entry for each distinct texture
// name. Map entries stay in place as others are added, so earlier addresses remain valid.
TEST(SampleFonts, EveryStyleLoadsItsPitchesWithTexturesOfTheArchive) {
    ScopedTempDirectory dir;
    sampledata::ResourcePack pack(sampledata::SampleStreamNames());
    sampledata::WriteFonts(pack, dir.Path() / "fonts");
    const ResourceRecord& textures = pack.Map().records[TEXTURE_RES];
    std::map<std::string, int> found;
    FontManager fonts((dir.Path() / "fonts").string(), [&](const std::string& name) -> M3DTexture* {
        // A name alone is not enough: the header must also carry the twelve-levels flag, or the
        // font gets a null texture.
        for (const ResourceHeader& h : textures.headers)
            if (h.patch_file_name == name && (h.flags & TEXTURE_FLAG_TWELVE_LEVELS))
                return reinterpret_cast<M3DTexture*>(&found[name]);
        return nullptr;
    });
    // The streamed text is evaluated only when the check fails, so index 0 is read only from a
    // list that has an entry.
    EXPECT_TRUE(fonts.Problems().empty()) << fonts.Problems()[0];
    EXPECT_EQ(sampledata::SampleFonts().size() * sampledata::SampleFontPitches().size(), found.size());
    for (int style = 0; style < FONTSTYLE_MAX; ++style)
        for (int pitch : sampledata::SampleFontPitches()) {
            const FontInfo* info = fonts.GetFontInfo(style, pitch);
            ASSERT_EQ(pitch, info->pitch);
            double u0, v0, u1, v1, aspect;
            info->desc->GetCharCoords('M', &u0, &v0, &u1, &v1, &aspect);
            EXPECT_LT(u0, u1);
            EXPECT_LE(u1, 1.0);
            // A character's height in texture coordinates is the pitch over the texture's edge:
            // pitch 14 in a 256 texture would give 14 / 256.
            EXPECT_DOUBLE_EQ(double(pitch) / info->desc->GetTextureSize(), v1 - v0);
        }
}

TEST(SampleFonts, TextureLevelsAreSurfaceResourcesInThreeAlphaFormats) {
    ScopedTempDirectory dir;
    sampledata::ResourcePack pack(sampledata::SampleStreamNames());
    sampledata::WriteFont(pack, dir.Path(), "Tavrin14", "DejaVuSans.ttf", 14);
    std::string error;
    std::unique_ptr<FontDescriptor> desc(FontDescriptor::Read((dir.Path() / "Tavrin14.fd").string(), &error));
    ASSERT_TRUE(desc) << error;
    const ResourceRecord& textures = pack.Map().records[TEXTURE_RES];
    ASSERT_EQ(12u, textures.Count());
    EXPECT_EQ(TEXTURE_FLAG_TWELVE_LEVELS | TEXTURE_FLAG_UNCOMPRESSED, textures[0].flags);
    const int bytesPerPixel[] = {4, 2, 2};
    // The twelve resources are three formats of four levels: i / 4 picks the format, i % 4 halves
    // the edge that many times. With a 256 edge, i = 5 is 128 x 128 at 2 bytes, so 16 + 32768 =
    // 32784.
    for (uint32_t i = 0; i < 12; ++i) {
        const int edge = desc->GetTextureSize() >> (i % 4);
        EXPECT_EQ(16u + uint32_t(edge * edge * bytesPerPixel[i / 4]), textures[i].size) << i;
    }
}

TEST(SampleImages, EveryBuiltInImageAndSplashIsA24BitBitmap) {
    ScopedTempDirectory dir;
    sampledata::WriteImages(dir.Path());
    BmpImage image;
    std::string error;
    for (int id = 0; id < ImageCount(); ++id)
        EXPECT_TRUE(ReadBmp((dir.Path() / ImageFileName(id)).string().c_str(), &image, &error)) << error;
    for (int width : sampledata::SampleSplashWidths()) {
        // The image is reused from file to file, so a failed read stops the test before an earlier
        // picture's width could be compared.
        ASSERT_TRUE(ReadBmp((dir.Path() / SplashWnd::FileName(width)).string().c_str(), &image, &error)) << error;
        EXPECT_EQ(width / 2, image.width);
    }
}

} // namespace

#pragma once
// The software renderer drawing from a sample game directory, set up as the
// picture tests and the drawing benchmarks want it: the loader reading the
// directory, both projectors on a window, the texture manager, the model
// store and, when asked, the fonts. The renderer factory, the texture
// formats and the model catalogue are process-wide: they are reset on the
// way in and again on the way out, so the next user starts clean.
//
// The caller keeps the window and the renderer's settings and shell (the
// 2D projector reads the Resolution setting as it is made).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "render/model/M3DModelResource.h"
#include "tests/fakes/TempDirectory.h"

class AsyncIO;
class FontManager;
class M3DTextureManagerDX;
class Projector2DDX;
class Projector3DDX;
namespace plat {
class Window;
}
namespace sampledata {
class ResourcePack;
}

class SampleGameRenderer {
public:
    // What the game directory holds besides the sample models (which the
    // store loads whatever else it has): `addData` writes it into the pack or
    // below the directory it is given.
    using GameData = std::function<void(sampledata::ResourcePack& pack, const std::filesystem::path& game)>;

    SampleGameRenderer(plat::Window* window, bool fullScreen, const GameData& addData);
    // Reads a game directory written beforehand (once for a suite, say), its
    // models named by `catalogue`.
    SampleGameRenderer(plat::Window* window, const std::filesystem::path& gameDirectory,
                       M3DModelResource::CatalogueSource catalogue);
    ~SampleGameRenderer();
    SampleGameRenderer(const SampleGameRenderer&) = delete;
    SampleGameRenderer& operator=(const SampleGameRenderer&) = delete;

    // The fonts written under the directory's "fonts", their glyph textures
    // from the store.
    FontManager& LoadFonts();
    std::filesystem::path FontDirectory() const { return directory / "fonts"; }

    std::optional<TempDir> written; // the directory, when this renderer wrote it
    std::filesystem::path directory;
    std::unique_ptr<AsyncIO> loader;
    std::unique_ptr<Projector2DDX> projector2D;
    std::unique_ptr<Projector3DDX> projector3D;
    std::unique_ptr<M3DTextureManagerDX> textures;
    std::unique_ptr<M3DModelResource> store;
    std::unique_ptr<FontManager> fonts;

private:
    void Start(plat::Window* window, bool fullScreen, M3DModelResource::CatalogueSource catalogue);
};

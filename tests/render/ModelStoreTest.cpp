// Model files, skins, device textures, the texture manager and the model
// store, over a game directory written by the sample-data model writers and
// read through the loader thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <type_traits>
#include <utility>
#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/AsyncLoader.h"
#include "foundation/FpStream.h"
#include "foundation/ResourceTypes.h"
#include "foundation/ThreadLibrary.h"
#include "platform/sys/Clock.h"
#include "render/model/ChunkNames.h"
#include "render/model/M3DAbstractMesh.h"
#include "render/model/M3DDM.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DSkin.h"
#include "render/model/M3DTextureDX.h"
#include "render/model/SceneLighting.h"
#include "render/model/SurfaceResource.h"
#include "render/model/TextureFormatSearch.h"
#include "render/projectors/M3DTextureManagerDX.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/render/ProjectorFixture.h"
#include "tools/sampledata/ModelData.h"

namespace {

using namespace sampledata;

// A file that cannot be opened gives an empty vector, not an error, so a comparison with expected
// bytes fails instead of the read.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // caller opens it. An existing file is replaced, which lets loops reuse one name.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The mesh holds exactly 3 vertices and 3 indices; the byte offsets and the file size checked in
// the model tests depend on that.
FragmentData OneTriangle(const std::string& texture) {
    FragmentData f{texture, {BlockData{}}};
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    f.blocks[0].mesh.Triangle(a, b, c);
    return f;
}

// Blocks read outside the renderer are made of plain parts.
class PlainParts {
public:
    // The makers are static and so shared by the whole process; they must be set before a model is
    // read, since blocks get their material and mesh from them.
    PlainParts() {
        M3DMaterialBlock::SetPartMakers([] { return new M3DMaterial; }, [] { return new M3DAbstractMesh; });
    }
    // Clearing the makers keeps later tests, which run with a renderer, from being handed plain
    // parts.
    ~PlainParts() { M3DMaterialBlock::SetPartMakers(nullptr, nullptr); }
};

class ModelFileTest : public ::testing::Test {
protected:
    // Reads a ".mod" image as the loader thread would.
    bool ReadModel(M3DModel& m, const std::vector<uint8_t>& bytes) {
        // The byte count passed on is the limit the reader checks its counts against, so it has to
        // match the file just written. Each call overwrites the same file.
        WriteBytes(dir / "m.mod", bytes);
        ifpstream is((dir / "m.mod").c_str());
        return m.MoveToMemory(is, unsigned(bytes.size()));
    }
    TempDir dir;
    // As a fixture member it outlives the models that are local to a test body, so the makers stay
    // set for as long as those models exist.
    PlainParts parts;
};

TEST_F(ModelFileTest, AModelRoundTripsByteForByte) {
    // One fragment, a five-character texture name, one block of 3 vertices and 3 indices.
    const std::vector<uint8_t> bytes = ModelBytes({OneTriangle("a.bmp")});
    // The 3 vertices take 96 bytes from offset 125 and the 3 indices take 6 from offset 225, which
    // ends the file at 231. A change of layout shows here before the offsets used in the next test
    // go wrong.
    EXPECT_EQ(231u, bytes.size());
    M3DModel m;
    ASSERT_TRUE(ReadModel(m, bytes));
    EXPECT_EQ(m3dmMemory, m.GetLocation());
    ASSERT_EQ(1u, m.GetFragmentCount());
    EXPECT_EQ("a.bmp", m.GetFragment(0)->GetName());
    EXPECT_EQ(-1, m.GetFragment(0)->GetTextureIndex()); // no store knows it
    {
        // The inner scope ends the stream before the file is read back and compared.
        ofpstream os((dir / "back.mod").c_str());
        ASSERT_TRUE(m.SaveData(os));
    }
    EXPECT_EQ(bytes, FileBytes(dir / "back.mod"));

    // A copy has separate fragments and blocks and no name.
    M3DModel copy;
    copy.CopyFrom(m);
    EXPECT_TRUE(copy.GetName().empty());
    EXPECT_NE(m.GetFragment(0)->GetBlock(0), copy.GetFragment(0)->GetBlock(0));
    EXPECT_EQ(3u, copy.GetFragment(0)->GetBlock(0)->GetMesh()->GetIndexCount());
}

TEST_F(ModelFileTest, BadModelsAreRefusedWholeAndDrawNothing) {
    const std::vector<uint8_t> good = ModelBytes({OneTriangle("a.bmp")});
    // Copies the good model and overwrites four bytes, so each case differs from a valid file in
    // one place only. Values go in host byte order: on a little-endian machine 0x00070000 at
    // offset 225 makes the first index 0 and the second 7, with only 3 vertices to point at.
    auto with = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    // Offsets: header 0-11, fragment version 12, name 17, block count 23, block 27,
    // material 52, vertex count 121, vertices 125, index count 221, indices 225.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"version 2", with(0, 2)},
        {"fragments beyond the bytes", with(8, 0x10000000)},
        {"fragment version 3", with(12, 3)},
        {"blocks beyond the bytes", with(23, 0x7FFFFFFF)},
        {"block version 5", with(27, 5)},
        {"vertices beyond the bytes", with(121, 60000)},
        {"indices beyond the bytes", with(221, 3000000)},
        {"an index past the vertices", with(225, 0x00070000)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"empty", {}},
        {"a name without its end", [] {
             std::vector<uint8_t> b = ModelBytes({OneTriangle(std::string(300, 'x'))});
             return b;
         }()},
    };
    for (const auto& c : cases) {
        M3DModel m;
        // Refusal is all or nothing: even when the fault lies in the last bytes, as with the file
        // cut short by one, no fragment read earlier may remain and the location must still be
        // disk.
        EXPECT_FALSE(ReadModel(m, c.bytes)) << c.what;
        EXPECT_TRUE(m.WasRefused()) << c.what;
        EXPECT_EQ(0u, m.GetFragmentCount()) << c.what;
        EXPECT_EQ(m3dmDisk, m.GetLocation()) << c.what;
    }
}

TEST_F(ModelFileTest, SaveKeepsModelFilesInsideTheirDirectory) {
    M3DModel m;
    ASSERT_TRUE(ReadModel(m, ModelBytes({OneTriangle("a.bmp")})));
    ofpstream dm((dir / "x.dm").c_str());
    // The names climb out of the directory, are absolute, are empty or name the parent itself. The
    // same model then saves under a plain name, which shows that the name alone caused the
    // refusals.
    for (const char* name : {"../escape.mod", "/tmp/abs.mod", "", ".."}) {
        m.SetFileName(name);
        EXPECT_FALSE(m.Save(dm, dir.Path().string())) << name;
    }
    m.SetFileName("fine.mod");
    EXPECT_TRUE(m.Save(dm, dir.Path().string()));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "fine.mod"));
}

TEST(SkinDefinitionTest, FramesAdvanceOneStepAPerFrameTimeApart) {
    // Time moves only through Set, so the frame changes do not depend on how fast the test runs.
    plat::ScopedManualClock clock(1000);
    M3DSkinDefinition d;
    d.SetFrameCount(3);
    for (uint32_t i = 0; i < 3; ++i) d.SetFrameTexture(i, int(7 + i));
    std::vector<int> seen;
    // Samples are 10 ms apart, so seen[i] is the texture at i * 10 ms; three frames of 100 ms
    // bring the first one back at seen[30].
    for (int t = 0; t <= 320; t += 10) {
        clock->Set(1000 + uint32_t(t));
        seen.push_back(d.GetCurrentTexture());
    }
    EXPECT_EQ(7, seen[0]);
    EXPECT_EQ(7, seen[9]);   // 90 ms
    EXPECT_EQ(8, seen[10]);  // 100 ms
    EXPECT_EQ(9, seen[20]);  // 200 ms
    EXPECT_EQ(7, seen[30]);  // 300 ms
    // After a long silence one step only.
    clock->Set(5000);
    EXPECT_EQ(8, d.GetCurrentTexture());
    // A copy starts again at its first frame on its own clock.
    M3DSkinDefinition copy(d);
    EXPECT_EQ(7, copy.GetCurrentTexture());
    // A definition without frames answers no texture instead of reading frame 0.
    M3DSkinDefinition empty;
    EXPECT_EQ(-1, empty.GetCurrentTexture());
    EXPECT_ASSERTION(empty.GetFrameTexture(0), "i < index_count");
}

TEST(SkinDefinitionTest, SkinFilesWithImpossibleCountsAreRefused) {
    TempDir dir;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"definitions beyond the bytes", {0xFF, 0xFF, 0xFF, 0x0F}},
        {"frames beyond the bytes", SkinRecordBytes({{}}, 100)},
        {"short", {1, 0}},
    };
    std::vector<uint8_t> frames = SkinRecordBytes({{}}, 100);
    // The definition count fills bytes 0 to 3; the bytes patched here come right after it and
    // raise the frame count to at least 0xFFFFFF, far more than the file can hold.
    frames[4] = 0xFF, frames[5] = 0xFF, frames[6] = 0xFF;
    // Each case is taken by value because the table is const and the frames case has its bytes
    // exchanged for the patched ones.
    for (auto c : cases) {
        if (std::string(c.what) == "frames beyond the bytes") c.bytes = frames;
        WriteBytes(dir / "s.skb", c.bytes);
        ifpstream is((dir / "s.skb").c_str());
        M3DSkinRecord r;
        EXPECT_FALSE(r.Read(is, unsigned(c.bytes.size()))) << c.what;
        EXPECT_EQ(0u, r.GetDefinitionCount()) << c.what;
    }
    // The first name is good and the second is too long. The list must still come out empty, so a
    // caller never works with half a list.
    std::vector<uint8_t> list = SkinListBytes({"a.skb", std::string(200, 'b')});
    WriteBytes(dir / "l.skl", list);
    ifpstream is((dir / "l.skl").c_str());
    std::vector<std::string> names;
    EXPECT_FALSE(M3DSkinListRead::ParseList(is, unsigned(list.size()), names));
    EXPECT_TRUE(names.empty());
}

TEST(SurfaceResourceTest, HeadersAreCheckedBeforeTheirPixelsAreUsed) {
    const std::vector<uint8_t> good = SolidLevel(3, 0, 0xFF0000, true);
    // A null answer means the surface is accepted; any other answer is a refusal.
    EXPECT_EQ(nullptr, CheckSurfaceResource(good.data(), good.size(), nullptr));
    auto with = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    // The first five each spoil one 32-bit word of a good header, so the refusal can only come
    // from that word. The last two are about length: one lacks its final 8 bytes, the other is
    // only 8 bytes long.
    for (const auto& b : {with(0, 0xEEEEEEEF), with(4, 7), with(8, 64), with(8, 3), with(12, 16),
                          std::vector<uint8_t>(good.begin(), good.end() - 8), std::vector<uint8_t>(8, 0xEE)})
        EXPECT_NE(nullptr, CheckSurfaceResource(b.data(), b.size(), nullptr));
}

// Both surface readers are renderer resources: texture requests whose one
// operation beyond a request's answers false for any two values.
TEST(SurfaceResourceTest, TheSurfaceReadersAreRendererResourcesThatTakeUpNoAdjustment) {
    static_assert(std::is_base_of_v<M3DResource, CompressedSurfaceResource>);
    static_assert(std::is_base_of_v<M3DResource, UncompressedSurfaceResource>);
    CompressedSurfaceResource compressed(nullptr);
    UncompressedSurfaceResource uncompressed(nullptr);
    // The casts give the list a single element type, as two pointers to different classes would
    // not deduce one. Calls then go through the base class, the way a holder of an M3DResource
    // makes them.
    for (M3DResource* resource : {static_cast<M3DResource*>(&compressed), static_cast<M3DResource*>(&uncompressed)}) {
        EXPECT_EQ(TEXTURE_RES, resource->type);
        for (const auto& [first, second] : {std::pair{0, 0}, {256, 256}, {-1, 7}, {INT32_MAX, INT32_MIN}})
            EXPECT_FALSE(resource->Adjust(first, second)) << first << ", " << second;
        resource->SetDestroying();
    }
}

// ---- the store over a game directory ----

class ModelStoreTest : public ProjectorFixture {
protected:
    // The factory and the texture formats are static state that an earlier test may have left set,
    // so both are reset before anything is created.
    void SetUp() override {
        ProjectorFixture::SetUp();
        RendererAbstractFactory::Reset();
        M3DTextureDX::ResetFormats();
        // Thread registration outlasts a single test, so it is done only while no application
        // thread is known.
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0) TheThreadLibrary().RegisterAppThread();
    }
    // Objects go in the reverse of the order in which they were made: the store before the
    // manager, both before the loader, and the projectors last. Resetting them here, and not
    // leaving it to the member destructors, puts all of it before the base TearDown; the static
    // settings are cleared in between.
    void TearDown() override {
        store.reset();
        manager.reset();
        loader.reset();
        projector3D.reset();
        projector2D.reset();
        M3DModelResource::SetCatalogueSource(nullptr);
        SetOfferedTextureFormats({});
        M3DTextureDX::ResetFormats();
        RendererAbstractFactory::Reset();
        ProjectorFixture::TearDown();
    }

    // The sample game's shapes in small: a fighter, a box and the 25 jets.
    void WritePack() {
        // No model uses ASS0101.bmp. Tests rely on that: it must stay on disk when a fighter is
        // drawn or its type is preloaded.
        AddSolidTexture(pack, 0, "ASS0101.bmp", 3, 0x808080, true);
        AddSolidTexture(pack, 0, "hull.bmp", 3, 0xC04020, false);
        AddSolidTexture(pack, 0, "glowa.bmp", 3, 0x2040FF, true);
        // The fighter has two fragments with different textures, so its skin gets two definitions:
        // 0 for the hull and 1 for the glow.
        FragmentData hull{"hull.bmp", {BlockData{}}};
        hull.blocks[0].mesh.Wedge(4, 1.5f, 0.5f);
        FragmentData glow{"glowa.bmp", {BlockData{}}};
        glow.blocks[0].mesh.Box(0, 0, -2.2f, 0.3f, 0.3f, 0.2f);
        AddSimpleModel(pack, 0, "FGT", {hull, glow});
        FragmentData box{"hull.bmp", {BlockData{}}};
        box.blocks[0].mesh.Box(0, 0, 0, 1, 1, 1);
        AddSimpleModel(pack, 0, "BOX", {box});
        for (const char* jet : M3DModelResource::JetModelNames)
            if (std::find(done.begin(), done.end(), jet) == done.end()) {
                // Names already packed are remembered, so a jet name that the table repeats is
                // added to the pack once.
                done.push_back(jet);
                FragmentData flame{"glowa.bmp", {BlockData{}}};
                flame.blocks[0].mesh.Wedge(1, 0.2f, 0.2f);
                AddSimpleModel(pack, 0, jet, {flame});
            }
    }

    // The pack is written out first because the loader reads from the game directory; resources
    // added to the pack after this call would not reach it. Tests therefore fill the pack, call
    // Start and only then create the manager and the store.
    void Start() {
        pack.Write(game.Path());
        LoaderSetup setup;
        setup.gameDirectory = game.Path().string();
        loader = std::make_unique<AsyncIO>(setup);
        projector2D = std::make_unique<Projector2DDX>(window.get(), false);
        projector3D = std::make_unique<Projector3DDX>(false);
    }

    void MakeStore() {
        // Type 1 is left without a model code on purpose, so that a gap between two valid types
        // can be tested. The source is set before the store is constructed, which is when the
        // types are needed.
        M3DModelResource::SetCatalogueSource([] {
            ModelCatalogue c;
            c.types.resize(3);
            c.types[0].modelCode = "FGT";
            c.types[2].modelCode = "BOX";
            return c;
        });
        // The manager is made before the store and reset after it, so it exists for the store's
        // whole life.
        manager = std::make_unique<M3DTextureManagerDX>();
        store = std::make_unique<M3DModelResource>(0);
    }

    TempDir game;
    ResourcePack pack{{"data/m0.rsc"}};
    std::vector<std::string> done;
    std::unique_ptr<AsyncIO> loader;
    std::unique_ptr<Projector2DDX> projector2D;
    std::unique_ptr<Projector3DDX> projector3D;
    std::unique_ptr<M3DTextureManagerDX> manager;
    std::unique_ptr<M3DModelResource> store;
};

TEST_F(ModelStoreTest, ModelsSkinsAndTexturesComeThroughTheLoader) {
    WritePack();
    Start();
    MakeStore();
    ASSERT_EQ(3u, store->GetTextureCount());
    // The pack holds "glowa.bmp"; finding it in capitals shows that the lookup ignores case.
    EXPECT_EQ(M3DTexture::FLAG_ADDITIVE, store->GetTexture("GLOWA.BMP")->GetFlags());
    EXPECT_EQ(0, store->GetTexture("hull.bmp")->GetFlags());
    EXPECT_EQ(nullptr, store->GetTexture("nothing.bmp"));
    EXPECT_EQ(-1, store->FindTexture("nothing.bmp"));

    M3DModel* fighter = store->GetModel("fgt", 0, 0);
    ASSERT_NE(nullptr, fighter);
    // A code and a type number lead to the same object, here even with 7 as the second argument,
    // so a model is not read twice.
    EXPECT_EQ(fighter, store->GetModel(0, 7, 0));
    // GetModel has finished the read by the time it returns; the fragments can be used at once,
    // without waiting for the loader.
    EXPECT_EQ(m3dmMemory, fighter->GetLocation());
    ASSERT_EQ(2u, fighter->GetFragmentCount());
    // With a store present the fragment's texture name resolves to an index in that store; read
    // without one, it stays -1.
    EXPECT_EQ(store->FindTexture("hull.bmp"), fighter->GetFragment(0)->GetTextureIndex());
    EXPECT_EQ(18u + 36u, store->GetVertexCount(0, 0, 0)); // the wedge and the box
    EXPECT_EQ(nullptr, store->GetModel("nocode", 0, 0));
    EXPECT_EQ(nullptr, store->GetModel(1, 0, 0)); // a type without a model

    M3DSkinRecord* skin = store->GetSkin(0, 0, 0);
    ASSERT_NE(nullptr, skin);
    ASSERT_EQ(2u, skin->GetDefinitionCount());
    EXPECT_EQ(store->FindTexture("glowa.bmp"), skin->GetDefinition(1)->GetCurrentTexture());
    EXPECT_EQ(nullptr, store->GetSkin(0, 0, 1));
    // The catalogue has three types, so 500 is far out of range and must give null, not a read
    // past the table.
    EXPECT_EQ(nullptr, store->GetSkin(500, 0, 0));

    for (uint32_t jet = 0; jet < M3DModelResource::NUMBER_OF_JET_TYPES; ++jet)
        EXPECT_NE(nullptr, store->GetAttachmentModel(jet)) << jet;
    // Jet types run from 0 to 24, so 25 is the first number past the end.
    EXPECT_EQ(nullptr, store->GetAttachmentModel(25u));
    EXPECT_EQ(store->GetAttachmentModel(19u), store->GetAttachmentModel("wfx12o"));

    // Drawing the model brings its textures to video memory.
    ASSERT_TRUE(projector3D->BeginScene());
    {
        // The render state lives in its own scope, so it ends before EndScene is called.
        M3DRenderState frame(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
        fighter->Draw();
    }
    ASSERT_TRUE(projector3D->EndScene());
    // Only textures the drawn fragments use are moved; ASS0101.bmp belongs to none of them and is
    // still on disk.
    EXPECT_EQ(m3dtVideoMemory, store->GetTexture("hull.bmp")->GetLocation(0));
    EXPECT_EQ(m3dtDisk, store->GetTexture("ASS0101.bmp")->GetLocation(0));
}

TEST_F(ModelStoreTest, ABrokenModelIsRefusedAndTheGameGoesOn) {
    AddSolidTexture(pack, 0, "ASS0101.bmp", 3, 0x808080, true);
    std::vector<uint8_t> bad = ModelBytes({OneTriangle("ASS0101.bmp")});
    // The fragment count starts at byte 8, low byte first, so the count of 1 becomes 0xFFFF, or
    // 65535.
    bad[8] = 0xFF, bad[9] = 0xFF; // a fragment count far beyond the bytes
    pack.Add(0, DM_FILE_RES, "BAD.dm", DetailModelBytes({"BAD.mod"}, {3}));
    pack.Add(0, MODEL_RES, "BAD.mod", bad);
    std::vector<uint8_t> dm = DetailModelBytes({"X.mod"}, {3});
    // Byte 4 holds the level count; the file names only one level but now claims 255.
    dm[4] = 0xFF; // 255 levels
    pack.Add(0, DM_FILE_RES, "LEVELS.dm", dm);
    Start();
    manager = std::make_unique<M3DTextureManagerDX>();
    store = std::make_unique<M3DModelResource>();
    M3DDM levels;
    levels.SetName("LEVELS");
    // A detail model refused at Init has no levels, and asking it for one gives null.
    EXPECT_FALSE(levels.Init());
    EXPECT_EQ(0u, levels.GetLevelCount());
    EXPECT_EQ(nullptr, levels.GetModel(0));
    M3DDM broken;
    broken.SetName("BAD");
    // The detail file itself is sound, so Init succeeds; the damage is in the model file and shows
    // only once that is loaded.
    ASSERT_TRUE(broken.Init());
    M3DModel* m = broken.GetModel(0);
    ASSERT_NE(nullptr, m);
    // The model object stays valid after the failed load and simply has no fragments, so callers
    // holding the pointer can go on.
    m->LoadNow();
    EXPECT_TRUE(m->WasRefused());
    EXPECT_EQ(0u, m->GetFragmentCount());
}

TEST_F(ModelStoreTest, TheTextureLevelSettingIsClampedAndATinyBudgetFallsBackToDetailOne) {
    // The setting has to be in place before a manager is constructed, since the detail is read
    // from it there; 9 is brought down to 3, the coarsest detail.
    settings->SetInt(SETTING_TextureLevel, 9);
    WritePack();
    Start();
    {
        // The scope ends this manager before the next one is made, as the texture detail is static
        // and shared between them.
        M3DTextureManagerDX clamped;
        EXPECT_EQ(3, M3DTextureManager::GetTextureDetail());
    }
    settings->SetInt(SETTING_TextureLevel, 0);
    M3DTextureManagerDX full;
    // The default budget holds every sweep: fifteen alpha slots of 4 pixels.
    EXPECT_EQ(0, M3DTextureManager::GetTextureDetail());
    // The counts are per sweep times fifteen sweeps: one alpha slot of class 6 in each gives 15,
    // and two plain slots of class 0 in each give 30.
    EXPECT_EQ(15u, full.GetSlotCount(6, true));
    EXPECT_EQ(30u, full.GetSlotCount(0, false));
    full.Deallocate();
    EXPECT_EQ(0u, full.GetSlotCount(0, false));
}

TEST_F(ModelStoreTest, LevelsMoveToVideoMemoryAndTheOldestSlotIsTakenBack) {
    for (int i = 0; i < 40; ++i) AddSolidTexture(pack, 0, "t" + std::to_string(i) + ".bmp", 3, 0x10101u * i, i % 2);
    Start();
    manager = std::make_unique<M3DTextureManagerDX>();
    store = std::make_unique<M3DModelResource>();
    // Textures of size class 3 at level 0 take 32-pixel slots: 4 a sweep, 60 in all.
    std::vector<std::unique_ptr<M3DTexture>> textures;
    // Each texture has four levels stored one after another, so texture i starts at resource 4 *
    // i. All are created with false, so they compete for the plain slots and leave the alpha slots
    // alone.
    for (int i = 0; i < 40; ++i) textures.emplace_back(RendererAbstractFactory::CreateTexture(uint32_t(4 * i), false));
    const size_t slots = manager->GetSlotCount(3, false);
    ASSERT_EQ(60u, slots);
    M3DTexture& first = *textures[0];
    EXPECT_EQ(m3dtDisk, first.GetLocation(0));
    // LoadFromDisk only queues the read; the level is requested, not yet present.
    first.LoadFromDisk(0);
    EXPECT_EQ(m3dtRequested, first.GetLocation(0));
    M3DRenderState state(0);
    ASSERT_TRUE(projector3D->BeginScene());
    // Apply needs the level now, so it completes the outstanding read and moves the level to video
    // memory before it returns.
    first.Apply(0);
    EXPECT_EQ(m3dtVideoMemory, first.GetLocation(0));
    // Level 1 of every texture (16-pixel slots, 2 a sweep: 30) and level 2 (8 pixels: 30).
    manager->ResetStatistics();
    // Forty textures go in turn through 30 slots. By the time one comes round again it has lost
    // its slot, so all 80 calls need a new one: the first 30 find free slots and the other 50 take
    // back the oldest. At the end textures 10 to 39 are resident, and texture 0 is not.
    for (int round = 0; round < 2; ++round)
        for (auto& t : textures) t->Apply(1);
    EXPECT_EQ(80u - 30u, manager->GetSwapCount(4));
    EXPECT_EQ(m3dtSystemMemory, textures[0]->GetLocation(1)); // taken back
    EXPECT_EQ(m3dtVideoMemory, textures[39]->GetLocation(1));
    EXPECT_EQ(0u, manager->GetAlphaSwapCount(4));
    ASSERT_TRUE(projector3D->EndScene());
    // Deallocating sends resident levels back to system memory.
    manager->Deallocate();
    EXPECT_EQ(m3dtSystemMemory, first.GetLocation(0));
    EXPECT_EQ(nullptr, manager->GetSlot(3, 0));
    textures.clear();
}

TEST_F(ModelStoreTest, AnAnimatedTypeBringsItsWholeLevelAndChunksHaveTheirSkins) {
    WritePack();
    for (const char* name : {"ANI0", "ANI1", "ANI2", "CHK"}) {
        FragmentData part{"hull.bmp", {BlockData{}}};
        part.blocks[0].mesh.Box(0, 0, 0, 1, 1, 1);
        AddSimpleModel(pack, 0, name, {part});
    }
    Start();
    M3DModelResource::SetCatalogueSource([] {
        ModelCatalogue c;
        c.types.resize(2);
        // The fighter has one cell and supplies chunk 1. Chunk 0 is named only by the animated
        // type below, so it must come out as null.
        c.types[0] = {"FGT", 1, {{1, "CHK"}}};
        c.types[1] = {"ANI", 3, {{0, "FGT"}}}; // an animated type has no chunks
        // Chunk numbers run from 0 to 2; number 2 exists but has no model, while 99 is out of
        // range, and both must give null.
        c.fallApartModels = 3;
        return c;
    });
    manager = std::make_unique<M3DTextureManagerDX>();
    store = std::make_unique<M3DModelResource>(0);
    // "<code>0" for the type, "<code><k>" for its cells.
    M3DDM* animated = store->GetDetailModel(1);
    ASSERT_EQ(3, animated->GetAnimationCellCount());
    EXPECT_EQ("ANI0", animated->GetName());
    EXPECT_EQ("ANI2", animated->GetAnimationCell(2)->GetName());
    EXPECT_EQ(nullptr, store->GetModel("ani", 0, 0)); // animated types are not found by code
    M3DModel* cell = store->GetModel(1, 0, 2);
    ASSERT_NE(nullptr, cell);
    EXPECT_EQ(m3dmMemory, cell->GetLocation());
    // Asking for cell 2 has also queued the reads of cells 0 and 1 at that level, so the animation
    // does not stall at its first change of cell.
    EXPECT_TRUE(animated->GetModel(0)->IsReadRequested());
    EXPECT_TRUE(animated->GetAnimationCell(1)->GetModel(0)->IsReadRequested());

    EXPECT_EQ(nullptr, store->GetFallApartModel(0, 0));
    M3DModel* chunk = store->GetFallApartModel(1, 0);
    ASSERT_NE(nullptr, chunk);
    EXPECT_EQ("CHK.mod", chunk->GetName());
    ASSERT_NE(nullptr, store->GetFallApartSkin(1, 0, 0));
    // The chunk model has one fragment, hence one definition; 4 as the second argument still finds
    // the skin.
    EXPECT_EQ(1u, store->GetFallApartSkin(1, 4, 0)->GetDefinitionCount());
    EXPECT_EQ(nullptr, store->GetFallApartSkin(1, 0, 1));
    EXPECT_EQ(nullptr, store->GetFallApartSkin(2, 0, 0));
    EXPECT_EQ(nullptr, store->GetFallApartSkin(99, 0, 0));
}

TEST_F(ModelStoreTest, PreloadingQueuesTheReadsOfTheTypesTheTableNames) {
    WritePack();
    Start();
    MakeStore();
    // Being static, the table keeps its contents if the test runs again in the same process, which
    // is why the entry set below is put back to 0 after use.
    static uint8_t table[M3DModelResource::NUMBER_OF_EXACT_TYPES][M3DModelResource::PRELOAD_SUBTYPES] = {};
    store->PreloadTypes(table);
    // A table of zeros must queue nothing, neither models nor textures.
    EXPECT_FALSE(store->GetDetailModel(0)->GetModel(0)->IsReadRequested());
    for (uint32_t i = 0; i < store->GetTextureCount(); ++i)
        EXPECT_EQ(m3dtDisk, store->GetTextureByIndex(i)->GetLocation(0));

    table[0][0] = 1;
    store->PreloadTypes(table);
    table[0][0] = 0;
    EXPECT_TRUE(store->GetDetailModel(0)->GetModel(0)->IsReadRequested());
    // Type 2 shares hull.bmp with type 0 but was not named in the table, so its model is left
    // alone.
    EXPECT_FALSE(store->GetDetailModel(2)->GetModel(0)->IsReadRequested());
    // The checks ask only for "not on disk", because the loader thread may or may not have
    // finished a read by now; an exact state would make the test depend on timing.
    for (const char* name : {"hull.bmp", "glowa.bmp"})
        for (uint32_t level = 0; level < 4; ++level)
            EXPECT_NE(m3dtDisk, store->GetTexture(name)->GetLocation(level)) << name << " " << level;
    EXPECT_EQ(m3dtDisk, store->GetTexture("ASS0101.bmp")->GetLocation(0)); // in no skin of the type

    store->PreloadAllTextures();
    store->PreloadAllTextures(); // levels asked for already are not asked for again
    for (uint32_t level = 0; level < 4; ++level)
        EXPECT_NE(m3dtDisk, store->GetTexture("ASS0101.bmp")->GetLocation(level));
}

TEST_F(ModelStoreTest, TheSceneLightingIsAWhitePointLightAndAHalfAmbientMaterial) {
    // No resources are packed here; Start is called for the loader and the projectors.
    Start();
    SceneLighting lighting;
    EXPECT_EQ(M3DLight::POINT, lighting.GetLight()->GetType());
    EXPECT_EQ(1.0f, lighting.GetLight()->GetColor().g);
    EXPECT_EQ(1.0f, lighting.GetLight()->GetDirection().z);
    EXPECT_EQ(0.5f, lighting.GetMaterial()->GetAmbient().r);
    EXPECT_EQ(1.0f, lighting.GetMaterial()->GetAmbient().a);
    EXPECT_EQ(1.0f, lighting.GetMaterial()->GetDiffuse().b);
    EXPECT_EQ(0.0f, lighting.GetMaterial()->GetSpecular().r);
    EXPECT_EQ(1.0f, lighting.GetMaterial()->GetPower());
}

TEST_F(ModelStoreTest, AddingASkinToAListKeepsTheListInsideItsDirectory) {
    WritePack();
    Start();
    MakeStore();
    TempDir tools;
    const std::string out = tools.Path().string();
    M3DModel model;
    model.SetFileName("NEW.mod");
    // Without a detail model the list is named after the model itself and is created if it does
    // not exist.
    ASSERT_TRUE(model.AddToSkinList(nullptr, 0, out));
    std::vector<std::string> names;
    // Gives the file's size as the parser's limit. The parser replaces what names held before, so
    // one vector serves both reads.
    auto readList = [&](const char* file) {
        const std::string path = out + "/" + file;
        ifpstream is(path.c_str());
        return M3DSkinListRead::ParseList(is, unsigned(std::filesystem::file_size(path)), names);
    };
    ASSERT_TRUE(readList("NEW.mod.skl"));
    EXPECT_EQ(std::vector<std::string>{"NEW.mod.skb"}, names);

    // With a detail model: the list of its model at the level gains the skin once.
    WriteBytes(out + "/FGT.mod.skl", SkinListBytes({"FGT.mod.skb"}));
    ASSERT_TRUE(model.AddToSkinList("FGT", 0, out));
    // The second call succeeds but adds nothing, so repeating the operation does not give the list
    // a duplicate.
    ASSERT_TRUE(model.AddToSkinList("FGT", 0, out));
    ASSERT_TRUE(readList("FGT.mod.skl"));
    EXPECT_EQ((std::vector<std::string>{"FGT.mod.skb", "NEW.mod.skb"}), names);
    EXPECT_FALSE(model.AddToSkinList("FGT", 3, out)); // no such level

    model.SetFileName("../NEW.mod");
    EXPECT_FALSE(model.AddToSkinList(nullptr, 0, out));
    // The check looks in the parent directory, where "../NEW.mod" would have put the list.
    EXPECT_FALSE(std::filesystem::exists(tools.Path().parent_path() / "NEW.mod.skl"));
}

TEST(TextureNamesTest, TheLevelOneNameChangesTheCharacterBeforeTheExtension) {
    for (const auto& [name, levelOne] : std::vector<std::pair<std::string, std::string>>{
             {"hull0.bmp", "hull1.bmp"}, {"a.bmp", "1.bmp"}, {".bmp", ".bmp"}, {"", ""}}) {
        std::string s = name;
        // The name is changed in place. "hull0.bmp" becomes "hull1.bmp"; with nothing before the
        // extension there is no character to change, and the name stays as it is.
        LevelOneFileName(s);
        EXPECT_EQ(levelOne, s) << name;
    }
}

TEST(ChunkNamesTest, CodesAndUnderscoresAreFoundWithoutReadingPastTheText) {
    // The underscores are at 2 and 5, so the answer is 5; 65535 means that there is no second one.
    EXPECT_EQ(5u, FindSecondUnderscore("ab_cd_ef"));
    EXPECT_EQ(65535u, FindSecondUnderscore("ab_cdef"));
    EXPECT_EQ(65535u, FindSecondUnderscore(""));

    // Each step expects an underscore at index, copies the three characters after it and moves
    // index by four: 0, 4, 8. At 8 only "x" follows, so the call answers false; 10 is the end of
    // the text and is refused as well.
    const char* list = "_ab1_cd2_x";
    uint32_t index = 0;
    // The code has no terminating zero, so every use must give its length of 3.
    char code[3];
    ASSERT_TRUE(NextChunkCode(list, index, code));
    EXPECT_EQ("ab1", std::string(code, 3));
    ASSERT_TRUE(NextChunkCode(list, index, code));
    EXPECT_EQ("cd2", std::string(code, 3));
    EXPECT_EQ(8u, index);
    EXPECT_FALSE(NextChunkCode(list, index, code)); // "_x": cut short
    index = 10;
    EXPECT_FALSE(NextChunkCode(list, index, code));
    // Index 1 is on a letter. A caller that loses the four-character rhythm gets an assertion, not
    // a wrong code.
    index = 1;
    EXPECT_ASSERTION(NextChunkCode(list, index, code), "list[index] == '_'");

    ChunkNameList names;
    names.Add("cap010");
    names.Add("cap011");
    std::ostringstream os;
    names.Print(os);
    EXPECT_EQ("TotalChunks: 2\ncap010\ncap011\n", os.str());
}

} // namespace

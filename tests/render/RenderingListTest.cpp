// Rendering lists and their items: texture grouping, chaining of components
// that share a fragment and skin, per-block culling, blended ordering by
// depth, and the lights of a pass.
#include <gtest/gtest.h>

#include <memory>

#include "render/model/M3DAbstractMesh.h"
#include "render/model/M3DModelResource.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCameraDX.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderingList.h"
#include "render/scene/RenderListItems.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/RecordingDevice3D.h"
#include "tests/render/RecordingDeviceFixture.h"
#include "tests/render/SceneBuilder.h"

namespace {

// Counts its applications; binds nothing.
class CountingTexture : public M3DTexture {
public:
    // The flags decide which list a texture's components go to: with FLAG_ALPHA the blended list,
    // without it the opaque one.
    explicit CountingTexture(uint8_t textureFlags = 0) { flags = textureFlags; }
    bool Apply(uint32_t) override { return ++applied > 0; }
    int applied = 0;
};

// Builds small scenes under one ship and reads the resulting lists directly. Add's z doubles as
// the expected depth, and MakeModel's texture number selects the opaque (0) or blended (1)
// texture.
class RenderingListTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        resource = std::make_unique<M3DModelResource>();
        // The order of these two calls sets the texture numbers: opaque is 0 and blended is 1.
        resource->AddTexture(opaque = new CountingTexture);
        resource->AddTexture(blended = new CountingTexture(M3DTexture::FLAG_ALPHA));
        ship = new M3DShip;
        scene.AddChild(ship);
        AimCamera(camera, 0, 1, 0.75f, 1, 1000);
    }
    // The teardown runs from user to used: the list refers to components and fragments, components
    // to models, and models to textures by number. The base fixture then removes the projectors,
    // so all of this has to be gone first.
    void TearDown() override {
        list.Clear();
        scene.DeleteChildren();
        models.clear();
        resource.reset();
        RecordingDeviceFixture::TearDown();
    }

    // A model of `fragments` one-block fragments with mesh-less blocks; each
    // block's sphere (radius 1 at the model's origin, or `blockSphere`) is culled.
    M3DModel* MakeModel(uint32_t texture, int fragments = 1, BoundingSphere blockSphere = {{0, 0, 0}, 1}) {
        auto* model = new M3DModel;
        for (int f = 0; f < fragments; ++f) {
            auto* fragment = new M3DTexturedFragment(texture);
            auto* block = new M3DMaterialBlock(new M3DMaterial, new M3DAbstractMesh, 0);
            block->SetSphere(blockSphere);
            fragment->AddBlock(block);
            model->AddFragment(fragment);
        }
        // The fixture owns the model because several components can share it; it outlives them
        // until the teardown clears the models.
        models.emplace_back(model);
        return model;
    }
    M3DRenderableComponent* Add(M3DModel* model, double z, float radius = 1, uint32_t skin = 0, double x = 0) {
        M3DRenderableComponent* c = Component(model, Placed(x, 0, z), radius, skin);
        // The component goes under the current ship, so after the scene's children are deleted a
        // new ship has to be stored before the next Add.
        ship->AddChild(c);
        return c;
    }
    // The spheres are updated before the list is built, so components added, moved or resized
    // since the last build are culled by their present bounds. Tests that build twice clear the
    // list in between.
    void Build(int pass = 0) {
        M3DMatrixStack stack(16);
        stack.Push(QevDoubleMatrix());
        scene.UpdateSphere(0, stack);
        list.Build(scene, camera, pass);
    }
    // Counts an entry and its following siblings, not their children; a null list counts as 0.
    static int Count(const M3DListObject* o) {
        int n = 0;
        for (; o; o = o->GetNext()) ++n;
        return n;
    }

    std::unique_ptr<M3DModelResource> resource;
    CountingTexture* opaque = nullptr;
    CountingTexture* blended = nullptr;
    std::vector<std::unique_ptr<M3DModel>> models;
    M3DGroup scene;
    M3DShip* ship = nullptr;
    M3DCamera camera;
    M3DRenderingList list;
};

TEST_F(RenderingListTest, ComponentsSharingAFragmentAndSkinChainUnderOneItem) {
    M3DModel* model = MakeModel(0);
    Add(model, 20, 1, 3);
    Add(model, 30, 1, 3);
    Add(model, 40, 1, 4);
    Build();
    // Stops here on an empty list, as the lines below follow its pointers.
    ASSERT_NE(nullptr, list.GetOpaqueList());
    EXPECT_EQ(1, Count(list.GetOpaqueList())); // one texture, applied once
    const M3DListObject* items = list.GetOpaqueList()->GetFirstChild();
    EXPECT_EQ(2, Count(items)); // skins 4 and 3
    // The first skin-3 component is represented by the item itself, so only the second appears as
    // a child. The skin-4 item stands in front although it was added last.
    EXPECT_EQ(1, Count(items->GetNext()->GetFirstChild())); // the second skin-3 component
    list.RenderScene(camera, 0);
    EXPECT_EQ(1, opaque->applied);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(nullptr, model->GetFragment(0)->GetItem(0, 3)); // the tables start empty again
    EXPECT_EQ(nullptr, opaque->GetUsedTexture(0, 0));
}

TEST_F(RenderingListTest, BlocksAreCulledOnlyForModelsOfTenFragmentsOrMore) {
    // Every block's sphere lies far to the side of the view.
    const BoundingSphere aside({500, 0, 0}, 1);
    // The component's radius of 600 around (0, 0, 50) reaches into the view and takes in the
    // blocks at x 500. The component therefore passes its own test, and only the per-block test
    // can drop anything.
    Add(MakeModel(0, 10, aside), 50, 600);
    Build();
    // The texture's entry is still in the list with no items under it, so the list pointer isn't
    // null here.
    EXPECT_EQ(0, Count(list.GetOpaqueList()->GetFirstChild()));
    list.Clear();
    scene.DeleteChildren();
    // Deleting the scene's children took the old ship with it, and Add would otherwise use a stale
    // pointer.
    ship = new M3DShip;
    scene.AddChild(ship);
    Add(MakeModel(0, 9, aside), 50, 600);
    Build();
    // With nine fragments the blocks just as far outside the view are all kept, which puts the
    // threshold exactly between 9 and 10.
    EXPECT_EQ(9, Count(list.GetOpaqueList()->GetFirstChild()));
}

// Unlike opaque components, those sharing a blended fragment and skin get separate entries,
// because each needs its own place in the depth order. The depths go in unsorted as 5, 3, 1.5, 4.
TEST_F(RenderingListTest, BlendedEntriesRunFarthestFirst) {
    M3DModel* model = MakeModel(1);
    for (double z : {5.0, 3.0, 1.5, 4.0}) Add(model, z, 0.1f);
    Build();
    std::vector<float> depths;
    for (const M3DListObject* o = list.GetBlendedList(); o; o = o->GetNext())
        depths.push_back(static_cast<const UsedTexture*>(o)->GetDepth());
    EXPECT_EQ((std::vector<float>{5, 4, 3, 1.5f}), depths);
    list.Clear();
    // Depth 2 belongs between 3 and 1.5, so this covers an insertion inside the list and not just
    // at its ends.
    Add(model, 2, 0.1f);
    Build();
    depths.clear();
    for (const M3DListObject* o = list.GetBlendedList(); o; o = o->GetNext())
        depths.push_back(static_cast<const UsedTexture*>(o)->GetDepth());
    EXPECT_EQ((std::vector<float>{5, 4, 3, 2, 1.5f}), depths);
    // Four steps from the head reach the fifth and last entry, so the head's record of the tail
    // must still be right after the insertions.
    EXPECT_EQ(list.GetBlendedList()->GetLast(), list.GetBlendedList()->GetNext()->GetNext()->GetNext()->GetNext());
}

TEST_F(RenderingListTest, SmallBlendedThingsCrossingTheNearPlaneDrawNothing) {
    M3DModel* model = MakeModel(1);
    // At depth 1.5 a radius of 2.4 spans -0.9 to 3.9 and so crosses the near plane. The second
    // component, at 50, spans 47.5 to 52.5 and stays clear of it.
    M3DRenderableComponent* small = Add(model, 1.5, 2.4f);
    Add(model, 50, 2.5f, 0, 0);
    Build();
    EXPECT_FALSE(small->InDepthRange());
    int drawing = 0;
    for (const M3DListObject* o = list.GetBlendedList(); o; o = o->GetNext())
        drawing += static_cast<const ComponentItem*>(o->GetFirstChild())->HasBlocks();
    // HasBlocks adds 1 or 0 per entry, so this counts the entries that would draw something, not
    // the length of the list.
    EXPECT_EQ(1, drawing);
    // Radius 2.5 is no longer small: it draws although it crosses the near plane.
    list.Clear();
    // The new radius takes effect through the sphere update in Build. The limit is exclusive: 2.4
    // counts as small, 2.5 doesn't.
    small->SetBoundingRadius(2.5f);
    Build();
    drawing = 0;
    for (const M3DListObject* o = list.GetBlendedList(); o; o = o->GetNext())
        drawing += static_cast<const ComponentItem*>(o->GetFirstChild())->HasBlocks();
    EXPECT_EQ(2, drawing);
}

TEST_F(RenderingListTest, AnEmptyListOnlyActivatesTheCamera) {
    Build();
    EXPECT_TRUE(list.IsEmpty());
    // Calls made while building are dropped, so what remains comes from RenderScene alone. The
    // fixture's camera is a plain M3DCamera and not the device's M3DCameraDX, and no device call
    // is expected.
    install->last->calls.clear();
    EXPECT_TRUE(list.RenderScene(camera, 0));
    EXPECT_TRUE(install->last->calls.empty());
}

TEST_F(RenderingListTest, EachBuildSwitchesOnOnlyItsOwnPassesLights) {
    M3DRenderableComponent* lit = Add(MakeModel(0), 20);
    M3DLight* light = RendererAbstractFactory::CreateLight();
    light->SetType(M3DLight::DIRECTIONAL);
    lit->SetLight(light);
    Build();
    EXPECT_EQ(1, list.GetLightCount());
    list.Clear();
    // Hiding the component takes its light out of the next build, though the light is still
    // attached to it.
    lit->Hide();
    Build();
    EXPECT_EQ(0, list.GetLightCount());
}

// A skin too large for the table is tolerated: the lookup gives null and drawing still works, only
// without chaining. A list number out of range is a programming error and asserts.
TEST_F(RenderingListTest, SkinsOutsideTheItemTableHaveNoEntry) {
    M3DModel* model = MakeModel(0);
    M3DTexturedFragment* fragment = model->GetFragment(0);
    Add(model, 20, 1, 200);
    Add(model, 30, 1, 200);
    Build();
    EXPECT_EQ(nullptr, fragment->GetItem(0, 200));
    EXPECT_EQ(2, Count(list.GetOpaqueList()->GetFirstChild())); // not chained: each stands alone
    list.Clear();
    EXPECT_ASSERTION(fragment->GetItem(6, 0), "list >= 0 && list < LISTS");
}

TEST_F(RenderingListTest, AUsedTextureWithNothingToDrawIsNotApplied) {
    // Made directly, with no items under it. Rendering must still succeed, but without the cost of
    // applying a texture nothing uses.
    UsedTexture empty(0, 0);
    EXPECT_TRUE(empty.Render(camera));
    EXPECT_EQ(0, opaque->applied);
}

TEST_F(RenderingListTest, TheFactoryMakesDeviceCamerasLightsMeshesAndMaterials) {
    std::unique_ptr<M3DCamera> c(RendererAbstractFactory::CreateCamera());
    std::unique_ptr<M3DLight> l(RendererAbstractFactory::CreateLight());
    std::unique_ptr<M3DAbstractMesh> m(RendererAbstractFactory::CreateMesh());
    std::unique_ptr<M3DMaterial> mat(RendererAbstractFactory::CreateMaterial());
    // The casts check the concrete device classes, since the factory returns base pointers.
    EXPECT_NE(nullptr, dynamic_cast<M3DCameraDX*>(c.get()));
    EXPECT_NE(nullptr, dynamic_cast<M3DLightDX*>(l.get()));
    EXPECT_NE(nullptr, dynamic_cast<M3DMeshDX*>(m.get()));
    EXPECT_NE(nullptr, dynamic_cast<M3DMaterialDX*>(mat.get()));
    // The objects made above stay alive in their pointers; only the creators called after this
    // point meet the changed setting, and each asserts on its own result.
    RendererAbstractFactory::Reset();
    settings->SetString(SETTING_Renderer, "");
    EXPECT_ASSERTION(RendererAbstractFactory::CreateCamera(), "c");
    EXPECT_ASSERTION(RendererAbstractFactory::CreateLight(), "l");
    EXPECT_ASSERTION(RendererAbstractFactory::CreateMesh(), "m");
    EXPECT_ASSERTION(RendererAbstractFactory::CreateMaterial(), "m");
}

} // namespace

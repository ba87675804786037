// The scene classes on the 3D projector with the recording device: the
// render-state stack, materials, meshes, lights and the device camera.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "foundation/FpStream.h"
#include "foundation/Trace.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DMeshDX.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCameraDX.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/RecordingDevice3D.h"
#include "tests/render/RecordingDeviceFixture.h"

// Runs the scene classes against a device that records each call as text, so the tests can compare
// exact call sequences as well as the resulting state. The fixture drops the calls made during
// set-up, and many tests clear the list again just before the step they examine. Render-state
// scopes share one static stack, and the mesh counters are static too, so tests close their scopes
// and zero the counters before counting. Meshes are written to a file and loaded back, which takes
// them through the real loading path.
class DeviceSceneTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        device->calls.clear();
    }

    // A mesh of `triangles` separate triangles, written to a stream and loaded.
    std::unique_ptr<M3DMeshDX> Mesh(uint32_t vertices, uint32_t indices) {
        const std::string path = Path("mesh.bin");
        {
            // The inner block closes the file before it is read back. The layout is the vertex
            // count, the raw vertices, the index count and then 16-bit indices.
            ofpstream os(path.c_str());
            os << vertices;
            const plat::NormalVertex v{0, 0, 0, 0, 0, -1, 0, 0};
            for (uint32_t i = 0; i < vertices; ++i) os.write(reinterpret_cast<const char*>(&v), sizeof v);
            os << indices;
            // Indices wrap round the vertices: 36 indices over 30 vertices end with 0 to 5 again.
            // With any indices, the vertex count must not be zero.
            for (uint32_t i = 0; i < indices; ++i) os << uint16_t(i % vertices);
        }
        auto mesh = std::make_unique<M3DMeshDX>();
        ifpstream is(path.c_str());
        EXPECT_TRUE(mesh->Load(is));
        return mesh;
    }
};

namespace {

TEST_F(DeviceSceneTest, NestedScopesChangeOnlyTheBitsThatDiffer) {
    {
        M3DRenderState outer(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
        EXPECT_EQ(10u, device->calls.size()); // every bit of the first word
        device->calls.clear();
        {
            M3DRenderState inner(RS_EN_Z_BUFFER | RS_EN_ALPHA_BLENDING | RS_EN_ADDITIVE_BLENDING);
            // The depth test is on in both words and costs no call. Additive blending comes after
            // alpha blending and replaces its 5 and 6 factors with 2 and 2, so this order decides
            // the final blend; both switch depth writes off.
            EXPECT_EQ((std::vector<std::string>{"SetRenderState(AlphaBlendEnable,1)", "SetRenderState(SrcBlend,5)",
                                                "SetRenderState(DestBlend,6)", "SetRenderState(ZWriteEnable,0)",
                                                "SetRenderState(SrcBlend,2)", "SetRenderState(DestBlend,2)",
                                                "SetRenderState(ZWriteEnable,0)"}),
                      device->calls);
            device->calls.clear();
            // The first argument gives the new values, the second the bits to touch. WRAP_V is in
            // the mask but already clear, so only WRAP_U reaches the device.
            M3DRenderState::ModifyTop(RS_EN_WRAP_U, RS_EN_WRAP_U | RS_EN_WRAP_V);
            EXPECT_EQ((std::vector<std::string>{"SetRenderState(WrapU,1)"}), device->calls);
            EXPECT_EQ(unsigned(RS_EN_Z_BUFFER | RS_EN_ALPHA_BLENDING | RS_EN_ADDITIVE_BLENDING | RS_EN_WRAP_U),
                      M3DRenderState::Top());
            device->calls.clear();
        }
        // Closing the inner scope compares its modified top word with the outer one, so the WRAP_U
        // added by ModifyTop is undone too.
        EXPECT_EQ((std::vector<std::string>{"SetRenderState(AlphaBlendEnable,0)", "SetRenderState(SrcBlend,5)",
                                            "SetRenderState(DestBlend,6)", "SetRenderState(ZWriteEnable,1)",
                                            "SetRenderState(WrapU,0)"}),
                  device->calls);
    }
    EXPECT_FALSE(M3DRenderState::Exists());
    EXPECT_EQ(-1, M3DRenderState::GetStackSize());
}

TEST_F(DeviceSceneTest, TheStackGrowsPastItsFirst128Words) {
    {
        std::vector<std::unique_ptr<M3DRenderState>> scopes;
        for (int i = 0; i < 129; ++i) scopes.push_back(std::make_unique<M3DRenderState>(RS_EN_Z_BUFFER));
        // This is the capacity, not the depth: the 129th push no longer fits in 128 words.
        EXPECT_EQ(256, M3DRenderState::GetStackSize());
        EXPECT_GE(M3DRenderState::GetHighWater(), 128);
        while (!scopes.empty()) scopes.pop_back();
    }
    EXPECT_FALSE(M3DRenderState::Exists());
}

// The stack empties once a frame; its depth is traced when it is new, not
// every frame.
TEST_F(DeviceSceneTest, TheStackDepthIsTracedOnlyWhenItRises) {
    // Counts only what follows the last mark, because the trace still holds lines from earlier
    // work.
    const auto linesSinceMark = [] {
        const std::string trace = RecentDebugTrace();
        size_t at = trace.rfind("test: mark\n"), count = 0;
        while ((at = trace.find("Render stack levels", at + 1)) != std::string::npos) count += 1;
        return count;
    };
    {
        // Whatever the earlier tests left is named now, at least two deep.
        M3DRenderState settle(0);
        M3DRenderState settleInner(0);
    }
    DebugTrace("test: mark\n");
    // Two levels deep is no new record after the settling scopes, so these three frames must add
    // no line.
    for (int frame = 0; frame < 3; ++frame) {
        M3DRenderState outer(0);
        M3DRenderState inner(0);
    }
    // The mark outlives the stack, so the depth is taken from it instead of being fixed. Two more
    // exceeds it even if levels are counted from zero: a mark of 1 gives 3 scopes.
    const int deeper = M3DRenderState::GetHighWater() + 2;
    EXPECT_EQ(0u, linesSinceMark());
    {
        std::vector<std::unique_ptr<M3DRenderState>> scopes;
        for (int i = 0; i < deeper; ++i) scopes.push_back(std::make_unique<M3DRenderState>(0));
        while (!scopes.empty()) scopes.pop_back();
    }
    // One line for the whole climb, even though several pushes in it may each have set a new
    // record.
    EXPECT_EQ(1u, linesSinceMark());
    { M3DRenderState again(0); }
    EXPECT_EQ(1u, linesSinceMark());
}

TEST_F(DeviceSceneTest, BlendingWithDepthWritesIsReportedOnLeavingIt) {
    auto bad = std::make_unique<M3DRenderState>(RS_EN_Z_BUFFER);
    // ModifyTop accepts the forbidden pair without complaint; the check comes when another scope
    // is opened on top.
    M3DRenderState::ModifyTop(RS_EN_ALPHA_BLENDING | RS_EN_Z_BUFFER_WRITE, RS_EN_ALPHA_BLENDING | RS_EN_Z_BUFFER_WRITE);
    EXPECT_ASSERTION(M3DRenderState inner(0), "(((stateFlags & RS_EN_ALPHA_BLENDING) == 0) && ((stateFlags & "
                                              "RS_EN_ADDITIVE_BLENDING) == 0))|| ((stateFlags & RS_EN_Z_BUFFER_WRITE) == 0)");
    // The refused scope pushed nothing; the outermost scope closes without changing the device.
    bad.reset();
    EXPECT_FALSE(M3DRenderState::Exists());
}

TEST_F(DeviceSceneTest, DeviceStatesReadBackAsAStateWord) {
    M3DRenderState scope(RS_EN_Z_BUFFER | RS_EN_ALPHA_BLENDING | RS_EN_WRAP_V | RS_NO_TEXTURES);
    EXPECT_EQ(unsigned(RS_EN_Z_BUFFER | RS_EN_ALPHA_BLENDING | RS_EN_WRAP_V | RS_NO_TEXTURES),
              M3DRenderState::ReadDeviceState());
    // This goes straight to the device and leaves the stack's top word stale, until SyncWithDevice
    // takes over what the device reports.
    projector3D->EnableZWrite(); // blending with depth writes on reads as neither blend
    EXPECT_EQ(unsigned(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE | RS_EN_WRAP_V | RS_NO_TEXTURES),
              M3DRenderState::ReadDeviceState());
    M3DRenderState::SyncWithDevice();
    EXPECT_EQ(M3DRenderState::ReadDeviceState(), M3DRenderState::Top());
}

TEST_F(DeviceSceneTest, MaterialsSetTheSharedDeviceMaterialAndTheWrapBits) {
    M3DRenderState scope(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE | RS_EN_WRAP_V);
    std::unique_ptr<M3DMaterial> m(RendererAbstractFactory::CreateMaterial());
    m->SetDiffuse({1, 0, 0, 1});
    m->SetFlags(M3DMaterial::FLAG_WRAP_U);
    device->calls.clear();
    // Applying a material replaces both wrap bits in the top word: WRAP_U comes on, the scope's
    // WRAP_V goes off and the depth bits stay. It therefore needs an open scope.
    EXPECT_TRUE(m->Apply());
    EXPECT_EQ(1.0f, projector3D->GetMaterial()->Values().diffuse.r);
    EXPECT_EQ(unsigned(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE | RS_EN_WRAP_U), M3DRenderState::Top());
    m->SetFlags(0);
    m->Apply();
    EXPECT_EQ(unsigned(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE), M3DRenderState::Top());
}

TEST_F(DeviceSceneTest, MeshesDrawThroughAlternatingBuffersAndCount) {
    auto mesh = Mesh(30, 36);
    EXPECT_EQ(nullptr, mesh->GetVertices()); // only the vertex buffer keeps them
    M3DMeshDX::SetVertexCounter(0);
    M3DMeshDX::SetTriangleCounter(0);
    const unsigned first = projector3D->GetProcessedBufferIndex();
    device->calls.clear();
    EXPECT_TRUE(mesh->Draw());
    EXPECT_EQ(1 - first, projector3D->GetProcessedBufferIndex());
    EXPECT_TRUE(mesh->Draw());
    EXPECT_EQ(first, projector3D->GetProcessedBufferIndex());
    // Two draws of 30 vertices and of 36 / 3 = 12 triangles each.
    EXPECT_EQ(60u, M3DMeshDX::GetVertexCounter());
    EXPECT_EQ(24u, M3DMeshDX::GetTriangleCounter());
    // Vertices are processed into the current buffer before the indexed draw reads them. The draw
    // names 1600 vertices, not the mesh's 30.
    EXPECT_EQ((std::vector<std::string>{"ProcessVertices(0x00000405,0,30,0)", "DrawIndexedPrimitiveVB(TriangleList,1600,36)"}),
              std::vector<std::string>(device->calls.begin(), device->calls.begin() + 2));
    // A copy shares the vertex buffer and outlives its source.
    auto copy = std::make_unique<M3DMeshDX>();
    copy->CopyFrom(*mesh);
    mesh.reset();
    EXPECT_TRUE(copy->Draw());
}

TEST_F(DeviceSceneTest, WireframesSendEachTrianglesThreeEdges) {
    auto mesh = Mesh(3, 3);
    device->calls.clear();
    device->batches.clear();
    M3DMeshDX::SetVertexCounter(0);
    EXPECT_TRUE(mesh->DrawWireframe());
    EXPECT_EQ(3u, M3DMeshDX::GetVertexCounter());
    // Three edges with two ends each send 6 vertices, while the counter above adds only the mesh's
    // own 3.
    EXPECT_EQ(6u, device->CallsStartingWith("Vertex").size());
    EXPECT_EQ("Begin(LineList,Lit)", device->calls.front());
}

TEST_F(DeviceSceneTest, AMeshTooLargeToDrawIsRefusedAtLoad) {
    auto fits = Mesh(1600, 3);
    EXPECT_TRUE(fits->Draw());
    const std::string path = Path("big.bin");
    {
        ofpstream os(path.c_str());
        os << 1601u;
        const plat::NormalVertex v{};
        for (int i = 0; i < 1601; ++i) os.write(reinterpret_cast<const char*>(&v), sizeof v);
        // With no indices in the file, the vertex count alone causes the refusal.
        os << 0u;
    }
    M3DMeshDX big;
    ifpstream is(path.c_str());
    EXPECT_FALSE(big.Load(is));
    EXPECT_EQ(0u, big.GetVertexCount());
    // One built in memory past the limit cannot be drawn either.
    M3DMeshDX built;
    // 533 triangles make 1599 vertices and still fit; 534 make 1602, the first whole number of
    // triangles past 1600. Adding them succeeds, so the limit is caught only in Draw.
    built.Reset(1602);
    M3DTriangle t{};
    for (int i = 0; i < 534; ++i) ASSERT_TRUE(built.AddTriangle(t));
    EXPECT_ASSERTION(built.Draw(), "ulVertexCount <= VERTEX_BUFFER_SIZE");
}

TEST_F(DeviceSceneTest, LightsAreNudgedTowardsTheCameraAndSwitchedOnOnce) {
    std::unique_ptr<M3DLight> light(RendererAbstractFactory::CreateLight());
    auto& dx = static_cast<M3DLightDX&>(*light);
    M3DCamera camera;
    light->SetPosition({100, 0, 0});
    light->SetColor({1, 0.5f, 0.25f, 0.1f});
    light->SetDirection({0, 0, 1});
    // A true result does not mean the light is lit: here it is true while IsSwitchedOn stays
    // false.
    EXPECT_TRUE(light->SwitchOn(&camera)); // never given a type: the device has no such light
    EXPECT_EQ(plat::LightKind(0), dx.GetRecord().kind);
    EXPECT_FALSE(light->IsSwitchedOn());
    light->SetType(M3DLight::POINT);
    EXPECT_TRUE(light->SwitchOn(&camera));
    // The light moves 5 units towards the camera, from 100 to 95, and its x is then turned round.
    // The alpha of 0.1 is replaced by 1.
    EXPECT_FLOAT_EQ(-95.0f, dx.GetRecord().position.x);
    EXPECT_EQ(1.0f, dx.GetRecord().color.a);
    EXPECT_EQ(-1.0f, dx.GetRecord().direction.z);
    // Switching on again must not add a second entry to the viewport, and the second SwitchOff
    // below must be harmless.
    light->SwitchOn(&camera);
    EXPECT_EQ(1u, projector3D->GetViewport()->Lights().size());
    light->SwitchOff();
    light->SwitchOff();
    EXPECT_EQ(0u, projector3D->GetViewport()->Lights().size());
    light->Disable();
    light->SwitchOn(&camera);
    EXPECT_FALSE(light->IsSwitchedOn());
}

TEST_F(DeviceSceneTest, ActivationSetsTheViewportAndTheDeviceMatrices) {
    std::unique_ptr<M3DCamera> camera(RendererAbstractFactory::CreateCamera());
    camera->SetViewport(0, 0, 1, 1);
    camera->SetFieldOfView(90);
    camera->SetClipPlanes(1, 100);
    // An unrotated camera at 5, 6, 7, so any translation left in the view matrix would show up
    // below.
    camera->SetObserverMatrix(QevDoubleMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7));
    device->calls.clear();
    camera->Activate();
    // Aspect is height over width: 480 / 640 = 0.75.
    EXPECT_FLOAT_EQ(0.75f, camera->GetAspect());
    const plat::ViewportRect& r = projector3D->GetViewport()->Rect();
    EXPECT_EQ(640u, r.width);
    EXPECT_EQ(480u, r.height);
    // Activate clears these flags once the matrices have been sent.
    EXPECT_EQ(0, camera->GetChangeFlags() & (M3DCamera::CHANGED_VIEW | M3DCamera::CHANGED_PROJECTION));
    plat::Matrix4 view{};
    ASSERT_EQ(plat::Result::Ok, projector3D->GetD3DDevice()->GetTransform(plat::TransformKind::View, view));
    EXPECT_EQ(0.0f, view.m[3][0]); // no translation: things are drawn relative to the camera
    // The cofactors of the camera with its x axis turned round: x kept, y
    // and z turned, since world matrices and lights come turned round
    // through the camera.
    EXPECT_EQ(1.0f, view.m[0][0]);
    EXPECT_EQ(-1.0f, view.m[1][1]);
    EXPECT_EQ(-1.0f, view.m[2][2]);
    plat::Matrix4 projection{};
    projector3D->GetD3DDevice()->GetTransform(plat::TransformKind::Projection, projection);
    // This entry carries depth into w, which makes the projection a perspective one.
    EXPECT_EQ(1.0f, projection.m[2][3]);
}

} // namespace

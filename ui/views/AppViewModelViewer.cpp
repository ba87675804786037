/*
 * Draws one object from the camera matrix, with or without a region's nebula behind it. The
 * constructor builds the camera, lights, material and background only when a 3D projector exists;
 * without one they stay null, Draw does nothing, and the region and switches still work. The
 * setters and toggles mostly store state, which Draw reads on its next call. Draw places the
 * camera and lights first, then the nebula, then the object in a far and a near pass, and ends by
 * switching the lights off.
 */
#include "ui/views/AppViewModelViewer.h"

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "render/model/M3DMaterial.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/space/M3DBackground.h"

namespace {

// A white point light, as strong as the game's ship lights, reaching far.
void SetUpLight(M3DLight& light, const Vector3d<double>& at) {
    light.SetType(1);
    light.SetPosition(at);
    light.SetDirection(Vector3d<float>(0, 0, 1));
    light.SetColor(ColorValue(0.7f, 0.7f, 0.7f, 0.7f));
    light.SetRange(1000000.0f);
    light.SetFalloff(1.0f);
    light.SetAttenuation0(1.0f);
    light.SetAttenuation1(0.0f);
    light.SetAttenuation2(0.0f);
    light.SetTheta(0.0f);
    light.SetPhi(0.0f);
}

} // namespace

int AppViewModelViewer::CheckedInitialRegion(int setting) {
    // Both ends count: 171 is kept, while 0 and 172 give 60.
    if (setting >= FIRST_REGION && setting <= LAST_REGION)
        return setting;
    Trace(TRACE_ALWAYS, "VIEWER: InitialNebula %d names no region with a nebula, %d shown\n", setting, DEFAULT_REGION);
    return DEFAULT_REGION;
}

AppViewModelViewer::AppViewModelViewer(const AppNormalizedRect& r, M3DRenderableComponent* c,
                                       const QevDoubleMatrix& m)
    : AppView(r), component(c), cameraMatrix(m) {
    // Set before the early return, so region stepping has a valid start even without a 3D device.
    regionId = CheckedInitialRegion(TheApplicationSettings().GetInitialNebula());
    // The camera, lights and nebula belong to the 3D device; a program (or a
    // test of other layers) without one keeps the switches only.
    if (!HasProjector3D())
        return;
    camera.reset(RendererAbstractFactory::CreateCamera());
    cameraLight.reset(RendererAbstractFactory::CreateLight());
    secondaryLight.reset(RendererAbstractFactory::CreateLight());
    material.reset(RendererAbstractFactory::CreateMaterial());
    background.reset(RendererAbstractFactory::CreateBackground());
    ASSERT(camera && cameraLight && secondaryLight && material && background);
    camera->SetFieldOfView(FIELD_OF_VIEW);
    camera->SetViewMode(0);
    camera->SetViewDistance(1.0);
    // Only a starting place: Draw moves this light to the camera whenever it is on. The secondary
    // one stays put until SetSecondaryLightPosition.
    SetUpLight(*cameraLight, cameraMatrix.Translation());
    SetUpLight(*secondaryLight, Vector3d<double>(10000, 0, 0));
    material->SetDiffuse(ColorValue(1, 1, 0, 1));
    material->SetAmbient(ColorValue(1, 1, 0, 1));
    material->SetSpecular(ColorValue(0, 0, 0, 0));
    material->SetEmissive(ColorValue(0, 0, 0, 0));
    material->SetPower(1.0f);
    background->SetFarClip(BACKGROUND_FAR_CLIP);
    background->SetPaused(true, true);
    UpdateCamera();
}

// Defined here because the unique_ptr members need the complete types, which the header only
// forward-declares.
AppViewModelViewer::~AppViewModelViewer() = default;

// The pointer is kept, not owned, so the caller must keep the object alive or set another. Null is
// accepted: Draw then skips the object passes.
void AppViewModelViewer::SetObject(M3DRenderableComponent* c, const QevDoubleMatrix& m) {
    component = c;
    cameraMatrix = m;
    UpdateCamera();
}

void AppViewModelViewer::SetCameraMatrix(const QevDoubleMatrix& m) {
    cameraMatrix = m;
    UpdateCamera();
}

void AppViewModelViewer::UpdateCamera() {
    if (!camera)
        return;
    double l = 0, t = 0, r = 1, b = 1;
    rect.ToNormalized(&l, &t, &r, &b);
    // The viewport takes a corner and a size, not two corners: 0.25 to 0.75 across gives a width
    // of 0.5.
    camera->SetViewport(float(l), float(t), float(r - l), float(b - t));
    camera->SetObserverMatrix(cameraMatrix);
}

void AppViewModelViewer::SetSecondaryLightPosition(const Vector3d<double>& p) {
    if (secondaryLight)
        secondaryLight->SetPosition(p);
}

void AppViewModelViewer::NextRegion() {
    ++regionId;
    // Wraps past the end: 171 steps to 172, which becomes 1.
    if (regionId > LAST_REGION || regionId == 0)
        regionId = FIRST_REGION;
}

void AppViewModelViewer::PreviousRegion() {
    --regionId;
    if (regionId < FIRST_REGION)
        regionId = LAST_REGION;
}

void AppViewModelViewer::RotateNebulaLeft() {
    if (!background)
        return;
    // Turns about the y axis, 7 units a second at 0.007 per millisecond; RotateNebulaRight negates
    // the rate.
    background->SetRotationRate(Vector3d<double>(0, NEBULA_TURN_RATE, 0));
    background->SetPaused(true, false);
}

void AppViewModelViewer::RotateNebulaRight() {
    if (!background)
        return;
    background->SetRotationRate(Vector3d<double>(0, -NEBULA_TURN_RATE, 0));
    background->SetPaused(true, false);
}

void AppViewModelViewer::StopNebula() {
    if (background)
        background->SetPaused(true, true);
}

// Needs a camera and a component; Draw checks both. Each pass clears the depth buffer because
// depths written under other clip planes cannot be compared with its own.
void AppViewModelViewer::DrawObject(double nearClip, double farClip) {
    if (HasProjector3D())
        TheProjector3D()->ClearZBuffer();
    camera->SetClipPlanes(nearClip, farClip);
    camera->Activate();
    if (drawMode)
        component->Draw(*camera);
    else
        component->RenderTree(*camera);
}

void AppViewModelViewer::Draw() {
    if (!camera)
        return;
    UpdateCamera();
    if (cameraLightOn) {
        cameraLight->SetPosition(camera->GetPosition());
        cameraLight->SwitchOn(camera.get());
    }
    if (secondaryLightOn)
        secondaryLight->SwitchOn(camera.get());
    // The components take the definitions' switch points again at their
    // next level choice: the viewer may have just captured one.
    M3DRenderableComponent::Controls().switchPointsEdited = true;
    {
        M3DRenderState scope(0);
        if (nebulaDrawn) {
            // Loaded by the current id at each draw, so a region step shows on the next frame.
            ASSERT_AS(background->Load(regionId), "background->Load(srID)");
            background->Draw(camera.get());
            if (!nebulaLightsOn)
                background->SwitchLightsOff();
        }
        M3DRenderState depth(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
        // Held by pointer so that the state outlives the if block and covers both object passes.
        std::unique_ptr<M3DRenderState> untextured;
        if (drawMode) {
            material->Apply();
            untextured = std::make_unique<M3DRenderState>(RS_NO_TEXTURES);
        }
        if (!objectHidden && component) {
            // Far before near, so near parts paint over far ones. The ranges overlap from 100 to
            // 105, which leaves no gap at the seam. Split, the far-to-near ratios are 1000 and
            // 210; one pass from 0.5 to 100000 would have 200000.
            DrawObject(FAR_PASS_NEAR, FAR_PASS_FAR);
            DrawObject(NEAR_PASS_NEAR, NEAR_PASS_FAR);
        }
    }
    // Switched off whatever the toggles say, so no light carries over into what is drawn next.
    cameraLight->SwitchOff();
    secondaryLight->SwitchOff();
    background->SwitchLightsOff();
}

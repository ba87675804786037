#pragma once
// The camera on the 3D device: on activation it sets the device's viewport
// and its view and projection transforms. The device's view matrix carries no
// translation: everything drawn is placed relative to the camera position.
#include "platform/raster/RasterTypes.h"
#include "render/scene/M3DCamera.h"

class M3DCameraDX : public M3DCamera {
public:
    M3DCameraDX() = default;

    void Activate() override;
    void UpdateProjection() override;
    void UpdateView() override;

    const plat::Matrix4& GetD3DViewMatrix() const { return d3dmViewMatrix; }
    const plat::Matrix4& GetD3DProjectionMatrix() const { return d3dmProjectionMatrix; }
    // The viewport of the last activation in pixels.
    const plat::ViewportRect& GetViewportData() const { return viewportData; }

private:
    plat::Matrix4 d3dmViewMatrix = plat::Matrix4::Identity();
    plat::Matrix4 d3dmProjectionMatrix = plat::Matrix4::Identity();
    plat::ViewportRect viewportData;
};

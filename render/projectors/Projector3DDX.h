#pragma once
// The 3D projector on the software 3D device. It borrows the 2D projector's
// display and back buffer, attaches a depth buffer to the back buffer and
// builds a device, one viewport, one material and two processed vertex
// buffers on it, then puts the device into the program's default state.
#include <cstdint>
#include <vector>

#include "platform/raster/Device3D.h"
#include "render/projectors/Projector3D.h"

class Projector2DDX;

class Projector3DDX : public Projector3D {
public:
    static constexpr uint32_t VERTEX_BUFFER_SIZE = 1600; // vertices of each processed buffer
    static constexpr uint32_t AMBIENT_ALPHA = 60;
    static constexpr uint32_t Z_CLEAR_DEPTH = 0xFFFFFFFF;
    // Attempts of FlushRendering to lock a back buffer that refuses, 1 ms apart.
    static constexpr int FLUSH_LOCK_ATTEMPTS = 200;

    explicit Projector3DDX(bool software);
    ~Projector3DDX() override;

    // Builds depth buffer, device, viewport, material and processed buffers;
    // false when no device could be made.
    [[nodiscard]] bool Initialize3D(bool software);
    // Initialize3D after a display-mode change: no device is a fatal error
    // with a message, never a projector left without one.
    void Reinitialize3D();
    // Releases what Initialize3D built. The lights switched on at that moment
    // are kept and added to the next viewport that Initialize3D makes: a
    // display-mode change must neither darken the scene nor leave a light on
    // a viewport that no one can take it off.
    void ReleaseInterfaces();

    plat::Device3D* GetD3DDevice() const { return d3dDevice; }
    plat::Viewport3D* GetViewport() const { return d3dViewport; }
    plat::Engine3D* GetDirect3D() const { return d3d; }
    plat::Engine3D* GetD3D() const { return GetDirect3D(); } // the name the scene code uses
    plat::Display* GetDDraw() const { return dd; }
    plat::Material3D* GetMaterial() const { return d3dMaterial; }
    plat::VertexBuffer3D* GetProcessedBuffer() const { return ProcessedBuffers[processedBufferIndex]; }
    void NextProcessedBuffer();
    unsigned GetProcessedBufferIndex() const { return processedBufferIndex; }
    plat::Surface* GetZBuffer() const { return ZBuffer; }

    bool BeginScene() override;
    bool EndScene() override;
    void SetLinearFilter() override;
    void SetPointFilter() override;
    void EnableAlphaBlending() override;
    void DisableAlphaBlending() override;
    void SetAdditiveBlending() override;
    void SetNormalBlending() override;
    void EnableZBuffer() override;
    void DisableZBuffer() override;
    void EnableZWrite() override;
    void DisableZWrite() override;
    void ClearZBuffer() override;
    void SetWireframe() override;
    void SetSolid() override;
    unsigned ReadZ(unsigned x, unsigned y) override;
    void SetWorldMatrix(const QevDoubleMatrix& m) override;
    void SetViewport(unsigned x, unsigned y, unsigned width, unsigned height) override;
    void SetPerspective(double _fov, double aspect, double _minZ, double _maxZ) override;
    void SetOrthographic(double _width, double aspect, double _minZ, double _maxZ) override;
    void SetViewMatrix(const QevDoubleMatrix& m) override;
    void SetMatrices() override;
    void DisableTextures() override;
    void SetWrapU(bool on) override;
    void SetWrapV(bool on) override;
    void DrawLine3D(const Vector3d<double>& from, const Vector3d<double>& to, int red, int green, int blue,
                    int alpha) override;
    void DrawTexturedQuad3D(const Vector3d<double>& p0, const Vector3d<double>& p1, const Vector3d<double>& p2,
                            const Vector3d<double>& p3, int red, int green, int blue, int alpha) override;
    void DrawPlanarQuad3D(const Vector3d<double>& p0, const Vector3d<double>& p1, const Vector3d<double>& p2,
                          const Vector3d<double>& p3, int red, int green, int blue, int alpha) override;

    void ClearZBufferRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetScreenProjection(double left, double top, double right, double bottom);
    // Waits until the device has finished with the back buffer; false (and a
    // trace line) when the back buffer could not be locked at all.
    bool FlushRendering();

    // The device's form of a matrix: rows 0 to 2 the axes, row 3 the
    // translation, 0 0 0 1 down the fourth column.
    static plat::Matrix4 ToDeviceMatrix(const QevDoubleMatrix& m);

private:
    friend class Projector3DDXTest;
    // The device; asserts "d3dDevice" when there is none.
    plat::Device3D* Device() const;
    void SetTransform(plat::TransformKind kind, const plat::Matrix4& m, const char* text);
    void DrawQuad(const Vector3d<double>* corners, const float (*uv)[2], uint32_t color);

    Projector2DDX* projector2Ddx = nullptr;
    uint32_t zclear = Z_CLEAR_DEPTH;
    plat::Result hrOperationResult = plat::Result::Ok;
    plat::Display* dd = nullptr;
    plat::Surface* BackBuffer = nullptr;
    plat::Surface* ZBuffer = nullptr;
    plat::Engine3D* d3d = nullptr;
    plat::Device3D* d3dDevice = nullptr;
    plat::Viewport3D* d3dViewport = nullptr;
    plat::Material3D* d3dMaterial = nullptr;
    plat::VertexBuffer3D* ProcessedBuffers[2] = {nullptr, nullptr};
    uint32_t processedBufferIndex = 0;
    // The lights of the released viewport, one reference each, waiting for the next one.
    std::vector<plat::Light3D*> carriedLights;
};

// The current 3D projector as the software-device implementation; asserts
// "dynamic_cast<Projector3DDX*>(p)" when it is another kind.
Projector3DDX* TheProjector3DDX();

// The depth-format enumeration callback: `context` is a format whose bit
// count is the wanted depth; the first offer of exactly that depth is copied
// into it and ends the enumeration (false). Null pointers end it too.
bool EnumZBufferCallback(const plat::PixelFormat* format, void* context);

#pragma once
// The camera: turns the observed object's transform into a viewpoint through
// one of seven view modes, keeps the view and projection matrices (rebuilt
// lazily from change flags), tests spheres and boxes against its view volume,
// projects points to the screen, and moves itself on between frame packets as
// the scene's extrapolating nodes do.
#include <cstdint>

#include "foundation/QevDoubleMatrix.h"
#include "render/scene/M3DNode.h"

// Full horizontal field of view and clip distances, with the half-angle
// values the sphere and box tests use.
class M3DViewVolume {
public:
    void SetFieldOfView(double degrees);
    void SetClipPlanes(double nearClip, double farClip);
    // The vertical half-angle from the viewport's height over width.
    void SetAspect(double aspect);

    // The test on a camera-space centre. The two flags are only ever set:
    // depthBand when the sphere lies wholly between 100 and 105 along the view
    // axis, inRange when it crosses neither clip plane.
    bool IsSphereVisible(const Vector3d<double>& centre, double r, bool* depthBand, bool* inRange) const;
    // Camera-space corners.
    bool IsBoxVisible(const Vector3d<double> (&corners)[8]) const;

    double GetFov() const { return fov; }
    double GetNearClip() const { return nearClip; }
    double GetFarClip() const { return farClip; }
    double GetFovTangent() const { return tanH; }
    double GetSinH() const { return sinH; }
    double GetCosH() const { return cosH; }
    double GetSinV() const { return sinV; }
    double GetCosV() const { return cosV; }
    double GetTanV() const { return tanV; }

    static constexpr double DEPTH_BAND_NEAR = 100.0;
    static constexpr double DEPTH_BAND_WIDTH = 5.0;

private:
    double fov = 0;
    double sinH = 0, cosH = 0, tanH = 0;
    double sinV = 0, cosV = 0, tanV = 0;
    double nearClip = 0, farClip = 0;
};

// 4x4 matrix of doubles for row vectors: p' = p * M.
struct RenderMatrix {
    double m[4][4];

    RenderMatrix();
    // Rotation rows with a fourth 0, translation row with a fourth 1.
    explicit RenderMatrix(const QevDoubleMatrix& q);
    double* operator[](int row) { return m[row]; }
    const double* operator[](int row) const { return m[row]; }
    RenderMatrix& operator*=(const RenderMatrix& o);
};
using M3DMatrix4 = RenderMatrix;

// A node of the camera path that view mode 5 flies along.
struct M3DCameraPathNode {
    QevDoubleMatrix matrix;
    M3DCameraPathNode* next = nullptr;
};

// Turns the observed object's transform into the camera transform.
class M3DCameraView {
public:
    M3DCameraView() { SetDistance(5.0); }

    void SetMode(uint32_t m) { mode = m; }
    uint32_t GetMode() const { return mode; }
    void SetDistance(double d);
    double GetDistance() const { return distance; }
    double GetNearDistance() const { return nearDistance; }
    double GetFarDistance() const { return farDistance; }
    double GetThreshold() const { return threshold; }
    void SetLeadDirection(const Vector3d<double>& v) { lead = v; }
    const Vector3d<double>& GetFreePoint() const { return freePoint; }
    const QevDoubleMatrix& GetResult() const { return result; }
    void Compute(const QevDoubleMatrix& m, const Vector3d<double>& offset, double t);
    void Refresh() {}

    // The path view mode 5 reads; its owner (the application manager) sets it.
    static void SetCameraPath(const M3DCameraPathNode* first) { cameraPath = first; }
    static const M3DCameraPathNode* GetCameraPath() { return cameraPath; }

private:
    // Looks from `eye` at `target`; leaves the result alone when they coincide.
    void LookAt(const Vector3d<double>& eye, const Vector3d<double>& target);
    bool PathPoint(double t, Vector3d<double>& p) const;

    uint32_t mode = 0;
    QevDoubleMatrix result;
    double distance = 0, nearDistance = 0, farDistance = 0, threshold = 0;
    Vector3d<double> freePoint{3.4028235e38, 3.4028235e38, 3.4028235e38};
    Vector3d<double> lead{0, 0, 0};

    static const M3DCameraPathNode* cameraPath;
};

class M3DCamera {
public:
    static constexpr uint8_t CHANGED_PROJECTION = 0x1;
    static constexpr uint8_t CHANGED_VIEW = 0x2;
    static constexpr uint8_t CHANGED_VIEWPORT = 0x4;

    M3DCamera() = default;
    virtual ~M3DCamera() = default;
    M3DCamera(const M3DCamera&) = delete;
    M3DCamera& operator=(const M3DCamera&) = delete;

    virtual void Activate() {}
    virtual void UpdateOrientation();
    virtual void UpdateProjection();
    virtual void UpdateView();
    virtual void Update();

    void SetClipPlanes(double nearClip, double farClip);
    void SetFieldOfView(double degrees);
    void SetViewport(float x, float y, float width, float height);
    void GetViewport(float& x, float& y, float& width, float& height) const;
    void SetViewMode(uint32_t mode);
    uint32_t GetViewMode() const { return viewMode; }
    void SetViewDistance(double d) { view.SetDistance(d); }
    void SetOffset(const Vector3d<double>& o) { offset = o; }
    void SetLinearVelocity(const Vector3d<double>& v);
    void SetLinearAcceleration(const Vector3d<double>& a) { linearAcceleration = a; }
    void SetAngularVelocity(const Vector3d<double>& v) { angularVelocity = v; }
    void SetAngularAcceleration(const Vector3d<double>& a) { angularAcceleration = a; }
    void SetObserverMatrix(const QevDoubleMatrix& m);
    void Extrapolate(double t) { Extrapolate(t, t); }
    // Moves by t1 and turns by t2 from the observer matrix.
    void Extrapolate(double t1, double t2);

    const QevDoubleMatrix& GetTransform() const { return transform; }
    Vector3d<double> GetPosition() const { return transform.Translation(); }
    Vector3d<double> GetDirection() const { return transform.ZAxis(); }
    const M3DViewVolume& GetViewVolume() const { return volume; }
    float GetAspect() const { return aspect; }
    float GetAspectRatio() const { return aspect; }
    double GetFov() const { return volume.GetFov(); }
    float GetFieldOfView() const { return float(volume.GetFov()); }
    double GetNearClip() const { return volume.GetNearClip(); }
    double GetFarClip() const { return volume.GetFarClip(); }
    double GetTime() const { return time; }
    double GetExtrapolationTime() const { return time; }
    const QevDoubleMatrix& GetOrientationMatrix() const { return orientation; }
    const M3DCameraView& GetCameraView() const { return view; }
    uint8_t GetChangeFlags() const { return changed; }

    const RenderMatrix& GetProjection();
    const RenderMatrix& GetProjectionMatrix() { return GetProjection(); }
    const QevDoubleMatrix& GetViewMatrix();
    const RenderMatrix& GetWorldToScreen();
    // Normalised device coordinates of a world point; true only when it lies
    // strictly inside the clip volume (the coordinates are written anyway).
    bool ProjectToScreen(const Vector3d<double>& point, Vector3d<double>& out);

    bool IsSphereVisible(const Vector3d<double>& centre, double r, bool* depthBand, bool* inRange);
    bool IsSphereVisible(const BoundingSphere& s, bool* depthBand = nullptr, bool* inRange = nullptr) {
        return IsSphereVisible(s.centre, s.radius, depthBand, inRange);
    }
    bool IsBoxVisible(const Vector3d<double> (&corners)[8]);

protected:
    M3DViewVolume volume;
    float aspect = 1.0f;
    QevDoubleMatrix transform;
    QevDoubleMatrix observer;
    QevDoubleMatrix viewMatrix;
    QevDoubleMatrix orientation;
    RenderMatrix projection;
    RenderMatrix worldToScreen;
    Vector3d<double> linearVelocity{0, 0, 0}, linearAcceleration{0, 0, 0};
    Vector3d<double> angularVelocity{0, 0, 0}, angularAcceleration{0, 0, 0};
    Vector3d<double> offset{0, 0, 0};
    float viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    uint8_t changed = 0;
    M3DCameraView view;
    uint32_t viewMode = 0;
    double time = 0;
};

// x = sin(longitude) cos(latitude), y = sin(latitude), z = cos(longitude) cos(latitude); degrees.
void SphericalToCartesian(float longitude, float latitude, float* x, float* y, float* z);

#pragma once
// The renderer's abstract 3D device: scenes, blending, depth and filtering
// modes, transforms and a few immediate primitives. The program has one at a
// time; code that needs the device's own objects goes through
// TheProjector3DDX, everything else through TheProjector3D.
#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"

class Projector3D {
public:
    Projector3D();
    virtual bool BeginScene() = 0;
    virtual bool EndScene() = 0;
    virtual ~Projector3D();
    virtual void SetLinearFilter() {}
    virtual void SetPointFilter() {}
    virtual void EnableAlphaBlending() {}
    virtual void DisableAlphaBlending() {}
    virtual void SetAdditiveBlending() {}
    virtual void SetNormalBlending() {}
    virtual void EnableZBuffer() {}
    virtual void DisableZBuffer() {}
    virtual void EnableZWrite() {}
    virtual void DisableZWrite() {}
    virtual void ClearZBuffer() {}
    virtual void SetWireframe() {}
    virtual void SetSolid() {}
    virtual unsigned ReadZ(unsigned, unsigned) { return 0; }
    virtual void SetWorldMatrix(const QevDoubleMatrix&) {}
    virtual void SetViewport(unsigned, unsigned, unsigned, unsigned) {}
    virtual void SetPerspective(double, double, double, double) {}
    virtual void SetOrthographic(double, double, double, double) {}
    virtual void SetViewMatrix(const QevDoubleMatrix&) {}
    virtual void SetMatrices() {}
    virtual void DisableTextures() {}
    virtual void SetWrapU(bool) {}
    virtual void SetWrapV(bool) {}
    virtual void DrawLine3D(const Vector3d<double>&, const Vector3d<double>&, int, int, int, int) {}
    virtual void DrawTexturedQuad3D(const Vector3d<double>&, const Vector3d<double>&, const Vector3d<double>&,
                                    const Vector3d<double>&, int, int, int, int) {}
    virtual void DrawPlanarQuad3D(const Vector3d<double>&, const Vector3d<double>&, const Vector3d<double>&,
                                  const Vector3d<double>&, int, int, int, int) {}

    Projector3D(const Projector3D&) = delete;
    Projector3D& operator=(const Projector3D&) = delete;
};

// The current 3D projector; asserts "projector3D" when there is none.
Projector3D* TheProjector3D();
// Whether a 3D projector exists (none in most tests and tools).
bool HasProjector3D();

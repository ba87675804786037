#pragma once
// Small scenes for the rendering-list tests, the picture test and the
// benchmark: cube and grid meshes, one-texture models, textures that bind a
// surface (or nothing), and a camera looking down +z.
#include <cmath>
#include <functional>
#include <memory>

#include "platform/raster/Device3D.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DMeshDX.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/Projector3DDX.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderableComponent.h"

// Binds its surface (null: no texture) to stage 0; counts the applications.
class SurfaceTexture : public M3DTexture {
public:
    explicit SurfaceTexture(plat::Surface* surface = nullptr, uint8_t textureFlags = 0) : surface(surface) {
        flags = textureFlags;
    }
    bool Apply(uint32_t) override {
        ++applied;
        return !plat::Failed(TheProjector3DDX()->GetD3DDevice()->SetTexture(0, surface));
    }
    plat::Surface* surface;
    int applied = 0;
};

// A cube of edge 2 * half round the origin, four vertices a face (24) with
// its own normal, 12 triangles.
inline M3DMeshDX* CubeMesh(float half) {
    auto* mesh = new M3DMeshDX;
    mesh->Reset(36);
    // Each face: its normal n and two axes u, v across it with u x v = n.
    const float faces[6][3][3] = {
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    for (const auto& f : faces) {
        const float *n = f[0], *u = f[1], *v = f[2];
        auto corner = [&](float a, float b, float tu, float tv) {
            return plat::NormalVertex{half * (n[0] + a * u[0] + b * v[0]), half * (n[1] + a * u[1] + b * v[1]),
                                      half * (n[2] + a * u[2] + b * v[2]), n[0], n[1], n[2], tu, tv};
        };
        const plat::NormalVertex c00 = corner(-1, -1, 0, 1), c10 = corner(1, -1, 1, 1), c11 = corner(1, 1, 1, 0),
                                 c01 = corner(-1, 1, 0, 0);
        mesh->AddTriangle(M3DTriangle{{c00, c11, c10}});
        mesh->AddTriangle(M3DTriangle{{c00, c01, c11}});
    }
    mesh->Upload();
    return mesh;
}

// A flat grid of `quadsX` x `quadsY` squares, `size` wide, in the xy plane
// facing -z, its corners shared as a model's are: 2 * quadsX * quadsY triangles.
inline M3DMeshDX* GridMesh(int quadsX, int quadsY, float size) {
    struct Grid : M3DMeshDX {
        Grid(int qx, int qy, float size) {
            const int nx = qx + 1, ny = qy + 1;
            const float step = size / float(qx), ox = -size / 2, oy = -step * float(qy) / 2;
            ulVertexCount = uint32_t(nx * ny);
            pVertices = new M3DVertex[ulVertexCount];
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    pVertices[y * nx + x] = M3DVertex{ox + float(x) * step, oy + float(y) * step, 0, 0, 0, -1,
                                                      float(x) / float(qx), float(y) / float(qy)};
            ulIndexCount = uint32_t(6 * qx * qy);
            pusIndexes = new uint16_t[ulIndexCount];
            uint16_t* i = pusIndexes;
            for (int y = 0; y < qy; ++y)
                for (int x = 0; x < qx; ++x) {
                    const uint16_t a = uint16_t(y * nx + x), b = uint16_t(a + 1), c = uint16_t(a + nx),
                                   d = uint16_t(c + 1);
                    for (uint16_t k : {a, d, c, a, b, d}) *i++ = k;
                }
            Upload();
        }
    };
    return new Grid(quadsX, quadsY, size);
}

inline M3DMaterial* Material(float r, float g, float b, float a = 1) {
    auto* m = new M3DMaterialDX;
    m->SetDiffuse({r, g, b, a});
    m->SetAmbient({r, g, b, a});
    return m;
}

// A model of `fragments` fragments of one block each, all with `texture`.
inline M3DModel* Model(uint32_t texture, int fragments, const std::function<M3DMaterial*()>& material,
                       const std::function<M3DAbstractMesh*()>& mesh) {
    auto* model = new M3DModel;
    for (int f = 0; f < fragments; ++f) {
        auto* fragment = new M3DTexturedFragment(texture);
        fragment->AddBlock(new M3DMaterialBlock(material(), mesh(), f));
        model->AddFragment(fragment);
    }
    return model;
}

inline QevDoubleMatrix Placed(double x, double y, double z, double turnY = 0, double turnX = 0) {
    QevDoubleMatrix m;
    m.RotateAboutYAxis(turnY);
    m.RotateAboutXAxis(turnX);
    m.SetTranslation({x, y, z});
    return m;
}

inline M3DRenderableComponent* Component(M3DModel* model, const QevDoubleMatrix& at, float radius, uint32_t skin = 0) {
    auto* c = new M3DRenderableComponent;
    c->SetModel(model);
    c->SetBaseTransform(at);
    c->SetBoundingRadius(radius);
    c->SetSkin(skin);
    return c;
}

// Looks down +z from (0, 0, z) over the given part of the screen.
inline void AimCamera(M3DCamera& camera, double z, float width = 1, float height = 1, double nearClip = 1,
                      double farClip = 1000) {
    camera.SetViewport(0, 0, width, height);
    camera.SetFieldOfView(60);
    camera.SetClipPlanes(nearClip, farClip);
    camera.SetObserverMatrix(Placed(0, 0, z));
    camera.Extrapolate(0);
}

#pragma once
// The fixed stars behind everything in space: small textured squares at an
// infinite distance that turn with the camera but never move with it, drawn
// as pre-transformed triangles. The sky is cut into 50 flat patches, each
// holding the stars behind it, so that a patch wholly beside the view is
// skipped with all its stars.
//
// The sky is drawn from a generator of its own with the C runtime's range,
// never from the simulation's: building the sky changes nothing the
// simulation computes, and every machine sees the same stars.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Vector3d.h"
#include "platform/sys/CrtRand.h"
#include "render/scene/M3DCamera.h"

class M3DTexture;

class M3DStarfield {
public:
    static constexpr const char* TEXTURE_NAME = "WFX1801A.bmp";
    static constexpr float STAR_DISTANCE = 1000.0f;
    static constexpr float MIN_HALF_SIZE = 1.1f;

    struct Star {
        Vector3d<float> position{0, 0, 0};
        uint8_t color = 0;
        Star* next = nullptr;
        float size = 0;
    };

    struct StarPatch {
        explicit StarPatch(int vertexCount) : vertices(size_t(vertexCount), Vector3d<float>(0, 0, 0)) {}
        void ComputePlane();
        // Whether the ray from the centre along `d` passes through the patch;
        // a ray along an edge does.
        bool Contains(const Vector3d<float>& d) const;

        std::vector<Vector3d<float>> vertices;
        Vector3d<float> normal{0, 0, 0};
        float distance = 0;
        Star* first = nullptr;
        int count = 0;
        StarPatch* next = nullptr;
    };

    // The first generator value the sky takes is that of `random` as given.
    explicit M3DStarfield(int count, plat::CrtRand random = plat::CrtRand());
    virtual ~M3DStarfield();
    M3DStarfield(const M3DStarfield&) = delete;
    M3DStarfield& operator=(const M3DStarfield&) = delete;

    virtual void Draw(M3DCamera* camera);
    // Rebuilds the projection when the camera's field of view changed.
    void UpdateProjection(M3DCamera* camera);

    int GetStarCount() const { return count; }
    const Star& GetStar(int i) const { return stars[size_t(i)]; }
    const StarPatch* GetPatches() const { return patches; }
    uint32_t GetColor(int index) const { return highColorTable[size_t(index)]; }
    const M3DMatrix4& GetProjection() const { return projection; }
    // How often the projection was rebuilt.
    int GetProjectionBuilds() const { return projectionBuilds; }
    float GetStarScale() const { return starScale; }

protected:
    int count;
    float lastFov = 0;
    M3DMatrix4 projection;
    std::vector<uint32_t> highColorTable;
    StarPatch* patches = nullptr;
    std::vector<Star> stars;
    M3DTexture* tex = nullptr;
    float starScale = 0.8f;
    int projectionBuilds = 0;
};

class M3DStarfieldDX : public M3DStarfield {
public:
    explicit M3DStarfieldDX(int count, plat::CrtRand random = plat::CrtRand()) : M3DStarfield(count, random) {}
    void Draw(M3DCamera* camera) override;
    // Stars sent in the last Draw.
    int GetStarsDrawn() const { return starsDrawn; }

private:
    int starsDrawn = 0;
};

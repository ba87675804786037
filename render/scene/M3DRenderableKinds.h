#pragma once
// The components that are not drawn from their type's own model: a chunk
// broken off a destroyed object, a fire (drawn by its particles alone), a
// heads-up instrument placed in a rectangle of the screen, a planet (kept
// inside the far plane), and a component whose animation frame the
// simulation chooses.
#include "render/scene/M3DRenderableComponent.h"

class M3DInterface;

class M3DRenderableFallApartChunk : public M3DRenderableComponent {
public:
    explicit M3DRenderableFallApartChunk(const RenderTypeInfo* def) : M3DRenderableComponent(def) {}
    M3DModel* GetModel() override;
    void UpdateSkin() override;

    uint32_t GetChunkNumber() const { return chunkNumber; }
    void SetChunkNumber(uint32_t n) { chunkNumber = n; }

private:
    uint32_t chunkNumber = 0;
};

class M3DRenderableFire : public M3DRenderableComponent {
public:
    M3DRenderableFire();
    // Carries the particle behaviour the record's fire asks for.
    M3DRenderableFire(const RenderTypeInfo* def, const ObjectRenderRecord& c);
    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    void Draw(M3DCamera&) override {}
    void DrawForced(M3DCamera&) override {}

    // The maker of a fire's particle behaviour (the particle effects install it).
    using ParticleMaker = M3DBehaviour* (*)(const RenderTypeInfo* def, const ObjectRenderRecord& c);
    static ParticleMaker SetParticleMaker(ParticleMaker maker);
};

class M3DRenderableInterfaceComponent : public M3DRenderableComponent {
public:
    M3DRenderableInterfaceComponent() = default;
    void SetRect(double left, double top, double right, double bottom);
    void SetInterface(M3DInterface* i) { drawer = i; } // not owned
    M3DInterface* GetInterface() const { return drawer; }
    void DrawModel() override;

    double GetLeft() const { return _left; }
    double GetTop() const { return _top; }
    double GetRight() const { return _right; }
    double GetBottom() const { return _bottom; }

private:
    double _left = 0.0, _top = 0.0, _right = 1.0, _bottom = 1.0;
    M3DInterface* drawer = nullptr;
};

class M3DRenderablePlanet : public M3DRenderableComponent {
public:
    M3DRenderablePlanet() = default;
    explicit M3DRenderablePlanet(const RenderTypeInfo* def) : M3DRenderableComponent(def) {}
    // Moves the planet in to the far plane, shrunk to keep its apparent size.
    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    void PlaceInsideFarPlane(M3DCamera& camera);
};

class M3DManualAnimationComponent : public M3DRenderableComponent {
public:
    explicit M3DManualAnimationComponent(const RenderTypeInfo* def) : M3DRenderableComponent(def) {}
    bool ApplyState(const ObjectRenderRecord& c) override;
    int GetFragmentTexture(uint32_t fragment) override;
    int32_t GetFrame() const { return frame; }

private:
    int32_t frame = -2; // none yet
};

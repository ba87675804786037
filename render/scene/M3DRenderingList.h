#pragma once
// What one camera's rendering pass draws, grouped by texture: a chain of
// opaque used textures and a chain of blended ones (each holding the items
// drawn with it), and the lights the collected components carry, which are
// switched on around the pass.
#include "foundation/Array.h"
#include "render/scene/M3DNode.h"

class M3DLight;
class UsedTexture;

class M3DRenderingList {
public:
    static constexpr int LIST_COUNT = 6; // rendering-list numbers 0 to 5
    static constexpr int NEAR_PASS = 0, FAR_PASS = 1;
    // Depth of the collection walk's matrix stack: a component tree deeper
    // than this is refused by the stack's assertion.
    static constexpr int MATRIX_STACK_DEPTH = 64;

    M3DRenderingList();
    virtual ~M3DRenderingList();
    M3DRenderingList(const M3DRenderingList&) = delete;
    M3DRenderingList& operator=(const M3DRenderingList&) = delete;

    bool IsEmpty() const { return !opaqueList && !blendedList; }
    // Collects the children of every ship of the scene list for the pass.
    bool Build(M3DGroup& sceneList, M3DCamera& camera, int pass);
    bool RenderScene(M3DCamera& camera, int pass);
    void Clear();

    int AddLight(M3DLight* light) { return lights.Add(light); }
    int GetLightCount() const { return lights.GetCount(); }
    M3DMatrixStack& GetMatrixStack() { return matrixStack; }
    UsedTexture* GetOpaqueList() const { return opaqueList; }
    UsedTexture* GetBlendedList() const { return blendedList; }
    void SetOpaqueList(UsedTexture* t) { opaqueList = t; }
    void SetBlendedList(UsedTexture* t) { blendedList = t; }

    // The rendering-list number of the pass being built or drawn.
    static int GetCurrentList() { return currentList; }
    static void SetCurrentList(int list) { currentList = list; }

private:
    UsedTexture* opaqueList = nullptr;
    UsedTexture* blendedList = nullptr;
    Array<M3DLight*> lights;
    M3DMatrixStack matrixStack;

    static int currentList;
};

/*
 * Gathers what one camera pass draws, then draws it. Build resets the lights and the matrix stack
 * and lets the children of each ship add themselves; RenderScene then draws the opaque chain
 * before the blended one, with the collected lights on. Build leaves the texture chains alone, and
 * Clear is what empties them.
 */
#include "render/scene/M3DRenderingList.h"

#include "render/scene/M3DCamera.h"
#include "render/scene/M3DGroup.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/RenderListItems.h"

int M3DRenderingList::currentList = 0;

M3DRenderingList::M3DRenderingList() : lights(1), matrixStack(MATRIX_STACK_DEPTH) {}

M3DRenderingList::~M3DRenderingList() { Clear(); }

void M3DRenderingList::Clear() {
    delete opaqueList;
    delete blendedList;
    opaqueList = blendedList = nullptr;
}

bool M3DRenderingList::Build(M3DGroup& sceneList, M3DCamera& camera, int pass) {
    currentList = pass;
    lights.RemoveAll();
    matrixStack.Clear();
    // Components multiply their placement by the top of the stack, so it needs a bottom entry
    // before the first one is visited.
    matrixStack.Push(QevDoubleMatrix());
    for (uint32_t s = 0; s < sceneList.GetChildCount(); ++s) {
        M3DNode* node = sceneList.GetChild(s);
        if (!node->IsGroup()) continue;
        auto* ship = static_cast<M3DGroup*>(node);
        for (uint32_t c = 0; c < ship->GetChildCount(); ++c) ship->GetChild(c)->AddToRenderingList(*this, camera);
    }
    matrixStack.Pop();
    return true;
}

bool M3DRenderingList::RenderScene(M3DCamera& camera, int pass) {
    camera.Activate();
    // The camera is already active here, even when nothing is drawn.
    if (IsEmpty()) return true;
    currentList = pass;
    for (int i = 0; i < lights.GetCount(); ++i) lights[i]->SwitchOn(&camera);
    for (M3DListObject* t = opaqueList; t; t = t->GetNext()) static_cast<UsedTexture*>(t)->Render(camera);
    {
        M3DRenderState blended(RS_EN_ALPHA_BLENDING | RS_EN_Z_BUFFER);
        for (M3DListObject* t = blendedList; t; t = t->GetNext()) static_cast<UsedTexture*>(t)->Render(camera);
        for (int i = 0; i < lights.GetCount(); ++i) lights[i]->SwitchOff();
    }
    return true;
}

#include "ui/views/AppViewImage.h"

#include "foundation/Trace.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/Projector3DDX.h"
#include "render/scene/M3DRenderState.h"

AppViewImage::AppViewImage(const char* imageName, const AppNormalizedRect& rect)
    : AppView(rect), name(imageName ? imageName : "") {
    if (M3DModelResource* store = ModelResource())
        texture = store->GetTexture(name.c_str());
    if (!texture)
        Trace(TRACE_APP, "image '%s' not found\n", name.c_str());
}

void AppViewImage::Draw() {
    if (!texture || !HasProjector3D())
        return;
    double l, t, r, b;
    rect.GetScreenRectD(&l, &t, &r, &b);
    TheProjector3DDX()->SetScreenProjection(l, t, r, b);
    M3DRenderState state(RS_EN_ALPHA_BLENDING);
    texture->Apply(0);
    TheProjector3D()->DrawTexturedQuad3D(Vector3d<double>(0, 0, 0), Vector3d<double>(1, 0, 0),
                                         Vector3d<double>(1, 1, 0), Vector3d<double>(0, 1, 0), 255, 255, 255, 255);
}

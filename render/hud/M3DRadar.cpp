/*
 * Collects the fighters around the camera as blips and paints them on a tilted dish. Update
 * chooses the dish texture, filters and colours the contacts with MakeBlip, moves them into view
 * space and sorts them by depth. Draw then paints the list the last Update left, so Update has to
 * run first for the picture to be current. The single instance is made on first use and lives
 * until ReleaseTheRadar.
 */
#include "render/hud/M3DRadar.h"

#include <numbers>

#include "foundation/Assert.h"
#include "foundation/QevDoubleMatrix.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DGroup.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/M3DSceneList.h"
#include "render/scene/RenderTypeInfo.h"
#include "world/ObjectTypes.h"

namespace {
M3DRadar* theRadar = nullptr;
// How far the dish leans back from the screen.
constexpr double DISH_TILT_DEGREES = -21.06;
} // namespace

M3DRadar* TheRadar() {
    if (!theRadar) theRadar = new M3DRadar();
    ASSERT(theRadar);
    return theRadar;
}

// Harmless when no radar exists. A later TheRadar builds a fresh one, so pointers kept from before
// the release dangle.
void ReleaseTheRadar() {
    delete theRadar;
    theRadar = nullptr;
}

M3DRadar::M3DRadar() {
    blips.reserve(1);
    pointTexture = ModelResource()->GetTexture("wfx1801A.bmp");
    ASSERT(pointTexture);
    radarTexture = ModelResource()->GetTexture("cpi0412.bmp");
    ASSERT(radarTexture);
}

void M3DRadar::ChooseDish(int type) {
    // Update calls this each time, so the texture is looked up only when the type changes.
    if (type == observerType) return;
    const char* name = nullptr;
    switch (type) {
    case 86: name = "cpi0108.bmp"; break;
    case 101: name = "cpi0311.bmp"; break;
    case 34: name = "cpi0412.bmp"; break;
    default: break;
    }
    if (name) {
        radarTexture = ModelResource()->GetTexture(name);
        ASSERT(radarTexture);
    }
    // Recorded for unlisted types too: going from 86 to 50 keeps "cpi0108.bmp" but stores 50, so a
    // return to 86 looks its texture up again.
    observerType = type;
}

bool M3DRadar::MakeBlip(const Vector3d<double>& cameraPosition, Vector3d<double>& world, bool marked,
                        RadarBlip& blip) {
    Vector3d<double> offset = world - cameraPosition;
    double distance = offset.Length();
    // Starts from the defaults, which gives an unmarked contact a small cyan blip.
    blip = RadarBlip{};
    if (marked) {
        if (distance > RANGE) {
            // Scales the offset to 95% of the range, keeping its direction: a marked contact 20000
            // away is moved to 9500 and so passes the range test below. The division cannot be by
            // zero, since distance exceeds RANGE here.
            world = cameraPosition + offset * (1.0 / distance) * (0.95 * RANGE);
            distance = 0.95 * RANGE;
        }
        blip.red = 252;
        blip.green = 255;
        blip.blue = 29;
        blip.size = 0.07;
    }
    // A contact exactly at the camera turns red, even a marked one, which keeps its larger size.
    if (distance == 0.0) {
        blip.red = 255;
        blip.green = 0;
        blip.blue = 0;
    }
    return distance <= RANGE;
}

void M3DRadar::SortBlips(std::vector<RadarBlip>& list) {
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < n; ++j)
            if (list[j].position.z > list[best].position.z) best = j;
        // Selection sort by swapping. Equal depths may change places: z values 1a, 1b, 2 end as 2,
        // 1b, 1a.
        if (best != i) {
            const RadarBlip t = list[i];
            list[i] = list[best];
            list[best] = t;
        }
    }
}

void M3DRadar::Update(M3DSceneList* sceneList, M3DCamera* camera) {
    blips.clear();
    const Vector3d<double> eye = camera->GetPosition();
    // Without an observer the current dish stays.
    if (M3DShip* observer = sceneList->GetObserver()) {
        auto* observerComponent = dynamic_cast<M3DRenderableComponent*>(observer->GetChild(0));
        ASSERT(observerComponent);
        ChooseDish(observerComponent->GetType());
    }
    const QevDoubleMatrix& view = camera->GetViewMatrix();
    for (uint32_t g = 0; g < sceneList->GetChildCount(); ++g) {
        auto* group = dynamic_cast<M3DGroup*>(sceneList->GetChild(g));
        if (!group) continue;
        for (uint32_t c = 0; c < group->GetChildCount(); ++c) {
            auto* component = dynamic_cast<M3DRenderableComponent*>(group->GetChild(c));
            if (!component) continue;
            const RenderTypeInfo* info = RenderTypeOf(component->GetType());
            if (!info || info->generalType != FIGHTER_GENERAL_TYPE) continue;
            Vector3d<double> world = component->GetPosition();
            const bool marked = (component->GetStateFlags() & M3DRenderableComponent::RC_EXTRAPOLATE_ALL) != 0;
            RadarBlip blip;
            if (!MakeBlip(eye, world, marked, blip)) continue;
            // Has to come after MakeBlip, which may have moved `world` in to the rim.
            blip.position = world * view;
            blips.push_back(blip);
        }
    }
    SortBlips(blips);
}

void M3DRadar::Draw(double x0, double y0, double x1, double y1) {
    M3DRenderState outer(RS_EN_ALPHA_BLENDING);
    Projector3D* projector = TheProjector3D();
    using V = Vector3d<double>;
    // The upper half of the dish lies behind the blips, the lower half in front.
    radarTexture->Apply(0);
    projector->DrawPlanarQuad3D(V(x0, y0, 0), V(x1, y0, 0), V(x1, 0.5 * y1, 0), V(x0, 0.5 * y1, 0), 255, 255, 255,
                                255);
    QevDoubleMatrix tilt;
    tilt.RotateAboutOwnX(DISH_TILT_DEGREES * std::numbers::pi / 180.0);
    // Tilts a view-space point and maps it to the rectangle, the observer at the centre. Both axes
    // are flipped: before tilting effects, x = 5000 gives u = 0.25 and x = -5000 gives u = 0.75.
    auto onScreen = [&](const V& p) {
        const V q = p * tilt;
        const double u = 0.5 - 0.5 * q.x / range, v = 0.5 - 0.5 * q.y / range;
        return V(x0 + u * (x1 - x0), y0 + v * (y1 - y0), 0);
    };
    for (const RadarBlip& blip : blips) {
        // Negative when x1 > x0: a size of 0.035 on a unit-wide rectangle gives sx = -0.035 and sy
        // = -0.02625.
        const double sx = (x0 - x1) * blip.size, sy = 0.75 * sx;
        const V p = onScreen(blip.position);
        const V foot = onScreen(V(blip.position.x, 0, blip.position.z));
        {
            // The inner braces end this untextured state before the textured blip is drawn.
            M3DRenderState line(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
            projector->DrawLine3D(p, foot, 255, 255, 255, 255);
        }
        M3DRenderState point(RS_EN_ALPHA_BLENDING);
        pointTexture->Apply(0);
        projector->DrawTexturedQuad3D(V(p.x - sx, p.y - sy, 0), V(p.x + sx, p.y - sy, 0), V(p.x + sx, p.y + sy, 0),
                                      V(p.x - sx, p.y + sy, 0), blip.red, blip.green, blip.blue, 255);
    }
    // The blips applied their own texture, so the dish's is applied again. Drawn last, this half
    // covers the blips it overlaps.
    radarTexture->Apply(0);
    projector->DrawPlanarQuad3D(V(x0, y0 + 0.5, 0), V(x1, y0 + 0.5, 0), V(x1, 0.5 * y1 + 0.5, 0),
                                V(x0, 0.5 * y1 + 0.5, 0), 255, 255, 255, 255);
}

/*
 * Draws the ships of a group in flat race colours through a camera. One light and one material,
 * made in the constructor, serve the whole map. Draw places the light at the camera, then rewrites
 * the material for each ship from the ColoursOfRace table before its components are drawn.
 */
#include "render/hud/M3DNavMap.h"

#include "foundation/Assert.h"
#include "render/draw/M3DLinesDX.h"
#include "render/model/M3DMaterial.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DGroup.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderableComponent.h"

M3DNavMap::M3DNavMap()
    : light(RendererAbstractFactory::CreateLight()), material(RendererAbstractFactory::CreateMaterial()) {
    ASSERT(light);
    ASSERT(material);
}

// Defaulted here and not in the header, where M3DLight and M3DMaterial are incomplete types that
// unique_ptr could not delete.
M3DNavMap::~M3DNavMap() = default;

RaceColours M3DNavMap::ColoursOfRace(int32_t race) {
    struct Row {
        int32_t race;
        float d[3], a[3];
    };
    static const Row rows[] = {
        {1, {0, 1, 1}, {0, 0.4f, 0.4f}},
        {2, {1, 0, 0}, {0.4f, 0, 0}},
        {3, {0.965f, 0.605f, 0.45f}, {0.4825f, 0.3025f, 0.225f}},
        {5, {0.61f, 0.64f, 0.02f}, {0.305f, 0.32f, 0.01f}},
        {6, {0.676f, 0.641f, 0.953f}, {0.335f, 0.32f, 0.01f}},
        {11, {0, 0, 1}, {0, 0, 0.4f}},
        {17, {0, 1, 0}, {0, 0.4f, 0}},
        {18, {1, 1, 0}, {0.4f, 0.4f, 0}},
        {21, {0.6f, 0.6f, 0.2f}, {0.3f, 0.3f, 0.1f}},
        {22, {0.2f, 0.2f, 0.2f}, {0.1f, 0.1f, 0.1f}},
        {23, {1, 0, 1}, {0.4f, 0, 0.4f}},
    };
    for (const Row& r : rows)
        if (r.race == race)
            return {ColorValue(r.d[0], r.d[1], r.d[2], 1), ColorValue(r.a[0], r.a[1], r.a[2], 1)};
    // A race without a row, such as 4, comes out white with a 0.4 grey ambient.
    return {ColorValue(1, 1, 1, 1), ColorValue(0.4f, 0.4f, 0.4f, 1)};
}

void M3DNavMap::Draw(M3DGroup* ships, M3DCamera* camera) {
    camera->Activate();
    M3DLinesDX::DisableTextures();
    light->SetPosition(camera->GetPosition());
    light->SwitchOn(camera);
    for (uint32_t i = 0; i < ships->GetChildCount(); ++i) {
        auto* ship = dynamic_cast<M3DShip*>(ships->GetChild(i));
        // Children that are not ships are passed over.
        if (!ship) continue;
        const RaceColours colours = ColoursOfRace(ship->GetRaceType());
        material->SetDiffuse(colours.diffuse);
        material->SetAmbient(colours.ambient);
        // Must follow both setters and precede the components, which would otherwise be drawn in
        // the previous ship's colours.
        material->Apply();
        for (uint32_t c = 0; c < ship->GetChildCount(); ++c)
            if (auto* component = dynamic_cast<M3DRenderableComponent*>(ship->GetChild(c))) component->Draw(*camera);
    }
    light->SwitchOff();
}

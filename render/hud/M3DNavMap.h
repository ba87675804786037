#pragma once
// The ships of a scene drawn for a navigation map: lit by one light at the
// camera, untextured, each in one material coloured by its race.
#include <cstdint>
#include <memory>

#include "render/scene/Color.h"

class M3DCamera;
class M3DGroup;
class M3DLight;
class M3DMaterial;

struct RaceColours {
    ColorValue diffuse, ambient;
};

class M3DNavMap {
public:
    // Makes its light and material through the renderer factory and owns them.
    M3DNavMap();
    ~M3DNavMap();

    // `ships` holds ship nodes, each drawn with its components for the camera.
    void Draw(M3DGroup* ships, M3DCamera* camera);

    static RaceColours ColoursOfRace(int32_t race);
    M3DMaterial* GetMaterial() const { return material.get(); }
    M3DLight* GetLight() const { return light.get(); }

private:
    std::unique_ptr<M3DLight> light;
    std::unique_ptr<M3DMaterial> material;
};

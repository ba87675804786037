#pragma once
// A default light and material: a white point light at the origin that
// reaches across a whole region, and a white material lit half by the
// ambient light. The screen manager's views may light with it.
#include <memory>

class M3DLight;
class M3DMaterial;

class SceneLighting {
public:
    SceneLighting();
    ~SceneLighting();
    SceneLighting(const SceneLighting&) = delete;
    SceneLighting& operator=(const SceneLighting&) = delete;

    M3DLight* GetLight() const { return light.get(); }
    M3DMaterial* GetMaterial() const { return material.get(); }

private:
    std::unique_ptr<M3DLight> light;
    std::unique_ptr<M3DMaterial> material;
};

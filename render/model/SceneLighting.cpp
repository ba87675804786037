/*
 * Gets a light and a material from the renderer's factory, owns both, and sets their defaults
 * during construction.
 */
#include "render/model/SceneLighting.h"

#include "render/model/M3DMaterial.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DLight.h"

SceneLighting::SceneLighting()
    : light(RendererAbstractFactory::CreateLight()), material(RendererAbstractFactory::CreateMaterial()) {
    light->SetType(M3DLight::POINT);
    light->SetPosition({0, 0, 0});
    light->SetDirection({0, 0, 1});
    light->SetColor({1, 1, 1, 1});
    light->SetRange(100000);
    light->SetFalloff(1);
    // A constant term of 1 with zero linear and quadratic terms keeps the light from fading with
    // distance inside its range.
    light->SetAttenuation0(1);
    light->SetAttenuation1(0);
    light->SetAttenuation2(0);
    light->SetTheta(0);
    light->SetPhi(0);
    material->SetDiffuse({1, 1, 1, 1});
    material->SetAmbient({0.5f, 0.5f, 0.5f, 1});
    material->SetSpecular({0, 0, 0, 0});
    material->SetEmissive({0, 0, 0, 0});
    material->SetPower(1);
}

// Defined here because unique_ptr needs the complete light and material types to delete them.
SceneLighting::~SceneLighting() = default;

#pragma once
// Scene lights: transform nodes carrying a light description. A rendering
// list switches the lights of its pass on before it draws and off after; the
// device light places itself relative to that pass's camera and attaches
// itself to the device viewport.
#include <cstdint>

#include "platform/raster/Device3D.h"
#include "render/scene/Color.h"
#include "render/scene/M3DTransform.h"

class M3DLight : public M3DTransform {
public:
    // Light type numbers.
    static constexpr int32_t POINT = 1, SPOT = 2, DIRECTIONAL = 3, PARALLEL_POINT = 4;

    M3DLight() = default;
    M3DLight(int32_t type, uint32_t flags, const ColorValue& color, const Vector3d<double>& position,
             const Vector3d<float>& direction, float range, float falloff, float attenuation0, float attenuation1,
             float attenuation2, float theta, float phi);
    ~M3DLight() override = default;

    virtual bool SwitchOn(M3DCamera*) { return true; }
    virtual bool SwitchOff() { return true; }

    void SetType(int32_t t) { type = t; }
    void SetFlags(uint32_t f) { flags = f; }
    void SetColor(const ColorValue& c) { color = c; }
    void SetPosition(const Vector3d<double>& p) { position = p; }
    void SetDirection(const Vector3d<float>& d) { direction = d; }
    void SetRange(float v) { range = v; }
    void SetFalloff(float v) { falloff = v; }
    void SetAttenuation0(float v) { attenuation0 = v; }
    void SetAttenuation1(float v) { attenuation1 = v; }
    void SetAttenuation2(float v) { attenuation2 = v; }
    void SetTheta(float v) { theta = v; }
    void SetPhi(float v) { phi = v; }
    void SetPriority(int32_t p) { priority = p; }
    void Enable() { disabled = false; }
    void Disable() { disabled = true; }

    int32_t GetType() const { return type; }
    const ColorValue& GetColor() const { return color; }
    const Vector3d<double>& GetLightPosition() const { return position; }
    const Vector3d<float>& GetDirection() const { return direction; }
    int32_t GetPriority() const { return priority; }
    float GetRange() const { return range; }
    bool IsSwitchedOn() const { return switchedOn; }
    bool IsDisabled() const { return disabled; }

protected:
    int32_t type = 0;
    uint32_t flags = 8;
    ColorValue color;
    Vector3d<double> position{0, 0, 0};
    Vector3d<float> direction{0, 0, 1};
    float range = 0, falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
    int32_t priority = 0;
    bool switchedOn = false;
    bool disabled = false;
};

class M3DLightDX : public M3DLight {
public:
    M3DLightDX();
    ~M3DLightDX() override;

    // Places the light relative to `camera` and attaches it to the viewport;
    // a light already on, or disabled, is left as it is.
    bool SwitchOn(M3DCamera* camera) override;
    bool SwitchOff() override;

    // The record last handed to the device.
    const plat::LightValues& GetRecord() const { return light; }

private:
    plat::Light3D* d3dLight = nullptr;
    plat::LightValues light;
};

#pragma once
// A material's colours and texture-wrap flags, and its device form, which
// makes them current on the device's one shared material and sets the wrap
// bits of the current render state.
#include <cstdint>

#include "render/scene/Color.h"

class M3DMaterial {
public:
    static constexpr uint8_t FLAG_WRAP_U = 0x1, FLAG_WRAP_V = 0x2;
    // Bytes of the stream form: the flag byte, four colours and the power.
    static constexpr unsigned STREAM_SIZE = 69;

    M3DMaterial() = default;
    // Materials are deleted through this type, whatever device form they have.
    virtual ~M3DMaterial() = default;
    M3DMaterial(const M3DMaterial&) = delete;
    M3DMaterial& operator=(const M3DMaterial& o);

    virtual bool Apply() { return true; }

    void SetDiffuse(const ColorValue& c) { diffuse = c; }
    void SetAmbient(const ColorValue& c) { ambient = c; }
    void SetSpecular(const ColorValue& c) { specular = c; }
    void SetEmissive(const ColorValue& c) { emissive = c; }
    void SetPower(float p) { power = p; }
    void SetFlags(uint8_t f) { flags = f; }
    const ColorValue& GetDiffuse() const { return diffuse; }
    const ColorValue& GetAmbient() const { return ambient; }
    const ColorValue& GetSpecular() const { return specular; }
    const ColorValue& GetEmissive() const { return emissive; }
    float GetPower() const { return power; }
    uint8_t GetFlags() const { return flags; }

    friend ofpstream& operator<<(ofpstream& os, const M3DMaterial& m);
    friend ifpstream& operator>>(ifpstream& is, M3DMaterial& m);

protected:
    uint8_t flags = 0;
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

class M3DMaterialDX : public M3DMaterial {
public:
    M3DMaterialDX() = default;
    bool Apply() override;
};

#pragma once
// The two textured strip instruments of the heads-up display and cockpit
// screens: the velocity gauge, a bar growing left or right from the centre
// with the forward speed, and the weapons charge indicator, a bar growing
// from the left edge with the primary weapon's charge. Both cut their bands
// out of one picture, "CPI0414.bmp", and draw straight through the device.
// Their bar ends are positions in the unit rectangle: every caller draws
// them with x from 0 to 1.
#include "render/scene/M3DInterface.h"

class M3DTexture;

namespace stripgauge {
// The picture's bands (texture v).
constexpr float kChargeTop = 0.0859375f, kChargeBottom = 0.3828125f;
constexpr float kSpeedTop = 0.390625f, kSpeedBottom = 0.6875f;
constexpr float kBackgroundTop = 0.6953125f, kBackgroundBottom = 1.0f;
} // namespace stripgauge

class M3DVelocityGuage final : public M3DInterface {
public:
    M3DVelocityGuage();
    ~M3DVelocityGuage() = default;
    void Draw(double x0, double y0, double x1, double y1) override;
    M3DTexture* GetTexture() const { return texture; }

private:
    M3DTexture* texture; // not owned; null when the picture is missing
};

class M3DWeaponsChargeIndicator final : public M3DInterface {
public:
    M3DWeaponsChargeIndicator();
    ~M3DWeaponsChargeIndicator() = default;
    void Draw(double x0, double y0, double x1, double y1) override;
    M3DTexture* GetTexture() const { return texture; }

private:
    M3DTexture* texture; // not owned; null when the picture is missing
};

M3DVelocityGuage* TheVelocityGuage();
void ReleaseTheVelocityGuage();
M3DWeaponsChargeIndicator* TheWeaponsChargeIndicator();
void ReleaseTheWeaponsChargeIndicator();

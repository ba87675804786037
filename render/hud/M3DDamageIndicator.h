#pragma once
// The outline of the player's ship, tinted from green (undamaged) through
// yellow to red as its hull goes, with a blinking missile-lock symbol in its
// middle while some ship holds a lock on it. One indicator per process.
#include <cstdint>

#include "render/scene/Color.h"
#include "render/scene/M3DInterface.h"

class M3DTexture;

class M3DDamageIndicator final : public M3DInterface {
public:
    static constexpr uint32_t BLINK_MS = 500;

    M3DDamageIndicator();
    ~M3DDamageIndicator() = default;

    void SetTexture(const char* name);
    void SetLockTexture(const char* name);
    void SetDamage(double v) { damage = v; }
    // The interface's name for the same: the hull fraction, 1 undamaged.
    void SetCondition(double v) { damage = v; }
    // The blink phase carries on from where a previous warning left it.
    void SetLockWarning(bool on) { lockWarning = on; }
    // Picks the outline and lock pictures of the exact ship type; other
    // types keep the pictures they have.
    void SetPicturesForShipType(int exactType);
    void Draw(double left, double top, double right, double bottom) override;

    // The tint of a damage value: 1 green, 0.5 yellow, 0 red; values outside
    // 0..1 are taken as the nearer end.
    static ColorRGBA Tint(double v);

    bool LockSymbolVisible() const { return lockVisible; }
    uint32_t NextToggle() const { return nextToggle; }
    M3DTexture* GetTexture() const { return texture; }
    M3DTexture* GetLockTexture() const { return lockTexture; }

private:
    M3DTexture* texture = nullptr;     // not owned
    M3DTexture* lockTexture = nullptr; // not owned
    double damage = 0;
    bool lockWarning = false;
    bool lockVisible = false;
    uint32_t nextToggle = 0; // platform milliseconds; 0 until the first warning draws
};

M3DDamageIndicator* TheDamageIndicator();
void ReleaseTheDamageIndicator();

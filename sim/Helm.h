#pragma once
// The helm: how a pilot wants its ship to move and fire for one cycle, in
// six bytes that travel unchanged to every program in a ship-control record.
//
//   byte 0  bit 0 changed, 1 primary fire, 2 secondary fire, 3 helm hold,
//           bits 4-5 lateral slide, 6-7 vertical slide
//   byte 1  bits 0-1 trigger, 2-3 primary weapon selector,
//           4-5 secondary weapon selector, 6-7 reserved (always 0)
//   bytes 2..5  pitch, yaw, roll, throttle: trunc(127 t) as a signed byte
//
// A setter marks the record changed when the stored value differs, and the
// mark stays until ClearChanged; axes compare on the stored byte, so a change
// below one step of 1/127 is no change.
#include <cstdint>

class Helm {
public:
    static constexpr unsigned SIZE = 6;

    Helm();
    // The record as it came from a peer or a recording. The reserved bits
    // are cleared and an axis byte of -128 (outside -127..127) is read as
    // -127, so every program holds and sends back the same six bytes.
    static Helm FromBytes(const uint8_t bytes[SIZE]);
    void ToBytes(uint8_t out[SIZE]) const;

    void SetPitch(double t) { SetAxis(PITCH, t); }
    void SetYaw(double t) { SetAxis(YAW, t); }
    void SetRoll(double t) { SetAxis(ROLL, t); }
    void SetThrottle(double t) { SetAxis(THROTTLE, t); }
    void SetSwitch(bool on) { SetBits(0, 1, 1, on); }
    void SetSecondSwitch(bool on) { SetBits(0, 2, 1, on); }
    void SetHelmHold(bool on) { SetBits(0, 3, 1, on); }
    void SetLateralSlide(int selector) { SetBits(0, 4, 3, selector); }
    void SetVerticalSlide(int selector) { SetBits(0, 6, 3, selector); }
    void SetTrigger(int selector) { SetBits(1, 0, 3, selector); }
    void SetPrimaryWeaponSelect(int selector) { SetBits(1, 2, 3, selector); }
    void SetSecondaryWeaponSelect(int selector) { SetBits(1, 4, 3, selector); }
    void ClearChanged() { bytes[0] &= uint8_t(~1u); }

    double GetPitch() const { return GetAxis(PITCH); }
    double GetYaw() const { return GetAxis(YAW); }
    double GetRoll() const { return GetAxis(ROLL); }
    double GetThrottle() const { return GetAxis(THROTTLE); }
    bool IsChanged() const { return Bits(0, 0, 1) != 0; }
    bool GetSwitch() const { return Bits(0, 1, 1) != 0; }
    bool GetSecondSwitch() const { return Bits(0, 2, 1) != 0; }
    bool GetHelmHold() const { return Bits(0, 3, 1) != 0; }
    int GetLateralSlide() const { return Bits(0, 4, 3); }
    int GetVerticalSlide() const { return Bits(0, 6, 3); }
    int GetTrigger() const { return Bits(1, 0, 3); }
    int GetPrimaryWeaponSelect() const { return Bits(1, 2, 3); }
    int GetSecondaryWeaponSelect() const { return Bits(1, 4, 3); }

    bool operator==(const Helm&) const = default;

private:
    enum Axis { PITCH = 2, YAW = 3, ROLL = 4, THROTTLE = 5 };
    void SetAxis(Axis axis, double t);
    double GetAxis(Axis axis) const;
    void SetBits(int byte, int shift, unsigned mask, unsigned value);
    int Bits(int byte, int shift, unsigned mask) const { return (bytes[byte] >> shift) & mask; }
    void MarkChanged(bool differs) {
        if (differs)
            bytes[0] |= 1u;
    }

    uint8_t bytes[SIZE];
};
static_assert(sizeof(Helm) == Helm::SIZE, "the helm travels as six bytes");

// The player's helm record: a helm and three reserved bytes, sent as 0 and
// never read.
struct PlayerHelm {
    static constexpr unsigned SIZE = 9;

    PlayerHelm() = default;
    explicit PlayerHelm(const Helm& helm) : helm(helm) {}
    static PlayerHelm FromBytes(const uint8_t bytes[SIZE]) { return PlayerHelm(Helm::FromBytes(bytes)); }
    void ToBytes(uint8_t out[SIZE]) const;
    bool operator==(const PlayerHelm&) const = default;

    Helm helm;
    uint8_t reserved[3] = {0, 0, 0};
};
static_assert(sizeof(PlayerHelm) == PlayerHelm::SIZE, "the player helm travels as nine bytes");

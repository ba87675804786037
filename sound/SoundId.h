#pragma once
// The 16-bit handles by which callers name the sound managers' sounds; 0 is
// the null handle.
#include <cstdint>

class SoundId {
public:
    SoundId() = default;
    explicit SoundId(uint16_t value) : value_(value) {}

    bool IsNull() const { return value_ == 0; }
    bool IsValid() const { return value_ != 0; }
    void SetNull() { value_ = 0; }
    uint16_t Value() const { return value_; }

    friend bool operator==(const SoundId& a, const SoundId& b) { return a.value_ == b.value_; }

protected:
    uint16_t value_ = 0;
};

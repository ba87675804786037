#pragma once
// Self-checking counts of the sound and timing code: `Msecs` (milliseconds)
// and `Samples` (sample frames). One int each; -1 means "no value". Building
// one from a negative number, or using an invalid one in arithmetic or a
// comparison, is a programming error.
#include <cstdint>

#include "foundation/Assert.h"

template <class Self>
class CountValue {
public:
    constexpr CountValue() = default;
    constexpr CountValue(int n) : value_(n) { ASSERT(0 <= n); }

    constexpr bool IsValid() const { return value_ >= 0; }
    constexpr bool IsNegative() const { return value_ < 0; }
    constexpr int Value() const {
        ASSERT(IsValid());
        return value_;
    }
    constexpr void SetInvalid() { value_ = -1; }

    constexpr Self& operator+=(const Self& rhs) {
        ASSERT(IsValid());
        ASSERT(rhs.IsValid());
        *this = Self(Narrow(int64_t(value_) + rhs.value_));
        return static_cast<Self&>(*this);
    }

    // Copies compare equal when they hold the same value, valid or not.
    friend constexpr bool operator==(const Self& lhs, const Self& rhs) { return lhs.value_ == rhs.value_; }

    friend constexpr Self operator+(const Self& lhs, const Self& rhs) {
        CheckOperands(lhs, rhs);
        return Self(Narrow(int64_t(lhs.value_) + rhs.value_));
    }
    friend constexpr Self operator-(const Self& lhs, const Self& rhs) {
        CheckOperands(lhs, rhs);
        return Self(lhs.value_ - rhs.value_);
    }
    friend constexpr bool operator<(const Self& lhs, const Self& rhs) {
        CheckOperands(lhs, rhs);
        return lhs.value_ < rhs.value_;
    }
    friend constexpr bool operator>(const Self& lhs, const Self& rhs) {
        CheckOperands(lhs, rhs);
        return lhs.value_ > rhs.value_;
    }
    friend constexpr bool operator<=(const Self& lhs, const Self& rhs) {
        CheckOperands(lhs, rhs);
        return lhs.value_ <= rhs.value_;
    }
    friend constexpr bool operator>=(const Self& lhs, const Self& rhs) {
        CheckOperands(lhs, rhs);
        return lhs.value_ >= rhs.value_;
    }

private:
    static constexpr void CheckOperands(const Self& lhs, const Self& rhs) {
        ASSERT(lhs.IsValid());
        ASSERT(rhs.IsValid());
    }
    // A sum beyond the int range turns negative and so fails "0 <= n".
    static constexpr int Narrow(int64_t sum) { return sum > INT32_MAX ? -1 : int(sum); }

    int value_ = -1;
};

class Msecs : public CountValue<Msecs> {
public:
    using CountValue::CountValue;
};

class Samples : public CountValue<Samples> {
public:
    using CountValue::CountValue;
};

inline constexpr Msecs INVALID_MSECS{};
inline constexpr Msecs ZERO_MSECS{0};
inline constexpr Samples INVALID_SAMPLES{};
inline constexpr Samples ZERO_SAMPLES{0};

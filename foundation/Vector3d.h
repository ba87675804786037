#pragma once
// Three-component row vector. Vector3d<double> carries all simulation work,
// Vector3d<float> rendering data; the float vector computes in double and
// stores the result as float. Things store a double vector as one 24-byte item.
#include <cmath>
#include <type_traits>

#include "foundation/Scalar.h"

class QevDoubleMatrix;

template <class T>
class Vector3d {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, float>);

public:
    T x, y, z;

    // Components are left unset, as the hot paths expect.
    Vector3d() = default;
    constexpr Vector3d(double x_, double y_, double z_) : x(T(x_)), y(T(y_)), z(T(z_)) {}
    template <class U>
        requires(!std::is_same_v<T, U>)
    constexpr explicit(sizeof(U) > sizeof(T)) Vector3d(const Vector3d<U>& o) : Vector3d(o.x, o.y, o.z) {}

    void SetXYZ(const double& x_, const double& y_, const double& z_) { *this = Vector3d(x_, y_, z_); }
    void Set(double x_, double y_, double z_) { *this = Vector3d(x_, y_, z_); }
    void Clear() { x = y = z = T(0); }

    Vector3d operator+(const Vector3d& b) const { return Vector3d(double(x) + b.x, double(y) + b.y, double(z) + b.z); }
    Vector3d operator-(const Vector3d& b) const { return Vector3d(double(x) - b.x, double(y) - b.y, double(z) - b.z); }
    Vector3d operator-() const { return Vector3d(-double(x), -double(y), -double(z)); }
    Vector3d& operator+=(const Vector3d& b) { return *this = *this + b; }
    Vector3d& operator-=(const Vector3d& b) { return *this = *this - b; }
    Vector3d operator*(double s) const { return Vector3d(x * s, y * s, z * s); }
    Vector3d& operator*=(double s) { return *this = *this * s; }
    // Division multiplies by the reciprocal; a zero divisor is the caller's concern.
    Vector3d operator/(double d) const { return *this * (1.0 / d); }
    Vector3d& operator/=(double d) { return *this = *this / d; }
    // Equal when each component is within ZERO_DELTA_DOUBLE (inclusive).
    bool operator==(const Vector3d& b) const { return isEqual(x, b.x) && isEqual(y, b.y) && isEqual(z, b.z); }

    // Cross product, this x b, right-handed.
    Vector3d operator^(const Vector3d& b) const {
        return Vector3d(double(y) * b.z - double(z) * b.y, double(z) * b.x - double(x) * b.z,
                        double(x) * b.y - double(y) * b.x);
    }
    double Dot(const Vector3d& b) const { return double(x) * b.x + double(y) * b.y + double(z) * b.z; }
    double LengthSquared() const { return double(x) * x + double(y) * y + double(z) * z; }
    double Length() const { return std::sqrt(LengthSquared()); }

    // A zero vector stays zero.
    void Normalize() {
        const double length = Length();
        if (length > 0) *this *= 1.0 / length;
    }
    Vector3d Normalized() const {
        Vector3d copy = *this;
        copy.Normalize();
        return copy;
    }
    void SetLength(double length) {
        Normalize();
        *this *= length;
    }
    bool IsZero() const { return isZero(x) && isZero(y) && isZero(z); }
    bool IsNegligable() const { return isNegligable(x) && isNegligable(y) && isNegligable(z); }

    // Point transform p*R + T, and direction transform d*R (translation ignored).
    Vector3d& operator*=(const QevDoubleMatrix& m)
        requires std::is_same_v<T, double>;
    Vector3d operator*(const QevDoubleMatrix& m) const
        requires std::is_same_v<T, double>;
    Vector3d& RotateBy(const QevDoubleMatrix& m)
        requires std::is_same_v<T, double>;
    Vector3d Rotate(const QevDoubleMatrix& m) const
        requires std::is_same_v<T, double>;
};

static_assert(sizeof(Vector3d<double>) == 24 && sizeof(Vector3d<float>) == 12);
static_assert(std::is_trivially_copyable_v<Vector3d<double>>);

// The matrix operations above are defined with the matrix.
#include "foundation/QevDoubleMatrix.h"

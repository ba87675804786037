#pragma once
// Rigid transform of doubles under the row-vector convention: rows 0-2 are the
// object's own X, Y and Z axes in the parent frame, row 3 the translation; a
// point maps as p*R + T, and a*b applies a, then b. Rotation angles are in
// degrees. Rotations drift; the rows are rebuilt after every 200 of them.
#include <cstdint>

#include "foundation/Qev3dAngle.h"
#include "foundation/Vector3d.h"

class DataBuffer;
class Qev3dAngle;

class QevDoubleMatrix {
public:
    static constexpr uint16_t ROTATIONS_BEFORE_ORTHONORMALIZE = 200;
    // Size of the rows item of the stored form.
    static constexpr unsigned STORED_ROWS_SIZE = 4 * 3 * sizeof(double);

    constexpr QevDoubleMatrix() : rows{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}} {}
    constexpr QevDoubleMatrix(double m00, double m01, double m02, double m10, double m11, double m12,
                              double m20, double m21, double m22, double tx, double ty, double tz)
        : rows{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}, {tx, ty, tz}} {}
    // The rotation of `rotation` placed at `position`.
    QevDoubleMatrix(const QevDoubleMatrix& rotation, const Vector3d<double>& position)
        : rows{rotation.rows[0], rotation.rows[1], rotation.rows[2], position} {}
    explicit QevDoubleMatrix(DataBuffer* buffer);
    constexpr QevDoubleMatrix(const QevDoubleMatrix&) = default;
    // Assignment carries the rotation counter along.
    constexpr QevDoubleMatrix& operator=(const QevDoubleMatrix&) = default;

    Vector3d<double>& operator[](int i) { return rows[i]; }
    const Vector3d<double>& operator[](int i) const { return rows[i]; }
    Vector3d<double>& Row(int i) { return rows[i]; }
    const Vector3d<double>& Row(int i) const { return rows[i]; }
    Vector3d<double>& XAxis() { return rows[0]; }
    const Vector3d<double>& XAxis() const { return rows[0]; }
    Vector3d<double>& YAxis() { return rows[1]; }
    const Vector3d<double>& YAxis() const { return rows[1]; }
    Vector3d<double>& ZAxis() { return rows[2]; }
    const Vector3d<double>& ZAxis() const { return rows[2]; }
    Vector3d<double>& Translation() { return rows[3]; }
    const Vector3d<double>& Translation() const { return rows[3]; }
    uint16_t RotationCount() const { return rotationCount; }

    void Clear();
    void SetIdentity();
    void SetTranslationMatrix(const Vector3d<double>& position);
    void SetTranslation(const Vector3d<double>& position) { rows[3] = position; }

    // The inverse of a rigid transform (valid for orthonormal rotations).
    void SetTransposed(const QevDoubleMatrix& source);
    QevDoubleMatrix TransposedCopy() const;

    // Turns the rotation rows about a unit world axis; the translation stays.
    void Rotate(const Vector3d<double>& axis, double angle);
    // Turns about the matrix's own X, Y or Z axis (that row stays fixed);
    // angles within ZERO_DELTA_DOUBLE of zero change nothing.
    void RotateAboutXAxis(double angle);
    void RotateAboutYAxis(double angle);
    void RotateAboutZAxis(double angle);
    void RotateAboutOwnX(double angle) { RotateAboutXAxis(angle); }
    // Replaces the matrix by a pure rotation about a unit axis.
    void SetAxisRotation(const Vector3d<double>& axis, double angle);
    // The matrix becomes the rotation about its current own X or Y axis.
    void SetRotationAboutOwnX(double angle);
    void SetRotationAboutOwnY(double angle);
    void OrthoNormalize();
    // Multiplies the nine rotation elements by `factor`; the translation stays.
    void ScaleRotation(double factor) {
        for (int i = 0; i < 3; ++i) rows[i] *= factor;
    }
    bool IsValid() const { return true; }

    // Three signed angles, in degrees, of a direction: about X (from y and z),
    // about Y (from x and z) and about Z (from x and y). The cosines used are
    // sign*cos^2 of the planar angles; aiming code is tuned to these values.
    static Qev3dAngle DirectionToAngles(const Vector3d<double>& direction);

    // Two items: the 2-byte rotation counter, then the four rows (96 bytes).
    void Write(DataBuffer* buffer) const;

    friend QevDoubleMatrix operator*(const QevDoubleMatrix& a, const QevDoubleMatrix& b);
    friend QevDoubleMatrix operator^(const QevDoubleMatrix& a, const QevDoubleMatrix& b);

private:
    void CountRotation();

    uint16_t rotationCount = 0;
    Vector3d<double> rows[4];
};

// Full rigid product: rotation Ra*Rb, translation Ta*Rb + Tb.
QevDoubleMatrix operator*(const QevDoubleMatrix& a, const QevDoubleMatrix& b);
// Rotation-only product Ra*Rb with zero translation.
QevDoubleMatrix operator^(const QevDoubleMatrix& a, const QevDoubleMatrix& b);

template <class T>
inline Vector3d<T> Vector3d<T>::Rotate(const QevDoubleMatrix& m) const
    requires std::is_same_v<T, double>
{
    return m[0] * x + m[1] * y + m[2] * z;
}

template <class T>
inline Vector3d<T>& Vector3d<T>::RotateBy(const QevDoubleMatrix& m)
    requires std::is_same_v<T, double>
{
    return *this = Rotate(m);
}

template <class T>
inline Vector3d<T> Vector3d<T>::operator*(const QevDoubleMatrix& m) const
    requires std::is_same_v<T, double>
{
    return Rotate(m) + m[3];
}

template <class T>
inline Vector3d<T>& Vector3d<T>::operator*=(const QevDoubleMatrix& m)
    requires std::is_same_v<T, double>
{
    return *this = *this * m;
}

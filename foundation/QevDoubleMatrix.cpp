/*
 * Turns, inverts, multiplies and stores a rigid transform held as three axis rows and a
 * translation row. Rotate and SetAxisRotation both take their rows from AxisRotationRows and end
 * in CountRotation, which squares the axes up again once enough turns have piled up. The own-axis
 * methods hand one of the current rows to these two as the axis.
 */
#include "foundation/QevDoubleMatrix.h"

#include <cmath>
#include <cstring>

#include "foundation/Constants.h"
#include "foundation/DataBuffer.h"

namespace {

// Adding and removing 1.0 drops magnitudes below about 1e-16, so that a
// quarter turn gives exact zeros instead of cos(90) = 6e-17.
double FlushSmall(double value) {
    value += 1.0;
    return value - 1.0;
}

// Rows of the right-handed rotation by `angle` degrees about a unit axis.
void AxisRotationRows(const Vector3d<double>& a, double angle, bool flushSmall, Vector3d<double> (&r)[3]) {
    // Whole turns come off one at a time below: 750 becomes 390, then 30.
    ASSERT(fabs(angle) < 360.0*10);
    while (std::fabs(angle) >= 360.0) angle += angle > 0 ? -360.0 : 360.0;
    const double radians = angle * PI / 180.0;
    double c = std::cos(radians);
    double s = std::sin(radians);
    if (flushSmall) {
        c = FlushSmall(c);
        s = FlushSmall(s);
    }
    const double t = 1.0 - c;
    // About Z by 90 degrees, c = 0, s = 1 and t = 1 give (0, 1, 0), (-1, 0, 0) and (0, 0, 1): X
    // turns onto Y.
    r[0] = {t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y};
    r[1] = {t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x};
    r[2] = {t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c};
}

// r * R for a row r and the three rows of R.
Vector3d<double> TimesRows(const Vector3d<double>& r, const Vector3d<double>* m) {
    return m[0] * r.x + m[1] * r.y + m[2] * r.z;
}

} // namespace

// Reads in the order Write stores: counter, then rows. memcpy is used because the bytes need not
// be aligned for doubles.
QevDoubleMatrix::QevDoubleMatrix(DataBuffer* buffer) {
    buffer->Read(rotationCount);
    const auto* bytes = static_cast<const unsigned char*>(buffer->ReadData(STORED_ROWS_SIZE));
    for (auto& row : rows) {
        double xyz[3];
        std::memcpy(xyz, bytes, sizeof xyz);
        row = {xyz[0], xyz[1], xyz[2]};
        bytes += sizeof xyz;
    }
}

void QevDoubleMatrix::Write(DataBuffer* buffer) const {
    buffer->WriteData(&rotationCount, sizeof rotationCount);
    unsigned char bytes[STORED_ROWS_SIZE];
    unsigned char* at = bytes;
    for (const auto& row : rows) {
        const double xyz[3] = {row.x, row.y, row.z};
        std::memcpy(at, xyz, sizeof xyz);
        at += sizeof xyz;
    }
    buffer->WriteData(bytes, sizeof bytes);
}

// Leaves rotationCount as it is, and so does SetIdentity.
void QevDoubleMatrix::Clear() {
    for (auto& row : rows) row.Clear();
}

void QevDoubleMatrix::SetIdentity() {
    Clear();
    rows[0].x = rows[1].y = rows[2].z = 1.0;
}

void QevDoubleMatrix::SetTranslationMatrix(const Vector3d<double>& position) {
    SetIdentity();
    rows[3] = position;
}

void QevDoubleMatrix::SetTransposed(const QevDoubleMatrix& source) {
    const Vector3d<double>(&r)[4] = source.rows;
    const Vector3d<double> t = r[3];
    rotationCount = 0;
    rows[0] = {r[0].x, r[1].x, r[2].x};
    rows[1] = {r[0].y, r[1].y, r[2].y};
    rows[2] = {r[0].z, r[1].z, r[2].z};
    // Solving q = p*R + T for p gives -T times the transpose of R, whose parts are these dot
    // products. The source must be another matrix, as its rows are still read after this one's are
    // overwritten.
    rows[3] = {-t.Dot(r[0]), -t.Dot(r[1]), -t.Dot(r[2])};
}

QevDoubleMatrix QevDoubleMatrix::TransposedCopy() const {
    QevDoubleMatrix inverse;
    inverse.SetTransposed(*this);
    return inverse;
}

void QevDoubleMatrix::CountRotation() {
    // Counting from zero, the 201st rotation triggers the rebuild, which resets the counter.
    if (++rotationCount > ROTATIONS_BEFORE_ORTHONORMALIZE) OrthoNormalize();
}

void QevDoubleMatrix::Rotate(const Vector3d<double>& axis, double angle) {
    Vector3d<double> r[3];
    AxisRotationRows(axis, angle, true, r);
    for (int i = 0; i < 3; ++i) rows[i] = TimesRows(rows[i], r);
    CountRotation();
}

void QevDoubleMatrix::RotateAboutXAxis(double angle) {
    if (!isZero(angle)) Rotate(Vector3d<double>(rows[0]), angle);
}

void QevDoubleMatrix::RotateAboutYAxis(double angle) {
    if (!isZero(angle)) Rotate(Vector3d<double>(rows[1]), angle);
}

void QevDoubleMatrix::RotateAboutZAxis(double angle) {
    if (!isZero(angle)) Rotate(Vector3d<double>(rows[2]), angle);
}

void QevDoubleMatrix::SetAxisRotation(const Vector3d<double>& axis, double angle) {
    Vector3d<double> r[3];
    AxisRotationRows(axis, angle, false, r);
    for (int i = 0; i < 3; ++i) rows[i] = r[i];
    rows[3].Clear();
    CountRotation();
}

void QevDoubleMatrix::SetRotationAboutOwnX(double angle) {
    if (!isZero(angle)) SetAxisRotation(Vector3d<double>(rows[0]), angle);
}

void QevDoubleMatrix::SetRotationAboutOwnY(double angle) {
    if (!isZero(angle)) SetAxisRotation(Vector3d<double>(rows[1]), angle);
}

// Row 2 keeps its direction and the others yield: row 0 is made perpendicular to rows 1 and 2,
// then row 1 to both new rows. The translation is untouched.
void QevDoubleMatrix::OrthoNormalize() {
    rotationCount = 0;
    rows[2].Normalize();
    rows[0] = rows[1] ^ rows[2];
    rows[0].Normalize();
    rows[1] = rows[2] ^ rows[0];
    rows[1].Normalize();
}

Qev3dAngle QevDoubleMatrix::DirectionToAngles(const Vector3d<double>& d) {
    const double xx = d.x * d.x, yy = d.y * d.y, zz = d.z * d.z;
    Qev3dAngle angles;
    // Direction (0, 1, 1) gives 1 / 2, so 60 degrees in size instead of the planar 45. When y and
    // z are both near zero the angle stays 0, which avoids a division by zero.
    if (!(isZero(yy) && isZero(zz))) angles.x = std::acos(sign(d.z) * zz / (yy + zz)) * SIGNED_RADIANS_TO_DEGREES[d.y > 0];
    if (!(isZero(xx) && isZero(zz))) angles.y = std::acos(sign(d.z) * zz / (xx + zz)) * SIGNED_RADIANS_TO_DEGREES[d.x < 0];
    if (!(isZero(xx) && isZero(yy))) angles.z = std::acos(sign(d.y) * yy / (yy + xx)) * SIGNED_RADIANS_TO_DEGREES[d.x > 0];
    return angles;
}

QevDoubleMatrix operator*(const QevDoubleMatrix& a, const QevDoubleMatrix& b) {
    // The product's counter starts at 0, whatever a and b had counted.
    QevDoubleMatrix product = a ^ b;
    product.rows[3] = a.rows[3] * b;
    return product;
}

QevDoubleMatrix operator^(const QevDoubleMatrix& a, const QevDoubleMatrix& b) {
    QevDoubleMatrix product;
    for (int i = 0; i < 3; ++i) product.rows[i] = TimesRows(a.rows[i], b.rows);
    product.rows[3].Clear();
    return product;
}

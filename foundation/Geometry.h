#pragma once
// Geometry on top of vectors and matrices: the seed axis for building a
// perpendicular, and the right-angled panel of the cockpit records.
#include "foundation/FpStream.h"
#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"

// The unit axis along v's component of smallest magnitude (ties keep the
// earlier axis): crossed with v it gives a vector perpendicular to v.
Vector3d<double> LeastAlignedAxis(const Vector3d<double>& v);

// A right-angled triangle as a frame and two leg lengths. Frame rows: the
// first leg's direction, the negated direction of the second leg, the unit
// normal; translation: the right-angle corner.
class TrianglePlane {
public:
    TrianglePlane() = default;
    // The right angle is looked for at a, then c, then b. Without one the
    // legs run from a, as if the angle there were right.
    TrianglePlane(const Vector3d<double>& a, const Vector3d<double>& b, const Vector3d<double>& c);
    // A plane as its stream form holds it.
    TrianglePlane(const QevDoubleMatrix& frame_, double width_, double height_)
        : frame(frame_), width(width_), height(height_) {}

    const QevDoubleMatrix& GetFrame() const { return frame; }
    double GetWidth() const { return width; }
    double GetHeight() const { return height; }

    // Stream form: width, height, then the frame's twelve values row by row
    // (the rotation counter is not stored). A failed read changes nothing.
    friend ofpstream& operator<<(ofpstream& os, const TrianglePlane& plane);
    friend ifpstream& operator>>(ifpstream& is, TrianglePlane& plane);

private:
    QevDoubleMatrix frame;
    double width = 0;
    double height = 0;
};

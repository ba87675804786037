#pragma once
// A heads-up element drawn into a rectangle of the screen: the view maps the
// unit rectangle onto its screen rectangle first, then asks the element to
// draw into (a normalised part of) it.
class M3DInterface {
public:
    virtual void Draw(double x0, double y0, double x1, double y1) = 0;

protected:
    ~M3DInterface() = default;
};

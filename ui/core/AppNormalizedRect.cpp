/*
 * Turns normalised coordinates into pixels through one mapping of scale and offset held at file
 * level. InitRectStack sets it to the whole screen and must run before the first Push; each Push
 * composes a rectangle onto it and the matching Pop restores what was saved, last in, first out.
 * The conversions read whatever mapping is current, so the same rectangle gives different pixels
 * inside different owners.
 */
#include "ui/core/AppNormalizedRect.h"

#include <cstddef>
#include <vector>

#include "foundation/Assert.h"

namespace {

struct Mapping {
    double scaleX, scaleY, offsetX, offsetY;
};

Mapping current{0, 0, 0, 0};
double screenWidth = 0, screenHeight = 0;
// Capacity fixed at creation; null until the application manager makes it.
std::vector<Mapping>* rect_stack = nullptr;
int stackSize = 0;

} // namespace

AppNormalizedRect::AppNormalizedRect(double l, double t, double r, double b, bool noCheck)
    : left(l), top(t), right(r), bottom(b) {
    // Equal edges pass the check, so an empty rectangle is valid.
    if (!noCheck) {
        const double _left = l, _top = t, _right = r, _bottom = b;
        ASSERT(_right >= _left);
        ASSERT(_bottom >= _top);
    }
}

void AppNormalizedRect::GetScreenRectD(double* x1, double* y1, double* x2, double* y2) const {
    *x1 = current.scaleX * left + current.offsetX;
    *y1 = current.scaleY * top + current.offsetY;
    *x2 = current.scaleX * right + current.offsetX;
    *y2 = current.scaleY * bottom + current.offsetY;
}

void AppNormalizedRect::GetScreenRect(float* x1, float* y1, float* x2, float* y2) const {
    double a, b, c, d;
    GetScreenRectD(&a, &b, &c, &d);
    *x1 = float(a), *y1 = float(b), *x2 = float(c), *y2 = float(d);
}

// Each edge is truncated on its own, so two rectangles sharing an edge under one mapping get the
// same pixel for it, with neither gap nor overlap.
void AppNormalizedRect::GetScreenRectI(int* x1, int* y1, int* x2, int* y2) const {
    double a, b, c, d;
    GetScreenRectD(&a, &b, &c, &d);
    *x1 = int(a), *y1 = int(b), *x2 = int(c), *y2 = int(d);
}

void AppNormalizedRect::ToNormalized(double* l, double* t, double* r, double* b) const {
    GetScreenRectD(l, t, r, b);
    *l /= screenWidth, *r /= screenWidth;
    *t /= screenHeight, *b /= screenHeight;
}

void AppNormalizedRect::Push() const {
    ASSERT(rect_stack);
    const int pos = int(rect_stack->size()) - 1, size = stackSize;
    // pos + 1 is the present depth: with a size of 100 the hundredth nested Push still passes and
    // one more fails.
    ASSERT(pos + 1 < size);
    rect_stack->push_back(current);
    // The offsets must move first, while the scale is still the owner's. On an 800 pixel wide
    // screen a rectangle from 0.25 to 0.75 gives offsetX 200, then scaleX 400, so a child's 0.5
    // lands at pixel 400.
    current.offsetX += current.scaleX * left;
    current.offsetY += current.scaleY * top;
    current.scaleX *= right - left;
    current.scaleY *= bottom - top;
}

void AppNormalizedRect::Pop() {
    ASSERT(rect_stack);
    const int pos = int(rect_stack->size()) - 1;
    ASSERT(pos >= 0);
    current = rect_stack->back();
    rect_stack->pop_back();
}

void AppNormalizedRect::InitRectStack(double width, double height, double offsetX, double offsetY, int size) {
    ASSERT(rect_stack == nullptr);
    ASSERT(size > 0);
    current = {width, height, offsetX, offsetY};
    screenWidth = width;
    screenHeight = height;
    rect_stack = new std::vector<Mapping>;
    rect_stack->reserve(std::size_t(size));
    stackSize = size;
}

void AppNormalizedRect::ReleaseRectStack() {
    ASSERT(rect_stack);
    delete rect_stack;
    rect_stack = nullptr;
    stackSize = 0;
    current = {0, 0, 0, 0};
}

bool AppNormalizedRect::HasRectStack() { return rect_stack != nullptr; }

void AppNormalizedRect::ResizeScreen(double width, double height) {
    ASSERT(width > 0);
    ASSERT(height > 0);
    // Every mapping, the current one and those saved under it, descends from
    // the screen's: each is stretched as the screen is, so that a view keeps
    // its place on the new screen and the whole screen stays 0..1.
    const double fx = screenWidth > 0 ? width / screenWidth : 0, fy = screenHeight > 0 ? height / screenHeight : 0;
    auto stretch = [fx, fy](Mapping& m) {
        m.scaleX *= fx, m.offsetX *= fx;
        m.scaleY *= fy, m.offsetY *= fy;
    };
    // Without an earlier size there is no ratio to stretch by, so the mapping starts afresh at the
    // origin.
    if (fx > 0 && fy > 0) {
        stretch(current);
        if (rect_stack)
            for (Mapping& saved : *rect_stack) stretch(saved);
    } else {
        current = {width, height, 0, 0};
    }
    screenWidth = width;
    screenHeight = height;
}

int AppNormalizedRect::GetStackDepth() { return rect_stack ? int(rect_stack->size()) : 0; }

double AppNormalizedRect::NormalizedToScreenWidth(double w) { return w * current.scaleX; }
double AppNormalizedRect::NormalizedToScreenHeight(double h) { return h * current.scaleY; }
// Lengths only, so the offset plays no part. The current scale must not be zero, as it is before
// InitRectStack or inside an empty rectangle.
double AppNormalizedRect::ScreenToNormalizedWidth(double p) { return p / current.scaleX; }
double AppNormalizedRect::ScreenToNormalizedHeight(double p) { return p / current.scaleY; }

void AppNormalizedRect::NormalizedToScreen(double nx, double ny, double* x, double* y) {
    *x = current.scaleX * nx + current.offsetX;
    *y = current.scaleY * ny + current.offsetY;
}

double AppNormalizedRect::GetScreenWidth() { return screenWidth; }
double AppNormalizedRect::GetScreenHeight() { return screenHeight; }

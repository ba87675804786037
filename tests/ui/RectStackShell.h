#pragma once
// The shell's mapping of the interface's rectangles, which the shapes take
// (the panel frames are drawn inside their panels).
#include "tests/render/ProjectorFixture.h"
#include "ui/core/AppNormalizedRect.h"

struct RectStackShell : FakeShell {
    void NormalizedToScreen(double nx, double ny, double* x, double* y) override {
        if (AppNormalizedRect::HasRectStack())
            AppNormalizedRect::NormalizedToScreen(nx, ny, x, y);
        else
            FakeShell::NormalizedToScreen(nx, ny, x, y);
    }
};

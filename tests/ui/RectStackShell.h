#pragma once
// The shell's mapping of the interface's rectangles, which the shapes take
// (the panel frames are drawn inside their panels) and a display-mode switch
// resizes.
#include "tests/render/ProjectorFixture.h"
#include "ui/core/AppNormalizedRect.h"

struct RectStackShell : FakeShell {
    // A display-mode switch resizes the screen the rectangles map to, as the game's shell does.
    void SetScreenMapping(int width, int height) override {
        FakeShell::SetScreenMapping(width, height);
        if (AppNormalizedRect::HasRectStack())
            AppNormalizedRect::ResizeScreen(width, height);
    }
    void NormalizedToScreen(double nx, double ny, double* x, double* y) override {
        if (AppNormalizedRect::HasRectStack())
            AppNormalizedRect::NormalizedToScreen(nx, ny, x, y);
        else
            FakeShell::NormalizedToScreen(nx, ny, x, y);
    }
};

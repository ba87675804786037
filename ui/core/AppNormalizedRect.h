#pragma once
// The resolution-independent rectangle every view is placed in: 0..1 spans
// the owner's rectangle. One mapping, global to the main thread, turns
// normalised units into pixels (x -> scaleX * x + offsetX); a group that
// draws its children pushes its own rectangle, so that their units become
// its, and pops it afterwards. The saved mappings live on a stack of fixed
// depth made once by the application manager.

struct AppNormalizedRect {
    double left = 0, top = 0, right = 0, bottom = 0;

    AppNormalizedRect() = default;
    // Unless `noCheck`, the edges must not cross.
    AppNormalizedRect(double left, double top, double right, double bottom, bool noCheck = false);

    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    bool operator==(const AppNormalizedRect&) const = default;

    // The edges in pixels through the current mapping.
    void GetScreenRectD(double* x1, double* y1, double* x2, double* y2) const;
    void GetScreenRect(float* x1, float* y1, float* x2, float* y2) const;
    // Truncated toward zero.
    void GetScreenRectI(int* x1, int* y1, int* x2, int* y2) const;
    // The rectangle's place on the whole screen, 0..1.
    void ToNormalized(double* l, double* t, double* r, double* b) const;

    // Saves the current mapping, then maps into this rectangle.
    void Push() const;
    // Takes the last saved mapping back.
    static void Pop();

    static void InitRectStack(double screenWidth, double screenHeight, double offsetX, double offsetY,
                              int stackSize);
    static void ReleaseRectStack();
    static bool HasRectStack();
    // The screen has a new size (a display-mode switch): the screen's
    // mapping, and every mapping made from it, follow it, and so does the
    // size that `ToNormalized` and `GetScreenWidth`/`GetScreenHeight` give.
    static void ResizeScreen(double width, double height);
    static int GetStackDepth();

    static double NormalizedToScreenWidth(double w);
    static double NormalizedToScreenHeight(double h);
    static double ScreenToNormalizedWidth(double p);
    static double ScreenToNormalizedHeight(double p);
    // A point through the current mapping.
    static void NormalizedToScreen(double nx, double ny, double* x, double* y);
    static double GetScreenWidth();
    static double GetScreenHeight();
};

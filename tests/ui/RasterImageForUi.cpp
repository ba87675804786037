// The raster tests' picture helpers, built into this test program too.
#include "tests/platform/RasterImage.cpp"

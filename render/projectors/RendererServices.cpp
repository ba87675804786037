#include "render/projectors/RendererServices.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "foundation/Assert.h"

namespace {

RendererServices*& Installed() {
    static RendererServices* services = nullptr;
    return services;
}

} // namespace

int MemoryRendererServices::GetRenderer() {
    if (renderer.empty())
        return 2;
    return strcasecmp(renderer.c_str(), "DirectX") == 0 ? 1 : 0;
}

int MemoryRendererServices::GetPixelDepth() {
    if (pixelDepth == "16")
        return 1;
    if (pixelDepth == "24")
        return 2;
    return pixelDepth == "32" ? 3 : 0;
}

int MemoryRendererServices::GetVideoDevice() { return videoDevice >= 0 && videoDevice <= 2 ? videoDevice + 1 : 0; }

bool MemoryRendererServices::GetResolution(int* width, int* height, int* depth) {
    const auto xs = std::count(resolution.begin(), resolution.end(), 'x');
    int w = 0, h = 0, d = 16;
    if (xs == 1 && std::sscanf(resolution.c_str(), "%dx%d", &w, &h) == 2) {
    } else if (xs == 2 && std::sscanf(resolution.c_str(), "%dx%dx%d", &w, &h, &d) == 3) {
    } else {
        return false;
    }
    *width = w;
    *height = h;
    *depth = d;
    return true;
}

void MemoryRendererServices::SetResolution(int width, int height, int depth) {
    char text[64];
    if (depth == 0)
        std::snprintf(text, sizeof text, "%dx%d", width, height);
    else
        std::snprintf(text, sizeof text, "%dx%dx%d", width, height, depth);
    resolution = text;
}

std::string MemoryRendererServices::ImageFileName(int id) {
    ASSERT(id>=0);
    ASSERT(id<47);
    return imageFiles[id];
}

void MemoryRendererServices::SetScreenMapping(int width, int height) {
    mappedWidth = width;
    mappedHeight = height;
}

RendererServices& TheRendererServices() {
    static MemoryRendererServices defaults;
    RendererServices* s = Installed();
    return s ? *s : defaults;
}

RendererServices* SetRendererServices(RendererServices* services) {
    RendererServices* previous = Installed();
    Installed() = services;
    return previous;
}

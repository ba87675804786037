#include "render/projectors/RendererServices.h"

namespace {

class NoShell : public RendererServices {
public:
    std::string ImageFileName(int) override { return std::string(); }
    void SetScreenMapping(int, int) override {}
};

RendererServices*& Installed() {
    static RendererServices* services = nullptr;
    return services;
}

} // namespace

RendererServices& TheRendererServices() {
    static NoShell none;
    RendererServices* s = Installed();
    return s ? *s : none;
}

RendererServices* SetRendererServices(RendererServices* services) {
    RendererServices* previous = Installed();
    Installed() = services;
    return previous;
}

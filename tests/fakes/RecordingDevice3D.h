#pragma once
// A 3D device that draws nothing: it keeps every state like the real one and
// logs each call as a line ("SetRenderState(ZEnable,1)", "Begin(LineList,Lit)",
// "Vertex", "End", ...) so tests can check what the renderer asked for. A
// call can be made to fail by its name.
#include <map>
#include <string>
#include <vector>

#include "platform/raster/Device3D.h"

class RecordingDevice3D : public plat::Device3D {
public:
    explicit RecordingDevice3D(plat::Surface* target) : target_(target) {}

    std::vector<std::string> calls;
    // The vertices sent between Begin and End and by DrawPrimitive, 32 bytes each.
    std::vector<std::vector<uint8_t>> batches;

    // Makes every later call of `name` (the log line up to its bracket) fail with `result`.
    void Fail(const std::string& name, plat::Result result) { failures_[name] = result; }
    plat::Surface* Target() const { return target_; }
    // Log lines that start with `prefix`.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    // The engine makes recording devices (or fails with `result`) while one of these lives.
    class Install {
    public:
        explicit Install(plat::Result result = plat::Result::Ok);
        ~Install();
        RecordingDevice3D* last = nullptr;   // the most recent device made
        std::vector<plat::DeviceKind> asked; // the kinds asked for, in order
        plat::Result result;
    };

    plat::Result BeginScene() override;
    plat::Result EndScene() override;
    plat::Result SetRenderState(plat::RenderState state, uint32_t value) override;
    plat::Result SetTextureStageState(int stage, plat::StageState state, uint32_t value) override;
    plat::Result SetTexture(int stage, plat::Surface* texture) override;
    plat::Result SetTransform(plat::TransformKind kind, const plat::Matrix4& matrix) override;
    plat::Result SetLightState(plat::LightState state, uint32_t value) override;
    plat::Result AddViewport(plat::Viewport3D* viewport) override;
    plat::Result SetCurrentViewport(plat::Viewport3D* viewport) override;
    plat::Result Begin(plat::Primitive primitive, plat::VertexLayout layout, uint32_t flags) override;
    plat::Result Vertex(const void* vertex) override;
    plat::Result End(uint32_t flags) override;
    plat::Result DrawPrimitive(plat::Primitive primitive, plat::VertexLayout layout, const void* vertices,
                               uint32_t count, uint32_t flags) override;
    plat::Result DrawIndexedPrimitive(plat::Primitive primitive, plat::VertexLayout layout, const void* vertices,
                                      uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                      uint32_t flags) override;
    plat::Result DrawIndexedPrimitiveVB(plat::Primitive primitive, plat::VertexBuffer3D* buffer,
                                        const uint16_t* indices, uint32_t indexCount, uint32_t flags) override;
    plat::Result ProcessVertices(uint32_t operations, plat::VertexBuffer3D* dest, uint32_t destIndex, uint32_t count,
                                 plat::VertexBuffer3D* source, uint32_t sourceIndex, uint32_t flags) override;

private:
    // Logs the call; its result is the injected failure or, failing that, `ok`.
    plat::Result Log(const std::string& line, plat::Result ok = plat::Result::Ok);

    plat::Surface* target_;
    std::map<std::string, plat::Result> failures_;
};

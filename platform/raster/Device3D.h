#pragma once
// The immediate-mode 3D device and the objects it works with: viewports with
// their lights, materials, vertex buffers and the engine that makes them all.
// Device3D keeps every state the game sets and answers read-backs; the
// software device draws with it, the recording device of the tests logs it.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/raster/RasterTypes.h"

namespace plat {

class Device3D;

// Objects the game shares between owners count their references; the last
// Release deletes the object and answers 0.
class RefCounted3D {
public:
    uint32_t AddRef() { return ++refs_; }
    uint32_t Release();

protected:
    RefCounted3D() = default;
    virtual ~RefCounted3D() = default;
    RefCounted3D(const RefCounted3D&) = delete;
    RefCounted3D& operator=(const RefCounted3D&) = delete;

private:
    std::atomic<uint32_t> refs_{1};
};

class Light3D : public RefCounted3D {
public:
    Result SetLight(const LightValues& values);
    const LightValues& Values() const { return values_; }

private:
    LightValues values_;
};

class Material3D : public RefCounted3D {
public:
    Material3D();
    ~Material3D() override;
    Result SetMaterial(const MaterialValues& values);
    const MaterialValues& Values() const { return values_; }
    // The handle a device's Material light state selects this material by.
    Result GetHandle(Device3D* device, uint32_t& handle) const;
    // The material of a handle, or null when it is gone.
    static const Material3D* FromHandle(uint32_t handle);

private:
    MaterialValues values_;
    uint32_t handle_;
};

class Viewport3D : public RefCounted3D {
public:
    Result SetViewport(const ViewportRect& rect);
    const ViewportRect& Rect() const { return rect_; }
    // Lights are switched on by adding them to the viewport.
    Result AddLight(Light3D* light);
    Result DeleteLight(Light3D* light);
    const std::vector<Light3D*>& Lights() const { return lights_; }
    ~Viewport3D() override;

private:
    ViewportRect rect_;
    std::vector<Light3D*> lights_;
};

// What ProcessVertices does: any combination of these.
constexpr uint32_t kProcessTransform = 0x1;
constexpr uint32_t kProcessClip = 0x4;
constexpr uint32_t kProcessLight = 0x400;

// Vertex clip codes kept beside processed vertices.
constexpr uint8_t kClipNear = 1, kClipFar = 2, kClipLeft = 4, kClipRight = 8, kClipTop = 16, kClipBottom = 32;

// A block of vertices of one layout. The loader thread may lock and fill one
// while the main thread draws others; a buffer is never drawn while locked.
class VertexBuffer3D : public RefCounted3D {
public:
    VertexBuffer3D(VertexLayout layout, uint32_t count);
    VertexLayout Layout() const { return layout_; }
    uint32_t Count() const { return count_; }
    Result Lock(void** data, uint32_t* bytes);
    Result Unlock();
    // Transforms, lights and clips `count` vertices of `source` from
    // `sourceIndex` into this buffer (of transformed layout) from `destIndex`.
    Result ProcessVertices(uint32_t operations, uint32_t destIndex, uint32_t count, VertexBuffer3D* source,
                           uint32_t sourceIndex, Device3D* device, uint32_t flags);

    // For the devices: the vertex memory and, for processed buffers, the clip
    // space positions and clip codes. Callers hold Access while they read.
    std::unique_lock<std::mutex> Access() { return std::unique_lock<std::mutex>(mutex_); }
    bool IsLocked() const { return locked_; }
    uint8_t* Data() { return data_.data(); }
    struct ClipPosition {
        float x, y, z, w;
    };
    ClipPosition* ClipPositions() { return clip_.data(); }
    uint8_t* ClipCodes() { return codes_.data(); }

private:
    VertexLayout layout_;
    uint32_t count_;
    std::mutex mutex_;
    bool locked_ = false;
    std::vector<uint8_t> data_;
    std::vector<ClipPosition> clip_;
    std::vector<uint8_t> codes_;
};

// The device: states, transforms, textures and the current viewport are kept
// here for both kinds of device; drawing is the kind's own. A bound texture
// and every added viewport hold a reference.
class Device3D : public RefCounted3D {
public:
    Device3D();

    virtual Result BeginScene();
    virtual Result EndScene();
    bool InScene() const { return inScene_; }

    virtual Result SetRenderState(RenderState state, uint32_t value);
    Result GetRenderState(RenderState state, uint32_t& value) const;
    virtual Result SetTextureStageState(int stage, StageState state, uint32_t value);
    Result GetTextureStageState(int stage, StageState state, uint32_t& value) const;
    virtual Result SetTexture(int stage, Surface* texture);
    Result GetTexture(int stage, Surface*& texture) const;
    virtual Result SetTransform(TransformKind kind, const Matrix4& matrix);
    Result GetTransform(TransformKind kind, Matrix4& matrix) const;
    virtual Result SetLightState(LightState state, uint32_t value);
    Result GetLightState(LightState state, uint32_t& value) const;

    virtual Result AddViewport(Viewport3D* viewport);
    virtual Result SetCurrentViewport(Viewport3D* viewport);
    Viewport3D* CurrentViewport() const { return viewport_; }

    // Immediate drawing: vertices one at a time between Begin and End.
    virtual Result Begin(Primitive primitive, VertexLayout layout, uint32_t flags);
    virtual Result Vertex(const void* vertex);
    virtual Result End(uint32_t flags);

    virtual Result DrawPrimitive(Primitive primitive, VertexLayout layout, const void* vertices, uint32_t count,
                                 uint32_t flags) = 0;
    virtual Result DrawIndexedPrimitive(Primitive primitive, VertexLayout layout, const void* vertices,
                                        uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                        uint32_t flags) = 0;
    virtual Result DrawIndexedPrimitiveVB(Primitive primitive, VertexBuffer3D* buffer, const uint16_t* indices,
                                          uint32_t indexCount, uint32_t flags) = 0;
    // The work of VertexBuffer3D::ProcessVertices; the buffers are not locked.
    virtual Result ProcessVertices(uint32_t operations, VertexBuffer3D* dest, uint32_t destIndex, uint32_t count,
                                   VertexBuffer3D* source, uint32_t sourceIndex, uint32_t flags) = 0;

protected:
    ~Device3D() override;
    // True while End hands the vertices of Begin/Vertex/End to DrawPrimitive.
    bool EndingBegin() const { return endingBegin_; }
    std::array<uint32_t, size_t(RenderState::Count)> renderStates_{};
    std::array<std::array<uint32_t, size_t(StageState::Count)>, kTextureStages> stageStates_{};
    std::array<Surface*, kTextureStages> textures_{};
    std::array<Matrix4, 3> transforms_;
    std::array<uint32_t, size_t(LightState::Count)> lightStates_{};
    Viewport3D* viewport_ = nullptr;
    std::vector<Viewport3D*> viewports_;

private:
    bool inScene_ = false;
    bool inBegin_ = false;
    bool endingBegin_ = false;
    Primitive beginPrimitive_ = Primitive::TriangleList;
    VertexLayout beginLayout_ = VertexLayout::Lit;
    std::vector<uint8_t> beginVertices_;
};

enum class DeviceKind { Hardware, Software };

// Makes devices and the objects they use, the counterpart of the display's
// 3D interface. The device maker can be replaced (tests put a recording
// device there, or one that fails).
class Engine3D {
public:
    // Renders on `target` with the depth buffer `depth` (may be null).
    using DeviceMaker = std::function<Result(DeviceKind kind, Surface* target, Surface* depth, Device3D** device)>;
    static Engine3D& Instance();
    void SetDeviceMaker(DeviceMaker maker); // empty restores the software device
    Result CreateDevice(DeviceKind kind, Surface* target, Surface* depth, Device3D** device);
    Result CreateViewport(Viewport3D** viewport);
    Result CreateMaterial(Material3D** material);
    Result CreateLight(Light3D** light);
    Result CreateVertexBuffer(VertexLayout layout, uint32_t count, VertexBuffer3D** buffer);
    // Offers every depth-buffer format the device can use to `offer`, which
    // answers false to stop.
    void EnumZBufferFormats(const std::function<bool(const PixelFormat&)>& offer) const;

private:
    DeviceMaker maker_;
};

} // namespace plat

/*
 * Keeps the state of a 3D device and the reference-counted objects it draws with, and makes those
 * objects through one engine. Setters check their arguments and store the value, while drawing and
 * vertex processing go on to virtual methods of the device kind. The engine's own objects start
 * with one reference, owned by the caller; adding a light to a viewport, or a viewport or texture
 * to a device, takes another. A viewport must be added before it can be made current, and vertices
 * gathered between Begin and End are drawn by End.
 */
#include "platform/raster/Device3D.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/raster/SoftwareDevice3D.h"

namespace plat {

// The result comes from the atomic decrement itself, so when two threads release at once just one
// of them sees 0 and deletes. It is kept in a local because refs_ is gone after the delete.
uint32_t RefCounted3D::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// A kind outside Point to ParallelPoint is refused and the earlier values stay.
Result Light3D::SetLight(const LightValues& values) {
    if (values.kind < LightKind::Point || values.kind > LightKind::ParallelPoint) return Result::InvalidParams;
    values_ = values;
    return Result::Ok;
}

// Handles are indices into one table so that a handle can be checked before
// use: a material that is gone leaves a null entry.
namespace {
// Held for each read or change of the table, so materials may come and go on different threads.
std::mutex materialsMutex;
// Built on first use, so a material made during static initialisation elsewhere still finds a
// table.
std::vector<const Material3D*>& MaterialTable() {
    static std::vector<const Material3D*> table;
    return table;
}
} // namespace

// Takes the first empty slot, so handles are reused: with slots {A, null, C} the new material gets
// index 1 and handle 2. A handle kept from a destroyed material can therefore come to name a newer
// one.
Material3D::Material3D() {
    std::lock_guard<std::mutex> lock(materialsMutex);
    auto& table = MaterialTable();
    auto free = std::find(table.begin(), table.end(), nullptr);
    // Growing the table can move its storage, so the iterator returned by insert replaces the old
    // one.
    if (free == table.end()) free = table.insert(table.end(), nullptr);
    *free = this;
    // One more than the index, which leaves 0 free to mean no material.
    handle_ = uint32_t(free - table.begin()) + 1;
}

// Empties the slot but does not erase it: erasing would shift the later entries and break their
// handles.
Material3D::~Material3D() {
    std::lock_guard<std::mutex> lock(materialsMutex);
    MaterialTable()[handle_ - 1] = nullptr;
}

Result Material3D::SetMaterial(const MaterialValues& values) {
    values_ = values;
    return Result::Ok;
}

// The handle is the same for every device; the device just has to be there.
Result Material3D::GetHandle(Device3D* device, uint32_t& handle) const {
    if (!device) return Result::InvalidParams;
    handle = handle_;
    return Result::Ok;
}

// 0, a number past the table and an emptied slot all give null. No reference is added and the lock
// ends on return, so the caller must keep the material alive while using the pointer.
const Material3D* Material3D::FromHandle(uint32_t handle) {
    std::lock_guard<std::mutex> lock(materialsMutex);
    auto& table = MaterialTable();
    return handle >= 1 && handle <= table.size() ? table[handle - 1] : nullptr;
}

// An empty rectangle is refused, equal depth bounds are accepted, and a refused one leaves the old
// rectangle in place.
Result Viewport3D::SetViewport(const ViewportRect& rect) {
    if (rect.width == 0 || rect.height == 0 || !(rect.minZ <= rect.maxZ)) return Result::InvalidParams;
    rect_ = rect;
    return Result::Ok;
}

// A light can be in the list once, so that one reference matches one entry.
Result Viewport3D::AddLight(Light3D* light) {
    if (!light || std::find(lights_.begin(), lights_.end(), light) != lights_.end()) return Result::InvalidParams;
    light->AddRef();
    lights_.push_back(light);
    return Result::Ok;
}

// Null ends up as InvalidParams too, since AddLight lets no null into the list. The entry goes
// before the reference, as Release may delete the light.
Result Viewport3D::DeleteLight(Light3D* light) {
    auto it = std::find(lights_.begin(), lights_.end(), light);
    if (it == lights_.end()) return Result::InvalidParams;
    lights_.erase(it);
    light->Release();
    return Result::Ok;
}

Viewport3D::~Viewport3D() {
    for (Light3D* light : lights_) light->Release();
}

// Every layout takes 32 bytes a vertex, so 100 vertices need 3200 bytes. Clip positions and codes
// exist for the Transformed layout alone and start as zeros; in other layouts both arrays stay
// empty.
VertexBuffer3D::VertexBuffer3D(VertexLayout layout, uint32_t count)
    : layout_(layout), count_(count), data_(size_t(count) * 32) {
    if (layout == VertexLayout::Transformed) {
        clip_.resize(count);
        codes_.resize(count);
    }
}

// The mutex guards the flag and is not held while the caller writes; locked_ marks the buffer as
// taken until Unlock. A second Lock therefore fails at once instead of waiting.
Result VertexBuffer3D::Lock(void** data, uint32_t* bytes) {
    if (!data) return Result::InvalidParams;
    mutex_.lock();
    if (locked_) {
        mutex_.unlock();
        return Result::VertexBufferLocked;
    }
    locked_ = true;
    mutex_.unlock();
    *data = data_.data();
    if (bytes) *bytes = uint32_t(data_.size());
    return Result::Ok;
}

// Clears the codes of the whole buffer, even if one vertex was changed, so processed vertices lose
// their codes as well.
Result VertexBuffer3D::Unlock() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!locked_) return Result::InvalidParams;
    locked_ = false;
    // Vertices written by hand carry no clip codes: they are drawn as given.
    std::fill(codes_.begin(), codes_.end(), 0);
    return Result::Ok;
}

// Checks the arguments and leaves the work to the device. Source and destination must be different
// buffers, and this one must have the Transformed layout, which alone has room for clip data.
Result VertexBuffer3D::ProcessVertices(uint32_t operations, uint32_t destIndex, uint32_t count, VertexBuffer3D* source,
                                       uint32_t sourceIndex, Device3D* device, uint32_t flags) {
    if (!device || !source || source == this || layout_ != VertexLayout::Transformed) return Result::InvalidParams;
    // The sums are made in 64 bits: in 32 bits, index 4294967295 plus count 2 would wrap to 1 and
    // pass.
    if (uint64_t(destIndex) + count > count_ || uint64_t(sourceIndex) + count > source->count_)
        return Result::TooManyVertices;
    return device->ProcessVertices(operations, this, destIndex, count, source, sourceIndex, flags);
}

// The state arrays start as zeros, so the states not set here are 0. The transforms have no
// initialiser of their own and must be filled.
Device3D::Device3D() {
    transforms_.fill(Matrix4::Identity());
    auto rs = [this](RenderState s, uint32_t v) { renderStates_[size_t(s)] = v; };
    rs(RenderState::ShadeMode, uint32_t(ShadeMode::Gouraud));
    rs(RenderState::TexturePerspective, 1);
    rs(RenderState::ZWriteEnable, 1);
    rs(RenderState::ZFunc, uint32_t(Compare::LessEqual));
    rs(RenderState::AlphaFunc, uint32_t(Compare::Always));
    rs(RenderState::CullMode, uint32_t(Cull::CounterClockwise));
    rs(RenderState::SpecularEnable, 1);
    rs(RenderState::SrcBlend, uint32_t(Blend::One));
    rs(RenderState::DestBlend, uint32_t(Blend::Zero));
    rs(RenderState::FillMode, uint32_t(Fill::Solid));
    rs(RenderState::TextureMapBlend, uint32_t(TexBlend::Modulate));
    for (auto& stage : stageStates_) {
        stage[size_t(StageState::MinFilter)] = uint32_t(Filter::Point);
        stage[size_t(StageState::MagFilter)] = uint32_t(Filter::Point);
        stage[size_t(StageState::AddressU)] = uint32_t(Address::Wrap);
        stage[size_t(StageState::AddressV)] = uint32_t(Address::Wrap);
    }
    // Light states are 32-bit words, so a float is stored by its bits: 1.0f becomes 0x3F800000,
    // not the integer 1.
    float fogEnd = 1.0f;
    std::memcpy(&lightStates_[size_t(LightState::FogEnd)], &fogEnd, 4);
}

// viewport_ needs no Release of its own, as it points into viewports_ and holds no extra
// reference.
Device3D::~Device3D() {
    for (Viewport3D* v : viewports_) v->Release();
    for (Surface* t : textures_)
        if (t) t->Release();
}

Result Device3D::BeginScene() {
    if (inScene_) return Result::SceneInScene;
    inScene_ = true;
    return Result::Ok;
}

Result Device3D::EndScene() {
    if (!inScene_) return Result::SceneNotInScene;
    inScene_ = false;
    return Result::Ok;
}

// Just the state's index is checked; the value is stored as given.
Result Device3D::SetRenderState(RenderState state, uint32_t value) {
    if (size_t(state) >= renderStates_.size()) return Result::InvalidParams;
    renderStates_[size_t(state)] = value;
    return Result::Ok;
}

Result Device3D::GetRenderState(RenderState state, uint32_t& value) const {
    if (size_t(state) >= renderStates_.size()) return Result::InvalidParams;
    value = renderStates_[size_t(state)];
    return Result::Ok;
}

Result Device3D::SetTextureStageState(int stage, StageState state, uint32_t value) {
    if (stage < 0 || stage >= kTextureStages || size_t(state) >= size_t(StageState::Count))
        return Result::InvalidParams;
    stageStates_[stage][size_t(state)] = value;
    return Result::Ok;
}

Result Device3D::GetTextureStageState(int stage, StageState state, uint32_t& value) const {
    if (stage < 0 || stage >= kTextureStages || size_t(state) >= size_t(StageState::Count))
        return Result::InvalidParams;
    value = stageStates_[stage][size_t(state)];
    return Result::Ok;
}

// The new texture is referenced before the old one is released, so binding the same texture again
// cannot delete it in between. Null unbinds the stage.
Result Device3D::SetTexture(int stage, Surface* texture) {
    if (stage < 0 || stage >= kTextureStages) return Result::InvalidParams;
    if (texture) texture->AddRef();
    if (textures_[stage]) textures_[stage]->Release();
    textures_[stage] = texture;
    return Result::Ok;
}

// Adds no reference: the pointer is borrowed from the stage and may be null.
Result Device3D::GetTexture(int stage, Surface*& texture) const {
    if (stage < 0 || stage >= kTextureStages) return Result::InvalidParams;
    texture = textures_[stage];
    return Result::Ok;
}

Result Device3D::SetTransform(TransformKind kind, const Matrix4& matrix) {
    if (size_t(kind) >= transforms_.size()) return Result::InvalidParams;
    transforms_[size_t(kind)] = matrix;
    return Result::Ok;
}

Result Device3D::GetTransform(TransformKind kind, Matrix4& matrix) const {
    if (size_t(kind) >= transforms_.size()) return Result::InvalidParams;
    matrix = transforms_[size_t(kind)];
    return Result::Ok;
}

// A material handle must name a living material when it is set, or be 0 for none. The number is
// stored without a reference, so the material can still go away later.
Result Device3D::SetLightState(LightState state, uint32_t value) {
    if (size_t(state) >= lightStates_.size()) return Result::InvalidParams;
    if (state == LightState::Material && value != 0 && !Material3D::FromHandle(value)) return Result::InvalidParams;
    lightStates_[size_t(state)] = value;
    return Result::Ok;
}

Result Device3D::GetLightState(LightState state, uint32_t& value) const {
    if (size_t(state) >= lightStates_.size()) return Result::InvalidParams;
    value = lightStates_[size_t(state)];
    return Result::Ok;
}

Result Device3D::AddViewport(Viewport3D* viewport) {
    if (!viewport || std::find(viewports_.begin(), viewports_.end(), viewport) != viewports_.end())
        return Result::InvalidParams;
    viewport->AddRef();
    viewports_.push_back(viewport);
    return Result::Ok;
}

// Null is refused, since AddViewport never puts it in the list.
Result Device3D::SetCurrentViewport(Viewport3D* viewport) {
    if (std::find(viewports_.begin(), viewports_.end(), viewport) == viewports_.end()) return Result::InvalidParams;
    viewport_ = viewport;
    return Result::Ok;
}

// Pairs do not nest: a second Begin before End fails and leaves the gathered vertices alone.
Result Device3D::Begin(Primitive primitive, VertexLayout layout, uint32_t) {
    if (inBegin_) return Result::InvalidParams;
    inBegin_ = true;
    beginPrimitive_ = primitive;
    beginLayout_ = layout;
    beginVertices_.clear();
    return Result::Ok;
}

// Copies 32 bytes whatever the layout, so the caller's vertex may be reused at once.
Result Device3D::Vertex(const void* vertex) {
    if (!inBegin_ || !vertex) return Result::InvalidParams;
    const auto* bytes = static_cast<const uint8_t*>(vertex);
    beginVertices_.insert(beginVertices_.end(), bytes, bytes + 32);
    return Result::Ok;
}

// Passes the gathered bytes on as vertices, 96 bytes making 3. inBegin_ is cleared first, so a
// failed draw still closes the pair, and endingBegin_ lets DrawPrimitive tell this call from a
// direct one.
Result Device3D::End(uint32_t flags) {
    if (!inBegin_) return Result::InvalidParams;
    inBegin_ = false;
    endingBegin_ = true;
    const Result r = DrawPrimitive(beginPrimitive_, beginLayout_, beginVertices_.data(),
                                   uint32_t(beginVertices_.size() / 32), flags);
    endingBegin_ = false;
    return r;
}

Engine3D& Engine3D::Instance() {
    static Engine3D engine;
    return engine;
}

void Engine3D::SetDeviceMaker(DeviceMaker maker) { maker_ = std::move(maker); }

// A replaced maker gets the request before the checks on kind, caps and depth format, so it must
// make its own. Without one, the target needs at least one of the three caps, and *device stays
// null on failure.
Result Engine3D::CreateDevice(DeviceKind kind, Surface* target, Surface* depth, Device3D** device) {
    if (!device || !target) return Result::InvalidParams;
    *device = nullptr;
    if (maker_) return maker_(kind, target, depth, device);
    // There is no hardware: only the software device exists.
    if (kind == DeviceKind::Hardware) return Result::Unsupported;
    if (!(target->Caps() & CapsDevice3D) && !(target->Caps() & (CapsBackBuffer | CapsOffscreen)))
        return Result::InvalidCaps;
    if (depth && depth->Format().layout != PixelLayout::Depth) return Result::ZBufferNotPresent;
    *device = new SoftwareDevice3D(target, depth);
    return Result::Ok;
}

// The caller owns the first reference and must release it even after AddViewport, which takes its
// own.
Result Engine3D::CreateViewport(Viewport3D** viewport) {
    if (!viewport) return Result::InvalidParams;
    *viewport = new Viewport3D;
    return Result::Ok;
}

Result Engine3D::CreateMaterial(Material3D** material) {
    if (!material) return Result::InvalidParams;
    *material = new Material3D;
    return Result::Ok;
}

Result Engine3D::CreateLight(Light3D** light) {
    if (!light) return Result::InvalidParams;
    *light = new Light3D;
    return Result::Ok;
}

Result Engine3D::CreateVertexBuffer(VertexLayout layout, uint32_t count, VertexBuffer3D** buffer) {
    if (!buffer || count == 0) return Result::InvalidParams;
    *buffer = new VertexBuffer3D(layout, count);
    return Result::Ok;
}

// Offers 16 bits, then 32; a false answer to the first means the second is not offered.
void Engine3D::EnumZBufferFormats(const std::function<bool(const PixelFormat&)>& offer) const {
    for (int bits : {16, 32})
        if (!offer(DepthFormat(bits))) return;
}

} // namespace plat

#include "platform/raster/SoftwareDevice3D.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include <emmintrin.h>

namespace plat {

// Workers that draw bands of rows. Every thread, the caller's too, takes the
// next band not yet taken, and the caller waits only for bands in hand: a
// worker the system holds back costs no more than the band it is drawing.
class TilePool {
public:
    explicit TilePool(int threads) : wakes_(std::make_unique<std::condition_variable[]>(size_t(threads))) {
        for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { Work(i); });
    }
    ~TilePool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        for (size_t i = 1; i <= workers_.size(); ++i) wakes_[i].notify_one();
        for (auto& t : workers_) t.join();
    }
    // Runs `job` once for every band in [0, bands), on the caller's thread
    // and `helpers` workers.
    void Run(int bands, int helpers, const std::function<void(int)>& job) {
        Task task{&job, bands, std::clamp(helpers, 0, int(workers_.size())), 0};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            task.generation = ++generation_;
            task_ = task;
            finished_.store(0, std::memory_order_relaxed);
            // The band counter carries its generation, so a worker that wakes
            // late cannot take a band of a later call for an earlier job.
            next_.store(task.generation << 32);
        }
        for (int i = 1; i <= task.helpers; ++i) wakes_[i].notify_one();
        Bands(task);
        // The last bands in other hands are usually a moment from done:
        // going to sleep and being woken again would cost more.
        for (int spin = 0; spin < kSpins; ++spin) {
            if (finished_.load(std::memory_order_acquire) == task.bands) return;
            _mm_pause();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == task.bands; });
    }

private:
    static constexpr int kSpins = 1000; // some tens of microseconds
    struct Task {
        const std::function<void(int)>* job;
        int bands, helpers;
        uint64_t generation;
    };

    void Bands(const Task& task) {
        for (;;) {
            uint64_t n = next_.load();
            int band;
            do {
                band = int(n & 0xFFFFFFFF);
                if ((n >> 32) != task.generation || band >= task.bands) return;
            } while (!next_.compare_exchange_weak(n, n + 1));
            (*task.job)(band);
            if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == task.bands) {
                // Under the lock, so the caller cannot miss it between its
                // check and its wait.
                std::lock_guard<std::mutex> lock(mutex_);
                done_.notify_all();
            }
        }
    }

    void Work(int index) {
        uint64_t seen = 0;
        for (;;) {
            Task task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wakes_[index].wait(lock, [&] { return quit_ || (generation_ != seen && index <= task_.helpers); });
                if (quit_) return;
                seen = generation_;
                task = task_;
            }
            Bands(task);
        }
    }

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::unique_ptr<std::condition_variable[]> wakes_; // a worker's, by its index from 1
    std::condition_variable done_;
    Task task_{};
    std::atomic<int> finished_{0};
    std::atomic<uint64_t> next_{0};
    uint64_t generation_ = 0;
    bool quit_ = false;
};

namespace {

// Guard band: x and y are clipped only this many half-viewports away from
// the centre; the scissor takes care of the rest.
constexpr float kGuard = 4.0f;
// Rows of work worth handing to another thread: a scene of fewer is drawn on
// the caller's alone, and each as many more calls in one more thread.
constexpr size_t kRowsWorthSharing = 256;
// Bands per thread: more even out the threads' shares (and what one the
// system holds back costs), fewer repeat less of each triangle's work.
constexpr int kBandsPerThread = 3;
constexpr int kFewestBandRows = 8, kMostBandRows = 64;
// Blocks of the depth buffer whose farthest depth is kept while drawing.
constexpr int kBlockRows = 8, kBlockColumns = 32;
// A block's entry: a depth no nearer than its farthest (the low 16 bits)
// when kKnown, its very farthest when kExact too. Depths drawn with a
// nearer-passing test only come nearer, so a known bound stays one.
constexpr uint32_t kKnown = 1u << 16, kExact = 1u << 17;
constexpr float kFarthestRow = 1e6f;      // as far as the rasterizer draws
constexpr size_t kMostRecorded = 1 << 14; // primitives kept before the calls so far are drawn
constexpr int kMostThreads = 64;
constexpr int kAttrFloats = sizeof(ScreenVertex) / sizeof(float);
static_assert(sizeof(ScreenVertex) == 14 * sizeof(float));

// One a core up to kMostDefaultThreads, unless the environment names a count.
// A scene is drawn in many short runs of bands, and every run wakes each
// worker: past four workers the waking costs more than the extra hands
// save, giving fewer frames uncapped and taking more of the processor at the
// frame cap, where the waking is most of a worker's cost.
constexpr int kMostDefaultThreads = 4;

int DefaultThreads() {
    if (const char* named = std::getenv("MERIDANE_RASTER_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(named, &end, 10);
        if (end != named && *end == 0 && n >= 1) return int(std::min<long>(n, kMostThreads));
    }
    return std::clamp(int(std::thread::hardware_concurrency()), 1, kMostDefaultThreads);
}

void Unpack(Color32 c, float& r, float& g, float& b, float& a) {
    r = float((c >> 16) & 0xFF), g = float((c >> 8) & 0xFF), b = float(c & 0xFF), a = float(c >> 24);
}

Color32 Pack(float r, float g, float b, float a) {
    auto q = [](float x) { return uint32_t(std::clamp(x, 0.0f, 255.0f) + 0.5f); };
    return (q(a) << 24) | (q(r) << 16) | (q(g) << 8) | q(b);
}

uint8_t Codes(const ScreenVertex& v) {
    uint8_t c = 0;
    if (v.z < 0) c |= kClipNear;
    if (v.z > v.rhw) c |= kClipFar;
    if (v.x < -kGuard * v.rhw) c |= kClipLeft;
    if (v.x > kGuard * v.rhw) c |= kClipRight;
    if (v.y > kGuard * v.rhw) c |= kClipTop;
    if (v.y < -kGuard * v.rhw) c |= kClipBottom;
    return c;
}

// Signed distance to one clip plane; inside when >= 0.
float Distance(const ScreenVertex& v, uint8_t plane) {
    switch (plane) {
    case kClipNear: return v.z;
    case kClipFar: return v.rhw - v.z;
    case kClipLeft: return v.x + kGuard * v.rhw;
    case kClipRight: return kGuard * v.rhw - v.x;
    case kClipTop: return kGuard * v.rhw - v.y;
    default: return v.y + kGuard * v.rhw;
    }
}

ScreenVertex Lerp(const ScreenVertex& a, const ScreenVertex& b, float t) {
    ScreenVertex r;
    const float* pa = &a.x;
    const float* pb = &b.x;
    float* pr = &r.x;
    for (int i = 0; i < kAttrFloats; ++i) pr[i] = pa[i] + (pb[i] - pa[i]) * t;
    return r;
}

// Clips a convex polygon against the planes named in `planes`.
void ClipPolygon(std::vector<ScreenVertex>& poly, uint8_t planes, std::vector<ScreenVertex>& scratch) {
    for (uint8_t plane = 1; plane <= kClipBottom && !poly.empty(); plane <<= 1) {
        if (!(planes & plane)) continue;
        scratch.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const ScreenVertex& a = poly[i];
            const ScreenVertex& b = poly[(i + 1) % poly.size()];
            float da = Distance(a, plane), db = Distance(b, plane);
            if (da >= 0) scratch.push_back(a);
            if ((da >= 0) != (db >= 0)) scratch.push_back(Lerp(a, b, da / (da - db)));
        }
        poly.swap(scratch);
    }
}

float Area(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

struct Vec {
    float x, y, z;
};
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Norm(Vec a) {
    float l = std::sqrt(Dot(a, a));
    return l > 0 ? Vec{a.x / l, a.y / l, a.z / l} : a;
}
Vec TransformPoint(const Matrix4& m, float x, float y, float z) {
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}
Vec Direction(const Matrix4& m, float x, float y, float z) {
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0], x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2]};
}
void Clip(const Matrix4& m, float x, float y, float z, ScreenVertex& out) {
    out.x = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    out.y = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    out.z = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
    out.rhw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
}

// A light moved into camera space for one draw call.
struct ViewLight {
    LightKind kind;
    ColorF color;
    Vec position, toLight; // toLight: for directional lights, the way to the light
    float range, falloff, a0, a1, a2, cosTheta, cosPhi;
};

} // namespace

SoftwareDevice3D::SoftwareDevice3D(Surface* target, Surface* depth)
    : target_(target), depth_(depth), threads_(DefaultThreads()) {
    target_->AddRef();
    if (depth_) depth_->AddRef();
    Band(0);
    // With a depth buffer attached, the depth test starts on.
    renderStates_[size_t(RenderState::ZEnable)] = depth ? 1 : 0;
}

SoftwareDevice3D::~SoftwareDevice3D() {
    Finish();
    if (depth_) depth_->Release();
    target_->Release();
}

void SoftwareDevice3D::SetTileThreads(int threads) {
    threads = std::clamp(threads, 1, kMostThreads);
    if (threads == threads_) return;
    Finish(); // what is recorded is binned for the old count
    threads_ = threads;
    pool_.reset(); // made again when there is work to share
    Band(namedBandRows_);
}

void SoftwareDevice3D::SetBandRows(int rows) {
    Finish();
    Band(std::max(rows, 0));
}

void SoftwareDevice3D::Band(int rows) {
    namedBandRows_ = rows;
    if (!rows) {
        // About kBandsPerThread bands a thread, in whole eights of rows.
        const int even = target_->Height() / (kBandsPerThread * threads_);
        rows = std::clamp((even + 7) / 8 * 8, kFewestBandRows, kMostBandRows);
    }
    bandRows_ = rows;
    bins_.assign(size_t((target_->Height() + bandRows_ - 1) / bandRows_), {});
    blocksAcross_ = (target_->Width() + kBlockColumns - 1) / kBlockColumns;
    farthest_.assign(size_t(blocksAcross_) * size_t((target_->Height() + kBlockRows - 1) / kBlockRows), 0);
}

Result SoftwareDevice3D::BeginScene() {
    if (const Result r = target_->IsLost(); Failed(r)) return r;
    return Device3D::BeginScene();
}

Result SoftwareDevice3D::EndScene() {
    const Result r = Device3D::EndScene();
    if (!Failed(r)) Finish();
    return r;
}

namespace {

bool IsTexelFormat(const PixelFormat& f, TexelFormat& out, bool& alpha) {
    if (f.layout != PixelLayout::Rgb) return false;
    struct Known {
        PixelFormat format;
        TexelFormat texel;
    };
    static const Known known[] = {{Rgb565Format(), TexelFormat::Rgb565},
                                  {Argb8888Format(), TexelFormat::Argb8888},
                                  {Xrgb8888Format(), TexelFormat::Xrgb8888},
                                  {Argb4444Format(), TexelFormat::Argb4444},
                                  {Argb1555Format(), TexelFormat::Argb1555}};
    for (const Known& k : known)
        if (k.format == f) {
            out = k.texel;
            alpha = f.alphaMask != 0;
            return true;
        }
    return false;
}

} // namespace

Result SoftwareDevice3D::Hold(Surface* surface, size_t& out) {
    // A surface lost since it was held no longer takes draws.
    if (const Result r = surface->IsLost(); Failed(r)) return r;
    for (out = 0; out < held_.size(); ++out)
        if (held_[out].surface == surface) return Result::Ok;
    // The lock finishes whatever else was waiting on the surface.
    LockedBits bits;
    if (const Result r = surface->Lock(&bits); Failed(r)) return r;
    surface->Unlock();
    surface->SetPendingWork(this);
    held_.push_back(Held{surface, bits, false, {}, Result::Ok});
    return Result::Ok;
}

Result SoftwareDevice3D::HoldTexture(Surface* surface, SampledTexture& out) {
    size_t index;
    if (const Result r = Hold(surface, index); Failed(r)) return r;
    Held* held = &held_[index];
    if (!held->sampled) {
        held->sampled = true;
        const LockedBits& bits = held->bits;
        auto mask = [](int n) { return (n & (n - 1)) == 0 ? n - 1 : -1; };
        SampledTexture& t = held->texture;
        t = SampledTexture{bits.bits,        bits.pitch,           bits.width, bits.height,
                           mask(bits.width), mask(bits.height), TexelFormat::Argb8888, false};
        if (!IsTexelFormat(bits.format, t.format, t.hasAlpha)) {
            // Formats the sampler does not read directly are converted, once
            // for all the calls recorded with them.
            if (bits.format.IsCompressed() || bits.format.layout != PixelLayout::Rgb ||
                bits.format.BytesPerPixel() < 2) {
                held->textureResult = Result::WrongTextureFormat;
            } else {
                const int bpp = bits.format.BytesPerPixel();
                std::vector<uint32_t>& converted = converted_.emplace_back(size_t(bits.width) * bits.height);
                for (int y = 0; y < bits.height; ++y)
                    for (int x = 0; x < bits.width; ++x)
                        converted[size_t(y) * bits.width + x] =
                            UnpackArgb(bits.format, ReadPixel(bits.bits + ptrdiff_t(y) * bits.pitch + x * bpp, bpp));
                t.bits = reinterpret_cast<const uint8_t*>(converted.data());
                t.pitch = bits.width * 4;
                t.hasAlpha = bits.format.alphaMask != 0;
            }
        }
    }
    out = held->texture;
    return held->textureResult;
}

bool SoftwareDevice3D::ResolveState(RasterState& s) {
    auto rs = [this](RenderState k) { return renderStates_[size_t(k)]; };
    auto ts = [this](StageState k) { return stageStates_[0][size_t(k)]; };
    s.zTest = rs(RenderState::ZEnable) != 0;
    s.zWrite = rs(RenderState::ZWriteEnable) != 0;
    s.zFunc = Compare(rs(RenderState::ZFunc));
    s.alphaTest = rs(RenderState::AlphaTestEnable) != 0;
    s.alphaFunc = Compare(rs(RenderState::AlphaFunc));
    s.alphaRef = rs(RenderState::AlphaRef) & 0xFF;
    s.blend = rs(RenderState::AlphaBlendEnable) != 0;
    s.srcBlend = Blend(rs(RenderState::SrcBlend));
    s.destBlend = Blend(rs(RenderState::DestBlend));
    s.minLinear = ts(StageState::MinFilter) == uint32_t(Filter::Linear);
    s.magLinear = ts(StageState::MagFilter) == uint32_t(Filter::Linear);
    s.clampU = ts(StageState::AddressU) == uint32_t(Address::Clamp);
    s.clampV = ts(StageState::AddressV) == uint32_t(Address::Clamp);
    s.texBlend = TexBlend(rs(RenderState::TextureMapBlend));
    s.perspective = rs(RenderState::TexturePerspective) != 0;
    s.specular = rs(RenderState::SpecularEnable) != 0;
    s.fog = rs(RenderState::FogEnable) != 0;
    s.fogColor = rs(RenderState::FogColor);
    if (!viewport_) return false;
    const ViewportRect& vp = viewport_->Rect();
    // In 64 bits: a viewport reaching past 2^32 pixels is cut at the target,
    // not wrapped round to a start before it.
    const uint64_t w = uint64_t(target_->Width()), h = uint64_t(target_->Height());
    s.clipX0 = int(std::min<uint64_t>(vp.x, w)), s.clipY0 = int(std::min<uint64_t>(vp.y, h));
    s.clipX1 = int(std::min<uint64_t>(uint64_t(vp.x) + vp.width, w));
    s.clipY1 = int(std::min<uint64_t>(uint64_t(vp.y) + vp.height, h));
    return s.clipX0 < s.clipX1 && s.clipY0 < s.clipY1;
}

void SoftwareDevice3D::Project(const ScreenVertex& c, ScreenVertex& out) const {
    const ViewportRect& vp = viewport_->Rect();
    out = c;
    float q = 1.0f / c.rhw;
    out.x = float(vp.x) + (1.0f + c.x * q) * float(vp.width) * 0.5f;
    out.y = float(vp.y) + (1.0f - c.y * q) * float(vp.height) * 0.5f;
    out.z = vp.minZ + c.z * q * (vp.maxZ - vp.minZ);
    out.rhw = q;
}

void SoftwareDevice3D::Prepare(VertexLayout layout, const uint8_t* data, uint32_t count, Vertices& out) {
    out.clip.resize(count);
    out.screen.resize(count);
    out.codes.assign(count, 0);
    const bool fog = renderStates_[size_t(RenderState::FogEnable)] != 0;
    float fogStart, fogEnd;
    std::memcpy(&fogStart, &lightStates_[size_t(LightState::FogStart)], 4);
    std::memcpy(&fogEnd, &lightStates_[size_t(LightState::FogEnd)], 4);
    const bool linearFog = fog && lightStates_[size_t(LightState::FogMode)] == uint32_t(FogMode::Linear);
    auto fogOf = [&](float viewZ) {
        if (!linearFog || fogEnd == fogStart) return 255.0f;
        return std::clamp((fogEnd - viewZ) / (fogEnd - fogStart), 0.0f, 1.0f) * 255.0f;
    };

    if (layout == VertexLayout::Transformed) {
        for (uint32_t i = 0; i < count; ++i) {
            TransformedVertex t;
            std::memcpy(&t, data + size_t(i) * 32, 32);
            ScreenVertex& s = out.screen[i];
            s.x = t.sx, s.y = t.sy, s.z = t.sz, s.rhw = t.rhw;
            Unpack(t.diffuse, s.r, s.g, s.b, s.a);
            float fogByte;
            Unpack(t.specular, s.sr, s.sg, s.sb, fogByte);
            s.fog = fog ? fogByte : 255.0f;
            s.u = t.tu, s.v = t.tv;
        }
        out.clip = out.screen;
        return;
    }

    const Matrix4& view = transforms_[size_t(TransformKind::View)];
    const Matrix4 worldView = transforms_[size_t(TransformKind::World)] * view;
    const Matrix4 all = worldView * transforms_[size_t(TransformKind::Projection)];

    if (layout == VertexLayout::Lit) {
        for (uint32_t i = 0; i < count; ++i) {
            LitVertex l;
            std::memcpy(&l, data + size_t(i) * 32, 32);
            ScreenVertex& c = out.clip[i];
            Clip(all, l.x, l.y, l.z, c);
            Unpack(l.diffuse, c.r, c.g, c.b, c.a);
            float specAlpha;
            Unpack(l.specular, c.sr, c.sg, c.sb, specAlpha);
            c.fog = linearFog ? fogOf(TransformPoint(worldView, l.x, l.y, l.z).z) : 255.0f;
            c.u = l.tu, c.v = l.tv;
            out.codes[i] = Codes(c);
            if (!out.codes[i]) Project(c, out.screen[i]);
        }
        return;
    }

    // Untransformed vertices with normals: lit here in camera space.
    const MaterialValues none{};
    const Material3D* material = Material3D::FromHandle(lightStates_[size_t(LightState::Material)]);
    const MaterialValues& m = material ? material->Values() : none;
    float ar, ag, ab, aa;
    Unpack(lightStates_[size_t(LightState::Ambient)], ar, ag, ab, aa);
    const ColorF base{m.emissive.r + m.ambient.r * ar / 255.0f, m.emissive.g + m.ambient.g * ag / 255.0f,
                      m.emissive.b + m.ambient.b * ab / 255.0f, 0};
    const bool specular = renderStates_[size_t(RenderState::SpecularEnable)] != 0 && m.power > 0;
    std::vector<ViewLight> lights;
    if (viewport_) {
        for (const Light3D* light : viewport_->Lights()) {
            const LightValues& l = light->Values();
            if (!l.active) continue;
            ViewLight v{l.kind,
                        l.color,
                        {},
                        {},
                        l.range,
                        l.falloff,
                        l.attenuation0,
                        l.attenuation1,
                        l.attenuation2,
                        std::cos(l.theta * 0.5f),
                        std::cos(l.phi * 0.5f)};
            v.position = TransformPoint(view, l.position.x, l.position.y, l.position.z);
            Vec d = Norm(Direction(view, l.direction.x, l.direction.y, l.direction.z));
            v.toLight = {-d.x, -d.y, -d.z};
            lights.push_back(v);
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        NormalVertex n;
        std::memcpy(&n, data + size_t(i) * 32, 32);
        ScreenVertex& c = out.clip[i];
        Clip(all, n.x, n.y, n.z, c);
        Vec p = TransformPoint(worldView, n.x, n.y, n.z);
        Vec normal = Norm(Direction(worldView, n.nx, n.ny, n.nz));
        Vec eye = Norm(Vec{-p.x, -p.y, -p.z});
        float dr = 0, dg = 0, db = 0, sr = 0, sg = 0, sb = 0;
        for (const ViewLight& l : lights) {
            Vec toLight = l.toLight;
            float atten = 1.0f;
            if (l.kind != LightKind::Directional) {
                Vec d = Sub(l.position, p);
                float dist = std::sqrt(Dot(d, d));
                if (dist > l.range) continue;
                toLight = dist > 0 ? Vec{d.x / dist, d.y / dist, d.z / dist} : Vec{0, 0, 0};
                float den = l.a0 + l.a1 * dist + l.a2 * dist * dist;
                atten = den > 0 ? 1.0f / den : 1.0f;
                if (l.kind == LightKind::Spot) {
                    // The cosine between the way the spot shines and the way to the vertex.
                    float rho = Dot(toLight, l.toLight);
                    if (rho <= l.cosPhi) continue;
                    if (rho < l.cosTheta) atten *= std::pow((rho - l.cosPhi) / (l.cosTheta - l.cosPhi), l.falloff);
                }
            }
            float lambert = Dot(normal, toLight);
            if (lambert <= 0) continue;
            dr += l.color.r * lambert * atten, dg += l.color.g * lambert * atten, db += l.color.b * lambert * atten;
            if (specular) {
                Vec h = Norm(Vec{toLight.x + eye.x, toLight.y + eye.y, toLight.z + eye.z});
                float s = std::pow(std::max(Dot(normal, h), 0.0f), m.power) * atten;
                sr += l.color.r * s, sg += l.color.g * s, sb += l.color.b * s;
            }
        }
        c.r = std::clamp(base.r + dr * m.diffuse.r, 0.0f, 1.0f) * 255.0f;
        c.g = std::clamp(base.g + dg * m.diffuse.g, 0.0f, 1.0f) * 255.0f;
        c.b = std::clamp(base.b + db * m.diffuse.b, 0.0f, 1.0f) * 255.0f;
        c.a = std::clamp(m.diffuse.a, 0.0f, 1.0f) * 255.0f;
        c.sr = std::clamp(sr * m.specular.r, 0.0f, 1.0f) * 255.0f;
        c.sg = std::clamp(sg * m.specular.g, 0.0f, 1.0f) * 255.0f;
        c.sb = std::clamp(sb * m.specular.b, 0.0f, 1.0f) * 255.0f;
        c.fog = fogOf(p.z);
        c.u = n.tu, c.v = n.tv;
        out.codes[i] = Codes(c);
        if (!out.codes[i]) Project(c, out.screen[i]);
    }
}

Result SoftwareDevice3D::ProcessVertices(uint32_t operations, VertexBuffer3D* dest, uint32_t destIndex, uint32_t count,
                                         VertexBuffer3D* source, uint32_t sourceIndex, uint32_t) {
    if (!(operations & kProcessTransform) || !viewport_ || source->Layout() == VertexLayout::Transformed)
        return Result::InvalidParams;
    auto sourceAccess = source->Access();
    auto destAccess = dest->Access();
    if (source->IsLocked() || dest->IsLocked()) return Result::VertexBufferLocked;
    Vertices v;
    if (source->Layout() == VertexLayout::Normal && !(operations & kProcessLight)) {
        // Transform only: the vertices keep no colour of their own.
        std::vector<uint8_t> lit(size_t(count) * 32);
        for (uint32_t i = 0; i < count; ++i) {
            const auto* n = reinterpret_cast<const NormalVertex*>(source->Data()) + sourceIndex + i;
            LitVertex l{n->x, n->y, n->z, 0, 0xFFFFFFFFu, 0, n->tu, n->tv};
            std::memcpy(lit.data() + size_t(i) * 32, &l, 32);
        }
        Prepare(VertexLayout::Lit, lit.data(), count, v);
    } else {
        Prepare(source->Layout(), source->Data() + size_t(sourceIndex) * 32, count, v);
    }
    auto* out = reinterpret_cast<TransformedVertex*>(dest->Data()) + destIndex;
    for (uint32_t i = 0; i < count; ++i) {
        const ScreenVertex& c = v.clip[i];
        ScreenVertex s = v.codes[i] ? c : v.screen[i];
        out[i] =
            TransformedVertex{s.x, s.y, s.z, s.rhw, Pack(s.r, s.g, s.b, s.a), Pack(s.sr, s.sg, s.sb, s.fog), s.u, s.v};
        dest->ClipPositions()[destIndex + i] = {c.x, c.y, c.z, c.rhw};
        dest->ClipCodes()[destIndex + i] = (operations & kProcessClip) ? v.codes[i] : 0;
    }
    return Result::Ok;
}

Result SoftwareDevice3D::DrawPrimitive(Primitive primitive, VertexLayout layout, const void* vertices, uint32_t count,
                                       uint32_t) {
    if (!InScene()) return Result::SceneNotInScene;
    // Vertices are projected onto the current viewport.
    if (!viewport_) return Result::InvalidCurrentViewport;
    if (!vertices && count) return Result::InvalidParams;
    Prepare(layout, static_cast<const uint8_t*>(vertices), count, vertices_);
    return Draw(primitive, vertices_, nullptr, count);
}

Result SoftwareDevice3D::DrawIndexedPrimitive(Primitive primitive, VertexLayout layout, const void* vertices,
                                              uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                              uint32_t) {
    if (!InScene()) return Result::SceneNotInScene;
    if (!viewport_) return Result::InvalidCurrentViewport;
    if ((!vertices && vertexCount) || (!indices && indexCount)) return Result::InvalidParams;
    if (std::any_of(indices, indices + indexCount, [&](uint16_t i) { return i >= vertexCount; }))
        return Result::InvalidParams;
    Prepare(layout, static_cast<const uint8_t*>(vertices), vertexCount, vertices_);
    return Draw(primitive, vertices_, indices, indexCount);
}

Result SoftwareDevice3D::DrawIndexedPrimitiveVB(Primitive primitive, VertexBuffer3D* buffer, const uint16_t* indices,
                                                uint32_t indexCount, uint32_t) {
    if (!InScene()) return Result::SceneNotInScene;
    if (!viewport_) return Result::InvalidCurrentViewport;
    if (!buffer || (!indices && indexCount)) return Result::InvalidParams;
    auto access = buffer->Access();
    if (buffer->IsLocked()) return Result::VertexBufferLocked;
    // Only the vertices up to the highest index are prepared: a buffer is
    // often much larger than the part a draw uses.
    const uint32_t count = indexCount ? uint32_t(*std::max_element(indices, indices + indexCount)) + 1 : 0;
    if (count > buffer->Count()) return Result::InvalidParams;
    Prepare(buffer->Layout(), buffer->Data(), count, vertices_);
    if (buffer->Layout() == VertexLayout::Transformed) {
        // Processed vertices: a triangle reaching outside the volume is
        // clipped from the clip-space positions of all its corners, those
        // inside too (their screen positions are another space).
        for (uint32_t i = 0; i < count; ++i) {
            vertices_.codes[i] = buffer->ClipCodes()[i];
            const VertexBuffer3D::ClipPosition& p = buffer->ClipPositions()[i];
            ScreenVertex& c = vertices_.clip[i];
            c = vertices_.screen[i];
            c.x = p.x, c.y = p.y, c.z = p.z, c.rhw = p.w;
        }
    }
    return Draw(primitive, vertices_, indices, indexCount);
}

Result SoftwareDevice3D::Draw(Primitive primitive, const Vertices& v, const uint16_t* indices, uint32_t count) {
    RasterState state;
    if (!ResolveState(state)) return Result::Ok; // nothing of the viewport lies on the target
    size_t held;
    if (const Result r = Hold(target_, held); Failed(r)) return r;
    const LockedBits color = held_[held].bits;
    const PixelFormat& cf = color.format;
    if (cf.layout != PixelLayout::Rgb || (cf.bitsPerPixel != 32 && !(cf == Rgb565Format())))
        return Result::InvalidPixelFormat;
    state.color = color.bits;
    state.colorPitch = color.pitch;
    state.color565 = cf.bitsPerPixel == 16;
    if (depth_ && !Failed(Hold(depth_, held))) {
        const LockedBits& depth = held_[held].bits;
        if (depth.format.layout == PixelLayout::Depth &&
            (depth.format.BytesPerPixel() == 2 || depth.format.BytesPerPixel() == 4) &&
            depth.width >= color.width && depth.height >= color.height) {
            state.depth = depth.bits;
            state.depthPitch = depth.pitch;
            state.depthBytes = depth.format.BytesPerPixel();
            const int bits =
                depth.format.depthMask ? std::popcount(depth.format.depthMask) : depth.format.bitsPerPixel;
            state.depthMask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
            state.depthShift = 32 - bits;
        }
    }
    SampledTexture texture;
    if (textures_[0]) {
        if (const Result r = HoldTexture(textures_[0], texture); Failed(r)) return r;
        state.texture = &texture;
    }
    Rasterizer::Prepare(state);
    current_ = &state;
    auto at = [indices](uint32_t i) { return indices ? uint32_t(indices[i]) : i; };
    const uint32_t fill = renderStates_[size_t(RenderState::FillMode)];
    switch (primitive) {
    case Primitive::PointList:
        for (uint32_t i = 0; i < count; ++i)
            if (!v.codes[at(i)]) points_.push_back(v.screen[at(i)]);
        break;
    case Primitive::LineList:
        for (uint32_t i = 0; i + 1 < count; i += 2) AddLine(v, at(i), at(i + 1));
        break;
    case Primitive::LineStrip:
        for (uint32_t i = 0; i + 1 < count; ++i) AddLine(v, at(i), at(i + 1));
        break;
    default:
        for (uint32_t i = 0; i + 2 < count;) {
            uint32_t a, b, c;
            if (primitive == Primitive::TriangleList) {
                a = at(i), b = at(i + 1), c = at(i + 2);
                i += 3;
            } else if (primitive == Primitive::TriangleStrip) {
                // Every other triangle of a strip is turned round to keep its winding.
                a = at(i + (i & 1)), b = at(i + 1 - (i & 1)), c = at(i + 2);
                ++i;
            } else {
                a = at(0), b = at(i + 1), c = at(i + 2);
                ++i;
            }
            if (fill == uint32_t(Fill::Point)) {
                for (uint32_t k : {a, b, c})
                    if (!v.codes[k]) points_.push_back(v.screen[k]);
                continue;
            }
            AddTriangle(&v.clip[a], &v.clip[b], &v.clip[c], v, a, b, c);
        }
        break;
    }
    current_ = nullptr;
    EndBatch(state);
    return Result::Ok;
}

void SoftwareDevice3D::AddLine(const Vertices& v, uint32_t i0, uint32_t i1) {
    uint8_t c0 = v.codes[i0], c1 = v.codes[i1];
    if (!(c0 | c1)) {
        lines_.push_back(v.screen[i0]);
        lines_.push_back(v.screen[i1]);
        return;
    }
    if (c0 & c1) return;
    ScreenVertex a = v.clip[i0], b = v.clip[i1];
    for (uint8_t plane = 1; plane <= kClipBottom; plane <<= 1) {
        if (!((c0 | c1) & plane)) continue;
        float da = Distance(a, plane), db = Distance(b, plane);
        if (da < 0 && db < 0) return;
        if (da < 0)
            a = Lerp(a, b, da / (da - db));
        else if (db < 0)
            b = Lerp(a, b, da / (da - db));
    }
    ScreenVertex sa, sb;
    Project(a, sa);
    Project(b, sb);
    lines_.push_back(sa);
    lines_.push_back(sb);
}

void SoftwareDevice3D::AddTriangle(const ScreenVertex* c0, const ScreenVertex* c1, const ScreenVertex* c2,
                                   const Vertices& v, uint32_t i0, uint32_t i1, uint32_t i2) {
    const bool flat = renderStates_[size_t(RenderState::ShadeMode)] == uint32_t(ShadeMode::Flat);
    uint8_t k0 = v.codes[i0], k1 = v.codes[i1], k2 = v.codes[i2];
    if (k0 & k1 & k2) return;
    if (!(k0 | k1 | k2) && !flat) {
        AddEmitted(v.screen[i0], v.screen[i1], v.screen[i2]);
        return;
    }
    // The first vertex gives a flat triangle its colours.
    auto shade = [&](ScreenVertex s) {
        if (flat) {
            const float* from = &c0->r;
            std::copy(from, from + 7, &s.r);
        }
        return s;
    };
    if (!(k0 | k1 | k2)) {
        AddEmitted(shade(v.screen[i0]), shade(v.screen[i1]), shade(v.screen[i2]));
        return;
    }
    static thread_local std::vector<ScreenVertex> poly, scratch;
    poly.assign({shade(*c0), shade(*c1), shade(*c2)});
    ClipPolygon(poly, k0 | k1 | k2, scratch);
    if (poly.size() < 3) return;
    for (ScreenVertex& p : poly) Project(ScreenVertex(p), p);
    for (size_t i = 1; i + 1 < poly.size(); ++i) AddEmitted(poly[0], poly[i], poly[i + 1]);
}

void SoftwareDevice3D::AddEmitted(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    // Clockwise on screen is the front; the cull mode names the winding dropped.
    float area = Area(a, b, c);
    switch (Cull(renderStates_[size_t(RenderState::CullMode)])) {
    case Cull::CounterClockwise:
        if (area < 0) return;
        break;
    case Cull::Clockwise:
        if (area > 0) return;
        break;
    default: break;
    }
    if (renderStates_[size_t(RenderState::FillMode)] == uint32_t(Fill::Wireframe)) {
        for (const auto& [p, q] : {std::pair{&a, &b}, std::pair{&b, &c}, std::pair{&c, &a}}) {
            lines_.push_back(*p);
            lines_.push_back(*q);
        }
        return;
    }
    const bool wrapU = renderStates_[size_t(RenderState::WrapU)] != 0;
    const bool wrapV = renderStates_[size_t(RenderState::WrapV)] != 0;
    // Rows beyond these the rasterizer leaves out whole, not a number included.
    const float yLo = std::min({a.y, b.y, c.y}), yHi = std::max({a.y, b.y, c.y});
    if (!(std::fabs(yLo) < kFarthestRow && std::fabs(yHi) < kFarthestRow)) return;
    // Set up when the scene is drawn, in each band it may reach (a row more
    // each way than its corners, for the rounding to sub-pixels).
    const int first = std::max(int(std::floor(yLo)) - 1, current_->clipY0),
              last = std::min(int(std::ceil(yHi)) + 1, current_->clipY1 - 1);
    if (first > last) return;
    const uint32_t index = uint32_t(emitted_.size());
    Emitted& e = emitted_.emplace_back(Emitted{{a, b, c}, uint32_t(batches_.size())});
    const int lastBand = int(bins_.size()) - 1;
    for (int band = std::clamp(first / bandRows_, 0, lastBand), end = std::clamp(last / bandRows_, 0, lastBand);
         band <= end; ++band)
        bins_[size_t(band)].push_back(index);
    rows_ += size_t(last - first + 1);
    if (current_->texture && (wrapU || wrapV)) {
        // Wrapped coordinates take the short way round: 0 and 1 are the same
        // place, so no two corners are more than half the texture apart.
        for (int i = 1; i < 3; ++i) {
            if (wrapU) e.v[i].u -= std::round(e.v[i].u - e.v[0].u);
            if (wrapV) e.v[i].v -= std::round(e.v[i].v - e.v[0].v);
        }
    }
}

void SoftwareDevice3D::EndBatch(const RasterState& state) {
    const uint32_t triangles = uint32_t(emitted_.size()), lines = uint32_t(lines_.size()),
                   points = uint32_t(points_.size());
    const Batch* last = batches_.empty() ? nullptr : &batches_.back();
    if (last ? (last->triangleEnd == triangles && last->lineEnd == lines && last->pointEnd == points)
             : (triangles | lines | points) == 0)
        return; // nothing to draw
    rows_ += (lines - (last ? last->lineEnd : 0)) / 2 + (points - (last ? last->pointEnd : 0));
    batches_.push_back(Batch{state, state.texture ? *state.texture : SampledTexture{}, triangles, lines, points});
    // A scene of very many calls is drawn in parts, so that what it keeps
    // stays bounded.
    if (triangles + lines + points >= kMostRecorded) Finish();
}

namespace {
enum : uint8_t { kSetupFree, kSetupBusy, kSetupReady, kSetupEmpty };
}

const TriangleSetup* SoftwareDevice3D::SetUp(const RasterState& state, uint32_t triangle, TriangleSetup& local) {
    SharedSetup& shared = setups_[triangle];
    uint8_t now = shared.state.load(std::memory_order_acquire);
    if (now == kSetupReady) return &shared.setup;
    if (now == kSetupEmpty) return nullptr;
    const ScreenVertex* v = emitted_[triangle].v;
    if (now == kSetupFree && shared.state.compare_exchange_strong(now, kSetupBusy, std::memory_order_acquire)) {
        const bool drawn = Rasterizer::Setup(state, v[0], v[1], v[2], shared.setup);
        shared.state.store(drawn ? kSetupReady : kSetupEmpty, std::memory_order_release);
        return drawn ? &shared.setup : nullptr;
    }
    if (now == kSetupReady) return &shared.setup;
    if (now == kSetupEmpty) return nullptr;
    return Rasterizer::Setup(state, v[0], v[1], v[2], local) ? &local : nullptr;
}

void SoftwareDevice3D::DrawBand(int band) {
    const RowShare rows{band * bandRows_, (band + 1) * bandRows_};
    const std::vector<uint32_t>& bin = bins_[size_t(band)];
    size_t next = 0;
    uint32_t line = 0, point = 0;
    TriangleSetup local;
    const bool blocks = depthBlocks_ && bandRows_ % kBlockRows == 0;
    for (const Batch& b : batches_) {
        if (next < bin.size() && bin[next] < b.triangleEnd) {
            const Rasterizer::TriangleFn draw = Rasterizer::TriangleDrawer(b.state);
            do {
                // A triangle binned by its corners may have no sample rows here.
                const TriangleSetup* t = SetUp(b.state, bin[next], local);
                if (!t || t->yMax < rows.y0 || t->yMin >= rows.y1) continue;
                const ScreenVertex* corners = emitted_[bin[next]].v;
                if (blocks && Hidden(b.state, corners, *t, rows)) continue;
                draw(b.state, *t, rows);
                if (blocks) Drawn(b.state, corners, *t, rows);
            } while (++next < bin.size() && bin[next] < b.triangleEnd);
        }
        if (blocks && (line + 1 < b.lineEnd || point < b.pointEnd)) Forget(rows.y0, rows.y1);
        for (; line + 1 < b.lineEnd; line += 2) Rasterizer::DrawLine(b.state, lines_[line], lines_[line + 1], rows);
        for (; point < b.pointEnd; ++point) Rasterizer::DrawPoint(b.state, points_[point], rows);
    }
}

namespace {

// A 16-bit buffer passing nearer depths, the way scenes are drawn.
bool NearerPasses(const RasterState& s) {
    return s.zTest && s.depth && s.depthBytes == 2 && s.depthShift == 16 &&
           (s.zFunc == Compare::Less || s.zFunc == Compare::LessEqual);
}

// The pixel columns [x0, x1] and rows [y0, y1] of `rows` a triangle may
// cover; false when none.
bool Reach(const RasterState& s, const ScreenVertex* v, const TriangleSetup& t, const RowShare& rows, int& x0,
           int& x1, int& y0, int& y1) {
    y0 = std::max(t.yMin, rows.y0), y1 = std::min(t.yMax, rows.y1 - 1);
    // A pixel beyond the corners either way, for the snapping to sub-pixels.
    x0 = std::max(int(std::floor(std::min({v[0].x, v[1].x, v[2].x}))) - 1, s.clipX0);
    x1 = std::min(int(std::ceil(std::max({v[0].x, v[1].x, v[2].x}))) + 1, s.clipX1 - 1);
    return y0 <= y1 && x0 <= x1;
}

} // namespace

uint32_t SoftwareDevice3D::Farthest(const RasterState& s, int bx, int by) {
    const int x0 = bx * kBlockColumns, x1 = std::min(x0 + kBlockColumns, target_->Width());
    const int y0 = by * kBlockRows, y1 = std::min(y0 + kBlockRows, target_->Height());
    uint32_t most = 0;
    if (x1 - x0 == kBlockColumns) {
        // Signed 16-bit lanes, offset by half the range to compare unsigned.
        const __m128i offset = _mm_set1_epi16(-0x8000), mask = _mm_set1_epi16(int16_t(s.depthMask));
        __m128i m = _mm_set1_epi16(-0x8000);
        for (int y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const __m128i*>(s.depth + ptrdiff_t(y) * s.depthPitch + x0 * 2);
            for (int i = 0; i < kBlockColumns / 8; ++i)
                m = _mm_max_epi16(m, _mm_xor_si128(_mm_and_si128(_mm_loadu_si128(row + i), mask), offset));
        }
        m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
        m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
        m = _mm_max_epi16(m, _mm_shufflelo_epi16(m, _MM_SHUFFLE(2, 3, 0, 1)));
        most = uint32_t(_mm_cvtsi128_si32(m) & 0xFFFF) ^ 0x8000;
    } else {
        for (int y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(s.depth + ptrdiff_t(y) * s.depthPitch);
            for (int x = x0; x < x1; ++x) most = std::max<uint32_t>(most, row[x] & s.depthMask);
        }
    }
    farthest_[size_t(by) * size_t(blocksAcross_) + size_t(bx)] = kKnown | kExact | most;
    return most;
}

bool SoftwareDevice3D::Hidden(const RasterState& s, const ScreenVertex* v, const TriangleSetup& t,
                              const RowShare& rows) {
    if (!NearerPasses(s)) return false;
    int x0, x1, y0, y1;
    if (!Reach(s, v, t, rows, x0, x1, y0, y1)) return false;
    // Every depth drawn lies between the corners' depths, short of the
    // rounding of the depth plane, which this margin far outweighs.
    const float across = std::max({v[0].x, v[1].x, v[2].x}) - std::min({v[0].x, v[1].x, v[2].x}) + 2,
                down = std::max({v[0].y, v[1].y, v[2].y}) - std::min({v[0].y, v[1].y, v[2].y}) + 2;
    const double size = double(std::fabs(t.base[TriangleSetup::Z])) +
                        double(std::fabs(t.dx[TriangleSetup::Z])) * across + double(std::fabs(t.dy[TriangleSetup::Z])) * down;
    const double nearest = double(std::min({v[0].z, v[1].z, v[2].z})) - 1.0 / 4096 - size / 65536;
    if (!(nearest > 0.0) || nearest > 1.0) return false;
    const uint32_t key = uint32_t(int64_t(nearest * 4294967295.0) >> 16);
    const int bx0 = x0 / kBlockColumns, bx1 = x1 / kBlockColumns, by0 = y0 / kBlockRows, by1 = y1 / kBlockRows;
    // A block known to hold something as far as the triangle settles it
    // before any block is measured again.
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx) {
            const uint32_t e = farthest_[size_t(by) * size_t(blocksAcross_) + size_t(bx)];
            if ((e & kExact) && (e & 0xFFFF) >= key) return false;
        }
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx) {
            const uint32_t e = farthest_[size_t(by) * size_t(blocksAcross_) + size_t(bx)];
            if ((e & kKnown) && (e & 0xFFFF) < key) continue;
            if (!(e & kExact) && Farthest(s, bx, by) < key) continue;
            return false;
        }
    return true;
}

void SoftwareDevice3D::Drawn(const RasterState& s, const ScreenVertex* v, const TriangleSetup& t,
                             const RowShare& rows) {
    if (!s.zWrite || !s.depth) return;
    int x0, x1, y0, y1;
    if (!Reach(s, v, t, rows, x0, x1, y0, y1)) return;
    // Drawn with a nearer-passing test the blocks' bounds still hold.
    const uint32_t keep = NearerPasses(s) ? ~kExact : 0;
    for (int by = y0 / kBlockRows; by <= y1 / kBlockRows; ++by) {
        uint32_t* e = &farthest_[size_t(by) * size_t(blocksAcross_)];
        for (int bx = x0 / kBlockColumns; bx <= x1 / kBlockColumns; ++bx) e[bx] &= keep;
    }
}

void SoftwareDevice3D::Forget(int y0, int y1) {
    y0 = std::max(y0, 0), y1 = std::min(y1, target_->Height());
    if (y0 >= y1) return;
    std::fill(farthest_.begin() + ptrdiff_t(y0 / kBlockRows) * blocksAcross_,
              farthest_.begin() + ptrdiff_t((y1 - 1) / kBlockRows + 1) * blocksAcross_, 0);
}

void SoftwareDevice3D::DrawAll() {
    const RowShare rows;
    uint32_t triangle = 0, line = 0, point = 0;
    TriangleSetup t;
    for (const Batch& b : batches_) {
        if (triangle < b.triangleEnd) {
            const Rasterizer::TriangleFn draw = Rasterizer::TriangleDrawer(b.state);
            for (; triangle < b.triangleEnd; ++triangle) {
                const Emitted& e = emitted_[triangle];
                if (!Rasterizer::Setup(b.state, e.v[0], e.v[1], e.v[2], t)) continue;
                if (depthBlocks_ && Hidden(b.state, e.v, t, rows)) continue;
                draw(b.state, t, rows);
                if (depthBlocks_) Drawn(b.state, e.v, t, rows);
            }
        }
        if (line + 1 < b.lineEnd || point < b.pointEnd) Forget(0, target_->Height());
        for (; line + 1 < b.lineEnd; line += 2) Rasterizer::DrawLine(b.state, lines_[line], lines_[line + 1], rows);
        for (; point < b.pointEnd; ++point) Rasterizer::DrawPoint(b.state, points_[point], rows);
    }
}

void SoftwareDevice3D::Share(int jobs, int helpers, const std::function<void(int)>& job) {
    if (!pool_) pool_ = std::make_unique<TilePool>(threads_);
    pool_->Run(jobs, helpers, job);
}

void SoftwareDevice3D::Finish() {
    // Nothing that touches the surfaces from here on needs to wait.
    for (const Held& h : held_)
        if (h.surface->Pending() == this) h.surface->SetPendingWork(nullptr);
    LockedBits color;
    if (!batches_.empty() && !Failed(target_->Lock(&color))) {
        for (Batch& b : batches_)
            if (b.state.texture) b.state.texture = &b.texture;
        // The depth buffer may have been written since the last drawing.
        std::fill(farthest_.begin(), farthest_.end(), 0);
        if (threads_ > 1 && rows_ >= kRowsWorthSharing) {
            if (setupRoom_ < emitted_.size()) {
                setupRoom_ = std::max(emitted_.size(), setupRoom_ * 2);
                setups_ = std::make_unique<SharedSetup[]>(setupRoom_);
            }
            for (size_t i = 0; i < emitted_.size(); ++i) setups_[i].state.store(kSetupFree, std::memory_order_relaxed);
            // The fullest bands first, so that none of them is left to the end.
            order_.resize(bins_.size());
            for (size_t i = 0; i < order_.size(); ++i) order_[i] = int(i);
            std::stable_sort(order_.begin(), order_.end(),
                             [this](int a, int b) { return bins_[size_t(a)].size() > bins_[size_t(b)].size(); });
            const int helpers = int(std::min<size_t>(rows_ / kRowsWorthSharing, size_t(threads_))) - 1;
            Share(int(order_.size()), helpers, [this](int i) { DrawBand(order_[size_t(i)]); });
        } else {
            // On one thread the whole height at once: each triangle is set
            // up once rather than once a band.
            DrawAll();
        }
        target_->Unlock(); // shows a primary target
    }
    held_.clear();
    converted_.clear();
    batches_.clear();
    emitted_.clear();
    lines_.clear();
    points_.clear();
    for (auto& bin : bins_) bin.clear();
    rows_ = 0;
}

} // namespace plat

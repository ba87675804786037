/*
 * Drives a Direct3D-style device behind the Projector3D interface. Construction takes the display
 * and back buffer from the 2D projector, which must exist first, and Initialize3D builds the depth
 * buffer, device and viewport on them in that order, since each step uses the one before. State
 * setters, transforms and drawing calls then go to that one device, where a setting holds until
 * another call changes it. On a display-mode change ReleaseInterfaces has to run before
 * Reinitialize3D, and switched-on lights cross the gap in carriedLights. Failed 3D calls meet in
 * D3DSucceeded, which tells a lost surface from other errors.
 */
#include "render/projectors/Projector3DDX.h"

#include <cmath>
#include <cstring>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Constants.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "render/projectors/DXTrace.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/RendererAbstractFactory.h"

using plat::Result;

namespace {

// A device call: a lost surface is traced and answers false (the focus
// handling restores the surfaces and the frame is dropped); any other
// failure is traced and reported with the call's text.
bool D3DSucceeded(Result result, const char* text, const char* file, int line) {
    if (!plat::Failed(result)) return true;
    TraceD3DError(result);
    if (result != Result::SurfaceLost) Assert(file, line, text, nullptr, true);
    return false;
}

// A macro, so that __FILE__ and __LINE__ name the place of the failing call and not this helper.
// The text is passed separately because the wording reported differs from the C++ expression
// beside it.
#define D3D_SUCCEEDED(call, text) D3DSucceeded((call), (text), __FILE__, __LINE__)
// Drops the answer where a failure needs no handling beyond the report. It expands to a single
// expression without a semicolon, so it can stand as the unbraced branch of an if with an else, as
// in SetWrapU.
#define D3D_VERIFY(call, text) (void)D3D_SUCCEEDED((call), (text))

// Packs the channels as alpha, red, green, blue from the top byte down: (255, 128, 0, 60) gives
// 0x3CFF8000. Each channel must be 0 to 255; nothing is masked, so a red of 256 would set the
// lowest alpha bit.
uint32_t RgbaMake(int red, int green, int blue, int alpha) {
    return (uint32_t(alpha) << 24) | (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
}

// Positions stay double up to this point and are narrowed to float here, the precision of the
// device's vertices.
plat::LitVertex LitAt(const Vector3d<double>& p, uint32_t color, float u, float v) {
    return plat::LitVertex{float(p.x), float(p.y), float(p.z), 0, color, 0, u, v};
}

} // namespace

// Asserts on a second request, because requestedProjector3D is set here and not cleared again in
// this function. Only renderer number 1 yields a projector; any other selection ends in the
// assertion on p. The 2D projector has to be created before this call, since the constructor
// fetches it.
Projector3D* RendererAbstractFactory::CreateProjector3D() {
    ASSERT(requestedProjector3D == false);
    requestedProjector3D = true;
    Projector3D* p = SelectedRenderer() == 1 ? new Projector3DDX(false) : nullptr;
    ASSERT(p);
    return p;
}

Projector3DDX* TheProjector3DDX() {
    Projector3D* p = TheProjector3D();
    // static_cast checks nothing at run time, so the real type is tested here first.
    ASSERT(dynamic_cast<Projector3DDX*>(p));
    return static_cast<Projector3DDX*>(p);
}

bool EnumZBufferCallback(const plat::PixelFormat* format, void* context) {
    if (!format || !context) return false;
    auto* wanted = static_cast<plat::PixelFormat*>(context);
    // True asks for the next format. The context is written only on a match, so when no offer
    // fits, the caller still has the format it prepared: with 16 wanted, offers of 32 and 24 bits
    // pass by and leave it unchanged.
    if (format->bitsPerPixel != wanted->bitsPerPixel) return true;
    *wanted = *format;
    return false;
}

// The display pointer and the engine pointer must be set before Initialize3D runs, which creates
// the depth buffer through the first and everything else through the second.
Projector3DDX::Projector3DDX(bool software) : projector2Ddx(TheProjector2DDX()) {
    Dump("Projector3DDX()\n");
    ASSERT(projector2Ddx);
    ASSERT(projector2Ddx->GetDDraw());
    ASSERT(projector2Ddx->GetBackSurface());
    dd = projector2Ddx->GetDDraw();
    // The 3D interface belongs to the machine rather than to one display, so
    // asking the display for it cannot fail.
    d3d = &plat::Engine3D::Instance();
    ASSERT(Initialize3D(software));
}

Projector3DDX::~Projector3DDX() {
    Dump("~Projector3DDX()\n");
    ASSERT(projector2Ddx);
    // Must come before the loop: it moves the lights still switched on into carriedLights, each
    // with an extra reference. No further viewport will take them over, so the loop gives those
    // references back.
    ReleaseInterfaces();
    for (plat::Light3D* light : carriedLights) light->Release();
    carriedLights.clear();
    d3d = nullptr;
    projector2Ddx = nullptr;
    dd = nullptr;
    BackBuffer = nullptr;
}

// Expects the interface pointers to be null, as after construction or ReleaseInterfaces; it
// overwrites them without releasing what they held. It can run again on a new back buffer, which
// it fetches afresh from the 2D projector.
bool Projector3DDX::Initialize3D(bool software) {
    BackBuffer = projector2Ddx->GetBackSurface();
    const plat::SurfaceDesc& bbdesc = BackBuffer->Desc();
    const int rgbBits = bbdesc.pixelFormat.bitsPerPixel;
    Dump("Projector3DDX: BACK BUFFER ATTRIBUTES\n");
    Dump("Projector3DDX: width: %d   height: %d\n", bbdesc.width, bbdesc.height);
    Dump("Projector3DDX: dwFlags: %d, dwFourCC: %d, dwRGBBitCount: %d\n", int(bbdesc.caps), 0, rgbBits);
    Dump("Projector3DDX: dwYUVBitCount: %d, dwAlphaBitDepth: %d, dwLuminanceBitCount: %d\n\n", rgbBits, rgbBits,
         rgbBits);

    // The depth buffer is placed in the same kind of memory as the back buffer it will be attached
    // to.
    uint32_t memory;
    if (bbdesc.caps & plat::CapsVideoMemory) {
        memory = plat::CapsVideoMemory;
        Dump("Projector3DDX: Video Memory Z-Buffer Selected\n\n");
        DebugTrace("Projector3DDX: Video Memory Z-Buffer Selected\n");
    } else {
        memory = plat::CapsSystemMemory;
        Dump("Projector3DDX: System Memory Z-Buffer Selected\n\n");
        DebugTrace("Projector3DDX: System Memory Z-Buffer Selected\n");
    }

    unsigned wanted = unsigned(projector2Ddx->GetZBufferDepth());
    // The depth buffer may not be deeper than the back buffer's colour: a setting of 24 with a
    // 16-bit back buffer becomes 16, while 16 with a 32-bit one stays 16.
    if (wanted > unsigned(rgbBits)) wanted = unsigned(rgbBits);
    Dump("Projector3DDX: ZBufferBitDepth: %d\n", int(wanted));

    // A format offered with exactly the wanted depth; otherwise the prepared
    // one, holding only the depth.
    plat::PixelFormat format;
    format.layout = plat::PixelLayout::Depth;
    format.bitsPerPixel = int(wanted);
    // The lambda adapts the enumeration, which hands over references, to the pointer-and-context
    // form of EnumZBufferCallback. The format serves as both question and answer: its depth is
    // read for the comparison and the whole of it is replaced on a match.
    d3d->EnumZBufferFormats(
        [&format](const plat::PixelFormat& offered) { return EnumZBufferCallback(&offered, &format); });

    plat::SurfaceDesc ddsd;
    ddsd.caps = plat::CapsZBuffer | memory;
    // The size is copied from the back buffer, so every pixel that can be drawn has a depth value
    // of its own.
    ddsd.width = bbdesc.width;
    ddsd.height = bbdesc.height;
    ddsd.hasPixelFormat = true;
    ddsd.pixelFormat = format;
    Dump("Projector3DDX: CREATING Z BUFFER SURFACE\n");
    Dump("Projector3DDX: width: %d   height: %d\n", ddsd.width, ddsd.height);
    Dump("Projector3DDX: dwFlags: %d, dwFourCC: %d, dwRGBBitCount: %d\n", int(ddsd.caps), 0, int(wanted));
    Dump("Projector3DDX: dwYUVBitCount: %d, dwZBufferBitDepth: %d, dwAlphaBitDepth: %d, dwLuminanceBitCount: %d\n\n",
         int(wanted), int(wanted), int(wanted), int(wanted));
    DD_VERIFY(dd->CreateSurface(ddsd, &ZBuffer), "dd->CreateSurface(&ddsd, &ZBuffer, NULL)");
    DD_VERIFY(BackBuffer->AddAttachedSurface(ZBuffer), "BackBuffer->AddAttachedSurface(ZBuffer)");
    // The device is told which depth buffer to use: after a mode change on
    // the same back buffer the earlier one would still be attached.

    hrOperationResult = Result::Unsupported;
    // Hardware is tried first unless software was asked for, and software is the fallback when
    // that fails. Only the last result counts, so a hardware failure followed by a software
    // success is a success.
    if (!software) hrOperationResult = d3d->CreateDevice(plat::DeviceKind::Hardware, BackBuffer, ZBuffer, &d3dDevice);
    if (software || plat::Failed(hrOperationResult))
        hrOperationResult = d3d->CreateDevice(plat::DeviceKind::Software, BackBuffer, ZBuffer, &d3dDevice);
    // Leaves early with the depth buffer already made and no device or viewport. ReleaseInterfaces
    // copes with this half-built state because it skips null pointers.
    if (plat::Failed(hrOperationResult)) return false;

    D3D_VERIFY(d3d->CreateViewport(&d3dViewport), "d3d->CreateViewport(&d3dViewport, NULL)");
    // The viewport is added to the device before it is made the current one.
    D3D_VERIFY(d3dDevice->AddViewport(d3dViewport), "d3dDevice->AddViewport(d3dViewport)");
    D3D_VERIFY(d3dDevice->SetCurrentViewport(d3dViewport), "d3dDevice->SetCurrentViewport(d3dViewport)");
    // The lights that were on before a display-mode change shine on; the
    // scene's lights find themselves here when they are switched off.
    for (plat::Light3D* light : carriedLights) {
        D3D_VERIFY(d3dViewport->AddLight(light), "d3dViewport->AddLight(light)");
        // Gives back the reference ReleaseInterfaces took, and only after the viewport has been
        // handed the light, so the light cannot vanish between the two calls.
        light->Release();
    }
    // Without this the destructor would release the same lights a second time.
    carriedLights.clear();
    D3D_VERIFY(d3d->CreateMaterial(&d3dMaterial), "d3d->CreateMaterial(&d3dMaterial, NULL)");
    // The loop variable is a reference to the array element, so CreateVertexBuffer stores each new
    // buffer in ProcessedBuffers itself and not in a copy.
    for (plat::VertexBuffer3D*& buffer : ProcessedBuffers)
        D3D_VERIFY(d3d->CreateVertexBuffer(plat::VertexLayout::Transformed, VERTEX_BUFFER_SIZE, &buffer),
                   "d3d->CreateVertexBuffer(&vbdesc,&(ProcessedBuffers[i]),0,NULL)");

    using plat::RenderState;
    const ApplicationSettings& settings = TheApplicationSettings();
    // The ambient colour comes from the settings each time a device is built, so a change to them
    // made in between takes effect after a display-mode change. The alpha is the fixed
    // AMBIENT_ALPHA.
    D3D_VERIFY(d3dDevice->SetLightState(plat::LightState::Ambient,
                                        RgbaMake(settings.GetAmbientRed(), settings.GetAmbientGreen(),
                                                 settings.GetAmbientBlue(), AMBIENT_ALPHA)),
               "d3dDevice->SetLightState(D3DLIGHTSTATE_AMBIENT, RGBA_MAKE(TheApplicationSettings().GetAmbientRed(), "
               "TheApplicationSettings().GetAmbientGreen(), TheApplicationSettings().GetAmbientBlue(), 60))");
    D3D_VERIFY(d3dDevice->SetRenderState(RenderState::ShadeMode, uint32_t(plat::ShadeMode::Gouraud)),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_SHADEMODE,D3DSHADE_GOURAUD)");
    D3D_VERIFY(d3dDevice->SetRenderState(RenderState::TexturePerspective, 1),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE,TRUE)");
    D3D_VERIFY(d3dDevice->SetRenderState(RenderState::ZEnable, 1),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_ZENABLE,TRUE)");
    D3D_VERIFY(d3dDevice->SetRenderState(RenderState::ZWriteEnable, 1),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE,TRUE)");
    D3D_VERIFY(d3dDevice->SetTextureStageState(0, plat::StageState::MinFilter, uint32_t(plat::Filter::Linear)),
               "d3dDevice->SetTextureStageState(0, D3DTSS_MINFILTER,D3DTFG_LINEAR)");
    D3D_VERIFY(d3dDevice->SetTextureStageState(0, plat::StageState::MagFilter, uint32_t(plat::Filter::Linear)),
               "d3dDevice->SetTextureStageState(0, D3DTSS_MAGFILTER,D3DTFG_LINEAR)");
    // The same pair of factors as SetNormalBlending: a source alpha of one quarter mixes a quarter
    // of the new colour with three quarters of the old. Blending itself is switched on by
    // EnableAlphaBlending.
    D3D_VERIFY(d3dDevice->SetRenderState(RenderState::SrcBlend, uint32_t(plat::Blend::SrcAlpha)),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND,D3DBLEND_SRCALPHA)");
    D3D_VERIFY(d3dDevice->SetRenderState(RenderState::DestBlend, uint32_t(plat::Blend::InvSrcAlpha)),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND,D3DBLEND_INVSRCALPHA)");
    // The largest 32-bit value stands for the farthest depth. It belongs with the Less comparison
    // below: after a clear anything nearer is drawn, and a later pixel at exactly the same depth
    // does not replace an earlier one.
    zclear = Z_CLEAR_DEPTH;
    D3D_VERIFY(d3dDevice->SetRenderState(RenderState::ZFunc, uint32_t(plat::Compare::Less)),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_ZFUNC,D3DCMP_LESS)");
    // Together with the reference of 0 below, the alpha test passes every pixel that is not wholly
    // transparent: alpha 1 is kept and alpha 0 is rejected.
    D3D_VERIFY(d3dDevice->SetRenderState(RenderState::AlphaFunc, uint32_t(plat::Compare::Greater)),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER)");
    D3D_VERIFY(d3dDevice->SetRenderState(RenderState::AlphaRef, 0),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_ALPHAREF, 0x00000000)");
    // Triangles whose corners run counter-clockwise on the screen are dropped, so the corner order
    // given to the quad methods decides whether a quad is seen.
    D3D_VERIFY(d3dDevice->SetRenderState(RenderState::CullMode, uint32_t(plat::Cull::CounterClockwise)),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_CULLMODE,D3DCULL_CCW)");
    D3D_VERIFY(d3dDevice->SetRenderState(RenderState::SpecularEnable, 1),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_SPECULARENABLE ,TRUE)");
    return true;
}

// To be called after ReleaseInterfaces. Initialize3D sets BackBuffer before anything in it can
// fail, so the sizes in the message are those of the new mode.
void Projector3DDX::Reinitialize3D() {
    if (!Initialize3D(false))
        ReleaseFatal("No 3D device can be made on the new display mode (%dx%d): the game cannot go on.\n",
                     BackBuffer->Width(), BackBuffer->Height());
}

// Can be called twice or on a half-built projector, since each pointer is tested and then nulled.
// The display, the engine and the back buffer are left alone, because this class did not create
// them.
void Projector3DDX::ReleaseInterfaces() {
    if (d3dViewport)
        for (plat::Light3D* light : d3dViewport->Lights()) {
            // The extra reference is taken while the viewport still exists; it keeps the light
            // alive once the viewport is released below.
            light->AddRef();
            carriedLights.push_back(light);
        }
    // Takes the pointer by reference so that the member itself becomes null. Later use then meets
    // the assertion in Device or in the depth buffer methods instead of a dangling pointer.
    auto release = [](auto*& p) {
        if (p) {
            p->Release();
            p = nullptr;
        }
    };
    release(ZBuffer);
    release(d3dDevice);
    release(d3dViewport);
    release(d3dMaterial);
    release(ProcessedBuffers[0]);
    release(ProcessedBuffers[1]);
}

// Switches between the two processed buffers, 0 to 1 and 1 back to 0, which changes what
// GetProcessedBuffer returns. The index is not reset when the buffers are rebuilt.
void Projector3DDX::NextProcessedBuffer() {
    if (++processedBufferIndex == 2) processedBufferIndex = 0;
}

plat::Device3D* Projector3DDX::Device() const {
    ASSERT(d3dDevice);
    return d3dDevice;
}

// The answer matters to the caller: false means that the scene was not begun, for instance because
// a surface was lost.
bool Projector3DDX::BeginScene() {
    ASSERT(d3dDevice);
    return D3D_SUCCEEDED(d3dDevice->BeginScene(), "d3dDevice->BeginScene()");
}

bool Projector3DDX::EndScene() {
    ASSERT(d3dDevice);
    return D3D_SUCCEEDED(d3dDevice->EndScene(), "d3dDevice->EndScene()");
}

// Sets both the minifying and the magnifying filter, and only for texture stage 0; stage 1 keeps
// its own setting.
void Projector3DDX::SetLinearFilter() {
    D3D_VERIFY(Device()->SetTextureStageState(0, plat::StageState::MinFilter, uint32_t(plat::Filter::Linear)),
               "d3dDevice->SetTextureStageState(0, D3DTSS_MINFILTER,D3DTFG_LINEAR)");
    D3D_VERIFY(Device()->SetTextureStageState(0, plat::StageState::MagFilter, uint32_t(plat::Filter::Linear)),
               "d3dDevice->SetTextureStageState(0, D3DTSS_MAGFILTER,D3DTFG_LINEAR)");
}

void Projector3DDX::SetPointFilter() {
    D3D_VERIFY(Device()->SetTextureStageState(0, plat::StageState::MinFilter, uint32_t(plat::Filter::Point)),
               "d3dDevice->SetTextureStageState(0, D3DTSS_MINFILTER,D3DTFG_POINT)");
    D3D_VERIFY(Device()->SetTextureStageState(0, plat::StageState::MagFilter, uint32_t(plat::Filter::Point)),
               "d3dDevice->SetTextureStageState(0, D3DTSS_MAGFILTER,D3DTFG_POINT)");
}

// Does more than switch blending on: it resets the factors to normal and stops depth writes, so
// that a see-through surface does not hide what is drawn behind it later. For additive blending,
// SetAdditiveBlending must therefore be called after this, not before.
void Projector3DDX::EnableAlphaBlending() {
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::AlphaBlendEnable, 1),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE,TRUE)");
    SetNormalBlending();
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::ZWriteEnable, 0),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE,FALSE)");
}

// Leaves the depth writes and the factors as they are. Code that goes on to draw opaque surfaces
// calls EnableZWrite as well.
void Projector3DDX::DisableAlphaBlending() {
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::AlphaBlendEnable, 0),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE,FALSE)");
}

// Adds the new colour to the old in full: 100 over 50 gives 150. With both factors at One the
// source alpha has no part in the sum.
void Projector3DDX::SetAdditiveBlending() {
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::SrcBlend, uint32_t(plat::Blend::One)),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND,D3DBLEND_ONE)");
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::DestBlend, uint32_t(plat::Blend::One)),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND,D3DBLEND_ONE)");
}

void Projector3DDX::SetNormalBlending() {
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::SrcBlend, uint32_t(plat::Blend::SrcAlpha)),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND,D3DBLEND_SRCALPHA)");
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::DestBlend, uint32_t(plat::Blend::InvSrcAlpha)),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND,D3DBLEND_INVSRCALPHA)");
}

void Projector3DDX::EnableZBuffer() {
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::ZEnable, 1),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_ZENABLE,TRUE)");
}

// Stops the depth test but leaves the separate ZWriteEnable state untouched.
void Projector3DDX::DisableZBuffer() {
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::ZEnable, 0),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_ZENABLE,FALSE)");
}

void Projector3DDX::EnableZWrite() {
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::ZWriteEnable, 1),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE,TRUE)");
}

void Projector3DDX::DisableZWrite() {
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::ZWriteEnable, 0),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE,FALSE)");
}

void Projector3DDX::SetWireframe() {
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::FillMode, uint32_t(plat::Fill::Wireframe)),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_FILLMODE,D3DFILL_WIREFRAME)");
}

void Projector3DDX::SetSolid() {
    D3D_VERIFY(Device()->SetRenderState(plat::RenderState::FillMode, uint32_t(plat::Fill::Solid)),
               "d3dDevice->SetRenderState(D3DRENDERSTATE_FILLMODE,D3DFILL_SOLID)");
}

// The branches differ only in the value and the text, so a failure report names the value that was
// really being set.
void Projector3DDX::SetWrapU(bool on) {
    if (on)
        D3D_VERIFY(Device()->SetRenderState(plat::RenderState::WrapU, 1),
                   "d3dDevice->SetRenderState(D3DRENDERSTATE_WRAPU,TRUE)");
    else
        D3D_VERIFY(Device()->SetRenderState(plat::RenderState::WrapU, 0),
                   "d3dDevice->SetRenderState(D3DRENDERSTATE_WRAPU,FALSE)");
}

void Projector3DDX::SetWrapV(bool on) {
    if (on)
        D3D_VERIFY(Device()->SetRenderState(plat::RenderState::WrapV, 1),
                   "d3dDevice->SetRenderState(D3DRENDERSTATE_WRAPV,TRUE)");
    else
        D3D_VERIFY(Device()->SetRenderState(plat::RenderState::WrapV, 0),
                   "d3dDevice->SetRenderState(D3DRENDERSTATE_WRAPV,FALSE)");
}

// Clears both stages, so that a second texture left by earlier drawing does not show on untextured
// primitives.
void Projector3DDX::DisableTextures() {
    D3D_VERIFY(Device()->SetTexture(0, nullptr), "d3dDevice->SetTexture(0,NULL)");
    D3D_VERIFY(Device()->SetTexture(1, nullptr), "d3dDevice->SetTexture(1,NULL)");
}

// Fills the depth surface directly rather than through the device, so the current viewport does
// not limit it; the null rectangle means the whole surface.
void Projector3DDX::ClearZBuffer() {
    ASSERT(ZBuffer);
    DD_SUCCEEDED(ZBuffer->DepthFill(nullptr, zclear), "ZBuffer->Blt(NULL,NULL,NULL,DDBLT_DEPTHFILL,&zclear)");
}

void Projector3DDX::ClearZBufferRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    ASSERT(ZBuffer);
    const plat::Rect rect{left, top, right, bottom};
    DD_SUCCEEDED(ZBuffer->DepthFill(&rect, zclear), "ZBuffer->Blt(&rect,NULL,NULL,DDBLT_DEPTHFILL,&zclear)");
}

// Returns the raw stored depth, not a distance. Coordinates past the edge wrap round: x = 650 on a
// 640-wide buffer reads column 10. A result of 0 can also mean that the lock failed.
unsigned Projector3DDX::ReadZ(unsigned x, unsigned y) {
    ASSERT(ZBuffer);
    plat::LockedBits ddsd;
    if (!DD_SUCCEEDED(ZBuffer->Lock(&ddsd), "ZBuffer->Lock(NULL,&ddsd,DDLOCK_READONLY | DDLOCK_WAIT,0)"))
        return 0; // a lost depth buffer holds nothing
    const unsigned depth = unsigned(ddsd.format.bitsPerPixel), bytes = depth / 8;
    // Checked before the read it guards.
    if (!(depth <= 32 && bytes >= 1 && ddsd.width > 0 && ddsd.height > 0)) {
        // Unlocked before the assertion, so that a failed check does not leave the depth buffer
        // locked.
        ZBuffer->Unlock();
        ASSERT_AS(false, "ddsd.ddpfPixelFormat.dwZBufferBitDepth <= 32");
    }
    x %= unsigned(ddsd.width);
    y %= unsigned(ddsd.height);
    // Rows are pitch bytes apart, which can be more than width times bytes, so the row offset must
    // not be computed from the width.
    const uint8_t* p = ddsd.bits + size_t(y) * size_t(ddsd.pitch) + size_t(x) * bytes;
    uint32_t value = 0;
    // Puts the value together from its lowest byte up, which avoids unaligned reads and suits
    // 3-byte depths: bytes 0x56, 0x34, 0x12 give 0x123456.
    for (unsigned i = 0; i < bytes; ++i) value |= uint32_t(p[i]) << (8 * i);
    DD_VERIFY(ZBuffer->Unlock(), "ZBuffer->Unlock(0)");
    // The mask would need a shift by 32 for a 32-bit depth, which C++ leaves undefined, so that
    // case returns the value as it is.
    return depth >= 32 ? value : value & ((1u << depth) - 1);
}

// Takes a successful lock as the sign that the back buffer is free and unlocks it at once, without
// touching the pixels. The number of attempts is limited, so a buffer that stays unavailable, such
// as a lost one, cannot hang the program.
bool Projector3DDX::FlushRendering() {
    for (int attempt = 0; attempt < FLUSH_LOCK_ATTEMPTS; ++attempt) {
        plat::LockedBits bits;
        if (!plat::Failed(BackBuffer->Lock(&bits))) {
            BackBuffer->Unlock();
            return true;
        }
        plat::SleepMs(1);
    }
    Trace(TRACE_RENDERER, "Projector3DDX::FlushRendering: the back buffer cannot be locked; not waiting for it\n");
    return false;
}

// The rectangle is in pixels and the depth range is the full 0 to 1, which both projection methods
// map their near and far distances onto.
void Projector3DDX::SetViewport(unsigned x, unsigned y, unsigned width, unsigned height) {
    ASSERT(d3dViewport);
    const plat::ViewportRect d3dViewportData{x, y, width, height, 0.0f, 1.0f};
    D3D_VERIFY(d3dViewport->SetViewport(d3dViewportData), "d3dViewport->SetViewport2(&d3dViewportData)");
    D3D_VERIFY(Device()->SetCurrentViewport(d3dViewport), "d3dDevice->SetCurrentViewport(d3dViewport)");
}

// The fourth column lets a point enter with w = 1 and leave with w = 1, so row 3 is added as a
// plain offset.
plat::Matrix4 Projector3DDX::ToDeviceMatrix(const QevDoubleMatrix& m) {
    plat::Matrix4 d{};
    for (int r = 0; r < 4; ++r) {
        d.m[r][0] = float(m[r].x);
        d.m[r][1] = float(m[r].y);
        d.m[r][2] = float(m[r].z);
        d.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    return d;
}

void Projector3DDX::SetTransform(plat::TransformKind kind, const plat::Matrix4& m, const char* text) {
    D3D_VERIFY(Device()->SetTransform(kind, m), text);
}

// The angle is the full horizontal one in degrees, and aspect is height over width. For 90 degrees
// and 0.75, h equals _minZ and w is 0.75 of it, so the x scale is 1 and the y scale 1.333.
void Projector3DDX::SetPerspective(double _fov, double aspect, double _minZ, double _maxZ) {
    ASSERT(_fov > 0.0);
    ASSERT(_fov < 180.0);
    ASSERT(_minZ > 0.0);
    ASSERT(_maxZ > 0.0);
    ASSERT(_maxZ > _minZ);
    const double h = _minZ * std::tan(_fov * 0.5 * DEGREES_TO_RADIANS), w = h * aspect, d = _maxZ - _minZ;
    plat::Matrix4 d3dProjectionMatrix{};
    d3dProjectionMatrix.m[0][0] = float(_minZ / h);
    d3dProjectionMatrix.m[1][1] = float(_minZ / w);
    // Maps _minZ to 0 and _maxZ to 1 after the division by w, which the 1 in m[2][3] makes equal
    // to z. With 1 and 101 the terms are 1.01 and -1.01: z = 1 gives 0, and z = 101 gives 101 /
    // 101 = 1.
    d3dProjectionMatrix.m[2][2] = float(_maxZ / d);
    d3dProjectionMatrix.m[2][3] = 1.0f;
    d3dProjectionMatrix.m[3][2] = float(-_maxZ * _minZ / d);
    SetTransform(plat::TransformKind::Projection, d3dProjectionMatrix,
                 "d3dDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION,&d3dProjectionMatrix)");
}

// The height follows from the width: 10 with an aspect of 0.75 shows 7.5 units vertically. Depth
// runs evenly from 0 at _minZ to 1 at _maxZ, and _minZ may be zero or negative, since nothing is
// divided by z.
void Projector3DDX::SetOrthographic(double _width, double aspect, double _minZ, double _maxZ) {
    ASSERT(_width > 0.0);
    ASSERT(_maxZ > _minZ);
    const double w = _width, h = w * aspect, d = _maxZ - _minZ;
    plat::Matrix4 d3dProjectionMatrix{};
    d3dProjectionMatrix.m[0][0] = float(2.0 / w);
    d3dProjectionMatrix.m[1][1] = float(2.0 / h);
    d3dProjectionMatrix.m[2][2] = float(1.0 / d);
    d3dProjectionMatrix.m[3][2] = float(-_minZ / d);
    d3dProjectionMatrix.m[3][3] = 1.0f;
    SetTransform(plat::TransformKind::Projection, d3dProjectionMatrix,
                 "d3dDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION,&d3dProjectionMatrix)");
}

void Projector3DDX::SetViewMatrix(const QevDoubleMatrix& m) {
    SetTransform(plat::TransformKind::View, ToDeviceMatrix(m),
                 "d3dDevice->SetTransform(D3DTRANSFORMSTATE_VIEW,&d3dViewMatrix)");
}

void Projector3DDX::SetWorldMatrix(const QevDoubleMatrix& m) {
    SetTransform(plat::TransformKind::World, ToDeviceMatrix(m),
                 "d3dDevice->SetTransform(D3DTRANSFORMSTATE_WORLD,&d3dWorldMatrix)");
}

// With all three transforms at identity, vertices pass through unchanged and must already be in
// the device's clip space. Earlier camera and projection settings are lost.
void Projector3DDX::SetMatrices() {
    const plat::Matrix4 d3dMatrix = plat::Matrix4::Identity();
    SetTransform(plat::TransformKind::View, d3dMatrix, "d3dDevice->SetTransform(D3DTRANSFORMSTATE_VIEW,&d3dMatrix)");
    SetTransform(plat::TransformKind::World, d3dMatrix, "d3dDevice->SetTransform(D3DTRANSFORMSTATE_WORLD,&d3dMatrix)");
    SetTransform(plat::TransformKind::Projection, d3dMatrix,
                 "d3dDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION,&d3dMatrix)");
}

// Makes the unit square cover a pixel rectangle of the screen. On 640x480 the rectangle (160, 120,
// 480, 360) becomes the fractions 0.25 to 0.75 both ways, so corner (0, 0) lands at (-0.5, 0.5)
// and corner (1, 1) at (0.5, -0.5). All three transforms are replaced, so the caller sets its own
// again afterwards.
void Projector3DDX::SetScreenProjection(double left, double top, double right, double bottom) {
    SetMatrices();
    QevDoubleMatrix view = identityMatrix;
    // Turns fractions of the screen, counted from the top left, into the range -1 to 1 with y
    // upwards. Since z is negated, vertices need a z from -1 to 0 to fall within the depth range.
    view[0].x = 2.0;
    view[1].y = -2.0;
    view[2].z = -1.0;
    view[3] = Vector3d<double>(-1.0, 1.0, 0.0);
    SetViewMatrix(view);
    int width = 0, height = 0;
    TheProjector2D()->GetScreenSize(&width, &height);
    const double xLeft = left / width, xRight = right / width, yTop = top / height, yBottom = bottom / height;
    QevDoubleMatrix world = identityMatrix;
    world[0].x = xRight - xLeft;
    world[1].y = yBottom - yTop;
    world[3] = Vector3d<double>(xLeft, yTop, 0.0);
    SetWorldMatrix(world);
}

void Projector3DDX::DrawLine3D(const Vector3d<double>& from, const Vector3d<double>& to, int red, int green, int blue,
                               int alpha) {
    // The local pointer hides the member of the same name and has passed the check in Device.
    plat::Device3D* d3dDevice = Device();
    const uint32_t color = RgbaMake(red, green, blue, alpha);
    D3D_VERIFY(d3dDevice->Begin(plat::Primitive::LineList, plat::VertexLayout::Lit, 0),
               "d3dDevice->Begin(D3DPT_LINELIST,D3DFVF_LVERTEX ,D3DDP_DONOTUPDATEEXTENTS)");
    for (const Vector3d<double>* p : {&from, &to}) {
        const plat::LitVertex vertex = LitAt(*p, color, 0, 0);
        D3D_VERIFY(d3dDevice->Vertex(&vertex), "d3dDevice->Vertex(&vertex)");
    }
    D3D_VERIFY(d3dDevice->End(0), "d3dDevice->End(0)");
}

// Four corners as a strip in the order p0, p1, p3, p2, so that a quad given
// around its perimeter is drawn as two triangles covering it.
void Projector3DDX::DrawQuad(const Vector3d<double>* corners, const float (*uv)[2], uint32_t color) {
    plat::Device3D* d3dDevice = Device();
    D3D_VERIFY(d3dDevice->Begin(plat::Primitive::TriangleStrip, plat::VertexLayout::Lit, 0),
               "d3dDevice->Begin(D3DPT_TRIANGLESTRIP,D3DFVF_LVERTEX ,D3DDP_DONOTUPDATEEXTENTS)");
    // The same index picks the corner and its texture coordinates, so the reordering cannot
    // separate them.
    for (int i : {0, 1, 3, 2}) {
        const plat::LitVertex vertex = LitAt(corners[i], color, uv[i][0], uv[i][1]);
        D3D_VERIFY(d3dDevice->Vertex(&vertex), "d3dDevice->Vertex(&vertex)");
    }
    D3D_VERIFY(d3dDevice->End(0), "d3dDevice->End(0)");
}

void Projector3DDX::DrawTexturedQuad3D(const Vector3d<double>& p0, const Vector3d<double>& p1,
                                       const Vector3d<double>& p2, const Vector3d<double>& p3, int red, int green,
                                       int blue, int alpha) {
    const Vector3d<double> corners[4] = {p0, p1, p2, p3};
    // Stretches the whole texture once over the quad, from (0, 0) at p0 round to (0, 1) at p3,
    // whatever the quad's size.
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    DrawQuad(corners, uv, RgbaMake(red, green, blue, alpha));
}

void Projector3DDX::DrawPlanarQuad3D(const Vector3d<double>& p0, const Vector3d<double>& p1, const Vector3d<double>& p2,
                                     const Vector3d<double>& p3, int red, int green, int blue, int alpha) {
    const Vector3d<double> corners[4] = {p0, p1, p2, p3};
    float uv[4][2];
    // Takes the texture coordinates from the positions, so the texture keeps its scale over quads
    // of different sizes and continues across neighbours: an edge from x = 2 to x = 5 spans three
    // repeats' worth of u. The z coordinate has no influence.
    for (int i = 0; i < 4; ++i) uv[i][0] = float(corners[i].x), uv[i][1] = float(corners[i].y);
    DrawQuad(corners, uv, RgbaMake(red, green, blue, alpha));
}

#pragma once
// Results of the display, surface and 3D device calls. Zero is success; every
// other value names one way a call can fail, so a caller can trace it by name
// before it decides what to do.
#include <cstdint>

namespace plat {

enum class Result : int32_t {
    Ok = 0,

    // Display and surfaces.
    Generic = 1,
    InvalidParams,
    OutOfMemory,
    OutOfVideoMemory,
    InvalidRect,
    InvalidPixelFormat,
    InvalidCaps,
    InvalidMode,
    InvalidObject,
    SurfaceLost,
    SurfaceBusy,         // locked, or a text context is out
    NotLocked,
    ColorKeyNotSet,
    NotFlippable,
    NoExclusiveMode,
    NoClipperAttached,
    NoWindow,
    Unsupported,
    NoGammaControl,
    DcAlreadyCreated,
    NoDc,
    NotFound,
    SurfaceNotAttached,

    // The 3D device.
    Device3DFirst = 0x1000,
    InBegin = Device3DFirst,
    NotInBegin,
    SceneInScene,
    SceneNotInScene,
    InvalidVertexType,
    InvalidVertexFormat,
    InvalidPrimitiveType,
    InvalidMatrix,
    TextureBadSize,
    WrongTextureFormat,
    ZBufferNotPresent,
    VertexBufferLocked,
    TooManyVertices,
    TooManyPrimitives,
    InvalidCurrentViewport, // drawing with no current viewport
};

inline bool Failed(Result r) { return r != Result::Ok; }

} // namespace plat

/*
 * Turns display and 3D-device results into fixed texts and sends them to the debug channel. Each
 * tracer writes a prefix without a line end and then a name that carries its own, so the two calls
 * make one line. TraceDDError also writes to the dump when the separate dump table has a text for
 * the result. DDSucceeded builds on it and decides whether a failure is reported or just handed
 * back to the caller.
 */
#include "render/projectors/DXTrace.h"

#include "foundation/Trace.h"

using plat::Result;

// Covers the 3D-device results alone; a display result such as SurfaceLost ends in the default
// text, so it should be traced with TraceDDError.
std::string D3DErrorText(Result result) {
    switch (result) {
    case Result::Ok: return "D3D_OK\n";
    case Result::InBegin: return "D3DERR_INBEGIN\n";
    case Result::NotInBegin: return "D3DERR_NOTINBEGIN\n";
    case Result::SceneInScene: return "D3DERR_SCENE_IN_SCENE\n";
    case Result::SceneNotInScene: return "D3DERR_SCENE_NOT_IN_SCENE\n";
    case Result::InvalidVertexType: return "D3DERR_INVALIDVERTEXTYPE\n";
    case Result::InvalidVertexFormat: return "D3DERR_INVALIDVERTEXFORMAT\n";
    case Result::InvalidPrimitiveType: return "D3DERR_INVALIDPRIMITIVETYPE\n";
    case Result::InvalidMatrix: return "D3DERR_INVALIDMATRIX\n";
    case Result::TextureBadSize: return "D3DERR_TEXTURE_BADSIZE\n";
    case Result::WrongTextureFormat: return "D3DERR_WRONGTEXTUREFORMAT\n";
    case Result::ZBufferNotPresent: return "D3DERR_ZBUFFER_NOTPRESENT\n";
    case Result::VertexBufferLocked: return "D3DERR_VERTEXBUFFERLOCKED\n";
    case Result::TooManyVertices: return "D3DERR_TOOMANYVERTICES\n";
    case Result::TooManyPrimitives: return "D3DERR_TOOMANYPRIMITIVES\n";
    case Result::InvalidCurrentViewport: return "D3DERR_INVALIDCURRENTVIEWPORT\n";
    default: return "Unknown D3D return code\n";
    }
}

std::string DDErrorText(Result result) {
    switch (result) {
    case Result::Ok: return "ok\n";
    case Result::Generic: return "DDERR_GENERIC\n";
    case Result::InvalidParams: return "DDERR_INVALIDPARAMS\n";
    case Result::OutOfMemory: return "Out of Memory\n";
    case Result::OutOfVideoMemory: return "DDERR_OUTOFVIDEOMEMORY\n";
    case Result::InvalidRect: return "DDERR_INVALIDRECT\n";
    case Result::InvalidPixelFormat: return "DDERR_INVALIDPIXELFORMAT\n";
    case Result::InvalidCaps: return "DDERR_INVALIDCAPS\n";
    case Result::InvalidMode: return "DDERR_INVALIDMODE\n";
    case Result::InvalidObject: return "DDERR_INVALIDOBJECT\n";
    case Result::SurfaceLost: return "DDERR_SURFACELOST\n";
    case Result::SurfaceBusy: return "DDERR_SURFACEBUSY\n";
    case Result::NotLocked: return "DDERR_NOTLOCKED\n";
    case Result::ColorKeyNotSet: return "DDERR_COLORKEYNOTSET\n";
    case Result::NotFlippable: return "DDERR_NOTFLIPPABLE\n";
    case Result::NoExclusiveMode: return "DDERR_NOEXCLUSIVEMODE\n";
    case Result::NoClipperAttached: return "DDERR_NOCLIPPERATTACHED\n";
    case Result::NoWindow: return "DDERR_NOHWND\n";
    // Two results share this text, so the trace cannot tell them apart.
    case Result::Unsupported:
    case Result::NoGammaControl: return "DDERR_UNSUPPORTED\n";
    case Result::DcAlreadyCreated: return "DDERR_DCALREADYCREATED\n";
    case Result::NoDc: return "DDERR_NODC\n";
    case Result::NotFound: return "DDERR_NOTFOUND\n";
    case Result::SurfaceNotAttached: return "DDERR_SURFACENOTATTACHED\n";
    default: return "Unknown return value\n";
    }
}

// A shorter table than DDErrorText: the empty default is the sign by which TraceDDError skips the
// dump. A result added there stays out of the dump until it is added here too.
std::string DDErrorDumpText(Result result) {
    switch (result) {
    case Result::Ok: return "DDVERIFY: OK\n";
    case Result::Generic: return "DDVERIFY: DDERR_GENERIC\n";
    case Result::InvalidParams: return "DDVERIFY: DDERR_INVALIDPARAMS\n";
    case Result::InvalidCaps: return "DDVERIFY: DDERR_INVALIDCAPS\n";
    case Result::InvalidPixelFormat: return "DDVERIFY: DDERR_INVALIDPIXELFORMAT\n";
    case Result::ColorKeyNotSet: return "DDVERIFY: DDERR_COLORKEYNOTSET\n";
    case Result::DcAlreadyCreated: return "DDVERIFY: DDERR_DCALREADYCREATED\n";
    default: return "";
    }
}

void TraceD3DError(Result result) {
    DebugTrace("Direct3D error: ");
    // The text goes in as an argument, not as the format, so a percent sign in a name would print
    // as it is.
    DebugTrace("%s", D3DErrorText(result).c_str());
}

void TraceDDError(Result result) {
    DebugTrace("DirectDraw error: ");
    DebugTrace("%s", DDErrorText(result).c_str());
    const std::string dump = DDErrorDumpText(result);
    if (!dump.empty())
        Dump("%s", dump.c_str());
}

// SurfaceLost is traced and answers false with no report, while Generic is traced, passed to
// Assert with the caller's file and line, and answers false if Assert returns. Being a function
// and not a statement macro like DD_VERIFY, it can stand in a condition.
bool DDSucceeded(Result result, const char* text, const char* file, int line) {
    if (!plat::Failed(result))
        return true;
    TraceDDError(result);
    if (result != Result::SurfaceLost)
        Assert(file, line, text, nullptr, true);
    return false;
}

/*
 * Writes each 3D device call as a line of text, then lets a test force a result for it by
 * operation name. State, scene and Begin/End calls go on to the base device unless the forced
 * result is a failure; the drawing calls and ProcessVertices stop at the log. Install makes the
 * engine hand out these devices for as long as it lives.
 */
#include "tests/fakes/RecordingDevice3D.h"

#include <cstdio>

using namespace plat;

namespace {
// Joins with commas and no spaces: name "SetTexture" with "0" and "null" gives
// "SetTexture(0,null)". Tests match these lines as text, and Log cuts the name off at the bracket.
std::string Args(const char* name, std::initializer_list<std::string> args) {
    std::string line = std::string(name) + "(";
    bool first = true;
    for (const std::string& a : args) {
        if (!first) line += ",";
        line += a;
        first = false;
    }
    return line + ")";
}
// Pads to eight digits, so 255 becomes "0x000000FF"; with the ending null that takes 11 of the 16
// bytes.
std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}
} // namespace

// Matches plain text, so "SetTexture" also finds SetTextureStageState lines and "End" finds
// EndScene; add the bracket, as in "SetTexture(", to narrow it.
std::vector<std::string> RecordingDevice3D::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

// The maker captures this, so the Install object must stay where it is until its destructor
// removes the maker.
RecordingDevice3D::Install::Install(Result r) : result(r) {
    Engine3D::Instance().SetDeviceMaker([this](DeviceKind kind, Surface* target, Surface*, Device3D** device) {
        // Noted before the result is tested, so refused requests are listed as well; on refusal
        // *device is left unwritten.
        asked.push_back(kind);
        if (Failed(result)) return result;
        last = new RecordingDevice3D(target);
        *device = last;
        return Result::Ok;
    });
}

// Clears the maker and does not put back an earlier one, so keep only one Install alive at a time.
RecordingDevice3D::Install::~Install() { Engine3D::Instance().SetDeviceMaker(nullptr); }

// The line is logged even when a failure is forced. A line without a bracket, such as
// "BeginScene", is looked up whole, because find then returns npos and substr takes everything.
Result RecordingDevice3D::Log(const std::string& line, Result ok) {
    calls.push_back(line);
    auto it = failures_.find(line.substr(0, line.find('(')));
    return it != failures_.end() ? it->second : ok;
}

Result RecordingDevice3D::BeginScene() {
    Result r = Log("BeginScene");
    // A forced failure returns before the base device is reached, so its state does not change.
    // Otherwise the base's own result is returned; the other forwarding methods do the same.
    return Failed(r) ? r : Device3D::BeginScene();
}

Result RecordingDevice3D::EndScene() {
    Result r = Log("EndScene");
    return Failed(r) ? r : Device3D::EndScene();
}

Result RecordingDevice3D::SetRenderState(RenderState state, uint32_t value) {
    Result r = Log(Args("SetRenderState", {Name(state), std::to_string(value)}));
    return Failed(r) ? r : Device3D::SetRenderState(state, value);
}

Result RecordingDevice3D::SetTextureStageState(int stage, StageState state, uint32_t value) {
    Result r = Log(Args("SetTextureStageState", {std::to_string(stage), Name(state), std::to_string(value)}));
    return Failed(r) ? r : Device3D::SetTextureStageState(stage, state, value);
}

Result RecordingDevice3D::SetTexture(int stage, Surface* texture) {
    // Only whether a texture was set is logged, so two different textures give the same line.
    Result r = Log(Args("SetTexture", {std::to_string(stage), texture ? "texture" : "null"}));
    return Failed(r) ? r : Device3D::SetTexture(stage, texture);
}

Result RecordingDevice3D::SetTransform(TransformKind kind, const Matrix4& matrix) {
    // The matrix values are not logged, only which transform was set.
    Result r = Log(Args("SetTransform", {Name(kind)}));
    return Failed(r) ? r : Device3D::SetTransform(kind, matrix);
}

Result RecordingDevice3D::SetLightState(LightState state, uint32_t value) {
    Result r = Log(Args("SetLightState", {Name(state), Hex(value)}));
    return Failed(r) ? r : Device3D::SetLightState(state, value);
}

Result RecordingDevice3D::AddViewport(Viewport3D* viewport) {
    Result r = Log("AddViewport");
    return Failed(r) ? r : Device3D::AddViewport(viewport);
}

Result RecordingDevice3D::SetCurrentViewport(Viewport3D* viewport) {
    Result r = Log("SetCurrentViewport");
    return Failed(r) ? r : Device3D::SetCurrentViewport(viewport);
}

Result RecordingDevice3D::Begin(Primitive primitive, VertexLayout layout, uint32_t flags) {
    Result r = Log(Args("Begin", {Name(primitive), Name(layout)}));
    return Failed(r) ? r : Device3D::Begin(primitive, layout, flags);
}

Result RecordingDevice3D::Vertex(const void* vertex) {
    // The vertex data is not in the line; DrawPrimitive is where vertex bytes are kept.
    Result r = Log("Vertex");
    return Failed(r) ? r : Device3D::Vertex(vertex);
}

Result RecordingDevice3D::End(uint32_t flags) {
    Result r = Log("End");
    return Failed(r) ? r : Device3D::End(flags);
}

Result RecordingDevice3D::DrawPrimitive(Primitive primitive, VertexLayout layout, const void* vertices, uint32_t count,
                                        uint32_t) {
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    // Copies the bytes, so the batch outlives the caller's array. It assumes 32 bytes a vertex
    // whatever the layout: 3 vertices make a 96-byte batch. The copy comes before the log, so a
    // batch is kept even when the draw is made to fail.
    batches.emplace_back(bytes, bytes + size_t(count) * 32);
    // Draws that come from closing a Begin therefore add a batch but no DrawPrimitive line, and a
    // failure forced on "DrawPrimitive" does not touch them.
    if (EndingBegin()) return Result::Ok; // End has been logged already
    return Log(Args("DrawPrimitive", {Name(primitive), Name(layout), std::to_string(count)}));
}

// Logs the two counts only; unlike DrawPrimitive, it keeps no vertex bytes in batches.
Result RecordingDevice3D::DrawIndexedPrimitive(Primitive primitive, VertexLayout layout, const void*,
                                               uint32_t vertexCount, const uint16_t*, uint32_t indexCount, uint32_t) {
    return Log(Args("DrawIndexedPrimitive",
                    {Name(primitive), Name(layout), std::to_string(vertexCount), std::to_string(indexCount)}));
}

Result RecordingDevice3D::DrawIndexedPrimitiveVB(Primitive primitive, VertexBuffer3D* buffer, const uint16_t*,
                                                 uint32_t indexCount, uint32_t) {
    // A null buffer is logged with a vertex count of 0.
    return Log(Args("DrawIndexedPrimitiveVB",
                    {Name(primitive), std::to_string(buffer ? buffer->Count() : 0), std::to_string(indexCount)}));
}

// No vertices are processed, and neither buffer appears in the line.
Result RecordingDevice3D::ProcessVertices(uint32_t operations, VertexBuffer3D*, uint32_t destIndex, uint32_t count,
                                          VertexBuffer3D*, uint32_t sourceIndex, uint32_t) {
    return Log(Args("ProcessVertices",
                    {Hex(operations), std::to_string(destIndex), std::to_string(count), std::to_string(sourceIndex)}));
}

/*
 * Keeps a stack of render state words in step with the device. Constructing an object switches the
 * device to its word and pushes it; destroying the object pops the word and switches back to the
 * one below. The first object creates the stack and sets every switch, and the last one frees it.
 * All objects share this one stack, so they must be destroyed in the reverse order of their
 * construction. ModifyTop and SyncWithDevice exchange the top word in place and need a living
 * object.
 */
#include "render/scene/M3DRenderState.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "render/projectors/Projector3DDX.h"

unsigned* M3DRenderState::m_pStateStack = nullptr;
// Index of the top word, with -1 for an empty stack.
int M3DRenderState::m_uPos = -1;
int M3DRenderState::m_uStackSize = -1;
int M3DRenderState::highWater = -1;
int M3DRenderState::reportedHighWater = -1;

namespace {

void CheckBlendingWithoutDepthWrites(unsigned stateFlags) {
    if (!((((stateFlags & RS_EN_ALPHA_BLENDING) == 0) && ((stateFlags & RS_EN_ADDITIVE_BLENDING) == 0)) ||
          ((stateFlags & RS_EN_Z_BUFFER_WRITE) == 0)))
        Assert(__FILE__, __LINE__,
               "(((stateFlags & RS_EN_ALPHA_BLENDING) == 0) && ((stateFlags & RS_EN_ADDITIVE_BLENDING) == 0))|| "
               "((stateFlags & RS_EN_Z_BUFFER_WRITE) == 0)",
               "Cannot use Z-buffer write with alpha blending", true);
}

// The bits in the order the device is changed: blending before depth writes,
// since switching blending on also switches depth writes off.
constexpr unsigned kOrder[] = {RS_EN_POINT_FILTER, RS_EN_ALPHA_BLENDING, RS_EN_ADDITIVE_BLENDING,
                               RS_EN_Z_BUFFER_WRITE, RS_EN_Z_BUFFER, RS_EN_WIREFRAME,
                               RS_EN_WRAP_U, RS_EN_WRAP_V};

// Expects a single bit. RS_NO_TEXTURES has no case because textures are only ever switched off
// here, by the callers.
void Select(Projector3D* p, unsigned bit, bool on) {
    switch (bit) {
    case RS_EN_POINT_FILTER: on ? p->SetPointFilter() : p->SetLinearFilter(); break;
    case RS_EN_ALPHA_BLENDING: on ? p->EnableAlphaBlending() : p->DisableAlphaBlending(); break;
    case RS_EN_ADDITIVE_BLENDING: on ? p->SetAdditiveBlending() : p->SetNormalBlending(); break;
    case RS_EN_Z_BUFFER_WRITE: on ? p->EnableZWrite() : p->DisableZWrite(); break;
    case RS_EN_Z_BUFFER: on ? p->EnableZBuffer() : p->DisableZBuffer(); break;
    case RS_EN_WIREFRAME: on ? p->SetWireframe() : p->SetSolid(); break;
    case RS_EN_WRAP_U: p->SetWrapU(on); break;
    case RS_EN_WRAP_V: p->SetWrapV(on); break;
    default: break;
    }
}

} // namespace

void M3DRenderState::Change(unsigned from, unsigned to) {
    Hook();
    CheckBlendingWithoutDepthWrites(from);
    Projector3D* p = TheProjector3D();
    for (unsigned bit : kOrder)
        if ((from ^ to) & bit) Select(p, bit, (to & bit) != 0);
    // Dropping this flag makes no device call, so textures come back only when something else sets
    // them.
    if (to & RS_NO_TEXTURES) p->DisableTextures();
}

void M3DRenderState::ApplyWhole(unsigned word) {
    Hook();
    CheckBlendingWithoutDepthWrites(word);
    Projector3D* p = TheProjector3D();
    // Cleared bits are sent as well, because nothing is assumed about the state the device was in.
    for (unsigned bit : kOrder) Select(p, bit, (word & bit) != 0);
    if (word & RS_NO_TEXTURES) p->DisableTextures();
}

M3DRenderState::M3DRenderState(unsigned stateFlags) {
    if (!m_pStateStack) {
        m_pStateStack = new unsigned[STACK_GROWTH]();
        m_uStackSize = STACK_GROWTH;
        m_uPos = -1;
        ApplyWhole(stateFlags);
    } else {
        ASSERT(m_uPos != -1);
        ASSERT(m_uStackSize != -1);
        // The top word describes the present device state, so it has to be read before the new
        // word is pushed over it.
        Change(m_pStateStack[m_uPos], stateFlags);
    }
    Push(stateFlags);
}

M3DRenderState::~M3DRenderState() {
    ASSERT(m_pStateStack);
    ASSERT(m_uPos != -1);
    ASSERT(m_uStackSize != -1);
    const unsigned popped = Pop();
    if (m_uPos >= 0) {
        Change(popped, m_pStateStack[m_uPos]);
    } else {
        delete[] m_pStateStack;
        // A null pointer is how the next constructor knows that it is the first and must apply its
        // whole word.
        m_pStateStack = nullptr;
        m_uPos = -1;
        m_uStackSize = -1;
        // Once a frame the stack empties: the line is written when the
        // high-water mark is new, not every frame.
        if (highWater != reportedHighWater) {
            reportedHighWater = highWater;
            DebugTrace("M3DRenderState:  Render stack levels = %d\n", highWater);
        }
    }
}

void M3DRenderState::Push(unsigned word) {
    ASSERT(m_pStateStack);
    ASSERT(m_uStackSize != -1);
    // With a size of 8 and a top index of 7 the array is full, and it is enlarged before the
    // write.
    if (m_uPos + 1 >= m_uStackSize) {
        auto* grown = new unsigned[m_uStackSize + STACK_GROWTH]();
        ASSERT(grown);
        std::copy(m_pStateStack, m_pStateStack + m_uStackSize, grown);
        delete[] m_pStateStack;
        m_pStateStack = grown;
        m_uStackSize += STACK_GROWTH;
    }
    ASSERT(m_uPos + 1 < m_uStackSize);
    m_pStateStack[++m_uPos] = word;
    // This records an index, so two nested objects give 1.
    highWater = std::max(highWater, m_uPos);
}

unsigned M3DRenderState::Pop() {
    ASSERT(m_pStateStack);
    ASSERT(m_uPos >= 0);
    ASSERT(m_uStackSize != -1);
    return m_pStateStack[m_uPos--];
}

unsigned M3DRenderState::Top() {
    ASSERT(m_pStateStack != NULL);
    ASSERT(m_uPos != -1);
    return m_pStateStack[m_uPos];
}

void M3DRenderState::ModifyTop(unsigned values, unsigned mask) {
    ASSERT(m_pStateStack);
    ASSERT(m_uPos >= 0);
    ASSERT(m_uStackSize != -1);
    const unsigned old = Pop();
    // Bits of values outside the mask are ignored: old 1100, values 0011 and mask 0110 give 1000 |
    // 0010 = 1010.
    const unsigned next = (old & ~mask) | (values & mask);
    Change(old, next);
    Push(next);
}

unsigned M3DRenderState::ReadDeviceState() {
    plat::Device3D* d = TheProjector3DDX()->GetD3DDevice();
    ASSERT(d);
    auto state = [d](plat::RenderState s) {
        uint32_t v = 0;
        d->GetRenderState(s, v);
        return v;
    };
    auto stage = [d](plat::StageState s) {
        uint32_t v = 0;
        d->GetTextureStageState(0, s, v);
        return v;
    };
    unsigned flags = 0;
    if (state(plat::RenderState::ZEnable) != 0) flags |= RS_EN_Z_BUFFER;
    const bool zWrite = state(plat::RenderState::ZWriteEnable) != 0;
    if (zWrite) flags |= RS_EN_Z_BUFFER_WRITE;
    if (state(plat::RenderState::FillMode) == uint32_t(plat::Fill::Wireframe)) flags |= RS_EN_WIREFRAME;
    if (state(plat::RenderState::WrapU) == 1) flags |= RS_EN_WRAP_U;
    if (state(plat::RenderState::WrapV) == 1) flags |= RS_EN_WRAP_V;
    const uint32_t linear = uint32_t(plat::Filter::Linear);
    // Anything but linear in both filters counts as point filtering, mixed settings included.
    if (!(stage(plat::StageState::MinFilter) == linear && stage(plat::StageState::MagFilter) == linear))
        flags |= RS_EN_POINT_FILTER;
    // Blending is reported only with depth writes off, which keeps the word within the rule
    // CheckBlendingWithoutDepthWrites tests. Other pairs of blend factors read as no blending.
    if (state(plat::RenderState::AlphaBlendEnable) == 1 && !zWrite) {
        const uint32_t src = state(plat::RenderState::SrcBlend), dst = state(plat::RenderState::DestBlend);
        if (src == uint32_t(plat::Blend::SrcAlpha) && dst == uint32_t(plat::Blend::InvSrcAlpha))
            flags |= RS_EN_ALPHA_BLENDING;
        else if (src == uint32_t(plat::Blend::One) && dst == uint32_t(plat::Blend::One))
            flags |= RS_EN_ADDITIVE_BLENDING;
    }
    // No texture on either stage reads as textures switched off.
    plat::Surface* t0 = nullptr;
    plat::Surface* t1 = nullptr;
    d->GetTexture(0, t0);
    d->GetTexture(1, t1);
    if (!t0 && !t1) flags |= RS_NO_TEXTURES;
    return flags;
}

void M3DRenderState::SyncWithDevice() {
    ASSERT(m_pStateStack);
    ASSERT(m_uPos >= 0);
    ASSERT(m_uStackSize != -1);
    Pop();
    const unsigned now = ReadDeviceState();
    // The device may hold settings that a word cannot express, such as another blend pair.
    // Applying the whole word brings it to exactly what is pushed next.
    ApplyWhole(now);
    Push(now);
}

/*
 * Fills video memory with texture slots and lends them to texture levels. Allocate picks the pixel
 * formats and then sweeps over the size classes, with CreateSlot making one surface at a time and
 * telling the loop through shared flags when to stop. Each list is kept in order of use: GetSlot
 * and TouchSlot move a slot to the back, and the front one is handed out next. Destroying a slot
 * sends its occupant back to system memory, so Deallocate has just to clear the lists.
 */
#include "render/projectors/M3DTextureManagerDX.h"

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "platform/video/Display.h"
#include "render/model/M3DTexture.h"
#include "render/model/TextureFormatSearch.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"

MemorySlotEntry::~MemorySlotEntry() {
    if (texture) {
        M3DTexture* t = texture;
        // The owner is cleared before the move, as in GetSlot, so the slot already reads as free
        // while the texture leaves. The surface is released afterwards and still exists during the
        // move.
        texture = nullptr;
        const bool moved = t->MoveToSystemMemory(texture_level);
        ASSERT_MSG(moved, "texture->MoveToSystemMemory(texture_level)");
    }
    if (surface) surface->Release();
    surface = nullptr;
}

M3DTextureManagerDX::M3DTextureManagerDX() {
    // The base constructor has already set textureDetail, which Allocate reads and may change.
    const bool allocated = Allocate();
    if (!allocated) Assert(__FILE__, __LINE__, "M3DTextureManagerDX::Allocate()", nullptr, true);
}

// The base destructor runs after this body, so TheTextureManager can still answer while the
// textures move out.
M3DTextureManagerDX::~M3DTextureManagerDX() { Deallocate(); }

void M3DTextureManagerDX::Register() {
    RendererAbstractFactory::SetTextureManagerMaker([]() -> M3DTextureManager* { return new M3DTextureManagerDX; });
}

bool M3DTextureManagerDX::CreateSlot(int sizeClass, bool alpha) {
    Projector3DDX* p3ddx = TheProjector3DDX();
    plat::Display* dd = p3ddx->GetDDraw();
    plat::SurfaceDesc ddsd;
    ddsd.caps = plat::CapsTexture | plat::CapsVideoMemory;
    ddsd.width = ddsd.height = slotSizes[sizeClass];
    ddsd.hasPixelFormat = true;
    ddsd.pixelFormat = alpha ? ddpf_alpha_texture : ddpf_texture;
    auto entry = std::make_unique<MemorySlotEntry>();
    if (dd->CreateSurface(ddsd, &entry->surface) != plat::Result::Ok) {
        // Video memory is full: the normal end of allocation.
        failed = true;
        anyFailure = true;
        entry->surface = nullptr;
        return false;
    }
    // Counts sweeps that ran without a single failure. The smallest alpha slot marks the end of a
    // sweep, since it is created last and once per sweep at each detail level.
    if (alpha && sizeClass == SIZE_CLASSES - 1 && !anyFailure) ++sweeps;
    SlotList& list = alpha ? AlphaMemorySlots[sizeClass] : MemorySlots[sizeClass];
    list.push_front(std::move(entry));
    // A success clears the flag again, so when a 256-pixel slot no longer fits, the sweep goes on
    // filling the rest with smaller ones. The loop in Allocate sees the state left by the sweep's
    // last slot.
    failed = false;
    if (alpha && sweeps >= maxAllocationSweeps) failed = true;
    return true;
}

bool M3DTextureManagerDX::Allocate() {
    Projector3DDX* p3ddx = TheProjector3DDX();
    ASSERT(p3ddx);
    ASSERT(p3ddx->GetD3DDevice());
    ASSERT(p3ddx->GetDDraw());
    // A search that succeeds with a format of another depth also falls through to the 16-bit one.
    if (FindTextureFormat(32, true, &ddpf_alpha_texture) && ddpf_alpha_texture.bitsPerPixel == 32) {
        ddpf_alpha1_texture = ddpf_alpha_texture;
    } else {
        const bool f16 = FindTextureFormat(16, true, &ddpf_alpha_texture);
        ASSERT_MSG(f16, "FindTextureFormat(d3d, 16, 1, &ddpf_alpha_texture)");
        ddpf_alpha1_texture = ddpf_alpha_texture;
    }
    const bool opaque = FindTextureFormat(16, false, &ddpf_texture);
    ASSERT_MSG(opaque, "FindTextureFormat(d3d, 16, 0, &ddpf_texture)");

    failed = false;
    anyFailure = false;
    sweeps = 0;
    const int d = textureDetail;
    while (!failed) {
        // Classes larger than the detail level still get single opaque slots here, but no alpha
        // slots.
        if (d > 0) CreateSlot(0, false);
        if (d > 1) CreateSlot(1, false);
        // The counts shift with the detail level: at level 1 the 128-pixel class gets the 2 opaque
        // slots that the 256-pixel class gets at level 0, and the 64-pixel class gets 18.
        for (int c = d; c < SIZE_CLASSES; ++c) {
            for (int k = 0; k < opaqueSlotCounts[c - d]; ++k) CreateSlot(c, false);
            for (int k = 0; k < alphaSlotCounts[c - d]; ++k) CreateSlot(c, true);
        }
    }
    if (sweeps >= minAllocationSweeps) return true;
    // Too little memory at level 0 is retried once at level 1. The lists must be emptied first to
    // free the surfaces; the changed level stays in force, and the second call cannot recurse
    // again.
    if (textureDetail != 0) return false;
    Deallocate();
    textureDetail = 1;
    return Allocate();
}

void M3DTextureManagerDX::Deallocate() {
    for (int c = 0; c < SIZE_CLASSES; ++c) {
        MemorySlots[c].clear();
        AlphaMemorySlots[c].clear();
    }
}

void M3DTextureManagerDX::RestoreTextures() {
    for (int c = 0; c < SIZE_CLASSES; ++c)
        for (SlotList* list : {&MemorySlots[c], &AlphaMemorySlots[c]})
            for (auto& slot : *list)
                if (M3DTexture* t = slot->GetOwner()) t->CopyToVideoMemory(slot->GetOwnerLevel());
}

void M3DTextureManagerDX::ResetStatistics() {
    for (int c = 0; c < SIZE_CLASSES; ++c) swaps[c] = alphaSwaps[c] = 0;
}

unsigned M3DTextureManagerDX::GetSwapCount(unsigned sizeClass) const {
    return sizeClass < SIZE_CLASSES ? swaps[sizeClass] : 0;
}

unsigned M3DTextureManagerDX::GetAlphaSwapCount(unsigned sizeClass) const {
    return sizeClass < SIZE_CLASSES ? alphaSwaps[sizeClass] : 0;
}

size_t M3DTextureManagerDX::GetSlotCount(uint32_t sizeClass, bool alpha) const {
    if (sizeClass >= SIZE_CLASSES) return 0;
    return (alpha ? AlphaMemorySlots[sizeClass] : MemorySlots[sizeClass]).size();
}

// The slot comes back without an owner, and the caller has to set one. The range test comes first
// because List indexes the arrays unchecked.
MemorySlotEntry* M3DTextureManagerDX::GetSlot(uint32_t sizeClass, uint8_t flags) {
    if (sizeClass >= SIZE_CLASSES || List(sizeClass, flags).empty()) {
        Trace(TRACE_RENDERER, "No texture slot of size class %u\n", sizeClass);
        return nullptr;
    }
    SlotList& list = List(sizeClass, flags);
    // Splicing relinks the node without moving the entry, so slot pointers held elsewhere stay
    // valid. From A, B, C the call returns A and leaves B, C, A.
    list.splice(list.end(), list, list.begin());
    MemorySlotEntry* slot = list.back().get();
    if (M3DTexture* occupant = slot->GetOwner()) {
        const uint32_t level = slot->GetOwnerLevel();
        slot->SetOwner(nullptr, 0);
        occupant->MoveToSystemMemory(level);
        ++((flags & 1) ? alphaSwaps : swaps)[sizeClass];
    }
    return slot;
}

// Marks a slot as just used, so that GetSlot reaches it last. The class and flags must name the
// list the slot is in; otherwise nothing moves.
void M3DTextureManagerDX::TouchSlot(MemorySlotEntry* slot, uint32_t sizeClass, uint8_t flags) {
    if (sizeClass >= SIZE_CLASSES) return;
    SlotList& list = List(sizeClass, flags);
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == slot) {
            list.splice(list.end(), list, it);
            return;
        }
}

M3DTextureManagerDX* TheTextureManagerDX() {
    auto* tm = dynamic_cast<M3DTextureManagerDX*>(TheTextureManager());
    ASSERT_MSG(tm, "dynamic_cast<M3DTextureManagerDX*>(TheTextureManager())");
    return tm;
}

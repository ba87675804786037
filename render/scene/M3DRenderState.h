#pragma once
// The scoped change of the device's drawing state. Each scope pushes a
// complete state word on a process-wide stack and changes the device from
// the word below it, touching only the bits that differ; closing the scope
// returns the device to the word below. Scopes must nest.
#include <cstdint>

enum M3DRenderStateFlags : uint32_t {
    RS_EN_POINT_FILTER = 0x001,
    RS_EN_ALPHA_BLENDING = 0x002,
    RS_EN_ADDITIVE_BLENDING = 0x004,
    RS_EN_Z_BUFFER = 0x008,
    RS_EN_Z_BUFFER_WRITE = 0x010,
    RS_EN_WIREFRAME = 0x020,
    RS_EN_WRAP_U = 0x040,
    RS_EN_WRAP_V = 0x080,
    RS_NO_TEXTURES = 0x100,
};

class M3DRenderState {
public:
    static constexpr int STACK_GROWTH = 128;

    explicit M3DRenderState(unsigned stateFlags);
    virtual ~M3DRenderState();
    M3DRenderState(const M3DRenderState&) = delete;
    M3DRenderState& operator=(const M3DRenderState&) = delete;

    // Replaces the masked bits of the top word, changing the device to match.
    static void ModifyTop(unsigned values, unsigned mask);
    // The device's present states as a state word.
    static unsigned ReadDeviceState();
    // Replaces the top word by what the device has now.
    static void SyncWithDevice();

    static unsigned Top();
    static int GetPos() { return m_uPos; }
    static int GetStackSize() { return m_uStackSize; }
    static int GetHighWater() { return highWater; }
    static bool Exists() { return m_pStateStack != nullptr; }

private:
    static void Push(unsigned word);
    static unsigned Pop();
    static void Change(unsigned from, unsigned to);
    static void ApplyWhole(unsigned word);
    static void Hook() {}

    static unsigned* m_pStateStack;
    static int m_uPos;
    static int m_uStackSize;
    static int highWater;
    static int reportedHighWater; // the mark the debug trace last named
};

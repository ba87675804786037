// The behaviour database's block of a saved game is read checked: a count,
// then one copy of the behaviour lists per universe. Any count, and any
// bytes over the first lists of a copy (the rest empty lists), either read
// or end in DataBufferError without an assertion firing, and a refused
// block leaves the copies there were.
// fuzz-sources: foundation/DataBuffer.cpp ai/behaviors/AIBehaviorDatabase.cpp ai/behaviors/AIBehavior.cpp
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ai/behaviors/AIBehaviorDatabase.h"
#include "foundation/DataBuffer.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }
class PlayerUniverse;
PlayerUniverse* TheCurrentUniversePtr() { return nullptr; }

namespace {

// Two prototypes, so that node types with and without one are both met.
class Registered : public AIBehavior {
public:
    Registered(int type, int category) : AIBehavior(type, -1, category) {}
    AIBehavior* Clone() const override { return nullptr; }
    int Execute(AIPhysicalController*) override { return BEHAVIOR_COMPLETE; }
    bool IsValid(AIPhysicalController*) override { return true; }
    AIBehavior* CreateFromData(const AIBehaviorSelection&, const AIBehaviorData*) const override { return nullptr; }
    AIBehavior* CreateFromBuffer(DataBuffer*) const override { return nullptr; }
    void Write(DataBuffer* buffer) const override { AIBehavior::Write(buffer); }
};
Registered first(1, 1);
Registered second(9, 11);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool activated = (AIBehaviorDatabase::Activate(1), true);
    (void)activated;
    if (size < 1)
        return 0;
    // The first byte is the count; the rest overlays a copy of empty lists.
    auto set = std::make_unique<AIBehaviorListSet>();
    std::memcpy(static_cast<void*>(set.get()), data + 1, std::min(size - 1, sizeof(AIBehaviorListSet)));
    DataBuffer block;
    const int32_t count = int8_t(data[0]) % 3;
    block.Write(count, 4);
    for (int i = 0; i < std::max(count, 1); ++i)
        block.WriteData(set.get(), sizeof(AIBehaviorListSet));
    block.Rewind();
    block.SetChecked(true);
    const int before = AIBehaviorDatabase::NumUniverses();
    const bool hadFirst = AIBehaviorDatabase::Copy(0) != nullptr;
    try {
        AIBehaviorDatabase::Read(&block);
    } catch (const DataBufferError&) {
        if (AIBehaviorDatabase::NumUniverses() != before || (AIBehaviorDatabase::Copy(0) != nullptr) != hadFirst)
            __builtin_trap();
        return 0;
    }
    if (count < 0 || AIBehaviorDatabase::NumUniverses() != count || (count > 0) != (AIBehaviorDatabase::Copy(0) != nullptr))
        __builtin_trap();
    return 0;
}

#pragma once
// The root of one space region's scene graph: a ship node per object the
// simulation reported in the region, each holding the tree of components that
// shows it. Each frame packet's part for the region brings the graph in step:
// nodes are matched to the packet's objects in order, components to the
// records by position, type and id; what no longer matches is dropped and
// what is new is built.
#include <cstdint>
#include <string>

#include "render/scene/M3DGroup.h"
#include "world/ObjId.h"

class DataBuffer;
class M3DRenderableComponent;
class ObjectRenderRecord;

class M3DSceneList : public M3DGroup {
public:
    M3DSceneList() = default;
    ~M3DSceneList() override = default;

    bool UpdateSphere(double time, M3DMatrixStack& stack) override;

    // Reads the region's objects from the buffer's read position. The records
    // are read bounded: a packet that ends early or holds a record that is
    // not a component of a known type leaves the graph as far as it was
    // matched, drops the rest of that frame (one trace line) and answers false.
    bool ProcessBuffer(DataBuffer* buffer, ObjId observerId);

    M3DShip* GetObserver() const { return observer; }
    M3DShip* GetObserverOverride() const { return overrideObserver; }
    void UseObserverOverride() {
        if (overrideObserver) observer = overrideObserver;
    }
    M3DShip* FindShip(ObjId id) const;
    // Why the last packet was dropped (empty when it was read whole).
    const std::string& GetLastError() const { return lastError; }

private:
    struct Reader;
    void ProcessShip(Reader& reader, M3DShip* ship, ObjId id, int32_t raceType);
    void ProcessComponent(Reader& reader, M3DShip* ship, M3DGroup* group, const ObjectRenderRecord& c,
                          uint32_t index);
    static void DeleteChildrenFrom(M3DGroup* group, uint32_t index);

    uint32_t cursor = 0;
    M3DShip* observer = nullptr;
    M3DShip* overrideObserver = nullptr;
    std::string lastError;
};

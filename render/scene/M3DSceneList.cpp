/*
 * Brings a region's scene graph in step with a frame packet, reusing nodes where it can.
 * ProcessBuffer goes through ships and object headers side by side, and ProcessComponent does the
 * same for one level of a ship's tree, calling itself for the level below. Both draw on one
 * Reader, whose position in the packet is the only link between them, so records must be consumed
 * exactly in packet order. A BadPacket thrown at any depth ends up in ProcessBuffer, which keeps
 * the reason and gives up the frame.
 */
#include "render/scene/M3DSceneList.h"

#include <cstring>
#include <stdexcept>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderTypeInfo.h"

namespace {

// A packet the scene list cannot read further.
class BadPacket : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deeper trees than this would overrun the rendering list's matrix stack.
constexpr int MAX_COMPONENT_DEPTH = 32;

} // namespace

// Reads headers and records from the packet, bounded by what it holds.
struct M3DSceneList::Reader {
    // Checked mode is what lets a short packet surface as a DataBufferError. The destructor
    // restores the caller's mode, also when an exception ends the read.
    explicit Reader(DataBuffer* buffer) : buffer(buffer), wasChecked(buffer->IsChecked()) { buffer->SetChecked(true); }
    ~Reader() { buffer->SetChecked(wasChecked); }

    void ReadHeader() {
        uint32_t word = 0;
        int32_t race = 0;
        try {
            // One 8-byte item: the id's word and the race.
            const auto* bytes = static_cast<const unsigned char*>(buffer->ReadData(8));
            // Copied byte by byte because the packet data need not be aligned for a 32-bit read.
            std::memcpy(&word, bytes, 4);
            std::memcpy(&race, bytes + 4, 4);
        } catch (const DataBufferError& e) {
            throw BadPacket(std::string("object header: ") + e.what());
        }
        id = ObjId::FromWord(word);
        raceType = race;
    }

    ObjectRenderRecord ReadRecord() {
        try {
            uint32_t kind = 0;
            buffer->Read(kind);
            // The kind word is read first because it decides how many bytes the record takes.
            const unsigned size = ObjectRenderRecord::SizeOfKind(kind);
            ObjectRenderRecord c(buffer->ReadData(size), size);
            // Checked here so that the factory, which asserts a definition, is not handed a null
            // one for a record from the packet.
            if (!RenderTypeOf(c.GetExactType()))
                throw BadPacket("record of type " + std::to_string(c.GetExactType()) + " without a physical definition");
            return c;
        } catch (const DataBufferError& e) {
            throw BadPacket(std::string("component record: ") + e.what());
        }
    }

    DataBuffer* buffer;
    bool wasChecked;
    ObjId id;
    int32_t raceType = -1;
    int depth = 0;
};

bool M3DSceneList::UpdateSphere(double time, M3DMatrixStack& stack) {
    for (uint32_t i = 0; i < GetChildCount(); ++i) GetChild(i)->UpdateSphere(time, stack);
    return true;
}

M3DShip* M3DSceneList::FindShip(ObjId id) const {
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
        auto* ship = static_cast<M3DShip*>(GetChild(i));
        if (ship->GetId() == id) return ship;
    }
    return nullptr;
}

bool M3DSceneList::ProcessBuffer(DataBuffer* buffer, ObjId observerId) {
    ASSERT_AS(buffer, "buffer");
    lastError.clear();
    cursor = 0;
    // Cleared before any ship is touched, since the ships they point to may be deleted below.
    observer = overrideObserver = nullptr;
    Reader reader(buffer);
    try {
        reader.ReadHeader();
        while (cursor < GetChildCount()) {
            auto* ship = static_cast<M3DShip*>(GetChild(cursor));
            // There is no search ahead: ships are dropped until one matches. With A, B, C in the
            // graph and A, C, D in the packet, A is kept, B is deleted, C moves into its place and
            // matches, and D is built by the second loop. A ship that merely changes its order in
            // the packet may therefore be rebuilt.
            if (ship->GetId() != reader.id) {
                ASSERT_AS(RemoveChild(ship), "RemoveChild(ship)");
                delete ship;
                continue;
            }
            // A null id closes the packet's list and has no records after it. Until the loop ends,
            // it also makes the remaining ships with real ids mismatch and go.
            if (!reader.id.IsNull()) {
                if (reader.id == observerId) observer = ship;
                ProcessShip(reader, ship, reader.id, reader.raceType);
                reader.ReadHeader();
            }
            ++cursor;
        }
        while (!reader.id.IsNull()) {
            auto* ship = new M3DShip;
            // Added before its records are read, so that a throw leaves the ship in the graph
            // instead of losing it.
            AddChild(ship);
            if (reader.id == observerId) observer = ship;
            ProcessShip(reader, ship, reader.id, reader.raceType);
            reader.ReadHeader();
        }
    } catch (const BadPacket& e) {
        lastError = e.what();
        Trace(TRACE_RENDERER, "Scene list: frame dropped, %.70s\n", e.what());
        return false;
    }
    return true;
}

void M3DSceneList::ProcessShip(Reader& reader, M3DShip* ship, ObjId id, int32_t raceType) {
    ship->SetId(id);
    ship->SetRaceType(raceType);
    // The first record is read without asking, so each object in the packet must bring at least
    // one component.
    ProcessComponent(reader, ship, ship, reader.ReadRecord(), 0);
}

void M3DSceneList::DeleteChildrenFrom(M3DGroup* group, uint32_t index) {
    // The same index is removed again and again as later children move down: with 5 children and
    // index 2, three are deleted and the first two stay.
    while (group->GetChildCount() > index) {
        M3DNode* node = group->RemoveChildAt(index);
        ASSERT_AS(dynamic_cast<M3DRenderableComponent*>(node), "dynamic_cast<M3DRenderableComponent*>(node)");
        delete node;
    }
}

void M3DSceneList::ProcessComponent(Reader& reader, M3DShip* ship, M3DGroup* group, const ObjectRenderRecord& first,
                                    uint32_t firstIndex) {
    // The ship's own components are at depth 1, so 32 levels pass and the 33rd throws. A throw
    // skips the decrement at the end, which does not matter because the Reader serves one packet.
    if (++reader.depth > MAX_COMPONENT_DEPTH) throw BadPacket("components nested too deep");
    ObjectRenderRecord c = first;
    // Siblings follow one another at this level; children go one level down.
    for (uint32_t index = firstIndex;; ++index) {
        M3DRenderableComponent* component = nullptr;
        while (!component) {
            if (index >= group->GetChildCount()) {
                component = RendererAbstractFactory::CreateRenderableComponent(RenderTypeOf(c.GetExactType()), c);
                ASSERT_AS(component, "component");
                group->AddChild(component);
                break;
            }
            auto* child = dynamic_cast<M3DRenderableComponent*>(group->GetChild(index));
            ASSERT_AS(child, "dynamic_cast<M3DRenderableComponent*>(group->GetChild(index))");
            // A match keeps the node and updates it in place. Otherwise the child is deleted and
            // the next one slides into this index, until one matches or the group runs out and a
            // new component is appended.
            if (child->GetType() == c.GetExactType() && child->GetId() == c.GetId()) {
                component = child;
            } else {
                ASSERT_AS(group->RemoveChild(child), "group->RemoveChild(component)");
                delete child;
            }
        }
        component->ApplyState(c);
        // Read after ApplyState, which has taken in the new record. If several ships carry the
        // flag, the last one wins.
        if (component->GetStateFlags() & M3DRenderableComponent::RC_EXTRAPOLATE_ALL) overrideObserver = ship;
        const bool hasNextSibling = c.HasNextSibling();
        // Records come depth first: a component's children stand between it and its next sibling,
        // as in A, A1, A2, B. The whole subtree must be read before the next sibling's record.
        if (c.HasChildren())
            ProcessComponent(reader, ship, component, reader.ReadRecord(), 0);
        else
            DeleteChildrenFrom(component, 0);
        if (!hasNextSibling) {
            DeleteChildrenFrom(group, index + 1);
            break;
        }
        c = reader.ReadRecord();
    }
    --reader.depth;
}

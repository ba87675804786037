/*
 * Turns a layout buffer into a list of initial states, all or nothing. Each record is read,
 * checked against its leading type and the keys seen so far, and only then added. Any failed check
 * throws, and the handlers turn it into a message with the record's index, counted from 0; a
 * non-empty message is what marks the read as failed and empties the list.
 */
#include "sim/MeleeLayoutReader.h"

#include <cstdint>
#include <set>

#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/SpaceRegion.h"
#include "world/InitialState.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"

namespace {

constexpr int32_t END_OF_LAYOUT = -1;

class LayoutError {
public:
    explicit LayoutError(std::string text) : text(std::move(text)) {}
    std::string text;
};

// What creating the record could not take; empty when it is sound.
std::string CheckRecord(const InitialState& state, int32_t type, const std::set<uint16_t>& keys) {
    if (state.exactType != type)
        return "holds exact type " + std::to_string(state.exactType) + " under type " + std::to_string(type);
    if (!state.objectId.IsNull() || !state.superiorId.IsNull())
        return "carries an object id";
    // Key 0 stands for no key, so it may occur in many records.
    if (state.objectKey != 0 && keys.count(state.objectKey))
        return "gives key " + std::to_string(state.objectKey) + " a second time";
    // Since a record's own key joins the set only after this check, a record with key 5 and
    // superior 5 is refused, as is a superior that comes later in the file.
    if (state.superiorKey != 0 && !keys.count(state.superiorKey))
        return "names superior key " + std::to_string(state.superiorKey) + ", which no earlier record gives";
    if (const auto* located = dynamic_cast<const LocationInitialState*>(&state)) {
        if (located->spaceRegionId < 0 || located->spaceRegionId >= NUMBER_OF_SPACE_REGIONS)
            return "lies in space region " + std::to_string(located->spaceRegionId);
        // INVALID_RACE_TYPE itself passes; only values below it, or from RACE_COUNTS up, are
        // refused.
        if (located->raceType < INVALID_RACE_TYPE || located->raceType >= SpaceRegion::RACE_COUNTS)
            return "is of race " + std::to_string(located->raceType);
    }
    if (const auto* physical = dynamic_cast<const PhysicalInitialState*>(&state)) {
        if (physical->physicalTag >= uint32_t(HeadsUpTable::PHYSICAL_TAGS))
            return "has physical tag " + std::to_string(physical->physicalTag);
    }
    return {};
}

} // namespace

bool ReadMeleeLayout(DataBuffer* buffer, std::vector<std::unique_ptr<InitialState>>* records, std::string* error) {
    records->clear();
    const bool wasChecked = buffer->IsChecked();
    buffer->SetUntagged();
    buffer->SetChecked(true);
    std::set<uint16_t> keys;
    int index = 0;
    try {
        for (;; ++index) {
            // Fewer than four bytes cannot hold a type or the closing -1. Two good records with
            // nothing after them leave index at 2, so the message reads "record 2 ends without the
            // closing -1".
            if (buffer->StoredDataSize() - buffer->DataRead() < sizeof(int32_t))
                throw LayoutError("ends without the closing -1");
            int32_t type = 0;
            buffer->Read(type);
            if (type == END_OF_LAYOUT)
                break;
            if (!ObjectDatabase::HasClassFor(type))
                throw LayoutError("names exact type " + std::to_string(type) + ", which has no class");
            std::unique_ptr<InitialState> state(ObjectDatabase::ReadInitialState(type, buffer));
            if (!state)
                throw LayoutError("of exact type " + std::to_string(type) + " cannot be read");
            const std::string wrong = CheckRecord(*state, type, keys);
            if (!wrong.empty())
                throw LayoutError(wrong);
            if (state->objectKey != 0)
                keys.insert(state->objectKey);
            records->push_back(std::move(state));
        }
        // Success must clear the text: a message the caller left in the string would otherwise
        // count as a failure below.
        error->clear();
    } catch (const LayoutError& bad) {
        *error = "record " + std::to_string(index) + " " + bad.text;
    } catch (const DataBufferError& bad) {
        *error = "record " + std::to_string(index) + " is cut short or malformed: " + bad.what();
    }
    // Both kinds of failure are caught above, so the caller's checked setting comes back after a
    // bad layout too; the buffer stays untagged.
    buffer->SetChecked(wasChecked);
    if (!error->empty())
        records->clear();
    return error->empty();
}

#pragma once
// The name of every simulated object: one 32-bit word that is copied freely,
// stored in records and written into actions. Bits 0-15 are the index into a
// universe's object array, bits 16-19 the universe whose id range the index
// belongs to (index modulo the universe count), bits 20-31 the component
// number under a root object (0 for the root itself). Equality ignores the
// universe bits: every universe names an object by the same index.
#include <cstdint>

class ObjId {
public:
    static constexpr unsigned MAX_COMPONENT_ID = 4095;

    ObjId() = default;
    explicit ObjId(int index) : word(Compose(index, 0)) {}
    ObjId(int index, int componentId) : word(Compose(index, componentId)) {}

    int Value() const { return static_cast<int>(word & 0xFFFF); }
    int GetPlayerNum() const { return static_cast<int>((word >> 16) & 0xF); }
    unsigned ComponentId() const { return word >> 20; }

    bool IsNull() const { return Value() == 0; }
    bool operator!() const { return IsNull(); }
    bool operator==(const ObjId& other) const { return (word & ~PLAYER_BITS) == (other.word & ~PLAYER_BITS); }
    bool operator!=(const ObjId& other) const { return !(*this == other); }

    void Clear() { word = 0; }

    // Which universe made the id, against the current and the local universe.
    bool IsCurrentUniverse() const;
    bool IsLocalUniverse() const;
    // Whether the id names a live located thing (or a component of one) in
    // the current, or the local, universe.
    bool IsValid() const;
    bool IsLocalValid() const;

    // The stored form: the word as it is.
    uint32_t Word() const { return word; }
    static ObjId FromWord(uint32_t w) {
        ObjId id;
        id.word = w;
        return id;
    }

    static void SetNumPlayers(int n) { numPlayers = n; }
    static int GetNumPlayers() { return numPlayers; }

private:
    static constexpr uint32_t PLAYER_BITS = 0xF0000u;

    static uint32_t Compose(int index, int componentId) {
        const uint32_t player = static_cast<uint32_t>((index % numPlayers) & 0xF);
        return (static_cast<uint32_t>(index) & 0xFFFF) | (player << 16) | (static_cast<uint32_t>(componentId) << 20);
    }

    // The modulus of the player part: 1 until a game sets up its id tables.
    static int numPlayers;
    uint32_t word = 0;
};
static_assert(sizeof(ObjId) == 4);

extern const ObjId nullId;

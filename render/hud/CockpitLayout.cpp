/*
 * Supplies the fixed data a cockpit is built from and decodes its element files. A ship type
 * selects one of four constant species sets, and the type together with a screen's element id
 * selects an instrument and its rectangle. The parser turns raw bytes into records whose elementId
 * is the id that the placement lookup expects. Nothing here keeps changing state, so the calls can
 * come in any order.
 */
#include "render/hud/CockpitLayout.h"

#include <cstring>

namespace {

constexpr Vector3d<double> kLightPosition(0, -6, -6);

// Layers fill the array from the front and the rest stay empty with a null name, so loops must
// stop at the layer count (2 here) and not at the array's size.
const CockpitSpeciesInfo kDrovan{"Drovan",
                                 {{1.496, "CPI01AO", false}, {1.126, "CPI01BO", true}, {}, {}},
                                 2,
                                 Vector3d<double>(0, 0, 0.8),
                                 55.02f,
                                 {1, ColorValue(0.9f, 0.25f, 0.25f, 0), kLightPosition, 1000000},
                                 0xFF050000u};
const CockpitSpeciesInfo kIthari{"Ithari",
                                 {{1.4098, "CPI02O", true}, {}, {}, {}},
                                 1,
                                 Vector3d<double>(0, -0.04, 0.3),
                                 59.35f,
                                 {1, ColorValue(1, 1, 1, 0), kLightPosition, 1000000},
                                 0xFF404040u};
const CockpitSpeciesInfo kQuelvar{
    "Quelvar",
    {{12.647, "CPI03AO", false}, {8.048, "CPI03BO", true}, {6.4511, "CPI03CO", true}, {8.6229, "CPI03DO", true}},
    4,
    Vector3d<double>(0, -4.5, 6.0),
    66.41f,
    {1, ColorValue(0.91f, 0.68f, 0.67f, 0), kLightPosition, 10000},
    0xFF000000u};
const CockpitSpeciesInfo kKordan{"Kordan",
                                 {{32.583, "CPI04O", true}, {}, {}, {}},
                                 1,
                                 Vector3d<double>(0, 3.0, -3.0),
                                 40.0f,
                                 {1, ColorValue(1, 0, 0, 0), kLightPosition, 1000000},
                                 0xFFFF8080u};

} // namespace

// The reference is to a constant with static lifetime, so a caller may keep its address.
const CockpitSpeciesInfo& CockpitSpeciesForType(int exactType) {
    switch (exactType) {
    case 86: return kDrovan;
    case 78: return kIthari;
    case 101: return kQuelvar;
    default: return kKordan;
    }
}

// Ids have meaning only within a ship type: the velocity element is id 1 for types 34 and 39, 6
// for 86 and 4 for 101. A pair not listed yields HudElement::None with an empty rectangle.
HudPlacement CockpitElementPlacement(int exactType, uint32_t id) {
    using E = HudElement;
    const HudPlacement full{E::Radar, 0, 0, 1, 1};
    switch (exactType) {
    case 34:
    case 39:
        if (id == 0) return full;
        if (id == 1) return {E::VelocityGuage, 0, 0.25, 1, 0.75};
        if (id == 2) return {E::WeaponsCharge, 0, 0.25, 1, 0.75};
        break;
    case 86:
        if (id == 1) return {E::DamageIndicator, 0.05, 0.05, 0.95, 0.95};
        if (id == 5) return {E::WeaponsCharge, 0, 0.2, 1, 0.8};
        if (id == 6) return {E::VelocityGuage, 0, 0.2, 1, 0.8};
        if (id == 9) return full;
        break;
    case 101:
        if (id == 0) return full;
        if (id == 1) return {E::DamageIndicator, 0.05, 0.05, 0.95, 0.95};
        if (id == 4) return {E::VelocityGuage, 0, 0.2, 1, 0.8};
        if (id == 5) return {E::WeaponsCharge, 0, 0.2, 1, 0.8};
        break;
    default: break;
    }
    return {};
}

bool ParseCockpitElements(const uint8_t* data, size_t size, std::vector<CockpitElementRecord>& out) {
    out.clear();
    uint32_t count = 0;
    // This test must come before the subtraction below, which would wrap round for fewer than 4
    // bytes.
    if (size < 4) return false;
    std::memcpy(&count, data, 4);
    // The count is bounded by the bytes that follow it, never trusted.
    if (count > (size - 4) / COCKPIT_ELEMENT_SIZE) return false;
    out.resize(count);
    // Fields are copied one by one at fixed offsets, so neither the alignment of the data nor
    // padding in the struct matters. The sizes 4 + 4 + 8 + 8 + 96 make up the 120 bytes of a
    // record. Bytes after the last counted record are ignored.
    const uint8_t* p = data + 4;
    for (CockpitElementRecord& r : out) {
        std::memcpy(&r.reserved, p, 4);
        std::memcpy(&r.elementId, p + 4, 4);
        std::memcpy(&r.width, p + 8, 8);
        std::memcpy(&r.height, p + 16, 8);
        std::memcpy(r.frame, p + 24, 96);
        p += COCKPIT_ELEMENT_SIZE;
    }
    return true;
}

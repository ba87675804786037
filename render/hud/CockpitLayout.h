#pragma once
// What a cockpit is made of: the four species sets of layers, light and
// camera, the heads-up element each screen of a ship type's cockpit shows,
// and the element records of a layer's ".coc" file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/Vector3d.h"
#include "render/scene/Color.h"

struct CockpitLayerInfo {
    double scale;
    const char* name; // base name of the layer's model and element file
    bool hasCockpitFile;
};

struct CockpitLightInfo {
    int32_t type; // 1: a point light
    ColorValue color;
    Vector3d<double> position;
    float range;
};

struct CockpitSpeciesInfo {
    const char* species;
    CockpitLayerInfo layers[4];
    int32_t layerCount;
    Vector3d<double> layerOffset; // only y and z are applied
    float fieldOfView;            // degrees
    CockpitLightInfo light;
    uint32_t ambientColor; // alpha << 24 | red << 16 | green << 8 | blue
};

// The set a ship type flies with: Drovan, Ithari, Quelvar, or Kordan for all others.
const CockpitSpeciesInfo& CockpitSpeciesForType(int exactType);

enum class HudElement { None, Radar, VelocityGuage, WeaponsCharge, DamageIndicator };
struct HudPlacement {
    HudElement element = HudElement::None;
    double left = 0, top = 0, right = 0, bottom = 0; // inside the screen's unit square
};
// The element a screen of the ship type's cockpit shows for its element id.
HudPlacement CockpitElementPlacement(int exactType, uint32_t elementId);

// One screen of a layer: 120 bytes in the file.
struct CockpitElementRecord {
    int32_t reserved = 0;
    uint32_t elementId = 0;
    double width = 0, height = 0;
    double frame[12] = {}; // rows 0..3 of three values; row 3 is the corner
};
constexpr size_t COCKPIT_ELEMENT_SIZE = 120;

// A whole element file: a 32-bit count, then that many records. False, with
// `out` empty, when the count promises more records than the bytes hold.
bool ParseCockpitElements(const uint8_t* data, size_t size, std::vector<CockpitElementRecord>& out);

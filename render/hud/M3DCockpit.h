#pragma once
// The cabin of the player's fighter, drawn from the inside view as a small
// scene of its own in front of the cockpit camera: one to four textured
// layer models of the ship's species set, and on the rectangular screens of
// those models the heads-up elements (radar, velocity gauge, weapons charge
// indicator, damage indicator) that the ship type shows there.
//
// The cockpit view makes one per observed ship type, hands it the camera it
// reserves for the cockpit, sets the cockpit's local transform (and that
// camera's observer matrix) to the main camera's orientation every frame,
// and calls Render. The heads-up elements are process-wide; the cockpit only
// places them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AsyncRead.h"
#include "render/hud/CockpitLayout.h"
#include "render/scene/M3DRenderableComponent.h"

class M3DCamera;
class M3DInterface;
class M3DLight;
class M3DModel;
class M3DCockpitRecordItem;

// One model of a cockpit set, placed at the set's offset and scaled; its
// children are the interface components on its screens.
class M3DCockpitLayer : public M3DRenderableComponent {
public:
    M3DCockpitLayer(const char* layerName, double scale, const Vector3d<double>& offset);
    ~M3DCockpitLayer() override;

    // Always the finest model; the cockpit is as near as anything gets.
    void SelectDetailLevel(M3DCamera& camera) override;
    // Made, and its read queued, on the first call; null when the game has no
    // such model (traced once), so the layer shows only its screens.
    M3DModel* GetModel() override;

    const std::string& GetModelFileName() const { return modelFileName; }
    M3DModel* GetLoadedModel() const { return model.get(); }

private:
    std::string modelFileName;
    std::unique_ptr<M3DModel> model;
    bool missing = false;
};

class M3DCockpit : public M3DRenderableComponent {
public:
    static constexpr int MAX_LAYERS = 4;
    // Near plane as the single-precision 0.06 it was given as.
    static constexpr double NEAR_CLIP = double(0.06f);
    static constexpr double FAR_CLIP = 100.0;

    // Builds the species set of the ship type, reads every element file of
    // it (blocking until the loader has), and sets up `camera`: the set's
    // field of view, an identity observer and the cockpit's clip planes.
    M3DCockpit(int exactType, M3DCamera* camera);
    ~M3DCockpit() override;
    M3DCockpit(const M3DCockpit&) = delete;
    M3DCockpit& operator=(const M3DCockpit&) = delete;

    void SelectDetailLevel(M3DCamera& camera) override;
    M3DModel* GetModel() override { return nullptr; }

    // Draws the cockpit tree through `camera` under the cockpit's own light
    // and ambient colour; afterwards the device's ambient is the settings'
    // colour again and the light is off.
    void Render(M3DCamera* camera);

    // Reads one element file through the loader and places its screens on
    // the layer. False (nothing placed, a trace line) when the game has no
    // such file, the loader cannot deliver it, or its bytes are not one.
    bool LoadLayerFile(const char* fileName, int layerNum);
    // Places the screens of an element file's bytes on the layer; false,
    // nothing placed, when the bytes are not an element file.
    bool ReadLayerFile(const uint8_t* data, size_t size, int layerNum);
    // Places one screen: an interface component showing the element the
    // ship type shows for the record's id (none for other ids), its unit
    // square spread over the record's rectangle in the layer's coordinates.
    void PlaceElement(const CockpitElementRecord& record, int layerNum);

    int GetExactType() const { return exactType; }
    int GetLayerCount() const { return layerCount; }
    M3DCockpitLayer* GetLayer(int i) const { return i >= 0 && i < layerCount ? layers[i] : nullptr; }
    const CockpitSpeciesInfo& GetSpecies() const { return *curInfo; }
    M3DLight* GetCockpitLight() const { return cockpitLight.get(); }

    // The process-wide element a placement names; null for none.
    static M3DInterface* ElementFor(HudElement element);

private:
    int layerCount = 0;
    const CockpitSpeciesInfo* curInfo = nullptr; // static, not owned
    M3DCockpitLayer* layers[MAX_LAYERS] = {};     // also children of the cockpit; owned through them
    std::unique_ptr<M3DLight> cockpitLight;
    int exactType;
};

// The read request of one element file: on the loader thread it takes the
// resource's bytes and parses them; the cockpit places the records once the
// request is done.
class M3DCockpitRead : public AsyncRead {
public:
    M3DCockpitRead(int resourceIndex, M3DCockpit* cockpit, int layerNum);
    ~M3DCockpitRead() override = default;

    // False, the request failing, when the bytes are short or not an element file.
    bool Read(std::istream& is, unsigned size) override;

    int GetLayer() const { return layerNum; }
    // What the loader thread parsed; read only once the request is done.
    const std::vector<CockpitElementRecord>& GetRecords() const { return records; }

private:
    M3DCockpit* cockpit; // not owned
    int layerNum;
    std::vector<CockpitElementRecord> records;
};

// An element file held in memory, for tools: the records as items.
class M3DCockpitRecord {
public:
    // A file that does not open is reported ("is.good()"); one whose count
    // promises more records than it holds leaves the list empty (a trace line).
    explicit M3DCockpitRecord(const char* fileName);
    ~M3DCockpitRecord();
    M3DCockpitRecord(const M3DCockpitRecord&) = delete;
    M3DCockpitRecord& operator=(const M3DCockpitRecord&) = delete;

    // The same from bytes; false (list empty) when they are not an element file.
    bool Parse(const uint8_t* data, size_t size);
    unsigned GetItemCount() const { return item_count; }
    // Null, with a report, beyond the count.
    M3DCockpitRecordItem* GetItem(unsigned index) const;

private:
    unsigned item_count = 0;
    std::vector<std::unique_ptr<M3DCockpitRecordItem>> items;
};

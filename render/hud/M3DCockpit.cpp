/*
 * Builds a ship type's cockpit as a tree of scaled layers, hangs the instrument screens on them
 * and renders it with its own light and ambient colour. The constructor picks the species set,
 * creates the layers and then loads their element files, whose records PlaceElement turns into
 * child components. Layer models are loaded later, when GetModel is first called. Render changes
 * the device's ambient light and switches the cockpit light on only around the drawing of the
 * tree. The record list at the end reads the same file format into standalone items, without a
 * cockpit.
 */
#include "render/hud/M3DCockpit.h"

#include <fstream>
#include <iterator>

#include "foundation/ApplicationSettings.h"
#include "foundation/AssertAs.h"
#include "foundation/AsyncLoader.h"
#include "foundation/ResourceTypes.h"
#include "foundation/Trace.h"
#include "render/hud/HudCockpitInfo.h"
#include "render/hud/M3DCockpitRecordItem.h"
#include "render/hud/M3DDamageIndicator.h"
#include "render/hud/M3DRadar.h"
#include "render/hud/M3DStripGauges.h"
#include "render/model/M3DModel.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/D3DCheck.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderableKinds.h"

// ---- Layer ----

M3DCockpitLayer::M3DCockpitLayer(const char* layerName, double scale_, const Vector3d<double>& offset)
    : modelFileName(std::string(layerName) + ".mod") {
    SetScale(scale_);
    // Only the height and depth of the set's offset apply; x stays 0.
    QevDoubleMatrix m = GetObjectToOwner();
    m.Translation().y = offset.y;
    m.Translation().z = offset.z;
    setObjectToOwner(m);
}

M3DCockpitLayer::~M3DCockpitLayer() = default;

// The level stays 0 at any distance; the camera is not consulted.
void M3DCockpitLayer::SelectDetailLevel(M3DCamera&) {
    model_level = 0;
    modelChanged = false;
}

// Loads the model on first use and returns null if it cannot be found. The missing flag makes that
// result final: later calls neither search nor trace again, even if the loader was merely absent
// the first time. The layer keeps ownership of the model.
M3DModel* M3DCockpitLayer::GetModel() {
    if (model || missing) return model.get();
    AsyncIO* io = AsyncIO::TheAsyncIO();
    if (!io || io->FindIndex(MODEL_RES, modelFileName.c_str()) == -1) {
        // The screens still show; only the cabin around them is missing.
        Trace(TRACE_RENDERER, "Cockpit layer: no model %s\n", modelFileName.c_str());
        missing = true;
        return nullptr;
    }
    model = std::make_unique<M3DModel>();
    model->SetName(modelFileName.c_str());
    model->MoveToMemory();
    return model.get();
}

// ---- Cockpit ----

M3DCockpit::M3DCockpit(int exactType_, M3DCamera* camera) : exactType(exactType_) {
    // Must be set before anything below, since the layers, camera and light all take their values
    // from it.
    curInfo = &CockpitSpeciesForType(exactType);
    Trace(TRACE_RENDERER, "%s cockpit initializing...\n", curInfo->species);
    layerCount = curInfo->layerCount;
    for (int i = 0; i < layerCount; ++i) {
        layers[i] = new M3DCockpitLayer(curInfo->layers[i].name, curInfo->layers[i].scale, curInfo->layerOffset);
        AddChild(layers[i]);
    }
    // A second pass, because PlaceElement needs the layer to exist already. The result is not
    // checked: a layer whose file fails to load simply has no screens.
    for (int i = 0; i < layerCount; ++i)
        if (curInfo->layers[i].hasCockpitFile)
            LoadLayerFile((std::string(curInfo->layers[i].name) + ".coc").c_str(), i);

    // These lens settings are made only here; Render sets just the viewport. A different camera
    // handed to Render therefore keeps its own field of view and clip planes.
    if (camera) {
        camera->SetFieldOfView(double(curInfo->fieldOfView));
        camera->SetObserverMatrix(QevDoubleMatrix());
        camera->SetClipPlanes(NEAR_CLIP, FAR_CLIP);
    }

    cockpitLight.reset(RendererAbstractFactory::CreateLight());
    cockpitLight->SetType(curInfo->light.type);
    cockpitLight->SetColor(curInfo->light.color);
    QevDoubleMatrix at;
    at.SetTranslation(curInfo->light.position);
    cockpitLight->setObjectToOwner(at);
    cockpitLight->SetRange(curInfo->light.range);
    // With factors 1, 0 and 0 the divisor 1 + 0·d + 0·d² is 1 at every distance d, so the light
    // does not fade within its range.
    cockpitLight->SetAttenuation0(1);
    cockpitLight->SetAttenuation1(0);
    cockpitLight->SetAttenuation2(0);
}

M3DCockpit::~M3DCockpit() {
    // The layers take their screens' components with them.
    for (int i = 0; i < layerCount; ++i) {
        if (!layers[i]) continue;
        // Detached before deletion, so that the cockpit's child list never holds a dangling
        // pointer.
        RemoveChild(layers[i]);
        delete layers[i];
        layers[i] = nullptr;
    }
    if (cockpitLight) cockpitLight->SwitchOff();
}

void M3DCockpit::SelectDetailLevel(M3DCamera&) {
    model_level = 0;
    modelChanged = false;
}

// Loads one layer's screens and blocks until the read is finished. Nothing removes earlier
// screens, so loading the same layer twice would place them twice.
bool M3DCockpit::LoadLayerFile(const char* fileName, int layerNum) {
    AsyncIO* io = AsyncIO::TheAsyncIO();
    ASSERT_AS(io, "AsyncIO::TheAsyncIO()");
    // An absent loader and an unknown file both end as -1 and take the same way out.
    const int index = io ? io->FindIndex(COCKPIT_RES, fileName) : -1;
    if (index == -1) {
        // Missing data, not a fault of the program: the cabin still shows,
        // this layer without its screens.
        Trace(TRACE_RENDERER, "Cockpit: no element file %s, layer %d has no screens\n", fileName, layerNum);
        return false;
    }
    M3DCockpitRead read(index, this, layerNum);
    read.Request();
    // The request is a local object that the loader fills, so the function must not return before
    // the read is over.
    if (!read.IsDone()) read.WaitUntilDone();
    const bool ok = !read.HasFailed();
    read.MarkDestroying();
    if (!ok) {
        Trace(TRACE_RENDERER, "Cockpit: element file %s does not read, layer %d has no screens\n", fileName,
              layerNum);
        return false;
    }
    // Placed here, on the owner's thread, once the loader has parsed them.
    for (const CockpitElementRecord& r : read.GetRecords()) PlaceElement(r, layerNum);
    return true;
}

// Does the same from bytes already in memory, without the loader. All records are parsed before
// the first is placed, so a bad count leaves the layer untouched.
bool M3DCockpit::ReadLayerFile(const uint8_t* data, size_t size, int layerNum) {
    std::vector<CockpitElementRecord> records;
    if (!ParseCockpitElements(data, size, records)) {
        Trace(TRACE_RENDERER, "Cockpit: layer %d's element file is not one (%zu bytes)\n", layerNum, size);
        return false;
    }
    for (const CockpitElementRecord& r : records) PlaceElement(r, layerNum);
    return true;
}

// Hands out the instrument's common instance instead of creating one, so two screens with the same
// element show the same object.
M3DInterface* M3DCockpit::ElementFor(HudElement element) {
    switch (element) {
    case HudElement::Radar: return TheRadar();
    case HudElement::VelocityGuage: return TheVelocityGuage();
    case HudElement::WeaponsCharge: return TheWeaponsChargeIndicator();
    case HudElement::DamageIndicator: return TheDamageIndicator();
    case HudElement::None: break;
    }
    return nullptr;
}

// Turns a file record into a component on the layer. A record whose id has no placement still gets
// its component, but without an interface to draw.
void M3DCockpit::PlaceElement(const CockpitElementRecord& record, int layerNum) {
    M3DCockpitLayer* layer = GetLayer(layerNum);
    ASSERT_AS(layer, "layer[layerNum]");
    if (!layer) return;
    auto* component = new M3DRenderableInterfaceComponent;
    const HudPlacement placement = CockpitElementPlacement(exactType, record.elementId);
    if (placement.element != HudElement::None) {
        component->SetInterface(ElementFor(placement.element));
        component->SetRect(placement.left, placement.top, placement.right, placement.bottom);
    }
    const double s = layer->GetScale();
    component->SetScale(s);
    const double* f = record.frame;
    QevDoubleMatrix m(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]);
    // The corner moves with the layer's scale: at 1.126, a corner at x = 2 goes to 2.252.
    m.Translation() *= s;
    // Mirrors the x of the three axis rows only; the corner in row 3 keeps its sign. The first two
    // axes are then stretched to the screen's size, so the unit square covers it: row 0 of (1, 0,
    // 0) with width 0.5 becomes (-0.5, 0, 0).
    for (int r = 0; r < 3; ++r) m.Row(r).x = -m.Row(r).x;
    m.Row(0) *= record.width;
    m.Row(1) *= record.height;
    component->setObjectToOwner(m);
    layer->AddChild(component);
}

void M3DCockpit::Render(M3DCamera* camera) {
    ASSERT_AS(camera, "camera");
    if (!camera) return;
    // Passed on before the tree is drawn, so the indicator shows this frame's warning.
    TheDamageIndicator()->SetLockWarning(HudCockpitInfo().lockWarning != 0);

    // The light rides with the cockpit's orientation.
    const QevDoubleMatrix placed = cockpitLight->GetObjectToOwner() * GetObjectToOwner();
    // Only the position is updated, not the light's own matrix. That matrix keeps the offset from
    // the species set, so the cockpit's rotation does not pile up from frame to frame.
    cockpitLight->SetPosition(placed.Translation());
    cockpitLight->SwitchOn(camera);

    Projector3DDX* p3d = TheProjector3DDX();
    ASSERT_AS(p3d, "p3d");
    plat::Device3D* d3dDevice = p3d ? p3d->GetD3DDevice() : nullptr;
    if (d3dDevice)
        D3D_CHECK(d3dDevice->SetLightState(plat::LightState::Ambient, curInfo->ambientColor),
                  "d3dDevice->SetLightState(D3DLIGHTSTATE_AMBIENT, curInfo->ambientColor)");

    camera->SetViewport(0, 0, 1, 1);
    camera->Activate();
    RenderTree(*camera);

    if (d3dDevice) {
        const ApplicationSettings& s = TheApplicationSettings();
        // The scene's ambient colour is rebuilt from the settings, not from what the device held
        // before. The masks keep the low byte of each channel, so that one channel cannot spill
        // into the next; 256 would become 0.
        D3D_CHECK(d3dDevice->SetLightState(plat::LightState::Ambient,
                                           plat::MakeColor(unsigned(s.GetAmbientRed()) & 0xFF,
                                                           unsigned(s.GetAmbientGreen()) & 0xFF,
                                                           unsigned(s.GetAmbientBlue()) & 0xFF,
                                                           Projector3DDX::AMBIENT_ALPHA)),
                  "d3dDevice->SetLightState(D3DLIGHTSTATE_AMBIENT, RGBA_MAKE(TheApplicationSettings().GetAmbientRed(), "
                  "TheApplicationSettings().GetAmbientGreen(), TheApplicationSettings().GetAmbientBlue(), 60))");
    }
    // Switched off again so that it does not light what is drawn after the cockpit.
    cockpitLight->SwitchOff();
}

// ---- Read request ----

M3DCockpitRead::M3DCockpitRead(int resourceIndex, M3DCockpit* cockpit_, int layerNum_)
    : AsyncRead(COCKPIT_RES, resourceIndex), cockpit(cockpit_), layerNum(layerNum_) {}

// Only fills the records; placing them is left to LoadLayerFile. A short read returns false, and
// so does a size of 0, which skips the read and then fails in the parser for want of a count.
bool M3DCockpitRead::Read(std::istream& is, unsigned size) {
    ASSERT_AS(cockpit, "c");
    std::vector<uint8_t> bytes(size);
    if (size && !is.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) return false;
    return ParseCockpitElements(bytes.data(), bytes.size(), records);
}

// ---- Record list ----

M3DCockpitRecord::M3DCockpitRecord(const char* fileName) {
    std::ifstream is(fileName, std::ios::in | std::ios::binary);
    ASSERT_AS(is.good(), "is.good()");
    ASSERT_AS(is.is_open(), "is.is_open()");
    if (!is.is_open()) return;
    // Stream buffer iterators take every byte as it is, whereas formatted extraction would skip
    // whitespace values.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>()};
    if (!Parse(bytes.data(), bytes.size())) Trace(TRACE_RENDERER, "Cockpit records: %s is not an element file\n", fileName);
}

M3DCockpitRecord::~M3DCockpitRecord() { item_count = 0; }

// Replaces the whole list. The old items go first, so a failed parse leaves it empty. Unlike
// PlaceElement, it uses each frame as stored, neither scaled nor mirrored.
bool M3DCockpitRecord::Parse(const uint8_t* data, size_t size) {
    items.clear();
    item_count = 0;
    std::vector<CockpitElementRecord> records;
    if (!ParseCockpitElements(data, size, records)) return false;
    for (const CockpitElementRecord& r : records) {
        const double* f = r.frame;
        const QevDoubleMatrix frame(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]);
        items.push_back(std::make_unique<M3DCockpitRecordItem>(TrianglePlane(frame, r.width, r.height), r.reserved,
                                                               r.elementId));
    }
    item_count = unsigned(items.size());
    return true;
}

// The list keeps ownership, and the pointer is valid only until the next Parse. An index past the
// end asserts and yields null.
M3DCockpitRecordItem* M3DCockpitRecord::GetItem(unsigned index) const {
    ASSERT_AS(index < item_count, "index < item_count");
    return index < item_count ? items[index].get() : nullptr;
}

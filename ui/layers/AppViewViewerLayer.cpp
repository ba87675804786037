/*
 * Shows one database object at a time in a 3D pane, with keys and mouse to turn it, move the
 * camera, change its skin and capture detail switch points. Motion events only record state; each
 * Render first runs Update, which reads the clock, applies the motion, refreshes the drawn
 * components and rewrites the panel text. The object is a real LocationThing whose state reaches a
 * private scene list through an update buffer. The model view is handed a component from that
 * list, so it must be given null before the object is destroyed. Edited switch points go into the
 * shared definitions and are saved by the destructor if the settings ask for it.
 */
#include "ui/layers/AppViewViewerLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/StringDatabase.h"
#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "objects/Ship.h"
#include "objects/ShipDefinition.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Files.h"
#include "render/draw/M3DLinesDX.h"
#include "render/model/M3DModelResource.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DGroup.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/M3DSceneList.h"
#include "render/scene/RenderTypeInfo.h"
#include "ui/core/AppOverlay.h"
#include "ui/views/AppTextViews.h"
#include "ui/views/AppViewModelViewer.h"
#include "world/InitialState.h"
#include "world/LocationThing.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"

namespace {

const bool registered =
    (AppRootView::SetLayerMaker(APPVIEW_VIEWER, []() -> AppViewLayer* { return new AppViewViewerLayer; }), true);

const ColorRGBA kOrange(244, 157, 0, 255);
// The base rate of all motion here: a turn key held for one second turns the object by 100
// degrees. Camera moves use the same factor, scaled to distance.
constexpr double DEGREES_PER_MS = 0.1;
constexpr int VIEWED_REGION = 54;
constexpr double SCREEN_FRACTION_HALF_FOV = 18.0; // the game's 36-degree camera
constexpr int REGION_NAMES_TABLE = 0;
constexpr uint32_t BACKGROUND_DARK_BLUE = 0xFF000033, BACKGROUND_BLACK = 0xFF000000;
// The pane starts where the info column ends and stops where the name panel begins, so the three
// areas do not overlap.
const AppNormalizedRect kSmallViewer(AppViewViewerLayer::INFO_COLUMN_WIDTH, 0, 1.0, AppViewViewerLayer::PANE_BOTTOM);
const AppNormalizedRect kFullScreen(0, 0, 1, 1);

const char* OnOff(bool on) { return on ? "On" : "Off"; }
const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }

// An index outside the table gives an empty string, so the panel line can be formatted without a
// test.
const char* RegionName(int region) {
    if (region < 0 || unsigned(region) >= StringDatabase::stringTableArray[REGION_NAMES_TABLE].tableSize)
        return "";
    return StringDatabase::GetString(REGION_NAMES_TABLE, unsigned(region));
}

const char* ObjectName(int exactType) {
    return ObjectDatabase::HasObjectName(exactType) ? ObjectDatabase::GetObjectName(exactType) : "";
}

} // namespace

// Exact types in the order in which the model keys visit them: modelIndex is a position here,
// exactType the value found there. Keep MODEL_COUNT equal to the number of entries; with a larger
// count the language fills the rest with zeros, which would be visited as type 0.
const int AppViewViewerLayer::VIEWER_MODEL_LIST[MODEL_COUNT] = {
    14,  15,  16,  17,  18,  19,  20,  21,  54,  22,  23,  24,  25,  26,  27,  41,  28,  29,  30,  31,  32, 33,
    56,  57,  34,  37,  38,  35,  36,  39,  53,  49,  40,  59,  60,  61,  62,  63,  64,  42,  43,  44,  45, 46,
    47,  77,  79,  78,  80,  81,  82,  83,  84,  85,  87,  86,  88,  107, 106, 104, 105, 101, 100, 103, 102, 94,
    95,  91,  90,  92,  96,  97,  108, 109, 111, 112, 113, 114, 110, 128, 115, 116, 68,  48,  67,  66,  70, 71,
    72,  73,  121, 65,  125, 126, 127, 74,  58,  1,   2,   3,   4,   5,   6,   7,   9,   10,  13,  129, 130, 131};

AppViewViewerLayer::AppViewViewerLayer()
    : AppViewLayer(APPVIEW_VIEWER, "Viewer", "viewer.cfg", kFullScreen, ColorRGBA(0, 0, 0, 255)) {
    (void)registered;
    ResetMotion();
    const ApplicationSettings& s = TheApplicationSettings();
    if (AppOverlay* overlay = GetScreenManager())
        overlay->SetRenderThresholds(s.GetUpperPolygonThreshold(), s.GetMiddlePolygonThreshold(),
                                     s.GetLowerPolygonThreshold());
    // The order matters: Radius looks up the definition through exactType, and CreateViewedObject
    // places the camera from cameraDistance. For a definition of size 10 the camera starts at -20
    // and moveStep becomes 0.2.
    exactType = VIEWER_MODEL_LIST[0];
    skinIndex = 0;
    cameraYaw = 0;
    screenshotRequested = false;
    cameraDistance = -2.0 * Radius();
    CreateViewedObject(true);
    // The buffers start as empty strings. The panels get these arrays once, and later text reaches
    // them only by UpdatePanelText writing into the same buffers.
    for (char*& line : infoLines) line = new char[LINE_SIZE]();
    for (char*& line : nameLines) line = new char[LINE_SIZE]();
    infoPanel = new AppTextView(AppNormalizedRect(0, 0, INFO_COLUMN_WIDTH, 1.0), infoLines, INFO_LINES, 0, kOrange,
                                PANEL_LINE_HEIGHT);
    namePanel = new AppTextView(AppNormalizedRect(INFO_COLUMN_WIDTH, PANE_BOTTOM, 1.0, 1.0), nameLines, NAME_LINES, 0,
                                kOrange, PANEL_LINE_HEIGHT);
    AddChild(infoPanel);
    AddChild(namePanel);
    // Both loops depend on the codes between their end points being consecutive; a code inserted
    // in a run is taken too and then needs handling in HandleEvent.
    for (int gie = GIE_VIEWER_POSXANGLE; gie <= GIE_VIEWER_TOGGLENEBULACOLOR; ++gie) TakeInput(gie);
    for (int gie = GIE_SLEW_OFF; gie <= GIE_SLEW_NORTHWEST; ++gie) TakeInput(gie);
    for (int gie : {GIE_ESCAPE, GIE_MOUSEXAXIS, GIE_MOUSEYAXIS, GIE_MOUSELEFTCLICK, GIE_MOUSERIGHTCLICK, GIE_SCREENSHOT})
        TakeInput(gie);
    // Must follow CreateViewedObject, because the text is read from modelViewer without a null
    // test.
    UpdatePanelText();
}

AppViewViewerLayer::~AppViewViewerLayer() {
    WriteSwitchPoints();
    // The view keeps a pointer into the object; it goes with the children.
    if (modelViewer)
        modelViewer->SetObject(nullptr, cameraMatrix);
    DestroyViewedObject();
    // In full-screen mode infoPanel has been removed from the children, so DeleteChildren would
    // not reach it. In the small window it is still a child, and deleting it here as well would
    // free it twice.
    if (!smallWindow)
        delete infoPanel;
    DeleteChildren();
    // Freed only after the panels that were given these buffers are gone.
    for (char*& line : infoLines) delete[] line;
    for (char*& line : nameLines) delete[] line;
    // The detail controls are shared by all renderable components, so a forced level left on would
    // carry over to whatever is drawn after the viewer.
    M3DRenderableComponent::DetailControls& controls = M3DRenderableComponent::Controls();
    controls.forceModelLevel = controls.forceTextureLevel = false;
}

// Null when the type has no definition or when its definition is not a physical one; callers have
// to test for it.
const PhysicalDefinition* AppViewViewerLayer::Definition() const {
    return dynamic_cast<const PhysicalDefinition*>(ObjectDatabase::FindObjectDefinition(exactType));
}

// The fallback of 1.0 keeps the camera distance and the move step from becoming zero when there is
// no definition or no size.
double AppViewViewerLayer::Radius() const {
    const PhysicalDefinition* def = Definition();
    return def && def->size > 0 ? def->size : 1.0;
}

void AppViewViewerLayer::ResetMotion() {
    for (Turn& t : turns) t = Turn();
    for (double& a : currentAngles) a = 0;
    rotateX = rotateY = rotateZ = moveZ = Axis();
    for (Slew& s : slew) s = Slew();
    xMoved = yMoved = false;
    dx = dy = 0;
    leftButton = rightButton = false;
}

// A change to cameraMatrix has to be passed on to the view, either here or through SetObject.
void AppViewViewerLayer::CameraChanged() {
    if (modelViewer)
        modelViewer->SetCameraMatrix(cameraMatrix);
}

// A press stores the angle and time it began, and UpdateMotion works out the angle from these.
// Pressing the opposite key restarts from the current angle, so the object does not jump. A
// release clears only its own direction: hold positive, press negative, release positive, and the
// negative turn goes on.
void AppViewViewerLayer::HandleTurnKey(int axis, bool positiveKey, bool down) {
    Turn& t = turns[axis];
    if (down) {
        t.startAngle = currentAngles[axis];
        t.pressTime = now;
        t.positive = positiveKey;
        t.negative = !positiveKey;
    } else if (positiveKey) {
        t.positive = false;
    } else {
        t.negative = false;
    }
}

// Inputs that matter on release as well as on press are handled first, with their own returns:
// turn keys, axes, mouse buttons, slews and nebula rotation. What is left acts on the press alone,
// in the second switch.
void AppViewViewerLayer::HandleEvent(AppEvent* event) {
    if (!event->IsGenericInput())
        return;
    const bool down = event->IsPress();
    M3DRenderableComponent::DetailControls& controls = M3DRenderableComponent::Controls();
    const int gie = event->type;
    switch (gie) {
    case GIE_ESCAPE: Quit(); return;
    case GIE_VIEWER_POSXANGLE: HandleTurnKey(AXIS_X, true, down); return;
    case GIE_VIEWER_NEGXANGLE: HandleTurnKey(AXIS_X, false, down); return;
    case GIE_VIEWER_POSYANGLE: HandleTurnKey(AXIS_Y, true, down); return;
    case GIE_VIEWER_NEGYANGLE: HandleTurnKey(AXIS_Y, false, down); return;
    case GIE_VIEWER_POSZANGLE: HandleTurnKey(AXIS_Z, true, down); return;
    case GIE_VIEWER_NEGZANGLE: HandleTurnKey(AXIS_Z, false, down); return;
    case GIE_MOUSEXAXIS:
    case GIE_MOUSEYAXIS:
    case GIE_VIEWER_ROTATEX:
    case GIE_VIEWER_ROTATEY:
    case GIE_VIEWER_ROTATEZ:
    case GIE_VIEWER_MOVEZ: HandleMotionInput(event); return;
    case GIE_MOUSELEFTCLICK: leftButton = down; return;
    case GIE_MOUSERIGHTCLICK: rightButton = down; return;
    default: break;
    }
    if (gie >= GIE_SLEW_OFF && gie <= GIE_SLEW_NORTHWEST) {
        HandleMotionInput(event);
        return;
    }
    if (gie == GIE_VIEWER_ROTATE_NEBULA_LEFT || gie == GIE_VIEWER_ROTATE_NEBULA_RIGHT) {
        // The nebula turns for as long as the key is held; releasing either key stops it.
        if (!down)
            modelViewer->StopNebula();
        else if (gie == GIE_VIEWER_ROTATE_NEBULA_LEFT)
            modelViewer->RotateNebulaLeft();
        else
            modelViewer->RotateNebulaRight();
        return;
    }
    // The offset from the first code of the run is the index of the switch point, so
    // GIE_VIEWER_SETMDBENTRY2 sets entry 2. The codes must stay consecutive.
    if (gie >= GIE_VIEWER_SETMDBENTRY0 && gie <= GIE_VIEWER_SETMDBENTRY4) {
        if (down)
            SetModelSwitchPoint(gie - GIE_VIEWER_SETMDBENTRY0);
        return;
    }
    if (gie >= GIE_VIEWER_SETTDBENTRY0 && gie <= GIE_VIEWER_SETTDBENTRY2) {
        if (down)
            SetTextureSwitchPoint(gie - GIE_VIEWER_SETTDBENTRY0);
        return;
    }
    // Tested before the press check, so an unknown code is traced on its release too.
    const bool known = (gie >= GIE_VIEWER_CAMERALIGHT && gie <= GIE_VIEWER_TOGGLENEBULACOLOR) || gie == GIE_SCREENSHOT;
    if (!known) {
        Trace(TRACE_ALWAYS, "Combat: unknown GIE recieved\n");
        return;
    }
    if (!down)
        return;
    switch (gie) {
    case GIE_VIEWER_SKINMODETOGGLE: skinMode = !skinMode; break;
    // The same two keys step through models or through the skins of the current model, depending
    // on skinMode.
    case GIE_VIEWER_NEXTMODEL: skinMode ? NextSkin(true) : NextModel(true); break;
    case GIE_VIEWER_PREVIOUSMODEL: skinMode ? NextSkin(false) : NextModel(false); break;
    case GIE_VIEWER_RESIZEWINDOW: ToggleWindowSize(); break;
    case GIE_VIEWER_TOGGLENEBULACOLOR: darkBlueBackground = !darkBlueBackground; break;
    case GIE_VIEWER_SECONDARYLIGHT: modelViewer->ToggleSecondaryLight(); break;
    case GIE_VIEWER_CAMERALIGHT: modelViewer->ToggleCameraLight(); break;
    // The flags are flipped separately, not set, so they stay equal only as long as they were
    // equal before.
    case GIE_VIEWER_OVERRIDESWITCH:
        controls.forceTextureLevel = !controls.forceTextureLevel;
        controls.forceModelLevel = !controls.forceModelLevel;
        break;
    // The "previous" keys raise the level number up to its maximum and the "next" keys lower it to
    // 0. The forced level can be changed while the override is off, and takes effect once it is
    // on.
    case GIE_VIEWER_PREVIOUSMODELLEVEL:
        if (controls.forcedModelLevel < MAX_MODEL_LEVEL)
            ++controls.forcedModelLevel;
        break;
    case GIE_VIEWER_NEXTMODELLEVEL:
        if (controls.forcedModelLevel > 0)
            --controls.forcedModelLevel;
        break;
    case GIE_VIEWER_PREVIOUSTEXTURELEVEL:
        if (controls.forcedTextureLevel < MAX_TEXTURE_LEVEL)
            ++controls.forcedTextureLevel;
        break;
    case GIE_VIEWER_NEXTTEXTURELEVEL:
        if (controls.forcedTextureLevel > 0)
            --controls.forcedTextureLevel;
        break;
    // Only noted here; Render takes the picture once the frame has been drawn.
    case GIE_SCREENSHOT: screenshotRequested = true; break;
    case GIE_VIEWER_REGION_NEXT: modelViewer->NextRegion(); break;
    case GIE_VIEWER_REGION_PREVIOUS: modelViewer->PreviousRegion(); break;
    case GIE_VIEWER_HIDE_OBJECT: modelViewer->ToggleObjectHidden(); break;
    case GIE_VIEWER_HIDE_NEBULA: modelViewer->ToggleNebulaDrawn(); break;
    case GIE_VIEWER_TOGGLE_NEBULA_LIGHTS: modelViewer->ToggleNebulaLights(); break;
    // The flag is read only while an object is being built, so the object has to be made again.
    // That also puts the camera back at its starting place, while the object's angles are kept.
    case GIE_VIEWER_DONTDRAWCHILDREN:
        dontDrawChildren = !dontDrawChildren;
        CreateViewedObject(false);
        break;
    case GIE_VIEWER_TOGGLEDRAWMODE: modelViewer->ToggleDrawMode(); break;
    default: break;
    }
}

// Records what the input asks for and moves nothing; UpdateMotion applies it on the next frame.
// The time stored is that of the last Update, not of the event itself.
void AppViewViewerLayer::HandleMotionInput(AppEvent* event) {
    const int gie = event->type;
    auto axisInput = [&](Axis& a) {
        const double v = event->data.value.asDouble;
        // A value inside the dead zone resets the whole axis, so a stick that is let go stops the
        // motion instead of leaving a slow drift.
        if (std::fabs(v) < AXIS_DEAD_ZONE) {
            a = Axis();
        } else {
            a.active = true;
            a.value = v;
            a.lastTime = now;
        }
    };
    auto on = [&](int direction) {
        slew[direction].on = true;
        slew[direction].lastTime = now;
    };
    if (gie == GIE_VIEWER_ROTATEX) return axisInput(rotateX);
    if (gie == GIE_VIEWER_ROTATEY) return axisInput(rotateY);
    if (gie == GIE_VIEWER_ROTATEZ) return axisInput(rotateZ);
    if (gie == GIE_VIEWER_MOVEZ) return axisInput(moveZ);
    if (gie == GIE_MOUSEXAXIS) {
        xMoved = true;
        // The sign is reversed once, here and for dy below, so that turning and strafing in
        // UpdateMotion both use the reversed value.
        dx = -event->data.value.asInt;
        return;
    }
    if (gie == GIE_MOUSEYAXIS) {
        yMoved = true;
        dy = -event->data.value.asInt;
        return;
    }
    if (gie == GIE_SLEW_NORTH) return on(NORTH);
    // The codes below name a complete direction, so the earlier ones are switched off first. A
    // diagonal then turns on two, and GIE_SLEW_OFF leaves none.
    for (Slew& s : slew) s.on = false;
    switch (gie) {
    case GIE_SLEW_NORTHEAST: on(NORTH), on(EAST); break;
    case GIE_SLEW_EAST: on(EAST); break;
    case GIE_SLEW_SOUTHEAST: on(SOUTH), on(EAST); break;
    case GIE_SLEW_SOUTH: on(SOUTH); break;
    case GIE_SLEW_SOUTHWEST: on(SOUTH), on(WEST); break;
    case GIE_SLEW_WEST: on(WEST); break;
    case GIE_SLEW_NORTHWEST: on(NORTH), on(WEST); break;
    default: break; // GIE_SLEW_OFF
    }
}

// Applies the recorded input for the time that has passed. Turn keys change the object's angles,
// while axes, slews and the mouse change the camera matrix; only the latter needs CameraChanged at
// the end.
void AppViewViewerLayer::UpdateMotion() {
    for (int axis = 0; axis < 3; ++axis) {
        const Turn& t = turns[axis];
        if (t.positive || t.negative) {
            const double sense = t.positive ? 1.0 : -1.0;
            // Computed from the start of the press, so no rounding builds up over frames. From 350
            // degrees, 300 ms of positive turn give 380, wrapped to 20. fmod keeps the sign, so
            // from 10 degrees a negative turn of the same length gives -20.
            currentAngles[axis] = std::fmod(t.startAngle + double(now - t.pressTime) * DEGREES_PER_MS * sense, 360.0);
        }
    }
    bool moved = false;
    // Returns the milliseconds since the axis was last applied and restarts its clock, so it must
    // be called just once per axis and frame; a second call would return 0.
    auto elapsed = [&](Axis& a) {
        const double ms = double(now - a.lastTime);
        a.lastTime = now;
        moved = true;
        return ms;
    };
    if (rotateZ.active)
        cameraMatrix.RotateAboutZAxis(elapsed(rotateZ) * DEGREES_PER_MS * rotateZ.value);
    if (moveZ.active) {
        // Scaling by moveStep makes the speed follow the object's size. For a radius of 10, 100 ms
        // at full deflection move the camera 100 * 0.1 * 0.2 = 2 units along its own Z axis.
        const double d = elapsed(moveZ) * DEGREES_PER_MS * moveZ.value * moveStep;
        cameraMatrix.Translation() += cameraMatrix.ZAxis() * d;
    }
    // The input axes are crossed with the camera's: the Y input turns about X, and the X input
    // about Y. Both run at half the rate of the Z rotation.
    if (rotateY.active)
        cameraMatrix.RotateAboutXAxis(elapsed(rotateY) * DEGREES_PER_MS * rotateY.value * 0.5);
    if (rotateX.active)
        cameraMatrix.RotateAboutYAxis(elapsed(rotateX) * DEGREES_PER_MS * rotateX.value * 0.5);
    for (int direction = 0; direction < 4; ++direction) {
        Slew& s = slew[direction];
        if (!s.on)
            continue;
        // A quarter of the rate of the Z move: for a radius of 10, 100 ms give 0.5 units.
        const double d = double(now - s.lastTime) * DEGREES_PER_MS * moveStep * 0.25;
        s.lastTime = now;
        moved = true;
        // The signs match the mouse strafe below: east moves the same way as a positive mouse X
        // motion and south as a positive Y motion, both of which were negated on arrival.
        switch (direction) {
        case EAST: cameraMatrix.Translation() += cameraMatrix.XAxis() * -d; break;
        case WEST: cameraMatrix.Translation() += cameraMatrix.XAxis() * d; break;
        case NORTH: cameraMatrix.Translation() += cameraMatrix.YAxis() * d; break;
        default: cameraMatrix.Translation() += cameraMatrix.YAxis() * -d; break;
        }
    }
    const ApplicationSettings& s = TheApplicationSettings();
    // With no button held the mouse turns the camera. The sensitivities are percentages: at 100, a
    // motion of 20 turns it by 20 * 0.1 * 0.5 = 1 degree.
    if (!leftButton && !rightButton) {
        if (xMoved)
            cameraMatrix.RotateAboutYAxis(dx * DEGREES_PER_MS * 0.5 * s.GetMouseXHeadSensitivity() / 100.0);
        if (yMoved)
            cameraMatrix.RotateAboutXAxis(dy * DEGREES_PER_MS * 0.5 * s.GetMouseYHeadSensitivity() / 100.0);
        moved = moved || xMoved || yMoved;
    }
    // With the left button held the mouse shifts the camera sideways and up or down. This does not
    // scale with moveStep: at a sensitivity of 100, a motion of 10 is 6 units for a small object
    // and a large one alike.
    if (leftButton) {
        if (yMoved)
            cameraMatrix.Translation() +=
                cameraMatrix.YAxis() * (dy * DEGREES_PER_MS * s.GetMouseYStrafeSensitivity() * 6 / 100.0);
        if (xMoved)
            cameraMatrix.Translation() +=
                cameraMatrix.XAxis() * (dx * DEGREES_PER_MS * s.GetMouseXStrafeSensitivity() * 6 / 100.0);
        moved = moved || xMoved || yMoved;
    }
    // Cleared even if neither branch used the motion, as with the right button alone; otherwise it
    // would be applied when the button is let go.
    xMoved = yMoved = false;
    if (moved)
        CameraChanged();
}

// Carries the object's state over to the drawing side: the thing writes an update into a buffer,
// the terminator is added, and the scene list reads it back to build or refresh its nodes. The
// root component is looked up afresh each time, since an update may have changed the nodes.
bool AppViewViewerLayer::RefreshComponents() {
    if (!thing || !shipNode)
        return false;
    DataBuffer buffer;
    thing->WriteUpdate(&buffer);
    const uint32_t end[2] = {0, 0}; // the null object that ends a region
    buffer.WriteData(end, sizeof end);
    buffer.BeginRead();
    // Clearing the pointer keeps the view from being handed a component from an earlier update.
    if (!shipNode->ProcessBuffer(&buffer, thing->GetId()) || shipNode->GetChildCount() == 0) {
        rootComponent = nullptr;
        return false;
    }
    auto* ship = static_cast<M3DShip*>(shipNode->GetChild(0));
    rootComponent = ship->GetChildCount() ? dynamic_cast<M3DRenderableComponent*>(ship->GetChild(0)) : nullptr;
    return rootComponent != nullptr;
}

// Position and angles are set as absolute values each frame, so nothing accumulates in the object.
// Keeping it at the origin is also what GetScreenFraction relies on. SetObject comes last, to pass
// on the component just refreshed.
void AppViewViewerLayer::UpdateObject() {
    if (!thing)
        return;
    thing->ResetToPosition(Vector3d<double>(0, 0, 0));
    thing->SetOrientation(currentAngles[AXIS_X], currentAngles[AXIS_Y], currentAngles[AXIS_Z]);
    RefreshComponents();
    if (modelViewer)
        modelViewer->SetObject(rootComponent, cameraMatrix);
}

// The component pointer leads into the scene list, so it is cleared before the list is released.
// Callers detach the view first.
void AppViewViewerLayer::DestroyViewedObject() {
    rootComponent = nullptr;
    shipNode.reset();
    thing.reset();
}

// Rebuilds the object from exactType, skinIndex and dontDrawChildren, and resets the camera from
// cameraDistance and cameraYaw; callers set these beforehand. If the type cannot be built the
// reason is traced and the view gets a null component.
void AppViewViewerLayer::CreateViewedObject(bool first) {
    if (modelViewer)
        modelViewer->SetObject(nullptr, cameraMatrix);
    DestroyViewedObject();
    const PhysicalDefinition* def = Definition();
    moveStep = Radius() / 50.0;
    cameraMatrix.SetTranslationMatrix(Vector3d<double>(0, 0, cameraDistance));
    cameraMatrix.RotateAboutYAxis(cameraYaw);
    // A missile rack is listed under the component class but is made only
    // by its fighter; its class would end the program on this definition.
    const bool buildable = def && (def->objectClass != SHIP_COMPONENT_CLASS ||
                                   dynamic_cast<const ShipComponentDefinition*>(def) != nullptr);
    // Without a loaded database (a start that failed, a test of other
    // layers) there is nothing to build.
    const bool loaded = def && ObjectDatabase::HasClassFor(exactType) &&
                        ObjectDatabase::FindDefinitionById(def->definitionId) == def;
    if (def && !loaded) {
        Trace(TRACE_ALWAYS, "VIEWER: the object database is not loaded\n");
    } else if (def && !buildable)
        Trace(TRACE_ALWAYS, "VIEWER: type %d is made only as a part of another object\n", exactType);
    if (loaded && buildable) {
        // The initial state belongs to this block and is freed at its end; the object made from it
        // belongs to `thing`.
        std::unique_ptr<InitialState> state(ObjectDatabase::CreateInitialState(exactType));
        auto* physical = dynamic_cast<PhysicalInitialState*>(state.get());
        ASSERT_AS(physical, "dynamic_cast<PhysicalInitialState*>(state)");
        physical->scale = 1.0;
        physical->spaceRegionId = VIEWED_REGION;
        physical->exactType = exactType;
        physical->physicalTag = uint32_t(skinIndex); // the sub-type: which skin the renderer shows
        physical->objectId = ObjId(1);
        // Nothing the viewer makes may enter a universe: it is the layer's alone.
        physical->addToUniverse = 0;
        physical->transform.SetIdentity();
        physical->transform.RotateAboutYAxis(180.0);
        physical->physicalFlag = dontDrawChildren ? 1 : 0;
        // Only pilot 1 gets a controller; the viewed ship needs none.
        if (auto* ship = dynamic_cast<ShipInitialState*>(physical))
            ship->pilot = 2;
        ObjectArray::SetBaseComponentId(physical->objectId);
        AbstractThing* made = ObjectDatabase::CreateClassInstance(def->objectClass, physical);
        auto* located = dynamic_cast<LocationThing*>(made);
        ASSERT_AS(located, "dynamic_cast<LocationThing*>(abstractThing)");
        thing.reset(located);
        shipNode = std::make_unique<M3DSceneList>();
        RefreshComponents();
    } else if (!def) {
        Trace(TRACE_ALWAYS, "VIEWER: type %d has no physical definition\n", exactType);
    }
    // The view is made even if no object could be built, because key handling and the panel text
    // use modelViewer without a null test.
    if (first) {
        modelViewer = new AppViewModelViewer(kSmallViewer, rootComponent, cameraMatrix);
        AddChild(modelViewer);
    } else {
        modelViewer->SetObject(rootComponent, cameraMatrix);
    }
}

void AppViewViewerLayer::NextModel(bool forward) {
    DebugTrace("Model Switch\n");
    // Going back adds MODEL_COUNT - 1 instead of subtracting 1, so the remainder is never taken of
    // a negative number: from index 0 it gives the last entry.
    modelIndex = forward ? (modelIndex + 1) % MODEL_COUNT : (modelIndex + MODEL_COUNT - 1) % MODEL_COUNT;
    exactType = VIEWER_MODEL_LIST[modelIndex];
    skinIndex = 0;
    cameraYaw = 0;
    cameraDistance = -2.0 * Radius();
    for (double& a : currentAngles) a = 0;
    // The start angles are cleared too, or a turn key still held would bring the old angle back at
    // the next Update.
    for (Turn& t : turns) t.startAngle = 0;
    CreateViewedObject(false);
}

// Unlike NextModel this keeps the object's angles, so skins can be compared from the same side. It
// needs a physical definition for the current type.
void AppViewViewerLayer::NextSkin(bool forward) {
    exactType = VIEWER_MODEL_LIST[modelIndex];
    const PhysicalDefinition* def = Definition();
    ASSERT_AS(def, "dynamic_cast<const PhysicalDefinition*>(def)");
    // A type without sub-types counts as having one skin, so both directions stay at 0. With three
    // skins, forward from 2 gives 0 and back from 0 gives 2.
    const int count = def->numSubTypes > 0 ? def->numSubTypes : 1;
    if (forward) {
        skinIndex = skinIndex + 1 >= count ? 0 : skinIndex + 1;
    } else {
        --skinIndex;
        if (skinIndex < 0)
            skinIndex = count - 1;
        else if (skinIndex >= count)
            skinIndex = 0;
    }
    cameraDistance = -2.0 * Radius();
    cameraYaw = 0;
    CreateViewedObject(false);
}

void AppViewViewerLayer::ToggleWindowSize() {
    smallWindow = !smallWindow;
    modelViewer->SetRect(smallWindow ? kSmallViewer : kFullScreen);
    modelViewer->UpdateCamera();
    // A removed panel is not deleted; the layer keeps the pointer to add it again, and its lines
    // go on being updated meanwhile.
    if (smallWindow)
        AddChild(infoPanel);
    else
        RemoveChild(infoPanel);
}

// The object's size relative to the view at its present distance; this is the value captured as a
// switch point.
double AppViewViewerLayer::GetScreenFraction() const {
    // The depth of the world origin (where the object stands) seen from the
    // camera matrix: the rows are the camera's axes in the world.
    const Vector3d<double>& at = cameraMatrix.Translation();
    const Vector3d<double>& forward = cameraMatrix.ZAxis();
    const double z = -(at.x * forward.x + at.y * forward.y + at.z * forward.z);
    const double tan18 = std::tan(SCREEN_FRACTION_HALF_FOV * 3.14159265358979323846 / 180.0);
    // With the camera level with the object there is no depth to divide by, so 0 is returned.
    if (z == 0)
        return 0;
    // For radius 10 at the starting distance, z is 20 and the result is 10 / (2 * 0.325 * 20),
    // about 0.77. It is the same at the start for every size, as the distance is twice the radius.
    // The absolute value makes an object behind the camera count like one in front.
    return std::fabs(Radius() / (2.0 * tan18 * z));
}

// Stores the present screen fraction as the model threshold between levels i and i + 1, and only
// while the model level is forced. The definition is edited in place through the const_cast, so
// the change holds for the type and not just for the object on view.
void AppViewViewerLayer::SetModelSwitchPoint(int i) {
    if (!M3DRenderableComponent::Controls().forceModelLevel)
        return;
    if (i < 0 || i >= PhysicalDefinition::MODEL_SWITCH_POINTS) {
        Trace(TRACE_ALWAYS, "VIEWER: Bad index %d\n", i);
        return;
    }
    auto* def = const_cast<PhysicalDefinition*>(Definition());
    if (!def)
        return;
    const float value = float(GetScreenFraction());
    def->modelSwitchPoints[i] = value;
    ForgetRenderTypes();
    Trace(TRACE_ALWAYS, "VIEWER: Model Level Switch from %d to %d set to %f\n", i, i + 1, double(value));
}

// Works like SetModelSwitchPoint but on the texture thresholds, and depends on the texture
// override instead of the model one.
void AppViewViewerLayer::SetTextureSwitchPoint(int i) {
    if (!M3DRenderableComponent::Controls().forceTextureLevel)
        return;
    if (i < 0 || i >= PhysicalDefinition::TEXTURE_SWITCH_POINTS) {
        Trace(TRACE_ALWAYS, "VIEWER: Bad index %d\n", i);
        return;
    }
    auto* def = const_cast<PhysicalDefinition*>(Definition());
    if (!def)
        return;
    const float value = float(GetScreenFraction());
    def->textureSwitchPoints[i] = value;
    ForgetRenderTypes();
    Trace(TRACE_ALWAYS, "VIEWER: Texture Level Switch from %d to %d set to %f\n", i, i + 1, double(value));
    M3DRenderableComponent::Controls().switchPointsEdited = true;
}

// Types without a physical definition are skipped, so there may be fewer records than exact types;
// each record therefore carries its own definition id.
std::vector<SwitchPointsFile::Record> AppViewViewerLayer::CollectSwitchPoints() {
    std::vector<SwitchPointsFile::Record> records;
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type) {
        const auto* def = dynamic_cast<const PhysicalDefinition*>(ObjectDatabase::FindObjectDefinition(type));
        if (!def)
            continue;
        SwitchPointsFile::Record r;
        r.definitionId = def->definitionId;
        std::copy(std::begin(def->modelSwitchPoints), std::end(def->modelSwitchPoints), r.model);
        std::copy(std::begin(def->textureSwitchPoints), std::end(def->textureSwitchPoints), r.texture);
        r.name = ObjectName(type);
        records.push_back(std::move(r));
    }
    return records;
}

void AppViewViewerLayer::WriteSwitchPoints() const {
    if (!TheApplicationSettings().GetWriteSwitchPoints())
        return;
    // Without the loaded definitions the file would be the built-in values,
    // over whatever a modder had captured before.
    const PhysicalDefinition* def = Definition();
    if (!def || ObjectDatabase::FindDefinitionById(def->definitionId) != def)
        return;
    // The file is written whole, with the points of every type collected and not just the edited
    // ones.
    const std::vector<uint8_t> bytes = SwitchPointsFile::Write(NUMBER_OF_EXACT_TYPES, CollectSwitchPoints());
    const std::string path = plat::JoinPath(ObjectDatabase::GetDatabaseFiles().dataPath, SwitchPointsFile::FILE_NAME);
    // A failure is only traced: this runs from the destructor, where there is no caller to tell.
    if (!plat::WriteWholeFile(path, bytes.data(), bytes.size()))
        Trace(TRACE_ALWAYS, "Problem writing LOD file (probably RO)\n");
}

// Rewrites all the text from the current state, so no handler has to update the panels itself.
// Line numbers are fixed: 0 to 22 in infoLines, which must stay below INFO_LINES, and 0 and 1 in
// nameLines.
void AppViewViewerLayer::UpdatePanelText() {
    const M3DRenderableComponent::DetailControls& controls = M3DRenderableComponent::Controls();
    const PhysicalDefinition* def = Definition();
    // snprintf cuts a text that is too long and still ends it with a zero, so a long name cannot
    // run past LINE_SIZE.
    auto line = [&](int i, const char* format, auto... args) { std::snprintf(infoLines[i], LINE_SIZE, format, args...); };
    line(0, "%s %s", "Model Override:", OnOff(controls.forceModelLevel));
    line(1, "%s %s", "Texture Override:", OnOff(controls.forceTextureLevel));
    line(2, "%s", "Current Model Levels:");
    static const char* const modelLabels[5] = {"    U->S:", "    S->H:", "    H->M:", "    M->L:", "    L->X:"};
    for (int i = 0; i < 5; ++i) line(3 + i, "%s %0.3f", modelLabels[i], def ? double(def->modelSwitchPoints[i]) : 0.0);
    line(8, "%s", "Current Tex Levels:");
    static const char* const textureLabels[3] = {"    U->H:", "    H->M:", "    M->L:"};
    for (int i = 0; i < 3; ++i)
        line(9 + i, "%s %0.3f", textureLabels[i], def ? double(def->textureSwitchPoints[i]) : 0.0);
    line(12, "%s %s", "Skin Mode:", OnOff(skinMode));
    line(13, "%s %1.4f", "Current Perc:", GetScreenFraction());
    line(14, "%s %s", "Camera Light:", OnOff(modelViewer->IsCameraLightOn()));
    line(15, "%s %s", "Secondary Light:", OnOff(modelViewer->IsSecondaryLightOn()));
    line(16, "%s %s", "Nebula Light:", OnOff(modelViewer->AreNebulaLightsOn()));
    line(17, "%s %s", "Object Hidden:", YesNo(modelViewer->IsObjectHidden()));
    line(18, "%s %s", "Nebula Drawn:", YesNo(modelViewer->IsNebulaDrawn()));
    // A forced level wins, then the level the component reports, then 0 when nothing is drawn.
    const int modelLevel =
        controls.forceModelLevel ? controls.forcedModelLevel : rootComponent ? int(rootComponent->GetModelLevel()) : 0;
    // What the ".dm" file gives for the level shown; nothing is read for it.
    M3DModelResource* store = ModelResource();
    // The level is raised to at least 0 before the cast, since -1 would turn into a huge unsigned
    // level. Without a store, or for a type out of range, the count shows as 0.
    const uint32_t vertices =
        store && exactType >= 0 && exactType < NUMBER_OF_EXACT_TYPES
            ? store->GetVertexCount(exactType, uint32_t(std::max(modelLevel, 0)), 0)
            : 0;
    line(19, "%s %u", "Vertex Count:", vertices);
    const int textureLevel = controls.forceTextureLevel ? controls.forcedTextureLevel
                             : rootComponent            ? int(rootComponent->GetTextureLevel())
                                                        : 0;
    line(20, "%s %d", "Model Level:", modelLevel);
    line(21, "%s %d", "Texture Level:", textureLevel);
    line(22, "%s %s", "Nebula:", RegionName(modelViewer->GetRegion()));
    std::snprintf(nameLines[0], LINE_SIZE, "%s %s", "Model:", ObjectName(exactType));
    // A sub-type without a name (a type without its table) shows its number.
    if (const char* skin = ObjectDatabase::FindObjectSubTypeName(exactType, skinIndex))
        std::snprintf(nameLines[1], LINE_SIZE, "%s %s", "Skin:", skin);
    else
        std::snprintf(nameLines[1], LINE_SIZE, "%s %d", "Skin:", skinIndex);
}

// The order matters: the motion is measured against the new time, the object takes the angles that
// result, and the text comes last so that it shows the levels and distance of this frame.
void AppViewViewerLayer::Update() {
    now = plat::TimeGetTime();
    UpdateMotion();
    UpdateObject();
    UpdatePanelText();
}

// Update runs before the base class draws, so input already handled shows in the same frame.
void AppViewViewerLayer::Render() {
    Update();
    AppViewLayer::Render();
    if (screenshotRequested) {
        if (HasProjector2D())
            TheProjector2D()->SaveScreenShot();
        // Cleared even without a 2D projector, so that a request does not wait and fire later.
        screenshotRequested = false;
    }
}

// Fills the layer's rectangle behind the panels and the pane. Both colours are fully opaque, so
// nothing below the viewer shows through.
void AppViewViewerLayer::Draw() {
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
    float x1, y1, x2, y2;
    rect.GetScreenRect(&x1, &y1, &x2, &y2);
    M3DLinesDX::FillRoundRectColor(x1, y1, x2, y2, 10.0f, darkBlueBackground ? BACKGROUND_DARK_BLUE : BACKGROUND_BLACK);
}

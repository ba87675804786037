#pragma once
// The base of every screen mode the root view stacks. A layer is a view
// group with an id, a background colour, its own input bindings read from
// a binding file when it is built, and the generic input events it claims
// for itself, for the simulation or for both; the root view merges the
// claims of all layers into the one table the input thread uses. Layers
// never add or remove themselves: they ask the root view.
#include <cstdint>
#include <string>

#include "foundation/input/InputBindingTable.h"
#include "render/scene/Color.h"
#include "ui/core/AppRootView.h"
#include "ui/core/AppView.h"

class AppOverlay;

// A device code's entry in a layer: bound by the layer's file, active once
// the layer claimed the event it fires.
struct AppDeviceEntry {
    uint8_t active;
    uint8_t bound;
    int32_t gie;
};

class AppViewLayer : public AppViewGroup {
public:
    // Reads `bindingsFile` (from the working directory) into the layer's tables.
    AppViewLayer(AppViewEnum ave, const char* className, const char* bindingsFile, const AppNormalizedRect& rect,
                 const ColorRGBA& colour);

    void Render() override;
    void Draw() override;

    AppViewEnum GetLayerEnum() const { return layerEnum; }
    const char* GetClassName() const { return className; }
    const InputBindingTable::Generic* GetGenericTable() const { return generic; }
    const AppDeviceEntry* GetKeyTable() const { return key; }
    const AppDeviceEntry* GetMouseTable() const { return mouse; }
    const AppDeviceEntry* GetJoystickTable() const { return joystick; }

    // Adds a file's bindings to the layer's. A line that would bind a code
    // the layer already uses, or a third code to one event, is traced and
    // left out: the bindings read before it hold. False when the file
    // cannot be read.
    bool LoadBindings(const std::string& fileName);
    bool BindKey(int gie, int kie);
    bool BindMouse(int gie, int mie);
    bool BindMouseAxis(int gie, int mie, bool reversed);
    bool BindJoy(int gie, int jie);
    bool BindJoyAxis(int gie, int jie, bool reversed, bool filtered);

    // Claims, made by the concrete layer once its bindings are read.
    void TakeInput(int gie);
    void TakeInputForSim(int gie);
    void TakeInputForBoth(int gie);

    void RequestPushLayer(AppViewEnum ave);
    void RequestPopLayer(AppViewEnum ave);
    void RequestPopLayerIfTop(AppViewEnum ave);
    bool IsLayerPresent(AppViewEnum ave) const;
    bool IsAbove(AppViewEnum other) const;
    bool IsBelow(AppViewEnum other) const;

    // Ends the program after the current frame.
    void Quit();
    void SetCursorVisible(bool visible);
    bool IsCursorVisible() const { return cursorVisible; }
    AppOverlay* GetScreenManager() const;

private:
    bool Bind(int gie, InputDescriptor desc, bool axis, bool reversed, bool filtered);
    void Claim(int gie, bool toApp, bool toSim);
    AppRootView* Root() const;

    AppViewEnum layerEnum;
    const char* className;
    ColorRGBA colour;
    bool cursorVisible = false;
    InputBindingTable::Generic generic[GIE_MAX];
    AppDeviceEntry key[KIE_MAX];
    AppDeviceEntry mouse[MIE_MAX];
    AppDeviceEntry joystick[JIE_MAX];
};

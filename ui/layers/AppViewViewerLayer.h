#pragma once
// The model viewer (layer 12, the start layer of Viewer mode): one object at
// a time, built from its definition exactly as the game builds it but never
// entered into a universe, shown in the model viewer pane. The modder steps
// through the viewer's list of types and each type's skins, turns the
// object, flies the camera with keys, axes and the mouse, forces model and
// texture levels and captures the object's screen size as a switch point;
// the switch points go to "SwitchPoints.lod" when the viewer ends.
#include <memory>
#include <string>

#include "foundation/QevDoubleMatrix.h"
#include "ui/core/AppViewLayer.h"
#include "world/SwitchPointsFile.h"

class AppTextView;
class AppViewModelViewer;
class LocationThing;
class M3DRenderableComponent;
class M3DSceneList;
class PhysicalDefinition;

class AppViewViewerLayer : public AppViewLayer {
public:
    static constexpr int MODEL_COUNT = 110;
    static const int VIEWER_MODEL_LIST[MODEL_COUNT];
    static constexpr int INFO_LINES = 23, NAME_LINES = 2, LINE_SIZE = 60;
    // The info column on the left, the model pane right of it over the name
    // panel (normalised): wide enough for the column's longest line at
    // 640x480 and every larger screen down to a 5:4 one.
    static constexpr double INFO_COLUMN_WIDTH = 0.3, PANE_BOTTOM = 0.8;
    static constexpr double PANEL_LINE_HEIGHT = 0.03;
    static constexpr double AXIS_DEAD_ZONE = 0.15;
    static constexpr int MAX_MODEL_LEVEL = 4, MAX_TEXTURE_LEVEL = 3;

    AppViewViewerLayer();
    ~AppViewViewerLayer() override;

    void HandleEvent(AppEvent* event) override;
    void Render() override;
    void Draw() override;
    // A frame's work before drawing: the clock, the motion, the object, the panels.
    void Update();

    void NextModel(bool forward);
    void NextSkin(bool forward);
    void ToggleWindowSize();
    void SetModelSwitchPoint(int i);
    void SetTextureSwitchPoint(int i);
    // The object's share of the screen's height at the camera's distance.
    double GetScreenFraction() const;
    // Writes every physical definition's switch points (WriteSwitchPoints on).
    void WriteSwitchPoints() const;
    // The records the file holds for the loaded definitions.
    static std::vector<SwitchPointsFile::Record> CollectSwitchPoints();

    int GetModelIndex() const { return modelIndex; }
    int GetExactType() const { return exactType; }
    int GetSkinIndex() const { return skinIndex; }
    bool IsSkinMode() const { return skinMode; }
    bool IsSmallWindow() const { return smallWindow; }
    bool IsDarkBlueBackground() const { return darkBlueBackground; }
    const double* GetCurrentAngles() const { return currentAngles; }
    const QevDoubleMatrix& GetCameraMatrix() const { return cameraMatrix; }
    AppViewModelViewer* GetModelViewer() const { return modelViewer; }
    M3DRenderableComponent* GetRootComponent() const { return rootComponent; }
    LocationThing* GetThing() const { return thing.get(); }
    const char* GetInfoLine(int i) const { return infoLines[i]; }
    const char* GetNameLine(int i) const { return nameLines[i]; }
    AppTextView* GetInfoPanel() const { return infoPanel; }
    AppTextView* GetNamePanel() const { return namePanel; }

private:
    enum { AXIS_X, AXIS_Y, AXIS_Z };
    struct Turn {
        bool positive = false, negative = false;
        uint32_t pressTime = 0;
        double startAngle = 0;
    };
    struct Axis {
        bool active = false;
        double value = 0;
        uint32_t lastTime = 0;
    };
    struct Slew {
        bool on = false;
        uint32_t lastTime = 0;
    };
    enum { NORTH, SOUTH, EAST, WEST };

    void ResetMotion();
    void HandleMotionInput(AppEvent* event);
    void HandleTurnKey(int axis, bool positiveKey, bool down);
    void UpdateMotion();
    void UpdateObject();
    void UpdatePanelText();
    void CreateViewedObject(bool first);
    void DestroyViewedObject();
    // Writes the thing's frame records into the scene list (one ship).
    bool RefreshComponents();
    const PhysicalDefinition* Definition() const;
    double Radius() const;
    void CameraChanged();

    AppViewModelViewer* modelViewer = nullptr;
    std::unique_ptr<LocationThing> thing;
    std::unique_ptr<M3DSceneList> shipNode;
    M3DRenderableComponent* rootComponent = nullptr;
    int modelIndex = 0;
    int exactType = 0;
    int skinIndex = 0;
    double cameraDistance = -2.0;
    double cameraYaw = 0;
    bool skinMode = false;
    bool smallWindow = true;
    QevDoubleMatrix cameraMatrix;
    AppTextView* infoPanel = nullptr;
    AppTextView* namePanel = nullptr;
    char* infoLines[INFO_LINES] = {};
    char* nameLines[NAME_LINES] = {};
    Turn turns[3];
    double currentAngles[3] = {0, 0, 0};
    uint32_t now = 0;
    Axis rotateX, rotateY, rotateZ, moveZ;
    double moveStep = 1.0;
    Slew slew[4];
    bool xMoved = false, yMoved = false;
    int dx = 0, dy = 0;
    bool leftButton = false, rightButton = false;
    bool screenshotRequested = false;
    bool darkBlueBackground = false;
    bool dontDrawChildren = false;
};

#pragma once
// The heads-up radar: the radar dish seen at a slant, with a blip for every
// fighter of the scene within range standing on a line dropped to the
// observer's horizontal plane. Marked contacts beyond range are pulled in to
// its rim so that they never leave the dish. One radar per process.
#include <cstdint>
#include <vector>

#include "foundation/Vector3d.h"
#include "render/scene/M3DInterface.h"

class M3DCamera;
class M3DSceneList;
class M3DTexture;

struct RadarBlip {
    Vector3d<double> position; // in the camera's view space
    uint8_t red = 0, green = 255, blue = 255;
    double size = 0.035; // half width, a fraction of the rectangle's width
};

class M3DRadar final : public M3DInterface {
public:
    static constexpr double RANGE = 10000.0;

    M3DRadar();
    ~M3DRadar() = default;

    // Picks the dish of the observer's ship type and collects the contacts.
    void Update(M3DSceneList* sceneList, M3DCamera* camera);
    void Draw(double x0, double y0, double x1, double y1) override;

    // A contact's blip, before it is placed in view space: `worldPosition`
    // may be pulled in; answers false when the contact is not shown.
    static bool MakeBlip(const Vector3d<double>& cameraPosition, Vector3d<double>& worldPosition, bool marked,
                         RadarBlip& blip);
    // Farthest first (largest view-space z); a later blip only overtakes on a
    // strictly greater z.
    static void SortBlips(std::vector<RadarBlip>& blips);
    // Picks the dish by ship type; other types keep the current dish.
    void ChooseDish(int observerType);

    const std::vector<RadarBlip>& GetBlips() const { return blips; }
    M3DTexture* GetDishTexture() const { return radarTexture; }

private:
    double range = RANGE;
    M3DTexture* pointTexture = nullptr; // not owned
    M3DTexture* radarTexture = nullptr; // not owned
    int observerType = -1;
    std::vector<RadarBlip> blips; // emptied, not freed, every update
};

M3DRadar* TheRadar();
void ReleaseTheRadar();

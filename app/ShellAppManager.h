#pragma once
// The application manager as the shell runs it: the interface's own, with
// the screen manager behind its overlay, its binding tables handed to the
// input thread and, until the space-region view draws the player's region,
// that region drawn under the layers by the world view (on black).
//
// Stand-in (the world view): the combat layer's issue draws the region
// through the space-region view and this class keeps only the hand-over.
#include <memory>

#include "ui/core/AppManager.h"

class ScreenManager;
class WorldView;

namespace shell_detail {
class ScreenOverlay;
// Made before the manager, which is handed the overlay when it is built.
struct OverlayHolder {
    explicit OverlayHolder(ScreenManager* screenManager);
    ~OverlayHolder();
    std::unique_ptr<ScreenOverlay> screenOverlay;
};
} // namespace shell_detail

class ShellAppManager : private shell_detail::OverlayHolder, public AppManager {
public:
    explicit ShellAppManager(ScreenManager* screenManager);
    ~ShellAppManager() override;

    void ProcessPacket(RiffDataBuffer* os) override;

    // The world as the last packet brought it; made with the first packet.
    WorldView* GetWorldView() const { return worldView.get(); }

protected:
    // Hands a copy of the table to the input thread (nothing while it does not run).
    void PostBindings(const InputBindingTable& table) override;
    void DrawBeneathLayers(double interpolation) override;

private:
    ScreenManager* screenManager;
    std::unique_ptr<WorldView> worldView;
};

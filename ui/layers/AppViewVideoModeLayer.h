#pragma once
// The video mode layer (id 15), pushed by the system layer's video-mode key
// in full screen: the 2D projector's display modes, one row each (as many as
// fit), the active one highlighted. Up and Down move the highlight, Enter
// switches the display to the highlighted mode through the screen manager
// and closes the list, Escape closes it unchanged. The box is see-through
// over the game and stands on black over any other page.
#include <string>
#include <vector>

#include "ui/core/AppViewLayer.h"

class AppStringView;

class AppViewVideoModeLayer : public AppViewLayer {
public:
    static constexpr uint32_t BOX_COLOUR = 0x7F000033;
    // Under the box away from the game: opaque black, as space is.
    static constexpr uint32_t BACKING_COLOUR = 0xFF000000;
    static constexpr float CORNER_RADIUS = 10.0f;
    static inline const ColorRGBA HIGHLIGHTED{255, 255, 255, 255};
    static inline const ColorRGBA NORMAL{244, 157, 0, 255};
    static inline const ColorRGBA ACTIVE{122, 75, 0, 255};

    AppViewVideoModeLayer();
    void HandleEvent(AppEvent* event) override;
    void Draw() override;

    int GetCount() const { return int(rows.size()); }
    int GetCurrent() const { return current; }
    int GetSelected() const { return selected; }
    const char* GetRowText(int i) const { return rows[size_t(i)].text.c_str(); }
    AppStringView* GetRowView(int i) const { return rows[size_t(i)].view; }

private:
    struct Row {
        std::string text;
        AppStringView* view;
    };
    void Select(int row);

    std::vector<Row> rows;
    int current = -1;
    int selected = -1;
};

/*
 * Turns an image id into a file name by range: a table, numbered spinner frames, then two single
 * files.
 */
#include "app/ImageNames.h"

#include <cstdio>

#include "foundation/Assert.h"

namespace {

// Ids 0..14; 15..44 are the spinner's frames; 45 and 46 follow them.
const char* const fixedImages[] = {
    "radarglobe_back.bmp", "radarglobe_front.bmp", "host_active.bmp",   "host_dim.bmp",
    "join_active.bmp",     "join_dim.bmp",         "radiobutton_active.bmp", "radiobutton_inactive.bmp",
    "ok.bmp",              "ok_click.bmp",         "ok_disabled.bmp",   "cancel.bmp",
    "cancel_click.bmp",    "cancel_disabled.bmp",  "cursor.bmp",
};
constexpr int FIRST_SPIN_IMAGE = 15;
constexpr int SPIN_FRAMES = 30;

} // namespace

std::string ImageFileName(int id) {
    // The table is indexed directly below, so a negative id would read before its start.
    ASSERT(id>=0);
    ASSERT(id<IMAGE_MAX);
    if (id < FIRST_SPIN_IMAGE)
        return std::string("bmp/") + fixedImages[id];
    if (id < FIRST_SPIN_IMAGE + SPIN_FRAMES) {
        char name[32];
        // Frame files count from 1: id 15 gives spin001.bmp and id 44 gives spin030.bmp.
        std::snprintf(name, sizeof name, "bmp/spin%03d.bmp", id - (FIRST_SPIN_IMAGE - 1));
        return name;
    }
    return id == 45 ? "bmp/TargetDot.bmp" : "bmp/Reticle.bmp";
}

int ImageCount() { return IMAGE_MAX; }

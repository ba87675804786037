#pragma once
// The player's cockpit record as the heads-up elements read it. The interface
// copies it in from every frame packet; the instruments only read it, on the
// main thread, while they draw.
#include "foundation/CockpitInfo.h"

const CockpitInfo& HudCockpitInfo();
void SetHudCockpitInfo(const CockpitInfo& info);

/*
 * Keeps one shared record; the getter's reference shows each later update.
 */
#include "render/hud/HudCockpitInfo.h"

namespace {
CockpitInfo current;
}

const CockpitInfo& HudCockpitInfo() { return current; }
void SetHudCockpitInfo(const CockpitInfo& info) { current = info; }

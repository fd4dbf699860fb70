// A recording fake of the navigation overlay renderers, for programs that
// test the overlay driver without them: each call is kept with its flags,
// the item it was given and whether the navigation-data and AIS locks were
// held.
#pragma once

#include "core/runtime/types.h"

#include <string>
#include <vector>

struct OverlayCall {
    std::string what;
    S32 item = -1; // waypoint index, route or path number, MMSI % 1000, flag metres
    S32 a = 0, b = 0, c = 0;
    bool radar = false;
    bool nav = false; // RES_NAV_DATA held
    bool ais = false; // RES_AIS_DATA held
};

extern std::vector<OverlayCall> g_overlay_calls;
// The fake waypoint renderer makes every waypoint it is given a proximity
// candidate.
extern bool g_overlay_flag_candidates;

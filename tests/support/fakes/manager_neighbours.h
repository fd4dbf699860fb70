// Recording fakes of what the waypoint manager hands the unit link's bulk
// runs and the autopilot link: each call's counts and list entries, copied
// before the list is freed as the owner would. They replace the stand-ins
// of pending_unitlink_bulk.cpp and pending_nav_quillon.cpp whole.
#pragma once

#include "core/types.h"

#include <string>
#include <vector>

struct ManagerNeighbours {
    struct Bulk {
        std::string call; // "share", "routes" or "waypoints"
        std::vector<U8> routes;
        std::vector<U8> waypoints;
    };
    struct Export {
        std::vector<U16> waypoints;
        std::vector<U16> lorpaths;
    };
    std::vector<Bulk> bulk;
    std::vector<Export> exports;
    std::vector<bool> records; // U_QUILLON_vRecord's arguments
};

extern ManagerNeighbours g_managerFake;

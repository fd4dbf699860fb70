// Recording fakes of what the waypoint manager hands the unit link's bulk
// runs: each call's counts and list entries, copied before the list is freed
// as the owner would. They replace the unit link's client calls for bulk
// runs whole. What it hands the autopilot link goes through the link's own client
// calls as command mails; quillon_exports() reads them from the link task's
// mailbox, where no task takes them in a test.
#pragma once

#include "core/runtime/types.h"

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
};

extern ManagerNeighbours g_managerFake;

// The exports posted to the autopilot link since the last call (the other
// commands posted meanwhile are dropped), their lists freed.
std::vector<ManagerNeighbours::Export> quillon_exports();

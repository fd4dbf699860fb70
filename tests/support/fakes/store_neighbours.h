// Recording fakes of what the navigation store calls in its neighbours (the
// unit link, the autopilot link, the waypoint manager, the navigation engine,
// the card, the confirmation box and the note line), for a program that
// tests the store alone: each call is written down, one line per call
// ("WayPointAdd WP001"), and the answers that steer the store are set here.
// The default names of the waypoint manager are not faked: the store takes
// them from the manager's stand-in, as the unit does.
#pragma once

#include "navstore/store/nav_records.h"

#include <string>
#include <vector>

struct FakeNeighbours {
    S16 linkWaypointRoom = 2950;
    S16 linkRouteRoom = 50;
    // The link's answer to the order to delete the shared data.
    U16 linkDeleteAnswer = 0;
    std::vector<std::string> calls;
    ROUTE currentRoute{};
    TRACK_V3* currentTrack = nullptr;
    U64 nextUid = 0x0000600000000001ull;
    // The card the export finds; the last confirmation box's "Yes".
    bool cardWritable = true;
    void (*confirmYes)(void) = nullptr;
    // The ids the manager hands a selected card export.
    std::vector<U16> exportIds;
    // The calls whose line starts with `prefix`.
    int count(const std::string& prefix) const;
};
extern FakeNeighbours g_fake;

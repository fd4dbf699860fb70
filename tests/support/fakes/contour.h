// Recording fakes of what contour following calls in the lake chart library,
// the chart views and the autopilot link, for a program that tests the
// navigation task's contour following without them: each call is written
// down, one line per call ("request #1 opt 6 ... -> #2"), between the alarm
// mails the task sent before it; the track requests answer as scripted.
// The lake chart library's and the chart's calls are handed to the engine as
// the chart hands them; the autopilot link's replace its own whole.
#pragma once

#include "core/runtime/types.h"
#include "lakechart/FollowTheContour.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

// The library's record, as these fakes keep it.
struct FTC_FOLLOWER {
    int id;
    std::vector<FTC_POINT> points;
    std::vector<int> depths;
    bool has_points;
};

namespace contour_fake {

// What the next track request gives.
enum class Gives { Nothing, SameObject, Track, NoPoints };
struct Reply {
    Gives gives;
    std::vector<FTC_POINT> points;
    std::vector<int> depths;
};

// The record; the scripted replies, first first.
extern std::vector<std::string> g_calls;
extern std::deque<Reply> g_replies;
// The followers handed out and not yet cleared, and the next one's number.
extern std::set<FTC_FOLLOWER*> g_live;
extern int g_next_id;
// The autopilot's target point on its path.
extern S32 g_target_index;
// The chart folders the chart views offer for contour following, whether
// the open card supports it, the folder last opened, and the folder on
// which a pick finds a contour ("20 feet", azimuths 134 and 316 degrees,
// the deeper water left of the first way and right of the second).
extern std::vector<std::string> g_ftc_paths;
extern bool g_ftc_compatible;
extern std::string g_open_folder;
extern std::string g_pick_folder;

std::string text(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Alarm mails join the record where they were sent.
void drain_alarms(void);
// One line of the record, after the alarm mails before it.
void note(const std::string& s);
// A follower handed out, live until cleared.
FTC_FOLLOWER* make_follower(std::vector<FTC_POINT> pts, std::vector<int> depths, bool has_points);
// A follower's number in the record, 0 for none.
inline int id_of(const FTC_FOLLOWER* f) {
    return f ? f->id : 0;
}

} // namespace contour_fake

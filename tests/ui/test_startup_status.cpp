// System Status through its own calls: the screens VIEW and EXIT step to
// when some are not there or the GPS has no fix, and the super-user code of
// six cursor directions, broken and begun anew.
#include "ui/framework/t_startup_internal.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using startup::AccessCodeResult;
using startup::kStatusScreens;
using startup::next_status_screen;

TEST(StartupStatus, ViewAndExitStepThroughTheScreensThatAreThere) {
    struct Case {
        const char* what;
        bool registered[kStatusScreens];
        bool fix;
        int from, step, to;
    };
    const Case cases[] = {
        {"all there, fix: VIEW goes on", {true, true, true}, true, 0, 1, 1},
        {"all there, fix: VIEW wraps", {true, true, true}, true, 2, 1, 0},
        {"all there, fix: EXIT wraps", {true, true, true}, true, 0, -1, 2},
        // Without a fix VIEW alternates between the first two.
        {"no fix: VIEW passes the GPS screen", {true, true, true}, false, 1, 1, 0},
        {"no fix: EXIT passes the GPS screen", {true, true, true}, false, 0, -1, 1},
        // No accessory bus manager on this unit.
        {"no inventory, fix: VIEW", {true, false, true}, true, 0, 1, 2},
        {"no inventory, fix: EXIT", {true, false, true}, true, 2, -1, 0},
        {"no inventory, no fix: nowhere else", {true, false, true}, false, 0, 1, 0},
        {"no inventory, no fix: EXIT stays", {true, false, false}, false, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(next_status_screen(c.from, c.step, c.fix, c.registered), c.to);
    }
}

// Presses the directions in turn; the result of each.
std::vector<AccessCodeResult> enter(int& count, std::vector<CURSOR_POSITION> presses) {
    std::vector<AccessCodeResult> out;
    for (CURSOR_POSITION p : presses)
        out.push_back(startup::access_code_press(count, p));
    return out;
}

TEST(StartupStatus, SixDirectionsSwitchTheSuperUserModeAndAWrongOneStartsOver) {
    constexpr auto N = CURSOR_NORTH, S = CURSOR_SOUTH, E = CURSOR_EAST, W = CURSOR_WEST;
    constexpr auto P = AccessCodeResult::Pending;
    struct Case {
        const char* what;
        std::vector<CURSOR_POSITION> presses;
        AccessCodeResult last;
    };
    const Case cases[] = {
        {"the code ending right: on", {N, N, S, S, W, E}, AccessCodeResult::On},
        {"the code ending left: off", {N, N, S, S, W, W}, AccessCodeResult::Off},
        {"ending down: nothing", {N, N, S, S, W, S}, P},
        {"a wrong press midway starts over", {N, N, S, E, S, W, E}, P},
        // The third up is wrong but is itself the code's first press.
        {"a wrong press that begins the code", {N, N, N, N, S, S, W, E}, AccessCodeResult::On},
        // The sixth press up breaks the code and is its first press again.
        {"a broken ending begins the code",
         {N, N, S, S, W, N, N, S, S, W, E},
         AccessCodeResult::On},
        {"diagonals are wrong", {N, N, CURSOR_SOUTH_WEST, S, W, E}, P},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int count = 0;
        const std::vector<AccessCodeResult> got = enter(count, c.presses);
        for (size_t i = 0; i + 1 < got.size(); ++i)
            EXPECT_EQ(got[i], P) << "press " << i;
        EXPECT_EQ(got.back(), c.last);
        if (c.last != P) {
            EXPECT_EQ(count, 0) << "a finished code begins anew";
        }
    }
}

} // namespace

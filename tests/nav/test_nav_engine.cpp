// The navigation engine in one process: the once-a-second values over
// scripted boat tracks against an independent Python reference, the route
// lists of travel and of the autopilot's changes, arrival, man overboard,
// the alarms, notes, the confirmation box and current-track recording.
#include "nav_settings.h"
#include "nav_key_mails.h"
#include "oracle.h"

#include "chart/pool/t_chart_pool.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "lang/nav.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_internal.h"
#include "nav/maths/u_nav_geometry.h"
#include "nav/maths/u_nav_track.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_alarm.h"
#include "ui/client/u_keyboard.h"

#include "support/files.h"
#include "support/paths.h"
#include "nav/note/t_nav_note.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>

using namespace navtest;

namespace {

const std::string s_root = support::make_program_root("korvid-navengine");

constexpr U32 kStart = 1213461000;

struct Alarm {
    CMD_ID cmd;
    ALARM_PRIORITY prio;
    std::string text;
};

class NavEngine : public ::testing::Test {
  protected:
    U32 now = kStart;

    void SetUp() override {
        H_DATABASE_vInit();
        U_CONVERT_vInitialiseConversionUtility();
        H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
        T_NAV_NVRAM_vEraseCurrentTrack();
        T_NAV_NVRAM_vErase();
        T_NAV_vResetStore();
        T_NAV_vInitTracksWaypointsRoutes();
        navengine::reset_all_for_test();
        db_publish_task_mailbox(FCID("TALR"), M_ALARM, "Alarm Task Mailbox");
        T_NAV_vSetDefaultSettings(FALSE);
        set_f("SNAA", 50.0f);
        set_f("SNAO", 100.0f);
        set_b("SNCM", FALSE);
        set_b("CCNC", FALSE);
        H_DATABASE_bUpdateValueU32(FCID("IPFI"), 2, P_NORMAL);
        alarms();
    }
    void TearDown() override {
        alarms();
        T_NAV_NVRAM_vErase();
    }

    static F32 f(const char (&k)[5]) {
        F32 v = NAN;
        H_DATABASE_bFetchFloat(FCID(k), &v, nullptr, nullptr);
        return v;
    }

    void boat(S32 x, S32 y, F32 sog = 0.0f, F32 course = 0.0f) {
        set_s("ILON", x);
        set_s("ILAT", y);
        set_f("ISOG", sog);
        set_f("IHDG", course);
        H_DATABASE_bUpdateValueU32(FCID("IDTM"), now, P_NORMAL);
    }
    void tick() {
        H_DATABASE_bUpdateValueU32(FCID("IDTM"), now, P_NORMAL);
        T_NAV_vHandleUpdateTimer();
        ++now;
    }
    static U16 waypoint(S32 x, S32 y, const char* name = "") {
        WAYPOINT w = {};
        w.u8Status = WP_KIND_WAYPOINT;
        w.pt = POINT{x, y};
        memcpy(w.sName, name, strnlen(name, sizeof w.sName));
        return T_NAV_nAddWaypoint(&w, FALSE);
    }
    static U16 route(const std::vector<U16>& ids, const char* name = "R") {
        ROUTE r = {};
        RT_SET_COUNT(&r, static_cast<U32>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            r.anWaypoint[i] = ids[i];
        strncpy(r.sName, name, sizeof r.sName);
        r.u32DateTime = 5;
        return T_NAV_nAddRoute(&r);
    }
    static std::vector<U16> current() {
        const ROUTE* r = T_NAV_pGetCurrentRoute();
        return std::vector<U16>(r->anWaypoint, r->anWaypoint + RT_POINTS(r));
    }
    // The alarm mails sent since the last call.
    static std::vector<Alarm> alarms() {
        std::vector<Alarm> out;
        while (MSGHEADER* h = L_MBOX_Receive(M_ALARM)) {
            auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
            if (g->Cmd == CMD_ID_SET_ALARM) {
                auto* m = reinterpret_cast<ALARM_SET_MESSAGE*>(h);
                out.push_back({g->Cmd, m->Priority, m->pMessageString ? m->pMessageString : ""});
            } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
                out.push_back({g->Cmd, reinterpret_cast<ALARM_CLEAR_MESSAGE*>(h)->Priority, ""});
            }
            H_MEMORY_vDumpMail(h);
        }
        return out;
    }
    static int count(const std::vector<Alarm>& a, CMD_ID cmd, ALARM_PRIORITY p) {
        int n = 0;
        for (const Alarm& x : a)
            n += x.cmd == cmd && x.prio == p;
        return n;
    }
    static void press(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL) {
        MSG_KEY_CHANGE k = {};
        k.key = key;
        k.state = KEY_DOWN;
        k.cursor = dir;
        T_NAV_CONF_bHandleKeys(&k);
    }
};

// --- The step's values against the reference ---------------------------------------------

struct Scenario {
    const char* name;
    std::vector<POINT> points; // route points after the origin (the boat's first position)
    POINT from, step;          // the boat starts at `from` and moves `step` each tick
    F32 sog, course;
    int ticks;
    bool ends;
};

class NavScenario : public NavEngine, public ::testing::WithParamInterface<Scenario> {};

TEST_P(NavScenario, StepValuesMatchTheReference) {
    ASSERT_TRUE(nav_test::have_program("python3"));
    const Scenario& sc = GetParam();
    std::ostringstream in;
    in << "radius 50\nwp " << sc.from.x << ' ' << sc.from.y << '\n';
    std::vector<U16> ids;
    for (const POINT& p : sc.points) {
        in << "wp " << p.x << ' ' << p.y << '\n';
        ids.push_back(waypoint(p.x, p.y));
    }
    boat(sc.from.x, sc.from.y, sc.sog, sc.course);
    if (ids.size() == 1) {
        ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(ids[0]));
    } else {
        T_NAV_vTravelSavedRoute(route(ids), 0, FALSE);
    }
    ASSERT_EQ(u("INIP"), 1u);

    struct Row {
        U32 inip;
        F32 brg, dtg, xte, dcv, dtf;
        S32 ttg;
    };
    std::vector<Row> got;
    POINT b = sc.from;
    for (int t = 0; t < sc.ticks; ++t) {
        in << "tick " << b.x << ' ' << b.y << ' ' << sc.sog << ' ' << sc.course << '\n';
        boat(b.x, b.y, sc.sog, sc.course);
        const U32 inip = u("INIP");
        tick();
        got.push_back({inip, f("IBRG"), f("IDTG"), f("IXTE"), f("IDCV"), f("IDTF"), s("ITTG")});
        // The route's save question is answered "No" at once.
        if (T_NAV_CONF_pFirstStatement() == &lang::Save_Current_Route) press(KEY_MASK_EXIT);
        b.x += sc.step.x;
        b.y += sc.step.y;
        if (b.x > NV_MAX_X) b.x -= NV_WORLD_WIDTH;
    }
    const auto out = nav_test::run_filter(
        std::string("python3 ") + KORVID_NAV_TEST_DIR + "/nav_tick_reference.py", in.str());
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), got.size());
    bool ended = false;
    for (size_t t = 0; t < got.size(); ++t) {
        const auto ref = nav_test::numbers((*out)[t]);
        SCOPED_TRACE("tick " + std::to_string(t) + ": " + (*out)[t]);
        ASSERT_FALSE(ref.empty());
        EXPECT_EQ(got[t].inip, static_cast<U32>(ref[0]));
        if (ref[0] == 0) {
            ended = true;
            continue;
        }
        ASSERT_EQ(ref.size(), 7u);
        const double db = std::fmod(std::fabs(got[t].brg - ref[1]), 360.0);
        EXPECT_LT(std::fmin(db, 360.0 - db), 1e-3) << got[t].brg;
        EXPECT_NEAR(got[t].dtg, ref[2], 1e-2 + ref[2] * 1e-6);
        EXPECT_NEAR(got[t].xte, ref[3], 1e-2 + std::fabs(ref[3]) * 1e-6);
        EXPECT_NEAR(got[t].dcv, ref[4], 1e-4);
        EXPECT_EQ(got[t].ttg, static_cast<S32>(ref[5]));
        EXPECT_NEAR(got[t].dtf, ref[6], 2e-2 + ref[6] * 1e-6);
    }
    EXPECT_EQ(ended, sc.ends);
    if (sc.ends) {
        EXPECT_EQ(u("INIP"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, NavScenario,
    ::testing::Values(
        // Eastward across the antimeridian to a point 1.5 km beyond it.
        Scenario{"antimeridian",
                 {{-20037400, 3000000}},
                 {20036900, 3000000},
                 {60, 0},
                 50.0f,
                 90.0f,
                 50,
                 true},
        // A three-point route along the boat's way, the middle point off to one side.
        Scenario{"route",
                 {{100100, 2000250}, {100320, 2000750}, {100500, 2001250}},
                 {100000, 2000000},
                 {10, 25},
                 20.0f,
                 22.0f,
                 70,
                 true},
        // Heading away: closing speed negative, times unknown.
        Scenario{"away", {{5000, -2999000}}, {5000, -3000000}, {0, -20}, 15.0f, 180.0f, 30, false}),
    [](const ::testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

TEST_F(NavEngine, TimeToGoIsWrittenUpTo359939SecondsAndUnknownFromThere) {
    const U16 far = waypoint(5000, 3200000);
    boat(5000, 2000000, 1.0f, 0.0f);
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(far));
    tick();
    const double d = f("IDTG");
    ASSERT_GT(d, 1.0e6);
    struct Case {
        double seconds;
        S32 ttg;
    } cases[] = {{359939.4, 359939}, {359939.0, 359939}, {359939.6, -1}, {359940.0, -1}};
    for (const Case& c : cases) {
        boat(5000, 2000000, static_cast<F32>(d / c.seconds), 0.0f);
        tick();
        EXPECT_EQ(s("ITTG"), c.ttg) << c.seconds;
        EXPECT_EQ(u("IETA"), c.ttg == -1 ? 0xFFFFFFFFu : static_cast<U32>(c.ttg) + now - 1)
            << c.seconds;
    }
}

// --- Arrival -----------------------------------------------------------------------------

TEST_F(NavEngine, GoToArrivalEndsWithoutQuestionRouteArrivalAsksToSave) {
    for (const bool isRoute : {false, true}) {
        SCOPED_TRACE(isRoute ? "route" : "go-to");
        const U16 a = waypoint(10000, 2000000);
        const U16 b = waypoint(10000, 2000050);
        boat(10000, 1999990, 1.0f, 0.0f);
        ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(a));
        if (isRoute) {
            ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(b));
        }
        const size_t points = current().size();
        for (size_t leg = 1; leg < points; ++leg) {
            const POINT p = leg == 1 ? POINT{10000, 2000000} : POINT{10000, 2000050};
            boat(p.x, p.y, 1.0f, 0.0f);
            for (int t = 0; t < 6; ++t)
                tick();
        }
        if (isRoute) {
            EXPECT_EQ(T_NAV_CONF_pFirstStatement(), &lang::Save_Current_Route);
            EXPECT_EQ(u("INIP"), 2u) << "navigation goes on until the question is answered";
            press(KEY_MASK_CURSOR, CURSOR_EAST); // "Yes"
            S32 n = 0;
            U16 routes[NAV_MAX_ROUTES];
            T_NAV_vGetRoutes(&n, routes, NAV_MAX_ROUTES);
            EXPECT_EQ(n, 1) << "the route was saved";
        } else {
            EXPECT_EQ(T_NAV_CONF_nQueued(), 0);
        }
        EXPECT_EQ(u("INIP"), 0u);
        EXPECT_TRUE(current().empty());
        EXPECT_EQ(T_NAV_pGetWaypoint(a)->u8Status & WP_KIND_MASK, WP_KIND_WAYPOINT);
        const auto mails = alarms();
        EXPECT_EQ(count(mails, CMD_ID_SET_ALARM, NAV_ARRIVAL_ALARM), static_cast<int>(points - 1));
    }
}

// --- Route lists ---------------------------------------------------------------------------

TEST_F(NavEngine, TravelBuildsTheRouteListsOfTheExamples) {
    const U16 A = waypoint(1000, 2000000, "A"), B = waypoint(2000, 2000000, "B"),
              C = waypoint(3000, 2000000, "C"), D = waypoint(4000, 2000000, "D");
    const U16 abc = route({A, B, C}), abcd = route({A, B, C, D});
    boat(500, 1990000);
    struct Case {
        const char* what;
        U16 route;
        U32 startAt;
        BOOLEAN reverse;
        bool fromCursor;
        std::vector<U16> points; // after the origin
        U32 inip;
    } cases[] = {
        {"reverse of A, B, C", abc, 0, TRUE, false, {C, B, A}, 1},
        {"forward from B", abcd, 1, FALSE, true, {A, B, C, D}, 2},
        {"reverse from B", abcd, 1, TRUE, true, {D, C, B, A}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fromCursor) {
            H_DATABASE_bUpdateValueU32(FCID("ICWP"), B, P_NORMAL);
            set_s("IRT2", c.route);
            T_NAV_vTravelCursoredRouteFromPoint(2, c.reverse);
        } else {
            T_NAV_vTravelSavedRoute(c.route, c.startAt, c.reverse);
        }
        const auto r = current();
        ASSERT_EQ(r.size(), c.points.size() + 1);
        EXPECT_EQ(std::vector<U16>(r.begin() + 1, r.end()), c.points);
        EXPECT_EQ(u("INIP"), c.inip);
        EXPECT_EQ(u("IDWP"), r[c.inip]);
        EXPECT_EQ(s("CCRT"), c.route);
        T_NAV_vCancelNavigation(); // a route asks first: "No"
        EXPECT_EQ(T_NAV_CONF_pFirstStatement(), &lang::Save_Current_Route);
        press(KEY_MASK_EXIT);
        EXPECT_EQ(u("INIP"), 0u);
    }
}

TEST_F(NavEngine, ReversingTheCurrentRouteHeadsBackToWhereTheBoatCameFrom) {
    const U16 A = waypoint(1000, 2000000), B = waypoint(2000, 2000000), C = waypoint(3000, 2000000);
    boat(500, 1990000);
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(A));
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(B));
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(C));
    const U16 O = current()[0];
    T_NAV_vOnArrival(nullptr);
    ASSERT_EQ(u("INIP"), 2u); // heading for B
    boat(1500, 1995000);
    ASSERT_TRUE(T_NAV_bReverseCurrentRoute());
    EXPECT_EQ(current(), (std::vector<U16>{O, C, B, A}));
    EXPECT_EQ(u("INIP"), 3u);
    EXPECT_EQ(u("IDWP"), A);
    EXPECT_EQ(T_NAV_pGetWaypoint(O)->pt.x, 1500) << "the origin moves to the boat";

    // Heading for the first point, reversing ends the navigation.
    T_NAV_vEndNavigationNow();
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(A));
    EXPECT_FALSE(T_NAV_bReverseCurrentRoute());
    EXPECT_EQ(u("INIP"), 0u);
}

TEST_F(NavEngine, OutsideRouteChangesKeepFiftyPointsAndRefuseATargetOutsideTheRoute) {
    const U16 A = waypoint(1000, 2000000), B = waypoint(2000, 2000000);
    boat(500, 1990000);
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(A));
    const U16 O = current()[0];
    auto list = [&](U32 n) {
        auto* ids = static_cast<U16*>(H_MEMORY_pvMalloc((n + 1) * sizeof(U16)));
        ids[0] = O;
        for (U32 i = 1; i <= n; ++i)
            ids[i] = i % 2 ? A : B;
        return ids;
    };
    // Sixty points: the route keeps fifty ids, the origin included.
    EXPECT_TRUE(T_NAV_bReLoadCurrentRoute(list(60), 3, 60));
    EXPECT_EQ(current().size(), static_cast<size_t>(NAV_MAX_ROUTE_POINTS));
    EXPECT_EQ(u("INIP"), 3u);
    // A target the new list does not hold changes nothing.
    EXPECT_FALSE(T_NAV_bReLoadCurrentRoute(list(4), 5, 4));
    EXPECT_FALSE(T_NAV_bReLoadCurrentRoute(list(4), 0, 4));
    EXPECT_EQ(current().size(), static_cast<size_t>(NAV_MAX_ROUTE_POINTS));
    EXPECT_EQ(u("INIP"), 3u);

    ROUTE big = {};
    RT_SET_COUNT(&big, NAV_MAX_ROUTE_POINTS);
    for (int i = 0; i < NAV_MAX_ROUTE_POINTS; ++i)
        big.anWaypoint[i] = i % 2 ? A : B;
    EXPECT_TRUE(T_NAV_bUpdateCurrentRoute(&big, 2, FALSE));
    EXPECT_EQ(current().size(), static_cast<size_t>(NAV_MAX_ROUTE_POINTS));
    EXPECT_EQ(u("INIP"), 2u);
    EXPECT_FALSE(T_NAV_bUpdateCurrentRoute(&big, 50, FALSE));
    EXPECT_EQ(u("INIP"), 2u);

    // The autopilot reached B: it leaves the list and C is the target.
    T_NAV_vEndNavigationNow();
    const U16 C = waypoint(3000, 2000000);
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(A));
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(B));
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(C));
    T_NAV_vOnArrival(nullptr);
    T_NAV_vUnifiedNextRouteWaypoint(0);
    EXPECT_EQ(current()[u("INIP")], C);
}

TEST_F(NavEngine, ATravelWhosePointCannotBeEnteredKeepsItsTargetOnTheRoute) {
    const U16 A = waypoint(1000, 2000000), B = waypoint(2000, 2000000), C = waypoint(3000, 2000000),
              D = waypoint(4000, 2000000);
    constexpr U16 kNoWaypoint = 2500; // a free slot: names no waypoint
    ASSERT_EQ(T_NAV_pGetWaypoint(kNoWaypoint)->u8Status & WP_KIND_MASK, WP_KIND_FREE);
    const U16 r = route({A, kNoWaypoint, C, D});
    boat(500, 1990000);
    T_NAV_vTravelSavedRoute(r, 2, FALSE); // from C
    const auto list = current();
    ASSERT_EQ(list.size(), 2u) << "the build stopped at the missing point";
    EXPECT_EQ(u("INIP"), 1u);
    EXPECT_EQ(u("IDWP"), A);
    EXPECT_EQ(s("CCRT"), -1) << "a failed travel does not name its route";
    (void)B;
}

// A route picked in GOTO's point list starts its travel with one click:
// good when it starts, bad for a route that is not there.
TEST_F(NavEngine, ARoutePickedInThePointListTravelsWithOneClickThatTellsTheOutcome) {
    const U16 A = waypoint(1000, 2000000), B = waypoint(2000, 2000000), C = waypoint(3000, 2000000);
    const U16 r = route({A, B, C});
    boat(500, 1990000);
    const auto clicks = [] {
        const bool good = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_GOOD) == -lsSEMA_DONE;
        const bool bad = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD) == -lsSEMA_DONE;
        L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
        L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
        return std::string(good ? "good" : "") + (bad ? "bad" : "");
    };
    struct Case {
        const char* what;
        U16 route;
        U32 end; // 1 the start, 2 the end
        const char* click;
        U16 first; // the first target, or NAV_NO_ID when nothing travels
    } cases[] = {
        {"towards the end: forward", r, 2, "good", A},
        {"towards the start: reverse", r, 1, "good", C},
        {"a free route slot", static_cast<U16>(r + 1), 2, "bad", NAV_NO_ID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks();
        const ST_POINT_TYPE_INDEX e = TWR_MAKE_ENTRY(TWR_TYPE_ROUTE, c.route, c.end);
        T_NAV_vGoToPoint(&e);
        EXPECT_EQ(clicks(), c.click);
        if (c.first == NAV_NO_ID) {
            EXPECT_EQ(u("INIP"), 0u);
            continue;
        }
        EXPECT_EQ(s("CCRT"), r);
        EXPECT_EQ(u("IDWP"), c.first);
        T_NAV_vCancelNavigation();
        press(KEY_MASK_EXIT); // "Save Current Route?": no
    }
}

// --- Man overboard ---------------------------------------------------------------------------

TEST_F(NavEngine, ManOverboardNavigatesBackToANamedWaypoint) {
    set_s("SLTZ", 0);
    set_b("SDST", FALSE);
    now = 1212502020; // 2008-06-03 14:07:00
    const U16 A = waypoint(1000, 2000000);
    boat(500, 1990000, 2.0f, 0.0f);
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(A));
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(waypoint(2000, 2000000)));
    T_NAV_vStartMOB();
    EXPECT_EQ(T_NAV_CONF_nQueued(), 0) << "no save question";
    const U16 mob = T_NAV_u16GetMOBWaypoint();
    ASSERT_NE(mob, NAV_NO_ID);
    const WAYPOINT* w = T_NAV_pGetWaypoint(mob);
    EXPECT_EQ(std::string(w->sName, strnlen(w->sName, 12)), "MOB06031407");
    EXPECT_EQ(w->u8Status & WP_KIND_MASK, WP_KIND_MOB);
    EXPECT_EQ(current(), (std::vector<U16>{mob, mob}));
    EXPECT_EQ(u("INIP"), 1u);
    EXPECT_EQ(f("ITRK"), 0.0f);
    EXPECT_EQ(u("ITWP"), mob);
    boat(600, 1990100, 2.0f, 30.0f);
    tick();
    tick();
    EXPECT_EQ(f("IVMG"), 0.0f);
    EXPECT_EQ(u("MOBT"), 1u);
    T_NAV_vCancelMOB();
    EXPECT_FALSE(T_NAV_bIsMOBInProgress());
    EXPECT_EQ(u("INIP"), 0u);
    EXPECT_NE(T_NAV_pGetWaypoint(mob), nullptr) << "the waypoint stays";
}

TEST_F(NavEngine, ARecordedPathTakesAtMost352PointsAndUnknownCommandsDoNothing) {
    auto point = [](S32 x) {
        auto* p = static_cast<POINT*>(H_MEMORY_pvMalloc(sizeof(POINT)));
        *p = POINT{x, 2000000};
        return p;
    };
    navengine::lorpath_command(3, point(1000));
    const LORPATH* path = navengine::current_lorpath();
    ASSERT_NE(path, nullptr);
    for (S32 i = 1; i < 400; ++i)
        navengine::lorpath_command(4, point(1000 + i));
    EXPECT_EQ(path->tHeader.nCount, static_cast<U32>(NAV_MAX_LORPATH_POINTS));
    EXPECT_EQ(path->tHeader.ptUpperRight.x, 1000 + NAV_MAX_LORPATH_POINTS - 1);
    navengine::lorpath_command(7, nullptr);
    EXPECT_EQ(navengine::current_lorpath(), path);
    navengine::lorpath_command(2, nullptr);
    EXPECT_EQ(navengine::current_lorpath(), nullptr);
}

// --- Alarms --------------------------------------------------------------------------------

TEST_F(NavEngine, OffCourseDismissedAndEndedSendsNoClearAndComesBackAnew) {
    T_NAV_vUpdateAlarms(TRUE, FALSE, FALSE, FALSE, nullptr);
    EXPECT_EQ(count(alarms(), CMD_ID_SET_ALARM, NAV_OFF_COURSE_ALARM), 1);
    T_NAV_vOffCourseAlarmCancelled();
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    EXPECT_TRUE(alarms().empty());
    T_NAV_vUpdateAlarms(TRUE, FALSE, FALSE, FALSE, nullptr);
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    const auto a = alarms();
    EXPECT_EQ(count(a, CMD_ID_SET_ALARM, NAV_OFF_COURSE_ALARM), 1);
    EXPECT_EQ(count(a, CMD_ID_CLEAR_ALARM, NAV_OFF_COURSE_ALARM), 1);
}

int s_arrivalRuns = 0;
void count_arrival(void (*complete)(void)) {
    ++s_arrivalRuns;
    if (complete) complete();
}

TEST_F(NavEngine, PastWaypointWinsAndTheArrivalHandlingRunsFiveUpdatesLater) {
    s_arrivalRuns = 0;
    T_NAV_vUpdateAlarms(FALSE, FALSE, TRUE, TRUE, count_arrival);
    auto a = alarms();
    EXPECT_EQ(count(a, CMD_ID_SET_ALARM, NAV_PAST_WAYPOINT_ALARM), 1);
    EXPECT_EQ(count(a, CMD_ID_SET_ALARM, NAV_ARRIVAL_ALARM), 0);
    for (int i = 0; i < 4; ++i)
        T_NAV_vUpdateAlarms(FALSE, FALSE, TRUE, TRUE, count_arrival);
    EXPECT_EQ(s_arrivalRuns, 0);
    T_NAV_vUpdateAlarms(FALSE, FALSE, TRUE, TRUE, count_arrival);
    EXPECT_EQ(s_arrivalRuns, 1);
    EXPECT_EQ(count(alarms(), CMD_ID_CLEAR_ALARM, NAV_PAST_WAYPOINT_ALARM), 1);
    // The completion reset the mark: the next arrival alarms again.
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, TRUE, count_arrival);
    EXPECT_EQ(count(alarms(), CMD_ID_SET_ALARM, NAV_ARRIVAL_ALARM), 1);
}

TEST_F(NavEngine, WithoutAnArrivalHandlingLaterArrivalsStillAlarm) {
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, TRUE, nullptr);
    for (int i = 0; i < 5; ++i)
        T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    auto a = alarms();
    EXPECT_EQ(count(a, CMD_ID_SET_ALARM, NAV_ARRIVAL_ALARM), 1);
    EXPECT_EQ(count(a, CMD_ID_CLEAR_ALARM, NAV_ARRIVAL_ALARM), 1);
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, TRUE, nullptr);
    EXPECT_EQ(count(alarms(), CMD_ID_SET_ALARM, NAV_ARRIVAL_ALARM), 1);
}

TEST_F(NavEngine, AutopilotOffCourseIsClearedFromTheFifthUpdateOnWhileItLasts) {
    T_NAV_vUpdateQuillonAlarms(FALSE, TRUE); // raised at tick t (the tick counts updates)
    EXPECT_EQ(count(alarms(), CMD_ID_SET_ALARM, NAV_QL_OFFCOURSE_ALARM), 1);
    for (int i = 0; i < 5; ++i)
        T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    T_NAV_vUpdateQuillonAlarms(FALSE, TRUE);
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    T_NAV_vUpdateQuillonAlarms(FALSE, TRUE);
    EXPECT_EQ(count(alarms(), CMD_ID_CLEAR_ALARM, NAV_QL_OFFCOURSE_ALARM), 2);
}

// The owner tells the boats in alarm apart by their MMSI: every language's
// text carries the whole nine digits, and the alarm shows that text.
TEST_F(NavEngine, AisAlarmTextCarriesTheWholeMmsiInEveryLanguage) {
    for (U32 lang = 0; lang < NUMBER_OF_LANGUAGES; ++lang) {
        SCOPED_TRACE(lang);
        H_DATABASE_bUpdateValueU32(FCID("SLNG"), lang, P_NORMAL);
        ais_DeviceInfo target = {};
        target.aisInfo.MMSI = 123456789;
        T_NAV_vUpdateAisAlarm(TRUE, &target);
        EXPECT_TRUE(target.bAisAlarmActive);
        EXPECT_EQ(std::string(target.sAlarmString),
                  std::string(lang::AIS_Alarm_For[lang]) + " <123456789>");
        const auto a = alarms();
        ASSERT_EQ(count(a, CMD_ID_SET_ALARM, AIS_CPA_ALARM), 1);
        EXPECT_EQ(a.back().text, target.sAlarmString);
        T_NAV_vUpdateAisAlarm(FALSE, &target);
        EXPECT_EQ(count(alarms(), CMD_ID_CLEAR_ALARM, AIS_CPA_ALARM), 1);
    }
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
}

// --- Notes and the confirmation box ----------------------------------------------------------

// Turning the drift alarm off (as a factory reset writes its default) asks
// for no fix; setting it without one says a fix is needed.
TEST_F(NavEngine, OnlySettingTheDriftAlarmAsksForAFix) {
    const auto drift = [](F32 radius) {
        MESSAGE_NEW_DATA m{};
        m.FourCharId = FCID("CNDA");
        m.dbValue.fVal = radius;
        m.bValid = TRUE;
        T_NAV_vHandleNewData(&m);
    };
    drift(0.0f);
    EXPECT_EQ(count(alarms(), CMD_ID_SET_ALARM, NAV_UI_ALARM), 0);
    drift(50.0f);
    EXPECT_EQ(count(alarms(), CMD_ID_SET_ALARM, NAV_UI_ALARM), 1);
    EXPECT_EQ(std::string(T_NAV_pGetNavUINoteText()), "GPS Fix required for this operation");
}

TEST_F(NavEngine, NoteTemplatesTakeTheirParameterWithinTheBuffer) {
    static LANG_TEXT plain = {"No braces here"};
    static LANG_TEXT braced = {"Waypoint {XXX} added"};
    const std::string longName(400, 'n');
    struct Case {
        LANG_TEXT* text;
        const char* param;
        std::string shown;
    } cases[] = {
        {&plain, "x", "No braces here"},
        {&braced, "WP001", "Waypoint WP001 added"},
        {&braced, "", "Waypoint  added"},
        {&braced, nullptr, "Waypoint  added"},
        {&braced, longName.c_str(), "Waypoint " + std::string(255 - 9, 'n')},
    };
    for (const Case& c : cases) {
        T_NAV_vSetNavUINote(c.text, c.param, FALSE);
        EXPECT_EQ(std::string(T_NAV_pGetNavUINoteText()), c.shown);
    }
    EXPECT_EQ(count(alarms(), CMD_ID_SET_ALARM, NAV_UI_ALARM), 5);
    // One countdown, restarted by the last note: cleared after five updates.
    for (int i = 0; i < 4; ++i)
        T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    EXPECT_EQ(count(alarms(), CMD_ID_CLEAR_ALARM, NAV_UI_ALARM), 0);
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    EXPECT_EQ(count(alarms(), CMD_ID_CLEAR_ALARM, NAV_UI_ALARM), 1);
}

int s_yes = 0, s_no = 0;
void on_yes() {
    ++s_yes;
}
void on_no() {
    ++s_no;
}
void on_yes_asks_again() {
    ++s_yes;
    T_NAV_CONF_vSetup(&lang::Save_Current_Route, on_yes, on_no);
}

TEST_F(NavEngine, ConfirmationBoxesQueueAnswerAndGo) {
    s_yes = s_no = 0;
    static LANG_TEXT longText = {
        "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
        "fifteen sixteen seventeen eighteen nineteen twenty twentyone twentytwo twentythree "
        "twentyfour twentyfive twentysix twentyseven twentyeight twentynine thirty thirtyone "
        "thirtytwo thirtythree thirtyfour thirtyfive thirtysix thirtyseven thirtyeight "
        "thirtynine forty fortyone fortytwo fortythree fortyfour fortyfive fortysix fortyseven "
        "fortyeight fortynine fifty fiftyone fiftytwo fiftythree fiftyfour fiftyfive fiftysix "
        "fiftyseven fiftyeight fiftynine sixty sixtyone sixtytwo sixtythree sixtyfour"};
    T_NAV_CONF_vSetup(&longText, on_yes, on_no);
    EXPECT_EQ(T_NAV_CONF_nFirstLines(), 10) << "the box keeps ten lines";
    T_NAV_CONF_vReset();
    EXPECT_EQ(T_NAV_CONF_nQueued(), 0);

    for (int i = 0; i < 3; ++i)
        T_NAV_CONF_vSetup(&lang::Save_Current_Route, on_yes, on_no);
    T_NAV_CONF_vRemoveAllMatching(&lang::Save_Current_Route);
    EXPECT_EQ(T_NAV_CONF_nQueued(), 0);

    T_NAV_CONF_vSetup(&lang::Cancel_Navigation, on_yes_asks_again, on_no);
    press(KEY_MASK_CURSOR, CURSOR_EAST);
    EXPECT_EQ(s_yes, 1);
    EXPECT_EQ(T_NAV_CONF_pFirstStatement(), &lang::Save_Current_Route) << "the new box shows next";
    press(KEY_MASK_MARK); // consumed, nothing happens
    EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
    press(KEY_MASK_EXIT);
    EXPECT_EQ(s_no, 1);
    EXPECT_EQ(T_NAV_CONF_nQueued(), 0);
}

// --- Current track ---------------------------------------------------------------------------

TEST_F(NavEngine, TrackPointsNeedAFixAndTheLeastDistanceMeasuredAcrossTheSeam) {
    set_s("SNTI", 1);
    set_f("SNTD", 5.0f);
    const TRACK_V3* t = T_NAV_pGetCurrentTrackPtr();
    boat(20038000, 3000000);
    tick();
    EXPECT_EQ(t->sHeader.u16Count, 1u);
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(t->sHeader.u16Count, 1u) << "a boat standing still adds nothing";
    boat(-20038000, 3000000); // 600 map metres east, across the seam
    tick();
    EXPECT_EQ(t->sHeader.u16Count, 2u);
    H_DATABASE_bUpdateValueU32(FCID("IPFI"), 0, P_NORMAL);
    boat(-20030000, 3000000);
    tick();
    EXPECT_EQ(t->sHeader.u16Count, 2u) << "nothing without a fix";
    H_DATABASE_bUpdateValueU32(FCID("IPFI"), 2, P_NORMAL);
    tick();
    EXPECT_EQ(t->sHeader.u16Count, 3u);

    // The journal holds what a restart rebuilds.
    static TRACK_V3 rebuilt;
    T_NAV_NVRAM_vScanCurrentTrack(&rebuilt);
    EXPECT_EQ(rebuilt.sHeader.u16Count, 3u);
    EXPECT_EQ(rebuilt.sHeader.ptLast.x, t->sHeader.ptLast.x);
    EXPECT_EQ(rebuilt.sHeader.ptLast.y, t->sHeader.ptLast.y);

    // The saved track is drawn into the cached chart pictures: they are all
    // made anew, as are the panes' saved frames.
    s_bInvalidateChartImages = false;
    s_stateMain.bInvalidateSavedBitmap = false;
    T_NAV_vSaveCurrentTrack();
    EXPECT_EQ(t->sHeader.u16Count, 0u);
    EXPECT_NE(T_NAV_pGetTrackHeader(0), nullptr);
    EXPECT_TRUE(s_bInvalidateChartImages);
    EXPECT_TRUE(s_stateMain.bInvalidateSavedBitmap);
    T_NAV_NVRAM_vScanCurrentTrack(&rebuilt);
    EXPECT_EQ(rebuilt.sHeader.u16Count, 0u) << "saving empties the journal";
}

// The warning that less than ten minutes of track are left at the interval:
// the EXIT key is taken for about ten recording passes, once, and again only
// after the room has grown.
TEST_F(NavEngine, TrackMemoryWarningIsGivenOnceWhileLessThanTenMinutesAreLeft) {
    db_publish_task_mailbox(FCID("TKBD"), M_KEYB, "Keyboard Task Mailbox");
    set_s("SNTI", 1);
    set_f("SNTD", 5.0f);
    TRACK_V3* t = T_NAV_pGetCurrentTrackPtr();
    const S32 y = 3000000;
    S32 x = 100000;
    // Ten minutes of room at one point a second: 600 points left.
    auto fill_to_ten_minutes = [&] {
        while (t->sHeader.u16Count < TRACK_MAX_POINTS - 600) {
            U_NAV_vAddTrackPoint(t, x, y, 0, FALSE);
            x += 100;
        }
    };
    // Recording passes, each a point; the pass numbers that sent mails.
    auto passes = [&](int n) {
        std::vector<std::pair<int, int>> sent;
        for (int i = 1; i <= n; ++i) {
            boat(x, y);
            tick();
            x += 100;
            for (int m : nav_test::exit_key_mails())
                sent.push_back({i, m});
        }
        return sent;
    };

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first fill" : "after a clear");
        fill_to_ten_minutes();
        nav_test::exit_key_mails();
        // Pass 1 still finds ten minutes; pass 2 finds less.
        const auto sent = passes(40);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], std::make_pair(2, 1));
        EXPECT_EQ(sent[1].second, -1);
        EXPECT_GE(sent[1].first - sent[0].first, 10) << "shown for about ten passes";
        EXPECT_LE(sent[1].first - sent[0].first, 11);
        T_NAV_vClearCurrentTrack();
        EXPECT_TRUE(passes(1).empty()) << "a pass with room again re-arms the warning";
    }
}

// Wiping the navigation flash empties and makes again each of its folders,
// then ends the program with status 5.
TEST_F(NavEngine, WipingTheFlashEmptiesTheNavigationFoldersAndEndsWithStatusFive) {
    // Forked without re-running the test, so the child wipes this root.
    GTEST_FLAG_SET(death_test_style, "fast");
    set_s("SNTI", 1);
    const U16 a = waypoint(100000, 3000000, "A");
    route({a, waypoint(101000, 3000000, "B")});
    for (S32 x = 100000; x < 101000; x += 100) {
        boat(x, 3000000);
        tick();
    }
    T_NAV_vSaveCurrentTrack();
    boat(102000, 3000000);
    tick();
    LORPATH* p = T_NAV_pGetLorpath(0);
    memset(p, 0, sizeof *p);
    p->tHeader.nCount = 1;
    T_NAV_NVRAM_vSaveLorpath(p, 0, TRUE);
    const char* folders[] = {"wpts", "routes", "tracks", "lorpaths", "cr_track"};
    namespace fs = std::filesystem;
    for (const char* f : folders)
        ASSERT_FALSE(fs::is_empty(s_root + "/usr/korvid/" + f)) << f;
    EXPECT_EXIT(T_NAV_bWipeFlash(), ::testing::ExitedWithCode(5), "");
    for (const char* f : folders) {
        const std::string dir = s_root + "/usr/korvid/" + f;
        EXPECT_TRUE(fs::is_directory(dir)) << f;
        EXPECT_TRUE(fs::is_directory(dir) && fs::is_empty(dir)) << f;
    }
}

// --- Boat simulator --------------------------------------------------------------------------

U64 s_simClockMs = 0;
U64 sim_clock() {
    return s_simClockMs;
}

// The simulated boat against an independent reference of its step: the
// square course from a chosen start (all four corners, turning left), then a
// go-to that it steers to with the rudder weave, then on towards the last
// destination once the go-to has ended. Steps of uneven length each advance
// the clock by one second.
TEST_F(NavEngine, SimulatorSailsItsSquareAndSteersToTheDestinationAsTheReference) {
    ASSERT_TRUE(nav_test::have_program("python3"));
    // Chosen so the whole course lies within one entry of the Mercator
    // scale table: one scale serves the reference.
    const POINT start{-9340000, 4060000};
    const U16 scale = U_NAV_u16ScalingMMPerKm(start.y);
    set_s("SNLT", start.y);
    set_s("SNLN", start.x);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 4, P_NORMAL);
    s_simClockMs = 1000000;
    navengine::set_sim_clock_for_test(sim_clock);
    T_NAV_vInitSimulation();
    EXPECT_EQ(s("ILAT"), start.y);
    EXPECT_EQ(s("ILON"), start.x);

    std::ostringstream in;
    in << "start " << start.x << ' ' << start.y << "\nscale " << scale << '\n';
    struct Row {
        S32 x, y;
        F32 heading, speed;
        U32 index;
    };
    std::vector<Row> got;
    const S32 durations[] = {1000, 1000, 700, 1300};
    std::vector<U32> corners;
    auto step = [&] {
        const S32 ms = durations[got.size() % 4];
        s_simClockMs += static_cast<U64>(ms);
        in << "step " << ms << ' ' << s_simClockMs << ' ' << (u("INIP") != 0 ? 1 : 0) << '\n';
        const U32 before = u("IDTM");
        T_NAV_vHandleUpdateTimer();
        EXPECT_EQ(u("IDTM"), before + 1);
        got.push_back(
            {s("ILON"), s("ILAT"), f("IHDG"), f("ISOG"), navengine::s_u32IndexInAimpointList});
        ASSERT_EQ(U_NAV_u16ScalingMMPerKm(got.back().y), scale) << "the course left the entry";
        if (corners.empty() || corners.back() != got.back().index)
            corners.push_back(got.back().index);
    };
    // The square: north, west, south, east, back to the first leg.
    while (corners.size() < 6 && got.size() < 3000)
        step();
    EXPECT_EQ(corners, (std::vector<U32>{0, 1, 2, 3, 0, 1}));

    // A go-to 600 map metres east of the boat, sailed to its end.
    const POINT dest{s("ILON") + 600, s("ILAT")};
    in << "dest " << dest.x << ' ' << dest.y << '\n';
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(waypoint(dest.x, dest.y, "SIM")));
    size_t navigated = 0;
    while (u("INIP") != 0 && navigated < 2000) {
        step();
        ++navigated;
    }
    EXPECT_GT(navigated, 10u);
    EXPECT_EQ(u("INIP"), 0u) << "the go-to ends at the destination";
    for (int i = 0; i < 60; ++i)
        step();

    const auto out = nav_test::run_filter(
        std::string("python3 ") + KORVID_NAV_TEST_DIR + "/nav_sim_reference.py", in.str());
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const auto ref = nav_test::numbers((*out)[i]);
        SCOPED_TRACE("step " + std::to_string(i) + ": " + (*out)[i]);
        ASSERT_EQ(ref.size(), 5u);
        EXPECT_NEAR(got[i].x, ref[0], 2);
        EXPECT_NEAR(got[i].y, ref[1], 2);
        const double dh = std::fabs(got[i].heading - ref[2]);
        EXPECT_LT(std::fmin(dh, 360.0 - dh), 0.05) << got[i].heading;
        EXPECT_NEAR(got[i].speed, ref[3], 1e-4);
        EXPECT_EQ(got[i].index, static_cast<U32>(ref[4]));
        if (HasFailure()) break;
    }
}

} // namespace

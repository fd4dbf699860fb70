// The link task's navigation on a kernel with the navigation store and
// engine: status changes against the settings they write, the menu set-up
// as the menu task receives it, the position hold's borrowed waypoint, the
// hold named at the cursor, the reach of the cursor, and an edited route
// against the store.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "autopilot/link/u_crcst.h"
#include "autopilot/navquery/u_nav_quillon.h"
#include "autopilot/client/u_nav_quillon_mail.h"
#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "nav/maths/nv_navig.h"
#include "lang/autopilot.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_items.h"
#include "nav/engine/t_nav_contour.h"
#include "nav/engine/t_nav_internal.h"
#include "nav/maths/u_nav_geometry.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string text(LANG_TEXT* t) {
    return t ? (*t)[0] : "";
}

// The menu task's mails as lines: "+ place Title" and "- place Title",
// where a place is "Tab:", "Sub>>" or "view/split>".
std::vector<std::string> menu_mails() {
    std::vector<std::string> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        const auto place = [](LANG_TEXT* tab, LANG_TEXT* sub, LAYER_ID v, SPLIT_WINDOW_TYPE s) {
            if (tab) return text(tab) + ":";
            if (sub) return text(sub) + ">>";
            return std::to_string(static_cast<int>(v)) + "/" + std::to_string(static_cast<int>(s)) +
                   ">";
        };
        if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
            auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(g);
            out.push_back("+ " + place(m->pTabName, m->pSubMenuName, m->view, m->splitType) + " " +
                          text(m->descriptor.pMenuName));
        } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
            auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(g);
            out.push_back("- " + place(m->pTabName, m->pSubMenuName, m->view, m->splitType) + " " +
                          text(m->pMenuName));
        }
        H_MEMORY_vFree(h);
    }
    return out;
}

// Only the lines of one quick-menu window, of every view, and of the tabs
// and sub-menus.
std::vector<std::string> in_window(const std::vector<std::string>& lines, const std::string& w) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.find(">") == std::string::npos || l.compare(2, w.size(), w) == 0 ||
            l.compare(2, 5, "-1/1>") == 0 || l.find(">> ") != std::string::npos)
            out.push_back(l);
    return out;
}

class LinkNavigation : public ::testing::Test {
  protected:
    void SetUp() override {
        U_CONVERT_vInitialiseConversionUtility();
        T_NAV_NVRAM_vErase();
        T_NAV_vResetStore();
        T_NAV_vInitTracksWaypointsRoutes();
        navengine::reset_all_for_test();
        T_NAV_vSetDefaultSettings(FALSE);
        db_publish_task_mailbox(FCID("TMNU"), M_MENU, "Menu Task Mailbox");
        quillon::s_bNavAllowed = true;
        quillon::s_bPreviouslyFound = true;
        quillon::s_bUnitFound = true;
        reset_state();
        menu_mails();
    }
    void TearDown() override {
        reset_state();
        quillon::s_bNavAllowed = false;
        quillon::s_bPreviouslyFound = false;
        quillon::s_bUnitFound = false;
        menu_mails();
        T_NAV_NVRAM_vErase();
    }
    static void reset_state() {
        quillon::NavState& n = quillon::nav_state();
        n.bNavigationActive = n.bRouteActive = n.bStayvorActive = n.bNavigationPaused = false;
        n.bAutoPilotActive = n.bRecordActive = false;
        n.u16StatusParam = 0;
        n.u16TempWaypt = n.u16LastSavedWaypt = n.u16ActiveRouteNdx = quillon::kNone;
        n.u8StayvorIconRestore = n.u8StayvorStatusRestore = 0;
    }
    static U32 u32(const char (&k)[5], U32 fallback = 0xDEAD) {
        U32 v = fallback;
        H_DATABASE_bFetchU32(FCID(k), &v, nullptr, nullptr);
        return v;
    }
    static U16 waypoint(POINT at, U8 kind, U8 icon, const char* name) {
        WAYPOINT w{};
        w.u8Status = kind;
        w.u8Icon = icon;
        w.pt = at;
        std::memcpy(w.sName, name, strnlen(name, sizeof w.sName));
        return T_NAV_nAddWaypoint(&w, FALSE);
    }
    static WAYPOINT stored(U16 index) {
        MutexHold hold(RES_NAV_DATA);
        const WAYPOINT* w = T_NAV_pGetWaypoint(index);
        return w ? *w : WAYPOINT{};
    }
    static U8 kind_of(U16 index) {
        const WAYPOINT w = stored(index);
        return WP_KIND(&w);
    }
    static POINT at(double lat, double lon) {
        POSITION p{lat, lon};
        POINT pt{};
        nv_DegrToMeter(&p, &pt);
        return pt;
    }
    static GMSG_QUILN_U_WAYPOINT record_at(POINT pt, U32 flags) {
        GMSG_QUILN_U_WAYPOINT r{};
        EXPECT_TRUE(U_QUILLON_bConvertMM2LL(&pt, &r.s32coordY, &r.s32coordX));
        r.u32commFlags = flags;
        r.u8status = WP_KIND_WAYPOINT;
        return r;
    }
    // A message as the link delivers it to a handler.
    template <typename F, typename R> static void deliver(F handler, R* record) {
        GMSG_HEADER header{};
        GMSG_INFO info{};
        info.pMsgHeader = &header;
        info.pStructMsg = record;
        handler(M_QUILLON, &info, nullptr, nullptr);
    }
};

TEST_F(LinkNavigation, StatusChangesWriteTheirItems) {
    H_DATABASE_bUpdateValueU32(FCID("IPAO"), 7, P_NORMAL);
    // The heading mode at 91 - 1 degrees while navigation is allowed...
    T_QUILLON_vStatusChange(0x0017005Bu >> 16, 0x005B);
    EXPECT_EQ(u32("IPAH"), 91u);
    EXPECT_EQ(u32("IPAO"), 90u);
    EXPECT_EQ(quillon::nav_state().u16StatusParam, 91);
    // ...and while it is not: off, the held heading left, 0 kept.
    quillon::s_bNavAllowed = false;
    H_DATABASE_bUpdateValueU32(FCID("IPAO"), 7, P_NORMAL);
    T_QUILLON_vStatusChange(QUILLON_STATUS_AUTOPILOT, 91);
    EXPECT_EQ(u32("IPAH"), 0u);
    EXPECT_EQ(u32("IPAO"), 7u);
    EXPECT_EQ(quillon::nav_state().u16StatusParam, 0);

    // No status with the stored parameter writes nothing; another runs the
    // common part.
    H_DATABASE_bUpdateValueU32(FCID("IPNO"), 5, P_NORMAL);
    T_QUILLON_vStatusChange(QUILLON_STATUS_none, 0);
    EXPECT_EQ(u32("IPNO"), 5u);
    T_QUILLON_vStatusChange(QUILLON_STATUS_none, 3);
    EXPECT_EQ(u32("IPNO"), 0u);
    EXPECT_EQ(quillon::nav_state().u16StatusParam, 3);

    // A recording with the heading mode while nothing navigates: mode 0
    // in the end, IPRA untouched.
    H_DATABASE_bUpdateValueU32(FCID("IPRA"), 5, P_NORMAL);
    T_QUILLON_vStatusChange(QUILLON_STATUS_AUTOPILOT_RECORD, 0);
    EXPECT_EQ(u32("IPMD"), 0u);
    EXPECT_EQ(u32("IPRA"), 5u);

    // The first change that finds a navigation restarts its clock, later
    // ones do not.
    H_DATABASE_bUpdateValueFloat(FCID("IDST"), 9.0f, P_NORMAL);
    T_QUILLON_vStatusChange(QUILLON_STATUS_ROUTE_TO_END, 1);
    F32 dst = -1;
    H_DATABASE_bFetchFloat(FCID("IDST"), &dst, nullptr, nullptr);
    EXPECT_EQ(dst, 0.0f);
    EXPECT_EQ(u32("IPMD"), 7u);
    EXPECT_EQ(u32("IPNO"), 1u);
    H_DATABASE_bUpdateValueFloat(FCID("IDST"), 9.0f, P_NORMAL);
    T_QUILLON_vStatusChange(QUILLON_STATUS_ROUTE_REVERSE, 2);
    H_DATABASE_bFetchFloat(FCID("IDST"), &dst, nullptr, nullptr);
    EXPECT_EQ(dst, 9.0f);
    EXPECT_EQ(u32("IPMD"), 8u);

    // Lockouts: the command lockout ended keeps IPPL while the propeller's
    // holds; the same value twice does nothing the second time.
    T_QUILLON_vStatusChange(QUILLON_STATUS_PROP_LOCKOUT, 1);
    T_QUILLON_vStatusChange(QUILLON_STATUS_COMMAND_LOCKOUT, 1);
    T_QUILLON_vStatusChange(QUILLON_STATUS_COMMAND_LOCKOUT, 0);
    EXPECT_EQ(u32("IPPL"), 1u);
    H_DATABASE_bUpdateValueU32(FCID("IPPL"), 5, P_NORMAL);
    T_QUILLON_vStatusChange(QUILLON_STATUS_COMMAND_LOCKOUT, 0);
    EXPECT_EQ(u32("IPPL"), 5u);
    quillon::s_bInPropLockout = quillon::s_bInCmdLockout = false;
}

TEST_F(LinkNavigation, TheMenuSetUpFollowsPermissionAndHistory) {
    struct Case {
        bool allowed, found;
        std::vector<std::string> lines; // of the chart view's window, tabs and sub-menus
    } cases[] = {
        {true,
         true,
         {"+ 28/1> BackTrack",
          "- 28/1> Cancel AutoPilot",
          "- 28/1> AutoPilot Adjust",
          "+ 28/1> AutoPilot",
          "+ 28/1> Stayvor At Vessel",
          "- Alarms: Off Course Alarm",
          "- Alarms: Arrival Alarm",
          "+ Quillon>> Quillon Pre-Arrival Alarm",
          "+ Quillon>> Quillon Off Course Alarm",
          "+ Quillon>> AutoPilot Mode",
          "+ Quillon>> Prop Auto On",
          "+ Quillon>> AutoPilot Heading Line",
          "+ Quillon>> Arrival Mode",
          "+ Quillon>> BackTrack Distance",
          "- Nav: Continuous Navigation Mode",
          "- Accessories: Record Lorpath",
          "- Accessories: Stop Recording Lorpath",
          "+ Accessories: Record Lorpath",
          "+ 28/1> Mark Stayvor",
          "- 28/1> Stayvor At Cursor",
          "- 28/1> Save Stayvor",
          "- 28/1> Resume Navigation",
          "- -1/1> Stop Recording Lorpath",
          "- 28/1> Contour Offset",
          "- 28/1> Reverse Navigation",
          "- -1/1> Cancel Quillon Navigation",
          "- 28/1> Reverse Navigation",
          "- -1/1> Cancel Quillon Navigation"}},
        {false,
         false,
         {"- Quillon>> Quillon Pre-Arrival Alarm",
          "- Quillon>> Quillon Off Course Alarm",
          "+ Alarms: Off Course Alarm",
          "+ Alarms: Arrival Alarm",
          "- 28/1> Stayvor At Vessel",
          "- 28/1> BackTrack",
          "- 28/1> AutoPilot",
          "- 28/1> Cancel AutoPilot",
          "- 28/1> AutoPilot Adjust",
          "- Quillon>> AutoPilot Mode",
          "- Quillon>> Prop Auto On",
          "- Quillon>> AutoPilot Heading Line",
          "- Quillon>> Arrival Mode",
          "- Quillon>> BackTrack Distance",
          "+ Nav: Continuous Navigation Mode",
          "- Accessories: Record Lorpath",
          "- Accessories: Stop Recording Lorpath",
          "- 28/1> Mark Stayvor",
          "- 28/1> Stayvor At Cursor",
          "- 28/1> Save Stayvor",
          "- 28/1> Resume Navigation",
          "- -1/1> Stop Recording Lorpath",
          "- 28/1> Contour Offset",
          "- 28/1> Reverse Navigation",
          "- -1/1> Cancel Quillon Navigation",
          "- 28/1> Reverse Navigation",
          "- -1/1> Cancel Quillon Navigation"}},
    };
    for (const Case& c : cases) {
        quillon::s_bNavAllowed = c.allowed;
        quillon::s_bPreviouslyFound = c.found;
        H_DATABASE_bUpdateValueU32(FCID("IPAH"), 5, P_NORMAL);
        T_QUILLON_vSetupDynamicMenuItems();
        const std::vector<std::string> all = menu_mails();
        EXPECT_EQ(in_window(all, "28/1>"), c.lines) << c.allowed;
        EXPECT_EQ(u32("IPAH"), c.allowed ? 5u : 0u);
        // Every quick-menu entry goes to each of the twelve windows.
        size_t stayvor = 0;
        for (const std::string& l : all)
            stayvor += l.find("> Stayvor At Vessel") != std::string::npos;
        EXPECT_EQ(stayvor, 12u);
    }
}

TEST_F(LinkNavigation, TheCursorIsWithinReachUnderAQuarterMile) {
    // The distance as the unit keeps it (metres), from statute miles as the
    // unit converts them.
    struct Case {
        double miles;
        bool close;
    } cases[] = {{0.2499, true}, {0.25, false}, {0.2501, false}, {0.0, true}};
    for (const Case& c : cases) {
        const double metres = dConvertToInternal(c.miles, D_DISTANCE, U_STAT_MILES);
        H_DATABASE_bUpdateEverythingFloat(FCID("ICBD"), static_cast<F32>(metres), P_NORMAL,
                                          D_DISTANCE, nullptr, DB_NO_TIMEOUT);
        EXPECT_EQ(U_NAV_QUILLON_bIsCursorPointCloseForQuillonNav() != FALSE, c.close) << c.miles;
    }
}

TEST_F(LinkNavigation, AHoldBorrowsAWaypointAndGivesItBack) {
    struct Case {
        U8 kind, icon;
        bool keptAfter;
    } cases[] = {{WP_KIND_WAYPOINT, 5, true}, {WP_KIND_TEMPORARY, 5, false}};
    for (const Case& c : cases) {
        const POINT pt = at(45.0, -93.0);
        const U16 wp = waypoint(pt, c.kind, c.icon, "HOLD");
        ASSERT_NE(wp, quillon::kNone);
        GMSG_QUILN_U_WAYPOINT rec = record_at(pt, 0);
        deliver(T_QUILLON_bGmsgStartStayvor, &rec);
        EXPECT_EQ(stored(wp).u8Icon, WP_ICON_POSITION_HOLD);
        EXPECT_EQ(kind_of(wp), WP_KIND_WAYPOINT);
        EXPECT_EQ(u32("IPSL"), wp);
        EXPECT_EQ(u32("IPMD"), 3u);
        T_QUILLON_vStatusChange(QUILLON_STATUS_STAYVOR_CANCEL, 0);
        EXPECT_EQ(u32("IPSL"), quillon::kNone);
        if (c.keptAfter) {
            EXPECT_EQ(stored(wp).u8Icon, c.icon);
            EXPECT_EQ(kind_of(wp), c.kind);
            T_NAV_bDeleteWaypoint(wp, TRUE);
        } else {
            EXPECT_EQ(kind_of(wp), WP_KIND_FREE);
        }
        reset_state();
    }
}

// The autopilot's go-to whose record leaves the origin unset (zeros): the
// leg starts at the boat; a set origin is kept.
TEST_F(LinkNavigation, AGotoWithoutAnOriginStartsAtTheBoat) {
    quillon::s_bNavAllowed = true;
    const POINT boat = at(45.0, -93.0), target = at(45.01, -93.0), given = at(44.99, -93.0);
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), boat.y, P_NORMAL, D_POSITION_LAT_MM, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), boat.x, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                    DB_NO_TIMEOUT);
    struct Case {
        const char* what;
        bool originSet;
        POINT want;
    } cases[] = {{"no origin", false, boat}, {"an origin", true, given}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GMSG_QUILN_U_WAYPOINT rec = record_at(target, 0);
        if (c.originSet) {
            ASSERT_TRUE(U_QUILLON_bConvertMM2LL(&given, &rec.s32OriginPtY, &rec.s32OriginPtX));
        }
        deliver(T_QUILLON_bGmsgGoToWaypoint, &rec);
        const POINT origin = quillon::get_point(&quillon::NavState::tNavOriginPt);
        EXPECT_NEAR(origin.x, c.want.x, 2);
        EXPECT_NEAR(origin.y, c.want.y, 2);
        T_QUILLON_vStatusChange(QUILLON_STATUS_GOWAYPT_CANCEL, 0);
        reset_state();
    }
}

TEST_F(LinkNavigation, AHoldAtTheCursorIsNamedFromTheWaypointCounter) {
    H_DATABASE_bUpdateValueS32(FCID("SWID"), 41, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("ICWP"), quillon::kNone, P_NORMAL);
    const POINT pt = at(44.0, -92.0);
    // The cursor is active in the chart view.
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_FULL_WINDOW, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ICLN"), pt.x, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ICLT"), pt.y, P_NORMAL);
    T_QUILLON_vStayvorHere();
    S32 id = 0;
    H_DATABASE_bFetchS32(FCID("SWID"), &id, nullptr, nullptr);
    EXPECT_EQ(id, 42);
    U16 found = T_NAV_nFindWaypointAtPosition(pt.x, pt.y, FALSE);
    ASSERT_NE(found, quillon::kNone);
    EXPECT_EQ(std::string(stored(found).sName, 5), "SV042");
    EXPECT_EQ(stored(found).u8Icon, WP_ICON_POSITION_HOLD);
}

TEST_F(LinkNavigation, AnEditedRouteKeepsTheUsersWaypoints) {
    // A stored route of five: its third a permanent waypoint, its fourth a
    // temporary one.
    U16 ids[5];
    for (int i = 0; i < 5; ++i)
        ids[i] = waypoint(at(45.0 + 0.01 * i, -93.0), i == 3 ? WP_KIND_TEMPORARY : WP_KIND_WAYPOINT,
                          0, ("R" + std::to_string(i)).c_str());
    ROUTE r{};
    RT_SET_COUNT(&r, 5);
    r.u32DateTime = 1;
    std::memcpy(r.sName, "EDIT", 4);
    std::copy(ids, ids + 5, r.anWaypoint);
    const U16 route = T_NAV_u16SaveRouteFromQuillon(&r);
    ASSERT_NE(route, quillon::kNone);
    quillon::nav_state().bRouteActive = true;
    quillon::nav_state().u16ActiveRouteNdx = route;

    struct Case {
        std::vector<int> received; // indexes into ids
        std::vector<int> merged;
        int gone; // a waypoint no longer in the store, -1 none
    } cases[] = {
        {{0, 1, 3, 4}, {0, 1, 3, 4}, -1}, // the third (permanent) removed: kept stored
        {{0, 1, 4}, {0, 1, 4}, 3},        // the temporary one removed: deleted
    };
    for (const Case& c : cases) {
        std::vector<GMSG_QUILN_U_WAYPOINT> recs;
        for (int i : c.received) {
            GMSG_QUILN_U_WAYPOINT w{};
            const WAYPOINT s = stored(ids[i]);
            ASSERT_TRUE(U_QUILLON_bWaypointToGmsg(&s, &w, 0));
            recs.push_back(w);
        }
        GMSG_QUILN_U_ROUTE msg{};
        msg.u32Count = static_cast<U32>(recs.size());
        msg.daWaypts = {static_cast<int>(recs.size()), recs.data()};
        deliver(T_QUILLON_bGmsgUpdateRoute, &msg);
        ROUTE now{};
        {
            MutexHold hold(RES_NAV_DATA);
            now = *T_NAV_pGetRoute(route);
        }
        ASSERT_EQ(RT_COUNT(&now), c.merged.size());
        for (size_t i = 0; i < c.merged.size(); ++i)
            EXPECT_EQ(now.anWaypoint[i], ids[c.merged[i]]) << i;
        EXPECT_EQ(kind_of(ids[2]), WP_KIND_WAYPOINT);
        if (c.gone >= 0) {
            EXPECT_EQ(kind_of(ids[c.gone]), WP_KIND_FREE);
        }
    }
    // Counts a route cannot hold or beyond the records sent change nothing.
    GMSG_QUILN_U_WAYPOINT two[2] = {};
    GMSG_QUILN_U_ROUTE bad{};
    bad.u32Count = 5;
    bad.daWaypts = {2, two};
    deliver(T_QUILLON_bGmsgUpdateRoute, &bad);
    bad.u32Count = 0x40000000u | 60u; // the count is the low 30 bits
    deliver(T_QUILLON_bGmsgFollowRoute, &bad);
    MutexHold hold(RES_NAV_DATA);
    EXPECT_EQ(RT_COUNT(T_NAV_pGetRoute(route)), 3u);
}

// --- Waypoint exchange --------------------------------------------------------------

class LinkData : public LinkNavigation {
  protected:
    static GMSG_QUILLON_QUERY query_at(POINT centre, U16 range, U8 sort, U8 mask) {
        GMSG_QUILLON_QUERY q{};
        q.u16range = range;
        q.u8SortOrder = sort;
        q.u8typeMask = mask;
        EXPECT_TRUE(U_QUILLON_bConvertMM2LL(&centre, &q.s32coordY, &q.s32coordX));
        return q;
    }
    static std::vector<U16> found(U8 slot) {
        std::vector<U16> out;
        for (const QUERY_LIST_DATA& d : quillon::waypoint_page(slot, 0xFFFF))
            out.push_back(d.u16Index);
        return out;
    }
    // The query point: the test's waypoints lie around it in map metres.
    static POINT centre() { return at(45.5, 8.25); }
    static POINT off(S32 dx, S32 dy) { return {centre().x + dx, centre().y + dy}; }
};

TEST_F(LinkData, AQueryKeepsTheKindsAndTypesAskedForWithinItsRadius) {
    const POINT c = centre();
    const U16 range = 1000;
    const S32 R = static_cast<S32>(range * U_NAV_u16ScalingMMPerKm(c.y) / 1024);
    const U16 plain = waypoint(off(100, 0), WP_KIND_WAYPOINT, 3, "PLAIN");
    const U16 hold = waypoint(off(0, 200), WP_KIND_WAYPOINT, WP_ICON_POSITION_HOLD, "HOLD");
    const U16 temporary = waypoint(off(-300, 0), WP_KIND_TEMPORARY, 3, "TEMP");
    const U16 mob = waypoint(off(0, -400), WP_KIND_MOB, 3, "MOB");
    const U16 edge = waypoint(off(R, 0), WP_KIND_WAYPOINT, 3, "EDGE");
    const U16 beyond = waypoint(off(R, 1), WP_KIND_WAYPOINT, 3, "BEYOND");
    ASSERT_NE(beyond, NAV_NO_ID);
    struct Case {
        U8 mask;
        std::vector<U16> want;
    };
    // Nearest first: the default order.
    for (const Case& k : {Case{0, {}}, Case{1, {hold}}, Case{2, {plain, temporary, edge}},
                          Case{3, {plain, hold, temporary, edge}}}) {
        EXPECT_EQ(quillon::query_waypoints(2, query_at(c, range, 0, k.mask)), k.want.size());
        EXPECT_EQ(found(2), k.want) << "mask " << int(k.mask);
    }
    EXPECT_NE(mob, NAV_NO_ID);
    // A query point beyond the map finds nothing and empties the slot.
    GMSG_QUILLON_QUERY far = query_at(c, range, 0, 3);
    far.s32coordY = 81 * 6000000;
    EXPECT_EQ(quillon::query_waypoints(2, far), 0u);
    EXPECT_TRUE(found(2).empty());
}

TEST_F(LinkData, QueriesSortAndPageAndSlotsStayApart) {
    const POINT c = centre();
    // Twelve waypoints, the nearest named last, the farthest made first.
    std::vector<U16> made;
    for (int i = 0; i < 12; ++i) {
        WAYPOINT w{};
        w.u8Status = WP_KIND_WAYPOINT;
        w.pt = off(0, 1200 - 100 * i);
        w.u32DateTime = 1000 + static_cast<U32>(i);
        const std::string name = std::string(1, static_cast<char>('L' - i)) + "WP";
        std::memcpy(w.sName, name.c_str(), name.size());
        made.push_back(T_NAV_nAddWaypoint(&w, FALSE));
    }
    ASSERT_EQ(quillon::query_waypoints(1, query_at(c, 2000, quillon::QUILLON_SORT_NAME, 3)), 12u);
    const auto names = quillon::waypoint_page(1, 0xFFFF);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.front().u16Index, made.back()) << "A before B";
    EXPECT_EQ(quillon::query_waypoints(3, query_at(c, 2000, quillon::QUILLON_SORT_CREATE_TIME, 3)),
              12u);
    EXPECT_EQ(found(3).front(), made.back()) << "the newest first";
    // The slot of id 1 keeps its names while 3 is asked; ids above 6 use 0.
    EXPECT_EQ(found(1).front(), made.back());
    for (U8 sort :
         {quillon::QUILLON_SORT_none, quillon::QUILLON_SORT_DISTANCE, quillon::QUILLON_SORT_LAST}) {
        ASSERT_EQ(quillon::query_waypoints(9, query_at(c, 2000, sort, 3)), 12u);
        const auto page = quillon::waypoint_page(0, 0xFFFF);
        EXPECT_TRUE(std::is_sorted(
            page.begin(), page.end(),
            [](const auto& a, const auto& b) { return a.u16Distance < b.u16Distance; }))
            << "sort " << int(sort);
    }
    // Pages: start in the high half, maximum in the low.
    struct Case {
        U32 request;
        size_t n;
        U16 first;
    };
    for (const Case& k : {Case{5u << 16 | 10, 7, made[6]}, Case{0u << 16 | 3, 3, made[11]},
                          Case{12u << 16 | 10, 0, 0}, Case{13u << 16 | 10, 0, 0}}) {
        const auto page = quillon::waypoint_page(0, k.request);
        EXPECT_EQ(page.size(), k.n) << std::hex << k.request;
        if (!page.empty()) {
            EXPECT_EQ(page.front().u16Index, k.first) << std::hex << k.request;
        }
    }
    // An entry: the store's name and date, 0 in the fields of paths.
    const QUERY_LIST_DATA d = quillon::waypoint_page(0, 1)[0];
    EXPECT_EQ(d.uName[0], 'A');
    EXPECT_EQ(d.u32CreationTime, 1011u);
    EXPECT_EQ(d.u32LastUsed, 1011u);
    EXPECT_EQ(d.u32UID_L | d.u32UID_H | d.u8Data1 | d.u8Data2, 0u);
}

TEST_F(LinkData, BearingsRoundToWholeDegreesAndDistancesAreFeet) {
    const POINT c = centre();
    // 359.6 degrees (a little west of north) is entered as 360.
    const U16 north = waypoint(off(-7, 1000), WP_KIND_WAYPOINT, 3, "N");
    ASSERT_EQ(quillon::query_waypoints(4, query_at(c, 2000, 0, 3)), 1u);
    const QUERY_LIST_DATA d = quillon::waypoint_page(4, 1)[0];
    EXPECT_EQ(d.u16Index, north);
    EXPECT_EQ(d.u16Bearing, 360);
    // The rhumb distance in whole feet, truncated.
    double course = 0, nm = 0;
    POSITION a{}, b{};
    const POINT there = off(-7, 1000);
    nv_RouteAngle(&c, &there, &course);
    nv_MeterToDegr(&c, &a);
    nv_MeterToDegr(&there, &b);
    nv_CalcDistance(&a, &b, course, &nm);
    EXPECT_EQ(d.u16Distance, static_cast<U16>(nm * 1852.0 / 0.3048));
}

TEST_F(LinkData, ASingleWaypointCarriesTheRequestsFlagsAndNoneIsIcon255) {
    const U16 w = waypoint(centre(), WP_KIND_WAYPOINT, 7, "SINGLE");
    const GMSG_QUILN_U_WAYPOINT rec = quillon::waypoint_data(w, 0x1234);
    EXPECT_EQ(rec.u32commFlags, 0x1234u);
    EXPECT_EQ(rec.uName[0], 'S');
    EXPECT_EQ(rec.u8icon, 7);
    EXPECT_EQ(rec.u8status, WP_KIND_WAYPOINT);
    // The none answer for 0xFFFF and for an index that names no used slot.
    for (U16 none : {U16{0xFFFF}, U16{2999}, U16{0x3FFF}}) {
        const GMSG_QUILN_U_WAYPOINT n = quillon::waypoint_data(none, 5);
        EXPECT_EQ(n.u8icon, 0xFF) << none;
        EXPECT_EQ(n.uName[0], 0) << none;
        EXPECT_EQ(n.s32coordX | n.s32coordY, 0) << none;
    }
}

TEST_F(LinkData, StoringTakesTheKindAndDepthAndNeverDuplicatesAPosition) {
    H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 3.456f, P_NORMAL);
    GMSG_QUILN_U_WAYPOINT r = record_at(off(50, 50), 0);
    r.u8status = 0; // neither kind bit: temporary
    r.u16depth = 77;
    ASSERT_TRUE(T_QUILLON_bSaveGmsgWaypoint(&r, TRUE));
    const U16 first = quillon::nav_state().u16LastSavedWaypt;
    EXPECT_EQ(kind_of(first), WP_KIND_TEMPORARY);
    EXPECT_EQ(stored(first).u16Depth, 346) << "the unit's depth, centimetres";
    // An upload keeps the autopilot's depth and the kind it names.
    GMSG_QUILN_U_WAYPOINT u = record_at(off(60, 60), 0);
    u.u16depth = 77;
    ASSERT_TRUE(T_QUILLON_bSaveGmsgWaypoint(&u, FALSE));
    const U16 second = quillon::nav_state().u16LastSavedWaypt;
    EXPECT_EQ(kind_of(second), WP_KIND_WAYPOINT);
    EXPECT_EQ(stored(second).u16Depth, 77);
    // At the exact place of a stored one: nothing new, yet success.
    GMSG_QUILN_U_WAYPOINT again = record_at(off(50, 50), 0);
    ASSERT_TRUE(T_QUILLON_bSaveGmsgWaypoint(&again, TRUE));
    EXPECT_EQ(quillon::nav_state().u16LastSavedWaypt, first);
    EXPECT_EQ(quillon::nav_state().u16TempWaypt, quillon::kNone);
    EXPECT_EQ(quillon::query_waypoints(0, query_at(centre(), 500, 0, 3)), 2u);
    // A position beyond the map is refused.
    GMSG_QUILN_U_WAYPOINT bad = record_at(off(0, 0), 0);
    bad.s32coordY = 85 * 6000000;
    EXPECT_FALSE(T_QUILLON_bSaveGmsgWaypoint(&bad, TRUE));
}

TEST_F(LinkData, AnUploadKeepsEverythingOrNothing) {
    // Twenty waypoints, more than the first lists held, all kept.
    T_QUILLON_vStartAutoUpload();
    for (int i = 0; i < 20; ++i) {
        GMSG_QUILN_U_WAYPOINT r = record_at(off(10 * i, 0), 0);
        ASSERT_TRUE(T_QUILLON_bSaveGmsgWaypoint(&r, FALSE)) << i;
    }
    ASSERT_NE(quillon::upload_record(), nullptr);
    EXPECT_EQ(quillon::upload_record()->paWayptList.size(), 20u);
    T_QUILLON_vEndAutoUpload();
    EXPECT_EQ(quillon::upload_record(), nullptr);
    EXPECT_EQ(quillon::query_waypoints(0, query_at(centre(), 2000, 0, 3)), 20u);

    // One that did not fit: everything this upload stored goes again.
    T_QUILLON_vStartAutoUpload();
    for (int i = 0; i < 3; ++i) {
        GMSG_QUILN_U_WAYPOINT r = record_at(off(10 * i, 500), 0);
        ASSERT_TRUE(T_QUILLON_bSaveGmsgWaypoint(&r, FALSE));
    }
    ++quillon::upload_record()->nWayptCount;
    T_QUILLON_vEndAutoUpload();
    EXPECT_EQ(quillon::query_waypoints(0, query_at(centre(), 2000, 0, 3)), 20u);
    // Nothing to end without an upload.
    T_QUILLON_vEndAutoUpload();
    EXPECT_EQ(quillon::query_waypoints(0, query_at(centre(), 2000, 0, 3)), 20u);
}

TEST(LinkDataText, TheUploadNoteCountsPathsThenWaypoints) {
    EXPECT_EQ(quillon::upload_end_note(2, 5),
              "2 Lorpaths and 5 Waypoints were added to the network");
}

// --- The navigation task's mails ------------------------------------------------------

TEST(NavigationEvents, EachCallBackPostsItsCommandWithItsData) {
    while (MSGHEADER* h = L_MBOX_Receive(M_NAV))
        H_MEMORY_vFree(h);
    auto path = [] {
        auto* p = static_cast<LORPATH*>(H_MEMORY_pvMalloc(sizeof(LORPATH)));
        std::memset(static_cast<void*>(p), 0, sizeof *p);
        return p;
    };
    const POINT pt{12, 34};
    struct Case {
        std::function<void()> call;
        int cmd, sub;
        enum { none, point, start, path } data;
    };
    const std::vector<Case> cases = {
        {[] { U_NAV_QUILLON_vFollowContour_1(); }, 1, 1, Case::none},
        {[] { U_NAV_QUILLON_vFollowContour_2(); }, 1, 2, Case::none},
        {[] { U_NAV_QUILLON_vExtendFTC(); }, 1, 3, Case::none},
        {[] { U_NAV_QUILLON_vReverseFTC(); }, 1, 4, Case::none},
        {[] { U_NAV_QUILLON_vEndFTC(); }, 1, 6, Case::none},
        {[&] { U_NAV_QUILLON_vOnFTCStarted(path()); }, 1, 7, Case::path},
        {[&] { U_NAV_QUILLON_vOnFTCExtended(path()); }, 1, 8, Case::path},
        {[&] { U_NAV_QUILLON_vOnFTCNewOffset(path()); }, 1, 9, Case::path},
        {[&] { U_NAV_QUILLON_vOnFTCReversed(path()); }, 1, 10, Case::path},
        {[] { U_NAV_QUILLON_vOnFTCEnded(); }, 1, 11, Case::none},
        {[&] { U_NAV_QUILLON_vLpthNavStarted(path(), TRUE, 5, LORPATH_TYPE_REGULAR); }, 2, 0,
         Case::start},
        {[] { U_NAV_QUILLON_vLpthNavReversed(FALSE, 6); }, 2, 1, Case::start},
        {[] { U_NAV_QUILLON_vLpthNavEnded(); }, 2, 2, Case::none},
        {[&] { U_NAV_QUILLON_vLpthRecordingStarted(&pt); }, 2, 3, Case::point},
        {[&] { U_NAV_QUILLON_vLpthRecordPoint(&pt); }, 2, 4, Case::point},
        {[] { U_NAV_QUILLON_vLpthRecordingEnded(); }, 2, 5, Case::none},
        {[&] { U_NAV_QUILLON_vLpthRecordingSync(path()); }, 2, 6, Case::start},
    };
    for (const Case& k : cases) {
        k.call();
        MSGHEADER* h = L_MBOX_Receive(M_NAV);
        ASSERT_NE(h, nullptr) << k.cmd << "." << k.sub;
        auto* m = reinterpret_cast<NAV_QUILLON_DATA_MSG*>(h);
        EXPECT_EQ(m->header.Cmd, CMD_ID_NAV_QUILLON);
        EXPECT_EQ(m->eQlCmd, k.cmd);
        EXPECT_EQ(m->eQlSubCmd, k.sub);
        EXPECT_EQ(m->pData == nullptr, k.data == Case::none) << k.cmd << "." << k.sub;
        if (k.data == Case::point) {
            EXPECT_EQ(static_cast<POINT*>(m->pData)->x, 12);
            EXPECT_EQ(static_cast<POINT*>(m->pData)->y, 34);
        }
        if (k.data == Case::start) {
            auto* s = static_cast<LPTH_NAV_START_MSG*>(m->pData);
            EXPECT_EQ(s->pLorpath == nullptr, k.sub == 1);
            EXPECT_EQ(s->nClosestTP, k.sub == 0 ? 5 : (k.sub == 1 ? 6 : 0));
            EXPECT_EQ(s->eLpthType, k.sub == 6 ? LORPATH_TYPE_RECORDING
                                               : (k.sub == 0 ? LORPATH_TYPE_REGULAR : 0u));
            if (s->pLorpath) H_MEMORY_vFree(s->pLorpath);
        }
        if (m->pData) H_MEMORY_vFree(m->pData);
        H_MEMORY_vFree(h);
        EXPECT_EQ(L_MBOX_Receive(M_NAV), nullptr) << "one mail per event";
    }
}

// --- Recorded paths and contours ------------------------------------------------------

class LinkPaths : public LinkData {
  protected:
    void SetUp() override {
        LinkData::SetUp();
        quillon::s_bNavEnabled = true;
        while (MSGHEADER* h = L_MBOX_Receive(M_NAV))
            H_MEMORY_vFree(h);
    }
    void TearDown() override {
        quillon::s_bNavEnabled = false;
        quillon::nav_state().bFTContourActive = quillon::nav_state().bFTCinitiator = false;
        while (MSGHEADER* h = L_MBOX_Receive(M_NAV)) {
            auto* m = reinterpret_cast<NAV_QUILLON_DATA_MSG*>(h);
            if (m->pData) H_MEMORY_vFree(m->pData);
            H_MEMORY_vFree(h);
        }
        LinkData::TearDown();
    }
    // A path of n points 30 map metres apart, going east.
    static LORPATH path(U32 n, const char* name = "PATH") {
        LORPATH p{};
        p.tHeader.nCount = n;
        std::memcpy(p.tHeader.sName, name, strnlen(name, 11));
        for (U32 i = 0; i < n; ++i)
            p.aTrackPoints[i] = off(static_cast<S32>(30 * i), 0);
        return p;
    }
    // The link record of a path; its points live in `words`.
    static GMSG_QUILN_U_LORPATH record(const LORPATH& p, std::vector<S32>& words) {
        GMSG_QUILN_U_LORPATH r{};
        EXPECT_TRUE(T_QUILLON_bLorpathToGmsg(&r, &p, TRUE, TRUE));
        words.assign(static_cast<S32*>(r.daPoints.pData),
                     static_cast<S32*>(r.daPoints.pData) + r.daPoints.nMembers);
        H_MEMORY_vFree(r.daPoints.pData);
        r.daPoints = {static_cast<int>(words.size()), words.data()};
        return r;
    }
    static std::string active_name() {
        char name[16] = {};
        T_QUILLON_vGetActiveStr(name);
        return name;
    }
    static S32 stored_paths() {
        U16 order[NAV_MAX_LORPATHS];
        S32 n = 0;
        T_NAV_vGetLorpaths(&n, order, NAV_MAX_LORPATHS);
        return n;
    }
};

TEST_F(LinkPaths, APathCrossesTheLinkAndBackToItsResolution) {
    LORPATH p = path(20);
    p.tHeader.u64UID = 0x0123456789ABCDEFull;
    std::vector<S32> words;
    const GMSG_QUILN_U_LORPATH r = record(p, words);
    ASSERT_EQ(r.daPoints.nMembers, 40);
    EXPECT_EQ(r.u32UID_L, 0x89ABCDEFu);
    EXPECT_EQ(r.u32UID_H, 0x01234567u);
    LORPATH back{};
    ASSERT_TRUE(T_QUILLON_bGmsgToLorpath(&r, &back));
    EXPECT_EQ(back.tHeader.nCount, 20u);
    EXPECT_EQ(back.tHeader.u64UID, p.tHeader.u64UID);
    EXPECT_EQ(std::string(back.tHeader.sName), "PATH");
    for (U32 i = 0; i < 20; ++i) {
        EXPECT_NEAR(back.aTrackPoints[i].x, p.aTrackPoints[i].x, 1) << i;
        EXPECT_NEAR(back.aTrackPoints[i].y, p.aTrackPoints[i].y, 1) << i;
    }
    EXPECT_EQ(back.tHeader.ptLowerLeft.x, back.aTrackPoints[0].x);
    EXPECT_EQ(back.tHeader.ptUpperRight.x, back.aTrackPoints[19].x);
    EXPECT_EQ(back.tHeader.u32PointsHash,
              U_CRCST_u32Calc(0xFFFFFFFFu, reinterpret_cast<const U32*>(words.data()), 40));
}

TEST_F(LinkPaths, ReceivedCountsAndTargetsAreCheckedBeforeUse) {
    std::vector<S32> words(2 * NAV_MAX_LORPATH_POINTS + 2, 1);
    struct Case {
        int members;
        U32 target;
        bool store, follow;
    };
    for (const Case& k :
         {Case{40, 0, true, true}, Case{40, 19, true, true}, Case{40, 20, true, false},
          Case{39, 0, false, false}, Case{704, 0, true, true}, Case{705, 0, false, false},
          Case{706, 0, false, false}, Case{0, 0, true, false}, Case{-2, 0, false, false}}) {
        GMSG_QUILN_U_LORPATH r{};
        r.daPoints = {k.members, words.data()};
        r.u32ClosestPt = k.target;
        EXPECT_EQ(quillon::lorpath_record_ok(&r, false), k.store) << k.members << "/" << k.target;
        EXPECT_EQ(quillon::lorpath_record_ok(&r, true), k.follow) << k.members << "/" << k.target;
    }
}

TEST_F(LinkPaths, AStoredPathIsKeptOnceAndABadOneNotAtAll) {
    LORPATH p = path(20);
    std::vector<S32> words;
    GMSG_QUILN_U_LORPATH r = record(p, words);
    deliver(T_QUILLON_bGmsgStoreLorpath, &r);
    EXPECT_EQ(stored_paths(), 1);
    deliver(T_QUILLON_bGmsgStoreLorpath, &r);
    EXPECT_EQ(stored_paths(), 1) << "the same points again";
    // A query of 500 m lists it, nearest point and all.
    const auto list = quillon::lorpath_list(query_at(centre(), 500, 0, 3));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].uName[0], 'P');
    EXPECT_EQ(quillon::lorpath_list(query_at(off(0, 5000), 500, 0, 3)).size(), 0u);
    // An odd member count never reaches the store.
    LORPATH q = path(20, "OTHER");
    q.aTrackPoints[0].y += 500;
    GMSG_QUILN_U_LORPATH odd = record(q, words);
    odd.daPoints.nMembers = 39;
    deliver(T_QUILLON_bGmsgStoreLorpath, &odd);
    EXPECT_EQ(stored_paths(), 1);
    // The autopilot deletes the path it was given.
    deliver(T_QUILLON_bGmsgDeleteLorpath, &r);
    EXPECT_EQ(stored_paths(), 0);
}

TEST_F(LinkPaths, AContourTravelsInLinkUnitsUnderItsDepthsName) {
    LORPATH c{};
    c.tHeader.nCount = 2;
    std::memcpy(c.tHeader.sName, "12 ft", 5);
    c.aTrackPoints[0] = {1000000, 1000000};
    c.aTrackPoints[1] = {1000100, 1000000};
    menu_mails();
    T_QUILLON_vStartFollowContourData(&c);
    EXPECT_EQ(c.aTrackPoints[0].x, 6000000);
    EXPECT_EQ(c.aTrackPoints[0].y, 6000000);
    EXPECT_TRUE(quillon::nav_state().bFTCinitiator);
    EXPECT_EQ(active_name(), "Contour 12");
    // No back-track while the contour is followed, in any chart window.
    const std::vector<std::string> mails = menu_mails();
    EXPECT_EQ(std::count_if(mails.begin(), mails.end(),
                            [](const std::string& l) {
                                return l.rfind("- ", 0) == 0 && l.find("> BackTrack") != l.npos;
                            }),
              12);
    EXPECT_EQ(quillon::contour_active_name("12 ft"), "Contour 12");
    EXPECT_EQ(quillon::contour_active_name("deep"), "Contour 0");
    // Nothing without points.
    quillon::nav_state().bFTCinitiator = false;
    LORPATH empty{};
    T_QUILLON_vStartFollowContourData(&empty);
    EXPECT_FALSE(quillon::nav_state().bFTCinitiator);
}

// A contour's name from the navigation task is the active name (and goes
// to the autopilot); one the autopilot gives is kept as it stands.
TEST_F(LinkPaths, AContoursNameIsTheActiveName) {
    U_QUILLON_vUpdateContourStr("22 feet and more");
    EXPECT_EQ(active_name(), "22 feet and");
    LORPATH p = path(5, "14 ft");
    std::vector<S32> words;
    GMSG_QUILN_U_LORPATH r = record(p, words);
    deliver(T_QUILLON_bGmsgFollowContour, &r);
    EXPECT_EQ(active_name(), "14 ft");
    LORPATH q = path(5, "16 ft");
    GMSG_QUILN_U_LORPATH u = record(q, words);
    u.u32commFlags = 0x20;
    deliver(T_QUILLON_bGmsgUpdateContour, &u);
    EXPECT_EQ(active_name(), "16 ft");
}

// Without a working record for the autopilot's contour the unit does
// nothing: no contour following, no name, nothing for the navigation task.
TEST_F(LinkPaths, AFollowWithoutMemoryForItsRecordDoesNothing) {
    LORPATH p = path(5, "14 ft");
    std::vector<S32> words;
    GMSG_QUILN_U_LORPATH r = record(p, words);
    quillon::set_active_name_here("BEFORE");
    std::vector<void*> held;
    while (void* b = H_MEMORY_pvMallocNoWait(static_cast<U32>(sizeof(LORPATH))))
        held.push_back(b);
    deliver(T_QUILLON_bGmsgFollowContour, &r);
    for (void* b : held)
        H_MEMORY_vFree(b);
    EXPECT_EQ(active_name(), "BEFORE");
    EXPECT_FALSE(quillon::nav_state().bFTContourActive);
    EXPECT_NE(u32("IPMD", 0), 9u);
    EXPECT_EQ(L_MBOX_Receive(M_NAV), nullptr);
}

TEST_F(LinkPaths, TheAutopilotsContourShowsWithoutTheOffset) {
    LORPATH p = path(5, "12 ft");
    p.tHeader.u32ClosestTP = 2;
    std::vector<S32> words;
    GMSG_QUILN_U_LORPATH r = record(p, words);
    menu_mails();
    deliver(T_QUILLON_bGmsgFollowContour, &r);
    EXPECT_EQ(u32("IPMD"), 9u);
    EXPECT_TRUE(quillon::nav_state().bFTContourActive);
    EXPECT_EQ(quillon::nav_state().u16LorpathTargetIndex, 2);
    const std::vector<std::string> mails = menu_mails();
    const auto has = [&](const std::string& t) {
        return std::any_of(mails.begin(), mails.end(), [&](const std::string& l) {
            return l.rfind("+ ", 0) == 0 && l.find(t) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("Reverse Navigation"));
    EXPECT_TRUE(has("Cancel Quillon Navigation"));
    EXPECT_FALSE(has("Contour Offset"));
    MSGHEADER* h = L_MBOX_Receive(M_NAV);
    ASSERT_NE(h, nullptr);
    auto* m = reinterpret_cast<NAV_QUILLON_DATA_MSG*>(h);
    EXPECT_EQ(m->eQlSubCmd, NAV_QL_FTC_NOTIFY_START);
    ASSERT_NE(m->pData, nullptr);
    EXPECT_EQ(static_cast<LORPATH*>(m->pData)->tHeader.nCount, 5u);
    H_MEMORY_vFree(m->pData);
    H_MEMORY_vFree(h);

    // Updates by their flags, a reversal first.
    struct Case {
        U32 flags;
        int sub;
    };
    for (const Case& k :
         {Case{0x80 | 0x20, NAV_QL_FTC_NOTIFY_REVERSE}, Case{0x20 | 0x40, NAV_QL_FTC_NOTIFY_EXTEND},
          Case{0x40, NAV_QL_FTC_NOTIFY_NEW_OFFSET}, Case{0x01, 0}}) {
        r.u32commFlags = k.flags;
        deliver(T_QUILLON_bGmsgUpdateContour, &r);
        MSGHEADER* u = L_MBOX_Receive(M_NAV);
        if (k.sub == 0) {
            EXPECT_EQ(u, nullptr) << "discarded";
            continue;
        }
        ASSERT_NE(u, nullptr) << std::hex << k.flags;
        auto* n = reinterpret_cast<NAV_QUILLON_DATA_MSG*>(u);
        EXPECT_EQ(n->eQlSubCmd, k.sub) << std::hex << k.flags;
        if (n->pData) H_MEMORY_vFree(n->pData);
        H_MEMORY_vFree(u);
    }
    // A follow whose target lies beyond its points is refused.
    r.u32ClosestPt = 5;
    r.u32commFlags = 0;
    deliver(T_QUILLON_bGmsgFollowContour, &r);
    EXPECT_EQ(L_MBOX_Receive(M_NAV), nullptr);
}

// --- Recording paths ---------------------------------------------------------------

// The unit records by itself: an autopilot is there but navigation with it
// is not enabled.
class LinkRecording : public LinkPaths {
  protected:
    void SetUp() override {
        LinkPaths::SetUp();
        quillon::s_bNavEnabled = false;
        H_DATABASE_bUpdateValueS32(FCID("SIID"), 1, P_NORMAL);
        T_NAV_CONF_vReset();
    }
    void TearDown() override {
        quillon::record_state() = quillon::RecordState{};
        T_NAV_CONF_vReset();
        LinkPaths::TearDown();
    }
    static void boat(POINT pt) {
        H_DATABASE_bUpdateValueS32(FCID("ILON"), pt.x, P_NORMAL);
        H_DATABASE_bUpdateValueS32(FCID("ILAT"), pt.y, P_NORMAL);
    }
    static POINT north(POINT from, S32 dy) { return {from.x, from.y + dy}; }
    static float metres(POINT a, POINT b) {
        return static_cast<float>(
            dConvertFromInternal(T_NAV_fDistanceBetweenPoints(&a, &b), D_DISTANCE, U_METRES));
    }
    // The smallest northward step from `from` that the engine measures as
    // 10 m or more.
    static S32 ten_metres_from(POINT from) {
        S32 dy = 1;
        while (metres(from, north(from, dy)) < 10.0f)
            ++dy;
        return dy;
    }
    // What the navigation task does with the link's path mails; the
    // points of the recording it was sent, in order.
    static std::vector<POINT> run_navigation_mails() {
        std::vector<POINT> points;
        while (MSGHEADER* h = L_MBOX_Receive(M_NAV)) {
            auto* m = reinterpret_cast<NAV_QUILLON_DATA_MSG*>(h);
            if (m->eQlCmd == 2) {
                if ((m->eQlSubCmd == 3 || m->eQlSubCmd == 4) && m->pData)
                    points.push_back(*static_cast<POINT*>(m->pData));
                navengine::lorpath_command(m->eQlSubCmd, m->pData);
            } else if (m->pData) {
                H_MEMORY_vFree(m->pData);
            }
            H_MEMORY_vFree(h);
        }
        return points;
    }
    static std::string active_name() {
        char name[quillon::kActiveNameBytes] = {};
        T_QUILLON_vGetActiveStr(name);
        return name;
    }
    static const LORPATH* stored_named(const char* name) {
        for (U16 i = 0; i < NAV_MAX_LORPATHS; ++i) {
            const LORPATH* p = T_NAV_pGetLorpath(i);
            if (p && p->tHeader.nCount > 0 && std::string(p->tHeader.sName) == name) return p;
        }
        return nullptr;
    }
    static bool save_question_up() {
        return T_NAV_CONF_nQueued() == 1 &&
               T_NAV_CONF_pFirstStatement() == &lang::Save_Current_Lorpath;
    }
};

TEST_F(LinkRecording, APointIsTakenFromTenMetresOfTheLastOneAndTheSavedPathIsNamedFromSIID) {
    const POINT start = centre();
    boat(start);
    T_QUILLON_vRecord(0);
    EXPECT_EQ(T_NAV_CONF_nQueued(), 0) << "stopping no recording asks nothing";
    T_QUILLON_vRecord(1);
    ASSERT_TRUE(quillon::nav_state().bRecordActive);
    ASSERT_TRUE(quillon::record_state().bFFrecord);
    EXPECT_EQ(active_name(), "LP0002");
    EXPECT_EQ(u32("IPRA"), 1u);
    EXPECT_EQ(u32("SIID"), 1u) << "not advanced before the save";

    // Three rounds: a step just short of 10 m from the last point taken is
    // passed over, the next one taken.
    std::vector<POINT> taken{start};
    U32 feet = 0;
    for (int round = 0; round < 3; ++round) {
        const POINT last = taken.back();
        const S32 ten = ten_metres_from(last);
        const POINT shortOf = north(last, ten - 1), at = north(last, ten);
        ASSERT_GT(metres(last, shortOf), 9.0f);
        boat(shortOf);
        quillon::record_tick();
        EXPECT_EQ(quillon::record_state().u32LorpathRecordCount, taken.size()) << round;
        boat(at);
        quillon::record_tick();
        EXPECT_EQ(quillon::record_state().u32LorpathRecordCount, taken.size() + 1) << round;
        feet += static_cast<U32>(metres(last, at) / 0.3048);
        taken.push_back(at);
    }
    const std::vector<POINT> sent = run_navigation_mails();
    ASSERT_EQ(sent.size(), taken.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].x, taken[i].x) << i;
        EXPECT_EQ(sent[i].y, taken[i].y) << i;
    }

    // Stop, then Yes: the path is stored with its length, SIID advances.
    T_QUILLON_vRecord(0);
    EXPECT_TRUE(save_question_up());
    quillon::record_answer(true);
    run_navigation_mails();
    EXPECT_FALSE(quillon::nav_state().bRecordActive);
    EXPECT_FALSE(quillon::record_state().bFFrecord);
    EXPECT_EQ(u32("IPRA"), 0u);
    EXPECT_EQ(u32("SIID"), 2u);
    MutexHold hold(RES_NAV_DATA);
    const LORPATH* p = stored_named("LP0002");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->tHeader.nCount, taken.size());
    EXPECT_EQ(p->tHeader.u32TotalLengthFt, feet);
    EXPECT_NE(p->tHeader.u64UID, 0u);
    EXPECT_NE(p->tHeader.u32PointsHash, 0u);
    EXPECT_EQ(p->tHeader.u32Color, 17u);
    EXPECT_EQ(T_NAV_QUILLON_vGetRecordedLpth(), nullptr) << "the recording's path is released";
}

TEST_F(LinkRecording, ThePointLimitEndsTheRecordingWithOneQuestionAndNoKeepsSIID) {
    POINT at = centre();
    boat(at);
    T_QUILLON_vRecord(1);
    for (int i = 0; i < 400; ++i) {
        at = north(at, 40); // some 28 m
        boat(at);
        quillon::record_tick();
    }
    EXPECT_EQ(quillon::record_state().u32LorpathRecordCount, NAV_MAX_LORPATH_POINTS);
    EXPECT_FALSE(quillon::nav_state().bRecordActive);
    EXPECT_TRUE(save_question_up());
    EXPECT_EQ(run_navigation_mails().size(), NAV_MAX_LORPATH_POINTS);
    // No: nothing is kept and the running number stays.
    quillon::record_answer(false);
    EXPECT_EQ(u32("SIID"), 1u);
    EXPECT_EQ(stored_paths(), 0);
    EXPECT_EQ(u32("IPRA"), 0u);
    // A start while one runs is no second start.
    T_QUILLON_vRecord(1);
    at = north(at, 40);
    boat(at);
    quillon::record_tick();
    const U32 points = quillon::record_state().u32LorpathRecordCount;
    ASSERT_EQ(points, 2u);
    T_QUILLON_vRecord(1);
    EXPECT_EQ(quillon::record_state().u32LorpathRecordCount, points);
}

// A request to follow a path while recording waits behind the question and
// is carried out after either answer: the follow gives the stored path the
// hash of its points, which it lacked.
TEST_F(LinkRecording, AFollowRequestWaitsBehindTheQuestionWhateverTheAnswer) {
    for (bool yes : {true, false}) {
        T_NAV_NVRAM_vErase();
        T_NAV_vResetStore();
        LORPATH made = path(4, yes ? "YES" : "NO");
        const U16 index = T_NAV_u16LorpathAdd(&made);
        ASSERT_NE(index, NAV_NO_ID);
        boat(centre());
        T_QUILLON_vRecord(1);
        QUILLON_DATA_MSG m{};
        m.msg.Cmd = CMD_ID_QUILLON;
        m.eQuillonCmd = QL_CMD_GOTO_LORPATH;
        m.u32ItemIndex = index;
        T_QUILLON_vHandleCommandMail(&m);
        EXPECT_TRUE(save_question_up()) << yes;
        const auto hash = [&] {
            MutexHold hold(RES_NAV_DATA);
            return T_NAV_pGetLorpath(index)->tHeader.u32PointsHash;
        };
        EXPECT_EQ(hash(), 0u) << "not followed before the answer";
        quillon::record_answer(yes);
        EXPECT_NE(hash(), 0u) << yes;
        EXPECT_EQ(quillon::record_state().eRecordConfirmation, quillon::POSTREC_JUST_CONFIRM);
        run_navigation_mails();
        T_NAV_CONF_vReset();
    }
}

TEST_F(LinkPaths, AFollowedPathIsStoredOnceAndItsFlagsChooseWhatHappens) {
    LORPATH p = path(6, "FOLLOW");
    p.tHeader.u64UID = 0x1122334455667788ull;
    p.tHeader.u32ClosestTP = 3;
    std::vector<S32> words;
    GMSG_QUILN_U_LORPATH r = record(p, words);
    deliver(T_QUILLON_bGmsgStoreLorpath, &r);
    ASSERT_EQ(stored_paths(), 1);
    struct Case {
        U32 flags;
        bool recording;
        int sub; // the navigation task's mail, -1 none
        U32 mode;
        int stored;
    };
    for (const Case& k : {
             Case{0x0001, false, 0, quillon::QUILLON_LORPATH_REV_MODE, 1}, // toward its start
             Case{0x0000, false, 0, quillon::QUILLON_LORPATH_FWD_MODE, 1}, // the known UID
             Case{0x4000, true, -1, 0, 1},                                 // resumed: refused
             Case{0x5000, false, 6, 0, 1}, // the autopilot's recording so far
         }) {
        quillon::nav_state().bRecordActive = k.recording;
        quillon::nav_state().bPlayBackActive = false;
        r.u32commFlags = k.flags;
        deliver(T_QUILLON_bGmsgFollowLorpath, &r);
        MSGHEADER* h = L_MBOX_Receive(M_NAV);
        // A mail of the recording's end may come first.
        while (h && reinterpret_cast<NAV_QUILLON_DATA_MSG*>(h)->eQlSubCmd == 5) {
            H_MEMORY_vFree(h);
            h = L_MBOX_Receive(M_NAV);
        }
        if (k.sub < 0) {
            EXPECT_EQ(h, nullptr) << std::hex << k.flags;
        } else {
            ASSERT_NE(h, nullptr) << std::hex << k.flags;
            auto* m = reinterpret_cast<NAV_QUILLON_DATA_MSG*>(h);
            EXPECT_EQ(m->eQlSubCmd, k.sub) << std::hex << k.flags;
            auto* s = static_cast<LPTH_NAV_START_MSG*>(m->pData);
            ASSERT_NE(s, nullptr);
            if (k.sub == 0) {
                EXPECT_EQ(s->bToStart, (k.flags & 1) ? TRUE : FALSE);
                EXPECT_EQ(s->nClosestTP, 3);
                EXPECT_EQ(u32("IPMD"), k.mode);
            } else {
                EXPECT_EQ(u32("IPRA"), 1u);
            }
            H_MEMORY_vFree(s->pLorpath);
            H_MEMORY_vFree(s);
            H_MEMORY_vFree(h);
        }
        while (MSGHEADER* rest = L_MBOX_Receive(M_NAV)) {
            auto* m = reinterpret_cast<NAV_QUILLON_DATA_MSG*>(rest);
            if (m->pData) H_MEMORY_vFree(m->pData);
            H_MEMORY_vFree(rest);
        }
        EXPECT_EQ(stored_paths(), k.stored) << std::hex << k.flags;
    }
    // A path not known yet is kept.
    LORPATH q = path(6, "NEW");
    q.aTrackPoints[2].y += 77;
    q.tHeader.u64UID = 99;
    GMSG_QUILN_U_LORPATH n = record(q, words);
    quillon::nav_state().bRecordActive = false;
    deliver(T_QUILLON_bGmsgFollowLorpath, &n);
    EXPECT_EQ(stored_paths(), 2);
    quillon::nav_state().bPlayBackActive = false;
}

TEST_F(LinkPaths, TheContourOffsetSliderKeepsToItsLimitsInEachUnit) {
    quillon::nav_state().bFTCinitiator = true;
    T_QUILLON_vRegister_FTContour_Zipmenu(FALSE, TRUE);
    const MENU_LIMITS* limits = nullptr;
    while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
            auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(g);
            if (text(m->descriptor.pMenuName) == "Contour Offset")
                limits = m->descriptor.parameters.slider.pLimits;
        }
        H_MEMORY_vFree(h);
    }
    ASSERT_NE(limits, nullptr);
    struct Case {
        UNIT_TYPE unit;
        F32 low, high;
    };
    const Case want[] = {
        {U_FEET, -300, 300}, {U_METRES, -91, 91}, {U_FATHOMS, -50, 50}, {U_NONE, -10, 10}};
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(limits[i].Units, want[i].unit) << i;
        EXPECT_EQ(limits[i].fMinimum, want[i].low) << i;
        EXPECT_EQ(limits[i].fMaximum, want[i].high) << i;
        EXPECT_EQ(limits[i].fIncrement, 1.0f) << i;
    }
}

// The waypoint manager's export and deletion: lists of two waypoints with
// a free slot between them, and one path.
class LinkMulti : public LinkPaths {
  protected:
    ::QL_MULTIPOINT_DATA* lists() {
        w0 = waypoint(off(0, 0), WP_KIND_WAYPOINT, 1, "W0");
        w1 = waypoint(off(0, 100), WP_KIND_WAYPOINT, 1, "W1");
        LORPATH made = path(4, "P0");
        p0 = T_NAV_u16LorpathAdd(&made);
        auto* d =
            static_cast<::QL_MULTIPOINT_DATA*>(H_MEMORY_pvMalloc(sizeof(::QL_MULTIPOINT_DATA)));
        auto* wl = static_cast<U16*>(H_MEMORY_pvMalloc(3 * sizeof(U16)));
        auto* pl = static_cast<U16*>(H_MEMORY_pvMalloc(sizeof(U16)));
        wl[0] = w0;
        wl[1] = 2999; // no waypoint
        wl[2] = w1;
        pl[0] = p0;
        *d = ::QL_MULTIPOINT_DATA{3, 0, wl, 1, 0, pl};
        return d;
    }
    U16 w0 = 0, w1 = 0, p0 = 0;
};

TEST_F(LinkMulti, ADeletionMarksOneItemPerAnswerAndPassesOverEmptySlots) {
    quillon::start_multi_delete(lists());
    ASSERT_NE(w0, w1) << w0;
    ASSERT_NE(w1, NAV_NO_ID);
    ASSERT_NE(p0, NAV_NO_ID);
    EXPECT_EQ(kind_of(w0), WP_KIND_FREE);
    EXPECT_EQ(kind_of(w1), WP_KIND_WAYPOINT) << "one item per step";
    T_QUILLON_vMarkMultiple();
    EXPECT_EQ(kind_of(w1), WP_KIND_FREE);
    EXPECT_EQ(stored_paths(), 1);
    T_QUILLON_vMarkMultiple();
    EXPECT_EQ(stored_paths(), 0);
    T_QUILLON_vMarkMultiple(); // the end: the record goes
    T_QUILLON_vMarkMultiple(); // nothing left to step
}

TEST_F(LinkMulti, AnExportSendsEachItemOnceAndGoesOnPastOneItCannotSend) {
    quillon::start_export(lists());
    ASSERT_TRUE(quillon::export_active());
    // The erase's report, then an acknowledgement per item: W0, W1, P0.
    for (int step = 0; step < 3; ++step) {
        T_QUILLON_vPresetData();
        EXPECT_TRUE(quillon::export_active()) << step;
    }
    T_QUILLON_vPresetData();
    EXPECT_FALSE(quillon::export_active());
    // Exported items stay on the unit.
    EXPECT_EQ(kind_of(w0), WP_KIND_WAYPOINT);
    EXPECT_EQ(stored_paths(), 1);
}

} // namespace

namespace {

// The tick's order within a second: the peer's loss is judged before the
// elapsed time is written, so the second on which the autopilot is lost
// neither times nor keeps the position hold that the loss ends.
TEST_F(LinkNavigation, TheTickJudgesThePeersLossBeforeItTimesTheNavigation) {
    struct Case {
        const char* what;
        U32 silentTicks; // before this tick
        bool lost;
        S32 ietm;
    };
    const Case cases[] = {
        {"a tick while the autopilot reports", 5, false, 100},
        {"the twentieth silent tick", 19, true, -7},
    };
    for (const Case& c : cases) {
        quillon::s_bUnitFound = true;
        quillon::s_u32TimeoutCounter = c.silentTicks;
        quillon::NavState& n = quillon::nav_state();
        n.bStayvorActive = true;
        n.u32ActiveStartTime = 900;
        H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, P_NORMAL);
        H_DATABASE_bUpdateValueS32(FCID("IETM"), -7, P_NORMAL);
        quillon::tick();
        EXPECT_EQ(quillon::s_bUnitFound.load(), !c.lost) << c.what;
        S32 ietm = 0;
        ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("IETM"), &ietm, nullptr, nullptr)) << c.what;
        EXPECT_EQ(ietm, c.ietm) << c.what;
        if (c.lost) {
            EXPECT_FALSE(n.bStayvorActive) << "the loss ends the hold";
        }
        reset_state();
        menu_mails();
    }
}

} // namespace

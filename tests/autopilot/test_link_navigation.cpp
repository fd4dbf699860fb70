// The link task's navigation on a kernel with the navigation store and
// engine: status changes against the settings they write, the menu set-up
// as the menu task receives it, the position hold's borrowed waypoint, the
// hold named at the cursor, the reach of the cursor, and an edited route
// against the store.
#include "autopilot/t_quillon_internal.h"
#include "autopilot/t_quillon_nav_internal.h"
#include "autopilot/u_nav_quillon.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_mutex.h"
#include "core/lsvc.h"
#include "core/u_convert.h"
#include "nav/nv_navig.h"
#include "nav/t_nav.h"
#include "nav/t_nav_internal.h"
#include "navstore/t_nav_init.h"
#include "navstore/t_nav_nvram.h"
#include "navstore/t_nav_store.h"
#include "ui/u_menu.h"
#include "ui/u_view.h"

#include <gtest/gtest.h>

#include <algorithm>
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
         {"- 28/1> Cancel AutoPilot",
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
          "- 28/1> Reverse Navigation",
          "- -1/1> Cancel Quillon Navigation"}},
        {false,
         false,
         {"- Quillon>> Quillon Pre-Arrival Alarm",
          "- Quillon>> Quillon Off Course Alarm",
          "+ Alarms: Off Course Alarm",
          "+ Alarms: Arrival Alarm",
          "- 28/1> Stayvor At Vessel",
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

} // namespace

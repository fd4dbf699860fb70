// Route editing in the manager and the route information window: "Plan
// Route" and what "Exit and Discard?" undoes (a new route, a reorder begun
// from the browsed route, an Add/Remove edit with a reorder inside it, never
// an older backup of another route), the reorder at the route's ends, the
// route form's share change and "Save as Route"; the legs of the
// information window against GeographicLib's RhumbSolve, in the magnetic
// heading unit too, and a route of more points than its array holds.
#include "manager_fixture.h"

#include "core/runtime/u_convert.h"
#include "lang/wpmanager.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav_alarm.h"
#include "support/command.h"
#include "support/need.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"

#include <cmath>
#include <cstdio>

namespace {

using wpm_test::Clicks;
using wpm_test::Manager;

class Routes : public Manager {
  protected:
    void SetUp() override {
        Manager::SetUp();
        H_DATABASE_bUpdateValueS32(FCID("ILAT"), 5591000, P_NORMAL);
        H_DATABASE_bUpdateValueS32(FCID("ILON"), -9800000, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1700000000, P_NORMAL);
        for (int i = 0; i < 4; ++i) {
            char n[8];
            snprintf(n, sizeof n, "W%d", i);
            w[i] = waypoint(n, root, 1, 0, POINT{i * 1000, i * 2000});
        }
    }
    void TearDown() override {
        T_NAV_CONF_vReset();
        Manager::TearDown();
    }
    std::vector<U16> points(U16 routeId) {
        const ROUTE* r = T_NAV_pGetRoute(NAV_ROUTE_INDEX(routeId));
        if (!r) return {};
        return std::vector<U16>(r->anWaypoint, r->anWaypoint + RT_POINTS(r));
    }
    U16 w[4]{};
};

TEST_F(Routes, PlanRouteListsTheNewRouteAndADiscardDeletesItButNeverWritesAnOlderBackup) {
    const U16 a = route("A", {w[0], w[1]}, root);
    // A header save of A leaves its backup set outside any edit.
    browse(root, a);
    T_NAV_GROUP_vEditRoute(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(save().good, 1u);
    EXPECT_EQ(g_wpmRouteIndexBackupForEdit, a);
    // A changes afterwards.
    ROUTE changed = *T_NAV_pGetRoute(NAV_ROUTE_INDEX(a));
    RT_SET_COUNT(&changed, 3);
    changed.anWaypoint[0] = w[2], changed.anWaypoint[1] = w[1], changed.anWaypoint[2] = w[0];
    ASSERT_TRUE(T_NAV_bSaveRoute(NAV_ROUTE_INDEX(a), &changed, FALSE));

    struct Case {
        const char* what;
        bool addPoint;
    } cases[] = {{"empty", false}, {"with a waypoint added", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        browse(root);
        T_NAV_GROUP_vNewRoute(0);
        ASSERT_NE(form(), nullptr);
        EXPECT_EQ(value(0), "RT002");
        EXPECT_STREQ(wpm::text(row(3).name), "Plan Route");
        EXPECT_EQ(save().good, 1u);
        EXPECT_EQ(g_wpm.mode, MODE_EDIT_ROUTE);
        const U16 made = g_wpm.editGroup;
        ASSERT_EQ(wpm::kind_of(made), WpmKind::route);
        EXPECT_NE(made, a);
        EXPECT_EQ(wpm::highlighted_id(), made) << "listed in the browsed group at once";
        EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(made));
        if (c.addPoint) {
            ASSERT_TRUE(T_NAV_GROUP_bEnterDirectory(root, w[3]));
            EXPECT_EQ(cursor(CURSOR_EAST).good, 1u);
            EXPECT_EQ(points(made), std::vector<U16>{w[3]});
        }
        T_NAV_GROUP_vDiscardChangesConfirm();
        EXPECT_EQ(wpm::route_of(made), nullptr);
        EXPECT_EQ(g_wpm.mode, MODE_BROWSE);
        EXPECT_EQ(points(a), (std::vector<U16>{w[2], w[1], w[0]})) << "A kept as it is now";
    }
}

TEST_F(Routes, ADiscardUndoesAReorderAndAWholeAddRemoveEdit) {
    const U16 r = route("R", {w[0], w[1], w[2]}, root);
    const std::vector<U16> before = points(r);

    // Reorder from the row menu of a browsed route's point, two moves.
    browse(r, w[0]);
    T_NAV_GROUP_vRouteEditReorder(0);
    EXPECT_EQ(g_wpm.mode, MODE_REORDER_WAYPOINT_IN_ROUTE);
    cursor(CURSOR_SOUTH);
    cursor(CURSOR_SOUTH);
    EXPECT_EQ(points(r), (std::vector<U16>{w[1], w[2], w[0]}));
    EXPECT_EQ(wpm::highlighted_id(), w[0]) << "the highlight moves with the point";
    T_NAV_GROUP_vDiscardChangesConfirm();
    EXPECT_EQ(points(r), before);

    // Add/Remove, two points added, a reorder inside the edit, discard.
    browse(root, r);
    T_NAV_GROUP_vAddRemoveRoute(0);
    EXPECT_EQ(g_wpm.mode, MODE_EDIT_ROUTE);
    for (U16 p : {w[3], w[0]}) {
        ASSERT_TRUE(T_NAV_GROUP_bEnterDirectory(root, p));
        EXPECT_EQ(cursor(CURSOR_EAST).good, 1u);
    }
    ASSERT_EQ(points(r).size(), 5u);
    ASSERT_TRUE(T_NAV_GROUP_bEnterDirectory(r, w[1]));
    T_NAV_GROUP_vRouteEditReorder(0);
    cursor(CURSOR_NORTH);
    EXPECT_EQ(points(r)[0], w[1]);
    T_NAV_GROUP_vDiscardChangesConfirm();
    EXPECT_EQ(points(r), before);
}

TEST_F(Routes, ReorderStopsAtTheEndsAndNeedsTwoPoints) {
    const U16 one = route("ONE", {w[0]}, root);
    browse(one, w[0]);
    T_NAV_GROUP_vRouteEditReorder(0);
    EXPECT_EQ(g_wpm.mode, MODE_BROWSE) << "one point: nothing to reorder";

    std::vector<U16> fifty;
    for (int i = 0; i < NAV_MAX_ROUTE_POINTS; ++i)
        fifty.push_back(w[i % 4]);
    fifty[0] = w[3];
    const U16 r = route("FIFTY", fifty, root);
    struct Case {
        U16 at;
        bool up;
        bool swaps;
    } cases[] = {{0, true, false}, {49, false, false}, {0, false, true}, {49, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << (c.up ? " up" : " down"));
        browse(r);
        const std::vector<U16> old = points(r);
        T_NAV_GROUP_vRouteEditChangeWaypointOrder(c.at, c.up);
        const std::vector<U16> now = points(r);
        const int other = c.up ? c.at - 1 : c.at + 1;
        if (c.swaps) {
            EXPECT_EQ(now[c.at], old[other]);
            EXPECT_EQ(now[other], old[c.at]);
        } else {
            EXPECT_EQ(now, old);
        }
    }
}

TEST_F(Routes, TheRouteFormMovesARouteToTheOtherPartitionAndSaveAsCopiesAllButTheName) {
    const U16 r = route("R", {w[0], w[1]}, root);
    browse(root, r);
    T_NAV_GROUP_vEditRoute(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_FALSE(row(1).bDisabled);
    row(1).value_string[0] = 0; // locked
    row(2).value_string[0] = 0; // hidden
    form()->bDirty = TRUE;
    EXPECT_EQ(save().good, 1u);
    const U16 copy = wpm::highlighted_id();
    ASSERT_EQ(wpm::kind_of(copy), WpmKind::route);
    EXPECT_NE(copy, r);
    const ROUTE* locked = wpm::route_of(copy);
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(RT_IS_LOCKED(locked));
    EXPECT_NE(locked->u32Word & RT_HIDE, 0u);
    EXPECT_EQ(RT_POINTS(locked), 2u);
    EXPECT_EQ(wpm::route_of(r), nullptr) << "the shared route went with its last link";

    T_NAV_GROUP_vSaveAsRoute(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(value(0), "R");
    const Clicks refused = save();
    EXPECT_EQ(refused.bad, 1u) << "the unchanged name";
    EXPECT_NE(form(), nullptr);
    set(0, "R COPY");
    EXPECT_EQ(save().good, 1u);
    const U16 dup = wpm::highlighted_id();
    const ROUTE* d = wpm::route_of(dup);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(dup, copy);
    EXPECT_STREQ(d->sName, "R COPY");
    const ROUTE* src = wpm::route_of(copy);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(d->u32Word, src->u32Word) << "points, share state and visibility";
    EXPECT_EQ(0, memcmp(d->anWaypoint, src->anWaypoint, sizeof d->anWaypoint));
}

// From the chart the form opens over the view, its Shared row fixed, and
// takes the manager's keys until it closes.
TEST_F(Routes, TheChartSideRouteFormSavesAndGivesTheKeysBack) {
    const U16 r = route("CHART", {w[0], w[1]}, root);
    EXPECT_FALSE(T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(NAV_ROUTE_INDEX(r)))
        << "the callers ignore the result, which is always FALSE";
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(g_wpm.mode, MODE_WAYPOINTSETTINGS);
    EXPECT_EQ(g_wpm.input, STATE_ITEM_LIST);
    EXPECT_EQ(value(0), "CHART");
    EXPECT_TRUE(row(1).bDisabled);
    row(2).value_string[0] = 0;
    set(0, "CHARTED");
    EXPECT_EQ(save().good, 1u);
    const ROUTE* saved = wpm::route_of(r);
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved->sName, "CHARTED");
    EXPECT_NE(saved->u32Word & RT_HIDE, 0u);
    EXPECT_EQ(RT_POINTS(saved), 2u);
    EXPECT_FALSE(T_NAV_GROUP_vWindowExist()) << "keys and layer given back";
}

// The window's legs, read back in nautical miles and true degrees.
struct Leg {
    double nm;
    double bearing;
};
std::vector<Leg> legs_shown(void) {
    const wpm::RouteInfoView v = wpm::route_info_view();
    std::vector<Leg> out;
    for (int i = 0; i + 1 < v.count; ++i)
        out.push_back(
            {dConvertFromInternal(v.distance[i], D_DISTANCE, U_NAUT_MILES), v.bearing[i]});
    return out;
}

double angle_diff(double a, double b) {
    double d = std::fmod(a - b + 540.0, 360.0) - 180.0;
    return std::fabs(d);
}

TEST_F(Routes, RouteLegsAgreeWithRhumbSolveAndFollowTheMagneticVariation) {
    KORVID_NEED(support::have_program("RhumbSolve"),
                "RhumbSolve (Debian geographiclib-tools) is not installed");
    const POSITION at[] = {{44.95, -93.10}, {45.40, -92.60}, {44.70, -91.90}, {44.71, -93.50}};
    std::vector<U16> ids;
    std::vector<POSITION> stored;
    for (const POSITION& p : at) {
        POINT pt{};
        ASSERT_EQ(nv_DegrToMeter(&p, &pt), NV_OK);
        POSITION back{};
        nv_MeterToDegr(&pt, &back);
        stored.push_back(back);
        ids.push_back(waypoint("LEG", root, 1, 0, pt));
    }
    const U16 r = route("LEGS", ids, root);
    H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_TRUE, P_NORMAL);
    browse(root, r);
    T_NAV_GROUP_vRouteInfo(0);
    ASSERT_NE(g_wpm.popup, nullptr);
    EXPECT_STREQ(wpm::text(g_wpm.popup->strTitle), "Show Route Information");
    const std::vector<Leg> legs = legs_shown();
    ASSERT_EQ(legs.size(), 3u);
    for (size_t i = 0; i < legs.size(); ++i) {
        SCOPED_TRACE(i);
        char cmd[256];
        snprintf(cmd, sizeof cmd, "echo %.9f %.9f %.9f %.9f | RhumbSolve -i -p 9", stored[i].lat,
                 stored[i].lon, stored[i + 1].lat, stored[i + 1].lon);
        const auto out = support::command_output(cmd);
        ASSERT_TRUE(out.has_value());
        double azi = 0, metres = 0;
        ASSERT_EQ(sscanf(out->c_str(), "%lf %lf", &azi, &metres), 2);
        // One nautical mile a minute of latitude against the ellipsoid's
        // meridian: about half a percent.
        EXPECT_NEAR(legs[i].nm * 1852.0, metres, metres * 0.0055);
        EXPECT_LE(angle_diff(legs[i].bearing, azi), 0.02);
    }

    // The magnetic unit: true less the variation, kept within 0 ... 360.
    struct Case {
        float variation;
        bool valid;
    } cases[] = {{10.0f, true}, {-7.5f, true}, {10.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variation);
        H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_MAGNETIC, P_NORMAL);
        H_DATABASE_bUpdateValueFloat(FCID("IMGV"), c.variation, P_NORMAL);
        if (!c.valid) H_DATABASE_vDeleteEntry(FCID("IMGV"));
        T_NAV_GROUP_vRouteInfo(0);
        const std::vector<Leg> mag = legs_shown();
        ASSERT_EQ(mag.size(), legs.size());
        for (size_t i = 0; i < mag.size(); ++i) {
            const double want =
                c.valid ? std::fmod(360.0 + legs[i].bearing - c.variation, 360.0) : legs[i].bearing;
            EXPECT_NEAR(mag[i].bearing, want, 1e-4);
            EXPECT_GE(mag[i].bearing, 0.0);
            EXPECT_LT(mag[i].bearing, 360.0);
        }
    }
}

TEST_F(Routes, TheInformationWindowShowsAtMost49LegsAndScrollsWithinThem) {
    struct Case {
        const char* what;
        U32 count; // the count word, which may claim more than the array
        int legs;
    } cases[] = {{"one point", 1, 0}, {"fifty points", 50, 49}, {"a count past 50", 3000, 49}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROUTE rec{};
        rec.u32DateTime = 5;
        snprintf(rec.sName, sizeof rec.sName, "INFO");
        for (int i = 0; i < NAV_MAX_ROUTE_POINTS; ++i)
            rec.anWaypoint[i] = w[i % 4];
        RT_SET_COUNT(&rec, std::min<U32>(c.count, NAV_MAX_ROUTE_POINTS));
        const U16 slot = T_NAV_u16RouteAdd(&rec);
        ASSERT_NE(slot, NAV_NO_ID);
        const U16 id = static_cast<U16>(NAV_ID_ROUTE_BASE + slot);
        ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
        browse(root, id);
        ASSERT_EQ(wpm::highlighted_id(), id);
        // A damaged count word in memory, after the list took the route.
        RT_SET_COUNT(T_NAV_pGetRoute(slot), c.count);
        T_NAV_GROUP_vRouteInfo(0);
        ASSERT_TRUE(g_wpm.popup && g_wpm.popup->bActive);
        EXPECT_EQ(static_cast<int>(legs_shown().size()), c.legs);
        // Down until refused: the last leg is the last shown.
        int goodDowns = 0;
        while (cursor(CURSOR_SOUTH).good == 1)
            ++goodDowns;
        const wpm::RouteInfoView v = wpm::route_info_view();
        if (c.legs > 0) {
            EXPECT_EQ(goodDowns, c.legs - 1);
            EXPECT_EQ(v.first + v.shown, c.legs);
        } else {
            EXPECT_EQ(goodDowns, 0);
        }
        EXPECT_EQ(cursor(CURSOR_EAST).bad, 1u);
        EXPECT_EQ(key(KEY_MASK_EXIT).good, 1u);
        EXPECT_FALSE(g_wpm.popup && g_wpm.popup->bActive);
        T_NAV_GROUP_DATA_bRemoveLink(root, id);
        T_NAV_bDeleteRoute(slot, FALSE);
    }
}

} // namespace

// The edit dialogs as drawn, against reviewed goldens: the waypoint form,
// the route list with its direction row, the route form and the route's
// legs, the track list and the track form, and the two share lists of the
// unit link, each over the same small store. The frame is drawn on black,
// so a dialog moved, cut or overdrawn shows in the picture as a whole.
#include "manager_fixture.h"

#include "wpmanager/window/t_nav_edit.h"
#include "wpmanager/window/t_nav_edit_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_track.h"
#include "support/golden.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

void no_index(U32) {}
void no_route(U32, BOOLEAN) {}

class EditPictures : public wpm_test::Manager {
  protected:
    void SetUp() override {
        Manager::SetUp();
        T_NAV_EDIT_vResetState();
        s_eNavEditState = NAV_EDIT_NONE;
        // What a unit's settings give: UTC, a 24-hour clock, the month
        // first, nautical miles and true degrees.
        for (auto [key, value] : {std::pair{FCID("SLTZ"), 0}, std::pair{FCID("SDST"), 0},
                                  std::pair{FCID("SITF"), 4}, std::pair{FCID("SIDF"), 0}})
            H_DATABASE_bUpdateEverythingS32(key, value, P_HIGHEST, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
        for (auto [key, value] :
             {std::pair{FCID("SUDS"), U_NAUT_MILES_FT}, std::pair{FCID("SUHD"), U_DEG_TRUE}})
            H_DATABASE_bUpdateEverythingU32(key, value, P_HIGHEST, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
        // 14 November 2023 in the evening, a few minutes apart.
        constexpr U32 kWhen = 1700000000;
        const struct {
            const char* name;
            double lat, lon;
            U8 icon;
        } points[] = {{"Alpha", 45.5, -81.25, 3},
                      {"bravo", 45.62, -81.02, 8},
                      {"Charlie", 45.41, -80.87, 11}};
        std::vector<U16> ids;
        U32 when = kWhen;
        for (const auto& p : points) {
            POSITION deg{p.lat, p.lon};
            POINT at{};
            nv_DegrToMeter(&deg, &at);
            ids.push_back(waypoint(p.name, root, when += 300, p.icon, at));
        }
        trip = route("Trip", ids, root, when += 300);
        route("Back", {ids[2], ids[0]}, root, when += 300);
        auto t = std::make_unique<TRACK>();
        U_NAV_vClearTrack(&t->sHeader);
        for (int i = 0; i < 40; ++i)
            U_NAV_vAddTrackPoint(t.get(), at(ids[0]).x + i * 90, at(ids[0]).y + i * 40,
                                 static_cast<U16>(i), FALSE);
        track = T_NAV_nAddTrack(t.get(), when += 300, "Harbour", FALSE);
        ASSERT_NE(track, NAV_NO_ID);
        alpha = ids[0];
    }
    void TearDown() override {
        T_NAV_EDIT_vResetState();
        Manager::TearDown();
    }
    static POINT at(U16 id) { return T_NAV_pGetWaypoint(id)->pt; }

    // The edit layer drawn on a black frame, compared with the golden.
    ::testing::AssertionResult drawn_as(const std::string& golden) {
        BITMAP* b = G_BUFFERS_pCreateBitmap(800, 480, nullptr, nullptr);
        if (!b) return ::testing::AssertionFailure() << "no bitmap";
        G_BMP_vSet(b, 0);
        G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
        T_NAV_EDIT_vRender(b, nullptr);
        const U16* p = reinterpret_cast<const U16*>(b->pBuffer);
        const std::vector<U16> px(p, p + 800 * 480);
        G_BUFFERS_vFreeBitmap(b);
        return support::matches_golden(KORVID_WPM_GOLDENS, KORVID_WPM_ACTUAL, golden, px, 800, 480);
    }

    U16 alpha = NAV_NO_ID, trip = NAV_NO_ID, track = NAV_NO_ID;
};

TEST_F(EditPictures, WaypointForm) {
    T_NAV_EDIT_vEditWaypointSetup(alpha, nullptr, nullptr, &lang::Edit_Waypoint);
    ASSERT_EQ(s_eNavEditState, NAV_EDIT_WAYPOINT);
    EXPECT_TRUE(drawn_as("navedit_edit_waypoint"));
}

TEST_F(EditPictures, RouteListWithItsDirectionRow) {
    ASSERT_TRUE(T_NAV_EDIT_bSelectRouteSetup(TRUE, no_route, nullptr, &lang::Routes));
    EXPECT_TRUE(drawn_as("navedit_select_route"));
}

TEST_F(EditPictures, RouteFormAndLegs) {
    const U32 index = static_cast<U32>(trip - NAV_ID_ROUTE_BASE);
    T_NAV_EDIT_vEditRouteSetup(index, no_index, no_index, &lang::Edit_Route);
    ASSERT_EQ(s_eNavEditState, NAV_EDIT_ROUTE);
    EXPECT_TRUE(drawn_as("navedit_edit_route"));
    T_NAV_EDIT_vRouteInfoSetup(index, &lang::Route_Info);
    ASSERT_EQ(s_eNavEditState, NAV_EDIT_ROUTE_INFO);
    EXPECT_TRUE(drawn_as("navedit_route_info"));
}

TEST_F(EditPictures, TrackListAndTrackForm) {
    ASSERT_TRUE(T_NAV_EDIT_bSelectTrackSetup(no_index, nullptr, &lang::Track));
    EXPECT_TRUE(drawn_as("navedit_select_track"));
    T_NAV_EDIT_vEditTrackSetup(track, no_index, no_index, &lang::Edit_Track);
    ASSERT_EQ(s_eNavEditState, NAV_EDIT_TRACK);
    EXPECT_TRUE(drawn_as("navedit_edit_track"));
}

TEST_F(EditPictures, ShareLists) {
    ASSERT_TRUE(T_NAV_EDIT_bShareWaypointSetup());
    EXPECT_TRUE(drawn_as("navedit_share_waypoints"));
    T_NAV_EDIT_vResetState();
    ASSERT_TRUE(T_NAV_EDIT_bShareRoutesSetup());
    EXPECT_TRUE(drawn_as("navedit_share_routes"));
}

} // namespace

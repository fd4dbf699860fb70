// The overlay driver with recording renderers: what is drawn in which
// order, under which locks and with which flags, over a chart pane and the
// radar picture; the proximity flags of the ten nearest candidates.
#include "fakes/overlay_renderers.h"
#include "support/nav_store_reset.h"

#include "chart/views/t_chart_nav.h"
#include "chart/views/t_chart_view.h"
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "nav/engine/t_nav_internal.h"
#include "nav/maths/u_nav_geometry.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "nmea/ais/t_nmea_ais.h"
#include "wpmanager/window/t_nav_group.h"

#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"
#include "chart/overlay/t_nav_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string s_root = support::make_program_root("korvid-overlay");

template <size_t N> void put_u32(const char (&key)[N], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
template <size_t N> void put_s32(const char (&key)[N], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// Boat and view centre at map metres (0, 5000000).
constexpr S32 kY = 5000000;

class Driver : public ::testing::Test {
  protected:
    void SetUp() override {
        nav_test::fresh_settings_and_store();
        T_NMEA_vAisInit();
        g_overlay_calls.clear();
        g_overlay_flag_candidates = false;
        static std::vector<U32> pixels(800 * 480 / 2);
        bitmap_ = G_BUFFERS_pCreateBitmap(800, 480, &header_, pixels.data());
        nvi_.pBitmap = bitmap_;
        nvi_.ptBoatMM = POINT{0, kY};
        nvi_.ptCenterMM = POINT{0, kY};
        nvi_.CenterOffset = POINT{400, 240};
        nvi_.nChartScale = 16;
        nvi_.nPixelsPerMMM = 1 << 16;
        nvi_.nWindowWidth = 800;
        nvi_.nWindowHeight = 480;
    }
    void TearDown() override { T_NAV_NVRAM_vErase(); }
    U16 waypoint(const char* name, S32 x, S32 y, bool hidden = false) {
        WAYPOINT w{};
        w.u8Status = static_cast<U8>(WP_KIND_WAYPOINT | (hidden ? WP_HIDE : 0));
        w.pt = POINT{x, y};
        memcpy(w.sName, name, strnlen(name, 12));
        const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
        T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), id);
        T_NAV_GROUP_vSetWaypointVisible(id);
        return id;
    }
    void route(U16 slot, const char* name, U16 a, U16 b, bool hidden = false) {
        ROUTE r{};
        r.u32Word = 2 | (hidden ? RT_HIDE : 0);
        r.u32DateTime = slot + 1u;
        r.anWaypoint[0] = a;
        r.anWaypoint[1] = b;
        memcpy(r.sName, name, strnlen(name, sizeof r.sName));
        T_NAV_vRouteStore(slot, &r, FALSE, FALSE);
    }
    void ais(const std::string& mmsi_and_lat) {
        const auto out = support::command_output(
            "/usr/bin/python3 -c " +
            support::shell_quote(
                std::string("import sys; sys.path.insert(0, '") + AISGEN_DIR +
                "'); import aisgen as g\n"
                "for m, lat in (" +
                mmsi_and_lat +
                ",):\n"
                "    p, f = g.armour(g.msg123({'mmsi': m, 'lat': int(lat * 600000), 'lon': 0,\n"
                "                              'cog': 900, 'sog': 50, 'heading': 511}))\n"
                "    print(''.join(g.sentences(p, f)), end='')\n"));
        ASSERT_TRUE(out) << "aisgen";
        std::istringstream lines(*out);
        std::string line;
        while (std::getline(lines, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.pop_back();
            ASSERT_FALSE(line.empty());
            std::string body = line.substr(1); // after the '!'
            body = body.substr(0, body.find('*'));
            T_NMEA_u32AisHandleVDM(body.data(), 2);
        }
    }
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (const OverlayCall& c : g_overlay_calls) {
            std::string s = c.what;
            if (c.item >= 0 && c.what != "flag") s += " " + std::to_string(c.item);
            v.push_back(s);
        }
        return v;
    }
    BITMAP header_{};
    BITMAP* bitmap_ = nullptr;
    NAV_VIEW_INFO nvi_{};
};

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v)
        s += x + "\n";
    return s;
}

TEST_F(Driver, AChartPaneDrawsItsItemsInOrderUnderTheLocks) {
    const U16 w0 = waypoint("W0", 100, kY + 100);
    const U16 w1 = waypoint("W1", 200, kY + 100, true); // hidden
    const U16 w2 = waypoint("W2", 300, kY + 100);       // position hold
    const U16 w3 = waypoint("W3", 400, kY + 100);
    route(0, "R0", w0, w3);
    route(1, "R1", w3, w0, true); // hidden
    route(2, "R2", w3, w0);       // being travelled
    put_s32("CCRT", 2);
    put_u32("IPSL", w2);
    put_u32("ICWP", w0); // the cursor on R0's start: R0 highlighted too
    put_u32("SAIS", 1);
    put_u32("SNCP", 2);
    put_u32("SNCC", 5);
    put_u32("SNUP", 1);
    put_u32("SIUF", 0);
    ASSERT_NO_FATAL_FAILURE(ais("(211000111, 0.01), (211000222, 0.02)"));
    ASSERT_EQ(T_NMEA_u32GetAisNumOfTargets(), 2u);

    T_NAV_vDrawChartOverlay(&nvi_, TRUE, FALSE);
    const std::vector<std::string> want = {
        "clear flags",
        "ais 111",
        "ais 222",
        "target rings",
        "grid",
        "alarm rings",
        "travelled route",
        "track",
        "route 0",
        "route 0",
        "travelled route",
        "waypoint " + std::to_string(w0),
        "waypoint " + std::to_string(w3),
        "waypoint " + std::to_string(w2),
        "cursor path",
        "cursor waypoint",
        "boat",
        "nup arrow",
    };
    ASSERT_EQ(joined(names()), joined(want));
    (void)w1;
    for (const OverlayCall& c : g_overlay_calls) {
        const bool after = c.what == "boat" || c.what == "nup arrow";
        EXPECT_EQ(c.nav, !after) << c.what << ": the navigation data lock";
        EXPECT_EQ(c.ais, c.what == "ais") << c.what << ": the AIS lock";
        EXPECT_FALSE(c.radar) << c.what;
    }
    // The flags passed.
    const auto& calls = g_overlay_calls;
    EXPECT_EQ(calls[7].a, 1) << "the current track";
    EXPECT_EQ(calls[7].b, 2) << "SNCP";
    EXPECT_EQ(calls[7].c, 5) << "SNCC";
    EXPECT_EQ(calls[8].a, 0) << "R0 as a stored route";
    EXPECT_EQ(calls[9].a, 1) << "R0 highlighted";
    EXPECT_EQ(calls[13].b, 0) << "the position-hold waypoint without the duplicate check";
    EXPECT_EQ(calls[11].b, 1) << "the others with it";
}

TEST_F(Driver, WithoutAisOrTheCursorPaneThoseItemsAreLeftOut) {
    waypoint("W0", 100, kY);
    put_u32("SAIS", 0);
    put_u32("SNUP", 0);
    ASSERT_NO_FATAL_FAILURE(ais("(211000111, 0.01)"));
    T_NAV_vDrawChartOverlay(&nvi_, FALSE, FALSE);
    const std::vector<std::string> got = names();
    for (const char* absent : {"ais 111", "cursor path", "cursor waypoint", "nup arrow"})
        EXPECT_EQ(std::count(got.begin(), got.end(), absent), 0) << absent << "\n" << joined(got);
    EXPECT_EQ(got.back(), "boat");
}

TEST_F(Driver, TheRadarDrawsHiddenWaypointsAndNoStoredRoutes) {
    const U16 w0 = waypoint("W0", 100, kY);
    const U16 w1 = waypoint("W1", 200, kY, true);
    const U16 w2 = waypoint("W2", 300, kY);
    route(0, "R0", w0, w1);
    put_u32("IPSL", w2);
    put_u32("SIUF", 0);
    T_NAV_vDrawRadarOverlay(&nvi_, TRUE, FALSE);
    std::vector<std::string> want = {
        "target rings",
        "grid",
        "alarm rings",
        "travelled route",
        "track",
        "waypoint " + std::to_string(w0),
        "waypoint " + std::to_string(w1),
        "cursor path",
        "cursor waypoint",
    };
    EXPECT_EQ(joined(names()), joined(want)) << "without SIUF the position hold is not drawn";
    for (const OverlayCall& c : g_overlay_calls) {
        EXPECT_TRUE(c.radar) << c.what;
        EXPECT_TRUE(c.nav) << c.what;
    }
    // With an autopilot seen before, the position hold comes after the paths.
    g_overlay_calls.clear();
    put_u32("SIUF", 1);
    T_NAV_vDrawRadarOverlay(&nvi_, FALSE, FALSE);
    want = {
        "target rings",
        "grid",
        "alarm rings",
        "travelled route",
        "track",
        "waypoint " + std::to_string(w0),
        "waypoint " + std::to_string(w1),
        "waypoint " + std::to_string(w2),
    };
    EXPECT_EQ(joined(names()), joined(want));

    g_overlay_calls.clear();
    put_u32("SAIS", 1);
    ASSERT_NO_FATAL_FAILURE(ais("(211000111, 0.01)"));
    T_NAV_vDrawRadarAisOverlay(&nvi_);
    ASSERT_EQ(joined(names()), joined({"ais 111"}));
    EXPECT_TRUE(g_overlay_calls[0].ais);
    EXPECT_FALSE(g_overlay_calls[0].nav);
    EXPECT_TRUE(g_overlay_calls[0].radar);
}

TEST_F(Driver, ThePathBeingRecordedIsDrawnUnderTheLockWhileAnAutopilotIsKnown) {
    put_u32("SIUF", 1);
    POINT start{100, kY};
    navengine::lorpath_command(3, &start); // recording starts
    T_NAV_vDrawChartOverlay(&nvi_, FALSE, FALSE);
    std::vector<std::string> got = names();
    ASSERT_EQ(std::count(got.begin(), got.end(), "recording path"), 1) << joined(got);
    for (const OverlayCall& c : g_overlay_calls)
        if (c.what == "recording path") {
            EXPECT_TRUE(c.nav);
        }
    // Without an autopilot seen before, no recorded path layer at all.
    g_overlay_calls.clear();
    put_u32("SIUF", 0);
    T_NAV_vDrawChartOverlay(&nvi_, FALSE, FALSE);
    got = names();
    EXPECT_EQ(std::count(got.begin(), got.end(), "recording path"), 0) << joined(got);
    // Once it ends, nothing is left to draw.
    navengine::lorpath_command(2, nullptr);
    g_overlay_calls.clear();
    put_u32("SIUF", 1);
    T_NAV_vDrawChartOverlay(&nvi_, FALSE, FALSE);
    got = names();
    EXPECT_EQ(std::count(got.begin(), got.end(), "recording path"), 0) << joined(got);
}

TEST_F(Driver, TheTenNearestCandidatesGetFlagsTheNearestDrawnLast) {
    // 25 candidates east of the boat, stored in a shuffled order: the k-th
    // lies k x 100 map metres away.
    const int order[25] = {7, 3,  19, 1, 24, 12, 5,  16, 9,  21, 2,  14, 25,
                           8, 11, 18, 4, 23, 6,  15, 10, 20, 13, 17, 22};
    for (int k : order) {
        char name[8];
        snprintf(name, sizeof name, "P%02d", k);
        waypoint(name, 100 * k, kY);
    }
    g_overlay_flag_candidates = true;
    T_NAV_vDrawChartOverlay(&nvi_, FALSE, FALSE);
    std::vector<int> metres;
    for (const OverlayCall& c : g_overlay_calls)
        if (c.what == "flag") metres.push_back(c.item);
    ASSERT_EQ(metres.size(), 10u);
    // Farthest of the ten first; distances in metres (map metres shrink
    // by the latitude's scale, so 100 map metres are a little less).
    for (size_t i = 1; i < metres.size(); ++i)
        EXPECT_GT(metres[i - 1], metres[i]) << i;
    EXPECT_NEAR(metres.back(), 100.0 * 1024 / U_NAV_u16ScalingMMPerKm(kY), 2.0);
    // With the cursor active the distances are from the view centre: far to
    // the east, the farthest candidates are now the nearest.
    g_overlay_calls.clear();
    put_u32("ICAC", 1);
    nvi_.ptCenterMM = POINT{5000, kY};
    T_NAV_vDrawChartOverlay(&nvi_, FALSE, FALSE);
    metres.clear();
    for (const OverlayCall& c : g_overlay_calls)
        if (c.what == "flag") metres.push_back(c.item);
    ASSERT_EQ(metres.size(), 10u);
    EXPECT_NEAR(metres.back(), 2500.0 * 1024 / U_NAV_u16ScalingMMPerKm(kY), 20.0);
}

} // namespace

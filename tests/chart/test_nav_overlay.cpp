// The navigation overlay renderers' rules: the boat icon's step and size,
// the course marks' units and times, the proximity flag's text, side and
// list, name cutting, colour by depth, the AIS ship families, the clipped
// polyline against shapely, the move arrow of a recorded path, and the
// faults mended on the way (the stored waypoint record is never written,
// nothing is spaced by a scale-bar row below scale 8, the proximity list
// stops at its size).
#include "chart/views/t_chart_3d.h"
#include "chart/views/t_chart_3d_internal.h"
#include "chart/views/t_chart_highway.h"
#include "chart/overlay_render/t_nav_render.h"
#include "chart/overlay_render/t_nav_render_draw.h"
#include "chart/views/t_nav_snapshot.h"
#include "autopilot/client/t_quillon_nav_state.h"
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_internal.h"
#include "nav/maths/u_nav_track.h"
#include "lang/system.h"
#include "nmea/ais/t_nmea_ais.h"
#include "lang/units.h"
#include "ui/client/u_fonts.h"

#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"
#include "chart/3d_view/t_chart_3d_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace navoverlay;

template <size_t N> void put_u32(const char (&key)[N], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
template <size_t N> void put_f32(const char (&key)[N], F32 v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

TEST(OverlayBoat, HeadingStepsRoundToTheNearestTenDegrees) {
    struct CASE {
        double heading;
        S32 step; // icon = step % 9, quarter = step / 9
    };
    const CASE cases[] = {
        {354.9, 35}, {355.0, 0}, {0.0, 0},   {4.9, 0},    {5.0, 1},
        {89.9, 9},   {94.9, 9},  {95.0, 10}, {184.9, 18}, {359.99, 0},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(heading_step(c.heading), c.step) << c.heading;
    // 354.9 degrees: the 80-degree icon turned by the last quarter.
    EXPECT_EQ(heading_step(354.9) % 9, 8);
    EXPECT_EQ(heading_step(354.9) / 9, 3);
}

TEST(OverlayBoat, IconSizeFollowsTheChartScale) {
    struct CASE {
        S32 scale;
        S32 base; // 0 small, 9 medium, 18 large
    };
    const CASE cases[] = {{8, 18}, {13, 18}, {14, 9}, {21, 9}, {22, 0}, {25, 0}};
    for (const CASE& c : cases)
        EXPECT_EQ(boat_icon_base(c.scale), c.base) << c.scale;
}

TEST(OverlayBoat, CourseMarksAreLabelledInTheSmallerUnitBelowHalfAMile) {
    struct CASE {
        S32 scale;
        bool known;
        U32 unit;
        const LANG_TEXT* text;
        double factor;
    };
    const CASE cases[] = {
        {14, true, U_STAT_MILES, &lang::ft, 5280},        {14, true, U_NAUT_MILES, &lang::ft, 5280},
        {14, true, U_NAUT_MILES_FT, &lang::ft, 5280},     {14, true, U_KM, &lang::m, 1609.3472},
        {14, true, U_NAUT_MILES_M, &lang::m, 1609.3472},  {15, true, U_STAT_MILES, &lang::sm, 1},
        {15, true, U_NAUT_MILES, &lang::nm, 0.8689763},   {15, true, U_KM, &lang::km, 1.6093472},
        {15, true, U_NAUT_MILES_M, &lang::nm, 0.8689763}, {15, true, U_METRES, &lang::Unknown, 1},
        {15, false, U_STAT_MILES, &lang::Unknown, 1},
    };
    for (const CASE& c : cases) {
        const MarkUnit u = mark_unit(mark_spacing(c.scale), c.known, c.unit);
        EXPECT_EQ(u.text, c.text) << c.scale << " unit " << c.unit;
        EXPECT_DOUBLE_EQ(u.factor, c.factor) << c.scale << " unit " << c.unit;
    }
    EXPECT_FLOAT_EQ(mark_spacing(14), 0.2935606f);
    EXPECT_FLOAT_EQ(mark_spacing(15), 0.5f);
    EXPECT_FLOAT_EQ(mark_spacing(7), 0.0f);
}

TEST(OverlayBoat, CourseMarkTimesInMinutes) {
    struct CASE {
        double miles;
        F32 speed; // m/s
        const char* text;
    };
    const CASE cases[] = {
        {1.0, 26.8224f, "1.0"},  // 60 mph
        {4.0, 26.8224f, "4.0"},  //
        {0.0, 5.0f, "0.0"},      // the bow mark
        {1.0, 0.0f, "0.0"},      // standing still
        {1.0, -1.0f, "0.0"},     //
        {500.0, 1.0f, ">1 Day"}, // 13411 minutes
        {52.0, 1.0f, "1394.8"},  // just under the day
        {52.2, 1.0f, ">1 Day"},  // 1400.1 minutes
    };
    for (const CASE& c : cases) {
        char text[16];
        mark_time_text(c.miles, c.speed, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.miles << " at " << c.speed;
    }
}

TEST(OverlayFlags, DistanceTextsByUnit) {
    U_CONVERT_vInitialiseConversionUtility();
    struct CASE {
        float metres;
        bool known;
        U32 unit;
        const char* text;
    };
    const CASE cases[] = {
        {999.0f, true, U_KM, "999m"},
        {1000.0f, true, U_KM, "1.00km"},
        {5.0f, true, U_KM, "  5m"},
        {999.0f, true, U_NAUT_MILES_M, "999m"},
        {1852.0f, true, U_NAUT_MILES_M, "1.00nm"},
        {300.0f, true, U_STAT_MILES, "984ft"},
        {1609.344f, true, U_STAT_MILES, "1.00sm"},
        {250.0f, true, U_NAUT_MILES_FT, "820ft"},
        {1852.0f, true, U_NAUT_MILES_FT, "1.00nm"},
        {10.0f, true, U_METRES, "0.01km"},
        {10.0f, false, U_KM, "0.01km"},
    };
    for (const CASE& c : cases) {
        char text[32];
        flag_text(c.metres, c.known, c.unit, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.metres << " unit " << c.unit;
    }
}

TEST(OverlayFlags, FlagsHangDownNearTheTopAndPointLeftNearTheRightEdge) {
    // A flag 100 wide with a 34-row pole, under the clip top 479 or the
    // cursor bar's row 431, and the right clip column 799.
    struct CASE {
        POINT pt;
        S32 top;
        bool down, left;
    };
    const CASE cases[] = {
        {{400, 445}, 479, false, false}, {{400, 446}, 479, true, false},
        {{400, 397}, 431, false, false}, {{400, 398}, 431, true, false},
        {{699, 100}, 479, false, false}, {{700, 100}, 479, false, true},
        {{750, 460}, 431, true, true},
    };
    for (const CASE& c : cases) {
        const FlagSide s = flag_side(c.pt, 100, 34, c.top, 799);
        EXPECT_EQ(s.down, c.down) << c.pt.x << "," << c.pt.y << " top " << c.top;
        EXPECT_EQ(s.left, c.left) << c.pt.x << "," << c.pt.y << " top " << c.top;
    }
}

TEST(OverlayFlags, TheListStopsAtItsSize) {
    T_NAV_vClearProximityList();
    for (S32 i = 0; i < 12000; ++i)
        T_NAV_vAppendProximity(i);
    EXPECT_EQ(T_NAV_u32ProximityCount(), NAV_PROX_TABLE_SIZE);
    EXPECT_EQ(T_NAV_nProximityEntry(0), 0);
    EXPECT_EQ(T_NAV_nProximityEntry(NAV_PROX_TABLE_SIZE - 1), S32(NAV_PROX_TABLE_SIZE - 1));
    EXPECT_EQ(T_NAV_nProximityEntry(NAV_PROX_TABLE_SIZE), -1);
    T_NAV_vClearProximityList();
    EXPECT_EQ(T_NAV_u32ProximityCount(), 0u);
}

TEST(OverlayWaypoints, NamesAreCutToTheRoomBesideTheIcon) {
    const FONT_DEF* f = std_11x14_font_def_ptr;
    const auto w = [&](const char* s) {
        return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
    };
    const S32 icon = 15, dots = w("...");
    struct CASE {
        const char* name;
        S32 room;
        std::string text;
    };
    const CASE cases[] = {
        {"HARBOURMOUTH", icon + dots, ""},        // not even "..." fits
        {"HARBOURMOUTH", icon + dots + 1, "..."}, // room for the dots only
        {"HARBOURMOUTH", icon + dots + w("HAR") + 1, "HAR..."},
        {"HARBOURMOUTH", icon + dots + w("HAR"), "HA..."}, // the next must stay below
        {"HARBOURMOUTH", 10000, "HARBOURMOU..."},          // ten characters at most
        {"AB", icon + dots + w("AB") + 5, "AB..."},
    };
    for (const CASE& c : cases) {
        char out[32];
        cut_name(c.name, c.room, icon, out, sizeof out);
        EXPECT_EQ(std::string(out), c.text) << c.name << " in " << c.room;
    }
}

TEST(OverlayTracks, ColourByDepthFadesFromGreenToBlackThenYellow) {
    struct CASE {
        U16 depth;  // centimetres
        float sntn; // metres
        U32 palette;
        COLOR colour;
    };
    const CASE cases[] = {
        {0, 20.0f, 0, 0x07E0},    // bright green at the surface
        {1000, 20.0f, 0, 0x0400}, // half way: v = 128, green 32
        {2000, 20.0f, 0, 0x0000}, // black at 100 x SNTN
        {2001, 20.0f, 0, 0xFFE0}, // deeper: yellow
        {2001, 20.0f, 1, 0x0000}, // deeper on the night palette: black
        {0, 0.0f, 0, 0x07E0},     // no range: the surface is still green
        {1, 0.0f, 2, 0xFFE0},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(depth_colour(c.depth, c.sntn, c.palette), c.colour)
            << c.depth << " cm, SNTN " << c.sntn << ", palette " << c.palette;
}

TEST(OverlayAis, ShipTypesPickTheirFamilies) {
    struct CASE {
        U32 type;
        S32 family;
    };
    // 0 dredge, 1 cargo, 2 passenger, 3 tug, 4 law, 5 tow, 6 sail, 7 unknown.
    const CASE cases[] = {
        {36, 6}, {54, 0}, {55, 4}, {90, 7}, {20, 0}, {29, 0}, {33, 0}, {39, 0}, {56, 0},
        {59, 0}, {40, 1}, {53, 1}, {70, 1}, {89, 1}, {30, 2}, {37, 2}, {60, 2}, {69, 2},
        {50, 3}, {52, 3}, {51, 7}, {35, 4}, {31, 5}, {32, 5}, {0, 7},  {19, 7}, {255, 7},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(ais_family(c.type), c.family) << c.type;
}

// The polyline's visible pieces against shapely's segment-box intersection.
TEST(OverlayPolyline, VisiblePiecesMatchShapely) {
    const S32 L = 1000;
    const std::vector<std::vector<S32>> lines = {
        {0, 0, 500, 500, -500, 200},            // wholly inside
        {1500, 0, 1600, 200, 1200, 900},        // both beyond the right edge
        {-300, 0, 2000, 0},                     // leaving through the right edge
        {-2000, 100, 300, 100, 300, -3000},     // entering, then leaving
        {-3000, -3000, 3000, 3000},             // across two corners
        {-1500, 900, 900, 1500},                // across the top-left corner
        {-1500, 0, 1500, 0, 0, 1500, -1500, 0}, // out, through, out and back in
        {0, 2000, 2000, 0},                     // touching a corner at one point
        {0, 2001, 2001, 0},                     // past the corner
        {990, 990, 990, -990, 2000, -990},      // near the edge inside, then out
        {50, 50},                               // one point
    };
    std::ostringstream in;
    for (const auto& l : lines) {
        in << L;
        for (S32 v : l)
            in << ' ' << v;
        in << '\n';
    }
    support::TempDir dir;
    const std::string file = dir / "polyline.txt";
    std::ofstream(file) << in.str();
    const auto out = support::command_output(std::string("/usr/bin/python3 ") + CHART_TEST_DIR +
                                             "/polyline_oracle.py " + file);
    ASSERT_TRUE(out) << "polyline_oracle.py";
    std::istringstream expect(*out);
    for (const auto& l : lines) {
        std::string want;
        std::getline(expect, want);
        std::vector<POINT> pts;
        for (size_t i = 0; i + 1 < l.size(); i += 2)
            pts.push_back(POINT{l[i], l[i + 1]});
        std::vector<std::array<double, 4>> got;
        clip_polyline(pts.data(), static_cast<S32>(pts.size()), L, [&](POINT a, POINT b, bool) {
            if (a.x != b.x || a.y != b.y)
                got.push_back({double(a.x), double(a.y), double(b.x), double(b.y)});
        });
        std::vector<std::array<double, 4>> ref;
        if (want != "-") {
            std::istringstream w(want);
            std::array<double, 4> s{};
            while (w >> s[0] >> s[1] >> s[2] >> s[3])
                ref.push_back(s);
        }
        std::ostringstream what;
        for (S32 v : l)
            what << v << ' ';
        ASSERT_EQ(got.size(), ref.size()) << what.str() << "\nshapely: " << want;
        for (size_t i = 0; i < ref.size(); ++i) {
            // Integer clipping: a map metre either way.
            bool same = true, reversed = true;
            for (int k = 0; k < 4; ++k) {
                same = same && std::fabs(got[i][k] - ref[i][k]) <= 1.0;
                reversed = reversed && std::fabs(got[i][k] - ref[i][(k + 2) % 4]) <= 1.0;
            }
            EXPECT_TRUE(same || reversed)
                << what.str() << " piece " << i << ": " << got[i][0] << "," << got[i][1] << " - "
                << got[i][2] << "," << got[i][3] << "\nshapely: " << want;
        }
    }
}

// A plain 800 x 480 pane centred on the map origin at a chart scale.
class Pane : public ::testing::Test {
  protected:
    void SetUp() override {
        gr_SetColorPalette(&gCOLOR_pcolColorTable[148]);
        G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
        bitmap_ = G_BUFFERS_pCreateBitmap(800, 480, &header_, pixels_.data());
        G_BMP_vSet(bitmap_, 0xFFFF);
        scale(17);
    }
    void scale(S32 s) {
        nvi_ = NAV_VIEW_INFO{};
        nvi_.pBitmap = bitmap_;
        gr_InitGC(&nvi_.GrContext, 800, 480, bitmap_->pBuffer);
        // The context as a chart pane sets it up.
        gr_SetPatternStatus(&nvi_.GrContext, FALSE);
        gr_SetBitmapZoom(&nvi_.GrContext, 1, 1);
        gr_SetBitmapDirection(&nvi_.GrContext, 0);
        gr_SetTranspAttr(&nvi_.GrContext, 0, 15);
        gr_ResetRotationContext(&nvi_.RotContext);
        nvi_.CenterOffset = POINT{400, 240};
        nvi_.nWindowWidth = 800;
        nvi_.nWindowHeight = 480;
        nvi_.nChartScale = s;
        nvi_.nPixelsPerMMM = static_cast<S32>(1u << (32 - s));
    }
    int inked() const {
        int n = 0;
        for (S32 y = 0; y < 480; ++y)
            for (S32 x = 0; x < 800; ++x)
                n += G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y) != 0xFFFF;
        return n;
    }
    std::vector<U32> pixels_ = std::vector<U32>(800 * 480 / 2);
    BITMAP header_{};
    BITMAP* bitmap_ = nullptr;
    NAV_VIEW_INFO nvi_{};
};

// A saved or current track along the centre row, its fourth point after a
// break: breadcrumbs print a 3 x 3 dot at every point but the one after the
// break (black for the current track, blue for a saved one), the short-dashed
// line leaves gaps of its own, the thin and wide lines none.
TEST_F(Pane, EachTrackStyleLeavesItsOwnMarks) {
    T_NAV_vInitOverlayBitmaps();
    static TRACK track;
    U_NAV_vClearTrack(&track.sHeader);
    // 32 map metres to the pixel at scale 17: columns 100, 300, 500, 600, 700.
    const S32 xs[] = {-9600, -3200, 3200, 6400, 9600};
    for (S32 k = 0; k < 5; ++k)
        U_NAV_vAddTrackPoint(&track, xs[k], 0, 0, k == 3 ? TRUE : FALSE);
    constexpr S32 kRow = 239;
    constexpr U16 kWhite = 0xFFFF, kBlack = 0x0000, kBlue = 0x001F;
    enum Look { DOTS, DASHES, SOLID };
    struct CASE {
        U32 style;
        BOOLEAN current;
        Look look;
        U16 ink;
    };
    const CASE cases[] = {
        {0, TRUE, DOTS, kBlack},   {0, FALSE, DOTS, kBlue},   {1, FALSE, DASHES, kBlack},
        {2, FALSE, SOLID, kBlack}, {3, FALSE, SOLID, kBlack},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style " << c.style << " current " << c.current);
        G_BMP_vSet(bitmap_, kWhite);
        T_NAV_vRenderTrack(&track, &nvi_, c.current, c.style, 0, FALSE);
        const auto at = [&](S32 x, S32 y) { return G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y); };
        std::map<U16, int> colours;
        for (S32 y = 0; y < 480; ++y)
            for (S32 x = 0; x < 800; ++x)
                if (at(x, y) != kWhite) ++colours[at(x, y)];
        ASSERT_EQ(colours.size(), 1u);
        EXPECT_EQ(colours.begin()->first, c.ink);
        // Nothing between the point before the break and the one after it;
        // a line is not joined to the point after the break either (only a
        // point that follows a normal one is).
        for (S32 x = 502; x < (c.look == DOTS ? 599 : 699); ++x)
            EXPECT_EQ(at(x, kRow), kWhite) << x;
        if (c.look == DOTS) {
            EXPECT_EQ(colours[c.ink], 4 * 9);
            for (const S32 x : {100, 300, 500, 700})
                for (S32 dx = -1; dx <= 1; ++dx)
                    for (S32 dy = -1; dy <= 1; ++dy)
                        EXPECT_EQ(at(x + dx, kRow + dy), c.ink) << x + dx << "," << kRow + dy;
            EXPECT_EQ(at(600, kRow), kWhite) << "a dot after the break";
            continue;
        }
        int inked = 0, longest = 0, run = 0;
        for (S32 x = 100; x <= 500; ++x) {
            run = at(x, kRow) == c.ink ? run + 1 : 0;
            inked += run > 0;
            longest = std::max(longest, run);
        }
        if (c.look == SOLID) {
            EXPECT_GE(inked, 399);
        } else {
            EXPECT_LE(longest, 5);
            EXPECT_NEAR(inked, 200, 20);
        }
    }
}

// A go-to of four legs along the centre row, the boat on its way to each
// point in turn: the legs already run (from the origin on), the active leg
// and the legs still ahead, each in its own colour; then a route joined at
// a chosen point.
TEST_F(Pane, ATravelledRouteShowsItsPassedActiveAndRemainingLegs) {
    using namespace navengine;
    put_u32("CCNC", 0);
    put_u32("IPNE", 0);
    s_CurrentRoute = ROUTE{};
    s_CurrentRoute.u32Word = 5;
    s_pCurrentRoute = nullptr;
    s_bStartedRouteInMiddle = FALSE;
    // 32 map metres to the pixel at scale 17: columns 100, 250, 400, 550, 700.
    for (S32 k = 0; k < 5; ++k)
        s_ptRoutePoint[k] = POINT{(150 * k - 300) * 32, 0};
    s_nRoutePointUsed = 5;
    const U16 passed = gCOLOR_pcolColorTable[148 + 7], active = gCOLOR_pcolColorTable[148 + 10],
              ahead = gCOLOR_pcolColorTable[148 + 21];
    ASSERT_TRUE(passed != active && active != ahead && passed != ahead);
    for (S32 target = 1; target <= 4; ++target) {
        G_BMP_vSet(bitmap_, 0xFFFF);
        s_nRoutePointTarget = target;
        T_NAV_vRenderRoute(&s_CurrentRoute, &nvi_, FALSE);
        for (S32 leg = 0; leg < 4; ++leg) {
            const U16 want = leg < target - 1 ? passed : leg == target - 1 ? active : ahead;
            EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(bitmap_, 175 + 150 * leg, 239), want)
                << "target " << target << " leg " << leg;
        }
    }
    // Joined at its third point: the boat runs straight from the origin,
    // 100 rows above the route, to it; the route's legs up to it are grey.
    s_ptRoutePoint[0] = POINT{-300 * 32, 100 * 32};
    s_bStartedRouteInMiddle = TRUE;
    put_u32("INIP", 3);
    s_nRoutePointTarget = 3;
    G_BMP_vSet(bitmap_, 0xFFFF);
    T_NAV_vRenderRoute(&s_CurrentRoute, &nvi_, FALSE);
    const U16 joined[] = {0xFFFF, passed, passed, ahead};
    for (S32 leg = 0; leg < 4; ++leg)
        EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(bitmap_, 175 + 150 * leg, 239), joined[leg])
            << "joined, leg " << leg;
    EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(bitmap_, 325, 189), active);
    s_bStartedRouteInMiddle = FALSE;
    put_u32("INIP", 0);
    s_nRoutePointUsed = 0;
    s_nRoutePointTarget = 1;
    s_CurrentRoute = ROUTE{};
}

// The arrival circle while the autopilot follows a recorded path: around
// the path's end, in the autopilot's colour.
TEST_F(Pane, TheAutopilotsArrivalCircleSurroundsWhereItArrives) {
    using namespace navengine;
    put_u32("CCNC", 0);
    put_u32("IPNO", 1);
    put_f32("SIOC", 0);
    // 100 pixels at 32 map metres to the pixel, in the map's unit.
    const S32 S = U_NAV_u16ScalingMMPerKm(0);
    put_f32("SIAA", static_cast<F32>(100 * 32 * 1024 / S));
    const U16 colour = COLOR_vGetQuillonColorDef(16);
    // The path ends 200 pixels right of the centre.
    s_CurrentRoute = ROUTE{};
    s_CurrentRoute.u32Word = 2;
    quillon::set_point(&quillon::NavState::tLorpathEndPt, POINT{200 * 32, 0});
    struct Case {
        U32 mode;
        S32 centreX;
    };
    for (const Case& c : {Case{1, 600}, Case{2, 600}}) {
        SCOPED_TRACE(c.mode);
        put_u32("IPMD", c.mode);
        put_u32("INIP", 1);
        G_BMP_vSet(bitmap_, 0xFFFF);
        T_NAV_vRenderAlarmLimits(&nvi_, FALSE);
        // The ring crosses the centre row 100 pixels either side of its
        // centre.
        const auto ring_at = [&](S32 x) {
            for (S32 dx = -2; dx <= 2; ++dx)
                for (S32 dy = -2; dy <= 2; ++dy)
                    if (G_PIXEL_colorGetPhysicalPixel(bitmap_, x + dx, 240 + dy) == colour)
                        return true;
            return false;
        };
        EXPECT_TRUE(ring_at(c.centreX - 100) && ring_at(c.centreX + 100));
    }
    put_u32("IPNO", 0);
    put_u32("IPMD", 0);
    put_u32("INIP", 0);
    quillon::set_point(&quillon::NavState::tLorpathEndPt, POINT{});
    s_CurrentRoute = ROUTE{};
}

TEST_F(Pane, CastingRingsNeedARowOfTheScaleBar) {
    put_f32("SNCR", 30.0f);
    POINT at{400, 240};
    struct CASE {
        S32 scale;
        bool drawn;
    };
    // Scales 8 to 12 have rows and rings; 13 and up draw none; below 8 no
    // row spaces them, so nothing is drawn either.
    const CASE cases[] = {{12, true}, {10, true}, {8, true}, {7, false}, {2, false}, {13, false}};
    for (const CASE& c : cases) {
        G_BMP_vSet(bitmap_, 0xFFFF);
        scale(c.scale);
        T_NAV_vDrawCastingRings(&nvi_, &at);
        EXPECT_EQ(inked() > 0, c.drawn) << "scale " << c.scale;
    }
}

TEST_F(Pane, AWaypointWithATwelveCharacterNameIsDrawnWithoutTouchingItsRecord) {
    put_u32("SNWD", 1);
    put_u32("SNWP", 0);
    WAYPOINT w{};
    w.u8Status = WP_KIND_WAYPOINT;
    w.u8Icon = 0;
    w.pt = POINT{0, 0};
    std::memcpy(w.sName, "HARBOURMOUTH", 12); // no terminator in the record
    WAYPOINT before = w;
    T_NAV_vRenderWaypoint(0, &w, &nvi_, 1000000, FALSE, FALSE);
    EXPECT_EQ(std::memcmp(&w, &before, sizeof w), 0) << "the stored record was written";
    EXPECT_GT(inked(), 0);
    // The whole name is drawn right of the icon: text ink reaches at least
    // the width of the twelve characters from the anchor.
    const S32 nameWidth = static_cast<S32>(G_STRING_u32GetWidth(
        std_11x14_font_def_ptr, reinterpret_cast<const BYTE*>("HARBOURMOUTH")));
    int right = 0;
    for (S32 y = 0; y < 480; ++y)
        for (S32 x = 0; x < 800; ++x)
            if (G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y) != 0xFFFF)
                right = std::max(right, int(x));
    EXPECT_GE(right, 400 + 7 + nameWidth - 3);
}

// A polyline that starts in view starts at its first point, not where an
// earlier drawing left the pen.
TEST_F(Pane, APolylineStartsAtItsFirstPoint) {
    pen_rgb(&nvi_, 0x0000, STD_PEN, 1);
    gr_SetAbsPenPos(&nvi_.GrContext, 5, 5);
    // 100 and 200 map metres east of the centre at scale 17 (32 to the pixel).
    POINT pts[2] = {{3200, 0}, {6400, 0}};
    T_NAV_vRenderPolyLineMM(pts, 2, &nvi_, FALSE);
    // Ink only on the centre row (buffer row 239) from column 500 to 600.
    int stray = 0;
    for (S32 y = 0; y < 480; ++y)
        for (S32 x = 0; x < 800; ++x)
            stray += G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y) != 0xFFFF &&
                     (y != 239 || x < 499 || x > 601);
    EXPECT_GT(inked(), 90);
    EXPECT_EQ(stray, 0);
}

TEST_F(Pane, AWaypointOutsideTheSquareIsNotDrawn) {
    WAYPOINT w{};
    w.u8Status = WP_KIND_WAYPOINT;
    std::memcpy(w.sName, "FAR", 3);
    // 800 pixels at scale 17 are 800 x 2^20 / 2^15 = 25600 map metres.
    for (const POINT p : {POINT{25600, 0}, POINT{0, -25600}, POINT{-30000, 30000}}) {
        G_BMP_vSet(bitmap_, 0xFFFF);
        w.pt = p;
        T_NAV_vRenderWaypoint(0, &w, &nvi_, 0, FALSE, FALSE);
        EXPECT_EQ(inked(), 0) << p.x << "," << p.y;
    }
    w.pt = POINT{25599, 0};
    T_NAV_vRenderWaypoint(0, &w, &nvi_, 0, FALSE, FALSE);
    EXPECT_EQ(inked(), 0) << "projected beyond the bitmap, clipped by it";
}

// A bounding box of pixels in the bitmap's coordinates (y upwards).
struct Ink {
    S32 left = 10000, bottom = 10000, right = -1, top = -1;
    void add(S32 x, S32 y) {
        left = std::min(left, x), right = std::max(right, x);
        bottom = std::min(bottom, y), top = std::max(top, y);
    }
    bool any() const { return right >= 0; }
    double cx() const { return (left + right) / 2.0; }
    double cy() const { return (bottom + top) / 2.0; }
};

// The north-up box: the arrow, what the box alone does not show, stays
// inside the box and turns about one point, whether north is up or, with
// the cursor's heading at 90 degrees, to the left.
TEST_F(Pane, TheNorthArrowTurnsAboutItsCentreInsideItsBox) {
    nvi_.bCursorActive = TRUE;
    const S32 bw = static_cast<S32>(G_ICON_u32GetWidth(&NupBox));
    const S32 bh = static_cast<S32>(G_ICON_u32GetHeight(&NupBox));
    const POINT box{790 - bw, 25};
    G_ICON_vPut(bitmap_, &NupBox, &box);
    std::vector<U16> plain;
    for (S32 y = 0; y < 480; ++y)
        for (S32 x = 0; x < 800; ++x)
            plain.push_back(G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y));
    std::vector<Ink> arrows;
    for (const F32 heading : {0.0f, 90.0f}) {
        G_BMP_vSet(bitmap_, 0xFFFF);
        put_f32("ICHH", heading);
        T_NAV_vRenderNupArrow(&nvi_);
        Ink all, head;
        for (S32 y = 0; y < 480; ++y)
            for (S32 x = 0; x < 800; ++x) {
                const U16 c = G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y);
                if (c == plain[static_cast<size_t>(y * 800 + x)]) continue;
                all.add(x, 479 - y);
                if (c == 0xF800) head.add(x, 479 - y);
            }
        SCOPED_TRACE(heading);
        ASSERT_TRUE(all.any() && head.any());
        EXPECT_GT(all.left, box.x);
        EXPECT_LT(all.right, box.x + bw - 1);
        EXPECT_GT(all.bottom, box.y);
        EXPECT_LT(all.top, box.y + bh - 1);
        EXPECT_LE(std::abs(all.cy() - (box.y + bh / 2.0)), 2.0);
        if (heading == 0.0f)
            EXPECT_GT(head.cy(), all.cy() + 4) << "the red head points up";
        else
            EXPECT_LT(head.cx(), all.cx() - 4) << "the red head points left";
        arrows.push_back(all);
    }
    EXPECT_LE(std::abs(arrows[0].cx() - arrows[1].cx()), 1.0);
    EXPECT_LE(std::abs(arrows[0].cy() - arrows[1].cy()), 1.0);
}

// The thumbnail of a screenshot taken at a waypoint: its 200 x 120 picture
// (bottom row first) in the frame above the waypoint, shifted left near the
// right edge so the frame ends at the clip, and cut where the frame leaves
// the bitmap on the left or at the bottom.
TEST_F(Pane, TheSnapshotThumbnailSitsAboveItsWaypointAndStaysInTheBitmap) {
    constexpr U16 kPicture = 0x1234, kBottomRow = 0x4321;
    auto shot = std::make_unique<THUMBNAIL_DATA_FILE>();
    for (S32 i = 0; i < 24000; ++i)
        shot->ImageData[i] = i < 200 ? kBottomRow : kPicture;
    THUMBNAIL_HEADER_TYPE thumbnail{};
    thumbnail.eType = THUMBNAIL_IMAGE_TYPE;
    thumbnail.snapshot = shot.get();
    const S32 h = static_cast<S32>(G_ICON_u32GetWidth(&Waypointcursor_icon)) / 2;
    struct CASE {
        S32 px, py;           // the waypoint's pixel; scale 17 has 32 map metres a pixel
        S32 left, right, low; // where the picture shows
        S32 rows;
    };
    const CASE cases[] = {
        {400, 240, 300, 499, 240 - h - 127, 120},
        {780, 240, 592, 791, 240 - h - 127, 120}, // frame ends at column 798
        {20, 240, 0, 119, 240 - h - 127, 120},    // 80 columns left of the bitmap
        {400, 60, 300, 499, 0, 60 - h - 7},       // the lower rows below it
    };
    T_NAV_vSetSnapshotThumbnailPreview(&thumbnail);
    for (const CASE& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.px << "," << c.py);
        G_BMP_vSet(bitmap_, 0xFFFF);
        shot->x = (c.px - 400) * 32;
        shot->y = (c.py - 240) * 32;
        T_NAV_vSnapshotHandOff(&nvi_);
        T_NAV_vDrawPreviewThumbnail(bitmap_, nullptr);
        Ink picture, bottom;
        int n = 0;
        for (S32 y = 0; y < 480; ++y)
            for (S32 x = 0; x < 800; ++x) {
                const U16 v = G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y);
                if (v == kPicture || v == kBottomRow) picture.add(x, 479 - y), ++n;
                if (v == kBottomRow) bottom.add(x, 479 - y);
            }
        ASSERT_TRUE(picture.any());
        EXPECT_EQ(picture.left, c.left);
        EXPECT_EQ(picture.right, c.right);
        EXPECT_EQ(picture.bottom, c.low);
        EXPECT_EQ(n, (c.right - c.left + 1) * c.rows);
        if (c.rows == 120) {
            EXPECT_EQ(bottom.top, c.low) << "the picture's first row is its lowest";
        }
    }
    // Once the cursor leaves the waypoint there is nothing to draw.
    T_NAV_vSetSnapshotThumbnailPreview(nullptr);
    G_BMP_vSet(bitmap_, 0xFFFF);
    T_NAV_vDrawPreviewThumbnail(bitmap_, nullptr);
    EXPECT_EQ(inked(), 0);
    // Ending a full-screen preview that is not shown does nothing.
    T_NAV_vUnRegisterSnapshotPreviewLayer();
}

// A cargo ship's state by the fill of its symbol: green while heard, grey
// once unheard for 660 s, red in collision alarm even when it is stale too.
TEST_F(Pane, AnAisTargetTurnsGreyWhenUnheardAndRedInAlarm) {
    static U32 s_now = 100000;
    U32 (*const unit_clock)(void) = ais_clock_seconds;
    ais_clock_seconds = [] { return s_now; };
    constexpr U16 kGreen = 0x07E0, kRed = 0xF800, kGrey = 0x8C94;
    struct CASE {
        U32 age;
        BOOL alarm;
        U16 fill;
    };
    const CASE cases[] = {
        {0, FALSE, kGreen},   {659, FALSE, kGreen}, {660, FALSE, kGrey},
        {5000, FALSE, kGrey}, {0, TRUE, kRed},      {5000, TRUE, kRed},
    };
    ais_DeviceInfo target{};
    target.aisInfo.ShipType = 70;
    target.aisInfo.validityFlag[MMSI_FLAG_INDEX] = TRUE;
    target.aisInfo.MMSI = 211000070;
    for (const CASE& c : cases) {
        G_BMP_vSet(bitmap_, 0xFFFF);
        target.ReceiveLastTime = static_cast<UT_TIMEOFS>(s_now - c.age);
        target.bAisAlarmActive = c.alarm;
        T_NAV_vRenderAIS(&target, &nvi_, FALSE);
        std::map<U16, int> fills;
        for (S32 y = 230; y < 250; ++y)
            for (S32 x = 390; x < 410; ++x)
                ++fills[G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y)];
        for (const U16 fill : {kGreen, kRed, kGrey})
            EXPECT_EQ(fills[fill] > 0, fill == c.fill)
                << "age " << c.age << " alarm " << c.alarm << " fill " << std::hex << fill;
    }
    ais_clock_seconds = unit_clock;
}

TEST(OverlayPaths, TheMoveArrowFollowsTheDirectionInWholeDegrees) {
    struct CASE {
        F32 direction;
        U32 arrow;
    };
    // 36 points up; truncated towards zero, so -3 is still up and -7 the
    // first step left; past either end the end arrow.
    const CASE cases[] = {{-3.0f, 36},  {7.0f, 37},   {-7.0f, 35},  {0.0f, 36},
                          {4.9f, 36},   {250.0f, 72}, {180.0f, 72}, {180.9f, 72},
                          {-180.0f, 0}, {-181.0f, 0}, {-1.0e9f, 0}, {NAN, 0}};
    for (const CASE& c : cases)
        EXPECT_EQ(offset_arrow_index(c.direction), c.arrow) << c.direction;
}

TEST_F(Pane, TheMoveArrowIsCentredOnTheViewAndTurns) {
    const auto ink_box = [&](S32 box[4]) {
        box[0] = box[1] = 10000;
        box[2] = box[3] = -1;
        for (S32 y = 0; y < 480; ++y)
            for (S32 x = 0; x < 800; ++x)
                if (G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y) != 0xFFFF) {
                    box[0] = std::min(box[0], x);
                    box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x);
                    box[3] = std::max(box[3], y);
                }
    };
    std::vector<U16> up;
    for (F32 direction : {0.0f, 90.0f}) {
        G_BMP_vSet(bitmap_, 0xFFFF);
        put_f32("IPID", direction);
        T_NAV_vRenderMoveCopyLorpathOffsetArrow(&nvi_, FALSE);
        S32 box[4];
        ink_box(box);
        ASSERT_GE(box[2], 0) << direction;
        EXPECT_LE(std::abs((box[0] + box[2]) / 2 - 400), 1) << direction;
        EXPECT_LE(std::abs((box[1] + box[3]) / 2 - 240), 1) << direction;
        std::vector<U16> px;
        for (S32 y = 228; y < 252; ++y)
            for (S32 x = 388; x < 412; ++x)
                px.push_back(G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y));
        if (up.empty())
            up = px;
        else
            EXPECT_NE(px, up) << "the arrow did not turn";
    }
}

} // namespace

namespace {

// The track warning's box is as wide as the screen: it stays on it whole
// (outlined in columns 1 and 798) instead of sitting right of the centre as
// the narrower notices do.
TEST_F(Pane, TheTrackMemoryWarningStaysOnTheScreen) {
    T_NAV_vTrackMemoryWarning(bitmap_, nullptr);
    const auto inked = [&](S32 x) {
        int n = 0;
        for (S32 y = 0; y < 480; ++y)
            n += G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y) != 0xFFFF;
        return n;
    };
    EXPECT_EQ(inked(0), 0);
    EXPECT_GT(inked(1), 0);
    EXPECT_GT(inked(798), 0);
    EXPECT_EQ(inked(799), 0);
}

TEST(OverlayNotices, TheTrackMemoryWarningFitsItsBitmap) {
    struct CASE {
        U32 text;
        S32 bitmap;
        U16 box;
    };
    const CASE cases[] = {
        {300, 800, 314}, {783, 800, 797}, {784, 800, 798}, {1500, 800, 798}, {1500, 400, 398},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(T_NAV_u16TrackMemoryWarningWidth(c.text, c.bitmap), c.box)
            << c.text << " in " << c.bitmap;
}

} // namespace

// The boat's wire model in the perspective view: drawn as at scale 18, so a
// boat at the same place on screen has the same size at every scale.
// A chart turned heading up turns the course projection with the boat: a
// boat heading east on a chart turned by 90 degrees is drawn, icon and
// projection alike, as a boat heading north on a north-up chart.
TEST_F(Pane, TheCourseProjectionTurnsWithAChartHeadingUp) {
    put_f32("ISOG", 5.0f);
    const auto drawn = [&](F32 heading, S32 rotation, const char* style) {
        put_u32("SCCP", static_cast<U32>(atoi(style)));
        G_BMP_vSet(bitmap_, 0xFFFF);
        scale(17);
        nvi_.fBoatHeading = heading;
        nvi_.nChartRotation = rotation;
        T_NAV_vRenderBoat(&nvi_);
        std::vector<U16> px;
        for (S32 y = 0; y < 480; ++y)
            for (S32 x = 0; x < 800; ++x)
                px.push_back(G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y));
        return px;
    };
    for (const char* style : {"1", "2"}) {
        const std::vector<U16> northUp = drawn(0.0f, 0, style);
        EXPECT_EQ(drawn(90.0f, 90, style), northUp) << "SCCP " << style;
        EXPECT_NE(drawn(90.0f, 0, style), northUp) << "SCCP " << style;
    }
    put_f32("ISOG", 0.0f);
    put_u32("SCCP", 1);
}

TEST_F(Pane, ThePerspectiveBoatKeepsItsSizeAtEveryScale) {
    struct Box {
        S32 left = 800, right = -1, top = -1, bottom = 480;
        bool operator==(const Box&) const = default;
    };
    const auto boat_at = [&](S32 s) {
        G_BMP_vSet(bitmap_, 0xFFFF);
        scale(s);
        nvi_.nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(s);
        nvi_.nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(s);
        nvi_.CenterOffset = POINT{513, 455};
        // Two eye offsets ahead: the same screen place at every scale.
        nvi_.ptBoatMM = POINT{0, 2 * nvi_.nEyeOffsetMM};
        nvi_.fBoatHeading = 30.0f;
        T_NAV_vRenderPerspectiveBoat(&nvi_);
        Box b;
        for (S32 y = 0; y < 480; ++y)
            for (S32 x = 0; x < 800; ++x)
                if (G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y) != 0xFFFF) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::max(b.top, y);
                    b.bottom = std::min(b.bottom, y);
                }
        return b;
    };
    const Box at18 = boat_at(18);
    ASSERT_GT(at18.right - at18.left, 10) << "the boat is drawn";
    for (S32 s : {16, 20})
        EXPECT_TRUE(boat_at(s) == at18) << "scale " << s;
    // Beyond the horizon nothing is drawn.
    G_BMP_vSet(bitmap_, 0xFFFF);
    nvi_.ptBoatMM = POINT{0, 4 * nvi_.nEyeOffsetMM + 1};
    T_NAV_vRenderPerspectiveBoat(&nvi_);
    EXPECT_EQ(inked(), 0);
}

namespace {

// The same items drawn into a 3D frame: the 3D chart's renderer and its own
// view at the bottom of the view stack, looking north from a view centre
// inside a dataset.
class Frame3D : public Pane {
  protected:
    void SetUp() override {
        Pane::SetUp();
        qvDisplay_Init(&s_Display, 800, 480, nullptr, nullptr, nullptr);
        g_CurDisplay = &s_Display;
        at_scale(18);
    }
    void TearDown() override {
        qvDisplay_Release(&s_Display);
        g_CurDisplay = nullptr;
    }
    void at_scale(S32 s) {
        scale(s);
        s_NVI = nvi_;
        s_NVI.bPremierRender = TRUE;
        s_NVI.nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(s);
        s_NVI.nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(s);
        s_NVI.CenterOffset = POINT{513, 455};
        s_NVI.ptCenterMM = POINT{1500000, 6000000};
        s_NVI.ptOffsetCenterMM = s_NVI.ptCenterMM;
        s_NVI.ptDataOrigin = POINT{1490000, 5990000};
        t_chart_3d_forget_clip_cache();
        T_CHART_3D_vUpdate3DView(&s_NVI);
    }
    struct Box {
        S32 left = 800, right = -1, top = -1, bottom = 480;
        bool operator==(const Box&) const = default;
    };
    Box ink_box(COLOR* pColour = nullptr) const {
        Box b;
        for (S32 y = 0; y < 480; ++y)
            for (S32 x = 0; x < 800; ++x)
                if (const COLOR c = G_PIXEL_colorGetPhysicalPixel(bitmap_, x, y); c != 0xFFFF) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::max(b.top, y);
                    b.bottom = std::min(b.bottom, y);
                    if (pColour) *pColour = c;
                }
        return b;
    }
};

// Over the terrain the wire model is drawn with a camera of its own at the
// reference scale, in the frame's custom colour, and the view stack is left
// as found.
TEST_F(Frame3D, TheBoatKeepsItsSizeAndLeavesTheViewStackAsFound) {
    const auto boat_at = [&](S32 s, COLOR* colour) {
        G_BMP_vSet(bitmap_, 0xFFFF);
        at_scale(s);
        s_NVI.ptBoatMM = POINT{s_NVI.ptCenterMM.x, s_NVI.ptCenterMM.y + s_NVI.nEyeOffsetMM};
        s_NVI.fBoatHeading = 30.0f;
        T_NAV_vRenderPerspectiveBoat(&s_NVI);
        EXPECT_EQ(t_chart_3d_stack_depth(), 0) << "scale " << s;
        EXPECT_EQ(s_NVI.nEyeOffsetMM, T_CHART_nCalculateHighwayEyeOffsetMM(s));
        return ink_box(colour);
    };
    COLOR colour = 0;
    const Box at18 = boat_at(18, &colour);
    ASSERT_GT(at18.right - at18.left, 10) << "the boat is drawn";
    // Palette 1 (none set): the white background's custom colour 3.
    EXPECT_EQ(colour, 0xE000);
    for (S32 s : {16, 20}) {
        const Box b = boat_at(s, nullptr);
        EXPECT_NEAR(b.left, at18.left, 1) << "scale " << s;
        EXPECT_NEAR(b.right, at18.right, 1) << "scale " << s;
        EXPECT_NEAR(b.top, at18.top, 1) << "scale " << s;
        EXPECT_NEAR(b.bottom, at18.bottom, 1) << "scale " << s;
    }
    // Beyond the 3D horizon nothing is drawn.
    G_BMP_vSet(bitmap_, 0xFFFF);
    s_NVI.ptBoatMM = POINT{s_NVI.ptCenterMM.x, s_NVI.ptCenterMM.y + s_NVI.nHorizonMM + 1};
    T_NAV_vRenderPerspectiveBoat(&s_NVI);
    EXPECT_EQ(inked(), 0);
}

// Icons stand where the 3D camera puts their point, centred above it.
TEST_F(Frame3D, AnIconStandsWhereTheCameraProjectsItsPoint) {
    // One eye offset ahead lies well inside the 3D horizon (about 1.3 eye
    // offsets at this camera).
    const POINT rel{300, s_NVI.nEyeOffsetMM};
    POINT want = rel;
    T_CHART_3D_vProjectPoint(&want, 0, &s_NVI.ptOffsetCenterMM, &s_NVI.ptDataOrigin, nullptr);
    ASSERT_GT(want.x, 0);
    ASSERT_LT(want.x, 800);
    const ICON* icon = &Wpt_pin_icon;
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(icon));
    const S32 h = static_cast<S32>(G_ICON_u32GetHeight(icon));
    T_NAV_vRenderPerspectiveLorpathIcon(
        &s_NVI, POINT{s_NVI.ptCenterMM.x + rel.x, s_NVI.ptCenterMM.y + rel.y}, icon);
    const Box b = ink_box();
    ASSERT_LE(b.left, b.right) << "the icon is drawn";
    EXPECT_GE(b.left, want.x - (w - 1) / 2);
    EXPECT_LE(b.right, want.x - (w - 1) / 2 + w - 1);
    // Buffer rows run from the top, the projection's rows from the bottom.
    EXPECT_GE(479 - b.top, want.y);
    EXPECT_LE(479 - b.bottom, want.y + h - 1);
    // Behind the camera's bottom edge it is not drawn.
    G_BMP_vSet(bitmap_, 0xFFFF);
    T_NAV_vRenderPerspectiveLorpathIcon(
        &s_NVI, POINT{s_NVI.ptCenterMM.x, s_NVI.ptCenterMM.y + s_NVI.nClipBottom - 200}, icon);
    EXPECT_EQ(inked(), 0);
}

} // namespace

// The navigation's readout boxes and big-digit columns drawn on a plain
// bitmap, and the active target's name in each navigation state.
#include "autopilot/client/t_quillon_nav_state.h"
#include "chart/views/t_chart_nav.h"
#include "chart/views/t_nav_infobox.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "nav/engine/t_nav.h"
#include "navstore/store/nav_records.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_info_boxes.h"
#include "ui/framework/t_info_internal.h"
#include "ui/framework/ui_calls.h"

#include "support/golden.h"
#include "support/paths.h"
#include "chart/overlay/t_nav_overlay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr COLOR kBackground = 0x2945;

void put_float(FOURCHARID key, F32 v, DATA_TYPE type, U32 timeout = DB_NO_TIMEOUT) {
    H_DATABASE_bUpdateEverythingFloat(key, v, P_HIGHEST, type, nullptr, timeout);
}
void put_u32(FOURCHARID key, U32 v, DATA_TYPE type = D_UNKNOWN, U32 timeout = DB_NO_TIMEOUT) {
    H_DATABASE_bUpdateEverythingU32(key, v, P_HIGHEST, type, nullptr, timeout);
}
void put_s32(FOURCHARID key, S32 v, DATA_TYPE type = D_UNKNOWN) {
    H_DATABASE_bUpdateEverythingS32(key, v, P_HIGHEST, type, nullptr, DB_NO_TIMEOUT);
}
void put_box(FOURCHARID key, FOURCHARID item) {
    put_u32(key, item, D_FCID);
}
void put_pointer(FOURCHARID key, void* p) {
    H_DATABASE_bUpdateEverythingVoidPointer(key, p, P_HIGHEST, D_POINTER, nullptr, DB_NO_TIMEOUT);
}

// Waits until a value written with a time-out of a second reads invalid.
bool becomes_invalid(FOURCHARID key) {
    for (int i = 0; i < 300; ++i) {
        DB_DATA_TYPE d{};
        BOOLEAN valid = TRUE;
        if (H_DATABASE_bFetch(key, &d, &valid, nullptr) && !valid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class InfoBoxes : public ::testing::Test {
  protected:
    void SetUp() override {
        H_DATABASE_vInit();
        U_CONVERT_vInitialiseConversionUtility();
        T_NAV_NVRAM_vErase();
        T_NAV_vResetStore();
        T_NAV_vInitTracksWaypointsRoutes();
        info_set_palette(1);
        info_set_blink(FALSE);
        T_INFO_vSetAlpha(0x336680); // the first palette's readout alpha: 0x80
        bitmap_ = G_BUFFERS_pCreateBitmap(800, 480, &header_, pixels_.data());
        G_BMP_vSet(bitmap_, kBackground);
        // A boat at sea at a known time with a depth, a speed and a heading.
        put_u32(FCID("YUDP"), U_FEET);
        put_u32(FCID("SUSP"), U_KNOTS);
        put_u32(FCID("SUDS"), U_NAUT_MILES_M);
        put_u32(FCID("SUHD"), U_DEG_TRUE);
        put_s32(FCID("SFMT"), SMALL_TENTHS);
        put_s32(FCID("SITF"), 4);
        put_s32(FCID("SIPF"), 6);
        put_s32(FCID("SIDF"), 1);
        put_u32(FCID("ISEN"), TRUE);
        put_float(FCID("IDEP"), 23.4f, D_DEPTH);
        put_float(FCID("ISPD"), 6.2f, D_SPEED);
        put_float(FCID("IHDG"), 274.0f, D_HEADING);
        put_float(FCID("IBRG"), 268.0f, D_HEADING);
        put_float(FCID("IXTE"), 41.0f, D_DISTANCE);
        put_float(FCID("IDTG"), 8890.0f, D_DISTANCE);
        put_s32(FCID("ITTG"), 2820, D_TIME);
        put_float(FCID("ILTD"), 54.3195f, D_POSITION_LAT);
        put_float(FCID("ILND"), 10.1432f, D_POSITION_LON);
        put_u32(FCID("IDTM"), 1781012345u, D_TIME); // 2026-06-09 13:39 UTC
        put_box(FCID("BDEP"), FCID("IDEP"));
        put_box(FCID("BSPD"), FCID("ISPD"));
        put_box(FCID("BHDG"), FCID("IHDG"));
        put_box(FCID("BBRG"), FCID("IBRG"));
        put_box(FCID("BXTE"), FCID("IXTE"));
        put_box(FCID("BDTG"), FCID("IDTG"));
        put_box(FCID("BTTG"), FCID("ITTG"));
        put_pointer(FCID("BPOS"), reinterpret_cast<void*>(&IBRF_vRenderPositionInfoBox));
        T_NAV_INFOBOX_vRegisterBoxes();
    }
    void TearDown() override { T_NAV_NVRAM_vErase(); }
    // Pixels that differ from the background in the logical rectangle
    // (y upwards) x0..x1, y0..y1.
    int changed(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += pixels16()[(479 - y) * 800 + x] != kBackground;
        return n;
    }
    COLOR at(int x, int y) const { return pixels16()[(479 - y) * 800 + x]; }
    const U16* pixels16() const { return reinterpret_cast<const U16*>(pixels_.data()); }
    std::vector<U16> picture() const {
        return std::vector<U16>(pixels16(), pixels16() + 800 * 480);
    }
    ::testing::AssertionResult golden(const std::string& name) const {
        return support::matches_golden(KORVID_CHART_GOLDENS, KORVID_CHART_ACTUAL, name, picture(),
                                       800, 480);
    }
    void big_digits() {
        WINDOW_SPECIFICATION w{};
        T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews(bitmap_, &w);
    }

    std::vector<U32> pixels_ = std::vector<U32>(800 * 480 / 2);
    BITMAP header_{};
    BITMAP* bitmap_ = nullptr;
};

TEST_F(InfoBoxes, TwoValueBoxesDrawOnlyWhileNavigatingOrAskedTo) {
    struct Case {
        const char* what;
        U32 inip;
        U32 ipno;
        bool drawn;
    } const cases[] = {
        {"neither navigating nor asked", 0, FALSE, false},
        {"navigating", 1, FALSE, true},
        {"asked by IPNO", 0, TRUE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_u32(FCID("INIP"), c.inip);
        put_u32(FCID("IPNO"), c.ipno);
        for (BOX_DRAW_FUNCTION* box : {&IBRF_vRenderTimeToGoOverSpeedInfoBox,
                                       &IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox}) {
            G_BMP_vSet(bitmap_, kBackground);
            POINT corner{100, 200};
            box(bitmap_, &corner, VIBD_DOWN, 0);
            // Not even the bar when it is not wanted.
            EXPECT_EQ(changed(0, 0, 799, 479) > 0, c.drawn);
        }
    }
}

TEST_F(InfoBoxes, AnAutopilotOnItsOwnTrackShowsItsTimeAndDistance) {
    // Only the autopilot's values exist: the upper box of the first and the
    // lower box of the second show a value only in mode 9.
    put_u32(FCID("INIP"), 1);
    H_DATABASE_vDeleteEntry(FCID("ITTG"));
    H_DATABASE_vDeleteEntry(FCID("IDTG"));
    put_s32(FCID("IETM"), 600, D_TIME);
    put_float(FCID("IDST"), 1.5f, D_DISTANCE);
    const COLOR bar = [&] {
        G_BMP_vSet(bitmap_, kBackground);
        put_u32(FCID("IPMD"), 0);
        POINT corner{0, 0};
        IBRF_vRenderTimeToGoOverSpeedInfoBox(bitmap_, &corner, VIBD_DOWN, 0);
        return at(2, 60);
    }();
    auto marks = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < 156; ++x)
                n += at(x, y) != bar;
        return n;
    };
    for (U32 mode : {0u, 9u}) {
        SCOPED_TRACE(mode);
        put_u32(FCID("IPMD"), mode);
        G_BMP_vSet(bitmap_, kBackground);
        POINT corner{0, 0};
        IBRF_vRenderTimeToGoOverSpeedInfoBox(bitmap_, &corner, VIBD_DOWN, 0);
        EXPECT_EQ(marks(48, 93) > 0, mode == 9) << "time to go";
        G_BMP_vSet(bitmap_, kBackground);
        IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox(bitmap_, &corner, VIBD_DOWN, 0);
        EXPECT_EQ(marks(0, 45) > 0, mode == 9) << "distance";
    }
}

TEST_F(InfoBoxes, ClockAndPositionBoxesNeedTheirValues) {
    POINT corner{300, 100};
    auto drawn = [&](BOX_DRAW_FUNCTION* box) {
        G_BMP_vSet(bitmap_, kBackground);
        box(bitmap_, &corner, VIBD_DOWN, 0);
        return changed(0, 0, 799, 479) > 0;
    };
    EXPECT_TRUE(drawn(&IBRF_vRenderTimeDateInfoBox));
    EXPECT_TRUE(drawn(&IBRF_vRenderTimeOnlyInfoBox));
    EXPECT_TRUE(drawn(&IBRF_vRenderPositionInfoBox));
    // A clock no longer set draws neither time box.
    put_u32(FCID("IDTM"), 1781012345u, D_TIME, 1);
    ASSERT_TRUE(becomes_invalid(FCID("IDTM")));
    EXPECT_FALSE(drawn(&IBRF_vRenderTimeDateInfoBox));
    EXPECT_FALSE(drawn(&IBRF_vRenderTimeOnlyInfoBox));
    // A position that lost its fix still has its bar; none without an item.
    put_float(FCID("ILTD"), 54.3195f, D_POSITION_LAT, 1);
    ASSERT_TRUE(becomes_invalid(FCID("ILTD")));
    EXPECT_TRUE(drawn(&IBRF_vRenderPositionInfoBox));
    H_DATABASE_vDeleteEntry(FCID("ILTD"));
    EXPECT_FALSE(drawn(&IBRF_vRenderPositionInfoBox));
}

TEST_F(InfoBoxes, FourBoxesReviewedPicture) {
    put_u32(FCID("INIP"), 1);
    const struct {
        BOX_DRAW_FUNCTION* box;
        POINT corner;
    } boxes[] = {
        {&IBRF_vRenderTimeToGoOverSpeedInfoBox, {20, 300}},
        {&IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, {200, 300}},
        {&IBRF_vRenderTimeDateInfoBox, {20, 100}},
        {&IBRF_vRenderTimeOnlyInfoBox, {200, 100}},
        {&IBRF_vRenderPositionInfoBox, {380, 100}},
    };
    for (const auto& b : boxes) {
        POINT corner = b.corner;
        b.box(bitmap_, &corner, VIBD_DOWN, 0);
    }
    EXPECT_TRUE(golden("nav_info_boxes"));
}

TEST_F(InfoBoxes, BigDigitColumnsFollowNavigation) {
    // Not navigating: one column at the left edge, its rules at 193..196.
    big_digits();
    EXPECT_GT(changed(0, 0, 196, 479), 0);
    EXPECT_EQ(changed(197, 0, 799, 479), 0);
    EXPECT_EQ(at(193, 200), gCOLOR_pcolColorTable[131]);
    EXPECT_EQ(at(196, 200), gCOLOR_pcolColorTable[128]);
    // Navigating: the second column and the target bar.
    WAYPOINT w{};
    w.u8Status = WP_KIND_WAYPOINT;
    memcpy(w.sName, "HARBOUR GATE", 12);
    const U16 dest = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    ASSERT_NE(dest, 0xFFFF);
    put_u32(FCID("IDWP"), dest, D_WAYPOINT);
    put_u32(FCID("INIP"), 1);
    G_BMP_vSet(bitmap_, kBackground);
    big_digits();
    EXPECT_EQ(at(196 + 193, 200), gCOLOR_pcolColorTable[131]);
    EXPECT_EQ(at(196 + 196, 200), gCOLOR_pcolColorTable[128]);
    EXPECT_TRUE(golden("big_digits_navigating"));
}

TEST_F(InfoBoxes, DepthWithTheSonarOffIsAnEmptyBoxInItsFrame) {
    put_u32(FCID("ISEN"), FALSE);
    big_digits();
    // The top box (rows 361..478) is empty, the rules around it stay.
    const COLOR empty = gCOLOR_pcolColorTable[128];
    int other = 0;
    for (int y = 361; y <= 478; ++y)
        for (int x = 0; x < 193; ++x)
            other += at(x, y) != empty;
    EXPECT_EQ(other, 0);
    EXPECT_EQ(at(193, 400), gCOLOR_pcolColorTable[131]);
    EXPECT_EQ(at(100, 359), gCOLOR_pcolColorTable[129]);
    EXPECT_EQ(at(100, 479), empty);
    // The next box down still shows its value.
    EXPECT_GT(changed(0, 241, 192, 358), 0);
}

// A box reached through a pointer item is called only when the readout
// framework knows it; anything else written into the item is left alone.
int s_unknownCalls = 0;
void unknown_box(BITMAP*, POINT*, VIB_DIRECTION, U32) {
    ++s_unknownCalls;
}

TEST_F(InfoBoxes, AColumnCallsOnlyKnownBoxes) {
    put_pointer(FCID("BHDG"), reinterpret_cast<void*>(&unknown_box));
    big_digits();
    EXPECT_EQ(s_unknownCalls, 0);
    // The second box (rows 241..358) stays as its bar would leave it: empty.
    EXPECT_EQ(changed(0, 241, 192, 358), 0);
    // A known box is drawn at its corner.
    put_pointer(FCID("BHDG"), reinterpret_cast<void*>(&IBRF_vRenderTimeOnlyInfoBox));
    G_BMP_vSet(bitmap_, kBackground);
    big_digits();
    EXPECT_GT(changed(0, 241, 155, 334), 0);
    EXPECT_EQ(changed(156, 242, 192, 357), 0);
}

// --------------------------------------------------------- active target

class ActiveTarget : public InfoBoxes {
  protected:
    void TearDown() override {
        quillon::nav_state().u16LastSavedWaypt = quillon::kNone;
        {
            std::lock_guard<std::mutex> lock(quillon::nav_state().mutex);
            std::memset(quillon::nav_state().acActiveNameStr, 0, quillon::kActiveNameBytes);
        }
        MutexHold nav(RES_NAV_DATA);
        T_NAV_pGetCurrentRoute()->u32Word = RT_NOT_SHARED;
        InfoBoxes::TearDown();
    }
    U16 waypoint(const char* name, U8 icon) {
        WAYPOINT w{};
        w.u8Status = WP_KIND_WAYPOINT;
        w.u8Icon = icon;
        memcpy(w.sName, name, strnlen(name, sizeof w.sName));
        return T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    }
};

TEST_F(ActiveTarget, NamesWhatTheBoatSteersFor) {
    const U16 dest = waypoint("HARBOUR GATE", 3);
    const U16 last = waypoint("MARINA", 5);
    const U16 hold = waypoint("HOLD HERE", 7);
    ASSERT_NE(dest, 0xFFFF);
    put_u32(FCID("IDWP"), dest, D_WAYPOINT);
    {
        MutexHold nav(RES_NAV_DATA);
        ROUTE* r = T_NAV_pGetCurrentRoute();
        r->anWaypoint[0] = dest;
        r->anWaypoint[1] = last;
        RT_SET_COUNT(r, 2);
    }
    quillon::nav_state().u16LastSavedWaypt = hold;
    {
        std::lock_guard<std::mutex> lock(quillon::nav_state().mutex);
        memcpy(quillon::nav_state().acActiveNameStr, "CONTOUR 20FT", 12); // no zero
    }
    struct Case {
        U32 inip;
        U32 ipmd;
        BOOLEAN final;
        const char* name;
        int icon; // -1: none given
    } const cases[] = {
        {1, 0, FALSE, "HARBOUR GATE", 3},
        {1, 3, TRUE, "MARINA", 5},
        {0, 1, FALSE, "CONTOUR 20FT", -1},
        {0, 2, FALSE, "CONTOUR 20FT", -1},
        {0, 9, TRUE, "CONTOUR 20FT", -1},
        {0, 3, FALSE, "HOLD HERE", 7},
        {0, 4, FALSE, "", -1},
        {0, 0, FALSE, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inip) + " mode " + std::to_string(c.ipmd));
        put_u32(FCID("INIP"), c.inip);
        put_u32(FCID("IPMD"), c.ipmd);
        char text[64];
        memset(text, '#', sizeof text);
        U8 icon = 0xEE;
        T_NAV_INFOBOX_vGetQuillonActiveStr(text, &icon, c.final);
        EXPECT_STREQ(text, c.name);
        EXPECT_EQ(icon, c.icon < 0 ? 0xEE : c.icon);
    }
    // The readout framework reaches it once the program has started.
    EXPECT_EQ(ui_overlay().pfActiveTarget, &T_NAV_INFOBOX_vGetQuillonActiveStr);
}

TEST_F(ActiveTarget, AnEmptyRouteOrAMissingDestinationNamesNothing) {
    put_u32(FCID("INIP"), 1);
    char text[64] = "x";
    T_NAV_INFOBOX_vGetQuillonActiveStr(text, nullptr, TRUE);
    EXPECT_STREQ(text, "");
    strcpy(text, "x");
    T_NAV_INFOBOX_vGetQuillonActiveStr(text, nullptr, FALSE);
    EXPECT_STREQ(text, "");
}

} // namespace

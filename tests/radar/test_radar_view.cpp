// The radar view's adjustments (markers, heading line, blanked sector) driven
// by the keys as the radar view task hands them on, the radar cursor, the
// readouts' formats and layout, and the overlay's pictures against reviewed
// goldens.
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/raster/gp_gl.h"
#include "lang/radar.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_internal.h"
#include "nav/maths/u_nav_track.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "radar/image/radar_image.h"
#include "radar/client/radar_client.h"
#include "radar/tasks/t_radar_internal.h"
#include "support/golden.h"
#include "support/paths.h"
#include "ui/framework/t_info.h"
#include "nav/note/t_nav_note.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test_radar_view {

U32 db(const char (&key)[5]) {
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(FCID(key), &v, nullptr, nullptr);
    return v;
}

S32 db_s32(const char (&key)[5]) {
    S32 v = -1;
    H_DATABASE_bFetchS32(FCID(key), &v, nullptr, nullptr);
    return v;
}

F32 db_float(const char (&key)[5]) {
    F32 v = -1;
    H_DATABASE_bFetchFloat(FCID(key), &v, nullptr, nullptr);
    return v;
}

void set_u32(const char (&key)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, 0);
}

void set_s32(const char (&key)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, 0);
}

void set_float(const char (&key)[5], F32 v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, 0);
}

// TRUE when the bad click was signalled since the last call.
bool bad_click() {
    const bool bad = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD) == -lsSEMA_DONE;
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    return bad;
}

void key(U32 mask, U32 direction = 0, U32 count = 1) {
    MSG_KEY_CHANGE k = {};
    k.key = mask;
    k.state = KEY_DOWN;
    k.cursor = static_cast<CURSOR_POSITION>(direction);
    k.count = count;
    ASSERT_TRUE(T_RADAR_bHandleAdjustmentKeys(&k)) << "no adjustment took the key";
}

class RadarView : public ::testing::Test {
  protected:
    void SetUp() override {
        s_fEbl[0] = s_fEbl[1] = 999.0f;
        s_fVrm[0] = s_fVrm[1] = 999.0f;
        s_u8EblVrm = 0;
        s_bEblVrmInProgress = FALSE;
        s_bHeadingLineAdjustmentInProgress = FALSE;
        s_bSectorBlankingInProgress = FALSE;
        s_s8SectorFillDirection = 0;
        s_eSectorBlankingState = SECTOR_BLANKING_STATE_NONE;
        s_u32SectorBlankingStart = s_u32SectorBlankingEnd = 0;
        s_fRadarRangeInNM = 3.0f;
        set_u32("SRSB", 0);
        set_u32("SRSE", 0);
        set_u32("SRHA", 0);
        bad_click();
    }
};

// TRUE when the semaphore was signalled since the last call.
bool signalled(SEMA sema) {
    const bool was = L_SEMA_GetWaitingTaskID(sema) == -lsSEMA_DONE;
    L_SEMA_SetPending(sema);
    return was;
}

// What the menu task's question gets as the user opens a sub-menu: the
// installation settings only in a radar view, with a note elsewhere; the
// trigger delay prepares the range; manual tune toggles; tune only in
// normal run; every other sub-menu opens untouched.
TEST_F(RadarView, SubMenuHooks) {
    struct Case {
        const char* what;
        LANG_TEXT* name;
        S32 view, split;
        U32 systemState, radarState;
        bool opens, badClick, triggerDelay;
        U32 manualTune; // CRMT afterwards
        const char* message;
        const char* note;
    };
    const char* const changeView = lang::Radar_Change_To_Radar_View[0];
    const char* const notAllowed = lang::Radar_Not_Allowed[0];
    const char* const stopped = lang::Radar_will_Trune[0];
    const Case cases[] = {
        {"installation in the radar view", &lang::Radar_Installation, 65, 1, 3, 3, true, false,
         false, 0, nullptr, nullptr},
        {"installation in the radar half", &lang::Radar_Installation, 66, 3, 3, 3, true, false,
         false, 0, nullptr, nullptr},
        {"installation in the chart half", &lang::Radar_Installation, 66, 2, 3, 3, false, true,
         false, 0, nullptr, changeView},
        {"installation in a chart view", &lang::Radar_Installation, 49, 1, 3, 3, false, true, false,
         0, nullptr, changeView},
        {"trigger delay", &lang::Radar_Trigger_Delay, 65, 1, 3, 3, true, false, true, 0, nullptr,
         nullptr},
        {"manual tune, not transmitting", &lang::Radar_Manual_Tune, 65, 1, 3, 3, true, false, false,
         1, nullptr, nullptr},
        {"manual tune again: off", &lang::Radar_Manual_Tune, 65, 1, 3, 3, true, false, false, 0,
         nullptr, nullptr},
        {"manual tune while transmitting", &lang::Radar_Manual_Tune, 65, 1, 3, 9, true, false,
         false, 1, stopped, nullptr},
        {"tune in normal run", &lang::Radar_Tune, 65, 1, 3, 3, true, false, false, 1, nullptr,
         nullptr},
        {"tune in simulation", &lang::Radar_Tune, 65, 1, 4, 3, false, true, false, 1, notAllowed,
         nullptr},
        {"tune before the system runs", &lang::Radar_Tune, 65, 1, 0, 3, false, true, false, 1,
         notAllowed, nullptr},
        {"another sub-menu", &lang::Radar_Menu, 49, 1, 4, 3, true, false, false, 1, nullptr,
         nullptr},
    };
    s_u32ManualTune = 0;
    set_u32("CRMT", 0);
    for (const Case& c : cases) {
        set_s32("CVEW", c.view);
        set_s32("CVAS", c.split);
        radar_view::s_u32SystemState = c.systemState;
        radar_view::s_eRadarState = c.radarState;
        T_RADAR_vClearMessage(RADAR_NOT_ALLOWED_MSG);
        T_NAV_ALARM_vSetNavUIRawNote("");
        bad_click();
        signalled(SEMA_RADAR_TRIGGER_DELAY);
        EXPECT_EQ(radar_sub_menu_opening(c.name) != FALSE, c.opens) << c.what;
        EXPECT_EQ(bad_click(), c.badClick) << c.what;
        EXPECT_EQ(signalled(SEMA_RADAR_TRIGGER_DELAY), c.triggerDelay) << c.what;
        EXPECT_EQ(db("CRMT"), c.manualTune) << c.what;
        EXPECT_STREQ(radar_message_showing(), c.message) << c.what;
        EXPECT_STREQ(T_NAV_pGetNavUINoteText(), c.note ? c.note : "") << c.what;
    }
    T_RADAR_vClearMessage(RADAR_NOT_ALLOWED_MSG);
    s_u32ManualTune = 0;
    radar_view::s_eRadarState = RADAR_STATE_NOT_PRESENT;
}

// The question after an auto tune: "Yes" starts transmitting, "No" does
// not, and unanswered the update timer's expiry withdraws it; each ends the
// question's timer.
TEST_F(RadarView, TheQuestionAfterAnAutoTune) {
    struct Case {
        const char* what;
        U32 key;
        CURSOR_POSITION cursor;
        bool transmits;
    };
    const Case cases[] = {
        {"yes", KEY_MASK_CURSOR, CURSOR_EAST, true},
        {"no", KEY_MASK_CURSOR, CURSOR_WEST, false},
        {"EXIT", KEY_MASK_EXIT, CURSOR_NORTH, false},
        {"no answer within 20 s", 0, CURSOR_NORTH, false},
    };
    T_NAV_CONF_vReset();
    T_RADAR_vClearMessage(RADAR_READY_MSG);
    for (const Case& c : cases) {
        H_DATABASE_bUpdateEverythingBoolean(FCID("CRXM"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, 0);
        T_RADAR_vConfirmStartTransmission();
        ASSERT_EQ(T_NAV_CONF_pFirstStatement(), &lang::Radar_Auto_Tune_Complete) << c.what;
        EXPECT_TRUE(radar_timer_exists(SEMA_TIMER_RADAR_UPDATE)) << c.what;
        if (c.key != 0) {
            MSG_KEY_CHANGE k = {};
            k.key = c.key;
            k.state = KEY_DOWN;
            k.cursor = c.cursor;
            EXPECT_TRUE(T_NAV_CONF_bHandleKeys(&k)) << c.what;
        } else {
            T_RADAR_vHandleTimer();
        }
        EXPECT_EQ(T_NAV_CONF_nQueued(), 0) << c.what;
        EXPECT_EQ(db("CRXM") != 0, c.transmits) << c.what;
        if (c.key != 0) {
            EXPECT_FALSE(radar_timer_exists(SEMA_TIMER_RADAR_UPDATE)) << c.what;
        }
        radar_stop_timer(SEMA_TIMER_RADAR_UPDATE);
    }
}

TEST_F(RadarView, MarkerCreatedWithDefaultsAndAccepted) {
    T_RADAR_vHandleEblVrm1();
    EXPECT_TRUE(s_bEblVrmInProgress);
    key(KEY_MASK_INFO);
    EXPECT_FALSE(s_bEblVrmInProgress);
    EXPECT_EQ(db_float("CRE1"), 10.0f);
    EXPECT_EQ(db_float("CRV1"), static_cast<F32>(0.33 * 3.0f));
    EXPECT_EQ(s_u8EblVrm, 0);

    SCOPED_TRACE("a create thrown away with EXIT leaves the marker absent");
    T_RADAR_vHandleEblVrm2();
    key(KEY_MASK_CURSOR, CURSOR_EAST, 5);
    key(KEY_MASK_EXIT);
    EXPECT_EQ(db_float("CRE2"), 999.0f);
    EXPECT_EQ(db_float("CRV2"), 999.0f);
    EXPECT_EQ(s_fEbl[1], 999.0f);

    SCOPED_TRACE("delete");
    T_RADAR_vHandleDeleteEblVrm();
    EXPECT_EQ(db_float("CRE1"), 999.0f);
    EXPECT_EQ(db_float("CRV1"), 999.0f);
}

TEST_F(RadarView, MarkerKeysTurnTheBearingAndHoldTheRangeInside) {
    struct Case {
        const char* what;
        F32 ebl, vrm;
        U32 direction, count;
        F32 wantEbl, wantVrm;
        bool bad;
    } const cases[] = {
        {"east past north", 359.9f, 1.0f, CURSOR_EAST, 1, 0.2516f, 1.0f, false},
        {"west past north", 0.1f, 1.0f, CURSOR_WEST, 1, 359.7484f, 1.0f, false},
        {"north to the range", 10.0f, 2.9f, CURSOR_NORTH, 10, 10.0f, 3.0f, true},
        {"south below zero", 10.0f, 0.01f, CURSOR_SOUTH, 1, 10.0f, 0.0f, true},
        {"north one step", 10.0f, 1.0f, CURSOR_NORTH, 1, 10.0f, 1.0125f, false},
        {"a diagonal moves nothing", 10.0f, 1.0f, CURSOR_NORTH_EAST, 4, 10.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_fEbl[0] = c.ebl;
        s_fVrm[0] = c.vrm;
        T_RADAR_vHandleEditEblVrm();
        ASSERT_EQ(s_u8EblVrm, 1);
        bad_click();
        key(KEY_MASK_CURSOR, c.direction, c.count);
        EXPECT_NEAR(s_fEbl[0], c.wantEbl, 1e-3);
        EXPECT_NEAR(s_fVrm[0], c.wantVrm, 1e-4);
        EXPECT_EQ(bad_click(), c.bad);
        key(KEY_MASK_INFO);
        EXPECT_NEAR(db_float("CRE1"), c.wantEbl, 1e-3);
    }
}

TEST_F(RadarView, HeadingLineStepsWrapAndEveryStepIsWritten) {
    struct Case {
        const char* what;
        U32 start, direction, count, want;
    } const cases[] = {
        {"north-east past a turn", 1020, CURSOR_NORTH_EAST, 10, 6},
        {"west below zero", 2, CURSOR_WEST, 5, 1021},
        {"south-east", 100, CURSOR_SOUTH_EAST, 3, 103},
        {"north does not turn", 1024, CURSOR_NORTH, 3, 1024},
        {"to a full turn, which stays", 1020, CURSOR_EAST, 4, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_u32("SRHA", c.start);
        T_RADAR_vHandleAdjustHeadingLine();
        key(KEY_MASK_CURSOR, c.direction, c.count);
        EXPECT_EQ(db("SRHA"), c.want) << "written at the step";
        key(KEY_MASK_INFO);
        EXPECT_FALSE(s_bHeadingLineAdjustmentInProgress);
        EXPECT_EQ(db("SRHA"), c.want);
    }
    SCOPED_TRACE("EXIT puts the old offset back");
    set_u32("SRHA", 500);
    T_RADAR_vHandleAdjustHeadingLine();
    key(KEY_MASK_CURSOR, CURSOR_EAST, 30);
    EXPECT_EQ(db("SRHA"), 530u);
    key(KEY_MASK_EXIT);
    EXPECT_EQ(db("SRHA"), 500u);
    SCOPED_TRACE("an unexpected key is refused and the adjustment goes on");
    T_RADAR_vHandleAdjustHeadingLine();
    key(KEY_MASK_ZOOM_IN);
    EXPECT_TRUE(bad_click());
    EXPECT_TRUE(s_bHeadingLineAdjustmentInProgress);
    radar_end_adjustment();
    EXPECT_FALSE(s_bHeadingLineAdjustmentInProgress);
}

TEST_F(RadarView, SectorIsStoredClockwiseWhicheverWayTheEndMoved) {
    struct Case {
        const char* what;
        U32 storedStart, storedEnd; // before the edit
        S32 startSteps;             // east (+) or west (-) before the first INFO
        std::vector<std::pair<U32, U32>> endMoves;
        bool cancel;
        U32 wantStart, wantEnd;
        S8 wantDirection;
    } const cases[] = {
        {"end moved west", 0, 0, 100, {{CURSOR_WEST, 50}}, false, 50, 100, -1},
        {"end moved east", 0, 0, 100, {{CURSOR_EAST, 50}}, false, 100, 150, 1},
        {"end moved back onto the start",
         0,
         0,
         100,
         {{CURSOR_EAST, 20}, {CURSOR_WEST, 20}},
         false,
         100,
         100,
         0},
        {"end past a whole turn west", 0, 0, 10, {{CURSOR_WEST, 20}}, false, 1014, 10, -1},
        {"EXIT after moving keeps the stored sector",
         50,
         100,
         0,
         {{CURSOR_WEST, 30}},
         true,
         50,
         100,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_u32("SRSB", c.storedStart);
        set_u32("SRSE", c.storedEnd);
        T_RADAR_vHandleSectorBlanking();
        EXPECT_EQ(s_eSectorBlankingState, SECTOR_BLANKING_STATE_BEGIN);
        if (c.startSteps != 0)
            key(KEY_MASK_CURSOR, c.startSteps > 0 ? CURSOR_EAST : CURSOR_WEST,
                static_cast<U32>(std::abs(c.startSteps)));
        key(KEY_MASK_INFO);
        EXPECT_EQ(s_eSectorBlankingState, SECTOR_BLANKING_STATE_END);
        for (auto [direction, n] : c.endMoves)
            key(KEY_MASK_CURSOR, direction, n);
        EXPECT_EQ(s_s8SectorFillDirection, c.wantDirection);
        key(c.cancel ? KEY_MASK_EXIT : KEY_MASK_INFO);
        EXPECT_FALSE(s_bSectorBlankingInProgress);
        EXPECT_EQ(db("SRSB"), c.wantStart);
        EXPECT_EQ(db("SRSE"), c.wantEnd);
    }
    SCOPED_TRACE("Clear Blank Sector");
    T_RADAR_vHandleClearSectorBlanking();
    EXPECT_EQ(db("SRSB"), 0u);
    EXPECT_EQ(db("SRSE"), 0u);
}

// The pictures' frame: a black 800 x 480 bitmap with the unit's colours, top
// row first when read back.
struct Frame {
    std::array<COLOR, 256> palette;
    BITMAP* b;
    Frame() {
        std::copy(g_acolInitialColorTable, g_acolInitialColorTable + 256, palette.begin());
        gCOLOR_pcolColorTable = palette.data();
        G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
        b = G_BUFFERS_pCreateFullScreenBitmap();
        G_BMP_vSet(b, 0);
    }
    ~Frame() { G_BUFFERS_vFreeFullScreenBitmap(b); }
    // Logical (x, y), y counted up from the bottom row.
    COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(b, x, 479 - y); }
    std::vector<U16> pixels() const {
        std::vector<U16> px;
        for (S32 row = 0; row < 480; ++row)
            for (S32 x = 0; x < 800; ++x)
                px.push_back(G_PIXEL_colorGetPhysicalPixel(b, x, row));
        return px;
    }
};

::testing::AssertionResult golden(const std::string& name, const Frame& f) {
    return support::matches_golden(std::string(KORVID_RADAR_TEST_DIR) + "/goldens",
                                   KORVID_RADAR_ACTUAL, name, f.pixels(), 800, 480);
}

TEST(RadarOverlay, ShadingCoversTheSpokesOfTheSectorWithinTheRange) {
    Frame f;
    const POINT c = {480, 240};
    T_RADAR_vFillArc(f.b, c, 1000, 24);
    std::set<U32> shaded;
    bool outside = false;
    radar_walk_spokes(260, 1, 260 * 260, [&](S32 dx, S32 dy, U32 spoke, U32 r2) {
        if (c.y + dy < 0 || c.y + dy >= 480) return;
        if (f.at(c.x + dx, c.y + dy) == 0) return;
        if (r2 > 240 * 240 || r2 < 4) outside = true;
        shaded.insert(spoke);
    });
    EXPECT_FALSE(outside);
    std::set<U32> want;
    for (U32 s = 1000; s < 1024; ++s)
        want.insert(s);
    for (U32 s = 0; s <= 24; ++s)
        want.insert(s);
    EXPECT_EQ(shaded, want);
    EXPECT_EQ(shaded.size(), 49u);
}

TEST(RadarReadouts, Formats) {
    struct Case {
        const char* what;
        void (*format)(F32, char*, size_t);
        F32 value;
        const char* want;
    } const cases[] = {
        {"ring 0.0625", T_RADAR_vFormatRingInterval, 0.0625f, "0.062"},
        {"ring 0.25", T_RADAR_vFormatRingInterval, 0.25f, "0.25"},
        {"ring 0.5", T_RADAR_vFormatRingInterval, 0.5f, "0.5"},
        {"ring 6", T_RADAR_vFormatRingInterval, 6.0f, "6"},
        {"ring 0.3", T_RADAR_vFormatRingInterval, 0.3f, "0.300"},
        {"range 0.125", T_RADAR_vFormatRangeValue, 0.125f, "0.125"},
        {"range 0.75", T_RADAR_vFormatRangeValue, 0.75f, "0.75"},
        {"range 1.5", T_RADAR_vFormatRangeValue, 1.5f, "1.5"},
        {"range 48", T_RADAR_vFormatRangeValue, 48.0f, "48"},
        {"VRM 12.7", radar_format_vrm, 12.7f, "13"},
        {"VRM 0.25", radar_format_vrm, 0.25f, "0.250"},
        {"VRM 10", radar_format_vrm, 10.0f, "10.000"},
        {"EBL -10", radar_format_ebl, -10.0f, "350\xBA"},
        {"EBL 359.7", radar_format_ebl, 359.7f, "0\xBA"},
        {"EBL 359.4", radar_format_ebl, 359.4f, "359\xBA"},
    };
    for (const Case& c : cases) {
        char out[32];
        c.format(c.value, out, sizeof out);
        EXPECT_STREQ(out, c.want) << c.what;
    }
}

class RadarPictures : public RadarView {
  protected:
    void SetUp() override {
        RadarView::SetUp();
        set_s32("CVEW", RADAR_VIEW_PRIORITY);
        set_s32("CVAS", SPLIT_FULL_WINDOW);
        set_u32("CRGN", 200);
        s_eRadarOrientation = 1;
        s_fRadarRangeInNM = 1.0f;
        s_fRadarRangeInterval = 0.25f;
        radar_take_readout_box_drawn();
    }
    void TearDown() override {
        set_s32("CVEW", 0);
        H_DATABASE_vDeleteEntry(FCID("CRGN"));
    }
};

TEST_F(RadarPictures, ReadoutBoxes) {
    struct Case {
        const char* golden;
        F32 vrm1;
        S32 view, split, szrc;
        S32 leftX; // where the left column starts
        S32 height;
    } const cases[] = {
        {"radar_readout_gain_range", 999.0f, RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 40, 159, 49},
        {"radar_readout_gain_vrm1", 0.5f, RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 40, 159, 94},
        {"radar_readout_split_50", 999.0f, RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, 50,
         482, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Frame f;
        s_fEbl[0] = c.vrm1 == 999.0f ? 999.0f : 30.0f;
        s_fVrm[0] = c.vrm1;
        set_s32("CVEW", c.view);
        set_s32("CVAS", c.split);
        set_s32("SZRC", c.szrc);
        EXPECT_EQ(T_RADAR_vDrawReadoutInfoBox(f.b, 0, -1), c.height);
        // The left column's outer line, and the right column ends at 800.
        EXPECT_NE(f.at(c.leftX, 10), 0);
        EXPECT_EQ(f.at(c.leftX - 1, 10), 0);
        EXPECT_NE(f.at(799, 10), 0);
        EXPECT_TRUE(golden(c.golden, f));
    }
}

TEST_F(RadarPictures, OverlayOfTheMarkerEditAndTheSector) {
    SCOPED_TRACE("marker 2: VRM 1 NM at 2 NM, radius 120");
    {
        Frame f;
        s_fRadarRangeInNM = 2.0f;
        s_fEbl[0] = 20.0f;
        s_fVrm[0] = 0.5f;
        s_fEbl[1] = 60.0f;
        s_fVrm[1] = 1.0f;
        T_RADAR_vHandleEditEblVrm2();
        WINDOW_SPECIFICATION spec{
            RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 479, 799, 0}, FALSE, 0};
        T_RADAR_vDrawRadarOverlayLayer(f.b, &spec);
        // The arcs of radius 120 and 121: dashes along the ring, none inside.
        int on120 = 0, on119 = 0;
        for (int deg = 0; deg < 360; ++deg) {
            const double a = deg * M_PI / 180;
            on120 += f.at(480 + static_cast<S32>(std::lround(120 * std::cos(a))),
                          240 + static_cast<S32>(std::lround(120 * std::sin(a)))) == 0x6418;
            on119 += f.at(480 + static_cast<S32>(std::lround(117 * std::cos(a))),
                          240 + static_cast<S32>(std::lround(117 * std::sin(a)))) == 0x6418;
        }
        EXPECT_GT(on120, 90);
        EXPECT_LT(on120, 270) << "dashed, not whole";
        EXPECT_LE(on119, 4) << "only where the bearing line crosses";
        EXPECT_TRUE(golden("radar_overlay_ebl_vrm2", f));
        radar_end_adjustment();
    }
    SCOPED_TRACE("the sector from 1000 to 24");
    {
        Frame f;
        set_u32("SRSB", 0);
        set_u32("SRSE", 0);
        T_RADAR_vHandleSectorBlanking();
        key(KEY_MASK_CURSOR, CURSOR_WEST, 24);
        key(KEY_MASK_INFO);
        key(KEY_MASK_CURSOR, CURSOR_EAST, 48);
        ASSERT_EQ(s_u32SectorBlankingStart, 1000u);
        ASSERT_EQ(s_u32SectorBlankingEnd, 24u);
        WINDOW_SPECIFICATION spec{
            RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 479, 799, 0}, FALSE, 0};
        T_RADAR_vDrawRadarOverlayLayer(f.b, &spec);
        EXPECT_NE(f.at(480, 400), 0) << "shaded on the ship's head";
        EXPECT_EQ(f.at(600, 240), 0) << "not abeam";
        EXPECT_TRUE(golden("radar_overlay_sector", f));
        radar_end_adjustment();
    }
}

class RadarCursor : public RadarPictures {
  protected:
    void SetUp() override {
        RadarPictures::SetUp();
        CursorWindow = {0, 479, 799, 0};
        s_fPixelsPerMM = 0.125f; // 8 m a pixel
        s_bNavigationOverlayOn = FALSE;
        H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 1000000, P_NORMAL, D_POSITION_LAT_MM, nullptr,
                                        0);
        H_DATABASE_bUpdateEverythingS32(FCID("ILON"), 2000000, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                        0);
        set_float("IHDG", 90.0f);
        H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, P_NORMAL);
    }
    void TearDown() override {
        T_RADAR_vMakeCursorInactive();
        RadarPictures::TearDown();
    }
};

TEST_F(RadarCursor, StepsTurnsAndStaysInside) {
    struct Case {
        const char* what;
        U32 orientation;
        std::vector<std::pair<U32, U32>> moves; // direction, repeat count
        S32 px, py;                             // screen position after the moves
        S32 east, north;                        // map offset from the boat, metres
    } const cases[] = {
        {"first event 1 px, repeats 6",
         2,
         {{CURSOR_NORTH, 1}, {CURSOR_NORTH, 2}, {CURSOR_NORTH, 3}},
         480,
         253,
         0,
         104},
        {"north-up: up is north", 2, {{CURSOR_EAST, 1}}, 481, 240, 8, 0},
        {"head-up at heading 90: up is east",
         1,
         {{CURSOR_NORTH, 1}, {CURSOR_NORTH, 2}},
         480,
         247,
         56,
         0},
        {"held against the top edge", 2, std::vector<std::pair<U32, U32>>(60, {CURSOR_NORTH, 5}),
         480, 479 - 10, 0, 229 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, P_NORMAL);
        s_eRadarOrientation = c.orientation;
        for (auto [direction, count] : c.moves)
            T_RADAR_vHandleCursor(direction, count, TRUE);
        EXPECT_EQ(db("ICAC"), 1u);
        EXPECT_EQ(db_s32("ICPX"), c.px);
        EXPECT_EQ(db_s32("ICPY"), c.py);
        EXPECT_NEAR(db_s32("ICLN") - 2000000, c.east, 1);
        EXPECT_NEAR(db_s32("ICLT") - 1000000, c.north, 1);
    }
    SCOPED_TRACE("a re-placement keeps the screen offset as the boat moves");
    EXPECT_EQ(db("ICWP"), 0xFFFFu) << "no waypoint without the navigation overlay";
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 1000500, P_NORMAL, D_POSITION_LAT_MM, nullptr, 0);
    T_RADAR_vUpdateCursorPosition();
    EXPECT_EQ(db_s32("ICPY"), 479 - 10);
    EXPECT_NEAR(db_s32("ICLT") - 1000500, 229 * 8, 1);
}

// The navigation task re-places the cursor on its tick while the radar view
// task ends it (EXIT, another view): a re-placement under way when the
// cursor ends must not bring it back at the boat.
// With the navigation overlay on, the current track is drawn into the radar
// pane where it lies: a track from the boat 800 m east is a line from the
// centre 100 px (8 m a pixel) to the right north up, and straight up head up
// at heading 90; nothing else of the picture changes.
TEST_F(RadarCursor, TheNavigationOverlayDrawsTheTrackWhereItLies) {
    s_bNavigationOverlayOn = TRUE;
    set_u32("SCTV", 1);
    set_u32("SNCP", 2); // a thin solid line
    set_u32("SNCC", 1);
    const TRACK_V3 saved = navengine::s_CurrentTrack;
    const auto draw = [](Frame& f, bool track) {
        U_NAV_vClearTrack(&navengine::s_CurrentTrack.sHeader);
        for (S32 east = 0; track && east <= 800; east += 200)
            U_NAV_vAddTrackPoint(&navengine::s_CurrentTrack, 2000000 + east, 1000000, 0, FALSE);
        // The raster palette the platform sets up at start, the track's
        // colour 1 in red.
        const U16* palette = gl_pucPalette;
        gCOLOR_pcolColorTable[149] = 0xF800;
        gr_SetColorPalette(&gCOLOR_pcolColorTable[148]);
        WINDOW_SPECIFICATION spec{
            RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 479, 799, 0}, FALSE, 0};
        T_RADAR_vDrawView(f.b, &spec);
        gl_pucPalette = palette;
    };
    struct Case {
        const char* what;
        U32 orientation;
        S32 dx, dy; // the track's far end from the centre, pixels
    } const cases[] = {{"north up", 2, 100, 0}, {"head up, heading 90", 1, 0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_eRadarOrientation = c.orientation;
        Frame with, without;
        draw(with, true);
        draw(without, false);
        int along = 0, elsewhere = 0;
        for (S32 y = 0; y < 480; ++y)
            for (S32 x = 0; x < 800; ++x) {
                if (with.at(x, y) == without.at(x, y)) continue;
                // Within 2 px of the segment from the centre (480, 240).
                const S32 rx = x - 480, ry = y - 240;
                const bool near = c.dx != 0 ? std::abs(ry) <= 2 && rx >= -2 && rx <= c.dx + 2
                                            : std::abs(rx) <= 2 && ry >= -2 && ry <= c.dy + 2;
                ++(near ? along : elsewhere);
            }
        EXPECT_GT(along, 80);
        EXPECT_EQ(elsewhere, 0);
    }
    navengine::s_CurrentTrack = saved;
    s_bNavigationOverlayOn = FALSE;
}

TEST_F(RadarCursor, AReplacementNeverBringsBackAnEndedCursor) {
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread nav([&] {
        while (!stop) {
            T_RADAR_vUpdateCursorPosition();
            ++rounds;
        }
    });
    int revived = 0;
    for (int i = 0; i < 1500 && revived == 0; ++i) {
        T_RADAR_vHandleCursor(CURSOR_NORTH, 2, TRUE);
        T_RADAR_vMakeCursorInactive();
        // Two more rounds: one under way has ended, one has begun after.
        const int seen = rounds;
        while (rounds < seen + 2)
            std::this_thread::yield();
        revived += db("ICAC") != 0;
    }
    stop = true;
    nav.join();
    EXPECT_EQ(revived, 0);
}

// With the navigation overlay on, a cursor within 10 pixels of a waypoint
// jumps onto it and the waypoint is the cursor's; 10 pixels away it lets go.
TEST_F(RadarCursor, SnapsToAWaypointNearbyAndLetsGoFurtherOn) {
    T_NAV_NVRAM_vEraseCurrentTrack();
    T_NAV_NVRAM_vErase();
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
    WAYPOINT w = {};
    w.u8Status = WP_KIND_WAYPOINT;
    w.pt = POINT{2000000, 1000000 + 6 * 8}; // 6 px north of the boat
    const U16 id = T_NAV_nAddWaypoint(&w, FALSE);
    ASSERT_NE(id, 0xFFFF);
    s_bNavigationOverlayOn = TRUE;
    s_eRadarOrientation = 2;

    T_RADAR_vHandleCursor(CURSOR_NORTH, 1, TRUE);
    EXPECT_EQ(db("ICWP"), id);
    EXPECT_EQ(db_s32("ICPY"), 246) << "on the waypoint";
    EXPECT_EQ(db_s32("ICLT"), 1000000 + 48);
    T_RADAR_vHandleCursor(CURSOR_NORTH, 2, TRUE); // 6 px from it: still its
    EXPECT_EQ(db("ICWP"), id);
    EXPECT_EQ(db_s32("ICPY"), 252);
    T_RADAR_vHandleCursor(CURSOR_NORTH, 2, TRUE); // 12 px: let go
    EXPECT_EQ(db("ICWP"), 0xFFFFu);
    EXPECT_EQ(db_s32("ICPY"), 258);
    s_bNavigationOverlayOn = FALSE;
}

} // namespace test_radar_view

// The chart under the weather view and the waypoint manager's chart window,
// drawn without charts on an 800 x 480 frame: their centres and the margins
// a cached picture must cover, the scale each publishes, north up under the
// weather, and how the window takes the chart task's renders and gives them
// back.
#include "chart/views/t_chart_nav.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_view.h"

#include "core/runtime/h_database.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "ui/client/u_view.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr COLOR kBackground = 0x1234; // colour 100, the plain pane
constexpr COLOR kUntouched = 0xBEEF;

void put_u32(FOURCHARID key, U32 v) {
    H_DATABASE_bUpdateEverythingU32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void put_s32(FOURCHARID key, S32 v) {
    H_DATABASE_bUpdateEverythingS32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
S32 get_s32(FOURCHARID key) {
    S32 v = 0;
    BOOLEAN valid = FALSE;
    H_DATABASE_bFetchS32(key, &v, &valid, nullptr);
    return valid ? v : -1;
}
std::array<S32, 4> borders() {
    std::array<S32, 4> b{};
    T_CHART_vGetBorderPixels(b.data());
    return b;
}

// What the chart window handed its overlay.
struct SelectedCall {
    int calls = 0;
    NAV_VIEW_INFO nvi{};
    std::vector<U16> items;
} g_selected;

// The weather pane's record as its overlay got it.
NAV_VIEW_INFO g_weather{};
void record_weather(NAV_VIEW_INFO* pNVI) {
    g_weather = *pNVI;
}

void record_selected(NAV_VIEW_INFO* pNVI, U16* pItems) {
    ++g_selected.calls;
    g_selected.nvi = *pNVI;
    g_selected.items.clear();
    for (const U16* p = pItems; *p != 0xFFFF; ++p)
        g_selected.items.push_back(*p);
}

class ChartPanes : public ::testing::Test {
  protected:
    const CHART_OVERLAY_CALLS* overlayBefore_ = nullptr;
    const CHART_WEATHER_CALLS* weatherBefore_ = nullptr;
    void SetUp() override {
        static std::vector<COLOR> table(256, 0xFFFF);
        table[100] = kBackground;
        gCOLOR_pcolColorTable = table.data();
        gr_SetColorPalette(&table[148]);
        screen_ = G_BUFFERS_pCreateBitmap(800, 480, &header_, pixels_.data());
        s_bChartsAvailable = false;
        T_CHART_vEnableChartInPopupWindow(FALSE);
        s_bInvalidateChartImages = false;
        put_u32(FCID("IPFI"), 1);
        put_s32(FCID("ILAT"), 5000000);
        put_s32(FCID("ILON"), 1000000);
        H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 90.0f, P_NORMAL, D_UNKNOWN, nullptr,
                                          DB_NO_TIMEOUT);
        put_u32(FCID("SCOR"), 0);
        put_s32(FCID("SNCS"), 16);
        put_s32(FCID("SNCW"), 14);
        put_s32(FCID("INCN"), 18);
        put_u32(FCID("ICAC"), 0);
        put_u32(FCID("SVOS"), 0);
        put_u32(FCID("SAZM"), 0);
        g_selected = SelectedCall{};
        g_weather = NAV_VIEW_INFO{};
        // The overlays' calls as the program has them, with the chart
        // window's items and the weather pane's overlay recorded.
        overlayBefore_ = &chart_overlay_calls();
        weatherBefore_ = &chart_weather_calls();
        static CHART_OVERLAY_CALLS overlay;
        overlay = *overlayBefore_;
        overlay.pfTwrSelected = record_selected;
        static constexpr CHART_WEATHER_CALLS kWeather = {record_weather};
        T_CHART_vSetOverlayCalls(&overlay);
        T_CHART_vSetWeatherCalls(&kWeather);
    }
    void TearDown() override {
        T_CHART_vSetOverlayCalls(overlayBefore_);
        T_CHART_vSetWeatherCalls(weatherBefore_);
        T_CHART_vEnableChartInPopupWindow(FALSE);
    }
    void clear() {
        std::fill(pixels_.begin(), pixels_.end(), (U32{kUntouched} << 16) | kUntouched);
    }
    COLOR at(S32 x, S32 y) const { // y from the bottom row, as the frame
        const auto* p = reinterpret_cast<const COLOR*>(pixels_.data());
        return p[(479 - y) * 800 + x];
    }
    static WINDOW_SPECIFICATION pane_window(LAYER_ID view, SPLIT_WINDOW_TYPE draw,
                                            SPLIT_WINDOW_TYPE active, WINDOW_LOCATION w) {
        WINDOW_SPECIFICATION s{};
        s.currentLayer = view;
        s.drawWindowType = draw;
        s.activeWindow = active;
        s.drawWindow = w;
        return s;
    }
    std::vector<U32> pixels_ = std::vector<U32>(800 * 480 / 2);
    BITMAP header_{};
    BITMAP* screen_ = nullptr;
};

TEST_F(ChartPanes, TheWeatherPaneIsCentredAsAChartPaneAndPublishesItsScaleOnEitherSide) {
    const struct {
        const char* what;
        WINDOW_SPECIFICATION pane_window;
        POINT centre;
        std::array<S32, 4> borders; // left, right, bottom, top
    } cases[] = {
        // The full view keeps its 160 readout columns out of the centre but
        // not out of the left margin.
        {"full view",
         pane_window(XMWEATHER_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW,
                     {0, 479, 799, 0}),
         {480, 240},
         {480, 320, 240, 240}},
        // The right pane of chart plus weather while the chart side is
        // active: no cursor, and still its scale published.
        {"inactive right pane",
         pane_window(CHART_PLUS_XMWEATHER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, SPLIT_LEFT_WINDOW,
                     {400, 479, 799, 0}),
         {600, 240},
         {200, 200, 240, 240}},
        // A pane of its own height: the top margin is the frame's.
        {"short pane",
         pane_window(XMWEATHER_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW,
                     {200, 299, 599, 100}),
         {400, 200},
         {200, 200, 200, 280}},
    };
    S32 zoom = 12;
    for (const auto& c : cases) {
        put_s32(FCID("SNCW"), ++zoom);
        put_s32(FCID("IWPM"), 0);
        clear();
        WINDOW_SPECIFICATION s = c.pane_window;
        const WINDOW_LOCATION& w = c.pane_window.drawWindow;
        T_CHART_vDrawWeatherView(screen_, &s);
        EXPECT_EQ(get_s32(FCID("IWPM")), 1 << (32 - zoom)) << c.what;
        EXPECT_EQ(borders(), c.borders) << c.what;
        EXPECT_EQ(g_weather.CenterOffset.x, c.centre.x) << c.what;
        EXPECT_EQ(g_weather.CenterOffset.y, c.centre.y) << c.what;
        EXPECT_EQ(g_weather.nWindowHeight, w.s32ClipTop + 1 - w.s32ClipBottom) << c.what;
        EXPECT_FALSE(g_weather.bCursorActive) << c.what;
        // Nothing drawn outside the pane.
        if (w.s32ClipLeft > 0) {
            EXPECT_EQ(at(w.s32ClipLeft - 1, 240), kUntouched) << c.what;
        }
        if (w.s32ClipTop < 479) {
            EXPECT_EQ(at(300, w.s32ClipTop + 1), kUntouched) << c.what;
        }
        EXPECT_NE(at(w.s32ClipLeft, w.s32ClipBottom), kUntouched) << c.what;
    }
    EXPECT_EQ(s_stateXMWeather.eSavedBitmapState.load(), SBS_COMPLETE);
}

TEST_F(ChartPanes, TheWeatherPaneStaysNorthUpAndGivesWayToTheChartWindow) {
    // Heading up with the boat heading east: the chart view turns, the
    // weather pane does not, and its frame is the same as north up.
    WINDOW_SPECIFICATION s = pane_window(XMWEATHER_VIEW_PRIORITY, SPLIT_FULL_WINDOW,
                                         SPLIT_FULL_WINDOW, {0, 479, 799, 0});
    clear();
    T_CHART_vDrawWeatherView(screen_, &s);
    const std::vector<U32> northUp = pixels_;
    put_u32(FCID("SCOR"), 1);
    s_stateXMWeather.bInvalidateSavedBitmap = true;
    clear();
    T_CHART_vDrawWeatherView(screen_, &s);
    EXPECT_TRUE(pixels_ == northUp);
    EXPECT_EQ(g_weather.nChartRotation, 0);
    // While the manager's chart window is shown the pane is plain and its
    // scale is left alone.
    put_s32(FCID("IWPM"), 7);
    T_CHART_vEnableChartInPopupWindow(TRUE);
    clear();
    T_CHART_vDrawWeatherView(screen_, &s);
    EXPECT_EQ(get_s32(FCID("IWPM")), 7);
    EXPECT_EQ(at(0, 0), kBackground);
    EXPECT_EQ(at(799, 479), kBackground);
    EXPECT_EQ(at(400, 240), kBackground);
}

// The scale bar is moved right of the readout beside it. A readout made
// known after the frame was drawn (the navigation task's boxes come at its
// start, maybe after the first frame) or taken away draws the kept frame
// again, with the bar where the column now leaves room for it.
TEST_F(ChartPanes, TheScaleBarFollowsTheReadoutColumnBesideAKeptFrame) {
    constexpr COLOR kDark = 0x0104; // colour 104, the bar's dark line
    const COLOR before = gCOLOR_pcolColorTable[104];
    gCOLOR_pcolColorTable[104] = kDark;
    // The middle readout slot names the position box, not yet made known.
    H_DATABASE_bUpdateEverythingU32(FCID("SIS3"), FCID("BPOS"), P_NORMAL, D_FCID, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("BPOS"), 0, P_NORMAL, D_FCID, nullptr, DB_NO_TIMEOUT);
    WINDOW_SPECIFICATION s = pane_window(XMWEATHER_VIEW_PRIORITY, SPLIT_FULL_WINDOW,
                                         SPLIT_FULL_WINDOW, {0, 479, 799, 0});
    s_stateXMWeather.bInvalidateSavedBitmap = true;
    const auto bar_at = [&](S32 x) {
        clear();
        T_CHART_vDrawWeatherView(screen_, &s);
        return at(x, 240) == kDark;
    };
    EXPECT_TRUE(bar_at(2)) << "no readout beside the bar";
    static int box = 0;
    H_DATABASE_bUpdateEverythingVoidPointer(FCID("BPOS"), &box, P_NORMAL, D_POINTER, nullptr,
                                            DB_NO_TIMEOUT);
    EXPECT_TRUE(bar_at(162)) << "the position box made known";
    EXPECT_FALSE(at(2, 240) == kDark);
    H_DATABASE_bUpdateEverythingU32(FCID("SIS3"), 0, P_NORMAL, D_FCID, nullptr, DB_NO_TIMEOUT);
    EXPECT_TRUE(bar_at(2)) << "the readout turned off";
    EXPECT_FALSE(at(162, 240) == kDark);
    gCOLOR_pcolColorTable[104] = before;
}

TEST_F(ChartPanes, TheChartWindowIsCentredInItsOwnRectangleAtItsOwnScale) {
    const POINT centre{1000400, 5000300};
    const U16 items[] = {3, 0x8801, 0xFFFF};
    WINDOW_SPECIFICATION s =
        pane_window(NO_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {400, 479, 799, 0});
    // Not enabled: nothing drawn, no overlay.
    clear();
    T_CHART_vDrawChartInPopupWindow(screen_, &s, &centre, items);
    EXPECT_EQ(at(600, 240), kUntouched);
    EXPECT_EQ(g_selected.calls, 0);

    T_CHART_vEnableChartInPopupWindow(TRUE);
    put_s32(FCID("ICPM"), 0);
    T_CHART_vDrawChartInPopupWindow(screen_, &s, &centre, items);
    EXPECT_EQ(get_s32(FCID("ICPM")), 1 << (32 - 18));
    EXPECT_EQ(borders(), (std::array<S32, 4>{600, 200, 240, 240}));
    EXPECT_EQ(at(399, 240), kUntouched);
    ASSERT_EQ(g_selected.calls, 1);
    EXPECT_EQ(g_selected.nvi.CenterOffset.x, 600);
    EXPECT_EQ(g_selected.nvi.CenterOffset.y, 240);
    EXPECT_EQ(g_selected.nvi.ptCenterMM.x, centre.x);
    EXPECT_EQ(g_selected.nvi.ptCenterMM.y, centre.y);
    EXPECT_EQ(g_selected.nvi.nChartScale, 18);
    EXPECT_FALSE(g_selected.nvi.bCursorActive);
    EXPECT_EQ(g_selected.items, (std::vector<U16>{3, 0x8801}));
    EXPECT_EQ(s_nChartInPopupWindowCenterX.load(), centre.x);
    EXPECT_EQ(s_nChartInPopupWindowCenterY.load(), centre.y);
}

TEST_F(ChartPanes, ClosingTheChartWindowHasEveryPaneDrawnAnew) {
    WINDOW_SPECIFICATION chart =
        pane_window(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 479, 799, 0});
    T_CHART_vDrawChartView(screen_, &chart);
    T_CHART_vDrawChartView(screen_, &chart);
    ASSERT_EQ(T_CHART_eSavedState(FALSE), SBS_COMPLETE);
    T_CHART_vEnableChartInPopupWindow(TRUE);
    EXPECT_FALSE(s_bInvalidateChartImages.load());
    T_CHART_vEnableChartInPopupWindow(FALSE);
    EXPECT_TRUE(s_bInvalidateChartImages.load());
    EXPECT_TRUE(s_stateMain.bInvalidateSavedBitmap.load());
    EXPECT_TRUE(s_stateLeft.bInvalidateSavedBitmap.load());
    EXPECT_TRUE(s_stateXMWeather.bInvalidateSavedBitmap.load());
    // The next drawing starts from nothing and moves the frame's centre
    // although the boat moved by less than half a pixel.
    const POINT before = T_CHART_pSavedNVI()->ptCenterMM;
    put_s32(FCID("ILON"), before.x + 3);
    T_CHART_vDrawChartView(screen_, &chart);
    EXPECT_EQ(T_CHART_pSavedNVI()->ptCenterMM.x, before.x + 3);
}

} // namespace

// The weather view task driven call by call: the blend of the weather
// colours against a numpy reference, values past their tables (on the grid
// too), the winner of a pixel's votes, the icon anchors, a tile scrolled out
// of the window and a stale tile response, the warning ring and the key
// rules, loop playback, the information lines against a builder written
// apart from the unit's code, and the diagnostics and confirmation screens.
#include "weather/tasks/t_xmweather_data_internal.h"
#include "weather/tasks/t_xmweather_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/mail_payload.h"
#include "graphics/g_charset.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "support/command.h"
#include "support/need.h"
#include "support/paths.h"

#include "icon_palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace test_view {

std::string output(const std::string& cmd) {
    const auto out = support::command_output(cmd);
    return out ? *out : std::string();
}

bool have_numpy() {
    return support::run_command("/usr/bin/python3 -c 'import numpy' 2>/dev/null") == 0;
}

// Mails the task sent to the data task since last asked, by command.
std::vector<GENERIC_MESSAGE*> sent() {
    std::vector<GENERIC_MESSAGE*> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_XMWEATHER_DATA))
        out.push_back(reinterpret_cast<GENERIC_MESSAGE*>(h));
    return out;
}

void drain(MBOX box) {
    while (MSGHEADER* h = L_MBOX_Receive(box))
        mail_dispose(h);
}

MSG_KEY_CHANGE key(U32 mask, CURSOR_POSITION cursor = CURSOR_UP) {
    MSG_KEY_CHANGE k{};
    k.header.Cmd = CMD_ID_KEY_CHANGE;
    k.key = mask;
    k.state = KEY_DOWN;
    k.count = 1;
    k.cursor = cursor;
    return k;
}

class WeatherView : public ::testing::Test {
  protected:
    void SetUp() override {
        use_distinct_icon_palette();
        xmw_view_reset();
        xmw_load_icon_halves();
        drain(M_XMWEATHER_DATA);
    }
    void TearDown() override {
        xmw_conf_clear();
        drain(M_XMWEATHER_DATA);
        drain(M_XMWEATHER);
    }
};

TEST_F(WeatherView, BlendOfEveryColourEntryAgreesWithTheNumpyReference) {
    KORVID_NEED(have_numpy(), "python3-numpy");
    std::istringstream in(output(std::string("/usr/bin/python3 ") + KORVID_BLEND_CHECK + " table"));
    int rows = 0;
    std::string kind;
    U32 v, under, a, result;
    while (in >> kind >> v >> under >> a >> result) {
        const auto sel = kind == "current" ? XMWEATHER_CURRENT_DATA : XMWEATHER_FORECAST_DATA;
        const COLOR c = static_cast<COLOR>(U_XMWEATHER_u32GetWeatherColor(static_cast<U8>(v), sel));
        EXPECT_EQ(xmw_blend(c, static_cast<COLOR>(under), static_cast<U8>(a)), result)
            << kind << " " << v << " over " << under << " alpha " << a;
        ++rows;
    }
    EXPECT_EQ(rows, (15 + 4) * 5 * 3);
}

TEST_F(WeatherView, ValuesPastTheirTablesShowNoDataAndClampTheIcon) {
    // The no-data cross-hatch is painted whatever the selection.
    EXPECT_EQ(U_XMWEATHER_u32GetWeatherColor(7, XMWEATHER_FORECAST_DATA), XMW_NO_DATA_COLOR);
    EXPECT_EQ(U_XMWEATHER_u32GetWeatherColor(255, XMWEATHER_CURRENT_DATA), XMW_NO_DATA_COLOR);
    EXPECT_EQ(U_XMWEATHER_u32GetWeatherColor(3, XMWEATHER_FORECAST_DATA), 0x8C11u);
    EXPECT_STREQ(xmw_grid_wind_text(2), "Heavy/Dangerous");
    EXPECT_STREQ(xmw_grid_wind_text(3), "No Data");
    EXPECT_STREQ(xmw_sky_text(5), "Cloudy");
    for (U32 sky : {6u, 7u})
        EXPECT_STREQ(xmw_sky_text(sky), "No Data") << sky;
    struct Signal {
        U16 value;
        const char* text;
        const ICON* icon;
    } signals[] = {{0, "None", &XM_Sig0},
                   {4, "Good", &XM_Sig4},
                   {5, "No Data", &XM_Sig5},
                   {6, "No Data", &XM_Sig5},
                   {0xFFFF, "No Data", &XM_Sig5}};
    for (const Signal& s : signals) {
        EXPECT_STREQ(xmw_signal_text(s.value), s.text) << s.value;
        EXPECT_EQ(xmw_signal_icon(s.value), s.icon) << s.value;
    }
    const std::pair<U8, char> locks[] = {{0, 'U'}, {1, 'L'}, {2, '?'}, {255, '?'}};
    for (auto [v, c] : locks)
        EXPECT_EQ(xmw_lock_char(v), c) << int(v);
    const std::pair<U8, char> antennas[] = {{0, 'U'}, {1, 'D'}, {4, ' '}, {7, 'S'}, {8, '?'}};
    for (auto [v, c] : antennas)
        EXPECT_EQ(xmw_antenna_char(v), c) << int(v);
}

TEST_F(WeatherView, PixelWeatherIsTheMostVotesWithSeverityBreakingTies) {
    struct Case {
        std::vector<std::pair<int, U8>> votes;
        XMWEATHER_DATA_SELECTION sel;
        U8 expected;
    } cases[] = {
        {{}, XMWEATHER_CURRENT_DATA, 0},
        {{{7, 1}}, XMWEATHER_CURRENT_DATA, 7},         // no cell: the cross-hatch
        {{{7, 1}, {0, 1}}, XMWEATHER_CURRENT_DATA, 0}, // Clear is more severe than No Data
        {{{7, 1}, {8, 1}}, XMWEATHER_CURRENT_DATA, 7}, // the second No Data is less severe
        {{{7, 1}, {4, 2}, {12, 2}}, XMWEATHER_CURRENT_DATA, 12},
        {{{7, 1}, {12, 1}, {4, 2}}, XMWEATHER_CURRENT_DATA, 4},
        {{{1, 3}, {3, 3}}, XMWEATHER_FORECAST_DATA, 3},
    };
    for (const Case& c : cases) {
        U8 counts[XMW_WEATHER_CODES] = {};
        for (auto [i, n] : c.votes)
            counts[i] = n;
        EXPECT_EQ(xmw_pick_weather(counts, c.sel == XMWEATHER_CURRENT_DATA ? 15 : 4, c.sel),
                  c.expected);
    }
}

// A bitmap of the screen's size over its own buffer.
struct Picture {
    std::vector<U32> buffer = std::vector<U32>(G_SCREEN_WIDTH * G_SCREEN_HEIGHT / 2, 0xFFFFFFFF);
    BITMAP bitmap{};
    Picture() { G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, &bitmap, buffer.data()); }
    void put(const ICON& i, S32 x, S32 y) {
        const POINT p{x, y};
        G_ICON_vPut(&bitmap, &i, &p);
    }
    // The pixel at (x, y), y counted upwards from the screen's bottom row.
    COLOR at(S32 x, S32 y) const {
        const S32 row = static_cast<S32>(bitmap.pixels_high_full_screen) - 1 - y;
        return reinterpret_cast<const COLOR*>(buffer.data())[row * G_SCREEN_WIDTH + x];
    }
};

// Tile 0 placed with its south-west corner on the window's centre pixel
// (400, 240), so its cell (x, y) lies at pixel (400 + x, 240 + y).
struct CentredTile {
    static constexpr S32 scale = 4096, m = 256;
    const POINT centre{-9100000, 3200000};
    XMWEATHER_OVERLAY_TILE& t = s_aXMWeatherOverlayTiles[0];
    const XmwPlacement p{{400, 240},
                         centre,
                         m,
                         scale,
                         centre.x - 400 * m,
                         centre.x + 400 * m,
                         centre.y + 240 * m,
                         centre.y - 240 * m};
    const WINDOW_LOCATION w{0, 479, 799, 0};
    CentredTile() {
        t.Header = {{centre.x, centre.y + 128 * m}, {centre.x + 128 * m, centre.y}, scale, TRUE};
    }
};

TEST_F(WeatherView, IconsStartCentredOnThePixelAndStepRightByHalfWidths) {
    CentredTile tile;
    XMWEATHER_OVERLAY_TILE& t = tile.t;
    const XmwPlacement& p = tile.p;
    const WINDOW_LOCATION& w = tile.w;
    struct Case {
        U8 flags;
        std::vector<const ICON*> icons; // in their order, the wind last
    } cases[] = {
        {XMW_ICON_LIGHTNING | XMW_ICON_HAIL_NOW | 1 << XMW_ICON_WIND_SHIFT,
         {&XMov_Lightning_icon, &XMov_Hail5_icon, &XMov_WindM_icon}},
        {XMW_ICON_HAIL | XMW_ICON_SHEAR, {&XMov_Hail15_icon, &XMov_Storm15_icon}},
        {2 << XMW_ICON_WIND_SHIFT, {&XMov_WindD_icon}},
        {3 << XMW_ICON_WIND_SHIFT, {}},
    };
    s_bDisplayCurrentData = TRUE;
    for (const Case& c : cases) {
        memset(t.aIcons, 0, sizeof t.aIcons);
        t.aIcons[10][20] = c.flags;
        Picture got, want;
        T_XMWEATHER_vOverlayWeather_AlertIcons(&got.bitmap, w, p);
        // The pixel's place: the tile's south-west corner is the centre.
        S32 x = 400 + 10, y = 240 + 20;
        for (const ICON* i : c.icons) {
            const S32 hw = i->nWidth >> 1, hh = i->nHeight >> 1;
            const bool wind = i == &XMov_WindM_icon || i == &XMov_WindD_icon;
            // Shear takes the storm icon's halves.
            const S32 uw = i == &XMov_Storm15_icon ? s_sStormHalf.width : hw;
            const S32 uh = i == &XMov_Storm15_icon ? s_sStormHalf.height : hh;
            want.put(*i, x - uw, y - uh);
            if (!wind) x += uw;
        }
        EXPECT_EQ(got.buffer, want.buffer) << int(c.flags);
    }
}

TEST_F(WeatherView, GridCellsTakeTheSelectionsColourAndNoDataPastItsTable) {
    CentredTile tile;
    XMWEATHER_OVERLAY_TILE& t = tile.t;
    const XmwPlacement& p = tile.p;
    const WINDOW_LOCATION& w = tile.w;
    // The last entry of each table, the cross-hatch (past the forecast
    // table), the last current code and a byte past both tables.
    const U8 values[] = {1, 3, XMW_HATCH, 14, 200};
    memset(t.aWeather, 0, sizeof t.aWeather);
    for (size_t i = 0; i < std::size(values); ++i)
        t.aWeather[i][0] = values[i];
    const U8 a = T_INFO_u8ConvertAlphaVector(0x8C8C56);
    for (auto sel : {XMWEATHER_CURRENT_DATA, XMWEATHER_FORECAST_DATA}) {
        s_bDisplayCurrentData = sel == XMWEATHER_CURRENT_DATA ? TRUE : FALSE;
        Picture got;
        T_XMWEATHER_vOverlayWeather_ColorGrid(&got.bitmap, w, p);
        for (size_t i = 0; i < std::size(values); ++i) {
            const COLOR want = xmw_blend(
                static_cast<COLOR>(U_XMWEATHER_u32GetWeatherColor(values[i], sel)), 0xFFFF, a);
            EXPECT_EQ(got.at(400 + static_cast<S32>(i), 240), want)
                << int(sel) << " value " << int(values[i]);
        }
    }
}

TEST_F(WeatherView, ATileScrolledOutMovesAcrossTheWindowAndIsRequestedAgain) {
    const S32 m = 256, T = 128 * m;
    s_bDisplayCurrentData = TRUE;
    s_s32WeatherMapLeftBorder = -9000000;
    s_s32WeatherMapRightBorder = -9000000 + 8 * T;
    s_s32WeatherMapUpperBorder = 3300000;
    s_s32WeatherMapLowerBorder = 3300000 - 4 * T;
    XMWEATHER_OVERLAY_TILE& t = s_aXMWeatherOverlayTiles[5];
    // West of the window by one tile: it goes to its east side.
    t.Header = {{s_s32WeatherMapLeftBorder - T, s_s32WeatherMapUpperBorder - T},
                {s_s32WeatherMapLeftBorder, s_s32WeatherMapUpperBorder - 2 * T},
                4096,
                TRUE};
    t.aWeather[3][4] = 12;
    T_XMWEATHER_vUpdateTileData(5, m, 4096);
    EXPECT_EQ(t.Header.ptULMM.x, s_s32WeatherMapRightBorder - T);
    EXPECT_EQ(t.Header.ptLRMM.x, s_s32WeatherMapRightBorder);
    EXPECT_EQ(t.Header.ptULMM.y, s_s32WeatherMapUpperBorder - T);
    EXPECT_EQ(t.aWeather[3][4], 0);
    EXPECT_EQ(t.aWeather[8][0], XMW_HATCH);
    EXPECT_EQ(t.aWeather[9][1], XMW_HATCH);
    std::vector<GENERIC_MESSAGE*> mails = sent();
    ASSERT_EQ(mails.size(), 1u);
    auto* r = reinterpret_cast<MSG_XMWEATHER_OVERLAY_DATA_REQUEST*>(mails[0]);
    EXPECT_EQ(r->header.Cmd, CMD_ID_XMWEATHER_OVERLAY_DATA_REQUEST);
    EXPECT_EQ(r->u8NumberOfTiles, 1);
    EXPECT_EQ(r->aTileIdx[0], 5);
    EXPECT_EQ(r->u32DataSource, 3u);
    EXPECT_EQ(r->ptULMM[0].x, t.Header.ptULMM.x);
    mail_dispose(&r->header.msghdr);
    // A tile inside the window stays and asks for nothing.
    T_XMWEATHER_vUpdateTileData(5, m, 4096);
    EXPECT_TRUE(sent().empty());
}

TEST_F(WeatherView, AResponseForATileThatHasMovedIsDropped) {
    XMWEATHER_OVERLAY_TILE& t = s_aXMWeatherOverlayTiles[2];
    t.Header = {{100, 200}, {300, 0}, 4096, TRUE};
    t.aWeather[0][0] = XMW_HATCH;
    {
        MutexHold hold(RES_XMWEATHER_DATA);
        s_sScreenTile.Header = {{101, 200}, {300, 0}, 4096, TRUE};
        memset(s_sScreenTile.aDetail, 0, sizeof s_sScreenTile.aDetail);
        for (auto& column : s_sScreenTile.aDetail)
            for (DATA_DETAIL& d : column)
                d.au8Weather[12] = 1;
    }
    MSG_XMWEATHER_OVERLAY_TILE_RESPONSE m{};
    m.u8TileIdx = 2;
    m.u32DataSource = 3;
    m.eSelection = XMWEATHER_CURRENT_DATA;
    m.ptNewDataEnd = {128, 128};
    T_XMWEATHER_vHandleOverlayResponse(&m);
    EXPECT_EQ(t.aWeather[0][0], XMW_HATCH);
    {
        MutexHold hold(RES_XMWEATHER_DATA);
        s_sScreenTile.Header.ptULMM.x = 100;
    }
    // Matching, it fills this set's tile only.
    m.u32DataSource = 1;
    s_aLoopPlaybackImage[1][2].Header = t.Header;
    T_XMWEATHER_vHandleOverlayResponse(&m);
    EXPECT_EQ(t.aWeather[0][0], XMW_HATCH);
    EXPECT_EQ(s_aLoopPlaybackImage[1][2].aWeather[0][0], 12);
}

TEST_F(WeatherView, WarningRingQueuesEachCodeOnceAndExitAdvancesTheBannerOnly) {
    T_XMWEATHER_vHandleWarningAlertBanner(1);
    EXPECT_TRUE(s_bWarningBannerInUse);
    T_XMWEATHER_vHandleWarningAlertBanner(34);
    T_XMWEATHER_vHandleWarningAlertBanner(34); // already waiting: not queued again
    T_XMWEATHER_vHandleWarningAlertBanner(0x80);
    EXPECT_EQ(s_u32NextWarningAndAlertIdx, 3u);
    // The alert and the diagnostics screen up as well.
    MESSAGE_NEW_DATA n{};
    n.FourCharId = FCID("SXMA");
    n.dbValue.u32Val = XMALERT_SIGNAL;
    T_XMWEATHER_vHandleNewData(&n);
    EXPECT_TRUE(s_bXMAlertMessageDisplayed);
    T_XMWEATHER_vDiagnostics();
    const MSG_KEY_CHANGE exit = key(KEY_MASK_EXIT);
    T_XMWEATHER_vHandleKeys(&exit);
    EXPECT_EQ(s_u32CurrentWarningAndAlertIdx, 1u);
    EXPECT_TRUE(s_bWarningBannerInUse);
    EXPECT_TRUE(s_bXMAlertMessageDisplayed);
    EXPECT_EQ(s_eDiagnosticInfo, XMD_SIGNAL_STRENGTH);
    T_XMWEATHER_vHandleKeys(&exit);
    T_XMWEATHER_vHandleKeys(&exit); // the -128 slot, then none: the banner ends
    EXPECT_FALSE(s_bWarningBannerInUse);
    T_XMWEATHER_vHandleKeys(&exit);
    EXPECT_FALSE(s_bXMAlertMessageDisplayed);
    EXPECT_EQ(s_eDiagnosticInfo, XMD_SIGNAL_STRENGTH);
    T_XMWEATHER_vHandleKeys(&exit);
    EXPECT_EQ(s_eDiagnosticInfo, XMD_NONE);
    // -128 alone does not put the banner up; in the store demonstration
    // nothing is queued.
    T_XMWEATHER_vHandleWarningAlertBanner(0x80);
    EXPECT_FALSE(s_bWarningBannerInUse);
    s_bPOS_mode = TRUE;
    const U32 next = s_u32NextWarningAndAlertIdx;
    T_XMWEATHER_vHandleWarningAlertBanner(1);
    EXPECT_EQ(s_u32NextWarningAndAlertIdx, next);
}

TEST_F(WeatherView, AdvisoryTextsAndTheBannerCutToItsBuffer) {
    const std::pair<U32, const char*> texts[] = {{128, "None"},
                                                 {2, "Unknown Advisory"},
                                                 {127, "Unknown Advisory"},
                                                 {200, "Unknown Advisory"},
                                                 {0, "Tornado Watch"},
                                                 {97, "Excessive Heat"},
                                                 {126, "Other Alert"},
                                                 {119, "Hazardous Materials"}};
    for (auto [code, text] : texts)
        EXPECT_STREQ(T_XMWEATHER_pGetAdvisoryText(code), text) << code;
    char banner[50];
    xmw_banner_text(banner, sizeof banner, 119);
    EXPECT_STREQ(banner, "Weather Alert: Hazardous Materials");
    // A text longer than the buffer is cut to it, terminated.
    char small[20];
    xmw_banner_text(small, sizeof small, 119);
    EXPECT_STREQ(small, "Weather Alert: Haza");
}

TEST_F(WeatherView, LoopPlaybackShowsEachCaptureTwiceAndTheLiveFrameThrice) {
    s_bWeatherLoopPlayback = TRUE;
    s_au32LoopPlaybackImageTimestamp[0] = 1000;
    s_au32LoopPlaybackImageTimestamp[1] = 1900;
    s_nNextLoopPlaybackImageCaptureIdx = 2; // the oldest set is still empty
    s_nPlaybackLoopIdx = s_nPlaybackLoopCount = XMW_LIVE_FRAME;
    s_nLoopPlaybackRepeatCount = 0;
    std::vector<int> shown;
    for (int draw = 0; draw < 14; ++draw) {
        T_XMWEATHER_vAdvanceLoopPlayback();
        shown.push_back(s_nPlaybackLoopIdx);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 3, 3, 3, 0, 0, 1, 1, 3, 3, 3}));
    // With no capture at all the live picture stays.
    xmw_view_reset();
    s_bWeatherLoopPlayback = TRUE;
    for (int draw = 0; draw < 5; ++draw) {
        T_XMWEATHER_vAdvanceLoopPlayback();
        EXPECT_EQ(s_nPlaybackLoopIdx, XMW_LIVE_FRAME);
    }
}

// Two captures taken at 1000 s and 1900 s: while one of them is shown, its
// time stands beside the signal bar; the live frame shows none, as the view
// does without loop playback.
TEST_F(WeatherView, LoopPlaybackPutsTheCapturesTimeBesideTheSignalBar) {
    s_nNextLoopPlaybackImageCaptureIdx = 0;
    for (U32& t : s_au32LoopPlaybackImageTimestamp)
        t = 0;
    // 24-hour times: 00:16 and 00:31.
    H_DATABASE_bUpdateEverythingS32(FCID("SITF"), 4, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    for (U32 t : {1000u, 1900u}) {
        H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), t, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        T_XMWEATHER_vCaptureLoopPlayback();
    }
    const auto drawn = [](bool playback, int frame) {
        s_bWeatherLoopPlayback = playback ? TRUE : FALSE;
        s_nPlaybackLoopIdx = frame;
        Picture p;
        T_XMWEATHER_vDrawSignalStrengthandLabel(&p.bitmap, nullptr);
        return p.buffer;
    };
    const auto plain = drawn(false, XMW_LIVE_FRAME);
    const auto first = drawn(true, 0);
    const auto second = drawn(true, 1);
    EXPECT_EQ(drawn(true, XMW_LIVE_FRAME), plain);
    EXPECT_NE(first, plain);
    EXPECT_NE(second, plain);
    EXPECT_NE(second, first);
}

// The lines of the unit, as UTF-8 (in the font's character set 0).
std::vector<std::string> unit_lines(const XM_WEATHER_FORMAT_STRUCT& b, U32 upto) {
    std::vector<std::string> out;
    for (U32 i = 0; i < upto; ++i)
        out.push_back("[" + g_charset_utf8(0, b.sWeatherInfo[i]) + "]");
    return out;
}

std::vector<std::string> builder_lines(const std::string& args) {
    std::vector<std::string> out;
    std::istringstream in(
        output(std::string("/usr/bin/python3 ") + KORVID_INFO_BUILDER + " " + args));
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

std::string hex(const U8* b, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[b[i] >> 4];
        s += d[b[i] & 15];
    }
    return s;
}

TEST_F(WeatherView, PlaceAndGridLinesAgreeWithTheBuilder) {
    KORVID_NEED(support::run_command("test -x /usr/bin/python3") == 0, "python3");
    // A full place record: wind NE at 15 mph, a thunderstorm forecast,
    // precipitation indexes 0 (no icon) and 7 (an icon all the same).
    U8 full[XMW_PLACE_BYTES] = {0x52, 0x1A, 0x8B, 12, 0x05, 88, 71, 0x03, 0x11, 0x33};
    const U8 forecast[6][3] = {{90, 0x60 | 0x08 | 4, 0x80 | 0x20 | 2},
                               {70, 0x80, 0x0F},
                               {91, 0xA0 | 0x18 | 7, 0x73},
                               {72, 0x20 | 1, 0x15},
                               {93, 0xE0 | 2, 0x81},
                               {74, 0x40 | 0x10 | 6, 0x6A}};
    memcpy(full + 10, forecast, sizeof forecast);
    U8 no_data[XMW_PLACE_BYTES] = {0x52, 0x1A, 0x8B, 13, 0x00};
    memcpy(s_aXMWeatherCityInfo[12], full, sizeof full);
    memcpy(s_aXMWeatherCityInfo[13], no_data, sizeof no_data);
    struct Case {
        XMWEATHER_DATA_ACTION_SELECTION action;
        U16 place, cur, adv;
        BOOLEAN valid;
        std::string args;
        U32 lines; // all of them, the two position lines with
    } cases[] = {
        {ACTION_INFO_CITY_INFO, 12, 0, 0x0100, TRUE,
         "city 'Billings, MT' " + hex(full, sizeof full) + " 0x0100", 48},
        {ACTION_INFO_CITY_INFO, 13, 0, 0x8000, TRUE,
         "city 'Birmingham, AL' " + hex(no_data, sizeof no_data) + " 0x8000", 5},
        {ACTION_INFO_CITY_INFO, 511, 0, 0, TRUE, "city - 00 0", 4},
        {ACTION_INFO_GRID_INFO, 0, 0x0200, 0x8000, TRUE, "grid 0x0200 0x8000 1", 12},
        {ACTION_INFO_GRID_INFO, 0, 0x0700, 0x2240, TRUE, "grid 0x0700 0x2240 1", 7},
        {ACTION_INFO_GRID_INFO, 0, 0x2C04, 0x4137, TRUE, "grid 0x2C04 0x4137 1", 13},
        {ACTION_INFO_GRID_INFO, 0, 0x435A, 0x7E7B, TRUE, "grid 0x435A 0x7E7B 1", 14},
        {ACTION_INFO_GRID_INFO, 0, 0x0F00, 0x8000, TRUE, "grid 0x0F00 0x8000 1", 6},
        {ACTION_INFO_GRID_INFO, 0, 0, 0, FALSE, "grid 0 0 0", 3},
    };
    for (const Case& c : cases) {
        MSG_XMWEATHER_INFO_RESPONSE m{};
        m.eAction = c.action;
        m.pos = {28.0, -81.75};
        m.bValidData = c.valid;
        m.u16CurrentData = c.cur;
        m.u16AdvisoryData = c.adv;
        m.u16CityPlaceID = c.place;
        static XM_WEATHER_FORMAT_STRUCT b;
        LANG_TEXT* title = nullptr;
        ASSERT_TRUE(xmw_format_info(&m, &b, &title)) << c.args;
        ASSERT_EQ(b.u32LineCount, c.lines) << c.args;
        EXPECT_EQ(unit_lines(b, c.lines - 2), builder_lines(c.args)) << c.args;
        EXPECT_EQ(std::string(b.sWeatherInfo[c.lines - 2]).rfind("Latitude: ", 0), 0u);
        EXPECT_EQ(std::string(b.sWeatherInfo[c.lines - 1]).rfind("Longitude: ", 0), 0u);
        EXPECT_STREQ((*title)[0],
                     c.action == ACTION_INFO_CITY_INFO ? "City Weather Data" : "Grid Data");
        if (c.place == 12) {
            EXPECT_STREQ(b.sWeatherInfo[6], "    Wind: NE  15mph");
            EXPECT_STREQ(b.sWeatherInfo[12], "    Partly Cloudy, T'Storm");
            EXPECT_STREQ(b.sWeatherInfo[10], "Forecast-Day 1");
            EXPECT_STREQ(b.sWeatherInfo[40], "Forecast-Night 3");
            // Index 0 gives no icon, index 7 ("No Data") still does.
            EXPECT_EQ(b.pForecastIconDay[0], &XMfor_mix);
            EXPECT_EQ(b.pForecastIconNight[0], nullptr);
            EXPECT_EQ(b.pForecastIconDay[1], &XMfor_snow);
        }
    }
    // Another action reaches nothing.
    MSG_XMWEATHER_INFO_RESPONSE m{};
    m.eAction = ACTION_INFO_MENU_NEAREST_CITY;
    static XM_WEATHER_FORMAT_STRUCT b;
    LANG_TEXT* title = nullptr;
    EXPECT_FALSE(xmw_format_info(&m, &b, &title));
}

TEST_F(WeatherView, LongPlaceNamesAndTextsAreCutAtTheLine) {
    // The longest place name with its label stays within 43 characters.
    MSG_XMWEATHER_INFO_RESPONSE m{};
    m.eAction = ACTION_INFO_CITY_INFO;
    m.u16CityPlaceID = 90; // "Minneapolis St Paul, MN"
    static XM_WEATHER_FORMAT_STRUCT b;
    LANG_TEXT* title = nullptr;
    ASSERT_TRUE(xmw_format_info(&m, &b, &title));
    EXPECT_STREQ(b.sWeatherInfo[0], "City:Minneapolis St Paul, MN");
    // A place id the receiver may send past the named places is no city.
    m.u16CityPlaceID = 200;
    ASSERT_TRUE(xmw_format_info(&m, &b, &title));
    EXPECT_STREQ(b.sWeatherInfo[0], "City Not Specified");
    for (U32 i = 0; i < b.u32LineCount; ++i)
        EXPECT_LE(strlen(b.sWeatherInfo[i]), 43u);
}

// What the view task was asked about the info layer since last asked:
// "+" and the draw function's name for a registration, "-" for a removal.
std::vector<std::string> info_layer_mails() {
    std::vector<std::string> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_VIEW)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_REGISTER_LAYER) {
            auto* r = reinterpret_cast<MSG_REGISTER_LAYER*>(g);
            if (r->layer == XMWEATHER_INFO_LAYER)
                out.push_back(r->pDrawFunction == T_XMWEATHER_vDrawRetrievingData ? "+message"
                              : r->pDrawFunction == T_XMWEATHER_vDrawDiagnostics  ? "+diagnostics"
                                                                                  : "+other");
        } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER &&
                   reinterpret_cast<MSG_UNREGISTER_LAYER*>(g)->layer == XMWEATHER_INFO_LAYER) {
            out.push_back("-");
        }
        mail_dispose(h);
    }
    return out;
}

// The diagnostics screen and the "Retrieving Data" message are drawn on one
// layer number: the message, coming or going, leaves the screen up (its
// keys stay with it), and the screen opened over the message takes its
// place.
TEST_F(WeatherView, TheDataMessageLeavesTheDiagnosticsScreenUp) {
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
    info_layer_mails();
    using V = std::vector<std::string>;
    T_XMWEATHER_vDiagnostics();
    EXPECT_EQ(info_layer_mails(), V{"+diagnostics"});
    T_XMWEATHER_vDisplayRetrievingDataMsg(TRUE);
    T_XMWEATHER_vDisplayRetrievingDataMsg(FALSE);
    EXPECT_EQ(info_layer_mails(), V{}) << "the message took the screen down";
    const MSG_KEY_CHANGE exit = key(KEY_MASK_EXIT);
    T_XMWEATHER_vHandleKeys(&exit);
    ASSERT_EQ(s_eDiagnosticInfo, XMD_NONE);
    EXPECT_EQ(info_layer_mails(), V{"-"});
    // Without the screen the message comes and goes as before.
    T_XMWEATHER_vDisplayRetrievingDataMsg(TRUE);
    EXPECT_EQ(info_layer_mails(), (V{"+message", "+message"}));
    T_XMWEATHER_vDiagnostics();
    EXPECT_EQ(info_layer_mails(), (V{"-", "+diagnostics"}));
    T_XMWEATHER_vDisplayRetrievingDataMsg(FALSE);
    EXPECT_EQ(info_layer_mails(), V{});
    T_XMWEATHER_vHandleKeys(&exit);
    info_layer_mails();
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), 0, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
}

TEST_F(WeatherView, DiagnosticsCursorAndItsActions) {
    T_XMWEATHER_vDiagnostics();
    struct Step {
        CURSOR_POSITION dir;
        U32 line;
        U8 top;
    } steps[] = {
        {CURSOR_NORTH, XMD_SIGNAL_STRENGTH, 0},
        {CURSOR_SOUTH, XMD_TUNER_STATUS, 0},
        {CURSOR_EAST, XMD_TUNER_STATUS, 0},
        {CURSOR_NORTH_EAST, XMD_TUNER_STATUS, 0},
    };
    for (const Step& s : steps) {
        const MSG_KEY_CHANGE k = key(KEY_MASK_CURSOR, s.dir);
        T_XMWEATHER_vHandleKeys(&k);
        EXPECT_EQ(s_eDiagnosticInfo, s.line);
        EXPECT_EQ(s_u8TopLine, s.top);
    }
    s_eDiagnosticInfo = XMD_SYNC;
    const MSG_KEY_CHANGE south = key(KEY_MASK_CURSOR, CURSOR_SOUTH);
    T_XMWEATHER_vHandleKeys(&south);
    EXPECT_EQ(s_eDiagnosticInfo, XMD_AUD);
    EXPECT_EQ(s_u8TopLine, 15);
    const MSG_KEY_CHANGE north = key(KEY_MASK_CURSOR, CURSOR_NORTH);
    T_XMWEATHER_vHandleKeys(&north);
    EXPECT_EQ(s_eDiagnosticInfo, XMD_SYNC);
    EXPECT_EQ(s_u8TopLine, 0);

    // East or west on the debug value sends the opposite of the receiver's
    // debug byte; south keeps the line.
    s_eDiagnosticInfo = XMD_DEBUG_VALUE;
    T_XMWEATHER_vHandleKeys(&south);
    EXPECT_EQ(s_eDiagnosticInfo, XMD_DEBUG_VALUE);
    const MSG_KEY_CHANGE west = key(KEY_MASK_CURSOR, CURSOR_WEST);
    T_XMWEATHER_vHandleKeys(&west);
    std::vector<GENERIC_MESSAGE*> mails = sent();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]->Cmd, CMD_ID_XMWEATHER_DIAGNOSTIC_DEBUG);
    EXPECT_EQ(reinterpret_cast<MSG_XMWEATHER_DEBUG*>(mails[0])->bDebugMode, TRUE);
    mail_dispose(&mails[0]->msghdr);

    // East on "CLEAR NVM" asks; east again answers yes: one clear mail,
    // the dialog gone, the diagnostics still open.
    s_eDiagnosticInfo = XMD_CLEAR_NVM;
    const MSG_KEY_CHANGE east = key(KEY_MASK_CURSOR, CURSOR_EAST);
    T_XMWEATHER_vHandleKeys(&east);
    EXPECT_TRUE(xmw_conf_queued());
    EXPECT_TRUE(sent().empty());
    T_XMWEATHER_vHandleKeys(&east);
    EXPECT_FALSE(xmw_conf_queued());
    mails = sent();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]->Cmd, CMD_ID_XMWEATHER_DIAGNOSTIC_CLEAR_NVM);
    mail_dispose(&mails[0]->msghdr);
    EXPECT_EQ(s_eDiagnosticInfo, XMD_CLEAR_NVM);

    // EXIT on a queued question answers no: only that dialog goes.
    T_XMWEATHER_bConfirmClearNVM();
    T_XMWEATHER_bConfirmClearNVM();
    const MSG_KEY_CHANGE exit = key(KEY_MASK_EXIT);
    T_XMWEATHER_vHandleKeys(&exit);
    EXPECT_TRUE(xmw_conf_queued());
    T_XMWEATHER_vHandleKeys(&exit);
    EXPECT_FALSE(xmw_conf_queued());
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(s_eDiagnosticInfo, XMD_CLEAR_NVM);
}

TEST_F(WeatherView, DiagnosticsValuesReadAsTheirFormats) {
    EXPECT_DOUBLE_EQ(xmw_bcd(0x1234), 123.4);
    EXPECT_DOUBLE_EQ(xmw_bcd(0x0009), 0.9);
    EXPECT_DOUBLE_EQ(xmw_bcd(0x9990), 999.0);
}

} // namespace test_view

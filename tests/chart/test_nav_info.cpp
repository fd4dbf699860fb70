// The chart-object information panel: wrapping at the line width (a word
// wider than a line is cut, never looped on), the 286-line limit, scrolling
// with and without a day graph, the keys, a fresh set-up over an open panel,
// the dump, the duplicate test of the site and object lists, the chart
// offset, the day graph's figures and its degenerate days, and a vessel's
// details.
#include "chart/views/t_chart_nav.h"
#include "chart/views/t_nav_info.h"
#include "chart/views/t_nav_info_internal.h"
#include "chart/views/t_nav_info_vessel.h"
#include "chart_test_support.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "ui/client/u_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Line {
    U32 indent;
    std::string text;
};

// The panel's lines as the dump shows them.
std::vector<Line> lines() {
    std::vector<Line> out;
    std::istringstream in(T_NAV_INFO_sDumpText());
    std::string l;
    while (std::getline(in, l)) {
        if (l.rfind("line ", 0) != 0) continue;
        const size_t sp = l.find(' ', 5);
        out.push_back({static_cast<U32>(std::stoul(l.substr(5, sp - 5))), l.substr(sp + 1)});
    }
    return out;
}

U32 width(const std::string& s) {
    return G_STRING_u32GetWidth(std_16x17_font_def_ptr, reinterpret_cast<const BYTE*>(s.c_str()));
}

void run(std::function<void()> body) {
    ASSERT_TRUE(chart_test::in_task(CHARTINFOTASK, std::move(body)));
}

MSG_KEY_CHANGE key(U32 mask, CURSOR_POSITION dir = CURSOR_ILLEGAL, U32 count = 0) {
    MSG_KEY_CHANGE k{};
    k.key = mask;
    k.state = KEY_DOWN;
    k.count = count;
    k.cursor = dir;
    return k;
}

class InfoPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        run([] {
            nav_info::reset_for_test();
            T_NAV_INFO_vSetup(FALSE, TRUE);
        });
    }
    void TearDown() override {
        run([] { nav_info::reset_for_test(); });
    }
    static bool add(const std::string& s, S32 indent) {
        bool r = false;
        chart_test::in_task(CHARTINFOTASK, [&] { r = nav_info::add(s.c_str(), indent) != FALSE; });
        return r;
    }
    static BOOLEAN press(const MSG_KEY_CHANGE& k) {
        BOOLEAN used = FALSE;
        chart_test::in_task(NAVTASK, [&] { used = T_NAV_INFO_bHandleKeys(&k); });
        return used;
    }
};

// Every wrapped piece fits the line at its indent, none is empty, and the
// pieces put together give the text back.
void expect_wrapped(const std::string& text, S32 indent, const std::vector<Line>& got) {
    ASSERT_GE(got.size(), 2u) << text;
    std::string joined;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_FALSE(got[i].text.empty()) << "piece " << i;
        EXPECT_EQ(got[i].indent, i == 0 ? U32(indent) : U32(indent + 1)) << "piece " << i;
        // The blank after the last word rides along past the width.
        std::string shown = got[i].text;
        if (!shown.empty() && shown.back() == ' ') shown.pop_back();
        EXPECT_LT(width(shown) + 20 * got[i].indent, 356u) << got[i].text;
        joined += got[i].text;
    }
    EXPECT_EQ(joined, text);
}

TEST_F(InfoPanel, WrapsAtTheLineWidthAndCutsAWordWiderThanALine) {
    struct CASE {
        const char* what;
        std::string text;
        S32 indent;
        size_t pieces; // 0: as many as it takes
    };
    const std::string word43(43, 'W');
    // A word of about 500 pixels at the deepest sensible indent.
    std::string word500;
    while (width(word500) < 500)
        word500 += 'M';
    const CASE cases[] = {
        {"three lines of words", "The quick brown fox jumps over the lazy dog and runs far away", 0,
         3},
        {"a 43-character word", word43, 0, 0},
        {"a word of 500 pixels", word500, 2, 0},
        {"words then a long word", "Port " + word500 + " end", 1, 0},
    };
    for (const CASE& c : cases) {
        run([] {
            nav_info::reset_for_test();
            T_NAV_INFO_vSetup(FALSE, TRUE);
        });
        ASSERT_TRUE(add(c.text, c.indent)) << c.what;
        const std::vector<Line> got = lines();
        SCOPED_TRACE(c.what);
        expect_wrapped(c.text, c.indent, got);
        if (c.pieces) {
            EXPECT_EQ(got.size(), c.pieces);
        }
        // Progress: no piece is a lone character unless the font cannot fit two.
        EXPECT_LT(got.size(), c.text.size());
    }
}

TEST_F(InfoPanel, AShortLineKeepsItsFirst42CharactersAndAnEmptyLineIsALine) {
    // A line that fits the width is kept as one line, cut at 42 characters.
    std::string narrow;
    for (char c : std::string(".,:;'!|il"))
        if (43 * G_FONTS_u32GetWidth(std_16x17_font_def_ptr, static_cast<BYTE>(c)) < 356) {
            narrow.assign(43, c);
            break;
        }
    ASSERT_TRUE(add("", 0));
    ASSERT_TRUE(add("Latitude: N 43", 1));
    if (!narrow.empty()) {
        ASSERT_TRUE(add(narrow, 0));
    }
    const std::vector<Line> got = lines();
    ASSERT_EQ(got.size(), narrow.empty() ? 2u : 3u);
    EXPECT_EQ(got[0].text, "");
    EXPECT_EQ(got[1].indent, 1u);
    EXPECT_EQ(got[1].text, "Latitude: N 43");
    if (!narrow.empty()) {
        EXPECT_EQ(got[2].text, narrow.substr(0, 42));
    }
}

TEST_F(InfoPanel, RefusesLine287AndEveryLineOnceClosed) {
    for (int i = 0; i < 286; ++i)
        ASSERT_TRUE(add("line " + std::to_string(i), 0)) << i;
    EXPECT_FALSE(add("one more", 0));
    EXPECT_EQ(lines().size(), 286u);
    // A wrapped text stops at the limit too.
    run([] {
        nav_info::reset_for_test();
        T_NAV_INFO_vSetup(FALSE, TRUE);
    });
    for (int i = 0; i < 285; ++i)
        ASSERT_TRUE(add("x", 0));
    EXPECT_TRUE(add(std::string(200, 'W'), 0));
    EXPECT_EQ(lines().size(), 286u);
    // A panel closed while a search runs drops what the search adds.
    run([] { T_NAV_INFO_vReset(0); });
    EXPECT_FALSE(add("late", 0));
    EXPECT_EQ(T_NAV_INFO_sDumpText(), "open 0\n");
}

TEST_F(InfoPanel, ScrollingStopsWithTheLastLineVisibleNineOrFiveWithAGraph) {
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(add("line " + std::to_string(i), 0));
    struct CASE {
        bool graph;
        U32 lastTop;
    };
    for (const CASE c : {CASE{false, 3}, CASE{true, 7}}) {
        run([&] {
            MutexHold hold(RES_NAV_INFO);
            nav_info::set_graph_present(c.graph ? TRUE : FALSE);
        });
        // Back to the top first; up at the top is refused but used.
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(press(key(KEY_MASK_CURSOR, CURSOR_NORTH, 1)));
        EXPECT_EQ(nav_info::top_line(), 0u);
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(press(key(KEY_MASK_CURSOR, CURSOR_SOUTH, i + 1)));
        EXPECT_EQ(nav_info::top_line(), c.lastTop) << (c.graph ? "graph" : "text");
    }
    // Right and left change the graph's day only with a graph: without one
    // they are refused (used, nothing moves).
    run([] {
        MutexHold hold(RES_NAV_INFO);
        nav_info::set_graph_present(FALSE);
    });
    EXPECT_TRUE(press(key(KEY_MASK_CURSOR, CURSOR_EAST, 1)));
    EXPECT_EQ(nav_info::line_count(), 12u);
}

TEST_F(InfoPanel, InfoOrExitClosesOtherKeysPassOnAndAClosedPanelTakesNone) {
    ASSERT_TRUE(add("Harbour", 0));
    EXPECT_FALSE(press(key(KEY_MASK_MENU)));
    EXPECT_FALSE(press(key(KEY_MASK_GOTO)));
    EXPECT_TRUE(press(key(KEY_MASK_INFO)));
    EXPECT_FALSE(T_NAV_INFO_bIsOpen());
    EXPECT_FALSE(press(key(KEY_MASK_EXIT)));
    run([] { T_NAV_INFO_vSetup(FALSE, TRUE); });
    EXPECT_TRUE(press(key(KEY_MASK_EXIT)));
    EXPECT_FALSE(T_NAV_INFO_bIsOpen());
}

TEST_F(InfoPanel, ASetUpOverAnOpenPanelStartsEmptyAndReleasesTheOldLines) {
    // The old lines' blocks go back to the allocator (the sanitizer build's
    // leak check sees any that does not).
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(add("an old line that is long enough to wrap onto the next line", 0));
    run([] { T_NAV_INFO_vSetup(TRUE, FALSE); });
    EXPECT_EQ(nav_info::line_count(), 0u);
    EXPECT_TRUE(nav_info::retrieving());
    const std::string dump = T_NAV_INFO_sDumpText();
    EXPECT_EQ(dump, "open 1\ntitle Weather Info\nretrieving 1\ngraph 0\nphoto 0 -\n");
}

TEST_F(InfoPanel, TheDumpListsStateAndLines) {
    ASSERT_TRUE(add("PORT: Harbour", 0));
    ASSERT_TRUE(add("TEL: 555", 1));
    run([] { T_NAV_INFO_vRetrievingDone(); });
    EXPECT_EQ(T_NAV_INFO_sDumpText(), "open 1\ntitle Chart Info\nretrieving 0\ngraph 0\n"
                                      "photo 0 -\nline 0 PORT: Harbour\nline 1 TEL: 555\n");
}

TEST_F(InfoPanel, ADuplicateIsARunOfLinesFromAnUnindentedOne) {
    const std::string longText = "POINT OF INTEREST: The Old Lighthouse Of The Outer Mole";
    ASSERT_TRUE(add(longText, 0));
    ASSERT_TRUE(add("Latitude: N 43", 1));
    ASSERT_TRUE(add("-Marina-", 0));
    ASSERT_TRUE(add("Via Roma 1", 0));
    ASSERT_GT(lines().size(), 4u);
    struct CASE {
        std::string text;
        bool duplicate;
    };
    const CASE cases[] = {
        {longText, true},             // the wrapped pieces of the same text
        {"-Marina-Via Roma 1", true}, // consecutive unindented lines
        {"-Marina-", true},
        {"Latitude: N 43", false}, // an indented line does not start a run
        {longText + " East", false},
        {"Via Roma", false},
        {"", false},
    };
    for (const CASE& c : cases) {
        BOOLEAN dup = FALSE;
        run([&] { dup = nav_info::is_duplicate(c.text.c_str()); });
        EXPECT_EQ(dup != FALSE, c.duplicate) << c.text;
    }
}

TEST(InfoBusinessRecord, AmpersandsBecomeAndAndALineStaysWithinItsRoom) {
    std::string line = "-";
    nav_info::psg_append(&line, "Bait & Tackle&Co", 256);
    EXPECT_EQ(line, "-Bait and TackleandCo");
    // Only n bytes of the value are read, up to a terminator.
    line.clear();
    nav_info::psg_append(&line, "abcdef", 3);
    EXPECT_EQ(line, "abc");
    // A value of 256 ampersands triples but the line keeps its room.
    const std::string amps(256, '&');
    line = "tel: ";
    nav_info::psg_append(&line, amps.c_str(), 256);
    nav_info::psg_append(&line, amps.c_str(), 256);
    EXPECT_EQ(line.size(), 512u);
}

TEST_F(InfoPanel, AForecastReplacesTheLinesAndPutsEachIconOnTheLineAfterItsHeading) {
    ASSERT_TRUE(add("an old chart line", 0));
    static XM_WEATHER_FORMAT_STRUCT w{};
    const char* const rows[] = {"Weather at the cursor", "Temp 21", "Forecast-Day 1", "Sunny",
                                "Forecast-Night 2",      "Clear",   "Forecast-Day 3"};
    w.u32LineCount = std::size(rows);
    for (size_t i = 0; i < std::size(rows); ++i)
        strncpy(w.sWeatherInfo[i], rows[i], XMW_INFO_LINE_BYTES);
    static const ICON icon{};
    for (int i = 0; i < 3; ++i)
        w.pForecastIconDay[i] = w.pForecastIconNight[i] = &icon;
    static LANG_TEXT title = {"Weather Info"};
    run([&] { T_NAV_INFO_vFillWeather(&w, &title); });
    const std::vector<Line> got = lines();
    ASSERT_EQ(got.size(), std::size(rows));
    EXPECT_EQ(got[0].text, "Weather at the cursor");
    EXPECT_FALSE(nav_info::retrieving());
    // Day 1's heading is the third line: its icon on the fourth (number 3);
    // night 2's heading the fifth: on the sixth; day 3's heading is last.
    EXPECT_EQ(nav_info::forecast_icon_line(0), 3u);
    EXPECT_EQ(nav_info::forecast_icon_line(4), 5u);
    EXPECT_EQ(nav_info::forecast_icon_line(2), 7u);
    EXPECT_EQ(nav_info::forecast_icon_line(1), 0u);
    EXPECT_EQ(nav_info::forecast_icon_line(3), 0u);
    // A closed panel takes no forecast.
    run([&] {
        T_NAV_INFO_vReset(0);
        T_NAV_INFO_vFillWeather(&w, &title);
    });
    EXPECT_EQ(T_NAV_INFO_sDumpText(), "open 0\n");
    EXPECT_EQ(nav_info::forecast_icon_line(0), 0u);
}

// ------------------------------------------------------------ chart offset

TEST(InfoOffset, WrapsXAcrossTheDateLineClampsYAndTakesItBackUnclamped) {
    const auto set = [](const char* k, S32 v) {
        H_DATABASE_bUpdateEverythingS32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL,
                                        D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    };
    set("SCON", 1000);
    set("SCOT", 500);
    struct CASE {
        POINT p;
        POINT off, back;
    };
    const CASE cases[] = {
        // The boat's x plus SCON passes the east edge: searched west of the date line.
        {{20037800, 0}, {20038800 - 40076600, 500}, {20037800, 0}},
        {{-20038000, 0}, {-20037000, 500}, {-20038000, 0}},
        // y is clamped north; taking the offset back does not clamp.
        {{0, 15433000}, {1000, 15433198}, {0, 15432698}},
    };
    for (const CASE& c : cases) {
        const POINT o = nav_info::offset(c.p, true);
        EXPECT_EQ(o.x, c.off.x) << c.p.x;
        EXPECT_EQ(o.y, c.off.y) << c.p.y;
        const POINT b = nav_info::unoffset(o);
        EXPECT_EQ(b.x, c.back.x) << c.p.x;
        EXPECT_EQ(b.y, c.back.y) << c.p.y;
    }
    // Without the settings nothing moves.
    H_DATABASE_vDeleteEntry(FCID("SCON"));
    const POINT p{123, 456};
    EXPECT_EQ(nav_info::offset(p, true).x, 123);
    EXPECT_EQ(nav_info::unoffset(p).y, 456);
    set("SCON", 0);
    set("SCOT", 0);
}

// ------------------------------------------------------------ the day graph

TEST(InfoGraph, AxisLabelsRoundOutwardsAndADegenerateDayKeepsASpan) {
    struct CASE {
        const char* what;
        std::vector<double> heights;
        long nMin, nMax;
        S32 middle;
    };
    const CASE cases[] = {
        {"-0.4 to 1.6 ft", {-0.4, 0.3, 1.6}, -1, 2, 17 + 120 / 3},
        {"all positive", {0.2, 1.0, 2.4}, 0, 3, 77},
        {"a day of zero heights", {0, 0, 0}, 0, 0, 77},
        {"all negative", {-2.2, -1.0}, -3, 0, 137},
    };
    for (const CASE& c : cases) {
        const nav_info::TIDE_AXIS a =
            nav_info::graph_tide_axis(c.heights.data(), static_cast<int>(c.heights.size()));
        EXPECT_EQ(a.nMin, c.nMin) << c.what;
        EXPECT_EQ(a.nMax, c.nMax) << c.what;
        EXPECT_EQ(a.nMiddleY, c.middle) << c.what;
        EXPECT_GE(a.nSpan, 1) << c.what;
    }
    const double slack[] = {0, 0, 0};
    EXPECT_EQ(nav_info::graph_current_top(slack, 3), 0);
}

TEST(InfoGraph, TheTimeMarkerFollowsTheLocalTimeOfDay) {
    struct CASE {
        S32 date;
        SLONG offset;
        S32 x;
    };
    const CASE cases[] = {
        {13 * 3600 + 1800, 0, 284},                  // 13:30 local
        {86400 * 100 + 12 * 3600 + 1800, 3600, 284}, // 12:30 UTC, one hour east
        {0, 0, 68},                                  // midnight
        {86400 - 1, 0, 2 * (191 + 34)},              // the last second of the day
        {3600, -7200, 2 * (23 * 8 + 34)},            // 01:00 UTC is 23:00 the day before
    };
    for (const CASE& c : cases)
        EXPECT_EQ(nav_info::graph_marker_x(c.date, c.offset), c.x) << c.date << " " << c.offset;
}

TEST(InfoGraph, FlatSlackAndWildDaysAreDrawnWithoutDividingByZero) {
    static U32 pixels[460 * 180 / 2];
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(460, 180, &b, pixels);
    // Colours of their own, whatever palette an earlier test left: the curve
    // apart from the background, grid, text and marker.
    COLOR kept[26];
    COLOR_vFetchColorTableSection(106, 26, kept);
    const COLOR curve = 0xF800;
    const COLOR mine[] = {curve};
    COLOR_vSetColorTableSection(106, 1, mine);
    const COLOR others[] = {0x0000, 0x07E0, 0x001F, 0xFFFF};
    COLOR_vSetColorTableSection(128, 4, others);
    std::vector<TIDE> tides(100);
    std::vector<CURRENT> currents(100);
    // A day of zero heights and an all-slack day: drawn, flat.
    nav_info::graph_draw_samples_for_test(&b, tides.data(), nullptr, 0, 0);
    EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&b, 68 + 4 * 10, 179 - 17), curve);
    nav_info::graph_draw_samples_for_test(&b, nullptr, currents.data(), 0, 0);
    EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&b, 68 + 4 * 10, 179 - 82), curve);
    // A current sample of 120 knots is out of range and drawn as 0.
    for (CURRENT& c : currents)
        c.Intensity = 1.0f;
    currents[40].Intensity = 120.0f;
    nav_info::graph_draw_samples_for_test(&b, nullptr, currents.data(), 0, 0);
    EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&b, 68 + 4 * 40, 179 - 82), curve);
    for (S32 y = 83 + 31; y <= 142; ++y)
        EXPECT_NE(G_PIXEL_colorGetPhysicalPixel(&b, 68 + 4 * 40, 179 - y), curve) << y;
    COLOR_vSetColorTableSection(106, 26, kept);
}

// ------------------------------------------------------------ vessel details

TEST(InfoVessel, ATargetWithoutStaticDataAndAnUnlistedStatusShowDashes) {
    ais_DeviceInfo t{};
    t.aisInfo.validTarget = TRUE;
    t.aisInfo.MMSI = 247123456;
    t.aisInfo.validityFlag[MMSI_FLAG_INDEX] = TRUE;
    t.aisInfo.NavStatus = UNDER_WAY_SAILING;
    t.aisInfo.validityFlag[NAVSTATUS_FLAG_INDEX] = TRUE;
    t.aisInfo.Sog = 5.5;
    t.aisInfo.validityFlag[SOG_FLAG_INDEX] = TRUE;
    std::vector<Line> got;
    ASSERT_TRUE(chart_test::in_task(CHARTINFOTASK, [&] {
        nav_info::reset_for_test();
        T_NAV_INFO_vSetup(FALSE, TRUE);
        T_NAV_INFO_vFillVessel(&t);
    }));
    got = lines();
    // Each vessel line is unindented; a wider one goes on indented.
    std::vector<std::string> texts;
    for (const Line& l : got) {
        if (l.indent > 0 && !texts.empty())
            texts.back() += l.text;
        else
            texts.push_back(l.text);
    }
    const auto has = [&](const std::string& s) {
        return std::find(texts.begin(), texts.end(), s) != texts.end();
    };
    for (const char* s : {"Target Information: ", "Name: ---", "Ship type: ---",
                          "Ship Dimension / vessel length: ---", "Speed: 5.500000",
                          "MMSI: 247123456", "Navigation Status: ---", "IMO: ---", "Call sign: ---",
                          "Destination: ---", "Draught: ---"})
        EXPECT_TRUE(has(s)) << s;
    for (const Line& l : got)
        EXPECT_EQ(l.text.find(" Bow:"), std::string::npos) << l.text;
    EXPECT_NE(T_NAV_INFO_sDumpText().find("title Target Information\n"), std::string::npos);
    // A null target or a closed panel adds nothing.
    ASSERT_TRUE(chart_test::in_task(CHARTINFOTASK, [&] {
        T_NAV_INFO_vReset(0);
        T_NAV_INFO_vFillVessel(&t);
        nav_info::reset_for_test();
    }));
    EXPECT_EQ(T_NAV_INFO_sDumpText(), "open 0\n");
}

} // namespace

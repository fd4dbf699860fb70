// The edit dialogs over a real store: the edit-waypoint key table in both
// of its forms, the field editors' edge cases, the three track dialogs'
// tables, the AIS limits and target list, the route legs against
// GeographicLib's RhumbSolve, the too-much-data question, and the waypoint,
// point and route lists' keys.
#include "manager_fixture.h"

#include "wpmanager/window/t_nav_edit.h"
#include "wpmanager/window/t_nav_edit_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_errors.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "lang/wpmanager.h"
#include "nav/maths/datum.h"
#include "nav/maths/nv_navig.h"
#include "core/runtime/u_convert.h"
#include "nmea/ais/t_nmea_ais.h"
#include "support/command.h"
#include "support/need.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace test_edit_dialogs {

using wpm_test::Manager;

enum class Click { none, good, bad };

const char* click_name(Click c) {
    return c == Click::good ? "good" : c == Click::bad ? "bad" : "none";
}

constexpr CURSOR_POSITION kDirs[] = {CURSOR_NORTH, CURSOR_EAST, CURSOR_SOUTH, CURSOR_WEST};
const char* const kDirNames[] = {"up", "right", "down", "left"};

class EditDialogs : public Manager {
  protected:
    void SetUp() override {
        Manager::SetUp();
        T_NAV_EDIT_vResetState();
        s_eNavEditState = NAV_EDIT_NONE;
    }
    void TearDown() override {
        T_NAV_EDIT_vResetState();
        Manager::TearDown();
    }

    // One key to the dialogs, and the click it gave.
    static Click press(U32 key, CURSOR_POSITION dir = CURSOR_UP, U32 count = 1,
                       BOOLEAN* used = nullptr) {
        MSG_KEY_CHANGE m{};
        m.key = key;
        m.state = KEY_DOWN;
        m.cursor = dir;
        m.count = count;
        L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
        L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
        const BOOLEAN u = T_NAV_EDIT_bHandleKeys(&m);
        if (used) *used = u;
        const bool good = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_GOOD) == -lsSEMA_DONE;
        const bool bad = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD) == -lsSEMA_DONE;
        EXPECT_FALSE(good && bad) << "one key, one click";
        return good ? Click::good : bad ? Click::bad : Click::none;
    }
    static Click cursor(CURSOR_POSITION dir, U32 count = 1) {
        return press(KEY_MASK_CURSOR, dir, count);
    }
    static void link(bool found) {
        H_DATABASE_bUpdateEverythingBoolean(FCID("SNLF"), found ? TRUE : FALSE, P_NORMAL, D_UNKNOWN,
                                            nullptr, DB_NO_TIMEOUT);
    }
    U16 edit_waypoint(U8 kind = WP_KIND_WAYPOINT, const char* name = "AB") {
        WAYPOINT w{};
        w.u8Status = kind;
        w.u8Icon = 3;
        w.u32DateTime = 1000;
        POSITION deg{45.5, -81.25};
        nv_DegrToMeter(&deg, &w.pt);
        std::memcpy(w.sName, name, std::strlen(name));
        const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
        EXPECT_NE(id, NAV_NO_ID);
        T_NAV_EDIT_vEditWaypointSetup(id, nullptr, nullptr, &lang::Wpm_Name);
        return id;
    }
};

// --- Edit waypoint: the key table ------------------------------------------------------

struct TableCell {
    WPT_EDIT_STATE from;
    int dir;
    WPT_EDIT_STATE to;
};

constexpr WPT_EDIT_STATE NAME = WPT_EDIT_NAME, LAT = WPT_EDIT_LAT, LON = WPT_EDIT_LON,
                         ICON = WPT_EDIT_ICON, ICONV = WPT_EDIT_ICON_VALUE, SHARE = WPT_EDIT_SHARE,
                         SHAREV = WPT_EDIT_SHARE_VALUE, SAVE = WPT_EDIT_SAVE;

// The cells that move between fields (the others are the value actions).
std::vector<TableCell> rows_table(bool linkFound, bool mob) {
    std::vector<TableCell> t = {
        {NAME, 0, NAME},
        {NAME, 1, WPT_EDIT_NAME_VALUE},
        {NAME, 3, NAME},
        {LAT, 0, NAME},
        {LAT, 1, WPT_EDIT_LAT_VALUE},
        {LAT, 2, LON},
        {LAT, 3, NAME},
        {LON, 0, LAT},
        {LON, 1, WPT_EDIT_LON_VALUE},
        {LON, 2, ICON},
        {LON, 3, LAT},
        {ICON, 0, LON},
        {ICON, 1, ICONV},
        {ICON, 3, LON},
        {ICONV, 3, ICON},
        {SAVE, 2, SAVE},
    };
    // Without the link nothing leads to the share row.
    if (linkFound) {
        const WPT_EDIT_STATE aboveShare = mob ? NAME : ICON;
        t.insert(t.end(), {{SHARE, 1, SHAREV},
                           {SHARE, 2, SAVE},
                           {SHAREV, 1, SAVE},
                           {SHAREV, 3, SHARE},
                           {SHARE, 0, aboveShare},
                           {SHARE, 3, aboveShare}});
    }
    const WPT_EDIT_STATE afterName = mob ? (linkFound ? SHARE : SAVE) : LAT;
    t.push_back({NAME, 2, afterName});
    const WPT_EDIT_STATE aboveSave = linkFound ? SHARE : (mob ? NAME : ICON);
    t.push_back({SAVE, 0, aboveSave});
    t.push_back({SAVE, 3, aboveSave});
    t.push_back({ICON, 2, linkFound ? SHARE : SAVE});
    t.push_back({ICONV, 1, linkFound ? SHARE : SAVE});
    return t;
}

TEST_F(EditDialogs, EditWaypointRowsFollowTheTableInBothLinkFormsAndForManOverboard) {
    struct Variant {
        bool link, mob;
    };
    for (const Variant v :
         {Variant{false, false}, Variant{true, false}, Variant{false, true}, Variant{true, true}}) {
        SCOPED_TRACE(::testing::Message() << "link " << v.link << " mob " << v.mob);
        link(v.link);
        edit_waypoint(v.mob ? WP_KIND_MOB : WP_KIND_WAYPOINT);
        for (const TableCell& c : rows_table(v.link, v.mob)) {
            SCOPED_TRACE(::testing::Message() << "state " << c.from << " " << kDirNames[c.dir]);
            s_WptEdit.eState = c.from;
            s_WptEdit.nPosition = 3;
            EXPECT_EQ(cursor(kDirs[c.dir]), Click::good);
            EXPECT_EQ(s_WptEdit.eState, c.to);
            EXPECT_EQ(s_WptEdit.nPosition, 0) << "a row change starts at the first character";
        }
        EXPECT_EQ(s_eNavEditState, NAV_EDIT_WAYPOINT);
        T_NAV_EDIT_vResetState();
    }
}

TEST_F(EditDialogs, EditWaypointValueCellsCallTheirActionsAndClickOnlyOnTheFirstEvent) {
    edit_waypoint();
    s_WptEdit.eState = WPT_EDIT_ICON_VALUE;
    EXPECT_EQ(cursor(CURSOR_SOUTH), Click::good);
    EXPECT_EQ(s_WptEdit.Waypoint.u8Icon, 4);
    EXPECT_EQ(cursor(CURSOR_SOUTH, 2), Click::none) << "a held key steps silently";
    EXPECT_EQ(s_WptEdit.Waypoint.u8Icon, 5);
    EXPECT_TRUE(s_WptEdit.bDirty);
    EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_ICON_VALUE);
    // A key the dialog does not use while it is open: the chart's keys are
    // swallowed, the menu goes on to the rest of the unit.
    BOOLEAN used = FALSE;
    EXPECT_EQ(press(KEY_MASK_GOTO, CURSOR_UP, 0, &used), Click::bad);
    EXPECT_TRUE(used);
    EXPECT_EQ(press(KEY_MASK_MENU, CURSOR_UP, 0, &used), Click::none);
    EXPECT_FALSE(used);
}

TEST_F(EditDialogs, SavingWritesThePositionBackThroughTheMapDatumToWgs84) {
    H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    const U16 id = edit_waypoint();
    const POINT before = T_NAV_pGetWaypoint(id)->pt;
    // Unchanged texts save the stored position untouched.
    s_WptEdit.eState = WPT_EDIT_SAVE;
    EXPECT_EQ(cursor(CURSOR_EAST), Click::good);
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
    EXPECT_EQ(T_NAV_pGetWaypoint(id)->pt.x, before.x);
    EXPECT_EQ(T_NAV_pGetWaypoint(id)->pt.y, before.y);
    // One step of the tens of latitude degrees: 45 -> 55 in the datum.
    T_NAV_EDIT_vEditWaypointSetup(id, nullptr, nullptr, &lang::Wpm_Name);
    double shown = 0;
    ASSERT_TRUE(U_NAV_bParsePosition(D_POSITION_LAT, s_WptEdit.sLat, &shown, s_WptEdit.ePosFormat,
                                     s_WptEdit.nLang));
    s_WptEdit.eState = WPT_EDIT_LAT_VALUE;
    s_WptEdit.nPosition = 2;
    EXPECT_EQ(cursor(CURSOR_NORTH), Click::good);
    s_WptEdit.eState = WPT_EDIT_SAVE;
    EXPECT_EQ(cursor(CURSOR_EAST), Click::good);
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    POSITION deg{};
    nv_MeterToDegr(&w->pt, &deg);
    double lat = 0, lon = 0;
    WGS84_2_Datum(deg.lat, deg.lon, &lat, &lon, static_cast<DATUM_PLANE>(1));
    // The text read back, in the datum, to within the map metre the store
    // rounds to.
    EXPECT_NEAR(lat, shown + 10.0, 2e-5);
    EXPECT_EQ(w->pt.x, before.x) << "only the changed latitude is written";
}

TEST_F(EditDialogs, ExitLeavesValuesAndAsksBeforeDroppingChanges) {
    edit_waypoint(WP_KIND_WAYPOINT, "AB  ");
    s_WptEdit.eState = WPT_EDIT_NAME_VALUE;
    s_WptEdit.nPosition = 1;
    EXPECT_EQ(press(KEY_MASK_EXIT), Click::good);
    EXPECT_STREQ(s_WptEdit.Waypoint.sName, "AB");
    EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_NAME);
    // A longitude that does not read back keeps the cursor in the value.
    std::snprintf(s_WptEdit.sLon, sizeof s_WptEdit.sLon, "W 181%c00.000'", 0xBA);
    s_WptEdit.bLonDirty = TRUE;
    s_WptEdit.eState = WPT_EDIT_LON_VALUE;
    s_WptEdit.nPosition = 4;
    EXPECT_EQ(press(KEY_MASK_EXIT), Click::bad);
    EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LON_VALUE);
    EXPECT_EQ(s_WptEdit.nPosition, 4);
    // Unchanged: EXIT on a row closes at once.
    edit_waypoint();
    EXPECT_EQ(press(KEY_MASK_EXIT), Click::good);
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
}

// --- Field editors ---------------------------------------------------------------------

TEST_F(EditDialogs, LatitudeAndLongitudeDigitsStepInTheRangeTheCharacterBeforeAllows) {
    edit_waypoint();
    struct Case {
        bool latitude;
        const char* text; // º stands for the degree mark
        S32 pos;
        bool up;
        const char* after;
    };
    const Case cases[] = {
        {true, "N 79º59.999'", 2, true, "N 09º59.999'"}, // first degree digit: 0..7
        {true, "N 09º59.999'", 2, false, "N 79º59.999'"},
        {true, "N 79º59.999'", 5, true, "N 79º09.999'"}, // tens of minutes: 0..5
        {true, "N 79º09.999'", 5, false, "N 79º59.999'"},
        {true, "N 79º59.999'", 3, true, "N 70º59.999'"},    // other digits: 0..9
        {true, "N 79º59.999'", 0, true, "S 79º59.999'"},    // hemisphere toggles
        {false, "W 081º30.000'", 2, true, "W 181º30.000'"}, // first digit: 0..1
        {false, "W 181º30.000'", 2, true, "W 081º30.000'"},
        {false, "W 081º30.000'", 2, false, "W 181º30.000'"},
        {false, "W 081º30.000'", 6, true, "W 081º40.000'"},
        {false, "W 081º50.000'", 6, true, "W 081º00.000'"},
        {false, "W 081º30.000'", 0, true, "E 081º30.000'"},
    };
    const auto mark = [](const char* s) {
        std::string out;
        for (const char* p = s; *p; ++p) {
            if (static_cast<unsigned char>(p[0]) == 0xC2 &&
                static_cast<unsigned char>(p[1]) == 0xBA) {
                out += static_cast<char>(0xBA);
                ++p;
            } else {
                out += *p;
            }
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.pos));
        char* field = c.latitude ? s_WptEdit.sLat : s_WptEdit.sLon;
        std::snprintf(field, 16, "%s", mark(c.text).c_str());
        s_WptEdit.nPosition = c.pos;
        s_WptEdit.bLatDirty = s_WptEdit.bLonDirty = FALSE;
        if (c.latitude)
            c.up ? T_NAV_bEWLatUp() : T_NAV_bEWLatDown();
        else
            c.up ? T_NAV_bEWLonUp() : T_NAV_bEWLonDown();
        EXPECT_EQ(std::string(field), mark(c.after));
        EXPECT_TRUE(c.latitude ? s_WptEdit.bLatDirty : s_WptEdit.bLonDirty);
    }
}

TEST_F(EditDialogs, TheCursorVisitsOnlyDigitsAndLeavesAtEitherEnd) {
    edit_waypoint();
    std::snprintf(s_WptEdit.sLat, 16, "N 45%c30.000'", 0xBA);
    s_WptEdit.eState = WPT_EDIT_LAT_VALUE;
    s_WptEdit.nPosition = 0;
    std::vector<S32> visited;
    while (s_WptEdit.eState == WPT_EDIT_LAT_VALUE) {
        T_NAV_bEWLatRight();
        visited.push_back(s_WptEdit.nPosition);
    }
    EXPECT_EQ(visited, (std::vector<S32>{2, 3, 5, 6, 8, 9, 10, 0}));
    EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LON);
    s_WptEdit.eState = WPT_EDIT_LAT_VALUE;
    s_WptEdit.nPosition = 5;
    T_NAV_bEWLatLeft();
    EXPECT_EQ(s_WptEdit.nPosition, 3);
    s_WptEdit.nPosition = 2;
    T_NAV_bEWLatLeft();
    EXPECT_EQ(s_WptEdit.nPosition, 0) << "to the hemisphere letter";
    T_NAV_bEWLatLeft();
    EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LAT);
}

TEST_F(EditDialogs, IconsStepRoundPastTheManOverboardIcon) {
    edit_waypoint();
    struct Case {
        U8 from;
        bool up;
        U8 to;
    };
    for (const Case c : {Case{29, false, 31}, Case{31, true, 29}, Case{71, false, 0},
                         Case{0, true, 71}, Case{5, true, 4}}) {
        s_WptEdit.Waypoint.u8Icon = c.from;
        c.up ? T_NAV_bEWIconUp() : T_NAV_bEWIconDown();
        EXPECT_EQ(s_WptEdit.Waypoint.u8Icon, c.to) << int(c.from) << (c.up ? " up" : " down");
    }
}

TEST_F(EditDialogs, TheNameCursorGrowsAndTrimsTheName) {
    edit_waypoint(WP_KIND_WAYPOINT, "AB");
    s_WptEdit.eState = WPT_EDIT_NAME_VALUE;
    s_WptEdit.nPosition = 1;
    T_NAV_bEWNameRight();
    EXPECT_EQ(s_WptEdit.nPosition, 2);
    EXPECT_STREQ(s_WptEdit.Waypoint.sName, "AB ");
    T_NAV_bEWNameLeft();
    EXPECT_STREQ(s_WptEdit.Waypoint.sName, "AB");
    EXPECT_EQ(s_WptEdit.nPosition, 1);
    // Up steps forward through the alphabet: Z is followed by a.
    s_WptEdit.Waypoint.sName[1] = 'Z';
    T_NAV_bEWNameUp();
    EXPECT_EQ(s_WptEdit.Waypoint.sName[1], 'a');
    T_NAV_bEWNameDown();
    EXPECT_EQ(s_WptEdit.Waypoint.sName[1], 'Z');
    // Right on the eleventh character ends the name, cutting the blanks.
    std::memcpy(s_WptEdit.Waypoint.sName, "ABCDE      ", 11);
    s_WptEdit.nPosition = 10;
    T_NAV_bEWNameRight();
    EXPECT_STREQ(s_WptEdit.Waypoint.sName, "ABCDE");
    EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LAT);
    // A man-overboard waypoint has no position or icon to offer.
    edit_waypoint(WP_KIND_MOB, "MOB");
    s_WptEdit.eState = WPT_EDIT_NAME_VALUE;
    std::memcpy(s_WptEdit.Waypoint.sName, "MOB        ", 11);
    s_WptEdit.nPosition = 10;
    T_NAV_bEWNameRight();
    EXPECT_STREQ(s_WptEdit.Waypoint.sName, "MOB");
    EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_SAVE);
}

TEST_F(EditDialogs, TrackSteppersStopAtTheirEnds) {
    T_NAV_EDIT_vTrackDefaultsSetup();
    struct Case {
        void (*step)(void);
        U32 style, colour;
        BOOLEAN visible;
        Click click;
        U32 styleAfter, colourAfter;
        BOOLEAN visibleAfter;
    };
    const Case cases[] = {
        {T_NAV_vETStyleUp, 0, 3, TRUE, Click::bad, 0, 3, TRUE},
        {T_NAV_vETStyleDown, 4, 3, TRUE, Click::bad, 4, 3, TRUE},
        {T_NAV_vETStyleDown, 3, 3, TRUE, Click::good, 4, 3, TRUE},
        {T_NAV_vETColorUp, 2, 0, TRUE, Click::bad, 2, 0, TRUE},
        {T_NAV_vETColorDown, 2, 15, TRUE, Click::bad, 2, 15, TRUE},
        {T_NAV_vETColorDown, 2, 14, TRUE, Click::good, 2, 15, TRUE},
        {T_NAV_vETVisibilityUp, 2, 0, FALSE, Click::bad, 2, 0, FALSE},
        {T_NAV_vETVisibilityUp, 2, 0, TRUE, Click::good, 2, 0, FALSE},
        {T_NAV_vETVisibilityDown, 2, 0, TRUE, Click::bad, 2, 0, TRUE},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        s_TrkEdit.u32Style = c.style;
        s_TrkEdit.u32ActualColor = c.colour;
        s_TrkEdit.bVisible = c.visible;
        s_TrkEdit.bDirty = FALSE;
        L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
        L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
        c.step();
        const Click got = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_GOOD) == -lsSEMA_DONE ? Click::good
                          : L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD) == -lsSEMA_DONE
                              ? Click::bad
                              : Click::none;
        EXPECT_EQ(got, c.click) << click_name(got);
        EXPECT_EQ(s_TrkEdit.u32Style, c.styleAfter);
        EXPECT_EQ(s_TrkEdit.u32ActualColor, c.colourAfter);
        EXPECT_EQ(s_TrkEdit.bVisible, c.visibleAfter);
        EXPECT_EQ(s_TrkEdit.bDirty != FALSE, c.click == Click::good);
    }
}

TEST(EditDialogStrings, CaseIsFoldedOnlyForTheLatinCapitals) {
    EXPECT_EQ(T_NAV_EDIT_nStrcmpIgnoreCase("abc", "ABC"), 0);
    EXPECT_EQ(T_NAV_EDIT_nStrcmpIgnoreCase("abc", "abd"), -1);
    EXPECT_EQ(T_NAV_EDIT_nStrcmpIgnoreCase("abcd", "abc"), 1);
    EXPECT_EQ(T_NAV_EDIT_nStrcmpIgnoreCase("\xC9t", "\xE9t"), -1) << "no folding above Z";
}

// --- Track dialogs: the three tables ---------------------------------------------------

struct TrackCell {
    TRK_EDIT_STATE from;
    int dir;
    TRK_EDIT_STATE to;
    Click click;
};

constexpr TRK_EDIT_STATE TNAME = TRK_EDIT_NAME, VIS = TRK_EDIT_VISIBILITY,
                         VISV = TRK_EDIT_VISIBILITY_VALUE, STY = TRK_EDIT_STYLE,
                         STYV = TRK_EDIT_STYLE_VALUE, COL = TRK_EDIT_COLOR,
                         COLV = TRK_EDIT_COLOR_VALUE, TSAVE = TRK_EDIT_SAVE;
constexpr Click G = Click::good, B = Click::bad;

void check_track_table(const std::vector<TrackCell>& cells, U32 style, BOOLEAN visible) {
    for (const TrackCell& c : cells) {
        SCOPED_TRACE(::testing::Message() << "state " << c.from << " " << kDirNames[c.dir]
                                          << " style " << style << " visible " << int(visible));
        s_TrkEdit.eState = c.from;
        s_TrkEdit.u32Style = style;
        s_TrkEdit.bVisible = visible;
        MSG_KEY_CHANGE m{};
        m.key = KEY_MASK_CURSOR;
        m.cursor = kDirs[c.dir];
        m.count = 1;
        L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
        L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
        EXPECT_TRUE(T_NAV_EDIT_bHandleKeys(&m));
        const Click got = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_GOOD) == -lsSEMA_DONE ? Click::good
                          : L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD) == -lsSEMA_DONE
                              ? Click::bad
                              : Click::none;
        EXPECT_EQ(s_TrkEdit.eState, c.to);
        EXPECT_EQ(got, c.click) << click_name(got);
    }
}

TEST_F(EditDialogs, EditTrackMovesAsItsTableSays) {
    TRACK t{};
    const U16 index = T_NAV_nAddTrack(&t, 1000, "T1", FALSE);
    ASSERT_NE(index, NAV_NO_ID);
    T_NAV_EDIT_vEditTrackSetup(index, nullptr, nullptr, &lang::Wpm_Name);
    const std::vector<TrackCell> common = {{TNAME, 0, TNAME, G}, {TNAME, 1, TRK_EDIT_NAME_VALUE, G},
                                           {TNAME, 2, VIS, G},   {TNAME, 3, TNAME, G},
                                           {VIS, 0, TNAME, G},   {VIS, 1, VISV, G},
                                           {VIS, 2, STY, G},     {VIS, 3, TNAME, G},
                                           {VISV, 1, STY, G},    {VISV, 3, VIS, G},
                                           {STY, 0, VIS, G},     {STY, 1, STYV, G},
                                           {STY, 3, VIS, G},     {STYV, 3, STY, G},
                                           {COL, 0, STY, G},     {COL, 1, COLV, G},
                                           {COL, 2, TSAVE, G},   {COL, 3, STY, G},
                                           {COLV, 1, TSAVE, G},  {COLV, 3, COL, G},
                                           {TSAVE, 2, TSAVE, G}};
    check_track_table(common, 2, TRUE);
    // A line style offers the colour; breadcrumbs and colour by depth do not.
    check_track_table({{STY, 2, COL, G}, {STYV, 1, COL, G}, {TSAVE, 0, COL, G}, {TSAVE, 3, COL, G}},
                      3, TRUE);
    for (U32 style : {0u, 4u})
        check_track_table(
            {{STY, 2, TSAVE, G}, {STYV, 1, TSAVE, G}, {TSAVE, 0, STY, G}, {TSAVE, 3, STY, G}},
            style, TRUE);
}

TEST_F(EditDialogs, CurrentTrackAppearanceSkipsStyleAndColourWhileHidden) {
    T_NAV_EDIT_vCurrentTrackAppearanceSetup();
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_CURRENT_TRACK_APPEARANCE);
    EXPECT_EQ(s_TrkEdit.eState, VIS);
    check_track_table({{VIS, 0, VIS, B},
                       {VIS, 1, VISV, G},
                       {VIS, 2, STY, G},
                       {VIS, 3, VIS, B},
                       {VISV, 1, STY, G},
                       {VISV, 3, VIS, G},
                       {STY, 0, VIS, G},
                       {STY, 1, STYV, G},
                       {STY, 2, COL, G},
                       {COL, 2, TSAVE, G},
                       {COLV, 1, TSAVE, G},
                       {TSAVE, 0, COL, G},
                       {TSAVE, 2, TSAVE, B}},
                      1, TRUE);
    check_track_table(
        {{VIS, 2, TSAVE, G}, {VISV, 1, TSAVE, G}, {TSAVE, 0, VIS, G}, {TSAVE, 3, VIS, G}}, 1,
        FALSE);
    check_track_table({{STY, 2, TSAVE, G}, {TSAVE, 0, STY, G}}, 4, TRUE);
}

TEST_F(EditDialogs, CurrentTrackAppearanceSavesItsThreeSettings) {
    H_DATABASE_bUpdateEverythingBoolean(FCID("SCTV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SNCP"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SNCC"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    T_NAV_EDIT_vCurrentTrackAppearanceSetup();
    EXPECT_EQ(s_TrkEdit.u32Style, 2u);
    EXPECT_EQ(s_TrkEdit.u32ActualColor, 5u);
    s_TrkEdit.eState = STYV;
    EXPECT_EQ(cursor(CURSOR_SOUTH), Click::good);
    s_TrkEdit.eState = COLV;
    EXPECT_EQ(cursor(CURSOR_SOUTH), Click::good);
    s_TrkEdit.eState = VISV;
    EXPECT_EQ(cursor(CURSOR_NORTH), Click::good);
    s_TrkEdit.eState = TSAVE;
    EXPECT_EQ(cursor(CURSOR_EAST), Click::good);
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
    EXPECT_EQ(db_valid_u32(FCID("SNCP"), 0), 3u);
    EXPECT_EQ(db_valid_u32(FCID("SNCC"), 0), 6u);
    BOOLEAN visible = TRUE;
    EXPECT_TRUE(db_read_valid_bool(FCID("SCTV"), &visible));
    EXPECT_FALSE(visible);
}

TEST_F(EditDialogs, TrackDefaultsStepIntoARandomColourAndSaveTheirFourSettings) {
    H_DATABASE_bUpdateEverythingU32(FCID("SNRC"), 15, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SNDC"), 15, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SNDV"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    T_NAV_EDIT_vTrackDefaultsSetup();
    check_track_table({{VIS, 0, VIS, G}, {VIS, 3, VIS, G}, {VIS, 2, STY, G}, {TSAVE, 2, TSAVE, G}},
                      2, FALSE);
    s_TrkEdit.eState = COLV;
    EXPECT_EQ(cursor(CURSOR_SOUTH), Click::good);
    EXPECT_TRUE(s_TrkEdit.bUseRandomColor);
    EXPECT_EQ(s_TrkEdit.u32ColorSetting, 16u);
    EXPECT_LT(s_TrkEdit.u32ActualColor, 15u);
    EXPECT_EQ(cursor(CURSOR_SOUTH), Click::bad) << "nothing after the random colour";
    EXPECT_EQ(cursor(CURSOR_NORTH), Click::good);
    EXPECT_EQ(s_TrkEdit.u32ColorSetting, 15u);
    EXPECT_FALSE(s_TrkEdit.bUseRandomColor);
    EXPECT_EQ(cursor(CURSOR_SOUTH), Click::good);
    s_TrkEdit.eState = VISV;
    EXPECT_EQ(cursor(CURSOR_SOUTH), Click::good);
    EXPECT_EQ(cursor(CURSOR_SOUTH), Click::bad) << "already visible";
    s_TrkEdit.eState = TSAVE;
    EXPECT_EQ(cursor(CURSOR_EAST), Click::good);
    EXPECT_EQ(db_valid_u32(FCID("SNRC"), 0), 16u);
    EXPECT_LT(db_valid_u32(FCID("SNDC"), 99), 15u);
    EXPECT_EQ(db_valid_u32(FCID("SNDV"), 0), 0xFFFFFFFFu);
}

// --- AIS limits ------------------------------------------------------------------------

TEST(AisLimitTexts, AreZeroFilledAndClampedToWhatTheFieldsHold) {
    struct Case {
        float cpa;
        U32 tcpa;
        const char *sCpa, *sTcpa;
    };
    const Case cases[] = {
        {0.5f, 65, "00.50NM", "01:05"},     {12.25f, 75, "12.25NM", "01:15"},
        {100.0f, 6039, "99.99NM", "99:59"}, {1e9f, 0xFFFFFFFFu, "99.99NM", "99:59"},
        {-3.0f, 0, "00.00NM", "00:00"},
    };
    for (const Case& c : cases) {
        char cpa[8], tcpa[6];
        navedit_format_limits(c.cpa, c.tcpa, cpa, tcpa);
        EXPECT_STREQ(cpa, c.sCpa) << c.cpa;
        EXPECT_STREQ(tcpa, c.sTcpa) << c.tcpa;
    }
}

TEST_F(EditDialogs, AisLimitsAreEditedDigitByDigitAndSaved) {
    H_DATABASE_bUpdateEverythingFloat(FCID("SCPA"), 0.5f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("STCP"), 75, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    T_NAV_EDIT_vAisLimitsSetUp();
    EXPECT_STREQ(s_AisEdit.sCPA, "00.50NM");
    EXPECT_STREQ(s_AisEdit.sTCPA, "01:15");
    struct Cell {
        AIS_EDIT_STATE from;
        int dir;
        AIS_EDIT_STATE to;
        Click click;
    };
    const Cell cells[] = {
        {AIS_EDIT_CPA, 0, AIS_EDIT_CPA, G},   {AIS_EDIT_CPA, 1, AIS_EDIT_CPA_VALUE, G},
        {AIS_EDIT_CPA, 2, AIS_EDIT_TCPA, G},  {AIS_EDIT_CPA, 3, AIS_EDIT_CPA, G},
        {AIS_EDIT_TCPA, 0, AIS_EDIT_CPA, G},  {AIS_EDIT_TCPA, 1, AIS_EDIT_TCPA_VALUE, G},
        {AIS_EDIT_TCPA, 2, AIS_EDIT_SAVE, G}, {AIS_EDIT_TCPA, 3, AIS_EDIT_CPA, G},
        {AIS_EDIT_SAVE, 0, AIS_EDIT_TCPA, G}, {AIS_EDIT_SAVE, 2, AIS_EDIT_SAVE, B},
        {AIS_EDIT_SAVE, 3, AIS_EDIT_TCPA, G},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(::testing::Message() << "state " << c.from << " " << kDirNames[c.dir]);
        s_AisEdit.eState = c.from;
        EXPECT_EQ(cursor(kDirs[c.dir]), c.click);
        EXPECT_EQ(s_AisEdit.eState, c.to);
    }
    // Raise the first CPA digit, lower the last TCPA digit twice.
    s_AisEdit.eState = AIS_EDIT_CPA;
    EXPECT_EQ(cursor(CURSOR_EAST), G);
    EXPECT_EQ(cursor(CURSOR_NORTH), G);
    EXPECT_STREQ(s_AisEdit.sCPA, "10.50NM");
    s_AisEdit.eState = AIS_EDIT_TCPA_VALUE;
    s_AisEdit.nPosition = 0;
    for (int i = 0; i < 3; ++i)
        cursor(CURSOR_EAST);
    EXPECT_EQ(s_AisEdit.nPosition, 4);
    cursor(CURSOR_SOUTH);
    cursor(CURSOR_SOUTH);
    EXPECT_STREQ(s_AisEdit.sTCPA, "01:13");
    EXPECT_EQ(cursor(CURSOR_EAST), G);
    EXPECT_EQ(s_AisEdit.eState, AIS_EDIT_SAVE) << "right on the last digit moves to Save";
    T_NAV_vAisLimitsSave();
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
    EXPECT_FLOAT_EQ(db_stored_f32(FCID("SCPA"), 0), 10.5f);
    EXPECT_EQ(db_valid_u32(FCID("STCP"), 0), 73u);
}

// --- AIS target list -------------------------------------------------------------------

class TargetList : public EditDialogs {
  protected:
    void SetUp() override {
        EditDialogs::SetUp();
        T_NMEA_vAisInit();
        H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), TRUE, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
    }
    static void feed(const char* sentence) {
        char s[128];
        std::snprintf(s, sizeof s, "%s", sentence + 1);
        ASSERT_EQ(T_NMEA_u32AisHandleVDM(s, 0), AIS_OK) << sentence;
    }
    static void three_targets() {
        feed("!AIVDM,1,1,,A,139>Jh@00j0Bi;0MkuH3Q2lD0000,0*58\r\n");
        feed("!AIVDM,1,1,,A,139>JhP00j0C>N0MoWh3Q2lD0000,0*6D\r\n");
        feed("!AIVDM,1,1,,A,139>Jhh00j0Cci0MsB83Q2lD0000,0*76\r\n");
    }
    // Removes pool entry i as the time-out does, and reports it.
    static void drop(int i) {
        U32 (*const clock)(void) = ais_clock_seconds;
        ais_clock_seconds = [] { return 100000u; };
        {
            MutexHold pool(RES_AIS_DATA);
            ais_DeviceInfo* e = nullptr;
            ASSERT_TRUE(T_NMEA_bScanAisPoints(i, &e));
            e->ReceiveLastTime = 0;
            EXPECT_TRUE(T_NMEA_bAisCheckTimeout(e, static_cast<UINT>(i)));
        }
        ais_clock_seconds = clock;
        T_NMEA_vAisReportDroppedTargets(T_NAV_vDeleteTargetListIndex);
    }
};

TEST_F(TargetList, OpensOnlyWithTargetsShownAndInThePool) {
    EXPECT_FALSE(T_NAV_vAisTargetListSetup()) << "an empty pool";
    three_targets();
    H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    EXPECT_FALSE(T_NAV_vAisTargetListSetup()) << "targets not shown";
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
}

TEST_F(TargetList, KeysMoveTheHighlightAndSwallowTheRest) {
    three_targets();
    ASSERT_TRUE(T_NAV_vAisTargetListSetup());
    EXPECT_EQ(s_AisList.nMMSI, 211000001u);
    EXPECT_EQ(cursor(CURSOR_NORTH), B);
    EXPECT_EQ(cursor(CURSOR_SOUTH), G);
    EXPECT_EQ(cursor(CURSOR_SOUTH), G);
    EXPECT_EQ(s_AisList.nMMSI, 211000003u);
    EXPECT_EQ(cursor(CURSOR_SOUTH), B) << "down on the last target";
    EXPECT_EQ(s_AisList.nSelIndex, 2);
    EXPECT_EQ(cursor(CURSOR_WEST), B);
    BOOLEAN used = FALSE;
    EXPECT_EQ(press(KEY_MASK_MENU, CURSOR_UP, 0, &used), B);
    EXPECT_TRUE(used) << "the menu does not open over the list";
    EXPECT_EQ(press(KEY_MASK_EXIT), G);
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
}

TEST_F(TargetList, ADroppedHighlightMovesAsTheListSays) {
    three_targets();
    ASSERT_TRUE(T_NAV_vAisTargetListSetup());
    // The first target highlighted and dropped: no target is followed.
    drop(0);
    EXPECT_EQ(s_AisList.nMMSI, 0u);
    EXPECT_EQ(s_AisList.nSelIndex, 0);
    // The last of the two left highlighted and dropped: the new last one.
    T_NAV_EDIT_vResetState();
    ASSERT_TRUE(T_NAV_vAisTargetListSetup());
    cursor(CURSOR_SOUTH);
    ASSERT_EQ(s_AisList.nMMSI, 211000003u);
    drop(1);
    EXPECT_EQ(s_AisList.nMMSI, 211000002u);
    EXPECT_EQ(s_AisList.nSelIndex, 0);
    // A dropped target that is not the highlighted one changes nothing.
    feed("!AIVDM,1,1,,A,139>Jhh00j0Cci0MsB83Q2lD0000,0*76\r\n");
    drop(1);
    EXPECT_EQ(s_AisList.nMMSI, 211000002u);
}

TEST_F(TargetList, RightWithoutABoatPositionRefusesTheMoveAndThePoolStaysFree) {
    three_targets();
    ASSERT_TRUE(T_NAV_vAisTargetListSetup());
    EXPECT_EQ(cursor(CURSOR_EAST), B);
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_AIS_DATA), 0);
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_NAV_EDIT), 0);
    feed("!AIVDM,1,1,,A,139>Jhh00j0Cci0MsB83Q2lD0000,0*76\r\n");
}

// --- Route information against RhumbSolve ----------------------------------------------

TEST_F(EditDialogs, RouteLegsAgreeWithRhumbSolveAndTurnMagneticWithTheVariation) {
    KORVID_NEED(support::have_program("RhumbSolve"), "RhumbSolve (geographiclib-tools)");
    const double pts[][2] = {{45.0, -81.0}, {45.5, -80.2}, {44.8, -79.9}};
    std::vector<U16> ids;
    for (const auto& p : pts) {
        POSITION deg{p[0], p[1]};
        POINT mm{};
        nv_DegrToMeter(&deg, &mm);
        ids.push_back(waypoint("W", root, 1, 0, mm));
    }
    const U16 id = route("R", ids, root);
    const U16 index = static_cast<U16>(id - NAV_ID_ROUTE_BASE);
    H_DATABASE_bUpdateEverythingFloat(FCID("IMGV"), 10.0f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    for (bool magnetic : {false, true}) {
        SCOPED_TRACE(magnetic ? "magnetic" : "true");
        H_DATABASE_bUpdateValueU32(FCID("SUHD"), magnetic ? U_DEG_MAGNETIC : U_DEG_TRUE, P_NORMAL);
        T_NAV_EDIT_vRouteInfoSetup(index, &lang::Wpm_Name);
        for (int i = 0; i < 2; ++i) {
            // The positions as the store keeps them (rounded map metres).
            POSITION a{}, b{};
            nv_MeterToDegr(&T_NAV_pGetWaypoint(ids[i])->pt, &a);
            nv_MeterToDegr(&T_NAV_pGetWaypoint(ids[i + 1])->pt, &b);
            std::ostringstream in;
            in.precision(12);
            in << a.lat << ' ' << a.lon << ' ' << b.lat << ' ' << b.lon;
            const auto out =
                support::command_output("echo '" + in.str() + "' | RhumbSolve -i -p 9");
            ASSERT_TRUE(out.has_value());
            double azi = 0, s12 = 0;
            ASSERT_EQ(std::sscanf(out->c_str(), "%lf %lf", &azi, &s12), 2);
            const double expected = std::fmod(azi + 360.0 - (magnetic ? 10.0 : 0.0), 360.0);
            ASSERT_TRUE(s_RteInfo.bLeg[i]);
            EXPECT_NEAR(s_RteInfo.fBRG[i], expected, 0.05) << "leg " << i;
            // One nautical mile per minute of latitude on the unit's sphere
            // against the ellipsoid: half a percent either way.
            const double nm = dConvertFromInternal(s_RteInfo.fDTG[i], D_DISTANCE, U_NAUT_MILES);
            EXPECT_NEAR(nm * 1852.0, s12, s12 * 0.006) << "leg " << i;
        }
        EXPECT_FALSE(s_RteInfo.bLeg[2]) << "the last point has no leg";
    }
}

// --- Share lists -----------------------------------------------------------------------

TEST(ShareQuestion, IsComposedWithinItsRoomWhateverTheCounts) {
    navedit_compose_too_many(2147483647, -2147483647 - 1);
    EXPECT_LT(std::strlen(s_pTooManyMsg), sizeof s_pTooManyMsg);
    EXPECT_NE(std::string(s_pTooManyMsg).find("2147483647  waypoint(s) and -2147483648  route(s)"),
              std::string::npos)
        << s_pTooManyMsg;
    // Each count is followed by a blank of the format and the blank the
    // text has after its mark.
    navedit_compose_too_many(3, 1);
    EXPECT_STREQ(s_pTooManyMsg, "Too much data is selected for transfer to the Peerweave.  You are "
                                "3  waypoint(s) and 1  route(s) over the limit.  Discard changes "
                                "and exit?");
}

TEST_F(EditDialogs, LockAllKeepsWaypointsOfSharedRoutesShared) {
    const U16 a = waypoint("A", root), b = waypoint("B", root), c = waypoint("C", root);
    route("R", {a, b}, root);
    (void)c;
    ASSERT_TRUE(T_NAV_EDIT_bShareWaypointSetup());
    EXPECT_EQ(s_WptShare.sharedCount, 3u);
    s_WptShare.nPosition = -2;
    EXPECT_EQ(cursor(CURSOR_EAST), G);
    EXPECT_EQ(s_WptShare.sharedCount, 2u) << "A and B are in a shared route";
    s_WptShare.nPosition = 0;
    EXPECT_EQ(cursor(CURSOR_EAST), B) << "a waypoint of a shared route cannot be locked";
    s_WptShare.nPosition = -1;
    s_WptShare.eSortBy = NAV_WPT_SORT_BY_TIME;
    EXPECT_EQ(cursor(CURSOR_EAST), G);
    EXPECT_EQ(s_WptShare.eSortBy, NAV_WPT_SORT_BY_DISTANCE);
    EXPECT_EQ(cursor(CURSOR_EAST), B);
}

// --- Selection lists -------------------------------------------------------------------

std::vector<U32> s_picked;
void picked(U16 id) {
    s_picked.push_back(id);
}
const ST_POINT_TYPE_INDEX* s_pointPicked = nullptr;
void point_picked(const ST_POINT_TYPE_INDEX* p) {
    s_pointPicked = p;
    // Called before the list closes.
    s_picked.push_back(s_eNavEditState);
}
std::vector<std::pair<U32, BOOLEAN>> s_routePicked;
void route_picked(U32 index, BOOLEAN reverse) {
    s_routePicked.push_back({index, reverse});
}

class SelectLists : public EditDialogs {
  protected:
    void SetUp() override {
        EditDialogs::SetUp();
        s_picked.clear();
        s_pointPicked = nullptr;
        s_routePicked.clear();
    }
    static void store_order(U32 v) {
        H_DATABASE_bUpdateEverythingU32(FCID("SNWS"), v, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    }
    static U32 stored_order() {
        U32 v = 99;
        db_read_stored_u32(FCID("SNWS"), &v);
        return v;
    }
    static void autopilot(bool on) {
        H_DATABASE_bUpdateEverythingBoolean(FCID("IPNE"), on ? TRUE : FALSE, P_NORMAL, D_UNKNOWN,
                                            nullptr, DB_NO_TIMEOUT);
    }
    // One step of a list's keys: the click, and the order and row after it.
    struct Step {
        CURSOR_POSITION dir;
        Click click;
        S32 order;
        S32 position;
    };
    template <typename Record> static void walk(const Record& r, const std::vector<Step>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            SCOPED_TRACE(std::string("step ") + std::to_string(i) + " " +
                         kDirNames[s.dir == CURSOR_NORTH   ? 0
                                   : s.dir == CURSOR_EAST  ? 1
                                   : s.dir == CURSOR_SOUTH ? 2
                                                           : 3]);
            EXPECT_EQ(click_name(cursor(s.dir)), click_name(s.click));
            EXPECT_EQ(static_cast<S32>(r.eSortBy), s.order);
            EXPECT_EQ(r.nPosition, s.position);
        }
    }
};

// Name, time and distance on the order row (a stored order past them
// opens as "Waypoints" and steps to time either way); the order is kept in
// SNWS; an entry is picked on the right only, after the list closes.
TEST_F(SelectLists, TheWaypointListStepsItsThreeOrdersAndPicksOnTheRight) {
    const U16 b = waypoint("b", root, 30), a = waypoint("A", root, 10), c = waypoint("C", root, 20);
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(picked, nullptr, &lang::Wpm_Name, 1));
    ASSERT_EQ(s_eNavEditState, NAV_EDIT_SELECT_WAYPOINT);
    EXPECT_EQ(s_WptSel.nCount, 3u);
    EXPECT_EQ(s_WptSel.au16SortedIndexes[0], a);
    EXPECT_EQ(s_WptSel.au16SortedIndexes[2], b) << "byte order: capitals first";
    walk(s_WptSel, {
                       {CURSOR_NORTH, B, 0, -1}, // the waypoint list does not go round
                       {CURSOR_WEST, B, 0, -1},
                       {CURSOR_EAST, G, 1, -1},
                       {CURSOR_EAST, G, 2, -1},
                       {CURSOR_EAST, B, 2, -1},
                       {CURSOR_WEST, G, 1, -1},
                   });
    EXPECT_EQ(stored_order(), 1u);
    EXPECT_EQ(s_WptSel.au16SortedIndexes[0], b) << "newest first";
    EXPECT_EQ(s_WptSel.au16SortedIndexes[1], c);
    walk(s_WptSel, {
                       {CURSOR_SOUTH, G, 1, 0},
                       {CURSOR_WEST, B, 1, 0}, // nothing is picked on the left
                       {CURSOR_SOUTH, G, 1, 1},
                       {CURSOR_SOUTH, G, 1, 2},
                       {CURSOR_SOUTH, B, 1, 2},
                   });
    EXPECT_TRUE(s_picked.empty());
    EXPECT_EQ(cursor(CURSOR_EAST), Click::none) << "the caller clicks";
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
    EXPECT_EQ(s_picked, std::vector<U32>{a});

    store_order(5);
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(picked, nullptr, &lang::Wpm_Name, 1));
    EXPECT_EQ(s_WptSel.eSortBy, NAV_WPT_SORT_BY_WAYPOINTS);
    walk(s_WptSel, {{CURSOR_EAST, G, 1, -1}});
    store_order(3);
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(picked, nullptr, &lang::Wpm_Name, 1));
    walk(s_WptSel, {{CURSOR_WEST, G, 1, -1}});
    EXPECT_EQ(press(KEY_MASK_EXIT), G);
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
}

TEST_F(SelectLists, AnEmptyWaypointListOpensNothing) {
    EXPECT_FALSE(T_NAV_EDIT_bSelectWaypointSetup(picked, nullptr, &lang::Wpm_Name, 1));
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
}

// The point list's orders end at routes without the autopilot, where a
// stored order of recorded paths opens as routes; with it they go on to
// recorded paths. An empty list opens all the same, its order row alone.
TEST_F(SelectLists, ThePointListsOrdersEndAtRoutesOrWithTheAutopilotAtPaths) {
    autopilot(false);
    store_order(NAV_WPT_SORT_BY_LORPATHS);
    EXPECT_FALSE(T_NAV_EDIT_bSelectTWRPointSetup(point_picked, nullptr, &lang::Wpm_Name, 1, TRUE));
    ASSERT_EQ(s_eNavEditState, NAV_EDIT_SELECT_TWR_POINT);
    walk(s_TwrPointSel, {
                            {CURSOR_EAST, B, 5, -1},
                            {CURSOR_SOUTH, B, 5, -1},
                            {CURSOR_NORTH, B, 5, -1},
                            {CURSOR_WEST, G, 4, -1},
                        });
    EXPECT_EQ(stored_order(), 4u);
    EXPECT_EQ(press(KEY_MASK_EXIT), G);

    autopilot(true);
    store_order(NAV_WPT_SORT_BY_ROUTES);
    T_NAV_EDIT_bSelectTWRPointSetup(point_picked, nullptr, &lang::Wpm_Name, 1, TRUE);
    walk(s_TwrPointSel, {{CURSOR_EAST, G, 6, -1}, {CURSOR_EAST, B, 6, -1}});
    EXPECT_EQ(stored_order(), 6u);
    store_order(0);
    T_NAV_EDIT_bSelectTWRPointSetup(point_picked, nullptr, &lang::Wpm_Name, 1, TRUE);
    walk(s_TwrPointSel, {{CURSOR_WEST, B, 0, -1}});
    EXPECT_EQ(press(KEY_MASK_EXIT), G);
}

TEST_F(SelectLists, APointIsHandedToTheCallerBeforeTheListClosesAndStaysReadable) {
    autopilot(false);
    store_order(NAV_WPT_SORT_BY_NAME);
    const U16 a = waypoint("A", root), b = waypoint("B", root);
    route("R", {a, b}, root);
    ASSERT_TRUE(T_NAV_EDIT_bSelectTWRPointSetup(point_picked, nullptr, &lang::Wpm_Name, 1, TRUE));
    walk(s_TwrPointSel, {{CURSOR_SOUTH, G, 0, 0}});
    const ST_POINT_TYPE_INDEX first = s_TwrPointSel.atSortedList[0];
    EXPECT_EQ(cursor(CURSOR_EAST), Click::none);
    EXPECT_EQ(s_picked, std::vector<U32>{NAV_EDIT_SELECT_TWR_POINT});
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
    ASSERT_NE(s_pointPicked, nullptr);
    EXPECT_EQ(std::memcmp(s_pointPicked, &first, sizeof first), 0);
}

// The route list asks for the direction on its first row when told to:
// right reverses, left goes forward again, each once; the pick hands the
// route and the direction over.
TEST_F(SelectLists, TheRouteListsDirectionRowAndItsPick) {
    const U16 a = waypoint("A", root), b = waypoint("B", root);
    route("R1", {a, b}, root);
    const U16 second = route("R2", {b, a}, root);
    ASSERT_TRUE(T_NAV_EDIT_bSelectRouteSetup(TRUE, route_picked, nullptr, &lang::Wpm_Name));
    ASSERT_EQ(s_RteSel.nPosition, -1);
    const struct {
        CURSOR_POSITION dir;
        Click click;
        BOOLEAN reverse;
        S32 position;
    } steps[] = {
        {CURSOR_NORTH, B, FALSE, -1}, {CURSOR_WEST, B, FALSE, -1}, {CURSOR_EAST, G, TRUE, -1},
        {CURSOR_EAST, B, TRUE, -1},   {CURSOR_SOUTH, G, TRUE, 0},  {CURSOR_SOUTH, G, TRUE, 1},
        {CURSOR_SOUTH, B, TRUE, 1},   {CURSOR_WEST, B, TRUE, 1},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(click_name(cursor(s.dir)), click_name(s.click));
        EXPECT_EQ(s_RteSel.bReverse, s.reverse);
        EXPECT_EQ(s_RteSel.nPosition, s.position);
    }
    EXPECT_EQ(cursor(CURSOR_EAST), Click::none);
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
    ASSERT_EQ(s_routePicked.size(), 1u);
    EXPECT_EQ(s_routePicked[0].first, static_cast<U32>(second - NAV_ID_ROUTE_BASE));
    EXPECT_EQ(s_routePicked[0].second, TRUE);

    // Without the question the list starts on its first route.
    ASSERT_TRUE(T_NAV_EDIT_bSelectRouteSetup(FALSE, route_picked, nullptr, &lang::Wpm_Name));
    EXPECT_EQ(s_RteSel.nPosition, 0);
    EXPECT_EQ(cursor(CURSOR_NORTH), B);
    EXPECT_EQ(press(KEY_MASK_EXIT), G);
    EXPECT_EQ(s_eNavEditState, NAV_EDIT_NONE);
}

} // namespace test_edit_dialogs

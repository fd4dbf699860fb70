// The instrument views: value texts by type, font fitting, dial geometry,
// level bars and the readout slots' defaults.
#include "n2k_fixture.h"

#include "graphics/graphics.h"
#include "n2k/C400NMEA2KEngineView.h"
#include "n2k/CDigitalGauge.h"
#include "n2k/CDigitalWnd.h"
#include "n2k/CReadout.h"
#include "n2k/gui.h"
#include "n2k/n2k_views.h"
#include "lang/n2k.h"
#include "lang/readouts.h"
#include "support/golden.h"
#include "support/paths.h"
#include "core/runtime/l_mbox.h"
#include "ui/client/u_menu.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class ViewsTest : public N2kTest {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(G_TRUETYPE_bInit()); }
};

// Times and dates are unsigned counts of seconds, the rest floats.
std::string text_of(double value, DATA_TYPE type, DATA_ID item) {
    DB_DATA_TYPE d{};
    if (type == D_TIME || type == D_DATETIME || type == D_LONG_TIME)
        d.u32Val = static_cast<U32>(value);
    else
        d.fVal = static_cast<float>(value);
    N2kValueText t;
    CDigitalWnd::FormatValue(&d, type, item, &t);
    if (t.kind == N2kValueKind::None) return "(none)";
    return t.szValue;
}

void set_u32(const char (&key)[5], U32 v) {
    H_DATABASE_bUpdateValueU32(FCID(key), v, P_NORMAL);
}

::testing::AssertionResult screen_is(const std::string& golden, const BITMAP* b) {
    const U16* p = reinterpret_cast<const U16*>(b->pBuffer);
    return support::matches_golden(KORVID_N2K_GOLDENS, KORVID_N2K_ACTUAL, golden,
                                   std::vector<U16>(p, p + 800 * 480), 800, 480);
}

} // namespace

TEST_F(ViewsTest, ValuesAreFormattedByTypeAndSettings) {
    struct Case {
        const char* what;
        U32 sitf, sidf, supn;
        S32 sltz;
        BOOLEAN sdst;
        double value;
        DATA_TYPE type;
        DATA_ID item;
        const char* text;
    };
    // 23:30 UTC is 84600 s; 2024-01-01 is 1704067200 s, 2024-02-29 is
    // 1709164800 s (a leap year), 2024-03-01 is 1709251200 s.
    const Case cases[] = {
        {"24-hour local time, zone -300 and summer time", 4, 0, 0, -300, TRUE, 84600, D_TIME,
         DI_CURRENT_LOCAL_TIME, "19:30"},
        {"12-hour local time", 3, 0, 0, -300, TRUE, 84600, D_TIME, DI_CURRENT_LOCAL_TIME, "7:30"},
        {"UTC ignores the zone", 4, 0, 0, -300, TRUE, 84600, D_TIME, DI_UTC_TIME, "23:30"},
        {"12:30 stays 12:30", 3, 0, 0, 0, FALSE, 45000, D_TIME, DI_UTC_TIME, "12:30"},
        {"13:05 is 1:05", 3, 0, 0, 0, FALSE, 47100, D_TIME, DI_UTC_TIME, "1:05"},
        {"00:10 is 0:10", 3, 0, 0, 0, FALSE, 600, D_TIME, DI_UTC_TIME, "0:10"},
        {"13:05 in 24 hours", 4, 0, 0, 0, FALSE, 47100, D_TIME, DI_UTC_TIME, "13:05"},
        {"no time format", 9, 0, 0, 0, FALSE, 47100, D_TIME, DI_UTC_TIME, "0:00"},
        {"engine hours as h:mm", 4, 0, 0, -300, TRUE, 45296, D_TIME, DI_ENGINE_HOURS, "12:34"},
        {"1 January, month first", 4, 0, 0, 0, FALSE, 1704067200, D_DATETIME, DI_CURRENT_LOCAL_DATE,
         "01/01/24"},
        {"29 February, day first", 4, 1, 0, 0, FALSE, 1709164800, D_DATETIME, DI_CURRENT_LOCAL_DATE,
         "29/02/24"},
        // The last field is blank-padded, whichever it is.
        {"1 March, year first", 4, 2, 0, 0, FALSE, 1709251200, D_DATETIME, DI_CURRENT_LOCAL_DATE,
         "24/03/ 1"},
        {"the zone moves the date back", 4, 0, 0, -300, FALSE, 1704067200, D_DATETIME,
         DI_CURRENT_LOCAL_DATE, "12/31/23"},
        {"a date format nobody knows", 4, 7, 0, 0, FALSE, 1704067200, D_DATETIME,
         DI_CURRENT_LOCAL_DATE, "---"},
        {"engine speed as a whole number", 4, 0, 0, 0, FALSE, 3500.9, D_FLOAT, DI_ENGINE0_RPM,
         "3500"},
        {"pressure in PSI with two decimals", 4, 0, U_PSI, 0, FALSE, 29.914, D_PRESSURE,
         DI_BAROMETRIC_PRESSURE, "29.91"},
        {"pressure in kPa whole", 4, 0, U_KPA, 0, FALSE, 1013.7, D_PRESSURE, DI_BAROMETRIC_PRESSURE,
         "1013"},
        {"anything else with one decimal", 4, 0, 0, 0, FALSE, 12.345, D_DEPTH, DI_DEPTH, "12.3"},
        {"a not-a-number speed", 4, 0, 0, 0, FALSE, __builtin_nanf(""), D_FLOAT, DI_ENGINE0_RPM,
         "0"},
        {"a position item other than the first draws nothing", 4, 0, 0, 0, FALSE, 1, D_POSITION_LAT,
         DI_DEPTH, "(none)"},
        {"no network position", 4, 0, 0, 0, FALSE, 1, D_POINTER, DI_POSITION_1, "---"},
        {"a waypoint index with no store", 4, 0, 0, 0, FALSE, 3, D_FLOAT,
         DI_NEXT_WAYPOINT_DISPLAY_OF_WPT_NAME, "---"},
        {"a negative waypoint index", 4, 0, 0, 0, FALSE, -5, D_FLOAT,
         DI_NEXT_WAYPOINT_DISPLAY_OF_WPT_NAME, "---"},
    };
    for (const Case& c : cases) {
        set_u32("SITF", c.sitf);
        set_u32("SIDF", c.sidf);
        set_u32("SUPN", c.supn);
        H_DATABASE_bUpdateValueS32(FCID("SLTZ"), c.sltz, P_NORMAL);
        H_DATABASE_bUpdateValueBoolean(FCID("SDST"), c.sdst, P_NORMAL);
        EXPECT_EQ(c.text, text_of(c.value, c.type, c.item)) << c.what;
    }
}

TEST_F(ViewsTest, WaypointNamesAreBoundedAndCheckedByIndex) {
    static constexpr N2kUiCalls kStore = {[](U32 index, char* out, U32 size) -> BOOLEAN {
        if (index != 7) return FALSE;
        // Twelve characters with no terminator behind them in the store.
        const char name[12] = {'L', 'O', 'N', 'G', 'N', 'A', 'M', 'E', 'A', 'B', 'C', 'D'};
        U32 n = 0;
        for (; n + 1 < size && n < sizeof name; ++n)
            out[n] = name[n];
        out[n] = '\0';
        return TRUE;
    }};
    const N2kUiCalls* before = &n2k_ui_calls();
    n2k_set_ui_calls(&kStore);
    EXPECT_EQ("LONGNAMEABCD", text_of(7, D_FLOAT, DI_NEXT_WAYPOINT_DISPLAY_OF_WPT_NAME));
    EXPECT_EQ("---", text_of(8, D_FLOAT, DI_NEXT_WAYPOINT_DISPLAY_OF_WPT_NAME));
    EXPECT_EQ("---", text_of(1e30f, D_FLOAT, DI_NEXT_WAYPOINT_DISPLAY_OF_WPT_NAME));
    n2k_set_ui_calls(before);
}

TEST_F(ViewsTest, FontsShrinkToFitAndStopAtTheFloor) {
    //                 title             unit                value
    tGAUGE_TEXT rows[] = {
        {20,
         3,
         25,
         LEFT_JUSTFIED,
         0,
         20,
         186,
         29,
         RIGHT_JUSTFIED,
         0,
         63,
         186,
         108,
         RIGHT_JUSTFIED,
         0,
         0,
         0,
         0,
         0,
         0},
        // No room at all: title x beyond the unit.
        {20,
         300,
         25,
         LEFT_JUSTFIED,
         0,
         20,
         200,
         29,
         RIGHT_JUSTFIED,
         0,
         63,
         310,
         108,
         RIGHT_JUSTFIED,
         0,
         0,
         0,
         0,
         0,
         0},
        // Title x 8: a 110-pixel box whatever the unit.
        {24,
         8,
         25,
         LEFT_JUSTFIED,
         0,
         24,
         700,
         29,
         RIGHT_JUSTFIED,
         0,
         64,
         700,
         108,
         RIGHT_JUSTFIED,
         0,
         0,
         0,
         0,
         0,
         0},
    };
    CDigitalWnd w;
    w.Initiaze(rows, 3, nullptr, 0);
    // Value fitting: kept while the length stays, refitted when it changes.
    const U32 small = w.CalcFontSize(0, "9.9");
    EXPECT_EQ(63u, small);
    const U32 wide = w.CalcFontSize(0, "12345.6");
    EXPECT_LT(wide, 63u);
    EXPECT_LE(G_TRUETYPE_u32GetWidthNumWidthFixed("12345.6", wide, 2), 183u);
    EXPECT_EQ(wide, w.CalcFontSize(0, "99999.9"));
    EXPECT_EQ(63u, w.CalcFontSize(0, "10.0"));
    // 110 pixels for title x 8.
    const U32 h8 = w.CalcFontSize(2, "123456");
    EXPECT_LE(G_TRUETYPE_u32GetWidthNumWidthFixed("123456", h8, 2), 110u);
    // A value that fits nowhere is drawn at the floor, never wrapping below.
    EXPECT_EQ(N2K_SMALLEST_FONT, w.CalcFontSize(0, std::string(200, '8').c_str()));
    // Title and unit shrink together; a box without room stops at the floor.
    U32 th = 0, uh = 0;
    w.CalcFontSize(0, "Speed Over Ground", "knots", &th, &uh);
    EXPECT_EQ(th, uh);
    EXPECT_LT(th, 20u);
    EXPECT_LE(G_TRUETYPE_u32GetWidth("Speed Over Ground", th, 2) +
                  G_TRUETYPE_u32GetWidth("knots", uh, 2),
              178u);
    w.CalcFontSize(1, std::string(300, 'W').c_str(), "x", &th, &uh);
    EXPECT_GE(th, N2K_SMALLEST_FONT);
    w.RecalcTUVFontSizeEnable();
    EXPECT_EQ(0u, rows[0].u32tfontreal);
    EXPECT_EQ(0u, rows[0].u32dfontreal);
}

TEST_F(ViewsTest, DialGeometry) {
    GAUGEPROPERTY circle{};
    circle.mark = {90, 360, 24, 3, 24, 0, -1};
    U32 majors = 0;
    for (U32 i = 0; i <= 24; ++i)
        majors += CDigitalGauge::bMajorStep(circle, i) ? 1 : 0;
    EXPECT_EQ(8u, majors) << "a full circle draws its last major step once";

    GAUGEPROPERTY arc{};
    arc.mark = {340, 220, 16, 4, 16, 0, -1};
    arc.range = {40, 40, -40, -40};
    std::string numbers;
    for (U32 i = 0; i <= 16; ++i)
        if (CDigitalGauge::bMajorStep(arc, i))
            numbers += std::to_string(CDigitalGauge::s32ScaleNumber(arc, i)) + " ";
    EXPECT_EQ("-40 -20 0 20 40 ", numbers);

    struct Fill {
        float value;
        float fraction;
    };
    for (const Fill& f : {Fill{-100, 0}, Fill{-40, 0}, Fill{0, 0.5f}, Fill{40, 1}, Fill{400, 1}})
        EXPECT_FLOAT_EQ(f.fraction, CDigitalGauge::fValueFraction(arc, f.value)) << f.value;
    GAUGEPROPERTY flat = arc;
    flat.range = {5, 5, 5, 5};
    EXPECT_EQ(0, CDigitalGauge::fValueFraction(flat, 9));

    // 3500 rpm on the two-engine tachometer (thousands, 0 to 7): the middle
    // of its 148-degree arc, straight up.
    const GAUGEPROPERTY& tach = sC400EngineViewLayout[6];
    const float f = CDigitalGauge::fValueFraction(tach, 3500 * 0.001f);
    EXPECT_FLOAT_EQ(0.5f, f);
    EXPECT_FLOAT_EQ(90.0f, tach.mark.fStartAngle + f * tach.mark.fTotalAngle);
}

TEST_F(ViewsTest, LevelBarsAndTheirLabels) {
    const GAUGEPROPERTYRANGE percent{100, 100, 0, 0}, pressure{400, 400, 0, 0};
    EXPECT_FLOAT_EQ(0.572f, n2k_bar_fraction(percent, 50));
    EXPECT_FLOAT_EQ(1.072f, n2k_bar_fraction(percent, 100));
    struct Case {
        DATA_ID item;
        GAUGEPROPERTYRANGE range;
        const char* labels;
    };
    const Case cases[] = {{DI_TANK_FUEL0_LEVEL, percent, "E 1/4 1/2 3/4 F "},
                          {DI_HUMIDITY_OUTSIDE, percent, "E 1/4 1/2 3/4 F "},
                          {DI_ENGINE0_OIL_PRESSURE, pressure, "0 100 200 300 400 "}};
    for (const Case& c : cases) {
        std::string s;
        for (U32 k = 0; k < 5; ++k) {
            char t[16];
            n2k_bar_label(c.item, c.range, k, t, sizeof t);
            s += std::string(t) + " ";
        }
        EXPECT_EQ(c.labels, s) << c.item;
    }
}

TEST_F(ViewsTest, AFirstRunStoresEverySlotsDefault) {
    GUI_bStart();
    GUI_bRunStart();
    auto item = [](U32 n) {
        U32 v = 0;
        H_DATABASE_bFetchU32(MAKE_FOURCHARID('S', 'R', '0' + n / 10, '0' + n % 10), &v, nullptr,
                             nullptr);
        return v;
    };
    EXPECT_EQ(static_cast<U32>(DI_ENGINE0_TEMPERATURE), item(44));
    EXPECT_EQ(static_cast<U32>(DI_ENGINE0_TEMPERATURE), item(46));
    EXPECT_EQ(static_cast<U32>(DI_DEPTH), item(52));
    EXPECT_EQ(static_cast<U32>(DI_CURRENT_LOCAL_TIME), item(68));
    EXPECT_EQ(static_cast<U32>(DI_HEADING_TRUE), item(20));
    EXPECT_EQ(static_cast<U32>(DI_SPEED_THROUGH_WATER), item(32));
    // The tachometers are bound whatever the keys hold; the gauge view's
    // slots follow their keys.
    CView* engines = n2k_view(NMEA2K_ENGINE_VIEW);
    ASSERT_NE(nullptr, engines);
    EXPECT_EQ(DI_ENGINE0_RPM, engines->m_DataId[6]);
    EXPECT_EQ(DI_ENGINE1_RPM, engines->m_DataId[7]);
    CView* gauges = n2k_view(NMEA2K_GAGUE_VIEW);
    ASSERT_NE(nullptr, gauges);
    EXPECT_EQ(DI_HEADING_TRUE, gauges->m_DataId[9]);
    // A chosen item rebinds its slot when its key changes.
    H_DATABASE_bUpdateValueU32(FCID("SR20"), DI_DEPTH, P_NORMAL);
    MESSAGE_NEW_DATA m{};
    m.FourCharId = FCID("SR20");
    m.dbValue.u32Val = DI_DEPTH;
    GUI_vHandleNewData(&m);
    EXPECT_EQ(DI_DEPTH, gauges->m_DataId[9]);
    // The category follows the item.
    EXPECT_EQ(2u, CReadout::vGetCurrentSelectorMenuIndex(DI_DEPTH));
    EXPECT_EQ(5u, CReadout::vGetCurrentSelectorMenuIndex(DI_ENGINE_HOURS));
    EXPECT_EQ(0u, CReadout::vGetCurrentSelectorMenuIndex(DI_MAX));
    GUI_bStop();
    EXPECT_EQ(nullptr, n2k_view(NMEA2K_ENGINE_VIEW));
}

// The data view keeps its titles and units in its own static picture: a
// new unit shows in the values at once and in the unit texts from the next
// frame, when that picture is drawn again. Another window going leaves the
// picture to the data view.
TEST_F(ViewsTest, TheDataViewShowsANewUnitOneFrameAfterItsValues) {
    GUI_bStart();
    GUI_bRunStart();
    CNMEA2kData* data = CNMEA2kData::pGetInstance();
    const U32 was = data->u32GetUnitType(DI_SPEED_THROUGH_WATER);
    data->vHandleUnitChanged(D_SPEED, U_KPH);
    receive(DI_SPEED_THROUGH_WATER, device("Speed Sensor", 0, "4"), 36);
    receive(DI_DEPTH, device("Depth Sounder", 0, "6"), 2);
    CView* view = n2k_view(NMEA2K_DATA_VIEW);
    ASSERT_NE(nullptr, view);
    BITMAP* b = G_BUFFERS_pCreateBitmap(800, 480, nullptr, nullptr);
    view->Draw(b, 0, 0);
    view->Draw(b, 0, 0);
    {
        tGAUGE_TEXT row[1] = {};
        CDigitalWnd other;
        other.Initiaze(row, 1, nullptr, 0);
    }
    ASSERT_NE(nullptr, CDigitalWnd::pScreenBitmap);

    data->vHandleUnitChanged(D_SPEED, U_MPH);
    view->Draw(b, 0, 0);
    EXPECT_TRUE(screen_is("n2k_data_mph_first_frame", b)) << "mph values under kph units";
    view->Draw(b, 0, 0);
    EXPECT_TRUE(screen_is("n2k_data_mph_next_frame", b)) << "mph values and units";

    data->vHandleUnitChanged(D_SPEED, was);
    G_BUFFERS_vFreeBitmap(b);
    GUI_bStop();
    EXPECT_EQ(nullptr, CDigitalWnd::pScreenBitmap);
}

// The readout selectors show the category of the item each slot shows,
// whatever was stored for them, once the menus are built for the view on
// screen; choosing an item for the slot being edited writes its key.
TEST_F(ViewsTest, ReadoutSelectorsFollowTheSlotsItems) {
    auto item = [](const char* key) {
        U32 v = 0xFFFF;
        H_DATABASE_bFetchU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v, nullptr, nullptr);
        return v;
    };
    CReadout* r = CReadout::pGetInstance();
    set_u32("SR58", DI_DEPTH);
    set_u32("SR57", 7);
    set_u32("SR02", DI_ENGINE_HOURS1);
    set_u32("SR01", 0);
    struct Case {
        S32 view;
        const char* key;
        U32 category;
    };
    for (const Case& c : {Case{NMEA2K_GAGUE_VIEW, "SR01", 6}, Case{NMEA2K_DATA_VIEW, "SR57", 2}}) {
        H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.view, P_NORMAL);
        r->UpdateMenuItems();
        EXPECT_EQ(c.category, item(c.key)) << c.key;
    }
    // The data view is on screen: slot 3 (Readout 4) opens its category.
    LANG_TEXT* category = nullptr;
    r->pGetCurrentItemName(3, &category);
    EXPECT_EQ(&lang::RdCat_Depth, category);
    EXPECT_TRUE(r->bGetSubMenuStatus());
    CReadout::bSelectReadoutDataSource(DI_SPEED_OVER_GROUND_GPS_SPEED);
    EXPECT_EQ(static_cast<U32>(DI_SPEED_OVER_GROUND_GPS_SPEED), item("SR58"));
    EXPECT_TRUE(CReadout::bIsReadoutDataSourceSelected(DI_SPEED_OVER_GROUND_GPS_SPEED));
    EXPECT_FALSE(CReadout::bIsReadoutDataSourceSelected(DI_DEPTH));
    r->vResetActivateSubMenStatus();
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), 0, P_NORMAL);
    r->UpdateMenuItems();
}

// Each slot's selector carries its own picture of the view; the two engine
// views share theirs.
TEST_F(ViewsTest, ReadoutSelectorsCarryTheirSlotsPictures) {
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
    // The pictures of the "Readout n" selectors filed, in slot order.
    auto selector_icons = [] {
        std::vector<const ICON*> icons;
        while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
            const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
            if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
                const auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(h);
                if (m->pSubMenuName == &lang::Select_Readouts) icons.push_back(m->pMenuIcon);
            }
            H_MEMORY_vDumpMail(h);
        }
        return icons;
    };
    CReadout* r = CReadout::pGetInstance();
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), 0, P_NORMAL);
    r->UpdateMenuItems();
    selector_icons();
    std::map<S32, std::vector<const ICON*>> seen;
    for (const auto& [view, slots] :
         {std::pair{NMEA2K_DATA_VIEW, 9u}, std::pair{NMEA2K_GAGUE_VIEW, 10u},
          std::pair{NMEA2K_ENGINE_VIEW, 6u}, std::pair{NMEA2K_ONEENGINE_VIEW, 6u}}) {
        H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL);
        r->UpdateMenuItems();
        const std::vector<const ICON*> icons = selector_icons();
        ASSERT_EQ(icons.size(), slots) << view;
        EXPECT_EQ(std::set<const ICON*>(icons.begin(), icons.end()).size(), slots)
            << view << ": one picture a slot";
        EXPECT_EQ(std::count(icons.begin(), icons.end(), nullptr), 0) << view;
        seen[view] = icons;
    }
    EXPECT_EQ(seen[NMEA2K_ENGINE_VIEW], seen[NMEA2K_ONEENGINE_VIEW]);
    EXPECT_NE(seen[NMEA2K_DATA_VIEW][0], seen[NMEA2K_GAGUE_VIEW][0]);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), 0, P_NORMAL);
    r->UpdateMenuItems();
    selector_icons();
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), 0, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
}

// A view change is taken by the instrument task some time after the view
// came. Two changes taken late, both after the second view is on screen:
// the first files the data view's menus, the second takes them away and
// files them again, so "Select Readouts" stays in the Setup tab.
TEST_F(ViewsTest, TwoViewChangesTakenLateLeaveTheReadoutMenuFiled) {
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
    // The last mail about the "Select Readouts" row: + filed, - taken away.
    auto last_readout_mail = [] {
        char last = 0;
        while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
            const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
            if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM &&
                reinterpret_cast<MSG_ADD_MENU_ITEM*>(h)->descriptor.pMenuName ==
                    &lang::Select_Readouts)
                last = '+';
            if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM &&
                reinterpret_cast<MSG_REMOVE_MENU*>(h)->pMenuName == &lang::Select_Readouts)
                last = '-';
            H_MEMORY_vDumpMail(h);
        }
        return last;
    };
    last_readout_mail();
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), NMEA2K_DATA_VIEW, P_NORMAL);
    MESSAGE_NEW_DATA change{};
    change.FourCharId = FCID("CVEW");
    for (S32 view : {NMEA2K_GAGUE_VIEW, NMEA2K_DATA_VIEW}) {
        SCOPED_TRACE(view);
        change.dbValue.s32Val = view;
        GUI_vHandleNewData(&change);
        EXPECT_EQ('+', last_readout_mail());
    }
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), 0, P_NORMAL);
    GUI_vHandleNewData(&change);
    last_readout_mail();
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), 0, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
}

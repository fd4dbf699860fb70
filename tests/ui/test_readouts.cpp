// Readout texts against an independent formatting in Python (rounding at
// .x5, unit changes, time zones in UTC), and the edge cases that need a
// unit's own state (oversized values, missing settings, the slot rules).
#include "menu_tap.h"
#include "ui_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/sonar.h"
#include "nav/engine/t_nav_internal.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_info_internal.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_dialog.h"
#include "ui/framework/u_info.h"
#include "support/paths.h"
#include "ui/client/t_info_text.h"

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

const FOURCHARID kItem = FCID("DDB1");

struct Unit {
    UNIT_TYPE type;
    FOURCHARID key;
};
const std::map<std::string, Unit> kUnits = {
    {"m", {U_METRES, FCID("YUDP")}},          {"ft", {U_FEET, FCID("YUDP")}},
    {"fthm", {U_FATHOMS, FCID("YUDP")}},      {"km", {U_KM, FCID("SUDS")}},
    {"sm", {U_STAT_MILES, FCID("SUDS")}},     {"nm_ft", {U_NAUT_MILES_FT, FCID("SUDS")}},
    {"nm_m", {U_NAUT_MILES_M, FCID("SUDS")}}, {"kts", {U_KNOTS, FCID("SUSP")}},
    {"mph", {U_MPH, FCID("SUSP")}},           {"kph", {U_KPH, FCID("SUSP")}},
    {"C", {U_CELSIUS, FCID("SUTE")}},         {"F", {U_FAHRENHEIT, FCID("SUTE")}},
    {"T", {U_DEG_TRUE, FCID("SUHD")}},        {"M", {U_DEG_MAGNETIC, FCID("SUHD")}},
};

const std::map<std::string, DATA_TYPE> kTypes = {
    {"D_DEPTH", D_DEPTH},         {"D_DISTANCE", D_DISTANCE},
    {"D_SPEED", D_SPEED},         {"D_TEMPERATURE", D_TEMPERATURE},
    {"D_HEADING", D_HEADING},     {"D_VOLTAGE", D_VOLTAGE},
    {"D_FLOAT", D_FLOAT},         {"D_TIME", D_TIME},
    {"D_LONG_TIME", D_LONG_TIME}, {"D_UNKNOWN", D_UNKNOWN},
    {"D_SIGNED32", D_SIGNED32},   {"D_FIXED_POINT", D_FIXED_POINT},
    {"D_PERCENT", D_PERCENT},     {"D_UNSIGNED32", D_UNSIGNED32},
};

struct Case {
    Case(std::string t, double v, std::string u, bool nt = false)
        : type(std::move(t)), value(v), units(std::move(u)), noTenths(nt) {}
    std::string type;
    double value;
    std::string units; // "" none
    bool noTenths = false;
    // Clock cases: the settings, missing when empty.
    std::optional<int> zone, dst, itf, idf;
    std::optional<double> variation;
};

std::string json_opt(const std::optional<int>& v) {
    return v ? std::to_string(*v) : "null";
}

std::string to_json(const std::vector<Case>& cases) {
    std::string s = "[";
    char num[64];
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        snprintf(num, sizeof num, "%.17g", c.value);
        s += (i ? ",\n" : "\n") + std::string("{\"type\":\"") + c.type + "\",\"value\":" + num +
             ",\"units\":" + (c.units.empty() ? "null" : "\"" + c.units + "\"") + ",\"digits\":\"" +
             (c.noTenths ? "none" : "small") + "\",\"zone\":" + json_opt(c.zone) +
             ",\"dst\":" + json_opt(c.dst) + ",\"itf\":" + json_opt(c.itf) +
             ",\"idf\":" + json_opt(c.idf) + ",\"variation\":";
        if (c.variation) {
            snprintf(num, sizeof num, "%.17g", *c.variation);
            s += num;
        } else {
            s += "null";
        }
        s += "}";
    }
    return s + "]\n";
}

void set_or_delete(FOURCHARID key, const std::optional<int>& v) {
    if (v)
        H_DATABASE_bUpdateEverythingS32(key, *v, P_HIGHEST, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    else
        H_DATABASE_vDeleteEntry(key);
}

// The unit's texts for one case.
std::string ours(const Case& c) {
    if (c.type == "CLOCK") {
        set_or_delete(FCID("SLTZ"), c.zone);
        set_or_delete(FCID("SDST"), c.dst);
        set_or_delete(FCID("SITF"), c.itf);
        set_or_delete(FCID("SIDF"), c.idf);
        char t[T_INFO_TIME_TEXT_SIZE] = "?", d[T_INFO_TIME_TEXT_SIZE] = "?";
        T_INFO_vFormatTime(static_cast<time_t>(c.value), FALSE, FALSE, t, d, nullptr);
        return std::string(t) + "\t" + d;
    }
    const DATA_TYPE type = kTypes.at(c.type);
    if (!c.units.empty()) {
        const Unit& u = kUnits.at(c.units);
        H_DATABASE_bUpdateValueU32(u.key, u.type, P_HIGHEST);
    }
    if (c.variation)
        H_DATABASE_bUpdateEverythingFloat(FCID("IMGV"), static_cast<F32>(*c.variation), P_HIGHEST,
                                          D_FLOAT, nullptr, DB_NO_TIMEOUT);
    else
        H_DATABASE_vDeleteEntry(FCID("IMGV"));
    const bool isFloat = type == D_DEPTH || type == D_DISTANCE || type == D_SPEED ||
                         type == D_TEMPERATURE || type == D_HEADING || type == D_VOLTAGE ||
                         type == D_FLOAT;
    if (isFloat)
        H_DATABASE_bUpdateEverythingFloat(kItem, static_cast<F32>(c.value), P_HIGHEST, type,
                                          nullptr, DB_NO_TIMEOUT);
    else
        H_DATABASE_bUpdateEverythingU32(kItem, static_cast<U32>(static_cast<S64>(c.value)),
                                        P_HIGHEST, type, nullptr, DB_NO_TIMEOUT);
    char value[T_INFO_VALUE_TEXT_SIZE] = "?";
    const char* units = "?";
    BOOLEAN valid = FALSE;
    T_INFO_nInfoStrings(value, &units, &valid, 100, kItem, f18x32_font_def_ptr,
                        std_11x14_font_def_ptr, f18x32_font_def_ptr,
                        c.noTenths ? NO_TENTHS : SMALL_TENTHS, 0, T_INFO_VALUE_TEXT_SIZE, nullptr,
                        nullptr);
    return std::string(value) + "\t" + units;
}

std::vector<std::string> oracle(const std::vector<Case>& cases) {
    const std::string dir = uitest::root() + "/oracle";
    mkdir(dir.c_str(), 0755);
    const std::string in = dir + "/readouts.json", out = dir + "/readouts.txt";
    std::ofstream(in) << to_json(cases);
    const std::string cmd =
        std::string("python3 ") + KORVID_READOUT_ORACLE + " " + in + " > " + out;
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    std::vector<std::string> lines;
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line))
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(Readouts, FormatsMatchAnIndependentFormatting) {
    std::vector<Case> cases;
    // Depth: tenths below 99.95 in metres, feet and fathoms only.
    for (const char* u : {"m", "ft", "fthm"})
        for (double v : {0.0, 3.04, 9.96, 30.463, 30.4648, 99.94, 99.95, 100.2, 1234.5})
            cases.push_back({"D_DEPTH", v, u});
    cases.push_back({"D_DEPTH", 99.94 * 0.3048, "ft"});
    cases.push_back({"D_DEPTH", 99.95 * 0.3048, "ft"});
    cases.push_back({"D_DEPTH", 12.34, "m", true});
    // Distance: three sizes, and the switch to feet or metres, never a sign.
    for (const char* u : {"km", "sm", "nm_ft", "nm_m"})
        for (double v : {10.0, 99.9, 185.0, 926.0, 1852.0, 18519.0, 185200.0, -5632.0, 999.0})
            cases.push_back({"D_DISTANCE", v, u});
    cases.push_back({"D_DISTANCE", 0.0999 * 1852, "nm_ft"});
    cases.push_back({"D_DISTANCE", 500.0, "km"});
    cases.push_back({"D_DISTANCE", -3.5 * 1609.3472, "sm"});
    // Speed: "%.1f" below 9.95 (99.95 in mph), the sign kept.
    for (const char* u : {"kts", "mph", "kph"})
        for (double v : {0.0, 2.5, 5.12, 5.124, -3.3, 44.6, 51.3})
            cases.push_back({"D_SPEED", v, u});
    cases.push_back({"D_SPEED", 9.96 * 0.5144456, "kts"});
    cases.push_back({"D_SPEED", 9.96 * 0.44704, "mph"});
    cases.push_back({"D_SPEED", 3.0, "kts", true});
    for (const char* u : {"C", "F"})
        for (double v : {-41.0, 0.0, 12.25, 12.35, 17.777, 100.0})
            cases.push_back({"D_TEMPERATURE", v, u});
    // Headings: magnetic through the variation; 359.5 and up is 000.
    for (double v : {0.0, 5.4, 5.5, 180.0, 359.4, 359.6}) {
        cases.push_back({"D_HEADING", v, "T"});
        Case m{"D_HEADING", v, "M"};
        m.variation = 10.5;
        cases.push_back(m);
    }
    cases.push_back({"D_HEADING", 90.0, "M"}); // no variation: dashes
    for (double v : {0.0, 59.0, 3599.0, 3600.0, 86399.0, -1.0}) {
        cases.push_back({"D_TIME", v, ""});
        cases.push_back({"D_LONG_TIME", v, ""});
    }
    for (double v : {12.34, 12.35, 1e30, -1e30})
        cases.push_back({"D_VOLTAGE", v, ""});
    for (double v : {1.005, 2.675, 1e30})
        cases.push_back({"D_FLOAT", v, ""});
    for (double v : {0.0, 4294967295.0, 305419896.0}) {
        cases.push_back({"D_UNKNOWN", v, ""});
        cases.push_back({"D_PERCENT", v, ""});
        cases.push_back({"D_UNSIGNED32", v, ""});
    }
    for (double v : {-5.0, 2147483647.0, -2147483648.0})
        cases.push_back({"D_SIGNED32", v, ""});
    for (double v : {65536.0 * 1.5, -65536.0 * 2.25, 655.0})
        cases.push_back({"D_FIXED_POINT", v, ""});
    // Clock: 00:30 UTC on 2 March 2026, shifted by zone and daylight saving.
    const double t = 1772411400.0;
    for (auto zone : {std::optional<int>(-300), std::optional<int>(330), std::optional<int>()})
        for (auto dst : {std::optional<int>(0), std::optional<int>(1), std::optional<int>()})
            for (auto itf : {std::optional<int>(4), std::optional<int>(1), std::optional<int>()})
                for (auto idf : {std::optional<int>(1), std::optional<int>(2),
                                 std::optional<int>(3), std::optional<int>()}) {
                    Case c{"CLOCK", t, ""};
                    c.zone = zone, c.dst = dst, c.itf = itf, c.idf = idf;
                    cases.push_back(c);
                }
    // Before 2000 (a receiver's clock not yet set) and after 2099.
    for (double v : {915148800.0 - 60, 3600.0, 4102444800.0 + 86400})
        for (auto idf : {std::optional<int>(0), std::optional<int>(2)}) {
            Case c{"CLOCK", v, ""};
            c.zone = -300, c.dst = 0, c.itf = 4, c.idf = idf;
            cases.push_back(c);
        }
    Case zero{"CLOCK", 0.0, ""};
    zero.itf = 4, zero.idf = 1;
    cases.push_back(zero);

    const std::vector<std::string> want = oracle(cases);
    ASSERT_EQ(want.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ours(cases[i]), want[i]) << "case " << i << ": " << cases[i].type << " "
                                           << cases[i].value << " " << cases[i].units;
    H_DATABASE_vDeleteEntry(kItem);
}

TEST(Readouts, HugeValuesNeverOverrunTheirBuffer) {
    // A value text of any size is either a readout or "---": the bytes past
    // the 20-byte value buffer stay untouched.
    H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_FEET, P_HIGHEST);
    for (F32 v : {1e30f, -1e30f, 3.4e38f}) {
        for (DATA_TYPE t : {D_DEPTH, D_TEMPERATURE, D_SPEED, D_VOLTAGE, D_FLOAT, D_DISTANCE}) {
            H_DATABASE_bUpdateEverythingFloat(kItem, v, P_HIGHEST, t, nullptr, DB_NO_TIMEOUT);
            char buf[T_INFO_VALUE_TEXT_SIZE + 8];
            memset(buf, 'Z', sizeof buf);
            T_INFO_nInfoStrings(buf, nullptr, nullptr, 0, kItem, f18x32_font_def_ptr, nullptr,
                                f18x32_font_def_ptr, LARGE_TENTHS, 0, T_INFO_VALUE_TEXT_SIZE,
                                nullptr, nullptr);
            EXPECT_STREQ(buf, "---") << t;
            for (size_t i = T_INFO_VALUE_TEXT_SIZE; i < sizeof buf; ++i)
                EXPECT_EQ(buf[i], 'Z');
        }
    }
    char depth[T_INFO_VALUE_TEXT_SIZE];
    T_INFO_vFormatDepth(1e300, U_METRES, depth, FALSE);
    EXPECT_STREQ(depth, "---");
    H_DATABASE_vDeleteEntry(kItem);
}

TEST(Readouts, MissingItemWritesNothing) {
    char value[T_INFO_VALUE_TEXT_SIZE] = "keep";
    const char* units = "keep";
    BOOLEAN valid = TRUE;
    EXPECT_EQ(T_INFO_nInfoStrings(value, &units, &valid, 0, FCID("QQQQ"), f18x32_font_def_ptr,
                                  nullptr, nullptr, SMALL_TENTHS, 0, 20, nullptr, nullptr),
              0);
    EXPECT_STREQ(value, "keep");
    EXPECT_STREQ(units, "keep");
    char u[21] = "";
    T_INFO_vGetData(FCID("QQQQ"), &valid, value, u, f18x32_font_def_ptr, nullptr, 0);
    EXPECT_STREQ(u, "  ");
}

TEST(Readouts, SmallTenthsAreMeasuredInTheirOwnFont) {
    H_DATABASE_bUpdateEverythingFloat(kItem, 12.5f, P_HIGHEST, D_VOLTAGE, nullptr, DB_NO_TIMEOUT);
    char value[T_INFO_VALUE_TEXT_SIZE];
    S32 vw = 0, uw = 0;
    const FONT_DEF* big = f34x62_font_def_ptr;
    const FONT_DEF* small = f18x32_font_def_ptr;
    const S32 w = T_INFO_nInfoStrings(value, nullptr, nullptr, 0, kItem, big,
                                      std_16x17_font_def_ptr, small, SMALL_TENTHS, 0, 20, &vw, &uw);
    EXPECT_STREQ(value, "12.5");
    EXPECT_EQ(vw,
              static_cast<S32>(G_STRING_u32GetWidth(big, reinterpret_cast<const BYTE*>("12.")) +
                               G_STRING_u32GetWidth(small, reinterpret_cast<const BYTE*>("5"))));
    EXPECT_EQ(uw, static_cast<S32>(G_STRING_u32GetWidth(std_16x17_font_def_ptr,
                                                        reinterpret_cast<const BYTE*>("V"))));
    EXPECT_EQ(w, vw + uw);
    char integer[20];
    char* tenths = nullptr;
    EXPECT_TRUE(T_INFO_pSplitTenths(value, integer, &tenths, TRUE));
    EXPECT_STREQ(integer, "12.");
    EXPECT_STREQ(tenths, "5");
    H_DATABASE_vDeleteEntry(kItem);
}

TEST(Readouts, SlotPlacement) {
    // Box items that exist, and slots 1, 3, 4, 5 used.
    for (FOURCHARID b : {FCID("BXX1"), FCID("BXX2"), FCID("BXX3")})
        H_DATABASE_bUpdateEverythingU32(b, FCID("ITMP"), P_HIGHEST, D_FCID, nullptr, DB_NO_TIMEOUT);
    const FOURCHARID slots[5] = {FCID("SIS1"), FCID("SIS2"), FCID("SIS3"), FCID("SIS4"),
                                 FCID("SIS5")};
    const U32 start[5] = {FCID("BXX1"), 0, FCID("BXX1"), FCID("BXX1"), FCID("BXX3")};
    for (int i = 0; i < 5; ++i)
        H_DATABASE_bUpdateEverythingU32(slots[i], start[i], P_NORMAL, D_FCID, nullptr,
                                        DB_NO_TIMEOUT);
    info_reset_requests();
    EXPECT_TRUE(U_INFO_bDisplayInInfoBox(FCID("BXX2"), 4)); // wraps round to SIS2
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID("SIS2"), &v, nullptr, nullptr);
    EXPECT_EQ(v, FCID("BXX2"));
    EXPECT_TRUE(U_INFO_bDisplayInInfoBox(FCID("BXX3"), 1));  // already in SIS5
    EXPECT_FALSE(U_INFO_bDisplayInInfoBox(FCID("BYY1"), 0)); // invalid slot, still queued
    EXPECT_FALSE(U_INFO_bDisplayInInfoBox(FCID("BYY1"), 2)); // no free slot
    EXPECT_TRUE(U_INFO_bDisplayInInfoBox(FCID("BXX1"), 3));
    EXPECT_FALSE(U_INFO_bDisplayInInfoBox(FCID("BXX1"), 3)); // the sixth request
    for (int i = 0; i < 5; ++i)
        H_DATABASE_vDeleteEntry(slots[i]);
    info_reset_requests();
}

TEST(Readouts, OverlapBandsAndAlpha) {
    H_DATABASE_bUpdateEverythingU32(FCID("BXX1"), FCID("ITMP"), P_HIGHEST, D_FCID, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("ITMP"), 10.0f, P_HIGHEST, D_TEMPERATURE, nullptr,
                                      DB_NO_TIMEOUT);
    const FOURCHARID slots[5] = {FCID("SIS1"), FCID("SIS2"), FCID("SIS3"), FCID("SIS4"),
                                 FCID("SIS5")};
    for (FOURCHARID s : slots)
        H_DATABASE_bUpdateEverythingU32(s, 0, P_NORMAL, D_FCID, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateValueU32(FCID("SIS5"), FCID("BXX1"), P_NORMAL);
    EXPECT_EQ(T_INFO_nBoxWidth_SonarView(0, 90), 160);
    EXPECT_EQ(T_INFO_nBoxWidth_SonarView(380, 390), 0); // slots 1 and 2 empty
    H_DATABASE_bUpdateValueU32(FCID("SIS5"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SIS2"), FCID("BXX1"), P_NORMAL);
    EXPECT_EQ(T_INFO_nBoxWidth_SonarView(380, 390), 160);
    EXPECT_EQ(T_INFO_nBoxWidth_SonarView(0, 90), 0);
    for (FOURCHARID s : slots)
        H_DATABASE_vDeleteEntry(s);

    const U32 vector = 0x336699; // palette 1: 0x99, 2: 0x66, 3: 0x33
    const U8 want[4] = {0, 0x99, 0x66, 0x33};
    for (U32 p = 1; p <= 3; ++p) {
        info_set_palette(p);
        EXPECT_EQ(T_INFO_u8ConvertAlphaVector(vector), want[p]);
    }
    info_set_palette(1);
}

TEST(Readouts, ChoicesSortByTitle) {
    static const char* const bearing[NUMBER_OF_LANGUAGES] = {"Bearing"};
    H_DATABASE_bUpdateEverythingU32(FCID("BQBR"), FCID("IBRG"), P_HIGHEST, D_FCID, bearing,
                                    DB_NO_TIMEOUT);
    InfoChoice list[50];
    const int n = info_build_choices(list, 50);
    ASSERT_GE(n, 2);
    int off = -1, brg = -1;
    for (int i = 0; i < n; ++i) {
        if (list[i].key == 0) off = i;
        if (list[i].key == FCID("BQBR")) brg = i;
        if (i > 0) {
            EXPECT_LE(strncmp(list[i - 1].title[0], list[i].title[0], 10), 0);
        }
    }
    EXPECT_LT(brg, off);
    H_DATABASE_vDeleteEntry(FCID("BQBR"));
}

// "Select Readouts" and a selector per slot, each with the sorted list;
// while an instrument view is shown the view's own slot selectors fill the
// row and these are taken away, until a rebuild in another view.
TEST(Readouts, TheSlotSelectorsGiveWayToAnInstrumentView) {
    static const char* const bearing[NUMBER_OF_LANGUAGES] = {"Bearing"};
    H_DATABASE_bUpdateEverythingU32(FCID("BQBR"), FCID("IBRG"), P_HIGHEST, D_FCID, bearing,
                                    DB_NO_TIMEOUT);
    S32 view = 0;
    const bool hadView = H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr) != FALSE;
    H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    // Each selector offers the list as it is sorted, "Off" among the titles.
    InfoChoice list[50];
    const int n = info_build_choices(list, 50);
    std::string choices;
    for (int i = 0; i < n; ++i)
        choices += std::string(" ") + list[i].title[0] + "=" + std::to_string(list[i].key);
    ASSERT_NE(choices.find(" Bearing="), std::string::npos) << choices;
    const std::vector<std::string> row = {
        "+ Setup / Select Readouts 137 level? opens Select Readouts"};
    std::vector<std::string> selectors, removed;
    for (int i = 1; i <= 5; ++i) {
        const std::string slot = std::to_string(i);
        selectors.push_back("+ Select Readouts / Readout " + slot + " " + std::to_string(4 + i) +
                            " choice SIS" + slot + choices);
        removed.push_back("- Select Readouts / Readout " + slot);
    }
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    uitest::MenuTap mails;
    info_reset_choices();
    T_INFO_vUpdateInfoboxChoices();
    EXPECT_EQ(mails.take(), join({row, selectors}));
    // A rebuild (a new box item, a language) declares them anew.
    T_INFO_vUpdateInfoboxChoices();
    EXPECT_EQ(mails.take(), join({removed, row, selectors}));

    H_DATABASE_bUpdateValueS32(FCID("CVEW"), NMEA2K_GAGUE_VIEW, P_NORMAL);
    T_INFO_vUpdateInfoboxChoices();
    EXPECT_EQ(mails.take(), join({removed, row}));
    T_INFO_vUpdateInfoboxChoices();
    EXPECT_EQ(mails.take(), std::vector<std::string>{}) << "the instrument view's row stays";

    H_DATABASE_bUpdateValueS32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL);
    T_INFO_vUpdateInfoboxChoices();
    EXPECT_EQ(mails.take(), join({removed, row, selectors}));
    H_DATABASE_vDeleteEntry(FCID("BQBR"));
    if (hadView)
        H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL);
    else
        H_DATABASE_vDeleteEntry(FCID("CVEW"));
}

namespace {

using uitest::Canvas;

void box_item(FOURCHARID box, FOURCHARID item) {
    H_DATABASE_bUpdateEverythingU32(box, item, P_NORMAL, D_FCID, nullptr, DB_NO_TIMEOUT);
}

} // namespace

TEST(Readouts, InstrumentColumnAndBoxesReviewedPicture) {
    // Four used slots and an empty third one, over a dark picture, in the
    // first palette with half the readout alpha; small tenths; the invalid
    // voltage in its blink-on phase.
    info_set_palette(1);
    info_set_blink(TRUE);
    H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_FEET, P_HIGHEST);
    H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_CELSIUS, P_HIGHEST);
    H_DATABASE_bUpdateValueU32(FCID("SUSP"), U_KNOTS, P_HIGHEST);
    H_DATABASE_bUpdateEverythingS32(FCID("SFMT"), SMALL_TENTHS, P_HIGHEST, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 12.3f, P_HIGHEST, D_DEPTH, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("ITMP"), 18.25f, P_HIGHEST, D_TEMPERATURE, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("ISPD"), 2.9f, P_HIGHEST, D_SPEED, nullptr,
                                      DB_NO_TIMEOUT);
    // A reading that expires after a second.
    H_DATABASE_bUpdateEverythingFloat(FCID("IVLT"), 12.6f, P_HIGHEST, D_VOLTAGE, nullptr, 1);
    ASSERT_TRUE(uitest::eventually([] {
        BOOLEAN valid = TRUE;
        F32 volts = 0;
        return H_DATABASE_bFetchFloat(FCID("IVLT"), &volts, &valid, nullptr) && !valid;
    }));
    box_item(FCID("BQDP"), FCID("IDEP"));
    box_item(FCID("BQTP"), FCID("ITMP"));
    box_item(FCID("BQSP"), FCID("ISPD"));
    box_item(FCID("BQVL"), FCID("IVLT"));
    const FOURCHARID slots[5] = {FCID("QSL1"), FCID("QSL2"), FCID("QSL3"), FCID("QSL4"),
                                 FCID("QSL5")};
    const FOURCHARID boxes[5] = {FCID("BQDP"), FCID("BQTP"), 0, FCID("BQVL"), FCID("BQSP")};
    for (int i = 0; i < 5; ++i)
        box_item(slots[i], boxes[i]);

    Canvas c;
    G_BMP_vSet(c.bmp, 0x2945);
    WINDOW_SPECIFICATION w{};
    w.u32User = 0x336680; // the first palette's alpha: 0x80
    T_INFO_vSetAlpha(w.u32User);
    T_INFO_vDrawInfoLayer_Instrumentation_Common(c.bmp, &w, slots, 5);
    // Box styles and justifications beside the column.
    const INFO_BOX_STYLE styles[] = {
        IBS_GRAY_ROUNDED_BORDER, IBS_RED_ROUNDED_BORDER, IBS_BLACK_ROUNDED_BAR,
        IBS_LT_GRAY_BAR,         IBS_WHITE_BAR,          IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER};
    const INFO_JUSTIFICATION just[] = {
        INSTRUMENTATION_JUSTIFY_LEFT,  JUSTIFY_LEFT, INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK,
        INSTRUMENTATION_JUSTIFY_RIGHT, JUSTIFY_LEFT, INSTRUMENTATION_JUSTIFY_RIGHT};
    for (int i = 0; i < 6; ++i)
        T_INFO_nDrawDigitsInfoBox(c.bmp, 150, 60, 200 + 300 * (i % 2), 20 + 70 * (i / 2),
                                  i % 2 ? FCID("ITMP") : FCID("IDEP"), f18x32_font_def_ptr,
                                  std_11x14_font_def_ptr, f15x21_font_def_ptr, DONT_FORCE,
                                  styles[i], just[i], 0);
    // Dashes as a valid value, from the top-right corner.
    T_INFO_nDrawDigitsInfoBox(c.bmp, 120, 40, -130, -50, FCID("INVL"), f18x32_font_def_ptr,
                              std_11x14_font_def_ptr, f18x32_font_def_ptr, DONT_FORCE,
                              IBS_ALWAYS_WHITE_BAR, INSTRUMENTATION_JUSTIFY_RIGHT, 0);
    EXPECT_TRUE(uitest::matches_golden("readout_boxes", c.pixels(), 800, 480));

    // In the blink-off phase the invalid voltage keeps only its background.
    info_set_blink(FALSE);
    Canvas off;
    G_BMP_vSet(off.bmp, 0x2945);
    T_INFO_vDrawInfoLayer_Instrumentation_Common(off.bmp, &w, slots, 5);
    const std::vector<U16> on = c.pixels(), dark = off.pixels();
    int differ = 0;
    for (int row = 0; row < 480; ++row)
        for (int x = 0; x < 160; ++x)
            if (on[row * 800 + x] != dark[row * 800 + x]) {
                ++differ;
                const int y = 479 - row;
                EXPECT_TRUE(y >= 97 && y < 97 + 94) << x << "," << y; // box 3 only
            }
    EXPECT_GT(differ, 0);
    for (FOURCHARID k : slots)
        H_DATABASE_vDeleteEntry(k);
}

namespace {

void set_float(const char (&key)[5], F32 v, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingFloat(FCID(key), v, P_HIGHEST, type, nullptr, DB_NO_TIMEOUT);
}
void set_s32(const char (&key)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(key), v, P_HIGHEST, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// An active cursor with every readout of the bar, in the first palette.
void cursor_readouts(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
    info_set_palette(1);
    info_set_blink(TRUE);
    H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_FEET, P_HIGHEST);
    H_DATABASE_bUpdateValueU32(FCID("SUDS"), U_NAUT_MILES_FT, P_HIGHEST);
    H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_TRUE, P_HIGHEST);
    H_DATABASE_bUpdateValueU32(FCID("SUSP"), U_KNOTS, P_HIGHEST);
    set_s32("SIPF", 0);
    set_s32("CVEW", view);
    set_s32("CVAS", split);
    set_s32("ICAC", 1);
    set_float("ICBH", 273.4f, D_HEADING);
    set_float("ICBD", 1.37f, D_DISTANCE);
    set_float("ICDP", 24.6f, D_DEPTH);
    set_float("ICCD", 31.2f, D_DEPTH);
    set_float("ICTD", 44.58123f, D_POSITION_LAT);
    set_float("ICND", -93.27145f, D_POSITION_LON);
    set_s32("ICPX", 480);
    set_s32("ICPY", 240);
    // Two boxes of the column, in the first slots of the sonar and
    // navigation tables.
    set_float("IDEP", 12.3f, D_DEPTH);
    set_float("ISPD", 4.8f, D_SPEED);
    box_item(FCID("BQDP"), FCID("IDEP"));
    box_item(FCID("BQSP"), FCID("ISPD"));
    box_item(FCID("SIS1"), FCID("BQDP"));
    box_item(FCID("SIS2"), FCID("BQSP"));
    box_item(FCID("CIS1"), FCID("BQSP"));
}

void clear_items(std::initializer_list<FOURCHARID> keys) {
    for (FOURCHARID k : keys)
        H_DATABASE_vDeleteEntry(k);
}

const std::initializer_list<FOURCHARID> kCursorItems = {
    FCID("SIPF"), FCID("CVEW"), FCID("CVAS"), FCID("ICAC"), FCID("ICLV"), FCID("ICBH"),
    FCID("ICBD"), FCID("ICDP"), FCID("ICCD"), FCID("ICTD"), FCID("ICND"), FCID("ICPX"),
    FCID("ICPY"), FCID("INIP"), FCID("IDWP"), FCID("IDEP"), FCID("YUDP"), FCID("SUDS"),
    FCID("SUHD"), FCID("SUSP"), FCID("SIS1"), FCID("SIS2"), FCID("CIS1"), FCID("BQDP"),
    FCID("BQSP"), FCID("ISPD")};

// The rows the readouts told they hold along the top and bottom edges.
struct EdgeBars {
    S32 top = 0, bottom = 0;
};

// A readout layer drawn over the dark picture with the first palette's
// alpha, as one frame of the view task: the edge rows start at 0 and are
// cleared again afterwards, as the next frame would.
std::vector<U16> drawn_layer(DRAW_FUNCTION* draw, EdgeBars* bars = nullptr) {
    WINDOW_SPECIFICATION w{};
    w.u32User = 0x336680;
    Canvas c;
    G_BMP_vSet(c.bmp, 0x2945);
    U_DIALOG_vSetTopBarHeight(0);
    U_DIALOG_vSetBottomBarHeight(0);
    draw(c.bmp, &w);
    if (bars) *bars = {U_DIALOG_s32TopBarHeight(), U_DIALOG_s32BottomBarHeight()};
    U_DIALOG_vSetTopBarHeight(0);
    U_DIALOG_vSetBottomBarHeight(0);
    return c.pixels();
}

} // namespace

TEST(Readouts, CursorBarReviewedPictureAndItsNarrowForm) {
    // A sonar view with a valid cursor position: four columns to the right
    // edge over the instrument column, and the cursor mark.
    cursor_readouts(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    set_s32("ICLV", 1);
    EXPECT_TRUE(uitest::matches_golden(
        "cursor_bar", drawn_layer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView), 800, 480));

    // Without a cursor position: two columns, and the bar ends in a blended
    // rule; everything right of it is the picture below.
    set_s32("ICLV", 0);
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(&Cursor_icon));
    const S32 col = (780 - 159 - iw) / 4, end = 159 + iw + 2 * col + 12;
    const std::vector<U16> px = drawn_layer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView);
    auto at = [&](S32 x, S32 y) { return px[static_cast<size_t>((479 - y) * 800 + x)]; };
    EXPECT_NE(at(end - 1, 456), 0x2945);
    EXPECT_NE(at(end + 1, 440), 0x2945); // the blended rule at its right end
    // Past the rule the row is the view's own, but for the cursor's mark.
    for (S32 x = end + 3; x < 800; ++x) {
        if (x >= 470 && x <= 492) continue;
        ASSERT_EQ(at(x, 456), 0x2945) << x;
    }

    // A view that takes no cursor draws only the rule at the column's edge.
    set_s32("CVEW", SONAR_2D_PLUS_FLASHER_PRIORITY);
    const std::vector<U16> bare = drawn_layer([](BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
        T_INFO_vDrawInfoLayer_ActiveCursor(b, w, POINT{0, 431});
    });
    for (S32 x = 160; x < 800; ++x)
        ASSERT_EQ(bare[static_cast<size_t>((479 - 456) * 800 + x)], 0x2945) << x;
    clear_items(kCursorItems);
}

// The simulator's banner, drawn at the top after the readouts, stands
// below the cursor bar instead of over its Distance column.
TEST(Readouts, BannerStandsBelowTheCursorBar) {
    cursor_readouts(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    EdgeBars bars;
    const std::vector<U16> px = drawn_layer(
        [](BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
            T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(b, w);
            const char* text = "Simulation";
            const FONT_DEF* f = std_16x17_font_def_ptr;
            const U32 width = G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(text)) + 9;
            U_DIALOG_vDrawDialog(b, text, f, 0, static_cast<U16>(width), nullptr, nullptr,
                                 JUSTIFICATION_CENTER, JUSTIFICATION_TOP);
        },
        &bars);
    EXPECT_EQ(bars.top, 49);
    EXPECT_TRUE(uitest::matches_golden("cursor_bar_banner", px, 800, 480));
    clear_items(kCursorItems);
}

TEST(Readouts, WaypointBarReviewedPicture) {
    // A chart and weather view: the chart cursor bar with the position
    // column, and the destination's bar raised over its background.
    cursor_readouts(CHART_PLUS_XMWEATHER_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
    WAYPOINT wp{};
    wp.u8Status = WP_KIND_WAYPOINT;
    memcpy(wp.sName, "HARBOUR GATE", sizeof wp.sName); // twelve: no zero
    const U16 id = T_NAV_nAddWaypoint(&wp, FALSE);
    ASSERT_NE(id, 0xFFFF);
    H_DATABASE_bUpdateEverythingU32(FCID("IDWP"), id, P_HIGHEST, D_WAYPOINT, nullptr,
                                    DB_NO_TIMEOUT);
    set_s32("INIP", 1);
    EXPECT_TRUE(uitest::matches_golden(
        "waypoint_bar", drawn_layer(T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView), 800,
        480));
    T_NAV_bDeleteWaypoint(id, TRUE);
    clear_items(kCursorItems);
}

// A man overboard: the panel along the bottom with the place and the time
// since, each value right-aligned inside its cell (the place left of the
// divider, the time inside the screen), and the rows it holds told to what
// is drawn at the bottom after it (the power key's hint).
TEST(Readouts, MobPanelReviewedPicture) {
    cursor_readouts(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    set_s32("ICAC", 0);
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
    WAYPOINT wp{};
    wp.u8Status = WP_KIND_MOB;
    memcpy(wp.sName, "MOB", 3);
    const U16 id = T_NAV_nAddWaypoint(&wp, FALSE);
    ASSERT_NE(id, 0xFFFF);
    H_DATABASE_bUpdateEverythingU32(FCID("IDWP"), id, P_HIGHEST, D_WAYPOINT, nullptr,
                                    DB_NO_TIMEOUT);
    set_s32("INIP", 1);
    set_float("MOBX", 50.68093f, D_POSITION_LAT);
    set_float("MOBY", -1.05290f, D_POSITION_LON);
    H_DATABASE_bUpdateEverythingU32(FCID("MOBT"), 3725, P_HIGHEST, D_LONG_TIME, nullptr,
                                    DB_NO_TIMEOUT);
    navengine::s_u16MOBWaypoint = id;
    EdgeBars bars;
    EXPECT_TRUE(uitest::matches_golden(
        "mob_panel", drawn_layer(T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView, &bars), 800,
        480));
    EXPECT_EQ(bars.bottom, 55);
    EXPECT_EQ(bars.top, 0);
    navengine::s_u16MOBWaypoint = NAV_NO_ID;
    T_NAV_bDeleteWaypoint(id, TRUE);
    clear_items(kCursorItems);
    clear_items({FCID("MOBX"), FCID("MOBY"), FCID("MOBT")});
}

namespace {

const std::initializer_list<FOURCHARID> kAutopilotItems = {
    FCID("IPUF"), FCID("IPNE"), FCID("IPMD"), FCID("IPRP"), FCID("IPPT"), FCID("IPAH"),
    FCID("IPCA"), FCID("IPRA"), FCID("SNCM"), FCID("CCNC"), FCID("IXTE"), FCID("IDTG"),
    FCID("IDST"), FCID("ITTG"), FCID("IVMG"), FCID("ISPD"), FCID("ISOG"), FCID("IDEP")};

struct Autopilot {
    S32 connected = 1, navigation = 1, mode = 5, running = 0, heading = 0, cruise = 0, armed = 0;
    F32 thrust = 0.0f;
};

void set_autopilot(const Autopilot& a) {
    set_s32("IPUF", a.connected);
    set_s32("IPNE", a.navigation);
    set_s32("IPMD", a.mode);
    set_s32("IPRP", a.running);
    set_s32("IPAH", a.heading);
    set_s32("IPCA", a.cruise);
    set_s32("IPRA", a.armed);
    set_float("IPPT", a.thrust, D_FLOAT);
}

// The box of `item`, 200 x 70 at (300, 200), white, 11x14 units font.
std::vector<U16> box_of(FOURCHARID item) {
    Canvas c;
    G_BMP_vSet(c.bmp, 0x2945);
    T_INFO_nDrawInfoBox(c.bmp, 200, 70, 300, 200, item, f18x32_font_def_ptr, std_11x14_font_def_ptr,
                        IBS_WHITE_BAR, INSTRUMENTATION_JUSTIFY_RIGHT, 0);
    return c.pixels();
}

// Where two pictures differ; empty (left > right) when they do not.
Canvas::Box differences(const std::vector<U16>& a, const std::vector<U16>& b) {
    Canvas::Box d;
    for (int row = 0; row < 480; ++row)
        for (int x = 0; x < 800; ++x) {
            if (a[static_cast<size_t>(row * 800 + x)] == b[static_cast<size_t>(row * 800 + x)])
                continue;
            const int y = 479 - row;
            d.left = std::min(d.left, x);
            d.right = std::max(d.right, x);
            d.bottom = std::min(d.bottom, y);
            d.top = std::max(d.top, y);
        }
    return d;
}

} // namespace

TEST(Readouts, AutopilotStatesDashTheNavigationReadouts) {
    info_set_blink(TRUE);
    set_float("IXTE", 1234.5f, D_DISTANCE);
    set_float("IDTG", 1234.5f, D_DISTANCE);
    set_float("IDST", 1234.5f, D_DISTANCE);
    H_DATABASE_bUpdateEverythingS32(FCID("ITTG"), 3725, P_HIGHEST, D_TIME, nullptr, DB_NO_TIMEOUT);
    set_float("IVMG", 12.5f, D_SPEED);
    const S32 dashes = static_cast<S32>(
        G_STRING_u32GetWidth(f18x32_font_def_ptr, reinterpret_cast<const BYTE*>("---")));
    auto width = [](FOURCHARID item) {
        Canvas c;
        return T_INFO_nDrawInfoBox(c.bmp, 0, 60, 10, 10, item, f18x32_font_def_ptr,
                                   std_11x14_font_def_ptr, IBS_WHITE_BAR,
                                   INSTRUMENTATION_JUSTIFY_RIGHT, 0);
    };
    struct Row {
        S32 connected, mode;
        FOURCHARID item;
        bool dashed;
    };
    const Row rows[] = {
        {0, 3, FCID("IDTG"), false}, {1, 3, FCID("IXTE"), true},  {1, 3, FCID("IDTG"), true},
        {1, 3, FCID("IDST"), true},  {1, 3, FCID("ITTG"), true},  {1, 3, FCID("IVMG"), true},
        {1, 9, FCID("ITTG"), true},  {1, 9, FCID("IDTG"), false}, {1, 9, FCID("IXTE"), false},
        {1, 5, FCID("IDTG"), false}, {1, 5, FCID("IXTE"), false}, {0, 9, FCID("ITTG"), false},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        Autopilot a;
        a.connected = r.connected;
        a.mode = r.mode;
        set_autopilot(a);
        const S32 w = width(r.item);
        if (r.dashed)
            EXPECT_EQ(w, dashes) << "row " << i;
        else
            EXPECT_GT(w, dashes) << "row " << i;
    }
    clear_items(kAutopilotItems);
}

TEST(Readouts, AutopilotPropellerBesideTheSpeed) {
    set_float("ISPD", 4.8f, D_SPEED);
    set_float("IDEP", 12.3f, D_DEPTH);
    H_DATABASE_bUpdateValueU32(FCID("SUSP"), U_KNOTS, P_HIGHEST);
    // The icon's row: under the title, which sits 2 pixels below the box's
    // top less the units font's core height (and 1 pixel up for this font).
    const S32 titleY =
        200 + 70 - static_cast<S32>(G_FONTS_u32GetCoreHeight(std_11x14_font_def_ptr)) - 2 + 1;
    const S32 icon = static_cast<S32>(G_ICON_u32GetHeight(&Propeller0_icon));

    struct Row {
        const char* what;
        Autopilot a;
        bool blink;
        FOURCHARID item;
        bool drawn;
        S32 lower;       // pixels below the usual place
        bool withCruise; // the gauge follows
    };
    auto ap = [](auto&& set) {
        Autopilot a;
        set(a);
        return a;
    };
    const Row rows[] = {
        {"turning", ap([](Autopilot& a) { a.running = 1, a.thrust = 2.5f; }), false, FCID("ISPD"),
         true, 0, false},
        {"running without thrust", ap([](Autopilot& a) { a.running = 1; }), false, FCID("ISOG"),
         true, 0, false},
        {"navigating, blink on", ap([](Autopilot&) {}), true, FCID("ISPD"), true, 0, false},
        {"navigating, blink off", ap([](Autopilot&) {}), false, FCID("ISPD"), false, 0, false},
        {"heading lock in manual", ap([](Autopilot& a) { a.mode = 0, a.heading = 1; }), true,
         FCID("ISPD"), true, 4, false},
        {"idle in manual", ap([](Autopilot& a) { a.mode = 0; }), true, FCID("ISPD"), false, 0,
         false},
        {"cruise", ap([](Autopilot& a) { a.running = 1, a.thrust = 1.0f, a.cruise = 1; }), false,
         FCID("ISPD"), true, 0, true},
        {"not connected", ap([](Autopilot& a) { a.connected = 0, a.running = 1; }), true,
         FCID("ISPD"), false, 0, false},
        {"navigation not allowed", ap([](Autopilot& a) { a.navigation = 0, a.running = 1; }), true,
         FCID("ISPD"), false, 0, false},
        {"not a speed", ap([](Autopilot& a) { a.running = 1; }), true, FCID("IDEP"), false, 0,
         false},
    };
    for (const Row& r : rows) {
        if (r.item == FCID("ISOG")) set_float("ISOG", 4.8f, D_SPEED);
        info_set_blink(r.blink ? TRUE : FALSE);
        Autopilot none = r.a;
        none.connected = 0;
        set_autopilot(none);
        const std::vector<U16> without = box_of(r.item);
        set_autopilot(r.a);
        const Canvas::Box d = differences(without, box_of(r.item));
        if (!r.drawn) {
            EXPECT_GT(d.left, d.right) << r.what;
            continue;
        }
        ASSERT_LE(d.left, d.right) << r.what;
        const S32 top = titleY - 4 - r.lower; // the icon's top row is below this
        EXPECT_GE(d.left, 304) << r.what;
        EXPECT_LE(d.top, top - 1) << r.what;
        EXPECT_GE(d.bottom, top - icon) << r.what;
        EXPECT_LT(d.top, titleY - 4) << r.what;
        EXPECT_EQ(d.right < 304 + 15 + 5, !r.withCruise) << r.what << " right " << d.right;
    }
    // A propeller that runs without thrust stands still at its first frame.
    Autopilot still;
    still.running = 1;
    set_autopilot(still);
    box_of(FCID("ISPD"));
    EXPECT_EQ(info_propeller_index(), 0u);
    info_set_blink(TRUE);
    clear_items(kAutopilotItems);
}

// A speed whose value starts at its box's left (the title on the right, as
// in the time-to-go-over-speed box): the propeller, and the cruise gauge
// after it, end under the title at the box's right, each of their pixels on
// the bar and none on the value or its unit.
TEST(Readouts, AutopilotPropellerBesideALeftAlignedSpeed) {
    set_float("ISPD", 48.5f, D_SPEED);
    H_DATABASE_bUpdateValueU32(FCID("SUSP"), U_KNOTS, P_HIGHEST);
    info_set_blink(FALSE);
    const auto box = [] {
        Canvas c;
        G_BMP_vSet(c.bmp, 0x2945);
        T_INFO_nDrawInfoBox(c.bmp, 156, 46, 300, 200, FCID("ISPD"), f18x32_font_def_ptr,
                            std_11x14_font_def_ptr, IBS_WHITE_BAR, JUSTIFY_LEFT, 0);
        return c.pixels();
    };
    const S32 icon = static_cast<S32>(G_ICON_u32GetWidth(&Propeller0_icon));
    const S32 gauge = static_cast<S32>(G_ICON_u32GetWidth(&Cruise_icon));
    for (const bool cruise : {false, true}) {
        Autopilot a;
        a.running = 1;
        a.cruise = cruise ? 1 : 0;
        Autopilot none = a;
        none.connected = 0;
        set_autopilot(none);
        const std::vector<U16> without = box();
        set_autopilot(a);
        const std::vector<U16> with = box();
        const Canvas::Box d = differences(without, with);
        ASSERT_LE(d.left, d.right) << cruise;
        EXPECT_LE(d.right, 300 + 156 - 5) << cruise;
        EXPECT_GE(d.left, 300 + 156 - 4 - icon - (cruise ? 5 + gauge : 0)) << cruise;
        const U16 bar = without[static_cast<size_t>((479 - 202) * 800 + 302)];
        for (size_t i = 0; i < with.size(); ++i) {
            if (with[i] != without[i]) {
                ASSERT_EQ(without[i], bar)
                    << "x " << i % 800 << " y " << 479 - i / 800 << " " << cruise;
            }
        }
    }
    info_set_blink(TRUE);
    clear_items(kAutopilotItems);
}

// The text calls place their text as the boxes are placed (a negative x
// from the right edge, a negative y from the top) in the readout colour;
// a right-aligned text too wide for its room starts at x 0.
TEST(Readouts, TextCallsPlaceTheirTextAsTheBoxesAre) {
    using Call = void (*)(BITMAP*, S32, S32, LANG_TEXT*, const FONT_DEF*, U32);
    const FONT_DEF* f = std_11x14_font_def_ptr;
    const BYTE* text = reinterpret_cast<const BYTE*>(lang::Depth[0]);
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(f, text));
    const struct {
        const char* what;
        Call call;
        S32 x, y;
        S32 left, baseline;
    } cases[] = {
        {"text", T_INFO_vDrawText, 10, 100, 10, 100},
        {"text from the top right", T_INFO_vDrawText, -200, -50, 600, 430},
        {"title from the right", T_INFO_vDrawInfoTitleText, -200, 20, 600, 20},
        {"right-aligned", T_INFO_vDrawTextRight, 300, 100, 300 - w, 100},
        {"right-aligned from the top right", T_INFO_vDrawTextRight, -100, -40, 700 - w, 440},
        {"right-aligned without room", T_INFO_vDrawTextRight, 5, 100, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas drawn, expected;
        G_BMP_vSet(drawn.bmp, 0x2945);
        G_BMP_vSet(expected.bmp, 0x2945);
        c.call(drawn.bmp, c.x, c.y, &lang::Depth, f, 0);
        POINT at{c.left, c.baseline};
        G_STRING_vPut(expected.bmp, gCOLOR_pcolColorTable[131], &at, f, text);
        const Canvas::Box d = differences(drawn.pixels(), expected.pixels());
        EXPECT_GT(d.left, d.right) << "differs in x " << d.left << ".." << d.right;
    }
}

// The debug boxes stand one under the other from the top-left corner.
TEST(Readouts, DebugLayerStacksSixBoxesFromTheTop) {
    static const char* const kKeys[] = {"DDB1", "DDB2", "DDB3", "DDB4", "DDB5", "DDB6"};
    for (const char* k : kKeys)
        H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 7, P_HIGHEST,
                                        D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    Canvas c;
    G_BMP_vSet(c.bmp, 0x2945);
    T_INFO_vDrawInfoLayer_Debug(c.bmp, INSTRUMENTATION_JUSTIFY_RIGHT, 0);
    const Canvas::Box white = c.extent(gCOLOR_pcolColorTable[128]);
    EXPECT_EQ(white.left, 0);
    EXPECT_EQ(white.top, 479);
    EXPECT_EQ(white.bottom, 480 - 144);
    for (const char* k : kKeys)
        H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
}

// The object texts: the generated tables, unit conversion and the line
// helpers, every English example of the single-object rules, the master
// rules and the phrase builders on descriptions built here (names from a
// card's texts), each out-of-range card value leaving its word out or
// reading "Unknown code", and two tasks describing at once.
#include "chartcard.h"
#include "vchart/xp_defs.h"
#include "vchart_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vchart_test::open_card;
using vchart_test::read_card;

// Names on the card's English texts.
constexpr ULONG kAlpha = 100;
constexpr ULONG kQuoted = 101;
constexpr ULONG kLongName = 102;

// A description built entry by entry.
struct DESCR {
    XP_OBJ_DESCR d{};
    XP_OBJECT_VALUE& add(UCHAR kind, UINT16 code, UCHAR type) {
        const SINT i = d.iMaxLines++;
        d.ucObjType[i] = kind;
        d.uiObjCode[i] = code;
        d.unObjValue[i] = XP_OBJECT_VALUE{};
        d.unObjValue[i].ucAttributeType = type;
        return d.unObjValue[i];
    }
    DESCR& object(UINT16 code) {
        add(XP_KIND_OBJECT, code, 0);
        return *this;
    }
    DESCR& e(UINT16 attribute, UCHAR v) {
        add(XP_KIND_ATTRIBUTE, attribute, CH2_ATTR_ENUM).unAttributeValue.ucEnum = v;
        return *this;
    }
    DESCR& list(UINT16 attribute, std::vector<UCHAR> values) {
        auto& l = add(XP_KIND_ATTRIBUTE, attribute, CH2_ATTR_LIST).unAttributeValue.sList;
        l.iNoInList = static_cast<SINT>(values.size());
        if (!values.empty()) std::memcpy(l.ucAttributeListValue, values.data(), values.size());
        return *this;
    }
    DESCR& f(UINT16 attribute, double v, UCHAR unit = 0) {
        add(static_cast<UCHAR>(unit << 4 | XP_KIND_ATTRIBUTE), attribute, CH2_ATTR_FLOAT)
            .unAttributeValue.fFloat = v;
        return *this;
    }
    DESCR& text(UINT16 attribute, ULONG id) {
        add(XP_KIND_ATTRIBUTE, attribute, CH2_ATTR_TEXT).unAttributeValue.ulUnsignedInteger = id;
        return *this;
    }
    DESCR& string(UINT16 attribute, const char* s, SINT count) {
        auto& t = add(XP_KIND_ATTRIBUTE, attribute, CH2_ATTR_STRING).unAttributeValue.sString;
        std::strncpy(t.cString, s, sizeof t.cString - 1);
        t.iNoOfCharsInString = count;
        return *this;
    }
    DESCR& name(ULONG id) { return text(109, id); }
    DESCR& master(UCHAR slaves, bool light, bool fog, bool topmark) {
        d.sMasterRelationInfo = {1, slaves, light, fog, topmark};
        return *this;
    }
};

class ObjectTexts : public ::testing::Test {
  protected:
    void SetUp() override {
        U_CHART_CACHE_vInit();
        chartcard::SCENE s = vchart_test::one_map({});
        chartcard::LANGUAGE en;
        en.code = "EN";
        en.texts = {{100, "Alpha"}, {101, "\"Quoted\" bank"}, {102, std::string(1100, 'n')}};
        s.languages = {en};
        const SINT id = open_card(chartcard::write_card(s));
        resources_ = std::make_unique<RESOURCECONTEXT2>();
        ASSERT_TRUE(read_card([&] {
            SINT n = 0;
            ASSERT_EQ(ch2_LoadLanguageDirectory(id, resources_.get(), &n), GP_OK);
            ASSERT_EQ(ch2_SetLanguage("EN", resources_.get()), GP_OK);
            ASSERT_EQ(ch2_LoadTextResourceTable(resources_.get()), GP_OK);
        }));
    }
    void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }

    // The line of a description, as the information panel asks for it.
    std::string line(const DESCR& d, SINT language = 0, SINT unit = XP_METRES) {
        std::string out;
        EXPECT_TRUE(read_card([&] {
            xp_Init(language, resources_.get(), nullptr, nullptr, unit);
            char text[XP_TEXT_SIZE] = {};
            SINT flag = 1;
            EXPECT_EQ(xp_GetNaturalLanguageString(&d.d, text, &flag), GP_OK);
            out = text;
        }));
        return out;
    }
    // One phrase builder's text.
    std::string built(SINT n, const DESCR& d) {
        std::string out;
        EXPECT_TRUE(read_card([&] {
            xp_Init(0, resources_.get(), nullptr, nullptr, XP_METRES);
            char text[XP_TEXT_SIZE] = {};
            xp_PhraseConstr(n)(&d.d, text);
            out = text;
        }));
        return out;
    }

    std::unique_ptr<RESOURCECONTEXT2> resources_;
};

TEST_F(ObjectTexts, TablesHoldTheirRows) {
    xp_Init(7, nullptr, nullptr, nullptr, XP_METRES); // another language: English
    struct ROW {
        const char* (*lookup)(SINT);
        SINT row;
        const char* text;
    };
    const ROW rows[] = {
        {xp_GetLangString, 1, "."},
        {xp_GetLangString, 16, "white"},
        {xp_GetLangString, 93, "pink"},
        {xp_GetLangString, 94, "flashing"},
        {xp_GetLangString, 117, "fixed and alternating flashing"},
        {xp_GetLangString, 128, "cardinal buoy"},
        {xp_GetLangString, 171, ", X-shape (St. Andrew's cross)"},
        {xp_GetLangString, 188, "triangle, point up"},
        {xp_GetLangString, 192, ", T-shape"},
        {xp_GetLangString, 198, "Vertical Soundings"},
        {xp_GetLangString, 199, ""},
        {xp_GetLangString, 0, ""},
        {xp_GetLangAttributeString, 2, "Beacon shape"},
        {xp_GetLangAttributeString, 73, "Colour"},
        {xp_GetLangAttributeString, 228, ""},
        {xp_GetLangSystemTextResourcesString, 1, "ERROR TEXT (ENGLISH)"},
        {xp_GetLangSystemTextResourcesString, 1408, "Rocks"},
        {xp_GetLangSystemTextResourcesString, 1376, ""},
        {xp_GetLangSystemTextResourcesString, 1513, ""},
    };
    for (const ROW& r : rows)
        EXPECT_STREQ(r.lookup(r.row), r.text) << r.row;
    struct NAME {
        UINT16 code;
        const char* text;
    };
    const NAME names[] = {
        {0, "Invalid feature"},
        {1, "Anchorage area"},
        {5, "Cardinal beacon"},
        {10, "Berth"},
        {11, "Cardinal Buoy"},
        {14, "Lateral buoy"},
        {17, "Bridge"},
        {42, "Depth contour"},
        {71, "Light"},
        {159, "Wreck"},
        {200, "Addresses"},
        {203, "Master-Slave Relation"},
        {214, "Port Service Guide"},
        {215, "Panoramic Photo"},
        {216, "Unknown code"},
        // No short name: past the map's codes.
        {160, "Unknown code"},
        {199, "Unknown code"},
        {217, "Unknown code"},
        {999, "Unknown code"},
    };
    for (const NAME& n : names) {
        EXPECT_STREQ(xp_ch2_GetS57CodeTextShortDescription(n.code), n.text) << n.code;
        EXPECT_STREQ(xp_ch2_GetS57CodeTextDetailedDescription(n.code),
                     n.code < 160 || (n.code >= 200 && n.code <= 216) ? "" : "Unknown code");
    }
    struct LABEL {
        UINT16 code;
        const char* text;
    };
    const LABEL labels[] = {{1, "Beacon shape"},
                            {2, "Buoy shape"},
                            {72, "Colour"},
                            {92, "Horizontal clearance"},
                            {143, "Value of sounding"},
                            {146, "Vertical clearance"},
                            {221, "Telephone number"},
                            {0, ""},
                            {227, ""},
                            {260, ""}};
    for (const LABEL& l : labels)
        EXPECT_STREQ(xp_GetExtendS57AttributeEncodingText(l.code), l.text) << l.code;
    EXPECT_EQ(xp_GetLayerCodeFromS57Code(154), 124);
    EXPECT_EQ(xp_GetLayerCodeFromS57Code(14), 88);
    EXPECT_EQ(xp_GetLayerCodeFromS57Code(160), 255);
}

TEST_F(ObjectTexts, ValueTextsAreBoundedByTheirAttribute) {
    xp_Init(0, nullptr, nullptr, nullptr, XP_METRES);
    struct CASE {
        UINT16 attribute, value;
        const char* text; // null: none
    };
    const CASE cases[] = {
        {1, 1, "Stake, pole, perch, post"},
        {1, 2, "Withy"},
        {2, 2, "Can (cylindrical)"},
        {151, 2, "Always dry"},
        {151, 6, "Subject to inundation or flooding"},
        {151, 254, "Data not available"},
        {151, 255, "Unknown"},
        {151, 0, nullptr},
        // Past the attribute's own values: not the next attribute's text.
        {151, 7, "Unknown code"},
        {1, 200, "Unknown code"},
        {72, 14, "Unknown code"},
        {6, 1, "Unknown code"}, // an attribute the catalogue gives no values
        {109, 1, nullptr},      // not an enumeration
        {300, 1, nullptr},
    };
    for (const CASE& c : cases) {
        const char* t = xp_ch2_GetAttributeEnumText(c.attribute, c.value);
        if (c.text == nullptr)
            EXPECT_EQ(t, nullptr) << c.attribute << " " << c.value;
        else
            EXPECT_STREQ(t, c.text) << c.attribute << " " << c.value;
    }
    // Texts of stored values: lower-cased first letters, bounded copies.
    struct STORED {
        DESCR d;
        UINT16 object;
        const char* text;
    };
    const STORED stored[] = {
        {DESCR().e(151, 2), 159, "always dry"},
        {DESCR().e(151, 2), 214, "Always dry"},
        {DESCR().list(72, {3, 1}), 14, "red"},
        {DESCR().f(143, 12.5), 159, "12.50"},
        {DESCR().f(143, 12.0), 159, "12"},
        {DESCR().string(106, "ABCDEFGHIJKLMN", 14), 14, "aBCDEFGHIJKLMN"},
        // A count past what was stored reads no further than the text.
        {DESCR().string(106, "XY", 200), 214, "XY"},
        {DESCR().text(109, 2), 214, "Unknown"},
    };
    for (const STORED& s : stored) {
        char out[XP_TEXT_SIZE] = {};
        xp_getstring_from_attrib_value(s.object, s.d.d.uiObjCode[0], &s.d.d.unObjValue[0], out);
        EXPECT_STREQ(out, s.text);
    }
}

TEST_F(ObjectTexts, DepthsConvertIntoTheUnitOfTheUser) {
    struct CASE {
        double value;
        UCHAR unit;
        SINT target;
        const char* text;
        const char* label;
    };
    const CASE cases[] = {
        {10, 2, XP_FEET, "32.81", "ft"},    {2, 4, XP_FEET, "12", "ft"},
        {5, 2, XP_METRES, "5", "m"},        {2, 4, XP_METRES, "3.66", "m"},
        {10, 3, XP_FATHOMS, "1.67", "fms"}, {3, 8, XP_FEET, "3", "kt"},
        {2.5, 8, XP_METRES, "2.50", "kt"},  {10, 2, 9, "0", ""},
    };
    for (const CASE& c : cases) {
        xp_Init(0, nullptr, nullptr, nullptr, c.target);
        const DESCR d = DESCR().object(41).f(82, c.value, c.unit);
        char value[XP_TEXT_SIZE], label[XP_TEXT_SIZE];
        EXPECT_EQ(xp_ConvertUnits(&d.d, 1, value, label), GP_OK);
        EXPECT_STREQ(value, c.text) << c.value << " unit " << int(c.unit);
        EXPECT_STREQ(label, c.label);
    }
    EXPECT_DOUBLE_EQ(xp_ConvertFathomsToMeters(1), 1.8287999629974365);
    EXPECT_DOUBLE_EQ(xp_ConvertFathomsToFeet(1), 6);
}

TEST_F(ObjectTexts, LineHelpers) {
    struct CASE {
        const char* in;
        ERRORCODE (*f)(char*);
        const char* out;
    };
    const CASE cases[] = {{"red", xp_FormatTextString, "Red"},
                          {"9 red", xp_FormatTextString, "9 red"},
                          {"Always dry", xp_MakeStringLowerCase, "always dry"},
                          {"ALWAYS", xp_MakeStringLowerCase, "aLWAYS"}};
    for (const CASE& c : cases) {
        char t[32];
        std::strcpy(t, c.in);
        c.f(t);
        EXPECT_STREQ(t, c.out);
    }
    char line[XP_TEXT_SIZE] = {};
    xp_FormatLineString("Colour", "red", 1, line, XP_TEXT_SIZE);
    EXPECT_STREQ(line, "  Colour: red");
    std::memset(line, 0, sizeof line);
    xp_FormatLineString(nullptr, "red", 0, line, XP_TEXT_SIZE);
    EXPECT_STREQ(line, "red");
    std::memset(line, 0, sizeof line);
    xp_FormatLineString("Colour", std::string(1021, 'x').c_str(), 1, line, XP_TEXT_SIZE);
    EXPECT_STREQ(line, "");
    xp_Init(0, nullptr, nullptr, nullptr, XP_METRES);
    const DESCR d = DESCR().object(14).list(72, {3, 1}).f(143, 4, 2);
    xp_GetDetailedLanguageStrings(&d.d, 0, 0, line);
    EXPECT_STREQ(line, "Lateral buoy");
    xp_GetDetailedLanguageStrings(&d.d, 1, 1, line);
    EXPECT_STREQ(line, "  Colour: White");
    xp_GetDetailedLanguageStrings(&d.d, 1, -99, line);
    EXPECT_STREQ(line, "  Colour: Data not available");
    xp_GetDetailedLanguageStrings(&d.d, 2, 0, line);
    EXPECT_STREQ(line, "  Value of sounding: 4 m");
    // A stored text keeps its case; a port-services guide's line has no
    // label and the indent of every attribute line.
    const DESCR named = DESCR().object(14).string(106, "North Pier", 10);
    xp_GetDetailedLanguageStrings(&named.d, 1, 0, line);
    EXPECT_EQ(std::string(line).substr(std::string(line).find(": ") + 2), "North Pier") << line;
    const DESCR guide = DESCR().object(214).string(106, "North Pier", 10);
    xp_GetDetailedLanguageStrings(&guide.d, 1, 0, line);
    EXPECT_STREQ(line, " North Pier");
}

// The English examples of the single-object rules and the builders.
TEST_F(ObjectTexts, SingleObjectsReadAsTheRulesSay) {
    struct CASE {
        const char* what;
        DESCR d;
        const char* text;
    };
    const CASE cases[] = {
        {"lateral buoy", DESCR().object(14).list(72, {3, 1}).e(2, 2).name(kAlpha),
         "Red-white lateral buoy (can, i.e. cylindrical shape) \"Alpha\"."},
        {"lateral buoy without colours", DESCR().object(14).e(2, 2).name(kAlpha),
         "Lateral buoy \"Alpha\"."},
        {"lateral buoy with no colour", DESCR().object(14).list(72, {}).name(kAlpha),
         "Lateral buoy \"Alpha\"."},
        {"a name with its own quote", DESCR().object(14).list(72, {4}).name(kQuoted),
         "Green lateral buoy \"Quoted\" bank."},
        {"light, builder 4", DESCR().object(71).e(101, 2).list(72, {1, 3}).f(128, 5, 10),
         "White-red flashing light with a period of 5 seconds."},
        {"light, builder 3", DESCR().object(71).e(101, 2).list(72, {3}).f(128, 2.5, 10).f(142, 12),
         "Red flashing light with a period of 2.5 seconds and a range of 12 miles."},
        {"light, builder 5", DESCR().object(71).e(101, 8).list(72, {4}).f(142, 3),
         "Green occulting light with a range of 3 miles."},
        {"light, builder 6", DESCR().object(71).e(101, 2).list(72, {1, 3, 4}),
         "White-red-green flashing light."},
        {"fixed light, builder 7", DESCR().object(71).e(101, 1).list(72, {6}).f(142, 4),
         "Yellow fixed light with a range of 4 miles."},
        {"fixed light, builder 8", DESCR().object(71).e(101, 1).list(72, {6}),
         "Yellow fixed light."},
        {"fixed light, builder 19", DESCR().object(71).e(101, 1), "Fixed light."},
        {"light, builder 17", DESCR().object(71).e(101, 4).f(128, 1),
         "Quick-flashing light with a period of 1 seconds."},
        {"light, builder 18", DESCR().object(71).e(101, 4), "Quick-flashing light."},
        {"light, builder 20", DESCR().object(71).list(72, {1}), "Light."},
        {"light with no colour", DESCR().object(71).e(101, 2).list(72, {}), "Light."},
        {"fog signal, builder 9", DESCR().object(56).e(26, 3), "A siren as fog signal."},
        {"fog signal, builder 21", DESCR().object(56), "Fog signal."},
        {"cardinal buoy, builder 12", DESCR().object(11).e(11, 1), "North cardinal buoy."},
        {"cardinal beacon, builder 13", DESCR().object(5).e(11, 4).name(kAlpha),
         "West cardinal beacon \"Alpha\"."},
        {"cardinal buoy without quadrant", DESCR().object(11), "Cardinal Buoy."},
        {"lateral beacon", DESCR().object(7).list(72, {4}).e(1, 1),
         "Green lateral beacon (stake, pole, perch or post)."},
        {"daymark", DESCR().object(40).list(72, {3}).name(kAlpha), "Red daymark \"Alpha\"."},
        // The topmark phrase ends its own sentence; the rule's end follows.
        {"topmark, builder 10", DESCR().object(143).list(72, {2, 6}).e(135, 13),
         "Black-yellow topmark; shape: two cones (points upward).."},
        {"topmark without shape", DESCR().object(143).list(72, {2}), "Top mark."},
        {"conveyor: the value first", DESCR().object(30).e(16, 1).name(kAlpha),
         "Aerial cableway (telepheric) \"Alpha\"."},
        {"restricted area: both categories in order",
         DESCR().object(120).list(52, {1}).list(120, {1}),
         "Restricted area (anchoring prohibited, offshore safety zone)."},
        {"anchorage area without categories", DESCR().object(1).name(kAlpha),
         "Anchorage area \"Alpha\"."},
        {"data quality", DESCR().object(85).name(kAlpha), "."},
        {"berth without name", DESCR().object(10), "Berth."},
        {"bridge", DESCR().object(17).f(146, 12, 2).f(92, 30, 2).name(kAlpha),
         "Bridge \"Alpha\" (Vertical clearance:12 m, Horizontal clearance:30 m)."},
        {"bridge without vertical clearance", DESCR().object(17).f(92, 30, 2), "Bridge."},
        {"depth area", DESCR().object(41).f(82, 5, 2).f(83, 10, 2).e(84, 1),
         "Depth area (5-10 metres m)."},
        {"depth area without the deeper", DESCR().object(41).f(82, 5, 2), "Depth area (5 m)."},
        {"depth contour", DESCR().object(42).f(138, 20, 2), "Depth contour (20 m)."},
        {"wreck", DESCR().object(159).e(70, 2).f(143, 3.5, 2).e(151, 3),
         "Wreck (dangerous wreck, Value of sounding:3.50 m, always under water/submerged)."},
        {"wreck without category", DESCR().object(159).f(143, 3.5, 2), "Wreck."},
        {"rock awash", DESCR().object(154).e(151, 5), "Rocks (awash)."},
        {"rock always dry", DESCR().object(154).e(151, 2), "Rocks."},
        {"landmark with category", DESCR().object(76).list(36, {3}).list(89, {33}),
         "Chimney (light support)."},
        {"building with function", DESCR().object(19).list(89, {20}), "Single building (church)."},
        {"a code without a rule", DESCR().object(210).name(kAlpha), "Traffic line \"Alpha\"."},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(line(c.d), c.text) << c.what;
}

TEST_F(ObjectTexts, MastersJoinTheirSlaves) {
    const DESCR buoy = DESCR().object(14).list(72, {3}).e(2, 2).name(kAlpha);
    auto with = [](DESCR d, bool light, bool fog, bool topmark) {
        if (light) d.object(71).e(101, 2).list(72, {3}).f(128, 4, 10);
        if (fog) d.object(56).e(26, 7);
        if (topmark) d.object(143).list(72, {3}).e(135, 5);
        return d;
    };
    const std::string b = "Red lateral buoy (can, i.e. cylindrical shape) \"Alpha\"";
    const std::string l = "red flashing light with a period of 4 seconds";
    const std::string f = "a bell as fog signal";
    const std::string t = "Red topmark; shape: cylinder (can).";
    struct CASE {
        bool light, fog, topmark;
        std::string text;
    };
    const CASE cases[] = {
        {false, false, false, b + "."},
        {true, false, false, b + " having " + l + "."},
        {false, true, false, b + " having " + f + "."},
        {false, false, true, b + ". " + t},
        {true, true, false, b + " having " + l + " and " + f + "."},
        {true, false, true, b + " having " + l + ". " + t},
        {false, true, true, b + " having " + f + ". " + t},
        {true, true, true, b + " having " + l + " and " + f + ". " + t},
    };
    for (const CASE& c : cases) {
        DESCR d = with(buoy, c.light, c.fog, c.topmark);
        d.master(static_cast<UCHAR>(c.light + c.fog + c.topmark), c.light, c.fog, c.topmark);
        EXPECT_EQ(line(d), c.text) << c.light << c.fog << c.topmark;
    }
    // A cardinal beacon with only a topmark.
    DESCR beacon = DESCR().object(5).e(11, 1).object(143).list(72, {2}).e(135, 13);
    beacon.master(1, false, false, true);
    EXPECT_EQ(line(beacon),
              "North cardinal beacon. Black topmark; shape: two cones (points upward).");
    // A light and a slave of the other kind: no rule, no text.
    DESCR other = with(buoy, true, false, false).object(213);
    other.master(2, true, false, false);
    EXPECT_EQ(line(other), "");
    // One slave of the other kind.
    DESCR one = DESCR(buoy).object(213);
    one.master(1, false, false, false);
    EXPECT_EQ(line(one), b + ". Point of work");
}

TEST_F(ObjectTexts, BuilderPieces) {
    EXPECT_EQ(built(12, DESCR().object(11).e(11, 1)), "North cardinal buoy");
    EXPECT_EQ(built(10, DESCR().object(143).list(72, {2, 6}).e(135, 13)),
              "black-yellow topmark; shape: two cones (points upward).");
    EXPECT_EQ(built(4, DESCR().object(71).e(101, 2).list(72, {1, 3}).f(128, 5)),
              "white-red flashing light with a period of 5 seconds");
    EXPECT_EQ(built(17, DESCR().object(71).e(101, 2).f(128, 2.5)),
              "flashing light with a period of 2.5 seconds");
    EXPECT_EQ(built(0, DESCR().object(159)), "Wreck");
    EXPECT_EQ(built(14, DESCR()), "having");
    EXPECT_EQ(built(15, DESCR()), "and");
    EXPECT_EQ(built(16, DESCR()), ".");
}

// The other languages: their word orders, articles and connecting words,
// ISO 8859-1 bytes.
TEST_F(ObjectTexts, OtherLanguagesComposeInTheirOwnOrder) {
    DESCR buoy = DESCR().object(14).list(72, {3}).e(2, 2).name(kAlpha);
    buoy.object(71).e(101, 2).list(72, {3}).f(128, 4, 10);
    buoy.object(143).list(72, {3}).e(135, 5);
    buoy.master(2, true, false, true);
    struct CASE {
        SINT language;
        const char* text;
    };
    const CASE cases[] = {
        {XP_FRENCH,
         "Bou\351e lat\351rale (cylindrique) rouge \"Alpha\" ayant un feu \340 \351clats "
         "rouge avec une p\351riode de 4 secondes. Voyant rouge; forme : cylindre."},
        {XP_SPANISH,
         "Boya lateral (cil\355ndrica) roja \"Alpha\" que tiene una luz de destellos roja "
         "con un periodo de 4 segundos. Marca de tope roja; forma: cilindro."},
        {XP_GERMAN, "Rote Lateraltonne (Stumpftonne) \"Alpha\" mit rotem Blitzfeuer Wiederkehr 4 "
                    "Sekunden. Rotes Toppzeichen; Form: Zylinder."},
        {XP_ITALIAN, "Boa laterale (cilindrica) rossa \"Alpha\" con luce lampeggiante rossa di "
                     "periodo 4 secondi. Miraglio rosso; forma: cilindro."},
        {5, "Red lateral buoy (can, i.e. cylindrical shape) \"Alpha\" having red flashing light "
            "with a period of 4 seconds. Red topmark; shape: cylinder (can)."},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(line(buoy, c.language), c.text) << c.language;
    struct BUILT {
        SINT language, builder;
        DESCR d;
        const char* text;
    };
    const BUILT built_cases[] = {
        {XP_FRENCH, 4, DESCR().object(71).e(101, 2).list(72, {1}).f(128, 5),
         "un feu \340 \351clats blanc avec une p\351riode de 5 secondes"},
        {XP_FRENCH, 20, DESCR().object(71), "un feu"},
        {XP_SPANISH, 7, DESCR().object(71).e(101, 1).list(72, {4}).f(142, 2),
         "una luz fija verde con un alcance de 2 millas"},
        {XP_ITALIAN, 4, DESCR().object(71).e(101, 2).list(72, {1}).f(128, 5),
         "luce lampeggiante bianca di periodo 5 secondi"},
        {XP_ITALIAN, 14, DESCR(), "con"},
        {XP_GERMAN, 18, DESCR().object(71).e(101, 2), "Blitzfeuer "},
        {XP_GERMAN, 17, DESCR().object(71).e(101, 2).f(128, 2.5),
         "Blitzfeuer Wiederkehr 2.5 Sekunden"},
        {XP_GERMAN, 15, DESCR(), "mit"},
        {XP_GERMAN, 12, DESCR().object(11).e(11, 3), "S\374d Kardinaltonne"},
        {XP_FRENCH, 12, DESCR().object(11).e(11, 3), "bou\351e cardinale Sud"},
        {XP_SPANISH, 9, DESCR().object(56).e(26, 3), "se\361al de niebla de sirena"},
    };
    for (const BUILT& b : built_cases) {
        std::string out;
        ASSERT_TRUE(read_card([&] {
            xp_Init(b.language, resources_.get(), nullptr, nullptr, XP_METRES);
            char text[XP_TEXT_SIZE] = {};
            xp_PhraseConstr(b.builder)(&b.d.d, text);
            out = text;
        }));
        EXPECT_EQ(out, b.text) << b.language << " builder " << b.builder;
    }
}

// Card values outside their blocks leave their words out.
TEST_F(ObjectTexts, OutOfRangeCardValuesLeaveTheirWordsOut) {
    struct CASE {
        const char* what;
        SINT builder;
        DESCR d;
        const char* text;
    };
    const CASE cases[] = {
        {"colour 14 among colours", 1, DESCR().object(14).list(72, {3, 14, 0, 255, 1}),
         "red-white lateral buoy"},
        {"buoy shape 9", 1, DESCR().object(14).list(72, {3}).e(2, 9), "red lateral buoy"},
        {"buoy kind of another code", 1, DESCR().object(17).list(72, {3}), "red "},
        {"beacon shape 8", 2, DESCR().object(7).list(72, {3}).e(1, 8), "red lateral beacon"},
        {"light character 22", 6, DESCR().object(71).e(101, 22).list(72, {1}), "white  light"},
        {"light character 30", 18, DESCR().object(71).e(101, 30), "light"},
        {"light character 0", 18, DESCR().object(71).e(101, 0), "light"},
        {"light character 28", 18, DESCR().object(71).e(101, 28), "alternating light"},
        {"fog category 11", 9, DESCR().object(56).e(26, 11), " fog signal"},
        {"topmark shape 33", 10, DESCR().object(143).list(72, {2}).e(135, 33), "black topmark."},
        {"quadrant 5", 12, DESCR().object(11).e(11, 5), " cardinal buoy"},
        {"quadrant 0", 13, DESCR().object(5).e(11, 0), " cardinal beacon"},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(built(c.builder, c.d), c.text) << c.what;
}

// Long names and values never run past the 1,024-character line.
TEST_F(ObjectTexts, LinesStayWithinTheirBuffer) {
    const DESCR cases[] = {
        DESCR().object(10).name(kLongName),
        DESCR().object(14).list(72, {3}).name(kLongName),
        DESCR().object(120).list(52, {1}).list(120, {1}).name(kLongName),
        DESCR().object(159).e(70, 2).f(143, 3.5, 2).e(151, 3).name(kLongName),
    };
    for (const DESCR& d : cases) {
        const std::string t = line(d);
        EXPECT_LE(t.size(), static_cast<size_t>(XP_TEXT_SIZE - 1));
        EXPECT_GT(t.size(), 900u);
    }
    EXPECT_EQ(line(DESCR().object(10).name(kLongName)),
              "Berth \"" + std::string(1020 - 7, 'n') + "\".");
}

// Features loaded into the list as a search returns them, from a card.
TEST_F(ObjectTexts, TheListGroupsMastersWithTheirSlaves) {
    using chartcard::ATTRIBUTE;
    using chartcard::ITEM;
    auto point = [](int object, std::map<std::string, ATTRIBUTE> attributes, bool more) {
        chartcard::FEATURE f;
        f.object = object;
        f.attributes = std::move(attributes);
        f.east = 50000;
        f.north = 50000;
        ITEM i;
        i.type = 40;
        i.more_at_spot = more;
        i.members.push_back(f);
        return i;
    };
    auto e = [](double v) {
        ATTRIBUTE a;
        a.number = v;
        return a;
    };
    chartcard::LAYER l;
    l.code = 88;
    l.items = {
        // A lateral buoy with its light and topmark; its system 11 is left out.
        point(14, {{"MARSYS", e(11)}}, true),
        point(71, {{"LITCHR", e(2)}}, true),
        point(143, {{"TOPSHP", e(5)}}, false),
        // A buoy whose group a berth ends: two descriptions.
        point(14, {{"MARSYS", e(1)}}, true),
        point(10, {}, false),
        // A light alone, and a buoy with two lights (the second not stored).
        point(71, {{"LITCHR", e(3)}}, false),
        point(14, {{"MARSYS", e(1)}}, true),
        point(71, {{"LITCHR", e(2)}}, true),
        point(71, {{"LITCHR", e(4)}}, false),
    };
    for (int i = 0; i < 100; ++i)
        l.items.push_back(point(10, {}, false));
    const SINT id = open_card(chartcard::write_card(vchart_test::one_map({l})));
    auto ctx = std::make_unique<XP_OBJSLIST_CONTEXT>();
    ASSERT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        vchart_test::load_map(id, &map);
        xp_Init(0, nullptr, nullptr, nullptr, XP_METRES);
        xp_reset_objectinfo_list(ctx.get());
        LAYERCONTEXT2 layer;
        ASSERT_EQ(ch2_GetLayer(&map, &layer, 1), GP_OK);
        while (ch2_GetFeature(&map, &layer, &ctx->sFeatureCtx, 0) == GP_OK)
            EXPECT_EQ(xp_load_object_info(&map, ctx.get(), 1), GP_OK);
    }));
    const XP_OBJSLIST_INFO& list = ctx->sObjsInfo;
    // 100 descriptions; the features past them are dropped.
    EXPECT_EQ(list.iMaxLines, XP_MAX_DESCRIPTIONS);
    struct WANT {
        std::vector<UINT16> codes; // the entries' codes
        XP_MASTER_RELATION_INFO m;
        UCHAR objects, valid;
    };
    const WANT want[] = {
        {{14, 71, 101, 143, 135}, {1, 2, 1, 0, 1}, 2, 1},
        {{14, 103}, {1, 0, 0, 0, 0}, 1, 1},
        {{10}, {0, 0, 0, 0, 0}, 0, 1},
        {{71, 101}, {0, 0, 0, 0, 0}, 0, 1},
        {{14, 103, 71, 101}, {1, 1, 1, 0, 0}, 2, 0},
    };
    for (size_t n = 0; n < std::size(want); ++n) {
        const XP_OBJ_DESCR& d = list.sObjDescr[n];
        std::vector<UINT16> codes(d.uiObjCode, d.uiObjCode + d.iMaxLines);
        EXPECT_EQ(codes, want[n].codes) << n;
        const XP_MASTER_RELATION_INFO& m = d.sMasterRelationInfo;
        EXPECT_EQ(
            std::vector<int>({m.isMaster, m.ucNoofSlaves, m.isLightPresent, m.isFogSignalPresent,
                              m.isTopMarkPresent}),
            std::vector<int>({want[n].m.isMaster, want[n].m.ucNoofSlaves, want[n].m.isLightPresent,
                              want[n].m.isFogSignalPresent, want[n].m.isTopMarkPresent}))
            << n;
        EXPECT_EQ(list.sPointLayerData[n].ucNoOfObjectsInGroup, want[n].objects) << n;
        EXPECT_EQ(list.sPointLayerData[n].isValidGroup, want[n].valid) << n;
    }
}

// Two tasks at once, each with its own language tables: each gets its own
// sentences.
TEST_F(ObjectTexts, EachTaskKeepsItsOwnTables) {
    static const char* const shouted[XP_WORD_ROWS] = {
        "!", "", "LIGHT", "", "", "", "", "", "", "", "", "HAVING", "", "AND", "",
    };
    std::vector<const char*> words(shouted, shouted + XP_WORD_ROWS);
    for (auto& w : words)
        if (w == nullptr) w = "";
    DESCR d = DESCR().object(11).object(71);
    d.master(1, true, false, false);
    std::atomic<int> wrong{0};
    auto task = [&](bool loud) {
        xp_Init(0, nullptr, nullptr, nullptr, XP_METRES);
        if (loud) xp_SetLngTable(words.data());
        const std::string want =
            loud ? "Cardinal Buoy HAVING LIGHT!" : "Cardinal Buoy having light.";
        for (int i = 0; i < 2000; ++i) {
            char text[XP_TEXT_SIZE] = {};
            SINT flag = 1;
            xp_GetNaturalLanguageString(&d.d, text, &flag);
            if (want != text) ++wrong;
        }
    };
    std::thread a(task, false), b(task, true);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

// Position text in the three formats, and parsing it back.

#include "nav/maths/u_nav_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

constexpr U32 LAT = 19; // D_POSITION_LAT
constexpr U32 LON = 20; // D_POSITION_LON

// The unit's text with its degree mark shown as "º".
std::string shown(const char* s) {
    std::string out;
    for (; *s != '\0'; ++s)
        out += *s == NAV_DEGREE_MARK ? std::string("º") : std::string(1, *s);
    return out;
}

std::string format(U32 type, double v, NAV_FORMAT_ENUM f, INFO_POSITION_SPACING sp = IPS_SPACE) {
    char buf[NAV_POSITION_TEXT_SIZE];
    U_NAV_vFormatPosition(type, v, buf, f, 0, sp);
    return shown(buf);
}

TEST(NavPositionText, Formats) {
    const struct {
        U32 type;
        double value;
        NAV_FORMAT_ENUM format;
        INFO_POSITION_SPACING spacing;
        const char* text;
    } cases[] = {
        {LAT, -45.5, F_DD_MM_MMM, IPS_SPACE, "S 45º30.000'"},
        {LON, 7.25, F_DD_DDDDD, IPS_NO_SPACE, "E007.25000º"},
        {LAT, 7.25, F_DD_DDDDD, IPS_SPACE, "N 07.25000º"},
        {LON, -179.999999, F_DD_DDDDD, IPS_SPACE, "W 180.00000º"},
        {LAT, 10.9999999, F_DD_MM_MMM, IPS_SPACE, "N 11º00.000'"},
        {LAT, 10.99999, F_DD_MM_MMM, IPS_SPACE, "N 10º59.999'"},
        {LON, -0.0001, F_DD_MM_MMM, IPS_SPACE, "W 000º00.006'"},
        {LAT, 0.0, F_DD_MM_MMM, IPS_SPACE, "N 00º00.000'"},
        {LAT, 10 + 59.0 / 60 + 59.7 / 3600, F_DD_MM_SS, IPS_SPACE, "N 11º00'00\""},
        {LON, -(123 + 4.0 / 60 + 5.4 / 3600), F_DD_MM_SS, IPS_NO_SPACE, "W123º04'05\""},
        {LAT, 45 + 29.0 / 60 + 59.6 / 3600, F_DD_MM_SS, IPS_SPACE, "N 45º30'00\""},
        // Any other format value is degrees and minutes.
        {LAT, 45.5, static_cast<NAV_FORMAT_ENUM>(0), IPS_SPACE, "N 45º30.000'"},
        {LON, 45.5, static_cast<NAV_FORMAT_ENUM>(99), IPS_SPACE, "E 045º30.000'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format(c.type, c.value, c.format, c.spacing), c.text) << c.value;
    }
}

TEST(NavPositionText, NeverSixtyMinutesOrSeconds) {
    std::mt19937_64 g(7162);
    std::uniform_real_distribution<double> whole(0, 179);
    const double nearEdges[] = {0.0,          1e-9,       0.49e-3 / 60, 0.5e-3 / 60,
                                0.51e-3 / 60, 0.5 / 3600, 0.49 / 3600};
    for (int i = 0; i < 20000; ++i) {
        double d = std::floor(whole(g));
        double v = d + 1.0 - nearEdges[i % 7] * ((i / 7) % 2 ? 1 : -1) - (i % 3 == 0 ? 1.0 : 0.0);
        for (NAV_FORMAT_ENUM f : {F_DD_MM_MMM, F_DD_MM_SS}) {
            std::string s = format(LON, v, f);
            EXPECT_EQ(s.find("º60"), std::string::npos) << v << " " << s;
            EXPECT_EQ(s.find("'60"), std::string::npos) << v << " " << s;
        }
    }
}

TEST(NavPositionText, ParsingBack) {
    double v = 0;
    std::string t = std::string("N 45") + NAV_DEGREE_MARK + "30'";
    EXPECT_TRUE(U_NAV_bParsePosition(LAT, t.c_str(), &v, F_DD_MM_MMM, 0));
    EXPECT_EQ(v, 45.5);
    t[0] = 'X';
    v = 0;
    EXPECT_FALSE(U_NAV_bParsePosition(LAT, t.c_str(), &v, F_DD_MM_MMM, 0));
    EXPECT_EQ(v, 45.5); // stored anyway
    t = std::string("N45") + NAV_DEGREE_MARK + "30'";
    v = 7;
    EXPECT_FALSE(U_NAV_bParsePosition(LAT, t.c_str(), &v, F_DD_MM_MMM, 0));
    EXPECT_EQ(v, 7); // nothing stored
    EXPECT_FALSE(U_NAV_bParsePosition(LAT, "", &v, F_DD_MM_MMM, 0));
    EXPECT_FALSE(U_NAV_bParsePosition(LAT, "N", &v, F_DD_MM_MMM, 0));

    // South and west negate; a longitude takes E and W only.
    t = std::string("S 12") + NAV_DEGREE_MARK + "15.5'30\"";
    EXPECT_TRUE(U_NAV_bParsePosition(LAT, t.c_str(), &v, F_DD_MM_SS, 0));
    EXPECT_DOUBLE_EQ(v, -(12 + 15.5 / 60 + 30.0 / 3600));
    t = std::string("W 003.25000") + NAV_DEGREE_MARK;
    EXPECT_TRUE(U_NAV_bParsePosition(LON, t.c_str(), &v, F_DD_DDDDD, 0));
    EXPECT_EQ(v, -3.25);
    t = std::string("N 003.25000") + NAV_DEGREE_MARK;
    EXPECT_FALSE(U_NAV_bParsePosition(LON, t.c_str(), &v, F_DD_DDDDD, 0));
    // Without a degree mark the value is 0.
    EXPECT_TRUE(U_NAV_bParsePosition(LAT, "N 45.5", &v, F_DD_DDDDD, 0));
    EXPECT_EQ(v, 0);
    // Only 20 characters after the blank are read: a mark beyond them is not seen.
    t = std::string("N ") + std::string(19, '1') + NAV_DEGREE_MARK;
    EXPECT_TRUE(U_NAV_bParsePosition(LAT, t.c_str(), &v, F_DD_DDDDD, 0));
    EXPECT_GT(v, 1e18);
    t = std::string("N ") + std::string(20, '1') + NAV_DEGREE_MARK;
    EXPECT_TRUE(U_NAV_bParsePosition(LAT, t.c_str(), &v, F_DD_DDDDD, 0));
    EXPECT_EQ(v, 0);
}

TEST(NavPositionText, EveryFormatRoundTrips) {
    std::mt19937_64 g(71621);
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
    const struct {
        NAV_FORMAT_ENUM f;
        double resolution; // degrees
    } formats[] = {{F_DD_DDDDD, 0.5e-5}, {F_DD_MM_MMM, 0.5e-3 / 60}, {F_DD_MM_SS, 0.5 / 3600}};
    for (int i = 0; i < 5000; ++i) {
        for (const auto& fm : formats) {
            for (U32 type : {LAT, LON}) {
                double v = type == LAT ? lat(g) : lon(g);
                char buf[NAV_POSITION_TEXT_SIZE];
                U_NAV_vFormatPosition(type, v, buf, fm.f, 0, IPS_SPACE);
                double back = 1e9;
                ASSERT_TRUE(U_NAV_bParsePosition(type, buf, &back, fm.f, 0)) << buf;
                EXPECT_NEAR(back, v, fm.resolution + 1e-12) << shown(buf);
            }
        }
    }
}

// Another language's letters, installed the way the text table will.
NAV_HEMISPHERE_TEXTS other_language(U32 nLang) {
    if (nLang == 3) return NAV_HEMISPHERE_TEXTS{"Nord", "Sud", "Est", "Ouest"};
    return NAV_HEMISPHERE_TEXTS{"N", "S", "E", "W"};
}

TEST(NavPositionText, HemisphereLettersFollowTheLanguage) {
    U_NAV_vSetHemisphereTexts(other_language);
    char buf[NAV_POSITION_TEXT_SIZE];
    U_NAV_vFormatPosition(LON, -2.5, buf, F_DD_DDDDD, 3, IPS_SPACE);
    EXPECT_EQ(shown(buf), "O 002.50000º");
    double v = 0;
    EXPECT_TRUE(U_NAV_bParsePosition(LON, buf, &v, F_DD_DDDDD, 3));
    EXPECT_EQ(v, -2.5);
    EXPECT_FALSE(U_NAV_bParsePosition(LON, buf, &v, F_DD_DDDDD, 0)); // 'O' is no English letter
    U_NAV_vSetHemisphereTexts(nullptr);
    U_NAV_vFormatPosition(LON, -2.5, buf, F_DD_DDDDD, 3, IPS_SPACE);
    EXPECT_EQ(buf[0], 'W');
}

} // namespace

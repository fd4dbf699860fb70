// NMEA 0183 output: the rotation of the sentences and their exact texts,
// the caps of RMB, the time zone of ZDA and magnetic directions that stay
// within 0 to 360.
#include "nmea_test.h"

#include "core/runtime/u_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace ntest;

void put_u32(const char* k, U32 v) {
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
}
void put_s32(const char* k, S32 v) {
    H_DATABASE_bUpdateEverythingS32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
}
void put_float(const char* k, float v) {
    H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL,
                                      D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// The sentences of `n` output cycles, one a line without checksum and CR LF.
std::vector<std::string> cycles(int n) {
    port0_sent();
    for (int i = 0; i < n; ++i)
        T_NMEA_vHandleTransmit();
    std::vector<std::string> out;
    const std::string all = port0_sent();
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find("\r\n", at);
        if (end == std::string::npos) break;
        const std::string s = all.substr(at, end - at);
        EXPECT_EQ(s, sentence(s.substr(1, s.size() - 4)).substr(0, s.size())) << "checksum";
        out.push_back(s.substr(0, s.size() - 3));
        at = end + 2;
    }
    return out;
}

bool has_line(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(Output, WithoutFixEverySecondCarriesTheInvalidTexts) {
    for (const char* k : {"IPFI", "ILAT", "ILON", "IDEP", "ITMP", "INIP"})
        forget(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
    put_u32("SNOE", TRUE);
    put_u32("SNGE", TRUE);
    put_u32("SNNE", TRUE);
    const auto lines = cycles(4);
    // Each second DPT, HDG, HDT; the rotation brings the rest once.
    const std::vector<std::string> want = {"$INDPT,,",           "$INHDG,,,V,,V",
                                           "$INHDT,,T",          "$INGLL,,,,,,V",
                                           "$INVTG,,T,,M,,N,,K", "$INMTW,,",
                                           "$INDPT,,",           "$INHDG,,,V,,V",
                                           "$INHDT,,T",          "$INRMC,,V,,,,,,,,,",
                                           "$INDPT,,",           "$INHDG,,,V,,V",
                                           "$INHDT,,T",          "$INGGA,,,,,,0,,,,,,,,",
                                           "$INZDA,,,,,,",       "$INMTW,,",
                                           "$INDPT,,",           "$INHDG,,,V,,V",
                                           "$INHDT,,T",          "$INRMC,,V,,,,,,,,,"};
    // The rotation may start at any step: compare from the GLL step on.
    std::vector<std::string> from_gll;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "$INGLL,,,,,,V" && i >= 3) {
            from_gll.assign(lines.begin() + static_cast<long>(i) - 3, lines.end());
            break;
        }
    auto more = cycles(4);
    from_gll.insert(from_gll.end(), more.begin(), more.end());
    from_gll.resize(std::min(from_gll.size(), want.size()));
    EXPECT_EQ(from_gll, want);
    // Output off: nothing at all.
    put_u32("SNOE", FALSE);
    EXPECT_TRUE(cycles(4).empty());
}

TEST(Output, ValuesZoneAndCaps) {
    put_u32("SNOE", TRUE);
    put_u32("SNGE", TRUE);
    put_u32("SNNE", FALSE);
    put_u32("SDST", 1);
    put_s32("SLTZ", -150); // -2:30, plus an hour of daylight saving: -1:30
    put_u32("IPFI", 1);
    POSITION pos{-33.5, 151.25};
    POINT pt{};
    nv_DegrToMeter(&pos, &pt);
    put_s32("ILAT", pt.y);
    put_s32("ILON", pt.x);
    put_u32("IDTM", 1700000000); // 2023-11-14 22:13:20 UTC
    put_float("IHDG", 10.0f);
    put_float("IMGV", 15.0f);
    put_float("ISPD", static_cast<float>(dConvertToInternal(6.0, D_SPEED, U_KNOTS)));
    const auto lines = cycles(4);
    EXPECT_TRUE(has_line(lines, "$INZDA,221320,14,11,2023,-01,30"))
        << testing::PrintToString(lines);
    // Course 10 true with 15 east variation: 355 magnetic.
    EXPECT_TRUE(has_line(lines, "$INVTG,10.0,T,355.0,M,6.0,N,11.1,K"))
        << testing::PrintToString(lines);
    // The position goes through map metres: its last digit is not checked.
    const std::string rmc = "$INRMC,221320,A,3329.9998,S,15115.0002,E,6.0,10.0,141123,15.0,E";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.size() == rmc.size() && l.compare(0, 19, rmc, 0, 19) == 0 &&
               l.compare(28, 2, rmc, 28, 2) == 0 && l.compare(41, std::string::npos, rmc, 41) == 0;
    })) << testing::PrintToString(lines);

    // No compass and no heading sentence: the heading fields are empty.
    for (const char* k : {"IHDC", "IHDT", "IHDM"})
        forget(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
    auto again = cycles(1);
    EXPECT_TRUE(has_line(again, "$INHDT,,T")) << testing::PrintToString(again);
    EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const std::string& l) {
        return l.rfind("$INHDG,,", 0) == 0;
    })) << testing::PrintToString(again);
    // True headings from heading sentences go out as HDT; a magnetic one as
    // HDG; a compass's true heading comes first.
    put_float("IHDT", 123.4f);
    put_float("IHDM", 110.5f);
    again = cycles(1);
    EXPECT_TRUE(has_line(again, "$INHDT,123.4,T")) << testing::PrintToString(again);
    EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const std::string& l) {
        return l.rfind("$INHDG,110.5,", 0) == 0;
    })) << testing::PrintToString(again);
    put_float("IHDC", 124.0f);
    EXPECT_TRUE(has_line(cycles(1), "$INHDT,124.0,T"));

    // Times are UTC whatever the host's zone; a fix of the last century
    // keeps its century in ZDA.
    const char* zone = getenv("TZ");
    const std::string saved = zone ? zone : "";
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    put_u32("IDTM", 771682825); // 1994-06-15 12:20:25 UTC
    again = cycles(4);
    EXPECT_TRUE(has_line(again, "$INZDA,122025,15,06,1994,-01,30"))
        << testing::PrintToString(again);
    EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const std::string& l) {
        return l.rfind("$INRMC,122025,A,", 0) == 0 && l.find(",150694,") != std::string::npos;
    })) << testing::PrintToString(again);
    EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const std::string& l) {
        return l.rfind("$INGGA,122025,", 0) == 0;
    })) << testing::PrintToString(again);
    EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const std::string& l) {
        return l.rfind("$INGLL,", 0) == 0 && l.find(",122025,A") != std::string::npos;
    })) << testing::PrintToString(again);
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    // Navigation sentences from a snapshot: RMB caps cross-track error and
    // distance, APB and BWR do not; names of 12 characters stay whole.
    NMEA_OUT_DATA d{};
    d.bNavOutEnabled = d.bNavValid = d.bGPSValid = TRUE;
    strcpy(d.sTime, "221320,");
    strcpy(d.sOrigName, "ORIGIN-NAME1");
    strcpy(d.sDestName, "DESTINATION2");
    strcpy(d.sDestPosition, "3330.0000,S,15115.0000,E,");
    d.fXTE = static_cast<float>(dConvertToInternal(-12.5, D_DISTANCE, U_NAUT_MILES));
    d.fDTG = static_cast<float>(dConvertToInternal(1234.5, D_DISTANCE, U_NAUT_MILES));
    d.fBRG = 5.0f;
    d.fTRK = 7.0f;
    d.fMagneticVariation = 20.0f;
    d.bACE = TRUE;
    port0_sent();
    T_NMEA_vTransmitRMB(&d);
    T_NMEA_vTransmitAPB(&d);
    T_NMEA_vTransmitBWR(&d);
    const std::string sent = port0_sent();
    EXPECT_NE(sent.find("$INRMB,A,9.990,R,ORIGIN-NAME1,DESTINATION2,3330.0000,S,15115.0000,E,"
                        "999.900,5.0,0.0,A*"),
              std::string::npos)
        << sent;
    EXPECT_NE(sent.find("$INAPB,A,A,12.500,R,N,A,V,7.0,T,DESTINATION2,5.0,T,5.0,T*"),
              std::string::npos)
        << sent;
    EXPECT_NE(sent.find("$INBWR,221320,3330.0000,S,15115.0000,E,5.0,T,345.0,M,1234.500,N,"
                        "DESTINATION2*"),
              std::string::npos)
        << sent;
    put_u32("SNOE", FALSE);
}

} // namespace

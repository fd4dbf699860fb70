// Position, course and speed from GGA and RMC.
#include "nmea_test.h"

#include "core/runtime/u_convert.h"
#include "host/base/host_board.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace ntest;

// Knots to the internal speed unit (m/s).
double ms(double knots) {
    return dConvertToInternal(knots, D_SPEED, U_KNOTS);
}

void own(FOURCHARID k, F32 v) {
    // Written afresh at the weakest priority, so any source may overwrite it.
    forget(k);
    H_DATABASE_bUpdateEverythingFloat(k, v, P_UNOWNED, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

TEST(Position, LatitudeAndLongitudeFields) {
    forget_source_keys();
    char text[] = "4916.45,N,12311.12,W,next";
    char* p = text;
    double lat = 0, lon = 0;
    ASSERT_TRUE(T_NMEA_bParseLatLon(&p, P_EXTERNAL_GPS, &lat, &lon));
    EXPECT_NEAR(lat, 49.274167, 1e-6);
    EXPECT_NEAR(lon, -123.185333, 1e-6);
    EXPECT_STREQ(p, "next");
    POINT mm;
    const POSITION pos{lat, lon};
    ASSERT_EQ(nv_DegrToMeter(&pos, &mm), ERRORCODE_SUCCESS);
    EXPECT_EQ(s32(FCID("ILAT")), mm.y);
    EXPECT_EQ(s32(FCID("ILON")), mm.x);
    EXPECT_TRUE(has(FCID("IMGV")));

    char out[32];
    T_NMEA_vPrintPosition(pos, out);
    EXPECT_STREQ(out, "4916.4500,N,12311.1200,W,");

    // Empty or wrong hemispheres, missing separators, positions the map
    // cannot hold: refused without a position write. Short fields must not
    // read past the text (the sanitizers watch).
    const char* refused[] = {
        ",,,,",
        "4916.45,,12311.12,W,",
        "4916.45,N,12311.12,X,",
        "4916.45,N,12311.12",
        "4916.45,X,1,E,",
        "8130.00,N,00000.00,E,",
        // Past the map's edge at about 79.9 degrees, though within 80.
        "7957.00,N,00000.00,E,",
        "7954.00,S,00000.00,E,",
        "",
    };
    for (const char* r : refused) {
        forget(FCID("ILAT"));
        std::string copy = r;
        char* q = copy.data();
        EXPECT_FALSE(T_NMEA_bParseLatLon(&q, P_EXTERNAL_GPS, nullptr, nullptr)) << r;
        EXPECT_FALSE(has(FCID("ILAT"))) << r;
    }
    for (const char* shorter : {"4,N,1,E", ",N,,E", "4", "4,"}) {
        std::string copy = shorter;
        char* q = copy.data();
        T_NMEA_bParseLatLon(&q, P_EXTERNAL_GPS, nullptr, nullptr);
    }
    // The map's last row of latitude still takes a fix.
    char edge[] = "7953.99,N,00000.00,E,";
    char* e = edge;
    EXPECT_TRUE(T_NMEA_bParseLatLon(&e, P_EXTERNAL_GPS, nullptr, nullptr));
    // The east/west field may end the text.
    char last[] = "0000.00,S,00000.00,E";
    char* q = last;
    EXPECT_TRUE(T_NMEA_bParseLatLon(&q, P_EXTERNAL_GPS, nullptr, nullptr));
}

TEST(Position, PrintedMinutesNeverReachSixty) {
    forget_source_keys();
    struct {
        POSITION pos;
        const char* text;
    } cases[] = {
        {{10 + 59.999996 / 60, -(20 + 59.999996 / 60)}, "1100.0000,N,02100.0000,W,"},
        {{-(59.999999 / 60), 179 + 59.99996 / 60}, "0100.0000,S,18000.0000,E,"},
        {{0.0, 0.0}, "0000.0000,N,00000.0000,E,"},
        {{45.5, -0.25}, "4530.0000,N,00015.0000,W,"},
        {{12 + 7.12344 / 60, 3 + 7.12346 / 60}, "1207.1234,N,00307.1235,E,"},
    };
    for (const auto& c : cases) {
        char out[32];
        T_NMEA_vPrintPosition(c.pos, out);
        EXPECT_STREQ(out, c.text);
    }
}

TEST(Position, GgaWritesTheFixKeysAndTheLinkRecord) {
    forget_source_keys();
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    p->eGPSType = GPS_TYPE_LEGACY;
    gateway_mails();
    parse("GPGGA,123519,4807.038,N,01131.000,E,1,0,0.9,545.4,M,46.9,M,2.5,0031*47", p);
    EXPECT_EQ(u32(FCID("IPFI")), 1u);
    EXPECT_EQ(p->u32PFI, 1u);
    EXPECT_EQ(u32(FCID("ISAN")), 12u); // no count with a fix: a full set
    EXPECT_FLOAT_EQ(f32(FCID("IHDP")), 0.9f);
    EXPECT_FLOAT_EQ(f32(FCID("IEPE")), 0.9f * 5.3f);
    EXPECT_NEAR(f32(FCID("IALT")), 545.4, 1e-3);
    EXPECT_FLOAT_EQ(f32(FCID("IDGA")), 2.5f);
    EXPECT_EQ(u32(FCID("IDGS")), 31u);
    auto mails = gateway_mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].kind, GW_GGA_Data);
    EXPECT_EQ(mails[0].source, static_cast<U32>(ID_EXTERNAL_GPS));
    GGA_GPS_DATA gga;
    memcpy(&gga, mails[0].payload.data(), sizeof gga);
    EXPECT_NEAR(gga.Latitude, 48.1173, 1e-4);
    EXPECT_EQ(gga.FixType, 1);
    EXPECT_EQ(gga.NumberSatellites, 12);
    EXPECT_EQ(gga.ReferenceStation, 31);
    EXPECT_FLOAT_EQ(gga.PositionError, 0.9f * 5.3f);

    // Without a fix the position fields are empty: IPFI 0, nothing sent.
    parse("GPGGA,123520,,,,,0,00,,,M,,M,,*66", p);
    EXPECT_EQ(u32(FCID("IPFI")), 0u);
    EXPECT_TRUE(gateway_mails().empty());
    // A truncated sentence writes what was complete and stops there.
    forget(FCID("IHDP"));
    parse("GPGGA,123519,4807.038,N,01131.000,E,2,05", p);
    EXPECT_EQ(u32(FCID("IPFI")), 2u);
    EXPECT_FALSE(has(FCID("IHDP")));
    // Talkers are not checked; a six-letter id is no GGA.
    parse("GNGGA,1,4807.038,N,01131.000,E,3,05,", p);
    EXPECT_EQ(u32(FCID("IPFI")), 3u);
    parse("GPGGAX,1,4807.038,N,01131.000,E,4,05,", p);
    EXPECT_EQ(u32(FCID("IPFI")), 3u);
}

TEST(Position, RmcDateSetsTheClockInUtc) {
    forget_source_keys();
    NMEA_PORT_INFO* p = fresh(ID_GATEWAY_ATTACHED_GPS);
    gateway_mails();
    parse("GPRMC,000000,A,4916.45,N,12311.12,W,000.5,054.7,010112,020.3,E", p);
    EXPECT_EQ(u32(FCID("IDTM")), 1325376000u); // 2012-01-01 00:00:00 UTC
    EXPECT_EQ(u32(FCID("ITME")), 1325376000u);
    std::ifstream log(host_map_path("/host") + "/commands.log");
    std::stringstream all;
    all << log.rdbuf();
    EXPECT_NE(all.str().find("date -u -s 2012.01.01-00:00:00"), std::string::npos) << all.str();
    auto mails = gateway_mails();
    ASSERT_EQ(mails.size(), 1u);
    RMC_GPS_DATA rmc;
    memcpy(&rmc, mails[0].payload.data(), sizeof rmc);
    EXPECT_EQ(rmc.Time, 1325376000u);
    EXPECT_FLOAT_EQ(rmc.SpeedOvrGnd, 0.5f);
    EXPECT_FLOAT_EQ(rmc.CourseOvrGnd, 54.7f);

    // Two-digit years read as 1980 to 2079.
    const struct {
        const char* date;
        U32 when;
    } years[] = {
        {"311279", 3471206400u}, // 2079-12-31
        {"010180", 315532800u},  // 1980-01-01
        {"150694", 771638400u},  // 1994-06-15
        {"311299", 946598400u},  // 1999-12-31
        {"010100", 946684800u},  // 2000-01-01
    };
    for (const auto& y : years) {
        parse(std::string("GPRMC,000000,A,4916.45,N,12311.12,W,000.5,054.7,") + y.date + ",,", p);
        EXPECT_EQ(u32(FCID("IDTM")), y.when) << y.date;
    }
    gateway_mails();

    // Not active, or a short time field: nothing at all.
    forget(FCID("ILAT"));
    parse("GPRMC,000001,V,4916.45,N,12311.12,W,000.5,054.7,010112,,", p);
    parse("GPRMC,00000,A,4916.45,N,12311.12,W,000.5,054.7,010112,,", p);
    EXPECT_FALSE(has(FCID("ILAT")));
}

TEST(Position, CourseNeedsAMinimumSpeedThatDependsOnTheSource) {
    forget_source_keys();
    // 0.10 m/s: above the external GPS's 0.09, below the others' 0.12.
    const double knots = 0.10 / ms(1.0);
    char rmc[128];
    snprintf(rmc, sizeof rmc, "GPRMC,120000,A,4916.45,N,12311.12,W,%.5f,100.0,010112,,", knots);
    struct {
        GPS_SOURCE_ID source;
        F32 want;
    } cases[] = {{ID_EXTERNAL_GPS, 100.0f},
                 {ID_GATEWAY_ATTACHED_GPS, 45.0f},
                 {ID_REMOTE_EXTERNAL_GPS, 45.0f}};
    for (const auto& c : cases) {
        NMEA_PORT_INFO* p = fresh(c.source);
        p->eGPSType = GPS_TYPE_UBLOX; // not averaged
        own(FCID("IHDG"), 45.0f);
        parse(rmc, p);
        EXPECT_FLOAT_EQ(f32(FCID("IHDG")), c.want) << c.source;
    }
}

TEST(Position, RmcWithoutCourseWritesTheRawSpeed) {
    forget_source_keys();
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    forget(FCID("CGPS"));
    own(FCID("IHDG"), 77.0f);
    gateway_mails();
    parse("GPRMC,120000,A,4916.45,N,12311.12,W,10.0,,010112,,", p);
    EXPECT_NEAR(f32(FCID("ISOG")), ms(10.0), 1e-4);
    EXPECT_FLOAT_EQ(f32(FCID("IHDG")), 77.0f);
    auto mails = gateway_mails();
    ASSERT_EQ(mails.size(), 1u);
    RMC_GPS_DATA rmc;
    memcpy(&rmc, mails[0].payload.data(), sizeof rmc);
    EXPECT_FLOAT_EQ(rmc.CourseOvrGnd, 0.0001f);
}

TEST(Position, ExternalGpsSpeedIsAveragedOverTenSentences) {
    forget_source_keys();
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    // The source in use (CGPS) is this one: its average reaches ISOG on
    // every second sentence only.
    H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), ID_EXTERNAL_GPS, P_HIGHEST, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    std::vector<F32> seen;
    for (int i = 0; i < 10; ++i) {
        own(FCID("ISOG"), -1.0f);
        char rmc[128];
        snprintf(rmc, sizeof rmc, "GPRMC,1200%02d,A,4916.%02d,N,12311.12,W,10.0,90.0,010112,,", i,
                 i);
        parse(rmc, p);
        seen.push_back(f32(FCID("ISOG")));
    }
    for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0)
            EXPECT_FLOAT_EQ(seen[i], -1.0f) << i; // odd counter: not written
        else
            EXPECT_NEAR(seen[i], ms(10.0) * (i + 1) / 10, 1e-4) << i;
    }
    EXPECT_FLOAT_EQ(f32(FCID("IHDG")), 90.0f);

    // Standing still: the same position with a little speed and a wandering
    // course keeps the course and, once the average has run out, reports 0.
    H_DATABASE_vDeleteEntry(FCID("CGPS"));
    for (int i = 0; i < 11; ++i)
        parse("GPRMC,120100,A,4916.09,N,12311.12,W,0.1,200.0,010112,,", p);
    EXPECT_FLOAT_EQ(f32(FCID("ISOG")), 0.0f);
    EXPECT_FLOAT_EQ(f32(FCID("IHDG")), 90.0f);
}

} // namespace

// The gateway's register encoding, the GPS block, and the sharing rules that
// need no task: which registers a sensor transfer covers, the choice of the
// position source, the local depth average.
#include "unitlink/regs/gateway_registers.h"
#include "unitlink/regs/gateway_sharing.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

TEST(GatewayRegisters, WideValuesPutTheirHighHalfFirst) {
    struct Case {
        bool isFloat;
        U32 u;
        F32 f;
        U16 hi, lo;
    } cases[] = {
        {false, 65538, 0, 1, 2},
        {false, 0xFFFF0000u, 0, 0xFFFF, 0},
        {true, 0, 1.0f, 0x3F80, 0x0000},
        {true, 0, -2.5f, 0xC020, 0x0000},
        {true, 0, 0.0001f, 0x38D1, 0xB717},
    };
    for (const Case& c : cases) {
        U16 r[3] = {0xAAAA, 0xAAAA, 0xAAAA};
        if (c.isFloat)
            gw_put_float(r, 1, c.f);
        else
            gw_put_u32(r, 1, c.u);
        EXPECT_EQ(r[0], 0xAAAA) << "the write stays in its two registers";
        EXPECT_EQ(r[1], c.hi);
        EXPECT_EQ(r[2], c.lo);
        if (c.isFloat)
            EXPECT_EQ(gw_get_float(r, 1), c.f);
        else
            EXPECT_EQ(gw_get_u32(r, 1), c.u);
    }
}

TEST(GatewayRegisters, GpsBlockKeepsItsLayoutBothWays) {
    GATEWAY_GPS_POSITION_DATA p{};
    p.Time = 0x6512'3456;
    p.FixType = 2;
    p.GpsMode = 3;
    p.Latitude = 45.25f;
    p.Longitude = -8.5f;
    p.HDOP = 1.5f;
    p.EPE = 4.0f;
    p.Altitude = 12.0f;
    p.SpeedOvrGnd = 6.5f;
    p.CourseOvrGnd = 271.0f;
    p.NumberSatellites = 9;
    p.AgeDifferential = 2.0f;
    p.ReferenceStation = 77;
    GATEWAY_SATELLITE_DATA s{};
    for (int i = 0; i < 12; ++i)
        s.SatelliteInfo[i] = 0x0101'0000u * static_cast<U32>(i + 1) + static_cast<U32>(i);
    U16 r[GW_GPS_SATELLITE_REGISTERS] = {};
    gw_pack_gps(&p, &s, r);
    // Fixed places of the block (offsets from 816).
    EXPECT_EQ(r[0], 0x6512);
    EXPECT_EQ(r[1], 0x3456);
    EXPECT_EQ(r[2], 2);
    EXPECT_EQ(r[3], 3);
    EXPECT_EQ(gw_get_float(r, 4), 45.25f);
    EXPECT_EQ(gw_get_float(r, 16), 271.0f);
    EXPECT_EQ(r[18], 9);
    EXPECT_EQ(gw_get_float(r, 19), 2.0f);
    EXPECT_EQ(r[21], 77);
    EXPECT_EQ(gw_get_u32(r, 22), s.SatelliteInfo[0]);
    EXPECT_EQ(gw_get_u32(r, 44), s.SatelliteInfo[11]);

    GW_GPS_READING g;
    gw_unpack_gps(r, GW_GPS_SATELLITE_REGISTERS, &g);
    EXPECT_EQ(g.Time, p.Time);
    EXPECT_EQ(g.Latitude, p.Latitude);
    EXPECT_EQ(g.Longitude, p.Longitude);
    EXPECT_EQ(g.EPE, p.EPE);
    EXPECT_EQ(g.Altitude, p.Altitude);
    EXPECT_EQ(g.SpeedOvrGnd, p.SpeedOvrGnd);
    EXPECT_TRUE(g.bCourseValid);
    EXPECT_EQ(g.ReferenceStation, p.ReferenceStation);
    EXPECT_EQ(g.SatelliteInfo[11], s.SatelliteInfo[11]);

    // A position transfer carries no satellite words.
    gw_unpack_gps(r, GW_GPS_POSITION_REGISTERS, &g);
    EXPECT_EQ(g.SatelliteInfo[0], 0u);
}

TEST(GatewayRegisters, OnlyTheNoCourseWordIsNoCourse) {
    const std::pair<F32, bool> cases[] = {
        {0.0001f, false}, {std::nextafter(0.0001f, 1.0f), false}, // within the margin
        {0.0f, true},     {0.0002f, true},
        {359.9f, true},
    };
    for (auto [course, valid] : cases)
        EXPECT_EQ(gw_course_valid(course) != FALSE, valid) << course;
}

TEST(GatewaySharing, SensorWritesCoverOnlyWhatHasNews) {
    struct Case {
        const GwSensor* s;
        U16 R, L, pending;
        int first, last; // 0, -1: nothing
    } cases[] = {
        // The linked unit uses our depth; nothing pending: the value only.
        {&kGwDepth, 0x10, 0, 0, 803, 804},
        // With our own alarm setting, then its cancel.
        {&kGwDepth, 0x10, 0, 0x1000, 801, 804},
        {&kGwDepth, 0x10, 0, 0x4000 | 0x1000, 800, 804},
        // We use its depth: our alarm on it, then its cancel.
        {&kGwDepth, 0, 0x10, 0x2000, 805, 806},
        {&kGwDepth, 0, 0x10, 0x8000, 805, 807},
        // Both ways at once.
        {&kGwDepth, 0x10, 0x10, 0x2000, 803, 806},
        // A remote item pending while we do not use its sensor: nothing.
        {&kGwDepth, 0, 0, 0x2000, 0, -1},
        {&kGwTemp, 0x20, 0, 0x0100, 881, 884},
        {&kGwTemp, 0, 0x20, 0x0800, 885, 887},
        {&kGwAuxTemp, 0x40, 0, 0x4000, 896, 900},
        {&kGwAuxTemp, 0x20, 0x20, 0x2000, 0, -1},
    };
    for (const Case& c : cases) {
        const GwRange r = gw_sensor_write_range(*c.s, c.R, c.L, c.pending);
        if (c.last < c.first) {
            EXPECT_TRUE(r.empty()) << c.s->base << " " << c.pending;
            continue;
        }
        EXPECT_EQ(r.first, c.first) << c.s->base << " " << std::hex << c.pending;
        EXPECT_EQ(r.last, c.last) << c.s->base << " " << std::hex << c.pending;
    }
}

TEST(GatewaySharing, SensorReadsGrowToTheAttentionBits) {
    struct Case {
        const GwSensor* s;
        U16 R, L, attention;
        int first, last;
    } cases[] = {
        {&kGwDepth, 0, 0x10, 0, 803, 804},
        {&kGwDepth, 0, 0x10, 0x20, 803, 806},
        {&kGwDepth, 0, 0x10, 0x40, 803, 807},
        {&kGwDepth, 0x10, 0, 0x01, 801, 802},
        {&kGwDepth, 0x10, 0, 0x02, 800, 802},
        {&kGwDepth, 0x10, 0x10, 0x02 | 0x20, 800, 806},
        // Own attention bits without the linked unit using our sensor: nothing.
        {&kGwDepth, 0, 0, 0x01, 0, -1},
        {&kGwTemp, 0, 0x20, 0x10, 883, 887},
        {&kGwAuxTemp, 0x40, 0, 0x08, 896, 898},
    };
    for (const Case& c : cases) {
        const GwRange r = gw_sensor_read_range(*c.s, c.R, c.L, c.attention);
        if (c.last < c.first) {
            EXPECT_TRUE(r.empty()) << c.s->base;
            continue;
        }
        EXPECT_EQ(r.first, c.first) << c.s->base << " " << std::hex << c.attention;
        EXPECT_EQ(r.last, c.last) << c.s->base << " " << std::hex << c.attention;
    }
}

TEST(GatewaySharing, PositionSourceChoice) {
    constexpr U32 GW = 1u << 5, EXT = 1u << 6, REXT = 1u << 8, RINT = 1u << 9;
    struct Case {
        const char* what;
        U32 sources;
        BOOLEAN sgppValid;
        U32 sgpp, override;
        U16 request;
        U32 wantOverride;
        U16 wantRequest;
    } cases[] = {
        {"nothing available", 0, FALSE, 0, 0, 0x17, 0, 0x10},
        {"the gateway's GPS before our own", GW | EXT, FALSE, 0, 0, 0, 5, 0x01},
        {"our own GPS before the linked unit's", EXT | REXT, FALSE, 0, 8, 0x02, 0, 0},
        {"the linked unit's external before its internal", REXT | RINT, FALSE, 0, 0, 0x28, 8, 0x2A},
        {"its internal alone", RINT, TRUE, 13, 0, 0, 9, 0x04},
        {"SGPP 0 is automatic", RINT, TRUE, 0, 0, 0, 9, 0x04},
        {"an invalid SGPP is automatic", RINT, FALSE, 6, 0, 0, 9, 0x04},
        {"SGPP our external: no link source", GW | REXT, TRUE, 6, 5, 0x41, 0, 0x40},
        {"SGPP 8 already chosen: nothing changes", 0, TRUE, 8, 8, 0x02, 8, 0x02},
        {"SGPP 8 chosen now", RINT, TRUE, 8, 9, 0x04, 8, 0x02},
        {"SGPP names an unknown source", 0, TRUE, 10, 0, 0x0C, 10, 0x08},
    };
    for (const Case& c : cases) {
        const GwSourceChoice r =
            gw_choose_source(c.sources, c.sgppValid, c.sgpp, c.override, c.request);
        EXPECT_EQ(r.override, c.wantOverride) << c.what;
        EXPECT_EQ(r.request, c.wantRequest) << c.what;
    }
}

TEST(GatewaySharing, DepthAverageCountsThePreviousAverageAsASample) {
    GwDepthAverage a;
    a.start(true, 11.0f);
    a.tick();
    EXPECT_EQ(a.average, 11.0f);
    a.sample(true, 10.0f);
    a.sample(true, 12.0f);
    a.tick();
    EXPECT_EQ(a.average, 11.0f);
    // No sample since: unchanged.
    a.tick();
    EXPECT_EQ(a.average, 11.0f);
    a.sample(true, 14.0f);
    a.tick();
    EXPECT_EQ(a.average, 12.5f);
    // An invalid depth stops the averaging; the last average stays, and the
    // sum goes on from it when depths come again.
    a.sample(false, 0);
    a.tick();
    EXPECT_EQ(a.average, 12.5f);
    a.sample(true, 40.0f);
    a.tick();
    EXPECT_EQ(a.average, 26.25f);
    GwDepthAverage b;
    b.start(false, 0);
    b.tick();
    EXPECT_EQ(b.average, 0.0f);
}

} // namespace

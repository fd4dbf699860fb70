// The decoding of the weather receiver's cells, segments, records and
// places, the block pattern and coverage, the point query's sixteenths,
// and the place records tools/wxgen packs from the layout on its own.
#include "weather/decode/u_xmweather.h"

#include "support/command.h"
#include "support/need.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(WeatherDecode, BaseCornerAndThePattern) {
    const POSITION boat{30.5, -80.5};
    const XmwCorner base = xmw_base_corner(&boat);
    EXPECT_EQ(base.lat, 31);
    EXPECT_EQ(base.lon, -81);
    // Slot 0 is the boat's block: 31 N to 29 N, 81 W to 79 W.
    EXPECT_EQ(s_sDataBlockOffsets[0].lat, 0);
    EXPECT_EQ(s_sDataBlockOffsets[0].lon, 0);
    EXPECT_EQ(base.lat + s_sDataBlockOffsets[9].lat, 35);
    EXPECT_EQ(base.lon + s_sDataBlockOffsets[9].lon, -85);
    // Truncation is toward zero, also west of the meridian.
    const POSITION west{27.99, -81.75};
    EXPECT_EQ(xmw_base_corner(&west).lat, 28);
    EXPECT_EQ(xmw_base_corner(&west).lon, -82);
}

TEST(WeatherDecode, CoverageEdges) {
    struct Case {
        double lat, lon;
        bool in;
    } cases[] = {
        {30, -132, true}, {30, -133, false}, {30, -60, true}, {30, -59, false},
        {0, -80, true},   {-1, -80, false},  {75, -80, true}, {76, -80, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xmw_in_coverage(c.lat, c.lon), c.in) << c.lat << " " << c.lon;
}

TEST(WeatherDecode, SegmentsFillColumnsOfSixteenRows) {
    EXPECT_EQ(xmw_segment_place(17).column, 8);
    EXPECT_EQ(xmw_segment_place(17).firstRow, 16);
    EXPECT_EQ(xmw_segment_place(0).column, 0);
    EXPECT_EQ(xmw_segment_place(0).firstRow, 0);
    EXPECT_EQ(xmw_segment_place(63).column, 31);
    EXPECT_EQ(xmw_segment_place(63).firstRow, 16);
    // Each cell is its current word, then its advisory word, high bytes first.
    U8 values[64];
    for (int i = 0; i < 64; ++i)
        values[i] = static_cast<U8>(i);
    WEATHER_DATA cells[16];
    xmw_decode_segment(values, cells);
    EXPECT_EQ(cells[0].u16CurrentData, 0x0001);
    EXPECT_EQ(cells[0].u16AdvisoryData, 0x0203);
    EXPECT_EQ(cells[15].u16CurrentData, 0x3C3D);
    EXPECT_EQ(cells[15].u16AdvisoryData, 0x3E3F);
}

TEST(WeatherDecode, CellFieldsAndCodeFifteenAsNoData) {
    EXPECT_EQ(xmw_weather_code(0x0E00), 14);
    EXPECT_EQ(xmw_weather_code(0x2C0F), 12);
    // 15 has no colour, name or severity: it counts as 7, "No Data".
    EXPECT_EQ(xmw_weather_code(0x0F00), XMW_CODE_NO_DATA);
    EXPECT_EQ(U_XMWEATHER_u8GetWeatherSeverity(15, XMWEATHER_CURRENT_DATA),
              U_XMWEATHER_u8GetWeatherSeverity(7, XMWEATHER_CURRENT_DATA));
    EXPECT_EQ(U_XMWEATHER_u8GetWeatherSeverity(14, XMWEATHER_CURRENT_DATA), 14);
    EXPECT_EQ(U_XMWEATHER_u8GetWeatherSeverity(8, XMWEATHER_CURRENT_DATA), 0);
    EXPECT_EQ(U_XMWEATHER_u8GetWeatherSeverity(3, XMWEATHER_FORECAST_DATA), 3);
    EXPECT_EQ(xmw_wind_level(0x8073), 3);
    EXPECT_EQ(xmw_forecast_level(0x8073), 0);
    EXPECT_EQ(xmw_visibility_level(0x8073), 3);
    EXPECT_EQ(xmw_alert_code(0x8073), 0x80);
}

TEST(WeatherDecode, AReplyCountsOnlyWithEveryRegisterAskedFor) {
    U8 reply[3 + 64] = {5, 3, 64};
    struct Case {
        U8 function, count;
        U32 capacity;
        int registers;
        bool complete;
    } cases[] = {
        {3, 64, sizeof reply, 32, true},  {3, 62, sizeof reply, 32, false},
        {3, 66, sizeof reply, 32, false}, {0x83, 64, sizeof reply, 32, false},
        {3, 64, 40, 32, false},           {3, 8, sizeof reply, 4, true},
        {3, 0, sizeof reply, 0, false},
    };
    for (const Case& c : cases) {
        reply[1] = c.function;
        reply[2] = c.count;
        EXPECT_EQ(xmw_read_reply_complete(reply, c.capacity, c.registers), c.complete)
            << int(c.count) << " of " << c.registers;
    }
}

TEST(WeatherDecode, SignalQualityTakesTheHighByteOfRegister86Only) {
    U8 values[2 * 29];
    for (int i = 0; i < 58; ++i)
        values[i] = static_cast<U8>(100 + i);
    U16 age = 0;
    CBM_ENHANCED_SIGNAL_QUALITY q{};
    xmw_unpack_signal_quality(values, &age, &q);
    EXPECT_EQ(age, 100 << 8 | 101);
    EXPECT_EQ(q.status_code, 102);
    EXPECT_EQ(q.sat2_tdm_status_1, 111); // byte 9, register 85's low byte
    EXPECT_EQ(q.terr_tdm_status_1, 112); // byte 10, register 86's high byte
    EXPECT_EQ(q.sat1_ber_msb, 114);      // byte 11 from register 87
    EXPECT_EQ(q.rs_ter_symbol_avg_lsb, 157);
}

TEST(WeatherDecode, PlacePositionAndId) {
    U8 rec[XMW_PLACE_BYTES] = {0x54, 0x3A, 0x29, 17, 0x01};
    POSITION p;
    U_XMWEATHER_vConvertLocation(rec, &p);
    EXPECT_DOUBLE_EQ(p.lon, -95.1875);
    EXPECT_DOUBLE_EQ(p.lat, 31.875);
    EXPECT_TRUE(xmw_place_has_data(rec));
    EXPECT_EQ(xmw_place_id(rec), 17);
    struct Case {
        U8 b3, b4;
        U16 id;
    } cases[] = {
        {155, 0x01, 155},
        {153, 0x21, 155},
        {152, 0x21, 154},
        {254, 0x21, XMW_NO_PLACE},
        {156, 0x01, XMW_NO_PLACE},
        {255, 0x3F, XMW_NO_PLACE},
        {0, 0x20, 2},
    };
    for (const Case& c : cases) {
        rec[3] = c.b3;
        rec[4] = c.b4;
        EXPECT_EQ(xmw_place_id(rec), c.id) << int(c.b3) << " " << int(c.b4);
    }
    rec[4] = 0xE0;
    EXPECT_FALSE(xmw_place_has_data(rec));
}

TEST(WeatherDecode, PointQueryInSixteenths) {
    struct Case {
        double lat, lon;
        S16 lat16, lon16;
    } cases[] = {
        {30.53, -80.53, 489, -1289},
        {30.0, -80.0, 480, -1280},
        // West of the meridian a longitude off the whole degree rounds west.
        {28.0, -81.75, 448, -1309},
    };
    for (const Case& c : cases) {
        const POSITION p{c.lat, c.lon};
        S16 lon16 = 0, lat16 = 0;
        xmw_point_sixteenths(&p, &lon16, &lat16);
        EXPECT_EQ(lon16, c.lon16) << c.lon;
        EXPECT_EQ(lat16, c.lat16) << c.lat;
    }
}

// The city table as given, and the place records tools/wxgen packs from the
// layout bit by bit: each decodes to its city's marker within 1/64 degree
// and names its own id.
TEST(WeatherDecode, WxgenPlaceRecordsDecodeToTheirCities) {
    KORVID_NEED(support::have_program("python3"), "python3");
    EXPECT_STREQ(s_paXMWeatherCityNames[63], "Helema, MT");
    EXPECT_STREQ(s_paXMWeatherCityNames[155], "Yuma, AZ");
    EXPECT_DOUBLE_EQ(s_aXMWeatherCityLocation[68].lat, 30.50);
    EXPECT_DOUBLE_EQ(s_aXMWeatherCityLocation[68].lon, -81.72);
    for (int i = 0; i < XMW_CITIES; i += 7) {
        const auto hex =
            support::command_output(std::string(KORVID_WXGEN) + " place " + std::to_string(i));
        ASSERT_TRUE(hex) << i;
        ASSERT_GE(hex->size(), 2 * XMW_PLACE_BYTES);
        U8 rec[XMW_PLACE_BYTES];
        for (size_t k = 0; k < XMW_PLACE_BYTES; ++k)
            rec[k] = static_cast<U8>(std::stoi(hex->substr(2 * k, 2), nullptr, 16));
        POSITION p;
        U_XMWEATHER_vConvertLocation(rec, &p);
        EXPECT_NEAR(p.lat, s_aXMWeatherCityLocation[i].lat, 1.0 / 64) << i;
        EXPECT_NEAR(p.lon, s_aXMWeatherCityLocation[i].lon, 1.0 / 64) << i;
        EXPECT_EQ(xmw_place_id(rec), i);
        EXPECT_TRUE(xmw_place_has_data(rec));
    }
}

} // namespace

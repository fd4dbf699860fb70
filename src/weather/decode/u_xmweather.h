// Decoding of what the weather receiver delivers, and the weather value
// tables: grid cells and segments, place records and their positions, the
// point query's sixteenths of a degree, the block pattern around the boat
// and the coverage of the service. Bytes in, values out: no task, lock or
// setting, so it is tested and fuzzed on its own.
#pragma once

#include "nav/maths/nv_navig.h"
#include "weather/decode/XMWeather_registers.h"

#include <cstddef>

typedef enum : U32 {
    XMWEATHER_CURRENT_DATA = 0,
    XMWEATHER_FORECAST_DATA = 1,
} XMWEATHER_DATA_SELECTION;

// Cell fields. The weather code is 0 to 14; a cell that says 15, which no
// table covers, is taken as 7, "No Data", wherever it is counted or shown.
U8 xmw_weather_code(U16 u16Current);
inline U8 xmw_wind_level(U16 u16Advisory) {
    return u16Advisory & XMW_ADV_WIND_MASK;
}
inline U8 xmw_forecast_level(U16 u16Advisory) {
    return (u16Advisory & XMW_ADV_FORECAST_MASK) >> 2;
}
inline U8 xmw_visibility_level(U16 u16Advisory) {
    return (u16Advisory & XMW_ADV_VISIBILITY_MASK) >> 4;
}
inline U8 xmw_alert_code(U16 u16Advisory) {
    return static_cast<U8>(u16Advisory >> 8);
}

// Severity rank of a weather value of the current (0 to 14) or forecast
// (0 to 3) table; a greater number is more severe. A value past its table
// is ranked as "No Data" (current) or no precipitation (forecast).
U8 U_XMWEATHER_u8GetWeatherSeverity(U8 u8Weather, XMWEATHER_DATA_SELECTION eSelection);

// The colour (RGB565, as U32) of a weather value and the colour tables: 15
// current values, 4 forecast values. A value past its table (the no-data
// cross-hatch 7 in forecast mode among them) has the colour of "No Data".
constexpr U16 XMW_NO_DATA_COLOR = 0x781F;
U32 U_XMWEATHER_u32GetWeatherColor(U8 u8Weather, XMWEATHER_DATA_SELECTION eSelection);
const U16* U_XMWEATHER_pGetWeatherPalette(XMWEATHER_DATA_SELECTION eSelection);

// A read reply (unit, function, byte count, values) carries what was asked
// for only when it is a function-3 reply of exactly 2 x nRegisters bytes and
// the buffer of u32Capacity bytes holds them.
bool xmw_read_reply_complete(const U8* pu8Reply, U32 u32Capacity, int nRegisters);

// Segment s (0 to 63) of a block: 16 cells of column s / 2, rows
// 16 x (s mod 2) on. The values are the segment's 64 register bytes.
struct XmwSegmentPlace {
    int column;
    int firstRow;
};
XmwSegmentPlace xmw_segment_place(int nSegment);
void xmw_decode_segment(const U8* pu8Values, WEATHER_DATA aCells[16]);

// A record's bytes from consecutive registers: register i gives bytes 2i
// (high) and 2i + 1.
void xmw_record_bytes(const U8* pu8Values, int nRegisters, U8* pu8Record);
// The enhanced signal quality reply (registers 80 to 108): the report's age
// and the 55-byte record, whose byte 10 is the high byte of register 86 (its
// low byte is not part of it).
void xmw_unpack_signal_quality(const U8* pu8Values, U16* pu16Age,
                               CBM_ENHANCED_SIGNAL_QUALITY* pRecord);

// A place record's marker position from its bytes 0 to 2.
void U_XMWEATHER_vConvertLocation(const U8* pu8CityInfo, POSITION* pLocation);
// TRUE when the record holds weather data.
bool xmw_place_has_data(const U8* pu8CityInfo);
// The place id of a record: byte 3 with bit 5 of byte 4 as its bit 1, so 0
// to 257; an id that names no city (above 155) is XMW_NO_PLACE.
U16 xmw_place_id(const U8* pu8CityInfo);

// The point query's coordinates in sixteenths of a degree, rounded away from
// the equator and the meridian for a point off the grid.
void xmw_point_sixteenths(const POSITION* pPos, S16* ps16Long, S16* ps16Lat);

// The boat's base corner: whole degrees of (latitude + 1, longitude - 1),
// truncated toward zero.
struct XmwCorner {
    S32 lat;
    S32 lon;
};
XmwCorner xmw_base_corner(const POSITION* pBoat);
// Block corners the service covers: longitude -132 to -60, latitude 0 to 75.
bool xmw_in_coverage(double dLat, double dLon);

// The 35 blocks around the boat, as latitude and longitude offsets in degrees
// from the base corner; slot i takes row i. Slots 0 to 8 (the boat's block
// and its neighbours) are the area of interest.
constexpr int XMW_PATTERN_SLOTS = 35;
constexpr int XMW_AREA_SLOTS = 9;
extern const XmwCorner s_sDataBlockOffsets[XMW_PATTERN_SLOTS];

// The 156 places: marker positions and names.
extern const POSITION s_aXMWeatherCityLocation[XMW_CITIES];
extern const char* const s_paXMWeatherCityNames[XMW_CITIES];

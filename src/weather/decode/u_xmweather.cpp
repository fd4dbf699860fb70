// Decoding of the weather receiver's cells, segments, records and places,
// and the weather value tables.
#include "weather/decode/u_xmweather.h"

#include <cmath>
#include <cstring>

namespace {

constexpr U8 kReadFunction = 3;
constexpr U32 kReplyHead = 3; // unit, function, byte count

constexpr U8 s_aWeatherCurrentSeverity[XMW_WEATHER_CODES] = {2, 3, 5, 6, 9,  11, 12, 1,
                                                             0, 4, 7, 8, 10, 13, 14};
constexpr U8 s_aWeatherForecastSeverity[4] = {0, 1, 2, 3};
constexpr U16 s_aWeatherCurrentColor[XMW_WEATHER_CODES] = {0xFBFF, 0xA7FF, 0x1B94, 0x6467, 0xEF21,
                                                           0xF559, 0x5A8C, 0x781F, 0x781F, 0x459B,
                                                           0x1F48, 0x32A3, 0xF800, 0xE81C, 0x8C11};
constexpr U16 s_aWeatherForecastColor[4] = {0xFBFF, 0x1F48, 0xF559, 0x8C11};

// Coverage of the service, block corners in whole degrees.
constexpr double kWestmost = -132, kEastmost = -60, kSouthmost = 0, kNorthmost = 75;

U16 get16(const U8* p) {
    return static_cast<U16>(p[0] << 8 | p[1]);
}

} // namespace

const XmwCorner s_sDataBlockOffsets[XMW_PATTERN_SLOTS] = {
    {0, 0},
    // The boat's neighbours.
    {2, -2},
    {0, -2},
    {-2, -2},
    {2, 0},
    {-2, 0},
    {2, 2},
    {0, 2},
    {-2, 2},
    // The ring around them.
    {4, -4},
    {2, -4},
    {0, -4},
    {-2, -4},
    {-4, -4},
    {4, -2},
    {-4, -2},
    {4, 0},
    {-4, 0},
    {4, 2},
    {-4, 2},
    {4, 4},
    {2, 4},
    {0, 4},
    {-2, 4},
    {-4, 4},
    // A column more to the west and to the east.
    {4, -6},
    {2, -6},
    {0, -6},
    {-2, -6},
    {-4, -6},
    {4, 6},
    {2, 6},
    {0, 6},
    {-2, 6},
    {-4, 6},
};

const POSITION s_aXMWeatherCityLocation[XMW_CITIES] = {
    {32.44, -99.69},  {40.94, -81.47},  {42.75, -73.81},  {35.06, -106.63}, {40.66, -75.47},
    {35.25, -101.72}, {35.44, -82.56},  {33.66, -84.44},  {39.47, -74.59},  {30.22, -97.69},
    {39.31, -76.63},  {30.56, -91.16},  {45.81, -108.56}, {33.59, -86.75},  {46.81, -100.78},
    {43.59, -116.25}, {42.38, -71.03},  {41.19, -73.16},  {25.94, -97.44},  {42.97, -78.75},
    {44.47, -73.16},  {46.88, -68.03},  {42.91, -106.50}, {32.91, -80.06},  {38.41, -81.59},
    {35.22, -80.97},  {35.06, -85.22},  {41.19, -104.81}, {42.00, -87.91},  {39.13, -84.44},
    {41.41, -81.88},  {38.84, -104.72}, {33.97, -81.13},  {32.53, -84.97},  {40.00, -82.91},
    {43.22, -71.53},  {27.78, -97.53},  {32.88, -96.88},  {39.91, -84.25},  {29.19, -81.06},
    {39.84, -104.69}, {41.56, -93.69},  {42.44, -83.03},  {46.84, -92.25},  {31.81, -106.41},
    {38.91, -79.88},  {42.09, -80.19},  {44.16, -123.22}, {38.06, -87.53},  {46.94, -96.81},
    {35.16, -111.69}, {42.97, -83.75},  {35.34, -94.38},  {41.00, -85.22},  {36.78, -119.75},
    {39.38, -101.72}, {39.16, -108.56}, {42.91, -85.53},  {47.50, -111.41}, {44.50, -88.16},
    {36.13, -79.97},  {40.22, -76.78},  {41.75, -72.66},  {46.63, -111.97}, {29.47, -95.09},
    {34.66, -86.81},  {39.75, -86.31},  {32.34, -90.09},  {30.50, -81.72},  {39.31, -94.75},
    {24.56, -81.78},  {35.84, -84.00},  {30.16, -93.25},  {42.78, -84.59},  {36.09, -115.16},
    {38.06, -84.63},  {40.84, -96.78},  {34.75, -92.25},  {33.97, -118.41}, {38.19, -85.75},
    {33.69, -101.84}, {32.72, -83.66},  {43.16, -89.38},  {42.41, -122.88}, {35.06, -90.00},
    {25.81, -80.34},  {31.97, -102.22}, {42.97, -87.91},  {30.72, -88.25},  {32.31, -86.41},
    {44.91, -93.25},  {36.13, -86.72},  {30.00, -90.28},  {40.78, -73.91},  {40.69, -74.19},
    {36.91, -76.22},  {41.13, -100.69}, {35.41, -97.63},  {41.31, -95.91},  {28.44, -81.34},
    {37.06, -88.78},  {45.72, -118.84}, {40.69, -89.69},  {39.88, -75.25},  {33.44, -112.06},
    {40.53, -80.28},  {42.94, -112.59}, {43.66, -70.31},  {45.59, -122.63}, {41.75, -71.44},
    {38.31, -104.50}, {35.88, -78.81},  {44.06, -103.06}, {39.50, -119.78}, {37.53, -77.34},
    {37.34, -80.00},  {43.13, -77.69},  {42.22, -89.09},  {38.72, -121.63}, {44.94, -123.00},
    {40.78, -112.00}, {31.38, -100.50}, {29.56, -98.47},  {32.75, -117.19}, {37.63, -122.38},
    {37.38, -121.94}, {35.63, -106.13}, {32.13, -81.22},  {47.47, -122.34}, {32.47, -93.84},
    {42.41, -96.41},  {43.59, -96.78},  {41.72, -86.34},  {47.63, -117.53}, {39.88, -89.69},
    {37.25, -93.41},  {38.78, -90.38},  {46.25, -84.47},  {43.13, -76.13},  {30.41, -84.38},
    {27.97, -82.56},  {41.59, -83.81},  {39.09, -95.66},  {32.16, -110.97}, {36.22, -95.91},
    {34.28, -88.78},  {26.69, -80.13},  {31.63, -97.25},  {38.88, -77.06},  {37.66, -97.44},
    {34.00, -98.50},  {41.34, -75.75},  {39.69, -75.63},  {46.59, -120.56}, {41.28, -80.69},
    {32.66, -114.63},
};

// Spelled as the receiver service lists them.
const char* const s_paXMWeatherCityNames[XMW_CITIES] = {
    "Abilene, TX",
    "Akron, OH",
    "Albany, NY",
    "Albuquerque, NM",
    "Allentown, PA",
    "Amarillo, TX",
    "Asheville, NC",
    "Atlanta, GA",
    "Atlantic City, NJ",
    "Austin, TX",
    "Baltimore, MD",
    "Baton Rouge, LA",
    "Billings, MT",
    "Birmingham, AL",
    "Bismarck, ND",
    "Boise, ID",
    "Boston, MA",
    "Bridgeport, CT",
    "Brownsville, TX",
    "Buffalo, NY",
    "Burlington, VT",
    "Caribou, ME",
    "Casper, WY",
    "Charleston, SC",
    "Charleston, WV",
    "Charlotte, NC",
    "Chattanooga, TN",
    "Cheyenne, WY",
    "Chicago, IL",
    "Cincinnati, OH",
    "Cleveland, OH",
    "Colorado SPrings, CO",
    "Columbia, SC",
    "Columbus, GA",
    "Columbus, OH",
    "Concord, NH",
    "Corpus Christi, TX",
    "Dallas, TX",
    "Dayton, OH",
    "Daytona Beach, FL",
    "Denver, CO",
    "Des Moines, IA",
    "Detroit, MI",
    "Duluth, MN",
    "El Paso, TX",
    "Elkins, WV",
    "Erie, PA",
    "Eugene, OR",
    "Evansville, IN",
    "Fargo, ND",
    "Flagstaff, AZ",
    "Flint, MI",
    "Fort Smith, AR",
    "Fort Wayne, IN",
    "Fresno, CA",
    "Goodland, KS",
    "Grand Junction, CO",
    "Grand Rapids, MI",
    "Great Falls, MT",
    "Green Bay, WI",
    "Greensboro, NC",
    "Harrisburg, PA",
    "Hartford, CT",
    "Helema, MT",
    "Houston, TX",
    "Huntsville, AL",
    "Indianapolis, IN",
    "Jackson, MS",
    "Jacksonville, FL",
    "Kansas City, MO",
    "Key West, FL",
    "Knoxville, TX",
    "Lake Charles, LA",
    "Lansing, MI",
    "Las Vegas, NV",
    "Lexington, KY",
    "Lincoln, NE",
    "Little Rock, AR",
    "Los Angeles, CA",
    "Loiusville, KY",
    "Lubbock, TX",
    "Macon, GA",
    "Madison, WI",
    "Medford, OR",
    "Memphis, TN",
    "Miami Beach, FL",
    "Midland Odessa, TX",
    "Milwaukee, WI",
    "Mobile, AL",
    "Montgomery, AL",
    "Minneapolis St Paul, MN",
    "Nashville, TN",
    "New Orleans, LA",
    "New York City, NY",
    "Newark, NJ",
    "Norfolk, VA",
    "North Platte, NE",
    "Oklahoma City, OK",
    "Omaha, NE",
    "Orlando, FL",
    "Paducah, KY",
    "Pendleton, OR",
    "Peoria, IL",
    "Philadelphia, PA",
    "Phoenix, AZ",
    "Pittsburgh, PA",
    "Pocatello, ID",
    "Portland, ME",
    "Portland, OR",
    "Providence, RI",
    "Pueblo, CO",
    "Raleigh Durham, NC",
    "Rapid City, SD",
    "Reno, NV",
    "Richmond, VA",
    "Roanoke, VA",
    "Rochester, NY",
    "Rockford, IL",
    "Sacramento, CA",
    "Salem, OR",
    "Salt Lake City, UT",
    "San Angelo, TX",
    "San Antonio, TX",
    "San Diego, CA",
    "San Francisco, CA",
    "San Jose, CA",
    "Santa Fe, NM",
    "Savannah, GA",
    "Seattle, WA",
    "Shreveport, LA",
    "Sioux City, IA",
    "Sioux Falls, SD",
    "South Bend, IN",
    "Spokane, WA",
    "Springfield, IL",
    "Springfield. MO",
    "St Louis, MO",
    "St Ste Marie, MI",
    "Syracuse, NY",
    "Tallahassee, FL",
    "Tampa, FL",
    "Toledo, OH",
    "Topeka, KS",
    "Tucson, AZ",
    "Tulsa, OK",
    "Tupelo, MS",
    "W Palm Beach, FL",
    "Waco, TX",
    "Washington, DC",
    "Wichita, KS",
    "Wichita Falls, TX",
    "Wilkes Barre, PA",
    "Wilmington, DE",
    "Yakima, WA",
    "Youngstown, OH",
    "Yuma, AZ",
};

U8 xmw_weather_code(U16 u16Current) {
    const U8 code = static_cast<U8>((u16Current & XMW_CUR_CODE_MASK) >> 8);
    return code < XMW_WEATHER_CODES ? code : XMW_CODE_NO_DATA;
}

U8 U_XMWEATHER_u8GetWeatherSeverity(U8 u8Weather, XMWEATHER_DATA_SELECTION eSelection) {
    if (eSelection == XMWEATHER_CURRENT_DATA)
        return s_aWeatherCurrentSeverity[u8Weather < XMW_WEATHER_CODES ? u8Weather
                                                                       : XMW_CODE_NO_DATA];
    return s_aWeatherForecastSeverity[u8Weather < 4 ? u8Weather : 0];
}

U32 U_XMWEATHER_u32GetWeatherColor(U8 u8Weather, XMWEATHER_DATA_SELECTION eSelection) {
    if (eSelection == XMWEATHER_CURRENT_DATA)
        return u8Weather < XMW_WEATHER_CODES ? s_aWeatherCurrentColor[u8Weather]
                                             : XMW_NO_DATA_COLOR;
    return u8Weather < 4 ? s_aWeatherForecastColor[u8Weather] : XMW_NO_DATA_COLOR;
}

const U16* U_XMWEATHER_pGetWeatherPalette(XMWEATHER_DATA_SELECTION eSelection) {
    return eSelection == XMWEATHER_CURRENT_DATA ? s_aWeatherCurrentColor : s_aWeatherForecastColor;
}

bool xmw_read_reply_complete(const U8* pu8Reply, U32 u32Capacity, int nRegisters) {
    const U32 bytes = 2 * static_cast<U32>(nRegisters);
    return pu8Reply && nRegisters > 0 && u32Capacity >= kReplyHead + bytes &&
           pu8Reply[1] == kReadFunction && pu8Reply[2] == bytes;
}

XmwSegmentPlace xmw_segment_place(int nSegment) {
    return {nSegment / 2, 16 * (nSegment % 2)};
}

void xmw_decode_segment(const U8* pu8Values, WEATHER_DATA aCells[16]) {
    for (int i = 0; i < 16; ++i) {
        aCells[i].u16CurrentData = get16(pu8Values + 4 * i);      // current
        aCells[i].u16AdvisoryData = get16(pu8Values + 4 * i + 2); // advisory
    }
}

void xmw_record_bytes(const U8* pu8Values, int nRegisters, U8* pu8Record) {
    memcpy(pu8Record, pu8Values, 2 * static_cast<size_t>(nRegisters));
}

void xmw_unpack_signal_quality(const U8* pu8Values, U16* pu16Age,
                               CBM_ENHANCED_SIGNAL_QUALITY* pRecord) {
    U8 bytes[sizeof(CBM_ENHANCED_SIGNAL_QUALITY)];
    *pu16Age = get16(pu8Values);            // register 80
    memcpy(bytes, pu8Values + 2, 10);       // registers 81 to 85: bytes 0 to 9
    bytes[10] = pu8Values[12];              // register 86, high byte only
    memcpy(bytes + 11, pu8Values + 14, 44); // registers 87 to 108: bytes 11 to 54
    memcpy(pRecord, bytes, sizeof bytes);
}

void U_XMWEATHER_vConvertLocation(const U8* pu8CityInfo, POSITION* pLocation) {
    const U8 b0 = pu8CityInfo[0], b1 = pu8CityInfo[1], b2 = pu8CityInfo[2];
    const int latFraction = (b2 >> 6) + ((b1 & 0xE0) >> 3);
    pLocation->lat = 73.0 - (b2 & 0x3F) - latFraction / 32.0;
    pLocation->lon = (b0 & 0x7F) - 180.0 + (b1 & 0x1F) / 32.0;
}

bool xmw_place_has_data(const U8* pu8CityInfo) {
    return (pu8CityInfo[4] & 0x1F) != 0;
}

U16 xmw_place_id(const U8* pu8CityInfo) {
    const U16 id = static_cast<U16>(pu8CityInfo[3] | (pu8CityInfo[4] & 0x20) >> 4);
    // The id indexes the city tables: one past them names no place.
    return id < XMW_CITIES ? id : XMW_NO_PLACE;
}

void xmw_point_sixteenths(const POSITION* pPos, S16* ps16Long, S16* ps16Lat) {
    S32 lon = static_cast<S32>(std::trunc(pPos->lon * 16));
    if (pPos->lon < lon / 16) --lon;
    S32 lat = static_cast<S32>(std::trunc(pPos->lat * 16));
    if (pPos->lat > lat / 16) ++lat;
    *ps16Long = static_cast<S16>(lon);
    *ps16Lat = static_cast<S16>(lat);
}

XmwCorner xmw_base_corner(const POSITION* pBoat) {
    return {static_cast<S32>(std::trunc(pBoat->lat + 1)),
            static_cast<S32>(std::trunc(pBoat->lon - 1))};
}

bool xmw_in_coverage(double dLat, double dLon) {
    return dLon >= kWestmost && dLon <= kEastmost && dLat >= kSouthmost && dLat <= kNorthmost;
}

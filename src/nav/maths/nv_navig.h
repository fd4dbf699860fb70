// Map metres and navigation maths.
//
// Every position the unit stores, draws or navigates with is a POINT of map
// metres: a Mercator projection of a sphere of radius 6,378,388 m applied to
// the latitude reduced by a fixed ellipsoid ratio. These functions convert
// between degrees and map metres, measure rhumb-line bearings and distances,
// project a point at a range and bearing, and convert units, times and fuel.
//
// All functions are pure: no state, no locks, no allocation; any thread may
// call them. Results are written through the out pointers; the ERRORCODE is
// 0x80000000 on success, a warning has bit 28 set (the result is still
// written), a failure has the top four bits clear.
#pragma once

#include "core/runtime/types.h"
#include "nav/maths/nav_types.h"

// Latitude and longitude in degrees, north and east positive.
typedef struct tag_position {
    double lat;
    double lon;
} POSITION;

// Degrees, minutes and seconds of a latitude, then of a longitude.
typedef struct {
    double latDeg, latMin, latSec;
    double lonDeg, lonMin, lonSec;
} DMS_POSITION;

// Range in nautical miles and bearing in degrees.
typedef struct {
    double range;
    double bearing;
} RANGE_BEARING;

typedef struct {
    S32 hours;
    U8 minutes;
    U8 seconds;
} TIME_TO_GO;

// Result codes of the navigation maths.
constexpr ERRORCODE NV_OK = 0x80000000u;
constexpr ERRORCODE NV_ERR_LATITUDE = 0x2001;        // latitude or map y out of range
constexpr ERRORCODE NV_ERR_LONGITUDE = 0x2002;       // longitude or map x out of range
constexpr ERRORCODE NV_ERR_MAP_POINT = 0x2003;       // a map point of a bearing out of range
constexpr ERRORCODE NV_ERR_DISTANCE = 0x2004;        // negative or above 21,600 nm
constexpr ERRORCODE NV_ERR_ANGLE = 0x2005;           // angle or degrees-minutes-seconds invalid
constexpr ERRORCODE NV_ERR_POWER = 0x2006;           // engine power zero
constexpr ERRORCODE NV_WARN_SPEED = 0x10002001;      // speed too small
constexpr ERRORCODE NV_WARN_FAR = 0x10002002;        // above 21,600 nm, result given anyway
constexpr ERRORCODE NV_WARN_SAME_POINT = 0x10002007; // bearing of two equal points

// A code whose top four bits are clear is a failure.
constexpr bool nv_Failed(ERRORCODE e) {
    return (e & 0xF0000000u) == 0;
}

// Map-metre limits: x wraps at +-20,038,300 (the world is 40,076,600 wide);
// the inverse projection accepts |y| up to 15,433,198 (about 79.9 degrees),
// the bearing functions up to 15,433,199.
constexpr S32 NV_MAX_X = 20038300;
constexpr S32 NV_WORLD_WIDTH = 40076600;
constexpr S32 NV_MAX_Y = 15433198;
constexpr S32 NV_MAX_Y_BEARING = 15433199;
constexpr double NV_MAX_NM = 21600.0;

ERRORCODE nv_DegrToMeter(const POSITION* pPos, POINT* pPt);
ERRORCODE nv_MeterToDegr(const POINT* pPt, POSITION* pPos);

// Rhumb bearing from map point to map point, degrees clockwise from north in
// [0, 360); across the antimeridian the short way is taken.
ERRORCODE nv_RouteAngle(const POINT* pFrom, const POINT* pTo, double* pBearing);
ERRORCODE nv_GeoRouteAngle(const POSITION* pFrom, const POSITION* pTo, double* pBearing);
// Rhumb distance in nautical miles between two positions along a known course.
ERRORCODE nv_CalcDistance(const POSITION* pFrom, const POSITION* pTo, double course, double* pNm);
// Point at a range (nm) and true bearing from a centre, in map metres.
ERRORCODE nv_PolarToGeographic(POINT centre, double range, double bearing, POINT* pOut);
ERRORCODE nv_MiddleMMPosition(const POINT* pA, const POINT* pB, POINT* pOut);
ERRORCODE nv_MiddlePosition(const POSITION* pA, const POSITION* pB, POSITION* pOut);
ERRORCODE nv_GeographicToMeters(POINT* pOut, const DMS_POSITION* pDms);
// Degrees and decimal minutes (the seconds are 0).
ERRORCODE nv_MetersToGeographic(const POINT* pPt, DMS_POSITION* pOut);
// Map x wrapped into [0, 40,076,600].
S32 nv_AllAround(S32 x);
// Range (nm) and bearing (true minus variation) between two map points.
ERRORCODE nv_CalcRngBrg(const POINT* pFrom, const POINT* pTo, double variation,
                        RANGE_BEARING* pOut);
// Corners (south-west, north-east) of a square of half side nm around (x, y).
ERRORCODE nv_CenteredSquare(S32 x, S32 y, double halfSide, POINT* pCorner1, POINT* pCorner2);
ERRORCODE nv_DistCorrection(double latitude, double* pFactor);

double nv_RoundTo360(double a); // [0, 360)
double nv_Coangle(double a);    // [-180, 180]
double nv_MagHead(double heading, double variation);
double nv_TrueHead(double heading, double variation);

ERRORCODE nv_SessToDecm(S32 deg, S32 min, S32 sec, double* pOut);
ERRORCODE nv_CalcTimeToGo(const double* pNm, double speedKn, TIME_TO_GO* pOut);
ERRORCODE nv_DieselConsumption(double nm, double speedKn, double power, double* pOut);
ERRORCODE nv_ExpOfTwo(S32 n, S32* pOut);
ERRORCODE nv_CalcAppWind(double angle, double windSpeed, double heading, double boatSpeed,
                         double* pSpeed, double* pAngle, double* pDirection);

// Unit conversions: value x factor, the BOOLEAN picks the direction.
double nv_FeetMeters(double value, BOOLEAN toMetres);
double nv_FathomsMeters(double value, BOOLEAN direction);
double nv_NMilesKilometers(double value, BOOLEAN kmToNm);
double nv_NMilesTMiles(double value, BOOLEAN direction);
double nv_LitersGallons(double value, BOOLEAN direction);

// Magnetic variation (declination) from the World Magnetic Model 2015.
//
// The unit has no magnetic sensor: the NMEA task and the boat simulator
// compute the variation at every fix and publish it for the conversion of
// true bearings into magnetic ones.
#pragma once

#include "core/runtime/types.h"

// Declination in degrees, east positive, at altitude alt (km above the WGS 84
// ellipsoid), latitude and longitude in degrees, at u32time (seconds since
// 1 January 1970). Dates before 2015.0 are evaluated at 2015.0, dates after
// 2020.0 at 2020.0. Pure; any thread may call it.
double dMagneticVariation(double alt, double lat, double lon, U32 u32time);

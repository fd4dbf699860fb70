// What the lake instance's modules share.
#pragma once

#include "lakechart/ChartLib.h"

// The open instance, or null; the caller holds RES_CHART_GENERIC.
ClInstanceHandle u_chart_generic_instance(void);
// The ground distance in metres of dPixels pixels at the chart scale ICPM at
// a position (degrees); dFallback while ICPM holds no scale.
double u_chart_generic_ground_of_pixels(double dLatitude, double dLongitude, double dPixels,
                                        double dFallback);

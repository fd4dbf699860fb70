// The weather information the weather task hands to the chart information
// panel when it has answered a request for the weather at a point.
#pragma once

#include "core/types.h"
#include "graphics/g_types.h"

// Lines of 44 characters (no terminator needed), 11264 characters in all.
constexpr U32 XM_WEATHER_LINE_CHARS = 44;
constexpr U32 XM_WEATHER_INFO_CHARS = 11264;

typedef struct {
    U32 u32LineCount;
    char sWeatherInfo[XM_WEATHER_INFO_CHARS];
    const ICON* pForecastIconDay[3];
    const ICON* pForecastIconNight[3];
} XM_WEATHER_FORMAT_STRUCT;

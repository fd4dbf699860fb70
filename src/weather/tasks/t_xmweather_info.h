// The weather information the weather task hands to the chart information
// panel when it has answered a request for the weather at a point.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"

// Up to 256 lines of 44 bytes, each terminated within its 44.
constexpr int XMW_INFO_LINES = 256;
constexpr int XMW_INFO_LINE_BYTES = 44;

typedef struct XM_WEATHER_FORMAT_STRUCT {
    U32 u32LineCount;
    char sWeatherInfo[XMW_INFO_LINES][XMW_INFO_LINE_BYTES];
    const ICON* pForecastIconDay[3];
    const ICON* pForecastIconNight[3];
} XM_WEATHER_FORMAT_STRUCT;

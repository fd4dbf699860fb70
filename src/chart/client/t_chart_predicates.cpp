// Which views, and which panes of a split view, are chart, bird's-eye,
// cursor or weather panes. Pure functions of the view and split (the
// current ones when asked with UNKNOWN_VIEW or UNKNOWN_SPLIT).
#include "chart/client/chart_client.h"

namespace {

// A view that qualifies in any split, or only in one.
struct PANE {
    LAYER_ID eView;
    SPLIT_WINDOW_TYPE eSplit; // UNKNOWN_SPLIT: any
};

constexpr PANE kChartViews[] = {
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_PLUS_CHART_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_PLUS_2D_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {XMWEATHER_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_PLUS_XMWEATHER_VIEW_PRIORITY, UNKNOWN_SPLIT},
};
constexpr PANE kBirdsEyeViews[] = {
    {BIRDS_EYE_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, UNKNOWN_SPLIT},
};
constexpr PANE kChartPlusChart[] = {{CHART_PLUS_CHART_VIEW_PRIORITY, UNKNOWN_SPLIT}};
constexpr PANE kChartPlusChartLeft[] = {{CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}};
constexpr PANE kBirdsEyeCursor[] = {
    {BIRDS_EYE_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};
constexpr PANE kChartMain[] = {
    {CHART_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_XMWEATHER_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};
constexpr PANE kChartCursor[] = {
    {CHART_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_PLUS_CHART_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {XMWEATHER_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_PLUS_XMWEATHER_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};
constexpr PANE kWeather[] = {
    {XMWEATHER_VIEW_PRIORITY, UNKNOWN_SPLIT},
    {CHART_PLUS_XMWEATHER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
};

template <size_t N> BOOLEAN listed(const PANE (&table)[N], S32 eView, SPLIT_WINDOW_TYPE eSplit) {
    const LAYER_ID view =
        eView == UNKNOWN_VIEW ? U_VIEW_eCurrentView() : static_cast<LAYER_ID>(eView);
    const SPLIT_WINDOW_TYPE split = eSplit == UNKNOWN_SPLIT ? U_VIEW_eCurrentSplit() : eSplit;
    for (const PANE& p : table)
        if (p.eView == view && (p.eSplit == UNKNOWN_SPLIT || p.eSplit == split)) return TRUE;
    return FALSE;
}

} // namespace

BOOLEAN T_NAV_bIsMyChartView(S32 eView) {
    return listed(kChartViews, eView, SPLIT_FULL_WINDOW);
}
BOOLEAN T_NAV_bIsMyBirdsEyeView(S32 eView) {
    return listed(kBirdsEyeViews, eView, SPLIT_FULL_WINDOW);
}
BOOLEAN T_NAV_bIsMyChartPlusChartView(S32 eView) {
    return listed(kChartPlusChart, eView, SPLIT_FULL_WINDOW);
}
BOOLEAN T_NAV_bIsMyChartPlusChartLeftView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
    return listed(kChartPlusChartLeft, eView, eSplit);
}
BOOLEAN T_NAV_bIsMyBirdsEyeCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
    return listed(kBirdsEyeCursor, eView, eSplit);
}
BOOLEAN T_NAV_bIsMyChartMainView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
    return listed(kChartMain, eView, eSplit);
}
BOOLEAN T_NAV_bIsMyChartCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
    return listed(kChartCursor, eView, eSplit);
}
// The weather view asks for the current split whatever it is given: the
// weather pane of chart plus weather is its right side.
BOOLEAN T_NAV_WEATHER_bIsMyWeatherView(LAYER_ID eView) {
    return listed(kWeather, eView, UNKNOWN_SPLIT);
}
BOOLEAN T_NAV_WEATHER_bIsMyWeatherCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
    return listed(kWeather, eView, eSplit);
}

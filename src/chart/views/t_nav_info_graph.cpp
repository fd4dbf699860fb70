// The tide and current day graph of the information panel: one local day of
// a station's predictions drawn into a 460 x 180 bitmap below the panel's
// text, with the station's name, the date and a marker at the graph's time.
// The bitmap and the panoramic photo share one pixel store: the panel shows
// one or the other.
#include "chart/views/t_nav_info_graph.h"

#include "chart/views/t_nav_info_internal.h"
#include "chart/access/u_chart_cache.h"
#include "chartinfo/tides/gp_tc.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"
#include "vchart/gp_util.h"
#include "chartinfo/ports/Gp_bluep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Room of a time or date text of T_INFO_vFormatTime.
constexpr size_t kTimeText = 32;

constexpr U32 kGraphWidth = 460, kGraphHeight = 180;
constexpr U32 kPhotoWidth = 640, kPhotoHeight = 480;
// 25 hours of samples 15 minutes apart; the graph draws the first 97.
constexpr SINT kSampleHours = 25;
constexpr U16 kSampleStep = 5; // units of 3 minutes
constexpr int kSamples = 100;
constexpr int kDrawnSamples = 97;
constexpr S32 kDay = 86400;
constexpr S32 kAxisLeft = 68;
constexpr S32 kHourX[] = {68, 164, 260, 356, 452};

// Colour-table entries.
constexpr U32 kBackground = 128, kGrid = 130, kText = 131, kCurve = 106, kMarker = 129;

// The pixels of the graph or of the photo (2 bytes a pixel).
U32 s_aSharedBitmapBuffer[kPhotoWidth * kPhotoHeight / 2];
BITMAP s_GraphHeader;
BITMAP s_PhotoHeader;

struct GraphState {
    BITMAP* pGraphBitmap = nullptr;
    BPTABLE* pBluePagesTable = nullptr;
    SINT nSiteCode = -1;
    BOOLEAN bGraphIsTideStation = FALSE;
    S32 nGraphDate = 0;
    BITMAP* pPhotoBitmap = nullptr;
};
GraphState s_Graph;

TIDE s_Tides[kSamples];
CURRENT s_Currents[kSamples];

COLOR colour(U32 entry) {
    return gCOLOR_pcolColorTable[entry];
}

void line(BITMAP* b, U32 c, S32 x0, S32 y0, S32 x1, S32 y1) {
    const POINT a{x0, y0}, e{x1, y1};
    G_LINE_vDraw(b, colour(c), &a, &e);
}

U32 width11(const char* s) {
    return G_STRING_u32GetWidth(std_11x14_font_def_ptr, reinterpret_cast<const BYTE*>(s));
}

void text(BITMAP* b, S32 x, S32 y, const char* s) {
    POINT p{x, y};
    G_STRING_vPut(b, colour(kText), &p, std_11x14_font_def_ptr, reinterpret_cast<const BYTE*>(s));
}

void text_right(BITMAP* b, S32 right, S32 y, const char* s) {
    text(b, right - static_cast<S32>(width11(s)), y, s);
}

const char* unit_text(UNIT_TYPE u, U32 lang) {
    return u == U_NONE ? "" : H_DATABASE_pcUnitsString(u, lang);
}

// The time axis labels along the bottom of a panel.
void time_labels(BITMAP* b, S32 y) {
    static const char* const k12[] = {"12AM", "6AM", "12PM", "6PM", "12AM"};
    static const char* const k24[] = {"0:00", "6:00", "12:00", "18:00", "0:00"};
    S32 format = 3;
    db_read_valid_s32(FCID("SITF"), &format);
    const char* const* l = format == 3 ? k12 : k24;
    text(b, kHourX[0], y, l[0]);
    for (int i = 1; i <= 3; ++i)
        text(b, kHourX[i] - static_cast<S32>(width11(l[i])) / 2, y, l[i]);
    text_right(b, 454, y, l[4]);
}

void grid(BITMAP* b, S32 bottom, S32 top) {
    line(b, kGrid, kAxisLeft, bottom, 452, bottom);
    line(b, kGrid, kAxisLeft, top, 452, top);
    for (S32 x : kHourX)
        line(b, kGrid, x, bottom, x, top);
}

// The station's name, the date in its box with the day arrows.
void heading(BITMAP* b, U32 lang) {
    char name[45] = "";
    {
        MutexHold library(RES_CHART_MMC);
        if (bp_GetPortName(s_Graph.pBluePagesTable, s_Graph.nSiteCode, name, sizeof name) !=
            BP_SUCCESS)
            name[0] = '\0';
    }
    name[sizeof name - 1] = '\0';
    U32 w = 0;
    for (size_t i = 0; name[i]; ++i) {
        w += G_FONTS_u32GetWidth(std_11x14_font_def_ptr, static_cast<BYTE>(name[i]));
        if (w >= 317) {
            name[i] = '\0';
            break;
        }
    }
    text(b, 5, 156, name);
    char date[kTimeText] = "";
    T_INFO_vFormatTime(static_cast<time_t>(s_Graph.nGraphDate), FALSE, FALSE, nullptr, date,
                       nullptr);
    const POINT box{328, 153};
    G_BOX_vDrawRounded(b, colour(kGrid), &box, 111, 25, 2);
    text(b, 328 + (110 - static_cast<S32>(width11(date))) / 2, 156, date);
    const POINT left{325, 154}, right{441, 154};
    U_MENU_vDrawArrowLeft(b, &left, 22, colour(kText));
    U_MENU_vDrawArrowRight(b, &right, 22, colour(kText));
    (void)lang;
}

} // namespace

namespace nav_info {

S32 graph_marker_x(S32 nDate, SLONG offset) {
    S64 t = (S64{nDate} + offset) % kDay;
    if (t < 0) t += kDay;
    return static_cast<S32>(2 * (t / 450 + 34));
}

TIDE_AXIS graph_tide_axis(const double* pHeights, int n) {
    double lo = 0, hi = 0;
    for (int i = 0; i < n; ++i) {
        lo = i == 0 ? pHeights[i] : std::min(lo, pHeights[i]);
        hi = i == 0 ? pHeights[i] : std::max(hi, pHeights[i]);
    }
    TIDE_AXIS a{};
    a.nMax = std::max(lrint(hi + 0.5), 0L);
    const long m = lrint(lo - 0.5);
    a.nMin = m < 0 ? m : 0;
    // A flat day at zero rounds both ends to 0: keep a span to divide by.
    a.nSpan = std::max(a.nMax - a.nMin, 1L);
    a.nMiddleY = m < 0 ? static_cast<S32>(17 + (-a.nMin * 120) / a.nSpan) : 77;
    return a;
}

long graph_current_top(const double* pSpeeds, int n) {
    double hi = 0;
    for (int i = 0; i < n; ++i)
        hi = std::max(hi, pSpeeds[i]);
    return lrint(hi + 0.5);
}

} // namespace nav_info

namespace {

void draw_tide(BITMAP* b, U32 lang, SLONG offset, const TIDE* samples, S32 date) {
    const UNIT_TYPE u = H_DATABASE_CurrentUnits(D_DEPTH);
    double v[kDrawnSamples];
    for (int i = 0; i < kDrawnSamples; ++i) {
        double h = dGenericConvert(samples[i].Intensity, U_METRES, u == U_NONE ? U_METRES : u);
        if (!(h >= -100 && h <= 100)) h = 0;
        v[i] = h;
    }
    const nav_info::TIDE_AXIS axis = nav_info::graph_tide_axis(v, kDrawnSamples);
    const long nMin = axis.nMin, nMax = axis.nMax, span = axis.nSpan;
    char label[32];
    snprintf(label, sizeof label, "%1ld%s", nMin, unit_text(u, lang));
    text_right(b, kAxisLeft, 17, label);
    snprintf(label, sizeof label, "%1ld%s", nMax, unit_text(u, lang));
    text_right(b, kAxisLeft, 124, label);
    grid(b, 17, 137);
    line(b, kGrid, kAxisLeft, axis.nMiddleY, 452, axis.nMiddleY);
    time_labels(b, 2);
    for (int i = 1; i < kDrawnSamples; ++i) {
        const auto y = [&](int k) {
            return static_cast<S32>(17 + lrint((v[k] - nMin) * 120 / span));
        };
        line(b, kCurve, kAxisLeft + 4 * (i - 1), y(i - 1), kAxisLeft + 4 * i, y(i));
    }
    const S32 x = nav_info::graph_marker_x(date, offset);
    line(b, kMarker, x, 18, x, 136);
}

void draw_current(BITMAP* b, U32 lang, SLONG offset, const CURRENT* samples, S32 date) {
    const UNIT_TYPE u = H_DATABASE_CurrentUnits(D_SPEED);
    const UNIT_TYPE hu = H_DATABASE_CurrentUnits(D_HEADING);
    F32 variation = 0;
    db_read_valid_f32(FCID("IMGV"), &variation);
    double speed[kDrawnSamples], dir[kDrawnSamples];
    for (int i = 0; i < kDrawnSamples; ++i) {
        double s = dGenericConvert(samples[i].Intensity, U_KNOTS, u == U_NONE ? U_KNOTS : u);
        double d = samples[i].Direction;
        if (!(s >= 0 && s <= 100) || !(d >= 0 && d <= 360)) s = d = 0;
        speed[i] = s;
        dir[i] = d;
    }
    const long nMax = nav_info::graph_current_top(speed, kDrawnSamples);
    // An all-slack day rounds the top to 0: keep a span to divide by.
    const long span = std::max(nMax, 1L);
    char label[32];
    snprintf(label, sizeof label, "0%s", unit_text(u, lang));
    text_right(b, kAxisLeft, 82, label);
    snprintf(label, sizeof label, "%1ld%s", nMax, unit_text(u, lang));
    text_right(b, kAxisLeft, 129, label);
    grid(b, 82, 142);
    snprintf(label, sizeof label, "0%s", unit_text(hu, lang));
    text_right(b, kAxisLeft, 1, label);
    snprintf(label, sizeof label, "359%s", unit_text(hu, lang));
    text_right(b, kAxisLeft, 48, label);
    grid(b, 1, 61);
    time_labels(b, 67);
    S32 prevDir = 1;
    for (int i = 0; i < kDrawnSamples; ++i) {
        double d = dir[i];
        if (hu == U_DEG_MAGNETIC) d = fmod(360.0 - variation + d, 360.0);
        S32 yd = static_cast<S32>(1 + lrint(d / 6));
        if (speed[i] < 0.2 && dir[i] == 0 && i > 0) yd = prevDir;
        if (i > 0) {
            const S32 ys0 = static_cast<S32>(82 + lrint(speed[i - 1] * 60 / span));
            const S32 ys1 = static_cast<S32>(82 + lrint(speed[i] * 60 / span));
            line(b, kCurve, kAxisLeft + 4 * (i - 1), ys0, kAxisLeft + 4 * i, ys1);
            line(b, kCurve, kAxisLeft + 4 * (i - 1), prevDir, kAxisLeft + 4 * i, yd);
        }
        prevDir = yd;
    }
    const S32 x = nav_info::graph_marker_x(date, offset);
    line(b, kMarker, x, 83, x, 141);
    line(b, kMarker, x, 2, x, 60);
}

// The day's samples of the station: TRUE when the prediction answered.
bool predict(SLONG offset) {
    UT_DATE date = 0;
    UT_TIME time = 0;
    ut_time2date(s_Graph.nGraphDate, &date, &time, offset);
    UT_DATETIME start{};
    ut_mkdatetime(&start, date, 0);
    MutexHold library(RES_CHART_MMC);
    const ERRORCODE e =
        s_Graph.bGraphIsTideStation
            ? tc_GetTidesByPortCode(s_Graph.pBluePagesTable, s_Graph.nSiteCode, start, kSampleHours,
                                    kSampleStep, s_Tides)
            : tc_GetCurrentsByPortCode(s_Graph.pBluePagesTable, s_Graph.nSiteCode, start,
                                       kSampleHours, kSampleStep, s_Currents);
    return e == 0x80000000u;
}

} // namespace

namespace nav_info {

void graph_release(void) {
    s_Graph.pGraphBitmap = nullptr;
    s_Graph.pPhotoBitmap = nullptr;
    s_Graph.pBluePagesTable = nullptr;
    s_Graph.nSiteCode = -1;
}

void graph_draw(BITMAP* pBitmap) {
    if (!s_Graph.pGraphBitmap) return;
    const POINT at{250, 42}, from{0, 0};
    G_BMP_vPlaceLogicalOnLogical(pBitmap, &at, s_Graph.pGraphBitmap, &from, kGraphWidth,
                                 kGraphHeight);
    POINT f{247, 39};
    G_BOX_vDrawRounded(pBitmap, colour(128), &f, 466, 186, 4);
    f = POINT{248, 40};
    G_BOX_vDrawRounded(pBitmap, colour(131), &f, 464, 184, 4);
    f = POINT{249, 41};
    G_BOX_vDrawRounded(pBitmap, colour(131), &f, 462, 182, 2);
}

BOOLEAN graph_step_day(S32 nDays) {
    s_Graph.nGraphDate += nDays * kDay;
    return T_NAV_INFO_bDrawGraph();
}

BOOLEAN graph_start(BPTABLE* pTable, SINT nSiteCode, S32 nDate, BOOLEAN bTide) {
    s_Graph.pBluePagesTable = pTable;
    s_Graph.nSiteCode = nSiteCode;
    s_Graph.nGraphDate = nDate;
    s_Graph.bGraphIsTideStation = bTide;
    s_Graph.pGraphBitmap =
        G_BUFFERS_pCreateBitmap(kGraphWidth, kGraphHeight, &s_GraphHeader, s_aSharedBitmapBuffer);
    return T_NAV_INFO_bDrawGraph();
}

BOOLEAN graph_exists(void) {
    return s_Graph.pGraphBitmap != nullptr ? TRUE : FALSE;
}

BITMAP* photo_bitmap(void) {
    s_Graph.pGraphBitmap = nullptr;
    s_Graph.pPhotoBitmap =
        G_BUFFERS_pCreateBitmap(kPhotoWidth, kPhotoHeight, &s_PhotoHeader, s_aSharedBitmapBuffer);
    return s_Graph.pPhotoBitmap;
}

void photo_draw(BITMAP* pBitmap) {
    if (!s_Graph.pPhotoBitmap) return;
    const POINT at{160, 0}, from{0, 0};
    G_BMP_vPlaceLogicalOnLogical(pBitmap, &at, s_Graph.pPhotoBitmap, &from, kPhotoWidth,
                                 kPhotoHeight);
    POINT f{160, 0};
    G_BOX_vDraw(pBitmap, colour(128), &f, 640, 480);
    f = POINT{161, 1};
    G_BOX_vDraw(pBitmap, colour(131), &f, 638, 478);
    f = POINT{162, 2};
    G_BOX_vDraw(pBitmap, colour(131), &f, 636, 476);
}

} // namespace nav_info

BOOLEAN T_NAV_INFO_bDrawGraph(void) {
    MutexHold hold(RES_NAV_INFO);
    BITMAP* b = s_Graph.pGraphBitmap;
    if (!b || !s_Graph.pBluePagesTable) return FALSE;
    const U32 lang = nav_info::language();
    return chart_recover(FALSE, [&]() -> BOOLEAN {
        SLONG offset = 0;
        {
            MutexHold library(RES_CHART_MMC);
            offset = bp_HarmonicInfoTable(s_Graph.pBluePagesTable)->LocalTimeOffset;
        }
        if (!predict(offset)) return FALSE;
        G_BMP_vSet(b, colour(kBackground));
        heading(b, lang);
        if (s_Graph.bGraphIsTideStation)
            draw_tide(b, lang, offset, s_Tides, s_Graph.nGraphDate);
        else
            draw_current(b, lang, offset, s_Currents, s_Graph.nGraphDate);
        return TRUE;
    });
}

void T_NAV_INFO_vRedrawGraph(void) {
    MutexHold hold(RES_NAV_INFO);
    if (!nav_info::open_panel() || !s_Graph.pGraphBitmap) return;
    nav_info::set_retrieving(TRUE);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    const BOOLEAN drawn = T_NAV_INFO_bDrawGraph();
    nav_info::set_retrieving(FALSE);
    nav_info::set_graph_present(drawn);
}

void nav_info::graph_draw_samples_for_test(BITMAP* pBitmap, const TIDE* pTides,
                                           const CURRENT* pCurrents, S32 nDate, SLONG offset) {
    G_BMP_vSet(pBitmap, colour(kBackground));
    if (pTides) draw_tide(pBitmap, 0, offset, pTides, nDate);
    if (pCurrents) draw_current(pBitmap, 0, offset, pCurrents, nDate);
}

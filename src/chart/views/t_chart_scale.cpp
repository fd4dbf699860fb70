// The chart pane's scale bar with its label, the notices in its upper right
// corner and the dashed outlines of the vector chart maps.
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_chart_view.h"
#include "chart/access/u_chart_cache.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/units.h"
#include "nav/maths/u_nav_geometry.h"
#include "sonar/tasks/t_n_history.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_fonts.h"
#include "chart/client/chart_client.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr S32 kFirstScale = 8;
constexpr S32 kLastScale = 25;
constexpr S32 kRows = kLastScale - kFirstScale + 1;
// The backing's alpha per palette: 0x56 on the first, 0x8C on the others.
constexpr U32 kBackingAlpha = 0x8C8C56u;
constexpr S32 kLabelRoom = 19;
constexpr S32 kCursorBarRows = 49;
constexpr S32 kReadoutColumn = 160;
constexpr S32 kWorldHalf = 20038300;

// Scale-bar rows for scales 8 to 25 in each distance unit.
constexpr SCALE_BAR_LENGTHS ScaleBarSM[kRows] = {
    {"10", "20", "30", &lang::ft, 3},         {"20", "40", "60", &lang::ft, 6},
    {"50", "100", "150", &lang::ft, 15},      {"100", "200", "300", &lang::ft, 30},
    {"200", "400", "600", &lang::ft, 61},     {"500", "1000", "1500", &lang::ft, 152},
    {"1000", "2000", "3000", &lang::ft, 305}, {"0.25", "0.5", "0.75", &lang::sm, 402},
    {"0.5", "1", "1.5", &lang::sm, 805},      {"1", "2", "3", &lang::sm, 1609},
    {"2", "4", "6", &lang::sm, 3219},         {"5", "10", "15", &lang::sm, 8047},
    {"10", "20", "30", &lang::sm, 16093},     {"20", "40", "60", &lang::sm, 32187},
    {"50", "100", "150", &lang::sm, 80467},   {"100", "200", "300", &lang::sm, 160934},
    {"150", "300", "450", &lang::sm, 241402}, {"250", "500", "750", &lang::sm, 402336},
};
constexpr SCALE_BAR_LENGTHS ScaleBarNM_FT[kRows] = {
    {"10", "20", "30", &lang::ft, 3},         {"20", "40", "60", &lang::ft, 6},
    {"50", "100", "150", &lang::ft, 15},      {"100", "200", "300", &lang::ft, 30},
    {"200", "400", "600", &lang::ft, 61},     {"500", "1000", "1500", &lang::ft, 152},
    {"1000", "2000", "3000", &lang::ft, 305}, {"0.25", "0.5", "0.75", &lang::nm, 463},
    {"0.5", "1", "1.5", &lang::nm, 926},      {"1", "2", "3", &lang::nm, 1852},
    {"2", "4", "6", &lang::nm, 3704},         {"5", "10", "15", &lang::nm, 9260},
    {"10", "20", "30", &lang::nm, 18520},     {"15", "30", "45", &lang::nm, 27780},
    {"25", "50", "75", &lang::nm, 46300},     {"50", "100", "150", &lang::nm, 92600},
    {"100", "200", "300", &lang::nm, 185200}, {"250", "500", "750", &lang::nm, 463000},
};
constexpr SCALE_BAR_LENGTHS ScaleBarNM_M[kRows] = {
    {"5", "10", "15", &lang::m, 5},           {"10", "20", "30", &lang::m, 10},
    {"15", "30", "45", &lang::m, 15},         {"25", "50", "75", &lang::m, 25},
    {"50", "100", "150", &lang::m, 50},       {"100", "200", "300", &lang::m, 100},
    {"250", "500", "750", &lang::m, 250},     {"0.25", "0.5", "0.75", &lang::nm, 463},
    {"0.5", "1", "1.5", &lang::nm, 926},      {"1", "2", "3", &lang::nm, 1852},
    {"2", "4", "6", &lang::nm, 3704},         {"5", "10", "15", &lang::nm, 9260},
    {"10", "20", "30", &lang::nm, 18520},     {"15", "30", "45", &lang::nm, 27780},
    {"25", "50", "75", &lang::nm, 46300},     {"50", "100", "150", &lang::nm, 92600},
    {"100", "200", "300", &lang::nm, 185200}, {"250", "500", "750", &lang::nm, 463000},
};
constexpr SCALE_BAR_LENGTHS ScaleBarKM[kRows] = {
    {"5", "10", "15", &lang::m, 5},           {"10", "20", "30", &lang::m, 10},
    {"15", "30", "45", &lang::m, 15},         {"25", "50", "75", &lang::m, 25},
    {"50", "100", "150", &lang::m, 50},       {"100", "200", "300", &lang::m, 100},
    {"250", "500", "750", &lang::m, 250},     {"500", "1000", "1500", &lang::m, 500},
    {"1", "2", "3", &lang::km, 1000},         {"2", "4", "6", &lang::km, 2000},
    {"5", "10", "15", &lang::km, 5000},       {"10", "20", "30", &lang::km, 10000},
    {"15", "30", "45", &lang::km, 15000},     {"25", "50", "75", &lang::km, 25000},
    {"50", "100", "150", &lang::km, 50000},   {"100", "200", "300", &lang::km, 100000},
    {"250", "500", "750", &lang::km, 250000}, {"500", "1000", "1500", &lang::km, 500000},
};

COLOR colour(U32 entry) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[entry] : 0;
}

const char* text_of(const LANG_TEXT* t) {
    const char* s = (*t)[nCurrentLanguage];
    return s ? s : (*t)[0];
}

S32 wrap(S64 v) {
    if (v > kWorldHalf) v -= CHART_WORLD_WIDTH_MM;
    if (v < -kWorldHalf) v += CHART_WORLD_WIDTH_MM;
    return static_cast<S32>(v);
}

void border_edge(NAV_VIEW_INFO* pNVI, POINT a, POINT b, S32 lim) {
    U_NAV_vClipLineToBox(&a, &b, -lim, lim);
    U_NAV_vConvertMMToPixel(&a, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    U_NAV_vConvertMMToPixel(&b, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    gr_SetAbsPenPos(&pNVI->GrContext, a.x, a.y);
    gr_DrawAbsLine(&pNVI->GrContext, b.x, b.y);
}

} // namespace

const SCALE_BAR_LENGTHS* T_NAV_pGetScaleBarLengths(S32 nChartScale) {
    // Scales outside the tables (the no-chart pane below 8) take the
    // nearest row.
    const S32 row = std::clamp(nChartScale, kFirstScale, kLastScale) - kFirstScale;
    switch (H_DATABASE_CurrentUnits(D_DISTANCE)) {
    case U_NAUT_MILES_FT:
        return &ScaleBarNM_FT[row];
    case U_NAUT_MILES_M:
        return &ScaleBarNM_M[row];
    case U_KM:
        return &ScaleBarKM[row];
    default:
        return &ScaleBarSM[row];
    }
}

U32 T_CHART_u32ScaleBarPixels(S32 nPixelsPerMMM, U32 nMeters, S32 nCenterYMM) {
    // In 64 bits: a long bar on a detailed picture passes 2^32 on the way.
    const U64 perKm = U_NAV_u16ScalingMMPerKm(nCenterYMM);
    const U64 pixels = static_cast<U64>(static_cast<U32>(nPixelsPerMMM));
    const U64 length = ((((pixels * nMeters + 512) >> 10) * perKm) + 0x80000) >> 20;
    return length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<U32>(length);
}

namespace {

// Far longer than any pane, and far from the S32 ends the drawing adds to.
constexpr U32 kLongestBar = 1u << 20;

S32 bar_pixels(const NAV_VIEW_INFO* pNVI, const SCALE_BAR_LENGTHS* row) {
    return static_cast<S32>(
        std::min(T_CHART_u32ScaleBarPixels(pNVI->nPixelsPerMMM, row->nMeters, pNVI->ptCenterMM.y),
                 kLongestBar));
}

void draw_bar(NAV_VIEW_INFO* pNVI, S32 X, S32 nYPosition, const FONT_DEF* pFont) {
    if (!pNVI->pBitmap || !pFont) return;
    const SCALE_BAR_LENGTHS* row = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
    const U8 alpha = T_INFO_u8ConvertAlphaVector(kBackingAlpha);
    if (U_CHART_GENERIC_bIsPOSMode()) return;
    const S32 L = bar_pixels(pNVI, row);
    const S32 b = nYPosition - L / 2;
    BITMAP* bmp = pNVI->pBitmap;
    const COLOR backing = colour(128), dark = colour(104), light = colour(105);
    const auto box = [&](S32 x, S32 y, S32 w, S32 h) {
        const POINT at{x, y};
        G_BOX_vDrawFilledAlpha(bmp, backing, &at, static_cast<U32>(std::max(w, 0)),
                               static_cast<U32>(std::max(h, 0)), alpha);
    };
    const auto line = [&](COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) {
        const POINT a{x0, y0}, e{x1, y1};
        G_LINE_vDraw(bmp, c, &a, &e);
    };
    box(X - 1, b - 1, 4, L + 2);
    box(X + 3, b - 1, 4, 4);
    box(X + 3, b + L - 3, 4, 4);
    line(dark, X, b + 1, X, b + L - 2);
    line(light, X + 1, b + 1, X + 1, b + L - 2);
    line(dark, X + 1, b, X + 5, b);
    line(light, X + 1, b + 1, X + 5, b + 1);
    line(light, X + 1, b + L - 2, X + 5, b + L - 2);
    line(dark, X + 1, b + L - 1, X + 5, b + L - 1);
    char label[kLabelRoom + 1];
    snprintf(label, sizeof label, "%s%s", row->sNumber, text_of(row->sUnits));
    const auto* bytes = reinterpret_cast<const BYTE*>(label);
    const S32 h = static_cast<S32>(G_FONTS_u32GetCoreHeight(pFont));
    const S32 t = nYPosition - h / 2;
    box(X + 2, t - 1, static_cast<S32>(G_STRING_u32GetWidth(pFont, bytes)), h + 2);
    POINT at{X + 3, t};
    G_STRING_vPut(bmp, dark, &at, pFont, bytes);
}

} // namespace

S32 T_CHART_nScaleBarShift(const NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition) {
    if (nXPosition >= kReadoutColumn) return 0;
    const S32 L = bar_pixels(pNVI, T_NAV_pGetScaleBarLengths(pNVI->nChartScale));
    const S32 b = nYPosition - L / 2;
    return T_INFO_nBoxWidth_TrackChartView(b - 1, L + b + 1);
}

void T_CHART_vRenderChartScale(NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition,
                               const FONT_DEF* pFont, S32* pnShift) {
    if (!pNVI) return;
    // The readouts are asked once, so the bar lies where the shift reports
    // even when they change meanwhile.
    const S32 shift = T_CHART_nScaleBarShift(pNVI, nXPosition, nYPosition);
    if (pnShift) *pnShift = shift;
    draw_bar(pNVI, nXPosition + shift, nYPosition, pFont);
}

void T_CHART_vDrawUpperRightStrings(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                    S32 nWindowWidth, const LANG_TEXT* pString1,
                                    const LANG_TEXT* pString2, const LANG_TEXT* pString3) {
    if (!pBitmap || !psWindowSpec || (!pString1 && !pString2 && !pString3)) return;
    const FONT_DEF* font = std_11x14_font_def_ptr;
    const S32 n =
        static_cast<S32>(font->u32Height) - static_cast<S32>(G_FONTS_u32GetAscenderHeight(font));
    S32 nTop = pBitmap->pixels_high;
    U32 cursor = 0;
    if (db_read_valid_u32(FCID("ICAC"), &cursor) && cursor != 0 &&
        (T_NAV_bIsMyChartCursorView(psWindowSpec->currentLayer, psWindowSpec->activeWindow) ||
         T_N_HISTORY_bIsMyCursorView(psWindowSpec->currentLayer, psWindowSpec->activeWindow)))
        nTop -= kCursorBarRows;
    S32 k = 0;
    for (const LANG_TEXT* t : {pString1, pString2, pString3}) {
        if (!t) continue;
        ++k;
        const auto* bytes = reinterpret_cast<const BYTE*>(text_of(t));
        const S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, bytes));
        POINT at{psWindowSpec->drawWindow.s32ClipLeft + nWindowWidth - 1 - w, nTop - k * (n + 1)};
        G_BOX_vDrawFilled(pBitmap, colour(100), &at, static_cast<U32>(w + 1),
                          static_cast<U32>(n + 1));
        POINT textAt{at.x + 1, at.y + static_cast<S32>(G_FONTS_u32GetDescenderHeight(font))};
        G_STRING_vPut(pBitmap, colour(103), &textAt, font, bytes);
    }
}

void T_CHART_vRenderMapBorders(MAPDIRECTORY2** pMapDirectory, NAV_VIEW_INFO* pNVI) {
    if (!pMapDirectory || !pNVI || pNVI->nPixelsPerMMM <= 0) return;
    if (U_CHART_GENERIC_bIsChartCardOpen()) return;
    U32 select = CHART_SELECT_AUTO, borders = 0;
    // An unreadable chart selection counts as automatic.
    if (!db_read_valid_u32(FCID("SCSL"), &select)) select = CHART_SELECT_AUTO;
    if (!db_read_valid_u32(FCID("SCMB"), &borders) || borders == 0) return;
    const S64 side =
        std::max(pNVI->pBitmap->pixels_wide_full_screen, pNVI->pBitmap->pixels_high_full_screen);
    const S32 lim = static_cast<S32>((side << 20) / pNVI->nPixelsPerMMM);
    GR_CONTEXT* gc = &pNVI->GrContext;
    gr_SetColor(gc, 24);
    gr_SetPatternType(gc, 49);
    gr_SetPatternIndex(gc, 0);
    gr_ResetPattern(gc);
    gr_SetPatternStatus(gc, TRUE);
    for (S32 i = 0; i < s_Charts.nNumCharts; ++i) {
        const SINT id = s_Charts.list[i].iChartId;
        const MAPDIRECTORY2* dir = pMapDirectory[i];
        if (id < 0 || !dir ||
            U_CHART_CACHE_eGetChartFileType(static_cast<U32>(id)) != CHART_FILETYPE_NV2)
            continue;
        const U8 type = s_Charts.eChartSelectFileType[id];
        if (select == CHART_SELECT_AUTO
                ? (type == CHART_SELECT_BOTTOMFISHNCHIP || type == CHART_SELECT_TOPFISHNCHIP)
                : type != select)
            continue;
        for (SINT j = 0; j < dir->iNumOfMaps; ++j) {
            const MAPHEADER2& h = dir->sMapHeader[j];
            const SINT device = h.iChartDeviceId;
            const bool removable = device >= 0 && static_cast<U32>(device) < CHART_MAX_CHARTS &&
                                   s_Charts.bChartDeviceIsRemovable[device];
            if (!(borders == 2 || (borders == 1 && removable))) continue;
            gr_ResetPattern(gc);
            const S32 left = wrap(S64{h.slLeftInMercatorMeters} - pNVI->ptOffsetCenterMM.x);
            const S32 right = wrap(S64{h.slRightInMercatorMeters} - pNVI->ptOffsetCenterMM.x);
            const S32 top = h.slTopInMercatorMeters - pNVI->ptOffsetCenterMM.y;
            const S32 bottom = h.slBottomInMercatorMeters - pNVI->ptOffsetCenterMM.y;
            const auto in = [lim](S32 v) { return -lim <= v && v <= lim; };
            if (in(top) && right > left && right >= -lim && left <= lim)
                border_edge(pNVI, {left, top}, {right, top}, lim);
            if (in(right) && top >= -lim && bottom <= lim)
                border_edge(pNVI, {right, top}, {right, bottom}, lim);
            if (in(bottom) && left < right && right >= -lim && left <= lim)
                border_edge(pNVI, {right, bottom}, {left, bottom}, lim);
            if (in(left) && top >= -lim && bottom <= lim)
                border_edge(pNVI, {left, bottom}, {left, top}, lim);
        }
    }
    gr_SetPatternStatus(gc, FALSE);
}

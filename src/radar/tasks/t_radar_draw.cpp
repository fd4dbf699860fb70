// The radar picture: a black frame, the cached background with the range
// rings and the heading line, the echoes of the picture copy in the chosen
// palette, the sector-blanking lines, and the overlays of the navigation
// side. The picture is always drawn with the ship's head up.
#include "chart/views/t_chart_nav.h"
#include "core/runtime/h_database.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "nav/maths/nv_navig.h"
#include "radar/client/radar_client.h"
#include "radar/tasks/t_radar_internal.h"
#include "radar/tasks/t_radar_server.h"
#include "chart/overlay/t_nav_overlay.h"

#include <cmath>
#include <cstring>

namespace {

constexpr S32 kRadius = 240;     // the full range, in pixels
constexpr S32 kLineLength = 500; // lines from the centre always reach the edge
constexpr S32 kLeftStrip = 160;  // a window starting left of this keeps it free
constexpr COLOR kRingColour = 0x8618;
constexpr COLOR kHeadingColour = 0x0700;
constexpr U32 kSectorColourEntry = 36;
constexpr U32 kCursorLineEntry = 21;
constexpr COLOR s_u32EblVrmColor[2] = {0x6E7E, 0x6418};

constexpr COLOR s_aRadarColorPalette[4][9] = {
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0xC618},
    {0x0000, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0x4F2B, 0xC618},
    {0x0000, 0x23E5, 0x23E5, 0x23E5, 0x6705, 0x6705, 0x6705, 0xFFE5, 0xC618},
    {0x0000, 0x43A2, 0x45E2, 0x4765, 0xFF05, 0xFFE5, 0xC005, 0xF800, 0xC618},
};

BITMAP s_PreDrawnBitmap;
BOOLEAN s_bBitmapInit = FALSE;
BOOLEAN s_bPreDrawViewReady = FALSE;
WINDOW_LOCATION s_window = {};
POINT s_centre = {};
NAV_VIEW_INFO s_NVI = {};

} // namespace

POINT radar_view_centre(const WINDOW_LOCATION& w) {
    const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
    const S32 height = w.s32ClipTop - w.s32ClipBottom + 1;
    POINT c;
    c.x = w.s32ClipLeft + width / 2 + (w.s32ClipLeft < kLeftStrip ? kLeftStrip / 2 : 0);
    c.y = w.s32ClipBottom + height / 2;
    return c;
}

namespace {

void T_RADAR_vDrawBearingScale(const BITMAP* b) {
    // The heading line: two one-pixel lines from the centre to the top.
    for (S32 dx = -1; dx <= 0; ++dx) {
        const POINT from = {s_centre.x + dx, s_centre.y};
        const POINT to = {s_centre.x + dx, s_window.s32ClipTop};
        G_LINE_vDraw(b, kHeadingColour, &from, &to);
    }
}

bool T_RADAR_bSetupNVI(BITMAP* pBitmap, const WINDOW_LOCATION& w) {
    s_NVI.pBitmap = pBitmap;
    s_NVI.nWindowWidth = w.s32ClipRight - w.s32ClipLeft + 1;
    s_NVI.nWindowHeight = w.s32ClipTop - w.s32ClipBottom + 1;
    // The overlay draws its lines through the raster context and places
    // every item through the rotation: without them its routes and tracks
    // reached no buffer and every item sat on the boat.
    T_NAV_vInitPaneContext(&s_NVI, pBitmap, w);
    gr_ResetRotationContext(&s_NVI.RotContext);
    s_NVI.CenterOffset = s_centre;
    s_NVI.fPixelsPerMM = s_fPixelsPerMM;
    S32 lat = 0, lon = 0;
    F32 heading = 0;
    BOOLEAN vLat = FALSE, vLon = FALSE, vHdg = FALSE;
    const bool good = H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &vLat, nullptr) && vLat &&
                      H_DATABASE_bFetchS32(FCID("ILON"), &lon, &vLon, nullptr) && vLon &&
                      H_DATABASE_bFetchFloat(FCID("IHDG"), &heading, &vHdg, nullptr) && vHdg;
    if (!good) {
        s_NVI.ptCenterMM = {0, 0};
        s_NVI.fHeading = 0;
        return false;
    }
    F32 compass = 0;
    BOOLEAN vHdc = FALSE;
    if (H_DATABASE_bFetchFloat(FCID("IHDC"), &compass, &vHdc, nullptr)) heading = compass;
    s_NVI.ptCenterMM = {lon, lat};
    s_NVI.fHeading = heading;
    // Head up the picture turns with the boat, as the cursor does.
    if (s_eRadarOrientation != RADAR_NORTHUP) gr_SetRotationAngle(&s_NVI.RotContext, heading);
    return true;
}

void line_from_centre(const BITMAP* b, COLOR c, double angle) {
    const POINT to = {s_centre.x + static_cast<S32>(kLineLength * std::sin(angle)),
                      s_centre.y + static_cast<S32>(kLineLength * std::cos(angle))};
    G_LINE_vDraw(b, c, &s_centre, &to);
}

// The markers that are not being edited: a two-pixel bearing line and a
// two-pixel range ring each.
void T_RADAR_vDrawEblVrm(const BITMAP* b) {
    for (U32 i = 0; i < 2; ++i) {
        if (s_bEblVrmInProgress && s_u8EblVrm == i + 1) continue;
        const COLOR c = s_u32EblVrmColor[i];
        if (s_fEbl[i] != 999.0f) {
            const double a = s_fEbl[i] * M_PI / 180;
            const POINT to = {s_centre.x + static_cast<S32>(kLineLength * std::sin(a)),
                              s_centre.y + static_cast<S32>(kLineLength * std::cos(a))};
            radar_wide_line(b, c, s_centre, to);
        }
        if (s_fVrm[i] != 999.0f && s_fVrm[i] != 0.0f && s_fRadarRangeInNM != 0.0f) {
            const U32 d = static_cast<U32>(s_fVrm[i] * 480.0f / s_fRadarRangeInNM);
            G_CIRCLE_vDraw(b, c, &s_centre, d);
            G_CIRCLE_vDraw(b, c, &s_centre, d + 2);
        }
    }
}

void draw_cursor_line(BITMAP* b) {
    BOOLEAN active = FALSE, valid = FALSE;
    S32 x = 0, y = 0;
    if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, &valid, nullptr) || !active) return;
    if (!T_RADAR_bIsMyRadarView(static_cast<U32>(UNKNOWN_VIEW), static_cast<U32>(UNKNOWN_VIEW)))
        return;
    if (!H_DATABASE_bFetchS32(FCID("ICPX"), &x, &valid, nullptr) ||
        !H_DATABASE_bFetchS32(FCID("ICPY"), &y, &valid, nullptr))
        return;
    const POINT to = {x, y};
    G_LINE_vDraw(b, gCOLOR_pcolColorTable[kCursorLineEntry], &s_centre, &to);
}

void T_RADAR_vColorBitmap(BITMAP* b, const WINDOW_LOCATION& w) {
    const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
    const S32 height = w.s32ClipTop - w.s32ClipBottom + 1;
    const S32 t = w.s32ClipLeft < kLeftStrip ? kLeftStrip : 0;
    const S32 firstRow = 511 - (width - t) / 2 - t;
    const S32 firstColumn = 511 - height / 2;
    for (S32 i = 0; i < width; ++i) {
        const S32 row = firstRow + i;
        if (row < 0 || row >= static_cast<S32>(RADAR_IMAGE_SIDE)) continue;
        for (S32 y = 0; y < height; ++y) {
            const S32 column = firstColumn + y;
            if (column < 0 || column >= static_cast<S32>(RADAR_IMAGE_SIDE)) continue;
            const U8 v = s_RadarImageData.u8ImageLayout[row][column];
            if (v != 0)
                G_PIXEL_vPut(b, w.s32ClipLeft + i, w.s32ClipBottom + y,
                             radar_echo_colour(s_eRadarColorPalette, v));
        }
    }
}

} // namespace

COLOR radar_marker_colour(U32 u32Index) {
    return s_u32EblVrmColor[u32Index & 1];
}

void radar_wide_line(const BITMAP* pBitmap, COLOR colour, POINT from, POINT to) {
    G_LINE_vDraw(pBitmap, colour, &from, &to);
    const POINT shift = from.y == to.y ? POINT{0, 1} : POINT{1, 0};
    const POINT from2 = {from.x + shift.x, from.y + shift.y},
                to2 = {to.x + shift.x, to.y + shift.y};
    G_LINE_vDraw(pBitmap, colour, &from2, &to2);
}

COLOR radar_echo_colour(U32 u32Palette, U8 u8Value) {
    // Values above the blank value are strong echoes the rows have no
    // colours for: they are drawn as the strongest one.
    if (u8Value > RADAR_BLANK_VALUE) u8Value = 7;
    if (u32Palette > 3) u32Palette = 1;
    return s_aRadarColorPalette[u32Palette][u8Value];
}

F32 T_RADAR_fCalcPixelsPerMM(void) {
    F32 lat = 0, lon = 0;
    BOOLEAN vLat = FALSE, vLon = FALSE;
    if (!(H_DATABASE_bFetchFloat(FCID("ILTD"), &lat, &vLat, nullptr) && vLat &&
          H_DATABASE_bFetchFloat(FCID("ILND"), &lon, &vLon, nullptr) && vLon)) {
        lat = 0;
        lon = 0;
    }
    BOOLEAN valid = FALSE;
    H_DATABASE_bFetchFloat(FCID("CRRG"), &s_fRadarRangeInNM, &valid, nullptr);
    POINT a = {}, b = {};
    const POSITION here = {lat, lon};
    const POSITION north = {lat + s_fRadarRangeInNM / 60.0, lon};
    nv_DegrToMeter(&here, &a);
    nv_DegrToMeter(&north, &b);
    const S32 d = b.y - a.y;
    return d == 0 ? 0.0f : static_cast<F32>(kRadius) / static_cast<F32>(std::abs(d));
}

namespace {

// The range rings on the background, two pixels wide.
void T_RADAR_vDrawRangeRingOverlay() {
    if (!s_bRangeRingOverlayOn || s_u8NumberOfRangeRings == 0) return;
    const U32 step = 2 * kRadius / s_u8NumberOfRangeRings;
    for (U32 i = 1; i <= s_u8NumberOfRangeRings; ++i) {
        G_CIRCLE_vDraw(&s_PreDrawnBitmap, kRingColour, &s_centre, step * i - 1);
        G_CIRCLE_vDraw(&s_PreDrawnBitmap, kRingColour, &s_centre, step * i);
    }
}

// The background bitmap, made on the first draw.
void T_RADAR_vInitPreDrawnBitmap(const WINDOW_LOCATION& w) {
    if (s_bBitmapInit) return;
    G_BUFFERS_pCreateBitmap(800, 480, &s_PreDrawnBitmap, nullptr);
    G_BMP_vSet(&s_PreDrawnBitmap, 0);
    s_bBitmapInit = s_PreDrawnBitmap.pBuffer != nullptr;
    s_window = w;
}

// The background under the window's clip.
void T_RADAR_vCopyBitmap(BITMAP* pBitmap, const WINDOW_LOCATION& w) {
    const POINT from = {w.s32ClipLeft, w.s32ClipBottom};
    G_BMP_vPlaceLogicalOnLogical(pBitmap, &from, &s_PreDrawnBitmap, &from,
                                 static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                                 static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}

void T_RADAR_vDrawSectorBlankingLines(BITMAP* pBitmap) {
    if (s_u32SectorBlankingStart == s_u32SectorBlankingEnd || s_eRadarState <= RADAR_STATE_READY ||
        s_bSectorBlankingInProgress)
        return;
    const COLOR c = gCOLOR_pcolColorTable[kSectorColourEntry];
    line_from_centre(pBitmap, c, s_u32SectorBlankingStart * 2 * M_PI / 1024);
    line_from_centre(pBitmap, c, s_u32SectorBlankingEnd * 2 * M_PI / 1024);
}

} // namespace

void T_RADAR_vPreDrawView(void) {
    s_bPreDrawViewReady = FALSE;
    if (!s_bBitmapInit) {
        s_bPreDrawViewReady = TRUE;
        return;
    }
    G_BMP_vSet(&s_PreDrawnBitmap, 0);
    T_RADAR_vDrawRangeRingOverlay();
    if (s_bBearingScaleOn) T_RADAR_vDrawBearingScale(&s_PreDrawnBitmap);
    s_bPreDrawViewReady = TRUE;
}

void T_RADAR_vDrawView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    static U32 eLastView = 0;
    static S32 u32LeftEdge = -1;
    const WINDOW_LOCATION& w = pWindow->drawWindow;
    CursorWindow = w;
    BOOLEAN timed = FALSE, valid = FALSE;
    H_DATABASE_bFetchBoolean(FCID("CRXT"), &timed, &valid, nullptr);
    s_centre = radar_view_centre(w);
    const bool nviGood = T_RADAR_bSetupNVI(pBitmap, w);
    T_RADAR_vInitPreDrawnBitmap(w);
    if (!s_bBitmapInit) return;
    const U32 view = static_cast<U32>(pWindow->currentLayer);
    if (view != eLastView || w.s32ClipLeft != u32LeftEdge) {
        eLastView = view;
        u32LeftEdge = w.s32ClipLeft;
        s_window = w;
        T_RADAR_vPreDrawView();
    } else if (!s_bPreDrawViewReady) {
        return;
    }
    G_BMP_vSet(pBitmap, 0);
    T_RADAR_vCopyBitmap(pBitmap, w);
    if (s_eRadarState > RADAR_STATE_READY || timed) T_RADAR_vColorBitmap(pBitmap, w);
    T_RADAR_vDrawSectorBlankingLines(pBitmap);
    draw_cursor_line(pBitmap);
    if (s_bNavigationOverlayOn) {
        // In radar plus chart only the active pane draws the cursor items;
        // the radar's left pane keeps the left pane's waypoint declutter.
        const bool split = view == RADAR_PLUS_CHART_VIEW_PRIORITY;
        const bool leftPane = split && w.s32ClipLeft == 0;
        const bool activePane = !split || (U_VIEW_eCurrentSplit() == SPLIT_LEFT_WINDOW) == leftPane;
        T_NAV_vDrawRadarOverlay(&s_NVI, activePane ? TRUE : FALSE, leftPane ? TRUE : FALSE);
    }
    if (s_bAisOverlayOn && nviGood) T_NAV_vDrawRadarAisOverlay(&s_NVI);
    T_RADAR_vDrawEblVrm(pBitmap);
    // The overlay layer draws the boxes over its instruction box while an
    // adjustment runs.
    if (!radar_take_readout_box_drawn() && !radar_adjustment_in_progress())
        T_RADAR_vDrawReadoutInfoBox(pBitmap, w.s32ClipLeft, -1);
}

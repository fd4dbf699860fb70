// What the radar view draws over its picture while an adjustment runs: an
// instruction box, and the heading line, the dashed marker being edited or
// the sector being chosen; and the radar views' info layer.
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/radar.h"
#include "radar/image/radar_image.h"
#include "radar/client/radar_client.h"
#include "radar/tasks/t_radar_internal.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_fonts.h"

#include <cmath>

namespace {

constexpr S32 kLeftStrip = 160; // the overlay never draws into the left strip
constexpr S32 kLineLength = 500;
constexpr COLOR kHeadingColour = 0x0700;
constexpr COLOR kAdjustedHeadingColour = 0xB596;
constexpr COLOR kWhite = 0xFFFF;
constexpr U32 kShadeAlphaVector = 0x8C8C56;
constexpr F32 kDash[2] = {14.0f, 5.0f};
constexpr F32 kDashPlusSpace[2] = {18.0f, 10.0f};
constexpr U32 kBoxFill = 35, kBoxFrame = 32, kTextColour = 32;

COLOR col(U32 entry) {
    return gCOLOR_pcolColorTable[entry];
}

void fill(const BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h) {
    const POINT at = {x, y};
    G_BOX_vDrawFilled(b, col(entry), &at, static_cast<U32>(w), static_cast<U32>(h));
}

const char* text_of(LANG_TEXT& t) {
    return t[nCurrentLanguage];
}

void put_text(BITMAP* b, S32 x, S32 y, LANG_TEXT& t) {
    POINT p = {x, y};
    G_STRING_vPut(b, col(kTextColour), &p, std_11x14_font_def_ptr,
                  reinterpret_cast<const BYTE*>(text_of(t)));
}

S32 icon_w(const ICON& i) {
    return static_cast<S32>(G_ICON_u32GetWidth(&i));
}

S32 icon_h(const ICON& i) {
    return static_cast<S32>(G_ICON_u32GetHeight(&i));
}

void put_icon(BITMAP* b, const ICON& i, S32 x, S32 y) {
    const POINT p = {x, y};
    G_ICON_vPut(b, &i, &p);
}

S32 box_left(const WINDOW_LOCATION& w) {
    return std::max(w.s32ClipLeft, kLeftStrip);
}

// A filled box of entry 35 with a three-pixel frame of entry 32 whose top
// bar lies at y 477, and the instruction rows from the bottom up: the check
// icon with "Set Angle" first, each row the check icon's height + 5 above
// the one before.
void instruction_box(BITMAP* b, S32 x0, S32 y0, S32 height) {
    fill(b, kBoxFill, x0, y0, 166, height);
    fill(b, kBoxFrame, x0 + 1, y0 + 1, 161, 3);
    fill(b, kBoxFrame, x0 + 1, 477, 161, 3);
    fill(b, kBoxFrame, x0 + 1, y0 + 1, 3, height - 7);
    fill(b, kBoxFrame, x0 + 161, y0 + 1, 3, height - 7);
    const S32 y = y0 + 5;
    put_icon(b, Radar_Check_icon_B, x0 + 5, y);
    put_text(b, x0 + 5 + icon_w(Radar_Check_icon_B) + 10, y, lang::To_Set_Angle);
}

S32 row_step() {
    return icon_h(Radar_Check_icon_B) + 5;
}

// A row with the turning icons on either side of its text.
void turning_row(BITMAP* b, S32 x0, S32 y, LANG_TEXT& text) {
    put_icon(b, Radar_hdg_left_icon, x0 + 5, y);
    put_text(b, x0 + 5 + icon_w(Radar_hdg_left_icon) + 10, y, text);
    put_icon(b, Radar_hdg_right_icon, x0 + 151 - icon_w(Radar_hdg_right_icon), y);
}

POINT line_end(POINT c, double a, double length) {
    return {c.x + static_cast<S32>(length * std::sin(a)),
            c.y + static_cast<S32>(length * std::cos(a))};
}

void draw_heading_line_adjustment(BITMAP* b, const WINDOW_LOCATION& w, POINT c) {
    T_RADAR_vDrawOverlayCursorActionBox(b, w);
    for (S32 dx = -1; dx <= 0; ++dx) {
        const POINT from = {c.x + dx, c.y}, to = {c.x + dx, w.s32ClipTop};
        G_LINE_vDraw(b, kHeadingColour, &from, &to);
    }
    if (s_u32HeadingLineAdjustment != s_u32SavedHeadingLineAdjustment) {
        const double a = -(static_cast<double>(s_u32HeadingLineAdjustment) -
                           static_cast<double>(s_u32SavedHeadingLineAdjustment)) *
                         2 * M_PI / 1024;
        const POINT to = line_end(c, a, kLineLength);
        G_LINE_vDraw(b, kAdjustedHeadingColour, &c, &to);
    }
}

bool inside_clip(const BITMAP* b, POINT p) {
    return p.x > b->s32ClipLeft && p.x < b->s32ClipRight && p.y > b->s32ClipBottom &&
           p.y < b->s32ClipTop;
}

void draw_marker_box(BITMAP* b, const WINDOW_LOCATION& w) {
    const S32 x0 = box_left(w), y0 = 399;
    instruction_box(b, x0, y0, 87);
    const S32 y1 = y0 + 5 + row_step();
    put_icon(b, Radar_down_icon, x0 + 5, y1);
    const S32 up = x0 + 5 + icon_w(Radar_down_icon);
    put_icon(b, Radar_up_icon, up, y1);
    put_text(b, up + icon_w(Radar_up_icon) + 10, y1, lang::Adjust_VRM);
    turning_row(b, x0, y1 + row_step(), lang::Adjust_EBL);
}

void draw_create_ebl_vrm(BITMAP* b, const WINDOW_LOCATION& w, POINT c) {
    draw_marker_box(b, w);
    const U32 i = s_u8EblVrm == 2 ? 1 : 0;
    const COLOR colour = radar_marker_colour(i);
    const F32 dash = kDash[i], period = kDashPlusSpace[i];
    const S32 radius = s_fRadarRangeInNM == 0.0f
                           ? 0
                           : static_cast<S32>((480.0f * s_fVrm[i] / s_fRadarRangeInNM) * 0.5f);
    const F32 circumference = static_cast<F32>(radius * 2 * M_PI);

    const double a = s_fEbl[i] * M_PI / 180;
    for (S32 k = 0;; ++k) {
        const POINT from = line_end(c, a, k * period);
        const POINT to = line_end(c, a, k * period + dash);
        radar_wide_line(b, colour, from, to);
        if (!inside_clip(b, line_end(c, a, (k + 1) * period))) break;
    }
    if (period > static_cast<F32>(radius) || circumference <= 0.0f) return;
    const F32 sweep = dash / circumference * 360.0f, stepAngle = period / circumference * 360.0f;
    for (F32 s = 0; s < 360.0f; s += stepAngle) {
        G_ARC_vDraw(b, colour, &c, static_cast<U32>(radius), s, s + sweep);
        G_ARC_vDraw(b, colour, &c, static_cast<U32>(radius + 1), s, s + sweep);
    }
}

void draw_sector_blanking(BITMAP* b, const WINDOW_LOCATION& w, POINT c) {
    T_RADAR_vDrawOverlayCursorActionBox(b, w);
    const POINT start = line_end(c, s_u32SectorBlankingStart * 2 * M_PI / 1024, kLineLength);
    G_LINE_vDraw(b, kWhite, &c, &start);
    if (s_s8SectorFillDirection == 0) return;
    const U32 second =
        s_eSectorBlankingState == SECTOR_BLANKING_STATE_END ? s_u32SectorBlankingEnd : 0;
    const POINT end = line_end(c, second * 2 * M_PI / 1024, kLineLength);
    G_LINE_vDraw(b, kWhite, &c, &end);
    if (s_s8SectorFillDirection > 0)
        T_RADAR_vFillArc(b, c, s_u32SectorBlankingStart, s_u32SectorBlankingEnd);
    else
        T_RADAR_vFillArc(b, c, s_u32SectorBlankingEnd, s_u32SectorBlankingStart);
}

} // namespace

void T_RADAR_vDrawOverlayCursorActionBox(BITMAP* pBitmap, const WINDOW_LOCATION& w) {
    const S32 x0 = box_left(w), y0 = 426;
    instruction_box(pBitmap, x0, y0, 60);
    turning_row(pBitmap, x0, y0 + 5 + row_step(), lang::Adjust_Angle);
}

void T_RADAR_vFillArc(BITMAP* pBitmap, POINT centre, U32 lo, U32 hi) {
    if (hi < lo) hi += RADAR_SPOKES;
    const U8 alpha = T_INFO_u8ConvertAlphaVector(kShadeAlphaVector);
    radar_walk_spokes(239, 4, 240 * 240, [&](S32 dx, S32 dy, U32 q, U32) {
        if ((lo <= q && q <= hi) || (q < lo && q + RADAR_SPOKES <= hi))
            G_PIXEL_vPutAlpha(pBitmap, centre.x + dx, centre.y + dy, kWhite, alpha);
    });
}

void T_RADAR_vDrawRadarOverlayLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    const WINDOW_LOCATION& w = pWindow->drawWindow;
    const PIXEL clipLeft = pBitmap->s32ClipLeft;
    pBitmap->s32ClipLeft = box_left(w);
    const POINT c = radar_view_centre(w);
    if (s_bHeadingLineAdjustmentInProgress)
        draw_heading_line_adjustment(pBitmap, w, c);
    else if (s_bEblVrmInProgress)
        draw_create_ebl_vrm(pBitmap, w, c);
    else if (s_bSectorBlankingInProgress)
        draw_sector_blanking(pBitmap, w, c);
    // The readout boxes stay on top of the instruction box.
    if (!radar_take_readout_box_drawn() && radar_adjustment_in_progress())
        T_RADAR_vDrawReadoutInfoBox(pBitmap, w.s32ClipLeft, -1);
    pBitmap->s32ClipLeft = clipLeft;
}

void T_RADAR_vDrawRadarInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(pBitmap, pWindow);
    BOOLEAN active = FALSE, valid = FALSE;
    if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, &valid, nullptr) && valid && active &&
        T_RADAR_bIsMyRadarView(static_cast<U32>(UNKNOWN_VIEW), static_cast<U32>(UNKNOWN_VIEW)))
        T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, pWindow, POINT{0, 0});
}

// The down-and-side-beam view: the 200 kHz down beam (window 0) with the
// left (window 1) and right (window 2) side beams, in one of four layouts.
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/sonar.h"
#include "lang/views.h"
#include "sonar/tasks/t_n_history_internal.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_fonts.h"
#include "sonar/tasks/s_fishid_draw.h"

#include <algorithm>
#include <string>

namespace {

constexpr U32 kBoxEntry = 128, kLineEntry = 130, kTextEntry = 131;
constexpr U32 kReadoutAlphaVector = 0x8C8C56;
constexpr S32 kRows = 480;
constexpr S32 kReadoutColumn = 160;
constexpr S32 kSlantedColumns = 210;
constexpr S32 kSlantedRows = 267;

// Re-render widths of window 0 and of the side windows per layout.
constexpr U32 kRenderWidth[4][2] = {{640, 238}, {640, 320}, {372, 211}, {210, 210}};

COLOR entry(U32 index) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[index] : 0;
}

void vline(BITMAP* b, U32 index, S32 x, S32 y0, S32 y1) {
    const POINT p0{x, y0}, p1{x, y1};
    G_LINE_vDraw(b, entry(index), &p0, &p1);
}

void line(BITMAP* b, U32 index, S32 x0, S32 y0, S32 x1, S32 y1) {
    const POINT p0{x0, y0}, p1{x1, y1};
    G_LINE_vDraw(b, entry(index), &p0, &p1);
}

void fill(BITMAP* b, COLOR c, S32 x, S32 y, U32 w, U32 h) {
    const POINT at{x, y};
    G_BOX_vDrawFilled(b, c, &at, w, h);
}

// Boxed text; x is the box's left edge, or its centre / right edge.
enum class Align { Left, Centre, Right };
void label(BITMAP* b, S32 x, S32 y, Align a, const char* text, const FONT_DEF* font, U32 box_h) {
    const BYTE* t = reinterpret_cast<const BYTE*>(text);
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, t));
    const S32 left = a == Align::Left ? x : a == Align::Centre ? x - w / 2 : x - w;
    const POINT corner{left, y};
    G_BOX_vDrawFilledAlpha(b, entry(kBoxEntry), &corner, static_cast<U32>(w + 1), box_h,
                           T_INFO_u8ConvertAlphaVector(kReadoutAlphaVector));
    POINT at{left + 1, y + 1};
    G_STRING_vPut(b, entry(kTextEntry), &at, font, t);
}

void side_fish(BITMAP* b, const SONAR_WINDOW& w, BOOLEAN vertical, S32 oldest, S32 newest,
               UNIT_TYPE units) {
    if (w.Beam >= SONAR_STORE_BEAMS) return;
    const FISH_TARGET_HISTORY* h = &s_sBeamInfo[w.Beam].FishHistory;
    if (vertical) {
        const POINT deep{oldest, 0}, young{newest < oldest ? newest + 2 : newest - 2, 237};
        S_FISHID_vDrawVerticalFishHistory(h, b, &deep, &young, w.u32LowerSample, units, FALSE);
    } else {
        S_FISHID_vDrawStandardFishHistory(b, h, oldest, newest, 0, 237, w.u32UpperSample,
                                          w.u32LowerSample, units, entry(kTextEntry), FALSE);
    }
}

void classic_layouts(BITMAP* b, const SONAR_WINDOW (&w)[3], QUAD_LAYOUT layout, BOOLEAN fish,
                     UNIT_TYPE units) {
    const BOOLEAN vertical = layout == QUAD_LAYOUT_VERTICAL;
    // The down beam across the top half, with its scale but no lines.
    const U32 saved_rows = 240;
    vDrawSonarWindow(b, &w[0], kReadoutColumn, 799, saved_rows, units, 0, fish, TRUE,
                     SONAR_SIDEVIEW_AND_DOWN);
    const POINT left_deep{kReadoutColumn, 0}, left_young{vertical ? 477 : 479, 237};
    vCopyHistoryToBitmapGeneric(b, &w[1], &left_deep, &left_young);
    if (fish) side_fish(b, w[1], vertical, kReadoutColumn, 479, units);
    const POINT right_deep{799, 0}, right_young{482, 237};
    vCopyHistoryToBitmapGeneric(b, &w[2], &right_deep, &right_young);
    if (fish) side_fish(b, w[2], vertical, 799, 482, units);
    vline(b, kBoxEntry, 478, 0, 237);
    vline(b, kTextEntry, 479, 0, 237);
    vline(b, kTextEntry, 480, 0, 237);
    vline(b, kBoxEntry, 481, 0, 237);
    line(b, kBoxEntry, 0, 240, 799, 240);
    line(b, kTextEntry, 0, 239, 799, 239);
    line(b, kBoxEntry, 0, 238, 799, 238);
    const FONT_DEF* big = f15x21_font_def_ptr;
    const std::string lower = std::to_string(w[2].u32LowerDigits);
    if (vertical) {
        label(b, 799, 0, Align::Right, lower.c_str(), big, 23);
    } else {
        label(b, 480, 0, Align::Centre, lower.c_str(), big, 23);
        label(b, 480, 216, Align::Centre, std::to_string(w[2].u32UpperDigits).c_str(), big, 23);
    }
    const FONT_DEF* small = std_11x14_font_def_ptr;
    label(b, kReadoutColumn, 223, Align::Left,
          (vertical ? lang::Side_L : lang::Left_side)[nCurrentLanguage], small, 16);
    label(b, 799, 223, Align::Right, (vertical ? lang::Side_R : lang::Right_side)[nCurrentLanguage],
          small, 16);
    if (vertical) {
        const S32 h = static_cast<S32>(G_ICON_u32GetHeight(&M35_Sideview_icon));
        const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(&M35_Sideview_icon));
        const POINT at{480 - iw / 2, 248 - h};
        G_ICON_vPut(b, &M35_Sideview_icon, &at);
    }
}

void flat_layout(BITMAP* b, const SONAR_WINDOW (&w)[3], BOOLEAN fish, UNIT_TYPE units,
                 U32 depth_lines) {
    const BOOLEAN shared =
        w[2].u32UpperDigits == w[0].u32UpperDigits && w[2].u32LowerDigits == w[0].u32LowerDigits;
    const LAYER_ID v = SONAR_SIDEVIEW_AND_DOWN;
    const U32 lines = shared ? 0 : depth_lines;
    vDrawSonarWindow(b, &w[1], kReadoutColumn, 370, kRows, units, lines, fish, !shared, v);
    vDrawSonarWindow(b, &w[0], 374, 745, kRows, units, lines, fish, !shared, v);
    vDrawSonarWindow(b, &w[2], 749, 799, kRows, units, lines, fish, TRUE, v);
    if (!shared) return;
    for (S32 x : {371, 746}) {
        vline(b, kBoxEntry, x, 0, kRows - 1);
        vline(b, kTextEntry, x + 1, 0, kRows - 1);
        vline(b, kBoxEntry, x + 2, 0, kRows - 1);
    }
    vDrawDepthLines(b, depth_lines, kReadoutColumn, 799, kRows, 0, w[0].u32UpperDigits,
                    w[0].u32LowerDigits, v);
}

// One slanted pane with its newest column at n: each older column one row
// lower, a parallelogram leaning down to the left.
void slanted_pane(BITMAP* b, const SONAR_WINDOW& w, S32 n, BOOLEAN fish, UNIT_TYPE units) {
    vline(b, kLineEntry, n + 1, 211, 479);
    line(b, kLineEntry, n + 1, 479, n - 210, 268);
    line(b, kTextEntry, n + 1, 211, n - 210, 0);
    vline(b, kTextEntry, n - 210, 0, 268);
    const SONAR_HISTORY& h = w.ScreenHistory;
    if (h.pBmp == nullptr || w.Beam > BEAM_COMBINED) return;
    L_MUTEX_LockWait(h.Resource);
    const BITMAP* src = h.pBmp;
    const U32 width = static_cast<U32>(std::max<S32>(src->pixels_wide, 1));
    const U32 stride = src->__u32PixelWidthOfBuffer;
    const U32 rows = std::min<U32>(kSlantedRows, src->__u32PixelHeightOfBuffer);
    const COLOR* p = reinterpret_cast<const COLOR*>(src->pBuffer);
    U32 column = (h.u16NextFreeColumn + width - 1) % width;
    for (S32 k = 0; k < kSlantedColumns; ++k) {
        for (U32 row = 0; row < rows; ++row)
            G_PIXEL_vPut(b, n - k, 477 - k - static_cast<S32>(row), p[row * stride + column]);
        column = (column + width - 1) % width;
    }
    L_MUTEX_Unlock(h.Resource);
    if (fish && w.Beam < SONAR_STORE_BEAMS)
        S_FISHID_vDrawStandardFishHistory(b, &s_sBeamInfo[w.Beam].FishHistory, n - 209, n, 212, 478,
                                          w.u32UpperSample, w.u32LowerSample, units,
                                          entry(kTextEntry), TRUE);
}

void slanted_layout(BITMAP* b, const SONAR_WINDOW (&w)[3], BOOLEAN fish, UNIT_TYPE units) {
    fill(b, BackGroundColor, 0, 0, 800, kRows);
    slanted_pane(b, w[2], 798, fish, units);
    if (T_VIEW_bViewUpdateCancelled()) return;
    slanted_pane(b, w[0], 585, fish, units);
    if (T_VIEW_bViewUpdateCancelled()) return;
    slanted_pane(b, w[1], 372, fish, units);
    const U32 height = kRows - 211;
    vDrawDepthScale(b, 798, w[2].u32UpperDigits, w[2].u32LowerDigits, height, 0,
                    w[2].bManualDepthRange, TRUE);
    if (w[0].u32UpperDigits == w[2].u32UpperDigits && w[0].u32LowerDigits == w[2].u32LowerDigits)
        return;
    vDrawDepthScale(b, 585, w[0].u32UpperDigits, w[0].u32LowerDigits, height, 0,
                    w[0].bManualDepthRange, TRUE);
    vDrawDepthScale(b, 372, w[1].u32UpperDigits, w[1].u32LowerDigits, height, 0,
                    w[1].bManualDepthRange, TRUE);
}

} // namespace

void T_N_HISTORY_vDrawDownAndSidebeamView(BITMAP* pBitmap,
                                          WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    const BOOLEAN expedited = psWindowSpec->bExpedited;
    L_MUTEX_LockWait(RES_S_INFO);
    vVerifyAndUpdateWindowSettings(SONAR_SIDEVIEW_AND_DOWN);
    const QUAD_LAYOUT layout =
        static_cast<QUAD_LAYOUT>(std::min<U32>(SonarViewInfo.eQuadLayout, 3));
    const POST_PROCESS_MODE bottom = SonarViewInfo.BottomView;
    const U32 depth_lines = SonarViewInfo.u32DepthLines;
    const UNIT_TYPE units = SonarViewInfo.unitsDepth;
    const BOOLEAN fish = SonarViewInfo.bFishID;
    L_MUTEX_Unlock(RES_S_INFO);
    SONAR_WINDOW w[3];
    for (U32 i = 0; i < 3; ++i) {
        L_MUTEX_LockWait(RES_S_INFO);
        w[i] = SonarViewInfo.Window[i];
        if (!expedited) SonarViewInfo.Window[i].bTriggerTotalScreenUpdate = FALSE;
        L_MUTEX_Unlock(RES_S_INFO);
        if (!expedited && w[i].bTriggerTotalScreenUpdate)
            vTotalScreenUpdate(&SonarViewInfo.Window[i], w[i].u32HistoryHeight,
                               kRenderWidth[layout][i == 0 ? 0 : 1], bottom, FALSE);
        if (T_VIEW_bViewUpdateCancelled()) return;
    }
    switch (layout) {
    case QUAD_LAYOUT_VERTICAL:
    case QUAD_LAYOUT_HORIZONTAL:
        classic_layouts(pBitmap, w, layout, fish, units);
        break;
    case QUAD_LAYOUT_3_PANE_FLAT:
        flat_layout(pBitmap, w, fish, units, depth_lines);
        break;
    case QUAD_LAYOUT_3_PANE_SLANTED:
        slanted_layout(pBitmap, w, fish, units);
        break;
    }
    fill(pBitmap, BackGroundColor, 0, 0, kReadoutColumn, kRows);
}

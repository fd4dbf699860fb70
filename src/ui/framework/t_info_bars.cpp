// The bars of the readout layers: the cursor readout bar along the top edge,
// the man-overboard panel and the waypoint indicator bar along the bottom,
// and the autopilot icon.
#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/g_nav_icons.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/readouts.h"
#include "lang/sonar.h"
#include "nav/maths/u_nav_position.h"
#include "navstore/store/t_nav_store.h"
#include "radar/client/radar_client.h"
#include "sonar/tasks/t_n_history.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_info_internal.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/framework/ui_calls.h"
#include "chart/client/chart_client.h"

#include <algorithm>

namespace {

// Bottom row of the cursor bar's value boxes, the bar's height and the row
// of the rule under it.
constexpr S32 kBarY = 434, kBarHeight = 46, kRuleY = 431;
constexpr size_t kNameSize = 13; // 12 characters and the zero

void fill(BITMAP* b, COLOR c, S32 x, S32 y, S32 w, S32 h) {
    if (x < 0) w += x, x = 0;
    if (w <= 0 || h <= 0) return;
    const POINT at{x, y};
    G_BOX_vDrawFilled(b, c, &at, static_cast<U32>(w), static_cast<U32>(h));
}

void fill_alpha(BITMAP* b, COLOR c, S32 x, S32 y, S32 w, S32 h) {
    if (x < 0) w += x, x = 0;
    if (w <= 0 || h <= 0) return;
    const POINT at{x, y};
    G_BOX_vDrawFilledAlpha(b, c, &at, static_cast<U32>(w), static_cast<U32>(h),
                           info_readout_alpha());
}

// A bar whose left end may lie left of the screen (the bare layer's cursor
// bar starts at x -1): the box functions would count that from the right.
void bar(BITMAP* b, S32 x, S32 y, S32 w, S32 h, INFO_BOX_STYLE style) {
    if (x < 0) w += x, x = 0;
    if (w > 0) T_INFO_vDrawInfoBar(b, w, h, x, y, style);
}

const BYTE* text_of(LANG_TEXT& t, U32 lang) {
    const char* s = t[lang < NUMBER_OF_LANGUAGES ? lang : 0];
    return reinterpret_cast<const BYTE*>(s ? s : t[0]);
}

S32 width_of(const FONT_DEF* f, const BYTE* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, s));
}

void put_text(BITMAP* b, COLOR c, S32 x, S32 y, const FONT_DEF* f, const BYTE* s) {
    POINT at{x, y};
    G_STRING_vPut(b, c, &at, f, s);
}

void put_icon(BITMAP* b, const ICON* icon, S32 x, S32 y) {
    const POINT at{x, y};
    G_ICON_vPut(b, icon, &at);
}

S32 icon_w(const ICON* i) {
    return i ? static_cast<S32>(G_ICON_u32GetWidth(i)) : 0;
}
S32 icon_h(const ICON* i) {
    return i ? static_cast<S32>(G_ICON_u32GetHeight(i)) : 0;
}

// A waypoint's large icon; an index the table does not hold takes its first.
const ICON* large_icon(U8 index) {
    return g_NAV_Icons_Large[index < g_NAV_u32IconsLargeCount ? index : 0];
}

// The autopilot icon in the design the autopilot mode setting chooses.
const ICON* autopilot_icon() {
    return db_flag(FCID("SATO")) ? &Autopilot_icon : &Autopilot_legacy_icon;
}

// One labelled column of the cursor bar: the label right-aligned over the
// value box.
void cursor_column(BITMAP* b, S32 start, S32 w, LANG_TEXT* label, FOURCHARID item,
                   COLOR labelColour, U32 lang) {
    const FONT_DEF* labels = std_11x14_font_def_ptr;
    if (label) {
        const BYTE* s = text_of(*label, lang);
        put_text(b, labelColour, start + w - width_of(labels, s),
                 478 - static_cast<S32>(G_FONTS_u32GetCoreHeight(labels)), labels, s);
    }
    if (item == FCID("ICDP")) {
        F32 depth = 0;
        BOOLEAN valid = FALSE;
        if (!H_DATABASE_bFetchFloat(item, &depth, &valid, nullptr) || !valid || depth == 0) return;
    }
    T_INFO_nDrawDigitsInfoBox(b, w, kBarHeight, start, kBarY, item, f18x32_font_def_ptr, labels,
                              f18x32_font_def_ptr, DONT_FORCE, IBS_NONE, JUSTIFY_LEFT, lang);
}

// The cursor position: longitude under latitude, each centred in the column
// as wide as its text; a text wider than the column starts at the column.
void position_column(BITMAP* b, S32 start, S32 w, U32 lang) {
    const FONT_DEF* f = std_16x17_font_def_ptr;
    S32 format = 0;
    H_DATABASE_bFetchS32(FCID("SIPF"), &format, nullptr, nullptr);
    const struct {
        FOURCHARID key;
        U32 type;
        S32 y;
    } rows[] = {{FCID("ICND"), D_POSITION_LON, kBarY}, {FCID("ICTD"), D_POSITION_LAT, 455}};
    for (const auto& r : rows) {
        F32 v = 0;
        if (!H_DATABASE_bFetchFloat(r.key, &v, nullptr, nullptr)) continue;
        char text[NAV_POSITION_TEXT_SIZE];
        U_NAV_vFormatPosition(r.type, v, text, static_cast<NAV_FORMAT_ENUM>(format), lang,
                              IPS_SPACE);
        const S32 tw = width_of(f, reinterpret_cast<const BYTE*>(text));
        T_INFO_nDrawDigitsInfoBox(b, tw, 23, start + std::max<S32>(0, (w - tw) / 2), r.y, r.key, f,
                                  std_11x14_font_def_ptr, f, DONT_FORCE, IBS_NONE,
                                  INSTRUMENTATION_JUSTIFY_RIGHT, lang);
    }
}

// A right-justified value box of the MOB panel that ends at `right`: a
// value wider than the minimum width widens the box to the left, so that it
// never runs over the divider or off the screen's edge.
void mob_value(BITMAP* b, S32 left, S32 right, S32 y, S32 h, FOURCHARID item,
               const FONT_DEF* valueFont, const FONT_DEF* unitsFont, U32 lang) {
    const S32 minWidth = right - left;
    char value[T_INFO_VALUE_TEXT_SIZE] = "";
    const char* units = "";
    BOOLEAN valid = TRUE;
    S32 valueWidth = 0, unitsWidth = 0;
    if (!H_DATABASE_bFetch(item, nullptr, nullptr, nullptr)) return;
    T_INFO_nInfoStrings(value, &units, &valid, minWidth, item, valueFont, unitsFont, valueFont,
                        info_digits_format(DONT_FORCE), lang, T_INFO_VALUE_TEXT_SIZE, &valueWidth,
                        &unitsWidth);
    const S32 width = std::max({unitsWidth + 4, valueWidth, minWidth});
    T_INFO_nDrawInfoBox(b, minWidth, h, right - width, y, item, valueFont, unitsFont, IBS_NONE,
                        JUSTIFY_RIGHT, lang);
}

void draw_mob_panel(BITMAP* b, U32 lang) {
    const COLOR* col = gCOLOR_pcolColorTable;
    const FONT_DEF* f = std_16x17_font_def_ptr;
    // The bar, its rules and the line over them: rows 0 to 54.
    U_DIALOG_vSetBottomBarHeight(55);
    T_INFO_vDrawInfoBar(b, 644, 51, 156, 0, IBS_SEMITRANSPARENT_WHITE_BAR);
    fill(b, col[36], 156, 51, 644, 3);
    fill(b, col[35], 156, 54, 644, 1);
    fill(b, col[36], 156, 0, 3, 51);
    fill(b, col[36], 210, 0, 2, 51);
    fill(b, col[36], 505, 0, 2, 51);
    U32 dest = 0;
    if (db_read_valid_u32(FCID("IDWP"), &dest)) {
        const ICON* icon = large_icon(T_NAV_u8GetWaypointIcon(static_cast<U16>(dest)));
        put_icon(b, icon, 159 + (48 - icon_w(icon)) / 2 + 3, (51 - icon_h(icon)) / 2);
    }
    const BYTE* at = text_of(lang::MOB_at, lang);
    const S32 lw = width_of(f, at);
    put_text(b, col[131], 222, 29, f, at);
    mob_value(b, 222 + lw, 500, 25, 25, FCID("MOBX"), f, f, lang);
    mob_value(b, 222 + lw, 500, 0, 25, FCID("MOBY"), f, f, lang);
    const BYTE* elapsed = text_of(lang::Elapsed_Time, lang);
    const S32 ew = width_of(f, elapsed);
    put_text(b, col[131], 517, 29, f, elapsed);
    mob_value(b, 517 + ew, 795, 0, 51, FCID("MOBT"), f15x21_font_def_ptr, f, lang);
}

bool radar_split_view() {
    return T_RADAR_bIsMyRadarSplitView(static_cast<U32>(UNKNOWN_VIEW),
                                       static_cast<U32>(UNKNOWN_SPLIT)) != FALSE;
}

S32 radar_split_x() {
    S32 percent = 0;
    H_DATABASE_bFetchS32(FCID("SZRC"), &percent, nullptr, nullptr);
    return T_RADAR_s32CalculateSplitPosition(800, percent) + 2;
}

S32 radar_readout(BITMAP* b, S32 x, S32 y) {
    T_RADAR_vSetReadoutBoxDrawing();
    return T_RADAR_vDrawReadoutInfoBox(b, x, y);
}

} // namespace

void info_draw_bottom_bars(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow,
                           S32 number_of_infoboxes) {
    const U32 lang = static_cast<U32>(nCurrentLanguage);
    const bool radarView = U_VIEW_eCurrentView() == RADAR_VIEW_PRIORITY;
    const S32 clipLeft = pWindow ? pWindow->drawWindow.s32ClipLeft : 0;
    POINT pt{159, 0};
    if (db_flag(FCID("INIP")) || T_QUILLON_bIsStayvorActive() || db_flag(FCID("IPNO"))) {
        if (ui_engine().pfMOBInProgress()) {
            if (radarView)
                radar_readout(pBitmap, clipLeft, 0);
            else if (radar_split_view())
                radar_readout(pBitmap, radar_split_x(), 0);
            if (number_of_infoboxes == 5) draw_mob_panel(pBitmap, lang);
            return;
        }
        if (radarView)
            pt.y += radar_readout(pBitmap, clipLeft, -1) + 4;
        else if (radar_split_view())
            radar_readout(pBitmap, radar_split_x(), -1);
        T_INFO_vDrawInfoLayer_WaypointIndicatorBar(pBitmap, &pt);
        return;
    }
    U32 heading = 0, mode = 0;
    if (db_flag(FCID("IPUF")) && db_read_valid_u32(FCID("IPAH"), &heading) && heading != 0 &&
        !(db_read_valid_u32(FCID("IPMD"), &mode) && mode == 4))
        put_icon(pBitmap, autopilot_icon(), 159, 0);
}

void T_INFO_vDrawInfoLayer_ActiveCursor(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER, POINT pt) {
    if (!db_flag(FCID("ICAC"))) return;
    const COLOR* col = gCOLOR_pcolColorTable;
    const U32 lang = static_cast<U32>(nCurrentLanguage);
    const bool radar = T_RADAR_bIsMyRadarInfoView(static_cast<U32>(U_VIEW_eCurrentView())) != FALSE;
    const COLOR rule = col[radar ? 35 : 131];
    const ICON* cursor = radar ? &RadarCursor_icon : &Cursor_icon;
    const S32 iw = icon_w(&Cursor_icon), ih = icon_h(&Cursor_icon);
    const S32 bx = pt.x + 159;
    fill(pBitmap, rule, pt.x + 156, kRuleY, 3, 49);

    struct Column {
        LANG_TEXT* label;
        FOURCHARID item; // 0: the cursor position
    };
    Column columns[4];
    int n = 0;
    S32 w = 0, rightmost = 0;
    COLOR separator = rule;
    if (T_N_HISTORY_bIsMyCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) {
        separator = col[131];
        if (db_flag(FCID("ICLV"))) {
            const S32 room = 780 - bx - iw;
            w = room / 4;
            const S32 width = iw + 4 * w + 20 + room % 4;
            bar(pBitmap, bx, kBarY, width, kBarHeight, IBS_WHITE_BAR);
            fill(pBitmap, col[131], bx, kRuleY, width, 3);
            columns[n++] = {&lang::Bearing, FCID("ICBH")};
            columns[n++] = {&lang::Distance, FCID("ICBD")};
            rightmost = bx + iw + 3 * w + 20;
        } else {
            w = (780 - bx - iw) / 4;
            const S32 width = iw + 2 * w + 12;
            bar(pBitmap, bx, kBarY, width, kBarHeight, IBS_WHITE_BAR);
            fill_alpha(pBitmap, col[131], bx, kRuleY, width, 3);
            fill_alpha(pBitmap, col[131], bx + width, kRuleY, 3, 49);
            rightmost = bx + iw + w + 12;
        }
        columns[n++] = {&lang::Depth, FCID("ICDP")};
        columns[n++] = {&lang::Cursor, FCID("ICCD")};
    } else if (T_NAV_bIsMyChartCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT) || radar) {
        const S32 room = 786 - bx - iw;
        w = room / 3;
        const S32 width = iw + 3 * w + 14 + room % 3;
        bar(pBitmap, bx, kBarY, width, kBarHeight, radar ? IBS_ALWAYS_BLACK_BAR : IBS_WHITE_BAR);
        fill(pBitmap, rule, bx, kRuleY, width, 3);
        columns[n++] = {&lang::Bearing, FCID("ICBH")};
        columns[n++] = {&lang::Distance, FCID("ICBD")};
        columns[n++] = {nullptr, 0};
        rightmost = bx + iw + 2 * w + 14;
    } else {
        return;
    }
    // The bar and the rule under it hold the top rows: a banner for the top
    // of the screen stands below them.
    U_DIALOG_vSetTopBarHeight(480 - kRuleY);
    S32 start = rightmost;
    for (int i = 0; i < n; ++i, start -= w + 2) {
        if (columns[i].item)
            cursor_column(pBitmap, start, w, columns[i].label, columns[i].item, rule, lang);
        else
            position_column(pBitmap, start, w, lang);
        fill(pBitmap, separator, start - 2, kBarY, 2, kBarHeight);
    }
    const S32 last = start + w + 2;
    put_icon(pBitmap, cursor, last - 6 - iw, 457 - ih / 2);

    if (!db_exists(FCID("ICPX")) || !db_exists(FCID("ICPY"))) return;
    if (radar) {
        U32 item = 0xFFFF;
        H_DATABASE_bFetchU32(FCID("ICIT"), &item, nullptr, nullptr);
        const ICON* mark =
            db_exists(FCID("ICIT")) && item != 0xFFFF ? &Waypointcursor_icon : &RadarCursor_icon;
        S32 x = 0, y = 0;
        H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr);
        H_DATABASE_bFetchS32(FCID("ICPY"), &y, nullptr, nullptr);
        put_icon(pBitmap, mark, x - icon_w(mark) / 2 + 1, y - icon_h(mark) / 2);
    } else {
        T_INFO_vDrawCursor(pBitmap, lang, FALSE);
    }
}

void T_INFO_vDrawCursor(BITMAP* pBitmap, U32, BOOLEAN) {
    S32 x = 0, y = 0;
    if (!H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr) ||
        !H_DATABASE_bFetchS32(FCID("ICPY"), &y, nullptr, nullptr))
        return;
    put_icon(pBitmap, &Cursor_icon, x - icon_w(&Cursor_icon) / 2 + 1, y - icon_h(&Cursor_icon) / 2);
}

void T_INFO_vDrawInfoLayer_WaypointIndicatorBar(BITMAP* pBitmap, POINT* ppt) {
    if (!ppt) return;
    const COLOR text = gCOLOR_pcolColorTable[131];
    const FONT_DEF* f = std_16x17_font_def_ptr;
    const S32 x = ppt->x, y = ppt->y;
    U32 mode = 0, view = 0, heading = 0;
    mode = db_stored_u32(FCID("IPMD"), 0); // an invalid mode still counts
    const bool hold = T_QUILLON_bIsStayvorActive() != FALSE;
    const bool nav = hold || db_flag(FCID("IPNO"));
    const bool headingSet = db_read_valid_u32(FCID("IPAH"), &heading) && heading != 0;
    S32 raise = 0;
    if (!T_RADAR_bIsMyRadarView(static_cast<U32>(UNKNOWN_VIEW), static_cast<U32>(UNKNOWN_SPLIT)) &&
        db_read_valid_u32(FCID("CVEW"), &view) &&
        (view == XMWEATHER_VIEW_PRIORITY || view == CHART_PLUS_XMWEATHER_VIEW_PRIORITY))
        raise = 26;
    S32 extra = hold || (nav && mode != 4) ? icon_w(&AutopilotNav_icon) + 4 : 0;

    char name[kNameSize] = "";
    const ICON* icon = nullptr;
    S32 ih = 0;
    U32 dest = 0;
    if (db_flag(FCID("INIP")) && db_read_valid_u32(FCID("IDWP"), &dest)) {
        T_NAV_vCopyWaypointName(static_cast<U16>(dest), name, sizeof name);
        icon = large_icon(T_NAV_u8GetWaypointIcon(static_cast<U16>(dest)));
        ih = icon_h(icon);
    } else if (hold) {
        const U16 id = T_QUILLON_u16GetStayvorIndex();
        T_NAV_vCopyWaypointName(id, name, sizeof name);
        icon = large_icon(T_NAV_u8GetWaypointIcon(id));
        ih = icon_h(icon);
    } else if (nav || mode == 4) {
        T_QUILLON_vGetActiveStr(name);
        name[kNameSize - 1] = '\0';
        if (mode == 1)
            icon = &lorpathStart_icon;
        else if (mode == 2)
            icon = &lorpathEnd_icon;
        else if (mode == 4)
            icon = &Quillon_Lorpath_icon;
        if (mode == 4 && headingSet) extra = icon_w(autopilot_icon());
        ih = std::max(icon_h(icon), icon_h(&AutopilotNav_icon));
    } else {
        return;
    }
    const S32 iw = icon_w(icon);
    const BYTE* s = reinterpret_cast<const BYTE*>(name);
    const S32 tw = width_of(f, s);
    const S32 W = extra + iw + tw + 16;
    bar(pBitmap, x, y, W, ih + 8 + raise, IBS_SEMITRANSPARENT_WHITE_BAR);
    fill(pBitmap, text, x, y + raise + ih + 8, W, 3);
    fill(pBitmap, text, x + W, y + raise, 3, ih + 11);
    fill(pBitmap, text, x - 3, y + raise, 3, ih + 11);
    fill(pBitmap, text, x - 3, y + raise - 3, W + 6, 3);
    put_text(pBitmap, text, x + W - 4 - tw, y + raise + (ih + 8) / 2 - 10, f, s);
    if (icon) put_icon(pBitmap, icon, x + extra + 4, y + raise + 4);
    if (!nav && mode != 4) return;
    if (mode == 4 && !hold) {
        if (headingSet) put_icon(pBitmap, autopilot_icon(), x, y + raise);
    } else {
        put_icon(pBitmap,
                 T_QUILLON_bIsNavigationPaused() ? &AutopilotNavPaused_icon : &AutopilotNav_icon,
                 x + 4, y + raise + 4);
    }
}

// The unit-link status screen: how full the link's shared storage is, what
// each of the two units shares and keeps locked, the animation while a
// synchronisation runs, and the box that lists what a synchronisation
// added and removed. Drawn by the view task under RES_PEERWEAVE; the
// counts are written by the navigation link task without a lock, so a
// screen may show counts of two moments.
#include "core/runtime/model_features.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/nav.h"
#include "lang/unitlink.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_fonts.h"
#include "unitlink/task/t_gateway_nav_private.h"
#include "wpmanager/client/t_nav_edit_panel.h"

#include <algorithm>
#include <cstdio>

namespace {

// Colour-table entries of the screen.
constexpr U32 kBand = 128, kFill = 129, kGrid = 130, kInk = 131;
// The translucency of the row bands, by palette.
constexpr U32 kBandAlpha = 0x8C8C56;
constexpr S32 kPanelWidth = 380, kInnerWidth = 364;

const ICON* const kSyncIcons[kGwnSyncIconFrames] = {
    &BarSync_1_icon, &BarSync_2_icon,  &BarSync_3_icon,  &BarSync_4_icon,
    &BarSync_5_icon, &BarSync_6_icon,  &BarSync_7_icon,  &BarSync_8_icon,
    &BarSync_9_icon, &BarSync_10_icon, &BarSync_11_icon, &BarSync_12_icon,
};

U16 s_u16SyncIconCnt = 0;

const char* text(LANG_TEXT* t) {
    return (*t)[nCurrentLanguage];
}

COLOR colour(U32 entry) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[entry] : 0;
}

S32 width(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
}

void put(BITMAP* b, S32 x, S32 y, const FONT_DEF* f, const char* s) {
    POINT p{x, y};
    G_STRING_vPut(b, colour(kInk), &p, f, reinterpret_cast<const BYTE*>(s));
}

void put_ending(BITMAP* b, S32 right, S32 y, const FONT_DEF* f, const char* s) {
    put(b, right - width(f, s), y, f, s);
}

void put_number(BITMAP* b, S32 right, S32 y, S32 n) {
    char num[16];
    snprintf(num, sizeof num, "%d", static_cast<int>(n));
    put_ending(b, right, y, std_16x17_font_def_ptr, num);
}

void icon(BITMAP* b, const ICON* i, S32 x, S32 y) {
    const POINT p{x, y};
    G_ICON_vPut(b, i, &p);
}

S32 icon_w(const ICON* i) {
    return static_cast<S32>(G_ICON_u32GetWidth(i));
}

void line(BITMAP* b, U32 entry, S32 x0, S32 y0, S32 x1, S32 y1) {
    const POINT p0{x0, y0}, p1{x1, y1};
    G_LINE_vDraw(b, colour(entry), &p0, &p1);
}

// Two rounded frames, the outer of radius 5, and a rounded face inside.
void framed(BITMAP* b, U32 frame, U32 face, S32 x, S32 y, S32 w, S32 h) {
    const POINT outer{x, y}, inner{x + 1, y + 1}, in{x + 2, y + 2};
    G_BOX_vDrawRounded(b, colour(frame), &outer, static_cast<U32>(w), static_cast<U32>(h), 5);
    G_BOX_vDrawRounded(b, colour(frame), &inner, static_cast<U32>(w - 2), static_cast<U32>(h - 2),
                       3);
    G_BOX_vDrawRoundedFilled(b, colour(face), &in, static_cast<U32>(w - 4), static_cast<U32>(h - 4),
                             3);
}

void band(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
    const POINT p{x, y};
    G_BOX_vDrawFilledAlpha(b, colour(kBand), &p, static_cast<U32>(w), static_cast<U32>(h),
                           T_INFO_u8ConvertAlphaVector(kBandAlpha));
}

// A box's heading set into its top border: the border is cleared under the
// text's width first.
void heading(BITMAP* b, S32 x0, S32 stripY, S32 textY, const char* s) {
    const FONT_DEF* f = std_16x17_font_def_ptr;
    const POINT strip{x0 + 12, stripY};
    G_BOX_vDrawFilled(b, colour(kFill), &strip, static_cast<U32>(width(f, s)), 2);
    put(b, x0 + 14, textY, f, s);
}

// A grid of three rows from `bottom`: its lines, and the labels of the
// waypoint (middle) and route (bottom) rows ending at the first column.
void grid(BITMAP* b, S32 x0, S32 bottom, S32 rowH, S32 D) {
    for (S32 k = 1; k <= 2; ++k)
        line(b, kGrid, x0 + 22, bottom + k * rowH, x0 + 358, bottom + k * rowH);
    for (S32 x : {x0 + 190, x0 + 274})
        line(b, kGrid, x, bottom, x, bottom + 3 * rowH);
    const FONT_DEF* f = std_11x14_font_def_ptr;
    struct Row {
        const ICON* i;
        LANG_TEXT* label;
        S32 row;
    };
    for (const Row& r : {Row{&Waypoint1_icon, &lang::Waypoints_abbreviated, 1},
                         Row{&route_icon, &lang::Routes, 0}}) {
        const char* label = text(r.label);
        const S32 y = bottom + r.row * rowH + D + 2;
        const S32 x = x0 + 190 - width(f, label);
        put(b, x, y, f, label);
        icon(b, r.i, x - 6 - icon_w(r.i), y - 1);
    }
}

// A unit's model name right-aligned at a column's right edge, with the
// lock before it when the unit does not take part.
void model_name(BITMAP* b, S32 right, S32 y, MODEL_TYPE model, bool participating) {
    const FONT_DEF* f = std_11x14_font_def_ptr;
    const char* name = MODEL_pcFetchModelText(model);
    S32 x = right - width(f, name);
    if (!participating) {
        const S32 g = (icon_w(&lock_small_peerweave_icon) + 2) % 256;
        if (x - g > right - 84) {
            icon(b, &lock_small_peerweave_icon, x - g, y);
        } else {
            icon(b, &lock_small_peerweave_icon, x, y);
            x += g;
        }
    }
    put(b, x, y, f, name);
}

struct UnitHalf {
    LANG_TEXT* name;
    S32 bottom;
    S16 w1, r1, w2, r2;
};

void unit_half(BITMAP* b, S32 x0, S32 R, S32 D, const UnitHalf& h, const PEERWEAVE_STATUS& s) {
    grid(b, x0, h.bottom, R, D);
    const S32 top = h.bottom + 2 * R + D + 2;
    put(b, x0 + 28, top, std_11x14_font_def_ptr, text(h.name));
    model_name(b, x0 + 274, top, s.u1Model, s.u1Participating != FALSE);
    model_name(b, x0 + 358, top, s.u2Model, s.u2Participating != FALSE);
    put_number(b, x0 + 274, h.bottom + R + D + 2, h.w1);
    put_number(b, x0 + 358, h.bottom + R + D + 2, h.w2);
    put_number(b, x0 + 274, h.bottom + D + 2, h.r1);
    put_number(b, x0 + 358, h.bottom + D + 2, h.r2);
}

} // namespace

// --- Pure rules -----------------------------------------------------------------------

GwnStatusGeometry gwn_status_geometry(int rowH, int width) {
    GwnStatusGeometry g{};
    g.x0 = (width - 540) / 2 + 160;
    g.H = 9 * rowH + 86;
    g.y0 = 409 - g.H;
    g.U = (2 * (9 * rowH + 80)) / 3;
    g.R = (g.U - 45) / 6;
    g.linkX = g.x0 + 8;
    g.linkY = g.y0 + 6 * rowH + 55;
    g.linkW = 364;
    g.linkH = 3 * rowH + 16;
    g.unitsX = g.x0 + 8;
    g.unitsY = g.y0 + 8;
    g.unitsW = 364;
    g.unitsH = g.U - 17;
    return g;
}

int gwn_status_row_height(void) {
    return std::max<int>(28, static_cast<int>(G_ICON_u32GetHeight(&Waypoint1_icon)) + 4);
}

int gwn_result_lines(const PEERWEAVE_SYNC_RESULTS& r, bool initiatedLocal,
                     char lines[kGwnResultLines][kGwnResultLineLength]) {
    int n = 0;
    auto add = [&](U16 count, LANG_TEXT* subject, LANG_TEXT* what) {
        if (n < kGwnResultLines)
            snprintf(lines[n++], kGwnResultLineLength, "%4d %s %s", static_cast<int>(count),
                     text(subject), text(what));
    };
    auto plain = [&](LANG_TEXT* t) {
        if (n < kGwnResultLines) snprintf(lines[n++], kGwnResultLineLength, "%s", text(t));
    };
    if (!r.bUnitChanged) plain(&lang::No_Change_Unit_Data);
    struct Count {
        U16 count;
        LANG_TEXT *subject, *what;
    };
    const Count counts[] = {
        {r.u16UnitWayptShares, &lang::Waypoints, &lang::Shared},
        {r.u16UnitWayptLocks, &lang::Waypoints, &lang::Locked},
        {r.u16UnitWayptAdds, &lang::Waypoints, &lang::Added_To_Unit},
        {r.u16UnitWayptDels, &lang::Waypoints, &lang::Removed_From_Unit},
        {r.u16QWWayptAdds, &lang::Waypoints, &lang::Added_To_Peerweave},
        {r.u16QWWayptDels, &lang::Waypoints, &lang::Removed_From_Peerweave},
        {r.u16UnitRouteShares, &lang::Routes, &lang::Shared},
        {r.u16UnitRouteLocks, &lang::Routes, &lang::Locked},
        {r.u16UnitRouteAdds, &lang::Routes, &lang::Added_To_Unit},
        {r.u16UnitRouteDels, &lang::Routes, &lang::Removed_From_Unit},
        {r.u16QWRouteAdds, &lang::Routes, &lang::Added_To_Peerweave},
        {r.u16QWRouteDels, &lang::Routes, &lang::Removed_From_Peerweave},
    };
    for (const Count& c : counts)
        if (c.count) add(c.count, c.subject, c.what);
    if (!r.bQWChanged && initiatedLocal) plain(&lang::No_Change_Peerweave_Data);
    return n;
}

int gwn_sync_icon_frame(void) {
    return s_u16SyncIconCnt;
}

// --- Drawing --------------------------------------------------------------------------

void T_GATEWAY_NAV_vDrawStatusScreen(BITMAP* pBitmap) {
    if (!pBitmap) return;
    const S32 rowH = gwn_status_row_height();
    const GwnStatusGeometry g = gwn_status_geometry(rowH, static_cast<S32>(pBitmap->pixels_wide));
    const S32 x0 = g.x0, y0 = g.y0;
    const S32 D = static_cast<S32>(G_FONTS_u32GetDescenderHeight(std_11x14_font_def_ptr));
    const bool local = gwn_sync_running_local();
    const bool remote = g_gwn.remoteSync;
    T_NAV_vDrawTitleBox(pBitmap,
                        local    ? &lang::Local_Sync_In_Progress
                        : remote ? &lang::Remote_Sync_In_Progress
                                 : &lang::Peerweave_Status,
                        static_cast<U32>(nCurrentLanguage));
    framed(pBitmap, kInk, kFill, x0, y0, kPanelWidth, g.H);

    // The link's storage.
    const PEERWEAVE_STATUS& s = g_gwn.status;
    framed(pBitmap, kInk, kFill, g.linkX, g.linkY, g.linkW, g.linkH);
    heading(pBitmap, x0, g.linkY + 3 * rowH + 14, g.linkY + 3 * rowH + 8, text(&lang::NavLink));
    const S32 yb = g.linkY + 8;
    band(pBitmap, x0 + 22, yb + rowH, 336, rowH);
    grid(pBitmap, x0, yb, rowH, D);
    const FONT_DEF* f11 = std_11x14_font_def_ptr;
    put_ending(pBitmap, x0 + 274, yb + 2 * rowH + D + 2, f11, text(&lang::Full));
    put_ending(pBitmap, x0 + 358, yb + 2 * rowH + D + 2, f11, text(&lang::Empty));
    put_number(pBitmap, x0 + 274, yb + rowH + D + 2, s.qwWyptFull);
    put_number(pBitmap, x0 + 358, yb + rowH + D + 2, s.qwWyptEmpty);
    put_number(pBitmap, x0 + 274, yb + D + 2, s.qwRteFull);
    put_number(pBitmap, x0 + 358, yb + D + 2, s.qwRteEmpty);

    // The two units: what each shares above, what each keeps locked below.
    framed(pBitmap, kInk, kFill, g.unitsX, g.unitsY, g.unitsW, g.unitsH);
    heading(pBitmap, x0, y0 + g.U - 11, y0 + g.U - 17, text(&lang::Unit_heads));
    const S32 half = (g.U - 17) / 2;
    line(pBitmap, kGrid, x0 + 8, y0 + 8 + half, x0 + 364, y0 + 8 + half);
    const S32 lower = y0 + 16, upper = y0 + 14 + half;
    band(pBitmap, x0 + 22, lower, 336, g.R);
    band(pBitmap, x0 + 22, lower + 2 * g.R, 336, g.R);
    band(pBitmap, x0 + 22, upper + g.R, 336, g.R);
    unit_half(pBitmap, x0, g.R, D,
              UnitHalf{&lang::Shared, upper, s.u1WyptShared, s.u1RteShared, s.u2WyptShared,
                       s.u2RteShared},
              s);
    unit_half(pBitmap, x0, g.R, D,
              UnitHalf{&lang::Locked, lower, s.u1WyptLocked, s.u1RteLocked, s.u2WyptLocked,
                       s.u2RteLocked},
              s);

    // The animation below the panel, one frame further at each drawing.
    const GWNAVDATA_VIEW_STATE state = gwn_view_state();
    if ((state == GWNAVDATA_SYNC_COMPLETE || state == GWNAVDATA_SYNC_VIEW) && (local || remote)) {
        s_u16SyncIconCnt = static_cast<U16>((s_u16SyncIconCnt + 1) % kGwnSyncIconFrames);
        const ICON* frame = kSyncIcons[s_u16SyncIconCnt];
        icon(pBitmap, frame, x0 + 190 - icon_w(frame) / 2, y0 - 30);
    }
}

void T_GATEWAY_NAV_vAddedRemovededMsg(BITMAP* pBitmap) {
    const PEERWEAVE_SYNC_RESULTS* r = gwn_sync_results();
    if (!pBitmap || !r) return;
    char lines[kGwnResultLines][kGwnResultLineLength];
    const int n = gwn_result_lines(*r, gwn_results_initiated_local(), lines);
    const FONT_DEF* f = std_11x14_font_def_ptr;
    S32 w = 0;
    for (int i = 0; i < n; ++i)
        w = std::max(w, width(f, lines[i]));
    const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(f));
    const S32 boxW = w + 30, boxH = (fh + 2) * n + 22;
    const GwnStatusGeometry g =
        gwn_status_geometry(gwn_status_row_height(), static_cast<S32>(pBitmap->pixels_wide));
    const S32 x = g.x0 + (kPanelWidth - boxW) / 2;
    const S32 y = (static_cast<S32>(pBitmap->pixels_high) - boxH) / 2;
    framed(pBitmap, kGrid, kBand, x, y, boxW, boxH);
    for (int i = 0; i < n; ++i)
        put(pBitmap, x + 15, y + boxH - 8 - fh - i * (fh + 2), f, lines[i]);
}

// The information panel beside the list: the highlighted item's name,
// creation time, share and visibility marks and, for a waypoint, its icon,
// icon category and position; a two-line hint while the focus is on a bar.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/g_nav_icons.h"
#include "graphics/icons.h"
#include "lang/wpmanager.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_position.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_fonts.h"
#include "ui/client/ui_draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

using ui_draw::box;
using ui_draw::put;
using ui_draw::width;

namespace {

constexpr U32 kText = 32;
constexpr U32 kFrame = 130;

// The first category that holds an icon, in the order the panel names them.
struct Category {
    LANG_TEXT* name;
    std::initializer_list<U8> icons;
};
const Category kCategories[] = {
    {&lang::Environment, {4, 27, 12, 13, 64, 39, 57, 41, 62, 11, 44, 61, 68, 45, 50, 43}},
    {&lang::Fish, {3, 32, 53, 67, 63, 56, 60, 49, 48}},
    {&lang::Recreation, {8, 15, 55, 33, 69, 65, 54}},
    {&lang::Navigation, {6, 7, 20, 70, 5, 1, 17, 18, 19, 36, 35, 38, 47, 34, 29, 28, 71}},
    {&lang::Supplies, {16, 10, 14, 25, 26}},
    {&lang::Alerts, {9, 11, 51, 52, 30, 58}},
    {&lang::Geometry, {0, 21, 2, 40, 22, 23, 24}},
};

LANG_TEXT* category_of(U8 icon) {
    for (const Category& c : kCategories)
        if (std::find(c.icons.begin(), c.icons.end(), icon) != c.icons.end()) return c.name;
    return &lang::Icon_Category_All;
}

struct Panel {
    BITMAP* b;
    S32 x, y, w, h;
    S32 F, r, s;
    // Lower edge of grid row i, counted from the top row (0) down.
    S32 row_y(int i, int iconRow) const {
        // Rows stack upwards from the lowest (5); one of them may be an icon row.
        S32 yy = y + r + 2;
        for (int k = 5; k > i; --k)
            yy += (k == iconRow ? s : F + 6) + r;
        return yy;
    }
};

void double_box(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
    box(b, kFrame, x, y, w, h, 3, false);
    box(b, kFrame, x + 1, y + 1, w - 2, h - 2, 3, false);
}

void label_row(const Panel& p, S32 y, LANG_TEXT* label, const char* value) {
    put(p.b, kText, p.x + 8, y + 8, std_11x14_font_def_ptr, wpm::text(label));
    const S32 vx = p.x + p.w * 32 / 100;
    const S32 bw = p.x + p.w - 3 - vx;
    double_box(p.b, vx, y, bw, p.F + 6);
    // A value too wide for the usual inset ("10:30:00 PM 11/14/23") moves
    // left, to no less than the frame's two lines and a pixel, rather than
    // run over the box's right side.
    const S32 tw = width(std_11x14_font_def_ptr, value);
    const S32 inset = std::clamp<S32>(bw - 3 - tw, 3, 6);
    put(p.b, kText, vx + inset, y + 8, std_11x14_font_def_ptr, value);
}

void icon_box(const Panel& p, S32 x, S32 y, const ICON* icon) {
    double_box(p.b, x, y, p.s, p.s);
    if (!icon) return;
    const POINT at{x + (p.s - icon->nWidth) / 2, y + (p.s - icon->nHeight) / 2};
    G_ICON_vPut(p.b, icon, &at);
}

void icon_row(const Panel& p, S32 y, const ICON* item, bool locked, bool hidden) {
    const S32 vx = p.x + p.w * 32 / 100;
    const S32 step = (p.w * 68 / 100 - 5) / 2 - p.s / 2;
    icon_box(p, vx, y, item);
    icon_box(p, vx + step, y, locked ? &wpt_mngmnt_lock_icon : &wpt_mngmnt_check);
    icon_box(p, vx + 2 * step, y, hidden ? &wpt_mngmnt_not_visible_icon : &wpt_mngmnt_visible_icon);
}

void created(U32 dateTime, char* out, size_t size) {
    char sTime[32] = "", sDate[32] = "";
    BOOLEAN blink = FALSE;
    T_INFO_vFormatTime(static_cast<time_t>(dateTime), TRUE, TRUE, sTime, sDate, &blink);
    snprintf(out, size, "%s %s", sTime, sDate);
}

void name_text(const char* src, size_t len, char* out) {
    const size_t n = strnlen(src, len);
    memcpy(out, src, n);
    out[n] = '\0';
}

// Name and creation time in the two top rows, placed as if the third row
// held icons, and a lone visibility box below them.
void track_like(const Panel& p, const char* name, U32 dateTime, bool hidden) {
    char when[80];
    created(dateTime, when, sizeof when);
    label_row(p, p.row_y(0, 2), &lang::Wpm_Name, name);
    label_row(p, p.row_y(1, 2), &lang::Created, when);
    const S32 vx = p.x + p.w * 32 / 100;
    const S32 lowest = p.y + p.r + 2;
    icon_box(p, vx, lowest + p.s + 2 * (p.F + p.r + 6),
             hidden ? &wpt_mngmnt_not_visible_icon : &wpt_mngmnt_visible_icon);
}

// The waypoint panel (own or a peer's): name, icon category, icons, position
// and creation time.
void T_NAV_GROUP_vDrawItemInfoWaypoint(const Panel& p, const WAYPOINT* w, U16 id) {
    char name[21];
    char when[80];
    name_text(w->sName, sizeof w->sName, name);
    label_row(p, p.row_y(0, 2), &lang::Wpm_Name, name);
    label_row(p, p.row_y(1, 2), &lang::Icon_Cat, wpm::text(category_of(w->u8Icon)));
    const bool peer = wpm::kind_of(id) == WpmKind::peer;
    const ICON* const* table = peer ? g_NAV_Icons_Remote : g_NAV_Icons_Large;
    const U32 count = peer ? g_NAV_u32IconsRemoteCount : g_NAV_u32IconsLargeCount;
    icon_row(p, p.row_y(2, 2), table[w->u8Icon < count ? w->u8Icon : 0],
             (w->u8Status & WP_NOT_SHARED) != 0, (w->u8Status & WP_HIDE) != 0);
    POSITION pos{};
    nv_MeterToDegr(&w->pt, &pos);
    U32 fmt = F_DD_MM_MMM;
    H_DATABASE_bFetchU32(FCID("SIPF"), &fmt, nullptr, nullptr);
    char lat[40] = "", lon[40] = "";
    U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, lat, static_cast<NAV_FORMAT_ENUM>(fmt),
                          static_cast<U32>(nCurrentLanguage), IPS_SPACE);
    U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, lon, static_cast<NAV_FORMAT_ENUM>(fmt),
                          static_cast<U32>(nCurrentLanguage), IPS_SPACE);
    label_row(p, p.row_y(3, 2), &lang::Lat_Label, lat);
    label_row(p, p.row_y(4, 2), &lang::Long_Label, lon);
    created(w->u32DateTime, when, sizeof when);
    label_row(p, p.row_y(5, 2), &lang::Created, when);
}

} // namespace

void T_NAV_GROUP_vDrawItemInfo(BITMAP* b, const POINT* pptAnchor, U32 nWidth, U32 nHeight) {
    if (!b || !pptAnchor) return;
    Panel p{b,
            pptAnchor->x,
            pptAnchor->y,
            static_cast<S32>(nWidth),
            static_cast<S32>(nHeight),
            static_cast<S32>(wpm::font_height()),
            0,
            0};
    const S32 spare = p.h - 6 * p.F - 40;
    p.r = spare / 7;
    p.s = p.F + 6 + spare % 7;
    const FONT_DEF* f = std_11x14_font_def_ptr;
    if (g_wpm.input != STATE_ITEM_LIST) {
        double_box(b, p.x, p.y, p.w, p.h);
        const char* l1 = wpm::text(&lang::Select_An_Item_To);
        const char* l2 = wpm::text(&lang::View_Information);
        const S32 mid = p.y + p.h / 2;
        put(b, kText, p.x + (p.w - width(f, l1)) / 2, mid + 9, f, l1);
        put(b, kText, p.x + (p.w - width(f, l2)) / 2, mid - p.F, f, l2);
        return;
    }
    const U16 id = wpm::highlighted_id();
    const WpmKind k = wpm::kind_of(id);
    char name[21];
    char when[80];
    switch (k) {
    case WpmKind::waypoint:
    case WpmKind::peer: {
        const WAYPOINT* w = T_NAV_pGetWaypoint(id);
        if (!w || !WP_IS_WAYPOINT_KIND(WP_KIND(w))) return;
        double_box(b, p.x, p.y, p.w, p.h);
        if (p.h - 4 < 6 * p.F + 36) return;
        T_NAV_GROUP_vDrawItemInfoWaypoint(p, w, id);
        return;
    }
    case WpmKind::group: {
        const GROUP_HEADER_V1* g = wpm::group_header(id);
        if (!g) return;
        double_box(b, p.x, p.y, p.w, p.h);
        if (p.h - 4 < 6 * p.F + 36) return;
        name_text(g->sName, sizeof g->sName, name);
        label_row(p, p.row_y(0, 1), &lang::Wpm_Name, name);
        icon_row(p, p.row_y(1, 1), &wpt_mngmnt_group_icon, (g->u8Status & WP_NOT_SHARED) != 0,
                 (g->u8Status & WP_HIDE) != 0);
        created(g->u32DateTime, when, sizeof when);
        label_row(p, p.row_y(2, 1), &lang::Created, when);
        return;
    }
    case WpmKind::route: {
        const ROUTE* r = wpm::route_of(id);
        if (!r) return;
        double_box(b, p.x, p.y, p.w, p.h);
        if (p.h - 4 < 6 * p.F + 36) return;
        name_text(r->sName, sizeof r->sName, name);
        label_row(p, p.row_y(0, 1), &lang::Wpm_Name, name);
        icon_row(p, p.row_y(1, 1), &wpt_mngmnt_route_icon, RT_IS_LOCKED(r),
                 (r->u32Word & RT_HIDE) != 0);
        created(r->u32DateTime, when, sizeof when);
        label_row(p, p.row_y(2, 1), &lang::Created, when);
        return;
    }
    case WpmKind::track: {
        const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NAV_TRACK_INDEX(id));
        if (!t || t->u16Count == 0) return;
        double_box(b, p.x, p.y, p.w, p.h);
        if (p.h - 4 < 6 * p.F + 36) return;
        name_text(t->sName, sizeof t->sName, name);
        track_like(p, name, t->u32DateTime, !T_NAV_bGetTrackVisibility(NAV_TRACK_INDEX(id)));
        return;
    }
    case WpmKind::lorpath: {
        const LORPATH_HEADER* l = T_NAV_pGetLorpathHeader(NAV_LORPATH_INDEX(id));
        if (!l || l->nCount == 0) return;
        double_box(b, p.x, p.y, p.w, p.h);
        if (p.h - 4 < 6 * p.F + 36) return;
        name_text(l->sName, sizeof l->sName, name);
        track_like(p, name, l->u32DateTime, l->u32Visible == 0);
        return;
    }
    case WpmKind::none:
        return;
    }
}

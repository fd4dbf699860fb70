// Drawing the manager: the frame (title, the two selection bars, the path
// bar, the rows and their scroll bar, the chart preview, the information
// panel and the instruction line), the timed notes and the option menus.
// Runs in the view task; the render holds RES_NAV_DATA throughout.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "chart/views/t_chart_nav.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/g_nav_icons.h"
#include "graphics/icons.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_position.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/ui_draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using ui_draw::box;
using ui_draw::put;
using ui_draw::width;

namespace {

constexpr U32 kText = 32;
constexpr U32 kBar = 35;
constexpr U32 kSelected = 40;
constexpr U32 kBackground = 65;
constexpr U32 kFrame = 130;
constexpr U32 kThumb = 155;

const FONT_DEF* font(void) {
    return std_11x14_font_def_ptr;
}

S32 H(void) {
    return static_cast<S32>(wpm::font_height());
}

void icon(BITMAP* b, const ICON* i, S32 x, S32 y) {
    if (!i) return;
    const POINT at{x, y};
    G_ICON_vPut(b, i, &at);
}

// A box of two outlines one pixel apart, and a fill inside them.
void double_box(BITMAP* b, S32 x, S32 y, S32 w, S32 h, U32 radius, U32 outline) {
    box(b, outline, x, y, w, h, radius, false);
    box(b, outline, x + 1, y + 1, w - 2, h - 2, radius, false);
}

// A selection bar with its text; filled and with an arrowhead while focused.
void selection_bar(BITMAP* b, S32 y, const char* text, bool focused) {
    const S32 h = H();
    double_box(b, 163, y, 315, h + 6, 3, kFrame);
    if (focused) box(b, kBar, 165, y + 2, 311, h + 2, 3, true);
    put(b, kText, 169, y + 9, font(), text);
    if (focused) wpm::draw_arrowhead(b, 169 + width(font(), text) + h / 4 + 8, y + 3 + h / 2);
}

void left_arrowhead(BITMAP* b, S32 tipX, S32 midY) {
    const S32 n = H() / 4;
    for (S32 i = 0; i < n; ++i) {
        const POINT a{tipX + i, midY - 2 * i}, e{tipX + i, midY + 2 * i};
        G_LINE_vDraw(b, ui_draw::col(kText), &a, &e);
    }
}

void high_bar(BITMAP* b) {
    const S32 h = H(), y = 462 - 2 * h;
    const bool focused = g_wpm.input == STATE_SORTBY_MENU;
    const bool route = wpm::kind_of(g_wpm.currentGroup) == WpmKind::route;
    double_box(b, 163, y, 315, h + 6, 3, kFrame);
    if (focused) box(b, kBar, 165, y + 2, 311, h + 2, 3, true);
    put(b, kText, 169, y + 9, font(), g_wpm.high);
    if (route) {
        wpm::draw_arrowhead(b, 169 + width(font(), g_wpm.high) + h / 4 + 8, y + 3 + h / 2);
        return;
    }
    if (g_wpm.mode == MODE_SEARCH) return;
    const char* label = wpm::text(wpm::sort_label(g_wpm.sortChoice));
    const S32 bx = 163 + 157, lw = width(font(), label);
    box(b, kFrame, bx, y + 2, lw + 6, h + 2, 2, false);
    put(b, kText, bx + 3, y + 9, font(), label);
    if (!focused) return;
    if (g_wpm.sortChoice <= 4) wpm::draw_arrowhead(b, bx + lw + 6 + 4 + h / 4, y + 3 + h / 2);
    if (g_wpm.sortChoice >= 1) left_arrowhead(b, bx - 4 - h / 4, y + 3 + h / 2);
}

// The names of the path from the outermost to the browsed directory; those
// that do not fit into 303 pixels are left out from the front.
void path_bar(BITMAP* b, S32 top) {
    const S32 y = top - 3 - 23;
    S32 used = 0;
    int first = g_wpm.pathDepth;
    for (int i = static_cast<int>(g_wpm.pathDepth) - 1; i >= 0; --i) {
        used += width(font(), g_wpm.path[i]) + 20;
        if (used + 21 > 303) break;
        first = i;
    }
    S32 x = 168;
    for (int i = first; i < g_wpm.pathDepth; ++i) {
        const bool last = i + 1 == g_wpm.pathDepth;
        if (i > first || first > 0) {
            icon(b, last ? &wpt_mngmnt_path_arrow_solid_icon : &wpt_mngmnt_path_arrow_icon, x, y);
            x += 17;
        }
        put(b, kText, x, y + 5, font(), g_wpm.path[i]);
        x += width(font(), g_wpm.path[i]) + 3;
    }
    box(b, kText, 168, y - 4, 303, 3, 0, true);
}

void scroll_bar(BITMAP* b, S32 bottom, S32 top) {
    const S32 x = 166;
    icon(b, &wpt_mngmnt_scroll_down_icon, x, bottom);
    icon(b, &wpt_mngmnt_scroll_up_icon, x, top - 14);
    const S32 t0 = bottom + 16, t1 = top - 16;
    const S32 track = t1 - t0;
    if (track <= 0) return;
    box(b, kFrame, x + 6, t0, 10, track, 0, false);
    if (g_wpm.listCount == 0) return;
    const S32 n = g_wpm.listCount;
    const S32 th = std::max<S32>(4, g_wpm.showCount * track / n);
    const S32 above = (n - g_wpm.firstShown - g_wpm.showCount) * track / n;
    S32 ty = t0 + track - above - th;
    ty = std::clamp(ty, t0, t1 - th);
    box(b, kThumb, x + 6, ty, 10, th, 2, true);
    box(b, kBar, x + 6, ty, 10, th, 2, false);
}

const ICON* row_icon(U16 id) {
    switch (wpm::kind_of(id)) {
    case WpmKind::group:
        return &wpt_mngmnt_group_icon;
    case WpmKind::waypoint: {
        const U8 n = T_NAV_u8GetWaypointIcon(id);
        return g_NAV_Icons_Large[n < g_NAV_u32IconsLargeCount ? n : 0];
    }
    case WpmKind::peer: {
        const U8 n = T_NAV_u8GetWaypointIcon(id);
        return g_NAV_Icons_Remote[n < g_NAV_u32IconsRemoteCount ? n : 0];
    }
    case WpmKind::route:
        return &wpt_mngmnt_route_icon;
    case WpmKind::track:
        return &wpt_mngmnt_track_icon;
    case WpmKind::lorpath:
        return &Quillon_Lorpath_icon;
    case WpmKind::none:
        break;
    }
    return nullptr;
}

void rows(BITMAP* b, S32 boxBottom, S32 pathBottom) {
    const S32 h = H(), pitch = h + 9;
    const S32 space = pathBottom - boxBottom;
    g_wpm.maxShow =
        static_cast<U16>(std::clamp<S32>((438 - 4 * h - h - 9) / pitch, 0, WPM_SHOW_MAX));
    const S32 used = g_wpm.maxShow * pitch;
    const S32 firstY = pathBottom - (space - used) / 2 - pitch;
    const S32 iconX = 164 + 34, nameX = iconX + 34;
    for (U16 r = 0; r < g_wpm.showCount && r < g_wpm.maxShow; ++r) {
        const U16 id = g_wpm.show[r];
        const S32 y = firstY - r * pitch;
        const ICON* ic = row_icon(id);
        char name[21];
        wpm::name_of(id, name, sizeof name);
        if (!ic && name[0] == '\0') continue;
        const bool hl = r == g_wpm.highlight && g_wpm.input == STATE_ITEM_LIST;
        const bool sel = T_NAV_GROUP_bItemSelected(id, g_wpm.currentGroup, g_wpm.parentGroup);
        if (ic) icon(b, ic, iconX + (22 - ic->nWidth) / 2, y + 3 + (h + 6 - ic->nHeight) / 2);
        const S32 nw = width(font(), name);
        if (hl || sel) {
            const U32 outline = hl ? kText : kSelected;
            box(b, outline, nameX - 6, y, nw + 12, h + 6, 3, false);
            box(b, outline, nameX - 5, y + 1, nw + 10, h + 4, 3, false);
            box(b, sel ? kSelected : kBar, nameX - 4, y + 2, nw + 8, h + 2, 3, true);
        }
        put(b, sel && !hl ? kBar : kText, nameX, y + 9, font(), name);
        if (hl) {
            wpm::draw_arrowhead(b, nameX + nw + 21, y + 3 + h / 2);
            g_wpm.rowMenuAnchor = POINT{nameX + nw + 18, y};
        }
    }
}

void list_box(BITMAP* b) {
    const S32 h = H();
    const S32 y = h + 12, bh = 438 - 4 * h;
    double_box(b, 163, y, 315, bh, 3, kFrame);
    const S32 top = y + bh - 2;
    path_bar(b, top);
    const S32 pathBottom = top - 3 - 23 - 6;
    scroll_bar(b, y + 3, pathBottom);
    if (g_wpm.showCount == 0 && g_wpm.input != STATE_ITEM_LIST) {
        const char* t =
            wpm::text(wpm::kind_of(g_wpm.currentGroup) == WpmKind::route ? &lang::Empty_Route
                                                                         : &lang::Empty_Group);
        put(b, kText, 163 + (315 - width(font(), t)) / 2, y + (pathBottom - y) / 2 - h / 2, font(),
            t);
    }
    rows(b, y, pathBottom);
}

// The preview's item list and centre for the highlighted row.
void preview(BITMAP* b) {
    const S32 h = H();
    const S32 oh = (468 - 2 * h - 15) / 2;
    const S32 oy = h + (468 - 2 * h - 14) / 2 + 15;
    box(b, kFrame, 481, oy, 315, oh, 2, false);
    box(b, kFrame, 482, oy + 1, 313, oh - 2, 2, false);
    const U16 id = g_wpm.highlight == NAV_NO_ID ? NAV_NO_ID : wpm::highlighted_id();
    U16 n = 0;
    switch (wpm::kind_of(id)) {
    case WpmKind::waypoint:
    case WpmKind::peer:
        T_NAV_vCopyWaypointPoint(id, &g_wpm.previewCentre);
        g_wpm.onChart[n++] = id;
        break;
    case WpmKind::route: {
        g_wpm.onChart[n++] = id;
        U16 pts[NAV_MAX_ROUTE_POINTS];
        U16 k = 0;
        if (const ROUTE* r = wpm::route_of(id))
            for (U32 i = 0; i < RT_POINTS(r); ++i)
                pts[k++] = r->anWaypoint[i];
        wpm::T_NAV_GROUP_vComputeCenterPosition(pts, k, &g_wpm.previewCentre, nullptr, nullptr);
        break;
    }
    case WpmKind::group:
        n = std::min<U16>(g_wpm.previewCount, WPM_LIST_MAX);
        std::copy_n(g_wpm.preview, n, g_wpm.onChart);
        wpm::T_NAV_GROUP_vComputeCenterPosition(g_wpm.preview, n, &g_wpm.previewCentre, nullptr,
                                                nullptr);
        break;
    case WpmKind::track:
        g_wpm.onChart[n++] = id;
        if (const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NAV_TRACK_INDEX(id)))
            g_wpm.previewCentre = t->ptFirst;
        break;
    case WpmKind::lorpath:
        g_wpm.onChart[n++] = id;
        if (const LORPATH_HEADER* p = T_NAV_pGetLorpathHeader(NAV_LORPATH_INDEX(id)))
            g_wpm.previewCentre = POINT{
                static_cast<S32>((static_cast<S64>(p->ptLowerLeft.x) + p->ptUpperRight.x) / 2),
                static_cast<S32>((static_cast<S64>(p->ptLowerLeft.y) + p->ptUpperRight.y) / 2)};
        break;
    case WpmKind::none:
        break;
    }
    g_wpm.onChart[n] = NAV_NO_ID;
    const S32 t = h + (454 - 2 * h) / 2 + 17;
    WINDOW_SPECIFICATION spec{};
    spec.drawWindow = WINDOW_LOCATION{484, t + (453 - 2 * h) / 2 - 5, 793, t + 1};
    T_CHART_vDrawChartInPopupWindow(b, &spec, &g_wpm.previewCentre, g_wpm.onChart);
}

void title_like_bar(BITMAP* b, S32 y) {
    const S32 h = H();
    box(b, kFrame, 163, y, 634, h + 6, 3, false);
    box(b, kFrame, 164, y + 1, 632, h + 4, 3, false);
    box(b, kFrame, 165, y + 2, 630, h + 2, 3, false);
    box(b, kBar, 166, y + 3, 628, h, 3, true);
}

} // namespace

namespace wpm {

U32 font_height(void) {
    return G_FONTS_u32GetHeight(std_11x14_font_def_ptr);
}

// Vertical strokes, the tip one pixel high and each further left four
// pixels taller.
void draw_arrowhead(BITMAP* b, S32 tipX, S32 midY) {
    const S32 n = static_cast<S32>(font_height()) / 4;
    for (S32 i = 0; i < n; ++i) {
        const POINT a{tipX - i, midY - 2 * i}, e{tipX - i, midY + 2 * i};
        G_LINE_vDraw(b, ui_draw::col(kText), &a, &e);
    }
}

MenuPlace menu_place(S32 count, S32 width, POINT anchor, bool centred) {
    const S32 P = static_cast<S32>(font_height()) + 4;
    S32 A = centred ? (count - 1) / 2 : 0;
    if (anchor.y + (A + 1) * P > 480) A = (480 - anchor.y) / P - 1;
    if (anchor.y < P * (count - A - 1)) A = count - 1 - anchor.y / P;
    return MenuPlace{A, anchor.x + width >= 800 ? anchor.x + width - 799 : 0};
}

BOOLEAN T_NAV_GROUP_bMenuDraw(BITMAP* b, GROUP_MGR_MENU_ITEM* first, POINT anchor, bool centred) {
    if (!first) return FALSE;
    const S32 h = H();
    S32 count = 0, widest = 0;
    for (GROUP_MGR_MENU_ITEM* it = first; it; it = it->next) {
        ++count;
        widest = std::max(widest, width(font(), text(it->strName)));
    }
    const S32 W = widest + width(font(), " ") + h / 4 + 12;
    const S32 P = h + 4;
    const MenuPlace place = menu_place(count, W, anchor, centred);
    const S32 A = place.above, S = place.shift;
    S32 i = 0;
    GROUP_MGR_MENU_ITEM* open = nullptr;
    S32 openY = 0;
    for (GROUP_MGR_MENU_ITEM* it = first; it; it = it->next, ++i) {
        const S32 x = anchor.x - S, y = anchor.y + (A - i) * P;
        box(b, kText, x, y, W, h + 6, 3, false);
        box(b, it->status == GROUP_MGR_MENU_ITEM_STATE_IDLE ? kBackground : kBar, x + 1, y + 1,
            W - 2, h + 4, 3, true);
        put(b, kText, x + 6, y + 6, font(), text(it->strName));
        if (it->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED)
            draw_arrowhead(b, x + W - 6, y + 3 + h / 2);
        if (it->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED) {
            open = it;
            openY = y;
        }
    }
    if (open && open->first_child)
        T_NAV_GROUP_bMenuDraw(b, open->first_child, POINT{anchor.x + W - S, openY}, true);
    return TRUE;
}

} // namespace wpm

S32 wpm_text_width(const char* s) {
    return width(font(), s);
}

void T_NAV_GROUP_vMenuWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap) {
    auto* w = reinterpret_cast<POPUP_MENU_WINDOW*>(pWindow);
    wpm::T_NAV_GROUP_bMenuDraw(pBitmap, w->pMenu, pWindow->ptAnchor, w->bVeticalCentered != FALSE);
}

void T_NAV_GROUP_vDrawAlarmMessage(POPUP_WINDOW* pWindow, BITMAP* pBitmap) {
    auto* n = reinterpret_cast<POPUP_ALARMWINDOW*>(pWindow);
    U_DIALOG_vDrawDialog(pBitmap, n->pStrMessage, std_11x14_font_def_ptr, 2, 426, nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void T_NAV_GROUP_vDrawAlarmMessageLeft(POPUP_WINDOW* pWindow, BITMAP* pBitmap) {
    auto* n = reinterpret_cast<POPUP_ALARMWINDOW*>(pWindow);
    U_DIALOG_vDrawDialog(pBitmap, n->pStrMessage, std_11x14_font_def_ptr, 2, 426, nullptr, nullptr,
                         JUSTIFICATION_LEFT, JUSTIFICATION_CENTER);
}

void T_NAV_GROUP_vDrawMainFrame(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    const S32 h = H();
    box(b, kFrame, 160, 0, 640, 480, 2, false);
    box(b, kBackground, 161, 1, 638, 478, 2, true);
    const S32 ty = 471 - h;
    title_like_bar(b, ty);
    const char* title = wpm::text(&lang::Waypoints_Routes_Tracks);
    put(b, kText, 163 + (634 - width(std_16x17_font_def_ptr, title)) / 2, ty + 7,
        std_16x17_font_def_ptr, title);
    high_bar(b);
    selection_bar(b, 453 - 3 * h, g_wpm.low, g_wpm.input == STATE_OPTIONS_MENU);
    list_box(b);
    preview(b);
    const POINT info{481, h + 12};
    T_NAV_GROUP_vDrawItemInfo(b, &info, 315, static_cast<U32>((453 - 2 * h) / 2));
    title_like_bar(b, 3);
    put(b, kText, 169, 12, font(), g_wpm.instruction);
}

void T_NAV_GROUP_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    if (g_wpm.input == STATE_SLEEP) return;
    MutexHold lock(RES_NAV_DATA);
    const U16 d = g_wpm.currentGroup;
    const WpmKind k = wpm::kind_of(d);
    const bool gone = (k == WpmKind::group &&
                       (!wpm::group_header(d) || !T_NAV_GROUP_bIsValidAllParentGroup(d))) ||
                      (k == WpmKind::route && !wpm::route_of(d));
    if (gone) {
        const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
        if (wpm::group_header(def) && T_NAV_GROUP_bIsValidAllParentGroup(def)) {
            T_NAV_GROUP_bEnterGroup(def, NAV_NO_ID);
            T_NAV_GROUP_vGenerateGroupPath(def);
        } else {
            const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
            T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID);
            T_NAV_GROUP_vGenerateGroupPath(root);
            T_NAV_GROUP_DATA_bSetDefaultGroup(root);
        }
        if (g_wpm.input != STATE_ITEM_LIST) g_wpm.highlight = NAV_NO_ID;
    }
    T_NAV_GROUP_vDrawMainFrame(pBitmap, pWindow);
    if (g_wpm.note && g_wpm.note->parent.bActive && g_wpm.note->parent.pDrawFunc)
        g_wpm.note->parent.pDrawFunc(&g_wpm.note->parent, pBitmap);
    if (g_wpm.popup && g_wpm.popup->bActive && g_wpm.popup->pDrawFunc)
        g_wpm.popup->pDrawFunc(g_wpm.popup, pBitmap);
}

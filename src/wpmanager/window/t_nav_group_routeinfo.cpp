// The two read-only information windows of the manager: a route's legs with
// the distance and bearing of each ("Show Route Information"), and a
// recorded path's first point, its point closest to the boat and its length
// ("Lorpath Info"), the latter also opened from the chart.
//
// The route window reads the route under the navigation data lock alone,
// which the menu action already holds: taking the edit lock inside it would
// reverse the order the edit dialogs take the two in.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/icons.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_position.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_fonts.h"
#include "ui/client/ui_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using ui_draw::box;
using ui_draw::put;
using ui_draw::width;

namespace {

constexpr S32 kX = 288;
constexpr S32 kWidth = 384;
constexpr U32 kBlack = 32;
constexpr U32 kGrey = 33;
constexpr U32 kWhite = 35;
constexpr U32 kPanel = 129;
constexpr U32 kText = 131;
constexpr U32 kThumb = 155;
constexpr int kMaxLegs = NAV_MAX_ROUTE_POINTS;

// --- Route information -----------------------------------------------------------------
U16 s_u16CurrentGroupIDForRouteInfo = NAV_NO_ID;
U16 s_u16ListIDsForRouteInfo[WPM_LIST_MAX];
U16 s_u16ListCountForRouteInfo = 0;
double s_fBRGArray[kMaxLegs];
double s_fDTGArray[kMaxLegs];
U16 s_u16FirstShowItemIndexInListForRouteInfo = 0;
U16 s_u16ShowItemsCountForRouteInfo = 0;
U16 s_u16HighlightIndexForRouteInfo = 0;
U16 s_u16MaxShowItemsForRouteInfo = 8;
POPUP_EDIT_WINDOW s_RouteInfoWindow;
POPUP_EDIT_WINDOW s_LorpathInfoWindow;

S32 font_h(void) {
    return static_cast<S32>(wpm::font_height());
}

S32 window_height(void) {
    return 5 * font_h() + 270;
}

// The bearing from true into the heading unit the user reads.
double shown_bearing(double trueBearing) {
    if (H_DATABASE_CurrentUnits(D_HEADING) != U_DEG_MAGNETIC) return trueBearing;
    float variation = 0.0f;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchFloat(FCID("IMGV"), &variation, &valid, nullptr) || !valid)
        return trueBearing;
    return static_cast<float>(fmod(360.0 + trueBearing - variation, 360.0));
}

// Leg i, from point i to point i + 1; a leg whose points the store does not
// return keeps what it held.
void compute_leg(int i) {
    const WAYPOINT* a = T_NAV_pGetWaypoint(s_u16ListIDsForRouteInfo[i]);
    const WAYPOINT* b = T_NAV_pGetWaypoint(s_u16ListIDsForRouteInfo[i + 1]);
    if (!a || !b) return;
    double bearing = 0.0, nm = 0.0;
    nv_RouteAngle(&a->pt, &b->pt, &bearing);
    POSITION pa{}, pb{};
    nv_MeterToDegr(&a->pt, &pa);
    nv_MeterToDegr(&b->pt, &pb);
    nv_CalcDistance(&pa, &pb, bearing, &nm);
    s_fBRGArray[i] = shown_bearing(bearing);
    s_fDTGArray[i] = dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
}

void compute_legs(void) {
    for (int i = 0; i + 1 < s_u16ListCountForRouteInfo; ++i)
        compute_leg(i);
}

bool boat_known(void) {
    for (const char* k : {"ILAT", "ILON", "ILTD", "ILND"}) {
        BOOLEAN valid = FALSE;
        DB_DATA_TYPE v{};
        if (!H_DATABASE_bFetch(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), &v, &valid, nullptr) ||
            !valid)
            return false;
    }
    return true;
}

void double_box(BITMAP* b, S32 x, S32 y, S32 w, S32 h, U32 fill) {
    box(b, kBlack, x, y, w, h, 2, false);
    box(b, kBlack, x + 1, y + 1, w - 2, h - 2, 2, false);
    box(b, fill, x + 2, y + 2, w - 4, h - 4, 2, true);
}

void header(BITMAP* b, S32 y, S32 h, LANG_TEXT* title, const char* name) {
    const S32 F = font_h();
    double_box(b, kX, y + h - F - 7, kWidth, F + 7, kWhite);
    char t[64];
    snprintf(t, sizeof t, "%s: %s", wpm::text(title), name);
    put(b, kBlack, kX + (kWidth - width(std_11x14_font_def_ptr, t)) / 2, y + h - F - 3,
        std_11x14_font_def_ptr, t);
}

// The footer's lines, the first one lowest.
void footer(BITMAP* b, S32 y, const char* const* lines, int n) {
    const S32 F = font_h();
    double_box(b, kX, y, kWidth, n * (F + 3) + 13, kWhite);
    for (int i = 0; i < n; ++i)
        put(b, kBlack, kX + 8, y + 7 + (n - 1 - i) * (F + 3), std_11x14_font_def_ptr, lines[i]);
}

void distance_text(double internal, char* out, size_t size) {
    UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DISTANCE);
    char value[32] = "";
    T_INFO_vFormatDistance(internal, &unit, value);
    snprintf(out, size, "%s %s", value, H_DATABASE_pcUnitsString(unit, nCurrentLanguage));
}

void bearing_text(double bearing, char* out, size_t size) {
    snprintf(out, size, "%03.0f%s", bearing,
             H_DATABASE_pcUnitsString(H_DATABASE_CurrentUnits(D_HEADING), nCurrentLanguage));
}

void created_text(U32 when, char* out, size_t size) {
    char t[16] = "", d[16] = "";
    T_INFO_vFormatTime(static_cast<time_t>(when), TRUE, TRUE, t, d, nullptr);
    snprintf(out, size, "%s: %s   %s", wpm::text(&lang::Created), t, d);
}

BOOLEAN enter_route_for_info(U16 u16Route, U16) {
    const ROUTE* r = u16Route < NAV_MAX_ROUTES ? T_NAV_pGetRoute(u16Route) : nullptr;
    if (!r || RT_IS_FREE(r)) return FALSE;
    s_u16CurrentGroupIDForRouteInfo = static_cast<U16>(NAV_ID_ROUTE_BASE + u16Route);
    // Never more points than the route's array holds, whatever its count says.
    const U16 n = static_cast<U16>(RT_POINTS(r));
    std::copy_n(r->anWaypoint, n, s_u16ListIDsForRouteInfo);
    s_u16ListCountForRouteInfo = n;
    s_u16HighlightIndexForRouteInfo = 0;
    s_u16FirstShowItemIndexInListForRouteInfo = 0;
    s_u16ShowItemsCountForRouteInfo =
        static_cast<U16>(std::min<S32>(std::max<S32>(n - 1, 0), s_u16MaxShowItemsForRouteInfo));
    return TRUE;
}

void scroll_column(BITMAP* b, S32 x, S32 bottom, S32 top, S32 bar) {
    const POINT down{x + 4, bottom + 4};
    G_ICON_vPut(b, &wpt_mngmnt_scroll_down_icon, &down);
    const POINT up{x + 4, top - 18};
    G_ICON_vPut(b, &wpt_mngmnt_scroll_up_icon, &up);
    const S32 y0 = bottom + (top - bottom - bar) / 2;
    box(b, kGrey, x + 8, y0, 8, bar, 0, true);
    const S32 legs = s_u16ListCountForRouteInfo - 1;
    const S32 shown = s_u16ShowItemsCountForRouteInfo;
    if (shown <= 0 || legs <= 0) return;
    const S32 len = std::max<S32>(4, bar * shown / legs);
    const S32 above = (legs - s_u16FirstShowItemIndexInListForRouteInfo - shown) * bar / legs;
    const S32 ty = std::clamp<S32>(y0 + above, y0, y0 + bar - len);
    box(b, kThumb, x + 8, ty, 8, len, 2, true);
    box(b, kWhite, x + 8, ty, 8, len, 2, false);
}

// --- Recorded-path information -----------------------------------------------------------
void lorpath_value_rows(BITMAP* b, S32 left, S32 top, const LORPATH* p) {
    const FONT_DEF* font = std_11x14_font_def_ptr;
    LANG_TEXT* const labels[] = {&lang::First_Point, &lang::Closest_Point_Position,
                                 &lang::Closest_Point_BRG, &lang::Closest_Point_DIST};
    const S32 steps[] = {0, 58, 58, 34};
    S32 widest = 0;
    char label[4][48];
    for (int i = 0; i < 4; ++i) {
        snprintf(label[i], sizeof label[i], "%s: ", wpm::text(labels[i]));
        widest = std::max(widest, width(font, label[i]));
    }
    U32 f = F_DD_MM_MMM;
    H_DATABASE_bFetchU32(FCID("SIPF"), &f, nullptr, nullptr);
    const auto format = static_cast<NAV_FORMAT_ENUM>(f);
    const S32 vx = left + 8 + widest + 8;
    S32 y = top;
    for (int i = 0; i < 4; ++i) {
        y -= steps[i];
        put(b, kText, left + 8, y, font, label[i]);
        char v1[NAV_POSITION_TEXT_SIZE] = "", v2[NAV_POSITION_TEXT_SIZE] = "";
        if (i < 2) {
            const U32 at =
                i == 0 ? 0 : std::min<U32>(p->tHeader.u32ClosestTP, NAV_MAX_LORPATH_POINTS - 1);
            POSITION pos{};
            nv_MeterToDegr(&p->aTrackPoints[at], &pos);
            U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, v1, format, 0, IPS_SPACE);
            U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, v2, format, 0, IPS_SPACE);
            put(b, kText, vx, y, font, v1);
            put(b, kText, vx, y - 24, font, v2);
        } else if (i == 2) {
            bearing_text(shown_bearing(p->tHeader.u32ClosestBRG), v1, sizeof v1);
            put(b, kText, vx, y, font, v1);
        } else {
            distance_text(p->tHeader.u32ClosestDTG, v1, sizeof v1);
            put(b, kText, vx, y, font, v1);
        }
    }
}

void open_info(POPUP_EDIT_WINDOW* w, LANG_TEXT* title, POPUP_DRAW_FP draw, POPUP_KEY_FP keys,
               U16 index) {
    *w = POPUP_EDIT_WINDOW{};
    const S32 h = window_height();
    w->parent = POPUP_WINDOW{title,   TRUE,   {kX, (480 - h) / 2}, kWidth, h, nullptr, draw, keys,
                             nullptr, nullptr};
    w->u32Index = index;
    g_wpm.popup = &w->parent;
    wpm::redraw();
}

} // namespace

BOOLEAN T_NAV_GROUP_bEnterRouteForRouteInfo(U16 u16Route, U16 u16Highlight) {
    MutexHold lock(RES_NAV_DATA);
    return enter_route_for_info(u16Route, u16Highlight);
}

void T_NAV_GROUP_vRouteInfoSetup(U16 u16Route) {
    MutexHold lock(RES_NAV_DATA);
    if (!T_NAV_GROUP_bEnterRouteForRouteInfo(u16Route, NAV_NO_ID)) return;
    compute_legs();
}

void T_NAV_GROUP_vRouteInfo(S32) {
    const U16 id = wpm::highlighted_id();
    if (wpm::kind_of(id) != WpmKind::route) return;
    T_NAV_GROUP_vRouteInfoSetup(NAV_ROUTE_INDEX(id));
    open_info(&s_RouteInfoWindow, &lang::Show_Route_Information, T_NAV_GROUP_vRouteInfoWindowDraw,
              T_NAV_GROUP_vRouteInfoHandleKeys, NAV_NO_ID);
}

void T_NAV_GROUP_vRouteInfoWindowDraw(POPUP_WINDOW* pWindow, BITMAP* b) {
    const U16 id = s_u16CurrentGroupIDForRouteInfo;
    const ROUTE* r = wpm::route_of(id);
    if (!r) return;
    const FONT_DEF* font = std_11x14_font_def_ptr;
    const S32 F = font_h();
    const S32 X = pWindow->ptAnchor.x, Y = pWindow->ptAnchor.y, H = pWindow->nHeight;
    char name[21];
    wpm::name_of(id, name, sizeof name);
    header(b, Y, H, &lang::Route_Info, name);

    const S32 footH = 2 * F + 19;
    const S32 listBottom = Y + footH + 2, listTop = Y + H - F - 9;
    double_box(b, X, listBottom, kWidth, listTop - listBottom, kPanel);
    scroll_column(b, X + 2, listBottom + 2, listTop - 2, H - 5 * F - 80);

    const S32 rowH = F + 6;
    const S32 S = (H - 5 * F - 30) / rowH;
    s_u16MaxShowItemsForRouteInfo = static_cast<U16>(std::clamp<S32>(S - 1, 1, kMaxLegs));
    const S32 legs = s_u16ListCountForRouteInfo - 1;
    s_u16ShowItemsCountForRouteInfo = static_cast<U16>(
        std::clamp<S32>(std::min<S32>(legs - s_u16FirstShowItemIndexInListForRouteInfo,
                                      s_u16MaxShowItemsForRouteInfo),
                        0, kMaxLegs));
    if (boat_known() && s_u16ListCountForRouteInfo > 1) compute_legs();

    const S32 textX = X + 28, right = X + kWidth;
    S32 y = listTop - 4 - rowH;
    put(b, kText, textX, y + 6, font, wpm::text(&lang::Current_Position));
    for (S32 row = 0; row < S - 1; ++row) {
        const S32 leg = s_u16FirstShowItemIndexInListForRouteInfo + row;
        if (leg >= legs) break;
        y -= rowH;
        if (row == s_u16HighlightIndexForRouteInfo)
            double_box(b, textX - 4, y, right - 6 - (textX - 4), rowH, kWhite);
        char wp[13], dist[48], brg[24];
        wpm::name_of(s_u16ListIDsForRouteInfo[leg], wp, sizeof wp);
        put(b, kText, textX, y + 6, font, wp);
        distance_text(s_fDTGArray[leg], dist, sizeof dist);
        put(b, kText, right - 82 - width(font, dist), y + 6, font, dist);
        bearing_text(s_fBRGArray[leg], brg, sizeof brg);
        put(b, kText, right - 12 - width(font, brg), y + 6, font, brg);
    }

    char created[80], count[48];
    created_text(r->u32DateTime, created, sizeof created);
    snprintf(count, sizeof count, "%d %s", static_cast<int>(RT_POINTS(r)),
             wpm::text(&lang::Waypoints));
    const char* lines[] = {created, count};
    footer(b, Y, lines, 2);
}

BOOLEAN T_NAV_GROUP_vRouteInfoHandleKeys(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pKey) {
    const S32 legs = s_u16ListCountForRouteInfo - 1;
    U16& first = s_u16FirstShowItemIndexInListForRouteInfo;
    U16& high = s_u16HighlightIndexForRouteInfo;
    U16& shown = s_u16ShowItemsCountForRouteInfo;
    if (pKey->key == KEY_MASK_EXIT) {
        g_wpm.input = STATE_ITEM_LIST;
        wpm::close_popup(pWindow);
        wpm::click(true);
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) {
        wpm::click(false);
        return TRUE;
    }
    if (pKey->cursor == CURSOR_NORTH) {
        if (high > 0) {
            --high;
        } else if (first > 0) {
            --first;
            shown = static_cast<U16>(std::min<S32>(legs - first, s_u16MaxShowItemsForRouteInfo));
        } else {
            wpm::click(false);
            return TRUE;
        }
        wpm::click(true);
    } else if (pKey->cursor == CURSOR_SOUTH) {
        if (high + 1 < shown) {
            ++high;
        } else if (first + shown < legs) {
            ++first;
        } else {
            wpm::click(false);
            return TRUE;
        }
        wpm::click(true);
    } else {
        wpm::click(false);
    }
    return TRUE;
}

void T_NAV_GROUP_vLorpathInfo(S32) {
    const U16 id = wpm::highlighted_id();
    if (wpm::kind_of(id) != WpmKind::lorpath) return;
    T_NAV_GROUP_vSelectedLorpathInfo(NAV_LORPATH_INDEX(id), TRUE);
}

void T_NAV_GROUP_vSelectedLorpathInfo(U32 nLorpathIndex, BOOLEAN bFromManager) {
    const U16 index = static_cast<U16>(std::min<U32>(nLorpathIndex, NAV_NO_ID));
    {
        MutexHold lock(RES_NAV_DATA);
        if (index < NAV_MAX_LORPATHS && T_NAV_pGetLorpath(index)) T_NAV_vSetLorpathClosest(index);
    }
    open_info(&s_LorpathInfoWindow, &lang::Lorpath_Info, T_NAV_GROUP_vLorpathInfoWindowDraw,
              T_NAV_GROUP_vLorpathInfoHandleKeys, index);
    if (bFromManager) return;
    g_wpm.currentGroup = NAV_NO_ID;
    s_LorpathInfoWindow.parent.pDestoryFunc = T_NAV_GROUP_vExitDialog;
    wpm::open_outside(MODE_LORPATH_SETTINGS, T_NAV_GROUP_vLorpathInfoSettingsRender);
    wpm::click(true);
}

void T_NAV_GROUP_vLorpathInfoWindowDraw(POPUP_WINDOW* pWindow, BITMAP* b) {
    const auto* w = reinterpret_cast<const POPUP_EDIT_WINDOW*>(pWindow);
    const U16 index = w->u32Index;
    const LORPATH* p = index < NAV_MAX_LORPATHS ? T_NAV_pGetLorpath(index) : nullptr;
    if (!p || p->tHeader.nCount == 0) return;
    const S32 F = font_h();
    const S32 X = pWindow->ptAnchor.x, Y = pWindow->ptAnchor.y, H = pWindow->nHeight;
    char name[13] = {};
    memcpy(name, p->tHeader.sName, strnlen(p->tHeader.sName, sizeof p->tHeader.sName));
    header(b, Y, H, &lang::Lorpath_Info, name);
    const S32 footH = 3 * (F + 3) + 13;
    const S32 bodyBottom = Y + footH + 2, bodyTop = Y + H - F - 9;
    double_box(b, X, bodyBottom, kWidth, bodyTop - bodyBottom, kPanel);
    lorpath_value_rows(b, X, bodyTop - F - 14, p);

    char created[80], count[48], length[64], dist[48];
    created_text(p->tHeader.u32DateTime, created, sizeof created);
    snprintf(count, sizeof count, "%d %s", static_cast<int>(p->tHeader.nCount),
             wpm::text(&lang::Lorpath_Points));
    distance_text(dConvertToInternal(p->tHeader.u32TotalLengthFt, D_DISTANCE, U_FEET), dist,
                  sizeof dist);
    snprintf(length, sizeof length, "%s %s", wpm::text(&lang::Lorpath_Length), dist);
    const char* lines[] = {created, count, length};
    footer(b, Y, lines, 3);
}

BOOLEAN T_NAV_GROUP_vLorpathInfoHandleKeys(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pKey) {
    if (pKey->key != KEY_MASK_EXIT) {
        wpm::click(false);
        return TRUE;
    }
    g_wpm.input = STATE_ITEM_LIST;
    wpm::close_popup(pWindow);
    wpm::click(true);
    return TRUE;
}

namespace wpm {
// What a route information window shows: the route, its legs and the first
// leg shown (tests read it).
RouteInfoView route_info_view(void) {
    RouteInfoView v{};
    v.route = s_u16CurrentGroupIDForRouteInfo;
    v.count = s_u16ListCountForRouteInfo;
    v.first = s_u16FirstShowItemIndexInListForRouteInfo;
    v.shown = s_u16ShowItemsCountForRouteInfo;
    v.highlight = s_u16HighlightIndexForRouteInfo;
    v.bearing = s_fBRGArray;
    v.distance = s_fDTGArray;
    return v;
}
} // namespace wpm

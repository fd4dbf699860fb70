// Drawing the list dialogs: the waypoint, lake, point, track and route
// lists, the route information and the route editor, the two share lists
// and the AIS target list. View task, under RES_NAV_EDIT; the lists that
// read records in place take RES_NAV_DATA inside it, the target list
// RES_AIS_DATA.
#include "wpmanager/window/t_nav_edit_priv.h"

#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/chart.h"
#include "lang/dialogs.h"
#include "lang/system.h"
#include "lang/nav.h"
#include "lang/readouts.h"
#include "lang/wpmanager.h"
#include "nav/maths/nv_navig.h"
#include "nmea/ais/t_nmea_ais.h"
#include "ui/framework/t_info.h"
#include "ui/client/ui_draw.h"
#include "wpmanager/client/t_nav_edit_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace navdraw;

namespace {

const char* T(LANG_TEXT* t, U32 nLang) {
    return navedit::text(t, nLang);
}

void title(BITMAP* b, U32 nLang) {
    T_NAV_vDrawTitleBox(b, s_pNavEditTitle, nLang);
}

void scroll_tab(BITMAP* b, S32 x, S32 y, bool up, bool down) {
    const POINT at{x, y};
    T_NAV_vDrawScrollTab(b, &at, up, down);
}

LANG_TEXT* const kSortChoices[] = {&lang::Wpm_Name,  &lang::Time,      &lang::Distance,
                                   &lang::Waypoints, &lang::Stayvors_, &lang::Routes,
                                   &lang::Lorpaths};
LANG_TEXT* const kLakeChoices[] = {&lang::Choices_A_F, &lang::Choices_G_L, &lang::Choices_M_R,
                                   &lang::Choices_S_Z, &lang::Choices_Hi_Def};
LANG_TEXT* const kDirectionChoices[] = {&lang::Forward, &lang::Reverse};

S32 widest_choice(LANG_TEXT* const* choices, U32 n, U32 L) {
    S32 w = 0;
    for (U32 i = 0; i < n; ++i)
        w = std::max(w, width(small(), T(choices[i], L)));
    return std::max<S32>(w + 4, 120);
}

void waypoint_name(U16 id, char* out, size_t size) {
    std::memset(out, 0, size);
    if (const WAYPOINT* w = T_NAV_pGetWaypoint(id))
        std::memcpy(out, w->sName, std::min(size - 1, sizeof w->sName));
}

void route_name(const ROUTE* r, char* out, size_t size) {
    std::memset(out, 0, size);
    if (r) std::memcpy(out, r->sName, std::min(size - 1, sizeof r->sName));
}

void position_line(BITMAP* b, const POINT& pt, NAV_FORMAT_ENUM f, U32 L, S32 baseline) {
    char lat[24] = {}, lon[24] = {};
    navedit::format_position(pt, f, L, lat, lon);
    text(b, 306, baseline, big(), lat);
    text(b, 480, baseline, big(), lon);
}

void waypoint_footer(BITMAP* b, U16 id, NAV_FORMAT_ENUM f, U32 L) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    footer(b, 289, 7, 382, 78);
    if (w == nullptr) return;
    created_line(b, 306, 22, w->u32DateTime, L, true, 654);
    position_line(b, w->pt, f, L, 52);
}

void route_footer(BITMAP* b, U16 index, U32 L) {
    const ROUTE* r = T_NAV_pGetRoute(index);
    footer(b, 289, 7, 382, 78);
    if (r == nullptr) return;
    created_line(b, 310, 22, r->u32DateTime, L, false, 654);
    char count[48];
    std::snprintf(count, sizeof count, "%d %s", static_cast<int>(RT_COUNT(r)),
                  T(&lang::Waypoints, L));
    text(b, 310, 52, big(), count);
}

} // namespace

// --- Waypoint and lake list ------------------------------------------------------------

void T_NAV_vSelectWaypointRender(BITMAP* b) {
    MutexHold data(RES_NAV_DATA);
    const WPT_SEL_RECORD& r = s_WptSel;
    const U32 L = r.nLang;
    const char* sortBy = T(&lang::Sort_By, L);
    const S32 w = std::min<S32>(width(big(), sortBy) + 188, 790);
    const S32 x0 = (640 - w) / 2 + 160, x1 = x0 + w;
    box(b, kFill, x0 - 1, 109, w + 2, 296, 4, false);
    box(b, kFrame, x0, 110, w, 294, 4, false);
    box(b, kFrame, x0 + 1, 111, w - 2, 292, 2, false);
    box(b, kFace, x0 + 2, 112, w - 4, 290, 2, true);
    title(b, L);
    scroll_tab(b, x1 - 1, 110, r.nTop != -1, r.nTop + 9 < static_cast<S32>(r.nCount));
    const bool lakes = s_bLakeListMode;
    LANG_TEXT* const* choices = lakes ? kLakeChoices : kSortChoices;
    const U32 nChoices = lakes ? 5 : 3;
    const U32 current = lakes ? static_cast<U32>(r.eSortByLakeList) : static_cast<U32>(r.eSortBy);
    for (S32 i = 0; i < 9; ++i) {
        const S32 pos = r.nTop + i;
        if (pos >= static_cast<S32>(r.nCount)) break;
        const S32 y = 372 - 32 * i;
        if (pos == -1) {
            text(b, x0 + 12, y, big(), sortBy);
            if (r.nPosition == -1) {
                const S32 bw = widest_choice(choices, 3, L);
                choice_box(b, x1 - 28 - bw, y, bw, true, choices, nChoices, current, L);
            } else {
                choice_box(b, x1 - 148, y, 120, false, choices, nChoices, current, L);
            }
            continue;
        }
        if (pos == r.nPosition) selected_row(b, x0 + 6, y, w - 12, x1 - 24);
        const U16 idx = r.au16SortedIndexes[pos];
        char name[64] = {};
        if (lakes) {
            const char* n = U_CHART_GENERIC_pcLakeListGetName(idx);
            std::snprintf(name, sizeof name, "%s", n ? n : "");
            const char* code = U_CHART_GENERIC_pcLakeListGetHiDefCode();
            if (U_CHART_GENERIC_bLakeListIsHiDef(nullptr, idx) &&
                r.eSortByLakeList != NAV_LAKELIST_SORT_BY_HI_DEF && code != nullptr &&
                std::strlen(name) + std::strlen(code) + 1 < 40) {
                const size_t len = std::strlen(name);
                std::snprintf(name + len, sizeof name - len, " (%s)", code);
            }
        } else {
            waypoint_name(idx, name, sizeof name);
        }
        text(b, x0 + 12, y, big(), name);
    }
    if (r.nPosition < 0 || static_cast<U32>(r.nPosition) >= r.nCount) return;
    const U16 idx = r.au16SortedIndexes[r.nPosition];
    if (!lakes) return waypoint_footer(b, idx, r.ePosFormat, L);
    footer(b, 289, 7, 382, 78);
    if (const char* info = U_CHART_GENERIC_pcLakeListGetInfo2(idx)) text(b, 306, 22, big(), info);
    const char* county = U_CHART_GENERIC_pcLakeListGetInfo1(idx);
    if (county && *county) {
        text(b, 306, 52, big(), county);
    } else {
        POSITION deg{U_CHART_GENERIC_fLakeListGetLatitude(idx),
                     U_CHART_GENERIC_fLakeListGetLongitude(idx)};
        POINT mm{};
        nv_DegrToMeter(&deg, &mm);
        position_line(b, mm, r.ePosFormat, L, 52);
    }
}

// --- Point list ------------------------------------------------------------------------

void T_NAV_vSelectTWRPointRender(BITMAP* b) {
    MutexHold data(RES_NAV_DATA);
    const TWR_POINT_SEL_RECORD& r = s_TwrPointSel;
    const U32 L = r.nLang;
    title(b, L);
    list_frame(b, 289, 109, 382, 296);
    scroll_tab(b, 669, 110, r.nTop != -1, r.nTop + 9 < static_cast<S32>(r.nCount));
    const U32 nChoices = r.bQuillonConnected ? 7 : 6;
    const char* sortBy = T(&lang::Sort_By, L);
    const S32 bw = widest_choice(kSortChoices, nChoices, L);
    for (S32 i = 0; i < 9; ++i) {
        const S32 pos = r.nTop + i;
        if (pos >= static_cast<S32>(r.nCount)) break;
        const S32 y = 372 - 32 * i;
        if (pos == -1) {
            const S32 lx = (292 - (width(big(), sortBy) + bw)) / 2 + 290;
            text(b, lx, y, big(), sortBy);
            const S32 bx = lx + width(big(), sortBy) + 60;
            choice_box(b, bx, y, r.nPosition == -1 ? bw : 120, r.nPosition == -1, kSortChoices,
                       nChoices, static_cast<U32>(r.eSortBy), L);
            continue;
        }
        if (pos == r.nPosition) selected_row(b, 296, y, 368, 646);
        char name[32] = {};
        T_NAV_vGetTwrPointName(&r.atSortedList[pos], name, 25, r.bInclLpthStartEnd);
        text(b, 302, y, big(), name);
    }
    if (r.nPosition < 0 || static_cast<U32>(r.nPosition) >= r.nCount) return;
    U32 when = 0;
    POINT pt{};
    T_NAV_vGetTwrPointDateTime(&r.atSortedList[r.nPosition], &when, &pt);
    footer(b, 289, 7, 382, 78);
    created_line(b, 306, 22, when, L, true, 654);
    position_line(b, pt, r.ePosFormat, L, 52);
}

// --- Track list ------------------------------------------------------------------------

void T_NAV_vSelectTrackRender(BITMAP* b) {
    MutexHold data(RES_NAV_DATA);
    const TRK_SEL_RECORD& r = s_TrkSel;
    const U32 L = r.nLang;
    title(b, L);
    list_frame(b, 343, 109, 274, 296);
    scroll_tab(b, 615, 110, r.nTop != 0, r.nTop + 9 < static_cast<S32>(r.nCount));
    for (S32 i = 0; i < 9; ++i) {
        const S32 pos = r.nTop + i;
        if (pos >= static_cast<S32>(r.nCount)) break;
        const S32 y = 372 - 32 * i;
        if (pos == r.nPosition) selected_row(b, 350, y, 260, 592);
        char name[24] = {};
        U16 n = 0;
        U32 t = 0;
        T_NAV_vCopyTrackInfo(r.au16SortedIndexes[pos], name, sizeof name, &n, &t);
        text(b, 356, y, big(), name);
    }
    if (r.nPosition < 0 || static_cast<U32>(r.nPosition) >= r.nCount) return;
    char name[24] = {};
    U16 n = 0;
    U32 when = 0;
    T_NAV_vCopyTrackInfo(r.au16SortedIndexes[r.nPosition], name, sizeof name, &n, &when);
    footer(b, 289, 7, 382, 78);
    created_line(b, 306, 22, when, L, true, 654);
    char count[48];
    std::snprintf(count, sizeof count, "%d %s", n, T(&lang::Trackpoints, L));
    text(b, 306, 52, big(), count);
}

// --- Route list and route information --------------------------------------------------

void T_NAV_vSelectRouteRender(BITMAP* b) {
    MutexHold data(RES_NAV_DATA);
    const RTE_SEL_RECORD& r = s_RteSel;
    const U32 L = r.nLang;
    title(b, L);
    list_frame(b, 328, 109, 304, 263);
    const S32 first = r.bAskDirection ? -1 : 0;
    scroll_tab(b, 630, 110, r.nTop != first, r.nTop + 8 < static_cast<S32>(r.nCount));
    for (S32 i = 0; i < 8; ++i) {
        const S32 pos = r.nTop + i;
        if (pos >= static_cast<S32>(r.nCount)) break;
        const S32 y = 340 - 32 * i;
        if (pos == -1) {
            text(b, 341, y, big(), T(&lang::Direction, L));
            choice_box(b, 494, y, r.nPosition == -1 ? 110 : 109, r.nPosition == -1,
                       kDirectionChoices, 2, r.bReverse ? 1 : 0, L);
            continue;
        }
        if (pos == r.nPosition) selected_row(b, 335, y, 290, 607);
        char name[24];
        route_name(T_NAV_pGetRoute(r.au16SortedIndexes[pos]), name, sizeof name);
        text(b, 341, y, big(), name);
    }
    if (r.nPosition >= 0 && static_cast<U32>(r.nPosition) < r.nCount)
        route_footer(b, r.au16SortedIndexes[r.nPosition], L);
}

void T_NAV_vRouteInfoRender(BITMAP* b) {
    const RTE_INFO_RECORD& r = s_RteInfo;
    const U32 L = r.nLang;
    char name[24];
    route_name(&r.Route, name, sizeof name);
    char heading[96];
    std::snprintf(heading, sizeof heading, "%s: %s", T(s_pNavEditTitle, L), name);
    T_NAV_vDrawTitleBoxString(b, heading);
    list_frame(b, 289, 109, 382, 263);
    const S32 n = static_cast<S32>(RT_POINTS(&r.Route));
    scroll_tab(b, 669, 110, r.nRteTop != -1, r.nRteTop + 8 < n);
    const auto leg = [&](S32 y, double brg, double dtg) {
        UNIT_TYPE units = r.unitsDTG;
        char dist[32] = {};
        // The formatter converts from the internal unit itself.
        T_INFO_vFormatDistance(dtg, &units, dist);
        char d[64];
        std::snprintf(d, sizeof d, "%s%s", dist, H_DATABASE_pcUnitsString(units, L));
        text(b, 595 - width(small(), d), y, small(), d);
        char a[32];
        std::snprintf(a, sizeof a, "%03.0f%s", brg, H_DATABASE_pcUnitsString(r.unitsBRG, L));
        text(b, 665 - width(small(), a), y, small(), a);
    };
    MutexHold data(RES_NAV_DATA);
    for (S32 i = 0; i < 8; ++i) {
        const S32 pos = r.nRteTop + i;
        if (pos >= n) break;
        const S32 y = 340 - 32 * i;
        if (pos == -1) {
            text(b, 296, y, big(), T(&lang::Current_Position, L));
            S32 lat = 0, lon = 0;
            POINT first{};
            const WAYPOINT* w = n > 0 ? T_NAV_pGetWaypoint(r.Route.anWaypoint[0]) : nullptr;
            if (i < 7 && w != nullptr && db_read_valid_s32(FCID("ILAT"), &lat) &&
                db_read_valid_s32(FCID("ILON"), &lon)) {
                first = w->pt;
                double brg = 0, dtg = 0;
                navedit_leg(POINT{lon, lat}, first, r.unitsBRG, &brg, &dtg);
                leg(y - 16, brg, dtg);
            }
            continue;
        }
        char wname[16];
        waypoint_name(r.Route.anWaypoint[pos], wname, sizeof wname);
        text(b, 296, y, big(), wname);
        if (pos + 1 < n && i < 7 && r.bLeg[pos]) leg(y - 16, r.fBRG[pos], r.fDTG[pos]);
    }
    footer(b, 289, 7, 382, 78);
    char timeText[24] = {}, dateText[24] = {};
    T_INFO_vFormatTime(static_cast<time_t>(r.Route.u32DateTime), TRUE, TRUE, timeText, dateText,
                       nullptr);
    char created[64];
    std::snprintf(created, sizeof created, "%s: %s", T(&lang::Created, L), timeText);
    text(b, 310, 22, big(), created);
    const S32 end = 310 + width(big(), created);
    text(b, end + (670 - end - width(big(), dateText)) / 2, 22, big(), dateText);
    char count[48];
    std::snprintf(count, sizeof count, "%d %s", n, T(&lang::Waypoints, L));
    text(b, 310, 52, big(), count);
}

// --- Edit route ------------------------------------------------------------------------

void T_NAV_vEditRouteRender(BITMAP* b) {
    MutexHold data(RES_NAV_DATA);
    const RTE_EDIT_RECORD& r = s_RteEdit;
    const U32 L = r.nLang;
    const RTE_EDIT_STATE s = r.eState;
    box(b, kFace, 160, 0, 640, 480, 0, true);
    box(b, kFrame, 160, 430, 640, 50, 0, false);
    box(b, kFrame, 161, 431, 638, 48, 0, false);
    box(b, kFill, 162, 432, 636, 46, 0, true);
    const char* t = T(s_pNavEditTitle, L);
    text(b, 160 + (640 - width(big(), t)) / 2, 450, big(), t);
    // Name row.
    const char* nameLabel = T(&lang::Wpm_Name, L);
    const S32 lw = width(big(), nameLabel);
    if (s == RTE_EDIT_NAME) {
        box(b, kFrame, 170, 384, lw + 11, 27, 3, false);
        box(b, kFill, 171, 385, lw + 9, 25, 3, true);
    }
    text(b, 175, 389, big(), nameLabel);
    const S32 vx = 175 + lw + 15;
    value_box(b, vx, 389, 795 - vx, s == RTE_EDIT_NAME_VALUE);
    char name[24];
    route_name(&r.Route, name, sizeof name);
    if (s == RTE_EDIT_NAME_VALUE)
        edit_text(b, vx + 5, 389, big(), name, r.nPosition);
    else
        text(b, vx + 5, 389, big(), name);
    // Points panel.
    footer(b, 160, 78, 638, 288);
    const char* wpts = T(&lang::Waypoints, L);
    if (s == RTE_EDIT_WPTS) {
        const S32 w = width(big(), wpts);
        box(b, kFrame, 170, 352, w + 11, 27, 3, false);
        box(b, kFill, 171, 353, w + 9, 25, 3, true);
        arrow_right(b, 180 + w, 357);
    }
    text(b, 175, 357, big(), wpts);
    const char* all = T(&lang::Icon_Category_All, L);
    text(b, 420 - width(small(), all), 328, small(), all);
    footer(b, 174, 88, 248, 238);
    for (S32 i = 0; i < 8; ++i) {
        const S32 pos = r.nTop + i;
        if (pos >= static_cast<S32>(r.nCount)) break;
        const S32 y = 290 - 28 * i;
        if (pos == -1) {
            text(b, 180, y, small(), T(&lang::Sort_By, L));
            choice_box(b, 298, y, 120, s == RTE_EDIT_WPTS_ALL && r.nPosition == -1, kSortChoices, 3,
                       static_cast<U32>(r.eSortBy), L);
            continue;
        }
        if (s == RTE_EDIT_WPTS_ALL && pos == r.nPosition) selected_row(b, 177, y, 242, 427);
        char wname[16];
        waypoint_name(r.au16SortedIndexes[pos], wname, sizeof wname);
        text(b, 180, y, small(), wname);
    }
    const char* in = T(&lang::In_Route, L);
    text(b, 710 - width(small(), in), 328, small(), in);
    footer(b, 464, 88, 248, 238);
    const S32 n = static_cast<S32>(RT_POINTS(&r.Route));
    const bool inRoute = s >= RTE_EDIT_WPTS_RTE && s <= RTE_EDIT_MENU_DEL;
    for (S32 i = 0; i < 8; ++i) {
        const S32 pos = r.nRteTop + i;
        if (pos >= n) break;
        const S32 y = 290 - 28 * i;
        if (inRoute && pos == r.nRtePosition) selected_row(b, 467, y, 242, 688);
        char wname[16];
        waypoint_name(r.Route.anWaypoint[pos], wname, sizeof wname);
        text(b, 470, y, small(), wname);
    }
    if (s >= RTE_EDIT_MENU_UP && s <= RTE_EDIT_MENU_DEL) {
        struct Item {
            LANG_TEXT* text;
            RTE_EDIT_STATE state;
        };
        Item items[3];
        int k = 0;
        if (r.nRtePosition > 0) items[k++] = {&lang::Edit_Up, RTE_EDIT_MENU_UP};
        if (r.nRtePosition < n - 1) items[k++] = {&lang::Edit_Down, RTE_EDIT_MENU_DOWN};
        items[k++] = {&lang::Waypoint_Delete, RTE_EDIT_MENU_DEL};
        const S32 mw = width(small(), T(&lang::Waypoint_Delete, L)) + 21;
        const S32 mh = k * 22 + 3;
        const S32 mx = 706 + mw <= b->pixels_wide ? 706 : b->pixels_wide - mw;
        const S32 centre = (r.nRteTop + 7 - r.nRtePosition) * 28 + 102;
        const S32 my = std::clamp<S32>(centre - mh / 2, 90, 324 - mh);
        box(b, kFill, mx, my, mw, mh, 3, false);
        box(b, kFace, mx + 1, my + 1, mw - 2, mh - 2, 3, true);
        for (int j = 0; j < k; ++j) {
            const S32 iy = my + mh - 2 - 22 * (j + 1);
            if (items[j].state == s) {
                box(b, kFill, mx + 2, iy, mw - 4, 21, 2, true);
                arrow_right(b, mx + mw - 14, iy + 4);
            }
            text(b, mx + 5, iy + 6, small(), T(items[j].text, L));
            if (j + 1 < k) line(b, kFrame, mx + 2, iy - 1, mx + mw - 3, iy - 1);
        }
        box(b, kFrame, mx + 1, my + 1, mw - 2, mh - 2, 3, false);
    }
    if (navedit::link_found()) {
        const char* shared = T(&lang::Wpm_Shared, L);
        const S32 sw = width(big(), shared);
        if (s == RTE_EDIT_SHARE) {
            box(b, kFill, 170, 45, sw + 11, 27, 3, true);
            box(b, kFrame, 170, 45, sw + 11, 27, 3, false);
        } else {
            box(b, kMark, 170, 45, sw + 11, 27, 3, false);
        }
        text(b, 175, 50, big(), shared);
        const char* yes = T(&lang::Yes, L);
        const char* no = T(&lang::No, L);
        const S32 bw = std::max(width(big(), yes), width(big(), no)) + 10;
        const S32 bx = 170 + sw + 11 + 15;
        value_box(b, bx, 50, s == RTE_EDIT_SHARE_VALUE ? bw + 1 : bw, s == RTE_EDIT_SHARE_VALUE);
        const char* v = RT_IS_LOCKED(&r.Route) ? no : yes;
        text(b, bx + (bw - width(big(), v)) / 2, 50, big(), v);
    }
    save_row(b, T(&lang::Save, L), 170, 12, s == RTE_EDIT_SAVE);
}

// --- Share lists -----------------------------------------------------------------------

namespace {

struct ShareFrame {
    S32 x0, x1, w;
};

ShareFrame share_frame(BITMAP* b, S32 w) {
    w = std::min<S32>(w, 790);
    const S32 x0 = (640 - w) / 2 + 160;
    box(b, kFill, x0 - 1, 105, w + 2, 298, 4, false);
    box(b, kFrame, x0, 106, w, 296, 4, false);
    box(b, kFrame, x0 + 1, 107, w - 2, 294, 2, false);
    box(b, kFace, x0 + 2, 108, w - 4, 292, 2, true);
    return ShareFrame{x0, x0 + w, w};
}

void button_row(BITMAP* b, const ShareFrame& f, S32 y, const char* s, bool selected) {
    if (selected) box(b, kFill, f.x0 + 7, y + 1, f.w - 14, 25, 3, true);
    box(b, kMark, f.x0 + 6, y, f.w - 12, 27, 3, false);
    text(b, f.x0 + 12, y + 5, big(), s);
    arrow_right(b, f.x1 - 25, y + 5);
}

void share_item(BITMAP* b, const ShareFrame& f, S32 y, const char* name, bool selected, bool locked,
                bool unavailable) {
    text(b, f.x0 + 12, y, big(), name, unavailable ? kMark : kFrame);
    const ICON* icon = unavailable ? &check_peerweave_unavail_icon
                       : locked    ? (selected ? &lock_sel_peerweave_icon : &lock_peerweave_icon)
                                   : (selected ? &check_sel_peerweave_icon : &check_peerweave_icon);
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(icon));
    const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(icon));
    const POINT at{f.x1 - 45 - iw / 2, y + 8 - ih / 2};
    G_ICON_vPut(b, icon, &at);
    if (selected) {
        arrow_right(b, f.x1 - 24, y);
        arrow_left(b, at.x - 8, y);
    }
}

} // namespace

void T_NAV_vShareWaypointsRender(BITMAP* b) {
    MutexHold data(RES_NAV_DATA);
    const WPT_SHARE_RECORD& r = s_WptShare;
    const U32 L = r.nLang;
    T_NAV_vDrawTitleBoxString(b, T(&lang::Select_Waypoints_to_Share, L));
    const char* sortBy = T(&lang::Sort_By, L);
    const ShareFrame f = share_frame(b, width(big(), sortBy) + 188);
    const S32 m = std::max<S32>(r.nTop, 0);
    scroll_tab(b, f.x1 - 1, 106, m > 0, m + 5 < static_cast<S32>(r.nCount));
    button_row(b, f, 369, T(&lang::Share_All, L), r.nPosition == -3);
    button_row(b, f, 336, T(&lang::Lock_All, L), r.nPosition == -2);
    text(b, f.x0 + 12, 308, big(), sortBy);
    if (r.nPosition == -1) {
        const S32 bw = widest_choice(kSortChoices, 3, L);
        choice_box(b, f.x1 - 28 - bw, 306, bw, true, kSortChoices, 3, static_cast<U32>(r.eSortBy),
                   L);
    } else {
        choice_box(b, f.x1 - 148, 306, 120, false, kSortChoices, 3, static_cast<U32>(r.eSortBy), L);
    }
    text(b, f.x0 + 12, 280, big(), T(&lang::Waypoints, L));
    const char* shared = T(&lang::Wpm_Shared, L);
    text(b, f.x1 - 12 - width(big(), shared), 280, big(), shared);
    for (S32 i = 0; i < 5; ++i) {
        const S32 pos = m + i;
        if (pos >= static_cast<S32>(r.nCount)) break;
        const S32 y = 250 - 33 * i;
        const TMP_SHARE_STATUS& e = r.shareStatus[pos];
        char name[16];
        waypoint_name(e.sortedIndex, name, sizeof name);
        share_item(b, f, y, name, pos == r.nPosition, e.eShareState == WYPT_LOCKED,
                   e.eShareState == WYPT_NOT_LOCKABLE);
    }
    if (r.nPosition >= 0 && static_cast<U32>(r.nPosition) < r.nCount)
        waypoint_footer(b, r.shareStatus[r.nPosition].sortedIndex, r.ePosFormat, L);
}

void T_NAV_vShareRoutesRender(BITMAP* b) {
    MutexHold data(RES_NAV_DATA);
    const RTE_SHARE_RECORD& r = s_RteShare;
    const U32 L = r.nLang;
    T_NAV_vDrawTitleBoxString(b, T(&lang::Select_Routes_to_Share, L));
    const char* shared = T(&lang::Wpm_Shared, L);
    const ShareFrame f = share_frame(b, width(big(), shared) + 302);
    const S32 m = std::max<S32>(r.nTop, 0);
    scroll_tab(b, f.x1 - 1, 106, m > 0, m + 6 < static_cast<S32>(r.nCount));
    button_row(b, f, 369, T(&lang::Share_All, L), r.nPosition == -2);
    button_row(b, f, 336, T(&lang::Lock_All, L), r.nPosition == -1);
    text(b, f.x0 + 12, 313, big(), T(&lang::Routes, L));
    text(b, f.x1 - 12 - width(big(), shared), 313, big(), shared);
    for (S32 i = 0; i < 6; ++i) {
        const S32 pos = m + i;
        if (pos >= static_cast<S32>(r.nCount)) break;
        const S32 y = 283 - 33 * i;
        char name[24];
        route_name(T_NAV_pGetRoute(r.au16SortedIndexes[pos]), name, sizeof name);
        share_item(b, f, y, name, pos == r.nPosition, r.bNotShared[pos], false);
    }
    if (r.nPosition >= 0 && static_cast<U32>(r.nPosition) < r.nCount)
        route_footer(b, r.au16SortedIndexes[r.nPosition], L);
}

// --- AIS target list -------------------------------------------------------------------

void T_NAV_vAisRenderTargetList(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    if (b == nullptr) return;
    MutexHold edit(RES_NAV_EDIT);
    if (s_eNavEditState != NAV_AIS_LIST) return;
    AIS_LIST_RECORD& r = s_AisList;
    const U32 L = r.nLang;
    const S32 H = b->pixels_high;
    // Follow the highlighted target: its row stays where it was on screen.
    if (r.nMMSI != 0) {
        const int k = T_NMEA_s32GetAisIndex(r.nMMSI);
        if (k >= 0 && k != r.nSelIndex) {
            r.nStartIndex = std::max<S32>(k - (r.nSelIndex - r.nStartIndex), 0);
            r.nSelIndex = k;
        }
    }
    // The list's box leaves the 37 rows at the foot of the screen, where its
    // last row of cells ends and its more tab stands; the view's readouts
    // there (the Speed box) would show through under the list.
    box(b, kFace, 0, 0, 800, 37, 0, true);
    box(b, kFace, 0, 37, 799, H - 38, 6, true);
    box(b, kMark, 0, 37, 800, H - 38, 3, false);
    const S32 hy = H - 24;
    text(b, 8, hy, small(), T(&lang::Wpm_Name, L));
    text(b, 115, hy, small(), T(&lang::MMSI, L));
    text(b, 242, hy, small(), T(&lang::IMO, L));
    const char* last = T(&lang::Last_Message, L);
    const S32 lw = width(small(), last);
    text(b, lw > 127 ? 496 - lw : 369, hy, small(), last);
    text(b, 506, hy, small(), T(&lang::Speed, L));
    text(b, 588, hy, small(), T(&lang::TCPA, L));
    text(b, 660, hy, small(), T(&lang::Registration, L));
    static constexpr S32 kWidths[] = {112, 127, 127, 127, 92, 72, 142};
    for (S32 row = 0; row < 8; ++row) {
        const S32 bottom = H - 87 - 51 * row;
        const bool selected = r.nStartIndex + row == r.nSelIndex;
        S32 x = 1;
        for (S32 w : kWidths) {
            if (selected) box(b, kFill, x + 1, bottom + 1, w - 2, 49, 3, true);
            box(b, kMark, x, bottom, w, 51, 3, false);
            x += w;
        }
        if (selected) arrow_right(b, x - 16 - 9, bottom + 18);
    }
    MutexHold pool(RES_AIS_DATA);
    const S32 count = static_cast<S32>(T_NMEA_u32GetAisNumOfTargets());
    if (count > 1) {
        const POINT more{739, H - 462};
        T_NAV_vDrawMoreDownTab(b, &more, r.nSelIndex > 0, r.nSelIndex < count - 1);
    }
    for (S32 row = 0; row < 8; ++row) {
        ais_DeviceInfo* t = nullptr;
        if (!T_NMEA_bScanAisPoints(r.nStartIndex + row, &t) || t == nullptr) break;
        const aisTargetINFO& a = t->aisInfo;
        const S32 y = H - 61 - 51 * row;
        if (a.validityFlag[NAME_FLAG_INDEX]) {
            char name[AIS_NAME_SIZE + 1] = {};
            std::memcpy(name, a.Name, AIS_NAME_SIZE);
            if (std::strlen(name) < 10) {
                text(b, 8, y, small(), name);
            } else {
                char top[10] = {}, bottom[9] = {};
                std::snprintf(top, sizeof top, "%.8s-", name);
                std::snprintf(bottom, sizeof bottom, "%.8s", name + 8);
                text(b, 8, y + 14, small(), top);
                text(b, 8, y - 14, small(), bottom);
            }
        }
        char s[48];
        std::snprintf(s, sizeof s, "%lu", static_cast<unsigned long>(a.MMSI));
        text(b, 120, y, small(), s);
        if (a.validityFlag[IMO_FLAG_INDEX]) {
            std::snprintf(s, sizeof s, "%lu", static_cast<unsigned long>(a.IMO));
            text(b, 247, y, small(), s);
        }
        char timeText[24] = {};
        T_INFO_vFormatTime(static_cast<time_t>(T_NMEA_u32AisHeardDateTime(t)), TRUE, TRUE, timeText,
                           nullptr, nullptr);
        text(b, 374, y, small(), timeText);
        if (a.validityFlag[SOG_FLAG_INDEX]) {
            std::snprintf(s, sizeof s, "%.2f", a.Sog);
            text(b, 501, y, small(), s);
        }
        // The time to the closest point as hours and minutes of its own.
        const long minutes = a.TCPA > 0 ? static_cast<long>(a.TCPA) : 0;
        std::snprintf(s, sizeof s, "%ld:%02ld", minutes / 60, minutes % 60);
        text(b, 593, y, small(), s);
        if (const char* flag = GetRegInfoFromMMSI(a.MMSI)) text(b, 665, y, small(), flag);
    }
}

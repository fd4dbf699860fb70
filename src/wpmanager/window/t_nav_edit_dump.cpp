// What the open edit dialog shows, as text: the control FIFO's "edit PATH"
// writes it, so a person or a test driving the unit by keys can read the
// dialog without a picture.
#include "wpmanager/window/t_nav_edit_priv.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "chart/pool/u_chart_generic.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/g_charset.h"
#include "host/devices/host_dev.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "lang/readouts.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav_alarm.h"
#include "nmea/ais/t_nmea_ais.h"
#include "ui/framework/t_info.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

std::string utf8(U32 nLang, const char* s) {
    return g_language_utf8(static_cast<int>(nLang), s);
}

std::string T(LANG_TEXT* t, U32 nLang) {
    return utf8(nLang, navedit::text(t, nLang));
}

const char* dialog_name(NAV_EDIT_STATE s) {
    static const char* const kNames[] = {"none",          "select-track",    "current-track",
                                         "edit-track",    "track-defaults",  "select-waypoint",
                                         "edit-waypoint", "select-route",    "edit-route",
                                         "route-info",    "share-waypoints", "share-routes",
                                         "ais-limits",    "ais-list",        "select-point"};
    return s >= 0 && s <= NAV_EDIT_SELECT_TWR_POINT ? kNames[s] : "none";
}

const char* wpt_field(WPT_EDIT_STATE s) {
    static const char* const kNames[] = {"none",       "name",  "name-value",  "lat",
                                         "lat-value",  "lon",   "lon-value",   "icon",
                                         "icon-value", "share", "share-value", "save"};
    return s >= 0 && s < WPT_EDIT_STATE_COUNT ? kNames[s] : "none";
}

const char* trk_field(TRK_EDIT_STATE s) {
    static const char* const kNames[] = {
        "none",  "name",        "name-value", "visibility",  "visibility-value",
        "style", "style-value", "color",      "color-value", "save"};
    return s >= 0 && s <= TRK_EDIT_SAVE ? kNames[s] : "none";
}

const char* rte_field(RTE_EDIT_STATE s) {
    static const char* const kNames[] = {"none",     "name",     "name-value", "wpts",
                                         "wpts-all", "wpts-rte", "menu-up",    "menu-down",
                                         "menu-del", "save",     "share",      "share-value"};
    return s >= 0 && s <= RTE_EDIT_SHARE_VALUE ? kNames[s] : "none";
}

const char* ais_field(AIS_EDIT_STATE s) {
    static const char* const kNames[] = {"none", "cpa", "cpa-value", "tcpa", "tcpa-value", "save"};
    return s >= 0 && s <= AIS_EDIT_SAVE ? kNames[s] : "none";
}

LANG_TEXT* const kSortTexts[] = {&lang::Wpm_Name,  &lang::Time,   &lang::Distance, &lang::Waypoints,
                                 &lang::Stayvors_, &lang::Routes, &lang::Lorpaths};
LANG_TEXT* const kLakeTexts[] = {&lang::Choices_A_F, &lang::Choices_G_L, &lang::Choices_M_R,
                                 &lang::Choices_S_Z, &lang::Choices_Hi_Def};

std::string waypoint_name(U16 id, U32 L) {
    char n[sizeof(WAYPOINT::sName) + 1] = {};
    if (const WAYPOINT* w = T_NAV_pGetWaypoint(id)) std::memcpy(n, w->sName, sizeof w->sName);
    return utf8(L, n);
}

std::string route_name(const ROUTE* r, U32 L) {
    char n[sizeof(ROUTE::sName) + 1] = {};
    if (r) std::memcpy(n, r->sName, sizeof r->sName);
    return utf8(L, n);
}

void row(std::string& out, bool selected, const std::string& text) {
    out += "row ";
    if (selected) out += "> ";
    out += text + "\n";
}

void sort_row(std::string& out, bool selected, LANG_TEXT* choice, U32 L) {
    row(out, selected, T(&lang::Sort_By, L) + ": " + T(choice, L));
}

void value(std::string& out, const char* label, const std::string& text) {
    out += std::string("value ") + label + " " + text + "\n";
}

void field(std::string& out, const char* name, S32 position) {
    out += std::string("field ") + name + "\n";
    out += "position " + std::to_string(position) + "\n";
}

void track_values(std::string& out) {
    const TRK_EDIT_RECORD& r = s_TrkEdit;
    field(out, trk_field(r.eState), r.nPosition);
    if (s_eNavEditState == NAV_EDIT_TRACK) value(out, "Name", utf8(r.nLang, r.sName));
    value(out, "Visibility", r.bVisible ? "Visible" : "Hidden");
    value(out, "Style", std::to_string(r.u32Style));
    const bool random = s_eNavEditState == NAV_EDIT_TRACK_DEFAULT && r.bUseRandomColor;
    value(out, "Color", random ? "random" : std::to_string(r.u32ActualColor));
}

void waypoint_values(std::string& out) {
    const WPT_EDIT_RECORD& r = s_WptEdit;
    field(out, wpt_field(r.eState), r.nPosition);
    char n[sizeof(WAYPOINT::sName) + 1] = {};
    std::memcpy(n, r.Waypoint.sName, sizeof r.Waypoint.sName);
    value(out, "Name", utf8(r.nLang, n));
    value(out, "Latitude", utf8(r.nLang, r.sLat));
    value(out, "Longitude", utf8(r.nLang, r.sLon));
    value(out, "Icon", std::to_string(r.Waypoint.u8Icon));
    if (navedit::link_found())
        value(out, "Shared",
              WP_IS_LOCKED(&r.Waypoint) &&
                      !T_NAV_TWR_bIsWaypointInSharedRoute(static_cast<U16>(r.nIndex))
                  ? "No"
                  : "Yes");
}

void waypoint_list(std::string& out) {
    const WPT_SEL_RECORD& r = s_WptSel;
    for (S32 i = 0; i < 9; ++i) {
        const S32 pos = r.nTop + i;
        if (pos >= static_cast<S32>(r.nCount)) break;
        if (pos == -1) {
            sort_row(out, r.nPosition == -1,
                     s_bLakeListMode ? kLakeTexts[std::min<S32>(r.eSortByLakeList, 4)]
                                     : kSortTexts[std::min<S32>(r.eSortBy, 6)],
                     r.nLang);
            continue;
        }
        const U16 idx = r.au16SortedIndexes[pos];
        std::string name;
        if (s_bLakeListMode) {
            const char* n = U_CHART_GENERIC_pcLakeListGetName(idx);
            name = utf8(r.nLang, n ? n : "");
        } else {
            name = waypoint_name(idx, r.nLang);
        }
        row(out, pos == r.nPosition, name);
    }
}

void point_list(std::string& out) {
    const TWR_POINT_SEL_RECORD& r = s_TwrPointSel;
    for (S32 i = 0; i < 9; ++i) {
        const S32 pos = r.nTop + i;
        if (pos >= static_cast<S32>(r.nCount)) break;
        if (pos == -1) {
            sort_row(out, r.nPosition == -1, kSortTexts[std::min<S32>(r.eSortBy, 6)], r.nLang);
            continue;
        }
        char n[32] = {};
        T_NAV_vGetTwrPointName(&r.atSortedList[pos], n, 25, r.bInclLpthStartEnd);
        row(out, pos == r.nPosition, utf8(r.nLang, n));
    }
}

void track_list(std::string& out) {
    const TRK_SEL_RECORD& r = s_TrkSel;
    for (S32 i = 0; i < 9; ++i) {
        const S32 pos = r.nTop + i;
        if (pos >= static_cast<S32>(r.nCount)) break;
        char n[24] = {};
        U16 c = 0;
        U32 t = 0;
        T_NAV_vCopyTrackInfo(r.au16SortedIndexes[pos], n, sizeof n, &c, &t);
        row(out, pos == r.nPosition, utf8(r.nLang, n));
    }
}

void route_list(std::string& out) {
    const RTE_SEL_RECORD& r = s_RteSel;
    for (S32 i = 0; i < 8; ++i) {
        const S32 pos = r.nTop + i;
        if (pos >= static_cast<S32>(r.nCount)) break;
        if (pos == -1) {
            row(out, r.nPosition == -1,
                T(&lang::Direction, r.nLang) + ": " +
                    T(r.bReverse ? &lang::Reverse : &lang::Forward, r.nLang));
            continue;
        }
        row(out, pos == r.nPosition,
            route_name(T_NAV_pGetRoute(r.au16SortedIndexes[pos]), r.nLang));
    }
}

void route_info(std::string& out) {
    const RTE_INFO_RECORD& r = s_RteInfo;
    const S32 n = static_cast<S32>(RT_POINTS(&r.Route));
    value(out, "Name", route_name(&r.Route, r.nLang));
    for (S32 i = 0; i < 8; ++i) {
        const S32 pos = r.nRteTop + i;
        if (pos >= n) break;
        row(out, false,
            pos == -1 ? T(&lang::Current_Position, r.nLang)
                      : waypoint_name(r.Route.anWaypoint[pos], r.nLang));
    }
}

void edit_route(std::string& out) {
    const RTE_EDIT_RECORD& r = s_RteEdit;
    field(out, rte_field(r.eState), r.eState == RTE_EDIT_WPTS_ALL ? r.nPosition : r.nRtePosition);
    value(out, "Name", route_name(&r.Route, r.nLang));
    if (navedit::link_found()) value(out, "Shared", RT_IS_LOCKED(&r.Route) ? "No" : "Yes");
    const S32 n = static_cast<S32>(RT_POINTS(&r.Route));
    const bool inRoute = r.eState >= RTE_EDIT_WPTS_RTE && r.eState <= RTE_EDIT_MENU_DEL;
    for (S32 i = 0; i < n; ++i)
        row(out, inRoute && i == r.nRtePosition, waypoint_name(r.Route.anWaypoint[i], r.nLang));
}

void share_waypoints(std::string& out) {
    const WPT_SHARE_RECORD& r = s_WptShare;
    row(out, r.nPosition == -3, T(&lang::Share_All, r.nLang));
    row(out, r.nPosition == -2, T(&lang::Lock_All, r.nLang));
    sort_row(out, r.nPosition == -1, kSortTexts[std::min<S32>(r.eSortBy, 6)], r.nLang);
    const S32 m = std::max<S32>(r.nTop, 0);
    for (S32 i = 0; i < 5 && m + i < static_cast<S32>(r.nCount); ++i) {
        const TMP_SHARE_STATUS& e = r.shareStatus[m + i];
        const char* state = e.eShareState == WYPT_LOCKED   ? "locked"
                            : e.eShareState == WYPT_SHARED ? "shared"
                                                           : "unlockable";
        row(out, m + i == r.nPosition, waypoint_name(e.sortedIndex, r.nLang) + " " + state);
    }
}

void share_routes(std::string& out) {
    const RTE_SHARE_RECORD& r = s_RteShare;
    row(out, r.nPosition == -2, T(&lang::Share_All, r.nLang));
    row(out, r.nPosition == -1, T(&lang::Lock_All, r.nLang));
    const S32 m = std::max<S32>(r.nTop, 0);
    for (S32 i = 0; i < 6 && m + i < static_cast<S32>(r.nCount); ++i)
        row(out, m + i == r.nPosition,
            route_name(T_NAV_pGetRoute(r.au16SortedIndexes[m + i]), r.nLang) + " " +
                (r.bNotShared[m + i] ? "locked" : "shared"));
}

void ais_list(std::string& out) {
    const AIS_LIST_RECORD& r = s_AisList;
    MutexHold pool(RES_AIS_DATA);
    for (S32 i = 0; i < 8; ++i) {
        ais_DeviceInfo* t = nullptr;
        if (!T_NMEA_bScanAisPoints(r.nStartIndex + i, &t) || t == nullptr) break;
        char n[AIS_NAME_SIZE + 1] = {};
        if (t->aisInfo.validityFlag[NAME_FLAG_INDEX])
            std::memcpy(n, t->aisInfo.Name, AIS_NAME_SIZE);
        row(out, r.nStartIndex + i == r.nSelIndex,
            std::to_string(t->aisInfo.MMSI) + " " + utf8(r.nLang, n));
    }
    // The "Last Message" column as drawn, after the rows.
    for (S32 i = 0; i < 8; ++i) {
        ais_DeviceInfo* t = nullptr;
        if (!T_NMEA_bScanAisPoints(r.nStartIndex + i, &t) || t == nullptr) break;
        char heard[24] = {};
        T_INFO_vFormatTime(static_cast<time_t>(T_NMEA_u32AisHeardDateTime(t)), TRUE, TRUE, heard,
                           nullptr, nullptr);
        out += "last-message " + std::to_string(t->aisInfo.MMSI) + " " + heard + "\n";
    }
}

std::string edit_text() {
    MutexHold edit(RES_NAV_EDIT);
    std::string out = std::string("dialog ") + dialog_name(s_eNavEditState) + "\n";
    MutexHold data(RES_NAV_DATA);
    switch (s_eNavEditState) {
    case NAV_EDIT_WAYPOINT:
        waypoint_values(out);
        break;
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
    case NAV_EDIT_TRACK:
    case NAV_EDIT_TRACK_DEFAULT:
        track_values(out);
        break;
    case NAV_EDIT_AIS_CPA_LIMIT:
        field(out, ais_field(s_AisEdit.eState), s_AisEdit.nPosition);
        value(out, "CPA", s_AisEdit.sCPA);
        value(out, "TCPA", s_AisEdit.sTCPA);
        break;
    case NAV_EDIT_SELECT_WAYPOINT:
        waypoint_list(out);
        break;
    case NAV_EDIT_SELECT_TWR_POINT:
        point_list(out);
        break;
    case NAV_EDIT_SELECT_TRACK:
        track_list(out);
        break;
    case NAV_EDIT_SELECT_ROUTE:
        route_list(out);
        break;
    case NAV_EDIT_ROUTE_INFO:
        route_info(out);
        break;
    case NAV_EDIT_ROUTE:
        edit_route(out);
        break;
    case NAV_EDIT_SHARE_WAYPOINTS:
        share_waypoints(out);
        break;
    case NAV_EDIT_SHARE_ROUTES:
        share_routes(out);
        break;
    case NAV_AIS_LIST:
        ais_list(out);
        break;
    case NAV_EDIT_NONE:
        // The chart's Edit Waypoint opens the manager's own form, which
        // stands in this dialog's place on the screen.
        if (const std::string form = wpm::outside_form_text(); !form.empty())
            out = "dialog edit-waypoint\n" + form;
        break;
    }
    // A dialog's question ("Save Changes?" of the CPA limits) is the
    // navigation's confirmation box, over the dialog until it is answered.
    if (out.rfind("dialog none\n", 0) != 0)
        if (LANG_TEXT* c = T_NAV_CONF_pFirstStatement()) {
            std::string question = T(c, nCurrentLanguage);
            std::replace(question.begin(), question.end(), '\n', ' ');
            out += "confirm " + question + "\n";
        }
    return out;
}

} // namespace

void T_NAV_EDIT_vDumpStart(void) {
    host_control_add_dump("edit", edit_text);
}

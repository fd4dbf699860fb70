// Searching the group tree by name, date, distance from the boat, icon or
// icon category. The matches fill the manager's list in tree order (a
// group before its content, a route before its points), each with the
// group or route it was found in; from a result the user jumps to it or
// deletes that link.
//
// The walk enters every group once, so a tree with a loop ends; an item
// linked at several places is listed once per place.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "lang/dialogs.h"
#include "lang/n2k.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_info.h"
#include "nav/note/t_nav_note.h"

#include <bitset>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

enum SEARCHBY_MENU_MODE : S32 {
    SEARCHBY_NAME = 0,
    SEARCHBY_DATE = 1,
    SEARCHBY_DISTANCE = 2,
    SEARCHBY_ICON = 3,
    SEARCHBY_ICON_CATEGORY = 4,
};

struct Criterion {
    double distance = 0;
    double distanceMin = 0;
    double distanceMax = 0;
    U8 icon = 0;
    char date[16] = {};
    char name[21] = {};
    U8 category = 0;
};

constexpr int kNameLength = 11;
constexpr int kDistanceDigits = 8;
constexpr int kDateLength = 8;

Criterion s_search;
SEARCHBY_MENU_MODE s_mode = SEARCHBY_NAME;
std::bitset<NAV_MAX_WAYPOINTS> s_entered;

char s_name[kNameLength + 1];
char s_min[kDistanceDigits + 1];
char s_max[kDistanceDigits + 1];
char s_date[kDateLength + 1];
char s_icon[1];
char s_category[1];
POPUP_EDIT_WINDOW s_window;
EDIT_FIELD s_rows[4];

EDIT_FIELD text_row(LANG_TEXT* label, char* value, U16 len, const char* mask, S16 left = 0) {
    return EDIT_FIELD{label, -1,    EDIT_TYPE_CHAR, len,     value, mask,
                      left,  FALSE, nullptr,        nullptr, 0,     FALSE};
}

EDIT_FIELD enter_row(void) {
    return EDIT_FIELD{&lang::Enter, -1,      EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0,
                      FALSE,        nullptr, nullptr,        0, FALSE};
}

void date_text(U32 dateTime, char* out, size_t size) {
    char t[16] = "", d[16] = "";
    T_INFO_vFormatTime(static_cast<time_t>(dateTime), TRUE, TRUE, t, d, nullptr);
    snprintf(out, size, "%s", d);
}

bool equal_ignoring_case(char a, char b) {
    return (a | 0x20) == (b | 0x20);
}

// Whole numbers typed into a distance row: the digits up to the first blank.
double typed_number(const char* s) {
    double v = 0;
    for (const char* p = s; *p && *p != ' '; ++p)
        if (*p >= '0' && *p <= '9') v = v * 10 + (*p - '0');
    return v;
}

int month_days(int month, int year) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

BOOLEAN T_NAV_GROUP_bUpdateSearchDate(POPUP_EDIT_WINDOW*) {
    switch (s_mode) {
    case SEARCHBY_NAME: {
        size_t n = strnlen(s_name, sizeof s_name);
        while (n > 0 && s_name[n - 1] == ' ')
            s_name[--n] = '\0';
        snprintf(s_search.name, sizeof s_search.name, "%s", s_name);
        break;
    }
    case SEARCHBY_DATE: {
        int m = 0, d = 0, y = 0;
        if (db_stored_u32(FCID("SIDF"), 0) == 0 &&
            (sscanf(s_date, "%d/%d/%d", &m, &d, &y) != 3 || m < 1 || m > 12 || d < 1 ||
             d > month_days(m, 2000 + y)))
            wpm::click(false);
        snprintf(s_search.date, sizeof s_search.date, "%s", s_date);
        break;
    }
    case SEARCHBY_DISTANCE:
        s_search.distanceMin = typed_number(s_min);
        s_search.distanceMax = typed_number(s_max);
        break;
    case SEARCHBY_ICON: {
        const auto* list = static_cast<const U16*>(s_rows[0].pDisplayList);
        const U8 i = static_cast<U8>(s_icon[0]);
        if (list && i < s_rows[0].nDisplayList) s_search.icon = static_cast<U8>(list[i]);
        break;
    }
    case SEARCHBY_ICON_CATEGORY:
        s_search.category = static_cast<U8>(s_category[0]);
        break;
    }
    return TRUE;
}

// Whether an item matches the criterion of the running search.
bool T_NAV_GROUP_vComparionData(U16 id) {
    char name[21];
    switch (s_mode) {
    case SEARCHBY_NAME:
        wpm::name_of(id, name, sizeof name);
        return stristr(name, s_search.name) != nullptr;
    case SEARCHBY_DATE: {
        char d[16];
        date_text(wpm::item_date(id), d, sizeof d);
        return strcmp(d, s_search.date) == 0;
    }
    case SEARCHBY_DISTANCE: {
        const double v = wpm::item_distance(id);
        if (s_search.distanceMax > s_search.distanceMin)
            return v >= s_search.distanceMin && v <= s_search.distanceMax;
        return v >= s_search.distanceMin;
    }
    case SEARCHBY_ICON:
        return wpm::item_icon_key(id) == s_search.icon;
    case SEARCHBY_ICON_CATEGORY: {
        if (s_search.category == 0) return true;
        const std::span<const U16> list = wpm::icon_category(s_search.category);
        const U8 key = wpm::item_icon_key(id);
        for (U16 icon : list)
            if (icon == key) return true;
        return false;
    }
    }
    return false;
}

// FALSE once the list is full: the walk ends there.
bool append(U16 id, U16 parent, U16 grandparent) {
    if (g_wpm.listCount >= WPM_LIST_MAX) return false;
    g_wpm.list[g_wpm.listCount] = id;
    g_wpm.listParent[g_wpm.listCount] = parent;
    g_wpm.listGrandparent[g_wpm.listCount] = grandparent;
    ++g_wpm.listCount;
    return true;
}

bool consider(U16 id, U16 parent, U16 grandparent) {
    return !T_NAV_GROUP_vComparionData(id) || append(id, parent, grandparent);
}

// Collects the matches below group g (whose parent is given); false once the
// list is full.
bool T_NAV_GROUP_vRecursionGetData(U16 g, U16 parent) {
    const S32 slot = NAV_GROUP_SLOT(g);
    if (slot < 0 || s_entered.test(static_cast<size_t>(slot))) return true;
    s_entered.set(static_cast<size_t>(slot));
    const GROUP_HEADER_V1* h = wpm::group_header(g);
    if (!h) return true;
    std::bitset<NAV_MAX_WAYPOINTS> bodies;
    for (U16 b = h->u16FirstBodyIndex; b != NAV_NO_ID;) {
        const S32 bs = NAV_GROUP_SLOT(b);
        const GROUP_SLOT* s = T_NAV_pGetGroupSlot(b);
        if (bs < 0 || bodies.test(static_cast<size_t>(bs)) || !s ||
            (s->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY)
            break;
        bodies.set(static_cast<size_t>(bs));
        const GROUP_BODY_V1 body = s->body;
        for (U16 id : body.u16Item) {
            switch (wpm::kind_of(id)) {
            case WpmKind::group:
                if (s_mode != SEARCHBY_DISTANCE && !consider(id, g, parent)) return false;
                if (!T_NAV_GROUP_vRecursionGetData(id, g)) return false;
                break;
            case WpmKind::waypoint:
            case WpmKind::peer:
                if (!consider(id, g, parent)) return false;
                break;
            case WpmKind::route: {
                if ((s_mode == SEARCHBY_NAME || s_mode == SEARCHBY_DATE ||
                     s_mode == SEARCHBY_ICON_CATEGORY) &&
                    !consider(id, g, parent))
                    return false;
                const ROUTE* r = wpm::route_of(id);
                const U32 n = r ? std::min<U32>(RT_COUNT(r), NAV_MAX_ROUTE_POINTS) : 0;
                for (U32 i = 0; i < n; ++i)
                    if (NAV_IS_WAYPOINT_ID(r->anWaypoint[i]) && !consider(r->anWaypoint[i], id, g))
                        return false;
                break;
            }
            case WpmKind::track:
            case WpmKind::lorpath:
                if (s_mode != SEARCHBY_ICON && !consider(id, g, parent)) return false;
                break;
            case WpmKind::none:
                break;
            }
        }
        b = body.u16NextIndex;
    }
    return true;
}

void show_from_top(void) {
    g_wpm.firstShown = 0;
    g_wpm.highlight = 0;
    wpm::fill_window();
    if (g_wpm.listCount == 0) g_wpm.highlight = NAV_NO_ID;
}

void T_NAV_GROUP_vGetRootPath(void) {
    T_NAV_GROUP_vGenerateGroupPath(T_NAV_GROUP_DATA_nGetRootGroup());
}

void T_NAV_GROUP_vSearchData(void*, U16) {
    MutexHold lock(RES_NAV_DATA);
    g_wpm.listCount = 0;
    std::fill(std::begin(g_wpm.show), std::end(g_wpm.show), NAV_NO_ID);
    s_entered.reset();
    T_NAV_GROUP_vRecursionGetData(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_NO_ID);
    snprintf(g_wpm.low, sizeof g_wpm.low, "%s", wpm::text(&lang::Done));
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s", wpm::text(&lang::Search_Results));
    g_wpm.mode = MODE_SEARCH;
    g_wpm.input = STATE_ITEM_LIST;
    show_from_top();
    T_NAV_GROUP_vGetRootPath();
}

void open(LANG_TEXT* title, SEARCHBY_MENU_MODE mode, int rows) {
    s_mode = mode;
    g_wpmSearchbyFlag = mode;
    for (int i = 0; i < rows; ++i)
        s_rows[i].highlight = -1;
    s_rows[0].highlight = 0;
    s_rows[rows] = EDIT_FIELD{};
    wpm::open_form(&s_window, title, s_rows,
                   (rows + 1) * (static_cast<S32>(wpm::font_height()) + 15), nullptr);
    s_window.pUpdateDataFunc = T_NAV_GROUP_bUpdateSearchDate;
    s_window.pSaveFunc = T_NAV_GROUP_vSearchData;
    s_window.pData = &s_search;
    s_window.u32Index = static_cast<U16>(mode);
}

U16 highlighted_index(void) {
    return static_cast<U16>(g_wpm.firstShown + g_wpm.highlight);
}

void search_delete(void) {
    const U16 at = highlighted_index();
    if (g_wpm.highlight == NAV_NO_ID || at >= g_wpm.listCount) return;
    const U16 id = g_wpm.list[at], parent = g_wpm.listParent[at];
    switch (wpm::kind_of(id)) {
    case WpmKind::waypoint:
    case WpmKind::peer:
    case WpmKind::lorpath:
        if (!T_NAV_pGetWaypoint(id) && wpm::kind_of(id) != WpmKind::lorpath) break;
        if (wpm::kind_of(id) != WpmKind::lorpath && wpm::kind_of(parent) == WpmKind::group &&
            T_NAV_bWaypointUsedInRoute(id, T_NAV_pGetCurrentRoute())) {
            T_NAV_vSetNavUIError(&lang::Waypoint_Used_In_Route);
            wpm::click(false);
            break;
        }
        T_NAV_GROUP_vInitQuillonDeleteData();
        T_NAV_GROUP_DATA_bRemoveLink(parent, id);
        T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
        T_NAV_GROUP_vSendNavDataBeingDeletedToQuillon();
        wpm::click(true);
        break;
    case WpmKind::group:
    case WpmKind::route:
    case WpmKind::track:
        T_NAV_GROUP_DATA_bRemoveLink(parent, id);
        wpm::click(true);
        break;
    case WpmKind::none:
        break;
    }
    // The row goes whatever happened to the item.
    for (U16 i = at; i + 1 < g_wpm.listCount; ++i) {
        g_wpm.list[i] = g_wpm.list[i + 1];
        g_wpm.listParent[i] = g_wpm.listParent[i + 1];
        g_wpm.listGrandparent[i] = g_wpm.listGrandparent[i + 1];
    }
    --g_wpm.listCount;
    show_from_top();
    T_NAV_GROUP_vGetRootPath();
    T_NAV_vActivateUpdateHideStatus();
}

} // namespace

const char* stristr(const char* pstrSource, const char* pStrTofind) {
    if (!pstrSource || !pStrTofind) return nullptr;
    const size_t n = strlen(pStrTofind);
    if (n == 0) return pstrSource + strlen(pstrSource);
    for (const char* p = pstrSource; *p; ++p) {
        if (!equal_ignoring_case(*p, pStrTofind[0])) continue;
        size_t k = 0;
        while (k < n && p[k] && equal_ignoring_case(p[k], pStrTofind[k]))
            ++k;
        if (k == n) return p;
    }
    return nullptr;
}

void T_NAV_GROUP_vSearchByName(S32) {
    memset(s_name, 0, sizeof s_name);
    s_rows[0] = text_row(&lang::Wpm_Name, s_name, kNameLength, "CCCCCCCCCCC");
    s_rows[1] = enter_row();
    open(&lang::Search_By_Name, SEARCHBY_NAME, 2);
}

void T_NAV_GROUP_vSearchByDistance(S32) {
    snprintf(s_min, sizeof s_min, "0       ");
    snprintf(s_max, sizeof s_max, "0       ");
    const U32 unit = db_stored_u32(FCID("SUDS"), 0);
    LANG_TEXT* lo = unit == U_KM           ? &lang::Dist_Min_km
                    : unit == U_STAT_MILES ? &lang::Dist_Min_sm
                                           : &lang::Dist_Min_nm;
    LANG_TEXT* hi = unit == U_KM           ? &lang::Dist_Max_km
                    : unit == U_STAT_MILES ? &lang::Dist_Max_sm
                                           : &lang::Dist_Max_nm;
    s_rows[0] = text_row(lo, s_min, kDistanceDigits, "00000000", 55);
    s_rows[1] = text_row(hi, s_max, kDistanceDigits, "00000000", 55);
    s_rows[2] = enter_row();
    open(&lang::Search_By_Distance, SEARCHBY_DISTANCE, 3);
}

void T_NAV_GROUP_vSearchByDate(S32) {
    date_text(db_stored_u32(FCID("IDTM"), 0), s_date, sizeof s_date);
    static LANG_TEXT* const kOrders[] = {&lang::mm_dd_yy, &lang::dd_mm_yy, &lang::yy_mm_dd};
    const U32 order = db_stored_u32(FCID("SIDF"), 0);
    s_rows[0] = text_row(kOrders[order < 3 ? order : 0], s_date, kDateLength, "99 99 99");
    s_rows[1] = enter_row();
    open(&lang::Search_By_Date, SEARCHBY_DATE, 2);
}

void T_NAV_GROUP_vSearchByIcon(S32) {
    U32 icon = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("SWDI"), &icon, &valid, nullptr) || !valid) icon = 0;
    const std::span<const U16> all = wpm::icon_category(0);
    s_icon[0] = static_cast<char>(icon < all.size() ? icon : 0);
    s_rows[0] = EDIT_FIELD{
        &lang::Wpm_Icon, -1,         EDIT_TYPE_ICON_ARRAY,         1,    s_icon, "A", 0, FALSE,
        nullptr,         all.data(), static_cast<U16>(all.size()), FALSE};
    s_rows[1] = enter_row();
    open(&lang::Search_By_Icon, SEARCHBY_ICON, 2);
}

void T_NAV_GROUP_vSearchByIconCategory(S32) {
    U32 icon = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("SWDI"), &icon, &valid, nullptr) || !valid) icon = 0;
    s_category[0] = 0;
    for (U8 c = 1; c < 8 && s_category[0] == 0; ++c)
        for (U16 i : wpm::icon_category(c))
            if (i == icon) {
                s_category[0] = static_cast<char>(c);
                break;
            }
    s_rows[0] =
        EDIT_FIELD{&lang::Category, -1,      EDIT_TYPE_STRING_LIST,      1, s_category, "L", 0,
                   FALSE,           nullptr, wpm::icon_category_names(), 8, FALSE};
    s_rows[1] = enter_row();
    open(&lang::Search_By_Icon_Category, SEARCHBY_ICON_CATEGORY, 2);
}

void T_NAV_GROUP_vSearchJumpTo(S32) {
    const U16 at = highlighted_index();
    if (g_wpm.highlight == NAV_NO_ID || at >= g_wpm.listCount) return;
    const U16 id = g_wpm.list[at], parent = g_wpm.listParent[at];
    g_wpm.currentGroup = g_wpm.listGrandparent[at];
    switch (wpm::kind_of(id)) {
    case WpmKind::waypoint:
    case WpmKind::peer:
    case WpmKind::route:
    case WpmKind::lorpath:
        if (wpm::kind_of(parent) == WpmKind::route)
            T_NAV_GROUP_bEnterRoute(parent, id);
        else
            T_NAV_GROUP_bEnterGroup(parent, id);
        break;
    case WpmKind::group:
    case WpmKind::track:
        T_NAV_GROUP_bEnterDirectory(parent, id);
        break;
    case WpmKind::none:
        break;
    }
    T_NAV_GROUP_vGenerateGroupPath(wpm::kind_of(g_wpm.currentGroup) == WpmKind::route
                                       ? g_wpm.parentGroup
                                       : g_wpm.currentGroup);
    T_NAV_GROUP_vSwitchToBrowseMode();
    g_wpm.input = STATE_ITEM_LIST;
    g_wpmSearchbyFlag = 0;
}

void T_NAV_GROUP_vSearchDeleteEX(S32) {
    g_wpm.confYes = search_delete;
    T_NAV_CONF_vSetup(&lang::Confirm_deletion, T_NAV_GROUP_vNavConfYes, nullptr);
}

void T_NAV_GROUP_vExitSearch(void) {
    T_NAV_GROUP_vSwitchToBrowseMode();
    g_wpm.input = STATE_ITEM_LIST;
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    if (root != NAV_NO_ID) {
        T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID);
        T_NAV_GROUP_vGetRootPath();
    }
    g_wpm.pathDepth = 1;
    g_wpmSearchbyFlag = 0;
}

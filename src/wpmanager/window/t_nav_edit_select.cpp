// The selection lists: a waypoint (or a lake of the lake card's list), a
// point of any kind, and a saved track; each hands the pick to its caller.
#include "wpmanager/window/t_nav_edit_priv.h"

#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav_alarm.h"
#include "wpmanager/window/t_nav_group.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

void list_waypoints(BOOLEAN bNetworked) {
    S32 n = 0;
    T_NAV_vGetSortedWaypoints(s_WptSel.eSortBy, &n, s_WptSel.au16SortedIndexes,
                              static_cast<S32>(NAV_EDIT_LIST_MAX), TRUE, bNetworked);
    s_WptSel.nCount = n > 0 ? static_cast<U32>(n) : 0;
}

void list_lakes(void) {
    T_NAV_EDIT_vGetSortedLakeLists(s_WptSel.eSortByLakeList, &s_WptSel.nCount,
                                   s_WptSel.au16SortedIndexes);
}

void list_points(void) {
    S32 n = 0;
    T_NAV_vGetSortedPointsList(
        s_TwrPointSel.eSortBy, &n, s_TwrPointSel.atSortedList,
        static_cast<S32>((sizeof s_aRerservedBuffer2) / (sizeof(ST_POINT_TYPE_INDEX))), TRUE,
        s_TwrPointSel.bNetworked, s_TwrPointSel.bQuillonConnected, s_TwrPointSel.bInclLpthStartEnd);
    s_TwrPointSel.nCount = n > 0 ? static_cast<U32>(n) : 0;
}

// The next or previous of the three waypoint orders: name, time, distance
// (a stored order beyond them steps to time either way).
bool step_order(NAV_WPT_SORT_ORDER* o, bool forward) {
    if (forward) {
        if (*o == NAV_WPT_SORT_BY_DISTANCE) return false;
        *o = *o == NAV_WPT_SORT_BY_TIME ? NAV_WPT_SORT_BY_DISTANCE : NAV_WPT_SORT_BY_TIME;
    } else {
        if (*o == NAV_WPT_SORT_BY_NAME) return false;
        *o = *o == NAV_WPT_SORT_BY_TIME ? NAV_WPT_SORT_BY_NAME : NAV_WPT_SORT_BY_TIME;
    }
    return true;
}

void waypoint_order_row(bool forward) {
    if (s_bLakeListMode) {
        S32 o = s_WptSel.eSortByLakeList;
        if (forward ? o >= NAV_LAKELIST_SORT_BY_HI_DEF : o <= NAV_LAKELIST_SORT_BY_A_F)
            return navedit::click(false);
        s_WptSel.eSortByLakeList = static_cast<NAV_LAKELIST_SORT_ORDER>(o + (forward ? 1 : -1));
        list_lakes();
        return navedit::click(true);
    }
    if (!step_order(&s_WptSel.eSortBy, forward)) return navedit::click(false);
    navedit::store_list_order(s_WptSel.eSortBy);
    list_waypoints(TRUE);
    navedit::click(true);
}

} // namespace

BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(NAV_SELECT_WAYPOINT_FP fn, LANG_TEXT* pConfirmation,
                                        LANG_TEXT* pTitle, U32 u32Mode) {
    MutexHold edit(RES_NAV_EDIT);
    s_bLakeListMode = FALSE;
    s_WptSel.eSortBy = navedit::list_order();
    list_waypoints(u32Mode != 0);
    if (s_WptSel.nCount == 0) return FALSE;
    s_WptSel.nPosition = s_WptSel.nTop = -1;
    s_WptSel.ePosFormat = navedit::position_format();
    s_WptSel.pSelect = fn;
    s_WptSel.pSelectLake = nullptr;
    s_WptSel.pConfirmation = pConfirmation;
    s_WptSel.nLang = navedit::current_language();
    navedit::open(NAV_EDIT_SELECT_WAYPOINT, pTitle);
    return TRUE;
}

BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(void (*pfnPicked)(S32), LANG_TEXT* pConfirmation,
                                        LANG_TEXT* pTitle) {
    MutexHold edit(RES_NAV_EDIT);
    s_bLakeListMode = TRUE;
    s_WptSel.eSortByLakeList = NAV_LAKELIST_SORT_BY_A_F;
    list_lakes();
    if (s_WptSel.nCount == 0) {
        s_bLakeListMode = FALSE;
        return FALSE;
    }
    s_WptSel.nPosition = s_WptSel.nTop = -1;
    s_WptSel.ePosFormat = navedit::position_format();
    s_WptSel.pSelect = nullptr;
    s_WptSel.pSelectLake = pfnPicked;
    s_WptSel.pConfirmation = pConfirmation;
    s_WptSel.nLang = navedit::current_language();
    navedit::open(NAV_EDIT_SELECT_WAYPOINT, pTitle);
    return TRUE;
}

BOOLEAN navedit_select_waypoint_keys(const MSG_KEY_CHANGE* pKey) {
    WPT_SEL_RECORD& r = s_WptSel;
    if (pKey->key == KEY_MASK_EXIT) {
        navedit::close_with_click();
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) return FALSE;
    const S32 last = static_cast<S32>(r.nCount) - 1;
    switch (pKey->cursor) {
    case CURSOR_NORTH:
        if (r.nPosition == -1) {
            if (!s_bLakeListMode) return navedit::click(false), TRUE;
            // The lake list goes round from its order row to its last lake.
            r.nPosition = last;
            r.nTop = last - 8 < -1 ? -1 : last - 8;
            navedit::first_click(pKey);
        } else if (navedit::list_up(&r.nPosition, &r.nTop, -1)) {
            navedit::first_click(pKey);
        }
        break;
    case CURSOR_SOUTH:
        if (r.nPosition >= last) {
            if (!s_bLakeListMode) return navedit::click(false), TRUE;
            r.nPosition = r.nTop = -1;
            navedit::first_click(pKey);
        } else if (navedit::list_down(&r.nPosition, &r.nTop, r.nCount, 9)) {
            navedit::first_click(pKey);
        }
        break;
    case CURSOR_EAST:
        if (r.nPosition == -1) {
            waypoint_order_row(true);
        } else if (r.pConfirmation) {
            T_NAV_CONF_vSetup(r.pConfirmation, T_NAV_vSWSelect, T_NAV_vSWCancel);
            navedit::click(true);
        } else {
            T_NAV_vSWSelect();
        }
        break;
    case CURSOR_WEST:
        if (r.nPosition == -1)
            waypoint_order_row(false);
        else
            navedit::click(false);
        break;
    default:
        break;
    }
    return TRUE;
}

void T_NAV_vSWSelect(void) {
    MutexHold edit(RES_NAV_EDIT);
    U16 index = 0;
    if (!navedit::pick(s_WptSel.nPosition, s_WptSel.nCount, s_WptSel.au16SortedIndexes, &index))
        return;
    const bool lake = s_bLakeListMode;
    if (lake && s_WptSel.pSelectLake)
        s_WptSel.pSelectLake(index);
    else if (!lake && s_WptSel.pSelect)
        s_WptSel.pSelect(index);
    else
        navedit::click(true);
}

// --- Lake list -------------------------------------------------------------------------

int T_NAV_EDIT_nCompareLakeListItemsByName(const void* pW1, const void* pW2) {
    const U16 a = *static_cast<const U16*>(pW1), b = *static_cast<const U16*>(pW2);
    const char* na = U_CHART_GENERIC_pcLakeListGetName(a);
    const char* nb = U_CHART_GENERIC_pcLakeListGetName(b);
    const int c = T_NAV_EDIT_nStrcmpIgnoreCase(na ? na : "", nb ? nb : "");
    // Equal names keep the card's order, so the sort is defined.
    return c != 0 ? c : (a < b ? -1 : a > b ? 1 : 0);
}

void T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_ORDER eSortBy, U32* pnCount,
                                    U16* pu16Indexes) {
    MutexHold data(RES_NAV_DATA);
    U32 n = 0;
    const S32 records = U_CHART_GENERIC_nLakeListGetNumberOfRecords();
    static constexpr char kFirst[] = {'a', 'g', 'm', 's'}, kLast[] = {'f', 'l', 'r', 'z'};
    for (S32 i = 0; i < records && n < NAV_EDIT_LIST_MAX && i <= 0xFFFF; ++i) {
        const char* name = U_CHART_GENERIC_pcLakeListGetName(i);
        if (name == nullptr || *name == '\0') continue;
        bool keep;
        if (eSortBy == NAV_LAKELIST_SORT_BY_HI_DEF) {
            keep = U_CHART_GENERIC_bLakeListIsHiDef(nullptr, i);
        } else if (eSortBy >= NAV_LAKELIST_SORT_BY_A_F && eSortBy <= NAV_LAKELIST_SORT_BY_S_Z) {
            const unsigned char c = static_cast<unsigned char>(name[0]);
            const char f = c < 0x80 ? static_cast<char>(std::tolower(c)) : '\0';
            keep = f >= kFirst[eSortBy] && f <= kLast[eSortBy];
        } else {
            keep = false;
        }
        if (keep) pu16Indexes[n++] = static_cast<U16>(i);
    }
    std::qsort(pu16Indexes, n, sizeof(U16), T_NAV_EDIT_nCompareLakeListItemsByName);
    *pnCount = n;
}

// --- Points of any kind ----------------------------------------------------------------

BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(NAV_SELECT_POINT_FP fn, LANG_TEXT* pConfirmation,
                                        LANG_TEXT* pTitle, U32 u32Mode, BOOLEAN bRoutePoints) {
    MutexHold edit(RES_NAV_EDIT);
    TWR_POINT_SEL_RECORD& r = s_TwrPointSel;
    BOOLEAN connected = FALSE;
    r.bQuillonConnected = FALSE;
    if (H_DATABASE_bFetchBoolean(FCID("IPNE"), &connected, nullptr, nullptr))
        r.bQuillonConnected = connected;
    s_bLakeListMode = FALSE;
    r.bInclLpthStartEnd = bRoutePoints;
    r.bNetworked = u32Mode != 0;
    U32 order = 0;
    db_read_stored_u32(FCID("SNWS"), &order);
    if (order > NAV_WPT_SORT_BY_LORPATHS) order = NAV_WPT_SORT_BY_NAME;
    r.eSortBy = static_cast<NAV_WPT_SORT_ORDER>(order);
    if (r.bQuillonConnected)
        T_NAV_vSetAllLorpathClosest();
    else if (r.eSortBy == NAV_WPT_SORT_BY_LORPATHS)
        r.eSortBy = NAV_WPT_SORT_BY_ROUTES;
    list_points();
    r.nPosition = r.nTop = -1;
    r.ePosFormat = navedit::position_format();
    r.pSelect = fn;
    r.pConfirmation = pConfirmation;
    r.nLang = navedit::current_language();
    navedit::open(NAV_EDIT_SELECT_TWR_POINT, pTitle);
    return r.nCount > 0;
}

BOOLEAN T_NAV_vSelectTwrPointHandleKeys(const MSG_KEY_CHANGE* pKey) {
    TWR_POINT_SEL_RECORD& r = s_TwrPointSel;
    if (pKey->key == KEY_MASK_EXIT) {
        navedit::close_with_click();
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) return FALSE;
    const S32 lastOrder = r.bQuillonConnected ? NAV_WPT_SORT_BY_LORPATHS : NAV_WPT_SORT_BY_ROUTES;
    switch (pKey->cursor) {
    case CURSOR_NORTH:
        if (navedit::list_up(&r.nPosition, &r.nTop, -1))
            navedit::first_click(pKey);
        else
            navedit::click(false);
        break;
    case CURSOR_SOUTH:
        if (navedit::list_down(&r.nPosition, &r.nTop, r.nCount, 9))
            navedit::first_click(pKey);
        else
            navedit::click(false);
        break;
    case CURSOR_EAST:
        if (r.nPosition == -1) {
            if (r.eSortBy >= lastOrder) return navedit::click(false), TRUE;
            r.eSortBy = static_cast<NAV_WPT_SORT_ORDER>(r.eSortBy + 1);
            navedit::store_list_order(r.eSortBy);
            r.bNetworked = TRUE;
            list_points();
            navedit::click(true);
        } else if (r.pConfirmation) {
            T_NAV_CONF_vSetup(r.pConfirmation, T_NAV_vSelectTWRPoint, T_NAV_vSWCancel);
            navedit::click(true);
        } else {
            T_NAV_vSelectTWRPoint();
        }
        break;
    case CURSOR_WEST:
        if (r.nPosition == -1 && r.eSortBy > NAV_WPT_SORT_BY_NAME) {
            r.eSortBy = static_cast<NAV_WPT_SORT_ORDER>(r.eSortBy - 1);
            navedit::store_list_order(r.eSortBy);
            r.bNetworked = TRUE;
            list_points();
            navedit::click(true);
        } else {
            navedit::click(false);
        }
        break;
    default:
        break;
    }
    return TRUE;
}

void T_NAV_vSelectTWRPoint(void) {
    MutexHold edit(RES_NAV_EDIT);
    TWR_POINT_SEL_RECORD& r = s_TwrPointSel;
    if (r.nPosition >= 0 && static_cast<U32>(r.nPosition) < r.nCount && r.pSelect)
        r.pSelect(&r.atSortedList[r.nPosition]);
    else
        navedit::click(true);
    navedit::close();
}

// --- Saved tracks ----------------------------------------------------------------------

BOOLEAN T_NAV_EDIT_bSelectTrackSetup(NAV_EDIT_INDEX_FP pSelect, LANG_TEXT* pConfirmation,
                                     LANG_TEXT* pTitle) {
    MutexHold edit(RES_NAV_EDIT);
    S32 n = 0;
    T_NAV_vGetTracks(&n, s_TrkSel.au16SortedIndexes, NAV_MAX_TRACKS);
    s_TrkSel.nCount = n > 0 ? static_cast<U32>(n) : 0;
    if (s_TrkSel.nCount == 0) return FALSE;
    s_TrkSel.nPosition = s_TrkSel.nTop = 0;
    s_TrkSel.pConfirmation = pConfirmation;
    s_TrkSel.pSelect = pSelect;
    s_TrkSel.nLang = navedit::current_language();
    navedit::open(NAV_EDIT_SELECT_TRACK, pTitle);
    return TRUE;
}

BOOLEAN navedit_select_track_keys(const MSG_KEY_CHANGE* pKey) {
    TRK_SEL_RECORD& r = s_TrkSel;
    if (pKey->key == KEY_MASK_EXIT) {
        navedit::close_with_click();
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) return FALSE;
    switch (pKey->cursor) {
    case CURSOR_NORTH:
        if (navedit::list_up(&r.nPosition, &r.nTop, 0))
            navedit::first_click(pKey);
        else
            navedit::click(false);
        break;
    case CURSOR_SOUTH:
        if (navedit::list_down(&r.nPosition, &r.nTop, r.nCount, 9))
            navedit::first_click(pKey);
        else
            navedit::click(false);
        break;
    case CURSOR_EAST:
        if (r.pConfirmation) {
            T_NAV_CONF_vSetup(r.pConfirmation, T_NAV_vSTSelect, T_NAV_vSTCancel);
            navedit::click(true);
        } else {
            T_NAV_vSTSelect();
        }
        break;
    case CURSOR_WEST:
        navedit::click(false);
        break;
    default:
        break;
    }
    return TRUE;
}

void T_NAV_vSTSelect(void) {
    MutexHold edit(RES_NAV_EDIT);
    U16 index = 0;
    if (!navedit::pick(s_TrkSel.nPosition, s_TrkSel.nCount, s_TrkSel.au16SortedIndexes, &index))
        return;
    if (s_TrkSel.pSelect)
        s_TrkSel.pSelect(index);
    else
        navedit::click(true);
}

void T_NAV_vSTCancel(void) {
    MutexHold edit(RES_NAV_EDIT);
    navedit::close_with_click();
}

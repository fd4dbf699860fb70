// The route dialogs: the legs of a route, choosing a route and its
// direction, the share-routes list of the unit link, and editing a route's
// name, points and sharing.
#include "wpmanager/window/t_nav_edit_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "lang/readouts.h"
#include "lang/wpmanager.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav_alarm.h"
#include "unitlink/client/u_peerweave.h"
#include "nav/note/t_nav_note.h"

#include <cmath>
#include <cstring>

namespace {

bool waypoint_point(U16 id, POINT* p) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    if (w == nullptr || !WP_IS_WAYPOINT_KIND(WP_KIND(w))) return false;
    *p = w->pt;
    return true;
}

// The magnetic variation when headings are shown magnetic and it is known.
bool variation(UNIT_TYPE units, F32* pVar) {
    return units == U_DEG_MAGNETIC && db_read_valid_f32(FCID("IMGV"), pVar);
}

} // namespace

void navedit_leg(const POINT& from, const POINT& to, UNIT_TYPE unitsBRG, double* pBrg,
                 double* pDtg) {
    double bearing = 0;
    nv_RouteAngle(&from, &to, &bearing);
    POSITION a{}, b{};
    nv_MeterToDegr(&from, &a);
    nv_MeterToDegr(&to, &b);
    double nm = 0;
    nv_CalcDistance(&a, &b, bearing, &nm);
    F32 var = 0;
    if (variation(unitsBRG, &var))
        bearing = static_cast<F32>(std::fmod(360.0 + bearing - var, 360.0));
    *pBrg = bearing;
    *pDtg = dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
}

// --- Route information -----------------------------------------------------------------

void T_NAV_EDIT_vRouteInfoSetup(U32 nIndex, LANG_TEXT* pTitle) {
    MutexHold edit(RES_NAV_EDIT);
    RTE_INFO_RECORD& r = s_RteInfo;
    r.nRteTop = -1;
    r.nIndex = nIndex;
    r.nLang = navedit::current_language();
    T_NAV_vCopyRoute(static_cast<U16>(nIndex), &r.Route);
    r.unitsBRG = H_DATABASE_CurrentUnits(D_HEADING);
    r.unitsDTG = H_DATABASE_CurrentUnits(D_DISTANCE);
    std::memset(r.bLeg, 0, sizeof r.bLeg);
    {
        MutexHold data(RES_NAV_DATA);
        const U32 n = RT_POINTS(&r.Route);
        for (U32 i = 0; i + 1 < n; ++i) {
            POINT a{}, b{};
            if (!waypoint_point(r.Route.anWaypoint[i], &a) ||
                !waypoint_point(r.Route.anWaypoint[i + 1], &b))
                continue;
            navedit_leg(a, b, r.unitsBRG, &r.fBRG[i], &r.fDTG[i]);
            // The bearing is kept as the single-precision value shown.
            r.fBRG[i] = static_cast<F32>(r.fBRG[i]);
            r.bLeg[i] = TRUE;
        }
    }
    navedit::open(NAV_EDIT_ROUTE_INFO, pTitle);
}

BOOLEAN navedit_route_info_keys(const MSG_KEY_CHANGE* pKey) {
    RTE_INFO_RECORD& r = s_RteInfo;
    if (pKey->key == KEY_MASK_EXIT) {
        navedit::close_with_click();
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) return FALSE;
    switch (pKey->cursor) {
    case CURSOR_NORTH:
        if (r.nRteTop <= -1) return navedit::click(false), TRUE;
        --r.nRteTop;
        navedit::first_click(pKey);
        break;
    case CURSOR_SOUTH:
        if (r.nRteTop + 8 < static_cast<S32>(RT_POINTS(&r.Route))) {
            ++r.nRteTop;
            navedit::first_click(pKey);
        } else {
            navedit::click(false);
        }
        break;
    case CURSOR_EAST:
    case CURSOR_WEST:
        navedit::click(false);
        break;
    default:
        break;
    }
    return TRUE;
}

// --- Select a route --------------------------------------------------------------------

BOOLEAN T_NAV_EDIT_bSelectRouteSetup(BOOLEAN bAskDirection, NAV_SELECT_ROUTE_FP pSelect,
                                     LANG_TEXT* pConfirmation, LANG_TEXT* pTitle) {
    MutexHold edit(RES_NAV_EDIT);
    RTE_SEL_RECORD& r = s_RteSel;
    S32 n = 0;
    T_NAV_vGetRoutes(&n, r.au16SortedIndexes, NAV_MAX_ROUTES);
    r.nCount = n > 0 ? static_cast<U32>(n) : 0;
    if (r.nCount == 0) return FALSE;
    r.bReverse = FALSE;
    r.nPosition = r.nTop = bAskDirection ? -1 : 0;
    r.bAskDirection = bAskDirection;
    r.pSelect = pSelect;
    r.pConfirmation = pConfirmation;
    r.nLang = navedit::current_language();
    navedit::open(NAV_EDIT_SELECT_ROUTE, pTitle);
    return TRUE;
}

BOOLEAN T_NAV_vSelectRouteHandleKeys(const MSG_KEY_CHANGE* pKey) {
    RTE_SEL_RECORD& r = s_RteSel;
    if (pKey->key == KEY_MASK_EXIT) {
        T_NAV_vSRCancel();
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) return FALSE;
    const S32 first = r.bAskDirection ? -1 : 0;
    switch (pKey->cursor) {
    case CURSOR_NORTH:
        if (!navedit::list_up(&r.nPosition, &r.nTop, first)) return navedit::click(false), TRUE;
        navedit::first_click(pKey);
        break;
    case CURSOR_SOUTH:
        if (!navedit::list_down(&r.nPosition, &r.nTop, r.nCount, 8))
            return navedit::click(false), TRUE;
        navedit::first_click(pKey);
        break;
    case CURSOR_EAST:
        if (r.nPosition == -1) {
            if (r.bReverse) return navedit::click(false), TRUE;
            r.bReverse = TRUE;
            navedit::click(true);
        } else if (r.pConfirmation) {
            T_NAV_CONF_vSetup(r.pConfirmation, T_NAV_vSRSelect, T_NAV_vSRCancel);
            navedit::click(true);
        } else {
            T_NAV_vSRSelect();
        }
        break;
    case CURSOR_WEST:
        if (r.nPosition == -1 && r.bReverse) {
            r.bReverse = FALSE;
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

void T_NAV_vSRSelect(void) {
    MutexHold edit(RES_NAV_EDIT);
    RTE_SEL_RECORD& r = s_RteSel;
    U16 index = 0;
    if (!navedit::pick(r.nPosition, r.nCount, r.au16SortedIndexes, &index)) return;
    if (r.pSelect)
        r.pSelect(index, r.bReverse);
    else
        navedit::click(true);
}

void T_NAV_vSRCancel(void) {
    MutexHold edit(RES_NAV_EDIT);
    navedit::close_with_click();
}

// --- Share routes ----------------------------------------------------------------------

BOOLEAN T_NAV_EDIT_bShareRoutesSetup(void) {
    MutexHold edit(RES_NAV_EDIT);
    RTE_SHARE_RECORD& r = s_RteShare;
    S32 n = 0;
    T_NAV_vGetRoutes(&n, r.au16SortedIndexes, NAV_MAX_ROUTES);
    r.nCount = n > 0 ? static_cast<U32>(n) : 0;
    r.sharedCount = 0;
    if (r.nCount == 0) return FALSE;
    {
        MutexHold data(RES_NAV_DATA);
        for (U32 i = 0; i < r.nCount; ++i) {
            const ROUTE* rt = T_NAV_pGetRoute(r.au16SortedIndexes[i]);
            r.bNotShared[i] = rt != nullptr && RT_IS_LOCKED(rt);
            if (!r.bNotShared[i]) ++r.sharedCount;
        }
    }
    r.nPosition = r.nTop = -2;
    r.ePosFormat = navedit::position_format();
    r.bIsDirty = r.bTooMany = FALSE;
    r.nCountTooMany = 0;
    r.nLang = navedit::current_language();
    navedit::open(NAV_EDIT_SHARE_ROUTES, s_pNavEditTitle);
    return TRUE;
}

namespace {

void toggle_route(RTE_SHARE_RECORD& r) {
    BOOLEAN& locked = r.bNotShared[r.nPosition];
    locked = !locked;
    if (locked)
        --r.sharedCount;
    else
        ++r.sharedCount;
    r.bIsDirty = TRUE;
    navedit::click(true);
}

} // namespace

BOOLEAN T_NAV_EDIT_bShareRoutesHandleKeys(const MSG_KEY_CHANGE* pKey) {
    RTE_SHARE_RECORD& r = s_RteShare;
    if (pKey->key == KEY_MASK_EXIT) {
        if (r.bIsDirty && r.bTooMany) {
            navedit_compose_too_many(s_WptShare.nCountTooMany, r.nCountTooMany);
            T_NAV_CONF_vSetup(&s_tooManyText, T_NAV_vSWCancel, nullptr);
        } else if (r.bIsDirty) {
            T_NAV_CONF_vSetup(&lang::Save_Changes, T_NAV_EDIT_vDoSaveSharedRoutes, T_NAV_vSWCancel);
        } else {
            T_NAV_EDIT_vResetState();
        }
        navedit::click(true);
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) return FALSE;
    switch (pKey->cursor) {
    case CURSOR_NORTH:
        if (r.nPosition <= -2) {
            navedit::click(false);
            break;
        }
        --r.nPosition;
        if (r.nPosition < r.nTop) r.nTop = r.nPosition;
        navedit::first_click(pKey);
        break;
    case CURSOR_SOUTH:
        if (r.nPosition >= static_cast<S32>(r.nCount) - 1) {
            navedit::click(false);
            break;
        }
        ++r.nPosition;
        if (r.nPosition > r.nTop + 5) ++r.nTop;
        navedit::first_click(pKey);
        break;
    case CURSOR_EAST:
        if (r.nPosition == -2 || r.nPosition == -1) {
            const bool lock = r.nPosition == -1;
            for (U32 i = 0; i < r.nCount; ++i)
                r.bNotShared[i] = lock;
            r.sharedCount = lock ? 0 : r.nCount;
            r.bIsDirty = TRUE;
            navedit::click(true);
        } else {
            toggle_route(r);
        }
        break;
    case CURSOR_WEST:
        if (r.nPosition < 0)
            navedit::click(false);
        else
            toggle_route(r);
        break;
    default:
        break;
    }
    r.bTooMany = FALSE;
    if (r.sharedCount > SHARE_ROUTE_LIMIT) {
        r.nCountTooMany = static_cast<S32>(r.sharedCount - SHARE_ROUTE_LIMIT);
        r.bTooMany = TRUE;
    }
    return TRUE;
}

void T_NAV_EDIT_vSaveSharedRoutes(void) {
    MutexHold edit(RES_NAV_EDIT);
    RTE_SHARE_RECORD& r = s_RteShare;
    if (r.nCount == 0) return;
    const U16 size = T_NAV_TWR_u16GetMaxUsedRoute();
    auto* changes = static_cast<BOOLEAN*>(H_MEMORY_pvMalloc(size > 0 ? size : 1));
    if (changes != nullptr) std::memset(changes, 0, size > 0 ? size : 1);
    for (U32 i = 0; i < r.nCount; ++i) {
        const U16 index = r.au16SortedIndexes[i];
        ROUTE copy{};
        {
            MutexHold data(RES_NAV_DATA);
            const ROUTE* rt = T_NAV_pGetRoute(index);
            if (rt == nullptr || (RT_IS_LOCKED(rt) == (r.bNotShared[i] != FALSE))) continue;
            copy = *rt;
        }
        if (r.bNotShared[i])
            copy.u32Word |= RT_NOT_SHARED;
        else
            copy.u32Word &= ~RT_NOT_SHARED;
        if (changes != nullptr && index < size) changes[index] = r.bNotShared[i] ? 2 : 1;
        T_NAV_vRouteStore(index, &copy, FALSE, FALSE);
        U_PEERWEAVE_vIncOfflineOperation();
    }
    U_PEERWEAVE_u16SendStorageUpdate();
    T_NAV_TWR_vHashRoutes();
    if (changes != nullptr) T_GATEWAY_NAV_vStartBulkRouteShare(size, changes);
}

void T_NAV_EDIT_vDoSaveSharedRoutes(void) {
    MutexHold edit(RES_NAV_EDIT);
    T_NAV_EDIT_vSaveSharedRoutes();
    navedit::close_with_click();
}

// --- Edit a route ----------------------------------------------------------------------

void T_NAV_EDIT_vEditRouteSetup(U32 nIndex, NAV_EDIT_INDEX_FP pSave, NAV_EDIT_INDEX_FP pCancel,
                                LANG_TEXT* pTitle) {
    MutexHold edit(RES_NAV_EDIT);
    RTE_EDIT_RECORD& r = s_RteEdit;
    r.nPosition = r.nTop = 0;
    r.eState = RTE_EDIT_NAME;
    r.eSortBy = navedit::list_order();
    S32 n = 0;
    T_NAV_vGetSortedWaypoints(r.eSortBy, &n, r.au16SortedIndexes,
                              static_cast<S32>(NAV_EDIT_LIST_MAX), FALSE, TRUE);
    r.nCount = n > 0 ? static_cast<U32>(n) : 0;
    r.nRtePosition = r.nRteTop = 0;
    r.nIndex = nIndex;
    r.nLang = navedit::current_language();
    T_NAV_vCopyRoute(static_cast<U16>(nIndex), &r.Route);
    r.pSave = pSave;
    r.pCancel = pCancel;
    r.bDirty = FALSE;
    navedit::open(NAV_EDIT_ROUTE, pTitle);
}

namespace {

void to_state(RTE_EDIT_STATE s) {
    s_RteEdit.eState = s;
    navedit::click(true);
}

void all_positions_zero(void) {
    s_RteEdit.nPosition = s_RteEdit.nTop = s_RteEdit.nRtePosition = s_RteEdit.nRteTop = 0;
}

S32 last_point(void) {
    return static_cast<S32>(RT_POINTS(&s_RteEdit.Route)) - 1;
}

void append_point(void) {
    RTE_EDIT_RECORD& r = s_RteEdit;
    const U32 n = RT_POINTS(&r.Route);
    if (r.nPosition < 0 || static_cast<U32>(r.nPosition) >= r.nCount) return navedit::click(false);
    const U16 id = r.au16SortedIndexes[r.nPosition];
    if (n >= static_cast<U32>(NAV_MAX_ROUTE_POINTS) || (n > 0 && r.Route.anWaypoint[n - 1] == id))
        return navedit::click(false);
    r.Route.anWaypoint[n] = id;
    RT_SET_COUNT(&r.Route, n + 1);
    r.bDirty = TRUE;
    r.nRtePosition = static_cast<S32>(n);
    r.nRteTop = n + 1 > 7 ? static_cast<S32>(n + 1) - 8 : 0;
    r.eState = RTE_EDIT_WPTS_RTE;
    navedit::click(true);
}

void move_point(bool up) {
    RTE_EDIT_RECORD& r = s_RteEdit;
    const S32 i = r.nRtePosition, j = up ? i - 1 : i + 1;
    if (j < 0 || j > last_point()) return navedit::click(false);
    std::swap(r.Route.anWaypoint[i], r.Route.anWaypoint[j]);
    r.nRtePosition = j;
    if (up) {
        if (r.nRteTop > r.nRtePosition) r.nRteTop = r.nRtePosition;
        if (r.nRtePosition == 0) r.eState = RTE_EDIT_MENU_DOWN;
    } else {
        if (r.nRtePosition > r.nRteTop + 7) ++r.nRteTop;
        if (r.nRtePosition == last_point()) r.eState = RTE_EDIT_MENU_UP;
    }
    r.bDirty = TRUE;
    navedit::click(true);
}

void delete_point(void) {
    RTE_EDIT_RECORD& r = s_RteEdit;
    const S32 n = static_cast<S32>(RT_POINTS(&r.Route));
    if (r.nRtePosition < 0 || r.nRtePosition >= n) return navedit::click(false);
    for (S32 k = r.nRtePosition; k + 1 < n; ++k)
        r.Route.anWaypoint[k] = r.Route.anWaypoint[k + 1];
    r.Route.anWaypoint[n - 1] = 0;
    RT_SET_COUNT(&r.Route, static_cast<U32>(n - 1));
    r.bDirty = TRUE;
    if (n - 1 == 0) {
        r.eState = RTE_EDIT_WPTS_ALL;
        r.nRtePosition = r.nRteTop = 0;
    } else {
        if (r.nRtePosition > n - 2) r.nRtePosition = n - 2;
        if (r.nRteTop > r.nRtePosition) r.nRteTop = r.nRtePosition;
        r.eState = RTE_EDIT_WPTS_RTE;
    }
    navedit::click(true);
}

void save_row(void) {
    RTE_EDIT_RECORD& r = s_RteEdit;
    if (!r.bDirty) return T_NAV_vERCancel();
    if (RT_POINTS(&r.Route) > 1) return T_NAV_vERSave();
    T_NAV_vSetNavUINote(&lang::Cant_Save_Incomplete_Route, nullptr, FALSE);
    navedit::click(false);
}

// The route's own menu for the point under the cursor: up unless first,
// down unless last, then delete.
RTE_EDIT_STATE first_menu_item(void) {
    if (s_RteEdit.nRtePosition > 0) return RTE_EDIT_MENU_UP;
    if (s_RteEdit.nRtePosition < last_point()) return RTE_EDIT_MENU_DOWN;
    return RTE_EDIT_MENU_DEL;
}

void route_exit(void) {
    RTE_EDIT_RECORD& r = s_RteEdit;
    switch (r.eState) {
    case RTE_EDIT_NAME_VALUE:
        navedit::trim_name(r.Route.sName, sizeof r.Route.sName);
        r.nPosition = 0;
        return to_state(RTE_EDIT_NAME);
    case RTE_EDIT_WPTS_ALL:
    case RTE_EDIT_WPTS_RTE:
        all_positions_zero();
        return to_state(RTE_EDIT_WPTS);
    case RTE_EDIT_MENU_UP:
    case RTE_EDIT_MENU_DOWN:
    case RTE_EDIT_MENU_DEL:
        return to_state(RTE_EDIT_WPTS_RTE);
    case RTE_EDIT_SHARE_VALUE:
        r.nPosition = 0;
        return to_state(RTE_EDIT_SHARE);
    case RTE_EDIT_NAME:
    case RTE_EDIT_WPTS:
    case RTE_EDIT_SAVE:
    case RTE_EDIT_SHARE:
        if (!r.bDirty) return T_NAV_vERCancel();
        if (RT_POINTS(&r.Route) > 1)
            T_NAV_CONF_vSetup(&lang::Save_Changes, T_NAV_vERSave, T_NAV_vERCancel);
        else
            T_NAV_CONF_vSetup(&lang::Discard_Incomplete_Route, T_NAV_vERCancel, nullptr);
        navedit::click(true);
        return;
    default:
        T_NAV_EDIT_vResetState();
    }
}

void name_keys(const MSG_KEY_CHANGE* pKey) {
    RTE_EDIT_RECORD& r = s_RteEdit;
    char* name = r.Route.sName;
    switch (pKey->cursor) {
    case CURSOR_NORTH:
    case CURSOR_SOUTH:
        // The name's 20 bytes hold 19 characters and the terminator.
        name[sizeof r.Route.sName - 1] = '\0';
        navedit::name_step(name, r.nPosition, r.nLang, pKey->cursor == CURSOR_NORTH);
        r.bDirty = TRUE;
        break;
    case CURSOR_EAST:
        if (!navedit::name_right(name, sizeof r.Route.sName, &r.nPosition, 18)) {
            r.nPosition = 0;
            r.eState = RTE_EDIT_SAVE;
        }
        break;
    case CURSOR_WEST:
        if (!navedit::name_left(name, &r.nPosition)) {
            r.nPosition = 0;
            r.eState = RTE_EDIT_NAME;
        }
        break;
    default:
        return;
    }
    navedit::first_click(pKey);
}

void route_cursor(const MSG_KEY_CHANGE* pKey) {
    RTE_EDIT_RECORD& r = s_RteEdit;
    const CURSOR_POSITION c = pKey->cursor;
    const bool up = c == CURSOR_NORTH, right = c == CURSOR_EAST, down = c == CURSOR_SOUTH,
               left = c == CURSOR_WEST;
    if (!up && !right && !down && !left) return;
    switch (r.eState) {
    case RTE_EDIT_NAME:
        if (right) r.nPosition = 0;
        if (down) r.nPosition = 0;
        return right  ? to_state(RTE_EDIT_NAME_VALUE)
               : down ? to_state(RTE_EDIT_WPTS)
                      : navedit::click(true);
    case RTE_EDIT_NAME_VALUE:
        return name_keys(pKey);
    case RTE_EDIT_WPTS:
        if (up || left) return to_state(RTE_EDIT_NAME);
        r.nPosition = 0;
        if (right) {
            all_positions_zero();
            return to_state(RT_POINTS(&r.Route) == 0 ? RTE_EDIT_WPTS_ALL : RTE_EDIT_WPTS_RTE);
        }
        return to_state(navedit::link_found() ? RTE_EDIT_SHARE : RTE_EDIT_SAVE);
    case RTE_EDIT_WPTS_ALL:
        if (up) {
            if (r.nPosition <= 0) return navedit::click(false);
            --r.nPosition;
            if (r.nPosition < r.nTop) r.nTop = r.nPosition;
            return navedit::first_click(pKey);
        }
        if (down) {
            if (r.nPosition >= static_cast<S32>(r.nCount) - 1) return navedit::click(false);
            ++r.nPosition;
            if (r.nPosition > r.nTop + 7) ++r.nTop;
            return navedit::first_click(pKey);
        }
        if (right) return append_point();
        all_positions_zero();
        return to_state(RTE_EDIT_WPTS);
    case RTE_EDIT_WPTS_RTE:
        if (up) {
            if (r.nRtePosition <= 0) return navedit::click(false);
            --r.nRtePosition;
            if (r.nRtePosition < r.nRteTop) r.nRteTop = r.nRtePosition;
            return navedit::first_click(pKey);
        }
        if (down) {
            if (r.nRtePosition >= last_point()) return navedit::click(false);
            ++r.nRtePosition;
            if (r.nRtePosition > r.nRteTop + 7) ++r.nRteTop;
            return navedit::first_click(pKey);
        }
        if (right) return to_state(first_menu_item());
        return to_state(RTE_EDIT_WPTS_ALL);
    case RTE_EDIT_MENU_UP:
        if (up) return navedit::click(false);
        if (right) return move_point(true);
        if (down)
            return to_state(r.nRtePosition < last_point() ? RTE_EDIT_MENU_DOWN : RTE_EDIT_MENU_DEL);
        return to_state(RTE_EDIT_WPTS_RTE);
    case RTE_EDIT_MENU_DOWN:
        if (up) return r.nRtePosition > 0 ? to_state(RTE_EDIT_MENU_UP) : navedit::click(false);
        if (right) return move_point(false);
        if (down) return to_state(RTE_EDIT_MENU_DEL);
        return to_state(RTE_EDIT_WPTS_RTE);
    case RTE_EDIT_MENU_DEL:
        if (up) {
            if (r.nRtePosition < last_point()) return to_state(RTE_EDIT_MENU_DOWN);
            if (r.nRtePosition > 0) return to_state(RTE_EDIT_MENU_UP);
            return navedit::click(false);
        }
        if (right) return delete_point();
        if (down) return navedit::click(false);
        return to_state(RTE_EDIT_WPTS_RTE);
    case RTE_EDIT_SAVE:
        if (right) return save_row();
        if (down) return navedit::click(true);
        return to_state(navedit::link_found() ? RTE_EDIT_SHARE : RTE_EDIT_WPTS);
    case RTE_EDIT_SHARE:
        r.nPosition = 0;
        if (up || left) return to_state(RTE_EDIT_WPTS);
        return to_state(right ? RTE_EDIT_SHARE_VALUE : RTE_EDIT_SAVE);
    case RTE_EDIT_SHARE_VALUE:
        if (right) return to_state(RTE_EDIT_SAVE);
        if (left) return to_state(RTE_EDIT_SHARE);
        r.Route.u32Word ^= RT_NOT_SHARED;
        r.bDirty = TRUE;
        return navedit::click(true);
    default:
        return;
    }
}

} // namespace

BOOLEAN T_NAV_vEditRouteHandleKeys(const MSG_KEY_CHANGE* pKey) {
    if (pKey->key == KEY_MASK_EXIT) {
        route_exit();
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) return FALSE;
    route_cursor(pKey);
    return TRUE;
}

void T_NAV_vERSave(void) {
    MutexHold edit(RES_NAV_EDIT);
    RTE_EDIT_RECORD& r = s_RteEdit;
    if (!T_NAV_bSaveRoute(static_cast<U16>(r.nIndex), &r.Route, FALSE))
        return navedit::click(false);
    U_PEERWEAVE_u16SendStorageUpdate();
    navedit::close();
    if (r.pSave) r.pSave(r.nIndex);
    navedit::click(true);
}

void T_NAV_vERCancel(void) {
    MutexHold edit(RES_NAV_EDIT);
    navedit::close();
    if (s_RteEdit.pCancel) s_RteEdit.pCancel(s_RteEdit.nIndex);
    navedit::click(true);
}

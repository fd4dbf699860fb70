// The edit-waypoint dialog (its keys, the longitude and share actions, the
// save through the map datum back to WGS 84) and the share-waypoints list
// of the unit link.
#include "wpmanager/window/t_nav_edit_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "lang/readouts.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/maths/datum.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav_alarm.h"
#include "navstore/store/t_nav_nvram.h"
#include "unitlink/client/t_gateway_nav_msg.h"
#include "unitlink/client/u_peerweave.h"
#include "nav/note/t_nav_note.h"

#include <cstdio>
#include <cstring>
#include <vector>

// The composed too-much-data question, the same in every language's place:
// the confirmation box asks it by this table.
LANG_TEXT s_tooManyText = {
    s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg,
    s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg,
    s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg,
    s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg, s_pTooManyMsg};

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_mob(void) {
    return WP_KIND(&s_WptEdit.Waypoint) == WP_KIND_MOB;
}

// A changed longitude text must read back as a longitude before the cursor
// may leave it.
bool longitude_ok(void) {
    if (!s_WptEdit.bLonDirty) return true;
    double lon = 0;
    if (U_NAV_bParsePosition(D_POSITION_LON, s_WptEdit.sLon, &lon, s_WptEdit.ePosFormat,
                             s_WptEdit.nLang) &&
        lon >= -180.0 && lon <= 180.0)
        return true;
    T_NAV_vSetNavUIError(&lang::Invalid_Longitude);
    return false;
}

void leave_value(WPT_EDIT_STATE row) {
    s_WptEdit.eState = row;
    s_WptEdit.nPosition = 0;
    navedit::click(true);
}

// The key table as the waypoint and the unit link allow: a man-overboard
// waypoint offers no position or icon, and the share row only while the
// link has found its peer.
void adjust_table(void) {
    const bool link = navedit::link_found();
    auto& t = navedit::s_aeNextState;
    if (link)
        T_NAV_EDIT_vUpdateWyptStateTable();
    else
        T_NAV_EDIT_vResetWyptStateTable();
    if (!is_mob()) {
        t[WPT_EDIT_NAME][2] = WPT_EDIT_LAT;
        t[WPT_EDIT_SHARE][0] = t[WPT_EDIT_SHARE][3] = WPT_EDIT_ICON;
    } else if (link) {
        t[WPT_EDIT_NAME][2] = WPT_EDIT_SHARE;
        t[WPT_EDIT_SHARE][0] = t[WPT_EDIT_SHARE][3] = WPT_EDIT_NAME;
    } else {
        t[WPT_EDIT_NAME][2] = WPT_EDIT_SAVE;
        t[WPT_EDIT_SAVE][0] = t[WPT_EDIT_SAVE][3] = WPT_EDIT_NAME;
    }
}

int column_of(CURSOR_POSITION c) {
    switch (c) {
    case CURSOR_NORTH:
        return 0;
    case CURSOR_EAST:
        return 1;
    case CURSOR_SOUTH:
        return 2;
    case CURSOR_WEST:
        return 3;
    default:
        return -1;
    }
}

void exit_key(void) {
    switch (s_WptEdit.eState) {
    case WPT_EDIT_NAME_VALUE: {
        char name[sizeof(WAYPOINT::sName) + 1] = {};
        std::memcpy(name, s_WptEdit.Waypoint.sName, sizeof(WAYPOINT::sName));
        navedit::trim_name(name, sizeof name);
        std::memset(s_WptEdit.Waypoint.sName, 0, sizeof(WAYPOINT::sName));
        std::memcpy(s_WptEdit.Waypoint.sName, name, strnlen(name, sizeof(WAYPOINT::sName)));
        leave_value(WPT_EDIT_NAME);
        return;
    }
    case WPT_EDIT_LAT_VALUE:
        return leave_value(WPT_EDIT_LAT);
    case WPT_EDIT_ICON_VALUE:
        return leave_value(WPT_EDIT_ICON);
    case WPT_EDIT_SHARE_VALUE:
        return leave_value(WPT_EDIT_SHARE);
    case WPT_EDIT_LON_VALUE:
        if (!longitude_ok()) return navedit::click(false);
        return leave_value(WPT_EDIT_LON);
    case WPT_EDIT_NAME:
    case WPT_EDIT_LAT:
    case WPT_EDIT_LON:
    case WPT_EDIT_ICON:
    case WPT_EDIT_SHARE:
    case WPT_EDIT_SAVE:
        if (s_WptEdit.bDirty) {
            T_NAV_CONF_vSetup(&lang::Save_Changes, T_NAV_vEWSave, T_NAV_vEWCancel);
            navedit::click(true);
        } else {
            T_NAV_vEWCancel();
        }
        return;
    default:
        T_NAV_EDIT_vResetState();
        return;
    }
}

void cursor_key(const MSG_KEY_CHANGE* pKey) {
    adjust_table();
    const int col = column_of(pKey->cursor);
    if (col < 0) return;
    const WPT_EDIT_STATE state = s_WptEdit.eState;
    if (state < 0 || state >= WPT_EDIT_STATE_COUNT) return;
    if (NAV_EDIT_ACTION_FP action = navedit::s_apAction[state][col]) {
        if (!action())
            navedit::click(false);
        else if (pKey->count <= 1)
            navedit::click(true);
        return;
    }
    const WPT_EDIT_STATE next = navedit::s_aeNextState[state][col];
    if (next == WPT_EDIT_NONE) return;
    s_WptEdit.eState = next;
    s_WptEdit.nPosition = 0;
    navedit::click(true);
}

} // namespace

void T_NAV_EDIT_vEditWaypointSetup(U32 nIndex, NAV_EDIT_INDEX_FP pSave, NAV_EDIT_INDEX_FP pCancel,
                                   LANG_TEXT* pTitle) {
    MutexHold edit(RES_NAV_EDIT);
    s_WptEdit.eState = WPT_EDIT_NAME;
    s_WptEdit.nPosition = 0;
    s_WptEdit.ePosFormat = navedit::position_format();
    s_WptEdit.nLang = navedit::current_language();
    s_WptEdit.nIndex = nIndex;
    T_NAV_vCopyWaypoint(static_cast<U16>(nIndex), &s_WptEdit.Waypoint);
    std::memset(s_WptEdit.sLat, 0, sizeof s_WptEdit.sLat);
    std::memset(s_WptEdit.sLon, 0, sizeof s_WptEdit.sLon);
    navedit::format_position(s_WptEdit.Waypoint.pt, s_WptEdit.ePosFormat, s_WptEdit.nLang,
                             s_WptEdit.sLat, s_WptEdit.sLon);
    s_WptEdit.pSave = pSave;
    s_WptEdit.pCancel = pCancel;
    s_WptEdit.bLatDirty = s_WptEdit.bLonDirty = s_WptEdit.bDirty = FALSE;
    navedit::open(NAV_EDIT_WAYPOINT, pTitle);
}

BOOLEAN T_NAV_vEditWaypointHandleKeys(const MSG_KEY_CHANGE* pKey) {
    if (pKey->key == KEY_MASK_EXIT) {
        exit_key();
        return TRUE;
    }
    if (pKey->key == KEY_MASK_CURSOR) {
        cursor_key(pKey);
        return TRUE;
    }
    return FALSE;
}

BOOLEAN T_NAV_bEWLonRight(void) {
    const S32 old = s_WptEdit.nPosition;
    S32 n = old + 1;
    while (n < 15 && s_WptEdit.sLon[n] != '\0' && !is_digit(s_WptEdit.sLon[n]))
        ++n;
    if (n < 15 && is_digit(s_WptEdit.sLon[n])) {
        s_WptEdit.nPosition = n;
        return TRUE;
    }
    if (!longitude_ok()) {
        s_WptEdit.nPosition = old;
        return FALSE;
    }
    s_WptEdit.eState = WPT_EDIT_ICON;
    s_WptEdit.nPosition = 0;
    return TRUE;
}

BOOLEAN T_NAV_bEWLonLeft(void) {
    if (s_WptEdit.nPosition <= 0) {
        if (!longitude_ok()) return FALSE;
        s_WptEdit.eState = WPT_EDIT_LON;
        s_WptEdit.nPosition = 0;
        return TRUE;
    }
    S32 n = s_WptEdit.nPosition - 1;
    while (n > 0 && !is_digit(s_WptEdit.sLon[n]))
        --n;
    s_WptEdit.nPosition = n < 0 ? 0 : n;
    return TRUE;
}

BOOLEAN T_NAV_bEWToggleShare(void) {
    if (T_NAV_TWR_bIsWaypointInSharedRoute(static_cast<U16>(s_WptEdit.nIndex))) {
        T_GATEWAY_NAV_vSetGatewayFeedbackMsg(
            navedit::text(&lang::Waypoint_in_shared_route, s_WptEdit.nLang));
        return FALSE;
    }
    s_WptEdit.Waypoint.u8Status ^= WP_NOT_SHARED;
    s_WptEdit.bDirty = TRUE;
    return TRUE;
}

BOOLEAN T_NAV_bEWSave(void) {
    T_NAV_vEWSaveCommon();
    return TRUE;
}

void T_NAV_vEWSaveCommon(void) {
    MutexHold edit(RES_NAV_EDIT);
    if (s_WptEdit.bLatDirty || s_WptEdit.bLonDirty) {
        double lat = 0, lon = 0;
        if (U_NAV_bParsePosition(D_POSITION_LAT, s_WptEdit.sLat, &lat, s_WptEdit.ePosFormat,
                                 s_WptEdit.nLang) &&
            U_NAV_bParsePosition(D_POSITION_LON, s_WptEdit.sLon, &lon, s_WptEdit.ePosFormat,
                                 s_WptEdit.nLang)) {
            // The texts are in the map datum the user reads; the store keeps
            // WGS 84.
            U32 datum = 0;
            if (db_read_valid_u32(FCID("SDTM"), &datum)) {
                double wlat = lat, wlon = lon;
                Datum_2_WGS84(static_cast<DATUM_PLANE>(datum), lat, lon, &wlat, &wlon);
                lat = wlat;
                lon = wlon;
            }
            POSITION deg{lat, lon};
            POINT mm{};
            nv_DegrToMeter(&deg, &mm);
            if (s_WptEdit.bLatDirty) s_WptEdit.Waypoint.pt.y = mm.y;
            if (s_WptEdit.bLonDirty) s_WptEdit.Waypoint.pt.x = mm.x;
        }
    }
    const U16 index = static_cast<U16>(s_WptEdit.nIndex);
    U_PEERWEAVE_u16SendWayPointEdit(index, &s_WptEdit.Waypoint);
    T_NAV_vSaveWaypoint(index, &s_WptEdit.Waypoint, FALSE, FALSE);
    // The flash full: the store writes it once there is room.
    if (nav_nvram_unwritten(NAV_DIR_WAYPOINTS, index)) T_NAV_vSetNavUIError(&lang::No_Waypoints);
    U_PEERWEAVE_u16SendStorageUpdate();
    navedit::close();
    if (s_WptEdit.pSave) s_WptEdit.pSave(s_WptEdit.nIndex);
}

void T_NAV_vEWSave(void) {
    T_NAV_vEWSaveCommon();
    navedit::click(true);
}

void T_NAV_vEWCancel(void) {
    MutexHold edit(RES_NAV_EDIT);
    navedit::close();
    if (s_WptEdit.pCancel) s_WptEdit.pCancel(s_WptEdit.nIndex);
    navedit::click(true);
}

// --- Share waypoints -------------------------------------------------------------------

namespace {

void list_share_waypoints(void) {
    S32 n = 0;
    T_NAV_vGetSortedWaypoints(s_WptShare.eSortBy, &n, s_WptShare.au16SortedIndexes,
                              static_cast<S32>(NAV_EDIT_LIST_MAX), TRUE, FALSE);
    s_WptShare.nCount = n > 0 ? static_cast<U32>(n) : 0;
}

WYPT_SHARE_STATUS stored_state(U16 id, U32* pShared) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    if (w != nullptr && WP_IS_LOCKED(w)) return WYPT_LOCKED;
    ++*pShared;
    return T_NAV_TWR_bIsWaypointInSharedRoute(id) ? WYPT_NOT_LOCKABLE : WYPT_SHARED;
}

void toggle_waypoint(void) {
    TMP_SHARE_STATUS& e = s_WptShare.shareStatus[s_WptShare.nPosition];
    switch (e.eShareState) {
    case WYPT_NOT_LOCKABLE:
        T_GATEWAY_NAV_vSetGatewayFeedbackMsg(
            navedit::text(&lang::Waypoint_in_shared_route, s_WptShare.nLang));
        return navedit::click(false);
    case WYPT_LOCKED:
        e.eShareState = WYPT_SHARED;
        ++s_WptShare.sharedCount;
        break;
    case WYPT_SHARED:
        e.eShareState = WYPT_LOCKED;
        --s_WptShare.sharedCount;
        break;
    }
    s_WptShare.bIsDirty = TRUE;
    navedit::click(true);
}

// A new order lists the waypoints again; each state stays with its
// waypoint.
void reorder(NAV_WPT_SORT_ORDER eOrder) {
    s_WptShare.eSortBy = eOrder;
    navedit::store_list_order(eOrder);
    const U32 n = s_WptShare.nCount;
    std::vector<TMP_SHARE_STATUS> old(s_WptShare.shareStatus, s_WptShare.shareStatus + n);
    list_share_waypoints();
    for (U32 i = 0; i < s_WptShare.nCount; ++i) {
        const U16 id = s_WptShare.au16SortedIndexes[i];
        TMP_SHARE_STATUS e{id, WYPT_SHARED};
        for (const TMP_SHARE_STATUS& o : old)
            if (o.sortedIndex == id) {
                e.eShareState = o.eShareState;
                break;
            }
        s_WptShare.shareStatus[i] = e;
    }
    navedit::click(true);
}

void share_cursor(const MSG_KEY_CHANGE* pKey) {
    WPT_SHARE_RECORD& r = s_WptShare;
    const S32 last = static_cast<S32>(r.nCount) - 1;
    switch (pKey->cursor) {
    case CURSOR_NORTH:
        if (r.nPosition <= -3) {
            navedit::click(false);
            break;
        }
        --r.nPosition;
        if (r.nPosition < r.nTop) r.nTop = r.nPosition;
        navedit::first_click(pKey);
        break;
    case CURSOR_SOUTH:
        if (r.nPosition >= last) {
            navedit::click(false);
            break;
        }
        ++r.nPosition;
        if (r.nPosition > r.nTop + 4) ++r.nTop;
        navedit::first_click(pKey);
        break;
    case CURSOR_EAST:
        if (r.nPosition == -1) {
            if (r.eSortBy == NAV_WPT_SORT_BY_DISTANCE) {
                navedit::click(false);
                break;
            }
            reorder(r.eSortBy == NAV_WPT_SORT_BY_TIME ? NAV_WPT_SORT_BY_DISTANCE
                                                      : NAV_WPT_SORT_BY_TIME);
        } else if (r.nPosition == -2) {
            U32 shared = 0;
            for (U32 i = 0; i < r.nCount; ++i) {
                if (r.shareStatus[i].eShareState == WYPT_SHARED)
                    r.shareStatus[i].eShareState = WYPT_LOCKED;
                if (r.shareStatus[i].eShareState == WYPT_NOT_LOCKABLE) ++shared;
            }
            r.sharedCount = shared;
            r.bIsDirty = TRUE;
            navedit::click(true);
        } else if (r.nPosition == -3) {
            for (U32 i = 0; i < r.nCount; ++i)
                if (r.shareStatus[i].eShareState == WYPT_LOCKED)
                    r.shareStatus[i].eShareState = WYPT_SHARED;
            r.sharedCount = r.nCount;
            r.bIsDirty = TRUE;
            navedit::click(true);
        } else {
            toggle_waypoint();
        }
        break;
    case CURSOR_WEST:
        if (r.nPosition == -1) {
            if (r.eSortBy == NAV_WPT_SORT_BY_NAME) {
                navedit::click(false);
                break;
            }
            reorder(r.eSortBy == NAV_WPT_SORT_BY_TIME ? NAV_WPT_SORT_BY_NAME
                                                      : NAV_WPT_SORT_BY_TIME);
        } else if (r.nPosition < -1) {
            navedit::click(false);
        } else {
            toggle_waypoint();
        }
        break;
    default:
        break;
    }
    r.bTooMany = FALSE;
    if (r.sharedCount > SHARE_WAYPOINT_LIMIT) {
        r.nCountTooMany = static_cast<S32>(r.sharedCount - SHARE_WAYPOINT_LIMIT);
        r.bTooMany = TRUE;
    }
}

} // namespace

void navedit_compose_too_many(S32 nWaypointsOver, S32 nRoutesOver) {
    // The text is cut at its two marks; each piece is bounded by the text's
    // own room, and the whole by the message's.
    char text[200] = {};
    std::snprintf(text, sizeof text, "%s",
                  navedit::text(&lang::Peerweave_too_much_cnfrm, navedit::current_language()));
    const char* piece[3] = {text, "", ""};
    int n = 1;
    for (char* p = text; *p != '\0' && n < 3; ++p)
        if (*p == '#') {
            *p = '\0';
            piece[n++] = p + 1;
        }
    std::snprintf(s_pTooManyMsg, sizeof s_pTooManyMsg, "%s%d %s%d %s", piece[0], nWaypointsOver,
                  piece[1], nRoutesOver, piece[2]);
}

BOOLEAN T_NAV_EDIT_bShareWaypointSetup(void) {
    MutexHold edit(RES_NAV_EDIT);
    s_WptShare.eSortBy = navedit::list_order();
    list_share_waypoints();
    s_WptShare.sharedCount = 0;
    if (s_WptShare.nCount == 0) return FALSE;
    {
        MutexHold data(RES_NAV_DATA);
        for (U32 i = 0; i < s_WptShare.nCount; ++i) {
            const U16 id = s_WptShare.au16SortedIndexes[i];
            s_WptShare.shareStatus[i] =
                TMP_SHARE_STATUS{id, stored_state(id, &s_WptShare.sharedCount)};
        }
    }
    s_WptShare.nPosition = s_WptShare.nTop = -3;
    s_WptShare.ePosFormat = navedit::position_format();
    s_WptShare.bIsDirty = FALSE;
    s_WptShare.bTooMany = FALSE;
    s_WptShare.nCountTooMany = 0;
    s_WptShare.nLang = navedit::current_language();
    navedit::open(NAV_EDIT_SHARE_WAYPOINTS, s_pNavEditTitle);
    return TRUE;
}

BOOLEAN T_NAV_EDIT_bShareWaypointsHandleKeys(const MSG_KEY_CHANGE* pKey) {
    if (pKey->key == KEY_MASK_EXIT) {
        if (s_WptShare.bIsDirty && s_WptShare.bTooMany) {
            navedit_compose_too_many(s_WptShare.nCountTooMany, s_RteShare.nCountTooMany);
            T_NAV_CONF_vSetup(&s_tooManyText, T_NAV_vSWCancel, nullptr);
        } else if (s_WptShare.bIsDirty) {
            T_NAV_CONF_vSetup(&lang::Save_Changes, T_NAV_EDIT_vDoSaveSharedWaypoints,
                              T_NAV_vSWCancel);
        } else {
            T_NAV_EDIT_vResetState();
        }
        navedit::click(true);
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) return FALSE;
    share_cursor(pKey);
    return TRUE;
}

void T_NAV_EDIT_vSaveSharedWaypoints(void) {
    MutexHold edit(RES_NAV_EDIT);
    if (s_WptShare.nCount == 0) return navedit::click(true);
    const U16 size = T_NAV_TWR_u16GetMaxUsedWaypoint();
    auto* changes = static_cast<BOOLEAN*>(H_MEMORY_pvMalloc(size > 0 ? size : 1));
    if (changes != nullptr) std::memset(changes, 0, size > 0 ? size : 1);
    for (U32 i = 0; i < s_WptShare.nCount; ++i) {
        const TMP_SHARE_STATUS& e = s_WptShare.shareStatus[i];
        if (e.eShareState == WYPT_NOT_LOCKABLE) continue;
        WAYPOINT copy{};
        {
            MutexHold data(RES_NAV_DATA);
            const WAYPOINT* w = T_NAV_pGetWaypoint(e.sortedIndex);
            if (w == nullptr) continue;
            const bool locked = e.eShareState == WYPT_LOCKED;
            if (locked == WP_IS_LOCKED(w)) continue;
            copy = *w;
        }
        if (e.eShareState == WYPT_LOCKED)
            copy.u8Status |= WP_NOT_SHARED;
        else
            copy.u8Status &= static_cast<U8>(~WP_NOT_SHARED);
        if (changes != nullptr && e.sortedIndex < size)
            changes[e.sortedIndex] = e.eShareState == WYPT_LOCKED ? 2 : 1;
        U_PEERWEAVE_vIncOfflineOperation();
        T_NAV_vSaveWaypoint(e.sortedIndex, &copy, FALSE, FALSE);
    }
    U_PEERWEAVE_u16SendStorageUpdate();
    T_NAV_TWR_vHashWaypoints();
    if (changes != nullptr) T_GATEWAY_NAV_vStartBulkWayptShare(size, changes);
    navedit::click(true);
}

void T_NAV_EDIT_vDoSaveSharedWaypoints(void) {
    MutexHold edit(RES_NAV_EDIT);
    T_NAV_EDIT_vSaveSharedWaypoints();
    navedit::close_with_click();
}

void T_NAV_vSWCancel(void) {
    MutexHold edit(RES_NAV_EDIT);
    navedit::close_with_click();
}

// Small helpers of the navigation engine: settings reads that ask for a
// valid value, the navigation windows and their hot items, key clicks and
// the module's log line format.
#include "nav/engine/t_nav_internal.h"

#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "graphics/icons.h"
#include "lang/nav.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_menu.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace navengine {

NavDataLock::NavDataLock() {
    L_MUTEX_LockWait(RES_NAV_DATA);
}
NavDataLock::~NavDataLock() {
    L_MUTEX_Unlock(RES_NAV_DATA);
}

void put_u32(FOURCHARID key, U32 v, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingU32(key, v, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
}

void put_s32(FOURCHARID key, S32 v, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingS32(key, v, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
}

void put_float(FOURCHARID key, F32 v, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingFloat(key, v, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
}

void put_bool(FOURCHARID key, BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

BOOLEAN boat_position(POINT* p) {
    S32 x = 0, y = 0;
    if (!db_read_valid_s32(FCID("ILON"), &x) || !db_read_valid_s32(FCID("ILAT"), &y)) return FALSE;
    p->x = x;
    p->y = y;
    return TRUE;
}

U16 depth_cm(void) {
    F32 d = 0;
    DB_DATA_TYPE v;
    if (!H_DATABASE_bFetch(FCID("IDEP"), &v, nullptr, nullptr)) return 0;
    d = v.fVal;
    if (!(d > 0)) return 0;
    if (d > 655.35f) d = 655.35f;
    return static_cast<U16>(lrint(d * 100.0));
}

void register_hot_everywhere(LANG_TEXT* pName, MENU_PRIORITY prio, void (*fn)(void),
                             BOOLEAN bConfirm, const ICON* pIcon) {
    for (const NavWindow& w : s_aNavViews)
        U_MENU_bRegisterHotActionMenu(pName, pIcon, prio, fn, bConfirm, M_BASIC, w.view, w.split);
}

void register_track_hot_items(const NavWindow& w) {
    U_MENU_bRegisterHotActionMenu(&lang::Clear_Current_Track, &clear_icon, MENU_CLEAR_CTRACK,
                                  T_NAV_vClearCurrentTrack, TRUE, M_BASIC, w.view, w.split);
    U_MENU_bRegisterHotActionMenu(&lang::Save_Current_Track, &Save_icon, MENU_SAVE_CTRACK,
                                  T_NAV_vSaveCurrentTrack, TRUE, M_BASIC, w.view, w.split);
}

void register_track_hot_everywhere(void) {
    for (const NavWindow& w : s_aNavViews)
        register_track_hot_items(w);
}

void remove_hot_everywhere(LANG_TEXT* pName) {
    for (const NavWindow& w : s_aNavViews)
        U_MENU_bUnregisterHotMenuItem(pName, w.view, w.split);
}

// View -1: the item belongs to whatever view is current.
void register_hot_full(LANG_TEXT* pName, MENU_PRIORITY prio, void (*fn)(void), BOOLEAN bConfirm) {
    U_MENU_bRegisterHotActionMenu(pName, nullptr, prio, fn, bConfirm, M_BASIC,
                                  static_cast<LAYER_ID>(-1), SPLIT_FULL_WINDOW);
}

void remove_hot_full(LANG_TEXT* pName) {
    U_MENU_bUnregisterHotMenuItem(pName, static_cast<LAYER_ID>(-1), SPLIT_FULL_WINDOW);
}

void click(BOOLEAN good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void request_redraw(void) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void restart_autozoom_timer(void) {
    if (s_clkAutoZoom) L_TIMER_Start(s_clkAutoZoom, 5000, 0, SEMA_NAVI_AUTOZOOM_RESTORE);
}

void log_nav(int line, const char* fn, const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    log_me("[%d]%s: %s", line, fn, text);
}

BOOLEAN waypoint_position(U16 id, POINT* p) {
    if (id == NAV_NO_ID) return FALSE;
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    if (!w || !WP_IS_WAYPOINT_KIND(WP_KIND(w))) return FALSE;
    *p = w->pt;
    return TRUE;
}

} // namespace navengine

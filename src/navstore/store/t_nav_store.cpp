// The navigation store's state, its lock and the helpers its modules share.
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "nav/maths/nv_navig.h"
#include "navstore/store/t_nav_group_internal.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_network.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"

#include <atomic>
#include <cstdio>
#include <cstring>

NAV_STORE_STATE g_nav;

namespace {

#ifndef NDEBUG
// Where the outermost hold was taken; written only by the holder.
thread_local int t_depth = 0;
char s_site[96];
#endif

} // namespace

void nav_lock_at(const char* file, int line) {
#ifndef NDEBUG
    if (t_depth == 0 && L_MUTEX_GetOwnerTaskID(RES_STATIC_TRACK) == L_TASK_GetID(0) &&
        L_MUTEX_GetOwnerTaskID(RES_STATIC_TRACK) != 0)
        log_me("RES_NAV_DATA taken at %s:%d while holding RES_STATIC_TRACK (lock order)", file,
               line);
#endif
    L_MUTEX_LockWait(RES_NAV_DATA);
#ifndef NDEBUG
    if (t_depth++ == 0) {
        const char* base = strrchr(file, '/');
        snprintf(s_site, sizeof s_site, "%s:%d task %d", base ? base + 1 : file, line,
                 static_cast<int>(L_TASK_GetID(0)));
    }
#else
    (void)file;
    (void)line;
#endif
}

void nav_unlock(void) {
#ifndef NDEBUG
    if (t_depth > 0 && --t_depth == 0) s_site[0] = '\0';
#endif
    L_MUTEX_Unlock(RES_NAV_DATA);
}

const char* nav_lock_owner_site(void) {
#ifndef NDEBUG
    return s_site;
#else
    return "";
#endif
}

WAYPOINT* nav_waypoint_of_id(U16 id) {
    if (id == NAV_NO_ID || (id & 0xC000) != 0) return nullptr;
    const U16 slot = NAV_ID_SLOT(id);
    if (slot >= NAV_MAX_WAYPOINTS) return nullptr;
    return nav_slot(NAV_ID_TABLE(id), slot);
}

U32 nav_now(void) {
    U32 v = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("IDTM"), &v, &valid, nullptr) || !valid) return 0;
    return v;
}

bool nav_link_has_waypoint_room(void) {
    return T_GATEWAY_NAV_s16GetPeerweaveEmptyWaypoints() >= 1;
}

void nav_copy_name(char* dst, size_t dstSize, const char* src) {
    if (dstSize == 0) return;
    size_t i = 0;
    for (; src && i + 1 < dstSize && src[i]; ++i)
        dst[i] = src[i];
    for (; i < dstSize; ++i)
        dst[i] = '\0';
}

S32 nav_wrap_dx(S64 dx) {
    if (dx > NV_MAX_X)
        dx -= NV_WORLD_WIDTH;
    else if (dx < -NV_MAX_X)
        dx += NV_WORLD_WIDTH;
    return static_cast<S32>(dx);
}

void T_NAV_vResetStore(void) {
    NAV_GUARD();
    memset(&g_nav, 0, sizeof g_nav);
    nav_group_reset();
    nav_network_reset();
    g_nav.s_nMaxShareWaypointIndex = -1;
    g_nav.s_nMinLockWaypointIndex = NAV_MAX_WAYPOINTS - 1;
    g_nav.s_nSeperateWaypointIndex = -1;
    g_nav.s_nMaxShareRouteIndex = -1;
    g_nav.s_nMinLockRouteIndex = NAV_MAX_ROUTES - 1;
    g_nav.s_nSeperateRouteIndex = -1;
    nav_fill(g_nav.s_bDeclutterWaypoints, DCLTR_NO_NEIGHBOUR);
    nav_fill(g_nav.s_bDeclutterWaypointsLeft, DCLTR_NO_NEIGHBOUR);
    nav_fill(g_nav.s_dDistanceCache, -1.0);
}

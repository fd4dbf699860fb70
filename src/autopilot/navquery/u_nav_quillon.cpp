// Whether a waypoint or a recorded path lies within the autopilot's reach
// of the boat: the queries the navigation task's go-to actions make before
// they hand a target over. They run in the caller's thread and hold
// RES_NAV_DATA only for the copy of a position or a distance.
#include "autopilot/navquery/u_nav_quillon.h"
#include "autopilot/client/u_nav_quillon_mail.h"
#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "nav/maths/nv_navig.h"
#include "navstore/store/t_nav_store.h"

BOOLEAN U_NAV_QUILLON_bIsLorpathCloseForQuillonNav(U32 u32Lorpath) {
    if (u32Lorpath > 0xFFFF) return FALSE;
    U32 dtg = 0;
    {
        MutexHold hold(RES_NAV_DATA);
        const LORPATH_HEADER* h = T_NAV_pGetLorpathHeader(static_cast<U16>(u32Lorpath));
        if (h == nullptr) return FALSE;
        dtg = h->u32ClosestDTG;
    }
    return U_NAV_QUILLON_bIsCloseStatuteMiles(
        static_cast<float>(dConvertFromInternal(dtg, D_DISTANCE, U_STAT_MILES)));
}

BOOLEAN U_NAV_QUILLON_bIsWaypointCloseForQuillonNav(U16 id) {
    if (id == 0xFFFF) return FALSE;
    POINT wp{};
    {
        MutexHold hold(RES_NAV_DATA);
        const WAYPOINT* w = T_NAV_pGetWaypoint(id);
        if (w == nullptr) return FALSE;
        wp = w->pt;
    }
    S32 lat = 0, lon = 0;
    BOOLEAN latValid = FALSE, lonValid = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &latValid, nullptr) || !latValid ||
        !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &lonValid, nullptr) || !lonValid)
        return FALSE;
    const POINT boat{lon, lat};
    POSITION from{}, to{};
    double course = 0, nm = 0;
    nv_MeterToDegr(&boat, &from);
    nv_RouteAngle(&boat, &wp, &course);
    nv_MeterToDegr(&wp, &to);
    nv_CalcDistance(&from, &to, course, &nm);
    return U_NAV_QUILLON_bIsCloseStatuteMiles(dGenericConvert(nm, U_NAUT_MILES, U_STAT_MILES));
}

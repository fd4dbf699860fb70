// What the chart side asks of the navigation store that the store does not
// offer yet: the AIS target nearest a point.
#include "core/h_database.h"
#include "nav/nv_navig.h"
#include "navstore/t_nav_ais.h"
#include "nmea/ais/t_nmea_ais.h"

BOOLEAN T_NAV_bFindNearbyAisTarget(const POINT* pPoint, double fMaxNm, ais_DeviceInfo** ppTarget) {
    BOOLEAN on = FALSE;
    if (!pPoint || !ppTarget || !db_read_valid_bool(FCID("SAIS"), &on) || !on) return FALSE;
    POSITION from{};
    if (nv_Failed(nv_MeterToDegr(pPoint, &from))) return FALSE;
    ais_DeviceInfo* best = nullptr;
    double bestNm = 0;
    ais_DeviceInfo* t = nullptr;
    for (int i = 0; T_NMEA_bScanAisPoints(i, &t); ++i) {
        const aisTargetINFO& a = t->aisInfo;
        if (!a.validTarget || !a.validityFlag[SHIPPOS_FLAG_INDEX]) continue;
        const POSITION to{a.Latitude, a.Longitude};
        double bearing = 0, nm = 0;
        if (nv_Failed(nv_GeoRouteAngle(&from, &to, &bearing)) ||
            nv_Failed(nv_CalcDistance(&from, &to, bearing, &nm)))
            continue;
        if (fMaxNm > 0 && nm > fMaxNm) continue;
        if (!best || nm < bestNm) {
            best = t;
            bestNm = nm;
        }
    }
    if (!best) return FALSE;
    *ppTarget = best;
    return TRUE;
}

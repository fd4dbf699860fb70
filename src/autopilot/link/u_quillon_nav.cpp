// The navigation records of the autopilot link and the unit's store, and
// the merge of an edited route into the one travelled.
#include "autopilot/link/u_quillon_nav.h"
#include "nav/maths/nv_navig.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kLinkUnitsPerDegree = 6000000.0;

// Degrees to link units, truncated toward zero.
S32 to_link(double degrees) {
    return static_cast<S32>(std::trunc(degrees * kLinkUnitsPerDegree));
}

} // namespace

BOOLEAN T_QUILLON_bConvertLL2MM(POINT* pPt, S32 s32Lat, S32 s32Lon) {
    POSITION pos{};
    pos.lat = s32Lat / kLinkUnitsPerDegree;
    pos.lon = s32Lon / kLinkUnitsPerDegree;
    return nv_DegrToMeter(&pos, pPt) == NV_OK ? TRUE : FALSE;
}

BOOLEAN U_QUILLON_bConvertMM2LL(const POINT* pPt, S32* ps32Lat, S32* ps32Lon) {
    POSITION pos{};
    if (nv_MeterToDegr(pPt, &pos) != NV_OK) return FALSE;
    *ps32Lat = to_link(pos.lat);
    *ps32Lon = to_link(pos.lon);
    return TRUE;
}

BOOLEAN U_QUILLON_bWaypointToGmsg(const WAYPOINT* pWaypoint, GMSG_QUILN_U_WAYPOINT* pRecord,
                                  U32 u32Language) {
    std::memset(static_cast<void*>(pRecord), 0, sizeof *pRecord);
    if (!U_QUILLON_bConvertMM2LL(&pWaypoint->pt, &pRecord->s32coordY, &pRecord->s32coordX))
        return FALSE;
    char name[sizeof pWaypoint->sName + 1] = {};
    std::memcpy(name, pWaypoint->sName, sizeof pWaypoint->sName);
    U_UNICODE_vFromVX(pRecord->uName, name, QUILLON_NAME_UNITS, u32Language);
    pRecord->u32DateTime = pWaypoint->u32DateTime;
    pRecord->u16depth = pWaypoint->u16Depth;
    pRecord->u8icon = pWaypoint->u8Icon;
    pRecord->u8status = WP_KIND(pWaypoint);
    return TRUE;
}

BOOLEAN U_QUILLON_bGmsgToWaypoint(const GMSG_QUILN_U_WAYPOINT* pRecord, WAYPOINT* pWaypoint,
                                  POINT* pOrigin, U32 u32Language) {
    std::memset(static_cast<void*>(pWaypoint), 0, sizeof *pWaypoint);
    char name[QUILLON_NAME_UNITS + 1] = {};
    U_UNICODE_vToVX(name, pRecord->uName, QUILLON_NAME_UNITS, u32Language);
    std::memcpy(pWaypoint->sName, name, sizeof pWaypoint->sName);
    pWaypoint->u32DateTime = pRecord->u32DateTime;
    pWaypoint->u16Depth = pRecord->u16depth;
    pWaypoint->u8Icon = pRecord->u8icon;
    pWaypoint->u8Status = pRecord->u8status & WP_KIND_MASK;
    if (pOrigin != nullptr)
        T_QUILLON_bConvertLL2MM(pOrigin, pRecord->s32OriginPtY, pRecord->s32OriginPtX);
    return T_QUILLON_bConvertLL2MM(&pWaypoint->pt, pRecord->s32coordY, pRecord->s32coordX);
}

bool u_quillon_is_unnamed(const char* sName) {
    return std::strncmp(sName, quillon::kUnnamedPoint, 12) == 0;
}

double U_QUILLON_dCrossTrackNm(const POINT* current, const POINT* target, double trackDeg,
                               double bearingDeg) {
    POSITION a{}, b{};
    nv_MeterToDegr(current, &a);
    nv_MeterToDegr(target, &b);
    double nm = 0;
    nv_CalcDistance(&a, &b, bearingDeg, &nm);
    const double diff = std::fmod(trackDeg - bearingDeg + 360.0, 360.0);
    return nm * std::sin(diff * M_PI / 180.0);
}

BOOLEAN U_QUILLON_bMergeRoute(U16* A, U32 f, U16* U, U32 n, U32 nCapacity,
                              const QL_ROUTE_MERGE_OPS& ops) {
    if (n > nCapacity || f > nCapacity) return FALSE;
    if (n == f) {
        for (U32 i = 0; i < n; ++i) {
            if (A[i] == U[i]) continue;
            if (U[i] == 0xFFFF) {
                U[i] = ops.store(i, A[i]);
                if (U[i] == 0xFFFF) return FALSE;
            }
            A[i] = U[i];
        }
        return TRUE;
    }
    const U32 common = n < f ? n : f;
    U32 k = 0;
    while (k < common && A[k] == U[k])
        ++k;
    if (n < f) ops.removed(A[k]);
    // Points past the edit are moved along; one the store does not know
    // yet (an edit of more than one point) is stored rather than lost.
    for (U32 j = k; j < n; ++j) {
        if (U[j] == 0xFFFF) {
            U[j] = ops.store(j, 0xFFFF);
            if (U[j] == 0xFFFF) return FALSE;
        }
        A[j] = U[j];
    }
    return TRUE;
}

// The navigation records of the autopilot link and the unit's store, and
// the merge of an edited route into the one travelled.
#include "autopilot/link/u_quillon_nav.h"
#include "autopilot/link/u_crcst.h"
#include "core/runtime/log_limit.h"
#include "nav/maths/nv_navig.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kLinkUnitsPerDegree = 6000000.0;

// An autopilot can send refused paths at will.
LOG_LIMIT s_refusedPaths = {"T_QUILLON: refused paths", 0, 0, 0};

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

U32 U_QUILLON_u32PointsHash(const S32* pWords, U32 nWords) {
    return U_CRCST_u32Calc(0xFFFFFFFFu, reinterpret_cast<const U32*>(pWords),
                           static_cast<int>(nWords));
}

bool quillon::lorpath_record_ok(const GMSG_QUILN_U_LORPATH* rec, bool bFollow) {
    if (rec == nullptr) return false;
    const int m = rec->daPoints.nMembers;
    if (m < 0 || (m & 1) || m > 2 * NAV_MAX_LORPATH_POINTS || (m > 0 && !rec->daPoints.pData)) {
        log_limited(&s_refusedPaths, "T_QUILLON: a path of %d members refused", m);
        return false;
    }
    if (bFollow && (m == 0 || rec->u32ClosestPt >= static_cast<U32>(m / 2))) {
        log_limited(&s_refusedPaths, "T_QUILLON: a path of %d points with target %u refused", m / 2,
                    static_cast<unsigned>(rec->u32ClosestPt));
        return false;
    }
    return true;
}

BOOLEAN U_QUILLON_bGmsgToLorpath(const GMSG_QUILN_U_LORPATH* pGmsgLorpath, LORPATH* pLorpath,
                                 U32 u32Language) {
    if (pLorpath == nullptr) return FALSE;
    std::memset(static_cast<void*>(pLorpath), 0, sizeof *pLorpath);
    if (pGmsgLorpath == nullptr) return FALSE;
    LORPATH_HEADER& h = pLorpath->tHeader;
    const GMSG_QUILN_U_LORPATH& r = *pGmsgLorpath;
    char name[QUILLON_NAME_UNITS + 1] = {};
    U_UNICODE_vToVX(name, r.uName, QUILLON_NAME_UNITS, u32Language);
    std::memcpy(h.sName, name, sizeof h.sName - 1);
    // Whole points only, never more than a path holds.
    const int members =
        std::clamp(r.daPoints.pData ? r.daPoints.nMembers : 0, 0, 2 * NAV_MAX_LORPATH_POINTS);
    h.nCount = static_cast<U32>(members / 2);
    h.u64UID = static_cast<U64>(r.u32UID_H) << 32 | r.u32UID_L;
    h.u32DateTime = r.u32DateTime;
    h.u32DateTimeLastUsed = r.u32LastUsed;
    h.u32TotalLengthFt = r.u32TotalLength;
    h.u32Style = r.u32Style;
    h.u32Color = r.u32Color;
    h.u32Visible = 1;
    h.u32ClosestTP = r.u32ClosestPt;
    h.ptOriginPt = {r.s32OriginPtX, r.s32OriginPtY};
    h.u32ClosestDTG = r.u16distance / 10u;
    h.u32ClosestBRG = r.u16bearing / 10u;
    const auto* words = static_cast<const S32*>(r.daPoints.pData);
    h.u32PointsHash = U_QUILLON_u32PointsHash(words, 2 * h.nCount);
    for (U32 i = 0; i < h.nCount; ++i) {
        POINT& p = pLorpath->aTrackPoints[i];
        T_QUILLON_bConvertLL2MM(&p, words[2 * i + 1], words[2 * i]);
        if (i == 0) h.ptLowerLeft = h.ptUpperRight = p;
        h.ptLowerLeft.x = std::min(h.ptLowerLeft.x, p.x);
        h.ptLowerLeft.y = std::min(h.ptLowerLeft.y, p.y);
        h.ptUpperRight.x = std::max(h.ptUpperRight.x, p.x);
        h.ptUpperRight.y = std::max(h.ptUpperRight.y, p.y);
    }
    return TRUE;
}

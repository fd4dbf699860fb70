// Saved tracks (headers in memory, bodies in flash) with their display
// settings, recorded paths, their closest points and nearby search, the
// back-track path for the autopilot, the waypoint evaluation and the AIS
// target nearest a point.
#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "navstore/store/t_nav_store_calls.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_ais.h"
#include "navstore/store/t_nav_store.h"
#include "nmea/ais/t_nmea_ais.h"
#include "autopilot/common/u_quillon_common.h"
#include "navstore/codec/nav_codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double kNoDistance = 3141592.653589793;
constexpr double kGapNm = 0.10862203;      // an eighth of a statute mile
constexpr double kStatToNaut = 0.86897624; // nautical miles per statute mile
constexpr int kBackTrackRing = 4000;

FOURCHARID nibble_key(char kind, U16 index) {
    return MAKE_FOURCHARID('S', 'N', kind, static_cast<char>('1' + index / 8));
}

FOURCHARID visibility_key(U16 index) {
    return index < 32 ? FCID("SNTV") : FCID("SNV2");
}

U32 visibility_bit(U16 index) {
    return 1u << (index < 32 ? index : index - 32);
}

S32 get_nibble(char kind, U16 index, S32 unset) {
    if (index >= NAV_MAX_TRACKS) return unset;
    U32 v = 0;
    if (!H_DATABASE_bFetchU32(nibble_key(kind, index), &v, nullptr, nullptr)) return unset;
    return static_cast<S32>((v >> (4 * (index % 8))) & 0xF);
}

BOOLEAN set_nibble(char kind, U16 index, S32 value) {
    if (index >= NAV_MAX_TRACKS) return FALSE;
    const FOURCHARID key = nibble_key(kind, index);
    const U32 shift = 4 * (index % 8);
    const U32 old = db_stored_u32(key, 0);
    const U32 v = (old & ~(0xFu << shift)) | ((static_cast<U32>(value) & 0xF) << shift);
    H_DATABASE_bUpdateValueU32(key, v, P_NORMAL);
    return TRUE;
}

POSITION to_degrees(POINT p) {
    POSITION pos{0.0, 0.0};
    nv_MeterToDegr(&p, &pos);
    return pos;
}

// Rhumb bearing (degrees) and distance (nautical miles) from a to b.
bool bearing_distance(POINT a, POINT b, double* pBearing, double* pNm) {
    double brg = 0.0;
    if (nv_Failed(nv_RouteAngle(&a, &b, &brg))) return false;
    const POSITION pa = to_degrees(a), pb = to_degrees(b);
    if (nv_Failed(nv_CalcDistance(&pa, &pb, brg, pNm))) return false;
    *pBearing = brg;
    return true;
}

POINT boat_position() {
    S32 x = 0, y = 0;
    if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr) ||
        !H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr))
        return POINT{0, 0};
    return POINT{x, y};
}

U32 closest_point(POINT ref, const LORPATH* p, U32* pnBearing, U32* pnDistance) {
    double best = kNoDistance, bestBrg = 0.0;
    U32 index = 0;
    const U32 n =
        p->tHeader.nCount > NAV_MAX_LORPATH_POINTS ? NAV_MAX_LORPATH_POINTS : p->tHeader.nCount;
    for (U32 i = 0; i < n; ++i) {
        double brg = 0.0, nm = 0.0;
        if (!bearing_distance(ref, p->aTrackPoints[i], &brg, &nm)) continue;
        if (nm < best) {
            best = nm;
            bestBrg = brg;
            index = i;
        }
    }
    if (pnDistance) {
        // An empty path keeps the start value, far beyond 32 bits of metres.
        const double m = dConvertToInternal(best, D_DISTANCE, U_NAUT_MILES);
        *pnDistance = m >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<U32>(m);
    }
    if (pnBearing) *pnBearing = static_cast<U32>(bestBrg);
    return index;
}

void set_closest(LORPATH* p, POINT ref) {
    U32 brg = 0, dist = 0;
    p->tHeader.u32ClosestTP = closest_point(ref, p, &brg, &dist);
    p->tHeader.u32ClosestDTG = dist;
    p->tHeader.u32ClosestBRG = brg;
}

} // namespace

// --- Saved tracks ----------------------------------------------------------------------

U16 T_NAV_nAddTrack(TRACK* pTrack, U32 u32DateTime, const char* sName,
                    BOOLEAN bOverridePointOfSale) {
    if (!pTrack || !T_NAV_NVRAM_bTrackHeaderUsable(&pTrack->sHeader)) return NAV_NO_ID;
    NAV_GUARD();
    S32 index = -1;
    for (S32 i = 0; i < NAV_MAX_TRACKS && index < 0; ++i)
        if (g_nav.s_TrackHeader[i].u16Count == 0) index = i;
    if (index < 0) return NAV_NO_ID;
    TRACK_HEADER& h = pTrack->sHeader;
    h.u32DateTime = u32DateTime;
    if (sName) {
        nav_copy_name(h.sName, sizeof h.sName, sName);
    } else {
        char name[8];
        snprintf(name, sizeof name, "%02d", index + 1);
        nav_copy_name(h.sName, sizeof h.sName, name);
    }
    g_nav.s_TrackHeader[index] = h;
    T_NAV_NVRAM_vSaveTrack(pTrack, static_cast<U16>(index), bOverridePointOfSale);
    const U16 idx = static_cast<U16>(index);
    S32 colour = db_stored_s32(FCID("SNRC"), 16);
    if (colour == 16) colour = rand() % 15;
    set_nibble('S', idx, db_stored_s32(FCID("SNDS"), 0));
    set_nibble('C', idx, colour);
    const U32 vis = db_stored_u32(visibility_key(idx), 0xFFFFFFFF);
    const bool show = (db_stored_u32(FCID("SNDV"), 1) & 0xFF) != 0;
    H_DATABASE_bUpdateValueU32(visibility_key(idx),
                               show ? vis | visibility_bit(idx) : vis & ~visibility_bit(idx),
                               P_NORMAL);
    return idx;
}

void T_NAV_vRenameTrack(U16 nIndex, const char* sName) {
    if (nIndex >= NAV_MAX_TRACKS || !sName) return;
    NAV_GUARD();
    TRACK* t = T_NAV_NVRAM_pLoadTrack(nIndex);
    nav_copy_name(t->sHeader.sName, sizeof t->sHeader.sName, sName);
    // A missing or unusable body keeps the header; only the name changes.
    if (t->sHeader.u16Count == 0) {
        nav_copy_name(g_nav.s_TrackHeader[nIndex].sName, sizeof t->sHeader.sName, sName);
    } else {
        g_nav.s_TrackHeader[nIndex] = t->sHeader;
        T_NAV_NVRAM_vSaveTrack(t, nIndex, FALSE);
    }
    T_NAV_NVRAM_vReleaseTrack();
}

void T_NAV_vDeleteTrack(U16 nIndex, BOOLEAN bOverridePointOfSale) {
    if (nIndex >= NAV_MAX_TRACKS) return;
    NAV_GUARD();
    if (g_nav.s_TrackHeader[nIndex].u16Count != 0)
        T_NAV_NVRAM_vDeleteTrack(nIndex, bOverridePointOfSale);
    memset(&g_nav.s_TrackHeader[nIndex], 0, sizeof(TRACK_HEADER));
    const U32 vis = db_stored_u32(visibility_key(nIndex), 0xFFFFFFFF);
    H_DATABASE_bUpdateValueU32(visibility_key(nIndex), vis | visibility_bit(nIndex), P_NORMAL);
}

BOOLEAN T_NAV_bScanVisibleTracks(const POINT* pptCenterMM, S32 nMMClipLimit, S32* pnIndex,
                                 const TRACK_HEADER** ppTrackHeader) {
    if (!pptCenterMM || !pnIndex) return FALSE;
    for (S32 i = *pnIndex + 1; i < NAV_MAX_TRACKS; ++i) {
        *pnIndex = i;
        const U16 idx = static_cast<U16>(i);
        U32 vis = 0;
        if (H_DATABASE_bFetchU32(visibility_key(idx), &vis, nullptr, nullptr) &&
            !(vis & visibility_bit(idx)))
            continue;
        const TRACK_HEADER& h = g_nav.s_TrackHeader[i];
        const S64 lim = nMMClipLimit;
        if (nav_wrap_dx(static_cast<S64>(h.ptLowerLeft.x) - pptCenterMM->x) <= lim &&
            static_cast<S64>(h.ptLowerLeft.y) - pptCenterMM->y <= lim &&
            nav_wrap_dx(static_cast<S64>(h.ptUpperRight.x) - pptCenterMM->x) >= -lim &&
            static_cast<S64>(h.ptUpperRight.y) - pptCenterMM->y >= -lim) {
            if (ppTrackHeader) *ppTrackHeader = &h;
            return TRUE;
        }
    }
    *pnIndex = NAV_MAX_TRACKS;
    return FALSE;
}

S32 T_NAV_nGetTrackColor(U16 index) {
    return get_nibble('C', index, 16);
}
BOOLEAN T_NAV_bSetTrackColor(U16 index, S32 colour) {
    return set_nibble('C', index, colour);
}
S32 T_NAV_nGetTrackStyle(U16 index) {
    return get_nibble('S', index, 4);
}
BOOLEAN T_NAV_bSetTrackStyle(U16 index, S32 style) {
    return set_nibble('S', index, style);
}

BOOLEAN T_NAV_bGetTrackVisibility(U16 index) {
    if (index >= NAV_MAX_TRACKS) return FALSE;
    return (db_stored_u32(visibility_key(index), 0xFFFFFFFF) & visibility_bit(index)) ? TRUE
                                                                                      : FALSE;
}

void T_NAV_vSetTrackVisibility(U16 index, BOOLEAN bVisible) {
    if (index >= NAV_MAX_TRACKS) return;
    const U32 vis = db_stored_u32(visibility_key(index), 0xFFFFFFFF);
    H_DATABASE_bUpdateValueU32(
        visibility_key(index),
        bVisible ? vis | visibility_bit(index) : vis & ~visibility_bit(index), P_NORMAL);
}

// --- Recorded paths --------------------------------------------------------------------

U16 T_NAV_u16LorpathAdd(LORPATH* pLorpath) {
    if (!pLorpath || !T_NAV_NVRAM_bLorpathUsable(pLorpath)) return NAV_NO_ID;
    U16 index = NAV_NO_ID;
    {
        NAV_GUARD();
        index = T_NAV_u16FindAvailableLorpath();
        if (index == NAV_NO_ID) return NAV_NO_ID;
        LORPATH* p = &g_nav.s_Lorpath[index];
        *p = *pLorpath;
        if (p->tHeader.u32DateTime == 0) p->tHeader.u32DateTime = nav_now();
        if (p->tHeader.nCount == 0) return index;
        T_NAV_NVRAM_vSaveLorpath(p, index, FALSE);
        if (g_nav.s_nMaxUsedLorpathIndex < index + 1) g_nav.s_nMaxUsedLorpathIndex = index + 1;
        ++g_nav.s_nLorpathsUsed;
    }
    store_engine().pfUpdateCursorToWaypointMenuRegistration();
    return index;
}

U16 T_NAV_u16SaveLorpathFromQuillon(LORPATH* pLorpath) {
    if (!pLorpath) return NAV_NO_ID;
    NAV_GUARD();
    pLorpath->tHeader.u32Style = 1;
    pLorpath->tHeader.u32Color = 17;
    const U16 index = T_NAV_u16LorpathAdd(pLorpath);
    if (index != NAV_NO_ID)
        T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(),
                                  static_cast<U16>(NAV_ID_LORPATH_BASE + index));
    return index;
}

void T_NAV_vLorpathStore(U16 nIndex, const LORPATH* pLorpath, BOOLEAN bOverridePointOfSale,
                         BOOLEAN bFromGateway) {
    (void)bFromGateway;
    if (!pLorpath || nIndex >= NAV_MAX_LORPATHS || !T_NAV_NVRAM_bLorpathUsable(pLorpath)) return;
    NAV_GUARD();
    LORPATH* p = &g_nav.s_Lorpath[nIndex];
    if (p->tHeader.nCount == 0 && pLorpath->tHeader.nCount != 0) {
        ++g_nav.s_nLorpathsUsed;
        if (g_nav.s_nMaxUsedLorpathIndex < nIndex + 1) g_nav.s_nMaxUsedLorpathIndex = nIndex + 1;
    }
    *p = *pLorpath;
    if (p->tHeader.nCount != 0) T_NAV_NVRAM_vSaveLorpath(p, nIndex, bOverridePointOfSale);
}

BOOLEAN T_NAV_bSaveLorpath(U16 nIndex, const LORPATH* pLorpath, BOOLEAN bOverridePointOfSale) {
    T_NAV_vLorpathStore(nIndex, pLorpath, bOverridePointOfSale, FALSE);
    return TRUE;
}

BOOLEAN T_NAV_bDeleteLorpath(U16 nIndex, BOOLEAN bOverridePointOfSale) {
    BOOLEAN deleted = FALSE;
    if (nIndex < NAV_MAX_LORPATHS) {
        NAV_GUARD();
        LORPATH* p = &g_nav.s_Lorpath[nIndex];
        if (p->tHeader.nCount != 0) {
            --g_nav.s_nLorpathsUsed;
            T_NAV_NVRAM_vDeleteLorpath(nIndex, bOverridePointOfSale);
            p->tHeader.nCount = 0;
            deleted = TRUE;
        }
    }
    store_engine().pfUpdateCursorToWaypointMenuRegistration();
    return deleted;
}

U16 T_NAV_u16FindLorpath(const LORPATH* pLorpath) {
    if (!pLorpath) return NAV_NO_ID;
    NAV_GUARD();
    for (S32 i = 0; i < NAV_MAX_LORPATHS; ++i) {
        const LORPATH* p = &g_nav.s_Lorpath[i];
        if (p->tHeader.nCount != 0 && T_NAV_bCompareLorpaths(p, pLorpath))
            return static_cast<U16>(i);
    }
    return NAV_NO_ID;
}

void T_NAV_vSetLorpathClosest(U16 nIndex) {
    if (nIndex >= NAV_MAX_LORPATHS) return;
    NAV_GUARD();
    set_closest(&g_nav.s_Lorpath[nIndex], boat_position());
}

void T_NAV_vSetAllLorpathClosest(void) {
    NAV_GUARD();
    const POINT boat = boat_position();
    for (LORPATH& p : g_nav.s_Lorpath)
        if (p.tHeader.nCount != 0) set_closest(&p, boat);
}

void T_NAV_vSetAllLorpathClosest2Pos(POINT ptComparePt) {
    NAV_GUARD();
    for (LORPATH& p : g_nav.s_Lorpath)
        if (p.tHeader.nCount != 0) set_closest(&p, ptComparePt);
}

U32 T_NAV_u32FindClosestLorpathPoint(const LORPATH* pLorpath, U32* pnBearing, U32* pnDistance) {
    if (!pLorpath) return 0;
    return closest_point(boat_position(), pLorpath, pnBearing, pnDistance);
}

U32 T_NAV_u32FindClosestLorpathPoint2Pos(POINT ptComparePt, const LORPATH* pLorpath, U32* pnBearing,
                                         U32* pnDistance) {
    if (!pLorpath) return 0;
    return closest_point(ptComparePt, pLorpath, pnBearing, pnDistance);
}

U16 T_NAV_nFindNearbyLorpath(POINT ptMM, S32 nWidthMM, S32 nLengthMM) {
    NAV_GUARD();
    const S64 h = nWidthMM > nLengthMM ? nWidthMM : nLengthMM;
    for (S32 i = 0; i < NAV_MAX_LORPATHS; ++i) {
        LORPATH* p = &g_nav.s_Lorpath[i];
        const LORPATH_HEADER& hd = p->tHeader;
        if (!hd.nCount || !hd.u32DateTime || !hd.u32Visible || !hd.u32DisplayedOnChart) continue;
        const U32 k = closest_point(ptMM, p, nullptr, nullptr);
        const POINT c = p->aTrackPoints[k];
        const S64 dx = nav_wrap_dx(static_cast<S64>(c.x) - ptMM.x);
        const S64 dy = static_cast<S64>(c.y) - ptMM.y;
        if (dx >= -h && dx <= h && dy >= -h && dy <= h) {
            p->tHeader.u32ClosestTP = k;
            return static_cast<U16>(i);
        }
    }
    return NAV_NO_ID;
}

void T_NAV_TWR_vCreateBackTrackLpth(float fSpacingInMeters) {
    NAV_GUARD();
    const TRACK_V3* track = store_engine().pfGetCurrentTrackPtr();
    if (!track || track->sHeader.u16Count <= 4) return;
    auto path = std::make_unique<LORPATH>();
    memset(path.get(), 0, sizeof(LORPATH));
    // The newest points of the track, oldest first.
    std::vector<POINT> ring;
    ring.reserve(kBackTrackRing);
    U16 it = 0;
    POINT pt{};
    U16 depth = 0;
    while (U_NAV_eScanTrack(track, &it, &pt, &depth) != TRACKPOINT_INVALID) {
        if (ring.size() == kBackTrackRing) ring.erase(ring.begin());
        ring.push_back(pt);
    }
    if (ring.size() < 2) return;
    float sibt = 528.0f;
    H_DATABASE_bFetchFloat(FCID("SIBT"), &sibt, nullptr, nullptr);
    double limit = dConvertFromInternal(sibt, D_DISTANCE, U_STAT_MILES);
    limit = limit < 0.1 ? 0.1 : (limit > 2.0 ? 2.0 : limit);
    const double limitNm = limit * kStatToNaut;
    const double spacingNm = dGenericConvert(fSpacingInMeters, U_METRES, U_NAUT_MILES);
    LORPATH_HEADER& h = path->tHeader;
    POINT P = ring.back();
    path->aTrackPoints[0] = P;
    U32 count = 1;
    double total = 0.0;
    for (S64 i = static_cast<S64>(ring.size()) - 2; i >= 0 && count < NAV_MAX_LORPATH_POINTS; --i) {
        double brg = 0.0, d = 0.0;
        if (!bearing_distance(P, ring[i], &brg, &d)) continue;
        if (!(d > spacingNm || i == 0)) continue;
        if (d >= kGapNm) break;
        if (total + d >= limitNm) break;
        path->aTrackPoints[count++] = ring[i];
        total += d;
        P = ring[i];
    }
    h.u32DateTime = nav_now();
    h.nCount = count;
    const S32 siid = db_stored_s32(FCID("SIID"), 1);
    char name[16];
    snprintf(name, sizeof name, "LP%04d", siid);
    nav_copy_name(h.sName, sizeof h.sName, name);
    H_DATABASE_bUpdateValueS32(FCID("SIID"), siid + 1, P_NORMAL);
    h.u32Visible = 1;
    h.u32TotalLengthFt = static_cast<U32>(dGenericConvert(total, U_NAUT_MILES, U_FEET));
    T_NAV_QUILLON_vCalculateLLURPoints(path.get());
    U_QUILLON_COMMON_vGenerateLorpathUID(path.get());
    const U16 index = T_NAV_u16SaveLorpathFromQuillon(path.get());
    if (index != NAV_NO_ID) U_QUILLON_vFollowBackTrack(index);
}

void T_NAV_TWR_vEvalWP(U16 nIndex, double* dLat, double* dLon, float* fDist) {
    NAV_GUARD();
    const WAYPOINT* w = nav_waypoint_of_id(nIndex);
    if (!w) return;
    const POSITION pos = to_degrees(w->pt);
    if (dLat) *dLat = pos.lat;
    if (dLon) *dLon = pos.lon;
    double brg = 0.0, nm = 0.0;
    bearing_distance(boat_position(), w->pt, &brg, &nm);
    if (fDist) *fDist = static_cast<float>(dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES));
}

BOOLEAN T_NAV_bFindNearbyAisTarget(const POINT* pPoint, double fMaxNm, ais_DeviceInfo** ppTarget) {
    if (ppTarget) *ppTarget = nullptr;
    BOOLEAN on = FALSE;
    if (!pPoint || !ppTarget || !db_read_valid_bool(FCID("SAIS"), &on) || !on) return FALSE;
    POSITION from{};
    if (nv_Failed(nv_MeterToDegr(pPoint, &from))) return FALSE;
    // Each target taken narrows the search to its own distance, so a later
    // one at the same distance replaces it. Whether there is a limit at all
    // is kept apart from its value: a target right at the point (distance
    // 0) must not open the search to every distance again.
    bool bounded = fMaxNm > 0;
    double limit = fMaxNm;
    ais_DeviceInfo* t = nullptr;
    for (int i = 0; T_NMEA_bScanAisPoints(i, &t); ++i) {
        const aisTargetINFO& a = t->aisInfo;
        if (!a.validTarget || !a.validityFlag[SHIPPOS_FLAG_INDEX]) continue;
        const POSITION to{a.Latitude, a.Longitude};
        POINT at{};
        double brg = 0.0, nm = 0.0;
        if (nv_Failed(nv_DegrToMeter(&to, &at)) || !bearing_distance(*pPoint, at, &brg, &nm))
            continue;
        if (bounded && nm > limit) continue;
        *ppTarget = t;
        limit = nm;
        bounded = true;
    }
    return *ppTarget ? TRUE : FALSE;
}

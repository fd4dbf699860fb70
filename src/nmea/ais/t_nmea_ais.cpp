#include "nmea/ais/t_nmea_ais.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "lang/ais.h"
#include "lang/system.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Metres per minute at one knot (1852 / 60), and the same per 1024 metres:
// the latitude scale of map metres is given per 1024 metres.
constexpr double kMetresPerMinutePerKnot = 30.866666666666667;
constexpr double kScaledMetresPerMinutePerKnot = 0.030143229166666667;
// A target is dropped this long after its last stored report.
constexpr U32 kTimeoutSeconds = 960;

const FOURCHARID kISOG = FCID("ISOG"), kIHDG = FCID("IHDG"), kIHDC = FCID("IHDC"),
                 kILAT = FCID("ILAT"), kILON = FCID("ILON"), kIDTM = FCID("IDTM"),
                 kSCPA = FCID("SCPA"), kSTCP = FCID("STCP");

AISPOOL s_aAisDB;

U32 unit_seconds(void) {
    return static_cast<U32>(L_CLOCK_qwGetTimeInMillis() / 1000);
}

// Targets the time-out removed, for the target list, delivered once the
// pool lock is released. Guarded by RES_AIS_DATA.
struct Dropped {
    ULONG mmsi;
    int index;
};
Dropped s_aDropped[AIS_MAX_TARGETS];
UINT s_nDropped = 0;

// The own course: the compass heading when there is one, else IHDG.
bool own_course(F32* pCourse) {
    F32 hdc = 0.0f;
    if (H_DATABASE_bFetchFloat(kIHDC, &hdc, nullptr, nullptr)) {
        *pCourse = hdc;
        return true;
    }
    return H_DATABASE_bFetchFloat(kIHDG, pCourse, nullptr, nullptr) != FALSE;
}

double own_knots(F32 sog) {
    return dConvertFromInternal(sog, D_SPEED, U_KNOTS);
}

// (v x sin or cos) in whole map metres per minute: the product truncated
// toward zero, then the 16 fraction bits of the integer sine shifted away.
S64 component(float v, S32 trig) {
    return static_cast<S64>(v * static_cast<float>(trig)) >> 16;
}

S32 saturate(S64 v) {
    if (v > std::numeric_limits<S32>::max()) return std::numeric_limits<S32>::max();
    if (v < std::numeric_limits<S32>::min()) return std::numeric_limits<S32>::min();
    return static_cast<S32>(v);
}

// a.x - b.x the short way round the world: a target across the
// antimeridian lies a few miles away, not a world's width.
double east_west(S32 ax, S32 bx) {
    double d = static_cast<double>(ax) - bx;
    if (d > NV_MAX_X) d -= NV_WORLD_WIDTH;
    if (d < -NV_MAX_X) d += NV_WORLD_WIDTH;
    return d;
}

POINT target_point(const aisTargetINFO& t) {
    const POSITION p{t.Latitude, t.Longitude};
    POINT pt{0, 0};
    nv_DegrToMeter(&p, &pt);
    return pt;
}

// Distance at the closest approach of own boat and target t minutes ahead.
double distance_after(POINT own, double ownKnots, double ownCourse, POINT target,
                      const aisTargetINFO& t, double minutes) {
    POINT ownFuture, targetFuture;
    T_NMEA_vCalFuturePos(&own, ownKnots, ownCourse, minutes, &ownFuture);
    T_NMEA_vCalFuturePos(&target, t.Sog, t.Cog, minutes, &targetFuture);
    double d = 0.0;
    T_NMEA_vCalculateDistance(ownFuture, targetFuture, &d);
    return d;
}

struct ShipTypeRow {
    UINT first, last;
    const char* const* text;
};
const ShipTypeRow kShipTypes[] = {
    {20, 29, lang::Wing_In_Ground},
    {30, 30, lang::Fishing},
    {31, 32, lang::Towing},
    {33, 33, lang::Dredger},
    {34, 34, lang::Dive_Vessel},
    {35, 35, lang::Millitary},
    {36, 36, lang::Sailing},
    {37, 37, lang::Passenger},
    {38, 39, lang::Reserved},
    {40, 49, lang::High_Speed_Craft},
    {50, 50, lang::Pilot_Vessel},
    {52, 52, lang::Tugs},
    {53, 53, lang::Port_Tenders},
    {54, 54, lang::Vessel_With_Antipollution},
    {55, 55, lang::Law_Enforcement},
    {56, 57, lang::Spare_For_Assignment},
    {58, 58, lang::Medical_Transport},
    {59, 59, lang::RR_Resolution_N18},
    {60, 69, lang::Passenger},
    {70, 79, lang::Cargo},
    {80, 89, lang::Tanker},
    {90, 99, lang::Unknown},
};

} // namespace

U32 (*ais_clock_seconds)(void) = unit_seconds;

void T_NMEA_vAisInit(void) {
    L_MUTEX_LockWait(RES_AIS_DATA);
    ais_InitStruct(&s_aAisDB);
    s_nDropped = 0;
    L_MUTEX_Unlock(RES_AIS_DATA);
}

ERRORCODE T_NMEA_u32AisHandleVDM(char* pSentence, U32 u32Source) {
    U32 now = ais_clock_seconds();
    U32 total = 0, number = 0;
    L_MUTEX_LockWait(RES_AIS_DATA);
    const ERRORCODE r = ais_DecodeVDM(&s_aAisDB, &total, &number, pSentence, &now, u32Source);
    if (r == AIS_OK) T_NMEA_vAisCalculateCollisionValue();
    L_MUTEX_Unlock(RES_AIS_DATA);
    return r;
}

BOOLEAN T_NMEA_bScanAisPoints(int nIndex, ais_DeviceInfo** ppAisInfo) {
    if (nIndex < 0 || static_cast<UINT>(nIndex) >= s_aAisDB.NumOfTargets) return FALSE;
    *ppAisInfo = &s_aAisDB.TargetStruct[nIndex];
    return TRUE;
}

U32 T_NMEA_u32GetAisNumOfTargets(void) {
    return s_aAisDB.NumOfTargets;
}

std::string ais_pool_text(void) {
    std::string out;
    char line[160];
    L_MUTEX_LockWait(RES_AIS_DATA);
    for (UINT i = 0; i < s_aAisDB.NumOfTargets; ++i) {
        const aisTargetINFO& t = s_aAisDB.TargetStruct[i].aisInfo;
        char pos[64] = "lat - lon -", sog[24] = "-", cog[24] = "-";
        if (t.validityFlag[SHIPPOS_FLAG_INDEX])
            snprintf(pos, sizeof pos, "lat %.6f lon %.6f", t.Latitude, t.Longitude);
        if (t.validityFlag[SOG_FLAG_INDEX]) snprintf(sog, sizeof sog, "%.1f", t.Sog);
        if (t.validityFlag[COG_FLAG_INDEX]) snprintf(cog, sizeof cog, "%.1f", t.Cog);
        // The name last: it may hold blanks.
        char name[AIS_NAME_SIZE + 1] = "-";
        if (t.validityFlag[NAME_FLAG_INDEX])
            snprintf(name, sizeof name, "%.*s", static_cast<int>(AIS_NAME_SIZE),
                     reinterpret_cast<const char*>(t.Name));
        snprintf(line, sizeof line, "mmsi %lu %s sog %s cog %s alarm %d name %s\n",
                 static_cast<unsigned long>(t.MMSI), pos, sog, cog,
                 s_aAisDB.TargetStruct[i].bAisAlarmActive ? 1 : 0, name);
        out += line;
    }
    L_MUTEX_Unlock(RES_AIS_DATA);
    return out;
}

bool ais_age_command(const std::string& args) {
    unsigned long mmsi = 0, seconds = 0;
    char extra = 0;
    if (sscanf(args.c_str(), "%lu %lu %c", &mmsi, &seconds, &extra) != 2 ||
        seconds > kTimeoutSeconds) {
        log_me("AIS: ais-age needs an MMSI and up to %u seconds", kTimeoutSeconds);
        return false;
    }
    bool found = false;
    L_MUTEX_LockWait(RES_AIS_DATA);
    for (UINT i = 0; i < s_aAisDB.NumOfTargets; ++i) {
        ais_DeviceInfo& t = s_aAisDB.TargetStruct[i];
        if (t.aisInfo.MMSI != mmsi) continue;
        t.ReceiveLastTime = static_cast<UT_TIMEOFS>(static_cast<U32>(t.ReceiveLastTime) -
                                                    static_cast<U32>(seconds));
        found = true;
    }
    L_MUTEX_Unlock(RES_AIS_DATA);
    if (!found) log_me("AIS: ais-age: no target %lu", mmsi);
    return found;
}

U32 T_NMEA_u32AisHeardDateTime(const ais_DeviceInfo* pAisInfo) {
    U32 now = 0;
    if (!pAisInfo || !db_read_valid_u32(kIDTM, &now) || now == 0) return 0;
    const U32 ago =
        H_TICK_u32ElapsedTime(static_cast<U32>(pAisInfo->ReceiveLastTime), ais_clock_seconds());
    return ago < now ? now - ago : 0;
}

int T_NMEA_s32GetAisIndex(ULONG nMMSI) {
    int found = -1;
    L_MUTEX_LockWait(RES_AIS_DATA);
    for (UINT i = 0; i < s_aAisDB.NumOfTargets; ++i) {
        if (s_aAisDB.TargetStruct[i].aisInfo.MMSI == nMMSI) {
            found = static_cast<int>(i);
            break;
        }
    }
    L_MUTEX_Unlock(RES_AIS_DATA);
    return found;
}

void T_NMEA_vCalFuturePos(POINT* ptCurPointMM, double speed, double cog, double timeMin,
                          POINT* ptFuturePointMM) {
    const S32 angle = static_cast<S32>(std::lrint(cog));
    // 64-bit throughout: a long look-ahead at speed overflows 32-bit products.
    double metres = std::trunc(speed * kMetresPerMinutePerKnot * timeMin);
    if (std::isnan(metres)) metres = 0.0;
    // Far beyond any look-ahead that means something; keeps the products below.
    const S64 m = static_cast<S64>(std::clamp(metres, -4e10, 4e10));
    const S64 mapMetres = m * U_NAV_u16ScalingMMPerKm(ptCurPointMM->y) / 1024;
    S64 x = ptCurPointMM->x + ((U_NAV_nIntSin(angle) * mapMetres) >> 16);
    const S64 y = ptCurPointMM->y + ((U_NAV_nIntCos(angle) * mapMetres) >> 16);
    // Across the antimeridian the point comes back from the other side.
    if (x > NV_MAX_X || x < -NV_MAX_X) {
        x = (x + NV_MAX_X) % NV_WORLD_WIDTH;
        if (x < 0) x += NV_WORLD_WIDTH;
        x -= NV_MAX_X;
    }
    ptFuturePointMM->x = saturate(x);
    ptFuturePointMM->y = saturate(y);
}

void T_NMEA_vCalculateDistance(POINT shipPos1, POINT shipPos2, double* fDistance) {
    POSITION a, b;
    nv_MeterToDegr(&shipPos1, &a);
    nv_MeterToDegr(&shipPos2, &b);
    double bearing = 0.0;
    nv_RouteAngle(&shipPos1, &shipPos2, &bearing);
    nv_CalcDistance(&a, &b, bearing, fDistance);
}

namespace {

// What a target's collision values were last computed from, and what they
// came to. The values are a function of these alone, so a target whose
// report and own boat have not changed since keeps them: after a sentence
// only the target it updated is computed again, and all of them only when
// the own fix, course or speed moves. The values are kept too, so that a
// target whose values were set anew elsewhere (a new target in the slot) is
// computed again. Guarded by RES_AIS_DATA.
struct CollisionInputs {
    ULONG mmsi;
    double latitude, longitude, sog, cog;
    double cpa, tcpa;
    bool computed;
};
// What the last pass computed, one record per target in pool order, which
// is ascending MMSI order. Found by MMSI rather than by slot: a vessel that
// makes room in a full pool shifts the entries between its place and the
// newcomer's, and those would all be computed again by slot.
CollisionInputs s_aCollisionInputs[2][AIS_MAX_TARGETS];
UINT s_nCollisionInputs = 0;
int s_collisionCurrent = 0; // which of the two holds the last pass
struct OwnInputs {
    F32 sog, course;
    S32 lat, lon;
} s_collisionOwn{};

bool same_target(const CollisionInputs& c, const aisTargetINFO& t) {
    return c.computed && c.mmsi == t.MMSI && c.latitude == t.Latitude &&
           c.longitude == t.Longitude && c.sog == t.Sog && c.cog == t.Cog && c.cpa == t.CPA &&
           c.tcpa == t.TCPA;
}

} // namespace

void T_NMEA_vAisCalculateCollisionValue(void) {
    F32 sog = 0.0f, course = 0.0f;
    S32 lat = 0, lon = 0;
    if (!H_DATABASE_bFetchFloat(kISOG, &sog, nullptr, nullptr) ||
        !H_DATABASE_bFetchFloat(kIHDG, &course, nullptr, nullptr) ||
        !H_DATABASE_bFetchS32(kILAT, &lat, nullptr, nullptr) ||
        !H_DATABASE_bFetchS32(kILON, &lon, nullptr, nullptr))
        return;
    own_course(&course);
    const OwnInputs ownNow{sog, course, lat, lon};
    const bool ownMoved = std::memcmp(&ownNow, &s_collisionOwn, sizeof ownNow) != 0;
    s_collisionOwn = ownNow;
    const float ownKnots = static_cast<float>(own_knots(sog));
    const float ownV = ownKnots > 0.25f
                           ? static_cast<float>(ownKnots * kScaledMetresPerMinutePerKnot *
                                                U_NAV_u16ScalingMMPerKm(lat))
                           : 0.0f;
    const POINT own{lon, lat};
    const S32 ownAngle = static_cast<S32>(std::lrintf(course));
    const CollisionInputs* last = s_aCollisionInputs[s_collisionCurrent];
    CollisionInputs* next = s_aCollisionInputs[1 - s_collisionCurrent];
    const UINT lastCount = ownMoved ? 0 : s_nCollisionInputs;
    UINT j = 0;
    UINT i = 0;
    for (; i < s_aAisDB.NumOfTargets && i < AIS_MAX_TARGETS; ++i) {
        aisTargetINFO& t = s_aAisDB.TargetStruct[i].aisInfo;
        CollisionInputs& done = next[i];
        // Both in ascending MMSI order: the record of this target, if any,
        // is at or past the last one looked at.
        while (j < lastCount && last[j].mmsi < t.MMSI)
            ++j;
        if (j < lastCount && same_target(last[j], t)) {
            done = last[j];
            continue;
        }
        const POINT tp = target_point(t);
        const float targetV = static_cast<float>(t.Sog * kScaledMetresPerMinutePerKnot *
                                                 U_NAV_u16ScalingMMPerKm(tp.y));
        const S32 targetAngle = static_cast<S32>(std::lrint(t.Cog));
        // Relative velocity in whole map metres per minute.
        const S64 vy = component(targetV, U_NAV_nIntCos(targetAngle)) -
                       component(ownV, U_NAV_nIntCos(ownAngle));
        const S64 vx = component(targetV, U_NAV_nIntSin(targetAngle)) -
                       component(ownV, U_NAV_nIntSin(ownAngle));
        const double vv = static_cast<double>(vx) * vx + static_cast<double>(vy) * vy;
        double tcpa = 0.0;
        if (vv > 0.0001 && ownV != 0.0f) {
            tcpa = (static_cast<double>(vy) * (static_cast<double>(own.y) - tp.y) +
                    static_cast<double>(vx) * east_west(own.x, tp.x)) /
                   vv;
        }
        if (tcpa <= 0.0) {
            t.TCPA = 0.0;
            T_NMEA_vCalculateDistance(own, tp, &t.CPA);
        } else {
            t.TCPA = tcpa;
            t.CPA = distance_after(own, ownKnots, course, tp, t, tcpa);
        }
        done = CollisionInputs{t.MMSI, t.Latitude, t.Longitude, t.Sog, t.Cog, t.CPA, t.TCPA, true};
    }
    s_nCollisionInputs = i;
    s_collisionCurrent = 1 - s_collisionCurrent;
}

BOOLEAN T_NMEA_bAisHasAlarm(ais_DeviceInfo* pAisInfo) {
    if (pAisInfo == nullptr) return FALSE;
    const aisTargetINFO& t = pAisInfo->aisInfo;
    const POINT tp = target_point(t);
    F32 course = 0.0f, limitNm = 0.0f;
    U32 limitMinutes = 0;
    own_course(&course);
    if (!H_DATABASE_bFetchFloat(kSCPA, &limitNm, nullptr, nullptr) ||
        !H_DATABASE_bFetchU32(kSTCP, &limitMinutes, nullptr, nullptr))
        return FALSE; // no limits set: nothing to compare with
    S32 lat = 0, lon = 0;
    BOOLEAN latValid = FALSE, lonValid = FALSE;
    if (!H_DATABASE_bFetchS32(kILAT, &lat, &latValid, nullptr) || !latValid ||
        !H_DATABASE_bFetchS32(kILON, &lon, &lonValid, nullptr) || !lonValid)
        return FALSE;
    const POINT own{lon, lat};
    double d = 0.0;
    T_NMEA_vCalculateDistance(own, tp, &d);
    if (d > 0.0 && d <= limitNm) return TRUE;
    if (t.CPA > limitNm || t.TCPA <= 0.0) return FALSE;
    if (t.TCPA <= limitMinutes) return TRUE;
    // The closest approach lies beyond the time limit: how close are they
    // when the limit runs out?
    F32 sog = 0.0f;
    H_DATABASE_bFetchFloat(kISOG, &sog, nullptr, nullptr);
    d = distance_after(own, own_knots(sog), course, tp, t, limitMinutes);
    return d > 0.0 && d <= limitNm ? TRUE : FALSE;
}

BOOLEAN T_NMEA_bAisCheckTimeout(ais_DeviceInfo* pAisInfo, UINT index) {
    if (pAisInfo == nullptr || index >= s_aAisDB.NumOfTargets) return FALSE;
    const U32 now = ais_clock_seconds();
    if (H_TICK_u32ElapsedTime(static_cast<U32>(pAisInfo->ReceiveLastTime), now) < kTimeoutSeconds)
        return FALSE;
    const ULONG mmsi = pAisInfo->aisInfo.MMSI;
    ais_RemoveTarget(&s_aAisDB, index);
    if (s_nDropped < AIS_MAX_TARGETS) {
        s_aDropped[s_nDropped++] = Dropped{mmsi, static_cast<int>(index)};
    } else {
        log_me("AIS: target list not told of dropped MMSI %u", static_cast<unsigned>(mmsi));
    }
    return TRUE;
}

void T_NMEA_vAisReportDroppedTargets(AIS_DROPPED_FP pfnDropped) {
    if (L_MUTEX_GetOwnerTaskID(RES_AIS_DATA) == L_TASK_GetID(0)) {
        log_me("AIS: dropped targets not reported while the pool lock is held");
        return;
    }
    Dropped list[AIS_MAX_TARGETS];
    L_MUTEX_LockWait(RES_AIS_DATA);
    const UINT n = s_nDropped;
    std::memcpy(list, s_aDropped, n * sizeof list[0]);
    s_nDropped = 0;
    L_MUTEX_Unlock(RES_AIS_DATA);
    for (UINT i = 0; i < n && pfnDropped != nullptr; ++i)
        pfnDropped(list[i].mmsi, list[i].index);
}

void T_NMEA_vGetShipTypeStr(ULONG nShipType, U32 nLang, char* pShipTypeStr) {
    if (pShipTypeStr == nullptr) return;
    if (nLang >= 22) nLang = 0;
    for (const ShipTypeRow& r : kShipTypes) {
        if (nShipType >= r.first && nShipType <= r.last) {
            std::strcpy(pShipTypeStr, r.text[nLang]);
            return;
        }
    }
    std::strcpy(pShipTypeStr, " ");
}

// The once-a-second navigation step: the simulated boat moves, the current
// track takes its point, and the boat's position and the current leg become
// bearing, distance, cross-track error, closing speed, times and arrival
// flags, which feed the navigation alarms; then the AIS alarms and the
// boat-to-cursor values.
#include "nav/engine/t_nav_internal.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "nav/maths/u_nav_track.h"
#include "navstore/store/t_nav_store.h"
#include "nmea/ais/t_nmea_ais.h"

#include <cmath>

namespace navengine {
std::atomic<U32> s_u32ZoomKeyDownTime{0};
} // namespace navengine

using namespace navengine;

namespace {

constexpr S32 kMaxTimeToGo = 359939; // 99:58:59, the longest time the readouts show
constexpr U32 kLorpathRevMode = 1;
constexpr U32 kLorpathFwdMode = 2;

POINT s_ptPreviousBoat = {0, 0};

double rel(double a, double b) {
    return fmod(a - b + 360.0, 360.0);
}

double bearing(const POINT& a, const POINT& b) {
    double v = 0;
    nv_RouteAngle(&a, &b, &v);
    return v;
}

S32 time_to_go(double distance, double speed) {
    if (!(speed > 0)) return -1;
    const double t = distance / speed;
    // The rounded time decides; a huge or undefined quotient is unknown.
    if (!(t < 2.0 * kMaxTimeToGo)) return -1;
    const long v = lrint(t);
    return v > kMaxTimeToGo ? -1 : static_cast<S32>(v);
}

void no_navigation_alarms(BOOLEAN bDrift) {
    T_NAV_vUpdateAlarms(FALSE, bDrift, FALSE, FALSE, T_NAV_vOnArrival);
}

// The AIS pool walk: timed-out targets leave (the same index is read again),
// the others get their collision alarm.
void walk_ais(void) {
    L_MUTEX_LockWait(RES_AIS_DATA);
    ais_DeviceInfo* p = nullptr;
    int i = 0;
    while (T_NMEA_bScanAisPoints(i, &p)) {
        if (T_NMEA_bAisCheckTimeout(p, static_cast<UINT>(i))) continue;
        T_NAV_vUpdateAisAlarm(T_NMEA_bAisHasAlarm(p), p);
        ++i;
    }
    L_MUTEX_Unlock(RES_AIS_DATA);
    T_NMEA_vAisReportDroppedTargets(nav_manager().pfDeleteTargetListIndex);
}

void cursor_values(const POINT& boat) {
    S32 lat = 0, lon = 0;
    if (db_flag(FCID("ICAC")) &&
        db_read_valid_position_mm(FCID("ICLT"), FCID("ICLN"), &lat, &lon)) {
        const POINT cursor = {lon, lat};
        T_NAV_vUpdateCursorDistAndBearing(&boat, &cursor);
    }
}

// What the pass knows of the leg, filled step by step.
struct Leg {
    BOOLEAN pathMode = FALSE;
    POINT boat = {0, 0};
    POINT dest = {0, 0};
    double brg = 0, d = 0, r = 0, xte = 0, dcv = 0;
    F32 offLimit = 0, arrivalRadius = 0, track = 0, sog = 0, course = 0;
    U32 inip = 0, dwp = NAV_NO_ID;
    BOOLEAN sncm = FALSE, ccnc = FALSE, ipno = FALSE;
    BOOLEAN arrived = FALSE, passed = FALSE, arrivalWanted = TRUE;
    S32 ttg = -1, ttf = -1;
};

// The limits and inputs of a navigating pass; FALSE when one is missing.
BOOLEAN read_leg_inputs(Leg& L) {
    F32 hdc = 0;
    const BOOLEAN ok =
        db_read_valid_f32(FCID(L.ipno ? "SIOC" : "SNAO"), &L.offLimit) &&
        db_read_valid_f32(FCID(L.ipno ? "SIAA" : "SNAA"), &L.arrivalRadius) &&
        db_read_valid_u32(FCID("IDWP"), &L.dwp) && db_read_valid_f32(FCID("ITRK"), &L.track) &&
        db_read_valid_f32(FCID("ISOG"), &L.sog) && db_read_valid_f32(FCID("IHDG"), &L.course) &&
        db_read_valid_bool(FCID("SNCM"), &L.sncm) && db_read_valid_bool(FCID("CCNC"), &L.ccnc);
    if (ok && db_read_valid_f32(FCID("IHDC"), &hdc)) L.course = hdc;
    return ok;
}

// The autopilot has named the path point it steers to: a target of zeros
// is none yet, and no leg is steered toward 0 N 0 E.
bool path_target_known() {
    POINT target{};
    T_QUILLON_vGetLorpathTargetPt(&target);
    return target.x != 0 || target.y != 0;
}

void destination_and_distance(Leg& L) {
    if (L.pathMode) {
        T_QUILLON_vGetLorpathTargetPt(&L.dest);
        L.brg = T_QUILLON_u32GetQuillonBearingDeg();
        L.d = rhumb_metres_along(L.boat, L.dest, L.brg);
        L.r = dConvertToInternal(T_QUILLON_u32GetQuillonRemainDistFt(), D_DISTANCE, U_FEET);
        put_float(FCID("IBRG"), static_cast<F32>(L.brg), D_HEADING);
        put_float(FCID("IDTG"), static_cast<F32>(L.r), D_DISTANCE);
    } else {
        NavDataLock lock;
        T_NAV_vCopyWaypointPoint(static_cast<U16>(L.dwp), &L.dest);
        L.brg = bearing(L.boat, L.dest);
        L.d = rhumb_metres_along(L.boat, L.dest, L.brg);
        put_float(FCID("IBRG"), static_cast<F32>(L.brg), D_HEADING);
        put_float(FCID("IDTG"), static_cast<F32>(L.d), D_DISTANCE);
    }
}

void arrival_flags(Leg& L) {
    const double D = L.pathMode ? L.r : L.d;
    L.arrived = L.arrivalRadius > D;
    const double rb = rel(L.track, L.brg);
    L.passed = rb >= 90.0 && rb <= 270.0;
    U32 points = 0;
    {
        NavDataLock lock;
        points = RT_POINTS(&s_CurrentRoute);
    }
    // An empty current route (the autopilot's path navigation) has no last
    // point: counting its first as the last would hold back every arrival
    // in continuous navigation.
    const bool atLast = points > 0 && L.inip == points - 1;
    if (L.sncm && atLast) {
        L.ccnc = L.ccnc || L.arrived || L.passed;
        L.arrived = L.passed = FALSE;
        L.arrivalWanted = FALSE;
    } else {
        if (L.ipno) {
            if (L.inip == 0 || atLast)
                L.passed = FALSE;
            else
                L.arrived = L.passed = FALSE;
        }
        put_bool(FCID("IACE"), L.arrived);
        put_bool(FCID("IPPD"), L.passed);
    }
    put_bool(FCID("CCNC"), L.ccnc);
}

void final_point(Leg& L) {
    double dtf = L.r;
    if (!L.pathMode) {
        NavDataLock lock;
        dtf = L.d;
        const U32 n = RT_POINTS(&s_CurrentRoute);
        for (U32 k = L.inip; k + 1 < n; ++k) {
            POINT a, b;
            if (!waypoint_position(s_CurrentRoute.anWaypoint[k], &a)) continue;
            if (!waypoint_position(s_CurrentRoute.anWaypoint[k + 1], &b)) continue;
            dtf += T_NAV_fDistanceBetweenPoints(&a, &b);
        }
    }
    put_float(FCID("IDTF"), static_cast<F32>(dtf), D_DISTANCE);
    L.ttf = time_to_go(dtf, L.dcv);
    put_s32(FCID("ITTF"), L.ttf, D_TIME);
}

void made_good(Leg& L) {
    POINT origin;
    BOOLEAN haveOrigin = FALSE;
    if (L.pathMode) {
        origin = s_ptOWT;
        haveOrigin = TRUE;
    } else if (L.inip >= 1 && L.inip - 1 < RT_POINTS(&s_CurrentRoute)) {
        NavDataLock lock;
        haveOrigin = waypoint_position(s_CurrentRoute.anWaypoint[L.inip - 1], &origin);
    }
    if (haveOrigin) put_float(FCID("ICMG"), static_cast<F32>(bearing(origin, L.boat)), D_HEADING);
    const double vmg =
        s_u16MOBWaypoint == NAV_NO_ID ? L.sog * cos(rel(L.course, L.track) * M_PI / 180.0) : 0.0;
    put_float(FCID("IVMG"), static_cast<F32>(vmg), D_SPEED);
}

double leg_progress(const Leg& L) {
    POINT dest = L.dest;
    if (!L.pathMode) {
        NavDataLock lock;
        if (L.inip >= RT_POINTS(&s_CurrentRoute) ||
            !waypoint_position(s_CurrentRoute.anWaypoint[L.inip], &dest))
            return 0.0;
    }
    const double a = bearing(s_ptOWT, L.boat);
    const double b = bearing(s_ptOWT, dest);
    return T_NAV_fDistanceBetweenPoints(&s_ptOWT, &L.boat) * cos(rel(b, a) * M_PI / 180.0);
}

BOOLEAN off_course(const Leg& L) {
    const double limit = L.offLimit;
    if (limit == 0 || T_QUILLON_bIsNavigationPaused()) return FALSE;
    if (L.xte < -limit || L.xte > limit) return TRUE;
    const double rb = rel(L.track, L.brg);
    if (!L.arrivalWanted && rb >= 90.0 && rb <= 270.0 && limit < L.d) return TRUE;
    POINT origin;
    BOOLEAN haveOrigin = TRUE;
    if (L.pathMode) {
        T_QUILLON_vGetLorpathOriginPt(&origin);
    } else {
        U32 owp = NAV_NO_ID;
        NavDataLock lock;
        haveOrigin = db_read_valid_u32(FCID("IOWP"), &owp) &&
                     waypoint_position(static_cast<U16>(owp), &origin);
    }
    if (!haveOrigin) return FALSE;
    const double g = bearing(L.boat, origin);
    const double rg = rel(L.track, g);
    return (rg < 90.0 || rg > 270.0) && rhumb_metres_along(L.boat, origin, g) > limit;
}

} // namespace

BOOLEAN T_NAV_vHandleUpdateTimer(void) {
    U32 now = 0;
    db_read_valid_u32(FCID("IDTM"), &now);

    const U32 down = s_u32ZoomKeyDownTime;
    if (down != 0 && static_cast<U32>(L_CLOCK_qwGetTimeInMillis()) - down > 1799) {
        put_bool(FCID("KZHD"), TRUE);
        s_u32ZoomKeyDownTime = 0;
    }

    Leg L;
    if (!boat_position(&L.boat) || L.boat.x == 0 || L.boat.y == 0) return FALSE;

    const U32 state = db_valid_u32(FCID("CCST"), 0);
    if (state == STATE_POINT_OF_SALE || state == STATE_SIMULATION) {
        if (db_exists(FCID("ISOG")) && db_exists(FCID("IHDG")) && db_exists(FCID("IDTM")))
            simulator_step(&L.boat);
    }

    if (state == STATE_PLAYBACK) {
        const U32 mode = db_valid_u32(FCID("CPSP"), 1);
        if ((mode >= 2 && mode <= 5) || mode == 12) {
            NavDataLock lock;
            U_NAV_bRemoveTrackPoint(&s_CurrentTrack, L.boat.x, L.boat.y);
        } else {
            record_track_point(L.boat, TRUE);
        }
    } else {
        record_track_point(L.boat, FALSE);
    }

    L.ipno = db_flag(FCID("IPNO"));
    const U32 ipmd = db_valid_u32(FCID("IPMD"), 0);
    if (L.ipno && (ipmd == kLorpathRevMode || ipmd == kLorpathFwdMode)) {
        // A point of zeros is none: until the autopilot says where it is,
        // the boat is where the unit has it.
        POINT cur{};
        T_QUILLON_vGetLorpathCurrentPt(&cur);
        if (cur.x != 0 || cur.y != 0) L.boat = cur;
        L.pathMode = TRUE;
    }

    const BOOLEAN navigating = db_read_valid_u32(FCID("INIP"), &L.inip) && L.inip != 0;
    if (navigating && !L.ipno) {
        if (s_fDistTraveled == -1.0f) {
            s_fDistTraveled = 0.0f;
        } else {
            s_fDistTraveled += T_NAV_fDistanceBetweenPoints(&s_ptPreviousBoat, &L.boat);
            put_float(FCID("IDST"), s_fDistTraveled, D_DISTANCE);
        }
        s_ptPreviousBoat = L.boat;
    } else {
        s_fDistTraveled = -1.0f;
    }

    BOOLEAN drift = FALSE;
    F32 cnda = 0;
    S32 dlt = 0, dln = 0;
    if (db_read_valid_f32(FCID("CNDA"), &cnda) && cnda > 0 &&
        db_read_valid_s32(FCID("IDLT"), &dlt) && db_read_valid_s32(FCID("IDLN"), &dln)) {
        const POINT anchor = {dln, dlt};
        drift = cnda < rhumb_metres(L.boat, anchor);
    }

    if (!navigating && !L.pathMode) {
        no_navigation_alarms(drift);
    } else if (!read_leg_inputs(L) || (L.pathMode && !path_target_known())) {
        no_navigation_alarms(drift);
    } else {
        destination_and_distance(L);
        L.xte = sin(rel(L.track, L.brg) * M_PI / 180.0) * L.d;
        L.dcv = L.sog * cos(rel(L.course, L.brg) * M_PI / 180.0);
        put_float(FCID("IXTE"), static_cast<F32>(L.xte), D_DISTANCE);
        put_float(FCID("IDCV"), static_cast<F32>(L.dcv), D_SPEED);
        L.ttg = time_to_go(L.pathMode ? L.r : L.d, L.dcv);
        put_s32(FCID("ITTG"), L.ttg, D_TIME);
        arrival_flags(L);
        final_point(L);
        made_good(L);
        const double progress = leg_progress(L);

        db_read_valid_u32(FCID("IDTM"), &now);
        if (s_u32NavStartTime == 0) s_u32NavStartTime = now;
        put_s32(FCID("IETM"), static_cast<S32>(now - s_u32NavStartTime), D_TIME);
        const U32 t = now - s_u32TimeOWT;
        if (t > 5 && progress > 5.0)
            put_float(FCID("ISMG"), static_cast<F32>(progress / t), D_SPEED);
        else
            H_DATABASE_vDeleteEntry(FCID("ISMG"));
        put_u32(FCID("IETA"), L.ttg == -1 ? 0xFFFFFFFFu : static_cast<U32>(L.ttg) + now,
                D_DATETIME);
        put_u32(FCID("IETF"), L.ttf == -1 ? 0xFFFFFFFFu : static_cast<U32>(L.ttf) + now,
                D_DATETIME);

        if (s_u16MOBWaypoint != NAV_NO_ID) {
            put_u32(FCID("MOBT"), t > static_cast<U32>(kMaxTimeToGo) ? 0xFFFFFFFFu : t,
                    D_LONG_TIME);
            no_navigation_alarms(drift);
        } else {
            const BOOLEAN off = off_course(L);
            if (L.ipno) {
                T_NAV_vUpdateAlarms(FALSE, drift, L.passed, FALSE, nullptr);
                T_NAV_vUpdateQuillonAlarms(L.arrived, L.arrived ? FALSE : off);
            } else {
                T_NAV_vUpdateAlarms(off, drift, L.passed, L.arrived, T_NAV_vOnArrival);
            }
        }
    }

    if (L.ipno && T_QUILLON_bIsNavigationPaused()) put_s32(FCID("ITTG"), 0, D_TIME);
    if (db_flag(FCID("SAIS"))) walk_ais();
    cursor_values(L.boat);
    return TRUE;
}

namespace navengine {
void reset_update_for_test(void) {
    s_ptPreviousBoat = POINT{0, 0};
    s_u32ZoomKeyDownTime = 0;
}
} // namespace navengine

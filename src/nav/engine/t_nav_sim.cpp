// The boat simulator of the simulator and demonstration states: a fix is
// seeded, then every tick a rudder turns the boat towards an aim point (the
// corners of a square, or the destination while navigating) and the new
// position, course, speed, variation and clock are written as a receiver
// would write them.
#include "nav/engine/t_nav_internal.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/model_features.h"
#include "core/runtime/system_state.h"
#include "host/devices/host_dev.h"
#include "lang/nav.h"
#include "nav/maths/datum.h"
#include "nav/maths/magvar.h"
#include "nav/maths/nv_navig.h"
#include "nav/note/t_nav_note.h"
#include "nav/maths/u_nav_geometry.h"
#include "chart/client/chart_client.h"
#include "radar/client/radar_client.h"

#include <cmath>

namespace {

typedef struct {
    double fHeadingDegrees;
    F32 fSpeedMetresPerSecond;
    F32 fSpeedLimitMetresPerSecond;
    F32 fTurnGain;
    F32 fRudderAngle;
    F32 fAccelerationMetresPerSecondPerSecond;
    struct {
        double x, y;
    } CurrentPositionDoubleMM;
} BOAT_DESCRIPTOR;

typedef struct {
    F32 fAcceleration;
    F32 fSpeedLimit;
    POINT ptAimpoint;
} SIMULATION_STEP;

constexpr SIMULATION_STEP s_BoatSimulatorAimPoints[4] = {
    {0.1f, 2.5f, {0, 1000}},
    {-0.05f, 2.0f, {-1000, 1000}},
    {0.1f, 2.5f, {-1000, 0}},
    {-0.1f, 2.5f, {0, 0}},
};
constexpr S32 s_as32RudderAdjustment[8] = {0, -7, -15, -7, 0, 7, 15, 7};
constexpr U32 kSimStartTime = 1213461000; // 2008-06-14 16:30:00
constexpr U32 kSatelliteWords[9] = {0xA67B4804, 0xA60DBF07, 0xA6472B1C, 0xA873A618, 0xA51B1814,
                                    0x23911609, 0x9F9E8805, 0x002B0A02, 0xA89F3B08};

BOAT_DESCRIPTOR s_BoatDescriptor;
POINT s_ptSimulationStartPoint = {0, 0};
POINT s_ptAbsoluteAimPoint = {0, 0};
BOOLEAN s_bCurrentNavInProgress = FALSE;
POINT s_ptTempRestoreAbsoluteAimPoint = {0, 0};
U32 s_u32TempRestoreIndexInAimpointList = 0;
U32 s_u32RudderAdjustmentIndex = 0;
TICKS s_TimeStamp = 0;
// A test drives the boat on a millisecond clock of its own; null: the
// kernel's clock.
U64 (*s_pfnStepClock)(void) = nullptr;
U64 s_u64StepClockStamp = 0;

// Milliseconds since the previous motion step (or the seeding); none while
// the host holds the boat.
TICKS step_elapsed() {
    if (!s_pfnStepClock) {
        const TICKS d = L_TIMER_GetElapsed(&s_TimeStamp);
        return host_boat_held() ? 0 : d;
    }
    const U64 now = s_pfnStepClock();
    const TICKS d = static_cast<TICKS>(now - s_u64StepClockStamp);
    s_u64StepClockStamp = now;
    return d;
}

U64 clock_ms() {
    return s_pfnStepClock ? s_pfnStepClock() : L_CLOCK_qwGetTimeInMillis();
}

POINT add(POINT a, POINT b) {
    return POINT{a.x + b.x, a.y + b.y};
}

// Degrees of a position in the chosen map datum.
POSITION in_datum(const POINT& pt) {
    POSITION pos;
    nv_MeterToDegr(&pt, &pos);
    U32 datum = 0;
    DB_DATA_TYPE v;
    if (H_DATABASE_bFetch(FCID("SDTM"), &v, nullptr, nullptr)) {
        datum = v.u32Val;
        double lat = pos.lat, lon = pos.lon;
        WGS84_2_Datum(pos.lat, pos.lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
        pos.lat = lat;
        pos.lon = lon;
    }
    return pos;
}

} // namespace

namespace navengine {

BOOLEAN s_bSimulatingSquare = TRUE;
U32 s_u32IndexInAimpointList = 0;

void simulator_step(POINT* b) {
    BOAT_DESCRIPTOR& boat = s_BoatDescriptor;
    U32 inip = 0;
    const BOOLEAN navigating = db_read_valid_u32(FCID("INIP"), &inip) && inip != 0;
    if (navigating) {
        U32 dest = NAV_NO_ID;
        POINT aim;
        if (db_read_valid_u32(FCID("IDWP"), &dest)) {
            NavDataLock lock;
            if (waypoint_position(static_cast<U16>(dest), &aim)) s_ptAbsoluteAimPoint = aim;
        }
        s_ptTempRestoreAbsoluteAimPoint = s_ptAbsoluteAimPoint;
        s_u32IndexInAimpointList = s_u32TempRestoreIndexInAimpointList;
        boat.fSpeedMetresPerSecond = boat.fSpeedLimitMetresPerSecond = 2.5f;
        boat.fAccelerationMetresPerSecondPerSecond = 0.0f;
        s_bCurrentNavInProgress = TRUE;
        s_bSimulatingSquare = FALSE;
    } else {
        if (s_bCurrentNavInProgress) {
            s_ptAbsoluteAimPoint = s_ptTempRestoreAbsoluteAimPoint;
            s_u32IndexInAimpointList = s_u32TempRestoreIndexInAimpointList;
            s_bCurrentNavInProgress = FALSE;
        }
        if (s_bSimulatingSquare && T_NAV_fDistanceBetweenPoints(b, &s_ptAbsoluteAimPoint) < 15.0f) {
            s_u32IndexInAimpointList = (s_u32IndexInAimpointList + 1) % 4;
            const SIMULATION_STEP& step = s_BoatSimulatorAimPoints[s_u32IndexInAimpointList];
            s_ptAbsoluteAimPoint = add(s_ptSimulationStartPoint, step.ptAimpoint);
            s_ptTempRestoreAbsoluteAimPoint = s_ptAbsoluteAimPoint;
            s_u32TempRestoreIndexInAimpointList = s_u32IndexInAimpointList;
            boat.fSpeedLimitMetresPerSecond = step.fSpeedLimit;
            boat.fAccelerationMetresPerSecondPerSecond = step.fAcceleration;
        }
    }

    double bearing = 0;
    nv_RouteAngle(b, &s_ptAbsoluteAimPoint, &bearing);
    double e = bearing - boat.fHeadingDegrees;
    if (e > 180.0)
        e -= 360.0;
    else if (e < -180.0)
        e += 360.0;
    if (boat.fSpeedMetresPerSecond == 0.0f) {
        boat.fRudderAngle = 0.0f;
    } else {
        double r = e / (boat.fSpeedMetresPerSecond * boat.fTurnGain);
        if (r > 20.0) r = 20.0;
        if (r < -20.0) r = -20.0;
        boat.fRudderAngle = static_cast<F32>(r);
    }
    if (navigating && clock_ms() % 20000 < 4000) {
        s_u32RudderAdjustmentIndex = (s_u32RudderAdjustmentIndex + 1) % 8;
        boat.fRudderAngle += static_cast<F32>(s_as32RudderAdjustment[s_u32RudderAdjustmentIndex]);
    }

    const F32 t = static_cast<F32>(step_elapsed()) * 0.001f;
    const F32 k = U_NAV_u16ScalingMMPerKm(static_cast<S32>(lrint(boat.CurrentPositionDoubleMM.y)));
    const F32 m = boat.fSpeedMetresPerSecond * (1.0f / 1024.0f) * t * k;
    const double rad = boat.fHeadingDegrees * M_PI / 180.0;
    boat.CurrentPositionDoubleMM.x += m * sin(rad);
    boat.CurrentPositionDoubleMM.y += m * cos(rad);

    boat.fHeadingDegrees =
        static_cast<F32>(fmod(360.0 + boat.fHeadingDegrees +
                                  boat.fSpeedMetresPerSecond * boat.fTurnGain * boat.fRudderAngle,
                              360.0));

    boat.fSpeedMetresPerSecond += t * boat.fAccelerationMetresPerSecondPerSecond;
    if (boat.fAccelerationMetresPerSecondPerSecond > 0)
        boat.fSpeedMetresPerSecond =
            std::fmin(boat.fSpeedMetresPerSecond, boat.fSpeedLimitMetresPerSecond);
    else
        boat.fSpeedMetresPerSecond =
            std::fmax(boat.fSpeedMetresPerSecond, boat.fSpeedLimitMetresPerSecond);

    put_float(FCID("ISOG"), boat.fSpeedMetresPerSecond, D_SPEED);
    put_float(FCID("IHDG"), static_cast<F32>(boat.fHeadingDegrees), D_HEADING);

    // The written longitude wraps at the seam; the boat's own position runs on.
    S64 x = llrint(boat.CurrentPositionDoubleMM.x);
    if (x > NV_MAX_X) x -= NV_WORLD_WIDTH;
    if (x < -NV_MAX_X) x += NV_WORLD_WIDTH;
    b->x = static_cast<S32>(x);
    b->y = static_cast<S32>(lrint(boat.CurrentPositionDoubleMM.y));
    put_s32(FCID("ILAT"), b->y, D_POSITION_LAT_MM);
    put_s32(FCID("ILON"), b->x, D_POSITION_LON_MM);

    const U32 now = db_valid_u32(FCID("IDTM"), kSimStartTime);
    POSITION wgs;
    nv_MeterToDegr(b, &wgs);
    put_float(FCID("IMGV"), static_cast<F32>(dMagneticVariation(0.0, wgs.lat, wgs.lon, now)),
              D_HEADING);
    const POSITION pos = in_datum(*b);
    put_float(FCID("ILTD"), static_cast<F32>(pos.lat), D_POSITION_LAT);
    put_float(FCID("ILND"), static_cast<F32>(pos.lon), D_POSITION_LON);
    put_u32(FCID("IDTM"), now + 1, D_DATETIME);

    const U32 view = db_valid_u32(FCID("CVEW"), 0);
    if (T_NAV_bIsMyChartView(static_cast<S32>(view)) ||
        T_NAV_bIsMyBirdsEyeView(static_cast<S32>(view))) {
        request_redraw();
    } else if (T_RADAR_bIsMyRadarView(view, static_cast<U32>(UNKNOWN_VIEW))) {
        // The radar cursor keeps its place on the screen as the boat moves.
        T_RADAR_vUpdateCursorPosition();
        request_redraw();
    }
}

} // namespace navengine

using namespace navengine;

void T_NAV_vInitSimulation(void) {
    const U32 now = db_valid_u32(FCID("IDTM"), kSimStartTime);
    S32 lat = 0, lon = 0;
    POSITION start;
    if (db_read_valid_s32(FCID("SNLN"), &lon) && db_read_valid_s32(FCID("SNLT"), &lat)) {
        s_ptSimulationStartPoint = POINT{lon, lat};
        nv_MeterToDegr(&s_ptSimulationStartPoint, &start);
    } else {
        start = POSITION{34.325, -83.95833333333333};
        nv_DegrToMeter(&start, &s_ptSimulationStartPoint);
    }
    s_BoatDescriptor = BOAT_DESCRIPTOR{90.0,
                                       0.0f,
                                       2.5f,
                                       0.2f,
                                       0.0f,
                                       0.1f,
                                       {static_cast<double>(s_ptSimulationStartPoint.x),
                                        static_cast<double>(s_ptSimulationStartPoint.y)}};
    s_ptAbsoluteAimPoint = add(s_ptSimulationStartPoint, POINT{0, 1000});
    s_ptTempRestoreAbsoluteAimPoint = s_ptAbsoluteAimPoint;
    s_u32TempRestoreIndexInAimpointList = 0;
    s_bCurrentNavInProgress = FALSE;
    step_elapsed();
    const POSITION shown = in_datum(s_ptSimulationStartPoint);

    put_u32(FCID("IPFI"), 2);
    for (int i = 0; i < 9; ++i)
        put_u32(MAKE_FOURCHARID('I', 'S', 'A', static_cast<char>('1' + i)), kSatelliteWords[i]);
    put_u32(FCID("IGSM"), 3);
    put_float(FCID("IHDP"), 1.0f, D_FLOAT);
    put_float(FCID("IEPE"), 5.3f, D_DISTANCE);
    put_float(FCID("IALT"), 330.0f, D_DEPTH);
    put_s32(FCID("ILAT"), s_ptSimulationStartPoint.y, D_POSITION_LAT_MM);
    put_s32(FCID("ILON"), s_ptSimulationStartPoint.x, D_POSITION_LON_MM);
    put_u32(FCID("CGPS"), 6);
    put_float(FCID("ILTD"), static_cast<F32>(shown.lat), D_POSITION_LAT);
    put_float(FCID("ILND"), static_cast<F32>(shown.lon), D_POSITION_LON);
    db_put_position_mm(FCID("ICLT"), FCID("ICLN"), s_ptSimulationStartPoint.y,
                       s_ptSimulationStartPoint.x);
    put_float(FCID("ICTD"), static_cast<F32>(shown.lat), D_POSITION_LAT);
    put_float(FCID("ICND"), static_cast<F32>(shown.lon), D_POSITION_LON);
    put_float(FCID("IHDG"), 0.0f, D_HEADING);
    put_float(FCID("ISOG"), 0.0f, D_SPEED);
    put_float(FCID("IMGV"), static_cast<F32>(dMagneticVariation(0.0, start.lat, start.lon, now)),
              D_HEADING);
    put_u32(FCID("IDTM"), kSimStartTime, D_DATETIME);
}

void T_NAV_vSetBoatSimulationStartPosition(void) {
    if (!db_flag(FCID("ICAC"))) {
        T_NAV_vSetNavUINote(&lang::Set_Sim_Position_Note, nullptr, FALSE);
        click(FALSE);
        return;
    }
    S32 lat = 0, lon = 0;
    // A menu action never resets the unit: without the cursor's position
    // nothing is written.
    if (!db_read_valid_position_mm(FCID("ICLT"), FCID("ICLN"), &lat, &lon)) {
        // A menu action never resets the unit: refuse and keep the start.
        NAV_LOG("cursor position unknown, simulation start not set");
        click(FALSE);
        return;
    }
    put_s32(FCID("SNLT"), lat, D_POSITION_LAT_MM);
    put_s32(FCID("SNLN"), lon, D_POSITION_LON_MM);
    const U32 state = db_valid_u32(FCID("CCST"), 0);
    if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) T_NAV_vInitSimulation();
    click(TRUE);
}

namespace navengine {
void reset_sim_for_test(void) {
    s_bSimulatingSquare = TRUE;
    s_u32IndexInAimpointList = 0;
    s_bCurrentNavInProgress = FALSE;
    s_u32RudderAdjustmentIndex = 0;
    s_BoatDescriptor = BOAT_DESCRIPTOR{};
    s_pfnStepClock = nullptr;
}

void set_sim_clock_for_test(U64 (*pfnNowMs)(void)) {
    s_pfnStepClock = pfnNowMs;
    if (pfnNowMs) s_u64StepClockStamp = pfnNowMs();
}
} // namespace navengine

// The rotating transducer motor.
#include "platform/services/h_ppi_motor.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "platform/services/dd_empty.h"

#include <atomic>

namespace {

// Motor steps of one call at most: a whole turn of the logical position.
// The setting comes from outside; a larger value would keep the lock for
// minutes stepping a motor round and round.
constexpr U32 kMaxStepsPerCall = 1600;

S32 s_s32CurrentPPIPosition = 0;
std::atomic<BOOLEAN> s_bRotatingClockwise{FALSE};
std::atomic<BOOLEAN> s_bIsSweeping{TRUE};
BOOLEAN s_bInitialized = FALSE;
U32 s_u32StepFactor = 0;
BOOLEAN s_bSweepAreaOn = FALSE;
S32 s_s32SweepAreaStart = -1800;
S32 s_s32SweepAreaRange = 0;
S32 s_s32SweepStep = 0;
U32 s_u32CurrentRotationCount = 0;

void initialise_locked() {
    db_stored_u32(FCID("SSPA"), 0); // the sweep range: read, not used
    s_u32StepFactor = db_stored_u32(FCID("YSPS"), 0);
    s_bInitialized = TRUE;
    s_bRotatingClockwise = TRUE;
    s_s32CurrentPPIPosition = 1200;
}

struct Lock {
    Lock() { L_MUTEX_LockWait(RES_PPI_MOTOR); }
    ~Lock() { L_MUTEX_Unlock(RES_PPI_MOTOR); }
};

} // namespace

void H_PPI_MOTOR_vInitialize(void) {
    Lock l;
    initialise_locked();
}

void H_PPI_MOTOR_vMoveToSidePosition(void) {
    Lock l;
    DD_PPI_MOTOR_vGoToHome();
    H_PPI_MOTOR_vInitialize();
}

void H_PPI_MOTOR_vReturnFullSweep(void) {
    Lock l;
    s_s32SweepAreaStart = -1800;
    s_s32SweepAreaRange = 0;
    s_bSweepAreaOn = FALSE;
    s_s32SweepStep = 0;
    s_u32CurrentRotationCount = 0;
    H_PPI_MOTOR_vInitialize();
}

void H_PPI_MOTOR_vSetSweepArea(S32 s32StartSweep, S32 s32SweepRange) {
    Lock l;
    s_s32CurrentPPIPosition = s32StartSweep;
    s_s32SweepAreaStart = s32StartSweep;
    s_s32SweepAreaRange = s32SweepRange;
    s_bRotatingClockwise = FALSE;
    s_bSweepAreaOn = TRUE;
}

void H_PPI_MOTOR_vSweepAreaStart(void) {
    Lock l;
    BOOLEAN d = s_bRotatingClockwise;
    s_bRotatingClockwise = d > 1 ? FALSE : !d;
}

void H_PPI_MOTOR_vTurningDirection(BOOLEAN bClockwise) {
    s_bRotatingClockwise = bClockwise;
}
BOOLEAN H_PPI_MOTOR_bIsTurningClockwise(void) {
    return s_bRotatingClockwise;
}
void H_PPI_MOTOR_vStartSweeping(BOOLEAN bStatus) {
    s_bIsSweeping = bStatus;
}
void H_PPI_MOTOR_vSetPositionAndLimit(S32, S32) {}

S32 H_PPI_MOTOR_s32Step(S32 s32Steps, BOOLEAN* pbClockwise) {
    if (!s_bIsSweeping) return s_s32CurrentPPIPosition;
    S32 pos;
    BOOLEAN cw;
    {
        Lock l;
        if (!s_bInitialized) initialise_locked();
        U32 n = db_stored_u32(FCID("YSPS"), 0);
        if (n > kMaxStepsPerCall) {
            static std::atomic<bool> said{false};
            if (!said.exchange(true))
                log_me("PPI motor: %u steps per call is too many, %u are made", n,
                       kMaxStepsPerCall);
            n = kMaxStepsPerCall;
        }
        DD_PPI_MOTOR_vSetupSteps(n);
        cw = s_bRotatingClockwise;
        U32 delay = n == 1 ? 0 : (n == 16 ? 1000 : 1700);
        for (U32 i = 0; i < n; ++i)
            DD_PPI_MOTOR_vStep(cw ? 0 : 1, delay);
        S64 p = s_s32CurrentPPIPosition +
                (cw ? static_cast<S64>(s32Steps) : -static_cast<S64>(s32Steps));
        if (p < 0) p += 1600;
        p %= 1600;
        if (p < 0) p += 1600; // a step larger than a turn
        s_s32CurrentPPIPosition = static_cast<S32>(p);
        pos = s_s32CurrentPPIPosition;
    }
    if (pbClockwise) *pbClockwise = cw;
    return pos;
}

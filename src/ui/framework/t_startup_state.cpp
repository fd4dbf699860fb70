// The start-up task's state that its screens and other tasks read.
#include "ui/framework/t_startup.h"

#include "core/runtime/h_database.h"
#include "ui/framework/t_startup_internal.h"

namespace startup {

std::atomic<SYSTEM_STATE> s_eState{STATE_NORMAL_RUN};
std::atomic<BOOLEAN> s_bTransducerConnected{FALSE};
std::atomic<DISCLAIMER> s_eDisclaimerState{DISCLAIMER_INACTIVE};
std::atomic<BOOLEAN> s_bInMenu{FALSE};
std::atomic<S32> s_s32MenuLine{0};
std::atomic<BOOLEAN> s_bSystemStarted{FALSE};
std::atomic<BOOLEAN> s_bQuickConfigMenuDisplayed{FALSE};
char s_personalString[kPersonalSize];

} // namespace startup

// The detection result as the start-up published it in ITXD (1 found, 0
// none, all ones while not yet known), so that it reads the same from any
// task and in programs that run without the start-up task.
BOOLEAN T_STARTUP_bIsSonarTransducerDetected(void) {
    U32 v = 0;
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchU32(FCID("ITXD"), &v, &valid, nullptr) && valid && v == 1;
}

// The calls the sonar hands the libraries below it at start-up.
#include "platform/services/t_mmc.h"
#include "sonar/tasks/s_detect.h"
#include "sonar/tasks/t_n_history.h"
#include "ui/framework/ui_calls.h"

namespace {
// A recording's playback, in the card task, clears the history and asks it
// for its ping times through these.
constexpr MMC_HISTORY_CALLS kCardCalls = {T_N_HISTORY_vPrepareForPlayback,
                                          T_N_HISTORY_vLookupColumnPingTimeStamps};
// The start-up task tests for a transducer through this.
constexpr UI_SONAR_CALLS kStartupCalls = {S_DETECT_bTransducerConnected};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_sonar_handovers;
const bool korvid_sonar_handovers =
    (T_MMC_vSetHistoryCalls(&kCardCalls), T_STARTUP_vSetSonarCalls(&kStartupCalls), true);

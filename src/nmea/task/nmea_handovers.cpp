// The calls the NMEA task hands the sentence and frame parsers below it.
#include "nmea/sentences/nmea_sentence_calls.h"
#include "nmea/task/t_nmea.h"
#include "nmea/task/t_nmea_internal.h"

#include "chart/client/chart_client.h"
#include "nav/engine/t_nav.h"

namespace {

BOOLEAN position_view_shown() {
    return T_NAV_bIsMyChartView(UNKNOWN_VIEW) || T_NAV_bIsMyBirdsEyeView(UNKNOWN_VIEW);
}

constexpr NMEA_SENTENCE_CALLS kSentenceCalls = {
    T_NMEA_vGPSDetected,
    T_NMEA_vInitializeGPS,
    T_NMEA_vNavmanSwitchToNMEA,
    T_NMEA_vSetupCompassMenus,
    T_NAV_vSetupAISMenuItems,
    T_NMEA_vHandleDongleSentence,
    T_NMEA_bSendToNetworkDestinations,
    position_view_shown,
    nmea_log_drop,
};

} // namespace

// Linked into every program that links the task (see its CMakeLists).
extern const bool korvid_nmea_handovers;
const bool korvid_nmea_handovers = (nmea_sentences_hand_in(&kSentenceCalls), true);

// What of the sonar is not built yet: the view drawing, the transducer
// enabling, switching to another unit's sonar, and the temperature task.
#include "sonar/s_transducer.h"
#include "sonar/t_n_history.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_temp.h"

// The sonar view drawing is not built yet: the 2D palette is not loaded and
// the zoom window keeps its range.
void T_N_HISTORY_vSet2DColorTable(U32) {}
void vSetupZoomRange(BOOLEAN) {}

// Switching a sonar to another unit's stream is not built yet.
void T_N_PING_vSwitchToNetworkSonar(U16, U32, U32) {}

// The transducer enabling is not built yet: the current transducers stay.
void S_TRANSDUCER_vEnable(BOOLEAN) {}
void S_TRANSDUCER_v2DEnable(U8) {}
void S_TRANSDUCER_vImagingEnable(U8) {}
void S_TRANSDUCER_vCompositeEnable(U8, U32) {}

// The temperature task is not built yet: no sensor is known.
BOOLEAN T_TEMP_bIsSensorPresent(U32) {
    return FALSE;
}

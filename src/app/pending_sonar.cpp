// The sonar tasks are not built yet.
#include "core/u_convert.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_history.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_process.h"
#include "sonar/t_temp.h"

// The sonar view drawing is not built yet: the 2D palette is not loaded and
// the zoom window keeps its range.
void T_N_HISTORY_vSet2DColorTable(U32) {}
void vSetupZoomRange(BOOLEAN) {}

// The processing task is not built yet: no beam has accumulated data.
ACCUMULATOR_STATUS T_N_PROCESS_eGetDataForDisplay(BEAM, TSU_STORE_COLUMN*, U8*, U32, U32, U8*, U32,
                                                  U32, FISH_TARGET_LIST*, U32, U32, BOOLEAN,
                                                  BOOLEAN* pbNoiseTooHigh) {
    if (pbNoiseTooHigh) *pbNoiseTooHigh = FALSE;
    return ACCUMULATOR_HAD_NO_DATA;
}
void T_N_PROCESS_vClearAllAccumulators(void) {}
U32 T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM) {
    return 0;
}
U32 T_N_PROCESS_u32SelectBestDepthInSamples(U32 u32DepthSamples200, U32 u32DepthSamplesLF) {
    return u32DepthSamples200 ? u32DepthSamples200 : u32DepthSamplesLF;
}
void T_N_PROCESS_vUpdateDepthInDatabase(float) {}

// The ping task is not built yet: no unit takes this unit's pings and this
// unit is no network sonar client.
void T_N_PING_vSetClientLost(BOOLEAN) {}
BOOLEAN T_N_PING_bActiveClients(void) {
    return FALSE;
}
void T_N_PING_vReset2DAdvClients(void) {}
// Nor does it switch between this unit's transducer and a network source.
BOOLEAN T_N_PING_vSwitchToLocalSonar(U16) {
    return FALSE;
}
void T_N_PING_vSwitchToNetworkSonar(U16, U32, U32) {}
U32 T_N_PING_u32GetSourcesSelectedByLocal(void) {
    return 0;
}
BOOLEAN T_N_PING_bAutoDepthRange(float fLowerDepthSetting, UNIT_TYPE DepthUnits) {
    const double v = dGenericConvert(fLowerDepthSetting, U_METRES, DepthUnits);
    switch (DepthUnits) {
    case U_METRES:
    case U_FATHOMS:
        return v < 1.0;
    case U_FEET:
        return v < 2.0;
    default:
        return FALSE;
    }
}

// The transducer enabling is not built yet: the current transducers stay.
void S_TRANSDUCER_vEnable(BOOLEAN) {}
void S_TRANSDUCER_v2DEnable(U8) {}
void S_TRANSDUCER_vImagingEnable(U8) {}
void S_TRANSDUCER_vCompositeEnable(U8, U32) {}

// The temperature task is not built yet: no sensor is known.
BOOLEAN T_TEMP_bIsSensorPresent(U32) {
    return FALSE;
}

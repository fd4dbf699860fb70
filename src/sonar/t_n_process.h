// What the sonar history calls of the processing task: the column of a beam
// for display, its accumulators and depths.
#pragma once

#include "core/types.h"
#include "platform/ping_descriptor.h"
#include "sonar/s_tsu.h"

typedef enum : U32 {
    ACCUMULATOR_HAD_NO_DATA = 0,
    ACCUMULATOR_HAD_NEW_DATA = 1,
    ACCUMULATOR_HAD_NO_NEW_DATA = 2,
} ACCUMULATOR_STATUS;

// Called with RES_TSU held. On new data fills the store column, resamples
// the input range into the display destination (and the zoom range into the
// zoom destination when one is given), fills the fish list and the noise flag.
ACCUMULATOR_STATUS
T_N_PROCESS_eGetDataForDisplay(BEAM Beam, TSU_STORE_COLUMN* pTsuStore, U8* pu8DisplayDestination,
                               U32 u32InputOffset, U32 u32InputSamplesToUse, U8* pu8ZoomDestination,
                               U32 u32ZoomInputOffset, U32 u32ZoomInputSamplesToUse,
                               FISH_TARGET_LIST* pFishTargetList, U32 u32SizeOfDisplayDestination,
                               U32 u32SizeOfZoomDestination, BOOLEAN bForceResample,
                               BOOLEAN* pbNoiseTooHigh);
// Discards the accumulated ping data of every beam.
void T_N_PROCESS_vClearAllAccumulators(void);
// Smoothed bottom depth of a beam in display samples.
U32 T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM Beam);
// The better of the 200 kHz and the low-frequency depth.
U32 T_N_PROCESS_u32SelectBestDepthInSamples(U32 u32DepthSamples200, U32 u32DepthSamplesLF);
// Publishes the depth readout.
void T_N_PROCESS_vUpdateDepthInDatabase(float fDepthInMetres);

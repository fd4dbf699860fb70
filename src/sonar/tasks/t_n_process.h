// The ping processing task (task 11) and what the sonar history, the ping
// distribution and the network reception call of it.
//
// Pings reach the task as PING_MESSAGE mails on mailbox 9; the task owns the
// descriptor until it puts it back on queue 9. The accumulator calls run in
// the history task and hold the beam's accumulator mutex for their work.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"
#include "sonar/tasks/s_tsu.h"

typedef struct {
    GENERIC_MESSAGE Header;
    PING_DESCRIPTOR* pReturnDescriptor;
} PING_MESSAGE;

typedef struct {
    GENERIC_MESSAGE header;
    BEAM Beam;
    U32 u32TransmitFrequencyHertz;
} MSG_BLANK_SCROLL_PING;

typedef struct {
    GENERIC_MESSAGE header;
    U32 u32NewPlaybackState;
} MSG_NEW_PLAYBACK_STATE;

void T_N_PROCESS_vMain(void);

typedef enum : U32 {
    ACCUMULATOR_HAD_NO_DATA = 0,
    ACCUMULATOR_HAD_NEW_DATA = 1,
    ACCUMULATOR_HAD_NO_NEW_DATA = 2,
} ACCUMULATOR_STATUS;

// Whether a column was delivered, nothing is new since the last take, or
// the beam has no data. Any destination may be null; a display destination
// needs a column store.
ACCUMULATOR_STATUS
T_N_PROCESS_eGetDataForDisplay(BEAM beam, TSU_STORE_COLUMN* pTsuStore, U8* pu8DisplayDestination,
                               U32 u32InputOffset, U32 u32InputSamplesToUse, U8* pu8ZoomDestination,
                               U32 u32ZoomInputOffset, U32 u32ZoomInputSamplesToUse,
                               FISH_TARGET_LIST* pFishTargetList, U32 u32SizeOfDisplayDestination,
                               U32 u32SizeOfZoomDestination, BOOLEAN bForceResample,
                               BOOLEAN* pbNoiseTooHigh);
// The live strip: the last merged ping of the beam, resampled.
void T_N_PROCESS_vGetZkvDataForDisplay(BEAM beam, U8* dest, U32 u32InputOffset,
                                       U32 u32InputSamplesToUse, U32 u32SizeOfDestination);
U32 T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM beam);
void T_N_PROCESS_vClearAllAccumulators(void);
void T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM beam, U8 u8NoiseMeasure);

// Depth selection between the 200 kHz, low-frequency and short-transmit
// depths (metres; 0 for none), with its hysteresis counters.
F32 T_N_PROCESS_fSelectBestDepthInMeters(F32 f200depth, F32 fLFdepth, F32 fShortTxDepth);
U32 T_N_PROCESS_u32SelectBestDepthInSamples(U32 u32DepthSamples200, U32 u32DepthSamplesLF);
// Publishes the unit's depth IDEP, at most every 250 ms.
void T_N_PROCESS_vUpdateDepthInDatabase(F32 fDepthInMetres);

// Inside the processing task: its state and steps, shared by its modules
// and the tests.
#pragma once

#include "core/runtime/lsvc.h"
#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"
#include "sonar/signal/s_tvg.h"
#include "sonar/tasks/t_n_process.h"

constexpr U32 PROCESS_BEAMS = 4;
constexpr S32 PROCESS_NO_VIEW = -2;
constexpr S32 SONAR_DUAL_BEAM_VIEW = 51;

typedef struct {
    BEAM LastChosenBeam;
    U32 u32HFBeamValidCnt;
    U32 u32HFBeamInValidCnt;
    U32 u32LFBeamValidCnt;
    U32 u32LFBeamInValidCnt;
    U32 u32ShortTxBeamValidCnt;
    U32 u32ShortTxBeamInValidCnt;
    U32 u32UnknownDepth;
} BEAM_DEPTH_HISTORY;

// The task's view of the settings and the system, owned by its thread; the
// history task reads a few through the depth calls.
struct ProcessState {
    BOOLEAN bSonarEnabled = TRUE;
    BOOLEAN bRecordSonarActive = FALSE;
    U32 u32SystemState = 0;
    BOOLEAN bPrepareForPlayback = FALSE;
    U32 u32PlaybackMode = 0;
    BOOLEAN bReverseScroll = FALSE;
    U32 u32RefillAccumulatorBeams = 0;
    U8 BeamSelected = 1;
    S32 CurrentView = PROCESS_NO_VIEW;
    U32 u32SonarNetworkElementSelect = 0;
    U32 u32SupportedBeams = 0;
    F32 fLowerDepth = 0.0f;
    F32 fCurrentDepth = 0.0f; // last published depth
    U32 u32WaterType = WATER_FRESH;
    U32 u32FishSensitivity = 5;
    F32 fDepthAlarm = 0.0f;
    F32 fRemoteDepthAlarm = 0.0f;
    U8 u8FishCutOff50kHz = 80, u8FishCutOff83kHz = 100, u8FishCutOff200kHz = 160,
       u8FishCutOff455kHz = 255;
    BOOLEAN bSelectTvgView = TRUE;
    BOOLEAN bExpAverageSelect = TRUE;
    U32 u32ExpAverageFactor = 3;
    FOURCHARID fcidSideViewFreq = 0;
    U32 au32ThresholdCntForExpAvg[PROCESS_BEAMS] = {};
    BOOLEAN bRunning = TRUE;
};
extern ProcessState g_process;
extern BEAM_DEPTH_HISTORY BeamDepthHistory;

// The history call that adds columns; a test may point it elsewhere.
extern void (*g_pfnProcessAddColumns)(S32 s32Columns, BEAM Beam);

// Resets the task's state, counters, accumulators and depth history as the
// task does at its start (no settings are written).
void process_reset(void);
// One mail of mailbox 9 (not disposed of).
void process_handle_mail(GENERIC_MESSAGE* pMail);
void process_ping(PING_DESCRIPTOR* pPing);

// Depth: the search and publication of one ping of beam 0, 1 or 255, with
// the depth offset in metres; sets the ping's fDepthMetres.
void process_depth_of_ping(PING_DESCRIPTOR* pPing, F32 fOffsetMetres);
F32 fSelectBestDepth(void);
U32 process_depth_search_start_us(const PING_DESCRIPTOR* pPing, U32 u32StopUs);
void process_depth_reset(void);
void process_measure_ping_period(U32 u32Now);

// Accumulators, filters and columns.
void process_accumulators_reset(void);
void process_merge_ping(BEAM Beam, const U8* pu8Samples, const PING_DESCRIPTOR* pPing,
                        const FISH_TARGET_LIST* pFish);
void process_blank_scroll(BEAM Beam);
void vFilterSonarData(const PING_DESCRIPTOR* pPing, U32* pu32NoiseCutoff);
BOOLEAN bCheckAddColumns(BEAM beam, U8 u8TransmitCycles, U8 u8Transducer);
void vAddNewColumns(U32 u32TimeStamp, BEAM beam);
void process_columns_reset(void);

// Working buffers of one ping.
extern U8 s_u8TemporaryStore[PING_MAX_SAMPLES];
extern U8 s_u8ExpAveragedData[PING_MAX_SAMPLES];
extern U8 s_u8TmpTvgData[PING_MAX_SAMPLES];

// The sonar history's calls for the card reader, the ping task and the
// processing task.
#pragma once

#include "core/types.h"
#include "platform/ping_descriptor.h"

// Clears the column stores, fish histories, sonar bitmaps and accumulators
// before playback starts.
void T_N_HISTORY_vPrepareForPlayback(void);
// Writes the ping time stamps of beams 0 to 3 of the newest stored column
// (bReverseScroll FALSE) or of the oldest one (TRUE) to pu32TimeStamps[4].
void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN bReverseScroll, U32* pu32TimeStamps);
// Runs in the caller's thread: takes the beam's column from the processing
// task's accumulator and scrolls the beam's history by s32Columns.
void T_N_HISTORY_vAddColumns(S32 s32Columns, BEAM Beam);
// TRUE for the reverse playback modes, FALSE for the forward ones and stop,
// bCurrent otherwise.
BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32 u32PlaybackMode, BOOLEAN bCurrent);
void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverseScroll, BOOLEAN bEndFill);
// TRUE enables the short-transmit option unless the transducer looks down
// with imaging; FALSE disables it.
void T_N_HISTORY_vEnableShortTransmit(BOOLEAN bEnable);

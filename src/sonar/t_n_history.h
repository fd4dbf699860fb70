// The sonar history's calls for the card reader and the processing task.
#pragma once

#include "core/types.h"

// Clears the column stores, fish histories, sonar bitmaps and accumulators
// before playback starts.
void T_N_HISTORY_vPrepareForPlayback(void);
// Writes the ping time stamps of beams 0 to 3 of the newest stored column
// (bReverseScroll FALSE) or of the oldest one (TRUE) to pu32TimeStamps[4].
void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN bReverseScroll, U32* pu32TimeStamps);

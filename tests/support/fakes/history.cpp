// The card reader's calls of the sonar history, for programs that link the
// platform library without the sonar library: there the history holds no
// column.
#include "sonar/t_n_history.h"

void T_N_HISTORY_vPrepareForPlayback(void) {}

void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN, U32* pu32TimeStamps) {
    if (!pu32TimeStamps) return;
    for (int beam = 0; beam < 4; ++beam)
        pu32TimeStamps[beam] = 0;
}

// No sonar pane to draw.
void T_N_HISTORY_vDrawSonarSplit(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

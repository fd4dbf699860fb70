// The sonar history is not built yet: it holds no column, draws nothing and
// scrolls nothing. Its task publishes its mailbox and tells the processing
// task that it may start.
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/message.h"
#include "sonar/s_fresamp.h"
#include "sonar/t_n_history.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_temp.h"

#include <algorithm>
#include <cstring>

void T_N_HISTORY_vMain(void) {
    db_publish_task_mailbox(FCID("TSMG"), M_HISTORY, "History Task Mailbox");
    L_SEMA_Signal(SEMA_TNHIST_WAIT);
    for (;;)
        H_MEMORY_vDumpMail(L_MBOX_ReceiveWait(M_HISTORY));
}

void T_N_HISTORY_vPrepareForPlayback(void) {}

void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN, U32* pu32TimeStamps) {
    if (!pu32TimeStamps) return;
    for (int beam = 0; beam < 4; ++beam)
        pu32TimeStamps[beam] = 0;
}

void T_N_HISTORY_vAddColumns(S32, BEAM) {}

BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32 u32PlaybackMode, BOOLEAN bCurrent) {
    if ((u32PlaybackMode >= 2 && u32PlaybackMode <= 5) || u32PlaybackMode == 12) return TRUE;
    if ((u32PlaybackMode >= 7 && u32PlaybackMode <= 10) || u32PlaybackMode == 13) return FALSE;
    return bCurrent;
}

void T_N_HISTORY_vSetReverseScroll(BOOLEAN, BOOLEAN) {}
void T_N_HISTORY_vEnableShortTransmit(BOOLEAN) {}

void S_FRESAMPLE_vFastResample(const U8* in, U32 I, U32 E, U8* out, U32 O) {
    if (!out) return;
    memset(out, 0, O);
    if (!in || I == 0 || O == 0 || E == 0) return;
    if (I == O) {
        memcpy(out, in, std::min(O, E));
        return;
    }
    const U64 r = (static_cast<U64>(I) << 15) / O;
    if (I < O) {
        for (U32 k = 0; k < O; ++k) {
            const U64 idx = (k * r) >> 15;
            if (idx >= I || idx >= E) break;
            out[k] = in[idx];
        }
        return;
    }
    U64 start = 0;
    for (U32 k = 0; k < O; ++k) {
        if (start >= I || start >= E) break;
        const U64 end = std::min<U64>(((k + 1) * r) >> 15, E - 1);
        if (end >= start) out[k] = *std::max_element(in + start, in + end + 1);
        start = end + 1;
    }
}

// The temperature task is not built yet: no sensor is known.
BOOLEAN T_TEMP_bIsSensorPresent(U32) {
    return FALSE;
}

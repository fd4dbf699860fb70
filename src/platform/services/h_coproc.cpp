// The sonar device link.
#include "platform/services/h_coproc.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_utils.h"
#include "host/devices/host_dev.h"
#include "platform/services/h_platform.h"

#include <fcntl.h>

U8* gpu8NonCachedDataBlock = nullptr;

namespace {

U32 s_u32SonarFileHandle = 0;
BOOLEAN s_bSimulate = FALSE;
U32 s_u32LastReading = 0;
constexpr U32 kFailed = 0xFFFFFFFFu;

} // namespace

void H_COPROC_vInitialize(void) {
    if (!gpu8NonCachedDataBlock)
        gpu8NonCachedDataBlock =
            reinterpret_cast<U8*>(H_MMU_pu32AllocateNonCachedArea(COPROC_PING_BLOCK_SIZE));
    if (s_u32SonarFileHandle == 0)
        s_u32SonarFileHandle = static_cast<U32>(host_open("/dev/sonar0", O_RDWR));
    log_me("data block ptr = %x and file handle = %x",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(gpu8NonCachedDataBlock)),
           s_u32SonarFileHandle);
}

BOOLEAN H_COPROC_bCoprocessorReady(void) {
    return s_u32SonarFileHandle != 0;
}

void H_COPROC_vSimulate(BOOLEAN bSimulate) {
    s_bSimulate = bSimulate;
}

U32 H_COPROC_u32Transfer(U8* pau8Data, U32 u32TransferSize, COPROC_DATA_DIRECTION eDirection) {
    if (s_u32SonarFileHandle == 0 || s_u32SonarFileHandle == kFailed || !pau8Data) return kFailed;
    int fd = static_cast<int>(s_u32SonarFileHandle);
    if (eDirection == SEND_TO_COPROC) {
        if (s_bSimulate && u32TransferSize >= COPROC_MULTI_TX_SIZE) {
            // The count is read again each round, as the frame may say less
            // than six; never more than the six records the frame holds.
            for (U32 i = 0; i < pau8Data[COPROC_SEQUENCE_COUNT_OFFSET] && i < MULTI_TX_SEQUENCES;
                 ++i)
                for (U32 p = 0; p < TX_PULSES; ++p)
                    pau8Data[TX_SEQUENCE_SIZE * i + TX_PULSE_SIZE * p + TX_PULSE_MODE_OFFSET] =
                        TXMODE_NONE;
        }
        ssize_t n = host_write(fd, pau8Data, u32TransferSize);
        return n < 0 ? kFailed : static_cast<U32>(n);
    }
    if (eDirection != RECEIVE_FROM_COPROC) return kFailed;
    ssize_t r = host_read(fd, pau8Data, u32TransferSize);
    if (r < 0) return kFailed;
    U32 n = static_cast<U32>(r);
    if (n <= 8) return n;
    U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    if (!opt_noadc && H_TICK_u32ElapsedTime(s_u32LastReading, now) >= 500) {
        // The frame ends with three converter words; each is published as
        // its 10-bit reading shifted left by 6.
        ByteReader adc(pau8Data + n - COPROC_READINGS_SIZE, COPROC_READINGS_SIZE);
        const U32 ad00 = adc.u16le(), ad02 = adc.u16le(), ad05 = adc.u16le();
        H_DATABASE_bUpdateValueU32(FCID("AD05"), ad05 << 6, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("AD02"), ad02 << 6, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("AD00"), ad00 << 6, P_NORMAL);
        s_u32LastReading = now;
    }
    return n - COPROC_READINGS_SIZE;
}

U32 H_COPROC_u32PingTimeMilliSeconds(void) {
    uint32_t ms = 0;
    if (host_sonar_ping_time_ms(&ms)) return ms;
    return H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

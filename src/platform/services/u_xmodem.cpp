// XMODEM-1K with CRC-16: the sender always sends 1024-byte (STX) blocks; the
// receiver takes SOH and STX blocks.
#include "platform/services/u_xmodem.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"

#include <cstring>

namespace {

constexpr U8 STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18, CRC_C = 'C';
constexpr U8 PAD = 0x1A;
constexpr size_t kBlock = 1024;
constexpr U32 kSecond = 1000;
constexpr U32 kStartLimit = 120000;
constexpr int kAttempts = 10;

struct QueuePair {
    QUEUE tx, rx;
};
constexpr QueuePair s_queues[] = {{Q_TRANSMIT_UART0, Q_RECEIVE_UART0},
                                  {Q_TRANSMIT_UART1, Q_RECEIVE_UART1},
                                  {Q_TRANSMIT_UART2, Q_RECEIVE_UART2},
                                  {Q_TRANSMIT_UART3, Q_RECEIVE_UART3}};

// Valid while RES_XMODEM is held.
QueuePair s_port{Q_TRANSMIT_UART0, Q_RECEIVE_UART0};

U32 now_ticks() {
    return H_TICK_u32ReadFreeRunningTimerInSystemTicks();
}

class XmodemLock {
  public:
    XmodemLock() { L_MUTEX_LockWait(RES_XMODEM); }
    ~XmodemLock() { L_MUTEX_Unlock(RES_XMODEM); }
};

// Empties the receive queue; false when a CAN was among the characters.
bool drain() {
    U16 e;
    bool cancelled = false;
    while (L_QUEUE_Get(s_port.rx, &e) == 0)
        cancelled = cancelled || static_cast<U8>(e) == CAN;
    return !cancelled;
}

bool put(U8 c) {
    return U_XMODEM_eTransmitCharacter(c, kSecond) == XMODEM_OK;
}

bool get(U8* c, U32 ms) {
    return U_XMODEM_eReceiveCharacter(c, ms) == XMODEM_OK;
}

// Sends one block; false when a byte could not be queued.
bool send_block(U8 number, const U8* data, U32 count) {
    if (!put(STX) || !put(number) || !put(static_cast<U8>(255 - number))) return false;
    U8 block[kBlock];
    const size_t n = count < kBlock ? count : kBlock;
    memcpy(block, data, n);
    memset(block + n, PAD, kBlock - n);
    for (U8 b : block)
        if (!put(b)) return false;
    U8 crc[2];
    ByteWriter(crc, sizeof crc).u16be(xmodem_crc(block, kBlock));
    return put(crc[0]) && put(crc[1]);
}

void pause_ms(U32 ms) {
    const U32 start = now_ticks();
    while (H_TICK_u32ElapsedTime(start, now_ticks()) < ms)
        L_CLOCK_Sleep(1);
}

} // namespace

XMODEM_STAT U_XMODEM_eReceiveCharacter(U8* pu8Char, U32 u32Timeout) {
    const U32 start = now_ticks();
    for (;;) {
        U16 e;
        const U32 spent = H_TICK_u32ElapsedTime(start, now_ticks());
        if (spent >= u32Timeout) return XMODEM_TIMEOUT;
        if (L_QUEUE_GetWaitTicks(s_port.rx, &e, static_cast<S32>(u32Timeout - spent)) == 0) {
            *pu8Char = static_cast<U8>(e);
            return XMODEM_OK;
        }
    }
}

XMODEM_STAT U_XMODEM_eTransmitCharacter(U8 u8Char, U32 u32Timeout) {
    return L_QUEUE_PutWaitTicks(s_port.tx, &u8Char, static_cast<S32>(u32Timeout)) == 0
               ? XMODEM_OK
               : XMODEM_TIMEOUT;
}

XMODEM_STAT U_XMODEM_eFetchAndCompareCharacter(U8 u8Expected) {
    for (int tries = 0; tries < kAttempts; ++tries) {
        U8 c;
        if (!get(&c, kSecond)) continue;
        if (c == u8Expected) return XMODEM_OK;
        if (c == CAN) return XMODEM_ABORT;
    }
    return XMODEM_RETRY;
}

void U_XMODEM_vAbortReceive(void) {
    for (int i = 0; i < 8; ++i)
        U_XMODEM_eTransmitCharacter(CAN, kSecond);
}

BOOLEAN U_XMODEM_bTransmit(U8 u8Port, BYTE* pcBuffer, S32 s32SizeOfBufferBytes,
                           TRANSMIT_BLOCK_FUNCTION pfnBlock, void* pParam) {
    if (u8Port > 3 || !pcBuffer) return FALSE;
    XmodemLock lock;
    s_port = s_queues[u8Port];

    // The receiver asks for CRC mode with 'C'; anything else is ignored.
    for (U32 start = now_ticks();;) {
        U8 c;
        if (get(&c, kSecond)) {
            if (c == CRC_C) break;
            start = now_ticks();
            continue;
        }
        if (H_TICK_u32ElapsedTime(start, now_ticks()) > kStartLimit - 1) return FALSE;
    }

    U8 number = 1;
    const BYTE* data = pcBuffer;
    S32 left = s32SizeOfBufferBytes;
    for (;;) {
        U32 count;
        if (pfnBlock) {
            count = pfnBlock(pcBuffer, pParam);
            if (count == 0) break;
            data = pcBuffer;
        } else {
            if (left <= 0) break;
            count = static_cast<U32>(left);
        }
        bool accepted = false;
        for (int attempt = 0; attempt < kAttempts && !accepted; ++attempt) {
            if (!drain()) return FALSE;
            if (send_block(number, data, count)) {
                const XMODEM_STAT s = U_XMODEM_eFetchAndCompareCharacter(ACK);
                if (s == XMODEM_ABORT) return FALSE;
                accepted = s == XMODEM_OK;
            }
            if (!accepted) pause_ms(100);
        }
        if (!accepted) return FALSE;
        ++number;
        if (!pfnBlock) {
            data += kBlock;
            left -= static_cast<S32>(kBlock);
        }
    }

    if (!drain() || !put(EOT)) return FALSE;
    U8 c;
    if (!get(&c, kSecond)) return FALSE;
    if (c == ACK) return TRUE;
    if (c != NAK) return FALSE;
    if (!drain() || !put(EOT)) return FALSE;
    return U_XMODEM_eFetchAndCompareCharacter(ACK) == XMODEM_OK ? TRUE : FALSE;
}

BOOLEAN U_XMODEM_bReceive(U8 u8Port, BYTE* pcBuffer, S32* ps32SizeOfBufferBytes,
                          RECEIVE_BLOCK_FUNCTION pfnBlock, void* pParam) {
    return U_XMODEM_bReceiveChecked(u8Port, pcBuffer, ps32SizeOfBufferBytes, pfnBlock, pParam,
                                    nullptr);
}

BOOLEAN U_XMODEM_bReceiveChecked(U8 u8Port, BYTE* pcBuffer, S32* ps32SizeOfBufferBytes,
                                 RECEIVE_BLOCK_FUNCTION pfnBlock, void* pParam,
                                 RECEIVE_END_FUNCTION pfnEnd) {
    if (u8Port > 3 || !pcBuffer || !ps32SizeOfBufferBytes) return FALSE;
    XmodemLock lock;
    s_port = s_queues[u8Port];
    const XmodemLine line{
        [](void*, U8* c, U32 ms) { return get(c, ms); },
        [](void*, U8 c) { return put(c); },
        [](void*) { return drain(); },
        [](void*) { U_XMODEM_vAbortReceive(); },
        [](void*) { return now_ticks(); },
        nullptr,
    };
    return xmodem_receive(line, pcBuffer, ps32SizeOfBufferBytes, pfnBlock, pParam, pfnEnd);
}

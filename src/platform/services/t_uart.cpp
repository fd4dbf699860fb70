// The serial task.
#include "platform/services/t_uart.h"

#include "platform/services/t_uart_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_queue_bulk.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "platform/services/dd_uart.h"
#include "platform/services/h_uart.h"

#include <atomic>

namespace {

typedef struct tag_CONDITIONAL_CHANNEL_LOCK {
    BYTE cTriggerCharacter;
    SEMA semaNotify;
    TASK taskOwner;
    struct tag_CONDITIONAL_CHANNEL_LOCK* pNext;
} CONDITIONAL_CHANNEL_LOCK;

typedef struct tag_CHANNEL_CONTROL {
    std::atomic<TASK> taskOwner{0};
    U32 u32CharacterTime = 0;
    U32 u32CurrentBaudrate;
    CONDITIONAL_CHANNEL_LOCK* pConditionalList = nullptr;
    BOOLEAN bFindInitialCR = TRUE;
    BOOLEAN bLastCharCR = FALSE;
    BOOLEAN bHalfDuplex = FALSE;
    U32 u32InitialBaudRate;
    QUEUE queueTransmit;
    QUEUE queueReceive;
    SEMA semaTransmit;
    SEMA semaReceive;
} CHANNEL_CONTROL;

// Channels 0 to 3 as the unit starts them: free, dropping input up to the
// first line end, at their initial speeds.
CHANNEL_CONTROL s_sControl[4] = {
    {.u32CurrentBaudrate = 38400,
     .u32InitialBaudRate = 38400,
     .queueTransmit = Q_TRANSMIT_UART0,
     .queueReceive = Q_RECEIVE_UART0,
     .semaTransmit = SEMA_QUEUE_TX0,
     .semaReceive = SEMA_QUEUE_RX0},
    {.u32CurrentBaudrate = 115200,
     .bHalfDuplex = TRUE,
     .u32InitialBaudRate = 115200,
     .queueTransmit = Q_TRANSMIT_UART1,
     .queueReceive = Q_RECEIVE_UART1,
     .semaTransmit = SEMA_QUEUE_TX1,
     .semaReceive = SEMA_QUEUE_RX1},
    {.u32CurrentBaudrate = 4800,
     .u32InitialBaudRate = 4800,
     .queueTransmit = Q_TRANSMIT_UART2,
     .queueReceive = Q_RECEIVE_UART2,
     .semaTransmit = SEMA_QUEUE_TX2,
     .semaReceive = SEMA_QUEUE_RX2},
    {.u32CurrentBaudrate = 4800,
     .u32InitialBaudRate = 4800,
     .queueTransmit = Q_TRANSMIT_UART3,
     .queueReceive = Q_RECEIVE_UART3,
     .semaTransmit = SEMA_QUEUE_TX3,
     .semaReceive = SEMA_QUEUE_RX3},
};

std::atomic<BOOLEAN> s_bInitPeriod{TRUE};
// Bytes each channel's full receive queue turned away.
std::atomic<U32> s_receiveDrops[4];
std::atomic<BOOLEAN> s_bShutdown{FALSE};
TIMER_INFO* s_pInitTimer = nullptr;

// What the task waits on, in this order (the first signalled one wins).
constexpr SEMA kWaitList[] = {
    SEMA_RECEIVE_RDY_UART0,   SEMA_RECEIVE_RDY_UART1,  SEMA_TRANSMIT_RDY_UART0,
    SEMA_TRANSMIT_RDY_UART1,  SEMA_QUEUE_TX0,          SEMA_QUEUE_TX1,
    SEMA_HDTX0_COMPLETE,      SEMA_HDTX1_COMPLETE,     SEMA_FINE_TIMER0,
    SEMA_FINE_TIMER1,         SEMA_MBOX_COM1A,         SEMA_RECEIVE_ERROR,
    SEMA_RECEIVE_RDY_UART2,   SEMA_TRANSMIT_RDY_UART2, SEMA_QUEUE_TX2,
    SEMA_HDTX2_COMPLETE,      SEMA_FINE_TIMER2,        SEMA_UART1_RECEIVE_ERROR,
    SEMA_UART2_RECEIVE_ERROR, SEMA_RECEIVE_RDY_UART3,  SEMA_TRANSMIT_RDY_UART3,
    SEMA_QUEUE_TX3,           SEMA_HDTX3_COMPLETE,     SEMA_FINE_TIMER3,
    SEMA_UART3_RECEIVE_ERROR, SEMA_TIMER_UART_INIT,    0,
};

void fine_turnaround0() {
    L_SEMA_Signal(SEMA_FINE_TIMER0);
}
void fine_turnaround1() {
    L_SEMA_Signal(SEMA_FINE_TIMER1);
}
void fine_turnaround2() {
    L_SEMA_Signal(SEMA_FINE_TIMER2);
}
void (*const kTurnaround[3])(void) = {fine_turnaround0, fine_turnaround1, fine_turnaround2};

void arm_fine_timer(U8 ch) {
    CHANNEL_CONTROL& c = s_sControl[ch];
    S32 queued = L_QUEUE_Inquire(c.queueTransmit);
    U32 bytes = (queued > 0 ? static_cast<U32>(queued) : 0) + DD_UART_u32FetchTxCount(ch);
    // Fine timers exist for channels 0..2 only; nothing drives them here.
    if (ch < 3) H_TICK_vSetFineTimer(ch, (c.u32CharacterTime * bytes) / 200 + 1, kTurnaround[ch]);
}

void turn_around(U8 ch) {
    if (DD_UART_bIsTxShifterEmpty(ch) && L_QUEUE_Inquire(s_sControl[ch].queueTransmit) <= 0)
        H_UART_vSetMode(ch, UART_HALF_DUPLEX_RECEIVE);
    else
        arm_fine_timer(ch);
}

void set_up_port(U8 ch, U32 baud) {
    CHANNEL_CONTROL& c = s_sControl[ch];
    c.u32CharacterTime = H_UART_u32Setup(ch, baud, c.bHalfDuplex);
    if (!c.bHalfDuplex) H_UART_vSetMode(ch, UART_FULL_DUPLEX);
    L_QUEUE_Purge(c.queueTransmit);
    L_QUEUE_Purge(c.queueReceive);
}

// A full receive queue drops bytes: counted, and logged at most once a
// second per channel so that a flood cannot fill the log.
void count_drops(U8 ch, U32 n) {
    static U32 s_lastLogMs[4];
    static U32 s_unlogged[4];
    const U32 total = s_receiveDrops[ch].fetch_add(n, std::memory_order_relaxed) + n;
    s_unlogged[ch] += n;
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    if (s_lastLogMs[ch] != 0 && H_TICK_u32ElapsedTime(s_lastLogMs[ch], now) < 1000) return;
    s_lastLogMs[ch] = now ? now : 1;
    log_me("UART: channel %u receive queue full, %u byte(s) dropped (%u since start)",
           static_cast<unsigned>(ch), s_unlogged[ch], total);
    s_unlogged[ch] = 0;
}

// How long a full receive queue is given to make room before its bytes are
// dropped: an owner that was not scheduled for a moment (the AIS port's
// queue lasts 67 ms at 38400 baud) loses nothing, while the other ports'
// rings and ttys hold what arrives meanwhile. An owner that let the time
// pass is not waited for again until its queue has taken a whole block, so
// a port nobody reads cannot hold up the others.
constexpr S32 kRoomWaitMs = 200;
bool s_bOwnerLate[4];

// Puts a channel's elements into its receive queue, waiting for room as
// above; how many went in.
U32 put_or_wait(U8 ch, const U16* elements, U32 n) {
    const QUEUE q = s_sControl[ch].queueReceive;
    U32 put = queue_put_many(q, elements, n);
    const U32 start = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    while (put < n && !s_bOwnerLate[ch]) {
        const S32 left = kRoomWaitMs - static_cast<S32>(H_TICK_u32ElapsedTime(
                                           start, H_TICK_u32ReadFreeRunningTimerInMilliSeconds()));
        if (left <= 0 || L_QUEUE_PutWaitTicks(q, &elements[put], left) != 0) {
            s_bOwnerLate[ch] = true;
            break;
        }
        ++put;
        put += queue_put_many(q, elements + put, n - put);
    }
    if (put == n) s_bOwnerLate[ch] = false;
    return put;
}

// The bytes the ring holds, a block at a time: one queue move and one
// signal per block rather than per byte.
void receive(U8 ch) {
    CHANNEL_CONTROL& c = s_sControl[ch];
    U8 bytes[256];
    U16 elements[256];
    while (DD_UART_bRxCharAvail(ch)) {
        const U32 n = dd_uart_read(ch, bytes, sizeof bytes);
        if (s_bInitPeriod) continue;
        U32 i = 0;
        for (; i < n && c.bFindInitialCR; ++i) {
            if (bytes[i] == 0x0D || bytes[i] == 0x0A) {
                c.bFindInitialCR = FALSE;
                c.bLastCharCR = TRUE;
            }
        }
        U32 queued = 0;
        for (; i < n; ++i) {
            const U16 b = bytes[i];
            if (c.taskOwner != 0) {
                elements[queued++] = b;
            } else if (c.bLastCharCR && c.pConditionalList) {
                for (CONDITIONAL_CHANNEL_LOCK* p = c.pConditionalList; p; p = p->pNext) {
                    if (p->cTriggerCharacter != b) continue;
                    L_SEMA_Signal(p->semaNotify);
                    elements[queued++] = b;
                    c.taskOwner = p->taskOwner;
                    break;
                }
            }
            c.bLastCharCR = (b == 0x0D || b == 0x0A) ? TRUE : FALSE;
        }
        const U32 put = put_or_wait(ch, elements, queued);
        if (put < queued) count_drops(ch, queued - put);
    }
}

void transmit(U8 ch) {
    CHANNEL_CONTROL& c = s_sControl[ch];
    if (s_bShutdown) {
        L_QUEUE_Purge(c.queueTransmit);
        L_QUEUE_Purge(c.queueReceive);
        return;
    }
    if (L_QUEUE_Inquire(c.queueTransmit) <= 0) return;
    if (c.bHalfDuplex) H_UART_vSetMode(ch, UART_HALF_DUPLEX_TRANSMIT);
    U8 b;
    while (DD_UART_bTxBufferEmpty(ch) && L_QUEUE_Get(c.queueTransmit, &b) == 0)
        H_UART_vPutChar(ch, b);
}

void free_registrations(CHANNEL_CONTROL& c) {
    CONDITIONAL_CHANNEL_LOCK* p = c.pConditionalList;
    while (p) {
        CONDITIONAL_CHANNEL_LOCK* n = p->pNext;
        H_MEMORY_vFree(p);
        p = n;
    }
    c.pConditionalList = nullptr;
}

void handle_mail(GENERIC_MESSAGE* m) {
    TASK sender = m->msghdr.task;
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        for (U8 ch = 0; ch < 4; ++ch) {
            if (ch < 3) H_TICK_vSetFineTimer(ch, 0, nullptr);
            H_UART_vShutdown(ch);
            s_sControl[ch].taskOwner = 0;
            free_registrations(s_sControl[ch]);
        }
        s_bShutdown = TRUE;
        break;
    case CMD_ID_CHANGE_BAUD_RATE: {
        auto* b = reinterpret_cast<MSG_CHANGE_BAUD_RATE*>(m);
        if (b->uart > 3 ||
            (s_sControl[b->uart].taskOwner != 0 && s_sControl[b->uart].taskOwner != sender)) {
            b->flag = FALSE;
            break;
        }
        b->flag = TRUE;
        CHANNEL_CONTROL& c = s_sControl[b->uart];
        if (b->baud_rate != c.u32CurrentBaudrate) {
            c.u32CurrentBaudrate = b->baud_rate;
            c.u32CharacterTime = H_UART_u32SetBaudRate(b->uart, b->baud_rate);
        }
        break;
    }
    case CMD_ID_DISCONNECT: {
        auto* d = reinterpret_cast<MSG_DISCONNECT*>(m);
        if (d->channel > 3 || s_sControl[d->channel].taskOwner != sender) break;
        CHANNEL_CONTROL& c = s_sControl[d->channel];
        c.taskOwner = 0;
        c.u32CurrentBaudrate = d->flag ? 4800 : c.u32InitialBaudRate;
        c.u32CharacterTime = H_UART_u32SetBaudRate(d->channel, c.u32CurrentBaudrate);
        c.bFindInitialCR = TRUE;
        c.bLastCharCR = FALSE;
        break;
    }
    case CMD_ID_CAPTURE_CHANNEL: {
        auto* k = reinterpret_cast<MSG_CAPTURE_CHANNEL*>(m);
        if (k->uart > 3) {
            k->flag = FALSE;
            break;
        }
        CHANNEL_CONTROL& c = s_sControl[k->uart];
        if (k->semaphore == 0) {
            if (c.taskOwner == 0 || (c.taskOwner == sender && !c.pConditionalList)) {
                c.taskOwner = sender;
                c.bFindInitialCR = FALSE;
                k->flag = TRUE;
            } else {
                k->flag = FALSE;
            }
        } else if (k->semaphore == -1) {
            c.taskOwner = sender;
            c.bFindInitialCR = FALSE;
            k->flag = TRUE;
        } else if (c.taskOwner != 0 && !c.pConditionalList) {
            k->flag = FALSE;
        } else {
            auto* r = static_cast<CONDITIONAL_CHANNEL_LOCK*>(
                H_MEMORY_pvMalloc(sizeof(CONDITIONAL_CHANNEL_LOCK)));
            r->cTriggerCharacter = k->byteMatchCharacter;
            r->semaNotify = k->semaphore;
            r->taskOwner = sender;
            r->pNext = c.pConditionalList;
            c.pConditionalList = r;
            k->flag = TRUE;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

QUEUE T_UART_nGetQueue(U8 u8Channel, BOOLEAN bTransmit) {
    if (u8Channel > 3) return -1;
    return bTransmit ? s_sControl[u8Channel].queueTransmit : s_sControl[u8Channel].queueReceive;
}

BOOLEAN T_UART_bChannelIsOwned(U8 u8Channel) {
    return u8Channel < 4 && s_sControl[u8Channel].taskOwner != 0;
}

TASK T_UART_GetOwner(U8 u8Channel) {
    return u8Channel < 4 ? s_sControl[u8Channel].taskOwner.load() : 0;
}

U32 uart_receive_drops(U8 u8Channel) {
    return u8Channel < 4 ? s_receiveDrops[u8Channel].load(std::memory_order_relaxed) : 0;
}

void T_UART_vTransmitChannel(U8 u8Channel) {
    if (u8Channel < 4) transmit(u8Channel);
}

BOOLEAN T_UART_bIsShutdown(void) {
    return s_bShutdown;
}

BOOLEAN T_UART_bInInitPeriod(void) {
    return s_bInitPeriod;
}

void T_UART_vMain(void) {
    // A task started again (a kernel restarted, as between tests) starts as
    // the unit does: in the start-up drop, every channel free.
    s_bInitPeriod = TRUE;
    s_bShutdown = FALSE;
    db_publish_task_mailbox(FCID("TURT"), M_COM1A, "UART Task Mailbox");
    for (U8 ch = 0; ch < 4; ++ch) {
        CHANNEL_CONTROL& c = s_sControl[ch];
        c.taskOwner = 0;
        free_registrations(c);
        c.bLastCharCR = FALSE;
        s_receiveDrops[ch] = 0;
        s_bOwnerLate[ch] = false;
        L_QUEUE_DefineSema(c.queueTransmit, c.semaTransmit, QNE);
        L_QUEUE_DefineSema(c.queueReceive, c.semaReceive, QNE);
        c.u32CurrentBaudrate = c.u32InitialBaudRate;
        set_up_port(ch, c.u32InitialBaudRate);
        c.bFindInitialCR = TRUE;
    }
    s_pInitTimer = L_TIMER_Start(nullptr, 800, 0, SEMA_TIMER_UART_INIT);
    if (!s_pInitTimer) {
        ERROR_error("./Working/SOURCE/t_uart", 182, "No TImers");
        U_RESET_vReset(FALSE, FALSE);
    }
    for (;;) {
        ERC s = L_SEMA_WaitMultiple(kWaitList);
        switch (s) {
        case SEMA_RECEIVE_RDY_UART0:
            receive(0);
            break;
        case SEMA_RECEIVE_RDY_UART1:
            receive(1);
            break;
        case SEMA_RECEIVE_RDY_UART2:
            receive(2);
            break;
        case SEMA_RECEIVE_RDY_UART3:
            receive(3);
            break;
        case SEMA_QUEUE_TX0:
        case SEMA_TRANSMIT_RDY_UART0:
            transmit(0);
            break;
        case SEMA_QUEUE_TX1:
        case SEMA_TRANSMIT_RDY_UART1:
            transmit(1);
            break;
        case SEMA_QUEUE_TX2:
        case SEMA_TRANSMIT_RDY_UART2:
            transmit(2);
            break;
        case SEMA_QUEUE_TX3:
        case SEMA_TRANSMIT_RDY_UART3:
            transmit(3);
            break;
        case SEMA_RECEIVE_ERROR:
        case SEMA_UART1_RECEIVE_ERROR:
        case SEMA_UART2_RECEIVE_ERROR:
        case SEMA_UART3_RECEIVE_ERROR: {
            U8 ch = s == SEMA_RECEIVE_ERROR ? 0 : static_cast<U8>(s - SEMA_RECEIVE_ERROR);
            if (DD_UART_u8GetRxStatus(ch)) {
                set_up_port(ch, s_sControl[ch].u32CurrentBaudrate);
                s_sControl[ch].bLastCharCR = FALSE;
                s_sControl[ch].bFindInitialCR = TRUE;
            }
            break;
        }
        case SEMA_FINE_TIMER0:
            if (DD_UART_bIsTxShifterEmpty(0) && L_QUEUE_Inquire(s_sControl[0].queueTransmit) <= 0)
                H_UART_vSetMode(0, UART_HALF_DUPLEX_RECEIVE);
            else
                arm_fine_timer(0);
            break;
        case SEMA_FINE_TIMER1:
            turn_around(1);
            break;
        case SEMA_FINE_TIMER2:
            turn_around(2);
            break;
        case SEMA_FINE_TIMER3:
            turn_around(3);
            break;
        case SEMA_HDTX0_COMPLETE:
            arm_fine_timer(0);
            break;
        case SEMA_HDTX1_COMPLETE:
            arm_fine_timer(1);
            break;
        case SEMA_HDTX2_COMPLETE:
            arm_fine_timer(2);
            break;
        case SEMA_HDTX3_COMPLETE:
            arm_fine_timer(3);
            break;
        case SEMA_MBOX_COM1A:
            while (MSGHEADER* h = L_MBOX_Receive(M_COM1A)) {
                handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
                H_MEMORY_vDumpMail(h);
            }
            break;
        case SEMA_TIMER_UART_INIT:
            s_bInitPeriod = FALSE;
            L_TIMER_Stop(s_pInitTimer);
            L_TIMER_Release(s_pInitTimer);
            s_pInitTimer = nullptr;
            break;
        default:
            break;
        }
    }
}

// The downrigger bus sequences: the scheduler that starts one at a time
// from the tick, the steps that walk over the downriggers concerned, the
// common reply handler with its retries, the reply handlers that fill the
// records, the single-downrigger commands, and the data the unit link
// relays from a link unit on the other head unit.
#include "accessory/bus/t_downrigger_internal.h"
#include "accessory/bus/u_accessory.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "lang/accessory.h"
#include "unitlink/task/t_gateway.h"
#include "unitlink/client/u_peerweave.h"

namespace {

constexpr int kMaxRetries = 2;
constexpr S32 kRetryPauseMs = 20;
constexpr U8 kExceptionBusy = 2, kExceptionBadAddress = 3;
constexpr U8 kCountPollTicks = 4;
constexpr U8 kRemoteActivateReplies = 10;

// The checked registers of the reply being handled, for the follow-on
// steps that read them.
const U8* s_pu8Reply = nullptr;
int s_nReplyRegisters = 0;
// Whether the reply carries what was asked (always, for a write).
bool s_bReplyShaped = true;

bool on_bus() {
    return !dl_local();
}

void end_sequence() {
    s_nActiveSequence = 0;
}

int count() {
    return s_u8NumDownRiggers;
}

// The next downrigger after `from` (or at it) below the count with the flag.
int next_with(U8 DOWNRIGGER_CONTROL::*flag, int from) {
    for (int i = from; i < count(); ++i)
        if (s_aDownrigger[i].*flag) return i;
    return -1;
}

U16 block_register(int n, U16 offset) {
    return static_cast<U16>(dl_block_register(n) + offset);
}

void send_mode_or_depth(int n) {
    const DOWNRIGGER_CONTROL& d = s_aDownrigger[n];
    if (d.u32Mode == DL_MODE_MANUAL)
        dl_send_write1(DL_KIND_MANUAL_DEPTH, block_register(n, DL_BLOCK_MANUAL),
                       static_cast<U16>(d.u32ManualDepth));
    else
        dl_send_write1(DL_KIND_MODE, block_register(n, DL_BLOCK_MODE), static_cast<U16>(d.u32Mode));
}

void send_block(int n) {
    U16 values[DL_BLOCK_REGISTERS];
    dl_block_values(&s_aDownrigger[n], values);
    U16 first = 0;
    int registers = 0;
    dl_block_write(&s_aDownrigger[n], &first, &registers);
    dl_send_write(DL_KIND_CONFIG, block_register(n, first), values + first, registers);
}

void verify(int n) {
    s_u8CurrentDownrigger = static_cast<U8>(n);
    dl_send_read(DL_KIND_VERIFY, dl_block_register(n), DL_BLOCK_REGISTERS);
}

// Starts a sequence at the first downrigger with the flag, if any.
void start_walk(U8 DOWNRIGGER_CONTROL::*flag, U32 sequence, TX_FUNCTION* step) {
    const int n = next_with(flag, 0);
    if (n < 0) return;
    s_u8CurrentDownrigger = static_cast<U8>(n);
    s_nActiveSequence = sequence;
    step(0);
}

// A count from a reply changed: the menus follow, and with no downrigger
// left every record is unknown.
void counts_changed(U8 downriggers, U8 probes, bool* pbChanged) {
    if (downriggers != s_u8LastNumDwnrggrs) {
        s_u8NumDownRiggers = downriggers;
        T_DOWNRIGGER_vSetupMenus();
        if (downriggers == 0)
            for (DOWNRIGGER_CONTROL& d : s_aDownrigger) {
                d.bDownriggerActive = d.bConfigChanged = d.bSyncPending = 0;
                d.bCommsPowerLoss = 1;
            }
        s_u8LastNumDwnrggrs = downriggers;
        *pbChanged = true;
    }
    s_u8NumDownRiggers = downriggers;
    s_u8ActiveVtps = probes;
    if (probes != s_u8LastNumVTPs) {
        s_u8LastNumVTPs = probes;
        if (probes == 0) {
            s_tWhichVTP = VTP_UNKNOWN;
            H_DATABASE_vDeleteEntry(FCID("BST1"));
            H_DATABASE_vDeleteEntry(FCID("IST1"));
            L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
        }
        *pbChanged = true;
    }
}

void mode_reported(DOWNRIGGER_CONTROL& d, U32 r) {
    d.u32ReportedMode = r;
    const U8 c = d.u8RemoteActivatePending;
    if (c > 0) {
        d.u8RemoteActivatePending = static_cast<U8>(c - 1);
        if (r == DL_MODE_OFF) {
            if (d.u8RemoteActivatePending == 0) d.bCommsPowerLoss = d.bDownriggerActive = 0;
            return;
        }
    } else if (r == DL_MODE_OFF) {
        d.bCommsPowerLoss = d.bDownriggerActive = 0;
        return;
    }
    if (d.bCommsPowerLoss) {
        // The state after a start is not known until a status proves it.
        if (r == DL_MODE_MANUAL && d.u32CurrentDepthFtX4 != 0) {
            d.bCommsPowerLoss = 0;
        } else if (r == DL_MODE_CYCLE || r == DL_MODE_BOTTOM_TRACK) {
            d.bDownriggerActive = 1;
            d.bCommsPowerLoss = 0;
        }
        if (r != d.u32Mode && d.bDownriggerActive) {
            // Running a mode it was not given: hold it where it is.
            d.bStopPending = 1;
            d.bCommsPowerLoss = 1;
            d.bDownriggerActive = 0;
            if (on_bus()) dl_request(DL_SEQ_STOP);
        }
    } else if (r == DL_MODE_MANUAL && r != d.u32Mode && d.bDownriggerActive && !d.bConfigChanged &&
               c == 0) {
        // The unit fell back to manual on its own.
        d.bDownriggerActive = 0;
    }
}

// ---- Follow-on steps that read the reply

void save_counts(U32) {
    T_DOWNRIGGER_vSaveActiveUnits(s_pu8Reply);
}
void save_recovery(U32) {
    T_DOWNRIGGER_vSaveRecoveryStatus(s_pu8Reply, s_nReplyRegisters);
}
void save_status(U32) {
    T_DOWNRIGGER_vSaveStatusResponse(s_pu8Reply, s_nReplyRegisters);
}
void save_probe(U32) {
    T_DOWNRIGGER_vSaveFishData(s_pu8Reply);
}
void validate(U32) {
    T_DOWNRIGGER_vValidateDownriggerConfig(s_pu8Reply);
}

struct ReplyRow {
    U32 kind;
    TX_FUNCTION* retry;
    U32 retryParameter;
    TX_FUNCTION* followOn;
    U32 followOnParameter;
    bool error;    // the sequence's error step ends it on failure
    int registers; // a read's registers; -1 as asked (private2); 0 a write
};

const ReplyRow kReplies[] = {
    {DL_KIND_RESET, T_DOWNRIGGER_vTransmitReset, 0, nullptr, 0, false, 0},
    {DL_KIND_COUNTS, T_DOWNRIGGER_vUpdateActiveUnits, 0, save_counts, 0, false, DL_COUNT_REGISTERS},
    {DL_KIND_RECOVERY, T_DOWNRIGGER_vRequestDownriggerStatus, DL_KIND_RECOVERY, save_recovery, 0,
     true, -1},
    {DL_KIND_MODE, T_DOWNRIGGER_vChangeModeNextDownrigger, 0,
     T_DOWNRIGGER_vChangeModeNextDownrigger, 1, true, 0},
    {DL_KIND_MANUAL_DEPTH, T_DOWNRIGGER_vChangeModeNextDownrigger, 0,
     T_DOWNRIGGER_vChangeManualMode, 0, true, 0},
    {DL_KIND_MANUAL_MODE, T_DOWNRIGGER_vChangeManualMode, 0, T_DOWNRIGGER_vChangeModeNextDownrigger,
     1, true, 0},
    {DL_KIND_PARK, T_DOWNRIGGER_vParkNextDownrigger, 0, T_DOWNRIGGER_vParkNextDownrigger, 1, true,
     0},
    {DL_KIND_PARK_ALL, T_DOWNRIGGER_vStartParkAllSequence, 0, T_DOWNRIGGER_vEndParkAllSequence, 0,
     true, 0},
    {DL_KIND_STOP_DEPTH, T_DOWNRIGGER_vStopNextDownrigger, 0, T_DOWNRIGGER_vSendStopMode, 0, true,
     0},
    {DL_KIND_STOP_MODE, T_DOWNRIGGER_vSendStopMode, 0, T_DOWNRIGGER_vStopNextDownrigger, 1, true,
     0},
    {DL_KIND_STOP_ALL, T_DOWNRIGGER_vStartStopAllSequence, 0, T_DOWNRIGGER_vEndStopAll, 0, true, 0},
    {DL_KIND_STATUS, T_DOWNRIGGER_vRequestDownriggerStatus, DL_KIND_STATUS, save_status, 0, true,
     -1},
    {DL_KIND_PROBE, T_DOWNRIGGER_vReadFishData, DL_KIND_PROBE, save_probe, 0, true,
     DL_PROBE_REGISTERS},
    {DL_KIND_CONFIG, T_DOWNRIGGER_vUpdateNextDownrigger, 0, T_DOWNRIGGER_vUpdateNextDownrigger, 1,
     true, 0},
    {DL_KIND_VERIFY, T_DOWNRIGGER_vVerifyConfigNextDownrigger, 0, validate, 0, true,
     DL_BLOCK_REGISTERS},
};

const ReplyRow* row_of(U32 kind) {
    for (const ReplyRow& r : kReplies)
        if (r.kind == kind) return &r;
    return nullptr;
}

// Whether a good exchange also carries what was asked: a read reply of
// exactly the registers asked, and counts no larger than six.
bool shape_good(const MSG_SEND_2_ACCESSORY* m, const ReplyRow& r) {
    s_pu8Reply = nullptr;
    s_nReplyRegisters = 0;
    if (r.registers == 0) return true;
    const int asked = r.registers < 0 ? static_cast<int>(m->private2) : r.registers;
    const U8* regs = dl_reply_registers(m->pu8Receive, m->u32RxCount, asked);
    if (!regs) return false;
    if (r.kind == DL_KIND_STATUS || r.kind == DL_KIND_RECOVERY) {
        DlStatus s;
        if (!dl_decode_status(regs, asked, &s)) return false;
    } else if (r.kind == DL_KIND_COUNTS) {
        U8 a = 0, b = 0;
        if (!dl_decode_counts(regs, &a, &b)) return false;
    }
    s_pu8Reply = regs;
    s_nReplyRegisters = asked;
    return true;
}

} // namespace

// ---- The common reply handler

BOOLEAN T_DOWNRIGGER_bHandleResponse(MSG_SEND_2_ACCESSORY* pMsg, TX_FUNCTION* pfRetry,
                                     U32 u32RetryParameter, int* pnRetries, TX_FUNCTION* pfFollowOn,
                                     U32 u32FollowOnParameter, TX_FUNCTION* pfErrorFunction,
                                     U32 u32ErrorParameter) {
    const bool transported = U_ACCESSORY_bTransmitGood(pMsg) != FALSE;
    // A reply that does not carry what was asked counts as a failed one.
    const bool good = transported && s_bReplyShaped;
    if (good) {
        *pnRetries = 0;
        if (pfFollowOn) pfFollowOn(u32FollowOnParameter);
        return TRUE;
    }
    const bool exception = pMsg->error == ERROR_NO_ERROR && pMsg->pu8Receive &&
                           (pMsg->pu8Receive[1] & 0x80) && pMsg->u32RxCount >= 3;
    const U8 code = exception ? pMsg->pu8Receive[2] : 0;
    const bool final = exception && (code == kExceptionBusy || code == kExceptionBadAddress);
    if (!final && ++*pnRetries <= kMaxRetries) {
        if (pfRetry) {
            L_CLOCK_Sleep(kRetryPauseMs);
            pfRetry(u32RetryParameter);
        }
        return TRUE;
    }
    *pnRetries = 0;
    if (pfErrorFunction) {
        L_CLOCK_Sleep(kRetryPauseMs);
        pfErrorFunction(u32ErrorParameter);
    }
    return FALSE;
}

namespace {
// The status poll went unanswered three times: what the weights do is no
// longer known. The bus manager gives the unit up only a minute later;
// until then, and until a status proves a state again, the views show the
// weights as unknown rather than running.
void status_lost() {
    {
        MutexHold hold(RES_DOWNLINK);
        for (int i = 0; i < count(); ++i) {
            if (!s_aDownrigger[i].bDownriggerActive) continue;
            s_aDownrigger[i].bDownriggerActive = 0;
            s_aDownrigger[i].bCommsPowerLoss = 1;
        }
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}
} // namespace

// A link unit that keeps answering out of shape is retried every tick:
// its refusals are logged a few a second.
namespace {
LOG_LIMIT s_refusedLog = {"DOWNRIGGER refused replies", 0, 0, 0};
} // namespace

void dl_handle_reply(MSG_SEND_2_ACCESSORY* m) {
    const ReplyRow* r = row_of(m->private1);
    if (r) {
        s_bReplyShaped = shape_good(m, *r);
        if (!s_bReplyShaped && U_ACCESSORY_bTransmitGood(m))
            log_limited(&s_refusedLog, "DOWNRIGGER: reply of kind %u refused: not what was asked",
                        m->private1);
        const BOOLEAN on = T_DOWNRIGGER_bHandleResponse(
            m, r->retry, r->retryParameter, &s_nResponseRetryCount, r->followOn,
            r->followOnParameter, r->error ? T_DOWNRIGGER_vHandleSequenceError : nullptr, 0);
        if (!on && r->kind == DL_KIND_RESET &&
            s_eAccesoryStatus == ACCESSORY_PROGRAMMING_SUCCESSFUL)
            s_eAccesoryStatus = ACCESSORY_FATAL_ERROR_RESETING;
        if (!on && r->kind == DL_KIND_STATUS && !U_ACCESSORY_bTransmitGood(m)) status_lost();
        s_pu8Reply = nullptr;
        s_bReplyShaped = true;
    }
    dl_free_reply(m);
}

// ---- The scheduler

void dl_schedule(void) {
    // While two linked units synchronise their navigation data the bus is
    // theirs: every sequence waits, and the counts are not polled.
    if (s_nActiveSequence != 0 || T_GATEWAY_NAV_bIsSyncInProgress()) return;
    if (count() == 0) {
        if (u8TimerCtr >= kCountPollTicks) {
            if (on_bus()) T_DOWNRIGGER_vUpdateActiveUnits(0);
            u8TimerCtr = 0;
        }
        return;
    }
    const U32 pending = s_nPendingSequence;
    if (pending != 0) {
        static const U32 order[] = {DL_SEQ_RECOVERY, DL_SEQ_CONFIG, DL_SEQ_ACTIVATE, DL_SEQ_PARK,
                                    DL_SEQ_PARK_ALL, DL_SEQ_STOP,   DL_SEQ_STOP_ALL};
        U32 bit = 0;
        for (U32 b : order)
            if (pending & b) {
                bit = b;
                break;
            }
        if (bit == 0) {
            s_nPendingSequence = 0;
            return;
        }
        s_nPendingSequence.fetch_and(~bit);
        switch (bit) {
        case DL_SEQ_RECOVERY:
            if (on_bus()) {
                s_nActiveSequence = DL_SEQ_RECOVERY;
                T_DOWNRIGGER_vRequestDownriggerStatus(DL_KIND_RECOVERY);
            }
            break;
        case DL_SEQ_CONFIG:
            if (on_bus())
                start_walk(&DOWNRIGGER_CONTROL::bConfigChanged, DL_SEQ_CONFIG,
                           T_DOWNRIGGER_vUpdateNextDownrigger);
            break;
        case DL_SEQ_ACTIVATE:
            if (on_bus())
                start_walk(&DOWNRIGGER_CONTROL::bModeChanged, DL_SEQ_ACTIVATE,
                           T_DOWNRIGGER_vChangeModeNextDownrigger);
            else {
                MutexHold hold(RES_DOWNLINK);
                for (DOWNRIGGER_CONTROL& d : s_aDownrigger)
                    if (d.bModeChanged) {
                        d.bModeChanged = 0;
                        d.bDownriggerActive = 1;
                        d.u32ReportedMode = d.u32Mode;
                        d.u8RemoteActivatePending = kRemoteActivateReplies;
                    }
            }
            break;
        case DL_SEQ_PARK:
            if (on_bus())
                start_walk(&DOWNRIGGER_CONTROL::bParkPending, DL_SEQ_PARK,
                           T_DOWNRIGGER_vParkNextDownrigger);
            else {
                MutexHold hold(RES_DOWNLINK);
                for (DOWNRIGGER_CONTROL& d : s_aDownrigger)
                    if (d.bParkPending) {
                        d.u32ReportedMode = DL_MODE_OFF;
                        d.bCommsPowerLoss = d.bDownriggerActive = d.bParkPending = 0;
                    }
            }
            break;
        case DL_SEQ_PARK_ALL:
            T_DOWNRIGGER_vStartParkAllSequence(0);
            break;
        case DL_SEQ_STOP:
            if (on_bus())
                start_walk(&DOWNRIGGER_CONTROL::bStopPending, DL_SEQ_STOP,
                           T_DOWNRIGGER_vStopNextDownrigger);
            break;
        case DL_SEQ_STOP_ALL:
            T_DOWNRIGGER_vStartStopAllSequence(0);
            break;
        default:
            break;
        }
        return;
    }
    if (u8TimerCtr >= 1) {
        if (on_bus()) {
            s_nActiveSequence = DL_SEQ_STATUS;
            T_DOWNRIGGER_vRequestDownriggerStatus(DL_KIND_STATUS);
            s_nPendingSequence.fetch_and(~static_cast<U32>(DL_SEQ_STATUS));
        }
        u8TimerCtr = 0;
    }
}

// ---- Steps

void T_DOWNRIGGER_vUpdateActiveUnits(U32) {
    dl_send_read(DL_KIND_COUNTS, DL_REG_COUNTS, DL_COUNT_REGISTERS);
}

void T_DOWNRIGGER_vRequestDownriggerStatus(U32 kind) {
    const int registers = dl_status_registers(count());
    const MBOX link = db_task_mailbox(FCID("TACC"));
    if (link == 0) return;
    // The registers asked travel with the request, so that the reply is
    // judged against them whatever the count is by then.
    U_ACCESSORY_vSendReceiveMessage(kind, static_cast<U32>(registers), link, M_DOWNRIGGER,
                                    DL_REG_STATUS, registers, DOWNRIGGER_ADDRESS);
}

void T_DOWNRIGGER_vReadFishData(U32) {
    dl_send_read(DL_KIND_PROBE, DL_REG_PROBE, DL_PROBE_REGISTERS);
}

void T_DOWNRIGGER_vUpdateNextDownrigger(U32 next) {
    int n = s_u8CurrentDownrigger;
    if (next != 0) n = next_with(&DOWNRIGGER_CONTROL::bConfigChanged, n + 1);
    if (n >= 0 && n < count()) {
        s_u8CurrentDownrigger = static_cast<U8>(n);
        send_block(n);
        return;
    }
    // Every block is written: read them back.
    const int first = next_with(&DOWNRIGGER_CONTROL::bConfigChanged, 0);
    if (first < 0) {
        end_sequence();
        return;
    }
    verify(first);
}

void T_DOWNRIGGER_vVerifyConfigNextDownrigger(U32) {
    verify(s_u8CurrentDownrigger);
}

void T_DOWNRIGGER_vValidateDownriggerConfig(const U8* r) {
    const int n = s_u8CurrentDownrigger;
    if (n < count()) {
        DOWNRIGGER_CONTROL& d = s_aDownrigger[n];
        if (dl_block_matches(&d, r))
            d.bConfigChanged = 0;
        else
            dl_request(DL_SEQ_CONFIG); // written again by the next pass
    }
    const int next = next_with(&DOWNRIGGER_CONTROL::bConfigChanged, n + 1);
    if (next < 0)
        end_sequence();
    else
        verify(next);
}

void T_DOWNRIGGER_vChangeModeNextDownrigger(U32 next) {
    int n = s_u8CurrentDownrigger;
    if (next != 0) {
        if (n < DL_MAX_DOWNRIGGERS) {
            s_aDownrigger[n].bModeChanged = 0;
            s_aDownrigger[n].bDownriggerActive = 1;
        }
        n = next_with(&DOWNRIGGER_CONTROL::bModeChanged, n + 1);
    }
    if (n < 0 || n >= count()) {
        end_sequence();
        return;
    }
    s_u8CurrentDownrigger = static_cast<U8>(n);
    send_mode_or_depth(n);
}

void T_DOWNRIGGER_vChangeManualMode(U32) {
    const int n = s_u8CurrentDownrigger;
    dl_send_write1(DL_KIND_MANUAL_MODE, block_register(n, DL_BLOCK_MODE),
                   static_cast<U16>(s_aDownrigger[n].u32Mode));
}

void T_DOWNRIGGER_vParkNextDownrigger(U32 next) {
    int n = s_u8CurrentDownrigger;
    if (next != 0) {
        if (n < DL_MAX_DOWNRIGGERS) s_aDownrigger[n].bParkPending = 0;
        n = next_with(&DOWNRIGGER_CONTROL::bParkPending, n + 1);
    }
    if (n < 0 || n >= count()) {
        end_sequence();
        return;
    }
    s_u8CurrentDownrigger = static_cast<U8>(n);
    dl_send_write1(DL_KIND_PARK, block_register(n, DL_BLOCK_MODE), DL_MODE_OFF);
}

void T_DOWNRIGGER_vStopNextDownrigger(U32 next) {
    int n = s_u8CurrentDownrigger;
    if (next != 0) {
        if (n < DL_MAX_DOWNRIGGERS) s_aDownrigger[n].bStopPending = 0;
        n = next_with(&DOWNRIGGER_CONTROL::bStopPending, n + 1);
    }
    if (n < 0 || n >= count()) {
        end_sequence();
        return;
    }
    s_u8CurrentDownrigger = static_cast<U8>(n);
    dl_send_write1(DL_KIND_STOP_DEPTH, block_register(n, DL_BLOCK_MANUAL),
                   static_cast<U16>(s_aDownrigger[n].u32CurrentDepthFtX4));
}

void T_DOWNRIGGER_vSendStopMode(U32) {
    dl_send_write1(DL_KIND_STOP_MODE, block_register(s_u8CurrentDownrigger, DL_BLOCK_MODE),
                   DL_MODE_MANUAL);
}

void T_DOWNRIGGER_vStartParkAllSequence(U32) {
    s_nPendingSequence.fetch_and(~static_cast<U32>(DL_SEQ_PARK_ALL));
    if (dl_local()) {
        for (int i = 0; i < count(); ++i) {
            s_aDownrigger[i].bCommsPowerLoss = s_aDownrigger[i].bDownriggerActive = 0;
            s_aDownrigger[i].u32ReportedMode = DL_MODE_OFF;
        }
        end_sequence();
    } else if (s_bAccessoryUnit) {
        s_nActiveSequence = DL_SEQ_PARK_ALL;
        dl_send_write1(DL_KIND_PARK_ALL, DL_REG_COMMAND, DL_COMMAND_PARK_ALL);
    }
}

void T_DOWNRIGGER_vEndParkAllSequence(U32) {
    for (int i = 0; i < count(); ++i) {
        DOWNRIGGER_CONTROL& d = s_aDownrigger[i];
        d.bCommsPowerLoss = 0;
        if (s_bSimulationStarted || s_bGatewayUnit) {
            d.bDownriggerActive = 0;
            d.u32ReportedMode = DL_MODE_OFF;
        }
    }
    end_sequence();
}

void T_DOWNRIGGER_vStartStopAllSequence(U32) {
    s_nPendingSequence.fetch_and(~static_cast<U32>(DL_SEQ_STOP_ALL));
    if (dl_local()) {
        for (int i = 0; i < count(); ++i)
            s_aDownrigger[i].bDownriggerActive = 0;
        end_sequence();
    } else if (s_bAccessoryUnit) {
        s_nActiveSequence = DL_SEQ_STOP_ALL;
        dl_send_write1(DL_KIND_STOP_ALL, DL_REG_COMMAND, DL_COMMAND_STOP_ALL);
    }
}

void T_DOWNRIGGER_vEndStopAll(U32) {
    for (int i = 0; i < count(); ++i)
        s_aDownrigger[i].bDownriggerActive = 0;
    end_sequence();
}

void T_DOWNRIGGER_vHandleSequenceError(U32) {
    end_sequence();
}

void T_DOWNRIGGER_vTransmitReset(U32) {
    dl_send_write1(DL_KIND_RESET, DL_REG_RESET, DL_RESET_COMMAND);
}

// ---- Reply handlers

void T_DOWNRIGGER_vSaveStatusResponse(const U8* r, int nRegisters) {
    DlStatus s;
    if (!dl_decode_status(r, nRegisters, &s)) return;
    bool changed = false;
    {
        MutexHold hold(RES_DOWNLINK);
        counts_changed(s.u8Downriggers, s.u8Probes, &changed);
        if (!changed)
            for (int i = 0; i < s.u8Downriggers && 3 + 2 * i < nRegisters; ++i) {
                DOWNRIGGER_CONTROL& d = s_aDownrigger[i];
                d.u32PrevDepth = d.u32CurrentDepthFtX4;
                d.bMoving = s.au32Depth[i] != d.u32CurrentDepthFtX4;
                d.u32CurrentDepthFtX4 = s.au32Depth[i];
                mode_reported(d, s.au32Mode[i]);
            }
    }
    if (!s_bAccessoryUnit) return;
    if (changed) {
        end_sequence();
        if (s.u8Downriggers > 0 && !s_bGatewayUnit) dl_request(DL_SEQ_RECOVERY);
    } else if (s.u8Probes > 0) {
        T_DOWNRIGGER_vReadFishData(0);
    } else {
        end_sequence();
    }
}

void T_DOWNRIGGER_vSaveRecoveryStatus(const U8* r, int nRegisters) {
    DlStatus s;
    if (dl_decode_status(r, nRegisters, &s)) {
        MutexHold hold(RES_DOWNLINK);
        for (int i = 0; i < count() && 3 + 2 * i < nRegisters; ++i) {
            DOWNRIGGER_CONTROL& d = s_aDownrigger[i];
            d.u32CurrentDepthFtX4 = d.u32PrevDepth = s.au32Depth[i];
            d.bMoving = 0;
            d.u32ReportedMode = s.au32Mode[i];
            d.bConfigChanged = d.bSyncPending = 1;
        }
        if (s_bAccessoryUnit && count() > 0) dl_request(DL_SEQ_CONFIG);
    }
    end_sequence();
}

void T_DOWNRIGGER_vSaveFishData(const U8* r) {
    bool decided = false;
    {
        MutexHold hold(RES_DOWNLINK);
        s_aVtPModules[0] = dl_decode_probe(r);
        if (s_tWhichVTP == VTP_UNKNOWN) {
            const VTP_CONTROL& v = s_aVtPModules[0];
            s_tWhichVTP =
                v.u16BatteryVoltage > 1 || v.u16Light != 0 ? VTP_VELOTHERM : VTP_LURESTRIDE;
            decided = true;
        }
    }
    if (decided) dl_publish_probe_box();
    end_sequence();
}

void T_DOWNRIGGER_vSaveActiveUnits(const U8* r) {
    U8 downriggers = 0, probes = 0;
    if (!dl_decode_counts(r, &downriggers, &probes)) return;
    bool changed = false;
    {
        MutexHold hold(RES_DOWNLINK);
        counts_changed(downriggers, probes, &changed);
    }
    if (changed && downriggers > 0 && s_bAccessoryUnit && !s_bGatewayUnit)
        dl_request(DL_SEQ_RECOVERY);
}

// ---- Commands on one downrigger

bool dl_activation_allowed(const DOWNRIGGER_CONTROL* d) {
    U32 target = d->u32MaxDepth;
    switch (d->u32Mode) {
    case DL_MODE_CYCLE:
        target = d->u32LowerLimit;
        break;
    case DL_MODE_BOTTOM_TRACK:
        target = d->u32Offset;
        break;
    case DL_MODE_MANUAL:
        target = d->u32ManualDepth;
        break;
    default:
        break;
    }
    return target < d->u32Reel && target < d->u32MaxDepth;
}

void dl_activate(int n) {
    if (n < 1 || n > DL_MAX_DOWNRIGGERS) return;
    if (!dl_activation_allowed(&s_aDownrigger[n - 1])) {
        dl_show_message(ACCESSORY_DEPTH_TOO_SHALLOW);
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        return;
    }
    dl_set_with_link(n - 1, &DOWNRIGGER_CONTROL::bModeChanged);
    dl_request(DL_SEQ_ACTIVATE);
    if (n > count()) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        return;
    }
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    if (s_bGwReady) dl_send_command(static_cast<DL_REMOTE_CMDS>(DL_CMD_ACTIVATE_1 + n - 1));
}

void dl_park(int n) {
    if (n < 1 || n > DL_MAX_DOWNRIGGERS) return;
    dl_set_with_link(n - 1, &DOWNRIGGER_CONTROL::bParkPending);
    dl_request(DL_SEQ_PARK);
    if (s_bAccessoryUnit)
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    else if (s_bGwReady)
        dl_send_command(static_cast<DL_REMOTE_CMDS>(DL_CMD_PARK_1 + n - 1));
}

// ---- Relayed by the unit link

void dl_handle_gateway_data(U32 datatype, const U8* p) {
    if (!p) return;
    // The relayed buffers are read replies: three head bytes, the byte
    // count, the registers. Only as many registers as the count says.
    const int held = p[2] / 2;
    const U8* r = p + 3;
    if (datatype >= GW_DL_Unit1Config && datatype <= GW_DL_Unit6Config) {
        if (held < DL_RELAYED_CONFIG_REGISTERS) return;
        const int n = static_cast<int>(datatype - GW_DL_Unit1Config);
        {
            MutexHold hold(RES_DOWNLINK);
            dl_decode_relayed_config(r, &s_aDownrigger[n]);
            T_DOWNRIGGER_vSaveDownriggerControl(static_cast<U8>(n), FALSE);
            if (s_bAccessoryUnit) s_aDownrigger[n].bConfigChanged = 1;
        }
        if (s_bAccessoryUnit && !s_bGatewayUnit) dl_request(DL_SEQ_CONFIG);
        return;
    }
    switch (datatype) {
    case GW_DL_Command: {
        if (held < 1) return;
        const U16 v = dl_register(r, 0);
        if (v == DL_CMD_STOP_ALL) {
            dl_request(DL_SEQ_STOP_ALL);
        } else if (v == DL_CMD_PARK_ALL) {
            dl_request(DL_SEQ_PARK_ALL);
        } else if (v >= DL_CMD_PARK_1 && v <= DL_CMD_PARK_6) {
            dl_set_with_link(v - DL_CMD_PARK_1, &DOWNRIGGER_CONTROL::bParkPending);
            dl_request(DL_SEQ_PARK);
        } else if (v == DL_CMD_ACTIVATE_ALL) {
            for (int i = 0; i < count(); ++i)
                s_aDownrigger[i].bModeChanged = 1;
            dl_request(DL_SEQ_ACTIVATE);
        } else if (v >= DL_CMD_ACTIVATE_1 && v <= DL_CMD_ACTIVATE_6) {
            const int i = v - DL_CMD_ACTIVATE_1;
            if (dl_activation_allowed(&s_aDownrigger[i])) {
                dl_set_with_link(i, &DOWNRIGGER_CONTROL::bModeChanged);
                dl_request(DL_SEQ_ACTIVATE);
            } else {
                dl_show_message(ACCESSORY_DEPTH_TOO_SHALLOW);
            }
        } else if (v == DL_CMD_CANCEL_ALARM) {
            T_DOWNRIGGER_vPostDownRiggerAlarm(FALSE);
            s_bAlarmCleared = true;
        }
        return;
    }
    case GW_DL_OpData:
        T_DOWNRIGGER_vSaveStatusResponse(r, held);
        return;
    case GW_DL_Velotherm:
        if (held >= DL_PROBE_REGISTERS) T_DOWNRIGGER_vSaveFishData(r);
        return;
    default:
        return;
    }
}

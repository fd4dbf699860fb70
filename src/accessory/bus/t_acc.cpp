// The accessory bus manager task.
#include "accessory/bus/t_acc.h"

#include "accessory/bus/t_acc_internal.h"
#include "accessory/bus/u_accessory.h"
#include "ui/client/u_view.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/system_state.h"
#include "lang/views.h"
#include "platform/services/h_platform.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr FOURCHARID kCCST = FCID("CCST"), kSLNG = FCID("SLNG"), kSVAC = FCID("SVAC"),
                     kTACC = FCID("TACC");
constexpr S32 kFastCycleMs = 200;
constexpr S32 kSlowCycleMs = 15000;
constexpr U32 kFastCycles = 5; // after the first: six cycles 200 ms apart
// Failed polls, and answered polls without a driver, before a unit is given up.
constexpr U32 kGiveUpAfter = 3;
constexpr U32 kPollBuffer = 256;
constexpr U32 kIdentityReplyBytes = 36, kAttentionReplyBytes = 10;

UNIT_STATUS s_unit_status[ACC_LAST_UNIT + 1];

MSG_SEND_2_ACCESSORY s_msgPoll;
U8 s_pollTx[kPollBuffer];
U8 s_pollRx[kPollBuffer];
// The poll mail is posted once at a time: a timer that fires while it is
// on its way waits for its reply to move the poll on.
bool s_pollInFlight = false;

TIMER_INFO* s_timer = nullptr;
bool s_polling = false;
bool s_shutdown = false;
U32 s_pauseCount = 0;
U32 s_current = 0;
bool s_svacForced = false;
BOOLEAN s_svacSaved = FALSE;

[[noreturn]] void fatal(U32 line, const char* text) {
    ERROR_error("./Working/SOURCE/t_acc", line, text);
    U_RESET_vReset(FALSE, FALSE);
}

FOURCHARID key_of(char a, char b, U32 id) {
    return MAKE_FOURCHARID(a, b, static_cast<char>('0' + id / 10),
                           static_cast<char>('0' + id % 10));
}

U32 system_state() {
    return db_valid_u32(kCCST, 0);
}

MBOX driver_of(U32 id) {
    return static_cast<MBOX>(db_valid_u32(key_of('X', 'X', id), 0));
}

void save_particulars(UNIT_STATUS& u, const MSG_SEND_2_ACCESSORY* m) {
    U8* r = m->pu8Receive;
    u.unittype = U_ACCESSORY_vExtractRegister(r, ACC_REG_UNIT_TYPE);
    u.versionHardware = U_ACCESSORY_vExtractRegister(r, ACC_REG_HARDWARE_VERSION);
    u.versionSoftware = U_ACCESSORY_vExtractRegister(r, ACC_REG_SOFTWARE_VERSION);
    for (int i = 0; i < 6; ++i) {
        const U16 v = U_ACCESSORY_vExtractRegister(r, ACC_REG_NAME + i);
        u.nameASCII[2 * i] = static_cast<char>(v >> 8);
        u.nameASCII[2 * i + 1] = static_cast<char>(v);
    }
}

void announce(const UNIT_STATUS& u, BOOLEAN online) {
    if (u.mailbox != 0) {
        auto* m = static_cast<MSG_UNIT_FOUND*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_FOUND)));
        m->header.Cmd = CMD_ID_UNIT_FOUND;
        m->state = online;
        m->unittype = u.unittype;
        m->versionHardware = u.versionHardware;
        m->versionSoftware = u.versionSoftware;
        L_MBOX_Send(u.mailbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    }
    H_DATABASE_bUpdateEverythingBoolean(key_of('A', 'C', u.address), online, P_NORMAL, D_UNKNOWN,
                                        nullptr, DB_NO_TIMEOUT);
}

void send_attention(const UNIT_STATUS& u, U16 code) {
    if (u.mailbox == 0) return;
    auto* m = static_cast<MSG_ATTENTION*>(H_MEMORY_pvCalloc(1, sizeof(MSG_ATTENTION)));
    m->header.Cmd = CMD_ID_ATTENTION;
    m->accessory_code = code;
    L_MBOX_Send(u.mailbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

// One more failed poll; true when that makes four in a row.
bool failed(UNIT_STATUS& u) {
    ++u.u32OfflineCount;
    u.u32NoDriverCount = 0;
    return u.u32OfflineCount > kGiveUpAfter;
}

void start_timer(S32 ms) {
    L_TIMER_Start(s_timer, ms, 0, SEMA_TIMER_ACC);
}

void send_poll(U32 id) {
    const MBOX link = db_task_mailbox(kTACC);
    if (link == 0) {
        // No link yet: the cycle starts again later rather than stopping.
        start_timer(kFastCycleMs);
        return;
    }
    bool online;
    {
        std::lock_guard<std::recursive_mutex> g(acc_lock());
        online = s_unit_status[id].unitStatus == CONNECT_ONLINE;
    }
    const U8 request[6] = {static_cast<U8>(id),
                           3,
                           0,
                           static_cast<U8>(online ? ACC_REG_ATTENTION : 0),
                           0,
                           static_cast<U8>(online ? 1 : ACC_IDENTITY_REGISTERS)};
    memcpy(s_pollTx, request, sizeof request);
    s_msgPoll.header.Cmd = CMD_ID_SEND_2_ACCESSORY;
    s_msgPoll.pu8Transmit = s_pollTx;
    s_msgPoll.u32TxCount = sizeof request;
    s_msgPoll.pu8Receive = s_pollRx;
    s_msgPoll.u32RxCount = online ? kAttentionReplyBytes : kIdentityReplyBytes;
    s_msgPoll.error = ERROR_NO_ERROR;
    s_msgPoll.replyMailbox = M_ACC_REPLY;
    s_msgPoll.private1 = static_cast<U32>(online ? PollKind::Attention : PollKind::Identity);
    s_msgPoll.private2 = id;
    s_pollInFlight = true;
    L_MBOX_Send(link, &s_msgPoll.header.msghdr, 4, 0);
}

// Whether the start-up search has decided on every address: answered with
// its driver, without one, or given up. A gateway's far units come over its
// own link, later, so a bus with a gateway is never done this way.
bool search_done() {
    std::lock_guard<std::recursive_mutex> g(acc_lock());
    for (U32 i = ACC_FIRST_UNIT; i <= ACC_LAST_UNIT; ++i) {
        const U32 st = s_unit_status[i].unitStatus;
        if (st == CONNECT_STARTUP_OFFLINE || st == CONNECT_STARTUP_ONLINE_NO_DRIVER ||
            st == CONNECT_GATEWAY)
            return false;
    }
    return true;
}

void poll_next_unit() {
    if (!s_polling) return;
    if (--s_current >= ACC_FIRST_UNIT) {
        send_poll(s_current);
        return;
    }
    // The units found were announced to their drivers on the way.
    if (search_done()) view_owner_started(ViewOwner::AccessoryBus);
    if (s_pauseCount > 0) {
        --s_pauseCount;
        start_timer(kFastCycleMs);
    } else {
        start_timer(kSlowCycleMs);
    }
}

void start_cycle() {
    if (!s_polling || s_pollInFlight) return;
    s_current = ACC_LAST_UNIT;
    send_poll(s_current);
}

void handle_state_change() {
    const bool pc = system_state() == STATE_PC_CONNECT;
    if (!pc && !s_polling) {
        s_polling = true;
        s_pauseCount = kFastCycles;
        start_timer(kFastCycleMs);
        H_ACCPOWER_vPowerOn();
        log_me("ACCTASK: polling on");
    } else if (pc && s_polling) {
        s_polling = false;
        L_TIMER_Stop(s_timer);
        L_SEMA_SetPending(SEMA_TIMER_ACC);
        H_ACCPOWER_vPowerOff();
        log_me("ACCTASK: polling off");
    }
}

void handle_reply(MSGHEADER* h) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    if (h != &s_msgPoll.header.msghdr) {
        mail_dispose(h);
        return;
    }
    (void)g;
    s_pollInFlight = false;
    if (s_shutdown) return;
    const U32 id = s_msgPoll.private2;
    if (s_msgPoll.private1 == static_cast<U32>(PollKind::Identity))
        T_ACC_vProcessPoll(id, &s_msgPoll);
    else
        T_ACC_vProcessAttention(id, &s_msgPoll);
    poll_next_unit();
}

void force_test_page() {
    if (system_state() != STATE_DIAGNOSTIC || s_svacForced) return;
    BOOLEAN v = FALSE;
    H_DATABASE_bFetchBoolean(kSVAC, &v, nullptr, nullptr);
    s_svacSaved = v;
    s_svacForced = true;
    H_DATABASE_bUpdateValueBoolean(kSVAC, TRUE, P_NORMAL);
}

void handle_mail(MSGHEADER* h) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
        if (s_timer) L_TIMER_Stop(s_timer);
        L_SEMA_SetPending(SEMA_TIMER_ACC);
        if (s_svacForced) H_DATABASE_bUpdateValueBoolean(kSVAC, s_svacSaved, P_NORMAL);
        s_svacForced = false;
        H_ACCPOWER_vPowerOff();
        s_polling = false;
        s_shutdown = true;
        break;
    case CMD_ID_NEW_DATA: {
        if (s_shutdown) break;
        auto* n = reinterpret_cast<MESSAGE_NEW_DATA*>(h);
        if (n->FourCharId == kSLNG) T_ACC_vSortAccessoryList();
        if (n->FourCharId == kCCST) handle_state_change();
        break;
    }
    case CMD_ID_RESET_POS:
        T_ACC_vInitSupportedAccessories();
        T_ACC_vFindAllSupportedAccessories();
        break;
    case CMD_ID_RUN_SYSTEM:
        if (s_shutdown) break;
        force_test_page();
        T_ACC_vFindAllSupportedAccessories();
        H_DATABASE_bRegisterForDataWithConditions(kCCST, M_ACCESSORY, TRUE, FALSE, FALSE);
        handle_state_change();
        break;
    case CMD_ID_UNIT_RESET: {
        const U32 id = reinterpret_cast<MSG_UNIT_RESET*>(h)->unitID;
        if (UNIT_STATUS* u = acc_unit(id)) {
            T_ACC_vAddMessage(MESSAGE_OFFLINE, id);
            std::lock_guard<std::recursive_mutex> l(acc_lock());
            u->unitStatus = CONNECT_OFFLINE;
        }
        break;
    }
    default:
        break;
    }
    mail_dispose(h);
}

void init() {
    db_publish_task_mailbox(FCID("TAUX"), M_ACCESSORY, "Accessory Communications Task Maibox");
    s_timer = L_TIMER_Allocate();
    if (!s_timer) fatal(__LINE__, "NO TIMER");
    s_polling = s_shutdown = s_pollInFlight = s_svacForced = false;
    acc_reset_units();
    H_ACCPOWER_vPowerOn();
    L_MBOX_DefineSema(M_ACC_REPLY, SEMA_ACC_REPLY);
    DB_DATA_TYPE d{};
    d.u32Val = FALSE;
    const DB_ATTRIBUTES a{D_UNKNOWN, lang::Accessory_Test, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(kSVAC, &d, P_NORMAL, &a);
    acc_register_view_layers();
    T_ACC_vInitSupportedAccessories();
    H_DATABASE_bRegisterForDataWithConditions(kSLNG, M_ACCESSORY, TRUE, FALSE, FALSE);
}

} // namespace

std::recursive_mutex& acc_lock() {
    static std::recursive_mutex m;
    return m;
}

UNIT_STATUS* acc_unit(U32 id) {
    return id >= ACC_FIRST_UNIT && id <= ACC_LAST_UNIT ? &s_unit_status[id] : nullptr;
}

void acc_reset_units() {
    std::lock_guard<std::recursive_mutex> g(acc_lock());
    for (U32 i = 0; i <= ACC_LAST_UNIT; ++i) {
        s_unit_status[i] = UNIT_STATUS{};
        s_unit_status[i].address = i;
        s_unit_status[i].unitStatus = CONNECT_STARTUP_OFFLINE;
    }
}

bool acc_poll_answered(const MSG_SEND_2_ACCESSORY* m, PollKind kind) {
    // The reply buffer holds 256 bytes whatever came: only a reply that
    // carries every register asked for may be read.
    const U32 bytes = kind == PollKind::Identity ? 2 * ACC_IDENTITY_REGISTERS : 2;
    return m->error == ERROR_NO_ERROR && m->pu8Receive && m->pu8Receive[1] == 3 &&
           m->pu8Receive[2] == bytes;
}

void T_ACC_vProcessPoll(U32 id, const MSG_SEND_2_ACCESSORY* m) {
    UNIT_STATUS* pu = acc_unit(id);
    if (!pu) return;
    const bool answered = acc_poll_answered(m, PollKind::Identity);
    const MBOX driver = answered ? driver_of(id) : 0;
    T_ACC_MESSAGES message = static_cast<T_ACC_MESSAGES>(0);
    bool announceOnline = false;
    {
        std::lock_guard<std::recursive_mutex> g(acc_lock());
        UNIT_STATUS& u = *pu;
        if (answered) {
            u.answered = true;
            if (u.unitStatus != CONNECT_ONLINE && u.unitStatus != CONNECT_GATEWAY)
                u.mailbox = driver;
        }
        switch (u.unitStatus) {
        case CONNECT_STARTUP_OFFLINE:
            if (!answered) {
                if (failed(u)) u.unitStatus = CONNECT_OFFLINE;
            } else if (driver) {
                u.u32OfflineCount = u.u32NoDriverCount = 0;
                u.unitStatus = CONNECT_ONLINE;
                save_particulars(u, m);
                announceOnline = true;
            } else {
                u.u32OfflineCount = 0;
                u.u32NoDriverCount = 1;
                u.unitStatus = CONNECT_STARTUP_ONLINE_NO_DRIVER;
            }
            break;
        case CONNECT_STARTUP_ONLINE_NO_DRIVER:
            if (!answered) {
                if (failed(u)) u.unitStatus = CONNECT_OFFLINE;
                break;
            }
            u.u32OfflineCount = 0;
            save_particulars(u, m);
            if (driver) {
                u.u32NoDriverCount = 0;
                u.unitStatus = CONNECT_ONLINE;
                announceOnline = true;
            } else if (++u.u32NoDriverCount > kGiveUpAfter) {
                u.unitStatus = CONNECT_NO_DRIVER;
                message = MESSAGE_NO_DRIVER;
            }
            break;
        case CONNECT_NO_DRIVER:
            if (answered) {
                u.u32OfflineCount = 0;
            } else if (failed(u)) {
                u.unitStatus = CONNECT_OFFLINE;
                message = MESSAGE_OFFLINE;
            }
            break;
        case CONNECT_OFFLINE:
            if (!answered) break;
            u.u32OfflineCount = 0;
            save_particulars(u, m);
            if (driver) {
                u.unitStatus = CONNECT_ONLINE;
                announceOnline = true;
                message = MESSAGE_ONLINE;
            } else {
                u.unitStatus = CONNECT_NO_DRIVER;
                message = MESSAGE_NO_DRIVER;
            }
            break;
        case CONNECT_ONLINE:
        case CONNECT_GATEWAY:
            break;
        }
    }
    if (announceOnline) announce(*pu, TRUE);
    if (message) T_ACC_vAddMessage(message, id);
}

void T_ACC_vProcessAttention(U32 id, const MSG_SEND_2_ACCESSORY* m) {
    UNIT_STATUS* pu = acc_unit(id);
    if (!pu) return;
    if (acc_poll_answered(m, PollKind::Attention)) {
        U16 code;
        {
            std::lock_guard<std::recursive_mutex> g(acc_lock());
            pu->u32OfflineCount = 0;
            code = U_ACCESSORY_vExtractRegister(m->pu8Receive, 0);
        }
        if (code != 0) send_attention(*pu, code);
        return;
    }
    bool gone;
    {
        std::lock_guard<std::recursive_mutex> g(acc_lock());
        gone = failed(*pu);
        if (gone) pu->unitStatus = CONNECT_OFFLINE;
    }
    if (!gone) return;
    announce(*pu, FALSE);
    T_ACC_vAddMessage(MESSAGE_OFFLINE, id);
}

void T_ACC_vAddGatewayAccessory(BOOLEAN bOnOffLine, char* acAccName, U32 u32Index) {
    UNIT_STATUS* u = acc_unit(u32Index);
    if (!u) return;
    {
        std::lock_guard<std::recursive_mutex> g(acc_lock());
        if (bOnOffLine) {
            u->unitStatus = CONNECT_GATEWAY;
            memset(u->nameASCII, 0, sizeof u->nameASCII);
            if (acAccName) strncpy(u->nameASCII, acAccName, sizeof u->nameASCII);
        } else {
            u->unitStatus = CONNECT_OFFLINE;
        }
        u->answered = true;
    }
    T_ACC_vAddMessage(bOnOffLine ? MESSAGE_ONLINE : MESSAGE_OFFLINE, u32Index);
}

void T_ACC_vMain(void) {
    init();
    static constexpr SEMA kWait[] = {SEMA_MBOX_ACC, SEMA_TIMER_ACC, SEMA_ACC_REPLY, 0};
    for (;;) {
        const ERC s = L_SEMA_WaitMultiple(kWait);
        if (s == SEMA_TIMER_ACC) {
            start_cycle();
        } else if (s == SEMA_MBOX_ACC) {
            while (MSGHEADER* h = L_MBOX_Receive(M_ACCESSORY))
                handle_mail(h);
        } else if (s == SEMA_ACC_REPLY) {
            while (MSGHEADER* h = L_MBOX_Receive(M_ACC_REPLY))
                handle_reply(h);
        }
    }
}

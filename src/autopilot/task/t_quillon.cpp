// The autopilot link task: advertises the unit by SLP, serves the GMSG port
// of the autopilot's class, answers its registration and authentication,
// keeps the shared configuration equal on both sides, mirrors its status,
// takes its screenshots to the card, and notices when it falls silent.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "autopilot/task/quillon_rows.h"
#include "autopilot/common/t_quillon_version.h"
#include "autopilot/link/u_qlcrypt.h"
#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/slp.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "host/devices/host_dev.h"
#include "lang/autopilot.h"
#include "lang/dialogs.h"
#include "lang/system.h"
#include "nav/note/t_nav_note.h"
#include "platform/services/t_mmc.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_menu.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

constexpr U32 kRegisterAck = 0x202;
// Autopilots above this protocol version initialise their motor first.
constexpr U32 kMotorInitAbove = 0x0201;
constexpr U32 kLostAfterTicks = 19;
constexpr U32 kTickMs = 1000;
constexpr int kNoteSeconds = 5;
constexpr float kFeet = 0.3048f;
constexpr const char* kNamingAuthority = "veldrane";
constexpr const char* kAttributes = "(SupportsBrevan=true)";
// The largest image the allocator can hold with its 2048 bytes of slack.
constexpr U64 kMaxScreenshot = H_MEMORY_MAX_REQUEST - 2052;

constexpr FOURCHARID kSIBT = FCID("SIBT");
constexpr FOURCHARID kIPRP = FCID("IPRP");
constexpr FOURCHARID kIPPT = FCID("IPPT");
constexpr FOURCHARID kSICT = FCID("SICT");
constexpr FOURCHARID kSIUF = FCID("SIUF");
constexpr FOURCHARID kSINE = FCID("SINE");
constexpr FOURCHARID kSIAU = FCID("SIAU");
constexpr FOURCHARID kIDTM = FCID("IDTM");
constexpr FOURCHARID kIPUF = FCID("IPUF");
constexpr FOURCHARID kIPMS = FCID("IPMS");
constexpr FOURCHARID kIPPL = FCID("IPPL");

// The configuration the unit and the autopilot keep equal.
constexpr FOURCHARID kConfigSet[] = {FCID("SWID"), FCID("SIID"), FCID("SATO"), FCID("SIAA"),
                                     FCID("SINC"), FCID("SIOC"), FCID("SIAP"), FCID("SIBT")};
// Sent on the very first connection: the set, the units and formats.
constexpr FOURCHARID kFirstTimeList[] = {
    FCID("SWID"), FCID("SIID"), FCID("SIAA"), FCID("SIOC"), FCID("SINC"), FCID("SATO"),
    FCID("SLNG"), FCID("SDST"), FCID("SLTZ"), FCID("SUDP"), FCID("SUDS"), FCID("SUTE"),
    FCID("SUSP"), FCID("SIDF"), FCID("SITF"), FCID("SIAP"), FCID("SIBT")};
constexpr FOURCHARID kRegularList[] = {FCID("SWID"), FCID("SIID"), FCID("SATO"), FCID("SIAA"),
                                       FCID("SINC"), FCID("SIOC"), FCID("SIAP"), FCID("SIBT")};

// A key table row: the default the task sets at start.
struct KeyDefault {
    FOURCHARID key;
    U32 raw; // the stored 32-bit pattern (floats as their bits)
    DATA_TYPE type;
};

U32 float_bits(float f) {
    U32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

float bits_float(U32 u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

} // namespace

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

namespace quillon {
GMSG_ADDRESS s_sQuillonAddress = {};
std::atomic<bool> s_bUnitFound{false};
bool s_bStartUp = false;
bool s_bNavEnabled = false;
std::atomic<bool> s_bNavAllowed{false};
bool s_bInPropLockout = false;
bool s_bInCmdLockout = false;
U32 s_u32TimeoutCounter = 0;
bool s_bPreviouslyFound = false;
} // namespace quillon

using namespace quillon;

namespace {

bool s_bServiceRegistered = false;
U32 s_u32RegisteredIP = 0;
TIMER_INFO* s_pQuillonTimer = nullptr;
bool s_bFirstTimeFound = false;
bool s_bNavSyncRequested = false;
U32 s_u32SystemState = 0;

// The screenshot being received.
U8* s_pu8Screenshot = nullptr;
U32 s_u32ScreenshotLength = 0;
U32 s_u32ScreenshotOffset = 0;

LANG_TEXT* const kOffOn[] = {&lang::Off, &lang::On};
constexpr U32 kOffOnValues[] = {0, 1};

bool in_config_set(FOURCHARID k) {
    for (FOURCHARID c : kConfigSet)
        if (c == k) return true;
    return false;
}

// A received configuration may set these; anything else (system state,
// task mailboxes, other settings) is not the autopilot's to write.
bool writable_by_autopilot(FOURCHARID k) {
    if (in_config_set(k) || k == kSIAU) return true;
    for (FOURCHARID c : kFirstTimeList)
        if (c == k) return true;
    return false;
}

U32 now_idtm() {
    U32 t = 0;
    H_DATABASE_bFetchU32(kIDTM, &t, nullptr, nullptr);
    return t;
}

// SIBT travels as thousandths of a metre.
U32 sibt_on_link() {
    F32 m = 0;
    H_DATABASE_bFetchFloat(kSIBT, &m, nullptr, nullptr);
    return static_cast<U32>(m * 1000.0f);
}

void register_changes(FOURCHARID k) {
    H_DATABASE_bRegisterForDataWithConditions(k, kMailbox, TRUE, FALSE, FALSE);
}

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------

void register_quillon_menu(bool bWithAutoUpload) {
    register_menu_sub_menu_row(quillon_rows::row(quillon_rows::ROW::QUILLON));
    U_MENU_bRegisterSubMenuSelectorMenu(&lang::Quillon_Navigation, &lang::Acc_Quillon, nullptr,
                                        MENU_QUILLON_NAVIGATION, kSINE, 2, kOffOn, kOffOnValues,
                                        M_BASIC);
    if (bWithAutoUpload)
        U_MENU_bRegisterSubMenuSelectorMenu(&lang::Auto_upload_Data, &lang::Acc_Quillon, nullptr,
                                            MENU_QUILLON_AUTO_UPLOAD, kSIAU, 2, kOffOn,
                                            kOffOnValues, M_BASIC);
}

// ---------------------------------------------------------------------------
// Defaults
// ---------------------------------------------------------------------------

void set_key_defaults() {
    const F32 fifty = 50.0f * kFeet;
    const KeyDefault table[] = {
        {FCID("IDWP"), 0xFFFF, D_UNKNOWN},
        {FCID("IPSL"), 0xFFFF, D_UNKNOWN},
        {FCID("ITRK"), 0, D_HEADING},
        {FCID("IPAH"), 0, D_UNKNOWN},
        {FCID("IPAO"), 0, D_UNKNOWN},
        {FCID("IPCA"), 0, D_UNKNOWN},
        {FCID("IPFO"), 0, D_DISTANCE},
        {FCID("IPNE"), 0, D_UNKNOWN},
        {FCID("IPMD"), 0, D_UNKNOWN},
        {kIPMS, 0, D_UNKNOWN},
        {FCID("IPNO"), 0, D_UNKNOWN},
        {kIPPL, 0, D_UNKNOWN},
        {kIPPT, 0, D_UNKNOWN},
        {FCID("IPRA"), 0, D_UNKNOWN},
        {kIPRP, 0, D_UNKNOWN},
        {kIPUF, 0, D_UNKNOWN},
        {FCID("SATO"), 1, D_UNKNOWN},
        {kSICT, now_idtm(), D_UNKNOWN},
        {kSIAU, 0, D_UNKNOWN},
        {FCID("SIHL"), 1, D_UNKNOWN},
        {FCID("SIID"), 1, D_UNKNOWN},
        {FCID("SINC"), 1, D_UNKNOWN},
        {kSINE, 1, D_UNKNOWN},
        {kSIUF, 0, D_UNKNOWN},
        {FCID("SIAA"), float_bits(fifty), D_DISTANCE},
        {FCID("SIOC"), float_bits(fifty), D_DISTANCE},
        {FCID("SIAP"), 0, D_UNKNOWN},
        {kSIBT, float_bits(528.0f * kFeet), D_DISTANCE},
    };
    for (const KeyDefault& d : table) {
        DB_DATA_TYPE v{};
        v.RawData = d.raw;
        const DB_ATTRIBUTES a{d.type, nullptr, DB_NO_TIMEOUT};
        H_DATABASE_vReadOrSetDefault(d.key, &v, P_NORMAL, &a);
    }
}

} // namespace

void T_QUILLON_vSetDefaults(BOOLEAN bForceFactoryDefaults) {
    const U32 p = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    const F32 fifty = 50.0f * kFeet;
    H_DATABASE_bUpdateEverythingBoolean(kSINE, TRUE, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("SIAA"), fifty, p, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("SIOC"), fifty, p, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SIAP"), FALSE, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(kSIBT, 528.0f * kFeet, p, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
    if (!bForceFactoryDefaults) {
        H_DATABASE_bUpdateEverythingU32(kSICT, now_idtm(), p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
        return;
    }
    if (s_u32SystemState != STATE_POINT_OF_SALE && !s_bUnitFound) {
        H_DATABASE_bUpdateValueBoolean(kSIUF, FALSE, P_NORMAL);
        if (s_bPreviouslyFound) {
            U_MENU_bUnregisterSubMenuItem(&lang::Acc_Quillon, &lang::Quillon_Navigation);
            unregister_menu_row(quillon_rows::row(quillon_rows::ROW::QUILLON));
            s_bPreviouslyFound = false;
        }
    }
    H_DATABASE_bUpdateValueU32(kSICT, now_idtm(), P_NORMAL);
}

// ---------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------

void quillon::send_to_autopilot(GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType, void* pData) {
    U_GMSG_bSendMsgNoReply(kMailbox, &s_sQuillonAddress, eMsgId, pDataType, pData, 0);
}

void quillon::answer(const GMSG_INFO* pMsgInfo, GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType,
                     void* pData) {
    const GMSG_HEADER* h = pMsgInfo->pMsgHeader;
    U_GMSG_bSendMsgNoReply(kMailbox, &h->SrcAddress, eMsgId, pDataType, pData, h->u64Token);
}

void quillon::answer_u32(const GMSG_INFO* pMsgInfo, GMSG_ID_TYPE eMsgId, U32 u32Value) {
    answer(pMsgInfo, eMsgId, &DT_UNSIGNED32, &u32Value);
}

void quillon::write_silently(FOURCHARID tFcid, DB_DATA_TYPE value) {
    H_DATABASE_vUnregisterMailbox(tFcid, kMailbox);
    H_DATABASE_bUpdateValue(tFcid, value, P_NORMAL);
    register_changes(tFcid);
}

void T_QUILLON_vSendGmsgCmdOneParam(U32 eCmd, U32 u32OneParam) {
    MSG_QUILLON_CMD cmd = {eCmd, u32OneParam, 0};
    send_to_autopilot(GMSG_ID_QUILLON_COMMAND, &DT_QUILLON_COMMAND, &cmd);
}

void T_QUILLON_vSendGmsgCmdNoParam(U32 eCmd) {
    T_QUILLON_vSendGmsgCmdOneParam(eCmd, 0);
}

void T_QUILLON_vEraseQuillonData(void) {
    T_QUILLON_vSendGmsgCmdNoParam(QL_CMD_ERASE_TWR);
}

void T_QUILLON_vSetConfigItem(FOURCHARID tFcid, U32 u32NewValu) {
    const U32 t = now_idtm();
    H_DATABASE_bUpdateValueU32(kSICT, t, P_NORMAL);
    GMSG_QUILLON_CFGITEM item = {t, tFcid, u32NewValu};
    send_to_autopilot(GMSG_ID_QUILLON_CONFIG_ITEM, &DT_QUILLON_CFGITEM, &item);
}

namespace {

void send_swupd(U8 u8SubCmd, U8 u8FileId, U16 u16Version) {
    GMSG_QUILLON_SWUPD s = {u8SubCmd, u8FileId, u16Version};
    send_to_autopilot(GMSG_ID_QUILLON_SWUPDATE, &DT_QUILLON_SWUPD, &s);
}

void sync_navigation_if_due() {
    if (s_bUnitFound && s_bNavSyncRequested && s_bNavAllowed)
        T_QUILLON_vSendGmsgCmdOneParam(QL_CMD_SYNC_NAVIGATION, 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Connection
// ---------------------------------------------------------------------------

void T_QUILLON_vQuillonConfigSync(void) {
    const FOURCHARID* keys = kRegularList;
    U32 n = sizeof kRegularList / sizeof kRegularList[0];
    if (s_bFirstTimeFound) {
        s_bFirstTimeFound = false;
        keys = kFirstTimeList;
        n = sizeof kFirstTimeList / sizeof kFirstTimeList[0];
    }
    auto* items = static_cast<GMSG_QUILLON_DBCONFIG*>(
        H_MEMORY_pvCalloc(n, static_cast<U32>(sizeof(GMSG_QUILLON_DBCONFIG))));
    if (items == nullptr) return;
    U32 stamp = 0;
    H_DATABASE_bFetchU32(kSICT, &stamp, nullptr, nullptr);
    if (stamp == 0) {
        stamp = now_idtm();
        if (stamp != 0) H_DATABASE_bUpdateValueU32(kSICT, stamp, P_NORMAL);
    }
    for (U32 i = 0; i < n; ++i)
        items[i] = {keys[i], keys[i] == kSIBT ? sibt_on_link() : db_stored_u32(keys[i], 0)};
    GMSG_QUILLON_CFGLIST list = {stamp, n, {static_cast<int>(n), items}};
    send_to_autopilot(GMSG_ID_QUILLON_STARTUP_CONFIG, &DT_QUILLON_CFGLIST, &list);
    H_MEMORY_vFree(items);
}

void T_QUILLON_vHandleUnitFound(BOOLEAN bFound) {
    if (static_cast<bool>(bFound) == s_bUnitFound) {
        s_bStartUp = false;
        return;
    }
    s_bUnitFound = bFound;
    T_QUILLON_bCheckNavAllowed();
    if (bFound) {
        s_u32TimeoutCounter = 0;
        T_NAV_vSetNavUINoteWithTimeout(&lang::Quillon_Connected, nullptr, kNoteSeconds, FALSE);
        if (!s_bPreviouslyFound) {
            s_bFirstTimeFound = true;
            s_bPreviouslyFound = true;
            H_DATABASE_bUpdateValueBoolean(kSIUF, TRUE, P_NORMAL);
        }
        register_quillon_menu(true);
        T_QUILLON_vSetupDynamicMenuItems();
        H_DATABASE_bUpdateValueBoolean(kIPUF, TRUE, P_NORMAL);
        if (s_bNavEnabled)
            T_QUILLON_vQuillonConfigSync();
        else
            s_bStartUp = false;
        return;
    }
    T_NAV_vSetNavUINoteWithTimeout(&lang::Quillon_Disconnected, nullptr, kNoteSeconds, FALSE);
    T_QUILLON_vStatusChange(QUILLON_STATUS_DISCONNECTED, 0);
    H_DATABASE_bUpdateValueU32(kIPMS, 0, P_NORMAL);
    t_quillon_set_controller_version(0);
    t_quillon_set_remote_version(0);
    s_bNavSyncRequested = false;
    if (s_bPreviouslyFound) {
        register_quillon_menu(false);
        U_MENU_bUnregisterSubMenuItem(&lang::Acc_Quillon, &lang::Auto_upload_Data);
    }
    T_QUILLON_vSetupDynamicMenuItems();
    H_DATABASE_bUpdateValueBoolean(kIPUF, FALSE, P_NORMAL);
    s_bStartUp = false;
}

namespace {

void apply_lockout_items(const GMSG_QUILLON_CFGLIST* l) {
    const U32 n = std::min<U32>(l->nNumberConfig, l->daConfigItems.nMembers > 0
                                                      ? static_cast<U32>(l->daConfigItems.nMembers)
                                                      : 0u);
    const auto* items = static_cast<const GMSG_QUILLON_DBCONFIG*>(l->daConfigItems.pData);
    for (U32 i = 0; i < n && items != nullptr; ++i) {
        const U32 v = items[i].u32ConfigValu;
        const bool low = (v & 0xFF) != 0;
        if (items[i].tConfigId == FCID("IIMS")) {
            H_DATABASE_bUpdateValueU32(kIPMS, v, P_NORMAL);
        } else if (items[i].tConfigId == FCID("IIPL") && low != s_bInPropLockout) {
            s_bInPropLockout = low;
            H_DATABASE_bUpdateValueBoolean(kIPPL, low, P_NORMAL);
            T_QUILLON_bCheckNavAllowed();
        } else if (items[i].tConfigId == FCID("IICL") && low != s_bInCmdLockout) {
            s_bInCmdLockout = low;
            H_DATABASE_bUpdateValueBoolean(kIPPL, low || s_bInPropLockout, P_NORMAL);
            T_QUILLON_bCheckNavAllowed();
        }
    }
}

// One received configuration value, unless it is not the autopilot's to set.
void take_config_value(FOURCHARID k, U32 v) {
    if (!writable_by_autopilot(k)) {
        log_me("T_QUILLON: configuration key 0x%08X refused", k);
        return;
    }
    const bool silent = in_config_set(k);
    if (silent) H_DATABASE_bRegisterForDataWithConditions(k, kMailbox, FALSE, FALSE, FALSE);
    if (k == kSIBT)
        H_DATABASE_bUpdateValueFloat(k, static_cast<F32>(v * 0.001), P_NORMAL);
    else
        H_DATABASE_bUpdateValueU32(k, v, P_NORMAL);
    if (silent) register_changes(k);
}

// ---------------------------------------------------------------------------
// Link message handlers
// ---------------------------------------------------------------------------

BOOLEAN T_QUILLON_bGmsgStatus(MBOX, GMSG_INFO*, void*, void*) {
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgAck(MBOX, GMSG_INFO*, void*, void*) {
    return TRUE;
}

// The autopilot's acknowledgement of a path sent to be followed: nothing
// to do.
BOOLEAN T_QUILLON_bGmsgFollowLorpathAck(MBOX, GMSG_INFO*, void*, void*) {
    return TRUE;
}
// A deletion mark taken: the next one.
BOOLEAN T_QUILLON_bGmsgMarkMultiple(MBOX, GMSG_INFO*, void*, void*) {
    T_QUILLON_vMarkMultiple();
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgQuillonRegister(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* r = static_cast<const GMSG_QUILLON_REGISTER*>(pMsgInfo->pStructMsg);
    if (r == nullptr) return TRUE;
    GMSG_vMakeSocketAddress(&s_sQuillonAddress,
                            pMsgInfo->pMsgHeader->SrcAddress.uAddr.Socket.u32Address,
                            r->u32tcpPort);
    answer_u32(pMsgInfo, GMSG_ID_QUILLON_REGISTER_ACK, kRegisterAck);
    send_swupd(QUILLON_SWUPD_HAVE_VERSION, 'R', 0xFFFF);
    send_swupd(QUILLON_SWUPD_HAVE_VERSION, 'C', 0xFFFF);
    s_bStartUp = true;
    if ((r->u32version >> 16) > kMotorInitAbove) {
        U32 zero = 0;
        send_to_autopilot(GMSG_ID_QUILN_MOTOR_INIT, &DT_UNSIGNED32, &zero);
        return TRUE;
    }
    s_bInPropLockout = false;
    s_bInCmdLockout = false;
    sync_navigation_if_due();
    T_QUILLON_vHandleUnitFound(TRUE);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgAuthenticate(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    if (pMsgInfo->pStructMsg == nullptr) return TRUE;
    QLCRYPT_AUTH rec;
    std::memcpy(&rec, pMsgInfo->pStructMsg, sizeof rec);
    U_QLCRYPT_vHandshake(&rec);
    answer(pMsgInfo, GMSG_ID_QUILLON_AUTH, &DT_QUILLON_AUTH, &rec);
    s_bStartUp = false;
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgStartupMotorInit(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* l = static_cast<const GMSG_QUILLON_CFGLIST*>(pMsgInfo->pStructMsg);
    if (l == nullptr) return TRUE;
    apply_lockout_items(l);
    sync_navigation_if_due();
    T_QUILLON_vHandleUnitFound(TRUE);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgStartupConfigAck(MBOX, GMSG_INFO*, void*, void*) {
    if (!s_bUnitFound || !s_bNavEnabled) return TRUE;
    // With the automatic upload on, the start-up ends with the upload.
    BOOLEAN upload = FALSE, valid = FALSE;
    if (H_DATABASE_bFetchBoolean(kSIAU, &upload, &valid, nullptr) && valid && upload) {
        quillon::s_bSyncAfterUpload = true;
        T_QUILLON_vStartAutoUpload();
        return TRUE;
    }
    quillon::end_startup_sync();
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgConfigList(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* l = static_cast<const GMSG_QUILLON_CFGLIST*>(pMsgInfo->pStructMsg);
    if (l != nullptr) {
        H_DATABASE_bUpdateValueU32(kSICT, l->u32TimeStamp, P_NORMAL);
        // The items meant, never beyond the items received.
        const U32 n = std::min<U32>(
            l->nNumberConfig,
            l->daConfigItems.nMembers > 0 ? static_cast<U32>(l->daConfigItems.nMembers) : 0u);
        const auto* items = static_cast<const GMSG_QUILLON_DBCONFIG*>(l->daConfigItems.pData);
        for (U32 i = 0; i < n && items != nullptr; ++i)
            take_config_value(items[i].tConfigId, items[i].u32ConfigValu);
    }
    answer_u32(pMsgInfo, GMSG_ID_QUILLON_ACK, QL_STATUS_SUCCESS);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgConfigItem(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* c = static_cast<const GMSG_QUILLON_CFGITEM*>(pMsgInfo->pStructMsg);
    if (c != nullptr && writable_by_autopilot(c->tConfigId)) {
        take_config_value(c->tConfigId, c->u32ConfigValu);
        H_DATABASE_bUpdateValueU32(kSICT, c->u32TimeStamp, P_NORMAL);
    } else if (c != nullptr) {
        log_me("T_QUILLON: configuration key 0x%08X refused", c->tConfigId);
    }
    answer_u32(pMsgInfo, GMSG_ID_QUILLON_ACK, QL_STATUS_SUCCESS);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgSwUpdate(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* s = static_cast<const GMSG_QUILLON_SWUPD*>(pMsgInfo->pStructMsg);
    if (s == nullptr || s->u8SubCmd != QUILLON_SWUPD_HAVE_VERSION) return TRUE;
    if (s->u8FileId == 'C') t_quillon_set_controller_version(s->u16Version);
    // A remote that reports 0 is there all the same.
    if (s->u8FileId == 'R') t_quillon_set_remote_version(s->u16Version != 0 ? s->u16Version : 1);
    return TRUE;
}

void discard_screenshot() {
    H_MEMORY_vFree(s_pu8Screenshot);
    s_pu8Screenshot = nullptr;
}

BOOLEAN T_QUILLON_bGmsgScreenshot(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* s = static_cast<const GMSG_QUILLON_SCREENSHOT*>(pMsgInfo->pStructMsg);
    if (s == nullptr) return TRUE;
    switch (s->u32SubCmd) {
    case 0: {
        discard_screenshot();
        s_u32ScreenshotLength = s->u32Offset;
        s_u32ScreenshotOffset = 0;
        // The length comes from the network: an empty image or one the
        // allocator cannot hold is refused rather than asked for.
        if (s->u32Offset == 0 || static_cast<U64>(s->u32Offset) > kMaxScreenshot) {
            log_me("T_QUILLON: screenshot of %u bytes refused", s->u32Offset);
            s_u32ScreenshotLength = 0;
            break;
        }
        s_pu8Screenshot = static_cast<U8*>(H_MEMORY_pvMallocNoWait(s->u32Offset + 2048u));
        break;
    }
    case 1: {
        const U64 n = s->daData.nMembers > 0 ? static_cast<U64>(s->daData.nMembers) : 0;
        if (s_pu8Screenshot == nullptr || n == 0 || s->u32Offset != s_u32ScreenshotOffset ||
            n > s_u32ScreenshotLength ||
            static_cast<U64>(s_u32ScreenshotOffset) + n > s_u32ScreenshotLength)
            break;
        std::memcpy(s_pu8Screenshot + s->u32Offset, s->daData.pData, static_cast<size_t>(n));
        s_u32ScreenshotOffset += static_cast<U32>(n);
        break;
    }
    case 2: {
        if (s_pu8Screenshot == nullptr) break;
        if (s_u32ScreenshotOffset != s_u32ScreenshotLength) {
            discard_screenshot();
            break;
        }
        auto* m = static_cast<MSG_QUILLON_SCREENSHOT*>(
            H_MEMORY_pvMallocNoWait(static_cast<U32>(sizeof(MSG_QUILLON_SCREENSHOT))));
        if (m == nullptr) {
            discard_screenshot();
            break;
        }
        std::memset(m, 0, sizeof *m);
        m->header.Cmd = CMD_ID_QUILLON_SCREENSHOT;
        m->u32Length = s_u32ScreenshotLength;
        m->pData = s_pu8Screenshot;
        s_pu8Screenshot = nullptr;
        if (L_MBOX_Send(M_MMC, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0)
            mail_dispose(&m->header.msghdr);
        break;
    }
    default:
        break;
    }
    return TRUE;
}

// The autopilot's acknowledgement of an exported item: the next one.
BOOLEAN store_ack(MBOX, GMSG_INFO*, void*, void*) {
    T_QUILLON_vPresetData();
    return TRUE;
}

#define QL_ROW(id, handler, dt)                                                                    \
    { id, handler, dt, nullptr, nullptr }

const GMSG_MAP_INFO s_QUILLON_MsgMapInfo[] = {
    QL_ROW(GMSG_ID_STATUS, T_QUILLON_bGmsgStatus, &DT_GMSG_STATUS),
    QL_ROW(GMSG_ID_QUILLON_REGISTER, T_QUILLON_bGmsgQuillonRegister, &DT_QUILLON_REGISTER),
    QL_ROW(GMSG_ID_QUILN_U_STORE_LORPATH, T_QUILLON_bGmsgStoreLorpath, &DT_QUILN_U_LORPATH),
    QL_ROW(GMSG_ID_QUILN_U_STORE_LORPATH_ACK, store_ack, &DT_QUILN_U_LORPATH),
    QL_ROW(GMSG_ID_QUILLON_QUERY_LORPATHS, T_QUILLON_bGmsgQueryLorpaths, &DT_QUILLON_QUERY),
    QL_ROW(GMSG_ID_QUILLON_GET_LORPATH_DATA, T_QUILLON_bGmsgGetLorpathData, &DT_UNSIGNED32),
    QL_ROW(GMSG_ID_QUILN_U_FOLLOW_LORPATH, T_QUILLON_bGmsgFollowLorpath, &DT_QUILN_U_LORPATH),
    QL_ROW(GMSG_ID_QUILN_U_FOLLOW_LORPATH_ACK, T_QUILLON_bGmsgFollowLorpathAck,
           &DT_QUILN_U_LORPATH),
    QL_ROW(GMSG_ID_QUILN_U_START_RECORDING, T_QUILLON_bGmsgRecordLorpath, &DT_QUILN_U_LORPATH_HDR),
    QL_ROW(GMSG_ID_QUILLON_UPLOAD_LORPATH, T_QUILLON_bGmsgUploadLorpath, &DT_QUILN_U_LORPATH),
    QL_ROW(GMSG_ID_QUILN_U_DELETE_LORPATH, T_QUILLON_bGmsgDeleteLorpath, &DT_QUILN_U_LORPATH),
    QL_ROW(GMSG_ID_QUILLON_MARKFOR_UID_ACK, T_QUILLON_bGmsgMarkMultiple, &DT_UNSIGNED64),
    QL_ROW(GMSG_ID_QUILN_U_STORE_WAYPOINT, T_QUILLON_bGmsgStoreWaypoint, &DT_QUILN_U_WAYPOINT),
    QL_ROW(GMSG_ID_QUILN_U_STORE_WP_ACK, store_ack, &DT_QUILN_U_WAYPOINT),
    QL_ROW(GMSG_ID_QUILN_U_GOTO_WAYPOINT, T_QUILLON_bGmsgGoToWaypoint, &DT_QUILN_U_WAYPOINT),
    QL_ROW(GMSG_ID_QUILLON_QUERY_WAYPOINTS, T_QUILLON_bGmsgQueryWaypoints, &DT_QUILLON_QUERY),
    QL_ROW(GMSG_ID_QUILLON_GET_WAYPOINTS, T_QUILLON_bGmsgGetWaypoints, &DT_UNSIGNED32),
    QL_ROW(GMSG_ID_QUILN_U_START_STAYVOR, T_QUILLON_bGmsgStartStayvor, &DT_QUILN_U_WAYPOINT),
    QL_ROW(GMSG_ID_QUILN_U_GOTO_STAYVOR, T_QUILLON_bGmsgGoToStayvor, &DT_QUILN_U_WAYPOINT),
    QL_ROW(GMSG_ID_QUILN_U_UPLOAD_WAYPT, T_QUILLON_bGmsgUploadWaypoint, &DT_QUILN_U_WAYPOINT),
    QL_ROW(GMSG_ID_QUILLON_GET_WAYPOINT_DATA, T_QUILLON_bGmsgGetWaypointData, &DT_UNSIGNED32),
    QL_ROW(GMSG_ID_QUILN_U_DELETE_WAYPOINT, T_QUILLON_bGmsgDeleteWaypoint, &DT_QUILN_U_WAYPOINT),
    QL_ROW(GMSG_ID_QUILN_U_UPDATE_WAYPOINT, T_QUILLON_bGmsgUpdateWaypoint, &DT_QUILN_U_WAYPOINT),
    QL_ROW(GMSG_ID_QUILN_U_FOLLOW_ROUTE, T_QUILLON_bGmsgFollowRoute, &DT_QUILN_U_ROUTE),
    QL_ROW(GMSG_ID_QUILN_U_UPDATE_ROUTE, T_QUILLON_bGmsgUpdateRoute, &DT_QUILN_U_ROUTE),
    QL_ROW(GMSG_ID_QUILN_U_ROUTE_ADD, T_QUILLON_bGmsgRouteAdd, &DT_QUILN_U_WAYPOINT),
    QL_ROW(GMSG_ID_QUILN_U_FOLLOW_CONTOUR, T_QUILLON_bGmsgFollowContour, &DT_QUILN_U_LORPATH),
    QL_ROW(GMSG_ID_QUILN_U_UPDATE_CONTOUR, T_QUILLON_bGmsgUpdateContour, &DT_QUILN_U_LORPATH),
    QL_ROW(GMSG_ID_QUILLON_STATUS_REPORT, T_QUILLON_bGmsgStatusReport, &DT_QUILLON_STATUS),
    QL_ROW(GMSG_ID_QUILLON_EXT_STATUS, T_QUILLON_bGmsgExtStatus, &DT_QUILLON_CFGLIST),
    QL_ROW(GMSG_ID_QUILLON_STATUS_CHANGE, T_QUILLON_bGmsgStatusChange, &DT_UNSIGNED32),
    QL_ROW(GMSG_ID_QUILLON_COMMAND, T_QUILLON_bGmsgCommand, &DT_QUILLON_COMMAND),
    QL_ROW(GMSG_ID_QUILLON_OPERATION_STATUS, T_QUILLON_bGmsgOpStatus, &DT_QUILLON_OPSTATUS),
    QL_ROW(GMSG_ID_QUILLON_CONFIG_ITEM, T_QUILLON_bGmsgConfigItem, &DT_QUILLON_CFGITEM),
    QL_ROW(GMSG_ID_QUILLON_CONFIG_LIST, T_QUILLON_bGmsgConfigList, &DT_QUILLON_CFGLIST),
    QL_ROW(GMSG_ID_QUILLON_STARTUPCONFIG_ACK, T_QUILLON_bGmsgStartupConfigAck, &DT_UNSIGNED32),
    QL_ROW(GMSG_ID_QUILN_MOTORINIT_ACK, T_QUILLON_bGmsgStartupMotorInit, &DT_QUILLON_CFGLIST),
    QL_ROW(GMSG_ID_QUILN_U_NAME_CHANGE, T_QUILLON_bGmsgNameChange, &DT_QUILN_U_NAME_CHANGE),
    QL_ROW(GMSG_ID_QUILLON_SWUPDATE, T_QUILLON_bGmsgSwUpdate, &DT_QUILLON_SWUPD),
    QL_ROW(GMSG_ID_QUILLON_SCREENSHOT, T_QUILLON_bGmsgScreenshot, &DT_QUILLON_SCREENSHOT),
    QL_ROW(GMSG_ID_QUILLON_DELETE_WAYPT_ACK, T_QUILLON_bGmsgAck, &DT_UNSIGNED32),
    QL_ROW(GMSG_ID_QUILLON_DELETE_LORPATH_ACK, T_QUILLON_bGmsgAck, &DT_UNSIGNED32),
    QL_ROW(GMSG_ID_QUILLON_AUTH, T_QUILLON_bGmsgAuthenticate, &DT_QUILLON_AUTH),
    QL_ROW(GMSG_ID_QUILLON_ACK, T_QUILLON_bGmsgAck, &DT_UNSIGNED32),
    {0, nullptr, nullptr, nullptr, nullptr},
};
static_assert(sizeof s_QUILLON_MsgMapInfo / sizeof s_QUILLON_MsgMapInfo[0] == 45);

// ---------------------------------------------------------------------------
// The tick
// ---------------------------------------------------------------------------

void slp_register_callback(SLPHandle, SLPError errCode, void* pvCookie) {
    *static_cast<SLPError*>(pvCookie) = errCode;
}

} // namespace

void T_QUILLON_vSLPRegisterCallback(SLPHandle hSLP, SLPError errCode, void* pvCookie) {
    slp_register_callback(hSLP, errCode, pvCookie);
}

void T_QUILLON_vRegisterQuillonService(void) {
    U32 ip = 0;
    if (!GSOCKET_bGetLocalAddress(&ip, "eth0") && !GSOCKET_bGetLocalAddress(&ip, "eth0:avahi"))
        return;
    if (ip == 0 || (s_bServiceRegistered && ip == s_u32RegisteredIP)) return;
    char* url = static_cast<char*>(H_MEMORY_pvMallocNoWait(256));
    if (url == nullptr) {
        log_me("%s: Out of Memory\r\n", "T_QUILLON_vRegisterQuillonService");
        return;
    }
    if (s_bServiceRegistered) {
        U_GMSG_bUnregisterMailbox(kMailbox);
        s_bServiceRegistered = false;
    }
    char dotted[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = ip;
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    std::snprintf(url, 256, "service:Quillon.%s://%s:%d", kNamingAuthority, dotted,
                  static_cast<int>(QUILLON_GMSG_PORT));
    SLPHandle h = nullptr;
    if (SLPOpen("en", SLP_FALSE, &h) != SLP_OK) {
        H_MEMORY_vFree(url);
        return;
    }
    SLPError err = SLP_OK;
    const SLPError r = SLPReg(h, url, SLP_LIFETIME_MAXIMUM, "", kAttributes, SLP_TRUE,
                              T_QUILLON_vSLPRegisterCallback, &err);
    SLPClose(h);
    // Registered only when both the advertisement and the port are: a
    // failed GMSG registration is tried again at the next tick.
    if (r == SLP_OK && err == SLP_OK &&
        U_GMSG_bRegisterMailbox(kMailbox, RES_GMSG_QUILLON, SEMA_GMSG_QUILLON, s_QUILLON_MsgMapInfo,
                                QUILLON_GMSG_PORT)) {
        s_bServiceRegistered = true;
        s_u32RegisteredIP = ip;
        log_me("T_QUILLON: advertised %s", url);
    }
    H_MEMORY_vFree(url);
}

namespace {

// The timer fires every recording step; a unit's step is its whole tick.
// Shorter steps (a test's, host_record_step_ms) look at the boat more often
// while the rest of the tick keeps its second.
U32 s_u32StepMsInTick = 0;

} // namespace

void quillon::tick() {
    s_u32StepMsInTick += host_record_step_ms();
    const bool whole = s_u32StepMsInTick >= kTickMs;
    if (whole) s_u32StepMsInTick -= kTickMs;
    // A second's steps in their order: the peer's loss first, so that what
    // it ends is neither timed nor recorded on the second it goes; then
    // the elapsed time, the local recording and the advertisement.
    if (whole && s_bUnitFound && ++s_u32TimeoutCounter > kLostAfterTicks) {
        T_QUILLON_vHandleUnitFound(FALSE);
        U_GMSG_bDisconnect(kMailbox, &s_sQuillonAddress);
    }
    const NavState& n = nav_state();
    if (whole && (n.bRecordActive || n.bStayvorActive || n.bFTContourActive))
        H_DATABASE_bUpdateValueS32(FCID("IETM"),
                                   static_cast<S32>(now_idtm() - n.u32ActiveStartTime), P_NORMAL);
    quillon::record_tick();
    if (whole) T_QUILLON_vRegisterQuillonService();
}

namespace {

// ---------------------------------------------------------------------------
// Settings notifications
// ---------------------------------------------------------------------------

void on_new_data(const MESSAGE_NEW_DATA* n) {
    const FOURCHARID k = n->FourCharId;
    const U32 v = n->dbValue.RawData;
    if (k == FCID("CCST")) {
        s_u32SystemState = v;
    } else if (k == FCID("IERD")) {
        if (v == 0) T_QUILLON_vHandleUnitFound(FALSE);
    } else if (k == kSINE) {
        s_bNavEnabled = v != 0;
        if (s_bUnitFound && s_bNavEnabled) {
            s_bStartUp = true;
            T_QUILLON_vQuillonConfigSync();
        }
        if (T_QUILLON_bCheckNavAllowed()) {
            if (s_bNavAllowed)
                T_QUILLON_vSendGmsgCmdOneParam(QL_CMD_SYNC_NAVIGATION, 1);
            else
                T_QUILLON_vStatusChange(QUILLON_STATUS_NAVIGATION_CANCELLED, 0);
        }
    } else if (k == FCID("SIAA") || k == FCID("SINC") || k == FCID("SIOC") || k == FCID("SIAP")) {
        T_QUILLON_vSetConfigItem(k, v);
    } else if (k == FCID("SIID") || k == FCID("SWID")) {
        if (s_bNavAllowed) T_QUILLON_vSetConfigItem(k, v);
    } else if (k == FCID("SATO") || k == kSIAU) {
        T_QUILLON_vSetConfigItem(k, v & 0xFF);
        if (k == kSIAU && (v & 0xFF) != 0 && s_bUnitFound) T_QUILLON_vStartAutoUpload();
    } else if (k == kSIBT) {
        T_QUILLON_vSetConfigItem(k, static_cast<U32>(bits_float(v) * 1000.0f));
    } else if (k == FCID("ICAC")) {
        T_QUILLON_vCursorActiveChanged(v);
    } else if (k == FCID("ICWP")) {
        T_QUILLON_vCursorWaypointChanged(v);
    } else if (k == FCID("CTRE")) {
        T_QUILLON_vRegister_BackTrack_Zipmenu(v != 0 && s_bNavAllowed ? FALSE : TRUE);
    } else if (k == FCID("IPFI")) {
        // With a fix a path can be recorded: on the autopilot while its
        // navigation is allowed, else by the unit itself once an autopilot
        // has been known (as the menu set-up offers it). The entries of a
        // running recording stay until it ends.
        const bool offer = v != 0 && (s_bNavAllowed || s_bPreviouslyFound);
        if (!nav_state().bRecordActive) T_QUILLON_vRegister_Record_Menu(offer ? FALSE : TRUE, TRUE);
    } else if (k == kIPRP) {
        T_QUILLON_vSendGmsgCmdOneParam(QL_CMD_SET_PROP, v & 0xFF);
    } else if (k == kIPPT) {
        T_QUILLON_vSendGmsgCmdOneParam(QL_CMD_SET_THRUST,
                                       static_cast<U32>(std::rintf(2.0f * bits_float(v))));
    }
}

// A closed connection from the autopilot's address is a loss known at once:
// waiting out the silent ticks would leave its navigation on the screen.
void on_peer_closed(const GMSG_ADDRESS& a) {
    if (!s_bUnitFound || a.uAddr.Socket.u32Address != s_sQuillonAddress.uAddr.Socket.u32Address)
        return;
    log_me("T_QUILLON: the autopilot closed its connection");
    T_QUILLON_vHandleUnitFound(FALSE);
    U_GMSG_bDisconnect(kMailbox, &s_sQuillonAddress);
}

void handle_mail(MSGHEADER* h) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
        // The task ends with the process; it stops its tick now.
        if (s_pQuillonTimer != nullptr) L_TIMER_Stop(s_pQuillonTimer);
        break;
    case CMD_ID_NEW_DATA:
        on_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(h));
        break;
    case CMD_ID_RESET_POS:
        T_QUILLON_vSetDefaults(TRUE);
        break;
    case CMD_ID_RUN_SYSTEM:
        if (s_pQuillonTimer == nullptr) {
            s_pQuillonTimer = L_TIMER_Allocate();
            if (s_pQuillonTimer == nullptr) {
                ERROR_error("./Working/SOURCE/t_quillon.c", __LINE__, "NO TIMER");
                U_RESET_vReset(FALSE, FALSE);
            }
        }
        s_u32StepMsInTick = 0;
        L_TIMER_Start(s_pQuillonTimer, host_record_step_ms(), host_record_step_ms(),
                      SEMA_TIMER_QUILLON);
        break;
    case CMD_ID_GMSG_RECEIVE:
        U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(h));
        break;
    case CMD_ID_GMSG_DISCONNECT:
        on_peer_closed(reinterpret_cast<const MSG_GMSG_DISCONNECT*>(h)->Address);
        break;
    case CMD_ID_QUILLON:
        // The command's block is released (or kept) by the command itself.
        T_QUILLON_vHandleCommandMail(reinterpret_cast<QUILLON_DATA_MSG*>(h));
        break;
    default:
        break;
    }
    mail_dispose(h);
}

void start() {
    s_bServiceRegistered = false;
    L_MBOX_DefineSema(kMailbox, SEMA_MBOX_QUILLON);
    if (H_DATABASE_bUpdateEverythingU32(FCID("TIP2"), kMailbox, P_NORMAL, D_MAILBOX, nullptr,
                                        DB_NO_TIMEOUT)) {
        ERROR_error("./Working/SOURCE/t_quillon.c", __LINE__,
                    "Somebody else registered the QUILLON Task Mailbox");
        U_RESET_vReset(FALSE, FALSE);
    }
    set_key_defaults();
    T_QUILLON_vSetDefaults(FALSE);
    for (FOURCHARID k : {FCID("CCST"), FCID("IERD"), kIPRP, kIPPT})
        register_changes(k);
    BOOLEAN b = FALSE;
    H_DATABASE_bFetchBoolean(kSIUF, &b, nullptr, nullptr);
    s_bPreviouslyFound = b;
    b = FALSE;
    H_DATABASE_bFetchBoolean(kSINE, &b, nullptr, nullptr);
    s_bNavEnabled = b;
    for (FOURCHARID k : {FCID("SATO"), FCID("SIAA"), FCID("SIAP"), FCID("SINC"), FCID("SIOC"),
                         kSINE, kSIAU, FCID("SIID"), FCID("SWID"), FCID("ICAC"), FCID("ICWP"),
                         FCID("CTRE"), FCID("IPFI"), kSIBT})
        register_changes(k);
    U_QLCRYPT_vInit();
}

} // namespace

void T_QUILLON_vMain(void) {
    start();
    static constexpr SEMA kWait[] = {SEMA_TIMER_QUILLON, SEMA_MBOX_QUILLON, 0};
    for (;;) {
        const ERC s = L_SEMA_WaitMultiple(kWait);
        if (s == SEMA_TIMER_QUILLON) {
            tick();
        } else if (s == SEMA_MBOX_QUILLON) {
            while (MSGHEADER* h = L_MBOX_Receive(kMailbox))
                handle_mail(h);
        }
    }
}

void quillon::end_startup_sync(void) {
    if (s_bNavEnabled) {
        T_QUILLON_vSendGmsgCmdOneParam(QL_CMD_SYNC_NAVIGATION, s_bNavAllowed ? 1 : 0);
        s_bNavSyncRequested = true;
    }
    s_bStartUp = false;
}

// The autopilot's status reports, which also show it is alive, and the
// permission to navigate through it.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/u_convert.h"
#include "nav/engine/t_nav.h"

namespace {

using namespace quillon;

// Codes of the extended status in place of settings keys.
constexpr U32 kExtConnected = 0x20000001u;
constexpr U32 kExtDepth = 0x20000002u;
constexpr U32 kExtWaterTemp = 0x20000003u;
constexpr U32 kExtHeading = 0x20000004u;
constexpr U32 kExtPropState = 0x40000001u;
constexpr U32 kExtThrust = 0x40000002u;

// The extended status carries each value + 0.5 as a U32, unclamped; a
// value below zero keeps its two's-complement pattern.
U32 ext_value(double v) {
    if (!(v > -2147483648.0 && v < 4294967295.0)) return 0;
    return static_cast<U32>(static_cast<S64>(v + 0.5));
}

void write_prop(U8 u8Status) {
    DB_DATA_TYPE v{};
    v.u32Val = u8Status;
    write_silently(FCID("IPRP"), v);
}

void write_thrust(U8 u8HalfSteps) {
    DB_DATA_TYPE v{};
    v.fVal = u8HalfSteps * 0.5f;
    write_silently(FCID("IPPT"), v);
}

bool connected_or_starting() {
    return s_bUnitFound || s_bStartUp;
}

} // namespace

U32 T_QUILLON_u32StatusWord(void) {
    F32 depth = 0, temp = 0;
    const bool d = db_read_valid_f32(FCID("IDEP"), &depth);
    const bool t = db_read_valid_f32(FCID("ITMP"), &temp);
    return U_QUILLON_u32StatusWord(d, d ? dConvertFromInternal(depth, D_DEPTH, U_FEET) : 0, t,
                                   t ? dConvertFromInternal(temp, D_TEMPERATURE, U_FAHRENHEIT) : 0);
}

BOOLEAN T_QUILLON_bGmsgStatusReport(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* s = static_cast<const GMSG_QUILLON_STATUS*>(pMsgInfo->pStructMsg);
    if (s == nullptr || !connected_or_starting()) {
        answer_u32(pMsgInfo, GMSG_ID_QUILLON_STATUS_ACK, 0);
        return TRUE;
    }
    write_prop(s->u8PropStatus);
    write_thrust(s->u8PropThrust);
    s_u32TimeoutCounter = 0;
    answer_u32(pMsgInfo, GMSG_ID_QUILLON_STATUS_ACK, T_QUILLON_u32StatusWord());
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgExtStatus(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* l = static_cast<const GMSG_QUILLON_CFGLIST*>(pMsgInfo->pStructMsg);
    GMSG_QUILLON_DBCONFIG items[4] = {};
    U32 n = 0;
    if (!connected_or_starting() || l == nullptr) {
        items[n++] = {kExtConnected, 0};
    } else {
        const U32 count =
            l->daConfigItems.nMembers > 0 ? static_cast<U32>(l->daConfigItems.nMembers) : 0u;
        const U32 walk = l->nNumberConfig < count ? l->nNumberConfig : count;
        const auto* in = static_cast<const GMSG_QUILLON_DBCONFIG*>(l->daConfigItems.pData);
        for (U32 i = 0; i < walk && in != nullptr; ++i) {
            if (in[i].tConfigId == kExtPropState) write_prop(in[i].u32ConfigValu & 0xFF);
            if (in[i].tConfigId == kExtThrust) write_thrust(in[i].u32ConfigValu & 0xFF);
        }
        items[n++] = {kExtConnected, 1};
        F32 v = 0;
        if (db_read_valid_f32(FCID("IDEP"), &v))
            items[n++] = {kExtDepth, ext_value(dConvertFromInternal(v, D_DEPTH, U_FEET))};
        if (db_read_valid_f32(FCID("ITMP"), &v))
            items[n++] = {kExtWaterTemp,
                          ext_value(dConvertFromInternal(v, D_TEMPERATURE, U_FAHRENHEIT))};
        if (db_read_valid_f32(FCID("IHDM"), &v)) items[n++] = {kExtHeading, ext_value(v)};
    }
    s_u32TimeoutCounter = 0;
    GMSG_QUILLON_CFGLIST answerList = {0, n, {static_cast<int>(n), items}};
    // This answer goes to the sender with token 0, whatever the request's.
    U_GMSG_bSendMsgNoReply(kMailbox, &pMsgInfo->pMsgHeader->SrcAddress,
                           GMSG_ID_QUILLON_EXT_STATUS_ACK, &DT_QUILLON_CFGLIST, &answerList, 0);
    return TRUE;
}

BOOLEAN T_QUILLON_bCheckNavAllowed(void) {
    const bool allowed = s_bUnitFound && s_bNavEnabled && !s_bInCmdLockout && !s_bInPropLockout;
    if (allowed == s_bNavAllowed) return FALSE;
    s_bNavAllowed = allowed;
    H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), allowed, P_NORMAL);
    T_QUILLON_vSetupDynamicMenuItems();
    if (allowed) {
        // During the start-up the autopilot learns it from the navigation sync.
        if (!s_bStartUp) T_QUILLON_vSetConfigItem(FCID("IPNE"), 1);
        U32 target = 0;
        H_DATABASE_bFetchU32(FCID("INIP"), &target, nullptr, nullptr);
        if (target != 0)
            T_NAV_vEndNavigationNow();
        else if (quillon::nav_state().bRecordActive && quillon::record_state().bFFrecord)
            T_QUILLON_vRecordConfirmation(quillon::POSTREC_JUST_CONFIRM, TRUE);
    } else {
        T_QUILLON_vSetConfigItem(FCID("IPNE"), 0);
    }
    H_DATABASE_bUpdateValueBoolean(FCID("SNNE"), !allowed, P_NORMAL);
    return TRUE;
}

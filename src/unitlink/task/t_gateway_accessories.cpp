// The gateway link task's sharing of a barometer and of a downrigger link:
// what it writes for the drivers of this unit, what it reads for them from
// the linked unit, their attention words, and steps S5 and R5 of the tick.
#include "accessory/bus/t_barometer.h"
#include "accessory/bus/t_downrigger.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "lang/system.h"
#include "lang/unitlink.h"
#include "ui/client/u_menu.h"
#include "unitlink/task/t_gateway_internal.h"

#include <cstring>

namespace {

constexpr FOURCHARID kSUPR = FCID("SUPR"), kSUAT = FCID("SUAT"), kSBAO = FCID("SBAO"),
                     kSBPO = FCID("SBPO"), kSBPA = FCID("SBPA"), kSBVA = FCID("SBVA"),
                     kSBTS = FCID("SBTS"), kSDDA = FCID("SDDA"), kSRCE = FCID("SRCE"),
                     kAC01 = FCID("AC01"), kAC04 = FCID("AC04");
constexpr U32 kPriority = 2;

constexpr U16 GW_REG_BAROMETER = 320, GW_REG_BP_SELFTEST = 330, GW_REG_BP_CLEAR = 331,
              GW_REG_BP_SAMPLE = 332, GW_REG_BP_TREND = 333, GW_REG_DR_SETTINGS = 562,
              GW_REG_DR_PROBE = 665, GW_REG_DR_OPDATA = 704, GW_REG_DR_COMMAND = 718,
              GW_REG_DR_ZONE = 719;
constexpr int kDrSettingsRegisters = 17, kDrOpRegisters = 14, kDrProbeRegisters = 5,
              kBpSampleValues = 26, kBpTrendValues = 25, kMaxDownriggers = 6;

// Downrigger word: received bits and pending bits.
constexpr U16 DL_SETTINGS_CHANGED = 0x00FC, DL_COMMAND_WAITS = 0x0100, DL_ZONE_CHANGED = 0x0200,
              DL_SEND_SETTINGS = 0x1000, DL_SEND_COMMAND = 0x2000, DL_SEND_ZONE = 0x4000,
              DL_RECEIVED = 0xC3FC, DL_ACK = 0x3C03, DL_PENDING = 0x7000;
constexpr U16 AT_ONLINE = 0x4000, AT_OFFLINE = 0x8000;
constexpr U16 DR_DOWNRIGGER = 0x80;

// One barometer item: its register, its width, the attention bit that
// says the linked unit changed it, the read that follows, and its echo flag.
struct BarometerItem {
    FOURCHARID key;
    U16 reg;
    int count;     // 2 for a float
    bool lowByte;  // a BOOLEAN item holds the register's low byte
    U16 attention; // bit of register 68
    GATEWAY_RESPONSE_TYPE read;
    U16 echo;
};
constexpr BarometerItem kItems[] = {
    {kSUAT, 321, 1, false, 0x0001, REQUEST_BAROMETER_ALTITUDE_UNITS, 0x08},
    {kSUPR, 320, 1, false, 0x0002, REQUEST_BAROMETER_PRESSURE_UNITS, 0x10},
    {kSBAO, 322, 2, false, 0x0004, REQUEST_BAROMETER_ALTITUDE_OFFSET, 0x01},
    {kSBPO, 324, 2, false, 0x0008, REQUEST_BAROMETER_PRESSURE_OFFSET, 0x02},
    {kSBPA, 326, 2, false, 0x0020, REQUEST_BAROMETER_PRESSURE_ALARM, 0x20},
    {kSBVA, 328, 1, true, 0x0040, REQUEST_BAROMETER_VOLTAGE_ALARM, 0x40},
    {kSBTS, 329, 1, true, 0x0080, REQUEST_BAROMETER_TRENDING, 0x04},
};
constexpr U16 EF_SDDA = 0x80;

// The barometer's reads in the order the attention bits are served after
// the settings: self-test, trend, sample.
struct BarometerRead {
    U16 attention;
    GATEWAY_RESPONSE_TYPE read;
    U16 reg;
    int count;
};
constexpr BarometerRead kReads[] = {
    {0x0100, REQUEST_BAROMETER_SELFTEST, GW_REG_BP_SELFTEST, 1},
    {0x0200, REQUEST_BAROMETER_TREND, GW_REG_BP_TREND, kBpTrendValues},
    {0x0400, REQUEST_BAROMETER_SAMPLE, GW_REG_BP_SAMPLE, kBpSampleValues},
};

LANG_TEXT* const kOffOn[] = {&lang::Off, &lang::On};
constexpr U32 kOffOnValues[] = {0, 1};

U16 s_u16EchoFlags = 0; // of the barometer items and SDDA
U16 s_arDownRiggerAttn = 0;
U16 s_u16DrCommand = 0;
int s_nActiveDR = 0;
bool s_bProbeData = false;
bool s_bRemoteBarometer = false;
bool s_bRemoteDownrigger = false;

const BarometerItem* item_of_key(FOURCHARID key) {
    for (const BarometerItem& i : kItems)
        if (i.key == key) return &i;
    return nullptr;
}

const BarometerItem* item_of_read(U32 kind) {
    for (const BarometerItem& i : kItems)
        if (i.read == kind) return &i;
    return nullptr;
}

const BarometerRead* read_of(U32 kind) {
    for (const BarometerRead& r : kReads)
        if (r.read == kind) return &r;
    return nullptr;
}

// Writes a value received from the linked unit into an item this task
// watches for changes and updates. The echo flag is set only when the write
// is not refused: a refused write brings no notice to clear it, and the
// flag would then swallow the next change made here.
void echo_write(FOURCHARID key, U16 echo, DB_DATA_TYPE value, bool isFloat) {
    s_u16EchoFlags |= echo;
    const BOOLEAN refused = isFloat ? H_DATABASE_bUpdateValueFloat(key, value.fVal, kPriority)
                                    : H_DATABASE_bUpdateValueU32(key, value.u32Val, kPriority);
    if (refused) s_u16EchoFlags &= static_cast<U16>(~echo);
}

// A copy of the read reply, as the downrigger driver takes it.
void post_to_downrigger(GATEWAY_DATA_IDS kind, const MSG_SEND_2_ACCESSORY* m) {
    gw_send_data(M_DOWNRIGGER, kind, m->pu8Receive, m->u32RxCount);
}

// --- Barometer -----------------------------------------------------------------

void write_values(GATEWAY_RESPONSE_TYPE kind, U16 reg, const S32* values, int count) {
    U16 regs[kBpSampleValues];
    for (int i = 0; i < count; ++i)
        regs[i] = static_cast<U16>(values[i]);
    gw_write(kind, 0, reg, regs, count);
}

void apply_barometer_read(MSG_SEND_2_ACCESSORY* m, U32 kind) {
    U16 regs[kBpSampleValues];
    if (const BarometerItem* i = item_of_read(kind)) {
        if (!gw_reply_registers(m, regs, i->count)) return;
        DB_DATA_TYPE v{};
        if (i->count == 2)
            v.fVal = gw_get_float(regs, 0);
        else
            v.u32Val = i->lowByte ? (regs[0] & 0xFF) : regs[0];
        // The units too are applied, as every other item: a flag set for a
        // value never written would swallow the next change made here.
        echo_write(i->key, i->echo, v, i->count == 2);
        gw_write_one(RESPONSE_CLEAR_BP_ATTENTION, GW_REG_BP_ATTENTION, i->attention);
        return;
    }
    const BarometerRead* r = read_of(kind);
    if (!r || !gw_reply_registers(m, regs, r->count)) return;
    if (kind == REQUEST_BAROMETER_SELFTEST) {
        T_BAROMETER_vCheckBarometerAlarms(static_cast<U8>(regs[0]));
    } else if (kind == REQUEST_BAROMETER_TREND) {
        T_BAROMETER_vLoadTrendData(regs);
        T_BAROMETER_vLoadCurrentTrend();
        T_BAROMETER_vUpdateDatabase();
    } else {
        T_BAROMETER_vLoadSampleData(regs);
        T_BAROMETER_vTrendNextSample();
        T_BAROMETER_vUpdateDatabase();
    }
    gw_write_one(RESPONSE_CLEAR_BP_ATTENTION, GW_REG_BP_ATTENTION, r->attention);
}

// --- Downrigger ---------------------------------------------------------------

// The settings block of one downrigger, each field's low 16 bits.
void pack_downrigger(const DOWNRIGGER_CONTROL* c, U16* r) {
    const U32 fields[] = {c->u32Mode,       c->u32SpeedUp,
                          c->u32SpeedDown,  c->u32CycleTimeSeconds,
                          c->u32Wave,       c->u32PosIonCtrlVoltsX10,
                          c->u32Reel,       c->u32ParkDepth,
                          c->u32Offset,     c->u32MaxDepth,
                          c->u32UpperLimit, c->u32LowerLimit,
                          c->u32ManualDepth};
    for (int i = 0; i < 13; ++i)
        r[i] = static_cast<U16>(fields[i]);
    r[13] = static_cast<U16>((c->bDownriggerActive ? 1 : 0) | (c->bCommsPowerLoss ? 0x5500 : 0));
    r[14] = c->u8LinkNo;
    r[15] = c->u8TabNo;
    r[16] = static_cast<U16>(c->u32MaxBottom);
}

// Writes the settings of the first downrigger at or after nFrom that is to
// be sent (index 0 always is); false past the last downrigger.
bool send_settings_from(int nFrom) {
    for (int n = nFrom; n < kMaxDownriggers; ++n) {
        DOWNRIGGER_CONTROL* c = T_DOWNRIGGER_pGetDownriggerConfig(n);
        if (!c) break;
        if (n > 0 && !c->bSyncPending) continue;
        U16 r[kDrSettingsRegisters];
        pack_downrigger(c, r);
        s_nActiveDR = n;
        gw_write(RESPONSE_SEND_DOWNRIGGER_CONFIG, static_cast<U8>(n),
                 static_cast<U16>(GW_REG_DR_SETTINGS + kDrSettingsRegisters * n), r,
                 kDrSettingsRegisters);
        return true;
    }
    return false;
}

void send_op_data() {
    DR_OPERATIONAL_DATA d{};
    T_DOWNRIGGER_vLoadDownriggerOpData(&d);
    const U32 pairs[] = {d.u16Mode1, d.u16Depth1, d.u16Mode2, d.u16Depth2, d.u16Mode3, d.u16Depth3,
                         d.u16Mode4, d.u16Depth4, d.u16Mode5, d.u16Depth5, d.u16Mode6, d.u16Depth6};
    U16 r[kDrOpRegisters] = {d.u16NumDRs, d.u16NumVTPs};
    for (int i = 0; i < 12; ++i)
        r[2 + i] = static_cast<U16>(pairs[i]);
    s_bProbeData = d.u16NumVTPs != 0;
    gw_write(RESPONSE_SEND_DOWNRIGGER_OPDATA, 0, GW_REG_DR_OPDATA, r, kDrOpRegisters);
}

bool send_probe() {
    const VTP_CONTROL* v = s_bProbeData ? T_DOWNRIGGER_pGetVTPData(0) : nullptr;
    if (!v) return false;
    const U16 r[kDrProbeRegisters] = {v->u16Depth, v->u16Temp, v->u16Speed, v->u16Light,
                                      v->u16BatteryVoltage};
    gw_write(RESPONSE_SEND_REMOTE_VELOTHERM, 0, GW_REG_DR_PROBE, r, kDrProbeRegisters);
    return true;
}

// Reads the settings of the first downrigger at or after nFrom the linked
// unit changed; false when none is left.
bool read_settings_from(int nFrom) {
    for (int n = nFrom; n < kMaxDownriggers; ++n) {
        if (!(s_arDownRiggerAttn & (0x0004 << n))) continue;
        gw_read(RESPONSE_RECV_DOWNRIGGER_CONFIG, static_cast<U8>(n),
                static_cast<U16>(GW_REG_DR_SETTINGS + kDrSettingsRegisters * n),
                kDrSettingsRegisters);
        return true;
    }
    return false;
}

void settings_read_done() {
    s_arDownRiggerAttn &= static_cast<U16>(~DL_SETTINGS_CHANGED);
    gw_write_one(RESPONSE_CLEAR_DL_ATTENTION, GW_REG_DL_ATTENTION, DL_SETTINGS_CHANGED);
    gw_chain_poll();
}

void read_probe_or_poll() {
    if (s_bProbeData)
        gw_read(RESPONSE_RECV_REMOTE_VELOTHERM, 0, GW_REG_DR_PROBE, kDrProbeRegisters);
    else
        gw_chain_poll();
}

} // namespace

void gw_acc_reset(void) {
    s_u16EchoFlags = 0;
    s_arDownRiggerAttn = 0;
    s_u16DrCommand = 0;
    s_nActiveDR = 0;
    s_bProbeData = s_bRemoteBarometer = s_bRemoteDownrigger = false;
}

void gw_acc_watch(bool bOn) {
    for (const BarometerItem& i : kItems) {
        if (bOn)
            H_DATABASE_bRegisterForDataWithConditions(i.key, M_GATEWAY, TRUE, FALSE, TRUE);
        else
            H_DATABASE_vUnregisterMailbox(i.key, M_GATEWAY);
    }
    // The zone alarm is watched too, so that a depth set here reaches the
    // linked unit and the flag of a received one is cleared.
    if (bOn)
        H_DATABASE_bRegisterForDataWithConditions(kSDDA, M_GATEWAY, TRUE, FALSE, FALSE);
    else
        H_DATABASE_vUnregisterMailbox(kSDDA, M_GATEWAY);
}

void gw_acc_data(const GATEWAY_DATA_MESSAGE* m) {
    const void* p = m->gwdata;
    switch (m->datatype) {
    case GW_BP_Configuration: {
        U16 r[11];
        const auto* b = static_cast<const U8*>(p);
        for (int i = 0; i < 11; ++i)
            r[i] = static_cast<U16>(b[2 * i] << 8 | b[2 * i + 1]);
        gw_write(RESPONSE_SYNC_BAROMETER_CONFIG, 0, GW_REG_BAROMETER, r, 11);
        break;
    }
    case GW_BP_Trend_Data:
        write_values(RESPONSE_SYNC_BAROMETER_TREND, GW_REG_BP_TREND, static_cast<const S32*>(p),
                     kBpTrendValues);
        break;
    case GW_BP_Sample_Data:
        write_values(RESPONSE_NEW_BAROMETER_DATA, GW_REG_BP_SAMPLE, static_cast<const S32*>(p),
                     kBpSampleValues);
        break;
    case GW_BP_Clear_History:
        gw_write_one(RESPONSE_NEW_BAROMETER_DATA, GW_REG_BP_CLEAR, 1);
        break;
    case GW_BP_SelfTest_Data:
        gw_write_one(RESPONSE_NEW_BAROMETER_DATA, GW_REG_BP_SELFTEST, *static_cast<const U8*>(p));
        break;
    case GW_DL_SyncConfig:
        s_arDownRiggerAttn |= DL_SEND_SETTINGS;
        break;
    case GW_DL_Command:
        s_u16DrCommand = *static_cast<const U16*>(p);
        s_arDownRiggerAttn |= DL_SEND_COMMAND;
        break;
    default:
        break;
    }
}

void gw_bp_attention(U16 w, bool bLocal) {
    if (w == 0) return;
    if (w & AT_ONLINE) {
        if (!bLocal) {
            T_BAROMETER_vGatewayUnitFound(TRUE);
            gw_read(REQUEST_BAROMETER_TREND, 0, GW_REG_BP_TREND, kBpTrendValues);
        }
        gw_write_one(RESPONSE_CLEAR_BP_ATTENTION, GW_REG_BP_ATTENTION, AT_ONLINE);
        return;
    }
    if (w & AT_OFFLINE) {
        if (!bLocal) T_BAROMETER_vGatewayUnitFound(FALSE);
        gw_write_one(RESPONSE_CLEAR_BP_ATTENTION, GW_REG_BP_ATTENTION, AT_OFFLINE);
        return;
    }
    // One bit a secondary attention read; the rest come back with the next.
    for (const BarometerItem& i : kItems) {
        if ((w & i.attention) && i.attention <= 0x0008) {
            gw_read(i.read, 0, i.reg, i.count);
            return;
        }
    }
    if (w & 0x0010) {
        T_BAROMETER_vClearHistory();
        gw_write_one(RESPONSE_CLEAR_BP_ATTENTION, GW_REG_BP_ATTENTION, 0x0010);
        return;
    }
    for (const BarometerItem& i : kItems) {
        if ((w & i.attention) && i.attention >= 0x0020) {
            gw_read(i.read, 0, i.reg, i.count);
            return;
        }
    }
    for (const BarometerRead& r : kReads) {
        if (w & r.attention) {
            gw_read(r.read, 0, r.reg, r.count);
            return;
        }
    }
    gw_write_one(RESPONSE_CLEAR_BP_ATTENTION, GW_REG_BP_ATTENTION, w);
}

void gw_dl_attention(U16 w, bool bLocal) {
    if (w == 0) return;
    if (w & AT_ONLINE) {
        if (!bLocal) T_DOWNRIGGER_vGatewayUnitFound(TRUE);
        gw_write_one(RESPONSE_CLEAR_DL_ATTENTION, GW_REG_DL_ATTENTION, AT_ONLINE);
        return;
    }
    if (w & AT_OFFLINE) {
        if (!bLocal) T_DOWNRIGGER_vGatewayUnitFound(FALSE);
        gw_write_one(RESPONSE_CLEAR_DL_ATTENTION, GW_REG_DL_ATTENTION, AT_OFFLINE);
        return;
    }
    s_arDownRiggerAttn |= w & DL_RECEIVED;
    if (w & DL_ACK) gw_write_one(RESPONSE_CLEAR_DL_ATTENTION, GW_REG_DL_ATTENTION, w & DL_ACK);
}

bool gw_acc_setting(FOURCHARID key, DB_DATA_TYPE value) {
    const BarometerItem* i = item_of_key(key);
    const U16 echo = i ? i->echo : key == kSDDA ? EF_SDDA : 0;
    if (echo == 0) return false;
    if (s_u16EchoFlags & echo) {
        s_u16EchoFlags &= static_cast<U16>(~echo);
        return true;
    }
    if (key == kSDDA) {
        s_arDownRiggerAttn |= DL_SEND_ZONE;
        return true;
    }
    U16 r[2] = {static_cast<U16>(value.u32Val), 0};
    if (i->count == 2) gw_put_u32(r, 0, value.u32Val);
    gw_write(RESPONSE_NEW_BAROMETER_DATA, 0, i->reg, r, i->count);
    return true;
}

bool gw_dl_send_step(U16 R) {
    if (!(R & DR_DOWNRIGGER) && !(s_arDownRiggerAttn & DL_PENDING)) return false;
    if (s_arDownRiggerAttn & DL_SEND_SETTINGS) {
        if (send_settings_from(0)) return true;
        s_arDownRiggerAttn &= static_cast<U16>(~DL_SEND_SETTINGS);
        return false;
    }
    if (s_arDownRiggerAttn & DL_SEND_COMMAND) {
        gw_write_one(RESPONSE_SEND_DOWNRIGGER_COMMAND, GW_REG_DR_COMMAND, s_u16DrCommand);
        return true;
    }
    if (s_arDownRiggerAttn & DL_SEND_ZONE) {
        F32 depth = 0;
        H_DATABASE_bFetchFloat(kSDDA, &depth, nullptr, nullptr);
        U16 r[2];
        gw_put_float(r, 0, depth);
        gw_write(RESPONSE_SEND_DOWNRIGGER_ZONEALARM, 0, GW_REG_DR_ZONE, r, 2);
        return true;
    }
    if (!(R & DR_DOWNRIGGER)) return false;
    send_op_data();
    return true;
}

bool gw_dl_recv_step(U16 L) {
    if (!(L & DR_DOWNRIGGER) && !(s_arDownRiggerAttn & DL_RECEIVED)) return false;
    if (s_arDownRiggerAttn & DL_SETTINGS_CHANGED) return read_settings_from(0);
    if (s_arDownRiggerAttn & DL_COMMAND_WAITS) {
        gw_read(RESPONSE_RECV_DOWNRIGGER_COMMAND, 0, GW_REG_DR_COMMAND, 1);
        return true;
    }
    if (s_arDownRiggerAttn & DL_ZONE_CHANGED) {
        gw_read(RESPONSE_RECV_DOWNRIGGER_ZONEALARM, 0, GW_REG_DR_ZONE, 2);
        return true;
    }
    if (!(L & DR_DOWNRIGGER)) return false;
    gw_read(RESPONSE_RECV_DOWNRIGGER_OPDATA, 0, GW_REG_DR_OPDATA, kDrOpRegisters);
    return true;
}

void gw_bp_remote(bool bRemoteHas, bool bLocal) {
    s_bRemoteBarometer = bRemoteHas && !bLocal;
    T_BAROMETER_vGatewayUnitFound(s_bRemoteBarometer ? TRUE : FALSE);
    H_DATABASE_bUpdateEverythingU32(kAC01, s_bRemoteBarometer ? 1 : 0, kPriority, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
}

bool gw_dl_remote(bool bRemoteHas, bool bLocal) {
    bool request = false;
    if (bRemoteHas && !bLocal) {
        U_MENU_bRegisterSubMenuSelectorMenu(&lang::Remote_Downrigger, &lang::NavLink, nullptr,
                                            MENU_GATEWAY_REMOTE_DOWNRIGGER, kSRCE, 2, kOffOn,
                                            kOffOnValues, M_BASIC);
        BOOLEAN srce = FALSE;
        H_DATABASE_bFetchBoolean(kSRCE, &srce, nullptr, nullptr);
        s_bRemoteDownrigger = srce != FALSE;
        request = true; // whatever SRCE holds
    } else {
        s_bRemoteDownrigger = false;
        U_MENU_bUnregisterSubMenuItem(&lang::NavLink, &lang::Remote_Downrigger);
    }
    T_DOWNRIGGER_vGatewayUnitFound(s_bRemoteDownrigger ? TRUE : FALSE);
    H_DATABASE_bUpdateValueU32(kAC04, s_bRemoteDownrigger ? 1 : 0, kPriority);
    return request;
}

bool gw_dl_srce(bool bSrce, bool bRemoteHas, bool bLocal) {
    s_bRemoteDownrigger = bSrce && bRemoteHas && !bLocal;
    T_DOWNRIGGER_vGatewayUnitFound(s_bRemoteDownrigger ? TRUE : FALSE);
    H_DATABASE_bUpdateValueU32(kAC04, s_bRemoteDownrigger ? 1 : 0, kPriority);
    return s_bRemoteDownrigger;
}

void gw_dl_sync(void) {
    T_DOWNRIGGER_vSyncConfig2Peerweave();
    s_arDownRiggerAttn |= DL_SEND_SETTINGS;
}

bool gw_acc_reply(MSG_SEND_2_ACCESSORY* m) {
    const auto kind = static_cast<GATEWAY_RESPONSE_TYPE>(m->private1);
    U16 regs[2];
    switch (kind) {
    case RESPONSE_SYNC_BAROMETER_CONFIG:
    case RESPONSE_SYNC_BAROMETER_TREND: {
        // Retried through the driver, which posts the data again.
        const bool config = kind == RESPONSE_SYNC_BAROMETER_CONFIG;
        const GwOutcome o = gw_judge(
            m, C_BAROMETER, true, config ? +[] { T_BAROMETER_vSyncConfig2Peerweave(0); } : +[] {
                T_BAROMETER_vSyncTrend2Peerweave(0);
            });
        if (o == GwOutcome::Good && config) T_BAROMETER_vSyncTrend2Peerweave(0);
        break;
    }
    case REQUEST_BAROMETER_ALTITUDE_UNITS:
    case REQUEST_BAROMETER_PRESSURE_UNITS:
    case REQUEST_BAROMETER_ALTITUDE_OFFSET:
    case REQUEST_BAROMETER_PRESSURE_OFFSET:
    case REQUEST_BAROMETER_VOLTAGE_ALARM:
    case REQUEST_BAROMETER_PRESSURE_ALARM:
    case REQUEST_BAROMETER_TRENDING:
    case REQUEST_BAROMETER_SELFTEST:
    case REQUEST_BAROMETER_TREND:
    case REQUEST_BAROMETER_SAMPLE:
        if (gw_judge(m, C_BAROMETER, false) == GwOutcome::Good) apply_barometer_read(m, kind);
        break;
    case RESPONSE_SEND_DOWNRIGGER_CONFIG: {
        const GwOutcome o = gw_judge(m, C_GPS, true);
        if (o == GwOutcome::Retried) break;
        if (o == GwOutcome::Failed) {
            gw_chain_receive();
            break;
        }
        if (DOWNRIGGER_CONTROL* c = T_DOWNRIGGER_pGetDownriggerConfig(gw_extra_of(m)))
            c->bSyncPending = FALSE;
        if (!send_settings_from(gw_extra_of(m) + 1)) {
            s_arDownRiggerAttn &= static_cast<U16>(~DL_SEND_SETTINGS);
            gw_chain_receive();
        }
        break;
    }
    case RESPONSE_SEND_DOWNRIGGER_COMMAND:
    case RESPONSE_SEND_DOWNRIGGER_ZONEALARM: {
        const GwOutcome o = gw_judge(m, C_GPS, true);
        if (o == GwOutcome::Retried) break;
        if (o == GwOutcome::Good) {
            if (kind == RESPONSE_SEND_DOWNRIGGER_COMMAND) {
                s_u16DrCommand = 0;
                s_arDownRiggerAttn &= static_cast<U16>(~DL_SEND_COMMAND);
            } else {
                s_arDownRiggerAttn &= static_cast<U16>(~DL_SEND_ZONE);
            }
        }
        gw_chain_receive();
        break;
    }
    case RESPONSE_SEND_DOWNRIGGER_OPDATA:
        if (gw_judge(m, C_GPS, true) == GwOutcome::Retried) break;
        if (!send_probe()) gw_chain_receive();
        break;
    case RESPONSE_SEND_REMOTE_VELOTHERM:
        if (gw_judge(m, C_GPS, true) != GwOutcome::Retried) gw_chain_receive();
        break;
    case RESPONSE_RECV_DOWNRIGGER_CONFIG: {
        const GwOutcome o = gw_judge(m, C_GPS, true);
        if (o == GwOutcome::Retried) break;
        if (o == GwOutcome::Failed) {
            gw_chain_poll();
            break;
        }
        const int n = gw_extra_of(m);
        if (n < kMaxDownriggers)
            post_to_downrigger(static_cast<GATEWAY_DATA_IDS>(GW_DL_Unit1Config + n), m);
        if (!read_settings_from(n + 1)) settings_read_done();
        break;
    }
    case RESPONSE_RECV_DOWNRIGGER_COMMAND: {
        const GwOutcome o = gw_judge(m, C_GPS, true);
        if (o == GwOutcome::Retried) break;
        if (o == GwOutcome::Good) {
            post_to_downrigger(GW_DL_Command, m);
            s_arDownRiggerAttn &= static_cast<U16>(~DL_COMMAND_WAITS);
            gw_write_one(RESPONSE_CLEAR_DL_ATTENTION, GW_REG_DL_ATTENTION, DL_COMMAND_WAITS);
        }
        gw_chain_poll();
        break;
    }
    case RESPONSE_RECV_DOWNRIGGER_ZONEALARM: {
        const GwOutcome o = gw_judge(m, C_GPS, true);
        if (o == GwOutcome::Retried) break;
        if (o == GwOutcome::Good && gw_reply_registers(m, regs, 2)) {
            const F32 depth = gw_get_float(regs, 0);
            F32 stored = 0;
            BOOLEAN valid = FALSE;
            const bool change = !H_DATABASE_bFetchFloat(kSDDA, &stored, &valid, nullptr) ||
                                !valid || stored != depth;
            // Watched for changes only: the flag waits for a change.
            if (change) s_u16EchoFlags |= EF_SDDA;
            if (H_DATABASE_bUpdateEverythingFloat(kSDDA, depth, kPriority, D_DEPTH,
                                                  lang::Downrigger_Zone_Alarm, DB_NO_TIMEOUT) &&
                change)
                s_u16EchoFlags &= static_cast<U16>(~EF_SDDA);
            s_arDownRiggerAttn &= static_cast<U16>(~DL_ZONE_CHANGED);
            gw_write_one(RESPONSE_CLEAR_DL_ATTENTION, GW_REG_DL_ATTENTION, DL_ZONE_CHANGED);
        }
        gw_chain_poll();
        break;
    }
    case RESPONSE_RECV_DOWNRIGGER_OPDATA: {
        const GwOutcome o = gw_judge(m, C_GPS, true);
        if (o == GwOutcome::Retried) break;
        U16 op[kDrOpRegisters];
        if (o == GwOutcome::Good && gw_reply_registers(m, op, kDrOpRegisters)) {
            post_to_downrigger(GW_DL_OpData, m);
            s_bProbeData = op[1] != 0;
        }
        read_probe_or_poll();
        break;
    }
    case RESPONSE_RECV_REMOTE_VELOTHERM: {
        const GwOutcome o = gw_judge(m, C_GPS, true);
        if (o == GwOutcome::Retried) break;
        if (o == GwOutcome::Good) post_to_downrigger(GW_DL_Velotherm, m);
        gw_chain_poll();
        break;
    }
    default:
        return false;
    }
    gw_free_reply(m);
    return true;
}

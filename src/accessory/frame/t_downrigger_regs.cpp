// The downrigger link unit's registers, decoded and built.
#include "accessory/frame/t_downrigger_regs.h"

#include <initializer_list>

namespace {

constexpr U8 kReadFunction = 3;
constexpr U8 kExceptionBit = 0x80;

U32 depth_of(U16 raw) {
    const S16 v = static_cast<S16>(raw);
    return v <= 0 ? 0 : static_cast<U32>(v);
}

} // namespace

const U8* dl_reply_registers(const U8* pu8Reply, U32 u32Bytes, int nRegisters) {
    if (!pu8Reply || nRegisters < 0 || u32Bytes < 3) return nullptr;
    if ((pu8Reply[1] & kExceptionBit) || pu8Reply[1] != kReadFunction) return nullptr;
    const U32 want = 2 * static_cast<U32>(nRegisters);
    if (pu8Reply[2] != want || u32Bytes < 3 + want) return nullptr;
    return pu8Reply + 3;
}

bool dl_decode_status(const U8* r, int nRegisters, DlStatus* s) {
    if (!r || nRegisters < 2) return false;
    *s = DlStatus{};
    const U16 count = dl_register(r, 0), probes = dl_register(r, 1);
    if (count > DL_MAX_DOWNRIGGERS || probes > DL_MAX_VTPS) return false;
    s->u8Downriggers = static_cast<U8>(count);
    s->u8Probes = static_cast<U8>(probes);
    // Only the downriggers the registers hold: a status whose count
    // changed was asked for the old count.
    const int held = (nRegisters - 2) / 2;
    for (int i = 0; i < count && i < held; ++i) {
        s->au32Mode[i] = dl_register(r, 2 + 2 * i);
        s->au32Depth[i] = depth_of(dl_register(r, 3 + 2 * i));
    }
    return true;
}

bool dl_decode_counts(const U8* r, U8* pu8Downriggers, U8* pu8Probes) {
    const U16 count = dl_register(r, 0), probes = dl_register(r, 2);
    if (count > DL_MAX_DOWNRIGGERS || probes > DL_MAX_VTPS) return false;
    *pu8Downriggers = static_cast<U8>(count);
    *pu8Probes = static_cast<U8>(probes);
    return true;
}

VTP_CONTROL dl_decode_probe(const U8* r) {
    VTP_CONTROL v{};
    v.u16Depth = dl_register(r, 0);
    v.u16Temp = dl_register(r, 1);
    v.u16Speed = dl_register(r, 2);
    const U16 light = dl_register(r, 3);
    v.u16Light = light > 99 ? 99 : light;
    v.u16BatteryVoltage = dl_register(r, 4);
    return v;
}

void dl_block_values(const DOWNRIGGER_CONTROL* d, U16 b[DL_BLOCK_REGISTERS]) {
    const U32 fields[DL_BLOCK_REGISTERS] = {d->u32Mode,       d->u32SpeedUp,
                                            d->u32SpeedDown,  d->u32CycleTimeSeconds,
                                            d->u32Wave,       d->u32PosIonCtrlVoltsX10,
                                            d->u32Reel,       d->u32ParkDepth,
                                            d->u32Offset,     d->u32MaxDepth,
                                            d->u32UpperLimit, d->u32LowerLimit,
                                            d->u32MaxBottom,  d->u32ManualDepth};
    for (int i = 0; i < DL_BLOCK_REGISTERS; ++i)
        b[i] = static_cast<U16>(fields[i]);
}

void dl_block_write(const DOWNRIGGER_CONTROL* d, U16* pu16First, int* pnCount) {
    if (!d->bDownriggerActive) {
        *pu16First = DL_BLOCK_SPEED_UP;
        *pnCount = 12;
    } else {
        *pu16First = DL_BLOCK_MODE;
        *pnCount = d->u32Mode == DL_MODE_MANUAL ? 14 : 13;
    }
}

bool dl_block_matches(const DOWNRIGGER_CONTROL* d, const U8* r) {
    U16 want[DL_BLOCK_REGISTERS];
    dl_block_values(d, want);
    auto same = [&](int i) { return dl_register(r, i) == want[i]; };
    for (int i : {DL_BLOCK_SPEED_UP, DL_BLOCK_SPEED_DOWN, DL_BLOCK_PIC, DL_BLOCK_REEL,
                  DL_BLOCK_PARK, DL_BLOCK_MAX_DEPTH})
        if (!same(i)) return false;
    if (d->bDownriggerActive && !same(DL_BLOCK_MODE)) return false;
    switch (d->u32Mode) {
    case DL_MODE_CYCLE:
        return same(DL_BLOCK_CYCLE_TIME) && same(DL_BLOCK_UPPER) && same(DL_BLOCK_LOWER);
    case DL_MODE_BOTTOM_TRACK:
        return same(DL_BLOCK_WAVE) && same(DL_BLOCK_OFFSET) && same(DL_BLOCK_MAX_BOTTOM);
    default:
        return !d->bDownriggerActive || same(DL_BLOCK_MANUAL);
    }
}

void dl_decode_relayed_config(const U8* r, DOWNRIGGER_CONTROL* d) {
    d->u32Mode = dl_register(r, 0);
    d->u32SpeedUp = dl_register(r, 1);
    d->u32SpeedDown = dl_register(r, 2);
    d->u32CycleTimeSeconds = dl_register(r, 3);
    d->u32Wave = dl_register(r, 4);
    d->u32PosIonCtrlVoltsX10 = dl_register(r, 5);
    d->u32Reel = dl_register(r, 6);
    d->u32ParkDepth = dl_register(r, 7);
    d->u32Offset = dl_register(r, 8);
    d->u32MaxDepth = dl_register(r, 9);
    d->u32UpperLimit = dl_register(r, 10);
    d->u32LowerLimit = dl_register(r, 11);
    d->u32ManualDepth = dl_register(r, 12);
    const U16 flags = dl_register(r, 13);
    d->bDownriggerActive = static_cast<U8>(flags & 0xFF);
    if (flags >> 8) d->bCommsPowerLoss = 1;
    const U16 link = dl_register(r, 14);
    d->u8LinkNo = link <= DL_MAX_LINKS ? static_cast<U8>(link) : 0;
    d->u8TabNo = static_cast<U8>(dl_register(r, 15));
    d->u32MaxBottom = dl_register(r, 16);
}

U32 dl_sim_step(U32 u32Speed) {
    static constexpr U32 kSteps[] = {0, 1, 3, 5, 8, 10};
    return u32Speed >= 1 && u32Speed <= 5 ? kSteps[u32Speed] : 6;
}

U32 dl_sim_move(U32 d, U32 target, U32 s) {
    if (d < target) return target - d > s ? d + s : target;
    if (d > target) return d - target > s ? d - s : target;
    return d;
}

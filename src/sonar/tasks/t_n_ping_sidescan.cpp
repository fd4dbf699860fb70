// The ping of the imaging transducers: one exchange yields up to three
// channels, the down beam (200 kHz or low frequency, alternating) and the
// two imaging channels at the side frequency. A frame with several
// sequences is kept for a whole cycle of them.
#include "core/runtime/l_clock.h"
#include "core/runtime/l_utils.h"
#include "platform/services/h_coproc.h"
#include "sonar/client/s_demultiplex.h"
#include "sonar/tasks/t_n_ping_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct SideFrame {
    U32 beam = 0xFFFFFFFF, power = 0xFFFFFFFF, cycles = 0xFFFFFFFF;
    F32 depth = -1000.0f;
    U8 bw200 = 0xFF, bwLF = 0xFF, bwSide = 0xFF;
    U32 sideFreq = 0xFFFFFFFF, simulate = 0xFFFFFFFF;
    S32 view = -12345;
    U32 burnIn = 0xFFFFFFFF;
    F32 sideRange = -1000.0f;
    U32 f200 = 0xFFFFFFFF, fLF = 0xFFFFFFFF, ssts = 0xFFFFFFFF, client = 0xFFFFFFFF,
        mask = 0xFFFFFFFF;
};
SideFrame s_LastSide;
U8 s_u8Sequences = 0;
U8 s_u8CountDown = 0;

bool same(const SideFrame& a, const SideFrame& b) {
    return a.beam == b.beam && a.power == b.power && a.cycles == b.cycles &&
           std::fabs(a.depth - b.depth) <= 0.05f && a.bw200 == b.bw200 && a.bwLF == b.bwLF &&
           a.bwSide == b.bwSide && a.sideFreq == b.sideFreq && a.simulate == b.simulate &&
           a.view == b.view && a.burnIn == b.burnIn &&
           std::fabs(a.sideRange - b.sideRange) <= 0.05f && a.f200 == b.f200 && a.fLF == b.fLF &&
           a.ssts == b.ssts && a.client == b.client && a.mask == b.mask;
}

// The first pulse with a frequency that drives the given output.
const TX_PULSE* pulse_for_output(const TX_SEQUENCE& seq, U8 output) {
    for (const TX_PULSE& p : seq.TxPulse)
        if (p.u16TxFreq != 0 && (p.u8TxOutput & output)) return &p;
    return nullptr;
}

} // namespace

void vPerformSideScanPing(void) {
    U8 bw200 = u8FetchBandwidth(1), bwLF = u8FetchBandwidth(0), bwSide = u8FetchBandwidth(3);
    const U32 sideKey = db_stored_u32(FCID("SSSF"), FCID("SSF4"));
    const U32 sideFreq = db_stored_u32(sideKey, 455);
    const F32 cfvr = db_stored_f32(FCID("CFVR"), 0.0f);
    const F32 sideRange = cfvr > 0.0f ? cfvr : db_stored_f32(FCID("SSSR"), 0.0f);
    const S32 view = static_cast<S32>(db_stored_u32(FCID("CVEW"), static_cast<U32>(-2)));
    const U32 f200 = db_stored_u32(FCID("CSF2"), 200), fLF = db_stored_u32(FCID("CSFL"), 83);
    if (bw200 == 0) bw200 = 1;
    if (bwLF == 0) bwLF = 2;
    if (bwSide == 0) bwSide = 2;
    PING_DESCRIPTOR* ch[3] = {ping_take_descriptor(), ping_take_descriptor(),
                              ping_take_descriptor()};
    const U32 mask = g_ping.u32ClientPingMask | g_ping.u32LocalPingMask;
    if (!(mask & 0x7)) {
        for (PING_DESCRIPTOR* d : ch)
            ping_put_back(d);
        L_CLOCK_Sleep(100);
        return;
    }
    for (PING_DESCRIPTOR* d : ch) {
        d->bReversePing = FALSE;
        d->u32PingIndex = 0;
    }
    F32 listen = 0.0f;
    const F32 depth = (!(g_ping.u32LocalPingMask & 1) && (g_ping.u32ClientPingMask & 1))
                          ? fNetworkFindDepthToPing(&listen)
                          : fLocalFindDepthToPing(&listen);
    const bool client = false; // no network destination table without the sharing server
    const BEAM beam = U_PING_beamGetBeamSelected();
    SideFrame now;
    now.beam = beam;
    now.power = g_ping.db_u32TransmitPower;
    now.cycles = g_ping.db_u32TransmitCycles;
    now.depth = depth;
    now.bw200 = bw200;
    now.bwLF = bwLF;
    now.bwSide = bwSide;
    now.sideFreq = sideFreq;
    now.simulate = g_ping.bSimulateCoprocessor;
    now.view = view;
    now.burnIn = g_ping.bBurnInMode;
    now.sideRange = sideRange;
    now.f200 = f200;
    now.fLF = fLF;
    now.ssts = g_ping.db_TransducerSelect;
    now.client = client;
    now.mask = mask;
    if (s_u8CountDown == 0 &&
        (!same(now, s_LastSide) || g_ping.bPingMaskChanged || g_ping.bLastPingWasNullPing)) {
        memset(&g_PingMultiTx, 0, sizeof g_PingMultiTx);
        g_ping.bLastPingWasNullPing = FALSE;
        const TXPOWER down = ping_down_power(depth);
        const TXPOWER side =
            g_ping.bBurnInMode
                ? TXPOWER_MED
                : (g_ping.db_u32TransmitPower ? static_cast<TXPOWER>(g_ping.db_u32TransmitPower)
                                              : TXPOWER_HI);
        const U8 c200 = ping_cycles(1, depth), cLF = ping_cycles(0, depth),
                 cSide = ping_cycles(2, depth);
        H_DATABASE_bUpdateValueFloat(FCID("CSPD"), depth, P_NORMAL);
        H_DATABASE_bUpdateValueFloat(FCID("CSSD"), sideRange, P_NORMAL);
        const bool lf =
            beam == 0 || beam == 4 || depth > 200.0f || view == PING_DUAL_BEAM_VIEW || client;
        const U16 n200 =
            ping_samples_for_range(lf ? std::min(listen, PING_MAX_LF_200_RANGE) : listen);
        const U16 nLF = ping_samples_for_range(listen);
        const U16 nSide = ping_samples_for_range(sideRange);
        const bool has2D = mask & 1, hasSide = mask & 0x6;
        const U16 k200 = static_cast<U16>(f200), kLF = static_cast<U16>(fLF),
                  kSide = static_cast<U16>(sideFreq);
        const BOOLEAN noTx = g_ping.bSimulateCoprocessor;
        if (has2D && hasSide && lf)
            S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequencyAltShortTx(
                &g_PingMultiTx, c200, down, bw200, n200, k200, cLF, down, bwLF, nLF, kLF, cSide,
                side, bwSide, nSide, kSide, noTx, FALSE);
        else if (has2D && lf)
            S_COPROC_vBuildTxSequence200kHzAltLFAltShortTx(&g_PingMultiTx, c200, down, bw200, n200,
                                                           k200, cLF, down, bwLF, nLF, kLF, noTx,
                                                           FALSE);
        else if (has2D && hasSide)
            S_COPROC_vBuildTxSequence200kHzParHighFrequencyAltShortTransmit(
                &g_PingMultiTx, c200, down, bw200, n200, k200, cSide, side, bwSide, nSide, kSide,
                noTx, FALSE);
        else if (has2D)
            S_COPROC_vBuildTxSequence200kHzAltShortTransmit(&g_PingMultiTx, c200, down, bw200, n200,
                                                            k200, noTx, FALSE);
        else
            S_COPROC_vBuildSingleBeamSSPing455kHzLR(&g_PingMultiTx, 3, cSide, side, bwSide, nSide,
                                                    kSide, noTx);
        s_u8Sequences = g_PingMultiTx.u8NumberOfSequences;
        ping_send_frame();
        g_ping.bPingMaskChanged = FALSE;
        s_LastSide = now;
        g_ping.CurrentTransducer = g_ping.db_TransducerSelect;
    }
    if (s_u8CountDown < 1) s_u8CountDown = s_u8Sequences;
    if (s_u8CountDown > 0) --s_u8CountDown;

    ping_stamp(ch, 3);
    if (!ping_receive()) {
        for (PING_DESCRIPTOR* d : ch)
            ping_put_back(d);
        return;
    }
    TX_SEQUENCE wire{}, seq{};
    const U8* data = nullptr;
    S_DEMULTIPLEX_bExtractTxSequence(gpu8NonCachedDataBlock, &wire, &data);
    S_COPROC_vCopyAndConvertEndianTxSequence(&wire, &seq);
    const U8 outputs =
        seq.TxPulse[0].u8TxOutput | seq.TxPulse[1].u8TxOutput | seq.TxPulse[2].u8TxOutput;
    for (U8 c = 0; c < 3; ++c) {
        PING_DESCRIPTOR* d = ch[c];
        const U32 high = db_stored_u32(FCID("CSF2"), 200);
        const TX_PULSE* pulse = nullptr;
        d->Beam = BEAM_SHORT_TRANSMIT;
        if (c == 0 && !(seq.bRxEnable & 2) && (outputs & 1)) {
            pulse = pulse_for_output(seq, 1);
            if (pulse) d->Beam = pulse->u16TxFreq == high ? 1 : pulse->u16TxFreq == 400 ? 255 : 0;
        } else if (c == 1 && !(seq.bRxEnable & 4) && (outputs & 2)) {
            pulse = pulse_for_output(seq, 2);
            if (pulse) d->Beam = 2;
        } else if (c == 2 && !(seq.bRxEnable & 16) && (outputs & 4)) {
            pulse = pulse_for_output(seq, 4);
            if (pulse) d->Beam = 3;
        }
        if (!pulse || d->Beam == BEAM_SHORT_TRANSMIT) {
            ping_put_back(d);
            continue;
        }
        ping_fill_channel(d, *pulse, seq);
        if (g_ping.bSimulateCoprocessor && opt_sleeper != 0)
            L_CLOCK_Sleep(static_cast<S32>(opt_sleeper / 1000));
        ping_extract_channel(d, data, c, seq);
        X_pingDataDirector(T_N_PING_eGetNetSourceType(d->Beam), FALSE, NETWORK_SONAR_PROCESS, 0, d,
                           nullptr, nullptr);
    }
}

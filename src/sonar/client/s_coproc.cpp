// Transmit sequences of the sonar coprocessor and their wire form.
#include "sonar/client/s_coproc.h"

#include "core/runtime/byte_cursor.h"
#include "sonar/signal/s_depth.h"

#include <algorithm>
#include <cstring>

// The speed of sound the depth finder works with (m/s). It is defined with
// the frame codec, which sizes its receive windows from it and stands below
// the depth finder.
U32 g_u32SpeedOfSoundInWater = 1463;

namespace {

// One beam's settings as the builders take them.
struct Group {
    U8 cycles;
    TXPOWER power;
    U8 bandwidth;
    U16 samples;
    U16 khz;
};

enum class Short { None, Path1, Path2 };

constexpr U16 kShortTransmitKHz = 400;
// Above this a low frequency is taken as 83 kHz, at or below as 50 kHz.
constexpr U16 kLowFrequencySplitKHz = 59;

U8 mode(U8 eTxMode, BOOLEAN bNoTransmit) {
    return bNoTransmit ? TXMODE_NONE : eTxMode;
}

U8 lf_code(U16 khz) {
    return khz > kLowFrequencySplitKHz ? 1 : 3;
}

// Every kind starts here: idle pulses, no ping rate, 50 noise samples.
TX_SEQUENCE* begin(MULTI_TX* m, U32 index) {
    TX_SEQUENCE* s = &m->MultiSonar[index];
    for (TX_PULSE& p : s->TxPulse)
        vSetTxPulse(&p, 0, 0, TXMODE_NONE, 0, TRUE);
    s->u8PingRate = 0;
    s->u16NoiseSamples = TX_NOISE_SAMPLES;
    return s;
}

void receive(TX_SEQUENCE* s, U16 samples, U8 rx, U8 bandwidth, U8 enable) {
    s->u16Samples = samples;
    s->bRxFrequency = rx;
    s->bBandwidth = bandwidth;
    s->bRxEnable = enable;
}

void powers(TX_SEQUENCE* s, TXPOWER p0, TXPOWER p1) {
    s->eTxPower0 = p0;
    s->eTxPower1 = p1;
}

void single_down(MULTI_TX* m, U32 i, const Group& g, U8 u8Receiver, BOOLEAN bNoTransmit) {
    TX_SEQUENCE* s = begin(m, i);
    vSetTxPulse(&s->TxPulse[0], g.khz, g.cycles, mode(TXMODE_TIMER, bNoTransmit), 1, TRUE);
    powers(s, g.power, g.power);
    const U8 bw = g.bandwidth & 3;
    if (g.khz > 150 && u8Receiver)
        receive(s, g.samples, 8, static_cast<U8>(bw << 2), 245);
    else if (g.khz > 150)
        receive(s, g.samples, 0, bw, 253);
    else if (g.khz >= 60)
        receive(s, g.samples, 1, bw, 253);
    else
        receive(s, g.samples, 3, bw, 253);
}

// A down beam alone: the 200 kHz one on path 1 as code 0, a low frequency
// with its own code.
void down(MULTI_TX* m, U32 i, const Group& g, U8 rx, BOOLEAN bNoTransmit) {
    TX_SEQUENCE* s = begin(m, i);
    vSetTxPulse(&s->TxPulse[0], g.khz, g.cycles, mode(TXMODE_TIMER, bNoTransmit), 1, TRUE);
    powers(s, g.power, g.power);
    receive(s, g.samples, rx, g.bandwidth & 3, 253);
}

void parallel_lf(MULTI_TX* m, U32 i, const Group& g200, const Group& lf) {
    TX_SEQUENCE* s = begin(m, i);
    vSetTxPulse(&s->TxPulse[0], lf.khz, lf.cycles, TXMODE_TIMER, 1, TRUE);
    vSetTxPulse(&s->TxPulse[1], g200.khz, g200.cycles, TXMODE_TIMER, 1, TRUE);
    powers(s, lf.power, g200.power);
    receive(s, std::max(lf.samples, g200.samples), lf.khz > kLowFrequencySplitKHz ? 9 : 11,
            static_cast<U8>((lf.bandwidth & 3) | ((g200.bandwidth & 3) << 2)), 245);
}

// The side beams fired with a down beam x (the 200 kHz or the LF group).
void parallel_hf(MULTI_TX* m, U32 i, const Group& x, bool xIsLF, const Group& hf,
                 BOOLEAN bNoTransmit) {
    TX_SEQUENCE* s = begin(m, i);
    vSetTxPulse(&s->TxPulse[0], hf.khz, hf.cycles, mode(TXMODE_DMA, bNoTransmit), 6, FALSE);
    vSetTxPulse(&s->TxPulse[1], x.khz, x.cycles, mode(TXMODE_TIMER, bNoTransmit), 1, TRUE);
    powers(s, x.power, hf.power);
    const U8 h = hf.bandwidth & 3;
    receive(s, std::max(hf.samples, x.samples), xIsLF ? lf_code(x.khz) : 0,
            static_cast<U8>((h << 4) | (h << 2) | (x.bandwidth & 3)), 233);
}

void side(MULTI_TX* m, U32 i, const Group& g, U8 output, BOOLEAN duty, BOOLEAN bNoTransmit) {
    TX_SEQUENCE* s = begin(m, i);
    vSetTxPulse(&s->TxPulse[0], g.khz, g.cycles, mode(TXMODE_DMA, bNoTransmit), output, duty);
    powers(s, g.power, g.power);
    const U8 b = g.bandwidth & 3;
    receive(s, g.samples, 0, static_cast<U8>((b << 4) | (b << 2)), 235);
}

// The near-field listen over the first 20 m: 400 kHz, one cycle.
void short_transmit(MULTI_TX* m, U32 i, Short path) {
    TX_SEQUENCE* s = begin(m, i);
    vSetTxPulse(&s->TxPulse[0], kShortTransmitKHz, 1, TXMODE_DMA, 1, TRUE);
    powers(s, TXPOWER_LOW, TXPOWER_LOW);
    const U16 samples = static_cast<U16>((40000000u / g_u32SpeedOfSoundInWater + 13) / 26);
    if (path == Short::Path1)
        receive(s, samples, 0, 3, 253);
    else
        receive(s, samples, 8, 12, 245);
}

// Appends the short sequence after `used` sequences when asked; the count.
void finish(MULTI_TX* m, U32 used, Short path, BOOLEAN bEnableShortTransmit) {
    if (path != Short::None && bEnableShortTransmit) short_transmit(m, used++, path);
    m->u8NumberOfSequences = static_cast<U8>(used);
}

// The wire form's only multi-byte fields are little-endian U16s.
void encode_pulse(const TX_PULSE& p, ByteWriter& out) {
    out.u16le(p.u16TxFreq); // u16TxFreq
    out.u8(p.u8TxCycles);   // u8TxCycles
    out.u8(p.eTxMode);      // eTxMode
    out.u8(p.u8TxOutput);   // u8TxOutput
    out.u8(p.bDutyCycle);   // bDutyCycle
}

void decode_pulse(ByteReader& in, TX_PULSE& p) {
    p.u16TxFreq = in.u16le();
    p.u8TxCycles = in.u8();
    p.eTxMode = in.u8();
    p.u8TxOutput = in.u8();
    p.bDutyCycle = in.u8();
}

} // namespace

void S_COPROC_vEncodeTxSequence(const TX_SEQUENCE* pSeq, U8* pau8Out) {
    ByteWriter out(pau8Out, TX_SEQUENCE_SIZE);
    for (U32 k = 0; k < TX_PULSES; ++k)
        encode_pulse(pSeq->TxPulse[k], out);
    out.u8(pSeq->eTxPower0);
    out.u8(pSeq->eTxPower1);
    out.u8(pSeq->u8Tx0Level);
    out.u8(pSeq->u8Tx1Level);
    out.u8(pSeq->u8PingRate);
    out.u16le(pSeq->u16Samples);
    out.u16le(pSeq->u16NoiseSamples);
    out.u8(pSeq->bRxFrequency);
    out.u8(pSeq->bBandwidth);
    out.u8(pSeq->bRxEnable);
    out.u8(pSeq->bTxFail);
}

void S_COPROC_vDecodeTxSequence(const U8* pau8In, TX_SEQUENCE* pSeq) {
    ByteReader in(pau8In, TX_SEQUENCE_SIZE);
    for (U32 k = 0; k < TX_PULSES; ++k)
        decode_pulse(in, pSeq->TxPulse[k]);
    pSeq->eTxPower0 = in.u8();
    pSeq->eTxPower1 = in.u8();
    pSeq->u8Tx0Level = in.u8();
    pSeq->u8Tx1Level = in.u8();
    pSeq->u8PingRate = in.u8();
    pSeq->u16Samples = in.u16le();
    pSeq->u16NoiseSamples = in.u16le();
    pSeq->bRxFrequency = in.u8();
    pSeq->bBandwidth = in.u8();
    pSeq->bRxEnable = in.u8();
    pSeq->bTxFail = in.u8();
}

void S_COPROC_vEncodeMultiTx(const MULTI_TX* pMultiTx, U8 au8Out[COPROC_MULTI_TX_SIZE]) {
    for (U32 i = 0; i < MULTI_TX_SEQUENCES; ++i)
        S_COPROC_vEncodeTxSequence(&pMultiTx->MultiSonar[i], au8Out + TX_SEQUENCE_SIZE * i);
    au8Out[COPROC_SEQUENCE_COUNT_OFFSET] = pMultiTx->u8NumberOfSequences;
}

void vSetTxPulse(TX_PULSE* pTxPulseLE, U16 u16FrequencykHz, U8 u8TxCycles, U8 eTxMode,
                 U8 u8TxOutput, BOOLEAN bFiftyPercentDutyCycle) {
    pTxPulseLE->u16TxFreq = u16FrequencykHz;
    pTxPulseLE->u8TxCycles = u8TxCycles;
    pTxPulseLE->eTxMode = eTxMode;
    pTxPulseLE->u8TxOutput = u8TxOutput;
    pTxPulseLE->bDutyCycle = bFiftyPercentDutyCycle;
}

U8 S_COPROC_u8SetRxFrequencies(RXFREQ /*eR3Freq*/, RXFREQ eR2Freq, RXFREQ eR1Freq) {
    U8 code = eR2Freq == RXFREQ_200KHZ ? 8 : 0;
    if (eR1Freq == RXFREQ_50KHZ) code |= 3;
    if (eR1Freq == RXFREQ_83KHZ) code |= 1;
    return code;
}

void S_COPROC_vCopyAndConvertEndianTxSequence(const TX_SEQUENCE* pSrc, TX_SEQUENCE* pDest) {
    if (pSrc != pDest) *pDest = *pSrc;
}

void S_COPROC_vBuildTxSequenceForSingleDown(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower,
                                            U8 u8Bandwidth, U16 u16NumberOfSamples,
                                            U16 u16FrequencykHz, U8 u8Receiver, BOOLEAN bNoTransmit,
                                            U8 /*u8BBTxPower*/) {
    single_down(pMultiTxLE, 0,
                {u8TxCycles, TxPower, u8Bandwidth, u16NumberOfSamples, u16FrequencykHz}, u8Receiver,
                bNoTransmit);
    finish(pMultiTxLE, 1, Short::None, FALSE);
}

void S_COPROC_vBuildTxSequenceForSingleDownAltShortTransmit(MULTI_TX* pMultiTxLE, U8 u8TxCycles,
                                                            TXPOWER TxPower, U8 u8Bandwidth,
                                                            U16 u16NumberOfSamples,
                                                            U16 u16FrequencykHz, U8 u8Receiver,
                                                            BOOLEAN bNoTransmit, U8 /*u8BBTxPower*/,
                                                            BOOLEAN bEnableShortTransmit) {
    single_down(pMultiTxLE, 0,
                {u8TxCycles, TxPower, u8Bandwidth, u16NumberOfSamples, u16FrequencykHz}, u8Receiver,
                bNoTransmit);
    finish(pMultiTxLE, 1, Short::Path2, bEnableShortTransmit);
}

void S_COPROC_vBuildTxSequenceForShortTransmit(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower,
                                               U8 u8Bandwidth, U16 u16NumberOfSamples,
                                               U16 u16FrequencykHz) {
    TX_SEQUENCE* s = begin(pMultiTxLE, 0);
    vSetTxPulse(&s->TxPulse[0], u16FrequencykHz, u8TxCycles, TXMODE_DMA, 1, TRUE);
    powers(s, TxPower, TxPower);
    receive(s, u16NumberOfSamples, 0, u8Bandwidth & 3, 253);
    finish(pMultiTxLE, 1, Short::None, FALSE);
}

void S_COPROC_vBuildTxSequence200kHzAltShortTransmit(MULTI_TX* pMultiTxLE, U8 u8TxCycles200,
                                                     TXPOWER TxPower200, U8 u8Bandwidth200,
                                                     U16 u16NumberOfSamples200, U16 u16Frequency200,
                                                     BOOLEAN bNoTransmit,
                                                     BOOLEAN bEnableShortTransmit) {
    down(pMultiTxLE, 0,
         {u8TxCycles200, TxPower200, u8Bandwidth200, u16NumberOfSamples200, u16Frequency200}, 0,
         bNoTransmit);
    finish(pMultiTxLE, 1, Short::Path1, bEnableShortTransmit);
}

void S_COPROC_vBuildTxSequence200kHzAltLFAltShortTransmit(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200, TXPOWER TxPower200, U8 u8Bandwidth200,
    U16 u16NumberOfSamples200, U16 u16Frequency200, U8 u8TxCyclesLF, TXPOWER TxPowerLF,
    U8 u8BandwidthLF, U16 u16NumberOfSamplesLF, U16 u16FrequencyLF, BOOLEAN bNoTransmit,
    U8 /*u8BBTxPower*/, BOOLEAN bEnableShortTransmit) {
    down(pMultiTxLE, 0,
         {u8TxCyclesLF, TxPowerLF, u8BandwidthLF, u16NumberOfSamplesLF, u16FrequencyLF},
         lf_code(u16FrequencyLF), bNoTransmit);
    down(pMultiTxLE, 1,
         {u8TxCycles200, TxPower200, u8Bandwidth200, u16NumberOfSamples200, u16Frequency200}, 0,
         bNoTransmit);
    finish(pMultiTxLE, 2, Short::Path1, bEnableShortTransmit);
}

void S_COPROC_vBuildTxSequence200kHzAltLFAltShortTx(MULTI_TX* pMultiTxLE, U8 u8TxCycles200,
                                                    TXPOWER TxPower200, U8 u8Bandwidth200,
                                                    U16 u16NumberOfSamples200, U16 u16Frequency200,
                                                    U8 u8TxCyclesLF, TXPOWER TxPowerLF,
                                                    U8 u8BandwidthLF, U16 u16NumberOfSamplesLF,
                                                    U16 u16FrequencyLF, BOOLEAN bNoTransmit,
                                                    BOOLEAN bEnableShortTransmit) {
    down(pMultiTxLE, 0,
         {u8TxCycles200, TxPower200, u8Bandwidth200, u16NumberOfSamples200, u16Frequency200}, 0,
         bNoTransmit);
    down(pMultiTxLE, 1,
         {u8TxCyclesLF, TxPowerLF, u8BandwidthLF, u16NumberOfSamplesLF, u16FrequencyLF},
         lf_code(u16FrequencyLF), bNoTransmit);
    finish(pMultiTxLE, 2, Short::Path1, bEnableShortTransmit);
}

void S_COPROC_vBuildTxSequence200kHzParLF(MULTI_TX* pMultiTxLE, U8 u8TxCycles200, U8 u8Bandwidth200,
                                          U16 u16NumberOfSamples200, U16 u16Frequency200,
                                          TXPOWER TxPower200, U8 u8TxCyclesLF, U8 u8BandwidthLF,
                                          U16 u16NumberOfSamplesLF, U16 u16FrequencyLF,
                                          TXPOWER TxPowerLF, BOOLEAN /*bNoTransmit*/,
                                          U8 /*u8BBTxPower*/) {
    parallel_lf(pMultiTxLE, 0,
                {u8TxCycles200, TxPower200, u8Bandwidth200, u16NumberOfSamples200, u16Frequency200},
                {u8TxCyclesLF, TxPowerLF, u8BandwidthLF, u16NumberOfSamplesLF, u16FrequencyLF});
    finish(pMultiTxLE, 1, Short::None, FALSE);
}

void S_COPROC_vBuildTxSequence200kHzParLFAltShortTransmit(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200, U8 u8Bandwidth200, U16 u16NumberOfSamples200,
    U16 u16Frequency200, TXPOWER TxPower200, U8 u8TxCyclesLF, U8 u8BandwidthLF,
    U16 u16NumberOfSamplesLF, U16 u16FrequencyLF, TXPOWER TxPowerLF, BOOLEAN /*bNoTransmit*/,
    U8 /*u8BBTxPower*/, BOOLEAN bEnableShortTransmit) {
    parallel_lf(pMultiTxLE, 0,
                {u8TxCycles200, TxPower200, u8Bandwidth200, u16NumberOfSamples200, u16Frequency200},
                {u8TxCyclesLF, TxPowerLF, u8BandwidthLF, u16NumberOfSamplesLF, u16FrequencyLF});
    finish(pMultiTxLE, 1, Short::Path2, bEnableShortTransmit);
}

void S_COPROC_vBuildTxSequence200kHzParHighFrequency(MULTI_TX* pMultiTxLE, U8 u8TxCycles200,
                                                     TXPOWER TxPower200, U8 u8Bandwidth200,
                                                     U16 u16NumberOfSamples200, U16 u16Frequency200,
                                                     U8 u8TxCyclesHF, TXPOWER TxPowerHF,
                                                     U8 u8BandwidthHF, U16 u16NumberOfSamplesHF,
                                                     U16 u16FrequencyHF, BOOLEAN bNoTransmit) {
    S_COPROC_vBuildTxSequence200kHzParHighFrequencyAltShortTransmit(
        pMultiTxLE, u8TxCycles200, TxPower200, u8Bandwidth200, u16NumberOfSamples200,
        u16Frequency200, u8TxCyclesHF, TxPowerHF, u8BandwidthHF, u16NumberOfSamplesHF,
        u16FrequencyHF, bNoTransmit, FALSE);
}

void S_COPROC_vBuildTxSequence200kHzParHighFrequencyAltShortTransmit(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200, TXPOWER TxPower200, U8 u8Bandwidth200,
    U16 u16NumberOfSamples200, U16 u16Frequency200, U8 u8TxCyclesHF, TXPOWER TxPowerHF,
    U8 u8BandwidthHF, U16 u16NumberOfSamplesHF, U16 u16FrequencyHF, BOOLEAN bNoTransmit,
    BOOLEAN bEnableShortTransmit) {
    parallel_hf(pMultiTxLE, 0,
                {u8TxCycles200, TxPower200, u8Bandwidth200, u16NumberOfSamples200, u16Frequency200},
                false,
                {u8TxCyclesHF, TxPowerHF, u8BandwidthHF, u16NumberOfSamplesHF, u16FrequencyHF},
                bNoTransmit);
    finish(pMultiTxLE, 1, Short::Path1, bEnableShortTransmit);
}

void S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200, TXPOWER TxPower200, U8 u8Bandwidth200,
    U16 u16NumberOfSamples200, U16 u16Frequency200, U8 u8TxCyclesLF, TXPOWER TxPowerLF,
    U8 u8BandwidthLF, U16 u16NumberOfSamplesLF, U16 u16FrequencyLF, U8 u8TxCyclesHF,
    TXPOWER TxPowerHF, U8 u8BandwidthHF, U16 u16NumberOfSamplesHF, U16 u16FrequencyHF,
    BOOLEAN bNoTransmit) {
    S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequencyAltShortTx(
        pMultiTxLE, u8TxCycles200, TxPower200, u8Bandwidth200, u16NumberOfSamples200,
        u16Frequency200, u8TxCyclesLF, TxPowerLF, u8BandwidthLF, u16NumberOfSamplesLF,
        u16FrequencyLF, u8TxCyclesHF, TxPowerHF, u8BandwidthHF, u16NumberOfSamplesHF,
        u16FrequencyHF, bNoTransmit, FALSE);
}

void S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequencyAltShortTx(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200, TXPOWER TxPower200, U8 u8Bandwidth200,
    U16 u16NumberOfSamples200, U16 u16Frequency200, U8 u8TxCyclesLF, TXPOWER TxPowerLF,
    U8 u8BandwidthLF, U16 u16NumberOfSamplesLF, U16 u16FrequencyLF, U8 u8TxCyclesHF,
    TXPOWER TxPowerHF, U8 u8BandwidthHF, U16 u16NumberOfSamplesHF, U16 u16FrequencyHF,
    BOOLEAN bNoTransmit, BOOLEAN bEnableShortTransmit) {
    const Group hf{u8TxCyclesHF, TxPowerHF, u8BandwidthHF, u16NumberOfSamplesHF, u16FrequencyHF};
    parallel_hf(pMultiTxLE, 0,
                {u8TxCycles200, TxPower200, u8Bandwidth200, u16NumberOfSamples200, u16Frequency200},
                false, hf, bNoTransmit);
    parallel_hf(pMultiTxLE, 1,
                {u8TxCyclesLF, TxPowerLF, u8BandwidthLF, u16NumberOfSamplesLF, u16FrequencyLF},
                true, hf, bNoTransmit);
    finish(pMultiTxLE, 2, Short::Path1, bEnableShortTransmit);
}

void S_COPROC_vBuildSingleBeamMSSPing455kHzLR(MULTI_TX* pMultiTxLE, U8 Beam, U8 u8TxCycles,
                                              TXPOWER TxPower, U8 u8Bandwidth,
                                              U16 u16NumberOfSamples, U16 u16FrequencykHz) {
    side(pMultiTxLE, 0, {u8TxCycles, TxPower, u8Bandwidth, u16NumberOfSamples, u16FrequencykHz},
         Beam == 2 ? 2 : 4, TRUE, FALSE);
    finish(pMultiTxLE, 1, Short::None, FALSE);
}

void S_COPROC_vBuildSingleBeamSSPing455kHzLR(MULTI_TX* pMultiTxLE, U8 /*Beam*/, U8 u8TxCycles,
                                             TXPOWER TxPower, U8 u8Bandwidth,
                                             U16 u16NumberOfSamples, U16 u16FrequencykHz,
                                             BOOLEAN bNoTransmit) {
    side(pMultiTxLE, 0, {u8TxCycles, TxPower, u8Bandwidth, u16NumberOfSamples, u16FrequencykHz}, 6,
         FALSE, bNoTransmit);
    finish(pMultiTxLE, 1, Short::None, FALSE);
}

// Command frames of the sonar coprocessor: up to six transmit sequences,
// each firing up to three pulses at once and then sampling the receivers.
// The builders fill a MULTI_TX in memory from their arguments and the speed
// of sound; S_COPROC_vEncodeMultiTx writes it out as the 187-byte frame
// (packed, 16-bit fields little-endian). No state, no locks.
#pragma once

#include "core/runtime/types.h"
#include "platform/services/h_coproc.h"
#include "platform/services/h_platform.h" // TXPOWER

typedef enum : U8 {
    RXFREQ_UNUSED = 0,
    RXFREQ_50KHZ = 1,
    RXFREQ_83KHZ = 2,
    RXFREQ_200KHZ = 3,
    RXFREQ_260KHZ = 4,
    RXFREQ_455KHZ = 5,
    RXFREQ_800KHZ = 6,
} RXFREQ;

// eTxMode holds TXMODE_TIMER, TXMODE_DMA or TXMODE_NONE (platform/services/h_coproc.h).
typedef struct {
    U16 u16TxFreq; // kHz
    U8 u8TxCycles;
    U8 eTxMode;
    U8 u8TxOutput; // 1 down element, 2 and 4 one side, 6 both sides
    U8 bDutyCycle; // 1 = fifty per cent
} TX_PULSE;

typedef struct {
    TX_PULSE TxPulse[TX_PULSES];
    U8 eTxPower0;
    U8 eTxPower1;
    U8 u8Tx0Level;
    U8 u8Tx1Level;
    U8 u8PingRate;
    U16 u16Samples;      // receive samples per channel after the noise samples
    U16 u16NoiseSamples; // taken before the transmission
    U8 bRxFrequency;
    U8 bBandwidth; // two bits per receiver path, path 1 in bits 0-1
    U8 bRxEnable;
    U8 bTxFail;
} TX_SEQUENCE;

typedef struct {
    TX_SEQUENCE MultiSonar[MULTI_TX_SEQUENCES];
    U8 u8NumberOfSequences;
} MULTI_TX;

// Noise samples every sequence takes before it transmits.
constexpr U16 TX_NOISE_SAMPLES = 50;

// Wire form: 31 bytes of a sequence, 187 of a frame.
void S_COPROC_vEncodeTxSequence(const TX_SEQUENCE* pSeq, U8* pau8Out);
void S_COPROC_vDecodeTxSequence(const U8* pau8In, TX_SEQUENCE* pSeq);
void S_COPROC_vEncodeMultiTx(const MULTI_TX* pMultiTx, U8 au8Out[COPROC_MULTI_TX_SIZE]);

void vSetTxPulse(TX_PULSE* pTxPulseLE, U16 u16FrequencykHz, U8 u8TxCycles, U8 eTxMode,
                 U8 u8TxOutput, BOOLEAN bFiftyPercentDutyCycle);
U8 S_COPROC_u8SetRxFrequencies(RXFREQ eR3Freq, RXFREQ eR2Freq, RXFREQ eR1Freq);
void S_COPROC_vCopyAndConvertEndianTxSequence(const TX_SEQUENCE* pSrc, TX_SEQUENCE* pDest);

// The builders. Each writes its sequences and the count and leaves every
// other sequence as the caller left it (the ping task clears the frame).
void S_COPROC_vBuildTxSequenceForSingleDown(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower,
                                            U8 u8Bandwidth, U16 u16NumberOfSamples,
                                            U16 u16FrequencykHz, U8 u8Receiver, BOOLEAN bNoTransmit,
                                            U8 u8BBTxPower);
void S_COPROC_vBuildTxSequenceForSingleDownAltShortTransmit(MULTI_TX* pMultiTxLE, U8 u8TxCycles,
                                                            TXPOWER TxPower, U8 u8Bandwidth,
                                                            U16 u16NumberOfSamples,
                                                            U16 u16FrequencykHz, U8 u8Receiver,
                                                            BOOLEAN bNoTransmit, U8 u8BBTxPower,
                                                            BOOLEAN bEnableShortTransmit);
void S_COPROC_vBuildTxSequenceForShortTransmit(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower,
                                               U8 u8Bandwidth, U16 u16NumberOfSamples,
                                               U16 u16FrequencykHz);
void S_COPROC_vBuildTxSequence200kHzAltShortTransmit(MULTI_TX* pMultiTxLE, U8 u8TxCycles200,
                                                     TXPOWER TxPower200, U8 u8Bandwidth200,
                                                     U16 u16NumberOfSamples200, U16 u16Frequency200,
                                                     BOOLEAN bNoTransmit,
                                                     BOOLEAN bEnableShortTransmit);
void S_COPROC_vBuildTxSequence200kHzAltLFAltShortTransmit(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200, TXPOWER TxPower200, U8 u8Bandwidth200,
    U16 u16NumberOfSamples200, U16 u16Frequency200, U8 u8TxCyclesLF, TXPOWER TxPowerLF,
    U8 u8BandwidthLF, U16 u16NumberOfSamplesLF, U16 u16FrequencyLF, BOOLEAN bNoTransmit,
    U8 u8BBTxPower, BOOLEAN bEnableShortTransmit);
void S_COPROC_vBuildTxSequence200kHzAltLFAltShortTx(MULTI_TX* pMultiTxLE, U8 u8TxCycles200,
                                                    TXPOWER TxPower200, U8 u8Bandwidth200,
                                                    U16 u16NumberOfSamples200, U16 u16Frequency200,
                                                    U8 u8TxCyclesLF, TXPOWER TxPowerLF,
                                                    U8 u8BandwidthLF, U16 u16NumberOfSamplesLF,
                                                    U16 u16FrequencyLF, BOOLEAN bNoTransmit,
                                                    BOOLEAN bEnableShortTransmit);
// The two parallel-LF builders take each group as cycles, bandwidth,
// samples, frequency, power; their bNoTransmit has no effect.
void S_COPROC_vBuildTxSequence200kHzParLF(MULTI_TX* pMultiTxLE, U8 u8TxCycles200, U8 u8Bandwidth200,
                                          U16 u16NumberOfSamples200, U16 u16Frequency200,
                                          TXPOWER TxPower200, U8 u8TxCyclesLF, U8 u8BandwidthLF,
                                          U16 u16NumberOfSamplesLF, U16 u16FrequencyLF,
                                          TXPOWER TxPowerLF, BOOLEAN bNoTransmit, U8 u8BBTxPower);
void S_COPROC_vBuildTxSequence200kHzParLFAltShortTransmit(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200, U8 u8Bandwidth200, U16 u16NumberOfSamples200,
    U16 u16Frequency200, TXPOWER TxPower200, U8 u8TxCyclesLF, U8 u8BandwidthLF,
    U16 u16NumberOfSamplesLF, U16 u16FrequencyLF, TXPOWER TxPowerLF, BOOLEAN bNoTransmit,
    U8 u8BBTxPower, BOOLEAN bEnableShortTransmit);
void S_COPROC_vBuildTxSequence200kHzParHighFrequency(MULTI_TX* pMultiTxLE, U8 u8TxCycles200,
                                                     TXPOWER TxPower200, U8 u8Bandwidth200,
                                                     U16 u16NumberOfSamples200, U16 u16Frequency200,
                                                     U8 u8TxCyclesHF, TXPOWER TxPowerHF,
                                                     U8 u8BandwidthHF, U16 u16NumberOfSamplesHF,
                                                     U16 u16FrequencyHF, BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzParHighFrequencyAltShortTransmit(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200, TXPOWER TxPower200, U8 u8Bandwidth200,
    U16 u16NumberOfSamples200, U16 u16Frequency200, U8 u8TxCyclesHF, TXPOWER TxPowerHF,
    U8 u8BandwidthHF, U16 u16NumberOfSamplesHF, U16 u16FrequencyHF, BOOLEAN bNoTransmit,
    BOOLEAN bEnableShortTransmit);
void S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200, TXPOWER TxPower200, U8 u8Bandwidth200,
    U16 u16NumberOfSamples200, U16 u16Frequency200, U8 u8TxCyclesLF, TXPOWER TxPowerLF,
    U8 u8BandwidthLF, U16 u16NumberOfSamplesLF, U16 u16FrequencyLF, U8 u8TxCyclesHF,
    TXPOWER TxPowerHF, U8 u8BandwidthHF, U16 u16NumberOfSamplesHF, U16 u16FrequencyHF,
    BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequencyAltShortTx(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200, TXPOWER TxPower200, U8 u8Bandwidth200,
    U16 u16NumberOfSamples200, U16 u16Frequency200, U8 u8TxCyclesLF, TXPOWER TxPowerLF,
    U8 u8BandwidthLF, U16 u16NumberOfSamplesLF, U16 u16FrequencyLF, U8 u8TxCyclesHF,
    TXPOWER TxPowerHF, U8 u8BandwidthHF, U16 u16NumberOfSamplesHF, U16 u16FrequencyHF,
    BOOLEAN bNoTransmit, BOOLEAN bEnableShortTransmit);
void S_COPROC_vBuildSingleBeamMSSPing455kHzLR(MULTI_TX* pMultiTxLE, U8 Beam, U8 u8TxCycles,
                                              TXPOWER TxPower, U8 u8Bandwidth,
                                              U16 u16NumberOfSamples, U16 u16FrequencykHz);
void S_COPROC_vBuildSingleBeamSSPing455kHzLR(MULTI_TX* pMultiTxLE, U8 Beam, U8 u8TxCycles,
                                             TXPOWER TxPower, U8 u8Bandwidth,
                                             U16 u16NumberOfSamples, U16 u16FrequencykHz,
                                             BOOLEAN bNoTransmit);

// Receive-frame demultiplexing.
#include "sonar/client/s_demultiplex.h"

#include <algorithm>

BOOLEAN S_DEMULTIPLEX_bExtractTxSequence(const U8* pau8ReceivedCoprocData, TX_SEQUENCE* pTxSequence,
                                         const U8** ppau8StartOfData) {
    S_COPROC_vDecodeTxSequence(pau8ReceivedCoprocData + RX_FRAME_SEQUENCE_OFFSET, pTxSequence);
    *ppau8StartOfData = pau8ReceivedCoprocData + RX_FRAME_DATA_OFFSET;
    return TRUE;
}

void S_DEMULTIPLEX_vGetExtractRxData(const U8* pau8StartOfData, U8 u8Channel, U16 u16NoiseSamples,
                                     U16 u16RxSamples, U8* pau8Noise, U8* pau8SonarData) {
    const U8* in = pau8StartOfData + u8Channel;
    if (pau8Noise)
        for (U32 k = 0; k < u16NoiseSamples; ++k)
            pau8Noise[k] = in[RX_CHANNELS * k];
    if (pau8SonarData) {
        in += RX_CHANNELS * u16NoiseSamples;
        for (U32 k = 0; k < u16RxSamples; ++k)
            pau8SonarData[k] = in[RX_CHANNELS * k];
    }
}

BOOLEAN S_DEMULTIPLEX_bClampCountsToFrame(U32 u32FrameBytes, U16* pu16NoiseSamples,
                                          U16* pu16RxSamples) {
    const U32 triples = u32FrameBytes > RX_FRAME_DATA_OFFSET
                            ? (u32FrameBytes - RX_FRAME_DATA_OFFSET) / RX_CHANNELS
                            : 0;
    const U16 noise = static_cast<U16>(std::min<U32>(*pu16NoiseSamples, triples));
    const U16 samples = static_cast<U16>(std::min<U32>(*pu16RxSamples, triples - noise));
    const BOOLEAN whole = noise == *pu16NoiseSamples && samples == *pu16RxSamples;
    *pu16NoiseSamples = noise;
    *pu16RxSamples = samples;
    return whole;
}

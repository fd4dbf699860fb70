// Receive frames of the sonar coprocessor: a 4-byte head, the echo of the
// transmit sequence that produced the frame, then the noise and sonar
// samples of three channels interleaved byte by byte.
#pragma once

#include "core/runtime/types.h"
#include "sonar/client/s_coproc.h"

constexpr U32 RX_FRAME_SEQUENCE_OFFSET = 4;
constexpr U32 RX_FRAME_DATA_OFFSET = 35;
constexpr U32 RX_CHANNELS = 3;
constexpr U16 RX_MAX_NOISE_SAMPLES = 50;

// Decodes the echoed sequence at offset 4 and points at the first
// interleaved byte (offset 35). Always TRUE; the frame must hold 35 bytes.
BOOLEAN S_DEMULTIPLEX_bExtractTxSequence(const U8* pau8ReceivedCoprocData, TX_SEQUENCE* pTxSequence,
                                         const U8** ppau8StartOfData);
// Copies one channel's noise and sonar samples. A null buffer or a zero
// count skips that part; the sonar samples always start after
// u16NoiseSamples triples.
void S_DEMULTIPLEX_vGetExtractRxData(const U8* pau8StartOfData, U8 u8Channel, U16 u16NoiseSamples,
                                     U16 u16RxSamples, U8* pau8Noise, U8* pau8SonarData);
// Holds the counts to what a frame of u32FrameBytes (head, echo and
// samples, as the device reports it) really carries: noise first, then
// whole sample triples. TRUE when nothing had to be cut.
BOOLEAN S_DEMULTIPLEX_bClampCountsToFrame(U32 u32FrameBytes, U16* pu16NoiseSamples,
                                          U16* pu16RxSamples);

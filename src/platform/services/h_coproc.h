// The sonar device link: the one ping block, a command frame written to
// "/dev/sonar0", the ping frame read back, and the three converter words
// at the end of every frame published as AD00, AD02 and AD05 (at most every
// 500 ms). No lock: its callers never overlap.
#pragma once

#include "core/runtime/types.h"

constexpr U32 COPROC_PING_BLOCK_SIZE = 165191;

// The command frame: MULTI_TX_SEQUENCES transmit sequences of
// TX_SEQUENCE_SIZE bytes, then one byte with the number of them to run.
// A sequence starts with its three pulses of TX_PULSE_SIZE bytes (u16le
// frequency, cycles, mode, output, duty cycle); its u16le sample and noise
// sample counts follow at TX_SEQUENCE_SAMPLES_OFFSET.
constexpr U32 TX_PULSE_SIZE = 6;
constexpr U32 TX_PULSE_MODE_OFFSET = 3;
constexpr U32 TX_PULSES = 3;
constexpr U32 TX_SEQUENCE_SIZE = 31;
constexpr U32 TX_SEQUENCE_SAMPLES_OFFSET = 23;
constexpr U32 MULTI_TX_SEQUENCES = 6;
constexpr U32 COPROC_SEQUENCE_COUNT_OFFSET = TX_SEQUENCE_SIZE * MULTI_TX_SEQUENCES;
constexpr U32 COPROC_MULTI_TX_SIZE = COPROC_SEQUENCE_COUNT_OFFSET + 1;
static_assert(COPROC_MULTI_TX_SIZE == 187);
// A ping frame read back: a head, the echoed sequence, the samples and, at
// its end, the three u16le converter readings.
constexpr U32 COPROC_FRAME_HEAD_SIZE = 4;
constexpr U32 COPROC_READINGS_SIZE = 6;

constexpr U8 TXMODE_TIMER = 1;
constexpr U8 TXMODE_DMA = 2;
constexpr U8 TXMODE_NONE = 3;

typedef enum : U32 {
    COPROC_INVALID = 0,
    SEND_TO_COPROC = 1,
    RECEIVE_FROM_COPROC = 2
} COPROC_DATA_DIRECTION;

extern U8* gpu8NonCachedDataBlock;

void H_COPROC_vInitialize(void);
BOOLEAN H_COPROC_bCoprocessorReady(void);
void H_COPROC_vSimulate(BOOLEAN bSimulate);
// Send: bytes written or 0xFFFFFFFF. Receive: frame length less the 6 bytes
// of readings for frames above 8 bytes, the count itself for shorter ones,
// 0xFFFFFFFF on failure.
U32 H_COPROC_u32Transfer(U8* pau8Data, U32 u32TransferSize, COPROC_DATA_DIRECTION eDirection);
// The time a ping is stamped with, in milliseconds: the free-running
// timer's, or on a PC whose emulated coprocessor answers a fixed number of
// pings, that coprocessor's ping clock, which makes the pings' times the
// same in every run.
U32 H_COPROC_u32PingTimeMilliSeconds(void);

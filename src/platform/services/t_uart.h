// The serial task UARTTASK and its client calls: bytes move between the
// drivers and one transmit and one receive queue per channel; a channel is
// owned by one task, outright or from the first line that starts with the
// task's trigger character.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"

typedef U8 BYTE;

typedef struct {
    GENERIC_MESSAGE header;
    U32 baud_rate;
    U8 uart;
    BOOLEAN flag;
} MSG_CHANGE_BAUD_RATE;

typedef struct {
    GENERIC_MESSAGE header;
    U8 channel;
    BOOLEAN flag; // return to 4800 baud instead of the initial speed
} MSG_DISCONNECT;

typedef struct {
    GENERIC_MESSAGE header;
    U8 uart;
    BYTE byteMatchCharacter;
    SEMA semaphore; // 0: take if free; -1: take unconditionally; else capture on the trigger
    BOOLEAN flag;
} MSG_CAPTURE_CHANNEL;

// The channel's transmit or receive queue; -1 for a channel above 3.
QUEUE T_UART_nGetQueue(U8 u8Channel, BOOLEAN bTransmit);
BOOLEAN T_UART_bChannelIsOwned(U8 u8Channel);
// The owner of a channel (0 when free).
TASK T_UART_GetOwner(U8 u8Channel);
// Bytes of a channel dropped since start because its receive queue was full
// (0 for a channel above 3). Any thread may ask.
U32 uart_receive_drops(U8 u8Channel);

// Client calls, in the client's thread; FALSE for a channel above 3.
BOOLEAN U_UART_bTransmitData(U8 u8Channel, const U8* pData, int nCount);
BOOLEAN U_UART_bChangeBaudRate(U8 u8Channel, U32 u32Baud);
// As U_UART_bChangeBaudRate, but waits (up to 5 s) on sReply until the
// serial task has set the rate: what the caller sends next goes out at the
// new rate. FALSE without a serial task or when it did not answer.
BOOLEAN uart_change_baud_rate_and_wait(U8 u8Channel, U32 u32Baud, SEMA sReply);
BOOLEAN U_UART_bReleaseChannel(U8 u8Channel, BOOLEAN bForce4800);
BOOLEAN U_UART_bRegisterForChannel(U8 u8Channel, BYTE byTrigger, SEMA sSemaphore);
BOOLEAN U_UART_bAllocateChannel(U8 u8Channel);

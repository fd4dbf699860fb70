// XMODEM-1K with 16-bit CRC over the transmit and receive queues of one
// serial port, blocking in the calling task. One transfer at a time
// (RES_XMODEM is held for the whole transfer). The caller owns the port.
#pragma once

#include "core/runtime/types.h"
#include "platform/station_commands/xmodem_receive.h"

typedef U8 BYTE;

typedef enum {
    XMODEM_ABORT = 1,
    XMODEM_RETRY = 2,
    XMODEM_TIMEOUT = 3,
    XMODEM_STX = 4,
    XMODEM_SOH = 5,
    XMODEM_EOT = 6,
    XMODEM_CRC_ERROR = 7,
    XMODEM_OVERFLOW = 8,
    XMODEM_OK = 9,
} XMODEM_STAT;

// Fills the buffer (1024 bytes) with the next data; 0 when none is left.
typedef U32 (*TRANSMIT_BLOCK_FUNCTION)(U8* pu8Buffer, void* pParam);

// TRUE when the receiver acknowledged the end of transmission. With a
// call-back pcBuffer is its 1024-byte work buffer and the size is ignored.
BOOLEAN U_XMODEM_bTransmit(U8 u8Port, BYTE* pcBuffer, S32 s32SizeOfBufferBytes,
                           TRANSMIT_BLOCK_FUNCTION pfnBlock, void* pParam);

// *ps32SizeOfBufferBytes: room on entry; on return the bytes stored (no
// call-back) or the length of the last accepted block (with one). TRUE only
// when at least one block came, none was given up by the sender, and the
// end of transmission was acknowledged; a transfer that fails answers the
// sender's EOT with NAK.
BOOLEAN U_XMODEM_bReceive(U8 u8Port, BYTE* pcBuffer, S32* ps32SizeOfBufferBytes,
                          RECEIVE_BLOCK_FUNCTION pfnBlock, void* pParam);
// The same with the caller's verdict on the whole data (pfnEnd, may be
// null), asked before the sender's end is acknowledged so that a refusal
// still reaches the sender.
BOOLEAN U_XMODEM_bReceiveChecked(U8 u8Port, BYTE* pcBuffer, S32* ps32SizeOfBufferBytes,
                                 RECEIVE_BLOCK_FUNCTION pfnBlock, void* pParam,
                                 RECEIVE_END_FUNCTION pfnEnd);

// Waits up to u32Timeout ms for a character of the current port.
XMODEM_STAT U_XMODEM_eReceiveCharacter(U8* pu8Char, U32 u32Timeout);
XMODEM_STAT U_XMODEM_eTransmitCharacter(U8 u8Char, U32 u32Timeout);
// XMODEM_OK when the expected character arrives, XMODEM_ABORT on CAN,
// XMODEM_RETRY after 10 tries (a wrong character or 1 s of silence).
XMODEM_STAT U_XMODEM_eFetchAndCompareCharacter(U8 u8Expected);
// Eight CAN characters.
void U_XMODEM_vAbortReceive(void);

// The XMODEM-1K receiver with 16-bit CRC over a line given as calls: the
// block and handshake rules alone, with no queue, task or port, so that
// tests and a fuzz target drive it with characters of their own and a
// clock that moves when they say.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>

// Takes each accepted block (128 or 1024 bytes at the start of the buffer);
// called once more with length 0 and no buffer when the transfer ends,
// whatever the outcome.
typedef void (*RECEIVE_BLOCK_FUNCTION)(U32 u32Length, U8* pu8Buffer, void* pParam);
// Decides, once every block arrived and the block call-back had its end
// call, whether the data is taken: FALSE answers the sender's end with NAK.
typedef BOOLEAN (*RECEIVE_END_FUNCTION)(void* pParam);

// The line the receiver talks over.
struct XmodemLine {
    // Waits up to u32Ms for a character; false when none came.
    bool (*pfGet)(void* pContext, U8* pu8Char, U32 u32Ms);
    // Queues a character; false when it could not be.
    bool (*pfPut)(void* pContext, U8 u8Char);
    // Empties what has arrived; false when a CAN was among it.
    bool (*pfDrain)(void* pContext);
    // Tells the sender the transfer is given up (CAN characters).
    void (*pfAbort)(void* pContext);
    // Milliseconds of a clock that only moves forward (it may wrap).
    U32 (*pfNow)(void* pContext);
    void* pContext;
};

// *ps32SizeOfBufferBytes: room on entry; on return the bytes stored (no
// call-back) or the length of the last accepted block (with one). TRUE only
// when at least one block came, none was given up by the sender, the
// caller's verdict (pfEnd, may be null) took the data, and the end of
// transmission was acknowledged; a transfer that fails answers the
// sender's EOT with NAK.
BOOLEAN xmodem_receive(const XmodemLine& line, U8* pcBuffer, S32* ps32SizeOfBufferBytes,
                       RECEIVE_BLOCK_FUNCTION pfnBlock, void* pParam, RECEIVE_END_FUNCTION pfnEnd);

// The XMODEM-CRC of a block (0x31C3 for "123456789").
U16 xmodem_crc(const U8* p, size_t n);

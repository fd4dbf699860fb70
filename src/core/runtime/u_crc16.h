// Table-driven CRC-16 with the polynomial 0x1021 and start value 0.
//
// Each byte is shifted in at the low end of the register and the table entry
// of the outgoing high byte is added, so the register holds the remainder of
// the message itself. Feeding two more zero bytes yields the conventional
// CRC-16/XMODEM check value ("123456789": 0xBEEF, then 0x31C3).
// All calls are reentrant.
#pragma once

#include "core/runtime/types.h"

// The CRC after feeding one data byte.
U16 U_CRC16_u16CrcByte(U8 u8Data, U16 u16Crc);

// Feeds u16Count bytes of pvData into *pu16Crc, which is first set to 0 when
// bStart is set. A count of 0 only applies bStart.
void U_CRC16_vCrc16(U16* pu16Crc, const void* pvData, U16 u16Count, BOOLEAN bStart);

// Feeds the high byte and then the low byte of *pu16Value into *pu16Crc,
// which is first set to 0 when bStart is set.
void U_CRC16_vCrcU16HighLow(U16* pu16Crc, const U16* pu16Value, BOOLEAN bStart);

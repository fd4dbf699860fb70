// The serial host layer.
#pragma once

#include "core/runtime/types.h"

typedef enum : U32 {
    UART_OFF = 1,
    UART_HALF_DUPLEX_RECEIVE = 2,
    UART_HALF_DUPLEX_TRANSMIT = 3,
    UART_FULL_DUPLEX = 4,
} UART_MODE;

// Opens the port at the speed (0 keeps it), transmitter off, receiver on;
// returns the character time in microseconds (0 for speed 0).
U32 H_UART_u32Setup(U8 u8Port, U32 u32Baud, BOOLEAN bHalfDuplex);
U32 H_UART_u32SetBaudRate(U8 u8Port, U32 u32Baud);
void H_UART_vSetMode(U8 u8Port, UART_MODE eMode);
void H_UART_vPutChar(U8 u8Port, U8 u8Byte);
U16 H_UART_u16FetchRx(U8 u8Port);
void H_UART_vShutdown(U8 u8Port);

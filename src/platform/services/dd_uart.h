// The serial driver: four ports in raw 8N1 mode, one reader thread "uart"
// per port filling a 256-byte receive ring a block at a time, bytes written
// one at a time.
// Ports 0..3 are "/dev/ttyS0", "/dev/ttyS1" (read only), "/dev/ttySC0" and
// "/dev/ttySC1"; any other port number is ignored.
#pragma once

#include "core/runtime/types.h"

void DD_UART_vInit(U8 u8Port);
void DD_UART_vChangeBaudRate(U8 u8Port, U32 u32Baud);
void DD_UART_vTxRxEnable(U8 u8Port, BOOLEAN bTransmit, BOOLEAN bReceive);
void DD_UART_vSendByte(U8 u8Port, U8 u8Byte);
// The next received byte; 255 when the ring is empty.
U8 DD_UART_u8Getch(U8 u8Port);
// Up to nMax received bytes at once, oldest first, as that many
// DD_UART_u8Getch calls would give them; how many there were.
U32 dd_uart_read(U8 u8Port, U8* pBuffer, U32 nMax);
BOOLEAN DD_UART_bRxCharAvail(U8 u8Port);
// Bytes still in the tty's output queue; 0 when closed.
U32 DD_UART_u32FetchTxCount(U8 u8Port);
BOOLEAN DD_UART_bTxComplete(U8 u8Port);
BOOLEAN DD_UART_bIsTxShifterEmpty(U8 u8Port);
void DD_UART_vKill(U8 u8Port);
U8 DD_UART_u8GetRxStatus(U8 u8Port);
U32 DD_UART_u32ReadReceiveError(U8 u8Port);
BOOLEAN DD_UART_bTxBufferEmpty(U8 u8Port);
BOOLEAN DD_UART_bIsRxIntEnabled(U8 u8Port);

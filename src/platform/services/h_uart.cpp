// The serial host layer.
#include "platform/services/h_uart.h"

#include "platform/services/dd_uart.h"

namespace {
U32 char_time(U32 baud) {
    return baud / 10 ? 1000000u / (baud / 10) : 0;
}
} // namespace

U32 H_UART_u32Setup(U8 u8Port, U32 u32Baud, BOOLEAN) {
    DD_UART_vInit(u8Port);
    if (u32Baud != 0) DD_UART_vChangeBaudRate(u8Port, u32Baud);
    DD_UART_vTxRxEnable(u8Port, FALSE, TRUE);
    return char_time(u32Baud);
}

U32 H_UART_u32SetBaudRate(U8 u8Port, U32 u32Baud) {
    if (u32Baud == 0) return 0;
    DD_UART_vChangeBaudRate(u8Port, u32Baud);
    return char_time(u32Baud);
}

void H_UART_vSetMode(U8 u8Port, UART_MODE eMode) {
    switch (eMode) {
    case UART_OFF:
        DD_UART_vTxRxEnable(u8Port, FALSE, FALSE);
        break;
    case UART_HALF_DUPLEX_RECEIVE:
        DD_UART_vTxRxEnable(u8Port, FALSE, TRUE);
        break;
    case UART_HALF_DUPLEX_TRANSMIT:
        DD_UART_vTxRxEnable(u8Port, TRUE, FALSE);
        break;
    case UART_FULL_DUPLEX:
        DD_UART_vTxRxEnable(u8Port, TRUE, TRUE);
        break;
    }
}

void H_UART_vPutChar(U8 u8Port, U8 u8Byte) {
    while (!DD_UART_bTxBufferEmpty(u8Port)) {
    }
    DD_UART_vSendByte(u8Port, u8Byte);
}

U16 H_UART_u16FetchRx(U8 u8Port) {
    return DD_UART_u8Getch(u8Port);
}

void H_UART_vShutdown(U8 u8Port) {
    DD_UART_vKill(u8Port);
}

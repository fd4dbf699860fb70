// What the serial task's client calls use of the task itself.
#pragma once

#include "core/runtime/types.h"

// Runs the transmit of a channel in the caller's thread (the serial task
// filling its own full queue).
void T_UART_vTransmitChannel(U8 u8Channel);
// TRUE after CMD_ID_SHUTDOWN: nobody drains the transmit queues any more.
BOOLEAN T_UART_bIsShutdown(void);
// TRUE while the task drops all input after its start (until its start-up
// timer fires).
BOOLEAN T_UART_bInInitPeriod(void);

// The PC Connect task PCCTASK (task 21): '#'-framed ASCII commands from a PC
// on serial channel 0, and the navigation item stream both ways by
// XMODEM-1K.
#pragma once

#include "core/runtime/types.h"

void T_PCC_vMain(void);
void T_PCC_vSetPCConnectMode(void);

// One received character through the command state machine (the task
// feeds channel 0's receive queue through it). FALSE once a command asked
// to end the mode.
BOOLEAN pcc_feed(U8 c);

// The unit's operating state: the value of the settings item CCST. The
// start-up task decides it; every task that behaves differently in burn-in,
// the store demonstration, playback or an update reads it from CCST.
#pragma once

#include "core/runtime/types.h"

typedef enum : U32 {
    STATE_STARTUP = 1,           // until the start-up task has decided
    STATE_BURN_IN = 2,           // factory burn-in: no transducer, no serial number
    STATE_NORMAL_RUN = 3,        //
    STATE_SIMULATION = 4,        // simulator chosen in the start-up menu
    STATE_PRE_POINT_OF_SALE = 5, // becomes normal run once the disclaimer is acknowledged
    STATE_POINT_OF_SALE = 6,     // store demonstration
    STATE_DIAGNOSTIC = 7,        // System Status
    STATE_PC_CONNECT = 8,        // PC Connect service link
    STATE_INLINE_TEST = 9,       // factory test
    STATE_SPECIAL_IN_HOUSE = 10, //
    STATE_PLAYBACK = 11,         // sonar recording playback
    STATE_UPDATING_CODE = 12,    // software update
} SYSTEM_STATE;

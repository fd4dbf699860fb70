// The 13 logical keys of the unit over the 16 raw key lines: the 4-way
// cursor key made of four lines, and auto-repeat (first after 500 ms, then
// every 200 ms) with an optional repeat count. The key table belongs to the
// keyboard task; only H_KEYBOARD_bIsPowerPressed may run in any thread.
#pragma once

#include "core/runtime/types.h"

typedef enum : U32 {
    HKEY_POWER = 0,
    HKEY_MENU = 1,
    HKEY_EXIT = 2,
    HKEY_VIEW = 3,
    HKEY_CURSOR = 4,
    HKEY_ZOOM_IN = 5,
    HKEY_ZOOM_OUT = 6,
    HKEY_MARK = 7,
    HKEY_GOTO = 8,
    HKEY_INFO = 9,
    HKEY_SOFT_KEY_1 = 10,
    HKEY_SOFT_KEY_2 = 11,
    HKEY_SOFT_KEY_3 = 12,
    HKEY_NUM_KEYS = 13,
} HKEY_ID;

// In an event the transition; in a key registration the transitions wanted
// (KEY_CHANGE: both).
typedef enum : U32 { KEY_UP = 1, KEY_DOWN = 2, KEY_CHANGE = 3 } KEY_STATE;

typedef enum : U32 {
    CURSOR_NORTH = 1,
    CURSOR_NORTH_EAST = 2,
    CURSOR_EAST = 3,
    CURSOR_SOUTH_EAST = 4,
    CURSOR_SOUTH = 5,
    CURSOR_SOUTH_WEST = 6,
    CURSOR_WEST = 7,
    CURSOR_NORTH_WEST = 8,
    CURSOR_UP = 9, // no direction
    CURSOR_ILLEGAL = 10,
} CURSOR_POSITION;

typedef enum : U32 { CURSOR_4 = 1, CURSOR_8 = 2, NOT_CURSOR_KEY = 3 } CURSOR_MODE;

void H_KEYBOARD_vInit(void);
// One poll; TRUE when a key changed state or repeated.
BOOLEAN H_KEYBOARD_bProcessKeys(void);
// The lowest-numbered pending key event; FALSE when none is pending.
BOOLEAN H_KEYBOARD_bFetchKeyEvent(U32* pKey, KEY_STATE* pState, U32* pCount,
                                  CURSOR_POSITION* pCursor);
BOOLEAN H_KEYBOARD_bIsDown(U32 u32Key);
// Reads the raw power line afresh.
BOOLEAN H_KEYBOARD_bIsPowerPressed(void);
void H_KEYBOARD_vSetupKey(U32 u32Key, BOOLEAN bRepeat, BOOLEAN bAccelerate, CURSOR_MODE eMode);

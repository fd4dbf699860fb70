// Keys as the tasks see them: the key masks, the registration levels, the
// key event and registration mails, and the client calls that send them to
// the keyboard task (key TKBD).
//
// Registration masks and the `key` field of an event use the mask bits, not
// HKEY_ID values; the bit order is not the HKEY_ID order (VIEW is 0x0002,
// MENU 0x0004). Bit 0x0400 belongs to no key.
#pragma once

#include "core/runtime/message.h"
#include "platform/services/h_keyboard.h"

constexpr U32 KEY_MASK_POWER = 0x0001;
constexpr U32 KEY_MASK_VIEW = 0x0002;
constexpr U32 KEY_MASK_MENU = 0x0004;
constexpr U32 KEY_MASK_EXIT = 0x0008;
constexpr U32 KEY_MASK_CURSOR = 0x0010;
constexpr U32 KEY_MASK_ZOOM_IN = 0x0020;
constexpr U32 KEY_MASK_ZOOM_OUT = 0x0040;
constexpr U32 KEY_MASK_MARK = 0x0080;
constexpr U32 KEY_MASK_GOTO = 0x0100;
constexpr U32 KEY_MASK_INFO = 0x0200;
constexpr U32 KEY_MASK_SOFT_KEY_1 = 0x0800;
constexpr U32 KEY_MASK_SOFT_KEY_2 = 0x1000;
constexpr U32 KEY_MASK_SOFT_KEY_3 = 0x2000;

// The registration level: a higher value stands ahead in a key's list.
typedef enum : U32 {
    REGISTER_BASIC = 1,
    REGISTER_EXCLUSIVE = 2,
    REGISTER_VIEW = 3,
    REGISTER_POP_UP = 4,
    REGISTER_MENU = 5,
    REGISTER_DIALOG_BOX = 6,
    REGISTER_POS_TUTORIAL = 7,
    REGISTER_SYSTEM_STATUS = 8,
    REGISTER_PC_CONNECT = 9,
    REGISTER_ALARM = 10,
    REGISTER_CONTRAST = 11,
    REGISTER_SCREEN_CAPTURE = 12,
    REGISTER_STARTUP = 13,
    REGISTER_REFLASH = 14,
    REGISTER_DIAGNOSTIC = 15,
} KEY_USAGE;

// CMD_ID_REGISTER_FOR_KEYS. `pass` is set by the keyboard task once a node
// of the request is linked.
typedef struct {
    GENERIC_MESSAGE header;
    U32 keys;
    U32 flag; // echoed into every event of the registration
    MBOX mailbox;
    KEY_STATE state; // KEY_UP, KEY_DOWN or KEY_CHANGE (both)
    KEY_USAGE usage;
    CURSOR_MODE cursor_mode;
    BOOLEAN repeat;
    BOOLEAN accelerate;
    BOOLEAN pass;
} MSG_REGISTER_FOR_KEYS;

// CMD_ID_UNREGISTER_FOR_KEYS.
typedef struct {
    GENERIC_MESSAGE header;
    U32 keys;
    MBOX mailbox;
} MSG_UNREGISTER_FOR_KEYS;

// CMD_ID_KEY_CHANGE, sent at mail priority 1 to the head user of the key.
typedef struct {
    GENERIC_MESSAGE header;
    U32 key;         // the key's mask bit
    KEY_STATE state; // KEY_UP or KEY_DOWN
    U32 count;       // repeat count: 0 without repeat, 1 on the press, +1 per accelerated repeat
    CURSOR_POSITION cursor;
    U32 flag;
    // The keyboard task's clock (ui_clock_ms) when it saw the change, so a
    // receiver that times one key against another counts from the presses,
    // not from when it got round to them; 0 from a sender without one.
    U32 u32TimeMs;
} MSG_KEY_CHANGE;

// Client calls, from any task. Each looks up TKBD; FALSE and nothing sent
// when it is missing or invalid. Otherwise the mail goes out at priority 3
// and the change takes effect when the keyboard task drains its mailbox,
// after every key event already sent.
BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                 BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage);
BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX mboxOwner, U32 u32Keys);

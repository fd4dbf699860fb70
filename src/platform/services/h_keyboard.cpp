// The host keyboard layer.
#include "platform/services/h_keyboard.h"

#include "core/runtime/l_timer.h"
#include "platform/services/dd_keyboard.h"

namespace {

typedef struct {
    KEY_STATE state;
    CURSOR_POSITION cursor;
    CURSOR_MODE c_mode;
    BOOLEAN changed;
    BOOLEAN repeat;
    BOOLEAN accelerate;
    S32 count_down;
    U32 acceleration_count;
    TICKS elapsed;
} H_KEY_STATE;

H_KEY_STATE s_keyState[HKEY_NUM_KEYS];
U8 s_bState[DD_KEYBOARD_NUM_LINES];

// Raw line of each ordinary key (-1: the cursor key, made of lines 9..12).
constexpr int kLineOfKey[HKEY_NUM_KEYS] = {0, 1, 2, 3, -1, 4, 5, 6, 7, 8, 13, 14, 15};

// Direction of each 4-bit cursor code (bit 0 up, 1 down, 2 left, 3 right),
// in 8-way mode; diagonals are illegal in 4-way mode.
constexpr CURSOR_POSITION kDirection[16] = {
    CURSOR_UP,      CURSOR_NORTH,      CURSOR_SOUTH,      CURSOR_ILLEGAL,
    CURSOR_WEST,    CURSOR_NORTH_WEST, CURSOR_SOUTH_WEST, CURSOR_ILLEGAL,
    CURSOR_EAST,    CURSOR_NORTH_EAST, CURSOR_SOUTH_EAST, CURSOR_ILLEGAL,
    CURSOR_ILLEGAL, CURSOR_ILLEGAL,    CURSOR_ILLEGAL,    CURSOR_ILLEGAL};

bool is_diagonal(CURSOR_POSITION c) {
    return c == CURSOR_NORTH_EAST || c == CURSOR_SOUTH_EAST || c == CURSOR_SOUTH_WEST ||
           c == CURSOR_NORTH_WEST;
}

// Step 2 of a poll for one key whose line reads `down`; true on an event.
bool follow(H_KEY_STATE& k, bool down) {
    if (down && k.state != KEY_DOWN) {
        k.state = KEY_DOWN;
        k.changed = TRUE;
        if (k.repeat) {
            k.acceleration_count = 1;
            k.count_down = 500;
            L_TIMER_GetElapsed(&k.elapsed);
        }
        return true;
    }
    if (down && k.repeat && k.count_down != 0) {
        k.count_down -= static_cast<S32>(L_TIMER_GetElapsed(&k.elapsed));
        if (k.count_down <= 0) {
            // Added, not reset, so repeats keep their 200 ms rhythm.
            k.count_down += 200;
            k.changed = TRUE;
            if (k.accelerate) ++k.acceleration_count;
            return true;
        }
        return false;
    }
    if (!down && k.state != KEY_UP) {
        k.state = KEY_UP;
        k.changed = TRUE;
        return true;
    }
    return false;
}

} // namespace

void H_KEYBOARD_vInit(void) {
    DD_KEYBOARD_vInit();
    for (auto& k : s_keyState) {
        k = H_KEY_STATE{};
        k.c_mode = NOT_CURSOR_KEY;
        k.cursor = CURSOR_UP;
    }
    s_keyState[HKEY_CURSOR].c_mode = CURSOR_4;
    H_KEYBOARD_bProcessKeys();
    for (auto& k : s_keyState)
        k.changed = FALSE;
}

BOOLEAN H_KEYBOARD_bProcessKeys(void) {
    DD_KEYBOARD_vGetState(s_bState);
    bool any = false;
    for (U32 key = 0; key < HKEY_NUM_KEYS; ++key) {
        if (key == HKEY_CURSOR) continue;
        any |= follow(s_keyState[key], s_bState[kLineOfKey[key]] != 0);
    }
    unsigned code = (s_bState[9] ? 1u : 0u) | (s_bState[10] ? 2u : 0u) | (s_bState[11] ? 4u : 0u) |
                    (s_bState[12] ? 8u : 0u);
    H_KEY_STATE& c = s_keyState[HKEY_CURSOR];
    CURSOR_POSITION dir = kDirection[code];
    if (c.c_mode == CURSOR_4 && is_diagonal(dir)) dir = CURSOR_ILLEGAL;
    if (dir != c.cursor) {
        // A new direction alone is fetched with the next poll that reports.
        c.cursor = dir;
        c.changed = TRUE;
    }
    any |= follow(c, code != 0);
    return any ? TRUE : FALSE;
}

BOOLEAN H_KEYBOARD_bFetchKeyEvent(U32* pKey, KEY_STATE* pState, U32* pCount,
                                  CURSOR_POSITION* pCursor) {
    for (U32 key = 0; key < HKEY_NUM_KEYS; ++key) {
        H_KEY_STATE& k = s_keyState[key];
        if (!k.changed) continue;
        k.changed = FALSE;
        if (pKey) *pKey = key;
        if (pState) *pState = k.state;
        if (pCount) *pCount = k.acceleration_count;
        if (pCursor) *pCursor = k.cursor;
        return TRUE;
    }
    return FALSE;
}

BOOLEAN H_KEYBOARD_bIsDown(U32 u32Key) {
    return u32Key < HKEY_NUM_KEYS && s_keyState[u32Key].state == KEY_DOWN;
}

BOOLEAN H_KEYBOARD_bIsPowerPressed(void) {
    U8 lines[DD_KEYBOARD_NUM_LINES];
    DD_KEYBOARD_vGetState(lines);
    return lines[0] ? TRUE : FALSE;
}

void H_KEYBOARD_vSetupKey(U32 u32Key, BOOLEAN bRepeat, BOOLEAN bAccelerate, CURSOR_MODE eMode) {
    if (u32Key >= HKEY_NUM_KEYS) return; // an unknown key has no entry
    H_KEY_STATE& k = s_keyState[u32Key];
    k.c_mode = eMode;
    k.accelerate = bAccelerate;
    k.repeat = bRepeat;
    k.changed = FALSE;
    if (bRepeat) {
        k.count_down = 500;
        k.acceleration_count = 1;
        L_TIMER_GetElapsed(&k.elapsed);
    } else {
        k.count_down = 0;
        k.acceleration_count = 0;
        k.elapsed = 0;
    }
}

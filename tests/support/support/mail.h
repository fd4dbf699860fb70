// Mails the tests send as the unit's own tasks would. Header only: the
// probe programs use it without the test library.
#pragma once

#include "core/runtime/h_memory.h"
#include "ui/client/u_keyboard.h"

namespace support {

// A key change as the keyboard task fills it in: `count` the repeat count
// (1 on the press of a repeating key), `time_ms` the keyboard task's clock
// at the change (0: not stamped).
inline MSG_KEY_CHANGE key_change(U32 key, KEY_STATE state = KEY_DOWN,
                                 CURSOR_POSITION cursor = CURSOR_UP, U32 count = 0,
                                 U32 time_ms = 0) {
    MSG_KEY_CHANGE m{};
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = key;
    m.state = state;
    m.count = count;
    m.cursor = cursor;
    m.u32TimeMs = time_ms;
    return m;
}
// The same as a mail on the heap, for L_MBOX_Send: the receiver frees it.
inline MSG_KEY_CHANGE* key_mail(const MSG_KEY_CHANGE& change) {
    auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    *m = change;
    return m;
}

} // namespace support

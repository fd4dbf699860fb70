// The keyboard mails the navigation task sends, as its tests read them.
#pragma once

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "ui/client/u_keyboard.h"

#include <vector>

namespace nav_test {

// Drains the keyboard mailbox: +1 for each registration of EXIT for the
// navigation task, -1 for each release.
inline std::vector<int> exit_key_mails() {
    std::vector<int> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_KEYB)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
            const auto* m = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(h);
            if (m->mailbox == M_NAV && m->keys == KEY_MASK_EXIT) out.push_back(1);
        } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
            const auto* m = reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(h);
            if (m->mailbox == M_NAV && m->keys == KEY_MASK_EXIT) out.push_back(-1);
        }
        H_MEMORY_vDumpMail(h);
    }
    return out;
}

} // namespace nav_test

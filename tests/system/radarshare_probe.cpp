// A GMSG peer of the radar master that is no unit, for the sharing test: it
// takes setting changes on TCP 50113 as a client unit's radar task does and
// prints each as "change KEY VALUE", and sends what a client may send.
// Commands on standard input, one a line:
//
//   register ADDRESS MAC   registers with the master at ADDRESS; "ok"
//   change ADDRESS KEY N   asks the master to set KEY to N; "ok"
#include "support/boot.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/lsvc.h"
#include "radar/share/u_radar_share.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::atomic<bool> s_bServing{false};

BOOLEAN print_change(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* c = static_cast<const RADAR_SETTING_CHANGE*>(pMsgInfo->pStructMsg);
    if (c == nullptr) return TRUE;
    const FOURCHARID k = c->FourCharId;
    printf("change %c%c%c%c %u\n", static_cast<char>(k & 0xFF), static_cast<char>((k >> 8) & 0xFF),
           static_cast<char>((k >> 16) & 0xFF), static_cast<char>(k >> 24), c->dbValue);
    return TRUE;
}

const GMSG_MAP_INFO kRows[] = {
    {GMSG_ID_RADAR_SETTING_CHANGE, print_change, &DT_RADAR_SETTING_CHANGE, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

void client_main(void) {
    if (!U_GMSG_bRegisterMailboxAll(M_RADAR_CLIENT, RES_RADAR_CLIENT, SEMA_GMSG_RADAR_CLIENT, kRows,
                                    RADAR_CLIENT_PORT, FALSE))
        printf("no mailbox\n");
    s_bServing = true;
    const SEMA waits[] = {SEMA_MBOX_RADAR_CLIENT, 0};
    for (;;) {
        if (L_SEMA_WaitMultiple(waits) != SEMA_MBOX_RADAR_CLIENT) continue;
        while (MSGHEADER* h = L_MBOX_Receive(M_RADAR_CLIENT)) {
            if (reinterpret_cast<GENERIC_MESSAGE*>(h)->Cmd == CMD_ID_GMSG_RECEIVE)
                U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(h));
            H_MEMORY_vDumpMail(h);
        }
    }
}

GMSG_ADDRESS master(const std::string& dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted.c_str(), &a);
    GMSG_ADDRESS to;
    GMSG_vMakeSocketAddress(&to, a.s_addr, RADAR_MASTER_PORT);
    return to;
}

} // namespace

int main() {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    support::boot_kernel_with_timers();
    L_TASK_vSetStartFunction(GMSGTASK, T_GMSG_vMain);
    L_TASK_vSetStartFunction(GMSGSOCKETTASK, T_GMSG_vSocketMain);
    L_TASK_vSetStartFunction(RADARCLIENTTASK, client_main);
    L_TASK_Start(GMSGTASK);
    L_TASK_Start(GMSGSOCKETTASK);
    L_TASK_Start(RADARCLIENTTASK);
    while (!s_bServing)
        L_CLOCK_Sleep(10);
    printf("ready\n");
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd, address, key;
        in >> cmd >> address;
        GMSG_ADDRESS to = master(address);
        BOOLEAN sent = FALSE;
        if (cmd == "register") {
            radarRequestDataType r = {1, 0};
            in >> r.u32MacAddress;
            sent = U_GMSG_bSendMsgNoReply(M_RADAR_CLIENT, &to, GMSG_ID_RADAR_REQUEST_DATA,
                                          &DT_RADAR_REQUEST_DATA, &r, 0);
        } else if (cmd == "change") {
            U32 value = 0;
            in >> key >> value;
            if (key.size() != 4) key = "????";
            RADAR_SETTING_CHANGE c = {CMD_ID_RADAR_SETTING_CHANGE,
                                      MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), value, TRUE};
            sent = U_GMSG_bSendMsgNoReply(M_RADAR_CLIENT, &to, GMSG_ID_RADAR_SETTING_CHANGE,
                                          &DT_RADAR_SETTING_CHANGE, &c, 0);
        }
        printf(sent ? "ok\n" : "failed\n");
    }
    _exit(0);
}

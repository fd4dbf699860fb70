// The alarm task in a process of its own, with the GMSG tasks and the tone
// task it needs, for the alarm-sharing test: two of them in two network
// namespaces share the end of their alarms over TCP 50752, as units do once
// their network sources have made them peers. Commands on standard input,
// one a line; each answered on standard output by "ok" or a status line:
//
//   set P           raises alarm kind P (a simple alarm with the alert tone)
//   clear P         the owner clears kind P (-1: none)
//   answer          the MENU key, as the user answers the shown alarm
//   peer ADDRESS    makes the unit at ADDRESS a peer (given port 1234)
//   send ADDRESS A P  sends the message {activate A, priority P} to ADDRESS
//   status          "status COUNT SHOWN"
#include "support/boot.h"
#include "support/mail.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_networkdest.h"
#include "platform/services/t_tone.h"
#include "ui/framework/t_alarm.h"
#include "ui/framework/t_alarm_internal.h"

#include <arpa/inet.h>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr U16 kRawPort = 50799;

U32 address_of(const std::string& dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted.c_str(), &a);
    return a.s_addr; // network byte order, as GMSG addresses hold it
}

void set_alarm(U32 p) {
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = static_cast<ALARM_PRIORITY>(p);
    m->pMessageString = "Probe alarm";
    m->InitialToneID = TONE_ALARM_ALERT;
    m->ReminderToneID = TONE_ALARM_ALERT;
    L_MBOX_Send(M_ALARM, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void clear_alarm(U32 p) {
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = static_cast<ALARM_PRIORITY>(p);
    L_MBOX_Send(M_ALARM, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void press_menu() {
    MSG_KEY_CHANGE* m = support::key_mail(support::key_change(KEY_MASK_MENU));
    L_MBOX_Send(M_ALARM, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void start_tasks() {
    support::boot_kernel_with_timers();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    L_TASK_vSetStartFunction(GMSGTASK, T_GMSG_vMain);
    L_TASK_vSetStartFunction(GMSGSOCKETTASK, T_GMSG_vSocketMain);
    L_TASK_vSetStartFunction(TONETASK, T_TONE_vMain);
    L_TASK_vSetStartFunction(ALARMTASK, T_ALARM_vMain);
    L_TASK_Start(GMSGTASK);
    L_TASK_Start(GMSGSOCKETTASK);
    L_TASK_Start(TONETASK);
    L_TASK_Start(ALARMTASK);
    while (db_task_mailbox(FCID("TALR")) == 0)
        L_CLOCK_Sleep(10);
    // Raw messages go out from a mailbox of their own: a client call waits
    // on its mailbox's semaphore, which the alarm task's sends use too.
    static const GMSG_MAP_INFO none[] = {{0, nullptr, nullptr, nullptr, nullptr}};
    U_GMSG_bRegisterMailbox(M_GMSG_TEST, RES_GMSG_TEST, SEMA_GMSG_TEST, none, kRawPort);
}

} // namespace

int main() {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    start_tasks();
    char ns[64] = "";
    const ssize_t n = readlink("/proc/self/ns/net", ns, sizeof ns - 1);
    if (n > 0) ns[n] = '\0';
    printf("ready %s\n", ns);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd, addr;
        in >> cmd;
        if (cmd == "set") {
            U32 p = 0;
            in >> p;
            set_alarm(p);
        } else if (cmd == "clear") {
            long long p = 0;
            in >> p;
            clear_alarm(static_cast<U32>(p));
        } else if (cmd == "answer") {
            press_menu();
        } else if (cmd == "peer") {
            in >> addr;
            GMSG_ADDRESS a{};
            GMSG_vMakeSocketAddress(&a, address_of(addr), 1234);
            U_ALARM_bAddPeer(&a);
        } else if (cmd == "send") {
            long long activate = 0, p = 0;
            in >> addr >> activate >> p;
            GMSG_ADDRESS a{};
            GMSG_vMakeSocketAddress(&a, address_of(addr), SERVICE_PORT_VX_ALARM_BASE);
            NETWORK_ALARM_MESSAGE msg = {static_cast<U32>(activate), static_cast<U32>(p)};
            U_GMSG_bSendMsgNoReply(M_GMSG_TEST, &a, 0x190001, &DT_NETWORK_ALARM_MESSAGE, &msg, 0);
        } else if (cmd == "status") {
            printf("status %d %d\n", alarm_count(), alarm_shown());
            continue;
        } else {
            printf("unknown %s\n", cmd.c_str());
            continue;
        }
        printf("ok\n");
    }
    _exit(0);
}

// The navigation store and the waypoint sharing in a process of their own,
// with the GMSG tasks, for the sharing test: several of them in network
// namespaces mirror each other's waypoints over TCP 50816 as units do. The
// navigation mailbox is served as the navigation task serves it. Commands
// on standard input, one a line:
//
//   add NAME X         adds a waypoint; "added SLOT"
//   edit SLOT NAME     renames the waypoint of the slot; "ok"
//   delete SLOT        deletes it; "ok"
//   subscribe ADDRESS  asks the unit at ADDRESS for its waypoints, as the
//                      discovery client does; "ok"
//   mirror ADDRESS     "mirror ADDRESS none" when that unit is no peer, else
//                      "mirror ADDRESS N1,N2,..." (its waypoints by slot)
//   crash              ends at once, its connections dropped by the system
#include "support/boot.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "nav/engine/t_nav_netshare_internal.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_store.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

U32 address_of(const std::string& dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted.c_str(), &a);
    return a.s_addr; // network byte order, as GMSG addresses hold it
}

std::atomic<bool> s_bServing{false};

// The navigation mailbox, served as the navigation task serves it.
void nav_main(void) {
    nav_share_register_now();
    s_bServing = true;
    const SEMA waits[] = {SEMA_MBOX_NAV, 0};
    for (;;) {
        if (L_SEMA_WaitMultiple(waits) != SEMA_MBOX_NAV) continue;
        while (MSGHEADER* h = L_MBOX_Receive(M_NAV)) {
            nav_share_handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
            H_MEMORY_vDumpMail(h);
        }
    }
}

void start(void) {
    support::boot_kernel_with_timers();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, P_NORMAL);
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
    L_TASK_vSetStartFunction(GMSGTASK, T_GMSG_vMain);
    L_TASK_vSetStartFunction(GMSGSOCKETTASK, T_GMSG_vSocketMain);
    L_TASK_vSetStartFunction(NAVTASK, nav_main);
    L_TASK_Start(GMSGTASK);
    L_TASK_Start(GMSGSOCKETTASK);
    L_TASK_Start(NAVTASK);
    while (!s_bServing)
        L_CLOCK_Sleep(10);
}

void subscribe(U32 ip) {
    auto* m = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(
        H_MEMORY_pvCalloc(1, sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
    m->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
    m->bRegister = TRUE;
    m->ip = ip;
    m->port = SERVICE_PORT_VX_NAV_BASE;
    L_MBOX_Send(M_NAV, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

std::string mirror(U32 ip) {
    if (T_NAV_NETWORK_nGetPeer(ip) <= 0) return "none";
    const S32 n = T_NAV_NETWORK_nGetMaxWaypointIndex(ip);
    std::vector<WAYPOINT> table(static_cast<size_t>(n > 0 ? n : 1));
    if (n > 0 && !T_NAV_NETWORK_bFetchWaypointData(ip, 0, n, table.data())) return "none";
    std::string names;
    for (S32 i = 0; i < n; ++i) {
        const WAYPOINT& w = table[static_cast<size_t>(i)];
        if (WP_KIND(&w) != WP_KIND_WAYPOINT) continue;
        if (!names.empty()) names += ",";
        names += std::string(w.sName, strnlen(w.sName, sizeof w.sName));
    }
    return names.empty() ? "-" : names;
}

} // namespace

int main() {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    start();
    printf("ready\n");
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd, arg;
        in >> cmd;
        if (cmd == "add") {
            S32 x = 0;
            in >> arg >> x;
            WAYPOINT w{};
            w.u8Status = WP_KIND_WAYPOINT;
            w.pt = POINT{x, 1000};
            snprintf(w.sName, sizeof w.sName, "%s", arg.c_str());
            const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
            T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), slot);
            printf("added %u\n", static_cast<unsigned>(slot));
        } else if (cmd == "edit") {
            unsigned slot = 0;
            in >> slot >> arg;
            const WAYPOINT* old = T_NAV_pGetWaypoint(static_cast<U16>(slot));
            if (old == nullptr) {
                printf("no waypoint %u\n", slot);
                continue;
            }
            WAYPOINT w = *old;
            memset(w.sName, 0, sizeof w.sName);
            snprintf(w.sName, sizeof w.sName, "%s", arg.c_str());
            T_NAV_vSaveWaypoint(static_cast<U16>(slot), &w, FALSE, FALSE);
            printf("ok\n");
        } else if (cmd == "delete") {
            unsigned slot = 0;
            in >> slot;
            T_NAV_bDeleteWaypoint(static_cast<U16>(slot), FALSE);
            printf("ok\n");
        } else if (cmd == "subscribe") {
            in >> arg;
            subscribe(address_of(arg));
            printf("ok\n");
        } else if (cmd == "mirror") {
            in >> arg;
            printf("mirror %s %s\n", arg.c_str(), mirror(address_of(arg)).c_str());
        } else if (cmd == "crash") {
            _exit(1);
        } else {
            printf("unknown %s\n", cmd.c_str());
        }
    }
    _exit(0);
}

// The asking side of the GMSG round trip between two units on a private
// network (see net_units.sh, which runs this program inside the second
// unit's namespace): the unit's own GMSG tasks and one mailbox, sending a
// request to a mailbox of the unit at ADDRESS:PORT and waiting for its reply,
// COUNT times. Every mailbox answers a request it has no handler for with a
// status reply, so the far unit needs nothing of its own for this.
//
//   gmsg_asker ADDRESS PORT COUNT
//
// Prints the round-trip times (microseconds) and ends, also when the far
// unit stops answering (5 s for one reply, 120 s for the whole run).
#include "core/gmsg.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_task.h"
#include "core/lsvc.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<unsigned long> g_replies{0};
std::atomic<bool> g_registered{false};

BOOLEAN on_status(MBOX, GMSG_INFO*, void*, void*) {
    ++g_replies;
    return TRUE;
}

const GMSG_MAP_INFO kTable[] = {
    {GMSG_ID_STATUS, on_status, &DT_GMSG_STATUS, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

constexpr U16 kAskerPort = 50496;

void asker_task() {
    if (U_GMSG_bRegisterMailbox(M_GMSG_TEST, RES_GMSG_TEST, SEMA_GMSG_TEST, kTable, kAskerPort))
        g_registered = true;
    for (;;) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(L_MBOX_ReceiveWait(M_GMSG_TEST));
        if (g->Cmd == CMD_ID_GMSG_RECEIVE)
            U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(g));
        H_MEMORY_vDumpMail(g);
    }
}

bool wait_for(const std::atomic<unsigned long>& counter, unsigned long target,
              Clock::time_point until) {
    while (counter.load() < target) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return true;
}

double at(std::vector<double>& v, double fraction) {
    return v[std::min(v.size() - 1, static_cast<size_t>(fraction * static_cast<double>(v.size())))];
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ADDRESS PORT COUNT\n", argv[0]);
        return 64;
    }
    struct in_addr far;
    if (inet_pton(AF_INET, argv[1], &far) != 1) {
        std::fprintf(stderr, "not an address: %s\n", argv[1]);
        return 64;
    }
    const U32 port = static_cast<U32>(std::atoi(argv[2]));
    const int count = std::max(1, std::min(100000, std::atoi(argv[3])));
    // This side is the unit of the namespace the script runs it in.
    setenv("KORVID_IFACE", "eth0", 0);
    setenv("KORVID_SCHED", "normal", 0);
    H_DATABASE_vInit();
    for (MBOX m = 1; m <= NUM_MAILBOXES; ++m)
        L_MBOX_DefineSema(m, MailboxSemaphores[m]);
    L_TASK_vSetStartFunction(GMSGTASK, T_GMSG_vMain);
    L_TASK_vSetStartFunction(GMSGSOCKETTASK, T_GMSG_vSocketMain);
    L_TASK_vSetStartFunction(GMSGTESTTASK, asker_task);
    for (TASK t : {GMSGTASK, GMSGSOCKETTASK, GMSGTESTTASK})
        L_TASK_Start(t);
    for (int i = 0; i < 500 && !g_registered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!g_registered) {
        std::fprintf(stderr, "the asking mailbox could not be registered\n");
        return 1;
    }
    GMSG_ADDRESS to;
    GMSG_vMakeSocketAddress(&to, far.s_addr, port);
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    U32 v = 1;
    // The first request opens the connection: not counted.
    U_GMSG_bRequest(M_GMSG_TEST, &to, GMSG_ID_TEST, &DT_UNSIGNED32, &v, 0);
    if (!wait_for(g_replies, 1, Clock::now() + std::chrono::seconds(5))) {
        std::fprintf(stderr, "no reply from %s:%u\n", argv[1], port);
        return 1;
    }
    std::vector<double> us;
    us.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const unsigned long target = g_replies.load() + 1;
        const auto start = Clock::now();
        U_GMSG_bRequest(M_GMSG_TEST, &to, GMSG_ID_TEST, &DT_UNSIGNED32, &v, 0);
        if (!wait_for(g_replies, target, std::min(deadline, start + std::chrono::seconds(5)))) {
            std::fprintf(stderr, "reply %d did not come; stopped\n", i + 1);
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    if (us.empty()) return 1;
    double sum = 0;
    for (double x : us)
        sum += x;
    std::sort(us.begin(), us.end());
    std::printf("GMSG round trips to %s:%u: %zu\n", argv[1], port, us.size());
    std::printf("  min %.0f us  median %.0f us  mean %.0f us  p99 %.0f us  max %.0f us\n", us[0],
                at(us, 0.5), sum / static_cast<double>(us.size()), at(us, 0.99), us.back());
    std::fflush(stdout);
    // The tasks are not ended one by one: the process goes.
    std::_Exit(us.size() == static_cast<size_t>(count) ? 0 : 1);
}

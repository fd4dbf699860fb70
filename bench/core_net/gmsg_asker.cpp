// The asking side of the GMSG round trip between two units on a private
// network (see net_units.sh, which runs this program inside the second
// unit's namespace): the unit's own GMSG tasks and one mailbox, sending a
// request to a mailbox of the unit at ADDRESS:PORT and waiting for its reply,
// COUNT times. Every mailbox answers a request it has no handler for with a
// status reply, so the far unit needs nothing of its own for this.
//
//   gmsg_asker ADDRESS PORT COUNT [SAMPLES]
//
// Prints the round-trip times (microseconds) and ends, also when the far
// unit stops answering (5 s for one reply, 120 s for the whole run); with
// SAMPLES, also appends each time to that file, one a line.
#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_task.h"
#include "core/runtime/lsvc.h"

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

unsigned long g_replies = 0; // the asking task's own count
std::atomic<bool> g_registered{false};
std::atomic<bool> g_done{false};

BOOLEAN on_status(MBOX, GMSG_INFO*, void*, void*) {
    ++g_replies;
    return TRUE;
}

const GMSG_MAP_INFO kTable[] = {
    {GMSG_ID_STATUS, on_status, &DT_GMSG_STATUS, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

constexpr U16 kAskerPort = 50496;

// What main hands the asking task, and what it gets back.
GMSG_ADDRESS g_to;
int g_count = 0;
int g_failed_at = 0; // the request whose reply did not come (1-based), 0 for none
std::vector<double> g_us;

// Takes the task's mails as an owner does until the reply count reaches
// target; false when until passes first.
bool await_reply(unsigned long target, Clock::time_point until) {
    while (g_replies < target) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(
            L_MBOX_ReceiveWaitTicks(M_GMSG_TEST, static_cast<S32>(left)));
        if (g == nullptr) continue;
        if (g->Cmd == CMD_ID_GMSG_RECEIVE)
            U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(g));
        H_MEMORY_vDumpMail(g);
    }
    return true;
}

// The round trips are timed in the owner's own thread, from the request's
// call to the handling of its reply, as a task of the unit sees them.
void asker_task() {
    if (!U_GMSG_bRegisterMailbox(M_GMSG_TEST, RES_GMSG_TEST, SEMA_GMSG_TEST, kTable, kAskerPort)) {
        g_done = true;
        return;
    }
    g_registered = true;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    U32 v = 1;
    // The first request opens the connection: not counted.
    U_GMSG_bRequest(M_GMSG_TEST, &g_to, GMSG_ID_TEST, &DT_UNSIGNED32, &v, 0);
    if (!await_reply(1, Clock::now() + std::chrono::seconds(5))) {
        g_failed_at = -1;
        g_done = true;
        return;
    }
    g_us.reserve(static_cast<size_t>(g_count));
    for (int i = 0; i < g_count; ++i) {
        const auto start = Clock::now();
        U_GMSG_bRequest(M_GMSG_TEST, &g_to, GMSG_ID_TEST, &DT_UNSIGNED32, &v, 0);
        if (!await_reply(g_replies + 1, std::min(deadline, start + std::chrono::seconds(5)))) {
            g_failed_at = i + 1;
            break;
        }
        g_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    g_done = true;
}

// Appends the times, one a line (the script pools the rounds of a run).
void append_samples(const char* path, const std::vector<double>& us) {
    if (FILE* f = std::fopen(path, "a")) {
        for (double x : us)
            std::fprintf(f, "%.1f\n", x);
        std::fclose(f);
    }
}

double at(std::vector<double>& v, double fraction) {
    return v[std::min(v.size() - 1, static_cast<size_t>(fraction * static_cast<double>(v.size())))];
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s ADDRESS PORT COUNT [SAMPLES]\n", argv[0]);
        return 64;
    }
    struct in_addr far;
    if (inet_pton(AF_INET, argv[1], &far) != 1) {
        std::fprintf(stderr, "not an address: %s\n", argv[1]);
        return 64;
    }
    const U32 port = static_cast<U32>(std::atoi(argv[2]));
    g_count = std::max(1, std::min(100000, std::atoi(argv[3])));
    GMSG_vMakeSocketAddress(&g_to, far.s_addr, port);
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
    // Not on the timed path: the asking task does the work.
    while (!g_done)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!g_registered) {
        std::fprintf(stderr, "the asking mailbox could not be registered\n");
        return 1;
    }
    if (g_failed_at < 0) {
        std::fprintf(stderr, "no reply from %s:%u\n", argv[1], port);
        return 1;
    }
    if (g_failed_at > 0) std::fprintf(stderr, "reply %d did not come; stopped\n", g_failed_at);
    std::vector<double>& us = g_us;
    if (us.empty()) return 1;
    if (argc == 5) append_samples(argv[4], us);
    double sum = 0;
    for (double x : us)
        sum += x;
    std::sort(us.begin(), us.end());
    std::printf("GMSG round trips to %s:%u: %zu\n", argv[1], port, us.size());
    std::printf("  min %.0f us  median %.0f us  mean %.0f us  p99 %.0f us  max %.0f us\n", us[0],
                at(us, 0.5), sum / static_cast<double>(us.size()), at(us, 0.99), us.back());
    std::fflush(stdout);
    // The tasks are not ended one by one: the process goes.
    std::_Exit(us.size() == static_cast<size_t>(g_count) ? 0 : 1);
}

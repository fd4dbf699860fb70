#include "support/task.h"

#include "support/wait.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

namespace support {
namespace {

std::mutex g_lock;
std::function<void()> g_bodies[NUM_TASKS + 1];
std::atomic<bool> g_done[NUM_TASKS + 1];
bool g_started[NUM_TASKS + 1];

// One entry per task number, each running the body stored for it.
template <int N> void entry() {
    std::function<void()> body;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        body = g_bodies[N];
    }
    // Marked done also when a termination leaves the body by an exception.
    struct Done {
        ~Done() { g_done[N].store(true); }
    } done;
    if (body) body();
}

template <int... Ns> constexpr auto make_entries(std::integer_sequence<int, Ns...>) {
    return std::array<TASK_ENTRY_FP, sizeof...(Ns)>{&entry<Ns>...};
}
const auto kEntries = make_entries(std::make_integer_sequence<int, NUM_TASKS + 1>{});

} // namespace

void run_as_task(TASK task, std::function<void()> body) {
    ASSERT_TRUE(task >= 1 && task <= NUM_TASKS) << task;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_bodies[task] = std::move(body);
    }
    g_done[task].store(false);
    L_TASK_vSetStartFunction(task, kEntries[task]);
    ASSERT_EQ(L_TASK_Start(task), 0);
}

bool wait_task_done(TASK task, int limit_ms) {
    return eventually([&] { return g_done[task].load(); }, limit_ms);
}

void start_task_once(TASK task, TASK_ENTRY_FP entry) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_started[task]) return;
        g_started[task] = true;
    }
    L_TASK_vSetStartFunction(task, entry);
    ASSERT_EQ(L_TASK_Start(task), 0);
}

void forget_tasks() {
    std::lock_guard<std::mutex> lock(g_lock);
    for (int n = 0; n <= NUM_TASKS; ++n) {
        g_bodies[n] = nullptr;
        g_done[n].store(false);
        g_started[n] = false;
    }
}

} // namespace support

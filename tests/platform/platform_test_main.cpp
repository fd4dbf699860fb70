// The test program's set-up: a fresh root folder before anything reads it.
#include "platform_test.h"

#include "core/h_database.h"
#include "core/l_mbox.h"
#include "core/u_convert.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace ptest {
namespace {

std::mutex g_lock;
std::function<void()> g_bodies[NUM_TASKS + 1];
bool g_started[NUM_TASKS + 1];

template <int N> void entry() {
    std::function<void()> body;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        body = g_bodies[N];
    }
    if (body) body();
}

template <int... Ns> constexpr auto make_entries(std::integer_sequence<int, Ns...>) {
    return std::array<TASK_ENTRY_FP, sizeof...(Ns)>{&entry<Ns>...};
}
const auto kEntries = make_entries(std::make_integer_sequence<int, NUM_TASKS + 1>{});

std::string make_root() {
    char tmpl[] = "/tmp/korvid-platform-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

} // namespace

const std::string& root() {
    static const std::string r = make_root();
    return r;
}

void run_as_task(TASK task, std::function<void()> body) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_bodies[task] = std::move(body);
    }
    L_TASK_vSetStartFunction(task, kEntries[task]);
    ASSERT_EQ(L_TASK_Start(task), 0);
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

std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace ptest

int main(int argc, char** argv) {
    setenv("KORVID_ROOT", ptest::root().c_str(), 1);
    setenv("KORVID_SCHED", "normal", 1);
    setenv("KORVID_NO_WINDOW", "1", 1);
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    for (MBOX m = 1; m <= NUM_MAILBOXES; ++m)
        if (MailboxSemaphores[m] != 0) L_MBOX_DefineSema(m, MailboxSemaphores[m]);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::string cmd = "rm -rf '" + ptest::root() + "'";
    if (ptest::root().rfind("/tmp/korvid-platform-", 0) == 0) (void)!system(cmd.c_str());
    // The tasks run on; leave without running destructors under them.
    _exit(rc);
}

// Host board basics: the path mapping under KORVID_ROOT, the scheduling
// switch and the command runner.
#include "host/base/host_board.h"
#include "host/station_filter/station_filter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <span>
#include <spawn.h>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string strip_trailing_slashes(std::string s) {
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Commands that on the unit change the clock or the network configuration:
// on a PC they must never touch the host.
bool is_host_changing(std::string_view cmd) {
    while (!cmd.empty() && cmd.front() == ' ')
        cmd.remove_prefix(1);
    constexpr std::string_view kRecorded[] = {"date ",  "/sbin/ifdown", "/sbin/ifup",
                                              "ifdown", "ifup",         "omap_dss2_venc.sh"};
    for (auto p : kRecorded)
        if (cmd.substr(0, p.size()) == p) return true;
    return false;
}

// Waits for a command's process group to end, or kills the whole group once
// the limit has passed (124, as timeout(1) answers), so no command a station
// sends can hold the test task for ever.
int wait_with_limit(pid_t pid, int limit_seconds) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const time_t deadline = now.tv_sec + limit_seconds;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return -1;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec >= deadline) {
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0)
                if (errno != EINTR) break;
            return 124;
        }
        const timespec step{0, 20 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the words directly, with no shell between, so nothing in them can
// start a second command, in a process group of their own so a time-out
// ends all they started. 127 when the program cannot be started, as a shell
// would answer.
int spawn_and_wait(const StationArgv& cmd, int limit_seconds) {
    std::vector<char*> argv;
    for (const std::string& w : cmd.argv)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (cmd.quiet)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    const int err = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        errno = err;
        return 127;
    }
    return wait_with_limit(pid, limit_seconds);
}

void record_command(const std::string& command) {
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    std::string dir = host_map_path("/host");
    if (!host_root().empty()) host_make_dirs(dir);
    std::string path = host_root().empty() ? "/tmp/korvid-commands.log" : dir + "/commands.log";
    // A station can have commands refused without end: a full record
    // becomes "commands.log.1" (the one before goes) and a new one begins.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_size >= HOST_COMMAND_LOG_CAP)
        rename(path.c_str(), (path + ".1").c_str());
    FILE* f = fopen(path.c_str(), "a");
    if (!f) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    fprintf(f, "%lld %.*s\n", static_cast<long long>(ts.tv_sec),
            static_cast<int>(std::min<size_t>(command.size(), HOST_COMMAND_LOG_LINE)),
            command.c_str());
    fclose(f);
}

} // namespace

int host_run_station_command(const std::string& command, int limit_seconds) {
    const char* allow = getenv("KORVID_ALLOW_SHELL");
    if (allow && std::string_view(allow) == "1") {
        if (is_host_changing(command)) {
            record_command(command);
            return 0;
        }
        return spawn_and_wait(StationArgv{{"/bin/sh", "-c", command}, false}, limit_seconds);
    }
    const char* iface = getenv("KORVID_IFACE");
    const auto permitted = parse_permitted_station_command(command, iface && *iface);
    if (!permitted) {
        record_command(command);
        return 127;
    }
    return spawn_and_wait(*permitted, limit_seconds);
}

const std::string& host_root() {
    static const std::string root = [] {
        const char* r = getenv("KORVID_ROOT");
        if (!r || !*r) return std::string();
        std::string s(r);
        if (s[0] != '/') {
            char* cwd = getcwd(nullptr, 0);
            if (cwd) {
                s = std::string(cwd) + "/" + s;
                free(cwd);
            }
        }
        return strip_trailing_slashes(s);
    }();
    return root;
}

std::string host_map_path(const std::string& unit_path) {
    if (unit_path.empty() || unit_path[0] != '/' || host_root().empty()) return unit_path;
    // Already under the root (a path the host handed out itself).
    const std::string& root = host_root();
    if (unit_path.compare(0, root.size(), root) == 0 &&
        (unit_path.size() == root.size() || unit_path[root.size()] == '/'))
        return unit_path;
    return root + unit_path;
}

bool host_make_dirs(const std::string& host_path) {
    if (host_path.empty()) return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = host_path.find('/', pos + 1);
        partial = host_path.substr(0, pos);
        if (partial.empty()) continue;
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool host_sched_realtime_wanted() {
    const char* s = getenv("KORVID_SCHED");
    return !(s && strcmp(s, "normal") == 0);
}

int host_run_command(const std::string& command) {
    if (is_host_changing(command)) {
        record_command(command);
        return 0;
    }
    int rc = system(command.c_str());
    if (rc == -1) return -1;
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

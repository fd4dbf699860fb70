// Host board basics: the path mapping under KORVID_ROOT, the scheduling
// switch and the command runner.
#include "host/host_board.h"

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

// A station command line that may run without a shell: its words for exec,
// and whether a trailing "> /dev/null" sends its output away.
struct StationArgv {
    std::vector<std::string> argv;
    bool quiet = false;
};

// Characters a permitted word may hold: nothing a shell would read as
// quoting, expansion, globbing, chaining or redirection, so the words mean
// what they would mean typed at the unit's shell.
bool is_plain_word(std::string_view w) {
    for (char ch : w)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || std::strchr("._/:,+=@%-", ch)))
            return false;
    return !w.empty();
}

// A numeric loopback address (or "localhost"): a name such as
// "127.example.net" would be looked up and could lead anywhere.
bool is_loopback_address(std::string_view w) {
    const std::string s(w);
    in_addr a4{};
    in6_addr a6{};
    if (inet_pton(AF_INET, s.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    if (inet_pton(AF_INET6, s.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
    return s == "localhost";
}

// A small count or time-out, so a station's ping ends within minutes.
bool is_small_number(std::string_view w) {
    return !w.empty() && w.size() <= 2 &&
           std::all_of(w.begin(), w.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) &&
           w != "0" && w != "00";
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A checksum list whose every line is "SUM  NAME" (or "SUM *NAME") naming a
// regular file: md5sum -c reads the files the list names, so they pass the
// same check as the command's own words. Escaped names and the tagged form
// are refused rather than read as md5sum would.
bool md5sum_list_ok(const std::string& path) {
    constexpr size_t kMaxListBytes = 1 << 20;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || st.st_size > static_cast<off_t>(kMaxListBytes))
        return false;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string text(static_cast<size_t>(st.st_size), '\0');
    text.resize(fread(text.data(), 1, text.size(), f));
    fclose(f);
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty()) continue;
        constexpr size_t kHexDigits = 32;
        if (line.size() < kHexDigits + 3 || line[kHexDigits] != ' ' ||
            (line[kHexDigits + 1] != ' ' && line[kHexDigits + 1] != '*') ||
            !std::all_of(line.begin(), line.begin() + kHexDigits,
                         [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); }))
            return false;
        // "-" is standard input to md5sum, whatever file has that name.
        const std::string name(line.substr(kHexDigits + 2));
        if (name == "-" || !is_regular_file(name)) return false;
    }
    return true;
}

// "md5sum [-c] FILE...": reads regular files, writes nothing. A device or
// FIFO (/dev/zero, /dev/stdin) would never end and hold the test task; with
// -c the files are lists, and what they name is held to the same rule.
bool md5sum_args_ok(std::span<const std::string> args) {
    const bool check = std::any_of(
        args.begin(), args.end(), [](const std::string& w) { return w == "-c" || w == "--check"; });
    bool any = false;
    for (const std::string& w : args) {
        if (w == "-c" || w == "--check") continue;
        if (w[0] == '-') return false;
        if (!is_regular_file(w) || (check && !md5sum_list_ok(w))) return false;
        any = true;
    }
    return any;
}

// "ping [-c N] [-W N] [-w N] [-q] [-n] ADDRESS": one address, loopback unless
// the unit was given a network namespace's interface, and a count or a
// deadline, since a ping without either never ends and would hold the test
// task.
bool ping_args_ok(std::span<const std::string> args, bool any_address) {
    int addresses = 0;
    bool bounded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& w = args[i];
        if (w == "-c" || w == "-W" || w == "-w") {
            if (++i == args.size() || !is_small_number(args[i])) return false;
            bounded = bounded || w != "-W";
        } else if (w == "-q" || w == "-n") {
        } else if (w[0] == '-') {
            return false;
        } else if (any_address || is_loopback_address(w)) {
            ++addresses;
        } else {
            return false;
        }
    }
    return addresses == 1 && bounded;
}

// The permitted form of a station command, or nothing. Words are split at
// single spaces only: any other white space is refused with the rest.
std::optional<StationArgv> parse_permitted_station_command(std::string_view c, bool any_address) {
    StationArgv out;
    while (!c.empty()) {
        const size_t end = c.find(' ');
        const std::string_view w = c.substr(0, end);
        c = end == std::string_view::npos ? std::string_view() : c.substr(end + 1);
        if (!w.empty()) out.argv.emplace_back(w);
    }
    // At most one redirection, and only of the output to /dev/null at the end.
    auto& a = out.argv;
    if (a.size() >= 2 && a[a.size() - 2] == ">" && a.back() == "/dev/null") {
        a.resize(a.size() - 2);
        out.quiet = true;
    } else if (!a.empty() && a.back() == ">/dev/null") {
        a.pop_back();
        out.quiet = true;
    }
    if (a.empty() || !std::all_of(a.begin(), a.end(), is_plain_word)) return std::nullopt;
    const std::span<const std::string> args(a.begin() + 1, a.end());
    if (a[0] == "md5sum" && md5sum_args_ok(args)) return out;
    if (a[0] == "ping" && ping_args_ok(args, any_address)) return out;
    return std::nullopt;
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

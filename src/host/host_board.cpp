// Host board basics: the path mapping under KORVID_ROOT, the scheduling
// switch and the command runner.
#include "host/host_board.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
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

// "ping [options] ADDRESS..." whose address words are all loopback.
bool pings_loopback_only(std::string_view cmd) {
    bool any = false;
    size_t pos = 0;
    while (pos < cmd.size()) {
        const size_t end = cmd.find(' ', pos);
        const std::string_view w =
            cmd.substr(pos, end == std::string_view::npos ? cmd.npos : end - pos);
        pos = end == std::string_view::npos ? cmd.size() : end + 1;
        if (w.empty() || w == "ping" || w[0] == '-' || w == ">" || w == "/dev/null" ||
            (w.size() <= 2 && w[0] >= '0' && w[0] <= '9'))
            continue;
        if (w.substr(0, 4) != "127." && w != "localhost" && w != "::1") return false;
        any = true;
    }
    return any;
}

void record_command(const std::string& command) {
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    std::string dir = host_map_path("/host");
    if (!host_root().empty()) host_make_dirs(dir);
    std::string path = host_root().empty() ? "/tmp/korvid-commands.log" : dir + "/commands.log";
    FILE* f = fopen(path.c_str(), "a");
    if (!f) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    fprintf(f, "%lld %s\n", static_cast<long long>(ts.tv_sec), command.c_str());
    fclose(f);
}

} // namespace

int host_run_station_command(const std::string& command) {
    std::string_view c = command;
    while (!c.empty() && c.front() == ' ')
        c.remove_prefix(1);
    // Shell syntax other than a redirection to /dev/null could chain more.
    const bool plain =
        c.find_first_of(";|&`$<") == std::string_view::npos &&
        (c.find('>') == std::string_view::npos || c.find("> /dev/null") != std::string_view::npos);
    const char* iface = getenv("KORVID_IFACE");
    const char* allow = getenv("KORVID_ALLOW_SHELL");
    bool run = allow && std::string_view(allow) == "1";
    if (!run && plain && c.substr(0, 7) == "md5sum ") run = true;
    if (!run && plain && c.substr(0, 5) == "ping " && (pings_loopback_only(c) || (iface && *iface)))
        run = true;
    if (!run) {
        record_command(command);
        return 127;
    }
    return host_run_command(command);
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

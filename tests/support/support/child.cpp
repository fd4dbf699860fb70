#include "support/child.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace support {

namespace {

// The parent of `pid` as /proc has it (0 when gone).
pid_t parent_of(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(f, line)) return 0;
    // The command name may hold blanks and parentheses: the fields follow
    // its last ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long ppid = 0;
    rest >> state >> ppid;
    return static_cast<pid_t>(ppid);
}

void below(pid_t pid, std::vector<pid_t>& out) {
    DIR* d = opendir("/proc");
    if (!d) return;
    std::vector<pid_t> children;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        const long n = strtol(e->d_name, &end, 10);
        if (n > 0 && end && *end == '\0' && parent_of(static_cast<pid_t>(n)) == pid)
            children.push_back(static_cast<pid_t>(n));
    }
    closedir(d);
    for (pid_t c : children) {
        out.push_back(c);
        below(c, out);
    }
}

// The variable that marks every process of one test program.
constexpr const char* kMark = "KORVID_TEST_PROGRAM";

// Processes but this one whose environment holds `entry` ("NAME=VALUE").
std::vector<pid_t> marked(const std::string& entry) {
    std::vector<pid_t> out;
    DIR* d = opendir("/proc");
    if (!d) return out;
    const pid_t self = getpid();
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        const long n = strtol(e->d_name, &end, 10);
        if (n <= 0 || !end || *end != '\0' || n == self) continue;
        std::ifstream f(std::string("/proc/") + e->d_name + "/environ", std::ios::binary);
        for (std::string var; std::getline(f, var, '\0');)
            if (var == entry) {
                out.push_back(static_cast<pid_t>(n));
                break;
            }
    }
    closedir(d);
    return out;
}

} // namespace

void end_with_parent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the tie was made.
    if (getppid() != parent) _exit(1);
}

pid_t fork_tied() {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) end_with_parent(parent);
    return pid;
}

void tie_to_test_run() {
    static bool tied = false;
    if (tied) return;
    tied = true;
    end_with_parent(getppid());
    // Every process started below this one inherits the mark, whatever
    // group or session it makes for itself, and keeps it when its parent
    // is gone.
    const pid_t test = getpid();
    const std::string mark = std::string(kMark) + "=" + std::to_string(test);
    setenv(kMark, std::to_string(test).c_str(), 1);
    sigset_t gone;
    sigemptyset(&gone);
    sigaddset(&gone, SIGUSR2);
    const pid_t watchdog = fork();
    if (watchdog != 0) return;
    // The watchdog holds none of the program's files: ctest reads the
    // program's output until every writer has closed it.
    sigprocmask(SIG_BLOCK, &gone, nullptr);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        dup2(null, fd);
    close_range(3, ~0U, 0);
    // Out of the program's group, so that a stop of the group (Ctrl-C)
    // leaves it to do its work.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGUSR2);
    if (getppid() == test) {
        int sig = 0;
        sigwait(&gone, &sig);
    }
    // Until none is left: one being killed may have started another.
    for (int pass = 0; pass < 5; ++pass) {
        const std::vector<pid_t> left = marked(mark);
        if (left.empty()) break;
        for (pid_t p : left)
            kill(p, SIGKILL);
        usleep(20000);
    }
    _exit(0);
}

void end_tree(pid_t pid, int grace_ms) {
    if (pid <= 0) return;
    std::vector<pid_t> all{pid};
    below(pid, all);
    for (pid_t p : all)
        kill(p, SIGTERM);
    bool reaped = false;
    for (int waited = 0; waited < grace_ms && !reaped; waited += 20) {
        reaped = waitpid(pid, nullptr, WNOHANG) == pid;
        if (!reaped) usleep(20000);
    }
    // What outlived its TERM (a helper that waits for its own children).
    for (pid_t p : all)
        if (p != pid || !reaped) kill(p, SIGKILL);
    if (!reaped) waitpid(pid, nullptr, 0);
}

Peer::Peer(const std::string& command) {
    const std::string line = "exec " + command;
    pid_ = fork_tied();
    if (pid_ == 0) {
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

Peer::~Peer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

} // namespace support

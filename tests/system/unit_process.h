// One whole unit running under a temporary KORVID_ROOT, for the system
// tests: started as a separate program, driven as a person or another
// program would (the control FIFO, the keypad, the far ends of the serial
// lines, card folders) and watched through its log.
#pragma once

#include "host/host_emul.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace unit_test {

inline std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline bool eventually(const std::function<bool()>& cond, int limit_ms = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}

// KORVID_TEST_BIN in the environment runs another build of the program.
inline const char* program() {
    const char* env = getenv("KORVID_TEST_BIN");
    return env && *env ? env : KORVID_BIN_PATH;
}

class Unit {
  public:
    // `prepare` runs on the fresh root before the unit starts (card folders
    // ...); `env` adds NAME=VALUE entries to the unit's environment; a unit
    // given `netns` runs in that network namespace (made by `ip netns add`).
    explicit Unit(const std::function<void(const std::string&)>& prepare = nullptr,
                  std::vector<std::string> env = {}, const std::string& netns = "") {
        char dir[] = "/tmp/korvid-unit-XXXXXX";
        root_ = mkdtemp(dir) ? dir : "";
        if (prepare) prepare(root_);
        log_ = root_ + "/unit.log";
        pid_ = fork();
        if (pid_ == 0) {
            if (!freopen(log_.c_str(), "w", stdout) ||
                !freopen((root_ + "/unit.err").c_str(), "w", stderr))
                _exit(126);
            setenv("KORVID_ROOT", root_.c_str(), 1);
            setenv("KORVID_SCHED", "normal", 1);
            setenv("KORVID_NO_WINDOW", "1", 1);
            unsetenv("KORVID_IFACE");
            for (const std::string& e : env)
                putenv(strdup(e.c_str()));
            if (!netns.empty()) {
                int ns = open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
                if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) _exit(125);
                close(ns);
            }
            execl(program(), program(), "nodisclaimer", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Unit() {
        if (pid_ > 0 && alive()) {
            kill(pid_, SIGTERM);
            if (!eventually([&] { return !alive(); }, 10000)) kill(pid_, SIGKILL);
        }
        if (pid_ > 0 && !exited_) waitpid(pid_, nullptr, 0);
        if (!root_.empty() && !getenv("KORVID_KEEP_ROOT")) {
            std::string cmd = "rm -rf '" + root_ + "'";
            (void)!system(cmd.c_str());
        }
    }
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    bool alive() {
        if (exited_) return false;
        pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            return false;
        }
        return true;
    }
    int exit_status() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    std::string path(const std::string& p) const { return root_ + p; }
    std::string log() const { return slurp(log_); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }
    // A task that runs its pending entry: its subsystem is not in this build.
    bool pending(const char* task) const { return logged(std::string(task) + " is not built yet"); }
    // True once every task has started (the last of Main's starts is task
    // 69) and has had a moment to say whether it is pending.
    bool started() {
        bool ok = eventually([&] { return logged("started task 69 "); });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return ok;
    }
    bool control(const std::string& line) {
        int fd = open(path("/host/control").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) return false;
        std::string l = line + "\n";
        bool ok = write(fd, l.data(), l.size()) == static_cast<ssize_t>(l.size());
        close(fd);
        return ok;
    }
    bool screenshot(std::vector<U16>& px) {
        std::string png = path("/host/shot.png");
        unlink(png.c_str());
        if (!control("screenshot " + png)) return false;
        int w = 0, h = 0;
        return eventually([&] { return host_png_read(png, px, w, h); }, 10000) && w == 800 &&
               h == 480;
    }
    int far_end(const char* port) {
        int fd = open(path(std::string("/host/") + port).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            termios t;
            tcgetattr(fd, &t);
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
        return fd;
    }
    void keys(const std::string& names) {
        std::string cmd = "KORVID_ROOT='" + root_ + "' " + KORVID_KEYS_SCRIPT + " " + names;
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

  private:
    std::string root_, log_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

} // namespace unit_test

#define NEED_TASK(u, name)                                                                         \
    do {                                                                                           \
        if ((u).pending(name)) GTEST_SKIP() << name " is not built yet";                           \
    } while (0)

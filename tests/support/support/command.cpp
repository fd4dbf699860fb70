#include "support/command.h"
#include "support/child.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

std::string shell_quote(const std::string& text) {
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool have_program(const std::string& name) {
    return run_command("command -v " + shell_quote(name) + " >/dev/null 2>&1") == 0;
}

int run_command(const std::string& command) {
    const int st = std::system(command.c_str());
    if (st == -1 || !WIFEXITED(st)) return -1;
    return WEXITSTATUS(st);
}

std::optional<std::string> command_output(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return std::nullopt;
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (pclose(p) != 0) return std::nullopt;
    return out;
}

CommandResult run_killed_after(const std::string& command, const std::string& out_file,
                               int kill_after_us) {
    const std::string cmd = command + " > " + shell_quote(out_file);
    const pid_t pid = support::fork_tied();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid > 0 && kill_after_us > 0) {
        usleep(static_cast<useconds_t>(kill_after_us));
        kill(pid, SIGKILL);
    }
    int st = 0;
    if (pid > 0) waitpid(pid, &st, 0);
    std::ifstream f(out_file);
    std::stringstream ss;
    ss << f.rdbuf();
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st), ss.str()};
}

} // namespace support

// A fuzz target's work folder under TMPDIR (/tmp when unset) or in memory,
// removed when the program ends, however it ends, so that corpus replays
// and campaigns leave no folders behind.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fuzzwork {

namespace detail {

// Removes the folder once the program is gone: a sanitizer's stop (or a
// kill) runs no exit handler. A grandchild, so that the program has no
// child of its own to wait for, reads a pipe whose only writer is the
// program; the read ends when the program's end closes it. Only calls
// that are safe after fork run in the children.
inline void reap_after_exit(const char* path) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(fds[0], 0);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            setsid(); // out of the program's process group: a signal to it is not ours
            execl("/bin/sh", "sh", "-c", "cat >/dev/null; rm -rf \"$0\"", path,
                  static_cast<char*>(nullptr));
        }
        _exit(0);
    }
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    // The write end stays open, unused, for the program's whole life (and
    // is closed in any program it starts).
}

} // namespace detail

// Where a work folder goes: under TMPDIR, or in the machine's memory file
// system (/dev/shm, where a flush costs nothing) when it has one, for a
// target whose code flushes every file it writes.
enum Place { kTmpDir, kInMemory };

// Makes "$TMPDIR/korvid-fuzz-TAG-XXXXXX" (or "/dev/shm/korvid-fuzz-...")
// and returns its path, "" when it cannot be made. One a program: the
// handlers remove the last one.
inline std::string make_work_dir(const char* tag, Place place = kTmpDir) {
    // Static, so that the exit handler still finds it after the caller's
    // copies are gone.
    static char path[4096];
    const char* tmp = std::getenv("TMPDIR");
    if (tmp == nullptr || *tmp == '\0') tmp = "/tmp";
    if (place == kInMemory && access("/dev/shm", W_OK | X_OK) == 0) tmp = "/dev/shm";
    const int n = std::snprintf(path, sizeof path, "%s/korvid-fuzz-%s-XXXXXX", tmp, tag);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path || mkdtemp(path) == nullptr) return "";
    detail::reap_after_exit(path);
    std::atexit([] {
        const std::string command = std::string("rm -rf '") + path + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "%s failed\n", command.c_str());
    });
    return path;
}

} // namespace fuzzwork

// Every process a test starts ends with the test, whatever way the test
// ends: passed, failed, crashed, or stopped with the ctest run around it.
// A unit or an emulator left running would hold on to its pseudo-terminals
// and its files, and a later test on the same machine could meet it.
#pragma once

#include <sys/types.h>

#include <string>

namespace support {

// Called once at the start of a test program (every main of the test
// programs calls it): the program ends when the ctest run that started it
// does, and a small watchdog process ends (SIGKILL) every process the
// program started, and those they started in turn (a tool behind
// `sh -c ... &`, a unit in a network namespace, a helper in a group of its
// own), the moment the program ends. They are known by a variable of their
// environment, which they inherit.
void tie_to_test_run();

// In a child just forked, before it runs its program: it is killed when
// `parent` (the process that forked it) ends. Fork from the thread that
// lives as long as the child, as the kernel ties the child to the thread.
void end_with_parent(pid_t parent);

// fork() whose child is killed when this process ends (end_with_parent).
pid_t fork_tied();

// Ends `pid` and every process below it (SIGTERM, then SIGKILL after
// `grace_ms` for those still there), for a process that starts helpers of
// its own; reaps `pid`.
void end_tree(pid_t pid, int grace_ms = 200);

// A program beside the unit under test (a simulator, an accessory, a
// peer in another namespace), run as `/bin/sh -c "exec COMMAND"` in a
// tied child (fork_tied); ended with SIGTERM and reaped when the object
// goes.
class Peer {
  public:
    explicit Peer(const std::string& command);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

  private:
    pid_t pid_ = -1;
};

} // namespace support

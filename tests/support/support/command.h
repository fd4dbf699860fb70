// Running other programs: the reference programs a test compares against,
// and the tools that make fixtures.
#pragma once

#include <optional>
#include <string>

// The Python the tests run their peers, oracles and fixture writers with:
// Debian's, the one that holds the Debian libraries scripts/install-deps
// installs. A python3 found first on PATH may be another one, and a version
// manager's stand-in for it runs a tree of shell scripts at every call
// (a second and more of processor time each).
#define KORVID_PYTHON "/usr/bin/python3"

namespace support {

// The text as one shell word ('...' with embedded quotes escaped).
std::string shell_quote(const std::string& text);
// True when the program is on PATH.
bool have_program(const std::string& name);
// Runs the shell command; its exit status (-1 when it could not run or was
// ended by a signal).
int run_command(const std::string& command);
// Runs the shell command and returns its standard output, or nothing when it
// could not run or did not exit with status 0.
std::optional<std::string> command_output(const std::string& command);

// What a shell command printed and how it ended: its exit status, or minus
// the number of the signal that ended it.
struct CommandResult {
    int status;
    std::string out;
};
// Runs the shell command with its standard output captured in `out_file`;
// with kill_after_us > 0 the shell's process is killed with SIGKILL that
// long after its start (the power-cut tests: the command ends in `exec
// PROGRAM ...` so that the kill reaches the program itself).
CommandResult run_killed_after(const std::string& command, const std::string& out_file,
                               int kill_after_us = 0);

} // namespace support

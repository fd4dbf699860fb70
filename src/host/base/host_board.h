// The host board: what stands in on a PC for the unit's hardware and file
// system layout.
//
// Every absolute path of the unit goes through host_map_path, which puts it
// under KORVID_ROOT (unset: the real path, as on the unit).
#pragma once

#include <cstdio>
#include <string>

// The root folder every absolute path of the unit is mapped under; empty
// when KORVID_ROOT is unset.
const std::string& host_root();
// "/dev/ttyS0" -> "$KORVID_ROOT/dev/ttyS0". Relative paths are unchanged.
std::string host_map_path(const std::string& unit_path);
// Creates the folders of a mapped path (like mkdir -p); false on failure.
bool host_make_dirs(const std::string& host_path);

// False when KORVID_SCHED=normal: tasks then never ask for real-time
// priorities.
bool host_sched_realtime_wanted();

// Runs a shell command of the unit. Commands that would change the host
// (the clock, the network interfaces) are recorded in
// $KORVID_ROOT/host/commands.log instead of run. Returns the command's exit
// status, 0 for a recorded one, -1 when it could not be run.
int host_run_command(const std::string& command);
// commands.log is kept to this many bytes (a full one is moved to
// commands.log.1, replacing the one before), each command to its first
// HOST_COMMAND_LOG_LINE characters.
constexpr long HOST_COMMAND_LOG_CAP = 256 * 1024;
constexpr size_t HOST_COMMAND_LOG_LINE = 1024;

// Runs a command a factory test station sent over the serial line. With
// KORVID_ALLOW_SHELL=1 it goes to the shell like host_run_command. Without it
// only "md5sum [-c] FILE..." and "ping [-c N] [-W N] [-w N] [-q] [-n] ADDRESS"
// run, with at most a trailing "> /dev/null" and no other shell syntax, and
// they run directly, never through a shell; a ping's address must be
// loopback unless the unit was given a network namespace's interface
// (KORVID_IFACE). Anything else is recorded in commands.log and answered with
// 127. Nothing changes the host. A command still running after limit_seconds
// is killed with all it started, and answered with 124.
constexpr int kStationCommandLimitSeconds = 120;
int host_run_station_command(const std::string& command,
                             int limit_seconds = kStationCommandLimitSeconds);

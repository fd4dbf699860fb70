// The log writer's clock, line format and quit test, for the tests of the
// program shell.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>
#include <ctime>

// Milliseconds of a monotonic time.
S64 log_clock_ms(const timespec& t);
// One log line: "%5d.%03d %5d.%03d %2d %s %s\r\n" with the time since the
// previous line, the clock, the task's number and name, and the text. The
// result of snprintf.
int log_format_line(char* out, size_t size, S64 diff_ms, S64 now_ms, TASK task, const char* text);
// True when a quit time is set (quit_seconds, in milliseconds of the log
// clock) and now_ms has reached it.
bool log_quit_due(S64 now_ms);

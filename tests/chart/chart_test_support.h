// What the chart access tests share: the host root of the test program (a
// folder of its own, set before the host board first reads it), card files
// of known bytes, and running a body as one of the tasks that read charts.
#pragma once

#include "core/runtime/l_task.h"

#include <functional>
#include <string>
#include <vector>

namespace chart_test {

// The root every unit path of this program is mapped under.
const std::string& root();
// The host folder of a unit path ("/mnt/mmc0/..." -> "<root>/mnt/mmc0/...").
std::string host(const std::string& unit_path);
// The byte at offset i of the files pattern() writes: every offset of a
// block differs from its neighbours and from the same offset of other blocks.
unsigned char pattern_byte(unsigned long i);
// Writes size bytes of pattern_byte at the unit path (folders made); the
// bytes written.
std::vector<unsigned char> pattern(const std::string& unit_path, unsigned long size);
// Writes the bytes at the unit path (folders made).
void write_file(const std::string& unit_path, const std::vector<unsigned char>& bytes);
// Runs body as the task and waits for it to end; false when it did not end
// in time.
bool in_task(TASK task, std::function<void()> body);

} // namespace chart_test

// The far end of a serial line of the host board: a pseudo-terminal the
// board keeps under $KORVID_ROOT/host/, where a test plays the device.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace support {

// Opens the far end at `path` read-write, non-blocking and raw (no echo, no
// line editing, 8 bits); -1 when it cannot be opened.
int open_far_end(const std::string& path);
// Writes all of `bytes` to a descriptor (retrying while it would block, up
// to the wait limit); false when that fails.
bool write_all(int fd, const std::string& bytes);
// Reads from `fd` until what came ends in one of `ends`, or `wait_ms` have
// passed; what came. Byte by byte, so nothing of a later answer is taken.
std::string read_until(int fd, std::initializer_list<std::string_view> ends, int wait_ms);
// Writes `line` and reads the answer as read_until does; "" when the write
// fails.
std::string ask(int fd, const std::string& line, std::initializer_list<std::string_view> ends,
                int wait_ms);

} // namespace support

// The far end of a serial line of the host board: a pseudo-terminal the
// board keeps under $KORVID_ROOT/host/, where a test plays the device.
#pragma once

#include <string>

namespace support {

// Opens the far end at `path` read-write, non-blocking and raw (no echo, no
// line editing, 8 bits); -1 when it cannot be opened.
int open_far_end(const std::string& path);
// Writes all of `bytes` to a descriptor (retrying while it would block, up
// to the wait limit); false when that fails.
bool write_all(int fd, const std::string& bytes);

} // namespace support

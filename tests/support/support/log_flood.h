// Floods of bad input and the log lines they leave.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace support {

// Runs `flood` with the standard output (where the log goes) captured, and
// returns how many of the lines written contain `text`; the lines go to
// `out` when it is given.
size_t lines_logged(const std::function<void()>& flood, const std::string& text,
                    std::string* out = nullptr);

} // namespace support

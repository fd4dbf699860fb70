#include "support/log_flood.h"

#include <gtest/gtest.h>

#include <sstream>

namespace support {

size_t lines_logged(const std::function<void()>& flood, const std::string& text, std::string* out) {
    testing::internal::CaptureStdout();
    flood();
    const std::string written = testing::internal::GetCapturedStdout();
    if (out != nullptr) *out = written;
    std::istringstream lines(written);
    size_t n = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

} // namespace support

// A fuzz target's work folder under /tmp, removed when the program exits,
// so that corpus replays and campaigns leave no folders behind.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzwork {

// Makes "/tmp/korvid-fuzz-TAG-XXXXXX" and returns its path, "" when it
// cannot be made. One a program: the exit handler removes the last one.
inline std::string make_work_dir(const char* tag) {
    // Static, so that the exit handler still finds it after the caller's
    // copies are gone.
    static char path[128];
    std::snprintf(path, sizeof path, "/tmp/korvid-fuzz-%s-XXXXXX", tag);
    if (mkdtemp(path) == nullptr) return "";
    std::atexit([] {
        const std::string command = std::string("rm -rf '") + path + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "%s failed\n", command.c_str());
    });
    return path;
}

} // namespace fuzzwork

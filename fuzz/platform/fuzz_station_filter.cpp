// A factory test station's command line through the filter alone, as the
// board reads it before it runs anything. The first byte says whether the
// unit has a network namespace's interface (any ping address allowed); the
// rest is the line. "@D" in it stands for a small data file of the target's
// work folder, "@L" for a checksum list naming it and "@B" for a list that
// names a device, so that the seeds reach the checks of the files' kinds.
// A line let through holds only a checksum or a bounded ping, in plain words.
#include "../support/work_dir.h"
#include "host/station_filter/station_filter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string s_dir;

void replace_all(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

bool plain(const std::string& w) {
    if (w.empty()) return false;
    for (char ch : w)
        if (std::strchr(" \t\n;&|<>$`'\"\\*?()[]{}~#!", ch)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_dir = fuzzwork::make_work_dir("station");
    if (s_dir.empty()) return 0;
    std::ofstream(s_dir + "/data.bin") << "chart";
    std::ofstream(s_dir + "/good.md5") << "b50951613bcd649dc2f9fe580866fe38  " << s_dir
                                       << "/data.bin\n";
    std::ofstream(s_dir + "/bad.md5") << "00000000000000000000000000000000  /dev/zero\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const bool any_address = data[0] & 1;
    std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    replace_all(line, "@D", s_dir + "/data.bin");
    replace_all(line, "@L", s_dir + "/good.md5");
    replace_all(line, "@B", s_dir + "/bad.md5");
    const auto permitted = parse_permitted_station_command(line, any_address);
    if (!permitted) return 0;
    const auto& a = permitted->argv;
    if (a.empty() || (a[0] != "md5sum" && a[0] != "ping")) __builtin_trap();
    for (const std::string& w : a)
        if (!plain(w)) __builtin_trap();
    // A ping ends: it carries a count or a deadline.
    if (a[0] == "ping") {
        bool bounded = false;
        for (const std::string& w : a)
            bounded = bounded || w == "-c" || w == "-w";
        if (!bounded) __builtin_trap();
    }
    return 0;
}

// The filter of a factory test station's command lines.
#include "host/station_filter/station_filter.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <span>
#include <sys/stat.h>

namespace {

// Characters a permitted word may hold: nothing a shell would read as
// quoting, expansion, globbing, chaining or redirection, so the words mean
// what they would mean typed at the unit's shell.
bool is_plain_word(std::string_view w) {
    // strchr finds a NUL too (the set's own end): a NUL would cut the word
    // short where it is checked and run.
    for (char ch : w)
        if (ch == '\0' ||
            !(std::isalnum(static_cast<unsigned char>(ch)) || std::strchr("._/:,+=@%-", ch)))
            return false;
    return !w.empty();
}

// A numeric loopback address (or "localhost"): a name such as
// "127.example.net" would be looked up and could lead anywhere.
bool is_loopback_address(std::string_view w) {
    const std::string s(w);
    in_addr a4{};
    in6_addr a6{};
    if (inet_pton(AF_INET, s.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    if (inet_pton(AF_INET6, s.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
    return s == "localhost";
}

// A small count or time-out, so a station's ping ends within minutes.
bool is_small_number(std::string_view w) {
    return !w.empty() && w.size() <= 2 &&
           std::all_of(w.begin(), w.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) &&
           w != "0" && w != "00";
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A checksum list whose every line is "SUM  NAME" (or "SUM *NAME") naming a
// regular file: md5sum -c reads the files the list names, so they pass the
// same check as the command's own words. Escaped names and the tagged form
// are refused rather than read as md5sum would.
bool md5sum_list_ok(const std::string& path) {
    constexpr size_t kMaxListBytes = 1 << 20;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || st.st_size > static_cast<off_t>(kMaxListBytes))
        return false;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string text(static_cast<size_t>(st.st_size), '\0');
    text.resize(fread(text.data(), 1, text.size(), f));
    fclose(f);
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty()) continue;
        constexpr size_t kHexDigits = 32;
        if (line.size() < kHexDigits + 3 || line[kHexDigits] != ' ' ||
            (line[kHexDigits + 1] != ' ' && line[kHexDigits + 1] != '*') ||
            !std::all_of(line.begin(), line.begin() + kHexDigits,
                         [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); }))
            return false;
        // "-" is standard input to md5sum, whatever file has that name.
        const std::string name(line.substr(kHexDigits + 2));
        if (name == "-" || !is_regular_file(name)) return false;
    }
    return true;
}

// "md5sum [-c] FILE...": reads regular files, writes nothing. A device or
// FIFO (/dev/zero, /dev/stdin) would never end and hold the test task; with
// -c the files are lists, and what they name is held to the same rule.
bool md5sum_args_ok(std::span<const std::string> args) {
    const bool check = std::any_of(
        args.begin(), args.end(), [](const std::string& w) { return w == "-c" || w == "--check"; });
    bool any = false;
    for (const std::string& w : args) {
        if (w == "-c" || w == "--check") continue;
        if (w[0] == '-') return false;
        if (!is_regular_file(w) || (check && !md5sum_list_ok(w))) return false;
        any = true;
    }
    return any;
}

// "ping [-c N] [-W N] [-w N] [-q] [-n] ADDRESS": one address, loopback unless
// the unit was given a network namespace's interface, and a count or a
// deadline, since a ping without either never ends and would hold the test
// task.
bool ping_args_ok(std::span<const std::string> args, bool any_address) {
    int addresses = 0;
    bool bounded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& w = args[i];
        if (w == "-c" || w == "-W" || w == "-w") {
            if (++i == args.size() || !is_small_number(args[i])) return false;
            bounded = bounded || w != "-W";
        } else if (w == "-q" || w == "-n") {
        } else if (w[0] == '-') {
            return false;
        } else if (any_address || is_loopback_address(w)) {
            ++addresses;
        } else {
            return false;
        }
    }
    return addresses == 1 && bounded;
}

} // namespace

// The permitted form of a station command, or nothing. Words are split at
// single spaces only: any other white space is refused with the rest.
std::optional<StationArgv> parse_permitted_station_command(std::string_view c, bool any_address) {
    StationArgv out;
    while (!c.empty()) {
        const size_t end = c.find(' ');
        const std::string_view w = c.substr(0, end);
        c = end == std::string_view::npos ? std::string_view() : c.substr(end + 1);
        if (!w.empty()) out.argv.emplace_back(w);
    }
    // At most one redirection, and only of the output to /dev/null at the end.
    auto& a = out.argv;
    if (a.size() >= 2 && a[a.size() - 2] == ">" && a.back() == "/dev/null") {
        a.resize(a.size() - 2);
        out.quiet = true;
    } else if (!a.empty() && a.back() == ">/dev/null") {
        a.pop_back();
        out.quiet = true;
    }
    if (a.empty() || !std::all_of(a.begin(), a.end(), is_plain_word)) return std::nullopt;
    const std::span<const std::string> args(a.begin() + 1, a.end());
    if (a[0] == "md5sum" && md5sum_args_ok(args)) return out;
    if (a[0] == "ping" && ping_args_ok(args, any_address)) return out;
    return std::nullopt;
}

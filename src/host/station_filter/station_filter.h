// The filter of the commands a factory test station sends over the serial
// line: a command line in, the words of a permitted command out (or
// nothing). Read alone, so it is tested and fuzzed without the board.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A station command line that may run without a shell: its words for exec,
// and whether a trailing "> /dev/null" sends its output away.
struct StationArgv {
    std::vector<std::string> argv;
    bool quiet = false;
};

// The permitted form of a station command, or nothing: "md5sum [-c] FILE..."
// of regular files, or "ping [-c N] [-W N] [-w N] [-q] [-n] ADDRESS" with a
// count or deadline and a loopback address unless any_address. Words are
// split at single spaces only; a word holding anything a shell would read
// (quoting, expansion, chaining, redirection) refuses the whole line, except
// one trailing "> /dev/null".
std::optional<StationArgv> parse_permitted_station_command(std::string_view c, bool any_address);

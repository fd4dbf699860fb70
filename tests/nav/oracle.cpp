#include "oracle.h"

#include "support/files.h"

#include <fstream>
#include <sstream>

namespace nav_test {

std::optional<std::vector<std::string>> run_filter(const std::string& command,
                                                   const std::string& input) {
    support::TempDir dir("navoracle");
    if (dir.path().empty()) return std::nullopt;
    {
        std::ofstream in(dir / "in");
        in << input;
    }
    const std::string cmd = command + " < " + support::shell_quote(dir / "in") + " > " +
                            support::shell_quote(dir / "out") + " 2> " +
                            support::shell_quote(dir / "err");
    if (support::run_command(cmd) != 0) return std::nullopt;
    std::ifstream out(dir / "out");
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    return lines;
}

std::vector<double> numbers(const std::string& line) {
    std::vector<double> v;
    std::istringstream is(line);
    double d = 0;
    while (is >> d)
        v.push_back(d);
    return v;
}

double uniform(std::mt19937_64& g, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(g);
}

} // namespace nav_test

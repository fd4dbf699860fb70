#include "oracle.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace nav_test {

namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

bool have_program(const std::string& name) {
    return std::system(("command -v " + quote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

std::optional<std::vector<std::string>> run_filter(const std::string& command,
                                                   const std::string& input) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "navoracle.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return std::nullopt;
    std::filesystem::path dir(tmpl);
    {
        std::ofstream in(dir / "in");
        in << input;
    }
    std::string cmd = command + " < " + quote((dir / "in").string()) + " > " +
                      quote((dir / "out").string()) + " 2> " + quote((dir / "err").string());
    int rc = std::system(cmd.c_str());
    std::optional<std::vector<std::string>> result;
    if (rc == 0) {
        std::ifstream out(dir / "out");
        std::vector<std::string> lines;
        for (std::string line; std::getline(out, line);)
            lines.push_back(line);
        result = lines;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return result;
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

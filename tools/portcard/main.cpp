// portcard: writes a port-services card from a text description (see
// portcard::usage).
#include "portcard.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    std::string dir;
    int i = 1;
    if (argc > 2 && std::string(argv[1]) == "--card") {
        dir = argv[2];
        i = 3;
    }
    if (argc - i != 2) {
        std::fputs(portcard::usage(), stderr);
        return 2;
    }
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "portcard: cannot read %s\n", argv[i]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::path out = argv[i + 1];
    try {
        const portcard::BYTES bytes = portcard::write_card(portcard::parse_description(text));
        if (!dir.empty()) {
            // Host folders are case-sensitive: the names are the unit's.
            const std::filesystem::path folder = std::filesystem::path(dir) / "DIZEVUZO" / "CHARTS";
            std::filesystem::create_directories(folder);
            out = folder / out;
        }
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
        if (!f) throw std::runtime_error("cannot write " + out.string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "portcard: %s\n", e.what());
        return 1;
    }
    return 0;
}

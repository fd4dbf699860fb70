// chartcard SCENE.json OUT.NV2: writes the vector chart card of a scene.
#include "chartcard.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: chartcard SCENE.json OUT.NV2\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "chartcard: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        const chartcard::BYTES card = chartcard::write_card(chartcard::parse_scene(text.str()));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(card.data()),
                  static_cast<std::streamsize>(card.size()));
        if (!out) {
            std::fprintf(stderr, "chartcard: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chartcard: %s\n", e.what());
        return 1;
    }
    return 0;
}

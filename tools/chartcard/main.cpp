// chartcard SCENE.json OUT.NV2: writes the vector chart card of a scene.
// A scene of photos writes the photo index card and, beside it, the folder
// TOPDOWN with an image file for each photo.
#include "chartcard.h"

#include <cstdio>
#include <filesystem>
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
        const chartcard::SCENE scene = chartcard::parse_scene(text.str());
        const chartcard::BYTES card = chartcard::write_card(scene);
        // A card named as on a memory card gets its folders.
        const std::filesystem::path parent = std::filesystem::path(argv[2]).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(card.data()),
                  static_cast<std::streamsize>(card.size()));
        if (!out) {
            std::fprintf(stderr, "chartcard: cannot write %s\n", argv[2]);
            return 1;
        }
        if (scene.photo_card) {
            const std::filesystem::path folder = parent / "TOPDOWN";
            std::filesystem::create_directories(folder);
            for (const chartcard::PHOTO* p : chartcard::photo_images(scene)) {
                const chartcard::BYTES image = chartcard::photo_image(*p);
                std::ofstream f(folder / p->file, std::ios::binary | std::ios::trunc);
                f.write(reinterpret_cast<const char*>(image.data()),
                        static_cast<std::streamsize>(image.size()));
                if (!f) {
                    std::fprintf(stderr, "chartcard: cannot write %s\n", p->file.c_str());
                    return 1;
                }
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chartcard: %s\n", e.what());
        return 1;
    }
    return 0;
}

// The photo toolkit tests' common ground: the unit's toolkit set-up, the
// synthetic photos, and image helpers.
#pragma once

#include "terrain/iit/iit.h"
#include "terrain/iit/iitcache.h"

#include <string>
#include <vector>

namespace iittest {

// iitInitToolkit as the unit calls it (3 MiB load buffer; 64 x 256,
// 128 x 128 and 256 x 64 tiles), shut down again when the object goes.
class Toolkit {
  public:
    Toolkit();
    ~Toolkit();
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

  private:
    std::vector<unsigned char> buffer_;
    std::vector<unsigned char> blocks_[3];
};

// The folder of the synthetic photos (made once per process): photo.png,
// photo.ppm, photo.jpg, grey.jpg, photo.tpg, explicit.tpg (explicit tables
// block, tile 1,1 without data), tiled.jp2, untiled.jp2. Empty when they
// could not be made.
const std::string& photos();

// Runs a command; its standard output, or nullopt-like "" with ok false.
struct Output {
    bool ok;
    std::string text;
};
Output run(const std::string& command);

// An owned image with its pixels.
struct Image {
    std::vector<unsigned char> pixels;
    ItlImage im;
    Image(int w, int h, int depth, unsigned char fill = 0);
    Image(const Image&) = delete;
};

// A binary PPM (P6, maxval 255) as RGB bytes; width 0 when unreadable.
struct Ppm {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};
Ppm read_ppm(const std::string& path);

std::vector<unsigned char> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<unsigned char>& bytes);

} // namespace iittest

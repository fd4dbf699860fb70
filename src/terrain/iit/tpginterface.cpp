// The toolkit's one open TPG file.
#include "terrain/iit/tpglib.h"

TpgDecomp gTpgDecomp = {nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, 0, nullptr};

int TpgOpen(const char* path, int* error) {
    TpgClose();
    int e = -2;
    if (path != nullptr && (gTpgDecomp.file = std::fopen(path, "rb")) != nullptr) {
        e = Tpg_Decompress_Start(&gTpgDecomp);
        if (e != 0) TpgClose();
    }
    if (error != nullptr) *error = e;
    return e == 0;
}

int TpgGetInfo(TpgInfo* info) {
    if (gTpgDecomp.file == nullptr || gTpgDecomp.index == nullptr) return 0;
    *info = {gTpgDecomp.width,    gTpgDecomp.height,      3,
             gTpgDecomp.tileSize, gTpgDecomp.tilesAcross, gTpgDecomp.tilesDown};
    return 1;
}

int TpgDecompress(ItlImage* dest, const ItlRect* region, int factor, int* hasData) {
    return Tpg_DecodeRegion(&gTpgDecomp, region, dest, factor, hasData) == 0;
}

int TpgClose(void) {
    Tpg_Decompress_End(&gTpgDecomp);
    if (gTpgDecomp.file == nullptr) return 0;
    const int r = std::fclose(gTpgDecomp.file);
    gTpgDecomp.file = nullptr;
    return r;
}

// libFuzzer target over the photo toolkit's parsers of file bytes: the TPG
// header, tables block and index with tile and region decodes at every
// reduction, the TPG metadata section, and JPEG streams from memory. The
// first byte chooses which; the rest is the file.
#include "terrain/iit/jpeg_interface.h"
#include "terrain/iit/tpg_metadata.h"
#include "terrain/iit/tpglib.h"

#include <cstdio>
#include <vector>

namespace {

void tpg(FILE* f) {
    TpgDecomp d = {};
    d.file = f;
    if (Tpg_Decompress_Start(&d) != 0) return;
    std::vector<unsigned char> pixels(static_cast<size_t>(d.tileSize) * d.tileSize * 3);
    for (int factor : {1, 2, 4, 8}) {
        int has = 0;
        Tpg_DecodeTile(&d, 0, 0, pixels.data(), pixels.size(), factor, &has);
        // A region of up to 512 x 512 photo pixels from the top left.
        const int w = (d.width < 512 ? d.width : 512) / factor;
        const int h = (d.height < 512 ? d.height : 512) / factor;
        if (w < 1 || h < 1) continue;
        std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3);
        ItlImage dest = {out.data(), w, h, 3, static_cast<unsigned int>(out.size())};
        const ItlRect region = {0, 0, w * factor, h * factor};
        Tpg_DecodeRegion(&d, &region, &dest, factor, &has);
    }
    Tpg_Decompress_End(&d);
}

void metadata(FILE* f) {
    TpgMetadataSection s;
    if (TpgMetadata_Read(f, &s) == 0) {
        unsigned char value[64];
        for (U32 i = 0; i < TpgMetadata_GetKeyCount(&s); ++i) {
            int size = 0, count = 0;
            TpgMetadata_GetKeyInfo(&s, s.keys[i]->id, &size, &count);
            if (size > 0 && size <= 64) TpgMetadata_GetValue(&s, s.keys[i]->id, 0, 1, value);
        }
    }
    TpgMetadata_ReleaseMetadataSection(&s);
}

void jpeg(const U8* data, size_t size) {
    JpegImageInfo info = {};
    info.sourceData = const_cast<U8*>(data);
    info.sourceSize = static_cast<int>(size);
    if (!TJpegGetInfo(&info) || info.width > 1024 || info.height > 1024) return;
    std::vector<unsigned char> out(static_cast<size_t>(info.width) * info.height * 3 / 4 + 1);
    info.outputBuffer = out.data();
    info.outputBufferSize = static_cast<int>(out.size());
    for (int denom : {1, 2, 8}) {
        TJpegDecompressScale(&info, 1, denom);
        JpegMemDecompressScale(&info, 1, denom);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const U8* data, size_t size) {
    if (size < 1 || size > (1 << 20)) return 0;
    const U8 mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 2) {
        jpeg(data, size);
        return 0;
    }
    FILE* f = fmemopen(const_cast<U8*>(data), size, "rb");
    if (f == nullptr) return 0;
    if (mode == 0)
        tpg(f);
    else
        metadata(f);
    std::fclose(f);
    return 0;
}

// Card image readers: the review's pictures from a card and the built-in
// pictures, read by t_mmc_image_read into a screen bitmap.
#include "core/runtime/h_memory.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/u_file.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "platform/image_read/t_mmc_image_read.h"
#include "platform/services/t_mmc_internal.h"
#include "platform/services/u_mmc.h"

#include <cstring>

namespace {

void fill(BITMAP* bm) {
    const COLOR c = gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[34] : 0;
    auto* px = reinterpret_cast<U16*>(bm->pBuffer);
    const size_t n =
        static_cast<size_t>(bm->__u32PixelWidthOfBuffer) * bm->__u32PixelHeightOfBuffer;
    for (size_t i = 0; i < n; ++i)
        px[i] = c;
}

struct FileSource : MmcImageSource {
    BUFFERED_IO_CONTROL* io;
    explicit FileSource(BUFFERED_IO_CONTROL* c) : io(c) {}
    int read(void* p, int n) override { return U_MMC_nBufferedRead(p, n, io); }
    bool skip(int n) override { return U_MMC_nBufferedSeek(io, n, 1) == 0; }
};

struct PictureSource : MmcImageSource {
    int (*fn)(void*, int, int*);
    int pos = 0;
    int size;
    PictureSource(int (*f)(void*, int, int*), int s) : fn(f), size(s) {}
    int read(void* p, int n) override { return fn(p, n, &pos); }
    bool skip(int n) override {
        if (n < 0 || n > size - pos) return false;
        pos += n;
        return true;
    }
};

} // namespace

void T_MMC_vReadBMP16(char* pFileName, BITMAP* bm, U32 u32RequestID, U32* pu32LatestRequestID) {
    s_eSuccess = BUSY;
    if (!pFileName || !bm || !bm->pBuffer ||
        (pu32LatestRequestID && u32RequestID != *pu32LatestRequestID)) {
        s_eSuccess = SUCCESS;
        if (pFileName) H_MEMORY_vFree(pFileName);
        return;
    }
    fill(bm);
    bool ok;
    // The review names files by the unit's own card paths ("/mnt/mmc0/...").
    const std::string path = card_host_path(pFileName);
    if (BUFFERED_IO_CONTROL* io = U_MMC_psBufferedOpen(path.c_str(), "rb", nullptr, 0)) {
        FileSource src(io);
        ok = mmc_read_png(src, bm, 0, 0, true);
        U_MMC_nBufferedClose(io);
    } else {
        char bmp[U_FILE_NAME_BUFFER + 8];
        snprintf(bmp, sizeof bmp, "%s", path.c_str());
        // The first "." of the file name, not of a folder above it.
        char* base = strrchr(bmp, '/');
        if (char* dot = strchr(base ? base : bmp, '.')) *dot = 0;
        U_FILE_vAddExtension(bmp, "BMP");
        ok = false;
        if (FILE* f = fs_open_regular(bmp, "rb")) {
            ok = mmc_read_bmp(f, static_cast<long>(FS_GetFileSize(f)), bm);
            fclose(f);
        }
    }
    s_eSuccess = ok ? SUCCESS : FAILURE;
    H_MEMORY_vFree(pFileName);
}

void T_MMC_vReadWeatherBMP(BITMAP* bm) {
    if (!bm || !bm->pBuffer) return;
    s_eSuccess = BUSY;
    fill(bm);
    PictureSource src(U_MMC_nWeatherImageRead, U_MMC_nXMWeatherImageSize());
    s_eSuccess = mmc_read_png(src, bm, 0, 0, false) ? SUCCESS : FAILURE;
}

void T_MMC_vReadTarnwellBMP(BITMAP* bm) {
    if (!bm || !bm->pBuffer) return;
    s_eSuccess = BUSY;
    fill(bm);
    const S32 x = bm->pixels_wide < 835 ? bm->pixels_wide - 800 : 35;
    const S32 y = bm->pixels_high <= 623 ? bm->pixels_high - 480 : 144;
    PictureSource src(U_MMC_nTarnwellImageRead, U_MMC_nTarnwellImageSize());
    s_eSuccess = mmc_read_png(src, bm, x, y, false) ? SUCCESS : FAILURE;
}

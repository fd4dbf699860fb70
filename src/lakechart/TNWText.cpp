// Text and symbol drawing on the rendered chart: the card's bitmap fonts
// (fonts.txt and one glyph file per size), texts in any rotation with an
// outline, texts and symbols anchored at world points so that they follow
// the chart's rotation, depth labels, the spacing filter that keeps depth
// labels apart and the table that keeps names from overlapping.
//
// Font and glyph files come from the card: every count, offset and size in
// them is checked against what was read, and a glyph whose pixels would
// leave the glyph block is skipped.
#include "lakechart/lakechart_internal.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

int FlipText = 1;
int DoFilter = 1;
int SameDepthFilter = 300;
int DiffDepthFilter = 48;
NameEntry* NamesOnScreenBuffer = nullptr;
int nNamesOnScreen = 0;
int MaxNamesOnScreen = 0;
int MinDistBetweenShields = 0;
TextSpot* TextInImageBuffer = nullptr;
int nTextInImage = 0;
int TextInImageOverflow = 0;

namespace {

constexpr int kMaxGlyphSide = 512;
constexpr long kMaxFontFile = 1 << 22;

struct FileCloser {
    FILE* f;
    ~FileCloser() {
        if (f != nullptr) LS_fclose(f);
    }
};

long length_of(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long n = std::ftell(f);
    if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return n;
}

void free_glyphs(TextImages* set) {
    if (set->glyphData != nullptr) cl_free(set->glyphData);
    set->glyphData = nullptr;
    set->currentSize = 0;
}

const Glyph* glyph_of(const Glyph* slots, unsigned char c) {
    const Glyph* g = &slots[glyph_slot(c)];
    return g->code != 0 ? g : nullptr;
}

// The palette index of a text colour (red + green x 256 + blue x 65536).
int text_index(Bitmap* bm, unsigned colour) {
    int index = 0;
    PaletteColorAdd(&bm->palette, colour, &index);
    return index;
}

// Measures lines ended by '\n': the widest line and the total height.
void measure(const Glyph* slots, const char* text, int length, int* w, int* h) {
    int width = 0, lineWidth = 0, lineHeight = 0, height = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            width = std::max(width, lineWidth);
            height += lineHeight;
            lineWidth = lineHeight = 0;
            continue;
        }
        if (const Glyph* g = glyph_of(slots, static_cast<unsigned char>(text[i]))) {
            lineWidth += g->width;
            lineHeight = std::max(lineHeight, g->height);
        }
    }
    *w = std::max(width, lineWidth);
    *h = height + lineHeight;
}

void put_pixel(Bitmap* bm, int x, int row, int index) {
    if (x >= 0 && row >= 0 && x < bm->iWidth && row < bm->iHeight)
        bm->pData[static_cast<size_t>(row) * bm->iWidth + x] = static_cast<unsigned char>(index);
}

// Turns a point about the chart's centre by the drawing's rotation: the
// image point (rows downward) of a world point.
void screen_point(const ClDrawContext* ctx, int x, int y, int* px, int* py) {
    const int s = static_cast<int>(256 * ctx->inst->dblImageScale);
    const long long ls = s > 0 ? s : 1;
    const int dx = static_cast<int>((static_cast<long long>(ctx->iCenterEasting) - x) * 256 / ls);
    const int dy = static_cast<int>(
        (static_cast<long long>(ctx->iCenterNorthing) - (y & 0xFFFFFF)) * 256 / ls);
    const int cx = ctx->bitmap.iWidth / 2, cy = ctx->bitmap.iHeight / 2;
    if (ctx->iRotation == 0) {
        *px = cx - dx;
        *py = cy + dy;
        return;
    }
    const int t = ((ctx->iRotation * -256) / 180 * 804) >> 8;
    const int cs = FxCos(t), sn = FxSin(t);
    *px = (cx * 256 + 128 + ((-dx * 256 * cs) >> 8) - ((dy * 256 * sn) >> 8)) >> 8;
    *py = (cy * 256 + 128 + ((-dx * 256 * sn) >> 8) + ((dy * 256 * cs) >> 8)) >> 8;
}

bool overlaps(const NameEntry& e, int minX, int minY, int maxX, int maxY) {
    return e.minX <= maxX && e.maxX >= minX && e.minY <= maxY && e.maxY >= minY;
}

} // namespace

ClError TextChangeFontSize(TextImages* set, const char* folder, int size) {
    if (size == set->currentSize && set->glyphData != nullptr) return clError_Success;
    free_glyphs(set);
    const FontEntry* entry = nullptr;
    for (int i = 0; i < set->fontCount && entry == nullptr; ++i)
        if (set->fonts[i].size == size) entry = &set->fonts[i];
    if (entry == nullptr) return clError_FontFileMissing;
    char path[192];
    std::snprintf(path, sizeof(path), "%s%s", folder, entry->name);
    FileCloser file{std::fopen(path, "rb")};
    if (file.f == nullptr) return clError_FontFileIo;
    const long fileLength = length_of(file.f);
    U8 head[8];
    if (fileLength < 8 || std::fread(head, 1, 4, file.f) != 4) return clError_FontFileIo;
    ByteReader hr(head, 4);
    const long total = static_cast<S32>(hr.u32le());
    if (total < 4 || total > fileLength - 4 || total > kMaxFontFile) return clError_FontFileIo;
    auto* block = static_cast<U8*>(cl_malloc_checked(total));
    if (block == nullptr) return clError_TextMemAlloc;
    if (std::fread(block, 1, static_cast<size_t>(total), file.f) != static_cast<size_t>(total)) {
        cl_free(block);
        return clError_FontFileIo;
    }
    ByteReader r(block, static_cast<size_t>(total));
    const long n = static_cast<S32>(r.u32le());
    if (n < 0 || 16 * n > total - 4) {
        cl_free(block);
        return clError_FontFileIo;
    }
    const long pixelBytes = total - 16 * n - 4;
    std::memset(set->slots, 0, sizeof(set->slots));
    for (long k = 0; k < n; ++k) {
        const int code = static_cast<S32>(r.u32le());
        const long offset = static_cast<long>(static_cast<S32>(r.u32le())) - (16 * n + 8);
        const int w = static_cast<S32>(r.u32le()), h = static_cast<S32>(r.u32le());
        // A glyph whose pixels would leave the glyph block is skipped.
        if (code == 0 || w <= 0 || h <= 0 || w > kMaxGlyphSide || h > kMaxGlyphSide || offset < 0 ||
            offset > pixelBytes - static_cast<long>(w) * h)
            continue;
        set->slots[glyph_slot(code)] = Glyph{code, static_cast<int>(offset), w, h};
    }
    if (pixelBytes > 0) {
        set->glyphData = static_cast<U8*>(cl_malloc_checked(pixelBytes));
        if (set->glyphData == nullptr) {
            cl_free(block);
            return clError_TextMemAlloc;
        }
        std::memcpy(set->glyphData, block + 4 + 16 * n, static_cast<size_t>(pixelBytes));
    }
    cl_free(block);
    if (set->glyphData == nullptr) return clError_FontFileIo;
    set->glyphBytes = pixelBytes;
    set->currentSize = size;
    return clError_Success;
}

ClError TextImagesInit(TextImages* set, const ClInstance* inst, int size) {
    std::memset(set, 0, sizeof(*set));
    char path[192];
    std::snprintf(path, sizeof(path), "%sfonts.txt", inst->szCardPath);
    FileCloser file{std::fopen(path, "rb")};
    if (file.f == nullptr) return clError_FontFileIo;
    const long length = length_of(file.f);
    if (length < 0) return clError_FontFileIo;
    if (length == 0) return clError_FontFileEmpty;
    if (length > kMaxFontFile) return clError_TextMemAlloc;
    auto* text = static_cast<char*>(cl_malloc_checked(length + 1));
    if (text == nullptr) return clError_TextMemAlloc;
    if (std::fread(text, 1, static_cast<size_t>(length), file.f) != static_cast<size_t>(length)) {
        cl_free(text);
        return clError_FontFileIo;
    }
    text[length] = 0;
    int lines = 1;
    for (long i = 0; i < length; ++i)
        lines += text[i] == '\n';
    set->fonts = static_cast<FontEntry*>(
        cl_malloc_checked(static_cast<long long>(lines) * sizeof(FontEntry)));
    if (set->fonts == nullptr) {
        cl_free(text);
        return clError_MemAlloc;
    }
    ClError result = clError_Success;
    char* line = text;
    for (int i = 0; i < lines && result == clError_Success; ++i) {
        char* end = std::strchr(line, '\n');
        if (end != nullptr) *end = 0;
        // What follows the last line end is no line.
        const bool last = end == nullptr;
        if (!(last && line[std::strspn(line, " \r\t")] == 0)) {
            long fontSize = 0;
            FontEntry& e = set->fonts[set->fontCount];
            if (std::sscanf(line, "%ld ,%127s\r", &fontSize, e.name) != 2)
                result = clError_FontFileInvalid;
            e.size = static_cast<int>(fontSize);
            if (result == clError_Success) ++set->fontCount;
        }
        if (last) break;
        line = end + 1;
    }
    cl_free(text);
    if (result == clError_Success) result = TextChangeFontSize(set, inst->szCardPath, size);
    if (result != clError_Success) TextImagesDestroy(set);
    return result;
}

void TextImagesDestroy(TextImages* set) {
    free_glyphs(set);
    if (set->fonts != nullptr) cl_free(set->fonts);
    set->fonts = nullptr;
    set->fontCount = 0;
}

int TextImagesAreValid(const TextImages* set) {
    return set != nullptr && set->glyphData != nullptr ? 1 : 0;
}

void DrawText(const TextImages* set, int pivotX, int pivotRow, Bitmap* bm, int startX, int startRow,
              int angle, const char* text, int length, int index) {
    const int theta = ((angle * 256) / 180 * 804) >> 8;
    const int cs = FxCos(theta), sn = FxSin(theta);
    int row = startRow, x = startX;
    int lineStart = 0;
    while (lineStart <= length) {
        int lineEnd = lineStart;
        while (lineEnd < length && text[lineEnd] != '\n')
            ++lineEnd;
        int lineHeight = 0;
        for (int i = lineStart; i < lineEnd; ++i)
            if (const Glyph* g = glyph_of(set->slots, static_cast<unsigned char>(text[i])))
                lineHeight = std::max(lineHeight, g->height);
        row -= lineHeight;
        x = startX;
        for (int i = lineStart; i < lineEnd; ++i) {
            const Glyph* g = glyph_of(set->slots, static_cast<unsigned char>(text[i]));
            if (g == nullptr) continue;
            const U8* p = set->glyphData + g->offset;
            for (int gy = 0; gy < g->height; ++gy)
                for (int gx = 0; gx < g->width; ++gx) {
                    if (p[gy * g->width + gx] != 0) continue; // 0 is ink
                    const int ox = x + gx, oy = row + gy;
                    if (angle == 0) {
                        put_pixel(bm, ox, oy, index);
                        continue;
                    }
                    const int dx = ox - pivotX, dy = oy - pivotRow;
                    const int fx = pivotX * 256 + dx * cs - dy * sn + 128;
                    const int fy = pivotRow * 256 + dy * cs + dx * sn + 128;
                    const int rx = fx >> 8, ry = fy >> 8;
                    // Fill the neighbours a fraction reaches, so rotated
                    // glyphs keep no holes.
                    const bool right = (fx & 0xFF) >= 128, up = (fy & 0xFF) >= 128;
                    put_pixel(bm, rx, ry, index);
                    if (right) put_pixel(bm, rx + 1, ry, index);
                    if (up) put_pixel(bm, rx, ry + 1, index);
                    if (right && up) put_pixel(bm, rx + 1, ry + 1, index);
                }
            x += g->width;
        }
        lineStart = lineEnd + 1;
    }
}

void TextRender(const TextImages* set, Bitmap* bm, const char* text, int length, int centred, int x,
                int y, int angle, int, unsigned colour, unsigned outline) {
    if (!TextImagesAreValid(set) || bm->pData == nullptr || length <= 0) return;
    const int index = text_index(bm, colour);
    int w = 0, h = 0;
    measure(set->slots, text, length, &w, &h);
    const int r = bm->iHeight - y;
    const int startRow = r + h / 2;
    const int startX = centred ? x - w / 2 : x;
    if (outline != 0) {
        const int o = text_index(bm, outline);
        const int shifts[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : shifts)
            DrawText(set, x + s[0], r + s[1], bm, startX + s[0], startRow + s[1], angle, text,
                     length, o);
    }
    DrawText(set, x, r, bm, startX, startRow, angle, text, length, index);
}

void VXDisplayTextChar(ClDrawContext* ctx, const char* text, int length, int x, int y, int angle,
                       int size, unsigned colour, unsigned outline) {
    TextImages* set = &ctx->text;
    if (!TextImagesAreValid(set)) return;
    const ClError e = TextChangeFontSize(set, ctx->inst->szCardPath, size);
    if (e != clError_Success) {
        ctx->eTextError = e;
        return;
    }
    int px = 0, py = 0;
    screen_point(ctx, x, y, &px, &py);
    if (angle == 0) {
        TextRender(set, &ctx->bitmap, text, length, 1, px, py, 0, 0, colour, outline);
        return;
    }
    int a = (angle + ctx->iRotation * 10) % 3600;
    if (a < 0) a += 3600;
    if (a > 900 && a < 2700) a += 1800; // never upside down
    a %= 3600;
    TextRender(set, &ctx->bitmap, text, length, 1, px, py, (a + 5) / 10, 0, colour, outline);
}

int depth_label_text(int v, bool metric, char* out, int capacity) {
    if (!metric || v % 4 == 0)
        return std::snprintf(out, static_cast<size_t>(capacity), "%i", metric ? v / 4 : v);
    if (v % 4 == 2) return std::snprintf(out, static_cast<size_t>(capacity), "%.1f", v * 0.25);
    return std::snprintf(out, static_cast<size_t>(capacity), "%.2f", v * 0.25);
}

int depth_label_angle(int angle) {
    if (FlipText && (angle < 0 || (angle >= 901 && angle <= 2699))) angle += 1800;
    return angle;
}

void DisplayTextChar(ClDrawContext* ctx, const char* digits, int length, int x, int y, int angle,
                     int size, int skipFilter) {
    if (length < 1 || length > 7 || (length == 1 && digits[0] == '0')) return;
    char number[8];
    std::memcpy(number, digits, static_cast<size_t>(length));
    number[length] = 0;
    const int v = std::atoi(number) + DepthOffset;
    if (v < 1) return;
    if (!skipFilter && FilterNearbyText(v, x, y)) return;
    char text[24];
    const int n = depth_label_text(v, g_card.isMetricEncoded != 0, text, sizeof(text));
    const RGBQUAD4 q = DepthOutlineColour(v);
    VXDisplayTextChar(ctx, text, n, x, y, depth_label_angle(angle), size, 0,
                      cl_colour(q.r, q.g, q.b));
}

void VXDisplayBitmap(ClDrawContext* ctx, const char* path, int percent, int x, int y) {
    int px = 0, py = 0;
    screen_point(ctx, x, y, &px, &py);
    if (std::strncmp(path, ctx->szSymbolName, sizeof(ctx->szSymbolName)) != 0 ||
        !BmIsValid(&ctx->symbolImage)) {
        BmDestroy(&ctx->symbolImage);
        ctx->szSymbolName[0] = 0;
        const ClError e = BmLoad(&ctx->symbolImage, path);
        if (e != clError_Success) {
            ctx->eBitmapError = e;
            return;
        }
        std::snprintf(ctx->szSymbolName, sizeof(ctx->szSymbolName), "%s", path);
    }
    const Bitmap& s = ctx->symbolImage;
    const long long scale = (static_cast<long long>(percent) * 256) / 100;
    const int w = static_cast<int>((((s.iWidth * 256LL * scale) >> 8) + 128) >> 8);
    const int h = static_cast<int>((((s.iHeight * 256LL * scale) >> 8) + 128) >> 8);
    RGBQUAD4 quads[256] = {};
    PaletteCopyToRgbQuad(quads, 256, &s.palette);
    TransparentStretchVXBits(&ctx->bitmap, px - w / 2, py - h / 2, w, h, 0, 0, s.iWidth, s.iHeight,
                             s.pData, s.iHeight, s.iWidth, s.palette.nColorCount, quads, 1,
                             RGBQUAD4{255, 255, 255, 0});
}

int FilterNearbyText(int key, int x, int y) {
    if (!DoFilter) return 0;
    const ImageBounds& b = g_image.bounds;
    if (x < b.minX || x > b.maxX || y < b.minY || y > b.maxY) return 1;
    for (int i = 0; i < nTextInImage; ++i) {
        const TextSpot& t = TextInImageBuffer[i];
        const long long d = std::llabs(static_cast<long long>(y) - t.y) +
                            std::llabs(static_cast<long long>(x) - t.x);
        if (d < (t.key == key ? SameDepthFilter : DiffDepthFilter)) return 1;
    }
    if (TextInImageBuffer == nullptr || nTextInImage >= kTextSpots) {
        TextInImageOverflow = 1;
        return 0;
    }
    TextInImageBuffer[nTextInImage++] = TextSpot{x, y, key};
    return 0;
}

int RoomForNameOnScreen(const char* text, int length, int kind, int priority, int size,
                        unsigned colour, unsigned outline, int minX, int minY, int maxX, int maxY) {
    if (NamesOnScreenBuffer == nullptr) return 0;
    length = std::clamp(length, 0, kNameChars);
    auto fill = [&](NameEntry& e) {
        e = NameEntry{minX, minY, maxX, maxY, priority, size, colour, outline, kind, {}};
        std::memcpy(e.text, text, static_cast<size_t>(length));
        e.text[length] = 0;
    };
    for (int i = 0; i < nNamesOnScreen; ++i) {
        NameEntry& e = NamesOnScreenBuffer[i];
        if (!overlaps(e, minX, minY, maxX, maxY)) continue;
        if (e.priority < priority) fill(e); // the more important name takes the place
        return 0;
    }
    const int m = MinDistBetweenShields;
    for (int i = 0; i < nNamesOnScreen; ++i) {
        NameEntry& e = NamesOnScreenBuffer[i];
        if (e.kind == kind && std::strncmp(e.text, text, static_cast<size_t>(length)) == 0 &&
            e.text[length] == 0 && e.minX - m <= maxX + m && e.maxX + m >= minX - m &&
            e.minY - m <= maxY + m && e.maxY + m >= minY - m)
            return 0; // the same name is shown nearby
    }
    if (nNamesOnScreen >= MaxNamesOnScreen) return 0;
    fill(NamesOnScreenBuffer[nNamesOnScreen++]);
    return 1;
}

#include "graphics/graphics.h"
#include "graphics/g_internal.h"
#include "graphics/icons.h"
#include "graphics/u_rle_nibble.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

using namespace g_internal;

namespace {

const COLOR* s_pcolorLookup = nullptr;

U8 nibble_at(const U8* p, S64 i) {
    return (i & 1) == 0 ? (p[i / 2] >> 4) : (p[i / 2] & 0x0F);
}

// Nibble x of buffer row `row` of a padded 4-bit bitmap: eight pixels per
// 32-bit word, the leftmost in the most significant nibble.
U8 padded_nibble(const BITMAP* b, S64 x, S64 row) {
    const S64 index = x + row * b->__u32PixelWidthOfBuffer;
    const U32 word = b->pBuffer[index / 8];
    return static_cast<U8>((word >> (4 * (7 - (x % 8)))) & 0xF);
}

} // namespace

U32 G_ICON_u32GetWidth(const ICON* pIcon) {
    return pIcon == nullptr ? 0 : static_cast<U32>(pIcon->nWidth);
}

U32 G_ICON_u32GetHeight(const ICON* pIcon) {
    return pIcon == nullptr ? 0 : static_cast<U32>(pIcon->nHeight);
}

void G_ICON_vSetIconPalette(const COLOR* pcolorTable) {
    s_pcolorLookup = pcolorTable;
}

void G_ICON_vRot0PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color,
                          void*) {
    G_PIXEL_vPut(pDest, sat(S64{pptAnchor->x} + nX), sat(S64{pptAnchor->y} + nY), color);
}

void G_ICON_vRot90PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color,
                           void*) {
    G_PIXEL_vPut(pDest, sat(S64{pptAnchor->x} + nY), sat(S64{pptAnchor->y} - nX), color);
}

void G_ICON_vRot180PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color,
                            void*) {
    G_PIXEL_vPut(pDest, sat(S64{pptAnchor->x} - nX), sat(S64{pptAnchor->y} - nY), color);
}

void G_ICON_vRot270PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color,
                            void*) {
    G_PIXEL_vPut(pDest, sat(S64{pptAnchor->x} - nY), sat(S64{pptAnchor->y} + nX), color);
}

namespace {

// Calls put(nX, nY, colour) for every drawn pixel of the icon, nY counted
// upwards from its bottom row.
template <typename Put> void decode(const ICON* pIcon, const COLOR* pal, Put&& put) {
    const S32 w = pIcon->nWidth, h = pIcon->nHeight;
    switch (pIcon->eCompression) {
    case ICON_PADDED_BITMAPS: {
        const auto* pic = static_cast<const BITMAP*>(pIcon->pBitmap);
        const auto* mask = static_cast<const BITMAP*>(pIcon->pMask);
        for (S32 row = 0; row < h; ++row) {
            const S32 nY = h - 1 - row;
            for (S32 nX = 0; nX < w; ++nX) {
                if (mask != nullptr && padded_nibble(mask, nX, row) == 0xF) continue;
                put(nX, nY, pal[padded_nibble(pic, nX, row)]);
            }
        }
        break;
    }
    case ICON_UNPADDED_BUFFERS:
    case ICON_TRANSPARENT_COLOR: {
        const auto* pic = static_cast<const U8*>(pIcon->pBitmap);
        const auto* mask = static_cast<const U8*>(pIcon->pMask);
        const bool transparent = pIcon->eCompression == ICON_TRANSPARENT_COLOR;
        if (transparent && mask == nullptr) return;
        const U8 tcolor = transparent ? *mask : 0;
        S64 i = 0;
        for (S32 nY = h - 1; nY >= 0; --nY) {
            for (S32 nX = 0; nX < w; ++nX, ++i) {
                const U8 index = nibble_at(pic, i);
                if (transparent ? index == tcolor : (mask != nullptr && nibble_at(mask, i) == 0xF))
                    continue;
                put(nX, nY, pal[index]);
            }
        }
        break;
    }
    case ICON_RLE_BUFFERS:
    case ICON_RLE_TRANSPARENT_COLOR: {
        const bool transparent = pIcon->eCompression == ICON_RLE_TRANSPARENT_COLOR;
        const auto* mask = static_cast<const U8*>(pIcon->pMask);
        if (transparent && mask == nullptr) return;
        const U8 tcolor = transparent ? *mask : 0;
        NIBBLE_RLE_STATE pic, msk;
        U_RLE_NIBBLE_vInit(&pic, static_cast<const U8*>(pIcon->pBitmap));
        const bool use_mask = !transparent && mask != nullptr;
        if (use_mask) U_RLE_NIBBLE_vInit(&msk, mask);
        for (S32 nY = h - 1; nY >= 0; --nY) {
            for (S32 nX = 0; nX < w; ++nX) {
                const U8 index = U_RLE_NIBBLE_u8GetNext(&pic);
                const U8 m = use_mask ? U_RLE_NIBBLE_u8GetNext(&msk) : 0;
                if (transparent ? index == tcolor : m == 15) continue;
                put(nX, nY, pal[index]);
            }
        }
        break;
    }
    default:
        break;
    }
}

// The run-length icons with a transparent colour (nearly all of them) as
// runs of one palette index rather than pixel by pixel: run(nX, nY, len,
// index) for every drawn run, cut at the ends of the icon's rows. Returns the
// bytes of code it read.
template <typename Run> size_t decode_transparent_runs(const ICON* pIcon, U8 tcolor, Run&& run) {
    const S32 w = pIcon->nWidth;
    const auto* code = static_cast<const U8*>(pIcon->pBitmap);
    NIBBLE_RLE_STATE s;
    U_RLE_NIBBLE_vInit(&s, code);
    S32 nX = 0, nY = pIcon->nHeight - 1;
    while (nY >= 0) {
        U8 index = 0;
        S32 n = rle_nibble_next_run(&s, &index);
        while (n > 0 && nY >= 0) {
            const S32 take = std::min(n, w - nX);
            if (index != tcolor) run(nX, nY, take, index);
            nX += take;
            n -= take;
            if (nX == w) {
                nX = 0;
                --nY;
            }
        }
    }
    // The stream's next nibble is the high one of an untouched byte, or the
    // low one of a byte already read.
    return static_cast<size_t>(s.pu8Data - code) + (s.bHighNibble ? 0 : 1);
}

// The decoded runs of the icons a thread draws, so that an icon drawn
// thousands of times a frame (the waypoints of a busy chart) is decoded once.
// Each use of a caller's icon checks the entry against the icon record and
// the code bytes it came from, so a record reused for another picture (one
// on the stack) is never drawn stale. Per thread, so no lock. Only icons up
// to 32 x 32 pixels are kept: an entry holds at most one 8-byte run a pixel,
// its blocks of eight pixels (under 6 bytes a pixel) and its code, so the
// 256 entries hold at most about 4 MB; the unit's icons take two kilobytes
// or so each.
struct IconRun {
    S16 nX, nY, len;
    U8 index;
};
// Eight pixels of an icon row from column nX: the palette index of each and
// which are drawn.
struct IconBlock {
    S16 nX, nY;
    U8 drawn; // bit k: pixel nX + k
    U8 index[8];
};
// A block's pixels as 16-bit lanes, four to a word in memory order: the
// drawn ones set in `mask`, their colours in `colour`.
struct BlockLanes {
    U64 mask[2];
    U64 colour[2];
};
struct DecodedIcon {
    const ICON* icon = nullptr;
    // One of the program's own icons: its record and code are constants.
    bool constant = false;
    ICON record{};
    U8 tcolor = 0;
    std::vector<U8> code;
    std::vector<IconRun> runs;
    std::vector<IconBlock> blocks;
    // The blocks' lanes in the colours of the palette they were made with
    // (its entries for the indexes the icon draws, bit i of `used`).
    std::vector<BlockLanes> lanes;
    const COLOR* lanes_palette = nullptr;
    std::array<COLOR, 16> lanes_colours{};
    U16 used = 0;
};
constexpr size_t kDecodedIcons = 256;
constexpr S32 kMaxDecodedSide = 32;
constexpr size_t kWays = 4;
thread_local std::array<DecodedIcon, kDecodedIcons> t_decoded;
thread_local size_t t_evict = 0;

bool same_record(const ICON& a, const ICON& b) {
    return a.pBitmap == b.pBitmap && a.pMask == b.pMask && a.nWidth == b.nWidth &&
           a.nHeight == b.nHeight && a.eCompression == b.eCompression;
}

// TRUE when `code` starts with the bytes kept. Compared a byte at a time up
// to the first difference: a code that agrees so far decodes the same way
// and so holds the next byte, one that differs is not read past it.
bool same_code(const std::vector<U8>& kept, const U8* code) {
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i] != code[i]) return false;
    return true;
}

// TRUE for an icon of the program's own set: a constant record over
// constant code, that no caller can change.
bool own_icon(const ICON* pIcon) {
    static const std::vector<const ICON*> s_sorted = [] {
        std::vector<const ICON*> v(g_apIconList, g_apIconList + G_ICON_COUNT);
        std::sort(v.begin(), v.end(), std::less<>());
        return v;
    }();
    return std::binary_search(s_sorted.begin(), s_sorted.end(), pIcon, std::less<>());
}

// The runs cut into blocks of eight pixels of a row, the empty ones left
// out, in the order of the runs.
void make_blocks(DecodedIcon& e) {
    const S32 per_row = (e.record.nWidth + 7) / 8;
    std::vector<IconBlock> grid(static_cast<size_t>(per_row) * e.record.nHeight);
    e.used = 0;
    for (const IconRun& r : e.runs) {
        for (S32 x = r.nX; x < r.nX + r.len; ++x) {
            IconBlock& b = grid[static_cast<size_t>(r.nY) * per_row + x / 8];
            b.drawn |= static_cast<U8>(1u << (x % 8));
            b.index[x % 8] = r.index;
        }
        e.used |= static_cast<U16>(1u << r.index);
    }
    e.blocks.clear();
    for (S32 nY = e.record.nHeight - 1; nY >= 0; --nY)
        for (S32 k = 0; k < per_row; ++k) {
            IconBlock b = grid[static_cast<size_t>(nY) * per_row + k];
            if (b.drawn == 0) continue;
            b.nX = static_cast<S16>(8 * k);
            b.nY = static_cast<S16>(nY);
            e.blocks.push_back(b);
        }
    e.lanes.clear();
    e.lanes_palette = nullptr;
}

// The blocks' lanes in the palette's colours, made again when the palette
// or one of the entries the icon draws has changed since.
const std::vector<BlockLanes>& lanes_in(DecodedIcon& e, const COLOR* pal) {
    bool same = e.lanes_palette == pal && e.lanes.size() == e.blocks.size();
    for (U32 i = 0; same && i < 16; ++i)
        if ((e.used >> i) & 1u) same = e.lanes_colours[i] == pal[i];
    if (same) return e.lanes;
    e.lanes_palette = pal;
    for (U32 i = 0; i < 16; ++i)
        e.lanes_colours[i] = ((e.used >> i) & 1u) ? pal[i] : 0;
    e.lanes.resize(e.blocks.size());
    for (size_t n = 0; n < e.blocks.size(); ++n) {
        const IconBlock& b = e.blocks[n];
        BlockLanes l{};
        for (U32 k = 0; k < 8; ++k) {
            if (((b.drawn >> k) & 1u) == 0) continue;
            const U32 shift = 16 * (k % 4);
            l.mask[k / 4] |= U64{0xFFFF} << shift;
            l.colour[k / 4] |= U64{e.lanes_colours[b.index[k]]} << shift;
        }
        e.lanes[n] = l;
    }
    return e.lanes;
}

// The runs of a transparent run-length icon, decoded now or kept from
// before; nullptr for an icon too large to keep.
DecodedIcon* decoded_icon(const ICON* pIcon, U8 tcolor) {
    if (pIcon->nWidth > kMaxDecodedSide || pIcon->nHeight > kMaxDecodedSide) return nullptr;
    // An icon may sit in any of kWays entries from its hashed one: icons
    // drawn in turn (the waypoints of a chart, each with its own symbol)
    // whose hashes meet would otherwise take each other's entry at every
    // draw and be decoded again each time.
    const auto slot =
        static_cast<size_t>((reinterpret_cast<uintptr_t>(pIcon) * 0x9E3779B97F4A7C15ull) >> 56);
    DecodedIcon* e = nullptr;
    for (size_t k = 0; k < kWays && e == nullptr; ++k) {
        DecodedIcon& way = t_decoded[(slot + k) % kDecodedIcons];
        if (way.icon == pIcon) e = &way;
    }
    const auto* code = static_cast<const U8*>(pIcon->pBitmap);
    if (e != nullptr && e->tcolor == tcolor &&
        (e->constant || (same_record(e->record, *pIcon) && same_code(e->code, code))))
        return e;
    if (e == nullptr) {
        // A free entry, else the ways are taken in turn.
        for (size_t k = 0; k < kWays && e == nullptr; ++k) {
            DecodedIcon& way = t_decoded[(slot + k) % kDecodedIcons];
            if (way.icon == nullptr) e = &way;
        }
        if (e == nullptr) e = &t_decoded[(slot + t_evict++ % kWays) % kDecodedIcons];
    }
    e->icon = pIcon;
    e->constant = own_icon(pIcon);
    e->record = *pIcon;
    e->tcolor = tcolor;
    e->runs.clear();
    const size_t used =
        decode_transparent_runs(pIcon, tcolor, [&](S32 nX, S32 nY, S32 len, U8 index) {
            e->runs.push_back(
                IconRun{static_cast<S16>(nX), static_cast<S16>(nY), static_cast<S16>(len), index});
        });
    e->code.assign(code, code + used);
    make_blocks(*e);
    return e;
}

// The quarter turn a put function stands for, or -1 for any other.
int quarter_of(G_ICON_PUT_PIXEL_FUNCTION* f) {
    if (f == G_ICON_vRot0PutPixel) return 0;
    if (f == G_ICON_vRot90PutPixel) return 1;
    if (f == G_ICON_vRot180PutPixel) return 2;
    if (f == G_ICON_vRot270PutPixel) return 3;
    return -1;
}

// What the quarter-turn put functions do, with the clip taken once per icon
// and each pixel written in place rather than through two calls: icons are
// most of what the chart overlay draws.
struct QuarterPut {
    BITMAP* b;
    Clip c;
    S64 ax, ay;
    int q;
    void operator()(S32 nX, S32 nY, COLOR colour) const {
        S64 x = ax + nX, y = ay + nY;
        if (q == 1) {
            x = ax + nY, y = ay - nX;
        } else if (q == 2) {
            x = ax - nX, y = ay - nY;
        } else if (q == 3) {
            x = ax - nY, y = ay + nX;
        }
        if (x < c.left || x > c.right || y < c.bottom || y > c.top) return;
        *at(b, static_cast<S32>(x), static_cast<S32>(y)) = colour;
    }
    // A run of `len` pixels of one colour from (nX, nY) rightwards: one
    // clipped row or column of the bitmap whichever way the icon is turned.
    void span(S32 nX, S32 nY, S32 len, COLOR colour) const {
        S64 x0 = ax + nX, x1 = x0 + len - 1, y0 = ay + nY, y1 = y0;
        if (q == 1) {
            x0 = x1 = ax + nY, y1 = ay - nX, y0 = y1 - len + 1;
        } else if (q == 2) {
            x1 = ax - nX, x0 = x1 - len + 1, y0 = y1 = ay - nY;
        } else if (q == 3) {
            x0 = x1 = ax - nY, y0 = ay + nX, y1 = y0 + len - 1;
        }
        x0 = std::max<S64>(x0, c.left), x1 = std::min<S64>(x1, c.right);
        y0 = std::max<S64>(y0, c.bottom), y1 = std::min<S64>(y1, c.top);
        if (x0 > x1 || y0 > y1) return;
        if (y0 == y1) {
            std::fill_n(at(b, static_cast<S32>(x0), static_cast<S32>(y0)), x1 - x0 + 1, colour);
            return;
        }
        for (S64 y = y0; y <= y1; ++y)
            *at(b, static_cast<S32>(x0), static_cast<S32>(y)) = colour;
    }
    // TRUE when the icon is not turned and all of it lies inside the clip.
    bool upright_inside(S32 w, S32 h) const {
        return q == 0 && ax >= c.left && ax + w - 1 <= c.right && ay >= c.bottom &&
               ay + h - 1 <= c.top;
    }
    // FALSE when no pixel of a w x h icon can land inside the clip.
    bool reaches(S32 w, S32 h) const {
        const S64 ex = (q == 0 || q == 2) ? w - 1 : h - 1, ey = (q == 0 || q == 2) ? h - 1 : w - 1;
        const S64 x0 = (q == 0 || q == 1) ? ax : ax - ex, y0 = (q == 0 || q == 3) ? ay : ay - ey;
        return !c.empty() && x0 <= c.right && x0 + ex >= c.left && y0 <= c.top &&
               y0 + ey >= c.bottom;
    }
};

} // namespace

void G_ICON_vDecompressAndPutIndirect(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                                      G_ICON_PUT_PIXEL_FUNCTION* pPutPixel, void* vpOther) {
    if (pIcon == nullptr || pIcon->pBitmap == nullptr || s_pcolorLookup == nullptr) return;
    const S32 w = pIcon->nWidth, h = pIcon->nHeight;
    if (w <= 0 || h <= 0) return;
    const int q = quarter_of(pPutPixel);
    if (q >= 0 && pDest != nullptr) {
        const QuarterPut put{pDest, logical_clip(pDest), pptAnchor->x, pptAnchor->y, q};
        if (!put.reaches(w, h)) return;
        if (pIcon->eCompression != ICON_RLE_TRANSPARENT_COLOR) {
            decode(pIcon, s_pcolorLookup, put);
            return;
        }
        if (pIcon->pMask == nullptr) return;
        const U8 tcolor = *static_cast<const U8*>(pIcon->pMask);
        const COLOR* pal = s_pcolorLookup;
        if (DecodedIcon* d = decoded_icon(pIcon, tcolor)) {
            if (put.upright_inside((w + 7) / 8 * 8, h)) {
                // The common case (a waypoint on the chart): every block of
                // eight pixels lies inside the clip and is written whole,
                // its clear pixels as they were.
                const std::vector<BlockLanes>& lanes = lanes_in(*d, pal);
                for (size_t n = 0; n < lanes.size(); ++n) {
                    const IconBlock& b = d->blocks[n];
                    put_lanes(
                        at(pDest, static_cast<S32>(put.ax + b.nX), static_cast<S32>(put.ay + b.nY)),
                        lanes[n].mask, lanes[n].colour);
                }
                return;
            }
            for (const IconRun& r : d->runs)
                put.span(r.nX, r.nY, r.len, pal[r.index]);
            return;
        }
        decode_transparent_runs(pIcon, tcolor, [&](S32 nX, S32 nY, S32 len, U8 index) {
            put.span(nX, nY, len, pal[index]);
        });
        return;
    }
    decode(pIcon, s_pcolorLookup, [&](S32 nX, S32 nY, COLOR colour) {
        pPutPixel(pDest, pptAnchor, nX, nY, colour, vpOther);
    });
}

void G_ICON_vPut(BITMAP* pDest, const ICON* pIcon, const POINT* pptLowerLeft) {
    if (pIcon == nullptr) return;
    if (pIcon->eCompression == ICON_PNG_IMAGE32) {
        // The icon record lines up with the image records.
        if (pIcon->nWidth >= 60 && pIcon->nHeight >= 60) {
            const IMAGE img{pIcon->pBitmap, pIcon->pMask, pIcon->nWidth, pIcon->nHeight,
                            static_cast<U32>(pIcon->eCompression)};
            G_IMAGE_vPut(pDest, &img, pptLowerLeft);
        } else {
            const IMAGE32 img{pIcon->pBitmap, pIcon->pMask, pIcon->nWidth, pIcon->nHeight,
                              static_cast<U32>(pIcon->eCompression)};
            G_IMAGE32_vPutOld(pDest, &img, pptLowerLeft);
        }
        return;
    }
    G_ICON_vDecompressAndPutIndirect(pDest, pIcon, pptLowerLeft, G_ICON_vRot0PutPixel, nullptr);
}

void G_ICON_vPutRotated(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                        G_ICON_ROTATION eRotation) {
    if (pIcon == nullptr || pIcon->eCompression == ICON_PNG_IMAGE32) return;
    G_ICON_PUT_PIXEL_FUNCTION* put = G_ICON_vRot0PutPixel;
    switch (eRotation) {
    case G_ICON_ROTATE_90:
        put = G_ICON_vRot90PutPixel;
        break;
    case G_ICON_ROTATE_180:
        put = G_ICON_vRot180PutPixel;
        break;
    case G_ICON_ROTATE_270:
        put = G_ICON_vRot270PutPixel;
        break;
    default:
        break;
    }
    G_ICON_vDecompressAndPutIndirect(pDest, pIcon, pptAnchor, put, nullptr);
}

void G_ICON_vPutRotatedAngle(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                             const POINT* pptRotateCenter, double dRotateAngle) {
    if (pIcon == nullptr) return;
    if (pIcon->eCompression == ICON_PNG_IMAGE32) {
        const IMAGE32 img{pIcon->pBitmap, pIcon->pMask, pIcon->nWidth, pIcon->nHeight,
                          static_cast<U32>(pIcon->eCompression)};
        G_IMAGE32_vPutRotatedOld(pDest, &img, pptAnchor, pptRotateCenter, dRotateAngle);
        return;
    }
    // Nearest quarter turn; the conversion truncates towards zero.
    const double q = (dRotateAngle * 57.29577951471995 + 45) * 0.011111111111111112;
    const int quarter = (q > -2147483648.0 && q < 2147483647.0) ? static_cast<int>(q) : 0;
    G_ICON_PUT_PIXEL_FUNCTION* put = G_ICON_vRot0PutPixel;
    if (quarter == 1)
        put = G_ICON_vRot90PutPixel;
    else if (quarter == 2)
        put = G_ICON_vRot180PutPixel;
    else if (quarter == 3)
        put = G_ICON_vRot270PutPixel;
    G_ICON_vDecompressAndPutIndirect(pDest, pIcon, pptAnchor, put, nullptr);
}

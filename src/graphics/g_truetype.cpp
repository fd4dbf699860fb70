#include "graphics/graphics.h"
#include "graphics/g_internal.h"
#include "graphics/g_truetype_internal.h"

#include "core/runtime/h_memory.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace g_internal;

// The built-in face, generated at build time from the installed DejaVu Sans
// with one character map per font set.
extern const U8 g_au8TrueTypeFace[];
extern const U32 g_u32TrueTypeFaceSize;

const FONT_DEF g_TrueTypeFace_font_def = {
    {.pu8TTFdata = g_au8TrueTypeFace}, 0, 0, 0, g_u32TrueTypeFaceSize, 0};

namespace {

struct list_head {
    list_head* next;
    list_head* prev;
};

struct grBitmap {
    int rows;
    int width;
    int pitch;
    unsigned char* buffer;
};

struct ST {
    char ch;
    U32 height;
    int top;
    list_head i_list;
    grBitmap bit3;
};

struct TFont {
    const char* filepathname;
    int face_index;
    int cmap_index;
    int num_indices;
};

FT_Library s_FontLibrary = nullptr;
FT_Face s_FontFace = nullptr;
FTC_Manager s_ftc_Manager = nullptr;
FTC_SBitCache s_sbits_cache = nullptr;
FTC_CMapCache s_cmap_cache = nullptr;
FT_Error s_fterror = 0;
TFont s_font = {nullptr, 0, 0, 0};
FTC_ImageTypeRec s_current_font = {&s_font, 15, 15, FT_LOAD_RENDER};
list_head s_listCacheBuffer = {&s_listCacheBuffer, &s_listCacheBuffer};
bool s_bReady = false;
U32 s_u32Lookups = 0;

constexpr U32 kWorkBufferBytes = 384000;
constexpr int kPlaneWidth = 800;
constexpr int kPlaneRows = 480;

ST* entry_of(list_head* l) {
    return reinterpret_cast<ST*>(reinterpret_cast<char*>(l) - offsetof(ST, i_list));
}

FT_Error face_requester(FTC_FaceID, FT_Library, FT_Pointer, FT_Face* aface) {
    *aface = s_FontFace;
    return 0;
}

int current_cmap_index() {
    if (s_FontFace == nullptr || s_FontFace->charmap == nullptr) return 0;
    return FT_Get_Charmap_Index(s_FontFace->charmap);
}

struct Glyph {
    int top = 0, rows = 0, width = 0, pitch = 0;
    const unsigned char* buffer = nullptr;
    bool empty() const { return rows <= 0 || width <= 0 || buffer == nullptr; }
};

U32 pixel_size(U32 h) {
    return h * 60 / 44;
}

// Keeps a copy of a glyph's bitmap in the module's list.
void keep(unsigned char ch, U32 h, Glyph& g) {
    const size_t bytes = static_cast<size_t>(g.rows) * static_cast<size_t>(g.pitch);
    auto* e = static_cast<ST*>(H_MEMORY_pvMalloc(sizeof(ST)));
    auto* copy = static_cast<unsigned char*>(H_MEMORY_pvMalloc(static_cast<U32>(bytes)));
    std::memcpy(copy, g.buffer, bytes);
    e->ch = static_cast<char>(ch);
    e->height = h;
    e->top = g.top;
    e->bit3 = grBitmap{g.rows, g.width, g.pitch, copy};
    e->i_list.next = s_listCacheBuffer.next;
    e->i_list.prev = &s_listCacheBuffer;
    s_listCacheBuffer.next->prev = &e->i_list;
    s_listCacheBuffer.next = &e->i_list;
    g.buffer = copy;
}

// FreeType's small-bitmap cache keeps a glyph's top, advance and pitch in
// signed bytes and answers an empty bitmap for a glyph beyond 127 pixels
// (the digits of a 130-pixel readout): such a glyph is rendered here, at a
// size of its own so the caches' sizes are left alone, and kept in the
// module's list.
bool render_large(unsigned char ch, U32 h, Glyph& g) {
    if (ch == ' ' || s_FontFace == nullptr) return false;
    FT_Size size = nullptr;
    if (FT_New_Size(s_FontFace, &size) != 0) return false;
    FT_Size before = s_FontFace->size;
    FT_Activate_Size(size);
    bool ok = false;
    const FT_UInt gi = FT_Get_Char_Index(s_FontFace, ch);
    if (FT_Set_Pixel_Sizes(s_FontFace, 0, pixel_size(h)) == 0 && gi != 0 &&
        FT_Load_Glyph(s_FontFace, gi, FT_LOAD_RENDER) == 0) {
        const FT_GlyphSlot slot = s_FontFace->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.rows > 0 && bm.width > 0 && bm.pitch > 0 && bm.buffer != nullptr) {
            g = Glyph{};
            g.top = slot->bitmap_top;
            g.rows = static_cast<int>(bm.rows);
            g.width = static_cast<int>(bm.width);
            g.pitch = bm.pitch;
            g.buffer = bm.buffer;
            keep(ch, h, g);
            ok = true;
        }
    }
    FT_Activate_Size(before);
    FT_Done_Size(size);
    return ok;
}

// Finds the glyph of character ch at text height h, from the module's list
// or through FreeType's caches. False: the character is skipped.
bool get_glyph(unsigned char ch, U32 h, bool add, Glyph& g) {
    ST* match = nullptr;
    for (list_head* l = s_listCacheBuffer.next; l != &s_listCacheBuffer; l = l->next) {
        ST* e = entry_of(l);
        if (static_cast<unsigned char>(e->ch) == ch && e->height == h && e->bit3.buffer != nullptr)
            match = e;
    }
    if (match != nullptr) {
        g.top = match->top;
        g.rows = match->bit3.rows;
        g.width = match->bit3.width;
        g.pitch = match->bit3.pitch;
        g.buffer = match->bit3.buffer;
        return true;
    }
    if (!s_bReady) return false;
    ++s_u32Lookups;
    const U32 px = pixel_size(h);
    s_current_font.width = px;
    s_current_font.height = px;
    s_font.cmap_index = current_cmap_index();
    const FT_UInt gindex = FTC_CMapCache_Lookup(s_cmap_cache, &s_font, s_font.cmap_index, ch);
    FTC_SBit sbit = nullptr;
    s_fterror = FTC_SBitCache_Lookup(s_sbits_cache, &s_current_font, gindex, &sbit, nullptr);
    if (s_fterror != 0 || sbit == nullptr) return false;
    g = Glyph{};
    g.top = sbit->top;
    g.rows = sbit->height;
    g.width = sbit->width;
    g.pitch = sbit->pitch;
    g.buffer = sbit->buffer;
    if (g.empty() || g.pitch <= 0) {
        if (render_large(ch, h, g)) return true;
        g.rows = g.width = 0;
        g.buffer = nullptr;
        return true;
    }
    if (add) keep(ch, h, g);
    return true;
}

U32 gap(U32 h) {
    return h / 64 + 1;
}

// Width of a text: h / 2 per space, glyph width + gap per other character.
U32 measure(const unsigned char* t, U32 h) {
    U32 w = 0;
    for (; *t != 0; ++t) {
        if (*t == ' ') {
            w += h / 2;
            continue;
        }
        Glyph g;
        if (!get_glyph(*t, h, false, g)) continue;
        w += static_cast<U32>(g.width) + gap(h);
    }
    return w;
}

void put_text(BITMAP* pBmp, const unsigned char* t, const POINT* pAnchor, COLOR colorText, U32 h) {
    const Clip c = logical_clip(pBmp);
    const S64 ytop_limit = S64{pBmp->pixels_high_full_screen} - 1;
    S64 pen = pAnchor->x;
    for (; *t != 0; ++t) {
        if (*t == ' ') {
            pen += h / 2;
            continue;
        }
        Glyph g;
        if (!get_glyph(*t, h, true, g)) continue;
        if (S64{pAnchor->y} + g.top > ytop_limit) return;
        for (int s = 0; s < g.rows; ++s) {
            const S64 y = S64{pAnchor->y} + g.top - g.rows + s;
            if (y < c.bottom || y > c.top) continue;
            const unsigned char* row = g.buffer + static_cast<size_t>(g.rows - 1 - s) * g.pitch;
            for (int col = 0; col < g.width; ++col) {
                const U32 a = row[col];
                const S64 x = pen + col;
                if (a < 48 || x < c.left || x > c.right) continue;
                COLOR* p = at(pBmp, static_cast<S32>(x), static_cast<S32>(y));
                *p = tt_pixel(colorText, *p, a);
            }
        }
        pen += g.width + gap(h);
    }
}

const unsigned char* bytes(const char* s) {
    return reinterpret_cast<const unsigned char*>(s);
}

} // namespace

U32 g_truetype_u32FreeTypeLookups(void) {
    return s_u32Lookups;
}
U32 g_truetype_u32CachedGlyphs(void) {
    U32 n = 0;
    for (list_head* l = s_listCacheBuffer.next; l != &s_listCacheBuffer; l = l->next)
        ++n;
    return n;
}
int g_truetype_nCurrentCharmap(void) {
    return s_FontFace ? current_cmap_index() : -1;
}

BOOLEAN G_TRUETYPE_bInit(void) {
    // A second start-up begins from scratch rather than leaking the first.
    G_TRUETYPE_vRemoveList();
    s_bReady = false;
    if (s_ftc_Manager != nullptr)
        FTC_Manager_Done(s_ftc_Manager); // also drops the face
    else if (s_FontFace != nullptr)
        FT_Done_Face(s_FontFace);
    if (s_FontLibrary != nullptr) FT_Done_FreeType(s_FontLibrary);
    s_ftc_Manager = nullptr, s_FontFace = nullptr, s_FontLibrary = nullptr;
    if ((s_fterror = FT_Init_FreeType(&s_FontLibrary)) != 0) return FALSE;
    if ((s_fterror =
             FT_New_Memory_Face(s_FontLibrary, g_TrueTypeFace_font_def.pu8TTFdata,
                                static_cast<FT_Long>(g_u32TrueTypeFaceSize), 0, &s_FontFace)) != 0)
        return FALSE;
    if ((s_fterror = FTC_Manager_New(s_FontLibrary, 1, 0, 1024, face_requester, nullptr,
                                     &s_ftc_Manager)) != 0)
        return FALSE;
    if ((s_fterror = FTC_SBitCache_New(s_ftc_Manager, &s_sbits_cache)) != 0) return FALSE;
    if ((s_fterror = FTC_CMapCache_New(s_ftc_Manager, &s_cmap_cache)) != 0) return FALSE;
    s_font = TFont{nullptr, 0, current_cmap_index(), static_cast<int>(s_FontFace->num_glyphs)};
    s_current_font = FTC_ImageTypeRec{&s_font, 15, 15, FT_LOAD_RENDER};
    s_bReady = true;
    return TRUE;
}

void G_TRUETYPE_vSelectFontSet(int nSelectSet) {
    if (s_FontFace == nullptr || s_FontFace->num_charmaps != 3) return;
    const int index = (nSelectSet == 0 || nSelectSet == 1) ? nSelectSet : 2;
    s_FontFace->charmap = s_FontFace->charmaps[index];
}

void G_TRUETYPE_vRemoveList(void) {
    list_head* l = s_listCacheBuffer.next;
    while (l != &s_listCacheBuffer) {
        list_head* next = l->next;
        ST* e = entry_of(l);
        H_MEMORY_vFree(e->bit3.buffer);
        H_MEMORY_vFree(e);
        l = next;
    }
    s_listCacheBuffer.next = s_listCacheBuffer.prev = &s_listCacheBuffer;
}

U32 G_TRUETYPE_u32GetWidth(const char* pText, U32 u32Height, U32) {
    if (pText == nullptr) return 0;
    return measure(bytes(pText), u32Height);
}

void G_TRUETYPE_vPut(BITMAP* pBmp, const char* pText, const POINT* pAnchor, COLOR colorText,
                     U32 u32Height, U32) {
    if (pText == nullptr || pAnchor == nullptr) return;
    put_text(pBmp, bytes(pText), pAnchor, colorText, u32Height);
}

U32 G_TRUETYPE_u32GetWidthNumWidthFixed(const char* pText, U32 u32Height, U32) {
    if (pText == nullptr) return 0;
    const unsigned char zero[2] = {'0', 0};
    U32 w = 0;
    for (const unsigned char* t = bytes(pText); *t != 0; ++t) {
        const unsigned char one[2] = {*t, 0};
        w += measure((*t >= '0' && *t <= '9') ? zero : one, u32Height);
    }
    return w;
}

void G_TRUETYPE_vPutNumWidthFixed(BITMAP* pBmp, const char* pText, const POINT* pAnchor,
                                  COLOR colorText, U32 u32Height, U32) {
    if (pText == nullptr || pAnchor == nullptr) return;
    const unsigned char zero[2] = {'0', 0};
    POINT pt = *pAnchor;
    for (const unsigned char* t = bytes(pText); *t != 0; ++t) {
        const unsigned char one[2] = {*t, 0};
        put_text(pBmp, one, &pt, colorText, u32Height);
        const bool digit = *t >= '0' && *t <= '9';
        pt.x = sat(S64{pt.x} + measure(digit ? zero : one, u32Height));
    }
}

void G_TRUETYPE_vPutRotated(BITMAP* pBmp, const char* pText, const POINT* pptAnchor,
                            const POINT* pptRotateCenter, double dRotateAngle, COLOR colorText,
                            U32 u32Height, U32) {
    if (pText == nullptr || pptAnchor == nullptr || pptRotateCenter == nullptr) return;
    const unsigned char* t = bytes(pText);
    const S64 H = S64{u32Height} + 34;
    // The work image must fit the work buffer; a text too long for it is cut.
    const S64 max_w = static_cast<S64>(kWorkBufferBytes / 4) / H;
    if (max_w <= 0) return;
    const S64 W = std::min<S64>(S64{measure(t, u32Height)} + 32, max_w);
    auto* work = static_cast<U8*>(H_MEMORY_pvMalloc(kWorkBufferBytes));
    if (work == nullptr) return;
    std::memset(work, 0, static_cast<size_t>(W * H * 4));
    const U8 red = static_cast<U8>((colorText >> 11) << 3);
    const U8 green = static_cast<U8>(((colorText >> 5) & 0x3F) << 2);
    const U8 blue = static_cast<U8>((colorText & 0x1F) << 3);
    S64 pen = 0;
    for (; *t != 0 && pen < W; ++t) {
        if (*t == ' ') {
            pen += u32Height / 2;
            continue;
        }
        Glyph g;
        if (!get_glyph(*t, u32Height, false, g)) continue;
        for (int s = 0; s < g.rows; ++s) {
            const S64 row = 32 + g.top - g.rows + s;
            if (row < 0 || row >= H) continue;
            const unsigned char* src = g.buffer + static_cast<size_t>(g.rows - 1 - s) * g.pitch;
            for (int col = 0; col < g.width; ++col) {
                const S64 x = pen + col;
                if (x >= W || src[col] == 0) continue;
                U8* rec = work + 4 * (row * W + x);
                rec[0] = red, rec[1] = green, rec[2] = blue, rec[3] = src[col];
            }
        }
        pen += g.width + gap(u32Height);
    }
    const IMAGE32 img{work, nullptr, static_cast<S32>(W), static_cast<S32>(H), 0};
    const POINT centre{pptRotateCenter->x, sat(S64{pptRotateCenter->y} + 32)};
    G_IMAGE32_vPutRotated(pBmp, &img, pptAnchor, &centre, dRotateAngle);
    H_MEMORY_vFree(work);
}

void G_TRUETYPE_vPutOutlined(BITMAP* pBmp, const char* pText, const POINT* pAnchor, COLOR colorText,
                             U32 u32HeightFont, U32, COLOR colorOutline) {
    if (pText == nullptr || pAnchor == nullptr || !s_bReady) return;
    const S64 h = u32HeightFont;
    if (h <= 0 || h > kPlaneRows) return;
    // A size of our own, so the sizes the caches keep are left alone.
    FT_Size size = nullptr;
    if (FT_New_Size(s_FontFace, &size) != 0) return;
    FT_Activate_Size(size);
    FT_Set_Char_Size(s_FontFace, 0, static_cast<FT_F26Dot6>(h * 64), 800, 480);
    FT_Set_Pixel_Sizes(s_FontFace, 0, static_cast<FT_UInt>(pixel_size(static_cast<U32>(h))));
    auto* text = static_cast<U8*>(H_MEMORY_pvMalloc(kWorkBufferBytes));
    auto* halo = static_cast<U8*>(H_MEMORY_pvMalloc(kWorkBufferBytes));
    if (text == nullptr || halo == nullptr) {
        H_MEMORY_vFree(text);
        H_MEMORY_vFree(halo);
        FT_Done_Size(size);
        return;
    }
    std::memset(text, 0, kWorkBufferBytes);
    std::memset(halo, 0, kWorkBufferBytes);
    S64 pen = 0, top_row = 0;
    for (const unsigned char* t = bytes(pText); *t != 0; ++t) {
        if (*t == ' ') {
            pen += h / 2;
            continue;
        }
        const FT_UInt gi = FT_Get_Char_Index(s_FontFace, *t);
        if (FT_Load_Glyph(s_FontFace, gi, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot slot = s_FontFace->glyph;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& bm = slot->bitmap;
        const S64 b = slot->metrics.height == slot->metrics.horiBearingY
                          ? h
                          : h - (slot->metrics.height - slot->metrics.horiBearingY) / 64;
        const S64 rows = bm.rows, width = bm.width;
        if (b + rows > kPlaneRows - 1) break;
        if (pen + 2 + width + 2 > kPlaneWidth) break; // the plane ends here
        top_row = std::max(top_row, b + 2 + rows);
        for (S64 r = 0; r < rows; ++r) {
            const S64 prow = b + 2 + (rows - 1 - r); // bitmap row r counts from the top
            if (prow < 0 || prow >= kPlaneRows) continue;
            const unsigned char* src = bm.buffer + r * bm.pitch;
            for (S64 col = 0; col < width; ++col)
                text[prow * kPlaneWidth + pen + 2 + col] = src[col];
        }
        pen += width + h / 64 + 2;
    }
    const S64 used = std::min<S64>(pen + 4, kPlaneWidth);
    const S64 rows_used = std::min<S64>(std::max(2 * h + 4, top_row + 3), kPlaneRows);
    for (S64 y = 0; y < rows_used; ++y) {
        for (S64 x = 0; x < used; ++x) {
            if (text[y * kPlaneWidth + x] != 0) continue;
            S64 D = 0x7FFF;
            for (S64 yy = std::max<S64>(0, y - 2); yy <= std::min<S64>(kPlaneRows - 1, y + 2); ++yy)
                for (S64 xx = std::max<S64>(0, x - 2); xx <= std::min<S64>(kPlaneWidth - 1, x + 2);
                     ++xx) {
                    const U8 cov = text[yy * kPlaneWidth + xx];
                    if (cov == 0) continue;
                    const double dist =
                        std::sqrt(static_cast<double>((xx - x) * (xx - x) + (yy - y) * (yy - y)));
                    D = std::min<S64>(D, static_cast<S64>(256 * dist) + (255 - cov));
                }
            if (D < 257)
                halo[y * kPlaneWidth + x] = 255;
            else if (D < 512)
                halo[y * kPlaneWidth + x] = static_cast<U8>(511 - D);
        }
    }
    const Clip c = logical_clip(pBmp);
    for (S64 y = 0; y < rows_used; ++y) {
        const S64 by = S64{pAnchor->y} + y - h - 2;
        if (by < c.bottom || by > c.top) continue;
        for (S64 x = 0; x < used; ++x) {
            const S64 bx = S64{pAnchor->x} + x - 2;
            if (bx < c.left || bx > c.right) continue;
            const U8 cov = text[y * kPlaneWidth + x], hv = halo[y * kPlaneWidth + x];
            COLOR* p = at(pBmp, static_cast<S32>(bx), static_cast<S32>(by));
            if (cov > 240)
                *p = colorText;
            else if (cov > 0)
                *p = blend_exact565(colorText, colorOutline, cov);
            else if (hv > 0)
                *p = blend_exact565(colorOutline, *p, hv);
        }
    }
    H_MEMORY_vFree(text);
    H_MEMORY_vFree(halo);
    FT_Done_Size(size);
}

// JP2 file boxes: recognises the signature, reads the header box (image
// header and colour specification) and finds the contiguous codestream.
#include "jpeg2000/jp2d_internal.h"

namespace {

constexpr U32 box_type(char a, char b, char c, char e) {
    return (U32(U8(a)) << 24) | (U32(U8(b)) << 16) | (U32(U8(c)) << 8) | U32(U8(e));
}
constexpr U32 T_SIGNATURE = box_type('j', 'P', ' ', ' ');
constexpr U32 T_HEADER = box_type('j', 'p', '2', 'h');
constexpr U32 T_IHDR = box_type('i', 'h', 'd', 'r');
constexpr U32 T_COLR = box_type('c', 'o', 'l', 'r');
constexpr U32 T_PCLR = box_type('p', 'c', 'l', 'r');
constexpr U32 T_CMAP = box_type('c', 'm', 'a', 'p');
constexpr U32 T_FTYP = box_type('f', 't', 'y', 'p');
constexpr U32 BRAND_JP2 = box_type('j', 'p', '2', ' ');
constexpr U32 BRAND_JPX = box_type('j', 'p', 'x', ' ');
constexpr U32 T_CODESTREAM = box_type('j', 'p', '2', 'c');

struct Box {
    U32 type;
    U32 content; // position of the content
    U32 end;     // one past the box; 0xFFFFFFFF when it runs to the end of the data
};

JP2_Error read_box(JP2_Cache* cache, U32 pos, U32 limit, Box* box) {
    U32 lbox = 0;
    if (JP2_Cache_Read_ULong(cache, pos, &lbox)) return JP2_ERR_TRUNCATED;
    if (JP2_Cache_Read_ULong(cache, pos + 4, &box->type)) return JP2_ERR_TRUNCATED;
    U64 header = 8, length = lbox;
    if (lbox == 1) {
        U32 hi = 0, lo = 0;
        if (JP2_Cache_Read_ULong(cache, pos + 8, &hi) || JP2_Cache_Read_ULong(cache, pos + 12, &lo))
            return JP2_ERR_TRUNCATED;
        if (hi) return JP2_ERR_RANGE;
        header = 16;
        length = lo;
    } else if (lbox == 0) {
        length = U64(limit) - pos;
    }
    if (length < header || U64(pos) + length > limit) return JP2_ERR_SYNTAX;
    box->content = static_cast<U32>(pos + header);
    box->end = static_cast<U32>(pos + length);
    return JP2_OK;
}

S32 colour_from_enum(U32 cs) {
    switch (cs) {
    case 16:
        return JP2_COLOUR_SRGB;
    case 17:
        return JP2_COLOUR_GREY;
    case 18:
        return JP2_COLOUR_SYCC;
    case 12:
        return JP2_COLOUR_CMYK;
    case 14:
        return JP2_COLOUR_LAB;
    default:
        return 0;
    }
}

JP2_Error read_header_box(JP2_Decomp* d, const Box& header, bool* have_ihdr, bool* have_cmap) {
    U32 p = header.content;
    bool have_colr = false;
    S32 best_prec = -1000;
    while (p < header.end) {
        Box b{};
        JP2_Error e = read_box(d->cache, p, header.end, &b);
        if (e) return e;
        if (b.type == T_IHDR) {
            U16 nc = 0;
            if (b.end - b.content < 14) return JP2_ERR_SYNTAX;
            if (JP2_Cache_Read_UShort(d->cache, b.content + 8, &nc)) return JP2_ERR_TRUNCATED;
            if (nc == 0 || nc > JP2_MAX_COMPONENTS) return JP2_ERR_COMPONENTS;
            d->header_components = nc;
            *have_ihdr = true;
        } else if (b.type == T_COLR) {
            // The first specification of the highest precedence is the one in force.
            U8 meth = 0, prec = 0;
            if (b.end - b.content < 3) return JP2_ERR_SYNTAX;
            if (JP2_Cache_Read_UChar(d->cache, b.content, &meth) ||
                JP2_Cache_Read_UChar(d->cache, b.content + 1, &prec))
                return JP2_ERR_TRUNCATED;
            S32 code = JP2_COLOUR_GREY;
            if (meth == 1) {
                U32 cs = 0;
                if (b.end - b.content < 7) return JP2_ERR_SYNTAX;
                if (JP2_Cache_Read_ULong(d->cache, b.content + 3, &cs)) return JP2_ERR_TRUNCATED;
                code = colour_from_enum(cs);
                // Other enumerated spaces are taken as greyscale of precedence 128.
                if (code == 0) {
                    code = JP2_COLOUR_GREY;
                    prec = 128;
                }
            } else if (meth == 2 || meth == 3) {
                if (b.end - b.content < 3 + 128) return JP2_ERR_COLOUR_SPACE;
                code = JP2_COLOUR_ICC;
            }
            if (!have_colr || S32(prec) > best_prec) {
                d->colour_space = code;
                best_prec = prec;
            }
            have_colr = true;
        } else if (b.type == T_PCLR) {
            // Palette indices are delivered as they are; the caller applies the palette.
            d->has_palette = true;
        } else if (b.type == T_CMAP) {
            *have_cmap = true;
        }
        if (b.end <= p) break;
        p = b.end;
    }
    return JP2_OK;
}

} // namespace

JP2_Error JP2_File_Read_To_Codestream(JP2_Decomp* d, U32* start) {
    *start = 0;
    U32 w[3] = {};
    for (U32 i = 0; i < 3; ++i)
        if (JP2_Cache_Read_ULong(d->cache, 4 * i, &w[i])) w[0] = 0;
    if (w[0] != 12 || w[1] != T_SIGNATURE || w[2] != 0x0D0A870A) {
        // A raw codestream: Csiz sits at byte 40 (SOC, SIZ, Lsiz, Rsiz, eight sizes).
        d->is_jp2 = false;
        U16 csiz = 0;
        if (JP2_Cache_Read_UShort(d->cache, 40, &csiz)) return JP2_ERR_DATA_END;
        if (csiz == 0 || csiz > JP2_MAX_COMPONENTS) return JP2_ERR_COMPONENTS;
        d->header_components = csiz;
        return JP2_OK;
    }
    // The file-type box must name the JP2 brand (or JPX, which reads as JP2) as its
    // brand or in its compatibility list; otherwise the data is no JP2 file.
    Box ftyp{};
    bool jp2 = false;
    if (!read_box(d->cache, 12, 0xFFFFFFFFu, &ftyp) && ftyp.type == T_FTYP && ftyp.end - 12 >= 20 &&
        ftyp.end != 0xFFFFFFFFu) {
        for (U32 q = ftyp.content; q + 4 <= ftyp.end && !jp2; q += q == ftyp.content ? 8 : 4) {
            U32 brand = 0;
            if (JP2_Cache_Read_ULong(d->cache, q, &brand)) break;
            jp2 = brand == BRAND_JP2 || brand == BRAND_JPX;
        }
    }
    if (!jp2) return JP2_ERR_SYNTAX;
    d->is_jp2 = true;
    bool have_ihdr = false, have_cmap = false;
    U32 p = ftyp.end;
    for (;;) {
        Box b{};
        JP2_Error e = read_box(d->cache, p, 0xFFFFFFFFu, &b);
        if (e) return e;
        if (b.type == T_HEADER) {
            e = read_header_box(d, b, &have_ihdr, &have_cmap);
            if (e) return e;
        } else if (b.type == T_CODESTREAM) {
            if (!have_ihdr) return JP2_ERR_SYNTAX;
            if (have_cmap && !d->has_palette) return JP2_ERR_CMAP_WITHOUT_PALETTE;
            if (d->has_palette && !have_cmap) return JP2_ERR_PALETTE_WITHOUT_CMAP;
            *start = b.content;
            return JP2_OK;
        }
        if (b.end == 0xFFFFFFFFu || b.end <= p) return JP2_ERR_SYNTAX;
        p = b.end;
    }
}

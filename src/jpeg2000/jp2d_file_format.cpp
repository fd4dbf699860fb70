// JP2 file boxes: recognises the signature, reads the header box (image
// header and colour description) and finds the contiguous codestream.
#include "jpeg2000/jp2d_internal.h"

#include <cstring>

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
constexpr U32 T_CDEF = box_type('c', 'd', 'e', 'f');
constexpr U32 T_RES = box_type('r', 'e', 's', ' ');
constexpr U32 T_RESC = box_type('r', 'e', 's', 'c');
constexpr U32 T_RESD = box_type('r', 'e', 's', 'd');
constexpr U32 T_XML = box_type('x', 'm', 'l', ' ');
constexpr U32 T_IPR = box_type('j', 'p', '2', 'i');
constexpr U32 T_UUID = box_type('u', 'u', 'i', 'd');
constexpr U32 T_UINF = box_type('u', 'i', 'n', 'f');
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
    // The read's own code: at the top level the data may simply end there.
    JP2_Error e = JP2_Cache_Read_ULong(cache, pos, &lbox);
    if (!e) e = JP2_Cache_Read_ULong(cache, pos + 4, &box->type);
    if (e) return e;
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

// NE (u16), NPC (u8), NPC depth bytes, then NE rows of NPC values.
JP2_Error read_palette(JP2_Decomp* d, const Box& b) {
    JP2_Cache* c = d->cache;
    JP2_Palette& pl = d->palette;
    U32 ne = 0, npc = 0;
    if (JP2_Cache_Read_UInt(c, b.content, 2, &ne) || JP2_Cache_Read_UInt(c, b.content + 2, 1, &npc))
        return JP2_ERR_TRUNCATED;
    if (ne == 0 || npc == 0) return JP2_ERR_SYNTAX;
    // A box length is only a claim: the entries (a byte each at least) must
    // be in the file before room is made for them.
    const U64 least = 3 + U64(npc) + U64(ne) * npc;
    U32 last = 0;
    if (U64(b.end) - b.content < least ||
        JP2_Cache_Read_UInt(c, U32(b.content + least - 1), 1, &last))
        return JP2_ERR_TRUNCATED;
    pl.sign = jp2_alloc_array<U8>(d->memory, 2 * U64(npc));
    pl.values = jp2_alloc_array<U32*>(d->memory, npc);
    U32* all = jp2_alloc_array<U32>(d->memory, U64(ne) * npc);
    if (!pl.sign || !pl.values || !all) {
        jp2_free(d->memory, all);
        return JP2_ERR_MEMORY;
    }
    d->palette_block = all;
    pl.depth = pl.sign + npc;
    pl.entries = ne;
    pl.columns = npc;
    U64 row = 0;
    for (U32 k = 0; k < npc; ++k) {
        U32 byte = 0;
        if (JP2_Cache_Read_UInt(c, b.content + 3 + k, 1, &byte)) return JP2_ERR_TRUNCATED;
        pl.sign[k] = U8(byte >> 7);
        pl.depth[k] = U8((byte & 0x7F) + 1);
        if (pl.depth[k] > 32) return JP2_ERR_RANGE;
        pl.values[k] = all + U64(k) * ne;
        row += (pl.depth[k] + 7) / 8;
    }
    // The box must hold every entry it claims.
    if (U64(b.end) - b.content < 3 + U64(npc) + row * ne) return JP2_ERR_TRUNCATED;
    U32 pos = b.content + 3 + npc;
    for (U32 e = 0; e < ne; ++e)
        for (U32 k = 0; k < npc; ++k) {
            U32 bytes = (pl.depth[k] + 7) / 8;
            if (JP2_Cache_Read_UInt(c, pos, bytes, &pl.values[k][e])) return JP2_ERR_TRUNCATED;
            pos += bytes;
        }
    return JP2_OK;
}

// cmap: CMP (u16), MTYP (u8), PCOL (u8) per entry; cdef: N (u16), then Cn,
// Typ, Asoc (u16 each) per entry. Both kept as three values per entry.
JP2_Error read_triples(JP2_Decomp* d, const Box& b, bool cdef) {
    U32 n = 0, pos = b.content;
    if (cdef) {
        if (JP2_Cache_Read_UInt(d->cache, pos, 2, &n)) return JP2_ERR_TRUNCATED;
        pos += 2;
        if (U64(b.end) - pos < 6 * U64(n)) return JP2_ERR_TRUNCATED;
    } else {
        n = (b.end - b.content) / 4;
    }
    if (n == 0) return JP2_OK;
    // The entries must be in the file, not only in the box length, before
    // room is made for them.
    U32 last = 0;
    if (JP2_Cache_Read_UInt(d->cache, U32(pos + U64(n) * (cdef ? 6 : 4) - 1), 1, &last))
        return JP2_ERR_TRUNCATED;
    U32* t = jp2_alloc_array<U32>(d->memory, 3 * U64(n));
    if (!t) return JP2_ERR_MEMORY;
    (cdef ? d->cdef : d->cmap) = t;
    (cdef ? d->ncdef : d->ncmap) = n;
    const U32 sizes[2][3] = {{2, 1, 1}, {2, 2, 2}};
    for (U32 i = 0; i < 3 * n; ++i) {
        U32 bytes = sizes[cdef][i % 3];
        if (JP2_Cache_Read_UInt(d->cache, pos, bytes, &t[i])) return JP2_ERR_TRUNCATED;
        pos += bytes;
    }
    return JP2_OK;
}

// "res ": 18-byte "resc" and "resd" boxes of VRN, VRD, HRN, HRD (u16), VRE, HRE (i8).
JP2_Error read_resolution(JP2_Decomp* d, const Box& b) {
    for (U32 p = b.content; p < b.end; p += 18) {
        U32 lbox = 0, type = 0, f[6] = {};
        if (U64(p) + 18 > b.end || JP2_Cache_Read_UInt(d->cache, p, 4, &lbox) ||
            JP2_Cache_Read_UInt(d->cache, p + 4, 4, &type) || lbox != 18 ||
            (type != T_RESC && type != T_RESD))
            return JP2_ERR_RES_BOX;
        for (U32 i = 0; i < 6; ++i)
            if (JP2_Cache_Read_UInt(d->cache, p + 8 + 2 * (i < 4 ? i : 4) + (i == 5 ? 1 : 0),
                                    i < 4 ? 2 : 1, &f[i]))
                return JP2_ERR_TRUNCATED;
        U32 which = type == T_RESD ? 1 : 0;
        d->res[which] = {U16(f[0]), U16(f[1]), S8(U8(f[4])), U16(f[2]), U16(f[3]), S8(U8(f[5]))};
        d->have_res[which] = true;
    }
    return JP2_OK;
}

// METH, PREC, APPROX, then an enumerated colour space or an ICC profile.
JP2_Error read_colour(JP2_Decomp* d, const Box& b) {
    U32 meth = 0, prec = 0, approx = 0;
    if (b.end - b.content < 3) return JP2_ERR_SYNTAX;
    if (JP2_Cache_Read_UInt(d->cache, b.content, 1, &meth) ||
        JP2_Cache_Read_UInt(d->cache, b.content + 1, 1, &prec) ||
        JP2_Cache_Read_UInt(d->cache, b.content + 2, 1, &approx))
        return JP2_ERR_TRUNCATED;
    JP2_Decomp::CSpec cs{JP2_COLOUR_GREY, S32(prec), S32(approx), nullptr, 0, {}, false};
    if (meth == 1) {
        U32 e = 0;
        if (JP2_Cache_Read_UInt(d->cache, b.content + 3, 4, &e)) return JP2_ERR_TRUNCATED;
        cs.code = colour_from_enum(e);
        // Other enumerated spaces are taken as greyscale of precedence 128.
        if (cs.code == 0) cs = {JP2_COLOUR_GREY, 128, 4, nullptr, 0, {}, false};
        if (cs.code == JP2_COLOUR_LAB) {
            U32 v[7] = {};
            cs.lab_defaults = b.end - b.content != 35;
            for (U32 i = 0; i < 7 && !cs.lab_defaults; ++i)
                if (JP2_Cache_Read_UInt(d->cache, b.content + 7 + 4 * i, 4, &v[i]))
                    return JP2_ERR_TRUNCATED;
            cs.lab = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
        }
    } else if (meth == 2 || meth == 3) {
        const U32 len = b.end - b.content - 3;
        if (b.end - b.content < 3 + 128) return JP2_ERR_COLOUR_SPACE;
        // The whole profile must be there before room is made for it.
        U32 last = 0;
        if (JP2_Cache_Read_UInt(d->cache, b.end - 1, 1, &last)) return JP2_ERR_TRUNCATED;
        cs.code = JP2_COLOUR_ICC;
        cs.profile = jp2_alloc_array<U8>(d->memory, 2 * U64(len));
        if (!cs.profile) return JP2_ERR_MEMORY;
        cs.profile_len = len;
        U32 got = 0;
        JP2_Cache_Read(d->cache, b.content + 3, len, &got, cs.profile);
        if (got != len) {
            jp2_free(d->memory, cs.profile);
            return JP2_ERR_TRUNCATED;
        }
    }
    return JP2_File_CSpec_Add(d, cs);
}

// Lists a top-level metadata box; other boxes are left alone.
JP2_Error list_meta_box(JP2_Decomp* d, const Box& b) {
    const U32 length = b.end == 0xFFFFFFFFu ? 0xFFFFFFFFu : b.end - b.content;
    switch (b.type) {
    case T_XML:
        return JP2_File_Meta_Data_Add(d, JP2_META_XML, b.content, length, nullptr);
    case T_IPR:
        return JP2_File_Meta_Data_Add(d, JP2_META_IPR, b.content, length, nullptr);
    case T_UINF:
        return JP2_File_Meta_Data_Add(d, JP2_META_UINF, b.content, length, nullptr);
    case T_UUID: {
        U8 id[16];
        U32 got = 0;
        if (length != 0xFFFFFFFFu && length < 16) return JP2_ERR_TRUNCATED;
        JP2_Cache_Read(d->cache, b.content, 16, &got, id);
        if (got != 16) return JP2_ERR_TRUNCATED;
        return JP2_File_Meta_Data_Add(d, JP2_META_UUID, b.content + 16,
                                      length == 0xFFFFFFFFu ? length : length - 16, id);
    }
    default:
        return JP2_OK;
    }
}

JP2_Error read_header_box(JP2_Decomp* d, const Box& header, bool* have_ihdr, bool* have_cmap) {
    U32 p = header.content;
    while (p < header.end) {
        Box b{};
        JP2_Error e = read_box(d->cache, p, header.end, &b);
        // Inside the header box a sub-box was announced: its end is missing.
        if (e == JP2_ERR_DATA_END) return JP2_ERR_TRUNCATED;
        if (e) return e;
        if (b.type == T_IHDR) {
            U16 nc = 0;
            if (b.end - b.content < 14) return JP2_ERR_SYNTAX;
            if (JP2_Cache_Read_UShort(d->cache, b.content + 8, &nc)) return JP2_ERR_TRUNCATED;
            if (nc == 0 || nc > JP2_MAX_COMPONENTS) return JP2_ERR_COMPONENTS;
            d->header_components = nc;
            *have_ihdr = true;
        } else if (b.type == T_COLR) {
            e = read_colour(d, b);
        } else if (b.type == T_PCLR) {
            // Palette indices are delivered as they are; the caller applies the palette.
            if (!d->has_palette) e = read_palette(d, b);
            d->has_palette = true;
        } else if (b.type == T_CMAP) {
            if (!*have_cmap) e = read_triples(d, b, false);
            *have_cmap = true;
        } else if (b.type == T_CDEF) {
            if (!d->cdef) e = read_triples(d, b, true);
        } else if (b.type == T_RES) {
            e = read_resolution(d, b);
        }
        if (e) return e;
        if (b.end <= p) break;
        p = b.end;
    }
    return JP2_OK;
}

} // namespace

bool JP2_File_Check_Format(JP2_Decomp* d, U32* ftyp_end) {
    U32 w[3] = {};
    for (U32 i = 0; i < 3; ++i)
        if (JP2_Cache_Read_ULong(d->cache, 4 * i, &w[i])) w[0] = 0;
    if (w[0] != 12 || w[1] != T_SIGNATURE || w[2] != 0x0D0A870A) return false;
    *ftyp_end = 12;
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
    if (jp2) *ftyp_end = ftyp.end;
    return jp2;
}

JP2_Error JP2_File_Read_To_Codestream_Box(JP2_Decomp* d, U32* start, U32 ftyp_end) {
    *start = 0;
    bool have_ihdr = false, have_cmap = false;
    U32 p = ftyp_end;
    for (;;) {
        Box b{};
        JP2_Error e = read_box(d->cache, p, 0xFFFFFFFFu, &b);
        if (e) return e;
        if (b.type == T_HEADER) {
            e = read_header_box(d, b, &have_ihdr, &have_cmap);
            if (e) return e;
        } else if ((e = list_meta_box(d, b))) {
            return e;
        } else if (b.type == T_CODESTREAM) {
            d->meta_walk = b.end == 0xFFFFFFFFu ? 0 : b.end;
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

namespace {

// Colour channels of the colour space in force.
U32 colour_channels(const JP2_Decomp* d) {
    switch (d->colour_space) {
    case JP2_COLOUR_GREY:
        return 1;
    case JP2_COLOUR_SRGB:
    case JP2_COLOUR_SYCC:
    case JP2_COLOUR_LAB:
        return 3;
    case JP2_COLOUR_CMYK:
        return 4;
    case JP2_COLOUR_ICC:
        return d->icc_channels;
    default:
        return 0;
    }
}

// Builds the map and descriptions while they are being worked out.
struct Map_Builder {
    JP2_Decomp* d;
    U32 n = 0; // channels mapped so far
    bool add(U32 comp, U32 type, U32 assoc) {
        const U32 csiz = d->image->Csiz;
        if (comp >= csiz || d->channel_of[comp] != csiz) return false;
        d->channel_of[comp] = n;
        d->channel_map[n++] = comp;
        d->defs[d->ndefs++] = {type, assoc};
        return true;
    }
};

} // namespace

JP2_Error JP2_File_Build_Component_Map(JP2_Decomp* d) {
    const U32 csiz = d->image->Csiz;
    const JP2_Palette& pl = d->palette;
    if (d->cmap && !d->has_palette) return JP2_ERR_CMAP_WITHOUT_PALETTE;
    if (d->has_palette && !d->cmap) return JP2_ERR_PALETTE_WITHOUT_CMAP;
    const U32 npc = d->has_palette ? pl.columns : 0;
    d->channel_map = jp2_alloc_array<U32>(d->memory, 2 * U64(csiz));
    d->defs = jp2_alloc_array<JP2_Channel_Def>(d->memory, U64(npc) + csiz);
    if (!d->channel_map || !d->defs) return JP2_ERR_MEMORY;
    d->channel_of = d->channel_map + csiz;
    for (U32 c = 0; c < csiz; ++c)
        d->channel_of[c] = csiz;
    d->ndefs = 0;
    const U32 n = colour_channels(d);
    const U32* cm = d->cmap;
    const U32* cd = d->cdef;
    auto palette_entry = [&](U32 cn) { return cn < d->ncmap && cm[3 * cn + 1] == 1; };
    // The component a channel definition names: through the mapping when there is one.
    auto component_of = [&](U32 cn) { return cm ? (cn < d->ncmap ? cm[3 * cn] : csiz) : cn; };
    Map_Builder mb{d};

    if (d->has_palette) {
        // The palette's columns in colour order, then opacity, then the rest.
        U32 first = d->ncmap;
        for (U32 i = 0; i < d->ncmap && first == d->ncmap; ++i)
            if (cm[3 * i + 1] == 1) first = i;
        if (first == d->ncmap || cm[3 * first] >= csiz) return JP2_ERR_PALETTE_MAPPING;
        U32* order = jp2_alloc_array<U32>(d->memory, 2 * U64(npc));
        if (!order) return JP2_ERR_MEMORY;
        bool* used = reinterpret_cast<bool*>(order + npc);
        U32 k = 0;
        JP2_Error e = JP2_OK;
        auto take = [&](U32 pcol, U32 type, U32 assoc) {
            if (pcol >= npc) return false;
            if (used[pcol]) return true;
            used[pcol] = true;
            order[k++] = pcol;
            d->defs[d->ndefs++] = {type, assoc};
            return true;
        };
        for (U32 i = 1; i <= n && !e; ++i) {
            U32 cn = d->ncmap;
            if (cd) {
                U32 j = 0;
                while (j < d->ncdef && !(cd[3 * j + 2] == i && cd[3 * j + 1] == 0))
                    ++j;
                if (j == d->ncdef) e = JP2_ERR_CHANNEL_DEFINITION;
                cn = j < d->ncdef ? cd[3 * j] : cn;
            } else {
                cn = i - 1;
            }
            if (!e && (!palette_entry(cn) || !take(cm[3 * cn + 2], 0, i)))
                e = JP2_ERR_PALETTE_MAPPING;
        }
        for (U32 j = 0; j < d->ncdef && !e; ++j)
            if ((cd[3 * j + 1] == 1 || cd[3 * j + 1] == 2) && palette_entry(cd[3 * j]))
                take(cm[3 * cd[3 * j] + 2], cd[3 * j + 1], cd[3 * j + 2]);
        for (U32 c = 0; c < npc && !e; ++c)
            take(c, JP2_CHANNEL_UNSPECIFIED, 0);
        if (!e) {
            // Reorder the columns with their sign and depth bytes.
            U32** values = jp2_alloc_array<U32*>(d->memory, npc);
            U8* bytes = jp2_alloc_array<U8>(d->memory, 2 * U64(npc));
            if (!values || !bytes) {
                e = JP2_ERR_MEMORY;
            } else {
                for (U32 c = 0; c < npc; ++c) {
                    values[c] = pl.values[order[c]];
                    bytes[c] = pl.sign[order[c]];
                    bytes[npc + c] = pl.depth[order[c]];
                }
                for (U32 c = 0; c < npc; ++c) {
                    d->palette.values[c] = values[c];
                    d->palette.sign[c] = bytes[c];
                    d->palette.depth[c] = bytes[npc + c];
                }
            }
            jp2_free(d->memory, values);
            jp2_free(d->memory, bytes);
        }
        jp2_free(d->memory, order);
        if (e) return e;
        // The index channel is decoded channel 0; the descriptions above cover it.
        U32 comp = cm[3 * first];
        d->channel_of[comp] = 0;
        d->channel_map[0] = comp;
        mb.n = 1;
    }
    // Colour channels not from the palette, then opacity, each by its definition.
    for (U32 i = 1; i <= n; ++i)
        for (U32 j = 0; j < d->ncdef; ++j)
            if (cd[3 * j + 2] == i && cd[3 * j + 1] == 0 && !palette_entry(cd[3 * j]))
                mb.add(component_of(cd[3 * j]), 0, i);
    for (U32 a = 0; a <= n; ++a)
        for (U32 j = 0; j < d->ncdef; ++j)
            if (cd[3 * j + 2] == a && (cd[3 * j + 1] == 1 || cd[3 * j + 1] == 2) &&
                !palette_entry(cd[3 * j]))
                mb.add(component_of(cd[3 * j]), cd[3 * j + 1], a);
    // Every other component in order.
    for (U32 c = 0; c < csiz; ++c)
        if (d->channel_of[c] == csiz) {
            bool colour = d->ndefs < n && !cd;
            mb.add(c, colour ? 0 : JP2_CHANNEL_UNSPECIFIED, colour ? d->ndefs + 1 : 0);
        }
    return JP2_OK;
}

void JP2_File_Free_Boxes(JP2_Decomp* d) {
    JP2_Memory* m = d->memory;
    jp2_free(m, d->palette_block);
    JP2_File_CSpec_Free(d);
    JP2_File_Meta_Data_Free(d);
    jp2_free(m, d->palette.values);
    jp2_free(m, d->palette.sign);
    jp2_free(m, d->cmap);
    jp2_free(m, d->cdef);
    jp2_free(m, d->channel_map);
    jp2_free(m, d->defs);
}

void JP2_File_CSpec_Init(JP2_Decomp* d) {
    d->ncspec = 0;
    d->cspec_in_force = -1;
}

// Appends a colour description (taking its profile); the first of the
// highest precedence is the one in force.
JP2_Error JP2_File_CSpec_Add(JP2_Decomp* d, const JP2_Decomp::CSpec& cs) {
    if (!jp2_grow(d->memory, d->cspecs, d->cspec_cap, U64(d->ncspec) + 1)) {
        U8* profile = cs.profile;
        jp2_free(d->memory, profile);
        return JP2_ERR_MEMORY;
    }
    d->cspecs[d->ncspec++] = cs;
    const S32 best = d->cspec_in_force < 0 ? -1000 : d->cspecs[d->cspec_in_force].precedence;
    if (cs.precedence > best) return JP2_File_CSpec_Set(d, d->ncspec - 1);
    return JP2_OK;
}

void JP2_File_CSpec_Free(JP2_Decomp* d) {
    JP2_Memory* m = d->memory;
    for (U32 i = 0; i < d->ncspec; ++i)
        jp2_free(m, d->cspecs[i].profile);
    jp2_free(m, d->cspecs);
    jp2_free(m, d->cspec_out);
    d->ncspec = d->cspec_cap = 0;
}

// The metadata lists and the getters' scratch buffer.
void JP2_File_Meta_Data_Free(JP2_Decomp* d) {
    for (U32 k = 0; k < 5; ++k)
        jp2_free(d->memory, d->meta[k]);
    jp2_free(d->memory, d->scratch);
}

JP2_Error JP2_File_CSpec_Set(JP2_Decomp* d, U32 i) {
    if (i >= d->ncspec) return JP2_ERR_CSPEC_INDEX;
    const JP2_Decomp::CSpec& cs = d->cspecs[i];
    U32 channels = 0;
    if (cs.code == JP2_COLOUR_ICC) {
        bool usable = false;
        JP2_Error e = JP2_ICC_Check(cs.profile, cs.profile_len, &usable, &channels);
        if (e) return e;
    }
    d->cspec_in_force = S32(i);
    d->colour_space = cs.code;
    d->icc_channels = channels;
    return JP2_OK;
}

JP2_Error JP2_File_Meta_Data_Add(JP2_Decomp* d, U32 kind, U32 content, U32 length, const U8* id) {
    // A UUID item is found by its identifier: one without it is refused.
    if (kind == JP2_META_UUID && !id) return JP2_ERR_GENERAL;
    if (!jp2_grow(d->memory, d->meta[kind], d->meta_cap[kind], U64(d->nmeta[kind]) + 1))
        return JP2_ERR_MEMORY;
    JP2_Decomp::Meta_Item& it = d->meta[kind][d->nmeta[kind]++];
    it.content = content;
    it.length = length;
    if (id) std::memcpy(it.id, id, 16);
    return JP2_OK;
}

JP2_Error JP2_File_Read_Additional_Boxes(JP2_Decomp* d) {
    // Boxes after the codestream: listed as long as headers can be read.
    while (d->meta_walk) {
        Box b{};
        if (read_box(d->cache, d->meta_walk, 0xFFFFFFFFu, &b)) {
            d->meta_walk = 0;
            break;
        }
        JP2_Error e = list_meta_box(d, b);
        d->meta_walk = b.end == 0xFFFFFFFFu || b.end <= d->meta_walk || e ? 0 : b.end;
        if (e == JP2_ERR_MEMORY) return e;
    }
    return JP2_OK;
}

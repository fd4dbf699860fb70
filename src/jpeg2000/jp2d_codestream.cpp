// Codestream headers: the main header, the marker segment readers and, for
// every decoding pass, the tile-part headers of the wanted tiles, found
// through the TLM index or by walking every tile-part. Every length and field
// is checked before it sizes or indexes anything; a malformed header gives a
// negative code.
#include "core/runtime/byte_cursor.h"
#include "core/runtime/l_utils.h"
#include "jpeg2000/jp2d_internal.h"

#include <algorithm>

namespace {

constexpr U16 M_SOC = 0xFF4F, M_SIZ = 0xFF51, M_COD = 0xFF52, M_COC = 0xFF53, M_TLM = 0xFF55,
              M_PLM = 0xFF57, M_PLT = 0xFF58, M_QCD = 0xFF5C, M_QCC = 0xFF5D, M_RGN = 0xFF5E,
              M_POC = 0xFF5F, M_PPM = 0xFF60, M_PPT = 0xFF61, M_CRG = 0xFF63, M_COM = 0xFF64,
              M_SOT = 0xFF90, M_SOP = 0xFF91, M_SOD = 0xFF93, M_EOC = 0xFFD9;

// Packed-header slots of one header (Zppm or Zppt index -> data in the codestream).
struct Packed_Slots {
    U32 pos[256];
    U32 len[256];
    bool used[256];
};

struct Header_State {
    JP2_Decomp* d;
    bool tile_part;
    U32 tile;
    Packed_Slots* slots; // PPM in the main header, PPT in a tile-part header
};

// A marker segment's reader: `s` holds the segment after its length field
// (every field big-endian), body_pos is where that lies in the codestream.
typedef JP2_Error (*Reader)(Header_State& hs, ByteReader& s, U32 body_pos);

// Applies fn to the tile-component(s) a segment addresses.
template <typename F> void for_tiles(Header_State& hs, F fn) {
    JP2_Image* im = hs.d->image;
    if (hs.tile_part) {
        fn(im->tiles[hs.tile]);
    } else {
        for (U32 t = 0; t < im->tile_count; ++t)
            fn(im->tiles[t]);
    }
}

JP2_Error read_spcod(ByteReader& s, JP2_Coding& c, bool precincts) {
    c.NL = static_cast<U8>(s.u8());
    U32 xcb = s.u8(), ycb = s.u8();
    c.style = static_cast<U8>(s.u8());
    c.transform = static_cast<U8>(s.u8());
    if (!s.ok()) return JP2_ERR_SYNTAX;
    // Code-block exponents of 2..10 each, summing to 12 at most; the standard's limits.
    if (c.NL > JP2_MAX_LEVELS || xcb > 8 || ycb > 8 || xcb + ycb > 8 || c.transform > 1 ||
        (c.style & 0xC0))
        return JP2_ERR_SYNTAX;
    c.xcb = static_cast<U8>(xcb + 2);
    c.ycb = static_cast<U8>(ycb + 2);
    for (U32 r = 0; r <= c.NL; ++r) {
        if (!precincts) {
            c.precincts[r] = 0xFF;
            continue;
        }
        U32 b = s.u8();
        if (!s.ok()) return JP2_ERR_TRUNCATED;
        // A precinct of one sample only makes sense at the lowest resolution.
        if (r > 0 && ((b & 0x0F) == 0 || (b >> 4) == 0)) return JP2_ERR_SYNTAX;
        c.precincts[r] = static_cast<U8>(b);
    }
    return JP2_OK;
}

void raise_max_nl(JP2_Image* im, U8 nl) {
    if (nl > im->max_NL) im->max_NL = nl;
}

JP2_Error _JP2_Codestream_Read_COD(Header_State& hs, ByteReader& s, U32) {
    if (s.size() + 2 < 12) return JP2_ERR_SYNTAX;
    U32 scod = s.u8();
    U32 prog = s.u8();
    U32 layers = s.u16be();
    U32 mct = s.u8();
    if (prog > 4 || layers == 0 || mct > 1 || (scod & ~7u)) return JP2_ERR_SYNTAX;
    JP2_Coding c{};
    JP2_Error e = read_spcod(s, c, scod & 1);
    if (e) return e;
    U32 want = (scod & 1) ? 13u + c.NL : 12u;
    if (s.size() + 2 != want) return JP2_ERR_SYNTAX;
    U8 prec = hs.tile_part ? 3 : 1;
    for_tiles(hs, [&](JP2_Tile& t) {
        if (prec >= t.cod_prec) {
            // Once a COD has set the tile's coding style only a tile-part
            // COD may set it again.
            t.cod_prec = 3;
            t.prog = static_cast<U8>(prog);
            t.layers = static_cast<U16>(layers);
            t.mct = static_cast<U8>(mct);
            t.sop = (scod >> 1) & 1;
            t.eph = (scod >> 2) & 1;
        }
        for (U32 k = 0; k < hs.d->image->Csiz; ++k) {
            JP2_Tile_Component& tc = t.comps[k];
            if (prec >= tc.cod_prec) {
                tc.cod_prec = prec;
                tc.cod = c;
            }
        }
    });
    raise_max_nl(hs.d->image, c.NL);
    hs.d->image->have_cod = true;
    return JP2_OK;
}

U32 read_comp_index(ByteReader& s, const JP2_Image* im) {
    return im->Csiz <= 256 ? s.u8() : s.u16be();
}

JP2_Error _JP2_Codestream_Read_COC(Header_State& hs, ByteReader& s, U32) {
    JP2_Image* im = hs.d->image;
    U32 wide = im->Csiz > 256 ? 1 : 0;
    if (s.size() + 2 < 9 + wide) return JP2_ERR_SYNTAX;
    U32 comp = read_comp_index(s, im);
    U32 scoc = s.u8();
    if (comp >= im->Csiz || (scoc & ~1u)) return JP2_ERR_SYNTAX;
    JP2_Coding c{};
    JP2_Error e = read_spcod(s, c, scoc & 1);
    if (e) return e;
    U32 want = ((scoc & 1) ? 10u + c.NL : 9u) + wide;
    if (s.size() + 2 != want) return JP2_ERR_SYNTAX;
    U8 prec = hs.tile_part ? 4 : 2;
    for_tiles(hs, [&](JP2_Tile& t) {
        JP2_Tile_Component& tc = t.comps[comp];
        if (prec >= tc.cod_prec) {
            tc.cod_prec = prec;
            tc.cod = c;
        }
    });
    raise_max_nl(im, c.NL);
    return JP2_OK;
}

// Sqcd and the step values; L counts the length field and any component index.
JP2_Error read_quant_values(ByteReader& s, JP2_Quant& q) {
    U32 sq = s.u8();
    q.style = static_cast<U8>(sq & 0x1F);
    q.guard = static_cast<U8>(sq >> 5);
    U32 left = s.remaining();
    U32 count;
    if (q.style == 0) {
        count = left;
        if (count == 0 || (count - 1) % 3) return JP2_ERR_SYNTAX;
    } else if (q.style == 1) {
        if (left != 2) return JP2_ERR_SYNTAX;
        count = 1;
    } else if (q.style == 2) {
        if (left == 0 || left % 2 || (left / 2 - 1) % 3) return JP2_ERR_SYNTAX;
        count = left / 2;
    } else {
        return JP2_ERR_SYNTAX;
    }
    if (count > JP2_MAX_BANDS) return JP2_ERR_SYNTAX;
    for (U32 i = 0; i < count; ++i) {
        if (q.style == 0) {
            q.expn[i] = static_cast<U16>(s.u8() >> 3);
            q.mant[i] = 0;
        } else {
            U32 v = s.u16be();
            q.expn[i] = static_cast<U16>(v >> 11);
            q.mant[i] = static_cast<U16>(v & 0x7FF);
        }
    }
    // Entries the segment did not give stay 0 and are refused when a band needs them.
    for (U32 i = count; i < JP2_MAX_BANDS; ++i)
        q.expn[i] = q.mant[i] = 0xFFFF;
    return s.ok() ? JP2_OK : JP2_ERR_TRUNCATED;
}

JP2_Error _JP2_Codestream_Read_QCD(Header_State& hs, ByteReader& s, U32) {
    if (s.size() + 2 < 4) return JP2_ERR_SYNTAX;
    JP2_Quant q{};
    JP2_Error e = read_quant_values(s, q);
    if (e) return e;
    U8 prec = hs.tile_part ? 3 : 1;
    for_tiles(hs, [&](JP2_Tile& t) {
        for (U32 k = 0; k < hs.d->image->Csiz; ++k) {
            JP2_Tile_Component& tc = t.comps[k];
            if (prec >= tc.qcd_prec) {
                tc.qcd_prec = prec;
                tc.quant = q;
            }
        }
    });
    hs.d->image->have_qcd = true;
    return JP2_OK;
}

JP2_Error _JP2_Codestream_Read_QCC(Header_State& hs, ByteReader& s, U32) {
    JP2_Image* im = hs.d->image;
    if (s.size() + 2 < 5 || s.size() + 2 > 199) return JP2_ERR_SYNTAX;
    U32 comp = read_comp_index(s, im);
    if (comp >= im->Csiz) return JP2_ERR_SYNTAX;
    JP2_Quant q{};
    JP2_Error e = read_quant_values(s, q);
    if (e) return e;
    U8 prec = hs.tile_part ? 4 : 2;
    for_tiles(hs, [&](JP2_Tile& t) {
        JP2_Tile_Component& tc = t.comps[comp];
        if (prec >= tc.qcd_prec) {
            tc.qcd_prec = prec;
            tc.quant = q;
        }
    });
    return JP2_OK;
}

JP2_Error _JP2_Codestream_Read_RGN(Header_State& hs, ByteReader& s, U32) {
    JP2_Image* im = hs.d->image;
    U32 L = static_cast<U32>(s.size()) + 2;
    if (L != 5 && L != 6) return JP2_ERR_SYNTAX;
    U32 comp = L == 5 ? s.u8() : s.u16be();
    U32 style = s.u8();
    U32 shift = s.u8();
    if (comp >= im->Csiz) return JP2_ERR_SYNTAX;
    if (style != 0) return JP2_ERR_RANGE;
    // Shifts past the coefficient width would only ever produce zeros.
    if (shift > 30) return JP2_ERR_SYNTAX;
    for_tiles(hs, [&](JP2_Tile& t) { t.comps[comp].roi_shift = static_cast<U8>(shift); });
    return JP2_OK;
}

JP2_Error _JP2_Codestream_Read_POC(Header_State& hs, ByteReader& s, U32) {
    JP2_Image* im = hs.d->image;
    U32 L = static_cast<U32>(s.size()) + 2;
    bool wide = im->Csiz > 256;
    U32 size = wide ? 9 : 7;
    if (L < 2 + size || (L - 2) % size) return JP2_ERR_SYNTAX;
    U32 n = (L - 2) / size;
    JP2_POC_Entry entries[65535 / 7 + 1];
    for (U32 i = 0; i < n; ++i) {
        JP2_POC_Entry& e = entries[i];
        e.RSpoc = s.u8();
        e.CSpoc = wide ? s.u16be() : s.u8();
        e.LYEpoc = s.u16be();
        e.REpoc = s.u8();
        e.CEpoc = wide ? s.u16be() : s.u8();
        if (e.CEpoc == 0) e.CEpoc = wide ? 16384 : 256;
        e.Ppoc = static_cast<U8>(s.u8());
        if (e.Ppoc > 4) return JP2_ERR_SYNTAX;
    }
    if (!s.ok()) return JP2_ERR_TRUNCATED;
    JP2_Memory* m = hs.d->memory;
    JP2_Error err = JP2_OK;
    for_tiles(hs, [&](JP2_Tile& t) {
        if (err) return;
        if (!jp2_grow(m, t.poc, t.poc_cap, U64(t.poc_count) + n)) {
            err = JP2_ERR_MEMORY;
            return;
        }
        U32 at = hs.tile_part ? t.poc_insert : t.poc_count;
        for (U32 i = t.poc_count; i > at; --i)
            t.poc[i - 1 + n] = t.poc[i - 1];
        for (U32 i = 0; i < n; ++i)
            t.poc[at + i] = entries[i];
        t.poc_count += n;
        if (hs.tile_part) t.poc_insert += n;
    });
    return err;
}

JP2_Error read_packed(Header_State& hs, ByteReader& s, U32 body_pos, U32 min_len) {
    if (s.size() + 2 < min_len) return JP2_ERR_SYNTAX;
    U32 z = s.u8();
    Packed_Slots* ps = hs.slots;
    if (ps->used[z]) return JP2_ERR_SYNTAX;
    ps->used[z] = true;
    ps->pos[z] = body_pos + 1;
    ps->len[z] = static_cast<U32>(s.size()) - 1;
    return JP2_OK;
}

JP2_Error _JP2_Codestream_Read_PPM(Header_State& hs, ByteReader& s, U32 pos) {
    return read_packed(hs, s, pos, 7);
}
JP2_Error _JP2_Codestream_Read_PPT(Header_State& hs, ByteReader& s, U32 pos) {
    return read_packed(hs, s, pos, 4);
}

// A TLM segment is an index only: one that cannot be right is dropped with
// the rest of the index (tile-parts are then found one after another), and
// the codestream still decodes. `s` holds the segment after Ltlm; pos is where
// the segment's marker stands.
JP2_Error JP2_TLM_Marker_Array_Read_and_Add_Marker(JP2_TLM_Marker_Array* tlm, JP2_Memory* memory,
                                                   ByteReader& s, U32 tile_count, U32 pos) {
    const bool whole = s.size() >= 2;
    const U32 z = whole ? s.u8() : 0;  // Ztlm
    const U32 st = whole ? s.u8() : 0; // Stlm
    const U32 ts = (st >> 4) & 3;
    const U32 ps = (st >> 6) & 1 ? 4 : 2;
    const U32 rec = ts + ps;
    JP2_TLM_Slot& slot = tlm->slot[z];
    const char* fault = !whole                   ? "too short"
                        : slot.used              ? "repeats its index"
                        : ts == 3 || (st & 0x8F) ? "has a reserved Stlm"
                        : s.remaining() % rec    ? "has a partial record"
                                                 : nullptr;
    const U32 n = fault ? 0 : static_cast<U32>(s.remaining() / rec);
    if (!fault) slot.used = true;
    if (!fault && n) {
        slot.tile = jp2_alloc_array<U16>(memory, n);
        slot.length = jp2_alloc_array<U32>(memory, n);
        if (!slot.tile || !slot.length) return JP2_ERR_MEMORY;
    }
    for (U32 j = 0; j < n && !fault; ++j) {
        const U32 t = ts == 1 ? s.u8() : ts == 2 ? s.u16be() : j; // Ttlm
        slot.length[j] = ps == 4 ? s.u32be() : s.u16be();         // Ptlm
        slot.tile[j] = static_cast<U16>(t);
        if (t >= tile_count) fault = "names a tile outside the image";
        // A tile-part holds at least its SOT segment and SOD: a shorter
        // length would walk the same tile-part again and again.
        else if (slot.length[j] < 14)
            fault = "gives a tile-part shorter than its SOT and SOD";
    }
    if (fault) {
        tlm->bad = true;
        log_me("JPEG 2000: TLM segment at %u %s; tile-parts will be found one after another", pos,
               fault);
        return JP2_OK;
    }
    slot.count = n;
    if (z + 1 > tlm->slots) tlm->slots = z + 1;
    return JP2_OK;
}

JP2_Error _JP2_Codestream_Read_TLM(Header_State& hs, ByteReader& s, U32 body_pos) {
    JP2_Image* im = hs.d->image;
    if (!im->tlm) im->tlm = JP2_TLM_Marker_Array_New(hs.d->memory);
    if (!im->tlm) return JP2_ERR_MEMORY;
    return JP2_TLM_Marker_Array_Read_and_Add_Marker(im->tlm, hs.d->memory, s, im->tile_count,
                                                    body_pos - 4);
}

JP2_Error _JP2_Codestream_Read_COM(Header_State& hs, ByteReader& s, U32 body_pos) {
    if (s.size() < 2) return JP2_ERR_SYNTAX;
    const U32 length = U32(s.size());
    if (s.u16be() > 1) return JP2_ERR_SYNTAX;
    if (hs.tile_part) return JP2_OK;
    return JP2_File_Meta_Data_Add(hs.d, JP2_META_COM, body_pos, length, nullptr);
}

JP2_Error JP2_Tile_Array_New(JP2_Memory* memory, JP2_Image* im);

JP2_Error _JP2_Codestream_Read_SIZ(Header_State& hs, ByteReader& s, U32) {
    JP2_Image* im = hs.d->image;
    U32 L = static_cast<U32>(s.size()) + 2;
    // One SIZ per codestream: a second one would redefine what is built.
    if (L <= 40 || im->tiles || im->precision) return JP2_ERR_SYNTAX;
    im->Rsiz = static_cast<U16>(s.u16be());
    im->Xsiz = s.u32be();
    im->Ysiz = s.u32be();
    im->XOsiz = s.u32be();
    im->YOsiz = s.u32be();
    im->XTsiz = s.u32be();
    im->YTsiz = s.u32be();
    im->XTOsiz = s.u32be();
    im->YTOsiz = s.u32be();
    U32 csiz = s.u16be();
    if (csiz == 0 || csiz > JP2_MAX_COMPONENTS || csiz > hs.d->header_components)
        return JP2_ERR_COMPONENTS;
    if (L != 38 + 3 * csiz) return JP2_ERR_SYNTAX;
    // Geometry the tile equations rely on: non-empty image and tiles, the
    // image origin inside the first tile.
    if (im->XTsiz == 0 || im->YTsiz == 0 || im->XOsiz >= im->Xsiz || im->YOsiz >= im->Ysiz ||
        im->XTOsiz > im->XOsiz || im->YTOsiz > im->YOsiz ||
        U64(im->XTOsiz) + im->XTsiz <= im->XOsiz || U64(im->YTOsiz) + im->YTsiz <= im->YOsiz)
        return JP2_ERR_SYNTAX;
    im->Csiz = static_cast<U16>(csiz);
    im->precision = jp2_alloc_array<S8>(hs.d->memory, csiz);
    im->XRsiz = jp2_alloc_array<U8>(hs.d->memory, csiz);
    im->YRsiz = jp2_alloc_array<U8>(hs.d->memory, csiz);
    if (!im->precision || !im->XRsiz || !im->YRsiz) return JP2_ERR_MEMORY;
    for (U32 c = 0; c < csiz; ++c) {
        U32 ssiz = s.u8();
        U32 xr = s.u8(), yr = s.u8();
        U32 bits = (ssiz & 0x7F) + 1;
        // Samples travel in 32-bit integers with room for the wavelet's growth.
        if (bits > 30 || xr == 0 || yr == 0) return JP2_ERR_SYNTAX;
        im->precision[c] = static_cast<S8>((ssiz & 0x80) ? -S32(bits) : S32(bits));
        im->XRsiz[c] = static_cast<U8>(xr);
        im->YRsiz[c] = static_cast<U8>(yr);
    }
    U64 tx = (U64(im->Xsiz) - im->XTOsiz + im->XTsiz - 1) / im->XTsiz;
    U64 ty = (U64(im->Ysiz) - im->YTOsiz + im->YTsiz - 1) / im->YTsiz;
    // Isot is 16 bits wide: more tiles could never be addressed.
    if (tx * ty > 65535) return JP2_ERR_SYNTAX;
    im->tiles_x = static_cast<U32>(tx);
    im->tiles_y = static_cast<U32>(ty);
    im->tile_count = static_cast<U32>(tx * ty);
    return JP2_Tile_Array_New(hs.d->memory, im);
}

// Tile-component bounds of tile t (its tile bounds set).
JP2_Error JP2_Component_Array_New(JP2_Memory* memory, JP2_Image* im, U32 t) {
    JP2_Tile& tile = im->tiles[t];
    tile.comps = jp2_alloc_array<JP2_Tile_Component>(memory, im->Csiz);
    if (!tile.comps) return JP2_ERR_MEMORY;
    for (U32 c = 0; c < im->Csiz; ++c) {
        JP2_Tile_Component& tc = tile.comps[c];
        tc.tcx0 = jp2_ceil_div(tile.tx0, im->XRsiz[c]);
        tc.tcy0 = jp2_ceil_div(tile.ty0, im->YRsiz[c]);
        tc.tcx1 = jp2_ceil_div(tile.tx1, im->XRsiz[c]);
        tc.tcy1 = jp2_ceil_div(tile.ty1, im->YRsiz[c]);
    }
    return JP2_OK;
}

// The tiles of the grid that SIZ gave, with their bounds and tile-components.
JP2_Error JP2_Tile_Array_New(JP2_Memory* memory, JP2_Image* im) {
    im->tiles = jp2_alloc_array<JP2_Tile>(memory, im->tile_count);
    if (!im->tiles) return JP2_ERR_MEMORY;
    for (U32 t = 0; t < im->tile_count; ++t) {
        JP2_Tile& tile = im->tiles[t];
        U32 p = t % im->tiles_x, q = t / im->tiles_x;
        U64 x0 = U64(im->XTOsiz) + U64(p) * im->XTsiz, y0 = U64(im->YTOsiz) + U64(q) * im->YTsiz;
        tile.tx0 = static_cast<U32>(x0 > im->XOsiz ? x0 : im->XOsiz);
        tile.ty0 = static_cast<U32>(y0 > im->YOsiz ? y0 : im->YOsiz);
        tile.tx1 = static_cast<U32>(x0 + im->XTsiz < im->Xsiz ? x0 + im->XTsiz : im->Xsiz);
        tile.ty1 = static_cast<U32>(y0 + im->YTsiz < im->Ysiz ? y0 + im->YTsiz : im->Ysiz);
        JP2_Error e = JP2_Component_Array_New(memory, im, t);
        if (e) return e;
    }
    return JP2_OK;
}

JP2_Error _JP2_Codestream_Read_SOT(ByteReader& s, const JP2_Image* im, U32* tile, U32* psot) {
    if (s.size() + 2 != 10) return JP2_ERR_SYNTAX;
    *tile = s.u16be();
    *psot = s.u32be();
    s.u8(); // TPsot
    s.u8(); // TNsot
    if (!s.ok() || *tile >= im->tile_count) return JP2_ERR_SYNTAX;
    return JP2_OK;
}

struct Marker_Entry {
    U16 marker;
    bool main, tile;
    Reader reader;
};

// Which segments each header accepts, and who reads them. Markers not listed
// are skipped by their length; the refused ones end the header with an error.
constexpr Marker_Entry kMarkers[] = {
    {M_SIZ, true, false, _JP2_Codestream_Read_SIZ},
    {M_COD, true, true, _JP2_Codestream_Read_COD},
    {M_COC, true, true, _JP2_Codestream_Read_COC},
    {M_QCD, true, true, _JP2_Codestream_Read_QCD},
    {M_QCC, true, true, _JP2_Codestream_Read_QCC},
    {M_RGN, true, true, _JP2_Codestream_Read_RGN},
    {M_POC, true, true, _JP2_Codestream_Read_POC},
    {M_PPM, true, false, _JP2_Codestream_Read_PPM},
    {M_PPT, false, true, _JP2_Codestream_Read_PPT},
    {M_TLM, true, false, _JP2_Codestream_Read_TLM},
    {M_COM, true, true, _JP2_Codestream_Read_COM},
    {M_PLM, true, false, nullptr},
    {M_PLT, false, true, nullptr},
    {M_CRG, true, true, nullptr},
};
constexpr U16 kRefusedMain[] = {M_SOC, M_PLT, M_PPT, M_SOP, M_SOD, M_EOC};
constexpr U16 kRefusedTile[] = {M_SOC, M_SIZ, M_TLM, M_PLM, M_PPM, M_SOT, M_SOP, M_EOC};

template <size_t N> bool listed(const U16 (&list)[N], U32 m) {
    for (U16 x : list)
        if (x == m) return true;
    return false;
}

// Reads segments from *pos until the terminating marker (SOT for the main
// header, SOD for a tile-part header), which is left at *pos.
JP2_Error read_segments(Header_State& hs, U32* pos, U16 end_marker, U8* buffer) {
    JP2_Cache* cache = hs.d->cache;
    U32 p = *pos;
    for (;;) {
        U16 m = 0;
        if (JP2_Cache_Read_UShort(cache, p, &m)) return JP2_ERR_TRUNCATED;
        if ((m >> 8) != 0xFF) return JP2_ERR_SYNTAX;
        if (m == end_marker) break;
        if (m >= 0xFF30 && m <= 0xFF3F) {
            p += 2;
            continue;
        }
        if (hs.tile_part ? listed(kRefusedTile, m) : listed(kRefusedMain, m)) return JP2_ERR_SYNTAX;
        U16 L = 0;
        if (JP2_Cache_Read_UShort(cache, p + 2, &L)) return JP2_ERR_TRUNCATED;
        if (L < 2) return JP2_ERR_SYNTAX;
        if (U64(p) + 2 + L + 2 > 0xFFFFFFFFull) return JP2_ERR_SYNTAX;
        const Marker_Entry* entry = nullptr;
        for (const Marker_Entry& e : kMarkers)
            if (e.marker == m) entry = &e;
        if (entry && (hs.tile_part ? !entry->tile : !entry->main)) return JP2_ERR_SYNTAX;
        if (!hs.tile_part && m != M_SIZ && hs.d->image->tile_count == 0) return JP2_ERR_SYNTAX;
        if (entry && entry->reader) {
            U32 got = 0;
            JP2_Cache_Read(cache, p + 4, L - 2u, &got, buffer);
            if (got < L - 2u) return JP2_ERR_TRUNCATED;
            ByteReader s(buffer, L - 2u);
            JP2_Error e = entry->reader(hs, s, p + 4);
            if (e) return e;
            if (!s.ok()) return JP2_ERR_TRUNCATED;
        }
        p += 2u + L;
    }
    *pos = p;
    return JP2_OK;
}

// Appends the packed headers of the used slots, in index order, to the buffer.
bool append_slots(JP2_Decomp* d, const Packed_Slots& ps, U8*& buf, U32& len, U32& cap) {
    for (U32 z = 0; z < 256; ++z) {
        if (!ps.used[z] || ps.len[z] == 0) continue;
        if (!jp2_grow(d->memory, buf, cap, U64(len) + ps.len[z])) return false;
        U32 got = 0;
        JP2_Cache_Read(d->cache, ps.pos[z], ps.len[z], &got, buf + len);
        if (got < ps.len[z]) return false;
        len += ps.len[z];
    }
    return true;
}

// ----- the tile-parts of one decoding pass -----

// Tile-parts start below this, so that their SOT segment can be addressed.
constexpr U64 kLastPosition = 0xFFFFFFFFull - 16;

struct Part_Walk {
    JP2_Decomp* d;
    U8* buffer;
    Packed_Slots* slots;
};

// Every tile as the main header left it, and the PPM data unread, so that
// every pass reads the same tile-parts afresh.
void JP2_Image_Decomp_Reset_Decoding_Handle(JP2_Decomp* d) {
    JP2_Image* im = d->image;
    const JP2_Tile& mt = im->main_tile;
    im->ppm_read = 0;
    for (U32 i = 0; i < im->tile_count; ++i) {
        JP2_Tile& t = im->tiles[i];
        t.part_count = 0;
        t.headers_len = 0;
        t.packed = false;
        if (!t.touched) continue;
        t.touched = false;
        t.cod_prec = mt.cod_prec;
        t.prog = mt.prog;
        t.layers = mt.layers;
        t.mct = mt.mct;
        t.sop = mt.sop;
        t.eph = mt.eph;
        // Entries of tile-part headers stand before the main header's.
        if (t.poc_count > mt.poc_count)
            std::memmove(t.poc, t.poc + (t.poc_count - mt.poc_count),
                         sizeof(JP2_POC_Entry) * mt.poc_count);
        t.poc_count = mt.poc_count;
        t.poc_insert = 0;
        for (U32 c = 0; c < im->Csiz; ++c) {
            JP2_Tile_Component& tc = t.comps[c];
            const JP2_Tile_Component& m = im->main_comps[c];
            tc.cod_prec = m.cod_prec;
            tc.qcd_prec = m.qcd_prec;
            tc.roi_shift = m.roi_shift;
            tc.cod = m.cod;
            tc.quant = m.quant;
        }
        jp2_free(d->memory, t.parts);
        t.part_cap = 0;
        jp2_free(d->memory, t.headers);
        t.headers_cap = 0;
    }
}

// The SOT segment at p: its tile index and Psot. JP2_ERR_TRUNCATED when the
// data ends there, JP2_ERR_SYNTAX when what stands there is not a sound SOT.
JP2_Error read_sot(JP2_Decomp* d, U32 p, U8* buffer, U32* tile, U32* psot) {
    U16 m = 0, L = 0;
    if (JP2_Cache_Read_UShort(d->cache, p, &m)) return JP2_ERR_TRUNCATED;
    if (m != M_SOT) return JP2_ERR_SYNTAX;
    if (JP2_Cache_Read_UShort(d->cache, p + 2, &L)) return JP2_ERR_TRUNCATED;
    if (L != 10) return JP2_ERR_SYNTAX;
    U32 got = 0;
    JP2_Cache_Read(d->cache, p + 4, 8, &got, buffer);
    if (got < 8) return JP2_ERR_TRUNCATED;
    ByteReader s(buffer, 8);
    if (_JP2_Codestream_Read_SOT(s, d->image, tile, psot)) return JP2_ERR_SYNTAX;
    // A tile-part holds at least its SOT segment and SOD.
    return *psot == 0 || *psot >= 14 ? JP2_OK : JP2_ERR_SYNTAX;
}

// Takes the packet headers of the next tile-part from the main header's PPM
// data: into tile t, or past them when t is null. False when the PPM data
// holds no more tile-parts (or, with *e set, memory ran out).
bool take_ppm(JP2_Decomp* d, JP2_Tile* t, JP2_Error* e) {
    JP2_Image* im = d->image;
    if (U64(im->ppm_read) + 4 > im->ppm_len) return false;
    const U32 nppm = ByteReader(im->ppm + im->ppm_read, 4).u32be();
    im->ppm_read += 4;
    if (nppm > im->ppm_len - im->ppm_read) return false;
    if (t) {
        if (!jp2_grow(d->memory, t->headers, t->headers_cap, U64(t->headers_len) + nppm + 1)) {
            *e = JP2_ERR_MEMORY;
            return false;
        }
        if (nppm) std::memcpy(t->headers + t->headers_len, im->ppm + im->ppm_read, nppm);
        t->headers_len += nppm;
        t->packed = true;
    }
    im->ppm_read += nppm;
    return true;
}

// Reads the segments of the tile-part header whose SOT stands at *pos (and
// was read) into tile t; *pos is left at its SOD.
JP2_Error JP2_Codestream_Read_Tile_Header(Part_Walk& w, U32* pos, U32 tile) {
    std::memset(w.slots, 0, sizeof(*w.slots));
    Header_State hs{w.d, true, tile, w.slots};
    *pos += 12;
    w.d->image->tiles[tile].poc_insert = 0;
    return read_segments(hs, pos, M_SOD, w.buffer);
}

// Reads the tile-part at p, whose SOT gave tile and psot: for a wanted tile
// its header and where its packets lie; for another only its place in the
// PPM data. A tile-part with a bad header is skipped. *stop is set where no
// later tile-part can be read: the data or the PPM data end.
JP2_Error JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(Part_Walk& w, U32 p, U32 tile,
                                                              U32 psot, bool* stop) {
    JP2_Decomp* d = w.d;
    JP2_Image* im = d->image;
    JP2_Tile& t = im->tiles[tile];
    JP2_Error e = JP2_OK;
    *stop = false;
    if (!t.wanted) {
        if (im->has_ppm && !take_ppm(d, nullptr, &e)) *stop = true;
        return e;
    }
    t.touched = true;
    U32 q = p;
    const JP2_Error he = JP2_Codestream_Read_Tile_Header(w, &q, tile);
    if (he == JP2_ERR_MEMORY) return he;
    if (he == JP2_ERR_TRUNCATED || he == JP2_ERR_DATA_END) {
        *stop = true;
        return JP2_OK;
    }
    JP2_Tile_Part part{};
    part.body_start = q + 2;
    part.body_end = psot ? static_cast<U32>(U64(p) + psot > 0xFFFFFFFFull ? 0xFFFFFFFFu : p + psot)
                         : 0xFFFFFFFFu;
    const bool bad = he || part.body_end < part.body_start;
    bool has_ppt = false;
    for (U32 z = 0; z < 256; ++z)
        has_ppt |= w.slots->used[z];
    if (im->has_ppm) {
        if (!take_ppm(d, bad ? nullptr : &t, &e)) {
            *stop = true;
            return e;
        }
    } else if (has_ppt && !bad) {
        if (!append_slots(d, *w.slots, t.headers, t.headers_len, t.headers_cap)) {
            *stop = true;
            return JP2_OK;
        }
        t.packed = true;
    }
    if (bad) return JP2_OK;
    if (!jp2_grow(d->memory, t.parts, t.part_cap, U64(t.part_count) + 1)) return JP2_ERR_MEMORY;
    t.parts[t.part_count++] = part;
    return JP2_OK;
}

// Walks every tile-part from the first SOT. Reading ends quietly where the
// data ends or at EOC (a truncated file decodes what it holds); at an SOT
// that fails its checks it ends too, since nothing after it can be found.
JP2_Error JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(Part_Walk& w) {
    JP2_Decomp* d = w.d;
    U64 p = d->first_sot;
    for (;;) {
        U16 m = 0;
        if (p > kLastPosition || JP2_Cache_Read_UShort(d->cache, U32(p), &m) || m == M_EOC)
            return JP2_OK;
        U32 tile = 0, psot = 0;
        const JP2_Error se = read_sot(d, U32(p), w.buffer, &tile, &psot);
        if (se) {
            if (se == JP2_ERR_SYNTAX && !d->told_sot)
                log_me("JPEG 2000: no sound tile-part at %u; the tile-parts before it are decoded",
                       U32(p));
            d->told_sot |= se == JP2_ERR_SYNTAX;
            return JP2_OK;
        }
        bool stop = false;
        const JP2_Error e =
            JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(w, U32(p), tile, psot, &stop);
        if (e || stop || psot == 0) return e;
        p += psot;
    }
}

// Random access through the TLM index: only the tile-parts of wanted tiles
// are read. *agrees is cleared, with the position in *at, where the index
// disagrees with the codestream: a wanted tile-part is not where the index
// puts it or has another tile or length, or the index ends before the
// codestream does.
JP2_Error JP2_TLM_Marker_Array_Read_Tile_Parts_and_Packet_Headers(Part_Walk& w, bool* agrees,
                                                                  U64* at) {
    JP2_Decomp* d = w.d;
    JP2_Image* im = d->image;
    U64 left = 0;
    const JP2_TLM_Marker_Array* tlm = im->tlm;
    for (U32 z = 0; z < tlm->slots; ++z)
        left += tlm->slot[z].count;
    U64 p = d->first_sot;
    *agrees = false;
    for (U32 z = 0; z < tlm->slots; ++z) {
        const JP2_TLM_Slot& slot = tlm->slot[z];
        for (U32 j = 0; j < slot.count; ++j) {
            --left;
            *at = p;
            if (p > kLastPosition) return JP2_OK;
            const U32 tile = slot.tile[j], length = slot.length[j];
            U32 psot = length;
            if (im->tiles[tile].wanted) {
                U32 isot = 0;
                if (read_sot(d, U32(p), w.buffer, &isot, &psot) || isot != tile ||
                    (psot != length && !(psot == 0 && left == 0)))
                    return JP2_OK;
            }
            bool stop = false;
            const JP2_Error e =
                JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(w, U32(p), tile, psot, &stop);
            if (e) return e;
            if (stop) {
                *agrees = true;
                return JP2_OK;
            }
            p += length;
        }
    }
    *at = p;
    U16 m = 0;
    *agrees =
        p <= kLastPosition && (JP2_Cache_Read_UShort(d->cache, U32(p), &m) != JP2_OK || m == M_EOC);
    return JP2_OK;
}

} // namespace

JP2_TLM_Marker_Array* JP2_TLM_Marker_Array_New(JP2_Memory* memory) {
    return jp2_alloc_array<JP2_TLM_Marker_Array>(memory, 1);
}

void JP2_TLM_Marker_Array_Delete(JP2_Memory* memory, JP2_TLM_Marker_Array** tlm) {
    if (!*tlm) return;
    for (JP2_TLM_Slot& slot : (*tlm)->slot) {
        jp2_free(memory, slot.tile);
        jp2_free(memory, slot.length);
    }
    jp2_free(memory, *tlm);
}

U32 JP2_TLM_Marker_Array_Get_Num_Markers(const JP2_TLM_Marker_Array* tlm) {
    return tlm->slots;
}

JP2_Error JP2_Codestream_Read_Main_Header(JP2_Decomp* d, U32 start) {
    JP2_Image* im = d->image;
    U16 m = 0;
    if (JP2_Cache_Read_UShort(d->cache, start, &m) || m != M_SOC) return JP2_ERR_SYNTAX;
    if (JP2_Cache_Read_UShort(d->cache, start + 2, &m) || m != M_SIZ) return JP2_ERR_SYNTAX;
    U8* buffer = static_cast<U8*>(JP2_Memory_Alloc(d->memory, 65536));
    Packed_Slots* slots = jp2_alloc_array<Packed_Slots>(d->memory, 1);
    JP2_Error e = JP2_OK;
    if (!buffer || !slots) e = JP2_ERR_MEMORY;
    U32 p = start + 2;
    if (!e) {
        Header_State hs{d, false, 0, slots};
        e = read_segments(hs, &p, M_SOT, buffer);
    }
    if (!e && (!im->have_cod || !im->have_qcd || !im->tiles)) e = JP2_ERR_SYNTAX;
    if (!e) {
        for (U32 z = 0; z < 256; ++z)
            im->has_ppm |= slots->used[z];
        if (im->has_ppm && !append_slots(d, *slots, im->ppm, im->ppm_len, im->ppm_cap))
            e = JP2_ERR_TRUNCATED;
    }
    if (!e) {
        // The main header gives every tile the same coding: tile 0 keeps it.
        im->main_tile = im->tiles[0];
        im->main_comps = jp2_alloc_array<JP2_Tile_Component>(d->memory, im->Csiz);
        if (!im->main_comps) e = JP2_ERR_MEMORY;
    }
    if (!e) {
        std::memcpy(im->main_comps, im->tiles[0].comps, sizeof(JP2_Tile_Component) * im->Csiz);
        d->first_sot = p;
        for (U32 t = 0; t < im->tile_count; ++t)
            d->mct |= im->tiles[t].mct != 0;
    }
    jp2_free(d->memory, buffer);
    jp2_free(d->memory, slots);
    return e;
}

JP2_Error JP2_Codestream_Read_Tile_Parts(JP2_Decomp* d) {
    JP2_Image* im = d->image;
    Part_Walk w{d, static_cast<U8*>(JP2_Memory_Alloc(d->memory, 65536)),
                jp2_alloc_array<Packed_Slots>(d->memory, 1)};
    JP2_Error e = w.buffer && w.slots ? JP2_OK : JP2_ERR_MEMORY;
    if (!e) JP2_Image_Decomp_Reset_Decoding_Handle(d);
    if (!e && im->tlm && JP2_TLM_Marker_Array_Get_Num_Markers(im->tlm) && !im->tlm->bad) {
        bool agrees = false;
        U64 at = 0;
        e = JP2_TLM_Marker_Array_Read_Tile_Parts_and_Packet_Headers(w, &agrees, &at);
        if (!e && !agrees) {
            // The index is not trusted again; the walk finds every tile-part.
            log_me("JPEG 2000: the TLM index disagrees with the codestream at %llu; tile-parts "
                   "are found one after another",
                   static_cast<unsigned long long>(at));
            im->tlm->bad = true;
            JP2_Image_Decomp_Reset_Decoding_Handle(d);
            e = JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(w);
        }
    } else if (!e) {
        e = JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(w);
    }
    jp2_free(d->memory, w.buffer);
    jp2_free(d->memory, w.slots);
    return e;
}

JP2_Error JP2_Codestream_Get_Number_Components(JP2_Decomp* d) {
    U16 csiz = 0;
    if (JP2_Cache_Read_UShort(d->cache, 40, &csiz)) return JP2_ERR_DATA_END;
    if (csiz == 0 || csiz > JP2_MAX_COMPONENTS) return JP2_ERR_COMPONENTS;
    d->header_components = csiz;
    return JP2_OK;
}

JP2_Image* JP2_Image_New(JP2_Memory* memory) {
    return jp2_alloc_array<JP2_Image>(memory, 1);
}

void JP2_Component_Array_Delete(JP2_Memory* memory, JP2_Tile* tile) {
    jp2_free(memory, tile->comps);
}

void JP2_Tile_Array_Delete(JP2_Memory* memory, JP2_Image* im) {
    if (!im->tiles) return;
    for (U32 t = 0; t < im->tile_count; ++t) {
        JP2_Tile& tile = im->tiles[t];
        jp2_free(memory, tile.poc);
        jp2_free(memory, tile.parts);
        jp2_free(memory, tile.headers);
        JP2_Component_Array_Delete(memory, &tile);
    }
    jp2_free(memory, im->tiles);
}

void JP2_Image_Delete(JP2_Memory* memory, JP2_Image** image) {
    JP2_Image* im = *image;
    if (!im) return;
    JP2_Tile_Array_Delete(memory, im);
    jp2_free(memory, im->precision);
    jp2_free(memory, im->XRsiz);
    jp2_free(memory, im->YRsiz);
    jp2_free(memory, im->ppm);
    JP2_TLM_Marker_Array_Delete(memory, &im->tlm);
    jp2_free(memory, im->main_comps);
    jp2_free(memory, im);
    *image = nullptr;
}

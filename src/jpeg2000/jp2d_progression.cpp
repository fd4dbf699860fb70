// Per-tile structures (resolutions, bands, precincts, code-blocks), packet
// header decoding and the five progression orders with their changes. Packet
// headers are parsed once per decode; code-block bytes are not copied here,
// only their codestream positions and lengths are recorded.
#include "jpeg2000/jp2_tag_tree.h"
#include "jpeg2000/jp2d_internal.h"

namespace {

S64 ceil_div_s(S64 a, S64 b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

struct Contribution {
    U32 block; // index into the band's blocks
    U8 band;
    U16 seg;
    U16 passes;
    U32 len;
};

// The packet data of a tile: the bodies of its tile-parts read as one stream
// (a packet may run on into the next tile-part, as some encoders write it),
// and with packed headers the header buffer of the tile.
struct Packet_Reader {
    JP2_Decomp* d;
    JP2_Tile* tile;
    JP2_Tile_Decode* td;
    U32 part;
    U32 pos, end; // position in the current tile-part body
    U32 hpos;     // packed header position
    U32 skip;     // decomposition levels the reduction leaves out
    bool stopped;
    JP2_Error error; // allocation failures end the decode; corrupt data only the tile
    Contribution* contrib;
    U32 contrib_cap;

    void enter(U32 k) {
        part = k;
        if (k < tile->part_count) {
            pos = tile->parts[k].body_start;
            end = tile->parts[k].body_end;
        }
    }
    // True when the body stream has a byte at pos, moving to later tile-parts as needed.
    bool body_byte_available() {
        while (part < tile->part_count) {
            if (pos < end) {
                const U8* p = nullptr;
                if (JP2_Cache_Peek(d->cache, pos, &p)) return true;
            }
            enter(part + 1);
        }
        return false;
    }
    bool at_eoc() {
        const U8* p = nullptr;
        U32 n = JP2_Cache_Peek(d->cache, pos, &p);
        if (n == 0 || p[0] != 0xFF) return false;
        U8 b = 0;
        if (n >= 2)
            b = p[1];
        else if (JP2_Cache_Read_UChar(d->cache, pos + 1, &b))
            return false;
        return b == 0xD9;
    }
    // Whether another packet can be read.
    bool available() {
        if (stopped) return false;
        if (tile->packed) {
            if (hpos < tile->headers_len) return true;
        } else if (body_byte_available() && !(end == 0xFFFFFFFFu && at_eoc())) {
            return true;
        }
        stopped = true;
        return false;
    }
    bool next_byte(U8* b) {
        if (tile->packed) {
            if (hpos >= tile->headers_len) return false;
            *b = tile->headers[hpos++];
            return true;
        }
        if (!body_byte_available()) return false;
        const U8* p = nullptr;
        JP2_Cache_Peek(d->cache, pos, &p);
        *b = *p;
        ++pos;
        return true;
    }
    bool peek2(U8* a, U8* b) {
        if (tile->packed) {
            if (hpos + 2 > tile->headers_len) return false;
            *a = tile->headers[hpos];
            *b = tile->headers[hpos + 1];
            return true;
        }
        if (pos >= end) return false;
        return !JP2_Cache_Read_UChar(d->cache, pos, a) && pos + 1 < end &&
               !JP2_Cache_Read_UChar(d->cache, pos + 1, b);
    }
    bool body_marker(U8 second) {
        U8 a = 0, b = 0;
        if (pos + 1 >= end) return false;
        return !JP2_Cache_Read_UChar(d->cache, pos, &a) &&
               !JP2_Cache_Read_UChar(d->cache, pos + 1, &b) && a == 0xFF && b == second;
    }
};

// Bit reader of packet headers, with the bit stuffing after 0xFF bytes. It
// reads the tile's packet stream through the packet reader, whose position it
// shares.
struct JP2_Read_Bits {
    Packet_Reader* pr;
    U32 buf;
    S32 bits;
    bool overrun;
};

U32 JP2_Read_Bits_Get_Next_Bit(JP2_Read_Bits& br) {
    if (br.bits == 0) {
        U8 b = 0;
        bool stuffed = br.buf == 0xFF;
        if (!br.pr->next_byte(&b)) {
            br.overrun = true;
            return 0;
        }
        br.buf = b;
        br.bits = stuffed ? 7 : 8;
    }
    --br.bits;
    return (br.buf >> br.bits) & 1;
}

U32 read_bits(JP2_Read_Bits& br, U32 n) {
    U32 v = 0;
    for (U32 i = 0; i < n; ++i)
        v = (v << 1) | JP2_Read_Bits_Get_Next_Bit(br);
    return v;
}

// The end of a packet header: a byte holding only a stuffed bit is skipped.
void JP2_Read_Bits_Byte_Align(JP2_Read_Bits& br) {
    if (br.buf == 0xFF) {
        U8 b = 0;
        if (!br.pr->next_byte(&b)) br.overrun = true;
        br.buf = b;
    }
    br.bits = 0;
}

// SOP marker segments precede the packet in the body, when the tile uses them.
void JP2_Read_Bits_Skip_Optional_SOP_Marker(Packet_Reader& pr) {
    if (pr.tile->sop && pr.body_byte_available() && pr.body_marker(0x91)) pr.pos += 6;
}

// An EPH marker ends the header, in the body or in the packed headers.
void JP2_Read_Bits_Skip_EPH_Marker(Packet_Reader& pr) {
    if (!pr.tile->eph) return;
    U8 x = 0, y = 0;
    if (pr.tile->packed) {
        if (pr.peek2(&x, &y) && x == 0xFF && y == 0x92) pr.hpos += 2;
    } else if (pr.body_byte_available() && pr.body_marker(0x92)) {
        pr.pos += 2;
    }
}

U32 decode_pass_count(JP2_Read_Bits& br) {
    if (!JP2_Read_Bits_Get_Next_Bit(br)) return 1;
    if (!JP2_Read_Bits_Get_Next_Bit(br)) return 2;
    U32 v = read_bits(br, 2);
    if (v != 3) return 3 + v;
    v = read_bits(br, 5);
    if (v != 31) return 6 + v;
    return 37 + read_bits(br, 7);
}

U32 floor_log2(U32 v) {
    U32 r = 0;
    while (v > 1) {
        v >>= 1;
        ++r;
    }
    return r;
}

// Decodes the header of packet (c, r, k, layer) into the packet reader's
// contributions (*ncontrib of them): 0 when read, 1 when the data ran out,
// negative on a corrupt header.
JP2_Error JP2_Packet_Decode_Header(Packet_Reader& pr, U32 c, U32 r, U32 k, U32 layer,
                                   U32* ncontrib_out) {
    JP2_Tile* tile = pr.tile;
    JP2_Resolution& res = pr.td->comps[c].res[r];
    const JP2_Tile_Component& tc = tile->comps[c];
    JP2_Read_Bits_Skip_Optional_SOP_Marker(pr);
    JP2_Read_Bits br{&pr, 0, 0, false};
    U32 ncontrib = 0;
    const bool termall = tc.cod.style & 0x04;
    const bool bypass = tc.cod.style & 0x01;
    if (JP2_Read_Bits_Get_Next_Bit(br)) {
        for (U32 bi = 0; bi < res.nbands; ++bi) {
            JP2_Band& band = res.bands[bi];
            JP2_Precinct_Band& pb = band.precs[k];
            for (U32 y = 0; y < pb.ncby; ++y) {
                for (U32 x = 0; x < pb.ncbx; ++x) {
                    U32 bidx = (pb.cby0 + y) * band.ncbx + pb.cbx0 + x;
                    JP2_Block& blk = band.blocks[bidx];
                    U32 included;
                    if (!blk.included)
                        included = JP2_Tag_Rec_Read_Part_Tree(&pb.incl, x, y, S32(layer) + 1, br);
                    else
                        included = JP2_Read_Bits_Get_Next_Bit(br);
                    if (br.overrun) return 1;
                    if (!included) continue;
                    if (!blk.included) {
                        S32 zbp = 0;
                        JP2_Error e = JP2_Tag_Rec_Read_Tree(&pb.imsb, x, y, br, &zbp);
                        if (e) return e;
                        S32 numbps = band.Mb - zbp;
                        if (numbps < 0 || numbps + tc.roi_shift > 30) return JP2_ERR_SYNTAX;
                        blk.numbps = static_cast<U8>(numbps);
                        blk.included = 1;
                        blk.lblock = 3;
                    }
                    U32 n = decode_pass_count(br);
                    while (JP2_Read_Bits_Get_Next_Bit(br)) {
                        if (br.overrun) return 1;
                        if (++blk.lblock > 32) return JP2_ERR_SYNTAX;
                    }
                    if (br.overrun) return 1;
                    if (U32(blk.passes) + n > 3 * 32) return JP2_ERR_SYNTAX;
                    U32 P = blk.passes;
                    while (n > 0) {
                        U32 seg, take;
                        if (termall) {
                            seg = P;
                            take = 1;
                        } else if (bypass) {
                            if (P < 10) {
                                seg = 0;
                                take = n < 10 - P ? n : 10 - P;
                            } else {
                                U32 q = (P - 10) % 3;
                                seg = 1 + 2 * ((P - 10) / 3) + (q == 2 ? 1 : 0);
                                take = (q == 0 && n >= 2) ? 2 : 1;
                            }
                        } else {
                            seg = 0;
                            take = n;
                        }
                        U32 nbits = blk.lblock + floor_log2(take);
                        if (nbits > 32) return JP2_ERR_SYNTAX;
                        U32 len = read_bits(br, nbits);
                        if (br.overrun) return 1;
                        if (!jp2_grow(pr.d->memory, pr.contrib, pr.contrib_cap, U64(ncontrib) + 1))
                            return JP2_ERR_MEMORY;
                        pr.contrib[ncontrib++] = {bidx, static_cast<U8>(bi), static_cast<U16>(seg),
                                                  static_cast<U16>(take), len};
                        P += take;
                        n -= take;
                    }
                    blk.passes = static_cast<U16>(P);
                }
            }
        }
    }
    JP2_Read_Bits_Byte_Align(br);
    if (br.overrun) return 1;
    JP2_Read_Bits_Skip_EPH_Marker(pr);
    *ncontrib_out = ncontrib;
    return JP2_OK;
}

// Reads packet (c, r, k, layer): its header, then where its code-block
// bodies lie. 0 when read, 1 when the data ran out, negative on a corrupt header.
JP2_Error _JP2_Prog_Decomp_Packet(Packet_Reader& pr, U32 c, U32 r, U32 k, U32 layer) {
    JP2_Tile* tile = pr.tile;
    JP2_Resolution& res = pr.td->comps[c].res[r];
    if (!pr.available()) return 1;
    U32 ncontrib = 0;
    JP2_Error he = JP2_Packet_Decode_Header(pr, c, r, k, layer, &ncontrib);
    if (he) return he;
    // Bodies follow in the order the header announced them; a body may run on
    // into the next tile-part, and one cut short by the end of the data ends the tile.
    JP2_Tile_Decode* td = pr.td;
    const U32 NL = td->comps[c].NL;
    if (r + (pr.skip < NL ? pr.skip : NL) > NL) {
        // A resolution the reduction leaves out: its bodies are stepped over
        // unread (the next header finds where the data ends).
        for (U32 i = 0; i < ncontrib; ++i) {
            U32 left = pr.contrib[i].len;
            while (left > 0) {
                if (pr.pos >= pr.end) {
                    if (pr.part + 1 >= tile->part_count) return 1;
                    pr.enter(pr.part + 1);
                    continue;
                }
                const U32 len = left < pr.end - pr.pos ? left : pr.end - pr.pos;
                pr.pos += len;
                left -= len;
            }
        }
        return JP2_OK;
    }
    // A body that the end of the data cuts short is recorded as cut, and so
    // is every body after it in the packet: their blocks decode what arrived.
    bool ended = false;
    for (U32 i = 0; i < ncontrib; ++i) {
        const Contribution& ct = pr.contrib[i];
        JP2_Block& blk = res.bands[ct.band].blocks[ct.block];
        U32 left = ct.len;
        U16 passes = ct.passes;
        // Empty segments are recorded too: they carry passes.
        for (bool first = true; first || left > 0; first = false) {
            if (left > 0 && !ended && !pr.body_byte_available()) ended = true;
            const U32 len = ended ? 0 : left < pr.end - pr.pos ? left : pr.end - pr.pos;
            if (!jp2_grow(pr.d->memory, td->pieces, td->piece_cap, U64(td->piece_count) + 1))
                return JP2_ERR_MEMORY;
            U32 idx = td->piece_count++;
            td->pieces[idx] = {pr.pos, len, 0, ct.seg, passes, ended && left > 0};
            passes = 0;
            if (blk.last_piece)
                td->pieces[blk.last_piece - 1].next = idx + 1;
            else
                blk.first_piece = idx + 1;
            blk.last_piece = idx + 1;
            if (ended) break;
            pr.pos += len;
            left -= len;
        }
    }
    return ended ? 1 : JP2_OK;
}

struct Volume {
    U32 CS, CE, RS, RE, LYE;
};

// Reads packet (c, r, k, layer) when it is the next one of its precinct.
// Returns 0 to go on, 1 to stop the tile (data exhausted or corrupt).
S32 visit(Packet_Reader& pr, U32 c, U32 r, U32 k, U32 layer) {
    JP2_Resolution& res = pr.td->comps[c].res[r];
    if (res.next_layer[k] != layer) return 0;
    JP2_Error e = _JP2_Prog_Decomp_Packet(pr, c, r, k, layer);
    if (e) {
        pr.stopped = true;
        if (e == JP2_ERR_MEMORY) pr.error = e;
        return 1;
    }
    res.next_layer[k] = static_cast<U16>(layer + 1);
    return 0;
}

U32 precinct_count(const JP2_Resolution& res) {
    return res.pw * res.ph;
}

U64 gcd64(U64 a, U64 b) {
    while (b) {
        U64 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Position-driven orders: (c, r) at grid position (x, y) gives the precinct
// index, or -1 when the position is not the top-left of one of its precincts.
S64 precinct_at(const JP2_Image* im, const JP2_Tile* tile, const JP2_Comp_Decode& cd, U32 c, U32 r,
                U64 x, U64 y) {
    const JP2_Resolution& res = cd.res[r];
    if (res.pw == 0 || res.ph == 0) return -1;
    U32 lev = cd.NL - r;
    U64 xr = U64(im->XRsiz[c]) << lev, yr = U64(im->YRsiz[c]) << lev;
    U64 xstep = xr << res.ppx, ystep = yr << res.ppy;
    bool yok = (y % ystep == 0) || (y == tile->ty0 && ((U64(res.y0) << lev) % ystep) != 0);
    bool xok = (x % xstep == 0) || (x == tile->tx0 && ((U64(res.x0) << lev) % xstep) != 0);
    if (!xok || !yok) return -1;
    U64 px = ((x + xr - 1) / xr) >> res.ppx;
    U64 py = ((y + yr - 1) / yr) >> res.ppy;
    if (px < res.pcx0 || py < res.pcy0) return -1;
    px -= res.pcx0;
    py -= res.pcy0;
    if (px >= res.pw || py >= res.ph) return -1;
    return static_cast<S64>(py * res.pw + px);
}

void position_steps(const JP2_Image* im, const JP2_Tile_Decode* td, const Volume& v, U64* dx,
                    U64* dy) {
    U64 gx = 0, gy = 0;
    for (U32 c = v.CS; c < v.CE; ++c) {
        const JP2_Comp_Decode& cd = td->comps[c];
        for (U32 r = v.RS; r < v.RE && r <= cd.NL; ++r) {
            const JP2_Resolution& res = cd.res[r];
            U32 lev = cd.NL - r;
            gx = gcd64(gx, (U64(im->XRsiz[c]) << lev) << res.ppx);
            gy = gcd64(gy, (U64(im->YRsiz[c]) << lev) << res.ppy);
        }
    }
    *dx = gx ? gx : 1;
    *dy = gy ? gy : 1;
}

// Visits all layers of the precinct at a position; counts first visits.
S32 visit_position(Packet_Reader& pr, const Volume& v, U32 c, U32 r, U64 x, U64 y, U64* remaining) {
    const JP2_Image* im = pr.d->image;
    const JP2_Comp_Decode& cd = pr.td->comps[c];
    if (r > cd.NL) return 0;
    S64 k = precinct_at(im, pr.tile, cd, c, r, x, y);
    if (k < 0) return 0;
    if (*remaining) --*remaining;
    for (U32 l = 0; l < v.LYE; ++l)
        if (visit(pr, c, r, static_cast<U32>(k), l)) return 1;
    return 0;
}

U64 volume_precincts(const JP2_Tile_Decode* td, U32 c0, U32 c1, U32 r0, U32 r1) {
    U64 n = 0;
    for (U32 c = c0; c < c1; ++c)
        for (U32 r = r0; r < r1 && r <= td->comps[c].NL; ++r)
            n += precinct_count(td->comps[c].res[r]);
    return n;
}

U64 next_position(U64 p, U64 step) {
    return p + step - (p % step);
}

// The orders: each returns 1 when the tile's packets stop (data exhausted or
// corrupt), 0 when it went through its whole volume.
S32 JP2_Prog_Decomp_LRCP(Packet_Reader& pr, const Volume& v) {
    const JP2_Tile_Decode* td = pr.td;
    for (U32 l = 0; l < v.LYE; ++l)
        for (U32 r = v.RS; r < v.RE; ++r)
            for (U32 c = v.CS; c < v.CE; ++c) {
                if (r > td->comps[c].NL) continue;
                U32 np = precinct_count(td->comps[c].res[r]);
                for (U32 k = 0; k < np; ++k)
                    if (visit(pr, c, r, k, l)) return 1;
            }
    return 0;
}

S32 JP2_Prog_Decomp_RLCP(Packet_Reader& pr, const Volume& v) {
    const JP2_Tile_Decode* td = pr.td;
    for (U32 r = v.RS; r < v.RE; ++r)
        for (U32 l = 0; l < v.LYE; ++l)
            for (U32 c = v.CS; c < v.CE; ++c) {
                if (r > td->comps[c].NL) continue;
                U32 np = precinct_count(td->comps[c].res[r]);
                for (U32 k = 0; k < np; ++k)
                    if (visit(pr, c, r, k, l)) return 1;
            }
    return 0;
}

S32 JP2_Prog_Decomp_RPCL(Packet_Reader& pr, const Volume& v) {
    const JP2_Tile* tile = pr.tile;
    U64 dx, dy;
    position_steps(pr.d->image, pr.td, v, &dx, &dy);
    for (U32 r = v.RS; r < v.RE; ++r) {
        U64 remaining = volume_precincts(pr.td, v.CS, v.CE, r, r + 1);
        for (U64 y = tile->ty0; y < tile->ty1 && remaining; y = next_position(y, dy))
            for (U64 x = tile->tx0; x < tile->tx1 && remaining; x = next_position(x, dx))
                for (U32 c = v.CS; c < v.CE; ++c)
                    if (visit_position(pr, v, c, r, x, y, &remaining)) return 1;
    }
    return 0;
}

S32 JP2_Prog_Decomp_PCRL(Packet_Reader& pr, const Volume& v) {
    const JP2_Tile* tile = pr.tile;
    U64 dx, dy;
    position_steps(pr.d->image, pr.td, v, &dx, &dy);
    U64 remaining = volume_precincts(pr.td, v.CS, v.CE, v.RS, v.RE);
    for (U64 y = tile->ty0; y < tile->ty1 && remaining; y = next_position(y, dy))
        for (U64 x = tile->tx0; x < tile->tx1 && remaining; x = next_position(x, dx))
            for (U32 c = v.CS; c < v.CE; ++c)
                for (U32 r = v.RS; r < v.RE; ++r)
                    if (visit_position(pr, v, c, r, x, y, &remaining)) return 1;
    return 0;
}

S32 JP2_Prog_Decomp_CPRL(Packet_Reader& pr, const Volume& v) {
    const JP2_Tile* tile = pr.tile;
    U64 dx, dy;
    position_steps(pr.d->image, pr.td, v, &dx, &dy);
    for (U32 c = v.CS; c < v.CE; ++c) {
        U64 remaining = volume_precincts(pr.td, c, c + 1, v.RS, v.RE);
        for (U64 y = tile->ty0; y < tile->ty1 && remaining; y = next_position(y, dy))
            for (U64 x = tile->tx0; x < tile->tx1 && remaining; x = next_position(x, dx))
                for (U32 r = v.RS; r < v.RE; ++r)
                    if (visit_position(pr, v, c, r, x, y, &remaining)) return 1;
    }
    return 0;
}

S32 run_volume(Packet_Reader& pr, U32 order, const Volume& v) {
    switch (order) {
    case 0:
        return JP2_Prog_Decomp_LRCP(pr, v);
    case 1:
        return JP2_Prog_Decomp_RLCP(pr, v);
    case 2:
        return JP2_Prog_Decomp_RPCL(pr, v);
    case 3:
        return JP2_Prog_Decomp_PCRL(pr, v);
    case 4:
        return JP2_Prog_Decomp_CPRL(pr, v);
    default:
        return 0;
    }
}

// The code-blocks of a band with their bounds in band coordinates.
JP2_Error JP2_Block_Array_New(JP2_Memory* m, JP2_Band& band) {
    if (band.x1 <= band.x0 || band.y1 <= band.y0) return JP2_OK;
    band.cbx_start = band.x0 >> band.xcb;
    band.cby_start = band.y0 >> band.ycb;
    band.ncbx = jp2_ceil_div_pow2(band.x1, band.xcb) - band.cbx_start;
    band.ncby = jp2_ceil_div_pow2(band.y1, band.ycb) - band.cby_start;
    U64 nblocks = U64(band.ncbx) * band.ncby;
    band.blocks = jp2_alloc_array<JP2_Block>(m, nblocks);
    if (!band.blocks) return JP2_ERR_MEMORY;
    for (U32 j = 0; j < band.ncby; ++j)
        for (U32 i = 0; i < band.ncbx; ++i) {
            JP2_Block& b = band.blocks[U64(j) * band.ncbx + i];
            U64 bx0 = U64(band.cbx_start + i) << band.xcb, by0 = U64(band.cby_start + j)
                                                                 << band.ycb;
            U64 bx1 = bx0 + (U64(1) << band.xcb), by1 = by0 + (U64(1) << band.ycb);
            b.x0 = static_cast<U32>(bx0 > band.x0 ? bx0 : band.x0);
            b.y0 = static_cast<U32>(by0 > band.y0 ? by0 : band.y0);
            b.x1 = static_cast<U32>(bx1 < band.x1 ? bx1 : band.x1);
            b.y1 = static_cast<U32>(by1 < band.y1 ? by1 : band.y1);
        }
    return JP2_OK;
}

// One record per precinct of the resolution for the part of the band inside
// it: its code-blocks and its two tag trees.
JP2_Error JP2_Precinct_Array_New(JP2_Memory* m, const JP2_Resolution& res, JP2_Band& band, U32 r) {
    const U32 pex = r ? res.ppx - 1u : res.ppx, pey = r ? res.ppy - 1u : res.ppy;
    U64 np = U64(res.pw) * res.ph;
    if (np == 0) return JP2_OK;
    band.precs = jp2_alloc_array<JP2_Precinct_Band>(m, np);
    if (!band.precs) return JP2_ERR_MEMORY;
    for (U32 py = 0; py < res.ph; ++py)
        for (U32 px = 0; px < res.pw; ++px) {
            JP2_Precinct_Band& pb = band.precs[U64(py) * res.pw + px];
            U64 x0 = U64(res.pcx0 + px) << pex, y0 = U64(res.pcy0 + py) << pey;
            U64 x1 = x0 + (U64(1) << pex), y1 = y0 + (U64(1) << pey);
            if (x0 < band.x0) x0 = band.x0;
            if (y0 < band.y0) y0 = band.y0;
            if (x1 > band.x1) x1 = band.x1;
            if (y1 > band.y1) y1 = band.y1;
            if (x0 >= x1 || y0 >= y1 || !band.blocks) continue;
            pb.cbx0 = static_cast<U32>(x0 >> band.xcb) - band.cbx_start;
            pb.cby0 = static_cast<U32>(y0 >> band.ycb) - band.cby_start;
            pb.ncbx =
                static_cast<U32>(((x1 + (U64(1) << band.xcb) - 1) >> band.xcb) - band.cbx_start) -
                pb.cbx0;
            pb.ncby =
                static_cast<U32>(((y1 + (U64(1) << band.ycb) - 1) >> band.ycb) - band.cby_start) -
                pb.cby0;
            JP2_Error e = JP2_Tag_Init_Tree(m, &pb.incl, pb.ncbx, pb.ncby);
            if (!e) e = JP2_Tag_Init_Tree(m, &pb.imsb, pb.ncbx, pb.ncby);
            if (e) return e;
        }
    return JP2_OK;
}

// Band geometry and code-block size of one band of resolution r.
JP2_Error build_band(JP2_Decomp* d, JP2_Resolution& res, JP2_Band& band, const JP2_Coding& cod,
                     const JP2_Tile_Component& tc, U32 r) {
    U32 NL = cod.NL;
    U32 nb = r == 0 ? NL : NL - r + 1;
    U32 xob = band.orient & 1, yob = (band.orient >> 1) & 1;
    S64 div = S64(1) << nb;
    S64 half = nb ? S64(1) << (nb - 1) : 0;
    band.x0 = static_cast<U32>(ceil_div_s(S64(tc.tcx0) - half * xob, div));
    band.x1 = static_cast<U32>(ceil_div_s(S64(tc.tcx1) - half * xob, div));
    band.y0 = static_cast<U32>(ceil_div_s(S64(tc.tcy0) - half * yob, div));
    band.y1 = static_cast<U32>(ceil_div_s(S64(tc.tcy1) - half * yob, div));
    U32 pex = r ? res.ppx - 1u : res.ppx, pey = r ? res.ppy - 1u : res.ppy;
    band.xcb = static_cast<U8>(cod.xcb < pex ? cod.xcb : pex);
    band.ycb = static_cast<U8>(cod.ycb < pey ? cod.ycb : pey);
    JP2_Error e = JP2_Block_Array_New(d->memory, band);
    if (!e) e = JP2_Precinct_Array_New(d->memory, res, band, r);
    return e;
}

// The bands of resolution r.
JP2_Error JP2_Band_Array_New(JP2_Decomp* d, JP2_Resolution& res, const JP2_Tile_Component& tc,
                             U32 r) {
    res.nbands = r == 0 ? 1 : 3;
    for (U32 b = 0; b < res.nbands; ++b) {
        res.bands[b].orient = static_cast<U8>(r == 0 ? 0 : b + 1);
        JP2_Error e = build_band(d, res, res.bands[b], tc.cod, tc, r);
        if (e) return e;
    }
    return JP2_OK;
}

// The resolutions of a tile-component, each with its precinct grid and bands.
JP2_Error JP2_Resolution_Array_New(JP2_Decomp* d, const JP2_Tile_Component& tc,
                                   JP2_Comp_Decode& cd) {
    JP2_Memory* m = d->memory;
    const JP2_Coding& cod = tc.cod;
    cd.res = jp2_alloc_array<JP2_Resolution>(m, cod.NL + 1u);
    if (!cd.res) return JP2_ERR_MEMORY;
    for (U32 r = 0; r <= cod.NL; ++r) {
        JP2_Resolution& res = cd.res[r];
        U32 lev = cod.NL - r;
        res.x0 = jp2_ceil_div_pow2(tc.tcx0, lev);
        res.y0 = jp2_ceil_div_pow2(tc.tcy0, lev);
        res.x1 = jp2_ceil_div_pow2(tc.tcx1, lev);
        res.y1 = jp2_ceil_div_pow2(tc.tcy1, lev);
        res.ppx = cod.precincts[r] & 0x0F;
        res.ppy = cod.precincts[r] >> 4;
        if (res.x1 > res.x0 && res.y1 > res.y0) {
            res.pcx0 = res.x0 >> res.ppx;
            res.pcy0 = res.y0 >> res.ppy;
            res.pw = jp2_ceil_div_pow2(res.x1, res.ppx) - res.pcx0;
            res.ph = jp2_ceil_div_pow2(res.y1, res.ppy) - res.pcy0;
            U64 np = U64(res.pw) * res.ph;
            res.next_layer = jp2_alloc_array<U16>(m, np);
            if (!res.next_layer) return JP2_ERR_MEMORY;
        }
        JP2_Error e = JP2_Band_Array_New(d, res, tc, r);
        if (e) return e;
    }
    return JP2_OK;
}

} // namespace

JP2_Error JP2_Tile_Allocate_Resolution_to_Block_Arrays(JP2_Decomp* d, U32 t, JP2_Tile_Decode* td) {
    const JP2_Image* im = d->image;
    const JP2_Tile& tile = im->tiles[t];
    JP2_Memory* m = d->memory;
    td->comps = jp2_alloc_array<JP2_Comp_Decode>(m, im->Csiz);
    if (!td->comps) return JP2_ERR_MEMORY;
    for (U32 c = 0; c < im->Csiz; ++c) {
        const JP2_Tile_Component& tc = tile.comps[c];
        const JP2_Coding& cod = tc.cod;
        JP2_Comp_Decode& cd = td->comps[c];
        cd.NL = cod.NL;
        JP2_Error e = JP2_Resolution_Array_New(d, tc, cd);
        if (e) return e;
        JP2_Dequant_Calculate_Step_Sizes(im, &tc, c, &cd);
        for (U32 r = 0; r <= cod.NL; ++r)
            for (U32 b = 0; b < cd.res[r].nbands; ++b)
                if (cd.res[r].bands[b].Mb < 0) return JP2_ERR_SYNTAX;
    }
    return JP2_OK;
}

void JP2_Component_Free_Resolution_to_Block_Arrays(JP2_Memory* m, JP2_Comp_Decode& cd) {
    if (!cd.res) return;
    for (U32 r = 0; r <= cd.NL; ++r) {
        JP2_Resolution& res = cd.res[r];
        for (U32 b = 0; b < res.nbands; ++b) {
            JP2_Band& band = res.bands[b];
            if (band.precs) {
                U64 np = U64(res.pw) * res.ph;
                for (U64 k = 0; k < np; ++k) {
                    JP2_Tag_Free_Tree(m, &band.precs[k].incl);
                    JP2_Tag_Free_Tree(m, &band.precs[k].imsb);
                }
            }
            jp2_free(m, band.precs);
            jp2_free(m, band.blocks);
        }
        jp2_free(m, res.next_layer);
    }
    jp2_free(m, cd.res);
}

void JP2_Tile_Free_Resolution_to_Block_Arrays(JP2_Memory* m, const JP2_Image* im,
                                              JP2_Tile_Decode* td) {
    if (td->comps) {
        for (U32 c = 0; c < im->Csiz; ++c)
            JP2_Component_Free_Resolution_to_Block_Arrays(m, td->comps[c]);
        jp2_free(m, td->comps);
    }
    jp2_free(m, td->pieces);
    td->piece_count = td->piece_cap = 0;
}

JP2_Error JP2_Tile_Read_Packets(JP2_Decomp* d, U32 t, JP2_Tile_Decode* td) {
    JP2_Image* im = d->image;
    JP2_Tile* tile = &im->tiles[t];
    Packet_Reader pr{};
    pr.d = d;
    pr.tile = tile;
    pr.td = td;
    pr.enter(0);
    // Palette indices are decoded at full size (see the write stage).
    if (!d->has_palette)
        while ((1u << pr.skip) < d->reduction)
            ++pr.skip;
    U32 maxres = 0;
    for (U32 c = 0; c < im->Csiz; ++c)
        if (td->comps[c].NL + 1u > maxres) maxres = td->comps[c].NL + 1u;
    // Main-header progression changes follow the tile's own; without any the
    // tile's progression order covers the whole volume.
    U32 entries = tile->poc_count ? tile->poc_count : 1;
    for (U32 i = 0; i < entries && !pr.stopped; ++i) {
        Volume v{0, im->Csiz, 0, maxres, tile->layers};
        U32 order = tile->prog;
        if (tile->poc_count) {
            const JP2_POC_Entry& e = tile->poc[i];
            order = e.Ppoc;
            v.CS = e.CSpoc;
            v.CE = e.CEpoc < im->Csiz ? e.CEpoc : im->Csiz;
            v.RS = e.RSpoc;
            v.RE = e.REpoc < maxres ? e.REpoc : maxres;
            v.LYE = e.LYEpoc < tile->layers ? e.LYEpoc : tile->layers;
        }
        if (v.CS >= v.CE || v.RS >= v.RE || v.LYE == 0) continue;
        run_volume(pr, order, v);
    }
    jp2_free(d->memory, pr.contrib);
    return pr.error;
}

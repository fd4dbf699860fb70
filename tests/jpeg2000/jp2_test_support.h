// Helpers of the JPEG 2000 decoder tests: in-memory sources, a counting
// allocator, decoding into planes, and a deterministic image generator.
#pragma once

#include "jpeg2000/jp2d_decoder.h"

#include "support/files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace jp2test {

struct Source {
    std::vector<U8> bytes;
};

inline U32 read_cb(U8* dest, U32 offset, U32 length, JP2_Property_Value param) {
    const Source* s = reinterpret_cast<const Source*>(param);
    if (offset >= s->bytes.size()) return 0;
    size_t n = s->bytes.size() - offset;
    if (n > length) n = length;
    std::memcpy(dest, s->bytes.data() + offset, n);
    return static_cast<U32>(n);
}

// Counts the bytes the decoder holds through its allocator; refuses
// requests that would take it past the cap, and the request numbered
// fail_at (from 1) when that is set.
struct Counting_Allocator {
    size_t current = 0;
    size_t peak = 0;
    size_t total = 0; // every byte ever handed out
    size_t cap = size_t(1) << 30;
    size_t blocks = 0;
    size_t requests = 0;
    size_t fail_at = 0;
};

inline void* alloc_cb(S32 size, JP2_Property_Value param) {
    auto* a = reinterpret_cast<Counting_Allocator*>(param);
    if (++a->requests == a->fail_at) return nullptr;
    if (size <= 0 || a->current + size_t(size) > a->cap) return nullptr;
    auto* p = static_cast<size_t*>(std::malloc(size_t(size) + 16));
    if (!p) return nullptr;
    p[0] = size_t(size);
    a->current += size_t(size);
    a->total += size_t(size);
    a->blocks++;
    if (a->current > a->peak) a->peak = a->current;
    return p + 2;
}

inline S32 free_cb(void* ptr, JP2_Property_Value param) {
    auto* a = reinterpret_cast<Counting_Allocator*>(param);
    if (!ptr) return 0;
    size_t* p = static_cast<size_t*>(ptr) - 2;
    a->current -= p[0];
    a->blocks--;
    std::free(p);
    return 0;
}

struct Plane {
    U32 w = 0, h = 0;
    std::vector<S32> v;
    bool written_outside = false;
};

struct Decoded {
    JP2_Error start = 0, result = 0;
    std::vector<Plane> planes;
};

inline S32 write_cb(const U8* s, S16 ch, U32 row, U32 col, U32 count, JP2_Property_Value param) {
    auto* d = reinterpret_cast<std::pair<Decoded*, std::vector<U32>*>*>(param);
    Decoded* out = d->first;
    if (ch < 0 || size_t(ch) >= out->planes.size()) return -1000;
    Plane& p = out->planes[ch];
    U32 bps = (*d->second)[ch];
    if (row >= p.h || U64(col) + count > p.w) {
        p.written_outside = true;
        return -1001;
    }
    for (U32 i = 0; i < count; ++i) {
        S32 v;
        if (bps == 1) {
            v = s[i];
        } else if (bps == 2) {
            U16 u;
            std::memcpy(&u, s + 2 * i, 2);
            v = u;
        } else {
            std::memcpy(&v, s + 4 * i, 4);
        }
        p.v[size_t(row) * p.w + col + i] = v;
    }
    return 0;
}

struct Decode_Options {
    U32 reduce = 0;
    U32 magnify = 1;
    JP2_Rect region{0, 0, 0, 0};
    bool cache = true;
    bool wide = false;        // every component on the 32-bit arithmetic paths
    U64 max_pixels = ~U64(0); // larger images are opened but not decoded
    Counting_Allocator* allocator = nullptr;
};

// Decodes every component; the planes are sized to the region (or the image).
inline Decoded decode(const Source& src, const Decode_Options& o = {}) {
    Decoded out;
    JP2_Decomp_Handle h = nullptr;
    JP2_Callback_Malloc a = o.allocator ? alloc_cb : nullptr;
    JP2_Callback_Free f = o.allocator ? free_cb : nullptr;
    auto ap = reinterpret_cast<JP2_Property_Value>(o.allocator);
    out.start =
        JP2_Decompress_Start(&h, a, ap, f, ap, read_cb, reinterpret_cast<JP2_Property_Value>(&src));
    if (out.start) return out;
    if (!o.cache) JP2_Decompress_SetProp(h, JP2_PROP_USE_CACHE, 0);
    if (o.wide) JP2_Decompress_SetProp(h, JP2_PROP_WIDE_ARITHMETIC, 1);
    if (o.reduce) {
        out.result =
            JP2_Decompress_SetProp(h, JP2_PROP_REDUCTION, JP2_Property_Value(1) << o.reduce);
        if (out.result) {
            JP2_Decompress_End(h);
            return out;
        }
    }
    if (o.magnify > 1) {
        out.result = JP2_Decompress_SetProp(h, JP2_PROP_MAGNIFICATION, o.magnify);
        if (out.result) {
            JP2_Decompress_End(h);
            return out;
        }
    }
    S32 nc = 0;
    JP2_Decompress_GetProp(h, JP2_PROP_NUM_COMPONENTS, &nc, 0, 0);
    std::vector<U32> bps(nc);
    out.planes.resize(nc);
    bool whole = o.region.x0 == o.region.x1 && o.region.y0 == o.region.y1;
    for (S32 c = 0; c < nc; ++c) {
        S32 w = 0, hh = 0, prec = 0;
        JP2_Decompress_GetProp(h, JP2_PROP_WIDTH, &w, 0, S16(c));
        JP2_Decompress_GetProp(h, JP2_PROP_HEIGHT, &hh, 0, S16(c));
        JP2_Decompress_GetProp(h, JP2_PROP_PRECISION, &prec, 0, S16(c));
        S32 bits = S8(U8(prec));
        if (bits < 0) bits = -bits;
        bps[c] = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
        Plane& p = out.planes[c];
        if (whole) {
            p.w = U32(w);
            p.h = U32(hh);
        } else {
            // Region tests use images without sub-sampling.
            p.w = o.region.x1 - o.region.x0;
            p.h = o.region.y1 - o.region.y0;
        }
        p.v.assign(size_t(p.w) * p.h, -1);
    }
    if (U64(out.planes[0].w) * out.planes[0].h > o.max_pixels) {
        JP2_Decompress_End(h);
        return out;
    }
    std::pair<Decoded*, std::vector<U32>*> ctx{&out, &bps};
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_CALLBACK,
                           reinterpret_cast<JP2_Property_Value>(&write_cb));
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_PARAM, reinterpret_cast<JP2_Property_Value>(&ctx));
    out.result = JP2_Decompress_Region(h, o.region);
    JP2_Decompress_End(h);
    return out;
}

inline std::vector<U8> read_file(const std::string& path) {
    return support::read_bytes(path);
}

inline bool write_file(const std::string& path, const std::vector<U8>& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

// Photo-like test content: smooth shading, edges, texture and noise, the
// same for every run.
inline U32 sample(U32 c, U32 x, U32 y, U32 bits, U32& seed) {
    seed = seed * 1664525u + 1013904223u;
    double maxv = double((1u << bits) - 1);
    double v = 0.45 + 0.25 * std::sin(x * 0.071 + c * 1.3) * std::cos(y * 0.053 + c * 0.4) +
               0.15 * ((x / 13 + y / 9 + c) % 2) + 0.08 * std::sin((x + 2 * y) * 0.9);
    v += ((seed >> 16) % 1000) / 1000.0 * 0.06 - 0.03;
    if (v < 0) v = 0;
    if (v > 1) v = 1;
    return U32(v * maxv + 0.5);
}

// RAW image (components one after another, big-endian above 8 bits) of the
// sub-sampled component sizes.
inline std::vector<U8> make_raw(U32 w, U32 h, U32 comps, U32 bits, const std::vector<U32>& dx,
                                const std::vector<U32>& dy) {
    std::vector<U8> out;
    U32 seed = 12345;
    for (U32 c = 0; c < comps; ++c) {
        U32 cw = (w + dx[c] - 1) / dx[c], ch = (h + dy[c] - 1) / dy[c];
        for (U32 y = 0; y < ch; ++y)
            for (U32 x = 0; x < cw; ++x) {
                U32 v = sample(c, x * dx[c], y * dy[c], bits, seed);
                if (bits > 8) out.push_back(U8(v >> 8));
                out.push_back(U8(v));
            }
    }
    return out;
}

} // namespace jp2test

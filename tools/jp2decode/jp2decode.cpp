// jp2decode FILE OUT.pgm|ppm [--reduce r] [--region x0,y0,x1,y1]
//
// Decodes a JP2 file or raw JPEG 2000 codestream through the decoder's public
// interface and writes a PGM (one component) or PPM (three or more; the first
// three are written). --reduce r drops r resolution levels; --region takes
// pixel bounds at that resolution, right and bottom exclusive.
#include "jpeg2000/jp2d_decoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Input {
    std::vector<U8> bytes;
};

U32 read_cb(U8* dest, U32 offset, U32 length, JP2_Property_Value param) {
    const Input* in = reinterpret_cast<const Input*>(param);
    if (offset >= in->bytes.size()) return 0;
    size_t n = in->bytes.size() - offset;
    if (n > length) n = length;
    std::memcpy(dest, in->bytes.data() + offset, n);
    return static_cast<U32>(n);
}

struct Plane {
    U32 w = 0, h = 0, bps = 1;
    std::vector<U32> samples;
};

struct Output {
    std::vector<Plane> planes;
};

S32 write_cb(const U8* s, S16 channel, U32 row, U32 col, U32 count, JP2_Property_Value param) {
    Output* out = reinterpret_cast<Output*>(param);
    if (channel < 0 || U32(channel) >= out->planes.size()) return 0;
    Plane& p = out->planes[channel];
    if (row >= p.h || col + count > p.w) return -1000;
    for (U32 i = 0; i < count; ++i) {
        U32 v = 0;
        if (p.bps == 1) {
            v = s[i];
        } else if (p.bps == 2) {
            U16 u;
            std::memcpy(&u, s + 2 * i, 2);
            v = u;
        } else {
            std::memcpy(&v, s + 4 * i, 4);
        }
        p.samples[size_t(row) * p.w + col + i] = v;
    }
    return 0;
}

int fail(const char* what, JP2_Error e) {
    std::fprintf(stderr, "jp2decode: %s (code %d)\n", what, e);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: jp2decode FILE OUT.pgm|ppm [--reduce r] [--region x0,y0,x1,y1]\n");
        return 2;
    }
    U32 reduce = 0;
    JP2_Rect region{0, 0, 0, 0};
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reduce") && i + 1 < argc) {
            reduce = static_cast<U32>(std::strtoul(argv[++i], nullptr, 10));
        } else if (!std::strcmp(argv[i], "--region") && i + 1 < argc) {
            unsigned a, b, c, d;
            if (std::sscanf(argv[++i], "%u,%u,%u,%u", &a, &b, &c, &d) != 4) {
                std::fprintf(stderr, "jp2decode: bad region\n");
                return 2;
            }
            region = {a, c, b, d};
        } else {
            std::fprintf(stderr, "jp2decode: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    Input in;
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    // One read of the whole file.
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        if (size > 0) in.bytes.resize(size_t(size));
        std::rewind(f);
    }
    if (std::fread(in.bytes.data(), 1, in.bytes.size(), f) != in.bytes.size()) {
        std::fprintf(stderr, "jp2decode: cannot read %s\n", argv[1]);
        std::fclose(f);
        return 1;
    }
    std::fclose(f);

    JP2_Decomp_Handle h = nullptr;
    JP2_Error e = JP2_Decompress_Start(&h, nullptr, 0, nullptr, 0, read_cb,
                                       reinterpret_cast<JP2_Property_Value>(&in));
    if (e) return fail("cannot read the file", e);
    if (reduce &&
        (e = JP2_Decompress_SetProp(h, JP2_PROP_REDUCTION, JP2_Property_Value(1) << reduce)))
        return JP2_Decompress_End(h), fail("cannot reduce", e);
    S32 nc = 0;
    JP2_Decompress_GetProp(h, JP2_PROP_NUM_COMPONENTS, &nc, 0, 0);
    U32 channels = nc >= 3 ? 3 : 1;
    Output out;
    out.planes.resize(channels);
    for (U32 c = 0; c < channels; ++c) {
        S32 w = 0, hh = 0, prec = 0;
        JP2_Decompress_GetProp(h, JP2_PROP_WIDTH, &w, 0, S16(c));
        JP2_Decompress_GetProp(h, JP2_PROP_HEIGHT, &hh, 0, S16(c));
        JP2_Decompress_GetProp(h, JP2_PROP_PRECISION, &prec, 0, S16(c));
        Plane& p = out.planes[c];
        if (region.x0 != region.x1 || region.y0 != region.y1) {
            if (region.x1 > U32(w) || region.y1 > U32(hh) || region.x0 >= region.x1 ||
                region.y0 >= region.y1)
                return JP2_Decompress_End(h),
                       fail("region outside the image", JP2_ERR_EMPTY_REGION);
            w = S32(region.x1 - region.x0);
            hh = S32(region.y1 - region.y0);
        }
        S32 bits = S8(U8(prec));
        if (bits < 0) bits = -bits;
        p.w = U32(w);
        p.h = U32(hh);
        p.bps = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
        p.samples.assign(size_t(p.w) * p.h, 0);
        if (c > 0 && (p.w != out.planes[0].w || p.h != out.planes[0].h))
            return JP2_Decompress_End(h), fail("components of different sizes", JP2_ERR_GENERAL);
    }
    S32 prec0 = 0;
    JP2_Decompress_GetProp(h, JP2_PROP_PRECISION, &prec0, 0, 0);
    S32 bits = S8(U8(prec0));
    if (bits < 0) bits = -bits;
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_CALLBACK,
                           reinterpret_cast<JP2_Property_Value>(&write_cb));
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_PARAM, reinterpret_cast<JP2_Property_Value>(&out));
    e = JP2_Decompress_Region(h, region);
    JP2_Decompress_End(h);
    if (e) return fail("decoding failed", e);

    FILE* o = std::fopen(argv[2], "wb");
    if (!o) {
        std::perror(argv[2]);
        return 1;
    }
    const Plane& p0 = out.planes[0];
    U32 maxval = bits >= 16 ? 65535 : (1u << bits) - 1;
    std::fprintf(o, "P%c\n%u %u\n%u\n", channels == 3 ? '6' : '5', p0.w, p0.h, maxval);
    std::vector<U8> row;
    for (U32 y = 0; y < p0.h; ++y) {
        row.clear();
        for (U32 x = 0; x < p0.w; ++x)
            for (U32 c = 0; c < channels; ++c) {
                U32 v = out.planes[c].samples[size_t(y) * p0.w + x];
                if (v > maxval) v = maxval;
                if (maxval > 255) row.push_back(U8(v >> 8));
                row.push_back(U8(v));
            }
        std::fwrite(row.data(), 1, row.size(), o);
    }
    std::fclose(o);
    return 0;
}

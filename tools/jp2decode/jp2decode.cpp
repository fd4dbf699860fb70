// jp2decode FILE OUT.pgm|ppm [--reduce r] [--region x0,y0,x1,y1] [--upsample]
//
// Decodes a JP2 file or raw JPEG 2000 codestream through the decoder's public
// interface and writes a PGM (one component) or PPM (three or more; the first
// three are written). --reduce r drops r resolution levels; --region takes
// pixel bounds at that resolution, right and bottom exclusive.
//
// Rows go to the output file as the decoder delivers them: only rows that are
// not yet complete are held (one row of an untiled image, one row of tiles of
// a tiled one), never the whole image, whatever size the header claims.
// Data that ends early still gives the whole picture: the tiles it never
// reached deliver no samples, which are written as 0 (as OpenJPEG writes
// them), with a note on standard error.
// Components of different sizes (sub-sampled chroma, say) are written one PGM
// per component, OUT with _0, _1 ... before its suffix; with --upsample the
// smaller ones are stretched to the first component's size into one PPM.
#include "jpeg2000/jp2d_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kOutputBuffer = 256 * 1024;
constexpr int kHeapLimit = 64 * 1024 * 1024;

U32 read_cb(U8* dest, U32 offset, U32 length, JP2_Property_Value param) {
    const int fd = static_cast<int>(param);
    U32 got = 0;
    while (got < length) {
        ssize_t n = pread(fd, dest + got, length - got, off_t(offset) + got);
        if (n <= 0) break;
        got += U32(n);
    }
    return got;
}

// The rows of one component that are still being filled or still needed.
struct Component {
    U32 w = 0, h = 0, bps = 1, maxval = 255;
    // A row's samples as the decoder delivers them: bps bytes each.
    struct Row {
        std::unique_ptr<U8[]> v;
        U32 filled = 0;
    };
    std::vector<Row> rows; // by row index, sized to the height
    U32 dropped = 0;       // rows below this are written out and given back
    // Buffers of rows already written out, for the next rows: a tiled image
    // passes through thousands of rows, and fresh ones cost page faults.
    std::vector<std::unique_ptr<U8[]>> spare;
    bool complete(U32 r) const { return r < rows.size() && rows[r].v && rows[r].filled >= w; }
};

// One output file: its channels, and the next row it writes.
struct Sink {
    std::string path;
    FILE* f = nullptr;
    std::vector<U32> channels;
    U32 w = 0, h = 0, maxval = 255, next = 0;
    std::vector<U8> line;
};

struct Output {
    std::vector<Component> comps;
    std::vector<Sink> sinks;
    bool failed = false;
};

// Sample x of a row of component c, as the decoder delivered it.
U32 sample(const Component& c, const U8* row, U32 x) {
    if (c.bps == 1) return row[x];
    if (c.bps == 2) {
        U16 u;
        std::memcpy(&u, row + 2 * size_t(x), 2);
        return u;
    }
    U32 v;
    std::memcpy(&v, row + 4 * size_t(x), 4);
    return v;
}

// The row of component c that output row y of a sink of height h shows.
U32 source_row(const Component& c, U32 y, U32 h) {
    return h == c.h ? y : static_cast<U32>(U64(y) * c.h / h);
}

// Writes every row of every sink whose samples are all there, then drops the
// component rows that no sink needs any more.
bool flush(Output& out) {
    for (Sink& s : out.sinks) {
        while (s.next < s.h) {
            bool ready = true;
            for (U32 c : s.channels)
                ready = ready && out.comps[c].complete(source_row(out.comps[c], s.next, s.h));
            if (!ready) break;
            const U32 n = U32(s.channels.size()), bytes = s.maxval > 255 ? 2 : 1;
            s.line.resize(size_t(s.w) * n * bytes);
            for (U32 k = 0; k < n; ++k) {
                const Component& cp = out.comps[s.channels[k]];
                const U8* src = cp.rows[source_row(cp, s.next, s.h)].v.get();
                U8* dst = s.line.data() + k * bytes;
                if (cp.bps == 1 && bytes == 1 && s.w == cp.w && s.maxval >= 255) {
                    for (U32 x = 0; x < s.w; ++x, dst += n)
                        *dst = src[x];
                    continue;
                }
                for (U32 x = 0; x < s.w; ++x, dst += n * bytes) {
                    U32 v =
                        sample(cp, src, s.w == cp.w ? x : static_cast<U32>(U64(x) * cp.w / s.w));
                    if (v > s.maxval) v = s.maxval;
                    if (bytes == 2) {
                        dst[0] = U8(v >> 8);
                        dst[1] = U8(v);
                    } else {
                        dst[0] = U8(v);
                    }
                }
            }
            if (std::fwrite(s.line.data(), 1, s.line.size(), s.f) != s.line.size()) return false;
            ++s.next;
        }
    }
    for (U32 c = 0; c < out.comps.size(); ++c) {
        Component& cp = out.comps[c];
        U32 keep = cp.h;
        for (const Sink& s : out.sinks)
            if (std::find(s.channels.begin(), s.channels.end(), c) != s.channels.end())
                keep = std::min(keep, s.next < s.h ? source_row(cp, s.next, s.h) : cp.h);
        for (; cp.dropped < keep; ++cp.dropped)
            if (cp.rows[cp.dropped].v) cp.spare.push_back(std::move(cp.rows[cp.dropped].v));
    }
    return true;
}

// A row buffer for row r of component p, cleared: the samples of a tile
// the data never reached stay 0.
void take_row(Component& p, U32 r) {
    if (!p.spare.empty()) {
        p.rows[r].v = std::move(p.spare.back());
        p.spare.pop_back();
    } else {
        p.rows[r].v.reset(new U8[size_t(p.w) * p.bps]);
    }
    std::memset(p.rows[r].v.get(), 0, size_t(p.w) * p.bps);
}

// After the decoder has delivered all it could: rows that some tile left
// short go out with 0 where its samples would be, one row at a time.
// Returns the rows so completed, or -1 when the output cannot be written.
long complete_rows(Output& out) {
    long short_rows = 0;
    U32 most = 0;
    for (const Component& c : out.comps)
        most = std::max(most, c.h);
    for (U32 r = 0; r < most; ++r) {
        for (Component& c : out.comps) {
            if (r >= c.h || r < c.dropped || c.complete(r)) continue;
            if (!c.rows[r].v) take_row(c, r);
            c.rows[r].filled = c.w;
            ++short_rows;
        }
        if (!flush(out)) return -1;
    }
    return short_rows;
}

S32 write_cb(const U8* s, S16 channel, U32 row, U32 col, U32 count, JP2_Property_Value param) {
    Output* out = reinterpret_cast<Output*>(param);
    if (channel < 0 || U32(channel) >= out->comps.size()) return 0;
    Component& p = out->comps[channel];
    if (row >= p.h || col > p.w || count > p.w - col) return -1000;
    Component::Row& r = p.rows[row];
    if (!r.v) take_row(p, row);
    std::memcpy(r.v.get() + size_t(col) * p.bps, s, size_t(count) * p.bps);
    r.filled += count;
    if (!flush(*out)) {
        out->failed = true;
        return -1000;
    }
    return 0;
}

int fail(const char* what, JP2_Error e) {
    std::fprintf(stderr, "jp2decode: %s (code %d)\n", what, e);
    return 1;
}

// OUT.pgm -> OUT_<c>.pgm
std::string component_path(const std::string& out, U32 c) {
    size_t dot = out.find_last_of('.');
    size_t slash = out.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return out + "_" + std::to_string(c) + ".pgm";
    return out.substr(0, dot) + "_" + std::to_string(c) + ".pgm";
}

void close_sinks(Output& out, bool remove) {
    for (Sink& s : out.sinks) {
        if (s.f) std::fclose(s.f);
        s.f = nullptr;
        if (remove) std::remove(s.path.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    // The decoder's line and band buffers of a tile come and go with the
    // tile: from the heap they are used again, where as mappings of their
    // own each would cost a map and an unmap.
    mallopt(M_MMAP_THRESHOLD, kHeapLimit);
    if (argc < 3) {
        std::fprintf(stderr, "usage: jp2decode FILE OUT.pgm|ppm [--reduce r] "
                             "[--region x0,y0,x1,y1] [--upsample]\n");
        return 2;
    }
    U32 reduce = 0;
    bool upsample = false;
    JP2_Rect region{0, 0, 0, 0};
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reduce") && i + 1 < argc) {
            reduce = static_cast<U32>(std::strtoul(argv[++i], nullptr, 10));
            if (reduce > 31) {
                std::fprintf(stderr, "jp2decode: reduction out of range\n");
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--region") && i + 1 < argc) {
            unsigned a, b, c, d;
            if (std::sscanf(argv[++i], "%u,%u,%u,%u", &a, &b, &c, &d) != 4) {
                std::fprintf(stderr, "jp2decode: bad region\n");
                return 2;
            }
            region = {a, c, b, d};
        } else if (!std::strcmp(argv[i], "--upsample")) {
            upsample = true;
        } else {
            std::fprintf(stderr, "jp2decode: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }

    JP2_Decomp_Handle h = nullptr;
    JP2_Error e = JP2_Decompress_Start(&h, nullptr, 0, nullptr, 0, read_cb, JP2_Property_Value(fd));
    if (e) return close(fd), fail("cannot read the file", e);
    auto end = [&](const char* what, JP2_Error err) {
        JP2_Decompress_End(h);
        close(fd);
        return fail(what, err);
    };
    if (reduce &&
        (e = JP2_Decompress_SetProp(h, JP2_PROP_REDUCTION, JP2_Property_Value(1) << reduce)))
        return end("cannot reduce", e);
    S32 nc = 0;
    JP2_Decompress_GetProp(h, JP2_PROP_NUM_COMPONENTS, &nc, 0, 0);
    const U32 channels = nc >= 3 ? 3 : 1;
    const bool has_region = region.x0 != region.x1 || region.y0 != region.y1;
    Output out;
    out.comps.resize(channels);
    bool same_size = true;
    for (U32 c = 0; c < channels; ++c) {
        S32 w = 0, hh = 0, prec = 0;
        JP2_Decompress_GetProp(h, JP2_PROP_WIDTH, &w, 0, S16(c));
        JP2_Decompress_GetProp(h, JP2_PROP_HEIGHT, &hh, 0, S16(c));
        JP2_Decompress_GetProp(h, JP2_PROP_PRECISION, &prec, 0, S16(c));
        Component& p = out.comps[c];
        if (has_region) {
            if (region.x1 > U32(w) || region.y1 > U32(hh) || region.x0 >= region.x1 ||
                region.y0 >= region.y1)
                return end("region outside the image", JP2_ERR_EMPTY_REGION);
            w = S32(region.x1 - region.x0);
            hh = S32(region.y1 - region.y0);
        }
        S32 bits = S8(U8(prec));
        if (bits < 0) bits = -bits;
        p.w = U32(w);
        p.h = U32(hh);
        p.rows.resize(p.h);
        p.bps = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
        p.maxval = bits >= 16 ? 65535 : (1u << bits) - 1;
        if (c > 0 && (p.w != out.comps[0].w || p.h != out.comps[0].h)) same_size = false;
    }
    if (!same_size && has_region)
        return end("a region of components of different sizes", JP2_ERR_GENERAL);
    if (same_size || upsample) {
        Sink s;
        s.path = argv[2];
        for (U32 c = 0; c < channels; ++c)
            s.channels.push_back(c);
        s.w = out.comps[0].w;
        s.h = out.comps[0].h;
        s.maxval = out.comps[0].maxval;
        out.sinks.push_back(std::move(s));
    } else {
        for (U32 c = 0; c < channels; ++c) {
            Sink s;
            s.path = component_path(argv[2], c);
            s.channels = {c};
            s.w = out.comps[c].w;
            s.h = out.comps[c].h;
            s.maxval = out.comps[c].maxval;
            out.sinks.push_back(std::move(s));
        }
    }
    for (Sink& s : out.sinks) {
        s.f = std::fopen(s.path.c_str(), "wb");
        if (!s.f) {
            std::perror(s.path.c_str());
            close_sinks(out, true);
            JP2_Decompress_End(h);
            close(fd);
            return 1;
        }
        // Rows go out in blocks of a few hundred kilobytes, not a system call
        // every few kilobytes.
        std::setvbuf(s.f, nullptr, _IOFBF, kOutputBuffer);
        std::fprintf(s.f, "P%c\n%u %u\n%u\n", s.channels.size() == 3 ? '6' : '5', s.w, s.h,
                     s.maxval);
    }
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_CALLBACK,
                           reinterpret_cast<JP2_Property_Value>(&write_cb));
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_PARAM, reinterpret_cast<JP2_Property_Value>(&out));
    e = JP2_Decompress_Region(h, region);
    JP2_Decompress_End(h);
    close(fd);
    if (!e && !out.failed) {
        const long short_rows = complete_rows(out);
        if (short_rows < 0) out.failed = true;
        if (short_rows > 0)
            std::fprintf(stderr,
                         "jp2decode: %ld rows lacked samples of tiles the data does not hold "
                         "(it may end early); written as 0\n",
                         short_rows);
    }
    bool whole = true;
    for (const Sink& s : out.sinks)
        whole = whole && s.next == s.h;
    bool written = true;
    for (Sink& s : out.sinks)
        written = written && std::ferror(s.f) == 0;
    if (e || out.failed || !whole || !written) {
        close_sinks(out, true);
        if (out.failed || !written) return fail("cannot write the output", e);
        return fail(e ? "decoding failed" : "the decoder left rows out", e);
    }
    for (Sink& s : out.sinks) {
        if (std::fclose(s.f) != 0) {
            s.f = nullptr;
            close_sinks(out, true);
            return fail("cannot write the output", JP2_OK);
        }
        s.f = nullptr;
    }
    return 0;
}

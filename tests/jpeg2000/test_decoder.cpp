// Decoder behaviour without the oracle tools: committed fixtures against
// OpenJPEG's output, the property interface, hostile input (truncation,
// corruption, out-of-range header fields, a tight allocator) and the memory
// bound of the line-based design.
#include "jp2_test_support.h"

#include "jpeg2000/jp2d_internal.h"
#include "support/need.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <unistd.h>

using namespace jp2test;

namespace {

const std::string kFixtures = KORVID_JP2_FIXTURES;

// PGM/PPM written by opj_decompress (comment line allowed), as planes.
std::vector<std::vector<S32>> read_pnm(const std::string& path, U32* w, U32* h) {
    std::vector<U8> b = read_file(path);
    std::vector<std::string> tok;
    size_t i = 0;
    while (tok.size() < 4 && i < b.size()) {
        if (std::isspace(b[i])) {
            ++i;
        } else if (b[i] == '#') {
            while (i < b.size() && b[i] != '\n')
                ++i;
        } else {
            size_t j = i;
            while (j < b.size() && !std::isspace(b[j]))
                ++j;
            tok.emplace_back(b.begin() + i, b.begin() + j);
            i = j;
        }
    }
    ++i;
    U32 comps = tok[0] == "P6" ? 3 : 1;
    *w = U32(std::stoul(tok[1]));
    *h = U32(std::stoul(tok[2]));
    U32 bps = std::stoul(tok[3]) > 255 ? 2 : 1;
    std::vector<std::vector<S32>> planes(comps, std::vector<S32>(size_t(*w) * *h));
    for (size_t p = 0; p < size_t(*w) * *h; ++p)
        for (U32 c = 0; c < comps; ++c, i += bps)
            planes[c][p] = bps == 1 ? b[i] : (b[i] << 8) | b[i + 1];
    return planes;
}

struct Fixture_Case {
    const char* file;
    const char* ref;
    S32 tolerance;
};

const Fixture_Case kFixtureCases[] = {
    {"grey_53.j2k", "grey_53.pgm", 0},       {"rgb_97_tiles.j2k", "rgb_97_tiles.ppm", 1},
    {"rgb_53.jp2", "rgb_53.ppm", 0},         {"grey16_layers.j2k", "grey16_layers.pgm", 0},
    {"grey_modes.j2k", "grey_modes.pgm", 0},
};

TEST(Fixtures, DecodeLikeOpenJPEG) {
    for (const Fixture_Case& fc : kFixtureCases) {
        Source src{read_file(kFixtures + "/" + fc.file)};
        ASSERT_FALSE(src.bytes.empty()) << fc.file;
        Counting_Allocator alloc;
        Decode_Options o;
        o.allocator = &alloc;
        Decoded d = decode(src, o);
        ASSERT_EQ(d.start, 0) << fc.file;
        ASSERT_EQ(d.result, 0) << fc.file;
        EXPECT_EQ(alloc.current, 0u) << fc.file << ": memory left allocated";
        U32 w = 0, h = 0;
        auto ref = read_pnm(kFixtures + "/" + fc.ref, &w, &h);
        ASSERT_GE(d.planes.size(), ref.size());
        for (size_t c = 0; c < ref.size(); ++c) {
            ASSERT_EQ(d.planes[c].w, w);
            ASSERT_EQ(d.planes[c].h, h);
            for (size_t i = 0; i < ref[c].size(); ++i)
                ASSERT_LE(std::abs(d.planes[c].v[i] - ref[c][i]), fc.tolerance)
                    << fc.file << " c" << c << " at " << i;
        }
    }
}

JP2_Decomp_Handle open(const Source& src) {
    JP2_Decomp_Handle h = nullptr;
    EXPECT_EQ(JP2_Decompress_Start(&h, nullptr, 0, nullptr, 0, read_cb,
                                   reinterpret_cast<JP2_Property_Value>(&src)),
              0);
    return h;
}

TEST(Properties, GeometryAndCodingQueries) {
    Source src{read_file(kFixtures + "/rgb_97_tiles.j2k")};
    JP2_Decomp_Handle h = open(src);
    ASSERT_NE(h, nullptr);
    struct Q {
        S32 id, tile;
        S16 channel;
        S32 code, value;
    };
    const Q queries[] = {
        {JP2_PROP_WIDTH, 0, 0, 0, 20},
        {JP2_PROP_HEIGHT, 0, 2, 0, 18},
        {JP2_PROP_NUM_COMPONENTS, 0, 0, 0, 3},
        {JP2_PROP_PRECISION, 0, 1, 0, 8},
        {JP2_PROP_TILE_WIDTH, 0, 0, 0, 8},
        {JP2_PROP_NUM_TILES, 0, 0, 0, 9},
        {JP2_PROP_IS_JP2_FILE, 0, 0, 0, 0},
        {JP2_PROP_COLOUR_SPACE, 0, 0, 0, JP2_COLOUR_SRGB},
        {JP2_PROP_REVERSIBLE, 4, 1, 0, 0},
        {JP2_PROP_LEVELS, 0, 2, 0, 1},
        {JP2_PROP_BLOCK_WIDTH, 0, 0, 0, 64},
        {JP2_PROP_TILE_LAYERS, 0, 0, 0, 1},
        {JP2_PROP_LEVELS, 9, 0, JP2_ERR_TILE, 0},
        {JP2_PROP_LEVELS, 0, 3, JP2_ERR_CHANNEL, 0},
        {40, 0, 0, JP2_ERR_RESERVED, 0},
        {99, 0, 0, JP2_ERR_PROPERTY, 0},
    };
    for (const Q& q : queries) {
        S32 v = -12345;
        EXPECT_EQ(JP2_Decompress_GetProp(h, q.id, &v, q.tile, q.channel), q.code) << "id " << q.id;
        if (q.code == 0) {
            EXPECT_EQ(v, q.value) << "id " << q.id;
        }
    }
    EXPECT_EQ(JP2_Decompress_GetProp(h, JP2_PROP_WIDTH, nullptr, 0, 0), JP2_ERR_NULL);
    struct S {
        S32 id;
        JP2_Property_Value value;
        S32 code;
    };
    const S sets[] = {
        {JP2_PROP_REDUCTION, 3, JP2_ERR_VALUE},
        {JP2_PROP_REDUCTION, 0, JP2_ERR_VALUE},
        {JP2_PROP_MAGNIFICATION, 3, JP2_ERR_VALUE},
        {JP2_PROP_MAGNIFICATION, 64, JP2_ERR_REDUCTION},
        {JP2_PROP_COLOUR_SPACE, 20, 0},
        {JP2_PROP_COLOUR_SPACE, 10, JP2_ERR_COLOUR_SPACE},
        {JP2_PROP_COLOUR_SPACE, 21, JP2_ERR_VALUE},
        {JP2_PROP_BYTE_ORDER, 2, JP2_ERR_VALUE},
        {JP2_PROP_NUM_TILES, 1, JP2_ERR_PROPERTY},
        {JP2_PROP_IS_JP2_FILE, 1, JP2_ERR_READ_ONLY},
        {JP2_PROP_REDUCTION, 2, 0},
    };
    for (const S& s : sets)
        EXPECT_EQ(JP2_Decompress_SetProp(h, s.id, s.value), s.code) << "id " << s.id;
    S32 w = 0;
    JP2_Decompress_GetProp(h, JP2_PROP_WIDTH, &w, 0, 0);
    EXPECT_EQ(w, 10);
    U8 ppx = 0, ppy = 0;
    EXPECT_EQ(JP2_Decompress_GetPrecinct(h, &ppx, &ppy, 0, 0, 1), 0);
    EXPECT_EQ(ppx, 15);
    EXPECT_EQ(JP2_Decompress_GetPrecinct(h, &ppx, &ppy, 0, 0, 2), JP2_ERR_RESOLUTION);
    // Decoding without a write call-back is refused, not a crash.
    EXPECT_EQ(JP2_Decompress_Image(h), JP2_ERR_NO_WRITE_CALLBACK);
    EXPECT_EQ(JP2_Decompress_End(h), 0);
    EXPECT_EQ(JP2_Decompress_End(nullptr), JP2_ERR_HANDLE);

    // A JP2 file: its flag and the colour space of its colour description.
    Source jp2{read_file(kFixtures + "/rgb_53.jp2")};
    h = open(jp2);
    ASSERT_NE(h, nullptr);
    S32 v = 0;
    EXPECT_EQ(JP2_Decompress_GetProp(h, JP2_PROP_IS_JP2_FILE, &v, 0, 0), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(JP2_Decompress_GetProp(h, JP2_PROP_COLOUR_SPACE, &v, 0, 0), 0);
    EXPECT_EQ(v, JP2_COLOUR_SRGB);
    JP2_Decompress_End(h);
}

S32 stop_write(const U8*, S16, U32 row, U32, U32, JP2_Property_Value) {
    return row == 3 ? 5 : 0;
}
S32 stop_progress(JP2_Property_Value p) {
    return --*reinterpret_cast<int*>(p) < 0;
}

TEST(Decoding, CallBackResultsAndRegions) {
    Source src{read_file(kFixtures + "/grey_53.j2k")};
    JP2_Decomp_Handle h = open(src);
    ASSERT_NE(h, nullptr);
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_CALLBACK,
                           reinterpret_cast<JP2_Property_Value>(&stop_write));
    EXPECT_EQ(JP2_Decompress_Image(h), 5);
    int lines = 2;
    JP2_Decompress_SetProp(h, JP2_PROP_PROGRESS_CALLBACK,
                           reinterpret_cast<JP2_Property_Value>(&stop_progress));
    JP2_Decompress_SetProp(h, JP2_PROP_PROGRESS_PARAM,
                           reinterpret_cast<JP2_Property_Value>(&lines));
    EXPECT_EQ(JP2_Decompress_Image(h), JP2_ERR_STOPPED);
    // Empty regions for some component.
    EXPECT_EQ(JP2_Decompress_Region(h, {30, 40, 0, 5}), JP2_ERR_EMPTY_REGION);
    EXPECT_EQ(JP2_Decompress_Region(h, {3, 3, 0, 5}), JP2_ERR_EMPTY_REGION);
    JP2_Decompress_End(h);

    // Two decodes on one handle give the same samples; a region is the crop.
    Decoded a = decode(src), b = decode(src);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.planes[0].v, b.planes[0].v);
    Decode_Options o;
    o.region = {4, 19, 2, 16};
    Decoded r = decode(src, o);
    ASSERT_EQ(r.result, 0);
    for (U32 y = 0; y < 14; ++y)
        for (U32 x = 0; x < 15; ++x)
            ASSERT_EQ(r.planes[0].v[y * 15 + x], a.planes[0].v[(y + 2) * 23 + x + 4]);
}

S32 keep_bytes(const U8* s, S16, U32, U32, U32 count, JP2_Property_Value p) {
    auto* out = reinterpret_cast<std::vector<U8>*>(p);
    out->insert(out->end(), s, s + 2 * count);
    return 0;
}

// Samples of more than 8 bits come out in this host's byte order, or each
// one byte for byte turned round.
TEST(Decoding, WideSamplesInEitherByteOrder) {
    Source src{read_file(kFixtures + "/grey16_layers.j2k")};
    auto output = [&](JP2_Property_Value order) {
        std::vector<U8> bytes;
        JP2_Decomp_Handle h = open(src);
        EXPECT_EQ(JP2_Decompress_SetProp(h, JP2_PROP_BYTE_ORDER, order), 0);
        JP2_Decompress_SetProp(h, JP2_PROP_WRITE_CALLBACK,
                               reinterpret_cast<JP2_Property_Value>(&keep_bytes));
        JP2_Decompress_SetProp(h, JP2_PROP_WRITE_PARAM,
                               reinterpret_cast<JP2_Property_Value>(&bytes));
        EXPECT_EQ(JP2_Decompress_Image(h), 0);
        JP2_Decompress_End(h);
        return bytes;
    };
    const std::vector<U8> native = output(0), opposite = output(1);
    U32 w = 0, h = 0;
    auto ref = read_pnm(kFixtures + "/grey16_layers.pgm", &w, &h);
    ASSERT_EQ(native.size(), 2 * ref[0].size());
    ASSERT_EQ(opposite.size(), native.size());
    for (size_t i = 0; i < ref[0].size(); ++i) {
        U16 v;
        std::memcpy(&v, &native[2 * i], 2);
        ASSERT_EQ(v, ref[0][i]) << "at " << i;
        ASSERT_EQ(opposite[2 * i], native[2 * i + 1]) << "at " << i;
        ASSERT_EQ(opposite[2 * i + 1], native[2 * i]) << "at " << i;
    }
}

// Magnification interpolates between rows, then between samples, and a
// region of the magnified image is its crop.
TEST(Decoding, Magnification) {
    Source src{read_file(kFixtures + "/grey_53.j2k")};
    Decoded full = decode(src);
    ASSERT_EQ(full.result, 0);
    const Plane& f = full.planes[0];
    for (U32 m : {2u, 4u}) {
        Decode_Options o;
        o.magnify = m;
        Decoded big = decode(src, o);
        ASSERT_EQ(big.result, 0);
        const Plane& b = big.planes[0];
        ASSERT_EQ(b.w, f.w * m);
        ASSERT_EQ(b.h, f.h * m);
        std::vector<S32> tmp(f.w);
        for (U32 y = 0; y < f.h; ++y)
            for (U32 i = 0; i < m; ++i) {
                const S32* prev = &f.v[y * f.w];
                const S32* next = &f.v[(y + 1 < f.h ? y + 1 : y) * f.w];
                for (U32 x = 0; x < f.w; ++x)
                    tmp[x] = prev[x] + S32(i) * (next[x] - prev[x]) / S32(m);
                for (U32 x = 0; x < f.w; ++x) {
                    S32 step = ((x + 1 < f.w ? tmp[x + 1] : tmp[x]) - tmp[x]) / S32(m);
                    for (U32 j = 0; j < m; ++j)
                        ASSERT_EQ(b.v[(y * m + i) * b.w + x * m + j], tmp[x] + S32(j) * step)
                            << "m " << m << " at " << x * m + j << "," << y * m + i;
                }
            }
        o.region = {5, 30, 7, 30};
        Decoded part = decode(src, o);
        ASSERT_EQ(part.result, 0);
        for (U32 y = 0; y < 23; ++y)
            for (U32 x = 0; x < 25; ++x)
                ASSERT_EQ(part.planes[0].v[y * 25 + x], b.v[(y + 7) * b.w + x + 5]);
    }
}

// Every prefix and many single-byte corruptions of every fixture: never a
// crash or a write outside the image, and nothing left allocated.
TEST(HostileInput, TruncatedAndCorruptedStreams) {
    for (const Fixture_Case& fc : kFixtureCases) {
        std::vector<U8> good = read_file(kFixtures + "/" + fc.file);
        ASSERT_FALSE(good.empty());
        auto check = [&](const Source& src, const std::string& what) {
            Counting_Allocator alloc;
            alloc.cap = 64u << 20;
            Decode_Options o;
            o.allocator = &alloc;
            // A corrupted size can make a valid but huge image: skip its (long) decode.
            o.max_pixels = 1u << 16;
            Decoded d = decode(src, o);
            EXPECT_LE(d.start, 0) << what;
            for (const Plane& p : d.planes)
                EXPECT_FALSE(p.written_outside) << what;
            EXPECT_EQ(alloc.current, 0u) << what;
        };
        for (size_t n = 0; n < good.size(); n += n < 300 ? 1 : 7) {
            Source src{std::vector<U8>(good.begin(), good.begin() + n)};
            check(src, std::string(fc.file) + " cut at " + std::to_string(n));
        }
        U32 seed = 99;
        for (size_t i = 0; i < good.size(); ++i)
            for (U8 v : {U8(0x00), U8(0xFF), U8(good[i] ^ 0x10), U8(good[i] + 1)}) {
                seed = seed * 1664525u + 1013904223u;
                if (i > 150 && seed % 8) continue; // every header byte, a sample of the rest
                Source src{good};
                src.bytes[i] = v;
                check(src, std::string(fc.file) + " byte " + std::to_string(i));
            }
    }
}

// Raw codestream: SOC, SIZ for csiz components (8-bit and not sub-sampled
// unless ssiz and sub name each one's Ssiz byte and XRsiz = YRsiz), then the
// given segments.
std::vector<U8> codestream(U32 w, U32 h, U16 csiz, const std::vector<U8>& rest,
                           const std::vector<U8>& ssiz = {}, const std::vector<U8>& sub = {}) {
    std::vector<U8> b = {0xFF, 0x4F, 0xFF, 0x51};
    auto u16 = [&](U32 v) {
        b.push_back(U8(v >> 8));
        b.push_back(U8(v));
    };
    auto u32 = [&](U32 v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    };
    u16(38 + 3 * csiz);
    u16(0);
    u32(w);
    u32(h);
    u32(0);
    u32(0);
    u32(w);
    u32(h);
    u32(0);
    u32(0);
    u16(csiz);
    for (U32 c = 0; c < csiz; ++c) {
        b.push_back(c < ssiz.size() ? ssiz[c] : 7);
        b.push_back(c < sub.size() ? sub[c] : 1);
        b.push_back(c < sub.size() ? sub[c] : 1);
    }
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

const std::vector<U8> kCod = {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 2, 4, 4, 0, 1};
const std::vector<U8> kQcd = {0xFF, 0x5C, 0, 10, 0x40, 0x40, 0x48, 0x48, 0x50, 0x48, 0x48, 0x50};
const std::vector<U8> kSot = {0xFF, 0x90, 0, 10,   0,    0,    0,    0,   0,
                              0,    0,    1, 0xFF, 0x93, 0x00, 0xFF, 0xD9};

std::vector<U8> join(std::initializer_list<std::vector<U8>> parts) {
    std::vector<U8> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

JP2_Error start_code(const std::vector<U8>& bytes) {
    Source src{bytes};
    Counting_Allocator alloc;
    JP2_Decomp_Handle h = nullptr;
    auto ap = reinterpret_cast<JP2_Property_Value>(&alloc);
    JP2_Error e = JP2_Decompress_Start(&h, alloc_cb, ap, free_cb, ap, read_cb,
                                       reinterpret_cast<JP2_Property_Value>(&src));
    if (h) JP2_Decompress_End(h);
    EXPECT_EQ(alloc.current, 0u);
    return e;
}

TEST(HostileInput, HeaderFieldsOutOfRange) {
    // The hand-made stream itself is valid: one tile, no data.
    ASSERT_EQ(start_code(codestream(16, 16, 1, join({kCod, kQcd, kSot}))), 0);
    std::vector<U8> deep = kCod;
    deep[9] = 33; // 33 decomposition levels
    std::vector<U8> big_blocks = kCod;
    big_blocks[10] = 6; // 2^8 x 2^8 code-blocks: above 4096 samples
    big_blocks[11] = 6;
    std::vector<U8> bad_order = kCod;
    bad_order[5] = 5;
    std::vector<U8> bad_sot = kSot;
    bad_sot[5] = 1; // tile 1 of a single-tile image
    std::vector<U8> long_qcd = {0xFF, 0x5C, 0x01, 0x00, 0x40};
    std::vector<U8> coc_comp = {0xFF, 0x53, 0, 9, 3, 0, 2, 4, 4, 0, 1}; // component 3 of 1
    std::vector<U8> short_len = {0xFF, 0x64, 0, 1};
    std::vector<U8> mct = kCod;
    mct[8] = 1; // the component transform
    std::vector<U8> jp2 = read_file(kFixtures + "/rgb_53.jp2");
    ASSERT_GT(jp2.size(), 90u);
    // Its boxes: signature, file type, header at 32 (45 bytes), codestream at 77.
    const auto jp2_cut = [&](size_t n) { return std::vector<U8>(jp2.begin(), jp2.begin() + n); };
    const std::vector<U8> kTlmShort = {0xFF, 0x55, 0, 3, 0};
    const std::vector<U8> kTlmPartial = {0xFF, 0x55, 0, 5, 0, 0x50, 0};
    struct Case {
        const char* what;
        std::vector<U8> bytes;
        JP2_Error code;
    };
    const Case cases[] = {
        {"levels above 32", codestream(16, 16, 1, join({deep, kQcd, kSot})), JP2_ERR_SYNTAX},
        {"code-block size", codestream(16, 16, 1, join({big_blocks, kQcd, kSot})), JP2_ERR_SYNTAX},
        {"progression order", codestream(16, 16, 1, join({bad_order, kQcd, kSot})), JP2_ERR_SYNTAX},
        {"segment past the data", codestream(16, 16, 1, join({kCod, long_qcd})), JP2_ERR_TRUNCATED},
        {"COC component", codestream(16, 16, 1, join({kCod, coc_comp, kQcd, kSot})),
         JP2_ERR_SYNTAX},
        {"marker length below 2", codestream(16, 16, 1, join({kCod, short_len, kQcd, kSot})),
         JP2_ERR_SYNTAX},
        {"no QCD", codestream(16, 16, 1, join({kCod, kSot})), JP2_ERR_SYNTAX},
        // A TLM index that cannot be right is dropped; the file still opens.
        {"TLM cut short", codestream(16, 16, 1, join({kCod, kQcd, kTlmShort, kSot})), JP2_OK},
        {"TLM partial record", codestream(16, 16, 1, join({kCod, kQcd, kTlmPartial, kSot})),
         JP2_OK},
        {"zero components", codestream(16, 16, 0, join({kCod, kQcd, kSot})), JP2_ERR_COMPONENTS},
        {"no SIZ", {0xFF, 0x4F, 0xFF, 0x52, 0, 2}, JP2_ERR_DATA_END},
        {"empty", {}, JP2_ERR_DATA_END},
        {"JP2 file ending before its codestream box", jp2_cut(77), JP2_ERR_DATA_END},
        {"JP2 file ending inside the codestream box's header", jp2_cut(83), JP2_ERR_DATA_END},
        {"JP2 file ending inside its header box", jp2_cut(60), JP2_ERR_TRUNCATED},
        {"component transform over one component", codestream(16, 16, 1, join({mct, kQcd, kSot})),
         JP2_ERR_COMPONENTS},
        {"component transform over two components", codestream(16, 16, 2, join({mct, kQcd, kSot})),
         JP2_ERR_COMPONENTS},
        {"component transform over three components",
         codestream(16, 16, 3, join({mct, kQcd, kSot})), JP2_OK},
        {"component transform over 8, 8 and 10 bits",
         codestream(16, 16, 3, join({mct, kQcd, kSot}), {7, 7, 9}), JP2_ERR_MCT_PRECISION},
        {"component transform over a signed component",
         codestream(16, 16, 3, join({mct, kQcd, kSot}), {7, 0x87, 7}), JP2_ERR_MCT_PRECISION},
        {"component transform over sub-sampled chroma",
         codestream(16, 16, 3, join({mct, kQcd, kSot}), {}, {1, 2, 2}), JP2_ERR_MCT_SUBSAMPLING},
        {"no component transform over sub-sampled chroma",
         codestream(16, 16, 3, join({kCod, kQcd, kSot}), {7, 7, 9}, {1, 2, 2}), JP2_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(start_code(c.bytes), c.code) << c.what;

    // Tile-parts are read when a decode needs them: an SOT naming a tile
    // outside the image ends that reading with a log line, and what came
    // before it (here nothing) decodes.
    Source outside{codestream(16, 16, 1, join({kCod, kQcd, bad_sot}))};
    testing::internal::CaptureStdout();
    Decoded d = decode(outside);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(d.start, 0);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.planes.at(0).v, std::vector<S32>(256, -1));
    EXPECT_NE(log.find("no sound tile-part"), std::string::npos) << log;

    // JP2 header announcing fewer components than the codestream holds.
    for (size_t i = 0; i + 16 < jp2.size(); ++i)
        if (!std::memcmp(&jp2[i], "ihdr", 4)) jp2[i + 13] = 1; // NC: 3 -> 1
    EXPECT_EQ(start_code(jp2), JP2_ERR_COMPONENTS);
}

// The coding style of a tile is set by the first COD of the main header and
// after that only by a COD of its own tile-parts; its components take every
// COD's values. A UUID item cannot be listed without its identifier.
TEST(HostileInput, CodingStylePrecedenceAndMetadataItems) {
    std::vector<U8> second = kCod;
    second[5] = 1; // RLCP
    second[7] = 3; // three layers
    second[9] = 3; // three decomposition levels
    Source src{codestream(16, 16, 1, join({kCod, second, kQcd, kSot}))};
    JP2_Decomp_Handle h = nullptr;
    ASSERT_EQ(JP2_Decompress_Start(&h, nullptr, 0, nullptr, 0, read_cb,
                                   reinterpret_cast<JP2_Property_Value>(&src)),
              0);
    S32 v = -1;
    EXPECT_EQ(JP2_Decompress_GetProp(h, JP2_PROP_TILE_PROGRESSION, &v, 0, 0), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(JP2_Decompress_GetProp(h, JP2_PROP_TILE_LAYERS, &v, 0, 0), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(JP2_Decompress_GetProp(h, JP2_PROP_LEVELS, &v, 0, 0), 0);
    EXPECT_EQ(v, 3);

    const U8 id[16] = {1, 2, 3};
    EXPECT_EQ(JP2_File_Meta_Data_Add(h, JP2_META_UUID, 100, 10, nullptr), JP2_ERR_GENERAL);
    EXPECT_EQ(JP2_File_Meta_Data_Add(h, JP2_META_UUID, 100, 10, id), JP2_OK);
    EXPECT_EQ(JP2_File_Meta_Data_Add(h, JP2_META_XML, 100, 10, nullptr), JP2_OK);
    S32 n = 0;
    EXPECT_EQ(JP2_Decompress_GetUUID_Num(h, &n), 0);
    EXPECT_EQ(n, 1);
    JP2_Decompress_End(h);
}

// A JP2 file is one whose file-type box names the JP2 brand, as its brand or
// in its compatibility list; data that begins with the signature box but
// has no such file-type box is no codestream either.
TEST(FileBoxes, FileTypeDecidesWhatIsAJp2File) {
    const std::vector<U8> good = read_file(kFixtures + "/rgb_53.jp2");
    ASSERT_GT(good.size(), 32u);
    ASSERT_EQ(std::memcmp(&good[16], "ftypjp2 ", 8), 0);
    auto with = [&](size_t at, const char* bytes, size_t n) {
        std::vector<U8> f = good;
        std::memcpy(&f[at], bytes, n);
        return f;
    };
    struct Case {
        const char* what;
        std::vector<U8> bytes;
        JP2_Error code;
    };
    const Case cases[] = {
        {"JP2 brand", good, JP2_OK},
        {"JPX brand", with(20, "jpx ", 4), JP2_OK},
        {"another brand listing JP2", with(20, "mjp2", 4), JP2_OK},
        {"neither brand nor list", with(20, "mjp2\0\0\0\0mjp2", 12), JP2_ERR_SYNTAX},
        {"file-type box of 19 bytes", with(12, "\0\0\0\x13", 4), JP2_ERR_SYNTAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(start_code(c.bytes), c.code) << c.what;
}

TEST(HostileInput, HugeImageWithTightAllocator) {
    // A 60000 x 60000 image: every allocation beyond the cap is refused, the
    // decoder reports it and releases what it had.
    std::vector<U8> bytes = codestream(60000, 60000, 1, join({kCod, kQcd, kSot}));
    Source src{bytes};
    Counting_Allocator alloc;
    alloc.cap = 1u << 20;
    auto ap = reinterpret_cast<JP2_Property_Value>(&alloc);
    JP2_Decomp_Handle h = nullptr;
    ASSERT_EQ(JP2_Decompress_Start(&h, alloc_cb, ap, free_cb, ap, read_cb,
                                   reinterpret_cast<JP2_Property_Value>(&src)),
              0);
    std::pair<Decoded*, std::vector<U32>*> unused{nullptr, nullptr};
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_CALLBACK,
                           reinterpret_cast<JP2_Property_Value>(&write_cb));
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_PARAM, reinterpret_cast<JP2_Property_Value>(&unused));
    EXPECT_EQ(JP2_Decompress_Image(h), JP2_ERR_MEMORY);
    EXPECT_LE(alloc.peak, alloc.cap);
    JP2_Decompress_End(h);
    EXPECT_EQ(alloc.current, 0u);
}

// Every allocation of a decode, full or reduced (also past the levels a
// tile has, where the scale stage takes over), magnified or read without the
// block cache, made to fail in turn: the failure comes back as the memory
// error from Start or Region, never as a crash, another code or a success,
// and nothing stays allocated.
TEST(Memory, EachFailedAllocationIsReported) {
    struct Case {
        const char* file;
        U32 reduce;
        U32 magnify;
        bool cache;
    };
    const Case cases[] = {
        {"grey_53.j2k", 0, 1, true},      {"grey_53.j2k", 1, 1, true},
        {"grey_53.j2k", 4, 1, true},      {"grey_53.j2k", 0, 2, false},
        {"rgb_97_tiles.j2k", 0, 1, true}, {"rgb_97_tiles.j2k", 2, 1, true},
        {"rgb_53.jp2", 0, 1, true},       {"rgb_53.jp2", 3, 1, true},
        {"rgb_53.jp2", 0, 1, false},      {"grey16_layers.j2k", 2, 1, true},
        {"grey_modes.j2k", 3, 1, true},
    };
    for (const Case& k : cases) {
        Source src{read_file(kFixtures + "/" + k.file)};
        Counting_Allocator counter;
        Decode_Options o;
        o.reduce = k.reduce;
        o.magnify = k.magnify;
        o.cache = k.cache;
        o.allocator = &counter;
        Decoded whole = decode(src, o);
        ASSERT_EQ(whole.start, 0) << k.file;
        ASSERT_EQ(whole.result, 0) << k.file << " reduced " << k.reduce;
        ASSERT_GT(counter.requests, 10u);
        for (size_t n = 1; n <= counter.requests; ++n) {
            Counting_Allocator alloc;
            alloc.fail_at = n;
            o.allocator = &alloc;
            Decoded d = decode(src, o);
            const JP2_Error e = d.start ? d.start : d.result;
            EXPECT_EQ(e, JP2_ERR_MEMORY) << k.file << " reduced " << k.reduce << ", allocation "
                                         << n << " of " << counter.requests;
            EXPECT_EQ(alloc.current, 0u) << k.file << " allocation " << n;
        }
    }
}

// Peak memory through the caller's allocator is bounded by the line width:
// a four times taller image of the same width needs about the same.
TEST(Memory, BoundedByLineWidthNotArea) {
#if !defined(KORVID_OPJ_COMPRESS)
    KORVID_NEED(false, "opj_compress not found at configure time");
#else
    size_t peaks[2] = {};
    const U32 heights[2] = {256, 1024};
    for (int i = 0; i < 2; ++i) {
        std::string base =
            "/tmp/korvid_jp2_mem_" + std::to_string(getpid()) + "_" + std::to_string(i);
        std::vector<U32> one(1, 1);
        ASSERT_TRUE(write_file(base + ".raw", make_raw(1024, heights[i], 1, 8, one, one)));
        std::ostringstream cmd;
        cmd << KORVID_OPJ_COMPRESS << " -i " << base << ".raw -F 1024," << heights[i]
            << ",1,8,u -o " << base << ".j2k -I >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.str().c_str()), 0);
        Source src{read_file(base + ".j2k")};
        std::remove((base + ".raw").c_str());
        std::remove((base + ".j2k").c_str());
        Counting_Allocator alloc;
        Decode_Options o;
        o.allocator = &alloc;
        o.cache = false; // the block cache keeps what it read: that is the file, not the image
        Decoded d = decode(src, o);
        ASSERT_EQ(d.result, 0);
        peaks[i] = alloc.peak;
    }
    std::printf("peak decoder memory, 1024 wide: %zu bytes at 256 rows, %zu bytes at 1024 rows\n",
                peaks[0], peaks[1]);
    EXPECT_LT(double(peaks[1]), 1.25 * double(peaks[0]));
#endif
}

// Dequantising a hand-made code-block. Words are as the code-block decoder
// leaves them: the index shifted left by one, plus the midpoint bit of the
// last decoded bit-plane, the sign in bit 31 for a negative coefficient. No
// encoder here writes maxshift background coefficients, so the
// region-of-interest cases are built by hand.
// Dequantises a 3 x 2 block, held as one stripe (the four rows of a column
// side by side), whose only coefficient sits in the middle of row 1 (sample 4
// of the output).
void dequant_one(S32 word, bool negative, U32 shift, const JP2_Band& band,
                 const JP2_Dequant_Out& out) {
    U32 words[4 * 3] = {};
    words[4 * 1 + 1] = U32(word) | (negative ? JP2_COEF_SIGN : 0);
    JP2_Dequant_Block(&band, 3, 2, words, shift, out);
}

TEST(Dequantisation, HandMadeCodeBlock) {
    struct Case {
        bool reversible;
        U32 shift;
        S32 word;
        bool negative;
        double want;
    } const cases[] = {
        {true, 0, 2 * 37 + 1, false, 37},    // lossless: the exact index
        {true, 0, 2 * 37 + 1, true, -37},    //
        {true, 5, 2 * 40 + 1, false, 1},     // region: 40 >> 5
        {true, 5, 2 * 32 + 1, true, -1},     // the smallest region magnitude
        {true, 5, 2 * 31 + 1, false, 31},    // background just under 2^5 stays
        {true, 5, 0, false, 0},              //
        {false, 0, 2 * 6 + 1, false, 6.5},   // decoded to bit-plane 0
        {false, 0, 2 * 6 + 2, false, 7},     // decoded to bit-plane 1: midpoint of 6..8
        {false, 5, 2 * 20 + 1, true, -20.5}, // background, not shifted
        {false, 5, 2 * 64 + 1, false, 2},    // region: index 64 >> 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reversible " << c.reversible << " shift " << c.shift
                                        << " word " << c.word);
        JP2_Band band{};
        band.step = 0.5f; // one step per index: words carry one fractional bit
        union {
            S32 i[6];
            F32 f[6];
        } out{};
        dequant_one(c.word, c.negative, c.shift, band,
                    {c.reversible ? jp2_lift::Path::Wide53 : jp2_lift::Path::Float97, out.i, 3});
        double got = c.reversible ? double(out.i[4]) : double(out.f[4]);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(out.i[0], 0);
    }
}

// The 16-bit 5/3 path on hand-made words keeps the index and saturates what
// a hostile stream makes too big.
TEST(Dequantisation, SixteenBitPath) {
    using jp2_lift::Path;
    struct Case {
        U32 shift;
        S32 word;
        bool negative;
        S16 want;
    } const cases[] = {
        {0, 2 * 37 + 1, true, -37},       // the exact index
        {5, 2 * 40 + 1, false, 1},        // region
        {5, 2 * 31 + 1, false, 31},       // background
        {0, 2 * 40000 + 1, false, 32767}, // saturated
        {0, 2 * 40000 + 1, true, -32768}, //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " word " << c.word);
        S16 out[6] = {1, 1, 1, 1, 1, 1};
        dequant_one(c.word, c.negative, c.shift, JP2_Band{}, {Path::Narrow53, out, 3});
        EXPECT_EQ(out[4], c.want);
        EXPECT_EQ(out[0], 0);
    }
}

// Single lifting steps of the 16-bit path: the 5/3 terms round down, and
// results saturate instead of wrapping.
TEST(Lifting, SixteenBitSteps) {
    using namespace jp2_lift;
    struct Case {
        const char* what;
        S16 got, want;
    } const cases[] = {
        {"5/3 update, a + b = -3: subtracts -1", update<Path::Narrow53>(7, -1, -2), 8},
        {"5/3 predict, a + b = -3: adds -2", predict<Path::Narrow53>(7, -1, -2), 5},
        {"5/3 predict saturated", predict<Path::Narrow53>(32000, 32000, 32000), 32767},
        {"halving a lone high-pass sample: a shift", halve<Path::Narrow53>(-5), -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// The wide-arithmetic property and the component depth choose the 5/3
// paths: 8-bit components keep 16-bit lines unless the property asks for 32
// bits, 16-bit ones always take 32-bit ones; 9/7 components always take the
// float path.
TEST(WideArithmetic, ChoosesTheLineWidth) {
    struct Case {
        const char* file;
        bool narrow_by_default;
    } const cases[] = {
        {"grey_53.j2k", true},
        {"rgb_97_tiles.j2k", false},
        {"grey16_layers.j2k", false},
    };
    for (const Case& c : cases) {
        Source src{read_file(kFixtures + "/" + c.file)};
        size_t taken[2];
        Decoded out[2];
        for (int wide = 0; wide < 2; ++wide) {
            Counting_Allocator alloc;
            Decode_Options o;
            o.allocator = &alloc;
            o.cache = false;
            o.wide = wide;
            out[wide] = decode(src, o);
            ASSERT_EQ(out[wide].result, 0) << c.file;
            taken[wide] = alloc.total;
        }
        if (c.narrow_by_default)
            EXPECT_LT(taken[0], taken[1]) << c.file;
        else
            EXPECT_EQ(taken[0], taken[1]) << c.file;
        if (std::string(c.file).find("_53") != std::string::npos) {
            for (size_t p = 0; p < out[0].planes.size(); ++p)
                EXPECT_EQ(out[0].planes[p].v, out[1].planes[p].v) << c.file;
        }
    }
}

// Quantisation steps a valid stream never has (no guard bits with the
// largest exponents, seven guard bits with none) on the 9/7 path: samples
// stay in range and nothing overflows
// (the sanitizer build halts on integer overflow).
TEST(HostileInput, ExtremeStepsOnTheIrreversiblePath) {
    const std::vector<U8> good = read_file(kFixtures + "/rgb_97_tiles.j2k");
    ASSERT_FALSE(good.empty());
    auto be16 = [](const std::vector<U8>& b, size_t i) { return U32(b.at(i) << 8 | b.at(i + 1)); };
    size_t qcd = 0;
    for (size_t p = 2; p + 4 <= good.size() && be16(good, p) != 0xFF90; p += 2 + be16(good, p + 2))
        if (be16(good, p) == 0xFF5C) qcd = p;
    ASSERT_NE(qcd, 0u);
    ASSERT_EQ(good[qcd + 4] & 0x1F, 2) << "expounded steps expected";
    const size_t len = be16(good, qcd + 2);
    struct Case {
        U8 guard, exponent;
        U16 mantissa;
    } const cases[] = {{0, 31, 0x7FF}, {7, 0, 0x7FF}, {7, 31, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        Source src{good};
        src.bytes[qcd + 4] = U8(c.guard << 5 | 2);
        for (size_t i = qcd + 5; i + 1 < qcd + 2 + len; i += 2) {
            U16 v = U16(c.exponent << 11 | c.mantissa);
            src.bytes[i] = U8(v >> 8);
            src.bytes[i + 1] = U8(v);
        }
        Counting_Allocator alloc;
        Decode_Options o;
        o.allocator = &alloc;
        Decoded d = decode(src, o);
        EXPECT_EQ(d.start, 0);
        for (const Plane& p : d.planes) {
            EXPECT_FALSE(p.written_outside);
            for (S32 v : p.v)
                ASSERT_LE(v, 255) << int(c.guard) << " " << int(c.exponent);
        }
        EXPECT_EQ(alloc.current, 0u);
    }
}

} // namespace

// The decoder against OpenJPEG: every codestream of the matrix is written by
// opj_compress from a generated image, decoded by opj_decompress and by us,
// and compared (bit-exact for the reversible path, within one level for the
// irreversible one), at full and at reduced resolution; region decodes must
// equal the crop of the full decode.
#include "jp2_test_support.h"

#include "support/command.h"
#include "support/files.h"
#include "support/need.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>

using namespace jp2test;

namespace {

struct Matrix_Case {
    const char* name;
    U32 w, h, comps, bits;
    const char* sub;  // sub-sampling per component "1x1:2x2:..." or null
    const char* args; // opj_compress options
    const char* ext;  // j2k or jp2
    U32 tolerance;    // 0 for reversible, 1 for irreversible
    bool region;      // also check region decodes
    // When not 0, the file ends before this packet (found by its SOP marker:
    // args hold -SOP), or before its tile-part when that holds no earlier
    // packet; OpenJPEG decodes it with -allow-partial.
    U32 packets = 0;
};

// Options cover progression orders, tiles and tile-parts, precincts,
// code-block sizes and mode switches, layers, POC, TLM, SOP/EPH, both
// wavelets, sub-sampling, image and tile offsets, 1 to 4 components and 8,
// 12 and 16-bit samples, JP2 files and raw codestreams.
const Matrix_Case kCases[] = {
    {"grey8_53", 97, 61, 1, 8, nullptr, "", "j2k", 0, true},
    {"grey8_97", 97, 61, 1, 8, nullptr, "-I", "j2k", 1, true},
    {"rgb8_53", 120, 90, 3, 8, nullptr, "", "j2k", 0, true},
    {"rgb8_97", 120, 90, 3, 8, nullptr, "-I", "j2k", 1, true},
    {"rgb8_jp2_53", 120, 90, 3, 8, nullptr, "", "jp2", 0, false},
    {"rgb8_jp2_97", 120, 90, 3, 8, nullptr, "-I -r 10", "jp2", 1, false},
    {"lrcp_layers", 128, 96, 3, 8, nullptr, "-p LRCP -r 40,20,10,1 -c [32,32],[16,16]", "j2k", 0,
     true},
    {"rlcp_layers", 128, 96, 3, 8, nullptr, "-p RLCP -r 30,10,2 -c [32,32],[16,16]", "j2k", 0,
     false},
    {"rpcl_prec", 128, 96, 3, 8, nullptr, "-p RPCL -r 20,5 -c [64,64],[32,32],[16,16]", "j2k", 0,
     true},
    {"pcrl_prec", 128, 96, 3, 8, nullptr, "-p PCRL -r 20,5 -c [32,32],[16,16] -I", "j2k", 1, false},
    {"cprl_prec", 128, 96, 3, 8, nullptr, "-p CPRL -r 20,5 -c [32,32],[16,16] -b 16,16", "j2k", 0,
     false},
    {"tiles", 130, 100, 3, 8, nullptr, "-t 32,32", "j2k", 0, true},
    {"tiles_97", 130, 100, 3, 8, nullptr, "-t 48,40 -I -r 8", "j2k", 1, true},
    {"tiles_offsets", 130, 100, 1, 8, nullptr, "-t 40,30 -d 13,7 -T 5,3 -n 3", "j2k", 0, true},
    {"tiles_offsets_97", 130, 100, 3, 8, nullptr, "-t 40,30 -d 13,7 -T 5,3 -n 3 -I", "j2k", 1,
     false},
    {"image_offset", 101, 77, 3, 8, nullptr, "-d 7,5", "j2k", 0, true},
    // The last tile is one column wide at an odd position: no column at reduce 1.
    {"tile_one_column", 97, 40, 3, 8, nullptr, "-t 32,32 -d 1,0 -T 1,0 -n 2", "j2k", 0, true},
    {"tileparts_r", 128, 96, 3, 8, nullptr, "-t 64,48 -n 4 -TP R -r 10,5,2", "j2k", 0, true},
    {"tileparts_l_tlm", 128, 96, 3, 8, nullptr, "-t 64,48 -TP L -TLM -r 10,5,2", "j2k", 0, false},
    {"tileparts_c", 128, 96, 3, 8, nullptr, "-TP C -r 10,5,2 -I", "j2k", 1, false},
    {"cblk_16", 100, 80, 1, 8, nullptr, "-b 16,16", "j2k", 0, true},
    {"cblk_64x16", 100, 80, 1, 8, nullptr, "-b 64,16 -I", "j2k", 1, false},
    {"cblk_8x128", 100, 150, 1, 8, nullptr, "-b 8,128", "j2k", 0, false},
    {"mode_bypass", 100, 80, 1, 8, nullptr, "-M 1 -r 5,2,1", "j2k", 0, false},
    {"mode_reset", 100, 80, 1, 8, nullptr, "-M 2", "j2k", 0, false},
    {"mode_termall", 100, 80, 1, 8, nullptr, "-M 4 -r 5,1", "j2k", 0, false},
    {"mode_vcausal", 100, 80, 1, 8, nullptr, "-M 8", "j2k", 0, false},
    {"mode_pterm", 100, 80, 1, 8, nullptr, "-M 16", "j2k", 0, false},
    {"mode_segsym", 100, 80, 1, 8, nullptr, "-M 32", "j2k", 0, false},
    {"mode_bypass_termall", 100, 80, 3, 8, nullptr, "-M 5 -r 8,3,1", "j2k", 0, false},
    {"mode_all_97", 100, 80, 3, 8, nullptr, "-M 63 -I -r 10,4", "j2k", 1, true},
    {"poc", 128, 96, 3, 8, nullptr, "-POC T1=0,0,1,3,2,CPRL/T1=0,0,2,6,3,LRCP -r 4,2 -n 4", "j2k",
     0, false},
    {"sop_eph", 100, 80, 3, 8, nullptr, "-SOP -EPH -r 4,2", "j2k", 0, true},
    {"plt", 100, 80, 3, 8, nullptr, "-PLT -r 8,2", "j2k", 0, false},
    // Two or four components: opj_decompress would turn three sub-sampled ones into RGB.
    {"subsampled_2c", 96, 64, 2, 8, "1x1:2x2", "", "j2k", 0, false},
    {"subsampled_4c_97", 97, 65, 4, 8, "1x1:2x2:2x2:1x1", "-I", "j2k", 1, false},
    {"subsampled_odd_tiles", 97, 65, 4, 8, "1x1:2x1:1x2:3x3", "-t 32,32 -n 2", "j2k", 0, false},
    {"two_comps", 90, 70, 2, 8, nullptr, "", "j2k", 0, false},
    {"four_comps", 90, 70, 4, 8, nullptr, "-r 5", "j2k", 0, false},
    {"four_comps_97", 90, 70, 4, 8, nullptr, "-I", "j2k", 1, false},
    {"grey12_53", 90, 70, 1, 12, nullptr, "", "j2k", 0, true},
    {"grey12_97", 90, 70, 1, 12, nullptr, "-I -r 6", "j2k", 1, false},
    {"rgb12_97", 90, 70, 3, 12, nullptr, "-I", "j2k", 1, false},
    // Irreversible at high precision, without a rate limit and with a
    // lossless-rate last layer: the float path matches within one level.
    {"grey12_97_n4", 150, 110, 1, 12, nullptr, "-I -n 4", "j2k", 1, false},
    {"rgb12_97_layers", 150, 110, 3, 12, nullptr, "-I -n 4 -r 20,5,1", "j2k", 1, false},
    {"rgb8_97_layers", 150, 110, 3, 8, nullptr, "-I -r 30,10,1", "j2k", 1, false},
    {"grey16_97_n4", 150, 110, 1, 16, nullptr, "-I -n 4", "j2k", 1, false},
    {"rgb16_97_layers", 150, 110, 3, 16, nullptr, "-I -r 20,5,1", "j2k", 1, false},
    {"grey16_53", 90, 70, 1, 16, nullptr, "", "j2k", 0, false},
    {"grey16_97", 90, 70, 1, 16, nullptr, "-I", "j2k", 1, false},
    {"rgb16_jp2", 90, 70, 3, 16, nullptr, "-r 3", "jp2", 0, false},
    {"one_level", 60, 40, 1, 8, nullptr, "-n 1", "j2k", 0, false},
    {"eight_levels", 300, 260, 1, 8, nullptr, "-n 8 -r 20", "j2k", 0, false},
    {"roi", 100, 80, 1, 8, nullptr, "-ROI c=0,U=4 -r 10", "j2k", 0, false},
    // Truncated files, cut between packets: the packets that are there
    // decode; the tiles the data never reaches stay 0, as OpenJPEG leaves
    // them. (Cut inside a code-block's bytes, OpenJPEG drops the block and
    // the rest of its packet, and Grok differs again.)
    {"cut_lrcp_layers", 128, 96, 3, 8, nullptr, "-p LRCP -r 40,20,10,1 -c [32,32],[16,16] -SOP",
     "j2k", 0, true, 432},
    {"cut_rpcl_tiles", 130, 100, 3, 8, nullptr, "-t 64,48 -p RPCL -r 10,3 -SOP", "j2k", 0, true,
     97},
    {"cut_tiles", 130, 100, 3, 8, nullptr, "-t 32,32 -SOP", "j2k", 0, false, 126},
    {"cut_jp2_97", 120, 90, 3, 8, nullptr, "-I -r 10,4 -SOP", "jp2", 1, false, 18},
};

// The generated files, removed when the test program ends.
std::string work_dir() {
    static const support::TempDir dir("korvid_jp2");
    return dir.path();
}

bool run(const std::string& cmd) {
    return support::run_command(cmd + " >/dev/null 2>&1") == 0;
}

#if defined(KORVID_OPJ_COMPRESS)
// A grey 8-bit picture of w x h, encoded by opj_compress with the options
// given into base.j2k.
bool encode_grey(const std::string& base, U32 w, U32 h, const std::string& options) {
    const std::vector<U32> one(1, 1);
    const std::string size = std::to_string(w) + "," + std::to_string(h);
    return write_file(base + ".raw", make_raw(w, h, 1, 8, one, one)) &&
           run(std::string(KORVID_OPJ_COMPRESS) + " -i " + base + ".raw -F " + size + ",1,8,u " +
               options + " -o " + base + ".j2k");
}
#endif

// Cuts a codestream (or the JP2 file around it) written with SOP markers
// before the SOP of packet k (from 0), or before the SOT of its tile-part when
// that is the part's first packet. SOP cannot occur inside packet data.
bool cut_before_packet(std::vector<U8>& bytes, U32 k) {
    U32 seen = 0;
    size_t last_sot = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF) continue;
        if (bytes[i + 1] == 0x90) last_sot = i;
        if (bytes[i + 1] != 0x91 || seen++ != k) continue;
        const bool first = i >= 2 && bytes[i - 2] == 0xFF && bytes[i - 1] == 0x93;
        bytes.resize(first ? last_sot : i);
        return true;
    }
    return false;
}

// opj_decompress PGX output: one file per component ("<base>_<c>.pgx"),
// header "PG ML + <depth> <w> <h>", then big-endian samples of 1 or 2 bytes.
bool read_pgx(const std::string& base, const Decoded& ours, std::vector<std::vector<S32>>* out) {
    out->clear();
    for (size_t c = 0; c < ours.planes.size(); ++c) {
        const Plane& p = ours.planes[c];
        std::vector<U8> b = read_file(base + "_" + std::to_string(c) + ".pgx");
        char order[3] = {}, sign = 0;
        unsigned depth = 0, w = 0, h = 0;
        int consumed = 0;
        b.push_back(0);
        if (std::sscanf(reinterpret_cast<const char*>(b.data()), "PG %2s %c %u %u %u%n", order,
                        &sign, &depth, &w, &h, &consumed) != 5)
            return false;
        b.pop_back();
        if (w != p.w || h != p.h) return false;
        size_t at = size_t(consumed) + 1, bps = depth <= 8 ? 1 : 2, n = size_t(w) * h;
        if (b.size() != at + n * bps) return false;
        bool big = order[0] == 'M';
        std::vector<S32> v(n);
        for (size_t i = 0; i < n; ++i) {
            const U8* q = &b[at + i * bps];
            v[i] = bps == 1 ? q[0] : big ? (q[0] << 8) | q[1] : (q[1] << 8) | q[0];
        }
        out->push_back(std::move(v));
    }
    return true;
}

void compare(const Decoded& ours, const std::vector<std::vector<S32>>& ref, U32 tol,
             const std::string& what) {
    for (size_t c = 0; c < ours.planes.size(); ++c) {
        const Plane& p = ours.planes[c];
        S32 worst = 0;
        size_t first = SIZE_MAX;
        for (size_t i = 0; i < p.v.size(); ++i) {
            S32 d = std::abs(p.v[i] - ref[c][i]);
            if (d > worst) worst = d;
            if (d > S32(tol) && first == SIZE_MAX) first = i;
        }
        EXPECT_LE(worst, S32(tol)) << what << " component " << c << " first difference at ("
                                   << (first % p.w) << ", " << (first / p.w) << ")";
    }
}

class Oracle : public ::testing::TestWithParam<Matrix_Case> {};

TEST_P(Oracle, MatchesOpenJPEG) {
#if !defined(KORVID_OPJ_COMPRESS) || !defined(KORVID_OPJ_DECOMPRESS)
    KORVID_NEED(false, "opj_compress/opj_decompress not found at configure time "
                       "(install libopenjp2-tools: scripts/install-deps)");
#else
    const Matrix_Case& mc = GetParam();
    std::string dir = work_dir();
    ASSERT_FALSE(dir.empty());
    std::string base = dir + "/" + mc.name;
    std::vector<U32> dx(mc.comps, 1), dy(mc.comps, 1);
    std::string sub;
    if (mc.sub) {
        std::istringstream ss(mc.sub);
        std::string item;
        for (U32 c = 0; c < mc.comps && std::getline(ss, item, ':'); ++c)
            std::sscanf(item.c_str(), "%ux%u", &dx[c], &dy[c]);
        sub = std::string("@") + mc.sub;
    }
    ASSERT_TRUE(write_file(base + ".raw", make_raw(mc.w, mc.h, mc.comps, mc.bits, dx, dy)));
    std::string file = base + "." + mc.ext;
    std::ostringstream enc;
    enc << KORVID_OPJ_COMPRESS << " -i " << base << ".raw -o " << file << " -F " << mc.w << ","
        << mc.h << "," << mc.comps << "," << mc.bits << ",u" << sub << " " << mc.args;
    ASSERT_TRUE(run(enc.str())) << enc.str();
    Source src{read_file(file)};
    ASSERT_FALSE(src.bytes.empty());
    if (mc.packets) {
        ASSERT_TRUE(cut_before_packet(src.bytes, mc.packets)) << "no packet " << mc.packets;
        ASSERT_TRUE(write_file(file, src.bytes));
    }
    // A truncated file leaves the samples of tiles it never reaches unwritten.
    const auto unwritten_as_zero = [&](Decoded& d) {
        for (Plane& p : d.planes)
            for (S32& v : p.v)
                if (mc.packets && v < 0) v = 0;
    };

    S32 levels = 0;
    for (U32 reduce = 0; reduce <= 1; ++reduce) {
        Decode_Options o;
        o.reduce = reduce;
        Decoded ours = decode(src, o);
        ASSERT_EQ(ours.start, 0);
        ASSERT_EQ(ours.result, 0) << "reduce " << reduce;
        unwritten_as_zero(ours);
        Decode_Options wo = o;
        wo.wide = true;
        Decoded wide = decode(src, wo);
        ASSERT_EQ(wide.result, 0) << "reduce " << reduce;
        unwritten_as_zero(wide);
        std::string ref = base + "_r" + std::to_string(reduce);
        std::string dec = std::string(KORVID_OPJ_DECOMPRESS) +
                          (mc.packets ? " -allow-partial" : "") + " -i " + file + " -o " + ref +
                          ".pgx -r " + std::to_string(reduce);
        ASSERT_TRUE(run(dec)) << dec;
        std::vector<std::vector<S32>> refp;
        ASSERT_TRUE(read_pgx(ref, ours, &refp)) << "size mismatch at reduce " << reduce;
        const std::string what = "reduce " + std::to_string(reduce);
        // The 32-bit paths; by default 5/3 components of 11 bits or less
        // take the 16-bit one, as exact. 9/7 ones always work in float.
        compare(wide, refp, mc.tolerance, "wide, " + what);
        compare(ours, refp, mc.tolerance, what);
#if defined(KORVID_GRK_DECOMPRESS)
        // The second common decoder, where installed, on one thread, for the
        // precision of the irreversible path (on some reversible streams
        // with image offsets or POC it refuses or departs from OpenJPEG).
        if (mc.tolerance) {
            const std::string grk = base + "_grk_r" + std::to_string(reduce);
            const std::string gdec = std::string(KORVID_GRK_DECOMPRESS) + " -H 1 -i " + file +
                                     " -o " + grk + ".pgx -r " + std::to_string(reduce);
            ASSERT_TRUE(run(gdec)) << gdec;
            std::vector<std::vector<S32>> grkp;
            ASSERT_TRUE(read_pgx(grk, ours, &grkp)) << "size mismatch at reduce " << reduce;
            compare(ours, grkp, mc.tolerance, "Grok, " + what);
        }
#endif
        for (size_t c = 0; mc.tolerance && c < ours.planes.size(); ++c)
            EXPECT_EQ(ours.planes[c].v, wide.planes[c].v) << what << " component " << c;
        for (const Plane& p : ours.planes)
            for (S32 v : p.v)
                ASSERT_GE(v, 0) << "sample never written";

        if (mc.region) {
            const Plane& p0 = ours.planes[0];
            const JP2_Rect rects[] = {{p0.w / 3, 2 * p0.w / 3 + 1, p0.h / 4, p0.h / 2 + 3},
                                      {0, 5, p0.h - 4, p0.h},
                                      {p0.w - 1, p0.w, 0, p0.h}};
            for (const JP2_Rect& r : rects) {
                Decode_Options ro = o;
                ro.region = r;
                Decoded part = decode(src, ro);
                ASSERT_EQ(part.result, 0);
                unwritten_as_zero(part);
                for (size_t c = 0; c < part.planes.size(); ++c) {
                    const Plane& q = part.planes[c];
                    const Plane& f = ours.planes[c];
                    for (U32 y = 0; y < q.h; ++y)
                        for (U32 x = 0; x < q.w; ++x)
                            ASSERT_EQ(q.v[size_t(y) * q.w + x],
                                      f.v[size_t(y + r.y0) * f.w + x + r.x0])
                                << "region " << r.x0 << "," << r.y0 << " c" << c << " at " << x
                                << "," << y << " reduce " << reduce;
                }
            }
        }
        if (reduce == 0) {
            JP2_Decomp_Handle h = nullptr;
            ASSERT_EQ(JP2_Decompress_Start(&h, nullptr, 0, nullptr, 0, read_cb,
                                           reinterpret_cast<JP2_Property_Value>(&src)),
                      0);
            JP2_Decompress_GetProp(h, JP2_PROP_LEVELS, &levels, 0, 0);
            JP2_Decompress_End(h);
            if (levels == 0) break;
        }
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Matrix, Oracle, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Matrix_Case>& i) {
                             return std::string(i.param.name);
                         });

// A file cut inside the bytes of its one code-block, a tenth of the way in: a
// lossless grey image without wavelet levels, whose samples are the block's
// coefficients plus 128. The cleanup pass of the first bit-plane p0 has its
// bytes; the block's one segment is cut short, so decoding stops after that
// pass, and every sample comes out as it leaves it: 128, or 128 plus or minus
// the middle of the magnitudes with p0 as their top bit, the sign and p0
// those of the original sample. The passes after it, decoded from the fill
// past the end, put samples further from the original than the top bit-plane
// allows.
TEST(Truncated, ABlockCutShortKeepsOnlyItsFirstPass) {
#if !defined(KORVID_OPJ_COMPRESS)
    KORVID_NEED(false, "opj_compress not found at configure time");
#else
    const U32 w = 40, h = 30;
    const std::string base = work_dir() + "/cut_block";
    ASSERT_TRUE(encode_grey(base, w, h, "-n 1"));
    const std::vector<U8> raw = read_file(base + ".raw");
    Source src{read_file(base + ".j2k")};
    // One tile, one packet: its body runs from after SOD (and the packet
    // header's few bytes) to EOC.
    size_t sod = 0;
    for (size_t i = 0; i + 1 < src.bytes.size() && !sod; ++i)
        if (src.bytes[i] == 0xFF && src.bytes[i + 1] == 0x93) sod = i;
    ASSERT_GT(sod, 0u);
    ASSERT_GT(src.bytes.size(), sod + 200) << "a body long enough to cut";
    src.bytes.resize(sod + (src.bytes.size() - sod) / 10);
    int top = 0;
    for (U8 v : raw)
        top = std::max(top, std::abs(int(v) - 128));
    int p0 = 0;
    while ((2 << p0) <= top)
        ++p0;
    const Decoded d = decode(src);
    ASSERT_EQ(d.result, 0);
    ASSERT_EQ(d.planes.size(), 1u);
    size_t significant = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const int m = std::abs(int(raw[i]) - 128);
        const int mid = (1 << p0) + (1 << p0 >> 1);
        const int want = m < (1 << p0) ? 128 : raw[i] < 128 ? 128 - mid : 128 + mid;
        significant += m >= (1 << p0);
        ASSERT_EQ(d.planes[0].v[i], want) << "sample " << i % w << "," << i / w << " of "
                                          << int(raw[i]) << ", top bit-plane " << p0;
    }
    EXPECT_GT(significant, 0u);
#endif
}

// Rewrites a codestream written with SOP and EPH markers so that its packet
// headers travel packed in PPT segments (each tile-part's header) or in PPM
// segments (the main header); the bodies stay with their SOP markers.
std::vector<U8> to_packed(const std::vector<U8>& cs, bool ppm) {
    auto u16 = [&](size_t i) { return U32(cs.at(i) << 8 | cs.at(i + 1)); };
    auto u32 = [&](size_t i) { return u16(i) << 16 | u16(i + 2); };
    auto put16 = [](std::vector<U8>& o, U32 v) {
        o.push_back(U8(v >> 8));
        o.push_back(U8(v));
    };
    auto put32 = [&](std::vector<U8>& o, U32 v) {
        put16(o, v >> 16);
        put16(o, v & 0xFFFF);
    };
    size_t p = 2;
    while (u16(p) != 0xFF90)
        p += 2 + u16(p + 2);
    std::vector<U8> main(cs.begin(), cs.begin() + p);
    struct Part {
        U32 tile, tp, tn;
        std::vector<U8> hdr, packed, body;
    };
    std::vector<Part> parts;
    while (p + 1 < cs.size() && u16(p) == 0xFF90) {
        Part t;
        t.tile = u16(p + 4);
        U32 psot = u32(p + 6);
        t.tp = cs[p + 10];
        t.tn = cs[p + 11];
        size_t end = psot ? p + psot : cs.size() - 2;
        size_t q = p + 12;
        while (u16(q) != 0xFF93)
            q += 2 + u16(q + 2);
        t.hdr.assign(cs.begin() + p + 12, cs.begin() + q);
        size_t i = q + 2;
        while (i < end) {
            EXPECT_EQ(u16(i), 0xFF91u) << "packet without SOP";
            size_t j = i + 6;
            while (!(cs[j] == 0xFF && cs[j + 1] == 0x92))
                ++j;
            size_t k = j + 2;
            while (k < end && !(cs[k] == 0xFF && cs[k + 1] == 0x91))
                ++k;
            t.packed.insert(t.packed.end(), cs.begin() + i + 6, cs.begin() + j + 2);
            t.body.insert(t.body.end(), cs.begin() + i, cs.begin() + i + 6);
            t.body.insert(t.body.end(), cs.begin() + j + 2, cs.begin() + k);
            i = k;
        }
        parts.push_back(std::move(t));
        p = end;
    }
    // Packed data in segments of at most 60000 bytes, numbered from 0.
    auto segments = [&](std::vector<U8>& o, U32 marker, const std::vector<U8>& data, U32& z) {
        for (size_t at = 0; at < data.size(); at += 60000) {
            size_t n = std::min<size_t>(60000, data.size() - at);
            put16(o, marker);
            put16(o, U32(n + 3));
            o.push_back(U8(z++));
            o.insert(o.end(), data.begin() + at, data.begin() + at + n);
        }
    };
    std::vector<U8> out = main;
    if (ppm) {
        std::vector<U8> all;
        for (const Part& t : parts) {
            put32(all, U32(t.packed.size()));
            all.insert(all.end(), t.packed.begin(), t.packed.end());
        }
        U32 z = 0;
        segments(out, 0xFF60, all, z);
    }
    std::vector<U32> zppt(65536, 0);
    for (const Part& t : parts) {
        std::vector<U8> seg = t.hdr;
        if (!ppm) segments(seg, 0xFF61, t.packed, zppt[t.tile]);
        put16(out, 0xFF90);
        put16(out, 10);
        put16(out, t.tile);
        put32(out, U32(12 + seg.size() + 2 + t.body.size()));
        out.push_back(U8(t.tp));
        out.push_back(U8(t.tn));
        out.insert(out.end(), seg.begin(), seg.end());
        put16(out, 0xFF93);
        out.insert(out.end(), t.body.begin(), t.body.end());
    }
    put16(out, 0xFFD9);
    return out;
}

// Packed packet headers (PPM and PPT) decode to the same image as the
// codestream they were made from, and as OpenJPEG decodes them.
TEST(PackedHeaders, PpmAndPptMatchTheInterleavedStream) {
#if !defined(KORVID_OPJ_COMPRESS) || !defined(KORVID_OPJ_DECOMPRESS)
    KORVID_NEED(false, "opj_compress/opj_decompress not found at configure time");
#else
    std::string base = work_dir() + "/packed";
    std::vector<U32> one(3, 1);
    ASSERT_TRUE(write_file(base + ".raw", make_raw(130, 100, 3, 8, one, one)));
    ASSERT_TRUE(run(std::string(KORVID_OPJ_COMPRESS) + " -i " + base + ".raw -F 130,100,3,8,u -o " +
                    base + ".j2k -SOP -EPH -t 64,64 -TP L -r 20,8,2 -p RPCL"));
    Source src{read_file(base + ".j2k")};
    Decoded ref = decode(src);
    ASSERT_EQ(ref.result, 0);
    for (bool ppm : {false, true}) {
        std::string name = base + (ppm ? "_ppm.j2k" : "_ppt.j2k");
        Source packed{to_packed(src.bytes, ppm)};
        ASSERT_TRUE(write_file(name, packed.bytes));
        Decoded d = decode(packed);
        ASSERT_EQ(d.start, 0) << name;
        ASSERT_EQ(d.result, 0) << name;
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(d.planes[c].v, ref.planes[c].v) << name << " c" << c;
        ASSERT_TRUE(
            run(std::string(KORVID_OPJ_DECOMPRESS) + " -i " + name + " -o " + name + ".pgx"));
        std::vector<std::vector<S32>> opj;
        ASSERT_TRUE(read_pgx(name, d, &opj));
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(d.planes[c].v, opj[c]) << name << " (OpenJPEG) c" << c;
    }
#endif
}

// A reduction beyond the decomposition levels: the levels there are are
// skipped and the scale stage averages the rest; the result has the reduced
// size, follows the image, and a region of it is its crop.
TEST(Reduction, BeyondTheDecompositionLevels) {
#if !defined(KORVID_OPJ_COMPRESS)
    KORVID_NEED(false, "opj_compress not found at configure time");
#else
    std::string base = work_dir() + "/beyond";
    ASSERT_TRUE(encode_grey(base, 150, 110, "-n 2"));
    Source src{read_file(base + ".j2k")};
    Decoded full = decode(src);
    ASSERT_EQ(full.result, 0);
    Decode_Options o;
    o.reduce = 3; // one level in the file, a factor of 8 asked for
    Decoded r = decode(src, o);
    ASSERT_EQ(r.result, 0);
    const Plane& p = r.planes[0];
    ASSERT_EQ(p.w, 19u);
    ASSERT_EQ(p.h, 14u);
    const Plane& f = full.planes[0];
    for (U32 y = 0; y < p.h; ++y)
        for (U32 x = 0; x < p.w; ++x) {
            double sum = 0;
            int n = 0;
            for (U32 yy = 8 * y; yy < std::min(f.h, 8 * y + 8); ++yy)
                for (U32 xx = 8 * x; xx < std::min(f.w, 8 * x + 8); ++xx, ++n)
                    sum += f.v[yy * f.w + xx];
            ASSERT_GE(p.v[y * p.w + x], 0);
            EXPECT_NEAR(p.v[y * p.w + x], sum / n, 40.0) << x << "," << y;
        }
    o.region = {3, 11, 2, 9};
    Decoded part = decode(src, o);
    ASSERT_EQ(part.result, 0);
    for (U32 y = 0; y < 7; ++y)
        for (U32 x = 0; x < 8; ++x)
            ASSERT_EQ(part.planes[0].v[y * 8 + x], p.v[(y + 2) * p.w + x + 3]);
#endif
}

// The command-line tool writes what opj_decompress writes, full and reduced
// (within one level on this 9/7 file).
TEST(Jp2decodeTool, MatchesOpenJPEGOutput) {
#if !defined(KORVID_OPJ_COMPRESS) || !defined(KORVID_OPJ_DECOMPRESS) || !defined(KORVID_JP2DECODE)
    KORVID_NEED(false, "opj_compress/opj_decompress not found at configure time");
#else
    std::string dir = work_dir();
    std::string base = dir + "/tool";
    std::vector<U32> one(3, 1);
    ASSERT_TRUE(write_file(base + ".raw", make_raw(77, 53, 3, 8, one, one)));
    ASSERT_TRUE(run(std::string(KORVID_OPJ_COMPRESS) + " -i " + base + ".raw -F 77,53,3,8,u -o " +
                    base + ".jp2 -I"));
    for (int r = 0; r <= 2; ++r) {
        std::string rs = std::to_string(r);
        ASSERT_TRUE(run(std::string(KORVID_JP2DECODE) + " " + base + ".jp2 " + base +
                        "_ours.ppm --reduce " + rs));
        ASSERT_TRUE(run(std::string(KORVID_OPJ_DECOMPRESS) + " -i " + base + ".jp2 -o " + base +
                        "_ref.rawl -r " + rs));
        std::vector<U8> ppm = read_file(base + "_ours.ppm");
        std::vector<U8> ref = read_file(base + "_ref.rawl");
        // Header "P6\nW H\n255\n", then interleaved RGB; the reference is planar.
        unsigned w = 0, h = 0, mx = 0;
        int consumed = 0;
        ASSERT_EQ(std::sscanf(reinterpret_cast<const char*>(ppm.data()), "P6 %u %u %u%n", &w, &h,
                              &mx, &consumed),
                  3);
        size_t off = size_t(consumed) + 1;
        ASSERT_EQ(ppm.size(), off + size_t(w) * h * 3);
        ASSERT_EQ(ref.size(), size_t(w) * h * 3);
        for (size_t i = 0; i < size_t(w) * h; ++i)
            for (size_t c = 0; c < 3; ++c)
                ASSERT_LE(std::abs(int(ppm[off + 3 * i + c]) - int(ref[c * w * h + i])), 1);
    }
    // A region of the reduced image is the crop of the reduced image.
    ASSERT_TRUE(run(std::string(KORVID_JP2DECODE) + " " + base + ".jp2 " + base +
                    "_crop.ppm --reduce 1 --region 5,4,30,20"));
    std::vector<U8> crop = read_file(base + "_crop.ppm");
    ASSERT_TRUE(
        run(std::string(KORVID_JP2DECODE) + " " + base + ".jp2 " + base + "_full.ppm --reduce 1"));
    std::vector<U8> full = read_file(base + "_full.ppm");
    unsigned fw = 0, fh = 0, fm = 0, cw = 0, ch = 0, cm = 0;
    int fo = 0, co = 0;
    std::sscanf(reinterpret_cast<const char*>(full.data()), "P6 %u %u %u%n", &fw, &fh, &fm, &fo);
    std::sscanf(reinterpret_cast<const char*>(crop.data()), "P6 %u %u %u%n", &cw, &ch, &cm, &co);
    ASSERT_EQ(cw, 25u);
    ASSERT_EQ(ch, 16u);
    for (unsigned y = 0; y < ch; ++y)
        for (unsigned x = 0; x < cw * 3; ++x)
            ASSERT_EQ(crop[co + 1 + y * cw * 3 + x], full[fo + 1 + (y + 4) * fw * 3 + 5 * 3 + x]);
#endif
}

// A tiled file that ends after its first seven tiles: the tool writes the
// whole picture, those tiles as the intact file gives them and the rest 0,
// as opj_decompress writes it with -allow-partial, and says so.
TEST(Jp2decodeTool, ATruncatedTiledFileGivesWhatItHolds) {
#if !defined(KORVID_OPJ_COMPRESS) || !defined(KORVID_OPJ_DECOMPRESS) || !defined(KORVID_JP2DECODE)
    KORVID_NEED(false, "opj_compress/opj_decompress not found at configure time");
#else
    const std::string base = work_dir() + "/tool_cut";
    const U32 w = 130, h = 100, tile = 32, kept = 7;
    std::vector<U32> one(3, 1);
    ASSERT_TRUE(write_file(base + ".raw", make_raw(w, h, 3, 8, one, one)));
    ASSERT_TRUE(run(std::string(KORVID_OPJ_COMPRESS) + " -i " + base + ".raw -F 130,100,3,8,u -o " +
                    base + ".j2k -t 32,32 -SOP"));
    std::vector<U8> bytes = read_file(base + ".j2k");
    // Six resolutions of three components: 18 packets a tile.
    ASSERT_TRUE(cut_before_packet(bytes, kept * 18));
    ASSERT_TRUE(write_file(base + "_cut.j2k", bytes));
    ASSERT_TRUE(run(std::string(KORVID_JP2DECODE) + " " + base + ".j2k " + base + "_full.ppm"));
    const std::string log = base + "_cut.log";
    ASSERT_EQ(support::run_command(std::string(KORVID_JP2DECODE) + " " + base + "_cut.j2k " + base +
                                   "_cut.ppm 2>" + log),
              0)
        << support::read_file(log);
    EXPECT_NE(support::read_file(log).find("written as 0"), std::string::npos);
    ASSERT_TRUE(run(std::string(KORVID_OPJ_DECOMPRESS) + " -allow-partial -i " + base +
                    "_cut.j2k -o " + base + "_ref.rawl"));
    const std::vector<U8> full = read_file(base + "_full.ppm"), cut = read_file(base + "_cut.ppm"),
                          ref = read_file(base + "_ref.rawl");
    // Both PPMs have the header "P6\n130 100\n255\n"; the reference is planar.
    const size_t head = std::string("P6\n130 100\n255\n").size();
    ASSERT_EQ(full.size(), head + size_t(w) * h * 3);
    ASSERT_EQ(cut.size(), full.size());
    ASSERT_EQ(ref.size(), size_t(w) * h * 3);
    const U32 across = (w + tile - 1) / tile;
    for (U32 y = 0; y < h; ++y)
        for (U32 x = 0; x < w; ++x)
            for (U32 c = 0; c < 3; ++c) {
                const size_t i = head + (size_t(y) * w + x) * 3 + c;
                const bool there = (y / tile) * across + x / tile < kept;
                ASSERT_EQ(cut[i], there ? full[i] : 0) << x << "," << y << " c" << c;
                ASSERT_EQ(cut[i], ref[c * w * h + size_t(y) * w + x]) << x << "," << y << " c" << c;
            }
#endif
}

// 4:2:0 chroma: a PGM per component, or one PPM with the chroma stretched to
// the luma's size. Lossless, so the raw input is the reference.
TEST(Jp2decodeTool, SubsampledComponents) {
#if !defined(KORVID_OPJ_COMPRESS) || !defined(KORVID_JP2DECODE)
    KORVID_NEED(false, "opj_compress not found at configure time");
#else
    std::string base = work_dir() + "/sub";
    const U32 w = 62, h = 46, cw = 31,
              ch = 23; // even: the raw reader of opj_compress mis-sizes odd ones
    std::vector<U8> raw = make_raw(w, h, 3, 8, {1, 2, 2}, {1, 2, 2});
    ASSERT_TRUE(write_file(base + ".raw", raw));
    ASSERT_TRUE(run(std::string(KORVID_OPJ_COMPRESS) + " -i " + base + ".raw -F " +
                    std::to_string(w) + "," + std::to_string(h) + ",3,8,u@1x1:2x2:2x2 -o " + base +
                    ".j2k -t 32,32"));
    const size_t off[3] = {0, size_t(w) * h, size_t(w) * h + size_t(cw) * ch};
    // Body of a PNM written by jp2decode: "P5|P6\nW H\nMAX\n".
    auto body = [](const std::vector<U8>& f, unsigned* fw, unsigned* fh) {
        int n = 0;
        unsigned mx = 0;
        char t[3] = {};
        if (std::sscanf(reinterpret_cast<const char*>(f.data()), "%2s %u %u %u%n", t, fw, fh, &mx,
                        &n) != 4)
            return std::vector<U8>();
        return std::vector<U8>(f.begin() + n + 1, f.end());
    };

    ASSERT_TRUE(run(std::string(KORVID_JP2DECODE) + " " + base + ".j2k " + base + "_out.pgm"));
    const U32 sizes[3][2] = {{w, h}, {cw, ch}, {cw, ch}};
    for (U32 c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        unsigned fw = 0, fh = 0;
        std::vector<U8> b = body(read_file(base + "_out_" + std::to_string(c) + ".pgm"), &fw, &fh);
        ASSERT_EQ(fw, sizes[c][0]);
        ASSERT_EQ(fh, sizes[c][1]);
        ASSERT_EQ(b.size(), size_t(fw) * fh);
        EXPECT_TRUE(std::equal(b.begin(), b.end(), raw.begin() + off[c]));
    }

    ASSERT_TRUE(
        run(std::string(KORVID_JP2DECODE) + " " + base + ".j2k " + base + "_up.ppm --upsample"));
    unsigned fw = 0, fh = 0;
    std::vector<U8> b = body(read_file(base + "_up.ppm"), &fw, &fh);
    ASSERT_EQ(fw, w);
    ASSERT_EQ(fh, h);
    ASSERT_EQ(b.size(), size_t(w) * h * 3);
    for (U32 y = 0; y < h; ++y)
        for (U32 x = 0; x < w; ++x) {
            ASSERT_EQ(b[(y * w + x) * 3], raw[y * w + x]);
            for (U32 c = 1; c < 3; ++c)
                ASSERT_EQ(b[(y * w + x) * 3 + c], raw[off[c] + (y * ch / h) * cw + x * cw / w]);
        }
#endif
}

// JP2 boxes around a codestream, built by hand: no encoder here writes
// palettes, component mappings or channel definitions.
void put32(std::vector<U8>& b, U32 v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(U8(v >> s));
}
void put16(std::vector<U8>& b, U32 v) {
    b.push_back(U8(v >> 8));
    b.push_back(U8(v));
}
std::vector<U8> box(const char* type, const std::vector<U8>& content) {
    std::vector<U8> b;
    put32(b, U32(content.size() + 8));
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), content.begin(), content.end());
    return b;
}
std::vector<U8> jp2_file(const std::vector<U8>& codestream, U32 w, U32 h, U32 nc,
                         const std::vector<U8>& extra_header_boxes, bool srgb = true) {
    std::vector<U8> f = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    std::vector<U8> ftyp = {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '};
    std::vector<U8> ihdr, colr = {1, 0, 0};
    put32(ihdr, h);
    put32(ihdr, w);
    put16(ihdr, nc);
    ihdr.insert(ihdr.end(), {7, 7, 0, 0});
    put32(colr, 16); // sRGB
    std::vector<U8> hdr = box("ihdr", ihdr), c = srgb ? box("colr", colr) : std::vector<U8>();
    hdr.insert(hdr.end(), c.begin(), c.end());
    hdr.insert(hdr.end(), extra_header_boxes.begin(), extra_header_boxes.end());
    for (const auto& b : {box("ftyp", ftyp), box("jp2h", hdr), box("jp2c", codestream)})
        f.insert(f.end(), b.begin(), b.end());
    return f;
}
std::vector<U8> cat(std::initializer_list<std::vector<U8>> parts) {
    std::vector<U8> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A palette image: one component of indices, a three-column palette whose
// channel definitions put the colours in the order column 1, 2, 0. The
// decoder delivers the indices and hands out the palette in colour order.
// Also: the resolution box, and the refusals of inconsistent boxes.
TEST(FileBoxes, PaletteMappingAndResolution) {
#if !defined(KORVID_OPJ_COMPRESS)
    KORVID_NEED(false, "opj_compress not found at configure time");
#else
    std::string base = work_dir() + "/pal";
    const U32 w = 16, h = 8;
    std::vector<U8> idx;
    for (U32 y = 0; y < h; ++y)
        for (U32 x = 0; x < w; ++x)
            idx.push_back(U8((x + y) % 4));
    ASSERT_TRUE(write_file(base + ".raw", idx));
    ASSERT_TRUE(run(std::string(KORVID_OPJ_COMPRESS) + " -i " + base +
                    ".raw -F 16,8,1,8,u -n 2 -o " + base + ".j2k"));
    std::vector<U8> cs = read_file(base + ".j2k");
    // pclr: 4 entries, 3 columns of 8, 16 and 8 bits.
    std::vector<U8> pclr;
    put16(pclr, 4);
    pclr.insert(pclr.end(), {3, 7, 15, 7});
    for (U32 e = 0; e < 4; ++e) {
        pclr.push_back(U8(10 + e));
        put16(pclr, 1000 + e);
        pclr.push_back(U8(200 + e));
    }
    std::vector<U8> cmap = {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2};
    std::vector<U8> cdef;
    for (U32 v : {3u, 0u, 0u, 3u, 1u, 0u, 1u, 2u, 0u, 2u})
        put16(cdef, v);
    std::vector<U8> resc;
    for (U32 v : {3780u, 1u, 7560u, 2u})
        put16(resc, v);
    resc.insert(resc.end(), {0, 0});
    std::vector<U8> res = box("res ", box("resc", resc));

    Source src{
        jp2_file(cs, w, h, 1, cat({box("pclr", pclr), box("cmap", cmap), box("cdef", cdef), res}))};
    JP2_Decomp_Handle hd = nullptr;
    ASSERT_EQ(JP2_Decompress_Start(&hd, nullptr, 0, nullptr, 0, read_cb,
                                   reinterpret_cast<JP2_Property_Value>(&src)),
              0);
    S32 space = 0;
    JP2_Decompress_GetProp(hd, JP2_PROP_COLOUR_SPACE, &space, 0, 0);
    EXPECT_EQ(space, 21);
    const JP2_Palette* pal = nullptr;
    ASSERT_EQ(JP2_Decompress_GetPalette(hd, &pal), 0);
    ASSERT_NE(pal, nullptr);
    ASSERT_EQ(pal->entries, 4u);
    ASSERT_EQ(pal->columns, 3u);
    const U32 depth[3] = {16, 8, 8}, first[3] = {1000, 200, 10};
    for (U32 c = 0; c < 3; ++c) {
        EXPECT_EQ(pal->depth[c], depth[c]);
        EXPECT_EQ(pal->sign[c], 0);
        for (U32 e = 0; e < 4; ++e)
            EXPECT_EQ(pal->values[c][e], first[c] + e);
    }
    const JP2_Channel_Def* defs = nullptr;
    S32 ndefs = 0;
    ASSERT_EQ(JP2_Decompress_GetChannelDefs(hd, &defs, &ndefs), 0);
    ASSERT_EQ(ndefs, 3);
    for (U32 c = 0; c < 3; ++c) {
        EXPECT_EQ(defs[c].type, 0u);
        EXPECT_EQ(defs[c].association, c + 1);
    }
    struct {
        S32 unit, which, v, h;
        JP2_Error e;
    } const rescases[] = {
        {0, 0, 96, 96, 0},
        {1, 0, 378000, 378000, 0},
        {2, 0, 3780, 3780, 0},
        {2, 1, 0, 0, 0},
        {3, 0, 0, 0, JP2_ERR_RESOLUTION_UNIT},
        {0, 2, 0, 0, JP2_ERR_RESOLUTION_BOX},
    };
    for (const auto& rc : rescases) {
        S32 v = -1, hz = -1;
        JP2_Resolution_Record raw{};
        ASSERT_EQ(JP2_Decompress_GetResolution(hd, &v, &hz, &raw, rc.unit, rc.which), rc.e);
        if (rc.e) continue;
        EXPECT_EQ(v, rc.v);
        EXPECT_EQ(hz, rc.h);
    }
    JP2_Decompress_End(hd);
    // One decoded channel: the indices, untouched.
    Decoded d = decode(src);
    ASSERT_EQ(d.result, 0);
    ASSERT_EQ(d.planes.size(), 1u);
    for (size_t i = 0; i < idx.size(); ++i)
        ASSERT_EQ(d.planes[0].v[i], idx[i]);
    // Halved: indices are selected, never mixed; each output sample is the
    // last of its pair in the first row of its pair of rows.
    Decode_Options half;
    half.reduce = 1;
    Decoded r = decode(src, half);
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.planes[0].w, w / 2);
    for (U32 y = 0; y < h / 2; ++y)
        for (U32 x = 0; x < w / 2; ++x)
            ASSERT_EQ(r.planes[0].v[y * (w / 2) + x], idx[2 * y * w + 2 * x + 1]) << x << "," << y;

    // Inconsistent boxes refuse the file.
    std::vector<U8> cdef_no_blue;
    for (U32 v : {2u, 1u, 0u, 1u, 2u, 0u, 2u})
        put16(cdef_no_blue, v);
    std::vector<U8> bad_res = box("res ", box("resx", resc));
    struct {
        std::vector<U8> boxes;
        JP2_Error e;
    } const bad[] = {
        {box("cmap", cmap), JP2_ERR_CMAP_WITHOUT_PALETTE},
        {box("pclr", pclr), JP2_ERR_PALETTE_WITHOUT_CMAP},
        {cat({box("pclr", pclr), box("cmap", cmap), box("cdef", cdef_no_blue)}),
         JP2_ERR_CHANNEL_DEFINITION},
        {cat({box("pclr", pclr), box("cmap", {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 7})}),
         JP2_ERR_PALETTE_MAPPING},
        {bad_res, JP2_ERR_RES_BOX},
        {box("pclr", {0, 4, 3, 7, 7}), JP2_ERR_TRUNCATED},
    };
    for (size_t k = 0; k < sizeof bad / sizeof bad[0]; ++k) {
        SCOPED_TRACE(k);
        Source b{jp2_file(cs, w, h, 1, bad[k].boxes)};
        EXPECT_EQ(decode(b).start, bad[k].e);
    }
#endif
}

// Channel definitions that put opacity first: the colours come out as
// channels 0 to 2 and the opacity as channel 3, each described so.
TEST(FileBoxes, ChannelDefinitionsReorder) {
#if !defined(KORVID_OPJ_COMPRESS)
    KORVID_NEED(false, "opj_compress not found at configure time");
#else
    std::string base = work_dir() + "/cdef";
    const U32 w = 24, h = 20;
    std::vector<U32> one(4, 1);
    std::vector<U8> raw = make_raw(w, h, 4, 8, one, one);
    ASSERT_TRUE(write_file(base + ".raw", raw));
    ASSERT_TRUE(run(std::string(KORVID_OPJ_COMPRESS) + " -i " + base + ".raw -F 24,20,4,8,u -o " +
                    base + ".j2k -mct 0 -n 3"));
    std::vector<U8> cdef;
    for (U32 v : {4u, 0u, 1u, 0u, 1u, 0u, 1u, 2u, 0u, 2u, 3u, 0u, 3u})
        put16(cdef, v);
    Source src{jp2_file(read_file(base + ".j2k"), w, h, 4, box("cdef", cdef))};
    Decoded d = decode(src);
    ASSERT_EQ(d.result, 0);
    const U32 from[4] = {1, 2, 3, 0};
    for (U32 ch = 0; ch < 4; ++ch)
        for (size_t i = 0; i < size_t(w) * h; ++i)
            ASSERT_EQ(d.planes[ch].v[i], raw[from[ch] * w * h + i]) << "channel " << ch;
    JP2_Decomp_Handle hd = nullptr;
    ASSERT_EQ(JP2_Decompress_Start(&hd, nullptr, 0, nullptr, 0, read_cb,
                                   reinterpret_cast<JP2_Property_Value>(&src)),
              0);
    const JP2_Channel_Def* defs = nullptr;
    S32 n = 0;
    ASSERT_EQ(JP2_Decompress_GetChannelDefs(hd, &defs, &n), 0);
    ASSERT_EQ(n, 4);
    const JP2_Channel_Def want[4] = {{0, 1}, {0, 2}, {0, 3}, {1, 0}};
    for (U32 c = 0; c < 4; ++c) {
        EXPECT_EQ(defs[c].type, want[c].type);
        EXPECT_EQ(defs[c].association, want[c].association);
    }
    const JP2_Palette* pal = reinterpret_cast<const JP2_Palette*>(1);
    ASSERT_EQ(JP2_Decompress_GetPalette(hd, &pal), 0);
    EXPECT_EQ(pal, nullptr);
    JP2_Decompress_End(hd);
#endif
}

// Colour descriptions: precedence, the list, putting another in force,
// ICC profiles (handed out as a copy, checked) and Lab defaults.
TEST(FileBoxes, ColourSpecificationsAndProfiles) {
#if !defined(KORVID_OPJ_COMPRESS)
    KORVID_NEED(false, "opj_compress not found at configure time");
#else
    std::string base = work_dir() + "/colr";
    std::vector<U32> one(3, 1);
    ASSERT_TRUE(write_file(base + ".raw", make_raw(16, 16, 3, 8, one, one)));
    ASSERT_TRUE(run(std::string(KORVID_OPJ_COMPRESS) + " -i " + base +
                    ".raw -F 16,16,3,8,u -n 2 -o " + base + ".j2k"));
    std::vector<U8> cs = read_file(base + ".j2k");
    auto enumerated = [](U32 prec, U32 space, U32 approx = 0) {
        std::vector<U8> c = {1, U8(prec), U8(approx)};
        put32(c, space);
        return box("colr", c);
    };
    // A three-component input profile: header, then a table of six tags.
    auto profile = [](bool all_tags) {
        std::vector<U8> p(128, 0);
        const U32 len = 132 + 12 * 6;
        for (int k = 0; k < 4; ++k)
            p[k] = U8(len >> (24 - 8 * k));
        std::memcpy(&p[12], "scnrRGB XYZ ", 12);
        std::memcpy(&p[36], "acsp", 4);
        put32(p, 6);
        for (const char* t : {"rTRC", "gTRC", "bTRC", "rXYZ", "gXYZ", all_tags ? "bXYZ" : "cprt"}) {
            p.insert(p.end(), t, t + 4);
            put32(p, 0);
            put32(p, 0);
        }
        return p;
    };
    auto icc_box = [](U32 prec, const std::vector<U8>& p) {
        std::vector<U8> c = {2, U8(prec), 0};
        c.insert(c.end(), p.begin(), p.end());
        return box("colr", c);
    };
    auto open = [](const Source& src, JP2_Decomp_Handle* h) {
        return JP2_Decompress_Start(h, nullptr, 0, nullptr, 0, read_cb,
                                    reinterpret_cast<JP2_Property_Value>(&src));
    };
    struct {
        std::vector<U8> boxes;
        std::vector<S32> list; // three values per colour description
        S32 in_force;
    } const cases[] = {
        {cat({enumerated(0, 16), enumerated(2, 17)}), {20, 0, 0, 10, 2, 0}, 10},
        {cat({enumerated(1, 17), enumerated(1, 16)}), {10, 1, 0, 20, 1, 0}, 10},
        {enumerated(0, 13, 1), {10, 128, 4}, 10},
        {cat({enumerated(0, 16), icc_box(1, profile(true))}), {20, 0, 0, 40, 1, 0}, 40},
        {enumerated(0, 14), {60, 0, 0}, 60},
    };
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        SCOPED_TRACE(k);
        Source src{jp2_file(cs, 16, 16, 3, cases[k].boxes, false)};
        JP2_Decomp_Handle h = nullptr;
        ASSERT_EQ(open(src, &h), 0);
        S32 n = 0, space = 0;
        const S32* list = nullptr;
        ASSERT_EQ(JP2_Decompress_GetColorSpec(h, &n, &list), 0);
        ASSERT_EQ(std::vector<S32>(list, list + 3 * n), cases[k].list);
        JP2_Decompress_GetProp(h, JP2_PROP_COLOUR_SPACE, &space, 0, 0);
        EXPECT_EQ(space, cases[k].in_force);
        U8* icc = nullptr;
        U32 len = 0;
        JP2_Lab lab{};
        EXPECT_EQ(JP2_Decompress_GetICC(h, &icc, &len), space == 40 ? 0 : JP2_ERR_COLOUR_SPACE);
        EXPECT_EQ(JP2_Decompress_GetLAB(h, &lab), space == 60 ? 0 : JP2_ERR_COLOUR_SPACE);
        if (space == 40) {
            std::vector<U8> want = profile(true);
            ASSERT_EQ(std::vector<U8>(icc, icc + len), want);
            icc[0] = 0xFF; // the caller's copy only
            ASSERT_EQ(JP2_Decompress_GetICC(h, &icc, &len), 0);
            EXPECT_EQ(std::vector<U8>(icc, icc + len), want);
            EXPECT_EQ(JP2_Decompress_SetColorSpec(h, 0), 0);
            JP2_Decompress_GetProp(h, JP2_PROP_COLOUR_SPACE, &space, 0, 0);
            EXPECT_EQ(space, 20);
        }
        if (space == 60) {
            EXPECT_EQ(lab.rl, 100u);
            EXPECT_EQ(lab.oa, 128u);
            EXPECT_EQ(lab.ob, 128u);
            EXPECT_EQ(lab.il, 0x00443530u);
        }
        EXPECT_EQ(JP2_Decompress_SetColorSpec(h, n), JP2_ERR_CSPEC_INDEX);
        JP2_Decompress_End(h);
    }

    // The profile check on its own.
    std::vector<U8> short_profile = profile(true);
    short_profile.resize(127);
    struct {
        std::vector<U8> p;
        JP2_Error e;
        S32 result, usable, channels;
    } const checks[] = {
        {profile(true), 0, 1, 1, 3},
        {profile(false), 0, 1, 0, 3}, // an RGB profile, though not the restricted one
        {short_profile, JP2_ERR_ICC, 0, 0, 0},
    };
    for (const auto& c : checks) {
        S32 result = -1, usable = -1, channels = -1;
        EXPECT_EQ(JP2_General_CheckICC(c.p.data(), U32(c.p.size()), &result, &usable, &channels),
                  c.e);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(usable, c.usable);
        EXPECT_EQ(channels, c.channels);
    }
    // A profile that fails the check refuses the file when it would be in force.
    std::vector<U8> bad = profile(true);
    std::memcpy(&bad[36], "xxxx", 4);
    Source src{jp2_file(cs, 16, 16, 3, icc_box(0, bad), false)};
    JP2_Decomp_Handle h = nullptr;
    EXPECT_EQ(open(src, &h), JP2_ERR_ICC);
#endif
}

// A tile-part whose header is bad (here a SIZ where its SOD should be) is
// skipped; the other tiles decode as before.
TEST(TileParts, BadTilePartHeaderIsSkipped) {
#if !defined(KORVID_OPJ_COMPRESS)
    KORVID_NEED(false, "opj_compress not found at configure time");
#else
    std::string base = work_dir() + "/badtp";
    ASSERT_TRUE(encode_grey(base, 64, 64, "-t 32,32 -n 2"));
    Source good{read_file(base + ".j2k")};
    Decoded ref = decode(good);
    ASSERT_EQ(ref.result, 0);
    // The SOT of tile 1: FF 90, Lsot 10, Isot 1.
    Source bad = good;
    size_t sot = 0;
    for (size_t k = 0; k + 6 < bad.bytes.size() && !sot; ++k)
        if (bad.bytes[k] == 0xFF && bad.bytes[k + 1] == 0x90 && bad.bytes[k + 2] == 0 &&
            bad.bytes[k + 3] == 10 && bad.bytes[k + 4] == 0 && bad.bytes[k + 5] == 1)
            sot = k;
    ASSERT_NE(sot, 0u);
    ASSERT_EQ(bad.bytes[sot + 12], 0xFF);
    ASSERT_EQ(bad.bytes[sot + 13], 0x93);
    // Without its tile-part, tile 1 writes no lines; the others are whole.
    U32 psot = 0;
    for (int k = 0; k < 4; ++k)
        psot = (psot << 8) | good.bytes[sot + 6 + k];
    Source gone = good;
    gone.bytes.erase(gone.bytes.begin() + long(sot), gone.bytes.begin() + long(sot + psot));
    Decoded g = decode(gone);
    ASSERT_EQ(g.result, 0);
    for (U32 y = 0; y < 64; ++y)
        for (U32 x = 0; x < 64; ++x)
            ASSERT_EQ(g.planes[0].v[y * 64 + x],
                      y < 32 && x >= 32 ? -1 : ref.planes[0].v[y * 64 + x]);

    bad.bytes[sot + 13] = 0x51;
    Decoded d = decode(bad);
    ASSERT_EQ(d.start, 0);
    ASSERT_EQ(d.result, 0);
    for (U32 y = 0; y < 64; ++y)
        for (U32 x = 0; x < 64; ++x)
            if (y >= 32 || x < 32) {
                ASSERT_EQ(d.planes[0].v[y * 64 + x], ref.planes[0].v[y * 64 + x]);
            }
#endif
}

// A tile-part may end inside a packet (some encoders cut a tile so): the
// packet goes on in the next tile-part. The one tile-part of a layered file
// is cut in two at points through its body; each cut decodes like the
// original, at full size and at reductions, which step over the bodies of
// the resolutions they leave out and must still find the packets after them.
TEST(TileParts, PacketRunsOnIntoTheNextTilePart) {
#if !defined(KORVID_OPJ_COMPRESS)
    KORVID_NEED(false, "opj_compress not found at configure time");
#else
    std::string base = work_dir() + "/runon";
    ASSERT_TRUE(encode_grey(base, 96, 80, "-n 3 -r 20,5,1"));
    const std::vector<U8> file = read_file(base + ".j2k");
    // The SOT of the only tile: FF 90, Lsot 10, Isot 0, then its SOD.
    size_t sot = 0;
    for (size_t k = 0; k + 14 < file.size() && !sot; ++k)
        if (file[k] == 0xFF && file[k + 1] == 0x90 && file[k + 2] == 0 && file[k + 3] == 10)
            sot = k;
    ASSERT_NE(sot, 0u);
    ASSERT_EQ(file[sot + 12], 0xFF);
    ASSERT_EQ(file[sot + 13], 0x93);
    U32 psot = 0;
    for (int k = 0; k < 4; ++k)
        psot = (psot << 8) | file[sot + 6 + k];
    if (psot == 0) psot = U32(file.size() - 2 - sot);
    const size_t body = sot + 14, body_end = sot + psot;
    auto tile_part = [](std::vector<U8>& out, U8 index, const U8* data, size_t n) {
        const U32 len = U32(14 + n);
        const U8 header[14] = {0xFF,          0x90,         0,       10,    0, 0,    U8(len >> 24),
                               U8(len >> 16), U8(len >> 8), U8(len), index, 2, 0xFF, 0x93};
        out.insert(out.end(), header, header + 14);
        out.insert(out.end(), data, data + n);
    };
    for (U32 reduce = 0; reduce <= 2; ++reduce) {
        Decode_Options o;
        o.reduce = reduce;
        const Decoded ref = decode(Source{file}, o);
        ASSERT_EQ(ref.result, 0);
        for (U32 tenth = 1; tenth < 10; ++tenth) {
            SCOPED_TRACE(testing::Message()
                         << "reduce " << reduce << ", cut at " << tenth << "/10");
            const size_t cut = body + (body_end - body) * tenth / 10;
            std::vector<U8> split(file.begin(), file.begin() + long(sot));
            tile_part(split, 0, &file[body], cut - body);
            tile_part(split, 1, &file[cut], body_end - cut);
            split.insert(split.end(), file.begin() + long(body_end), file.end());
            const Decoded d = decode(Source{split}, o);
            ASSERT_EQ(d.result, 0);
            ASSERT_EQ(d.planes.size(), ref.planes.size());
            EXPECT_EQ(d.planes[0].v, ref.planes[0].v);
        }
    }
#endif
}

// Metadata: boxes before and after the codestream box, IPTC among the UUID
// boxes, and the main header's comment.
TEST(FileBoxes, MetadataGetters) {
#if !defined(KORVID_OPJ_COMPRESS)
    KORVID_NEED(false, "opj_compress not found at configure time");
#else
    std::string base = work_dir() + "/meta";
    ASSERT_TRUE(encode_grey(base, 16, 16, "-n 2 -C hello"));
    std::vector<U8> cs = read_file(base + ".j2k");
    const std::vector<U8> iptc = {0x33, 0xC7, 0xA4, 0xD2, 0xB8, 0x1D, 0x47, 0x23,
                                  0xA0, 0xBA, 0xF1, 0xA3, 0xE0, 0x97, 0xAD, 0x38};
    std::vector<U8> other(16, 7);
    std::vector<U8> f = jp2_file(cs, 16, 16, 1, {});
    std::vector<U8> before =
        cat({box("xml ", {'<', 'a', '/', '>'}), box("uuid", cat({iptc, {'I', 'P'}}))});
    f.insert(f.end() - long(cs.size() + 8), before.begin(), before.end());
    std::vector<U8> info = box("uinf", cat({box("ulst", cat({{0, 2}, iptc, other})),
                                            box("url ", {0, 0, 0, 0, 'a', '.', 'b'})}));
    std::vector<U8> after = cat({box("uuid", cat({other, {1, 2, 3}})), box("jp2i", {9, 9}), info});
    f.insert(f.end(), after.begin(), after.end());
    Source src{f};
    JP2_Decomp_Handle h = nullptr;
    ASSERT_EQ(JP2_Decompress_Start(&h, nullptr, 0, nullptr, 0, read_cb,
                                   reinterpret_cast<JP2_Property_Value>(&src)),
              0);
    S32 n = 0;
    U8* data = nullptr;
    U32 len = 0;
    auto text = [&] { return std::string(reinterpret_cast<char*>(data), len); };
    ASSERT_EQ(JP2_Decompress_GetXML_Num(h, &n), 0);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(JP2_Decompress_GetXML_Data(h, 0, &data, &len), 0);
    EXPECT_EQ(text(), "<a/>");
    ASSERT_EQ(JP2_Decompress_GetUUID_Num(h, &n), 0);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(JP2_Decompress_GetIPTC_Num(h, &n), 0);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(JP2_Decompress_GetIPTC_Data(h, 0, &data, &len), 0);
    EXPECT_EQ(text(), "IP");
    EXPECT_EQ(JP2_Decompress_GetIPTC_Data(h, 1, &data, &len), JP2_ERR_META_INDEX);
    U8 id[16];
    ASSERT_EQ(JP2_Decompress_GetUUID_Id(h, 1, id), 0);
    EXPECT_EQ(std::vector<U8>(id, id + 16), other);
    ASSERT_EQ(JP2_Decompress_GetUUID_Data(h, 1, &data, &len), 0);
    EXPECT_EQ(std::vector<U8>(data, data + len), std::vector<U8>({1, 2, 3}));
    EXPECT_EQ(JP2_Decompress_GetUUID_Id(h, 2, id), JP2_ERR_META_INDEX);
    ASSERT_EQ(JP2_Decompress_GetIP_Num(h, &n), 0);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(JP2_Decompress_GetIP_Data(h, 0, &data, &len), 0);
    EXPECT_EQ(std::vector<U8>(data, data + len), std::vector<U8>({9, 9}));
    // Asked again, the boxes after the codestream are not listed twice.
    ASSERT_EQ(JP2_Decompress_GetUUID_Num(h, &n), 0);
    EXPECT_EQ(n, 2);
    // A UUID-info box: its list of identifiers and its location.
    ASSERT_EQ(JP2_Decompress_GetUUID_Info_Num(h, &n), 0);
    EXPECT_EQ(n, 1);
    U8 *ids = nullptr, *loc = nullptr;
    S16 nu = 0;
    ASSERT_EQ(JP2_Decompress_GetUUID_Info_Data(h, 0, &ids, &nu, &loc, &len), 0);
    ASSERT_EQ(nu, 2);
    EXPECT_EQ(std::vector<U8>(ids, ids + 32), cat({iptc, other}));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loc), len), "a.b");
    EXPECT_EQ(JP2_Decompress_GetUUID_Info_Data(h, 1, &ids, &nu, &loc, &len), JP2_ERR_META_INDEX);
    ASSERT_EQ(JP2_Decompress_GetCOM_Num(h, &n), 0);
    ASSERT_EQ(n, 1);
    S16 reg = -1;
    ASSERT_EQ(JP2_Decompress_GetCOM_Data(h, 0, &reg, &data, &len), 0);
    EXPECT_EQ(reg, 1);
    EXPECT_EQ(text(), "hello");
    EXPECT_EQ(JP2_Decompress_GetCOM_Data(h, 1, &reg, &data, &len), JP2_ERR_META_INDEX);
    JP2_Decompress_End(h);
#endif
}

// ----- tile-parts found through the TLM index -----

U32 be16(const std::vector<U8>& b, size_t i) {
    return U32(b.at(i) << 8 | b.at(i + 1));
}
U32 be32(const std::vector<U8>& b, size_t i) {
    return be16(b, i) << 16 | be16(b, i + 2);
}
void put_be32(std::vector<U8>& b, size_t i, U32 v) {
    for (int k = 0; k < 4; ++k)
        b.at(i + k) = U8(v >> (24 - 8 * k));
}

// The marker segments of a main header: marker and position.
std::vector<std::pair<U32, size_t>> main_segments(const std::vector<U8>& cs) {
    std::vector<std::pair<U32, size_t>> out;
    for (size_t p = 2; be16(cs, p) != 0xFF90; p += 2 + be16(cs, p + 2))
        out.emplace_back(be16(cs, p), p);
    return out;
}

struct Tile_Part_Span {
    size_t pos, len;
    U32 tile;
};

// Every tile-part of a codestream, in order, walked by Psot.
std::vector<Tile_Part_Span> tile_parts(const std::vector<U8>& cs) {
    std::vector<Tile_Part_Span> out;
    size_t p = 2;
    while (be16(cs, p) != 0xFF90)
        p += 2 + be16(cs, p + 2);
    while (p + 12 <= cs.size() && be16(cs, p) == 0xFF90) {
        out.push_back({p, be32(cs, p + 6), be16(cs, p + 4)});
        p += out.back().len;
    }
    return out;
}

// Decodes each region in turn on one handle, as a caller panning over an
// image does (images without sub-sampling). With an allocator, held gets
// what the decoder holds after each decode.
std::vector<Decoded> decode_on_one_handle(const Source& src, const std::vector<JP2_Rect>& rects,
                                          U32 reduce, Counting_Allocator* alloc = nullptr,
                                          std::vector<size_t>* held = nullptr) {
    std::vector<Decoded> out;
    JP2_Decomp_Handle h = nullptr;
    const auto ap = reinterpret_cast<JP2_Property_Value>(alloc);
    if (JP2_Decompress_Start(&h, alloc ? alloc_cb : nullptr, ap, alloc ? free_cb : nullptr, ap,
                             read_cb, reinterpret_cast<JP2_Property_Value>(&src)))
        return out;
    if (reduce) JP2_Decompress_SetProp(h, JP2_PROP_REDUCTION, JP2_Property_Value(1) << reduce);
    S32 nc = 0;
    JP2_Decompress_GetProp(h, JP2_PROP_NUM_COMPONENTS, &nc, 0, 0);
    std::vector<U32> bps(nc);
    for (S32 c = 0; c < nc; ++c) {
        S32 prec = 0;
        JP2_Decompress_GetProp(h, JP2_PROP_PRECISION, &prec, 0, S16(c));
        bps[c] = (prec & 0x7F) <= 8 ? 1 : 2;
    }
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_CALLBACK,
                           reinterpret_cast<JP2_Property_Value>(&write_cb));
    for (const JP2_Rect& r : rects) {
        Decoded d;
        d.planes.resize(nc);
        for (Plane& p : d.planes) {
            p.w = r.x1 - r.x0;
            p.h = r.y1 - r.y0;
            p.v.assign(size_t(p.w) * p.h, -1);
        }
        std::pair<Decoded*, std::vector<U32>*> ctx{&d, &bps};
        JP2_Decompress_SetProp(h, JP2_PROP_WRITE_PARAM, reinterpret_cast<JP2_Property_Value>(&ctx));
        d.result = JP2_Decompress_Region(h, r);
        if (held) held->push_back(alloc->current);
        out.push_back(std::move(d));
    }
    JP2_Decompress_End(h);
    return out;
}

void expect_crop(const Decoded& part, const Decoded& full, const JP2_Rect& r,
                 const std::string& what) {
    ASSERT_EQ(part.result, 0) << what;
    for (size_t c = 0; c < part.planes.size(); ++c) {
        const Plane& q = part.planes[c];
        const Plane& f = full.planes[c];
        for (U32 y = 0; y < q.h; ++y)
            for (U32 x = 0; x < q.w; ++x)
                ASSERT_EQ(q.v[size_t(y) * q.w + x], f.v[size_t(y + r.y0) * f.w + x + r.x0])
                    << what << " c" << c << " at " << x << "," << y;
    }
}

struct Tlm_Case {
    const char* name;
    U32 w, h, comps;
    const char* args;
    U32 tolerance;
};

// The same image written with and without the TLM index decodes the same,
// whole and in regions, several times on one handle (each decode reads its
// tile-parts afresh; the POC case has POC segments in tile-part headers),
// and the whole image as OpenJPEG decodes it.
TEST(Tlm, SameOutputWithAndWithoutTheIndex) {
#if !defined(KORVID_OPJ_COMPRESS) || !defined(KORVID_OPJ_DECOMPRESS)
    KORVID_NEED(false, "opj_compress/opj_decompress not found at configure time");
#else
    const Tlm_Case cases[] = {
        {"tlm_tiles_r", 130, 100, 3, "-t 32,32 -TP R -n 3", 0},
        {"tlm_tiles_l_97", 130, 100, 3, "-t 48,40 -TP L -r 10,5,2 -I", 1},
        {"tlm_offsets_c", 130, 100, 3, "-t 40,30 -d 13,7 -T 5,3 -n 3 -TP C", 0},
        {"tlm_poc", 128, 96, 3, "-POC T1=0,0,1,3,2,CPRL/T1=0,0,2,6,3,LRCP -r 4,2 -n 4", 0},
        {"tlm_sop_eph", 100, 80, 1, "-t 32,32 -SOP -EPH -TP R -p RPCL", 0},
    };
    for (const Tlm_Case& tc : cases) {
        const std::string base = work_dir() + "/" + tc.name;
        std::vector<U32> one(tc.comps, 1);
        ASSERT_TRUE(write_file(base + ".raw", make_raw(tc.w, tc.h, tc.comps, 8, one, one)));
        std::ostringstream enc;
        enc << KORVID_OPJ_COMPRESS << " -i " << base << ".raw -F " << tc.w << "," << tc.h << ","
            << tc.comps << ",8,u " << tc.args << " -TLM -o " << base << "_tlm.j2k";
        ASSERT_TRUE(run(enc.str())) << enc.str();
        // The same codestream without its index (a rate asked of the encoder
        // would spend the index's bytes elsewhere).
        Source indexed{read_file(base + "_tlm.j2k")}, plain = indexed;
        size_t tlm = 0;
        for (const auto& [m, pos] : main_segments(indexed.bytes))
            if (m == 0xFF55) tlm = pos;
        ASSERT_NE(tlm, 0u) << tc.name;
        plain.bytes.erase(plain.bytes.begin() + long(tlm),
                          plain.bytes.begin() + long(tlm + 2 + be16(plain.bytes, tlm + 2)));
        for (U32 reduce = 0; reduce <= 1; ++reduce) {
            const U32 w = (tc.w + reduce) >> reduce, h = (tc.h + reduce) >> reduce;
            const std::vector<JP2_Rect> rects = {{0, w, 0, h},
                                                 {w / 3, w / 2, h / 3, h / 2},
                                                 {1, w - 1, h / 2, h / 2 + 3},
                                                 {w - 5, w, 0, h},
                                                 {0, w, 0, h}};
            const std::string what = std::string(tc.name) + " reduce " + std::to_string(reduce);
            std::vector<Decoded> a = decode_on_one_handle(plain, rects, reduce);
            std::vector<Decoded> b = decode_on_one_handle(indexed, rects, reduce);
            ASSERT_EQ(a.size(), rects.size()) << what;
            ASSERT_EQ(b.size(), rects.size()) << what;
            for (size_t i = 0; i < rects.size(); ++i) {
                ASSERT_EQ(b[i].result, 0) << what << " region " << i;
                for (size_t c = 0; c < tc.comps; ++c)
                    ASSERT_EQ(b[i].planes[c].v, a[i].planes[c].v)
                        << what << " region " << i << " c" << c;
                expect_crop(b[i], b[0], rects[i], what + " region " + std::to_string(i));
            }
            // Each decode starts from the main header: what tile-part
            // headers added (the POC case's entries) does not pile up.
            Counting_Allocator alloc;
            std::vector<size_t> held;
            const std::vector<JP2_Rect> again(6, rects[0]);
            std::vector<Decoded> c = decode_on_one_handle(indexed, again, reduce, &alloc, &held);
            ASSERT_EQ(c.size(), again.size()) << what;
            EXPECT_EQ(c.back().planes[0].v, b[0].planes[0].v) << what;
            EXPECT_EQ(held[1], held.back()) << what;
            const std::string ref = base + "_tlm_r" + std::to_string(reduce);
            ASSERT_TRUE(run(std::string(KORVID_OPJ_DECOMPRESS) + " -i " + base + "_tlm.j2k -o " +
                            ref + ".pgx -r " + std::to_string(reduce)));
            std::vector<std::vector<S32>> opj;
            ASSERT_TRUE(read_pgx(ref, b[0], &opj)) << what;
            compare(b[0], opj, tc.tolerance, what);
        }
    }
#endif
}

// Offsets the read call-back was asked for.
struct Read_Log {
    const Source* src;
    std::vector<U32> offsets;
};

U32 logging_read_cb(U8* dest, U32 offset, U32 length, JP2_Property_Value param) {
    auto* log = reinterpret_cast<Read_Log*>(param);
    log->offsets.push_back(offset);
    return read_cb(dest, offset, length, reinterpret_cast<JP2_Property_Value>(log->src));
}

// A region of a large tiled image that meets only tile 5: through the index
// only tile 5's tile-parts are read (the others are wiped to prove it, and
// the read call-back, without the block cache, is never asked for a byte of
// them), and the region is what OpenJPEG decodes there and what the walk
// over every tile-part of the intact file gives.
TEST(Tlm, RegionReadsOnlyTheWantedTiles) {
#if !defined(KORVID_OPJ_COMPRESS) || !defined(KORVID_OPJ_DECOMPRESS)
    KORVID_NEED(false, "opj_compress/opj_decompress not found at configure time");
#else
    const std::string base = work_dir() + "/tlm_large";
    std::vector<U32> one(1, 1);
    ASSERT_TRUE(write_file(base + ".raw", make_raw(1024, 1024, 1, 8, one, one)));
    const std::string enc = std::string(KORVID_OPJ_COMPRESS) + " -i " + base +
                            ".raw -F 1024,1024,1,8,u -t 128,128 -TP R -n 4 -o " + base;
    ASSERT_TRUE(run(enc + ".j2k"));
    ASSERT_TRUE(run(enc + "_tlm.j2k -TLM"));
    Source plain{read_file(base + ".j2k")};
    Source wiped{read_file(base + "_tlm.j2k")};
    const std::vector<Tile_Part_Span> parts = tile_parts(wiped.bytes);
    ASSERT_EQ(parts.size(), 64u * 4); // four resolutions, one tile-part each
    ASSERT_EQ(parts.back().pos + parts.back().len + 2, wiped.bytes.size());
    // The first SOT stays: the main header ends there, and the index counts from it.
    for (const Tile_Part_Span& tp : parts)
        if (tp.tile != 5) {
            const size_t keep = tp.pos == parts.front().pos ? 12 : 0;
            std::fill_n(wiped.bytes.begin() + long(tp.pos + keep), tp.len - keep, U8(0));
        }
    ASSERT_TRUE(write_file(base + "_wiped.j2k", wiped.bytes));

    // Tile 5 spans columns 640 to 767 of the first tile row.
    const JP2_Rect region{650, 750, 20, 110};
    Read_Log log{&wiped, {}};
    JP2_Decomp_Handle h = nullptr;
    ASSERT_EQ(JP2_Decompress_Start(&h, nullptr, 0, nullptr, 0, logging_read_cb,
                                   reinterpret_cast<JP2_Property_Value>(&log)),
              0);
    ASSERT_EQ(JP2_Decompress_SetProp(h, JP2_PROP_USE_CACHE, 0), 0);
    Decoded ours;
    ours.planes.resize(1);
    Plane& p = ours.planes[0];
    p.w = region.x1 - region.x0;
    p.h = region.y1 - region.y0;
    p.v.assign(size_t(p.w) * p.h, -1);
    std::vector<U32> bps(1, 1);
    std::pair<Decoded*, std::vector<U32>*> ctx{&ours, &bps};
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_CALLBACK,
                           reinterpret_cast<JP2_Property_Value>(&write_cb));
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_PARAM, reinterpret_cast<JP2_Property_Value>(&ctx));
    testing::internal::CaptureStdout();
    log.offsets.clear();
    ours.result = JP2_Decompress_Region(h, region);
    const std::string out = testing::internal::GetCapturedStdout();
    JP2_Decompress_End(h);
    ASSERT_EQ(ours.result, 0);
    EXPECT_EQ(out.find("TLM"), std::string::npos) << out;

    ASSERT_FALSE(log.offsets.empty());
    size_t in_tile5 = 0;
    for (U32 off : log.offsets) {
        bool allowed = off <= parts.front().pos || off == wiped.bytes.size() - 2;
        for (const Tile_Part_Span& tp : parts)
            if (tp.tile == 5 && off >= tp.pos && off < tp.pos + tp.len) {
                allowed = true;
                ++in_tile5;
            }
        EXPECT_TRUE(allowed) << "read at " << off;
    }
    EXPECT_GT(in_tile5, 0u);

    Decode_Options o;
    o.region = region;
    Decoded walked = decode(plain, o);
    ASSERT_EQ(walked.result, 0);
    EXPECT_EQ(ours.planes[0].v, walked.planes[0].v);
    const std::string ref = base + "_region";
    ASSERT_TRUE(run(std::string(KORVID_OPJ_DECOMPRESS) + " -i " + base + "_tlm.j2k -o " + ref +
                    ".pgx -d 650,20,750,110"));
    std::vector<std::vector<S32>> opj;
    ASSERT_TRUE(read_pgx(ref, ours, &opj));
    compare(ours, opj, 0, "region of tile 5");
#endif
}

// An index that disagrees with the codestream is never followed out of the
// tile-parts: each case decodes like the intact file, whole and in a region,
// and says in the log that the index was left aside.
TEST(Tlm, DisagreeingIndexFallsBackToTheWalk) {
#if !defined(KORVID_OPJ_COMPRESS)
    KORVID_NEED(false, "opj_compress not found at configure time");
#else
    const std::string base = work_dir() + "/tlm_bad";
    std::vector<U32> one(3, 1);
    ASSERT_TRUE(write_file(base + ".raw", make_raw(130, 100, 3, 8, one, one)));
    ASSERT_TRUE(run(std::string(KORVID_OPJ_COMPRESS) + " -i " + base +
                    ".raw -F 130,100,3,8,u -t 32,32 -TP R -n 2 -TLM -o " + base + ".j2k"));
    Source good{read_file(base + ".j2k")};
    size_t tlm = 0;
    for (const auto& [m, pos] : main_segments(good.bytes))
        if (m == 0xFF55) tlm = pos;
    ASSERT_NE(tlm, 0u);
    // One segment of 8-bit tile indexes and 32-bit lengths: 5-byte records.
    ASSERT_EQ(good.bytes[tlm + 5], 0x50);
    const size_t records = (be16(good.bytes, tlm + 2) - 4) / 5;
    ASSERT_EQ(records, tile_parts(good.bytes).size());
    auto ttlm = [&](size_t j) { return tlm + 6 + 5 * j; };
    auto ptlm = [&](size_t j) { return tlm + 7 + 5 * j; };
    size_t other = 1; // the first record of another tile than record 0's
    while (good.bytes[ttlm(other)] == good.bytes[ttlm(0)])
        ++other;

    struct Bad_Index {
        const char* what;
        std::function<void(std::vector<U8>&)> edit;
    };
    const Bad_Index cases[] = {
        {"a length one too long",
         [&](std::vector<U8>& b) { put_be32(b, ptlm(1), be32(b, ptlm(1)) + 1); }},
        {"a length past the data", [&](std::vector<U8>& b) { put_be32(b, ptlm(0), 0xFFFFFFF0u); }},
        {"a length of zero", [&](std::vector<U8>& b) { put_be32(b, ptlm(2), 0); }},
        {"two tiles exchanged", [&](std::vector<U8>& b) { std::swap(b[ttlm(0)], b[ttlm(other)]); }},
        {"a tile outside the image", [&](std::vector<U8>& b) { b[ttlm(3)] = 200; }},
        {"the last tile-part missing",
         [&](std::vector<U8>& b) {
             b[tlm + 3] = U8(b[tlm + 3] - 5); // Ltlm fits in its low byte here
             b.erase(b.begin() + long(ttlm(records - 1)), b.begin() + long(ttlm(records)));
         }},
    };
    ASSERT_LT(be16(good.bytes, tlm + 2) & 0xFF, 0xFB);
    Decoded full = decode(good);
    ASSERT_EQ(full.result, 0);
    const JP2_Rect region{70, 100, 40, 90}; // tiles 7, 8, 12 and 13
    for (const Bad_Index& bc : cases) {
        Source bad = good;
        bc.edit(bad.bytes);
        testing::internal::CaptureStdout();
        Decoded d = decode(bad);
        Decode_Options o;
        o.region = region;
        Decoded part = decode(bad, o);
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_EQ(d.start, 0) << bc.what;
        ASSERT_EQ(d.result, 0) << bc.what;
        for (size_t c = 0; c < 3; ++c)
            ASSERT_EQ(d.planes[c].v, full.planes[c].v) << bc.what << " c" << c;
        expect_crop(part, full, region, bc.what);
        EXPECT_NE(log.find("TLM"), std::string::npos) << bc.what << ": " << log;
    }
#endif
}

} // namespace

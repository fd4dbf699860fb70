// The photo toolkit's front end as the chart code uses it: types, the
// reduction and cache choice, the tile caches' order, reads after shutdown
// and with a load buffer too small, and whole reads through photoread.
#include "iit_test_support.h"

#include "support/command.h"
#include "support/files.h"
#include "support/need.h"
#include "support/paths.h"
#include "core/runtime/h_memory.h"
#include "terrain/iit/iit_internal.h"
#include "terrain/iit/lw_interface.h"
#include "terrain/iit/tpglib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <vector>

using namespace iittest;

TEST(IitFrontEnd, TypeByExtension) {
    struct Case {
        const char* path;
        int type;
    };
    const Case cases[] = {
        {"a/b.JPG", 1}, {"x.Jpeg", 1}, {"x.g1", 1},  {"x.G2", 2}, {"x.jp2", 2},   {"x.tpg", 3},
        {"x.png", 0},   {"x.", 0},     {"noext", 0}, {"", 0},     {"d.jpg/x", 0}, {"x.tpg.jpg", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeFromExtension(c.path), c.type) << c.path;
    EXPECT_EQ(TypeFromExtension(nullptr), 0);
    Toolkit tk;
    Image dest(8, 8, 2);
    const ItlRect r = {0, 0, 8, 8};
    for (const char* p : {"x.png", "x.", "noext"})
        EXPECT_EQ(iitReadImage(p, &dest.im, &r, &r), -3) << p;
}

TEST(IitFrontEnd, ReductionAndCacheChoice) {
    Toolkit tk;
    struct Case {
        const char* name;
        int dw, dh;
        int tileSize;
        int factor, cache;
    };
    // Source 1000 x 700.
    const Case cases[] = {
        {"same size", 1000, 700, 256, 1, 256},
        {"enlarged", 1500, 1050, 256, 1, 256},
        {"narrower but higher", 500, 800, 256, 1, 256},
        {"0.7", 700, 490, 256, 1, 256},
        {"0.5", 500, 350, 256, 2, 128},
        {"0.3", 300, 210, 256, 4, 64},
        {"1/8: no 32-pixel cache", 125, 87, 256, 8, 0},
        {"untiled", 500, 350, 0, 2, 0},
        {"tile size no cache has", 1000, 700, 300, 1, 0},
    };
    const ItlRect src = {13, 17, 1000, 700};
    for (const Case& c : cases) {
        ScaleInfo scale;
        ItlRect aligned = {};
        TileCache* cache =
            GetCacheAndBounds(src, ItlRect{0, 0, c.dw, c.dh}, c.tileSize, &scale, &aligned);
        EXPECT_EQ(scale.factor, c.factor) << c.name;
        EXPECT_EQ(1 << scale.shift, c.factor) << c.name;
        EXPECT_EQ(cache ? cache->tileSize : 0, c.cache) << c.name;
        if (cache != nullptr) {
            EXPECT_EQ(aligned.left, 0) << c.name;
            EXPECT_EQ(aligned.top, 0) << c.name;
            EXPECT_EQ(aligned.width, 1024) << c.name;
            EXPECT_EQ(aligned.height, 768) << c.name;
        }
    }
    EXPECT_EQ(iitSetResamplingThreshold(0.5f), -1.0f);
    EXPECT_FLOAT_EQ(iitSetResamplingThreshold(2.0f), 1.3f);
    EXPECT_FLOAT_EQ(iitSetResamplingThreshold(1.3f), 2.0f);
}

TEST(IitCache, LeastRecentlyUsedTileGoesAndFailuresKeepEveryTile) {
    ASSERT_FALSE(photos().empty());
    Toolkit tk;
    const std::string tpg = photos() + "/photo.tpg";
    std::vector<unsigned char> block(iitCacheBlockSize(256, 3));
    TileCache cache;
    ASSERT_EQ(InitTileCache(&cache, 256, 3, block.data()), 0);
    ASSERT_TRUE(TpgOpen(tpg.c_str()));
    TpgInfo info;
    ASSERT_TRUE(TpgGetInfo(&info));
    // Fetches tile (col, 0); true when it was decoded rather than found.
    auto missed = [&](int col) {
        int h0, m0, h1, m1;
        iitCacheCounters(&h0, &m0);
        ItlImage* out = nullptr;
        EXPECT_EQ(LoadTpgTile(&cache, tpg.c_str(), &info, 1, col * 256, 0, 256, 256, &out), 0);
        EXPECT_NE(out, nullptr);
        iitCacheCounters(&h1, &m1);
        return m1 > m0;
    };
    EXPECT_TRUE(missed(0));
    EXPECT_TRUE(missed(1));
    EXPECT_TRUE(missed(2));
    EXPECT_FALSE(missed(0)); // 0 is now the most recently used
    EXPECT_TRUE(missed(3));  // replaces 1, used longest ago
    EXPECT_FALSE(missed(0));
    EXPECT_FALSE(missed(2));
    EXPECT_TRUE(missed(1));
    // A tile that cannot be decoded (a position outside the grid) keeps every tile.
    ItlImage* out = nullptr;
    EXPECT_EQ(LoadTpgTile(&cache, tpg.c_str(), &info, 1, 4096, 0, 256, 256, &out), -11);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(missed(1));
    EXPECT_FALSE(missed(2));
    // A path too long for a cache key is refused, not cut short.
    const std::string longPath = std::string(300, 'a') + ".tpg";
    EXPECT_EQ(LoadTpgTile(&cache, longPath.c_str(), &info, 1, 0, 0, 256, 256, &out), -2);
    // Emptying forgets every tile.
    EmptyCache(&cache);
    EXPECT_TRUE(missed(1));
    TpgClose();
    ReleaseTileCache(&cache);

    EXPECT_EQ(iitResizeCache(128, 128, nullptr), 0);
    EXPECT_EQ(iitResizeCache(128, 0, nullptr), -8);
    EXPECT_EQ(iitResizeCache(128, 1001, nullptr), -8);
    EXPECT_EQ(iitResizeCache(100, 10, nullptr), -8);
    EXPECT_EQ(iitEmptyCache(64), 0);
    EXPECT_EQ(iitEmptyCache(32), -8);
}

TEST(IitFrontEnd, ReadsWithoutRoomOrAfterShutdownFailWithTheirCodes) {
    ASSERT_FALSE(photos().empty());
    const std::string dir = photos();
    Image dest(100, 70, 2, 0x33);
    const ItlRect src = {0, 0, 1000, 700}, dst = {0, 0, 100, 70};
    const std::string longPath = "/" + std::string(300, 'a') + ".jpg";
    {
        Toolkit tk;
        EXPECT_EQ(iitReadImage(longPath.c_str(), &dest.im, &src, &dst), -2);
        EXPECT_EQ(iitReadImage((dir + "/none.tpg").c_str(), &dest.im, &src, &dst), -2);
    }
    iitShutdown(); // a second shutdown is harmless
    struct Case {
        const char* file;
        int want;
    };
    for (const Case& c : {Case{"photo.jpg", -17}, Case{"photo.tpg", -18}, Case{"tiled.jp2", -3}})
        EXPECT_EQ(iitReadImage((dir + "/" + c.file).c_str(), &dest.im, &src, &dst), c.want)
            << c.file;
    for (unsigned char b : dest.pixels)
        ASSERT_EQ(b, 0x33);

    // A load buffer that holds the JPEG 2000 file but not the file and the
    // decoded pixels: the pixels must not be written over the file.
    const long jp2 = static_cast<long>(read_file(dir + "/untiled.jp2").size());
    std::vector<unsigned char> buffer(static_cast<size_t>(jp2) + 1000);
    ASSERT_EQ(iitInitToolkit(buffer.data(), static_cast<int>(buffer.size()), 0, nullptr, nullptr,
                             nullptr),
              0);
    const ItlRect strip = {0, 0, 1000, 1};
    EXPECT_EQ(iitReadImage((dir + "/untiled.jp2").c_str(), &dest.im, &strip, &dst), -17);
    EXPECT_EQ(iitReadImage((dir + "/untiled.jp2").c_str(), &dest.im, &src, &dst), -17);
    iitShutdown();
    std::vector<unsigned char> tiny(static_cast<size_t>(jp2) - 1);
    ASSERT_EQ(
        iitInitToolkit(tiny.data(), static_cast<int>(tiny.size()), 0, nullptr, nullptr, nullptr),
        0);
    EXPECT_EQ(iitReadImage((dir + "/untiled.jp2").c_str(), &dest.im, &src, &dst), -3);
    iitShutdown();
}

TEST(IitFrontEnd, GreyscaleJpegDecodesButCopiesNothing) {
    ASSERT_FALSE(photos().empty());
    Toolkit tk;
    ImageInfo info;
    ASSERT_EQ(iitGetImageInfo((photos() + "/grey.jpg").c_str(), &info), 0);
    EXPECT_EQ(info.depth, 1);
    Image dest(100, 70, 2, 0x33);
    const ItlRect src = {0, 0, 1000, 700}, dst = {0, 0, 100, 70};
    EXPECT_EQ(iitReadImage((photos() + "/grey.jpg").c_str(), &dest.im, &src, &dst), 0);
    for (unsigned char b : dest.pixels)
        ASSERT_EQ(b, 0x33);
}

namespace {

double psnr(const Ppm& a, const Ppm& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
        sum += d * d;
    }
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.rgb.size())));
}

} // namespace

// Whole reads through photoread against pictures built from the reference
// decoders' output: scale 1 and exact ratios must match closely, other
// scales roughly (tile seams round differently from one whole copy).
struct OracleFile {
    const char* name;
    bool cached; // a tile size the caches have
};

class IitOracle : public testing::TestWithParam<OracleFile> {};

TEST_P(IitOracle, ReadsMatchTheReferenceDecodersAtEveryScale) {
    ASSERT_FALSE(photos().empty());
    const OracleFile f = GetParam();
    KORVID_NEED(support::have_program("djpeg"), "djpeg (libjpeg-turbo-progs)");
    KORVID_NEED(support::have_program("opj_decompress"), "opj_decompress (libopenjp2-tools)");
    support::TempDir dir("korvid-oracle");
    struct Scale {
        const char* name;
        int dw, dh; // for the source 992 x 688 at (5, 9)
        int factor;
        bool exact;
    };
    const Scale scales[] = {
        {"1", 992, 688, 1, true},  {"1/2", 496, 344, 2, true},  {"1/4", 248, 172, 4, true},
        {"1/8", 124, 86, 8, true}, {"0.3", 297, 206, 4, false}, {"1.5", 1488, 1032, 1, false},
    };
    {
        for (const Scale& s : scales) {
            const std::string what = std::string(f.name) + " at " + s.name;
            const std::string path = photos() + "/" + f.name;
            const std::string args =
                " 5 9 992 688 " + std::to_string(s.dw) + " " + std::to_string(s.dh) + " ";
            const Output got =
                run(std::string(KORVID_PHOTOREAD) + " " + path + args + (dir / "got.ppm"));
            ASSERT_TRUE(got.ok) << what << ": " << got.text;
            const bool jpeg = std::string(f.name).ends_with(".jpg");
            const int factor = jpeg ? 1 : s.factor;
            const int tile = 256 / factor;
            const int cache = f.cached && !jpeg && tile >= 64 ? tile : 0;
            EXPECT_EQ(got.text, "reduction " + std::to_string(factor) + " cache " +
                                    std::to_string(cache) + "\n")
                << what;
            ASSERT_EQ(support::run_command(std::string(KORVID_PYTHON) + " " +
                                           KORVID_PHOTO_REFERENCE + " " + path + args +
                                           std::to_string(factor) + " " + (dir / "want.ppm") +
                                           (cache ? " --tiles 256" : "")),
                      0)
                << what;
            const double db = psnr(read_ppm(dir / "got.ppm"), read_ppm(dir / "want.ppm"));
            EXPECT_GE(db, s.exact ? 45.0 : 32.0) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, IitOracle,
                         testing::Values(OracleFile{"photo.jpg", false},
                                         OracleFile{"photo.tpg", true},
                                         OracleFile{"explicit.tpg", true},
                                         OracleFile{"tiled.jp2", true},
                                         OracleFile{"untiled.jp2", false}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n;
                         });

TEST(IitCacheOrder, ASecondReadDecodesNothing) {
    ASSERT_FALSE(photos().empty());
    support::TempDir dir("korvid-oracle");
    for (const char* f : {"photo.tpg", "tiled.jp2"}) {
        const Output out = run(std::string(KORVID_PHOTOREAD) + " " + photos() + "/" + f +
                               " 5 9 992 688 496 344 " + (dir / "o.ppm") + " --repeat 2");
        ASSERT_TRUE(out.ok) << f;
        EXPECT_EQ(out.text, "reduction 2 cache 128\nhits 0 misses 12\n"
                            "reduction 2 cache 128\nhits 12 misses 0\n")
            << f;
    }
}

// Corrupt photos fail their read with their code and draw nothing; the
// unit goes on.
TEST(IitFrontEnd, CorruptPhotosFailTheirRead) {
    ASSERT_FALSE(photos().empty());
    support::TempDir dir("korvid-corrupt");
    const std::vector<unsigned char> jpg = read_file(photos() + "/photo.jpg");
    const std::vector<unsigned char> tpg = read_file(photos() + "/photo.tpg");
    // The JPEG without its quantisation tables: the header reads, the decode fails.
    std::vector<unsigned char> noTables(jpg.begin(), jpg.begin() + 2);
    size_t i = 2;
    while (i + 4 <= jpg.size() && jpg[i] == 0xFF && jpg[i + 1] != 0xDA) {
        const size_t len = 2 + (jpg[i + 2] << 8 | jpg[i + 3]);
        if (jpg[i + 1] != 0xDB)
            noTables.insert(noTables.end(), jpg.begin() + i, jpg.begin() + i + len);
        i += len;
    }
    noTables.insert(noTables.end(), jpg.begin() + i, jpg.end());
    // Every tile's entry claims more than the work buffer holds.
    std::vector<unsigned char> longTiles = tpg;
    const U32 index = longTiles[36] | longTiles[37] << 8 | longTiles[38] << 16;
    for (int n = 0; n < 12; ++n) {
        const size_t at = index + 24 * n + 20;
        longTiles[at] = 0;
        longTiles[at + 1] = 0;
        longTiles[at + 2] = 0x10;
    }
    std::vector<unsigned char> badTag = tpg;
    badTag[0] = 'X';
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* file;
        int want;
    };
    const Case cases[] = {
        {"JPEG without tables", noTables, "a.jpg", -11},
        {"not a JPEG", std::vector<unsigned char>(64, 0x42), "b.jpg", -20},
        {"TPG whose tiles are too long", longTiles, "c.tpg", -18},
        {"TPG of another format", badTag, "d.tpg", -9},
        {"JPEG 2000 cut short", read_file(photos() + "/untiled.jp2"), "e.jp2", -3},
    };
    Toolkit tk;
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = c.bytes;
        if (std::string(c.file).ends_with(".jp2")) bytes.resize(40);
        write_file(dir / c.file, bytes);
        Image dest(100, 70, 2, 0x33);
        const ItlRect src = {0, 0, 1000, 700}, dst = {0, 0, 100, 70};
        EXPECT_EQ(iitReadImage((dir / c.file).c_str(), &dest.im, &src, &dst), c.want) << c.name;
        for (unsigned char b : dest.pixels)
            ASSERT_EQ(b, 0x33) << c.name;
    }
}

// The JPEG 2000 decoder's requests never wait for a block: with the pool
// empty (every block the largest request fits taken) a request fails at
// once, so a codestream asking for more than the pool holds fails its
// decode instead of waiting for blocks nobody gives back.
TEST(IitDecoderMemory, AnExhaustedPoolFailsTheRequestInsteadOfWaiting) {
    std::vector<void*> held;
    while (void* p = H_MEMORY_pvMallocNoWait(H_MEMORY_MAX_REQUEST))
        held.push_back(p);
    ASSERT_FALSE(held.empty());
    auto request =
        std::async(std::launch::async, [] { return Lw_Malloc(H_MEMORY_MAX_REQUEST, 0); });
    const bool answered = request.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // A request that waits gets a block once these are back.
    for (void* p : held)
        H_MEMORY_vFree(p);
    void* got = request.get();
    EXPECT_TRUE(answered);
    EXPECT_EQ(got, nullptr);
    H_MEMORY_vFree(got);
    // With blocks back the same request is served.
    void* again = Lw_Malloc(H_MEMORY_MAX_REQUEST, 0);
    EXPECT_NE(again, nullptr);
    Lw_Free(again, 0);
}

// Image tiles: the index search with its skip to the next existing cell,
// decompression failures as data errors, the spare palette entries, scale
// snapping and bounds tests. Tile files here are built by hand, 4 x 4
// pixels a tile, on a grid of 10 x 10 cells of 100 m.
#include "lake_test_support.h"

#include "core/runtime/byte_cursor.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>

namespace {

using laketest::Heap;
using Bytes = std::vector<unsigned char>;

constexpr int kSide = 4;

Bytes rle_literal(const Bytes& raw) {
    Bytes out;
    for (size_t i = 0; i < raw.size(); i += 127) {
        const size_t n = std::min<size_t>(127, raw.size() - i);
        out.push_back(static_cast<unsigned char>(n));
        out.insert(out.end(), raw.begin() + static_cast<long>(i),
                   raw.begin() + static_cast<long>(i + n));
    }
    return out;
}

Bytes lzo(const Bytes& in) {
    Bytes out(in.size() + in.size() / 16 + 67);
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint len = out.size();
    EXPECT_EQ(lzo_init(), LZO_E_OK);
    EXPECT_EQ(lzo1x_1_compress(in.data(), in.size(), out.data(), &len, work.data()), LZO_E_OK);
    out.resize(len);
    return out;
}

// The expanded image of a tile: headers, palette entry i = (i, i, i), every
// pixel `index`.
Bytes tile_image(int index) {
    Bytes b(54 + 1024 + kSide * kSide, 0);
    for (int i = 0; i < 256; ++i)
        std::memset(&b[54 + 4 * i], i, 3);
    std::memset(&b[54 + 1024], index, kSide * kSide);
    return b;
}

Bytes payload(int index) {
    return lzo(rle_literal(tile_image(index)));
}

struct Record {
    int id;
    Bytes payload;
    int length = -2; // -2: the payload's
};

// Records, a chain end, one index block of all records, the header.
Bytes tile_file(const std::vector<Record>& records, int fanOut = -1, int root = -1) {
    Bytes f;
    ByteWriter w(f);
    std::vector<std::pair<int, int>> entries;
    for (const Record& r : records) {
        entries.push_back({r.id, static_cast<int>(f.size())});
        w.u32le(static_cast<U32>(r.id));
        w.u32le(static_cast<U32>(r.length == -2 ? static_cast<int>(r.payload.size()) : r.length));
        w.write(r.payload.data(), r.payload.size());
    }
    w.u32le(0x7FFFFFFF);
    w.u32le(0xFFFFFFFF);
    const int at = static_cast<int>(f.size());
    const int fan = static_cast<int>(entries.size());
    for (int i = 0; i <= fan; ++i) {
        w.u32le(static_cast<U32>(i < fan ? entries[i].first : 0x7FFFFFFF));
        w.u32le(static_cast<U32>(i < fan ? entries[i].second : -1));
    }
    for (int v : {kSide, kSide, fanOut < 0 ? fan : fanOut, 1, root < 0 ? at : root, 0})
        w.u32le(static_cast<U32>(v));
    return f;
}

class LakeTiles : public testing::Test {
  protected:
    void SetUp() override {
        InitReadBuffer(1);
        READ_BUFFER_SIZE = 0; // every read reaches the file: reads can be counted
        cl_forget_subfile_bounds();
        std::memset(&g_card, 0, sizeof(g_card));
        std::snprintf(g_card.path, sizeof(g_card.path), "%s/", dir_.path().c_str());
        std::strcpy(g_card.prefix, "mn");
        g_card.maxSubFileID = 'A';
        g_card.numGrids = 2;
        g_card.grids[0] = GridDef{8, 0, 0, 1000, 1000, 500, 500, 2, 2, 125};
        g_card.grids[1] = GridDef{9, 0, 0, 1000, 1000, 100, 100, 10, 10, 25};
        g_card.gridValid[0] = g_card.gridValid[1] = 1;
        g_image.bounds = ImageBounds{-1, -1, 1001, 1001};
    }
    void TearDown() override {
        GetTNWImageTerminate();
        InitReadBuffer(1);
        READ_BUFFER_SIZE = 1048576;
        std::memset(&g_card, 0, sizeof(g_card));
    }
    // The tiles of one pass over the whole grid, the data-error flag and
    // the reads that reached the file.
    struct Pass {
        std::vector<int> ids;
        int error = 0;
        unsigned long reads = 0;
    };
    Pass run(const Bytes& file) {
        laketest::write_bytes(dir_ / "mn9A.bin", file);
        Pass p;
        const unsigned long before = db_card_reads();
        if (GetTNWImageInit(40, 40, 500, 500, 25, 1, 'A', &p.error)) {
            while (TileImage* t = GetTNWImageTile(&p.error)) {
                p.ids.push_back(t->cellId);
                EXPECT_EQ(t->pixels[0], t->cellId % 200);
                cl_free(t);
            }
        }
        GetTNWImageTerminate();
        p.reads = db_card_reads() - before;
        return p;
    }
    Heap heap_{1 << 20};
    support::TempDir dir_{"korvid-lake-tiles"};
};

TEST_F(LakeTiles, APassJumpsOverEmptyCellsToTheNextExistingOne) {
    const Pass p = run(tile_file({{5, payload(5)}, {40, payload(40)}, {99, payload(99)}}));
    EXPECT_EQ(p.ids, (std::vector<int>{5, 40, 99}));
    EXPECT_EQ(p.error, 0);
    // Visiting the 94 empty cells one by one would read the index for each.
    EXPECT_LT(p.reads, 30u);
}

TEST_F(LakeTiles, BrokenTilesEndThePassWithTheDataErrorFlag) {
    Bytes overflow;
    for (int i = 0; i < 20; ++i) { // 20 x 128 bytes into room for 1094
        overflow.push_back(0x80);
        overflow.push_back(7);
    }
    Bytes shortImage = rle_literal(tile_image(5));
    shortImage.resize(shortImage.size() - 3);
    Bytes garbage(40, 0xA5);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"run-length expansion beyond the tile", tile_file({{5, lzo(overflow)}})},
        {"run-length stream short of the pixels", tile_file({{5, lzo(shortImage)}})},
        {"bytes that are no LZO stream", tile_file({{5, garbage}})},
        {"a record longer than the file", tile_file({{5, payload(5), 1 << 30}})},
        {"an index fan-out beyond the file", tile_file({{5, payload(5)}}, 1 << 20)},
        {"a root block outside the file", tile_file({{5, payload(5)}}, -1, 1 << 24)},
        {"a file shorter than its header", Bytes(10, 0)},
    };
    for (const Case& c : cases) {
        const Pass p = run(c.file);
        EXPECT_TRUE(p.ids.empty()) << c.what;
        EXPECT_EQ(p.error, 1) << c.what;
    }
    EXPECT_EQ(run(tile_file({{5, payload(5)}})).ids, std::vector<int>{5}) << "and a sound one";
}

TEST_F(LakeTiles, DirectReadsKeepTheLastFiveTiles) {
    std::vector<Record> records;
    for (int id : {5, 10, 11, 12, 40, 99})
        records.push_back({id, payload(id)});
    laketest::write_bytes(dir_ / "mn9A.bin", tile_file(records));
    Bytes bounds;
    ByteWriter b(bounds);
    for (int v : {0, 0, 1000, 1000})
        b.u32le(static_cast<U32>(v));
    laketest::write_bytes(dir_ / "mn9X.bin", bounds);
    auto read = [](int id, unsigned long* reads) {
        const unsigned long before = db_card_reads();
        int error = -1;
        TileImage* t = GetTNWImageTileFromScaleAndID(1, id, &error, 1);
        *reads = db_card_reads() - before;
        EXPECT_EQ(error, t != nullptr ? 0 : 1) << id;
        return t;
    };
    unsigned long reads = 0;
    TileImage* first = read(40, &reads);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pixels[0], 40);
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(read(40, &reads), first);
    EXPECT_EQ(reads, 0u) << "from the five-tile cache";
    for (int id : {5, 10, 11, 12})
        ASSERT_NE(read(id, &reads), nullptr);
    EXPECT_EQ(read(40, &reads), first) << "five tiles: still there";
    ASSERT_NE(read(99, &reads), nullptr);
    read(5, &reads);
    EXPECT_GT(reads, 0u) << "the least recently used tile made room for the sixth";
    EXPECT_EQ(read(41, &reads), nullptr) << "a cell without a tile";
    int error = 0;
    EXPECT_EQ(GetTNWImageTileFromScaleAndID(0, 1, &error, 1), nullptr);
    EXPECT_EQ(error, 1) << "grid 0 has no tile file";
    g_card.gridValid[0] = 0;
    EXPECT_EQ(GetTNWImageTileFromScaleAndID(0, 1, &error, 1), nullptr);
    EXPECT_EQ(error, 2) << "an unusable grid has no columns";
    ClearQuillonTileBuffer();
}

TEST(LakeTileDecoding, RunLengthCodesExpandWithinTheirCapacity) {
    const unsigned char stream[] = {2, 'a', 'b', 0xFD, 'c', 0, 'z', 1, 'd'};
    unsigned char out[8] = {};
    EXPECT_EQ(DeCompressByteArray(stream, sizeof(stream), out, sizeof(out)), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "abcccd");
    EXPECT_EQ(DeCompressByteArray(stream, sizeof(stream), out, 5), 0) << "one byte too many";
    const unsigned char cut[] = {5, 'a', 'b'};
    EXPECT_EQ(DeCompressByteArray(cut, sizeof(cut), out, sizeof(out)), 0) << "literals cut short";
}

TEST(LakeTileDecoding, SpareEntriesFollowTheUsedOnesOrAreTheLeastUsed) {
    struct Case {
        const char* what;
        int highest; // pixels use 0..highest, each at least once
        int heavy;   // index used for the remaining pixels
        int spare1, spare2, count;
    };
    const Case cases[] = {
        {"indexes 0..99", 99, 0, 100, 101, 102},
        {"index 255 used", 255, 3, 0, 1, 256},
        {"indexes up to 254: 255 unused but no room after them", 254, 9, 255, 0, 256},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> block(sizeof(TileImage) + 256 * 256);
        auto* t = reinterpret_cast<TileImage*>(block.data());
        t->width = t->height = 256;
        t->pixels = block.data() + sizeof(TileImage);
        for (int i = 0; i < 256 * 256; ++i)
            t->pixels[i] = static_cast<unsigned char>(i <= c.highest ? i : c.heavy);
        // Index 0 and 1 are used once only where the heavy index is another.
        EXPECT_EQ(GetLeastUsedPaletteEntry(t), c.count) << c.what;
        EXPECT_EQ(t->spare1, c.spare1) << c.what;
        EXPECT_EQ(t->spare2, c.spare2) << c.what;
    }
}

// The expansion read plainly, group by group: the bytes written, or 0 when
// the stream is malformed or overflows the capacity.
int plain_expansion(const Bytes& s, int capacity, Bytes* out) {
    out->clear();
    for (size_t in = 0; in < s.size();) {
        const int c = static_cast<signed char>(s[in++]);
        if (c > 0) {
            if (in + c > s.size() || static_cast<int>(out->size()) + c > capacity) return 0;
            out->insert(out->end(), s.begin() + static_cast<long>(in),
                        s.begin() + static_cast<long>(in) + c);
            in += static_cast<size_t>(c);
        } else {
            if (in >= s.size()) return 0;
            const unsigned char v = s[in++];
            if (static_cast<int>(out->size()) - c > capacity) return 0;
            out->insert(out->end(), static_cast<size_t>(-c), v);
        }
    }
    return static_cast<int>(out->size());
}

TEST(LakeTileDecoding, LongStreamsExpandAsReadGroupByGroup) {
    // Random streams of every group length (runs of 1..128 and no bytes,
    // literals of 1..127) against capacities around their size, whole and
    // cut short, so that groups meet both ends of both buffers.
    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int checked = 0;
    for (int round = 0; round < 400; ++round) {
        Bytes stream;
        const int groups = 1 + pick(120);
        for (int g = 0; g < groups; ++g) {
            const int kind = pick(8);
            if (kind < 4) {
                stream.push_back(static_cast<unsigned char>(-(1 + pick(128))));
                stream.push_back(static_cast<unsigned char>(pick(256)));
            } else if (kind < 7) {
                const int n = 1 + pick(127);
                stream.push_back(static_cast<unsigned char>(n));
                for (int i = 0; i < n; ++i)
                    stream.push_back(static_cast<unsigned char>(pick(256)));
            } else {
                stream.push_back(0);
                stream.push_back(static_cast<unsigned char>(pick(256)));
            }
        }
        Bytes want;
        const int whole = plain_expansion(stream, INT_MAX, &want);
        if (round % 3 == 0)
            stream.resize(static_cast<size_t>(pick(static_cast<int>(stream.size()))));
        for (int capacity : {whole, whole - 1, whole + 1, whole + 300, pick(whole + 1)}) {
            if (capacity <= 0) continue;
            const int expected = plain_expansion(stream, capacity, &want);
            Bytes got(static_cast<size_t>(capacity) + 1, 0xEE);
            const int n = DeCompressByteArray(stream.data(), static_cast<int>(stream.size()),
                                              got.data(), capacity);
            ASSERT_EQ(n, expected) << "round " << round << ", capacity " << capacity;
            ASSERT_TRUE(std::equal(want.begin(), want.begin() + n, got.begin())) << round;
            EXPECT_EQ(got[static_cast<size_t>(capacity)], 0xEE) << "nothing past the capacity";
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

// A run-length stream of the bytes: runs where a byte repeats three times
// or more, literals between them.
Bytes rle_mixed(const Bytes& raw) {
    Bytes out;
    size_t literal = 0; // start of the pending literal
    auto flush = [&](size_t end) {
        for (size_t i = literal; i < end; i += 127) {
            const size_t n = std::min<size_t>(127, end - i);
            out.push_back(static_cast<unsigned char>(n));
            out.insert(out.end(), raw.begin() + static_cast<long>(i),
                       raw.begin() + static_cast<long>(i + n));
        }
    };
    for (size_t i = 0; i < raw.size();) {
        size_t r = 1;
        while (i + r < raw.size() && r < 128 && raw[i + r] == raw[i])
            ++r;
        if (r < 3) {
            i += r;
            continue;
        }
        flush(i);
        out.push_back(static_cast<unsigned char>(-static_cast<int>(r)));
        out.push_back(raw[i]);
        i += r;
        literal = i;
    }
    flush(raw.size());
    return out;
}

TEST(LakeTileDecoding, DecodedTilesGetTheSpareEntriesTheirPixelsGive) {
    // 64 x 64 tiles behind headers and a palette that hold every value: the
    // spare entries must come from the pixels alone. The pixels alternate
    // runs and literals of 1..130 bytes over a base set of values.
    constexpr int kTile = 64, kImage = 54 + 1024 + kTile * kTile, kPixels = 54 + 1024;
    struct Case {
        const char* what;
        int base;             // runs and literals use values 0..base-1
        std::vector<int> set; // then pixel i = set[i] (-1 keeps the base)
        int lastPaletteByte;  // the palette's last (reserved) byte
        int spare1, spare2, count;
    };
    std::vector<int> allBut7(256), all(256);
    for (int i = 0; i < 256; ++i)
        allBut7[i] = all[i] = i;
    allBut7[7] = 9;
    const Case cases[] = {
        {"values 0..99", 100, {}, 0, 100, 101, 102},
        {"a run of 200 from the palette into the pixels", 100, {200, 200, 200}, 200, 201, 202, 203},
        {"200 in the palette only", 100, {}, 200, 100, 101, 102},
        {"values 0..9 and 255", 10, {-1, -1, 255}, 0, 10, 11, 256},
        {"every value but 7: counted", 1, allBut7, 0, 7, 1, 256},
        {"every value: counted", 1, all, 0, 1, 2, 256},
    };
    Heap heap(1 << 20);
    for (const Case& c : cases) {
        Bytes image = tile_image(0); // its headers and palette
        image.resize(kImage);
        image[kPixels - 1] = static_cast<unsigned char>(c.lastPaletteByte);
        for (int i = kPixels, k = 0; i < kImage; ++k) {
            const int n = std::min(1 + (k * 29) % 130, kImage - i);
            for (int j = 0; j < n; ++j)
                image[static_cast<size_t>(i + j)] =
                    static_cast<unsigned char>(k % 2 ? (k + j) % c.base : k % c.base);
            i += n;
        }
        for (size_t i = 0; i < c.set.size(); ++i)
            if (c.set[i] >= 0) image[kPixels + i] = static_cast<unsigned char>(c.set[i]);
        const Bytes packed = lzo(rle_mixed(image));
        std::vector<unsigned char> block(sizeof(TileImage) + kImage);
        auto* t = reinterpret_cast<TileImage*>(block.data());
        unsigned char* decoded = block.data() + sizeof(TileImage);
        unsigned char used[256] = {};
        ASSERT_EQ(
            DecompressTile(decoded, kImage, packed.data(), static_cast<int>(packed.size()), used),
            1)
            << c.what;
        ASSERT_TRUE(std::equal(image.begin(), image.end(), decoded)) << c.what;
        t->width = t->height = kTile;
        t->pixels = decoded + kPixels;
        EXPECT_EQ(GetLeastUsedPaletteEntry(t, used), c.count) << c.what;
        EXPECT_EQ(t->spare1, c.spare1) << c.what;
        EXPECT_EQ(t->spare2, c.spare2) << c.what;
        GetLeastUsedPaletteEntry(t);
        EXPECT_EQ(std::make_pair(t->spare1, t->spare2), std::make_pair(c.spare1, c.spare2))
            << c.what << ": as the pixels counted give";
    }
}

TEST(LakeScales, SnappingPicksTheNearerGridScaleAndTiesGoFine) {
    std::memset(&g_card, 0, sizeof(g_card));
    g_card.numGrids = 4;
    const double scales[] = {8, 4, 2, 1};
    for (int i = 0; i < 4; ++i)
        g_card.grids[i].metersPerPixel = scales[i];
    const std::pair<double, double> cases[] = {{3.1, 4}, {3, 2}, {10, 10},
                                               {0.5, 1}, {8, 8}, {1.4, 1}};
    for (const auto& [s, want] : cases)
        EXPECT_EQ(ClAdjustToClosestScale(s), want) << s;
    EXPECT_EQ(GetClosestScaleIndex(3), 2);
    EXPECT_EQ(GetClosestScaleIndex(0.1), 3);
    g_card.numGrids = 0;
    EXPECT_EQ(ClAdjustToClosestScale(3.3), 3.3) << "no grid table: unchanged";
}

TEST(LakeScales, BoundsTouchingAtAnEdgeOverlap) {
    const ImageBounds a{0, 0, 10, 10}, b{10, 0, 20, 10}, c{11, 0, 20, 10}, inner{2, 2, 8, 8};
    EXPECT_EQ(BoundsInBound(a, b, 1), 1);
    EXPECT_EQ(BoundsInBound(a, c, 1), 0);
    EXPECT_EQ(BoundsInBound(inner, a, 0), 1);
    EXPECT_EQ(BoundsInBound(a, inner, 0), 0);
    EXPECT_EQ(BoundsInBound(a, c, 7), 1);
}

} // namespace

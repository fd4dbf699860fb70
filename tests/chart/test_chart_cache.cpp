// The chart-file table and the block cache: reads that cross blocks, reads
// past a file's end, the hash chains and the age queue, eviction, the table's
// limits and the linking of a chart's files by base name.
#include "chart/access/u_chart_cache.h"
#include "chart/access/u_chart_cache_internal.h"
#include "chart_test_support.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/lsvc.h"
#include "support/files.h"
#include "support/task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using chart_test::in_task;
using chart_test::pattern;

constexpr const char* kCharts = "/mnt/mmc0/DIZEVUZO/CHARTS/";

class ChartCache : public ::testing::Test {
  protected:
    void SetUp() override { U_CHART_CACHE_vInit(); }
    void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }

    // Opens a card file of the chart folder of slot 0.
    static U32 open(const std::string& name, CHART_FILETYPE type = CHART_FILETYPE_NV2) {
        return U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, (std::string(kCharts) + name).c_str(),
                                              type);
    }
    static U32 make(const std::string& name, unsigned long size,
                    CHART_FILETYPE type = CHART_FILETYPE_NV2) {
        pattern(std::string(kCharts) + name, size);
        return open(name, type);
    }
};

U32 le(const std::vector<unsigned char>& b, size_t at, int n) {
    U32 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | b[at + i];
    return v;
}

TEST_F(ChartCache, WordsAndLongsAcrossBlockEndsAreAssembledLittleEndian) {
    const auto bytes = pattern(std::string(kCharts) + "X.NV2", 4 * 512 + 100);
    const U32 id = open("X.NV2");
    ASSERT_NE(id, U_CHART_CACHE_NO_CHART);
    struct CASE {
        U32 at;
        int size;
    };
    const CASE cases[] = {{509, 4},  {510, 4},  {511, 4},  {508, 4}, {511, 2}, {510, 2},
                          {1023, 4}, {1535, 2}, {2047, 1}, {0, 4},   {2144, 4}};
    for (const CASE& c : cases) {
        CHARTCONTEXT2 ctx{static_cast<SINT>(id), c.at, 3};
        const U32 got = c.size == 4   ? ch2_ReadLong(&ctx)
                        : c.size == 2 ? static_cast<U32>(ch2_ReadWord(&ctx))
                                      : static_cast<U32>(ch2_ReadByte(&ctx));
        EXPECT_EQ(got, le(bytes, c.at, c.size)) << c.size << " bytes at " << c.at;
        EXPECT_EQ(ctx.Address, c.at + static_cast<U32>(c.size)) << c.at;
        EXPECT_EQ(ctx.ReadingType, 3);
        // The same value byte by byte.
        CHARTCONTEXT2 one{static_cast<SINT>(id), c.at, 0};
        U32 v = 0;
        for (int i = 0; i < c.size; ++i)
            v |= static_cast<U32>(ch2_ReadByte(&one)) << (8 * i);
        EXPECT_EQ(v, got) << c.at;
    }
}

TEST_F(ChartCache, BlockCopiesArriveWholeAndAnEmptyCopyLeavesTheAddress) {
    const auto bytes = pattern(std::string(kCharts) + "X.NV2", 4 * 512);
    const U32 id = open("X.NV2");
    // From the end of one block over the whole next one into a third.
    std::vector<UCHAR> out(1100, 0xEE);
    CHARTCONTEXT2 ctx{static_cast<SINT>(id), 500, 0};
    ch2_ReadBlock(out.data(), 1100, &ctx);
    EXPECT_EQ(ctx.Address, 1600u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 500));
    UCHAR untouched = 0x5A;
    ch2_ReadBlock(&untouched, 0, &ctx);
    EXPECT_EQ(ctx.Address, 1600u);
    EXPECT_EQ(untouched, 0x5A);
}

// A run ends at the end of its block or at the end of the file, whichever
// comes first, and leaves the address where it was; a run with nothing to
// deliver fails as a byte read there does.
TEST_F(ChartCache, RunsEndAtTheirBlockOrTheFileAndLeaveTheAddress) {
    const auto bytes = pattern(std::string(kCharts) + "X.NV2", 1000);
    const U32 id = open("X.NV2");
    ASSERT_NE(id, U_CHART_CACHE_NO_CHART);
    struct CASE {
        U32 at;
        SINT asked;
        SINT got; // 0: the run fails
    };
    const CASE cases[] = {{0, 512, 512},  {500, 512, 12}, {500, 5, 5},  {512, 600, 488},
                          {990, 512, 10}, {999, 2, 1},    {1000, 1, 0}, {0, 0, 0}};
    ASSERT_TRUE(in_task(CHARTTASK, [&] {
        for (const CASE& c : cases) {
            CHARTCONTEXT2 ctx{static_cast<SINT>(id), c.at, 4};
            std::vector<UCHAR> out(600, 0xEE);
            SINT got = 0;
            const BOOLEAN ok = chart_recover([&] { got = ch2_PeekRun(out.data(), c.asked, &ctx); });
            EXPECT_EQ(ok ? got : 0, c.got) << c.asked << " at " << c.at;
            EXPECT_EQ(ctx.Address, c.at);
            EXPECT_EQ(ctx.ReadingType, 4);
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.got, bytes.begin() + c.at)) << c.at;
        }
    }));
}

// A read that runs past the end of the file fails, also inside the file's
// last block, whose bytes past the end were never read: the block there may
// hold another file's bytes from before.
TEST_F(ChartCache, ReadsPastTheEndFailInsteadOfDeliveringStaleBytes) {
    struct CASE {
        U32 size;
        U32 at;
        int bytes; // 1, 2, 4, else a block copy of that many
        bool ok;
        U32 address_after;
    };
    const CASE cases[] = {
        {1000, 996, 4, true, 1000},
        {1000, 997, 4, false, 997},
        {1000, 999, 2, false, 999},
        {1000, 1000, 1, false, 1000},
        {1030, 1028, 4, false, 1028},
        {1024, 1023, 1, true, 1024},
        // Crossing into the block that starts at the end of the file: the
        // first part is delivered, the address stands past it.
        {1024, 1022, 4, false, 1024},
        {1024, 1021, 3, true, 1024},
        {1024, 1021, 4, false, 1024},
        {1024, 4096, 1, false, 4096},
        {1000, 0, -1, false, 0},
    };
    // Everything runs as the chart task, whose recovery point catches the
    // failures.
    ASSERT_TRUE(in_task(CHARTTASK, [&] {
        int n = 0;
        for (const CASE& c : cases) {
            // Another file's block is read and given back first, so that the
            // block taken next holds its bytes.
            const U32 other = make("OTHER.NV2", 4096);
            CHARTCONTEXT2 warm{static_cast<SINT>(other), 512, 0};
            ch2_ReadByte(&warm);
            U_CHART_CACHE_vCloseChartFile(other);

            const U32 id = make("END" + std::to_string(n++) + ".NV2", c.size);
            ASSERT_NE(id, U_CHART_CACHE_NO_CHART);
            CHARTCONTEXT2 ctx{static_cast<SINT>(id), c.at, 0};
            const BOOLEAN ok = chart_recover([&] {
                UCHAR buf[8];
                if (c.bytes == 1)
                    ch2_ReadByte(&ctx);
                else if (c.bytes == 2)
                    ch2_ReadWord(&ctx);
                else if (c.bytes == 4)
                    ch2_ReadLong(&ctx);
                else
                    ch2_ReadBlock(buf, c.bytes, &ctx);
            });
            EXPECT_EQ(ok == TRUE, c.ok) << c.bytes << " bytes at " << c.at << " of " << c.size;
            EXPECT_EQ(ctx.Address, c.address_after) << c.at << " of " << c.size;
            U_CHART_CACHE_vCloseChartFile(id);
        }
    }));
}

TEST_F(ChartCache, AReadThroughTheIdOfAClosedFileFails) {
    const U32 id = make("X.NV2", 2048);
    CHARTCONTEXT2 ctx{static_cast<SINT>(id), 0, 0};
    const SINT first = ch2_ReadByte(&ctx);
    EXPECT_EQ(first, chart_test::pattern_byte(0));
    U_CHART_CACHE_vCloseChartFile(id);
    BOOLEAN ok = TRUE;
    ASSERT_TRUE(in_task(NAVTASK, [&] {
        // The cached block and the loaded-block shortcut are gone with the
        // file; ids outside the table fail the same way.
        ctx.Address = 0;
        ok = chart_recover([&] { ch2_ReadByte(&ctx); });
        CHARTCONTEXT2 far{static_cast<SINT>(U_CHART_CACHE_MAX_FILES), 0, 0};
        ok |= chart_recover([&] { ch2_ReadByte(&far); });
        CHARTCONTEXT2 negative{-1, 0, 0};
        ok |= chart_recover([&] { ch2_ReadByte(&negative); });
    }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(chart_cache_pool_count(), 131072u);
}

// A card pulled closes every chart file from another task than the readers:
// a reader asking a file's size meanwhile gets the size or nothing, never a
// seek on a file already closed.
TEST_F(ChartCache, TheSizeOfAFileClosedMeanwhileIsItsSizeOrNothing) {
    const U32 id = make("X.NV2", 2048);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    support::run_as_task(NAVTASK, [&] {
        while (!stop) {
            const U32 size = U_CHART_CACHE_u32GetChartFileSize(id);
            if (size != 0 && size != 2048) wrong.fetch_add(1);
        }
    });
    ASSERT_TRUE(in_task(MENUTASK, [&] {
        for (int i = 0; i < 20000; ++i) {
            U_CHART_CACHE_vCloseChartFile(id);
            if (open("X.NV2") != id) break;
        }
    }));
    stop = true;
    ASSERT_TRUE(support::wait_task_done(NAVTASK));
    EXPECT_EQ(wrong, 0);
}

// Block starts of one file in hash bucket 0: 0, 1 MiB and 2 MiB apart.
constexpr U32 kB0 = 0, kB1 = 2048 * 512, kB2 = 4096 * 512;

TEST_F(ChartCache, HashChainsAndTheAgeQueueFollowTheReads) {
    pattern(std::string(kCharts) + "BIG.NV2", kB2 + 1024);
    const U32 id = open("BIG.NV2");
    ASSERT_NE(id, U_CHART_CACHE_NO_CHART);
    struct STEP {
        U32 at;                  // read one byte here
        U32 fetches;             // blocks read from the file by this read
        std::vector<U32> queue;  // the age queue afterwards, oldest first
        std::vector<U32> chain0; // hash chain 0 afterwards, head first
    };
    const STEP steps[] = {
        {kB0 + 5, 1, {kB0}, {kB0}},
        {kB1 + 7, 1, {kB0, kB1}, {kB1, kB0}},
        {kB2, 1, {kB0, kB1, kB2}, {kB2, kB1, kB0}},
        // The loaded block: no lookup, the queue stays.
        {kB2 + 511, 0, {kB0, kB1, kB2}, {kB2, kB1, kB0}},
        // A hit in the chain moves the block to the newest end.
        {kB0 + 1, 0, {kB1, kB2, kB0}, {kB2, kB1, kB0}},
        {512, 1, {kB1, kB2, kB0, 512}, {kB2, kB1, kB0}},
        {kB1, 0, {kB2, kB0, 512, kB1}, {kB2, kB1, kB0}},
    };
    for (const STEP& s : steps) {
        const U32 before = chart_cache_fetches();
        CHARTCONTEXT2 ctx{static_cast<SINT>(id), s.at, 0};
        EXPECT_EQ(ch2_ReadByte(&ctx), chart_test::pattern_byte(s.at)) << s.at;
        EXPECT_EQ(chart_cache_fetches() - before, s.fetches) << s.at;
        std::vector<U32> queue;
        for (const CHART_CACHE_BLOCK_ID& b : chart_cache_age_queue()) {
            EXPECT_EQ(b.ownerIndex, id);
            queue.push_back(b.nearestBlock);
        }
        EXPECT_EQ(queue, s.queue) << s.at;
        EXPECT_EQ(chart_cache_hash_chain(id, 0), s.chain0) << s.at;
        const bool has512 = std::find(s.queue.begin(), s.queue.end(), 512u) != s.queue.end();
        EXPECT_EQ(chart_cache_hash_chain(id, 1),
                  has512 ? std::vector<U32>{512} : std::vector<U32>{});
    }
    EXPECT_EQ(chart_cache_pool_count(), 131072u - 4);
    // Closing gives every block back and forgets the loaded one.
    U_CHART_CACHE_vCloseChartFile(id);
    EXPECT_EQ(chart_cache_pool_count(), 131072u);
    EXPECT_TRUE(chart_cache_age_queue().empty());
    EXPECT_EQ(chart_cache_loaded_chart(), 0xFFFFFFFFu);
}

// With every block in use, a miss takes the oldest block, out of the queue
// and out of its file's hash chain.
TEST_F(ChartCache, AFullCacheEvictsTheLeastRecentlyUsedBlock) {
    constexpr U32 kBlocks = 131072;
    const std::string path = chart_test::host(std::string(kCharts) + "HUGE.NV2");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    { std::ofstream f(path, std::ios::binary); }
    std::filesystem::resize_file(path, (kBlocks + 1) * 512ull);
    const U32 id = open("HUGE.NV2");
    const U32 small = make("SMALL.NV2", 1024);
    ASSERT_NE(id, U_CHART_CACHE_NO_CHART);
    CHARTCONTEXT2 s{static_cast<SINT>(small), 700, 0};
    ch2_ReadByte(&s);
    for (U32 b = 0; b < kBlocks - 1; ++b) {
        CHARTCONTEXT2 ctx{static_cast<SINT>(id), b * 512, 0};
        ch2_ReadByte(&ctx);
    }
    EXPECT_EQ(chart_cache_pool_count(), 0u);
    // The small file's block is the oldest; a hit makes block 0 of the big
    // file the oldest instead.
    CHARTCONTEXT2 again{static_cast<SINT>(small), 700, 0};
    ch2_ReadByte(&again);
    CHARTCONTEXT2 next{static_cast<SINT>(id), (kBlocks - 1) * 512, 0};
    ch2_ReadByte(&next);
    auto queue = chart_cache_age_queue();
    ASSERT_EQ(queue.size(), kBlocks);
    EXPECT_EQ(queue.front(), (CHART_CACHE_BLOCK_ID{id, 512}));
    EXPECT_EQ(queue.back(), (CHART_CACHE_BLOCK_ID{id, (kBlocks - 1) * 512}));
    // Block 0 left its chain: a read of it is a miss again.
    const std::vector<U32> chain = chart_cache_hash_chain(id, 0);
    EXPECT_EQ(std::find(chain.begin(), chain.end(), 0u), chain.end());
    const U32 before = chart_cache_fetches();
    CHARTCONTEXT2 zero{static_cast<SINT>(id), 3, 0};
    ch2_ReadByte(&zero);
    EXPECT_EQ(chart_cache_fetches() - before, 1u);
    U_CHART_CACHE_vCloseAllChartFiles();
    EXPECT_EQ(chart_cache_pool_count(), kBlocks);
    std::filesystem::remove(path);
}

TEST_F(ChartCache, OpeningTakesTheLowestFreeEntryAndRefusesWhatCannotOpen) {
    pattern(std::string(kCharts) + "A.NV2", 16);
    pattern("/mnt/mmc1/DIZEVUZO/CHARTS/B.BP2", 16);
    EXPECT_EQ(open("A.NV2"), 0u);
    EXPECT_EQ(open("MISSING.NV2"), U_CHART_CACHE_NO_CHART);
    EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_NAND0, (std::string(kCharts) + "A.NV2").c_str(),
                                             CHART_FILETYPE_NV2),
              U_CHART_CACHE_NO_CHART);
    EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_NONE, (std::string(kCharts) + "A.NV2").c_str(),
                                             CHART_FILETYPE_NV2),
              U_CHART_CACHE_NO_CHART);
    // The slot comes from the unit's name, also when it was mapped already.
    EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc1/DIZEVUZO/CHARTS/B.BP2",
                                             CHART_FILETYPE_BP2),
              1u);
    EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(
                  DEVICE_MMC, chart_test::host("/mnt/mmc1/DIZEVUZO/CHARTS/B.BP2").c_str(),
                  CHART_FILETYPE_BP2),
              2u);
    // The internal store's names are host folders; slot 0.
    const std::string store = chart_test::host("/usr/korvid/DIZEVUZO/CHARTS/C.NV2");
    chart_test::write_file("/usr/korvid/DIZEVUZO/CHARTS/C.NV2", {1, 2, 3});
    EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MOVINAND, store.c_str(), CHART_FILETYPE_NV2),
              3u);
    const S32 slots[] = {0, 1, 1, 0};
    const CHART_FILETYPE types[] = {CHART_FILETYPE_NV2, CHART_FILETYPE_BP2, CHART_FILETYPE_BP2,
                                    CHART_FILETYPE_NV2};
    const char* names[] = {"A.NV2", "B.BP2", "B.BP2", "C.NV2"};
    for (U32 i = 0; i < 4; ++i) {
        EXPECT_EQ(U_CHART_CACHE_s32GetChartDevice(i), slots[i]) << i;
        EXPECT_EQ(U_CHART_CACHE_eGetChartFileType(i), types[i]) << i;
        char name[U_CHART_CACHE_FILENAME_SIZE];
        EXPECT_TRUE(U_CHART_CACHE_bGetChartFilename(static_cast<S32>(i), name));
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(U_CHART_CACHE_s32GetBP2ChartId(i), -1);
    }
    // A freed entry is the next one taken.
    U_CHART_CACHE_vCloseChartFile(1);
    EXPECT_EQ(open("A.NV2"), 1u);
    // A name on no card opens in slot 0; a 473rd file is refused.
    U_CHART_CACHE_vCloseAllChartFiles();
    const std::string plain = chart_test::host("/tmp-chart/A.NV2");
    chart_test::write_file("/tmp-chart/A.NV2", {9});
    for (U32 i = 0; i < U_CHART_CACHE_MAX_FILES; ++i) {
        ASSERT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, plain.c_str(), CHART_FILETYPE_NV2), i);
        EXPECT_EQ(U_CHART_CACHE_s32GetChartDevice(i), 0);
    }
    EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, plain.c_str(), CHART_FILETYPE_NV2),
              U_CHART_CACHE_NO_CHART);
}

// The files of one chart share a base name; each file learns the ids of
// the chart's other files.
TEST_F(ChartCache, FilesOfOneChartAreLinkedByTheirWholeBaseName) {
    struct FILE_SPEC {
        const char* name;
        CHART_FILETYPE type;
    };
    struct LINKS {
        S32 nv2, bp2, psg, pp, ap;
    };
    struct CASE {
        const char* what;
        std::vector<FILE_SPEC> files;
        BOOLEAN result;
        std::vector<LINKS> links; // per file, in order
    };
    const CASE cases[] = {
        {"one chart, three files",
         {{"X.NV2", CHART_FILETYPE_NV2},
          {"X.BP2", CHART_FILETYPE_BP2},
          {"X.PP", CHART_FILETYPE_PP}},
         TRUE,
         {{0, 1, -1, 2, -1}, {0, 1, -1, 2, -1}, {0, 1, -1, 2, -1}}},
        {"vector charts alone",
         {{"A.NV2", CHART_FILETYPE_NV2}, {"B.NV2", CHART_FILETYPE_NV2}},
         FALSE,
         {{0, -1, -1, -1, -1}, {1, -1, -1, -1, -1}}},
        {"a base name that begins another's",
         {{"AB.BP2", CHART_FILETYPE_BP2},
          {"ABC.NV2", CHART_FILETYPE_NV2},
          {"ABC.AP", CHART_FILETYPE_AP},
          {"ABC.PSG", CHART_FILETYPE_PSG}},
         TRUE,
         {{-1, 0, -1, -1, -1}, {1, -1, 3, -1, 2}, {1, -1, 3, -1, 2}, {1, -1, 3, -1, 2}}},
        {"a name without a dot links to itself",
         {{"NODOT", CHART_FILETYPE_NV2}, {"NODOT.BP2", CHART_FILETYPE_BP2}},
         TRUE,
         {{0, -1, -1, -1, -1}, {-1, 1, -1, -1, -1}}},
    };
    for (const CASE& c : cases) {
        U_CHART_CACHE_vCloseAllChartFiles();
        for (const FILE_SPEC& f : c.files)
            ASSERT_NE(make(f.name, 8, f.type), U_CHART_CACHE_NO_CHART) << c.what;
        EXPECT_EQ(U_CHART_CACHE_bSetupPremierCharts(), c.result) << c.what;
        for (U32 i = 0; i < c.links.size(); ++i) {
            const LINKS& l = c.links[i];
            EXPECT_EQ(U_CHART_CACHE_s32GetNV2ChartId(i), l.nv2) << c.what << " file " << i;
            EXPECT_EQ(U_CHART_CACHE_s32GetBP2ChartId(i), l.bp2) << c.what << " file " << i;
            EXPECT_EQ(U_CHART_CACHE_s32GetPSGChartId(i), l.psg) << c.what << " file " << i;
            EXPECT_EQ(U_CHART_CACHE_s32GetPPChartId(i), l.pp) << c.what << " file " << i;
            EXPECT_EQ(U_CHART_CACHE_s32GetAPChartId(i), l.ap) << c.what << " file " << i;
        }
    }
    U_CHART_CACHE_vCloseAllChartFiles();
    EXPECT_FALSE(U_CHART_CACHE_bSetupPremierCharts());
}

// A set-up after a file was closed links only the files still counted: no
// link to the closed entry stays behind.
TEST_F(ChartCache, ASetupAfterACloseKeepsNoLinkToTheClosedEntry) {
    make("X.NV2", 8);
    make("Y.NV2", 8);
    make("X.BP2", 8, CHART_FILETYPE_BP2);
    EXPECT_TRUE(U_CHART_CACHE_bSetupPremierCharts());
    EXPECT_EQ(U_CHART_CACHE_s32GetBP2ChartId(0), 2);
    U_CHART_CACHE_vCloseChartFile(1);
    EXPECT_FALSE(U_CHART_CACHE_bSetupPremierCharts());
    EXPECT_EQ(U_CHART_CACHE_s32GetBP2ChartId(0), -1);
    EXPECT_EQ(U_CHART_CACHE_s32GetNV2ChartId(0), 0);
    // Ids outside the table read as free entries.
    EXPECT_EQ(U_CHART_CACHE_s32GetNV2ChartId(U_CHART_CACHE_MAX_FILES), -1);
    EXPECT_EQ(U_CHART_CACHE_eGetChartFileType(0xFFFFFFFFu), CHART_FILETYPE_UNKNOWN);
}

TEST_F(ChartCache, AerialPhotosAreLookedForOnTheChartsCard) {
    pattern("/mnt/mmc1/DIZEVUZO/CHARTS/TOPDOWN/P1.JP2", 4);
    pattern("/mnt/mmc1/DIZEVUZO/CHARTS/S.NV2", 4);
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc1/DIZEVUZO/CHARTS/S.NV2",
                                                  CHART_FILETYPE_NV2);
    ASSERT_NE(id, U_CHART_CACHE_NO_CHART);
    EXPECT_EQ(ap_CheckFile(static_cast<SINT>(id), "P1.JP2"), 1);
    EXPECT_EQ(ap_CheckFile(static_cast<SINT>(id), "P2.JP2"), 0);
    char* name = U_CHART_CACHE_pComposeAerialPhotoName(static_cast<S32>(id), "P1.JP2");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), chart_test::host("/mnt/mmc1/DIZEVUZO/CHARTS/TOPDOWN/P1.JP2"));
    H_MEMORY_vFree(name);
}

// A failed read that no recovery point catches, and a recovery point armed
// by a thread that is not one of the chart-reading tasks, reset the unit.
TEST_F(ChartCache, AFailureWithoutARecoveryPointResetsTheUnit) {
    // A forked child writes its FATAL.LOG under this program's root, which goes
    // with the program; no thread of the kernel runs between tests.
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto unarmed_read = [] {
        CHARTCONTEXT2 ctx{0, 0, 0};
        ch2_ReadByte(&ctx);
    };
    EXPECT_EXIT(unarmed_read(), ::testing::ExitedWithCode(10), "");
    EXPECT_EXIT(chart_recover([] {}), ::testing::ExitedWithCode(10), "");
    const std::string fatal = support::read_file(chart_test::host("/usr/korvid/FATAL.LOG"));
    size_t count = 0;
    for (size_t at = 0;
         (at = fatal.find("Unknown task requested jump buffer.", at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, 2u) << fatal;
}

} // namespace

// The file layer: slots by base name, the read cache keyed by (slot,
// position, length), the 32-name table, reads larger than the cache, the
// position kept per slot.
#include "lake_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using laketest::Heap;

class LakeFileLayer : public testing::Test {
  protected:
    void SetUp() override {
        InitReadBuffer(1);
        READ_BUFFER_SIZE = 4096;
    }
    void TearDown() override {
        InitReadBuffer(1);
        READ_BUFFER_SIZE = 1048576;
    }
    // A file of 256 bytes, byte i = i + fill.
    std::string file(const std::string& name, int fill) {
        std::vector<unsigned char> b(256);
        for (int i = 0; i < 256; ++i)
            b[i] = static_cast<unsigned char>(i + fill);
        const std::string path = dir_ / name;
        laketest::write_bytes(path, b);
        return path;
    }
    // The first byte of `count` read at `pos`, and whether the read reached
    // the file.
    std::pair<int, bool> read(const std::string& path, long pos, int count = 8) {
        FILE* f = db_fopen2(path.c_str(), "rb");
        EXPECT_NE(f, nullptr) << path;
        if (f == nullptr) return {-1, false};
        unsigned char buf[512];
        const unsigned long before = db_card_reads();
        db_fseek(f, pos, SEEK_SET);
        const int got = db_fread(buf, 0, count, f);
        db_fclose(f);
        EXPECT_EQ(got, count);
        return {buf[0], db_card_reads() != before};
    }
    Heap heap_{1 << 16};
    support::TempDir dir_{"korvid-lake-files"};
};

TEST_F(LakeFileLayer, ARepeatedReadIsServedFromTheCache) {
    const std::string a = file("mn4A.bin", 0);
    EXPECT_EQ(read(a, 16), std::make_pair(16, true));
    EXPECT_EQ(read(a, 16), std::make_pair(16, false));
    EXPECT_EQ(read(a, 16, 4), std::make_pair(16, true)) << "another length is another entry";
}

TEST_F(LakeFileLayer, OneBaseNameInTwoFoldersSharesItsSlot) {
    std::filesystem::create_directories(dir_ / "one");
    std::filesystem::create_directories(dir_ / "two");
    const std::string a = file("one/mn4A.bin", 0), b = file("two/mn4A.BIN", 100);
    EXPECT_EQ(read(a, 0), std::make_pair(0, true));
    EXPECT_EQ(read(b, 0), std::make_pair(0, false)) << "the same name: the cached bytes";
}

TEST_F(LakeFileLayer, NamesAlikeInTheirFirstNineCharactersKeepTheirOwnBytes) {
    const std::string a = file("mn1234567A.bin", 0), b = file("mn1234567B.bin", 100);
    EXPECT_EQ(read(a, 0), std::make_pair(0, true));
    EXPECT_EQ(read(b, 0), std::make_pair(100, true));
}

TEST_F(LakeFileLayer, TheThirtyThirdNameStartsTheTableAgain) {
    const std::string first = file("f0.bin", 0);
    read(first, 0);
    for (int i = 1; i < 32; ++i)
        read(file("f" + std::to_string(i) + ".bin", i), 0);
    EXPECT_FALSE(read(first, 0).second) << "32 names: still cached";
    read(file("f32.bin", 32), 0);
    EXPECT_TRUE(read(first, 0).second) << "the table was emptied for the 33rd name";
}

TEST_F(LakeFileLayer, AReadLargerThanTheCacheGoesToTheFileAndKeepsTheCache) {
    READ_BUFFER_SIZE = 64;
    const std::string a = file("big.bin", 0);
    EXPECT_EQ(read(a, 8), std::make_pair(8, true));
    EXPECT_EQ(read(a, 10, 200), std::make_pair(10, true));
    EXPECT_EQ(read(a, 10, 200), std::make_pair(10, true)) << "never cached";
    EXPECT_EQ(read(a, 8), std::make_pair(8, false)) << "the small read stayed cached";
}

TEST_F(LakeFileLayer, AFullCacheIsEmptiedAndTheCurrentFileGoesOn) {
    READ_BUFFER_SIZE = 64;
    const std::string a = file("a.bin", 0), b = file("b.bin", 50);
    read(a, 0, 40);
    EXPECT_EQ(read(b, 0, 40), std::make_pair(50, true));
    EXPECT_EQ(read(b, 0, 40), std::make_pair(50, false)) << "b stays cached as slot 0";
    EXPECT_TRUE(read(a, 0, 40).second) << "a was dropped";
}

TEST_F(LakeFileLayer, SeekFromTheCurrentPositionIsIgnored) {
    const std::string a = file("seek.bin", 0);
    FILE* f = db_fopen2(a.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    db_fseek(f, 20, SEEK_SET);
    EXPECT_EQ(db_fseek(f, 5, SEEK_CUR), 0);
    EXPECT_EQ(db_ftell(f), 20);
    db_fseek(f, -6, SEEK_END);
    EXPECT_EQ(db_ftell(f), 250);
    unsigned char c = 0;
    EXPECT_EQ(db_fread(&c, 0, 1, f), 1);
    EXPECT_EQ(c, 250);
    EXPECT_EQ(db_ftell(f), 251);
    db_fclose(f);
}

TEST_F(LakeFileLayer, WithoutACacheEveryReadGoesToTheFile) {
    READ_BUFFER_SIZE = 0;
    const std::string a = file("plain.bin", 0);
    EXPECT_EQ(read(a, 30), std::make_pair(30, true));
    EXPECT_EQ(read(a, 30), std::make_pair(30, true));
}

TEST_F(LakeFileLayer, AFailedOpenIsRememberedForItsName) {
    EXPECT_EQ(db_fopen2((dir_ / "gone.bin").c_str(), "rb"), nullptr);
    file("gone.bin", 0);
    EXPECT_EQ(db_fopen2((dir_ / "gone.bin").c_str(), "rb"), nullptr);
}

} // namespace

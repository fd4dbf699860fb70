// The lake list: title-cased names, high-definition codes, the last line
// without a line feed, and a short line that must not shift later records.
#include "lake_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Loaded {
    laketest::Heap heap{1 << 16};
    support::TempDir dir{"korvid-lake-list"};
    ClInstance inst{};
    explicit Loaded(const std::string& text) {
        std::snprintf(inst.szCardPath, sizeof(inst.szCardPath), "%s/", dir.path().c_str());
        laketest::write_text(dir / "lakelist.txt", text);
        EXPECT_EQ(ClLakeListLoad(&inst), 1);
    }
    ~Loaded() { cl_lake_list_free(&inst); }
};

const char* kHeader = "Name\tCounty\tLat\tLon\tW\tH\tAcres\tType\n";

TEST(LakeList, NamesAreTitleCasedAndCountiesKept) {
    Loaded l(std::string(kHeader) +
             "LAKE OF THE WOODS\tLAKE co\t49.1\t-94.9\t90000\t70000\t950400\tSQ2\n"
             "lake of the woods\tx\t1\t2\t3\t4\t5\tST\n"
             "o'neil\ty\t1\t2\t3\t4\t5\tsq\n");
    ASSERT_EQ(ClLakeListGetNumberOfRecords(&l.inst), 3);
    const char* names[] = {"Lake Of The Woods", "Lake Of The Woods", "O'neil"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(ClLakeListGetLakeName(&l.inst, i), names[i]) << i;
    EXPECT_STREQ(ClLakeListGetCountyName(&l.inst, 0), "LAKE co");
    EXPECT_DOUBLE_EQ(ClLakeListGetLatitude(&l.inst, 0), 49.1);
    EXPECT_DOUBLE_EQ(ClLakeListGetLongitude(&l.inst, 0), -94.9);
    EXPECT_EQ(ClLakeListGetWidthInMeters(&l.inst, 0), 90000);
    EXPECT_EQ(ClLakeListGetHeightInMeters(&l.inst, 0), 70000);
    EXPECT_EQ(ClLakeListGetAcres(&l.inst, 0), 950400);
    // SQ2 marks a high-definition lake; a lower-case sq does not.
    EXPECT_EQ(ClLakeListIsHiDef(&l.inst, 0), 1);
    EXPECT_EQ(ClLakeListIsHiDef(&l.inst, 1), 0);
    EXPECT_EQ(ClLakeListIsHiDef(&l.inst, 2), 0);
    EXPECT_STREQ(ClLakeListGetType(&l.inst, 1), "")
        << "nothing asked for a high-definition lake yet";
    EXPECT_STREQ(ClLakeListGetType(&l.inst, 0), "Hi-Def Sondrel");
    EXPECT_STREQ(ClLakeListGetType(&l.inst, 2), "Hi-Def Sondrel") << "the same buffer";
    EXPECT_STREQ(ClLakeListGetHiDefCode(), "HD");
}

TEST(LakeList, ALastLineWithoutALineFeedCounts) {
    for (const char* tail : {"\n", ""}) {
        Loaded l(std::string(kHeader) + "A\tc\t1\t2\t3\t4\t5\tST\nB\tc\t1\t2\t3\t4\t5\tST" + tail);
        EXPECT_EQ(ClLakeListGetNumberOfRecords(&l.inst), 2) << "tail '" << tail << "'";
        EXPECT_STREQ(ClLakeListGetLakeName(&l.inst, 1), "B");
    }
}

TEST(LakeList, AShortLineIsInvalidAndLaterRecordsKeepTheirPlaces) {
    Loaded l(std::string(kHeader) + "First\tc\t1\t2\t3\t4\t5\tST\n"
                                    "Short\tc\t1\t2\n"
                                    "Third\tc\t7\t8\t9\t10\t11\tSQ\n"
                                    "Bad number\tc\tnorth\t2\t3\t4\t5\tST\n");
    ASSERT_EQ(ClLakeListGetNumberOfRecords(&l.inst), 4);
    EXPECT_EQ(ClLakeListIsRecordValid(&l.inst, 0), 1);
    EXPECT_EQ(ClLakeListIsRecordValid(&l.inst, 1), 0);
    EXPECT_EQ(ClLakeListGetLakeName(&l.inst, 1), nullptr);
    EXPECT_EQ(ClLakeListGetLatitude(&l.inst, 1), 0);
    EXPECT_STREQ(ClLakeListGetLakeName(&l.inst, 2), "Third");
    EXPECT_EQ(ClLakeListGetAcres(&l.inst, 2), 11);
    EXPECT_EQ(ClLakeListIsRecordValid(&l.inst, 3), 0);
    EXPECT_EQ(ClLakeListIsRecordValid(&l.inst, 4), 0) << "index equal to the count";
    EXPECT_EQ(ClLakeListIsRecordValid(&l.inst, -1), 0);
}

TEST(LakeList, AMissingFileLeavesTheListEmpty) {
    laketest::Heap heap(1 << 16);
    support::TempDir dir("korvid-lake-list");
    ClInstance inst{};
    std::snprintf(inst.szCardPath, sizeof(inst.szCardPath), "%s/", dir.path().c_str());
    EXPECT_EQ(ClLakeListLoad(&inst), 0);
    EXPECT_EQ(ClLakeListGetNumberOfRecords(&inst), 0);
    EXPECT_EQ(ClLakeListGetLakeName(&inst, 0), nullptr);
}

} // namespace

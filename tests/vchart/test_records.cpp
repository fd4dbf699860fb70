// Card records: header words, the three length widths, the chain walk over
// deleted records and links, and walks that must end on a damaged card.
#include "vchart/Gp2Chart.h"
#include "vchart/gp_appriv.h"
#include "vchart_test_support.h"

#include <gtest/gtest.h>

namespace {

using chartcard::BYTES;
using chartcard::link;
using chartcard::put_u16;
using chartcard::put_u32;
using chartcard::record;
using chartcard::RECORD_FORM;
using vchart_test::open_card;
using vchart_test::read_card;

class Records : public ::testing::Test {
  protected:
    void SetUp() override { U_CHART_CACHE_vInit(); }
    void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }
};

void append(BYTES* card, const BYTES& more) {
    card->insert(card->end(), more.begin(), more.end());
}

RECORD_FORM form(int width, bool valid = true) {
    RECORD_FORM f;
    f.width = width;
    f.valid = valid;
    return f;
}

TEST_F(Records, HeaderWordsGiveTypeWidthAndLength) {
    struct CASE {
        uint16_t word;
        BYTES length; // the length field as stored
        int type;
        int width;
        uint32_t length_value;
    };
    const CASE cases[] = {
        {0x8051, {0x34, 0x00}, 17, 2, 52},                      // a map header with a word length
        {0x8011, {0x34}, 17, 1, 52},                            // byte length
        {0x8091, {0x34, 0, 0, 0}, 17, 4, 52},                   // long length
        {0x80D1, {0x34, 0, 0, 0}, 17, 4, 52},                   // width bits 3 read as 2
        {0xC7BF, {0x01, 0x02, 0x03, 0x04}, 63, 4, 0x04030201u}, // every flag kept
        {0x0000, {0x00}, 0, 1, 0},
    };
    for (const CASE& c : cases) {
        BYTES card;
        put_u16(&card, c.word);
        append(&card, c.length);
        card.resize(card.size() + 8, 0);
        const SINT id = open_card(card);
        RECORDCONTEXT2 rc{};
        SINT type = -1;
        ASSERT_TRUE(read_card([&] {
            SetRecordContext(&rc.sChartContext, id, 0);
            type = GetRecordTypeAndLength(&rc);
        }));
        EXPECT_EQ(type, c.type) << std::hex << c.word;
        EXPECT_EQ(rc.usRecordType, c.word);
        EXPECT_EQ(rc.ucNoOfBytesForLengthsWithinRecord, c.width) << std::hex << c.word;
        EXPECT_EQ(rc.ulRecordLength, c.length_value);
        EXPECT_EQ(rc.ulRecordAddress, 2u + c.length.size());
        EXPECT_EQ(rc.sChartContext.Address, rc.ulRecordAddress);
        EXPECT_EQ(rc.ulNextRecordAddress, rc.ulRecordAddress + c.length_value);
        EXPECT_EQ(IsRecordValid(&rc), (c.word & 0x8000) ? TRUE : FALSE);
        EXPECT_EQ(IsRecordDeleted(&rc), (c.word & 0x8000) ? FALSE : TRUE);
        U_CHART_CACHE_vCloseAllChartFiles();
    }
}

TEST_F(Records, AnEmptyRecordIsFollowedDirectlyByTheNextHeader) {
    BYTES card = record(7, {}, form(1));
    append(&card, record(9, {1, 2, 3}, form(2)));
    const SINT id = open_card(card);
    RECORDCONTEXT2 rc{};
    ASSERT_TRUE(read_card([&] {
        SetRecordContext(&rc.sChartContext, id, 0);
        EXPECT_EQ(GetRecordTypeAndLength(&rc), 7);
        EXPECT_TRUE(IsEndOfRecord(&rc));
        EXPECT_EQ(GetNextRecordTypeAndLength(&rc), 9);
        EXPECT_EQ(rc.ulRecordAddress, 3u + 4u);
        EXPECT_TRUE(NotEndOfRecord(&rc));
    }));
}

TEST_F(Records, FindSkipsDeletedRecordsAndFollowsLinksDeletedOrNot) {
    // 0: a deleted record of the wanted type, a record of another type, a
    // deleted link to the far record, filler the walk must not read, then
    // the valid record.
    BYTES card = record(4, {9, 9, 9, 9}, form(1, false));
    append(&card, record(5, {1}, form(2)));
    const size_t link_at = card.size();
    append(&card, link(0, form(4, false)));
    append(&card, BYTES(40, 0xEE));
    const uint32_t far = static_cast<uint32_t>(card.size());
    append(&card, record(4, {1, 2, 3, 4, 5, 6, 7, 8}, form(4)));
    append(&card, link(chartcard::kEndOfChain));
    for (int k = 0; k < 4; ++k)
        card[link_at + 6 + k] = static_cast<uint8_t>(far >> (8 * k));
    const SINT id = open_card(card);
    ASSERT_TRUE(read_card([&] {
        RECORDCONTEXT2 rc{};
        SetRecordContext(&rc.sChartContext, id, 0);
        EXPECT_EQ(FindRecord(&rc, 4), 4);
        EXPECT_EQ(rc.ulRecordLength, 8u);
        EXPECT_EQ(rc.ulRecordAddress, far + 6);
        EXPECT_EQ(rc.sChartContext.Address, far + 6);
        // Past it, the end link ends the walk.
        SetRecordContext(&rc.sChartContext, id, 0);
        EXPECT_EQ(FindRecord(&rc, 6), 0);
        // The photo reader's twin walks alike.
        ap_SetRecordContext(&rc.sChartContext, id, 0);
        EXPECT_EQ(ap_FindRecord(&rc, 4), 4);
        EXPECT_EQ(rc.ulRecordAddress, far + 6);
    }));
}

TEST_F(Records, ALinkCycleEndsTheWalkAsTheEndOfTheChain) {
    struct CASE {
        const char* what;
        int records_before_loop;
        bool self;
    };
    const CASE cases[] = {{"a link to itself", 0, true},
                          {"a link back over three records", 3, false},
                          {"a loop entered after a lead-in", 5, false}};
    for (const CASE& c : cases) {
        BYTES card;
        for (int i = 0; i < c.records_before_loop; ++i)
            append(&card, record(9, BYTES(static_cast<size_t>(i + 1), 0x11), form(1)));
        const uint32_t loop_start = c.self ? static_cast<uint32_t>(card.size()) : 0;
        // Records of 1 to 5 data bytes start at 0, 4, 9, 15 and 22.
        const uint32_t target = c.records_before_loop >= 5 ? 9 : loop_start;
        append(&card, link(target, form(1)));
        append(&card, BYTES(64, 0));
        const SINT id = open_card(card);
        SINT found = -1;
        ASSERT_TRUE(read_card([&] {
            RECORDCONTEXT2 rc{};
            SetRecordContext(&rc.sChartContext, id, 0);
            found = FindRecord(&rc, 4);
        })) << c.what;
        EXPECT_EQ(found, 0) << c.what;
        U_CHART_CACHE_vCloseAllChartFiles();
    }
}

TEST_F(Records, ARecordThatRunsPastTheFileIsACardReadFailure) {
    BYTES card = record(9, {1, 2}, form(1));
    card.push_back(0x80); // half a header word
    const SINT id = open_card(card);
    EXPECT_FALSE(read_card([&] {
        RECORDCONTEXT2 rc{};
        SetRecordContext(&rc.sChartContext, id, 0);
        FindRecord(&rc, 4);
    }));
}

TEST_F(Records, CursorCallsMoveOnlyTheAddress) {
    BYTES card;
    put_u16(&card, 3);
    append(&card, {0xA, 0xB, 0xC, 0xD});
    const SINT id = open_card(card);
    ASSERT_TRUE(read_card([&] {
        CHARTCONTEXT2 c;
        SetRecordContext(&c, id, 100);
        EXPECT_EQ(c.ReadingType, 0);
        SetRecordReadingType(&c, 3);
        MoveRecordPointer(&c, -40);
        EXPECT_EQ(c.Address, 60u);
        ResetRecordPointer(&c);
        EXPECT_EQ(c.Address, 0u);
        EXPECT_EQ(SkipBlockWithinRecord(&c), 3);
        EXPECT_EQ(c.Address, 5u);
        EXPECT_EQ(c.ReadingType, 3);
        EXPECT_EQ(ch2_ReadByte(&c), 0xD);
    }));
}

} // namespace

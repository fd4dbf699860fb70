// The autopilot link's records on the wire: sizes, field places, the token,
// and payloads that must be refused.
#include "autopilot/link/u_qlcrypt.h"
#include "autopilot/link/u_quillon_msg.h"
#include "codec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using codec::decode;
using codec::encode;
using codec::u32_at;

TEST(QuillonMessages, PlainRecordsHaveTheirWireSizes) {
    struct Case {
        const G_DATA_TYPE* t;
        size_t size;
    } cases[] = {
        {&DT_QUILLON_REGISTER, 12},   {&DT_QUILN_U_WAYPOINT, 64},    {&DT_QUILN_U_LORPATH_HDR, 52},
        {&uDT_QUILN_U_LORPATH, 84},   {&DT_QUILN_U_ROUTE, 88},       {&DT_QUILLON_QUERY, 16},
        {&DT_QUILN_U_QUERY_DATA, 52}, {&DT_QUILLON_STATUS, 11},      {&DT_QUILLON_OPSTATUS, 32},
        {&uDT_QUILLON_COMMAND, 16},   {&DT_QUILLON_CFGITEM, 16},     {&DT_QUILLON_DBCONFIG, 12},
        {&DT_QUILLON_CFGLIST, 16},    {&DT_QUILLON_SWUPD, 8},        {&DT_QUILLON_SCREENSHOT, 16},
        {&DT_QUILLON_AUTH, 48},       {&DT_QUILN_U_NAME_CHANGE, 36},
    };
    for (const Case& c : cases) {
        // A zeroed record: every array empty.
        alignas(8) U8 zero[512] = {};
        const std::vector<U8> wire = encode(*c.t, zero);
        EXPECT_EQ(wire.size(), c.size) << c.t->pTypeId;
        // Records begin with their version word 1; the opaque record has none.
        if (c.t->eDataFormat == G_DF_STRUCT) {
            EXPECT_EQ(u32_at(wire, 0), 1u) << c.t->pTypeId;
        }
        // What was written decodes again.
        EXPECT_NE(decode<U8>(*c.t, wire), nullptr) << c.t->pTypeId;
    }
}

TEST(QuillonMessages, ARouteOfThreePointsCarriesEachPointWithItsVersionWord) {
    GMSG_QUILN_U_WAYPOINT points[3] = {};
    for (int i = 0; i < 3; ++i)
        points[i].s32coordX = 100 + i;
    GMSG_QUILN_U_ROUTE route = {};
    route.u32Count = 3;
    route.daWaypts = {3, points};
    const std::vector<U8> wire = encode(DT_QUILN_U_ROUTE, &route);
    ASSERT_EQ(wire.size(), 280u);
    EXPECT_EQ(u32_at(wire, 84), 3u); // the point count
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(u32_at(wire, 88 + 64 * i), 1u);
        EXPECT_EQ(u32_at(wire, 88 + 64 * i + 40), 100u + i); // s32coordX
    }
}

TEST(QuillonMessages, StatusReportIsElevenBytesWithTheHeadingLast) {
    GMSG_QUILLON_STATUS s = {1, 2, 3, 4, 150, 0xBEEF};
    const std::vector<U8> wire = encode(DT_QUILLON_STATUS, &s);
    ASSERT_EQ(wire.size(), 11u);
    EXPECT_EQ(wire[7], 4);   // u8PropStatus
    EXPECT_EQ(wire[8], 150); // u8PropThrust
    EXPECT_EQ(wire[9], 0xEF);
    EXPECT_EQ(wire[10], 0xBE);
    auto back = decode<GMSG_QUILLON_STATUS>(DT_QUILLON_STATUS, wire);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->u16MotorHeading, 0xBEEF);
}

TEST(QuillonMessages, ConfigurationItemsCarryTheKeyInReadingOrder) {
    GMSG_QUILLON_CFGITEM item = {1700000000u, FCID("SIBT"), 160934u};
    const std::vector<U8> wire = encode(DT_QUILLON_CFGITEM, &item);
    ASSERT_EQ(wire.size(), 16u);
    EXPECT_EQ(std::string(wire.begin() + 8, wire.begin() + 12), "SIBT");
    EXPECT_EQ(u32_at(wire, 12), 160934u);

    GMSG_QUILLON_CFGLIST empty = {1234, 0, {0, nullptr}};
    const std::vector<U8> list = encode(DT_QUILLON_CFGLIST, &empty);
    EXPECT_EQ(list, (std::vector<U8>{1, 0, 0, 0, 0xD2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(QuillonMessages, TheTokenReadsItsFieldsFromItsBits) {
    QUILLON_GMSG_TOKEN t;
    t.u64Token = 0x0000000000050003ull;
    EXPECT_EQ(t.s.u8RemoteId, 3);
    EXPECT_EQ(t.s.u8Action, 0);
    EXPECT_EQ(t.s.u16Index, 5);
    EXPECT_EQ(t.s.u8Flag, 0);
}

TEST(QuillonMessages, TheStatusWordCarriesDepthAndWaterTemperature) {
    struct Case {
        bool depth;
        double feet;
        bool temp;
        double fahrenheit;
        U32 word;
    } cases[] = {
        {true, 12.4, true, 68.6, 0x8045000Cu}, {false, 0, false, 0, 0x807F0FFFu},
        {true, 5000, true, 130, 0x807E0FFEu},  {true, 4094.4, true, 126.4, 0x807E0FFEu},
        {true, 0.4, true, -12, 0x80000000u},   {true, 1e12, false, 0, 0x807F0FFEu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U_QUILLON_u32StatusWord(c.depth, c.feet, c.temp, c.fahrenheit), c.word)
            << c.feet << " ft " << c.fahrenheit << " F";
}

TEST(QuillonMessages, PayloadsThatDoNotDecodeGiveNoRecord) {
    struct Case {
        const char* what;
        const G_DATA_TYPE* t;
        std::vector<U8> bytes;
    } cases[] = {
        {"registration of version 2",
         &DT_QUILLON_REGISTER,
         {2, 0, 0, 0, 0xFF, 0xFF, 1, 2, 0, 0xC7, 0, 0}},
        {"registration cut short", &DT_QUILLON_REGISTER, {1, 0, 0, 0, 0xFF, 0xFF, 1, 2, 0, 0xC7}},
        {"status one byte short", &DT_QUILLON_STATUS, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"list counting more items than follow",
         &DT_QUILLON_CFGLIST,
         {1, 0, 0, 0, 0, 0, 0,   0,   9,   0,   0, 0, 9, 0,
          0, 0, 1, 0, 0, 0, 'S', 'I', 'A', 'P', 1, 0, 0, 0}},
        {"screenshot piece longer than sent",
         &DT_QUILLON_SCREENSHOT,
         {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}},
        {"authentication record of 47 bytes", &DT_QUILLON_AUTH, std::vector<U8>(47, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode<U8>(*c.t, c.bytes), nullptr) << c.what;
}

TEST(QuillonMessages, BytesBeyondARecordAreIgnored) {
    std::vector<U8> bytes = {1, 0, 0, 0, 0xFF, 0xFF, 1, 2, 0, 0xC7, 0, 0, 0xAA, 0xBB};
    auto reg = decode<GMSG_QUILLON_REGISTER>(DT_QUILLON_REGISTER, bytes);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->u32version, 0x0201FFFFu);
    EXPECT_EQ(reg->u32tcpPort, 0xC700u);
}

// Envelopes: a data key is set as a handshake would.
class QuillonEnvelopes : public ::testing::Test {
  protected:
    void SetUp() override {
        const U8 key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        const U8 iv[16] = {0x10, 0x20, 0x30, 0x40, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        U_QLCRYPT_vSetDataKey(key);
        U_QLCRYPT_vSetIVector(iv);
    }
    void TearDown() override { U_QLCRYPT_vResetData(); }
};

TEST_F(QuillonEnvelopes, CommandsAndPathsTravelAtTheirEnvelopeSizes) {
    MSG_QUILLON_CMD cmd = {QL_CMD_SET_PROP, 1, 0};
    EXPECT_EQ(encode(DT_QUILLON_COMMAND, &cmd).size(), 48u);

    GMSG_QUILN_U_LORPATH path = {};
    EXPECT_EQ(encode(DT_QUILN_U_LORPATH, &path).size(), 112u);
    std::vector<S32> coords(704);
    for (size_t i = 0; i < coords.size(); ++i)
        coords[i] = static_cast<S32>(i * 1000 - 300000);
    path.daPoints = {704, coords.data()};
    EXPECT_EQ(encode(uDT_QUILN_U_LORPATH, &path).size(), 2900u);
    const std::vector<U8> env = encode(DT_QUILN_U_LORPATH, &path);
    ASSERT_EQ(env.size(), 2928u);
    auto back = decode<GMSG_QUILN_U_LORPATH>(DT_QUILN_U_LORPATH, env);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->daPoints.nMembers, 704);
    EXPECT_EQ(std::memcmp(back->daPoints.pData, coords.data(), coords.size() * 4), 0);
}

TEST_F(QuillonEnvelopes, BeforeAnyKeyNoEnvelopeIsMadeOrRead) {
    MSG_QUILLON_CMD cmd = {QL_CMD_SET_PROP, 1, 0};
    const std::vector<U8> env = encode(DT_QUILLON_COMMAND, &cmd);
    U_QLCRYPT_vResetData();
    EXPECT_TRUE(encode(DT_QUILLON_COMMAND, &cmd).empty());
    EXPECT_EQ(decode<MSG_QUILLON_CMD>(DT_QUILLON_COMMAND, env), nullptr);
}

} // namespace

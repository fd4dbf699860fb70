// The VDM sentence layer: field rules, reassembly of fragments, payload
// lengths, and the whole-sentence checks.
#include "ais_test.h"
#include "support/log_flood.h"

#include "nmea/ais/AIS_Manager.h"
#include "nmea/ais/AISReader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

using namespace aistest;

namespace {

class AisSentence : public ::testing::Test {
  protected:
    void SetUp() override { ais_InitStruct(&pool); }
    AISPOOL pool;
};

PosA report(long long mmsi) {
    PosA p;
    p.mmsi = mmsi;
    p.sog = 123;
    p.lat = minutes(50.5);
    p.lon = minutes(-4.25);
    p.cog = 900;
    p.heading = 91;
    p.second = 12;
    return p;
}

Static5 voyage(long long mmsi) {
    Static5 s;
    s.mmsi = mmsi;
    s.name = "NORTHERN LIGHT";
    s.callsign = "KRV42";
    s.destination = "ROTTERDAM";
    s.shiptype = 70;
    s.bow = 120;
    s.stern = 30;
    s.port = 10;
    s.starboard = 12;
    s.imo = 9123456;
    s.month = 7;
    s.day = 15;
    s.hour = 13;
    s.minute = 45;
    s.draught = 87;
    return s;
}

TEST_F(AisSentence, FieldRulesDecideBeforeAnythingIsStored) {
    const Armoured a = armour(msg(report(211000001)));
    const std::string p = a.payload;
    const std::string seventy = armour(msg(voyage(211000002))).payload.substr(0, 70);
    struct Case {
        const char* name;
        std::string body;
        ERRORCODE result;
        bool stored;
    };
    const Case cases[] = {
        {"plain", "AIVDM,1,1,,A," + p + ",0", AIS_OK, true},
        {"channel B", "AIVDM,1,1,,B," + p + ",0", AIS_OK, true},
        {"channel 1", "AIVDM,1,1,,1," + p + ",0", AIS_OK, true},
        {"channel 2, sequence 7", "AIVDM,1,1,7,2," + p + ",0", AIS_OK, true},
        {"no channel", "AIVDM,1,1,,," + p + ",0", AIS_OK, true},
        {"channel C", "AIVDM,1,1,,C," + p + ",0", AIS_ERR_FIELD, false},
        {"channel 3", "AIVDM,1,1,,3," + p + ",0", AIS_ERR_FIELD, false},
        {"fill 6", "AIVDM,1,1,,A," + p + ",6", AIS_ERR_FIELD, false},
        {"no fill field", "AIVDM,1,1,,A," + p, AIS_ERR_FIELD, false},
        {"empty fill field", "AIVDM,1,1,,A," + p + ",", AIS_ERR_FIELD, false},
        {"count 0", "AIVDM,0,1,,A," + p + ",0", AIS_ERR_FIELD, false},
        {"count 10", "AIVDM,10,1,,A," + p + ",0", AIS_ERR_FIELD, false},
        {"number 0", "AIVDM,1,0,,A," + p + ",0", AIS_ERR_FIELD, false},
        {"number beyond count", "AIVDM,1,2,,A," + p + ",0", AIS_ERR_FIELD, false},
        {"sequence 10", "AIVDM,1,1,10,A," + p + ",0", AIS_ERR_FIELD, false},
        {"sequence not a number", "AIVDM,1,1,x,A," + p + ",0", AIS_ERR_FIELD, false},
        {"count not a number", "AIVDM,1a,1,,A," + p + ",0", AIS_ERR_FIELD, false},
        // The field is cut after 63 characters; the rest shifts into the fill field.
        {"payload of 70 characters", "AIVDM,1,1,,A," + seventy + ",0", AIS_ERR_FIELD, false},
        {"talker only", "AI", AIS_ERR_FIELD, false},
        {"empty", "", AIS_ERR_FIELD, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ais_InitStruct(&pool);
        EXPECT_EQ(decode(pool, close_sentence(c.body), 100), c.result);
        EXPECT_EQ(pool.NumOfTargets, c.stored ? 1u : 0u);
    }
}

TEST_F(AisSentence, ChannelIsStoredAsItsCharacter) {
    const Armoured a = armour(msg(report(211000001)));
    ais_manager::AISManager m;
    struct Case {
        const char* field;
        char stored;
    };
    for (const Case& c :
         {Case{"A", 'A'}, Case{"B", 'B'}, Case{"1", '1'}, Case{"2", '2'}, Case{"", 0}}) {
        ais_manager::aisDataVDM vdm;
        unsigned t = 0, n = 0;
        const std::string s =
            close_sentence(std::string("AIVDM,1,1,,") + c.field + "," + a.payload + ",0");
        ASSERT_EQ(m.ais_DecodeSentence(s.c_str(), t, n, vdm), AIS_OK) << c.field;
        EXPECT_EQ(vdm.channel, c.stored) << c.field;
        EXPECT_TRUE(vdm.message != nullptr);
    }
}

TEST_F(AisSentence, SameReportAgainUpdatesAndRefreshesTheTime) {
    const std::string s = sentence(report(366000001));
    U32 total = 0, number = 0;
    ASSERT_EQ(decode(pool, s, 1000, 0, &total, &number), AIS_OK);
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(number, 1u);
    ASSERT_EQ(pool.NumOfTargets, 1u);
    EXPECT_EQ(pool.TargetStruct[0].ReceiveLastTime, 1000);
    ASSERT_EQ(decode(pool, s, 1042), AIS_OK);
    ASSERT_EQ(pool.NumOfTargets, 1u);
    EXPECT_EQ(pool.TargetStruct[0].ReceiveLastTime, 1042);
    EXPECT_NEAR(pool.TargetStruct[0].aisInfo.Sog, 12.3, 1e-9);
}

TEST_F(AisSentence, TypesTheUnitDoesNotDecodeChangeNothing) {
    for (int type : {4, 21, 8, 27}) {
        const Armoured a = armour(msg_other(type, 244000001));
        EXPECT_EQ(decode(pool, vdm(a.payload, a.fill), 5), AIS_OK) << type;
        EXPECT_EQ(pool.NumOfTargets, 0u) << type;
    }
}

TEST_F(AisSentence, TwoSentenceStaticReportCompletesOnTheSecond) {
    ASSERT_EQ(decode(pool, sentence(report(232000001)), 10, 1), AIS_OK);
    const auto parts = vdm_parts(armour(msg(voyage(232000001))), "3");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(decode(pool, parts[0], 20, 1), AIS_OK);
    EXPECT_EQ(pool.TargetStruct[0].ReceiveLastTime, 10) << "a first fragment stores nothing";
    EXPECT_EQ(decode(pool, parts[1], 30, 1), AIS_OK);
    const aisTargetINFO& t = pool.TargetStruct[0].aisInfo;
    EXPECT_EQ(pool.TargetStruct[0].ReceiveLastTime, 30);
    EXPECT_STREQ(reinterpret_cast<const char*>(t.Name), "NORTHERN LIGHT");
    EXPECT_STREQ(reinterpret_cast<const char*>(t.Destination), "ROTTERDAM");
    EXPECT_EQ(t.LastMsg, 5);
    EXPECT_TRUE(t.validityFlag[SHIPPOS_FLAG_INDEX]) << "the position of the earlier report stays";

    // A target first heard through its static report holds only those data.
    for (const std::string& s : vdm_parts(armour(msg(voyage(232000002))), "4"))
        EXPECT_EQ(decode(pool, s, 40, 1), AIS_OK);
    const ais_DeviceInfo* e = find(pool, 232000002);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->aisInfo.validityFlag[NAME_FLAG_INDEX]);
    EXPECT_FALSE(e->aisInfo.validityFlag[SHIPPOS_FLAG_INDEX]);
    EXPECT_FALSE(e->aisInfo.validityFlag[SOG_FLAG_INDEX]);
}

// Fragments are joined only in order, from one source and radio channel,
// under one sequence identifier; whatever else arrives is dropped and never
// corrupts a message.
TEST_F(AisSentence, FragmentsJoinOnlyInOrderFromOneSourceChannelAndSequence) {
    const auto a = vdm_parts(armour(msg(voyage(211000010))), "1");
    const auto b = vdm_parts(armour(msg(voyage(211000020))), "2");
    const auto c = vdm_parts(armour(msg(voyage(211000030))), "1");
    const auto d = vdm_parts(armour(msg(voyage(211000040))), "1", 60, "B");

    // One receiver interleaving channels A and B under one sequence
    // identifier, as it numbers each channel's messages on its own.
    EXPECT_EQ(decode(pool, a[0], 1, 5), AIS_OK);
    EXPECT_EQ(decode(pool, d[0], 1, 5), AIS_OK);
    EXPECT_EQ(decode(pool, a[1], 1, 5), AIS_OK);
    EXPECT_EQ(decode(pool, d[1], 1, 5), AIS_OK);
    EXPECT_EQ(mmsis(pool), (std::vector<ULONG>{211000010, 211000040}));
    // A second fragment of the other channel is an orphan.
    ais_InitStruct(&pool);
    EXPECT_EQ(decode(pool, a[0], 1, 5), AIS_OK);
    EXPECT_EQ(decode(pool, d[1], 1, 5), AIS_ERR_FIELD);
    EXPECT_EQ(decode(pool, a[1], 1, 5), AIS_OK);
    EXPECT_EQ(mmsis(pool), (std::vector<ULONG>{211000010}));
    ais_InitStruct(&pool);

    // An orphan second fragment: dropped, nothing stored.
    EXPECT_EQ(decode(pool, b[1], 1, 7), AIS_ERR_FIELD);
    EXPECT_EQ(pool.NumOfTargets, 0u);

    // Two sources interleaving messages with the same sequence identifier.
    EXPECT_EQ(decode(pool, a[0], 2, 5), AIS_OK);
    EXPECT_EQ(decode(pool, c[0], 2, 6), AIS_OK);
    EXPECT_EQ(decode(pool, a[1], 2, 5), AIS_OK);
    EXPECT_EQ(decode(pool, c[1], 2, 6), AIS_OK);
    EXPECT_EQ(mmsis(pool), (std::vector<ULONG>{211000010, 211000030}));

    // One source interleaving two sequence identifiers.
    ais_InitStruct(&pool);
    EXPECT_EQ(decode(pool, a[0], 3, 5), AIS_OK);
    EXPECT_EQ(decode(pool, b[0], 3, 5), AIS_OK);
    EXPECT_EQ(decode(pool, b[1], 3, 5), AIS_OK);
    EXPECT_EQ(decode(pool, a[1], 3, 5), AIS_OK);
    EXPECT_EQ(mmsis(pool), (std::vector<ULONG>{211000010, 211000020}));

    // A second fragment of another source, or of another sequence, is an orphan.
    ais_InitStruct(&pool);
    EXPECT_EQ(decode(pool, a[0], 4, 5), AIS_OK);
    EXPECT_EQ(decode(pool, a[1], 4, 6), AIS_ERR_FIELD);
    EXPECT_EQ(decode(pool, b[1], 4, 5), AIS_ERR_FIELD);
    EXPECT_EQ(pool.NumOfTargets, 0u);
    EXPECT_EQ(decode(pool, a[1], 4, 5), AIS_OK) << "the started message still completes";
    EXPECT_EQ(mmsis(pool), (std::vector<ULONG>{211000010}));

    // A fragment repeated out of order breaks its message; a new first
    // fragment starts over.
    ais_InitStruct(&pool);
    EXPECT_EQ(decode(pool, a[0], 5, 5), AIS_OK);
    EXPECT_EQ(decode(pool, a[1], 5, 5), AIS_OK);
    EXPECT_EQ(decode(pool, a[1], 5, 5), AIS_ERR_FIELD);
    EXPECT_EQ(pool.NumOfTargets, 1u);
    EXPECT_EQ(decode(pool, c[0], 6, 5), AIS_OK);
    EXPECT_EQ(decode(pool, a[0], 6, 5), AIS_OK) << "restarts sequence 1, dropping c";
    EXPECT_EQ(decode(pool, b[0], 6, 5), AIS_OK);
    EXPECT_EQ(decode(pool, a[1], 6, 5), AIS_OK);
    EXPECT_EQ(decode(pool, b[1], 6, 5), AIS_OK);
    EXPECT_EQ(mmsis(pool), (std::vector<ULONG>{211000010, 211000020}));
}

// A transmitter can send broken sentences without end: they leave a line
// and a count, not a line each.
TEST_F(AisSentence, AFloodOfBrokenSentencesLogsAFewLines) {
    const Armoured a = armour(msg(voyage(211000060)));
    const std::vector<std::string> parts = vdm_parts(a, "4");
    std::string out;
    const size_t lines = support::lines_logged(
        [&] {
            for (U32 i = 0; i < 5000; ++i) {
                decode(pool, parts[1], i, 5);                        // an orphan fragment
                decode(pool, vdm(a.payload.substr(0, 10), 0), i, 5); // too short
                decode(pool, "!AIVDM,1,1,,A,,0*26", i, 5);           // no payload
            }
        },
        "AIS: ", &out);
    EXPECT_LE(lines, 2u) << out;
    EXPECT_EQ(pool.NumOfTargets, 0u);
}

TEST_F(AisSentence, FragmentCountMustMatchTheStartedMessage) {
    const Armoured a = armour(msg(voyage(211000040)));
    const std::string first = a.payload.substr(0, 40);
    const std::string rest = a.payload.substr(40);
    EXPECT_EQ(decode(pool, vdm(first, 0, 2, 1, "8"), 1, 3), AIS_OK);
    EXPECT_EQ(decode(pool, vdm(rest, a.fill, 3, 2, "8"), 1, 3), AIS_ERR_FIELD);
    EXPECT_EQ(pool.NumOfTargets, 0u);
    // Three fragments in order are fine.
    const std::string mid = a.payload.substr(40, 20), last = a.payload.substr(60);
    EXPECT_EQ(decode(pool, vdm(first, 0, 3, 1, "8"), 2, 3), AIS_OK);
    EXPECT_EQ(decode(pool, vdm(mid, 0, 3, 2, "8"), 2, 3), AIS_OK);
    EXPECT_EQ(decode(pool, vdm(last, a.fill, 3, 3, "8"), 2, 3), AIS_OK);
    EXPECT_EQ(mmsis(pool), (std::vector<ULONG>{211000040}));
}

// A message shorter than its type needs is refused, never read past its end;
// at the shortest accepted length it decodes.
TEST_F(AisSentence, ShortPayloadsAreRefused) {
    PosB b18;
    b18.mmsi = 211000052;
    PosB b19 = b18;
    b19.type = 19;
    b19.mmsi = 211000053;
    Aircraft9 a9;
    a9.mmsi = 211000054;
    Static24 s24a, s24b;
    s24a.mmsi = 211000055;
    s24b.mmsi = 211000056;
    s24b.part = 1;
    struct Case {
        const char* name;
        Bits bits;
        size_t shortest;
    };
    const Case cases[] = {
        {"type 1", msg(report(211000051)), 163},
        {"type 5", msg(voyage(211000050)), 420},
        {"type 9", msg(a9), 168},
        {"type 18", msg(b18), 168},
        {"type 19", msg(b19), 312},
        {"type 24 A", msg(s24a), 160},
        {"type 24 B", msg(s24b), 168},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t bits : {c.shortest - 1, c.shortest, static_cast<size_t>(12)}) {
            Bits b = c.bits;
            b.cut(bits);
            ais_InitStruct(&pool);
            ERRORCODE r = AIS_OK;
            for (const std::string& s : vdm_parts(armour(b), "5"))
                r = decode(pool, s, 1, 9);
            EXPECT_EQ(r, bits >= c.shortest ? AIS_OK : AIS_ERR_FIELD) << bits << " bits";
            EXPECT_EQ(pool.NumOfTargets, bits >= c.shortest ? 1u : 0u) << bits << " bits";
        }
    }
}

TEST_F(AisSentence, PayloadCharactersMustBeSixBitArmour) {
    std::string p = armour(msg(report(211000060))).payload;
    for (char bad : {'X', '_', 'x', '!', ' '}) {
        std::string q = p;
        q[10] = bad;
        EXPECT_EQ(decode(pool, vdm(q, 0), 1), AIS_ERR_FIELD) << bad;
    }
    EXPECT_EQ(pool.NumOfTargets, 0u);
}

TEST_F(AisSentence, UndefinedPartNumbersOfType24AreRefused) {
    Static24 b;
    b.mmsi = 211000070;
    b.part = 1;
    b.callsign = "KRV7";
    b.shiptype = 37;
    b.bow = 5;
    b.stern = 3;
    b.port = 1;
    b.starboard = 2;
    ASSERT_EQ(decode(pool, sentence(b), 1), AIS_OK);
    for (int part : {2, 3}) {
        Static24 odd = b;
        odd.part = 1;
        Bits bits = msg(odd);
        // Rewrite the part number in place: bits 38 and 39.
        Bits patched;
        for (size_t i = 0; i < bits.size(); ++i)
            patched.u(1, i == 38 ? (part >> 1) : i == 39 ? (part & 1) : bits.bits()[i]);
        const Armoured a = armour(patched);
        EXPECT_EQ(decode(pool, vdm(a.payload, a.fill), 2), AIS_ERR_FIELD) << part;
    }
    const aisTargetINFO& t = pool.TargetStruct[0].aisInfo;
    EXPECT_TRUE(t.validityFlag[CALLSIGN_FLAG_INDEX]);
    EXPECT_TRUE(t.validityFlag[SHIPTYPE_FLAG_INDEX]);
    EXPECT_STREQ(reinterpret_cast<const char*>(t.CallSign), "KRV7");
}

TEST(AisFieldSplit, FieldsAreCutAt63CharactersAndEightFields) {
    char f[ais_manager::AIS_MAX_FIELDS][ais_manager::AIS_FIELD_SIZE];
    ais_manager::AISManager::ais_MsgBreak("AIVDM,1,2,,A,xyz,0*00\r\n", f);
    EXPECT_STREQ(f[0], "1");
    EXPECT_STREQ(f[4], "xyz");
    EXPECT_STREQ(f[5], "0");
    EXPECT_STREQ(f[6], "");

    const std::string long_field = "AIVDM," + std::string(63, 'a') + "bcd,e";
    ais_manager::AISManager::ais_MsgBreak(long_field.c_str(), f);
    EXPECT_EQ(std::string(f[0]), std::string(63, 'a'));
    EXPECT_STREQ(f[1], "cd") << "the 64th character is lost";
    EXPECT_STREQ(f[2], "e");

    ais_manager::AISManager::ais_MsgBreak("AIVDM,1,2,3,4,5,6,7,8,9,10", f);
    EXPECT_STREQ(f[7], "8") << "a ninth field is never begun";
    ais_manager::AISManager::ais_MsgBreak("AIV", f);
    EXPECT_STREQ(f[0], "");
}

TEST(AisFieldSplit, NumberRules) {
    using M = ais_manager::AISManager;
    struct Case {
        const char* text;
        int valid;
        int value;
    };
    const Case cases[] = {{"7", 1, 7},  {"-3", 1, -3}, {"1.5", 1, 0}, {"", 0, 0},   {"-", 0, 0},
                          {"+4", 0, 4}, {"4a", 0, 0},  {"12.", 1, 0}, {".5", 0, 0}, {"0009", 1, 9}};
    for (const Case& c : cases) {
        EXPECT_EQ(M::ut_NMEAValidNum(c.text), c.valid) << c.text;
        EXPECT_EQ(M::ut_atoi(c.text), c.value) << c.text;
    }
}

TEST(AisSentenceCheck, ChecksumAndFraming) {
    const Armoured a = armour(msg(report(211000080)));
    const std::string body = "AIVDM,1,1,,A," + a.payload + ",0";
    const std::string good = bang(body);
    std::string lower = good;
    for (size_t i = lower.find('*') + 1; i < lower.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(lower[i]));
    std::string wrong = good;
    wrong[wrong.size() - 3] = wrong[wrong.size() - 3] == '0' ? '1' : '0';
    std::string nothex = good;
    nothex[nothex.size() - 3] = 'G';
    struct Case {
        const char* name;
        std::string s;
        ERRORCODE r;
        ais_manager::enCode_ais code;
    };
    const Case cases[] = {
        {"good", good, AIS_OK, ais_manager::AIS_CODE_VDM},
        {"lower-case digits", lower, AIS_OK, ais_manager::AIS_CODE_VDM},
        {"VDO", bang("AIVDO,1,1,,A," + a.payload + ",0"), AIS_OK, ais_manager::AIS_CODE_VDO},
        {"'!' at position 2", "xy" + good, AIS_OK, ais_manager::AIS_CODE_VDM},
        {"'!' at position 4", "wxyz" + good, AIS_ERR_MALFORMED, ais_manager::AIS_CODE_NONE},
        {"wrong checksum", wrong, AIS_ERR_CHECKSUM, ais_manager::AIS_CODE_NONE},
        {"digit not hexadecimal", nothex, AIS_ERR_CHECKSUM, ais_manager::AIS_CODE_NONE},
        {"no CR LF", good.substr(0, good.size() - 2), AIS_ERR_MALFORMED,
         ais_manager::AIS_CODE_NONE},
        {"no checksum", "!" + body + "\r\n", AIS_OK, ais_manager::AIS_CODE_VDM},
        {"unknown formatter", bang("AIXYZ,1,1,,A,,0"), AIS_ERR_MALFORMED,
         ais_manager::AIS_CODE_NONE},
        {"too long", bang("AIVDM," + std::string(90, '0')), AIS_ERR_MALFORMED,
         ais_manager::AIS_CODE_NONE},
        {"empty", "", AIS_ERR_MALFORMED, ais_manager::AIS_CODE_NONE},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.s.begin(), c.s.end());
        buf.push_back('\0');
        ais_manager::enCode_ais code = ais_manager::AIS_CODE_ABM;
        EXPECT_EQ(ais_MsgCheck(buf.data(), &code), c.r) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
    EXPECT_EQ(ais_manager::AISManager::ais_ApprovedSentence(("!" + body + "\r\n").c_str()),
              AIS_ERR_NO_CHECKSUM);
    EXPECT_EQ(ais_MsgCheck(nullptr, nullptr), AIS_ERR_NULL);
}

TEST(AisSentenceCheck, QuestionMarksAreReadAsAnglesWhenTheChecksumFails) {
    // The checksum was made over '<'; the payload arrives with '?'.
    const std::string sent = "AIVDM,1,1,,A,13<ab,0";
    std::string received = bang(sent);
    for (char& c : received)
        if (c == '<') c = '?';
    std::vector<char> buf(received.begin(), received.end());
    buf.push_back('\0');
    ais_manager::enCode_ais code = ais_manager::AIS_CODE_NONE;
    EXPECT_EQ(ais_MsgCheck(buf.data(), &code), AIS_OK);
    EXPECT_EQ(std::string(buf.data()), bang(sent));
}

TEST(AisSentenceCheck, PayloadIsFoundBehindItsFields) {
    std::string s = bang("AIVDM,1,1,,A,PAYLOAD,0");
    char* payload = nullptr;
    ASSERT_EQ(ais_manager::AISManager::ais_GetEncaplsulatedString(s.data(), payload), AIS_OK);
    EXPECT_EQ(std::string(payload, 7), "PAYLOAD");
    std::string bbm = bang("AIBBM,1,1,0,1,8,PAYLOAD,0");
    ASSERT_EQ(ais_manager::AISManager::ais_GetEncaplsulatedString(bbm.data(), payload), AIS_OK);
    EXPECT_EQ(std::string(payload, 7), "PAYLOAD");
    std::string cut = "!AIVDM,1,1\r\n";
    EXPECT_EQ(ais_manager::AISManager::ais_GetEncaplsulatedString(cut.data(), payload),
              AIS_ERR_MALFORMED);
}

} // namespace

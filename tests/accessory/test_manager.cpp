// The bus manager's unit table, its messages and the test page's list.
#include "accessory/bus/t_acc_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/system_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace test_manager {

constexpr U32 kUnit = 9;
constexpr MBOX kDriver = M_DOWNRIGGER;
const char* const kLabel[NUMBER_OF_LANGUAGES] = {"Nine"};

void publish_driver(U32 id, const char* const* label = kLabel) {
    char key[5];
    snprintf(key, sizeof key, "XX%02u", static_cast<unsigned>(id));
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), kDriver,
                                    P_NORMAL, D_MAILBOX, label, DB_NO_TIMEOUT);
}

// A poll reply as the link returns it.
struct Reply {
    U8 bytes[256] = {};
    MSG_SEND_2_ACCESSORY m{};
    Reply(ACC_COMM_ERROR e, std::vector<U8> head, std::vector<U16> registers) {
        m.error = e;
        std::copy(head.begin(), head.end(), bytes);
        for (size_t i = 0; i < registers.size(); ++i) {
            bytes[3 + 2 * i] = static_cast<U8>(registers[i] >> 8);
            bytes[4 + 2 * i] = static_cast<U8>(registers[i]);
        }
    }
    // The mail, pointing at this reply's own bytes (a copy points at its own).
    MSG_SEND_2_ACCESSORY* msg() {
        m.pu8Receive = bytes;
        return &m;
    }
};

Reply identity(const char* name = "NINE") {
    std::vector<U16> r = {0x21, 3, 140, 0, 0, 0, 0, 0};
    char text[12] = {};
    strncpy(text, name, sizeof text);
    for (int i = 0; i < 6; ++i)
        r.push_back(
            static_cast<U16>(static_cast<U8>(text[2 * i]) << 8 | static_cast<U8>(text[2 * i + 1])));
    return Reply(ERROR_NO_ERROR, {kUnit, 3, 28}, r);
}
Reply silence() {
    return Reply(ERROR_TIMEOUT, {}, {});
}
Reply attention(U16 v) {
    return Reply(ERROR_NO_ERROR, {kUnit, 3, 2}, {v});
}

UNIT_CONNECT state() {
    return acc_unit(kUnit)->unitStatus;
}

std::vector<std::string> messages() {
    std::vector<std::string> out;
    const std::string d = acc_dump();
    size_t at = 0;
    while ((at = d.find("message ", at)) != std::string::npos) {
        const size_t end = d.find('\n', at);
        out.push_back(d.substr(at + 8, end - at - 8));
        at = end;
    }
    return out;
}

struct Found {
    BOOLEAN state;
    U16 type, hw, sw;
};
std::vector<Found> found_mails() {
    std::vector<Found> out;
    while (MSGHEADER* h = L_MBOX_Receive(kDriver)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_UNIT_FOUND) {
            auto* f = reinterpret_cast<MSG_UNIT_FOUND*>(h);
            out.push_back({f->state, f->unittype, f->versionHardware, f->versionSoftware});
        } else if (g->Cmd == CMD_ID_ATTENTION) {
            out.push_back({2, reinterpret_cast<MSG_ATTENTION*>(h)->accessory_code, 0, 0});
        }
        H_MEMORY_vFree(h);
    }
    return out;
}

BOOLEAN ac(U32 id) {
    char key[5];
    snprintf(key, sizeof key, "AC%02u", static_cast<unsigned>(id));
    BOOLEAN v = 2;
    H_DATABASE_bFetchBoolean(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v, nullptr, nullptr);
    return v;
}

class AccessoryManager : public ::testing::Test {
  protected:
    void SetUp() override {
        acc_reset_units();
        acc_free_messages();
        acc_free_list();
    }
    void TearDown() override {
        acc_free_messages();
        acc_free_list();
    }
};

TEST_F(AccessoryManager, AUnitWithoutADriverIsReportedAfterFourAnsweredPolls) {
    const UNIT_CONNECT after[] = {
        CONNECT_STARTUP_ONLINE_NO_DRIVER, CONNECT_STARTUP_ONLINE_NO_DRIVER,
        CONNECT_STARTUP_ONLINE_NO_DRIVER, CONNECT_NO_DRIVER, CONNECT_NO_DRIVER};
    for (UNIT_CONNECT s : after) {
        Reply r = identity();
        T_ACC_vProcessPoll(kUnit, r.msg());
        EXPECT_EQ(state(), s);
    }
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Accessory NINE not supported. Update Unit Software."});
    // A driver that registers now is not looked up until the unit has been
    // offline.
    publish_driver(kUnit);
    Reply r = identity();
    T_ACC_vProcessPoll(kUnit, r.msg());
    EXPECT_EQ(state(), CONNECT_NO_DRIVER);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(state(), CONNECT_NO_DRIVER) << i;
        Reply s = silence();
        T_ACC_vProcessPoll(kUnit, s.msg());
    }
    EXPECT_EQ(state(), CONNECT_OFFLINE);
    EXPECT_EQ(messages().back(), "Accessory NINE Disconnected");
    r = identity();
    T_ACC_vProcessPoll(kUnit, r.msg());
    EXPECT_EQ(state(), CONNECT_ONLINE);
    EXPECT_EQ(messages().back(), "Accessory NINE Connected");
    ASSERT_EQ(found_mails().size(), 1u);
}

TEST_F(AccessoryManager, AnsweredPollsAnnounceTheUnitOnceItsDriverRegistered) {
    Reply r = identity();
    T_ACC_vProcessPoll(kUnit, r.msg());
    EXPECT_TRUE(found_mails().empty());
    publish_driver(kUnit);
    T_ACC_vProcessPoll(kUnit, r.msg());
    EXPECT_EQ(state(), CONNECT_ONLINE);
    const std::vector<Found> f = found_mails();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].state, TRUE);
    EXPECT_EQ(f[0].type, 0x21);
    EXPECT_EQ(f[0].hw, 3);
    EXPECT_EQ(f[0].sw, 140);
    EXPECT_EQ(ac(kUnit), TRUE);
    EXPECT_TRUE(messages().empty()) << "the first sight of a unit is no message";
}

TEST_F(AccessoryManager, AnOnlineUnitPassesAttentionOnAndGoesOfflineOnTheFourthMiss) {
    publish_driver(kUnit);
    Reply r = identity();
    T_ACC_vProcessPoll(kUnit, r.msg());
    found_mails();
    Reply zero = attention(0), five = attention(5), miss = silence();
    T_ACC_vProcessAttention(kUnit, zero.msg());
    T_ACC_vProcessAttention(kUnit, five.msg());
    T_ACC_vProcessAttention(kUnit, five.msg());
    std::vector<Found> f = found_mails();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].type, 5);
    EXPECT_EQ(f[1].type, 5);
    for (int i = 0; i < 3; ++i)
        T_ACC_vProcessAttention(kUnit, miss.msg());
    EXPECT_EQ(state(), CONNECT_ONLINE);
    T_ACC_vProcessAttention(kUnit, five.msg()); // an answer starts the count anew
    for (int i = 0; i < 4; ++i)
        T_ACC_vProcessAttention(kUnit, miss.msg());
    EXPECT_EQ(state(), CONNECT_OFFLINE);
    f = found_mails();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1].state, FALSE);
    EXPECT_EQ(ac(kUnit), FALSE);
    EXPECT_EQ(messages(), std::vector<std::string>{"Accessory NINE Disconnected"});
}

TEST_F(AccessoryManager, AReplyWithoutEveryRegisterAskedForCountsAsNotAnswered) {
    publish_driver(kUnit);
    Reply shortIdentity(ERROR_NO_ERROR, {kUnit, 3, 26}, {1, 2, 3});
    Reply exception(ERROR_NO_ERROR, {kUnit, 0x83, 28}, {});
    Reply badAttention(ERROR_NO_ERROR, {kUnit, 3, 4}, {7, 7});
    EXPECT_FALSE(acc_poll_answered(shortIdentity.msg(), PollKind::Identity));
    EXPECT_FALSE(acc_poll_answered(exception.msg(), PollKind::Identity));
    EXPECT_FALSE(acc_poll_answered(badAttention.msg(), PollKind::Attention));
    for (int i = 0; i < 4; ++i)
        T_ACC_vProcessPoll(kUnit, shortIdentity.msg());
    EXPECT_EQ(state(), CONNECT_OFFLINE);
    EXPECT_TRUE(found_mails().empty());
}

TEST_F(AccessoryManager, AGatewayUnitKeepsItsStateWhateverItsPollsReturn) {
    char name[] = "GATEWAY-UNIT-LONG";
    T_ACC_vAddGatewayAccessory(TRUE, name, kUnit);
    Reply r = identity(), s = silence();
    for (int i = 0; i < 5; ++i) {
        T_ACC_vProcessPoll(kUnit, r.msg());
        T_ACC_vProcessPoll(kUnit, s.msg());
    }
    EXPECT_EQ(state(), CONNECT_GATEWAY);
    EXPECT_EQ(messages(), std::vector<std::string>{"Accessory GATEWAY-UNIT Connected"});
    T_ACC_vAddGatewayAccessory(FALSE, name, kUnit);
    EXPECT_EQ(state(), CONNECT_OFFLINE);
    EXPECT_TRUE(found_mails().empty());
}

TEST(AccessoryMessages, TheTextIsBuiltBoundedFromTemplateAndName) {
    const std::string longTail(100, 'x');
    const std::string longTemplate = "A {XX}" + longTail;
    struct Case {
        std::string templ;
        std::string name;
        size_t nameMax;
        std::string text;
    } cases[] = {
        {"Accessory {XXXXXX} Connected", "ABCDEFGHIJKL", 12, "Accessory ABCDEFGHIJKL Connected"},
        {"Accessory {XXXXXX} Connected", std::string("ABCDEFGHIJKLMNOP"), 12,
         "Accessory ABCDEFGHIJKL Connected"},
        {"Accessory {XXXXXX} Connected", "", 12, "Accessory  Connected"},
        {"No placeholder", "NAME", 12, "No placeholder"},
        {longTemplate, "N", 12, ("A N" + longTail).substr(0, 79)},
    };
    for (const Case& c : cases) {
        char out[80];
        memset(out, '#', sizeof out);
        acc_format_message(c.templ.c_str(), c.name.c_str(), c.nameMax, out);
        EXPECT_EQ(std::string(out), c.text) << c.templ;
    }
}

// Names in three languages; the list must follow each language's order.
const char* const kLabelA[NUMBER_OF_LANGUAGES] = {"bravo", "Zulu", "mike"};
const char* const kLabelB[NUMBER_OF_LANGUAGES] = {"Alpha", "yankee", "Mike2"};
const char* const kLabelC[NUMBER_OF_LANGUAGES] = {"charlie", "Xray", "lima"};

TEST_F(AccessoryManager, TheListIsSortedByNameInEachLanguage) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
    T_ACC_vInitSupportedAccessories();
    publish_driver(4, kLabelA);
    publish_driver(12, kLabelB);
    publish_driver(30, kLabelC);
    T_ACC_vFindAllSupportedAccessories();
    for (U32 lang : {1u, 2u, 0u, 3u}) {
        SCOPED_TRACE(lang);
        H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), lang, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        T_ACC_vSortAccessoryList();
        std::vector<std::string> names;
        for (const SUPPORTED_ACCESSORY* e = acc_list_head(); e; e = e->next)
            names.push_back(acc_entry_name(e));
        ASSERT_EQ(names.size(), 12u);
        std::vector<std::string> sorted = names;
        auto key = [](std::string s) {
            s = s.substr(0, 30);
            if (!s.empty()) s[0] = static_cast<char>(toupper(static_cast<unsigned char>(s[0])));
            return s;
        };
        std::stable_sort(
            sorted.begin(), sorted.end(),
            [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
        EXPECT_EQ(names, sorted);
    }
}

TEST_F(AccessoryManager, WithNoDriversThePageListsTheNineBuiltInEntriesInNameOrder) {
    T_ACC_vInitSupportedAccessories();
    const std::string d = acc_dump();
    EXPECT_EQ(d, "Aux. Temperature\tUNCONNECTED\n"
                 "GPS\tUNCONNECTED\n"
                 "NMEA2K Gateway\tUNCONNECTED\n"
                 "Quillon\tUNCONNECTED\n"
                 "Radar\tUNCONNECTED\n"
                 "Remote\tUNCONNECTED\n"
                 "Remote Dongle\tUNCONNECTED\n"
                 "Speed\tUNCONNECTED\n"
                 "Temperature\tUNCONNECTED\n");
}

TEST_F(AccessoryManager, ConnectionTestsFollowTheirItems) {
    T_ACC_vInitSupportedAccessories();
    publish_driver(4, kLabelB);
    T_ACC_vFindAllSupportedAccessories();
    H_DATABASE_bUpdateEverythingFloat(FCID("ITMP"), 12.5f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("ISTW"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("IRDR"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    std::string d = acc_dump();
    EXPECT_NE(d.find("Temperature\tCONNECTED\n"), std::string::npos) << d;
    EXPECT_NE(d.find("Speed\tUNCONNECTED\n"), std::string::npos) << d;
    EXPECT_NE(d.find("Radar\tUNCONNECTED\n"), std::string::npos) << d;
    EXPECT_NE(d.find("GPS + Heading Sensor\tCONNECTED\n"), std::string::npos) << d;
    EXPECT_NE(d.find("Alpha\tUNCONNECTED\n"), std::string::npos) << d;
    // Speed counts as connected while an aux temperature is known; the bus
    // entry while its unit is online, and in the store demonstration.
    H_DATABASE_bUpdateEverythingFloat(FCID("ITMS"), 10.0f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    d = acc_dump();
    EXPECT_NE(d.find("Speed\tCONNECTED\n"), std::string::npos) << d;
    EXPECT_NE(d.find("Alpha\tCONNECTED\n"), std::string::npos) << d;
    EXPECT_NE(d.find("GPS\tCONNECTED\n"), std::string::npos) << d;
}

} // namespace test_manager

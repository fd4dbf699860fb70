// The "ZRW" accessories on the GPS port: the wireless remote's dongle
// (sentences to mails and back), the heading compass's commands, menus and
// calibration, and the GPS source override menu's entries.
#include "nmea_test.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "ui/client/u_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ntest;

struct RemoteMail {
    REMOTE_MSG_TYPE type;
    S32 a;
    U32 b;
    std::string status;
};

std::vector<RemoteMail> remote_mails() {
    std::vector<RemoteMail> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_BT_REMOTE)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        EXPECT_EQ(g->Cmd, CMD_ID_BLUETOOTH_REMOTE_RX);
        const REMOTE_MSG_TYPE type = reinterpret_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(h)->eMsgtype;
        RemoteMail m{type, 0, 0, {}};
        if (type == BLUETOOTH_TYPE_BUTTON) {
            auto* b = reinterpret_cast<MSG_BLUETOOTH_REMOTE_BUTTON*>(h);
            m.a = b->eRemoteKey;
            m.b = b->eRemoteKeyState;
        } else if (type == BLUETOOTH_TYPE_STATUS) {
            auto* s = reinterpret_cast<MSG_BLUETOOTH_REMOTE_STATUS*>(h);
            m.a = static_cast<S32>(s->eStatusType);
            m.status.assign(reinterpret_cast<char*>(s->au8Status),
                            strnlen(reinterpret_cast<char*>(s->au8Status), 8));
        } else {
            m.a = reinterpret_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(h)->u8Value;
        }
        out.push_back(m);
        H_MEMORY_vDumpMail(h);
    }
    return out;
}

// The sentence text as the dispatcher hands it over: no '$', no CR LF.
std::string heard(const std::string& body) {
    const std::string s = sentence(body);
    return s.substr(1, s.size() - 3);
}

TEST(Remote, DongleSentencesBecomeMailsAndAnswers) {
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    remote_mails();
    port0_sent();
    struct Case {
        std::string body;
        std::vector<RemoteMail> mails;
        bool answered;
    };
    const Case cases[] = {
        {"PZRW100,3C,01,00", {{BLUETOOTH_TYPE_BUTTON, REMOTE_KEY_MENU, 1, {}}}, false},
        {"PZRW100,39,00,00", {{BLUETOOTH_TYPE_BUTTON, REMOTE_KEY_MARK, 0, {}}}, false},
        {"PZRW101,01,05ABCDEFGHIJ", {{BLUETOOTH_TYPE_STATUS, 1, 0, "05ABCDEF"}}, true},
        {"PZRW102,X", {{BLUETOOTH_TYPE_HELLO, 0, 0, {}}}, true},
        {"PZRW103,7F", {{BLUETOOTH_TYPE_HEARTBEAT, 127, 0, {}}}, false},
        {"PZRW125,4A", {{BLUETOOTH_TYPE_ACK, 0x4A, 0, {}}}, false},
        // A separator missing: no mail and no answer.
        {"PZRW100,3C,01", {}, false},
        {"PZRW101,01", {}, false},
    };
    for (const Case& c : cases) {
        const std::string text = heard(c.body);
        parse(text, p);
        const auto mails = remote_mails();
        ASSERT_EQ(mails.size(), c.mails.size()) << c.body;
        for (size_t i = 0; i < mails.size(); ++i) {
            EXPECT_EQ(mails[i].type, c.mails[i].type) << c.body;
            EXPECT_EQ(mails[i].a, c.mails[i].a) << c.body;
            EXPECT_EQ(mails[i].b, c.mails[i].b) << c.body;
            EXPECT_EQ(mails[i].status, c.mails[i].status) << c.body;
        }
        // The answer carries the two checksum characters of the sentence heard.
        const std::string cs = text.substr(text.size() - 2);
        EXPECT_EQ(port0_sent(), c.answered ? sentence("PZRW125," + cs) : "") << c.body;
    }

    // Requests of the remote task: the sentence, then its checksum to the task.
    auto* m = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(
        H_MEMORY_pvCalloc(1, sizeof(MSG_BLUETOOTH_REMOTE_GENERIC)));
    m->Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_TX;
    m->eMsgtype = BLUETOOTH_TYPE_STATUS;
    m->u8Value = 10;
    T_NMEA_vSendDongleSentence(&m->Header);
    const std::string want = sentence("PZRW127,0a");
    EXPECT_EQ(port0_sent(), want);
    auto mails = remote_mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].type, BLUETOOTH_TYPE_CHECKSUM);
    EXPECT_EQ(mails[0].a,
              static_cast<S32>(strtol(want.substr(want.size() - 4, 2).c_str(), nullptr, 16)));
    m->eMsgtype = BLUETOOTH_TYPE_HELLO; // no sentence for this one
    T_NMEA_vSendDongleSentence(&m->Header);
    EXPECT_EQ(port0_sent(), "");
    EXPECT_TRUE(remote_mails().empty());
    H_MEMORY_vFree(m);
}

TEST(Remote, CompassCommandsInRangeOnly) {
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    port0_sent();
    struct Case {
        CMD_ID cmd;
        S32 value;
        std::string want;
    };
    const Case cases[] = {
        {CMD_ID_COMPASS_HDG_RATE, 0, ""},
        {CMD_ID_COMPASS_HDG_RATE, 11, ""},
        {CMD_ID_COMPASS_HDG_RATE, 10, sentence("PZRW153,10")},
        {CMD_ID_COMPASS_PNR_RATE, 1, sentence("PZRW154,1")},
        {CMD_ID_COMPASS_TEST_CMD, 6, ""},
        {CMD_ID_COMPASS_TEST_CMD, 5, sentence("PZRW151,5")},
        {CMD_ID_COMPASS_BAUD_RATE, 19200, ""},
        {CMD_ID_COMPASS_BAUD_RATE, 9600, sentence("PZRW152,9600")},
        {CMD_ID_COMPASS_MODE_CMD, 1, sentence("PZRW150,1")},
        {CMD_ID_COMPASS_MODE_CMD, 5, ""},
    };
    for (const Case& c : cases) {
        nmea_handle_compass_mail(c.cmd, c.value);
        EXPECT_EQ(port0_sent(), c.want) << c.cmd << " " << c.value;
    }
    // The baud rate command is sent at the old rate, then the port moves.
    EXPECT_EQ(p->pSerialInfo->nBaudRate, 9600);
    EXPECT_EQ(p->pSerialInfo->nNewBaudRate, 9600);
}

// The menu mails sent since the last call, one line each: "+Tab: Item" for
// an item registered (with "!" when it is an action that runs `action`),
// "-Tab: Item" for one removed.
std::vector<std::string> menu_mails(MENU_ACTION_FP action = nullptr) {
    std::vector<std::string> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
            auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(g);
            const MENU_DESCRIPTOR& d = m->descriptor;
            const bool runs =
                action && d.control == M_ACTION && d.parameters.action.pt2Function == action;
            out.push_back(std::string("+") + (*m->pTabName)[0] + ": " + (*d.pMenuName)[0] +
                          (runs ? "!" : ""));
        } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
            auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(g);
            out.push_back(std::string("-") + (*m->pTabName)[0] + ": " + (*m->pMenuName)[0]);
        } else {
            out.push_back("command " + std::to_string(g->Cmd));
        }
        H_MEMORY_vDumpMail(h);
    }
    return out;
}

using Mails = std::vector<std::string>;

// The first compass sentence sets up its menus; calibration swaps its menu
// item at once and puts the compass into test mode and back, whether or not
// the compass answers.
TEST(Remote, CompassMenusAndCalibration) {
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    port0_sent();
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
    menu_mails();
    const auto set_super = [](BOOLEAN on) {
        H_DATABASE_bUpdateEverythingBoolean(FCID("SMSU"), on, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
    };

    // An ordinary user gets the heading offset and line only.
    set_super(FALSE);
    T_NMEA_vSetupCompassMenus();
    EXPECT_EQ(port0_sent(), sentence("PZRW153,5"));
    EXPECT_EQ(menu_mails(), (Mails{"+Nav: Heading Offset", "+Nav: Heading Line"}));
    EXPECT_EQ(u32(FCID("BPTH")), FCID("IPTH"));
    EXPECT_EQ(u32(FCID("BROL")), FCID("IROL"));
    EXPECT_EQ(u32(FCID("BHDI")), FCID("IHDC"));

    // A super-user also gets the heading rate and the calibration.
    set_super(TRUE);
    forget(FCID("CHDR"));
    T_NMEA_vSetupCompassMenus();
    EXPECT_EQ(port0_sent(), sentence("PZRW153,5"));
    EXPECT_EQ(menu_mails(T_NMEA_vCompassCalibrationStart),
              (Mails{"+Nav: Heading Offset", "+Nav: Heading Line", "+Setup: /HDG Frequency (Hz)",
                     "+Accessories: Compass Calibration Start!"}));
    EXPECT_EQ(u32(FCID("CHDR")), 5u);

    // Start: test mode, then the hard-iron calibration; test mode leaves the
    // compass's answer alone. Stop: the calibration ends, the compass returns
    // to normal mode and its one-element answer to that is taken and dropped.
    struct Step {
        MENU_ACTION_FP action;
        std::string sent;
        Mails mails;
        MENU_ACTION_FP next; // what the item registered in its place runs
        int answers_left;
    };
    const Step steps[] = {
        {T_NMEA_vCompassCalibrationStart,
         sentence("PZRW150,1") + sentence("PZRW151,3"),
         {"-Accessories: Compass Calibration Start", "+Accessories: Compass Calibration Stop!"},
         T_NMEA_vCompassCalibrationStop,
         1},
        {T_NMEA_vCompassCalibrationStop,
         sentence("PZRW151,4") + sentence("PZRW150,2"),
         {"-Accessories: Compass Calibration Stop", "+Accessories: Compass Calibration Start!"},
         T_NMEA_vCompassCalibrationStart,
         0},
    };
    const U16 answer = '$';
    for (const Step& step : steps) {
        L_QUEUE_Purge(p->pSerialInfo->RxDataQueue);
        ASSERT_EQ(L_QUEUE_Put(p->pSerialInfo->RxDataQueue, &answer), 0);
        step.action();
        EXPECT_EQ(port0_sent(), step.sent);
        EXPECT_EQ(menu_mails(step.next), step.mails);
        EXPECT_EQ(L_QUEUE_Inquire(p->pSerialInfo->RxDataQueue), step.answers_left);
    }

    L_QUEUE_Purge(p->pSerialInfo->RxDataQueue);
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), 0, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    set_super(FALSE);
}

TEST(Remote, OverrideMenuOffersThePresentSources) {
    const U32* values = nullptr;
    for (const char* k : {"GPSG", "GPSE", "GPSX", "GPSR"})
        H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 0, P_NORMAL,
                                        D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    T_NMEA_vRegenerateGPSSourcePriorityMenu();
    ASSERT_EQ(nmea_override_choices(&values), 1u);
    EXPECT_EQ(values[0], static_cast<U32>(ID_AUTO_SELECT));
    H_DATABASE_bUpdateEverythingU32(FCID("GPSR"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("GPSE"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    T_NMEA_vRegenerateGPSSourcePriorityMenu();
    ASSERT_EQ(nmea_override_choices(&values), 3u);
    EXPECT_EQ(values[1], static_cast<U32>(ID_EXTERNAL_GPS));
    EXPECT_EQ(values[2], static_cast<U32>(ID_REMOTE_INTERNAL_GPS));
}

} // namespace

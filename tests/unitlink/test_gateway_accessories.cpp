// The barometer and downrigger sharing of the gateway link task against a
// scripted gateway, with the drivers' recording fake: records of three
// downriggers and a log of the barometer calls. The barometer attention
// served one bit a read, the units and the zone alarm received and not
// echoed, the settings transfer downrigger by downrigger.
#include "gateway_script.h"

#include "fakes/accessory_drivers.h"

namespace {

using namespace gwtest;

class GatewayAccessories : public GatewayTask {
  protected:
    void SetUp() override {
        GatewayTask::SetUp();
        drivers = FakeAccessoryDrivers{};
        link(0x0001, 0);
        log.clear();
    }
    FakeAccessoryDrivers& drivers = g_fake_accessory_drivers;
    // Hands every request to the scripted gateway, without a tick.
    std::vector<std::string> served() {
        log.clear();
        serve();
        return log;
    }
};

TEST_F(GatewayAccessories, BarometerAttentionIsServedOneBitARead) {
    struct Case {
        U16 word;
        bool local;
        std::vector<std::string> sent;
        std::vector<std::string> calls;
    } cases[] = {
        {0x0204, false, {"read 322/2", "write 68/1 4"}, {}},
        {0x0200, false, {"read 333/25", "write 68/1 512"}, {"trend 0"}},
        {0x4000,
         false,
         {"read 333/25", "write 68/1 16384", "write 68/1 512"},
         {"found", "trend 0"}},
        {0x4000, true, {"write 68/1 16384"}, {}},
        {0x8000, false, {"write 68/1 32768"}, {"lost"}},
        {0x0010, false, {"write 68/1 16"}, {"clear"}},
        {0x0003, false, {"read 321/1", "write 68/1 1"}, {}},
        {0x0500, false, {"read 330/1", "write 68/1 256"}, {"self-test 0"}},
        {0x0800, false, {"write 68/1 2048"}, {}},
    };
    for (const Case& c : cases) {
        drivers.barometer_calls.clear();
        gw_bp_attention(c.word, c.local);
        std::vector<std::string> sent = served();
        // The order of a read's acknowledgement and the next request may
        // vary with the script; compare as sets of requests.
        std::sort(sent.begin(), sent.end());
        std::vector<std::string> want = c.sent;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(sent, want) << std::hex << c.word;
        EXPECT_EQ(drivers.barometer_calls, c.calls) << std::hex << c.word;
    }
}

TEST_F(GatewayAccessories, ReceivedUnitsAreAppliedAndNotSentBack) {
    H_DATABASE_bUpdateEverythingU32(FCID("SUPR"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    pump();
    served();
    regs[320] = 3;
    gw_bp_attention(0x0002, false);
    EXPECT_EQ(served(), (std::vector<std::string>{"read 320/1", "write 68/1 2"}));
    EXPECT_EQ(u32("SUPR"), 3u);
    EXPECT_TRUE(served().empty()) << "not sent back";
    H_DATABASE_bUpdateValueU32(FCID("SUPR"), 2, P_NORMAL);
    EXPECT_EQ(served(), (std::vector<std::string>{"write 320/1 2"})) << "a change here is sent";
}

TEST_F(GatewayAccessories, ZoneAlarmIsSentAndReceivedWithoutEcho) {
    H_DATABASE_bUpdateEverythingFloat(FCID("SDDA"), 7.5f, P_NORMAL, D_DEPTH, nullptr,
                                      DB_NO_TIMEOUT);
    pump();
    ASSERT_TRUE(gw_dl_send_step(0));
    const std::vector<std::string> sent = served();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "write 719/2 16624 0");
    EXPECT_FALSE(gw_dl_send_step(0)) << "sent once";

    put_float(regs, 719, 9.0f);
    gw_dl_attention(0x0200, false);
    served();
    ASSERT_TRUE(gw_dl_recv_step(0));
    EXPECT_EQ(served()[0], "read 719/2");
    EXPECT_EQ(f32("SDDA"), 9.0f);
    pump();
    EXPECT_FALSE(gw_dl_send_step(0)) << "a received depth is not sent back";
}

TEST_F(GatewayAccessories, SettingsGoDownriggerByDownrigger) {
    drivers.downrigger_count = 3;
    for (DOWNRIGGER_CONTROL& d : drivers.downriggers)
        d = DOWNRIGGER_CONTROL{};
    drivers.downriggers[1].bDownriggerActive = TRUE;
    drivers.downriggers[1].bCommsPowerLoss = TRUE;
    drivers.downriggers[2].u32MaxBottom = 0x12345;
    gw_dl_sync();
    ASSERT_TRUE(gw_dl_send_step(0));
    const std::vector<std::string> sent = served();
    std::vector<std::string> writes;
    for (const std::string& s : sent)
        if (s.rfind("write 5", 0) == 0) writes.push_back(s.substr(0, 12));
    EXPECT_EQ(writes, (std::vector<std::string>{"write 562/17", "write 579/17", "write 596/17"}));
    ASSERT_GE(sent.size(), 2u);
    // Offset 13 of downrigger 2: active, with the power-loss mark.
    EXPECT_NE(sent[1].find(" 21761 0 0 0"), std::string::npos) << sent[1];
    // Offset 16 of downrigger 3: the low 16 bits.
    EXPECT_EQ(sent[2].substr(sent[2].rfind(' ') + 1), std::to_string(0x2345));
    for (const DOWNRIGGER_CONTROL& d : drivers.downriggers)
        EXPECT_FALSE(d.bSyncPending);
    EXPECT_FALSE(gw_dl_send_step(0)) << "nothing more is pending";
}

} // namespace

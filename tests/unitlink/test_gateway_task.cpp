// The gateway link task driven call by call against a scripted gateway:
// the version gate, the handshake, the revision check and lock-out, the
// first gateway restart, the removal on an Ethernet network, and the echo
// flags of received alarm settings.
#include "gateway_script.h"

namespace {

using namespace gwtest;

TEST_F(GatewayTask, HandshakeIdentifiesThenReadsStatusThenSendsItsOwn) {
    regs[65] = 0;
    regs[66] = 0;
    regs[64] = 5;
    unit_found(true, 0, 4900);
    serve();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "write 32/13 0 0 0 0 0 0 3 3 2950 50 0 3 0");
    EXPECT_EQ(log[1], "read 64/3");
    // Online, connection mode 5 from register 64, bit 7 set at start.
    EXPECT_EQ(log[2], "write 65/2 139 0");
    EXPECT_EQ(u32("CNLC"), 5u);
    EXPECT_EQ(u32("NLUF"), 1u);
    EXPECT_EQ(u32("SNLF"), 1u);
    EXPECT_EQ(gw_state().status, GW_ACCESSORY_READY);
}

TEST_F(GatewayTask, VersionGate) {
    struct Case {
        U16 type, version;
        const char* first; // the first request, "" for none
        U32 nluf;
        bool refused;
    } cases[] = {
        {0, 4900, "write 32/13", 1, false},
        {7, 4001, "write 32/13", 1, false},
        {7, 4000, "", 0, true},
        {0, 0xFFFF, "write 5/1", 0, false},
        {0, 4001, "write 5/1", 0, false},
    };
    for (const Case& c : cases) {
        gw_init();
        gw_handle_mail(&mail<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM)->msghdr);
        unit_found(true, c.type, c.version);
        const std::vector<Request> rs = requests();
        EXPECT_EQ(rs.empty(), !*c.first) << c.version;
        if (!rs.empty()) {
            EXPECT_EQ(rs[0].text().rfind(c.first, 0), 0u) << rs[0].text();
        }
        for (const Request& r : rs) {
            H_MEMORY_vFree(r.mail->pu8Transmit);
            H_MEMORY_vFree(r.mail);
        }
        EXPECT_EQ(u32("NLUF"), c.nluf) << c.version;
        const std::vector<std::string> a = alarms();
        EXPECT_EQ(!a.empty(), c.refused) << c.version;
        if (c.refused && !a.empty()) {
            EXPECT_NE(a[0].find("not compatible"), std::string::npos) << a[0];
        }
        drain(M_VIEW);
    }
}

TEST_F(GatewayTask, AnnouncedBeforeTheSystemRunsSendsNothingUntilItDoes) {
    gw_init();
    unit_found(true, 0, 4900);
    EXPECT_TRUE(requests().empty());
    gw_handle_mail(&mail<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM)->msghdr);
    const std::vector<Request> rs = requests();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].text().rfind("write 32/13", 0), 0u);
    answer(rs[0]);
}

TEST_F(GatewayTask, RevisionCheckOnlinesOrLocksOut) {
    struct Case {
        U16 reg43;
        U32 ronl;
        bool locked;
    } cases[] = {{3, 1, false}, {2, 1, false}, {1, 0, true}, {0, 0, true}};
    for (const Case& c : cases) {
        SetUp();
        H_DATABASE_bUpdateEverythingU32(FCID("RONL"), 0, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        log.clear();
        regs[43] = c.reg43;
        link(0x0001 | (NAVLINK_CONNECT_FULL << 1), 0);
        EXPECT_TRUE(logged("read 32/13")) << c.reg43;
        EXPECT_EQ(u32("RONL"), c.ronl) << c.reg43;
        EXPECT_EQ(gw_state().lockedOut, c.locked) << c.reg43;
        const std::vector<std::string> a = alarms();
        EXPECT_EQ(!a.empty(), c.locked) << c.reg43;
        TearDown();
    }
}

// A gateway that has just started shows the linked unit on line before the
// linked unit has written its identification block: the zeros read there
// lock nothing out and raise no alarm; the tick reads the block again
// until the linked unit has written it.
TEST_F(GatewayTask, AnIdentificationNotYetWrittenIsReadAgain) {
    H_DATABASE_bUpdateEverythingU32(FCID("RONL"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    for (U16 r = GW_REG_IDENTIFY; r < GW_REG_IDENTIFY + GW_IDENTIFY_REGISTERS; ++r)
        regs[r] = 0;
    link(0x0001 | (NAVLINK_CONNECT_FULL << 1), 0);
    EXPECT_TRUE(logged("read 32/13"));
    EXPECT_FALSE(gw_state().lockedOut);
    EXPECT_EQ(u32("RONL"), 0u);
    EXPECT_TRUE(alarms().empty());
    log.clear();
    tick();
    EXPECT_TRUE(logged("read 32/13")) << "read again while it is not written";
    EXPECT_EQ(u32("RONL"), 0u);
    regs[37] = 289;
    regs[43] = 3;
    log.clear();
    tick();
    EXPECT_TRUE(logged("read 32/13"));
    EXPECT_EQ(u32("RONL"), 1u);
    EXPECT_FALSE(gw_state().lockedOut);
    EXPECT_TRUE(alarms().empty());
    log.clear();
    tick();
    EXPECT_FALSE(logged("read 32/13")) << "read once it is known";
}

TEST_F(GatewayTask, LockedOutLinkedUnitGetsNoDataButIsStillRead) {
    regs[43] = 1;
    // The linked unit asks for our depth; we read its external GPS.
    link(0x0001 | 0x0020, 0x10);
    ASSERT_TRUE(gw_state().lockedOut);
    ASSERT_EQ(gw_state().localRequest & 0x07, 0x02);
    log.clear();
    tick(4);
    EXPECT_FALSE(logged("write 80")) << "no depth block for a locked-out unit";
    EXPECT_TRUE(logged("read 816/22"));
    EXPECT_TRUE(logged("read 4/1"));
}

TEST_F(GatewayTask, FirstGatewayRestartIsAcknowledgedTheNextRestartsTheLink) {
    link(0, 0);
    regs[4] = 0x8001;
    log.clear();
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"read 4/1", "write 4/1 32768"}));
    EXPECT_EQ(u32("NLUF"), 1u);
    regs[4] = 0x8001;
    tick();
    EXPECT_EQ(u32("NLUF"), 0u);
    MSGHEADER* h = L_MBOX_Receive(M_ACCESSORY);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(reinterpret_cast<MSG_UNIT_RESET*>(h)->unitID, GATEWAY_ADDRESS);
    mail_dispose(h);
}

TEST_F(GatewayTask, EthernetRemovesTheLink) {
    link(0, 0);
    H_DATABASE_bUpdateEverythingU32(FCID("SFEF"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    pump();
    EXPECT_EQ(u32("NLEF"), 1u);
    EXPECT_EQ(u32("NLUF"), 0u);
    EXPECT_EQ(gw_state().status, GW_ACCESSORY_NOT_FOUND);
    EXPECT_EQ(alarms().size(), 1u);
    // Nothing more goes to the gateway.
    log.clear();
    tick(3);
    EXPECT_TRUE(log.empty());
}

// A device mail carries its state in its payload: one without a payload is
// disposed of and changes nothing, where it once took the device as gone.
TEST_F(GatewayTask, ADataMailWithoutPayloadChangesNothing) {
    constexpr U16 kTempSensor = 0x0400; // the host status's temperature bit
    link(0, 0);
    const auto device = [&](bool withPayload) {
        auto* m = mail<GATEWAY_DATA_MESSAGE>(CMD_ID_GATEWAY_DATA);
        m->datatype = GW_TP_Sensor_OnOffLine;
        if (withPayload) {
            m->gwdata = H_MEMORY_pvMalloc(1);
            *static_cast<U8*>(m->gwdata) = 1;
        }
        gw_handle_mail(&m->msg.msghdr);
        tick(2);
    };
    device(true);
    ASSERT_NE(gw_state().localHostStatus & kTempSensor, 0);
    log.clear();
    device(false);
    EXPECT_NE(gw_state().localHostStatus & kTempSensor, 0);
    EXPECT_FALSE(logged("write 65/")) << "no host status is written for an empty mail";
}

// A depth alarm setting the linked unit changed on our depth reaches YSDA
// and is not sent back; the same value again sets no echo flag, so the next
// change made here is still sent.
TEST_F(GatewayTask, ReceivedAlarmSettingIsNotEchoedAndLeavesNoStaleFlag) {
    H_DATABASE_bUpdateEverythingFloat(FCID("YSDA"), 2.0f, P_NORMAL, D_DEPTH, nullptr,
                                      DB_NO_TIMEOUT);
    link(0x0001, 0x10); // it uses our depth
    put_float(regs, 801, 3.5f);
    auto news = [&] {
        regs[4] = 0x0021;
        regs[72] = 0x01;
        tick(4);
    };
    news();
    EXPECT_EQ(f32("YSDA"), 3.5f);
    EXPECT_TRUE(logged("read 801/2") || logged("read 801/4"));
    pump();
    EXPECT_EQ(gw_state().dbFlags, 0);
    EXPECT_EQ(gw_state().depthAttn & 0x1000, 0) << "the received value is not sent back";

    news(); // the same value once more
    EXPECT_EQ(gw_state().dbFlags, 0);

    H_DATABASE_bUpdateValueFloat(FCID("YSDA"), 4.25f, P_NORMAL);
    pump();
    EXPECT_EQ(gw_state().depthAttn & 0x1000, 0x1000) << "a change made here is sent";
    log.clear();
    tick(2);
    EXPECT_TRUE(logged("write 801/4"));
}

} // namespace

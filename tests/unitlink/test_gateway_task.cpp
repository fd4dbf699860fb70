// The gateway link task driven call by call: its requests are taken from
// the accessory link's mailbox and answered by a small gateway in the test
// (registers of the linked unit's side, attention bits cleared by the
// writes that acknowledge them), or by hand where a test needs one reply.
// The version gate, the handshake, the revision check and lock-out, the
// first gateway restart, the removal on an Ethernet network, and the echo
// flags of received alarm settings.
#include "unitlink/t_gateway_internal.h"

#include "accessory/t_acc.h"
#include "accessory/u_accessory.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/mail_payload.h"
#include "ui/t_alarm.h"
#include "unitlink/gateway_sharing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Request {
    U8 fc;
    U16 reg;
    U16 count;
    std::vector<U16> values;
    MSG_SEND_2_ACCESSORY* mail;
    std::string text() const {
        std::string s =
            (fc == 3 ? "read " : "write ") + std::to_string(reg) + "/" + std::to_string(count);
        for (U16 v : values)
            s += " " + std::to_string(v);
        return s;
    }
};

U16 get16(const U8* p) {
    return static_cast<U16>(p[0] << 8 | p[1]);
}

std::vector<Request> requests() {
    std::vector<Request> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_ACC_COMM)) {
        auto* m = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(h);
        const U8* t = m->pu8Transmit;
        Request r{t[1], get16(t + 2), get16(t + 4), {}, m};
        if (r.fc == 16)
            for (int i = 0; i < r.count; ++i)
                r.values.push_back(get16(t + 7 + 2 * i));
        out.push_back(r);
    }
    return out;
}

// Answers a request as the link returns it: a read with the values given,
// a write as accepted.
void answer(const Request& r, const std::vector<U16>& values = {}) {
    MSG_SEND_2_ACCESSORY* m = r.mail;
    U8* rx = m->pu8Receive;
    m->error = ERROR_NO_ERROR;
    if (r.fc == 3) {
        rx[1] = 3;
        rx[2] = static_cast<U8>(2 * r.count);
        for (int i = 0; i < r.count; ++i) {
            const U16 v = i < static_cast<int>(values.size()) ? values[i] : 0;
            rx[3 + 2 * i] = static_cast<U8>(v >> 8);
            rx[4 + 2 * i] = static_cast<U8>(v);
        }
    }
    gw_handle_mail(&m->header.msghdr);
}

void drain(MBOX box) {
    while (MSGHEADER* h = L_MBOX_Receive(box))
        mail_dispose(h);
}

// The task's own settings notifications.
void pump() {
    while (MSGHEADER* h = L_MBOX_Receive(M_GATEWAY))
        gw_handle_mail(h);
}

template <typename M> M* mail(CMD_ID cmd) {
    auto* m = static_cast<M*>(H_MEMORY_pvCalloc(1, sizeof(M)));
    reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd = cmd;
    return m;
}

void unit_found(bool state, U16 type, U16 version) {
    auto* m = mail<MSG_UNIT_FOUND>(CMD_ID_UNIT_FOUND);
    m->state = state ? TRUE : FALSE;
    m->unittype = type;
    m->versionSoftware = version;
    gw_handle_mail(&m->header.msghdr);
}

U32 u32(const char* key) {
    U32 v = 0xDEAD;
    db_read_valid_u32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v);
    return v;
}

F32 f32(const char* key) {
    F32 v = -1;
    db_read_valid_f32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v);
    return v;
}

// Alarm texts posted to the alarm task since last asked.
std::vector<std::string> alarms() {
    std::vector<std::string> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_ALARM)) {
        auto* a = reinterpret_cast<ALARM_SET_MESSAGE*>(h);
        if (a->header.Cmd == CMD_ID_SET_ALARM && a->pMessageString)
            out.push_back(a->pMessageString);
        mail_dispose(h);
    }
    return out;
}

class GatewayTask : public ::testing::Test {
  protected:
    // The linked unit's side as the gateway shows it to this unit, and the
    // attention words of this unit's head.
    std::map<U16, U16> regs;
    std::vector<std::string> log;

    void SetUp() override {
        for (auto [key, box] : {std::pair{"TACC", M_ACC_COMM}, std::pair{"TALR", M_ALARM}})
            H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), box,
                                            P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 0, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        gw_init();
        gw_handle_mail(&mail<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM)->msghdr);
        pump();
        regs[64] = NAVLINK_CONNECT_FULL;
        regs[43] = 3;
    }
    void TearDown() override {
        for (const Request& r : requests())
            answer(r);
        drain(M_GATEWAY);
        drain(M_ALARM);
        drain(M_ACCESSORY);
        drain(M_GATEWAY_NAV);
    }

    // Serves every request until the task posts no more, as the gateway
    // would; the written registers are logged.
    void serve() {
        for (int round = 0; round < 50; ++round) {
            pump();
            std::vector<Request> rs = requests();
            if (rs.empty()) return;
            for (const Request& r : rs) {
                log.push_back(r.text());
                if (r.fc == 3) {
                    std::vector<U16> v;
                    for (int i = 0; i < r.count; ++i)
                        v.push_back(regs[static_cast<U16>(r.reg + i)]);
                    answer(r, v);
                    continue;
                }
                for (int i = 0; i < r.count; ++i) {
                    const U16 reg = static_cast<U16>(r.reg + i);
                    if (reg == GW_REG_ATTENTION || (reg >= 67 && reg <= 72))
                        regs[reg] &= static_cast<U16>(~r.values[i]);
                }
                answer(r);
            }
        }
        FAIL() << "the task never stopped posting";
    }
    bool logged(const std::string& prefix) const {
        for (const std::string& l : log)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Found, handshake done, the linked unit's status and request as given.
    void link(U16 remoteStatus, U16 remoteRequest) {
        regs[65] = remoteStatus;
        regs[66] = remoteRequest;
        unit_found(true, 0, 4900);
        serve();
        ASSERT_EQ(gw_state().status, GW_ACCESSORY_READY);
    }
    // Ticks until the tick counter has the parity wanted, serving each.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            gw_tick();
            serve();
        }
    }
};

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

void put_float(std::map<U16, U16>& r, U16 reg, F32 f) {
    U16 w[2];
    gw_put_float(w, 0, f);
    r[reg] = w[0];
    r[static_cast<U16>(reg + 1)] = w[1];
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

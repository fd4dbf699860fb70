// The network sonar client: task 67's reception of a server's ping stream,
// the registration with a server, and the ping task's side (connection,
// the server's messages, the loss of a server). The GMSG layer is replaced
// by a recorder; mails to the discovery client, the segmented-UDP receiver
// and the processing task are read from their mailboxes.
#include "sonar_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/system_state.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_n_ping_internal.h"
#include "sonar/wire/t_n_ping_share.h"
#include "sonar/tasks/t_n_process.h"
#include "sonar/tasks/t_net_ping_receive.h"
#include "sonar/wire/u_ping_image.h"
#include "support/task.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using support::eventually;

namespace test_ping_client {

constexpr U32 kServer = 0x1405A8C0; // 192.168.5.20, first octet lowest
constexpr U32 kOther = 0x1505A8C0;  // 192.168.5.21
constexpr U32 kPort = 50688;
constexpr U32 kOwnMac = 0x000123, kServerMac = 0x000456;

struct Sent {
    U32 ip;
    GMSG_ID_TYPE id;
    U32 a, b, c; // request: flag, limit, source; depth: the two floats' bits
};
std::mutex g_lock;
std::vector<Sent> g_sent;
bool g_refuse = false;

BOOLEAN record(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* payload, BOOLEAN) {
    Sent s{to->uAddr.Socket.u32Address, id, 0, 0, 0};
    if (id == GMSG_ID_SONAR_REQUEST_DATA) {
        const auto* r = static_cast<const sonarRequestDataType*>(payload);
        s.a = r->registerFlag;
        s.b = r->pingArrayLimit;
        s.c = r->u32SonarSource;
    } else if (id == GMSG_ID_SONAR_PING_DEPTH_DATA) {
        const auto* d = static_cast<const sonarPingDepthType*>(payload);
        std::memcpy(&s.a, &d->fActualDepthToListen, 4);
        std::memcpy(&s.b, &d->fActualDepthToPing, 4);
    }
    std::lock_guard<std::mutex> lock(g_lock);
    g_sent.push_back(s);
    return g_refuse ? FALSE : TRUE;
}

std::vector<Sent> take_sent() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Sent> out;
    out.swap(g_sent);
    return out;
}

U32 get_u32(const char (&k)[5], U32 fallback = 0xDEADBEEF) {
    U32 v = fallback;
    H_DATABASE_bFetchU32(FCID(k), &v, nullptr, nullptr);
    return v;
}

// Mails of a mailbox, as text: "connect:S", "lost:DIALOG:REASON",
// "success:S", "stop:GROUP:PORT" or "ping:BEAM:SAMPLES".
std::string mails(MBOX box) {
    std::string out;
    while (MSGHEADER* h = L_MBOX_Receive(box)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (!out.empty()) out += ' ';
        switch (g->Cmd) {
        case CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE:
            out += "connect:" +
                   std::to_string(reinterpret_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(h)->eService);
            break;
        case CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE:
            out +=
                "success:" +
                std::to_string(
                    reinterpret_cast<NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE*>(h)->eServiceSel);
            break;
        case CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE: {
            const auto* l = reinterpret_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(h);
            out += "lost:" + std::to_string(l->u32SourceEnum) + ":" +
                   std::to_string(l->eConnectionLostReason);
            break;
        }
        case CMD_ID_SUDP_IN_REGISTER: {
            const auto* r = reinterpret_cast<MSG_SUDP_IN_REGISTER*>(h);
            out += std::string(r->doRegister ? "join:" : "stop:") +
                   std::string(r->mcastAddress, strnlen(r->mcastAddress, 16)) + ":" +
                   std::to_string(r->port) + (r->mailBox == M_NETPING ? "" : ":elsewhere");
            break;
        }
        case CMD_ID_SONAR_PROCESS_PING: {
            PING_DESCRIPTOR* d = reinterpret_cast<PING_MESSAGE*>(h)->pReturnDescriptor;
            out += "ping:" + std::to_string(d->Beam) + ":" + std::to_string(d->u32NumberOfSamples);
            ping_put_back(d);
            break;
        }
        default:
            out += "cmd" + std::to_string(g->Cmd);
        }
        H_MEMORY_vDumpMail(h);
    }
    return out;
}

// A received multicast mail whose body is the image of p followed by its
// samples (or `body` as given).
MSG_SUDP_IN_RECEIVE* datagram(const char* group, const std::vector<U8>& body) {
    auto* m = static_cast<MSG_SUDP_IN_RECEIVE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SUDP_IN_RECEIVE)));
    m->header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
    m->cpMessageBody = static_cast<U8*>(H_MEMORY_pvMalloc(body.empty() ? 1 : body.size()));
    if (!body.empty()) std::memcpy(m->cpMessageBody, body.data(), body.size());
    m->u32MessageLength = static_cast<U32>(body.size());
    std::memcpy(m->mcastAddress, group, std::min(std::strlen(group), sizeof m->mcastAddress));
    m->u32Port = 50880;
    return m;
}

std::vector<U8> image(const PING_DESCRIPTOR& d, U32 samples) {
    std::vector<U8> out(PING_IMAGE_BYTES + samples);
    U_PING_vEncodeImage(&d, samples, out.data());
    return out;
}

// One datagram through task 67's handling; TRUE when it reached processing.
bool receive(const char* group, const std::vector<U8>& body) {
    MSG_SUDP_IN_RECEIVE* m = datagram(group, body);
    const bool posted = net_ping_receive_one(m) != FALSE;
    H_MEMORY_vDumpMail(&m->header.msghdr);
    return posted;
}

GMSG_ADDRESS address(U32 ip, U32 port = kPort) {
    GMSG_ADDRESS a;
    GMSG_vMakeSocketAddress(&a, ip, port);
    return a;
}

NETWORK_REGISTER_4DATA_MESSAGE registration(BOOLEAN bRegister, U32 ip, const char (&key)[5]) {
    NETWORK_REGISTER_4DATA_MESSAGE m = {};
    m.header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
    m.bRegister = bRegister;
    m.ip = ip;
    m.port = kPort;
    m.userData = FCID(key);
    return m;
}

class NetClient : public ::testing::Test {
  protected:
    void SetUp() override {
        ping_reset();
        vInitialisePingDescriptorQueue();
        net_ping_receive_reset();
        net_ping_set_sender(record);
        take_sent();
        g_refuse = false;
        U_PING_vInitServerAddress();
        U_PING_vSetSystemState(STATE_NORMAL_RUN);
        U_PING_vSetPlayback(FALSE);
        for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s) {
            U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_INIT, s);
            net_ping_set_stream_group(s, "");
        }
        for (const char* k : {"ENPM", "ECPM", "ELPM", "YST1", "YST2", "YST3", "YST4", "SN2D",
                              "SNKV", "ISEN", "SFEF", "ITXD"})
            H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
        stest::set_u32("SMAC", kOwnMac);
        stest::set_u32("SSTS", 1);
        for (MBOX b : {M_PROCESS, M_SLPCLIENT, M_SUDPIN})
            mails(b);
        // A ping's time is the millisecond clock, which starts at 0 with the
        // process: past it, a time of 0 means no ping.
        ASSERT_TRUE(eventually([] { return H_TICK_u32ReadFreeRunningTimerInMilliSeconds() > 0; }));
    }
    void TearDown() override {
        net_ping_set_sender(nullptr);
        for (MBOX b : {M_PROCESS, M_SLPCLIENT, M_SUDPIN})
            mails(b);
    }
    // A source attached to kServer in the given state.
    static void attach(U16 source, NETWORK_CLIENT_STATE state) {
        U_PING_vSetServerAddress(address(kServer), source);
        U_PING_vSetNetworkClientState(state, source);
    }
    static S32 free_descriptors() { return L_QUEUE_Inquire(Q_PING); }
};

// What task 67 makes of one datagram: only a well-formed ping of a
// connected source reaches processing; everything else is dropped with its
// descriptor back in the pool and its body freed.
TEST_F(NetClient, ReceivedPingsReachProcessingOnlyWhenWhole) {
    attach(SONAR_SOURCE_2D, NETWORK_CLIENT_STATE_CONNECTED);
    attach(SONAR_SOURCE_KV, NETWORK_CLIENT_STATE_CONNECTED);
    stest::Ping p(600, 1, 200000);
    for (U32 i = 0; i < 600; ++i)
        p.raw[i] = static_cast<U8>(i * 7);
    const std::vector<U8> good = image(p.d, 600);
    const auto with = [&](auto change) {
        stest::Ping q(600, 1, 200000);
        change(q.d);
        return image(q.d, 600);
    };
    std::vector<U8> claimsMore = good; // counts 1,000 samples, carries 600
    claimsMore[4] = 0xE8;
    claimsMore[5] = 0x03;
    std::vector<U8> huge(PING_IMAGE_BYTES + PING_MAX_SAMPLES + 1);
    stest::Ping big(0, 1, 200000);
    U_PING_vEncodeImage(&big.d, 0, huge.data());
    huge[4] = static_cast<U8>((PING_MAX_SAMPLES + 1) & 0xFF); // 55,001 samples, all there
    huge[5] = static_cast<U8>((PING_MAX_SAMPLES + 1) >> 8);
    const bool has50 = (S_TRANSDUCER_u32GetBeamsSupportedByModel() & 0x4) != 0;
    const struct {
        const char* what;
        const char* group;
        std::vector<U8> body;
        bool posted;
    } rows[] = {
        {"a whole 2D ping", "239.0.5.20", good, true},
        {"an imaging ping", "239.2.5.20", with([](PING_DESCRIPTOR& d) { d.Beam = 3; }), true},
        {"a 360 ping of a source not connected", "239.4.5.20", good, false},
        {"a group of no sonar source", "239.9.5.20", good, false},
        {"a group that is no address", "garbage", good, false},
        {"more samples than came", "239.0.5.20", claimsMore, false},
        {"more than 55,000 samples", "239.0.5.20", huge, false},
        {"shorter than the image", "239.0.5.20", std::vector<U8>(good.begin(), good.begin() + 275),
         false},
        {"an empty datagram", "239.0.5.20", {}, false},
        {"beam 5", "239.0.5.20", with([](PING_DESCRIPTOR& d) { d.Beam = 5; }), false},
        // The fish scan stops the unit on a beam it does not know.
        {"beam 4", "239.0.5.20", with([](PING_DESCRIPTOR& d) { d.Beam = 4; }), false},
        {"a short-transmit ping", "239.0.5.20",
         with([](PING_DESCRIPTOR& d) { d.Beam = BEAM_SHORT_TRANSMIT; }), true},
        {"no frequency", "239.0.5.20",
         with([](PING_DESCRIPTOR& d) { d.u32TransmitFrequencyHertz = 0; }), false},
        {"samples without a period", "239.0.5.20",
         with([](PING_DESCRIPTOR& d) { d.u32SamplePeriodMicroSeconds = 0; }), false},
        {"50 kHz", "239.0.5.20",
         with([](PING_DESCRIPTOR& d) { d.u32TransmitFrequencyHertz = 50000; }), has50},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(receive(r.group, r.body), r.posted) << r.what;
        const std::string got = mails(M_PROCESS);
        EXPECT_EQ(got.empty(), !r.posted) << r.what << ": " << got;
        EXPECT_EQ(free_descriptors(), static_cast<S32>(PING_DESCRIPTOR_COUNT)) << r.what;
    }

    // The samples and fields arrive as sent, never as this unit's own.
    ASSERT_TRUE(receive("239.0.5.20", good));
    MSGHEADER* h = L_MBOX_Receive(M_PROCESS);
    ASSERT_NE(h, nullptr);
    PING_DESCRIPTOR* d = reinterpret_cast<PING_MESSAGE*>(h)->pReturnDescriptor;
    EXPECT_EQ(d->u32NumberOfSamples, 600u);
    EXPECT_EQ(d->u32TransmitFrequencyHertz, 200000u);
    EXPECT_FALSE(d->bIsLocal);
    EXPECT_EQ(std::memcmp(d->pu8RawSonarData, p.raw.data(), 600), 0);
    ping_put_back(d);
    H_MEMORY_vDumpMail(h);
    EXPECT_NE(T_NET_PING_RECEIVE_u32LastUpdateTick(0), 0u);
    EXPECT_EQ(T_NET_PING_RECEIVE_u32LastUpdateTick(4), 0u);
}

// A source still registering only learns its transducer from the first
// ping; during playback pings are dropped but still count as signs of
// life; with no free descriptor the ping is dropped.
TEST_F(NetClient, RegisteringPlaybackAndAnEmptyPool) {
    stest::Ping p(100, 1, 200000);
    const std::vector<U8> body = image(p.d, 100);
    attach(SONAR_SOURCE_2D, NETWORK_CLIENT_STATE_REGISTER);
    stest::set_u32("YST1", 77);
    EXPECT_FALSE(receive("239.0.5.20", body));
    EXPECT_EQ(get_u32("YST1"), 0u); // the directory of this program knows no transducer
    EXPECT_EQ(U_PING_eGetNetworkClientState(0), NETWORK_CLIENT_STATE_REGISTER);
    EXPECT_EQ(T_NET_PING_RECEIVE_u32LastUpdateTick(0), 0u);

    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, 0);
    U_PING_vSetSystemState(STATE_PLAYBACK);
    EXPECT_FALSE(receive("239.0.5.20", body));
    EXPECT_NE(T_NET_PING_RECEIVE_u32LastUpdateTick(0), 0u);
    U_PING_vSetSystemState(STATE_NORMAL_RUN);

    std::vector<PING_DESCRIPTOR*> held;
    PING_DESCRIPTOR* d = nullptr;
    while (L_QUEUE_Get(Q_PING, &d) == 0)
        held.push_back(d);
    EXPECT_FALSE(receive("239.0.5.20", body));
    for (PING_DESCRIPTOR* x : held)
        ping_put_back(x);
    EXPECT_TRUE(receive("239.0.5.20", body));
    EXPECT_EQ(mails(M_PROCESS), "ping:1:100");
}

// The 2D server hears the client's depth range with the first connected
// ping and then with every twelfth.
TEST_F(NetClient, DepthRangeGoesToTheServerEveryTwelfthPing) {
    attach(SONAR_SOURCE_2D, NETWORK_CLIENT_STATE_CONNECTED);
    stest::Ping p(50, 1, 200000);
    const std::vector<U8> body = image(p.d, 50);
    std::vector<int> asked;
    for (int n = 1; n <= 25; ++n) {
        receive("239.0.5.20", body);
        for (const Sent& s : take_sent())
            if (s.id == GMSG_ID_SONAR_PING_DEPTH_DATA && s.ip == kServer) asked.push_back(n);
    }
    EXPECT_EQ(asked, (std::vector<int>{1, 13, 25}));
    mails(M_PROCESS);
}

// Registering asks the server for 55,000 samples of the source and waits
// for its first message; a refused request is reported as a failed
// registration; a new server for the same source first leaves the old one.
TEST_F(NetClient, RegistrationWithAServer) {
    const NETWORK_REGISTER_4DATA_MESSAGE r2d = registration(TRUE, kServer, "SN2D");
    ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&r2d));
    std::vector<Sent> s = take_sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].ip, kServer);
    EXPECT_EQ(s[0].id, GMSG_ID_SONAR_REQUEST_DATA);
    EXPECT_EQ((std::vector<U32>{s[0].a, s[0].b, s[0].c}), (std::vector<U32>{1, 55000, 0}));
    EXPECT_EQ(U_PING_eGetNetworkClientState(0), NETWORK_CLIENT_STATE_REGISTER);
    GMSG_ADDRESS stored = {};
    U_PING_vGetServerAddress(&stored, 0);
    EXPECT_EQ(stored.uAddr.Socket.u32Address, kServer);
    EXPECT_EQ(mails(M_SLPCLIENT), "success:0");
    // The stream's group as the server builds it (no directory here).
    EXPECT_STREQ(net_ping_stream_group(0), "239.0.5.20");

    // Another server for the source: the old one is left first.
    const NETWORK_REGISTER_4DATA_MESSAGE other = registration(TRUE, kOther, "SN2D");
    ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&other));
    s = take_sent();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].ip, kServer);
    EXPECT_EQ(s[0].a, 0u);
    EXPECT_EQ(s[1].ip, kOther);
    EXPECT_EQ(s[1].a, 1u);
    EXPECT_STREQ(net_ping_stream_group(0), "239.0.5.21");
    mails(M_SLPCLIENT);

    // Refused: reported as a failed registration, nothing stored.
    g_refuse = true;
    const NETWORK_REGISTER_4DATA_MESSAGE kv = registration(TRUE, kServer, "SNKV");
    EXPECT_FALSE(T_NET_PING_RECEIVE_bHandleServerConnection(&kv));
    EXPECT_EQ(mails(M_SLPCLIENT), "lost:" + std::to_string(DIA_SONAR_KV_SOURCE_LOST) + ":" +
                                      std::to_string(CONNECTION_LOST_REG_FAILED));
    EXPECT_EQ(U_PING_eGetNetworkClientState(1), NETWORK_CLIENT_STATE_INIT);
    EXPECT_EQ(take_sent().size(), 1u);
    g_refuse = false;

    // A key that names no sonar source, and an unregistration with no
    // address, send nothing.
    const NETWORK_REGISTER_4DATA_MESSAGE gps = registration(TRUE, kServer, "SNGP");
    EXPECT_FALSE(T_NET_PING_RECEIVE_bHandleServerConnection(&gps));
    EXPECT_FALSE(T_NET_PING_RECEIVE_vUnregisterForNetworkData(0, kPort, FCID("SN2D")));
    EXPECT_TRUE(take_sent().empty());

    // Leaving the server: disconnected, its address forgotten.
    const NETWORK_REGISTER_4DATA_MESSAGE leave = registration(FALSE, kOther, "SN2D");
    ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&leave));
    EXPECT_EQ(U_PING_eGetNetworkClientState(0), NETWORK_CLIENT_STATE_DISCONNECTED);
    U_PING_vGetServerAddress(&stored, 0);
    EXPECT_EQ(stored.uAddr.Socket.u32Address, 0u);
}

// The ping task's side: the server's first message connects the source
// (ENPM set, ELPM cleared, the discovery client told); a transducer change
// counts only from the server of a received source; a ping sent as a
// message reaches processing, or is dropped when the pool is empty.
TEST_F(NetClient, TheServersMessagesConnectTheSource) {
    stest::set_u32("ELPM", 1);
    attach(SONAR_SOURCE_2D, NETWORK_CLIENT_STATE_REGISTER);
    stest::Ping p(300, 1, 200000);
    GMSG_HEADER header = {};
    header.SrcAddress = address(kServer, 40000);
    GMSG_INFO info = {};
    info.pMsgHeader = &header;
    info.pStructMsg = &p.d;
    T_N_PING_bHandleDataRecieve(M_PING, &info, nullptr, nullptr);
    EXPECT_EQ(U_PING_eGetNetworkClientState(0), NETWORK_CLIENT_STATE_CONNECTED);
    EXPECT_EQ(get_u32("ENPM"), 1u);
    EXPECT_EQ(get_u32("ELPM"), 0u);
    EXPECT_EQ(mails(M_SLPCLIENT), "connect:0");
    EXPECT_EQ(mails(M_PROCESS), "ping:1:300");
    // The first connected ping tells the server the depth range.
    std::vector<Sent> s = take_sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].id, GMSG_ID_SONAR_PING_DEPTH_DATA);

    std::vector<PING_DESCRIPTOR*> held;
    PING_DESCRIPTOR* d = nullptr;
    while (L_QUEUE_Get(Q_PING, &d) == 0)
        held.push_back(d);
    T_N_PING_bHandleDataRecieve(M_PING, &info, nullptr, nullptr);
    EXPECT_EQ(mails(M_PROCESS), "");
    for (PING_DESCRIPTOR* x : held)
        ping_put_back(x);
    T_N_PING_bHandleDataRecieve(M_PING, &info, nullptr, nullptr);
    EXPECT_EQ(mails(M_PROCESS), "ping:1:300");

    // Transducer changes: from the server of a received source only.
    sonarTransducerChangeType t = {0x3, 4};
    info.pStructMsg = &t;
    attach(SONAR_SOURCE_KV, NETWORK_CLIENT_STATE_REGISTER);
    stest::set_u32("YST2", 9);
    T_N_PING_bHandleTransducerChange(M_PING, &info, nullptr, nullptr);
    EXPECT_EQ(get_u32("YST1"), 4u);
    EXPECT_EQ(get_u32("YST2"), 9u); // source 1 is not received (ENPM bit 1 clear)
    EXPECT_EQ(U_PING_eGetNetworkClientState(1), NETWORK_CLIENT_STATE_REGISTER);
    header.SrcAddress = address(kOther);
    t.u32TransducerId = 5;
    T_N_PING_bHandleTransducerChange(M_PING, &info, nullptr, nullptr);
    EXPECT_EQ(get_u32("YST1"), 4u);
}

// A lost server: the discovery client hears which source and why, the
// server is left, and the stop request names the very stream that was
// joined (for the imaging source its own group and port 50882, not the 2D
// stream's).
TEST_F(NetClient, ALostServerIsLeftAndItsStreamStopped) {
    stest::set_u32("SN2D", kServerMac);
    stest::set_u32("SNKV", kServerMac);
    const NETWORK_REGISTER_4DATA_MESSAGE r2d = registration(TRUE, kServer, "SN2D");
    const NETWORK_REGISTER_4DATA_MESSAGE rkv = registration(TRUE, kServer, "SNKV");
    ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&r2d));
    ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&rkv));
    T_N_PING_vSetConnected(0);
    T_N_PING_vSetConnected(1);
    EXPECT_EQ(get_u32("ENPM"), 3u);
    take_sent();
    mails(M_SLPCLIENT);

    MSG_GMSG_DISCONNECT lost = {};
    lost.header.Cmd = CMD_ID_GMSG_DISCONNECT;
    lost.Mailbox = M_PING;
    lost.Address = address(kServer, 40123); // the connection's own port
    T_N_PING_bHandlePeerDisconnect(&lost, FALSE);
    const std::string reason = ":" + std::to_string(CONNECTION_LOST_DISCONNECT);
    EXPECT_EQ(mails(M_SLPCLIENT), "lost:10" + reason + " lost:11" + reason);
    EXPECT_EQ(mails(M_SUDPIN), "stop:239.0.5.20:50880 stop:239.2.5.20:50882");
    const std::vector<Sent> s = take_sent();
    ASSERT_EQ(s.size(), 2u);
    for (U32 k = 0; k < 2; ++k) {
        EXPECT_EQ(s[k].ip, kServer);
        EXPECT_EQ((std::vector<U32>{s[k].a, s[k].b, s[k].c}), (std::vector<U32>{0, 0, k}));
    }
    EXPECT_EQ(get_u32("ENPM"), 0u);
    EXPECT_EQ(get_u32("YST1"), 0u);
    EXPECT_EQ(get_u32("YST2"), 0u);
    for (U16 k = 0; k < 2; ++k)
        EXPECT_EQ(U_PING_eGetNetworkClientState(k), NETWORK_CLIENT_STATE_DISCONNECTED);

    // Nothing of it for a peer that serves nothing here; a silent server is
    // reported as a time-out.
    T_N_PING_bHandlePeerDisconnect(&lost, FALSE);
    EXPECT_EQ(mails(M_SLPCLIENT), "");
    const NETWORK_REGISTER_4DATA_MESSAGE again = registration(TRUE, kServer, "SN2D");
    ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&again));
    T_N_PING_vSetConnected(0);
    mails(M_SLPCLIENT);
    lost.header.Cmd = CMD_ID_SERVER_MONITOR_TIMEOUT;
    T_N_PING_bHandlePeerDisconnect(&lost, TRUE);
    EXPECT_EQ(mails(M_SLPCLIENT), "lost:10:" + std::to_string(CONNECTION_LOST_TIMEOUT));
    EXPECT_EQ(mails(M_SUDPIN), "stop:239.0.5.20:50880");
}

// Pointing a source at another unit: it no longer pings for itself, waits
// for the registration, and shows the other unit's transducer.
TEST_F(NetClient, SwitchingToAnotherUnitsSonar) {
    stest::set_u32("ELPM", 1);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, 0);
    T_N_PING_vSwitchToNetworkSonar(0, 4, kServerMac);
    EXPECT_EQ(get_u32("ELPM"), 0u);
    EXPECT_EQ(g_ping.u32LocalPingMask, 0u);
    EXPECT_EQ(U_PING_eGetNetworkClientState(0), NETWORK_CLIENT_STATE_DISCONNECTED);
    EXPECT_EQ(get_u32("YST1"), 4u);
}

// The receiving side's update of a source not yet set up makes it local,
// whoever's MAC it names, and leaves the local ping mask alone.
TEST_F(NetClient, AStartingSourceTurnsLocalOnTheReceivingSide) {
    for (U32 mac : {kServerMac, 0xFFFFFFFFu}) {
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_INIT, 0);
        T_NET_PING_RECEIVE_vUpdateSonarSource(mac, 0);
        EXPECT_EQ(U_PING_eGetNetworkClientState(0), NETWORK_CLIENT_STATE_LOCAL) << mac;
        EXPECT_EQ(get_u32("ELPM"), 0xDEADBEEFu) << mac;
    }
}

// Task 67 itself: a stream datagram mailed to it reaches processing.
TEST_F(NetClient, TaskTakesTheStreamFromItsMailbox) {
    L_MBOX_DefineSema(M_NETPING, SEMA_MBOX_NETPING_RECEIVE);
    attach(SONAR_SOURCE_2D, NETWORK_CLIENT_STATE_CONNECTED);
    support::start_task_once(NETPINGRECEIVETASK, T_NET_PING_RECEIVE_vMain);
    // The task forgets the server addresses as it starts.
    ASSERT_TRUE(eventually([] {
        GMSG_ADDRESS a = {};
        U_PING_vGetServerAddress(&a, 0);
        return a.uAddr.Socket.u32Address == 0;
    }));
    attach(SONAR_SOURCE_2D, NETWORK_CLIENT_STATE_CONNECTED);
    stest::Ping p(64, 0, 83000);
    MSG_SUDP_IN_RECEIVE* m = datagram("239.0.5.20", image(p.d, 64));
    L_MBOX_Send(M_NETPING, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    std::string got;
    ASSERT_TRUE(eventually([&] {
        got += mails(M_PROCESS);
        return !got.empty();
    }));
    EXPECT_EQ(got, "ping:0:64");
}

} // namespace test_ping_client

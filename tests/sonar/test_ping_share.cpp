// The sonar-sharing server and the settings mirroring: client requests and
// the client lists, the ping multicast and its sample limit, the per-client
// failure count, peer loss, and the mirrored settings between this unit,
// its clients and its server. Messages are handled through their wire form;
// what the unit sends is recorded instead of going out.
#include "sonar_test.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/model_features.h"
#include "sonar/tasks/t_n_ping_internal.h"
#include "sonar/wire/t_n_ping_share.h"
#include "sonar/tasks/t_n_process.h"
#include "sonar/wire/u_ping_image.h"
#include "support/log_flood.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sent {
    U32 ip, port;
    GMSG_ID_TYPE id;
    controlChangeType change; // control changes
    sonarTransducerChangeType transducer;
    std::vector<U8> bytes; // pings
};
std::vector<Sent> g_sent;
std::vector<U32> g_deadIps;

BOOLEAN record(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* data, U32 length) {
    Sent s{to->uAddr.Socket.u32Address, to->uAddr.Socket.u32Port, id, {}, {}, {}};
    if (id == GMSG_ID_SONAR_CONTROL_CHANGE) s.change = *static_cast<controlChangeType*>(data);
    if (id == GMSG_ID_SONAR_TRANSDUCER_CHANGE)
        s.transducer = *static_cast<sonarTransducerChangeType*>(data);
    if (id == GMSG_ID_SONAR_RECEIVE_DATA) {
        const U8* p = static_cast<U8*>(data);
        s.bytes.assign(p, p + length);
        H_MEMORY_vFree(data); // a sent ping's bytes are the sender's
    }
    g_sent.push_back(s);
    return std::find(g_deadIps.begin(), g_deadIps.end(), s.ip) == g_deadIps.end() ? TRUE : FALSE;
}

std::vector<Sent> sent_of(GMSG_ID_TYPE id) {
    std::vector<Sent> out;
    for (const Sent& s : g_sent)
        if (s.id == id) out.push_back(s);
    return out;
}

constexpr U32 kA = 0x0200000A, kB = 0x0300000A, kC = 0x0400000A, kServer = 0x0900000A;

GMSG_ADDRESS unit(U32 ip) {
    GMSG_ADDRESS a;
    GMSG_vMakeSocketAddress(&a, ip, PING_SERVICE_PORT);
    return a;
}

void request(U32 ip, U32 flag, U32 limit, U32 source) {
    sonarRequestDataType r{flag, limit, source};
    const GMSG_ADDRESS from = unit(ip);
    ASSERT_TRUE(ping_net_handle(GMSG_ID_SONAR_REQUEST_DATA, &from, &r));
}

void change_from(U32 ip, const char (&key)[5], U32 value, U32 advise) {
    controlChangeType c{FCID(key), value, advise};
    const GMSG_ADDRESS from = unit(ip);
    ASSERT_TRUE(ping_net_handle(GMSG_ID_SONAR_CONTROL_CHANGE, &from, &c));
}

std::vector<U32> list(U16 source) {
    std::vector<U32> out;
    for (auto* n = sonarSourcesArray[source]; n; n = n->next)
        out.push_back(n->u32ClientAddress);
    return out;
}

void set_mask(const char (&key)[5], U32 mask) {
    H_DATABASE_bUpdateValueU32(FCID(key), mask, P_NORMAL);
    MESSAGE_NEW_DATA m = {};
    m.FourCharId = FCID(key);
    m.dbValue.u32Val = mask;
    m.bValid = TRUE;
    vHandleNewData(&m);
}

// What the ping task's mailbox does with a mail.
void mail(GENERIC_MESSAGE* m) {
    ping_handle_mail(m);
    H_MEMORY_vDumpMail(m);
}

void mail_new_data(const char (&key)[5], U32 value) {
    H_DATABASE_bUpdateValueU32(FCID(key), value, P_NORMAL);
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FCID(key);
    m->dbValue.u32Val = value;
    m->bValid = TRUE;
    mail(&m->Header);
}

void mail_disconnect(CMD_ID cmd, U32 ip) {
    auto* m = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_DISCONNECT)));
    m->header.Cmd = cmd;
    m->Address = unit(ip);
    mail(&m->header);
}

std::vector<PING_DESCRIPTOR*> processing() {
    std::vector<PING_DESCRIPTOR*> out;
    while (MSGHEADER* m = L_MBOX_Receive(M_PROCESS)) {
        if (reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_SONAR_PROCESS_PING)
            out.push_back(reinterpret_cast<PING_MESSAGE*>(m)->pReturnDescriptor);
        H_MEMORY_vDumpMail(m);
    }
    return out;
}

class SonarShare : public ::testing::Test {
  protected:
    void SetUp() override {
        ping_reset();
        processing();
        vInitialisePingDescriptorQueue();
        U_PING_vSetSystemState(STATE_NORMAL_RUN);
        U_PING_vSetPlayback(FALSE);
        for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s) {
            U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, s);
            U_PING_vSetServerAddress(GMSG_ADDRESS{}, s);
        }
        for (const char* k : {"ECPM", "ENPM", "ELPM"})
            H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 0, P_NORMAL);
        ping_net_forget_clients();
        ping_net_start();
        g_sent.clear();
        g_deadIps.clear();
        ping_net_set_sender(record);
    }
    void TearDown() override {
        ping_net_forget_clients();
        ping_net_set_sender(nullptr);
        processing();
    }
};

} // namespace

// The descriptor as a message payload: every carried field comes back, the
// samples as many as were counted; a count beyond 55,000 or beyond the
// bytes there are is refused before anything is allocated for it.
TEST(SonarSharePayloads, PingDescriptorGoesFieldByField) {
    stest::Ping p(5, 1, 200000);
    for (U32 i = 0; i < 5; ++i)
        p.raw[i] = static_cast<U8>(10 + i);
    p.d.u8TransmitCycles = 7;
    p.d.Location = {TRUE, -123456, 654321};
    p.d.fDepthMetres = 12.25f;
    p.d.u32PingIndex = 99;
    p.d.bReversePing = TRUE;
    p.d.u32PPIPositionInfo = 0xA1B2C3D4;
    GMSG_INFO info;
    ASSERT_TRUE(GMSG_bCompose(&info, nullptr, nullptr, GMSG_ID_SONAR_RECEIVE_DATA,
                              &DT_PING_DESCRIPTOR, &p.d, 0, GMSG_NO_TOKEN, 0, FALSE, 0));
    info.bReceived = TRUE;
    ASSERT_TRUE(GMSG_bParse(&info, &DT_PING_DESCRIPTOR));
    const auto* got = static_cast<const PING_DESCRIPTOR*>(info.pStructMsg);
    EXPECT_EQ(got->u32NumberOfSamples, 5u);
    EXPECT_EQ(std::vector<U8>(got->pu8RawSonarData, got->pu8RawSonarData + 5),
              std::vector<U8>(p.raw.begin(), p.raw.begin() + 5));
    EXPECT_EQ(got->pu8TvgdData, nullptr);
    EXPECT_EQ(got->Beam, 1);
    EXPECT_EQ(got->u8TransmitCycles, 7);
    EXPECT_EQ(got->u32TransmitFrequencyHertz, 200000u);
    EXPECT_EQ(got->Location.s32LongitudeMM, -123456);
    EXPECT_EQ(got->Location.s32LatitudeMM, 654321);
    EXPECT_EQ(got->fDepthMetres, 12.25f);
    EXPECT_EQ(got->u32PingIndex, 99u);
    EXPECT_TRUE(got->bReversePing);
    EXPECT_EQ(got->u32PPIPositionInfo, 0xA1B2C3D4u);
    const std::vector<U8> wire(static_cast<U8*>(info.pRawMsg),
                               static_cast<U8*>(info.pRawMsg) + info.pMsgHeader->u32MsgSize);
    GMSG_bFree(&info);

    // The sample count sits at bytes 8..11 of the wire form.
    const struct {
        U32 count;
        size_t cut; // bytes taken off the end
    } refused[] = {{55001, 0}, {0xFFFFFFFFu, 0}, {6, 0}, {5, 1}, {5, wire.size() - 6}};
    for (const auto& r : refused) {
        std::vector<U8> bad = wire;
        std::memcpy(&bad[8], &r.count, 4);
        bad.resize(bad.size() - r.cut);
        void* value = nullptr;
        int remaining = static_cast<int>(bad.size()), size = 0;
        EXPECT_LT(DT_PING_DESCRIPTOR.pfDeserialize(&value, bad.data(), &remaining, &size,
                                                   &DT_PING_DESCRIPTOR),
                  0)
            << r.count << " " << r.cut;
        EXPECT_EQ(value, nullptr);
    }
}

// Requests build the client lists and the client ping mask: a client of
// source 1 is on the lists of sources 1 and 2 and sets only bit 1; a second
// client, of source 2, then sets bit 2; a client of source 0 gets the saved
// keys of the 2D rows at once. Giving a source up empties the lists and
// clears the bits; giving up source 0 with nobody on its list changes
// nothing.
TEST_F(SonarShare, RequestsKeepTheClientListsAndMask) {
    request(kA, 1, 1000, SONAR_SOURCE_KV);
    EXPECT_EQ(list(1), std::vector<U32>{kA});
    EXPECT_EQ(list(2), std::vector<U32>{kA});
    EXPECT_EQ(db_stored_u32(FCID("ECPM"), 0), 2u);
    request(kB, 1, 1000, SONAR_SOURCE_FV);
    EXPECT_EQ(list(1), (std::vector<U32>{kA, kB}));
    EXPECT_EQ(db_stored_u32(FCID("ECPM"), 0), 6u);
    EXPECT_EQ(ping_net_destinations(), 2u);
    EXPECT_TRUE(T_N_PING_bCheckActiveClientList(1));
    EXPECT_FALSE(T_N_PING_bCheckActiveClientList(0));

    g_sent.clear();
    H_DATABASE_bUpdateValueU32(FCID("SSSV"), 1, P_NORMAL);
    request(kC, 1, 2000, SONAR_SOURCE_2D);
    EXPECT_EQ(list(0), std::vector<U32>{kC});
    EXPECT_EQ(db_stored_u32(FCID("ECPM"), 0), 7u);
    const auto sync = sent_of(GMSG_ID_SONAR_CONTROL_CHANGE);
    ASSERT_FALSE(sync.empty());
    EXPECT_EQ(sync[0].ip, kC);
    EXPECT_EQ(sync[0].port, PING_SERVICE_PORT);
    EXPECT_EQ(sync[0].change.advise, 1u);
    EXPECT_TRUE(std::any_of(sync.begin(), sync.end(), [](const Sent& s) {
        return s.change.fcid == FCID("SSSV") && s.change.value == 1;
    }));

    request(kA, 0, 0, SONAR_SOURCE_KV);
    request(kB, 0, 0, SONAR_SOURCE_FV);
    EXPECT_TRUE(list(1).empty());
    EXPECT_TRUE(list(2).empty());
    EXPECT_EQ(db_stored_u32(FCID("ECPM"), 0), 1u);
    EXPECT_EQ(ping_net_destinations(), 1u);
    request(kC, 0, 0, SONAR_SOURCE_2D);
    EXPECT_EQ(db_stored_u32(FCID("ECPM"), 0), 0u);
    EXPECT_EQ(ping_net_destinations(), 0u);
    EXPECT_FALSE(T_N_PING_bActiveClients());

    // Source 0's list is empty: the request only finds no table entry.
    request(kA, 1, 1000, SONAR_SOURCE_KV);
    request(kA, 0, 0, SONAR_SOURCE_2D);
    EXPECT_EQ(list(1), std::vector<U32>{kA});
    EXPECT_EQ(db_stored_u32(FCID("ECPM"), 0), 2u);
    // A source that does not exist is refused outright.
    request(kB, 1, 1000, 9);
    EXPECT_EQ(ping_net_destinations(), 0u);
}

// A peer that asks for pings and gives them up as fast as it can, or asks
// for a source there is not, writes a line of each kind a period (and a
// count of those held back), not one per message.
TEST_F(SonarShare, ARequestFloodWritesAFewLines) {
    const auto begin = std::chrono::steady_clock::now();
    std::string out;
    const size_t refused = support::lines_logged(
        [] {
            for (int i = 0; i < 500; ++i) {
                request(kA, 1, 1000, SONAR_SOURCE_KV);
                request(kA, 0, 0, SONAR_SOURCE_KV);
                request(kB, 1, 1000, 9);
            }
        },
        "no sonar source", &out);
    // At most one line of each kind a period of the limit, however slow the
    // run. The limits outlive a test: a line an earlier test wrote in the
    // same period holds the flood's first one back, so none may be written.
    const auto spent = std::chrono::steady_clock::now() - begin;
    const size_t periods = static_cast<size_t>(spent / std::chrono::seconds(5) + 2);
    EXPECT_LE(refused, periods);
    // Five sources (both kinds of request, the refusals, the client lists'
    // additions and deletions), each a line and a count of those held back.
    EXPECT_LE(static_cast<size_t>(std::count(out.begin(), out.end(), '\n')), 10 * periods) << out;
    EXPECT_TRUE(list(1).empty());
    EXPECT_EQ(ping_net_destinations(), 0u);
}

// A client that registered for two sources holds two entries: giving one
// source up removes one, while a lost client takes both with it.
TEST_F(SonarShare, ALostClientLeavesWithEveryEntry) {
    request(kA, 1, 1000, SONAR_SOURCE_2D);
    request(kA, 1, 1000, SONAR_SOURCE_KV);
    EXPECT_EQ(ping_net_destinations(), 2u);
    request(kA, 0, 0, SONAR_SOURCE_KV);
    EXPECT_EQ(ping_net_destinations(), 1u);
    EXPECT_EQ(list(0), std::vector<U32>{kA});

    request(kA, 1, 1000, SONAR_SOURCE_KV);
    request(kB, 1, 1000, SONAR_SOURCE_2D);
    ASSERT_EQ(ping_net_destinations(), 3u);
    // The connection drops: A leaves every list and every entry; B stays.
    mail_disconnect(CMD_ID_GMSG_DISCONNECT, kA);
    EXPECT_EQ(list(0), std::vector<U32>{kB});
    EXPECT_TRUE(list(1).empty());
    EXPECT_TRUE(list(2).empty());
    EXPECT_EQ(ping_net_destinations(), 1u);
    EXPECT_EQ(db_stored_u32(FCID("ECPM"), 0), 1u);
    EXPECT_FALSE(g_ping.bLostClient);
    // So does a client whose monitor expired.
    mail_disconnect(CMD_ID_CLIENT_MONITOR_TIMEOUT, kB);
    EXPECT_EQ(ping_net_destinations(), 0u);
    EXPECT_EQ(db_stored_u32(FCID("ECPM"), 0), 0u);
    // A unit that is no client changes nothing.
    mail_disconnect(CMD_ID_GMSG_DISCONNECT, kC);
    EXPECT_EQ(ping_net_destinations(), 0u);
    EXPECT_FALSE(g_ping.bLostClient);
    // A client of the 360 source is on no list, yet its loss still frees its
    // entry (else the unit would ping for it for ever).
    request(kC, 1, 1000, SONAR_SOURCE_360);
    ASSERT_EQ(ping_net_destinations(), 1u);
    mail_disconnect(CMD_ID_GMSG_DISCONNECT, kC);
    EXPECT_EQ(ping_net_destinations(), 0u);
    EXPECT_FALSE(ping_net_has_clients());
}

// One multicast per ping to the source's group and port, cut to the first
// client's limit; this unit's own display gets the same cut ping. The
// image carries the ping's fields; pings of a source nobody takes, and
// recorded pings, stay here.
TEST_F(SonarShare, PingsGoToTheClientsCutToTheFirstLimit) {
    g_ping.bSonarEnabled = TRUE;
    request(kA, 1, 1000, SONAR_SOURCE_2D);
    request(kB, 1, 3000, SONAR_SOURCE_2D);
    PING_DESCRIPTOR* d = ping_take_descriptor();
    d->Beam = 1;
    d->u32NumberOfSamples = 2500;
    d->u32TransmitFrequencyHertz = 200000;
    d->fDepthMetres = 8.5f;
    for (U32 i = 0; i < 2500; ++i)
        d->pu8RawSonarData[i] = static_cast<U8>(i);
    X_pingDataDirector(SONAR_SOURCE_2D, FALSE, NETWORK_SONAR_PROCESS, 0, d, nullptr, nullptr);
    auto pings = sent_of(GMSG_ID_SONAR_RECEIVE_DATA);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].port, 50880u);
    ASSERT_EQ(pings[0].bytes.size(), PING_IMAGE_BYTES + 1000);
    PING_DESCRIPTOR got{};
    const U8* samples = nullptr;
    ASSERT_TRUE(U_PING_bDecodeImage(pings[0].bytes.data(), pings[0].bytes.size(), &got, &samples));
    EXPECT_EQ(got.u32NumberOfSamples, 1000u);
    EXPECT_EQ(got.Beam, 1);
    EXPECT_EQ(got.fDepthMetres, 8.5f);
    EXPECT_FALSE(got.bIsLocal);
    EXPECT_EQ(samples[999], static_cast<U8>(999));
    const auto shown = processing();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->u32NumberOfSamples, 1000u);
    ping_put_back(shown[0]);

    // A side ping with no client of source 1, a recorded ping, and any ping
    // with the sonar switched off are not shared.
    g_sent.clear();
    for (int kind = 0; kind < 3; ++kind) {
        PING_DESCRIPTOR* e = ping_take_descriptor();
        e->Beam = kind == 0 ? 3 : 1;
        e->u32NumberOfSamples = 100;
        g_ping.bSonarEnabled = kind == 2 ? FALSE : TRUE;
        X_pingDataDirector(kind == 0 ? SONAR_SOURCE_KV : SONAR_SOURCE_2D, kind == 1,
                           NETWORK_SONAR_PROCESS, 0, e, nullptr, nullptr);
        for (PING_DESCRIPTOR* q : processing())
            ping_put_back(q);
    }
    EXPECT_TRUE(sent_of(GMSG_ID_SONAR_RECEIVE_DATA).empty());
}

// Each client counts its own failed sends: one that keeps failing is
// dropped at its twelfth failure in a row, while one that failed once and
// then got through stays. A client on two lists hears a transducer change
// once.
TEST_F(SonarShare, ADeadClientIsDroppedAlone) {
    request(kA, 1, 1000, SONAR_SOURCE_2D);
    request(kB, 1, 1000, SONAR_SOURCE_KV);
    g_sent.clear();
    H_DATABASE_bUpdateValueU32(FCID("SSTS"), 1, P_NORMAL);
    T_N_PING_vSendTransducerChange();
    auto changes = sent_of(GMSG_ID_SONAR_TRANSDUCER_CHANGE);
    ASSERT_EQ(changes.size(), 2u); // B is on lists 1 and 2
    EXPECT_EQ(changes[0].transducer.u32TransducerId, 1u);
    EXPECT_EQ(changes[0].transducer.u32SupportedBeams, S_TRANSDUCER_u32GetBeamsForTransducer(1));

    g_deadIps = {kB};
    T_N_PING_vSendTransducerChange();
    EXPECT_EQ(ping_net_failures(kB), 1u);
    g_deadIps = {kA};
    for (int n = 1; n <= 12; ++n) {
        T_N_PING_vSendTransducerChange();
        EXPECT_EQ(ping_net_destinations(), n < 12 ? 2u : 1u) << n;
    }
    EXPECT_EQ(ping_net_failures(kB), 0u);
    // A stays on its list until it gives the source up or its loss is told.
    EXPECT_EQ(list(0), std::vector<U32>{kA});
}

// A client's depth range is what the server pings a source for when only
// clients take it; never shallower than 10 m, and only from a client.
TEST_F(SonarShare, ClientsDepthRange) {
    const GMSG_ADDRESS a = unit(kA), c = unit(kC);
    sonarPingDepthType depth{35.0f, 4.0f};
    ping_net_handle(GMSG_ID_SONAR_PING_DEPTH_DATA, &a, &depth); // no client yet
    EXPECT_EQ(g_ping.fNetworkActualDepthToListen, 0.0f);
    request(kA, 1, 1000, SONAR_SOURCE_2D);
    ping_net_handle(GMSG_ID_SONAR_PING_DEPTH_DATA, &c, &depth); // no client of any source
    EXPECT_EQ(g_ping.fNetworkActualDepthToListen, 0.0f);
    ping_net_handle(GMSG_ID_SONAR_PING_DEPTH_DATA, &a, &depth);
    EXPECT_EQ(g_ping.fNetworkActualDepthToListen, 35.0f);
    EXPECT_EQ(g_ping.fNetworkActualDepthToPing, 10.0f);
    sonarPingDepthType bad{std::nanf(""), 50.0f};
    ping_net_handle(GMSG_ID_SONAR_PING_DEPTH_DATA, &a, &bad);
    EXPECT_EQ(g_ping.fNetworkActualDepthToListen, 35.0f);
    EXPECT_EQ(g_ping.fNetworkActualDepthToPing, 10.0f);
}

// A change of a user-interface key on a unit that pings the source itself
// writes the saved key and goes to the source's clients as the saved key;
// on a unit that shows a source from a server it goes to the server.
TEST_F(SonarShare, UserChangesMirrorLocallyAndGoOut) {
    set_mask("ELPM", 3);
    request(kA, 1, 1000, SONAR_SOURCE_2D);
    request(kB, 1, 1000, SONAR_SOURCE_KV);
    g_sent.clear();
    mail_new_data("YSMD", 0x42480000); // 50.0
    EXPECT_EQ(db_stored_u32(FCID("SSMD"), 0), 0x42480000u);
    EXPECT_EQ(g_ping.db_MaximumDepthToPing, 50.0f);
    auto out = sent_of(GMSG_ID_SONAR_CONTROL_CHANGE);
    ASSERT_EQ(out.size(), 2u);
    for (const Sent& s : out) {
        EXPECT_EQ(s.change.fcid, FCID("SSMD"));
        EXPECT_EQ(s.change.advise, 1u);
    }
    EXPECT_EQ(out[0].ip, kA);
    EXPECT_EQ(out[1].ip, kB);
    // A key of no row goes nowhere.
    g_sent.clear();
    mail_new_data("SSEN", 1);
    EXPECT_TRUE(g_sent.empty());

    // Source 0 shown from a server: the user's change goes there, unmirrored.
    set_mask("ELPM", 0);
    set_mask("ENPM", 1);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, 0);
    U_PING_vSetServerAddress(unit(kServer), 0);
    g_sent.clear();
    mail_new_data("YSDA", 0x40A00000);
    out = sent_of(GMSG_ID_SONAR_CONTROL_CHANGE);
    ASSERT_EQ(out.size(), 2u); // the server, and client A of source 0
    EXPECT_EQ(out[0].ip, kA);
    EXPECT_EQ(out[0].change.fcid, FCID("SSDA"));
    EXPECT_EQ(out[1].ip, kServer);
    EXPECT_EQ(out[1].change.fcid, FCID("YSDA"));
    EXPECT_EQ(out[1].change.advise, 0u);
    EXPECT_NE(db_stored_u32(FCID("SSDA"), 0), 0x40A00000u);
}

// Received changes: a client's request is applied to the saved key, shown
// here when the source is local, and passed on to the other clients but
// not back; a saved key from the connected server sets the user-interface
// key and goes no further; anyone else is ignored.
TEST_F(SonarShare, ReceivedChangesFollowTheirSender) {
    set_mask("ELPM", 1);
    request(kA, 1, 1000, SONAR_SOURCE_2D);
    request(kB, 1, 1000, SONAR_SOURCE_2D);
    g_sent.clear();
    change_from(kA, "YSFI", 3, 0);
    EXPECT_EQ(db_stored_u32(FCID("SSFI"), 0), 3u);
    EXPECT_EQ(db_stored_u32(FCID("YSFI"), 0), 3u);
    auto out = sent_of(GMSG_ID_SONAR_CONTROL_CHANGE);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].ip, kB);
    EXPECT_EQ(out[0].change.fcid, FCID("SSFI"));
    EXPECT_EQ(out[0].change.advise, 1u);

    // From a unit that never registered, or a saved key from a client, or
    // a key of no row: nothing.
    g_sent.clear();
    change_from(kC, "YSFI", 4, 0);
    change_from(kA, "SSFI", 5, 0);
    change_from(kA, "SSEN", 0, 0);
    EXPECT_EQ(db_stored_u32(FCID("SSFI"), 0), 3u);
    EXPECT_EQ(db_stored_u32(FCID("YSFI"), 0), 3u);
    EXPECT_TRUE(g_sent.empty());

    // The server of source 0: its saved depth unit, metres, is shown in feet
    // on a domestic model; a user-interface key from it is ignored.
    const U32 model = db_stored_u32(FCID("SMDL"), 0);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), MODEL_K414R, P_NORMAL);
    ASSERT_TRUE(MODEL_bDomesticModel());
    set_mask("ELPM", 0);
    set_mask("ENPM", 1);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, 0);
    U_PING_vSetServerAddress(unit(kServer), 0);
    H_DATABASE_bUpdateValueU32(FCID("SUDP"), U_FEET, P_NORMAL);
    g_sent.clear();
    change_from(kServer, "SUDP", U_METRES, 1);
    EXPECT_EQ(db_stored_u32(FCID("YUDP"), 0), static_cast<U32>(U_FEET));
    change_from(kServer, "SSFI", 6, 1);
    EXPECT_EQ(db_stored_u32(FCID("YSFI"), 0), 6u);
    EXPECT_EQ(db_stored_u32(FCID("SSFI"), 0), 3u);
    change_from(kServer, "YSFI", 7, 1);
    EXPECT_EQ(db_stored_u32(FCID("YSFI"), 0), 6u);
    EXPECT_TRUE(g_sent.empty());
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), model, P_NORMAL);
}

// A new client of source 1 gets every valid saved key whose row includes
// KV, in row order; making source 3 local fills its user-interface keys,
// with 255 for YBMT when its saved key cannot be read.
TEST_F(SonarShare, NewClientsAndLocalSourcesTakeTheSavedKeys) {
    const char* const kv[] = {"SSSR", "SSLD", "SSNF", "SSNU", "SSMD",
                              "SSWA", "SUDP", "SDPO", "SSSF"};
    for (const char* k : kv)
        H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 5, P_NORMAL);
    request(kA, 1, 1000, SONAR_SOURCE_KV);
    std::vector<FOURCHARID> got, want;
    for (const Sent& s : sent_of(GMSG_ID_SONAR_CONTROL_CHANGE))
        got.push_back(s.change.fcid);
    for (const char* k : kv)
        want.push_back(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
    EXPECT_EQ(got, want);

    H_DATABASE_bUpdateValueU32(FCID("YBMT"), 7, P_NORMAL);
    // MBMT holds a value that has expired.
    H_DATABASE_bUpdateEverythingU32(FCID("MBMT"), 3, P_NORMAL, D_UNKNOWN, nullptr, 1);
    ASSERT_TRUE(support::eventually([] {
        bool valid = true;
        db_stored_u32(FCID("MBMT"), 0, &valid);
        return !valid;
    }));
    H_DATABASE_bUpdateValueU32(FCID("SMSD"), 12, P_NORMAL);
    H_DATABASE_vDeleteEntry(FCID("SMHL"));
    T_N_PING_vUpdateLocalDatabaseItems(3);
    EXPECT_EQ(db_stored_u32(FCID("YBMT"), 0), 255u);
    EXPECT_EQ(db_stored_u32(FCID("YMSD"), 0), 12u);
    EXPECT_EQ(db_stored_u32(FCID("YMHL"), 0), 0u);
    // A saved key that holds nothing yet leaves its owner's later default
    // for the user-interface key standing.
    H_DATABASE_bUpdateValueU32(FCID("YMHL"), 4, P_DEFAULT_SETTING);
    EXPECT_EQ(db_stored_u32(FCID("YMHL"), 0), 4u);
}

// Without an address the network set-up opens nothing; a factory reset
// there forgets every client.
TEST_F(SonarShare, NoAddressNoService) {
    const S32 before = U_PING_s32GetServerMonitorHandle(0);
    T_N_PING_SetupNetworkInterface();
    EXPECT_EQ(U_PING_s32GetServerMonitorHandle(0), before);
    request(kA, 1, 1000, SONAR_SOURCE_2D);
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_RESET_POS;
    mail(m);
    EXPECT_FALSE(T_N_PING_bActiveClients());
    EXPECT_EQ(db_stored_u32(FCID("ECPM"), 0), 0u);
}

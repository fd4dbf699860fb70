// The radar server's state machine and settings, fed sensor datagrams as its
// GMSG row hands them over, without a network: what CRSE, SRMC and the gain
// and STC tables become. Its sharing side, fed client messages the same way,
// with a recorder in place of the GMSG sender, and its playback of a
// recording. (The frames it sends are checked against the emulated sensor,
// and the sharing between real units, in tests/system.)
#include "support/child.h"
#include "core/runtime/datatype.h"
#include "core/runtime/gmsg.h"
#include "core/runtime/gmsg_info.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_networkdest.h"
#include "radar/image/radar_image.h"
#include "radar/tasks/t_radar_internal.h"
#include "radar/tasks/t_radar_server.h"
#include "radar/tasks/t_radar_server_internal.h"
#include "radar/share/u_radar_share.h"
#include "support/boot.h"
#include "support/kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<U8>;

U32 db(const char (&key)[5]) {
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(FCID(key), &v, nullptr, nullptr);
    return v;
}

// The sensor of these tests: 192.168.0.10, port 10001.
constexpr U32 kSensorAddress = 0x0A00A8C0u;
constexpr U32 kSensorPort = 10001;

void feed(const Bytes& datagram, U32 address = kSensorAddress, U32 port = kSensorPort) {
    std::vector<U8> block(sizeof(GMSG_HEADER) + datagram.size());
    auto* h = reinterpret_cast<GMSG_HEADER*>(block.data());
    std::memset(h, 0, sizeof *h);
    GMSG_vMakeSocketAddress(&h->SrcAddress, address, port);
    h->u32MsgSize = static_cast<U32>(datagram.size());
    h->u32MsgId = GMSG_ID_RADAR_RECEIVE_DATA;
    std::memcpy(block.data() + sizeof(GMSG_HEADER), datagram.data(), datagram.size());
    GMSG_INFO info = {};
    info.pMsgHeader = h;
    info.pRawMsg = block.data() + sizeof(GMSG_HEADER);
    EXPECT_TRUE(T_RADAR_SERVER_bHandleDataRecieve(M_RADAR_SERVER, &info, nullptr, nullptr));
}

Bytes image_packet(U8 position = 0) {
    Bytes p(1068, 0);
    p[0] = '{';
    p[37] = 4;
    p[39] = 0x02; // 512 samples
    p[41] = 0x04; // 1024 sweeps
    p[42] = position;
    return p;
}

class RadarServer : public ::testing::Test {
  protected:
    void SetUp() override {
        radar_srv::s_eRadarState = RADAR_STATE_NOT_PRESENT;
        // The sensor says where it is (again, when an earlier test found it).
        feed({'#', 0xA9, 192, 168, 0, 10, 0x0D});
        radar_srv::s_u32ModelCode = 0;
        radar_srv::s_u32RadarLastResponse = 0;
        std::memset(&radar_srv::s_GainTable, 0, sizeof radar_srv::s_GainTable);
        std::memset(&radar_srv::s_STCTable, 0, sizeof radar_srv::s_STCTable);
        T_RADAR_SERVER_vSetDefaults(FALSE);
    }
};

TEST_F(RadarServer, WarmUpSetUpTransmitAndStop) {
    struct Step {
        const char* what;
        Bytes datagram;
        U32 state;
    };
    Bytes standby(67, 0);
    standby[0] = '#';
    standby[1] = 0x9A;
    standby[2] = 0x01;
    const Step steps[] = {
        {"count-down", {'$', 'a', 30, 0x0D}, RADAR_STATE_WARMING_UP},
        {"ignored warm-up value", {'$', 'a', 0xA5, 0x0D}, RADAR_STATE_WARMING_UP},
        {"a short status reply is dropped", {'#', 0x9A, 0x01, 0x0D}, RADAR_STATE_WARMING_UP},
        {"warm-up done: set up, ready", {'&', 'a', 0x11, 0x0D}, RADAR_STATE_READY},
        {"image data", image_packet(), RADAR_STATE_ACTIVE},
        {"transmit off", {'#', 't', 0x00, 0x0D}, RADAR_STATE_READY},
        {"transmit on", {'#', 't', 0x11, 0x0D}, RADAR_STATE_ACTIVE},
        {"heartbeat while active, not timed: stop", {'#', 0xAB, 0x11, 0x0D}, RADAR_STATE_READY},
    };
    for (const Step& s : steps) {
        feed(s.datagram);
        EXPECT_EQ(db("CRSE"), s.state) << s.what;
        EXPECT_EQ(db("IRDR"), s.state) << s.what;
    }
    BOOLEAN on = TRUE;
    H_DATABASE_bFetchBoolean(FCID("CRXM"), &on, nullptr, nullptr);
    EXPECT_FALSE(on) << "the stop action switched transmission off";
    EXPECT_NE(radar_srv::s_u32RadarLastResponse, 0u);
}

TEST_F(RadarServer, StandbyStatusOrHeartbeatBringsALostSensorUp) {
    Bytes standby(67, 0);
    standby[0] = '#';
    standby[1] = 0x9A;
    standby[2] = 0x01;
    feed(standby);
    EXPECT_EQ(db("CRSE"), static_cast<U32>(RADAR_STATE_READY));
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_NOT_PRESENT);
    feed({'#', 0xAB, 0x11, 0x0D});
    EXPECT_EQ(db("CRSE"), static_cast<U32>(RADAR_STATE_READY));
}

// Any host on the link can send to the sensor port: only the sensor found
// moves the radar's state or reaches the picture.
TEST_F(RadarServer, DatagramsOfOtherSendersChangeNothing) {
    constexpr U32 kStranger = 0x0B00A8C0u; // 192.168.0.11
    feed({'&', 'a', 0x11, 0x0D});
    ASSERT_EQ(db("CRSE"), static_cast<U32>(RADAR_STATE_READY));
    Bytes standby(67, 0);
    standby[0] = '#';
    standby[1] = 0x9A;
    standby[2] = 0x01;
    struct Case {
        const char* what;
        Bytes datagram;
        U32 address, port;
    };
    const Case cases[] = {
        {"count-down", {'$', 'a', 30, 0x0D}, kStranger, kSensorPort},
        {"image data", image_packet(8), kStranger, kSensorPort},
        {"transmit on", {'#', 't', 0x11, 0x0D}, kStranger, kSensorPort},
        {"the sensor's address, another port", image_packet(12), kSensorAddress, 40000},
        {"an address answer naming itself",
         {'#', 0xA9, 192, 168, 0, 11, 0x0D},
         kStranger,
         kSensorPort},
        {"then its image data", image_packet(16), kStranger, kSensorPort},
        {"an address answer naming the sensor",
         {'#', 0xA9, 192, 168, 0, 10, 0x0D},
         kStranger,
         kSensorPort},
        {"a model code", {'#', 'r', 9, 0x0D}, kStranger, kSensorPort},
    };
    radar_srv::s_eCurrentView = RADAR_VIEW_PRIORITY;
    const U32 model = db("SRMC");
    for (const Case& c : cases) {
        feed(c.datagram, c.address, c.port);
        EXPECT_EQ(db("CRSE"), static_cast<U32>(RADAR_STATE_READY)) << c.what;
        EXPECT_EQ(radar_srv::s_u32RadarLastResponse, 0u) << c.what;
        EXPECT_EQ(db("SRMC"), model) << c.what;
        EXPECT_EQ(L_MBOX_Receive(M_RADAR_DATA), nullptr) << c.what << ": reached the picture";
    }
    feed(image_packet(20));
    EXPECT_EQ(db("CRSE"), static_cast<U32>(RADAR_STATE_ACTIVE)) << "the sensor's own still count";
    MSGHEADER* picture = L_MBOX_Receive(M_RADAR_DATA);
    EXPECT_NE(picture, nullptr) << "the sensor's own reach the picture";
    if (picture) H_MEMORY_vDumpMail(picture);
    radar_srv::s_eCurrentView = 0;
}

TEST_F(RadarServer, ModelCodeLoadsItsDefaultTablesOnce) {
    feed({'#', 'r', 10, 0x0D});
    EXPECT_EQ(db("SRMC"), 10u);
    EXPECT_EQ(db("SG00"), 200u);
    EXPECT_EQ(db("SS02"), 160u);
    EXPECT_EQ(db("SS16"), 175u);
    EXPECT_EQ(db("CRGN"), 200u);
    EXPECT_EQ(radar_srv::s_u32MaxOperationRange, 16u);
    // The user's gain at this range is kept when the same code comes again.
    H_DATABASE_bUpdateValueU32(FCID("SG00"), 77, P_NORMAL);
    radar_srv::s_GainTable.Data[0] = 77;
    feed({'#', 'r', 10, 0x0D});
    EXPECT_EQ(db("SG00"), 77u);
    // Another code replaces both tables.
    feed({'#', 'r', 9, 0x0D});
    EXPECT_EQ(db("SG00"), 128u);
    EXPECT_EQ(radar_srv::s_u32MaxOperationRange, 13u);
}

TEST_F(RadarServer, StoredRangeIndexOutsideTheTablesIsLimited) {
    H_DATABASE_bUpdateValueU32(FCID("SRRI"), 4000, P_NORMAL);
    T_RADAR_SERVER_vResetLocalItems();
    EXPECT_EQ(radar_srv::s_u32RangeIdx, 16u);
    F32 nm = 0;
    H_DATABASE_bFetchFloat(FCID("CRRG"), &nm, nullptr, nullptr);
    EXPECT_EQ(nm, 48.0f);
}

TEST_F(RadarServer, AutoTuneDoneEndsReady) {
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_AUTO_TUNE);
    radar_srv::s_u32AutoTuneStartTime = 5;
    feed({'$', 'A', '3', 0x0D});
    EXPECT_EQ(db("CRSE"), static_cast<U32>(RADAR_STATE_READY));
    EXPECT_EQ(radar_srv::s_u32AutoTuneStartTime, 0u);
}

// A sensor that is found transmitting (back after a loss, or at start) turns
// the unit's transmission on, so the menus offer to stop it; a sensor still
// sending after the user's stop (or in playback's states) does not.
TEST_F(RadarServer, SensorFoundTransmittingTurnsTransmissionOn) {
    struct Case {
        const char* what;
        RADAR_STATE before;
        U32 systemState;
        Bytes datagram;
        BOOLEAN on;
    };
    const Case cases[] = {
        {"image packet of a sensor not present", RADAR_STATE_NOT_PRESENT, STATE_NORMAL_RUN,
         image_packet(), TRUE},
        {"transmit reply of a sensor not present",
         RADAR_STATE_NOT_PRESENT,
         STATE_NORMAL_RUN,
         {'#', 't', 0x11, 0x0D},
         TRUE},
        {"image packet after a stop", RADAR_STATE_READY, STATE_NORMAL_RUN, image_packet(), FALSE},
        {"image packet in simulation", RADAR_STATE_NOT_PRESENT, STATE_SIMULATION, image_packet(),
         FALSE},
    };
    const U32 systemState = radar_srv::s_u32SystemState;
    for (const Case& c : cases) {
        H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);
        radar_srv::s_bTransmissionOn = FALSE;
        radar_srv::s_u32SystemState = c.systemState;
        T_RADAR_SERVER_vSetRadarState(c.before);
        feed(c.datagram);
        BOOLEAN on = !c.on;
        H_DATABASE_bFetchBoolean(FCID("CRXM"), &on, nullptr, nullptr);
        EXPECT_EQ(on, c.on) << c.what;
        EXPECT_EQ(db("CRSE"), static_cast<U32>(RADAR_STATE_ACTIVE)) << c.what;
    }
    radar_srv::s_u32SystemState = systemState;
}

// Where the picture's centre falls, and the colours of its values.
TEST(RadarPicture, CentreAndEchoColours) {
    struct Case {
        WINDOW_LOCATION w;
        S32 x, y;
    };
    const Case cases[] = {
        {{0, 479, 799, 0}, 480, 240},   // full screen
        {{400, 479, 799, 0}, 600, 240}, // the right pane of a split at 400
        {{160, 479, 799, 0}, 480, 240}, // a window from x 160 keeps no strip
    };
    for (const Case& c : cases) {
        const POINT p = radar_view_centre(c.w);
        EXPECT_EQ(p.x, c.x) << c.w.s32ClipLeft;
        EXPECT_EQ(p.y, c.y) << c.w.s32ClipLeft;
    }
    EXPECT_EQ(radar_echo_colour(1, 1), 0xFFE2);
    EXPECT_EQ(radar_echo_colour(1, 7), 0x4F2B);
    EXPECT_EQ(radar_echo_colour(3, 8), 0xC618); // the blanked sector
    for (U8 v = 9; v <= 15; ++v)
        EXPECT_EQ(radar_echo_colour(2, v), 0xFFE5) << int(v); // drawn as 7
}

// ---------------------------------------------------------------------------
// Sharing with client units
// ---------------------------------------------------------------------------

struct Sent {
    MBOX mbox;
    GMSG_ADDRESS to;
    GMSG_ID_TYPE id;
    RADAR_SETTING_CHANGE change;
    bool raw;
    U32 length;
    U32 multiPacket;
};
std::vector<Sent> g_sent;

BOOLEAN record_send(MBOX mbox, const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE* type,
                    void* data, const GMSG_ALT_TRANSPORT* alt) {
    Sent s = {mbox, *to, id, {}, alt != nullptr && alt->bRaw, 0, 0};
    if (type == &DT_RADAR_SETTING_CHANGE) s.change = *static_cast<RADAR_SETTING_CHANGE*>(data);
    if (alt != nullptr) {
        s.length = alt->u32DataLength;
        s.multiPacket = alt->u32MultiPacket;
        H_MEMORY_vFree(data); // the sender's once taken
    }
    g_sent.push_back(s);
    return TRUE;
}

GMSG_ADDRESS peer(U32 lastOctet, U32 port) {
    GMSG_ADDRESS a;
    GMSG_vMakeSocketAddress(&a, 0x0000A8C0u | (lastOctet << 24), port); // 192.168.0.x
    return a;
}

template <typename T>
void deliver(BOOLEAN (*handler)(MBOX, GMSG_INFO*, void*, void*), const GMSG_ADDRESS& from,
             T payload) {
    GMSG_HEADER h = {};
    h.SrcAddress = from;
    GMSG_INFO info = {};
    info.pMsgHeader = &h;
    info.pStructMsg = &payload;
    EXPECT_TRUE(handler(M_RADAR_SERVER_TCP, &info, nullptr, nullptr));
}

void register_client(const GMSG_ADDRESS& from, U32 mac, U32 flag = 1) {
    deliver(T_RADAR_SERVER_bHandleNewRegisterRequest, from, radarRequestDataType{flag, mac});
}

// A change from the client at 192.168.0.9 (registered first by the tests
// that send one), or from another peer.
void change(FOURCHARID key, U32 value, const GMSG_ADDRESS& from = peer(9, 50113)) {
    deliver(T_RADAR_SERVER_bHandleSettingChange, from,
            RADAR_SETTING_CHANGE{CMD_ID_RADAR_SETTING_CHANGE, key, value, TRUE});
}

FOURCHARID key_of(const char* k) {
    return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]);
}

int listed() {
    U32 index = 0, word = 0;
    int n = 0;
    while (U_NETWORKDEST_gapNext(radar_srv::s_pNetworkDestinations, &index, &word) != nullptr)
        ++n;
    return n;
}

std::string key_text(FOURCHARID id) {
    return {static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
            static_cast<char>((id >> 16) & 0xFF), static_cast<char>(id >> 24)};
}

class RadarShare : public RadarServer {
  protected:
    void SetUp() override {
        RadarServer::SetUp();
        radar_srv::s_pNetworkDestinations = U_NETWORKDEST_pvNew();
        radar_srv::s_u32RadarMulticastIpAddress = 0x0500A8EFu; // 239.168.0.5 in memory order
        g_sent.clear();
        radar_server_set_sender(record_send);
    }
    void TearDown() override {
        radar_server_set_sender(nullptr);
        U_NETWORKDEST_pvFree(radar_srv::s_pNetworkDestinations);
        radar_srv::s_pNetworkDestinations = nullptr;
    }
};

// The payloads go through the standard serializer: a version word, then the
// members without padding, little-endian.
TEST(RadarShareWire, PayloadsAreSeventeenAndTwelveBytes) {
    RADAR_SETTING_CHANGE c = {CMD_ID_RADAR_SETTING_CHANGE, FCID("CRGN"), 0x01020304u, TRUE};
    radarRequestDataType r = {1, 0xA1B2C3D4u};
    struct Case {
        const G_DATA_TYPE* type;
        void* value;
        std::vector<U8> bytes;
    } const cases[] = {
        {&DT_RADAR_SETTING_CHANGE,
         &c,
         {1, 0, 0, 0, 133, 0, 0, 0, 'C', 'R', 'G', 'N', 4, 3, 2, 1, 1}},
        {&DT_RADAR_REQUEST_DATA, &r, {1, 0, 0, 0, 1, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1}},
    };
    for (const Case& k : cases) {
        void* out = nullptr;
        int remaining = 0, size = 0;
        const int n = k.type->pfSerialize(k.value, &out, &remaining, &size, k.type);
        ASSERT_EQ(n, static_cast<int>(k.bytes.size())) << k.type->pTypeId;
        EXPECT_EQ(std::vector<U8>(static_cast<U8*>(out), static_cast<U8*>(out) + n), k.bytes)
            << k.type->pTypeId;
        H_MEMORY_vFree(out);
    }
}

TEST_F(RadarShare, NewClientGetsTheFiftyFourValuesInOrder) {
    radar_srv::s_GainTable.Data[16] = 99;
    radar_srv::s_STCTable.Data[0] = 77;
    register_client(peer(7, 40000), 0x1234);
    std::vector<std::string> keys = {"CRSE", "SRMC", "CRXM", "CRXT",
                                     "SRIR", "SRHA", "SRPP", "CRSC"};
    for (int i = 0; i <= 16; ++i)
        keys.push_back("SS" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    for (const char* k : {"SRFC", "CRRG", "SRRI", "SRCT", "SRFT", "SRSB", "SRSE", "SRTR", "SRTP",
                          "SRTD", "SRMB", "CRGN"})
        keys.push_back(k);
    for (int i = 0; i <= 16; ++i)
        keys.push_back("SG" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    ASSERT_EQ(keys.size(), 54u);
    ASSERT_EQ(g_sent.size(), 54u);
    for (size_t i = 0; i < keys.size(); ++i) {
        const Sent& s = g_sent[i];
        EXPECT_EQ(key_text(s.change.FourCharId), keys[i]) << i;
        EXPECT_EQ(s.id, GMSG_ID_RADAR_SETTING_CHANGE);
        EXPECT_EQ(s.mbox, M_RADAR_SERVER_TCP);
        EXPECT_EQ(s.to.uAddr.Socket.u32Port, 50113u) << "the client's own port";
        EXPECT_EQ(s.change.Cmd, static_cast<U32>(CMD_ID_RADAR_SETTING_CHANGE));
        EXPECT_TRUE(s.change.bValid);
    }
    EXPECT_EQ(g_sent[8].change.dbValue, 77u);
    EXPECT_EQ(g_sent[53].change.dbValue, 99u);
    DB_DATA_TYPE range;
    range.u32Val = g_sent[26].change.dbValue;
    EXPECT_EQ(range.fVal, 0.125f) << "CRRG as the bits of a float";
}

// Re-registering replaces the entry, found by address or by MAC; a client
// past the twentieth is refused and gets nothing.
TEST_F(RadarShare, RegistrationsKeepOneEntryPerClient) {
    struct Step {
        const char* what;
        U32 octet, port, mac, flag;
        size_t sent;
        int listed;
    } const steps[] = {
        {"first", 7, 40000, 0x11, 1, 54, 1},
        {"same MAC, new address", 8, 40001, 0x11, 1, 54, 1},
        {"same address, another port", 8, 40002, 0x11, 1, 54, 1},
        {"another unit", 9, 40003, 0x22, 1, 54, 2},
        {"unregistering", 8, 40004, 0x11, 0, 0, 1},
        {"unregistering an unknown one", 3, 40004, 0x33, 0, 0, 1},
    };
    for (const Step& s : steps) {
        g_sent.clear();
        register_client(peer(s.octet, s.port), s.mac, s.flag);
        EXPECT_EQ(g_sent.size(), s.sent) << s.what;
        EXPECT_EQ(listed(), s.listed) << s.what;
    }
    for (U32 i = 0; i < NETWORKDEST_SLOTS - 1; ++i)
        register_client(peer(100 + i, 40000), 0x100 + i);
    EXPECT_EQ(listed(), NETWORKDEST_SLOTS);
    g_sent.clear();
    register_client(peer(200, 40000), 0x999);
    EXPECT_EQ(listed(), NETWORKDEST_SLOTS);
    EXPECT_TRUE(g_sent.empty()) << "a refused client gets no snapshot";
}

// A change from the network is written only when a registered client sends
// it, and only for the keys a client forwards; the unit's identity and
// state are not for any peer to set.
TEST_F(RadarShare, ClientChangesAreTakenOnlyForForwardedKeys) {
    H_DATABASE_bUpdateValueU32(FCID("CRGN"), 100, P_NORMAL);
    change(FCID("CRGN"), 141);
    EXPECT_EQ(db("CRGN"), 100u) << "not registered yet";
    register_client(peer(9, 40000), 0x99);
    change(FCID("CRGN"), 142, peer(8, 50113));
    EXPECT_EQ(db("CRGN"), 100u) << "another peer";
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x5555, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    change(FCID("SMAC"), 0x6666);
    change(FCID("CCST"), 9);
    change(FCID("TRDS"), 1);
    EXPECT_EQ(db("SMAC"), 0x5555u);
    EXPECT_EQ(db("CCST"), 3u);
    struct Case {
        const char* key;
        U32 value;
    } const taken[] = {{"CRGN", 140}, {"SRHA", 6}, {"SRSB", 50}, {"CRMT", 0}, {"SRTR", 12}};
    for (const Case& c : taken) {
        change(key_of(c.key), c.value);
        U32 v = 0xDEAD;
        H_DATABASE_bFetchU32(key_of(c.key), &v, nullptr, nullptr);
        EXPECT_EQ(v, c.value) << c.key;
    }
    DB_DATA_TYPE f;
    f.fVal = 3.0f;
    change(FCID("CRRG"), f.u32Val);
    F32 nm = 0;
    H_DATABASE_bFetchFloat(FCID("CRRG"), &nm, nullptr, nullptr);
    EXPECT_EQ(nm, 3.0f);
    f.fVal = std::nanf("");
    change(FCID("SRPP"), f.u32Val);
    F32 park = -1;
    H_DATABASE_bFetchFloat(FCID("SRPP"), &park, nullptr, nullptr);
    EXPECT_EQ(park, 0.0f) << "a value that is no angle is dropped";
}

TEST_F(RadarShare, TimedTransmissionStopsOnlyByTransmissionOff) {
    register_client(peer(9, 40000), 0x99);
    H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
    change(FCID("CRXT"), 0);
    BOOLEAN timed = FALSE, on = FALSE;
    H_DATABASE_bFetchBoolean(FCID("CRXT"), &timed, nullptr, nullptr);
    H_DATABASE_bFetchBoolean(FCID("CRXM"), &on, nullptr, nullptr);
    EXPECT_TRUE(timed);
    EXPECT_TRUE(on);
    change(FCID("CRXM"), 0);
    H_DATABASE_bFetchBoolean(FCID("CRXT"), &timed, nullptr, nullptr);
    H_DATABASE_bFetchBoolean(FCID("CRXM"), &on, nullptr, nullptr);
    EXPECT_FALSE(timed);
    EXPECT_FALSE(on);
}

TEST_F(RadarShare, DatagramsAreRelayedRawToTheGroupOnlyWithClients) {
    const std::vector<U8> packet(1068, 0x7B);
    T_RADAR_SERVER_vSendRadarMessageMulticast(packet.data(), 1068);
    EXPECT_TRUE(g_sent.empty()) << "nobody to relay to";
    register_client(peer(7, 40000), 0x11);
    g_sent.clear();
    T_RADAR_SERVER_vSendRadarMessageMulticast(packet.data(), 1068);
    ASSERT_EQ(g_sent.size(), 1u);
    const Sent& s = g_sent[0];
    EXPECT_EQ(s.mbox, M_RADAR_SERVER);
    EXPECT_TRUE(s.raw);
    EXPECT_EQ(s.length, 1068u);
    EXPECT_EQ(s.multiPacket, 1u);
    EXPECT_EQ(s.id, GMSG_ID_DEFAULT_UNKNOWN);
    EXPECT_EQ(s.to.uAddr.Socket.u32Address, 0x0500A8EFu);
    EXPECT_EQ(s.to.uAddr.Socket.u32Port, 50881u);
}

// ---------------------------------------------------------------------------
// Playback
// ---------------------------------------------------------------------------

std::vector<U8> record(U32 rangeIdx, U32 gain, U32 dataLen, U32 position) {
    MSG_RADAR_DATA m = {};
    m.u32Step = 4;
    m.u32SweepPosition = position;
    m.u32DataLen = dataLen;
    m.u32SweepsPerRevolution = 1024;
    m.u32SweepsPerPacket = 4;
    m.u32RangeIdx = rangeIdx;
    m.u32Gain = gain;
    std::memset(m.u32Data, 0x11, sizeof m.u32Data);
    std::vector<U8> r(RADAR_RECORD_SIZE);
    radar_record_encode(&m, r.data());
    return r;
}

int image_mails() {
    int n = 0;
    while (MSGHEADER* h = L_MBOX_Receive(M_RADAR_DATA)) {
        H_MEMORY_vDumpMail(h);
        ++n;
    }
    return n;
}

// One record a tick, the range and gain taken from it; a wrong marker costs
// one tick, a record no packet can be is skipped, and the end loops.
TEST_F(RadarShare, PlaybackStepsThroughTheRecordingAndLoops) {
    const std::string path = std::string(L_UTILS_cpGetPathnamePtr()) + "/RadarRecording";
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        auto put = [&f](const std::vector<U8>& r) {
            f.write(reinterpret_cast<const char*>(r.data()),
                    static_cast<std::streamsize>(r.size()));
        };
        put(record(4, 150, 1068, 0));
        f.write("XXXX", 4);            // a wrong marker
        put(record(40, 151, 1068, 4)); // no such range
        put(record(5, 152, 10, 8));    // shorter than a packet's header
        put(record(6, 153, 1068, 12));
        f.write("CRDR", 4); // cut short
    }
    radar_server_close_recording();
    radar_server_open_recording();
    radar_srv::s_bTransmissionOn = TRUE;
    struct Tick {
        const char* what;
        F32 range;
        U32 gain;
        int mails;
    } const ticks[] = {
        {"first record", U_RADAR_fConvertIdxToRange(4), 150, 1},
        {"wrong marker: nothing", U_RADAR_fConvertIdxToRange(4), 150, 0},
        {"range index 40: skipped", U_RADAR_fConvertIdxToRange(4), 150, 0},
        {"length 10: skipped", U_RADAR_fConvertIdxToRange(4), 150, 0},
        {"good record", U_RADAR_fConvertIdxToRange(6), 153, 1},
        {"cut short: rewound", U_RADAR_fConvertIdxToRange(6), 153, 0},
        {"from the start again", U_RADAR_fConvertIdxToRange(4), 150, 1},
    };
    image_mails();
    for (const Tick& t : ticks) {
        T_RADAR_SERVER_vSimulateRadar();
        F32 nm = 0;
        H_DATABASE_bFetchFloat(FCID("CRRG"), &nm, nullptr, nullptr);
        EXPECT_EQ(nm, t.range) << t.what;
        EXPECT_EQ(db("CRGN"), t.gain) << t.what;
        EXPECT_EQ(image_mails(), t.mails) << t.what;
    }
    radar_srv::s_bTransmissionOn = FALSE;
    T_RADAR_SERVER_vSimulateRadar();
    EXPECT_EQ(image_mails(), 0) << "nothing plays while transmission is off";
    radar_server_close_recording();
}

} // namespace

int main(int argc, char** argv) {
    support::tie_to_test_run();
    ::testing::InitGoogleTest(&argc, argv);
    // The working directory (where a recording is played from) is a folder of
    // the test's own.
    const std::string cwd = ::testing::TempDir() + "radar_cwd." + std::to_string(getpid());
    setenv("KORVID_CWD", cwd.c_str(), 1);
    support::reset_kernel_before_each_test(support::boot_kernel);
    return RUN_ALL_TESTS();
}

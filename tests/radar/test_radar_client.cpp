// The radar client task's mail handling in the test's thread, with a recorder
// in place of the GMSG sender: what the master's settings become here, what
// goes back to the master, and what the image task gets of the relayed
// datagrams. (Finding a master and the whole exchange between units are
// tested in tests/system.)
#include "core/runtime/gmsg_info.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/sudp.h"
#include "radar/tasks/t_radar_client.h"
#include "radar/tasks/t_radar_client_internal.h"
#include "radar/tasks/t_radar_data.h"
#include "radar/tasks/t_radar_server.h"
#include "ui/client/u_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace test_radar_client {

std::vector<RADAR_SETTING_CHANGE> g_forwarded;
std::vector<radarRequestDataType> g_requests;

BOOLEAN record_send(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE id, const G_DATA_TYPE*, void* data,
                    const GMSG_ALT_TRANSPORT*) {
    if (id == GMSG_ID_RADAR_SETTING_CHANGE)
        g_forwarded.push_back(*static_cast<RADAR_SETTING_CHANGE*>(data));
    else if (id == GMSG_ID_RADAR_REQUEST_DATA)
        g_requests.push_back(*static_cast<radarRequestDataType*>(data));
    return TRUE;
}

U32 db(const char (&key)[5]) {
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(FCID(key), &v, nullptr, nullptr);
    return v;
}

F32 db_float(const char (&key)[5]) {
    F32 v = -1;
    H_DATABASE_bFetchFloat(FCID(key), &v, nullptr, nullptr);
    return v;
}

U32 bits(F32 f) {
    DB_DATA_TYPE v;
    v.fVal = f;
    return v.u32Val;
}

// A setting change as the master pushes it.
void from_master(const char (&key)[5], U32 value) {
    RADAR_SETTING_CHANGE c = {CMD_ID_RADAR_SETTING_CHANGE, FCID(key), value, TRUE};
    GMSG_INFO info = {};
    info.pStructMsg = &c;
    EXPECT_TRUE(T_RADAR_CLIENT_bHandleSettingChange(M_RADAR_CLIENT, &info, nullptr, nullptr));
}

// A change notification as the local database sends it.
void local_change(const char (&key)[5], U32 value) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FCID(key);
    m->dbValue.u32Val = value;
    m->bValid = TRUE;
    radar_client_handle_mail(&m->Header.msghdr);
}

void datagram(const std::vector<U8>& bytes) {
    auto* m = static_cast<MSG_SUDP_IN_RECEIVE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SUDP_IN_RECEIVE)));
    m->header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
    m->cpMessageBody = static_cast<U8*>(H_MEMORY_pvMalloc(static_cast<U32>(bytes.size())));
    std::memcpy(m->cpMessageBody, bytes.data(), bytes.size());
    m->u32MessageLength = static_cast<U32>(bytes.size());
    m->u32Port = 50881;
    radar_client_handle_mail(&m->header.msghdr);
}

// The mails the image task got since the last call.
std::vector<MSG_RADAR_DATA> g_images;
std::vector<MSG_SECTOR_BLANK_DATA> g_sectors;
void take_image_mails() {
    g_images.clear();
    g_sectors.clear();
    while (MSGHEADER* h = L_MBOX_Receive(M_RADAR_DATA)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_RADAR_DATA)
            g_images.push_back(*reinterpret_cast<MSG_RADAR_DATA*>(h));
        else if (g->Cmd == CMD_ID_SECTOR_BLANK_DATA)
            g_sectors.push_back(*reinterpret_cast<MSG_SECTOR_BLANK_DATA*>(h));
        H_MEMORY_vDumpMail(h);
    }
}

std::vector<U8> image(U8 perPacket, U16 samples, U16 perRotation, U16 position, size_t size) {
    std::vector<U8> p(size, 0x33);
    p[0] = '{';
    p[37] = perPacket;
    p[38] = samples & 0xFF;
    p[39] = static_cast<U8>(samples >> 8);
    p[40] = perRotation & 0xFF;
    p[41] = static_cast<U8>(perRotation >> 8);
    p[42] = position & 0xFF;
    p[43] = static_cast<U8>(position >> 8);
    return p;
}

class RadarClient : public ::testing::Test {
  protected:
    void SetUp() override {
        radar_client_reset();
        T_RADAR_CLIENT_vSetDefaults(FALSE);
        radar_client_set_sender(record_send);
        g_forwarded.clear();
        g_requests.clear();
        take_image_mails();
    }
    void TearDown() override { radar_client_set_sender(nullptr); }
};

// What the master pushes is written here as it is, except what would index
// past the tables or make no angle.
TEST_F(RadarClient, MasterSettingsAreMirrored) {
    struct Case {
        const char* what;
        const char key[5];
        U32 value;
        const char read[5];
        U32 expected;
    } const cases[] = {
        {"gain table entry", "SG05", 140, "SG05", 140},
        {"STC table entry", "SS16", 90, "SS16", 90},
        {"radar state", "CRSE", RADAR_STATE_ACTIVE, "CRSE", RADAR_STATE_ACTIVE},
        {"radar state also as IRDR", "CRSE", RADAR_STATE_READY, "IRDR", RADAR_STATE_READY},
        {"range index", "SRRI", 7, "SRRI", 7},
        {"range index past the tables", "SRRI", 40, "SRRI", 16},
        {"model code", "SRMC", 10, "SRMC", 10},
        {"heading line", "SRHA", 6, "SRHA", 6},
        {"a key the client does not mirror", "ZZZZ", 77, "ZZZZ", 0xDEAD},
    };
    for (const Case& c : cases) {
        char key[5], read[5];
        std::memcpy(key, c.key, 5);
        std::memcpy(read, c.read, 5);
        from_master(key, c.value);
        EXPECT_EQ(db(read), c.expected) << c.what;
    }
    from_master("CRRG", bits(3.0f));
    EXPECT_EQ(db_float("CRRG"), 3.0f);
    from_master("SRPP", bits(90.0f));
    EXPECT_EQ(db_float("SRPP"), 90.0f);
    EXPECT_EQ(radar_client_park_position(), 256u);
    from_master("SRPP", bits(360.0f));
    EXPECT_EQ(db_float("SRPP"), 0.0f);
    EXPECT_EQ(radar_client_park_position(), 0u);
}

// A range every view scales by: one that is no number, or past the tables,
// leaves the last good range in place (the master's own sends come from the
// tables).
TEST_F(RadarClient, RangeThatNoPictureCanUseIsRefused) {
    from_master("CRRG", bits(3.0f));
    for (F32 bad : {std::numeric_limits<F32>::quiet_NaN(), std::numeric_limits<F32>::infinity(),
                    -std::numeric_limits<F32>::infinity(), 0.0f, -1.0f, 0.1f, 48.5f, 1e30f}) {
        from_master("CRRG", bits(bad));
        EXPECT_EQ(db_float("CRRG"), 3.0f) << bad;
    }
    for (F32 good : {0.125f, 0.75f, 48.0f}) {
        from_master("CRRG", bits(good));
        EXPECT_EQ(db_float("CRRG"), good);
    }
}

TEST_F(RadarClient, SectorGoesToTheImageTaskOnceBothHalvesCame) {
    from_master("SRSB", 50);
    take_image_mails();
    EXPECT_TRUE(g_sectors.empty());
    from_master("SRSE", 100);
    take_image_mails();
    ASSERT_EQ(g_sectors.size(), 1u);
    EXPECT_EQ(g_sectors[0].u32SectorBlankStart, 50u);
    EXPECT_EQ(g_sectors[0].u32SectorBlankEnd, 100u);
    EXPECT_EQ(db("SRSB"), 50u);
    EXPECT_EQ(db("SRSE"), 100u);
}

// A local change goes to the master once; the master's echo sets the mirror,
// so the local write of the echo is not sent back.
TEST_F(RadarClient, LocalChangesAreForwardedOnce) {
    local_change("CRGN", 140);
    EXPECT_TRUE(g_forwarded.empty()) << "no master yet";
    radar_client_set_master(0x0200A8C0u);
    local_change("CRGN", 140);
    ASSERT_EQ(g_forwarded.size(), 1u);
    EXPECT_EQ(g_forwarded[0].FourCharId, FCID("CRGN"));
    EXPECT_EQ(g_forwarded[0].dbValue, 140u);
    EXPECT_EQ(g_forwarded[0].Cmd, static_cast<U32>(CMD_ID_RADAR_SETTING_CHANGE));
    from_master("CRGN", 140);
    local_change("CRGN", 140);
    EXPECT_EQ(g_forwarded.size(), 1u) << "the echo is not sent back";
    struct Case {
        const char key[5];
        U32 value;
        size_t sent;
    } const cases[] = {
        {"SRHA", 6, 1},          {"SRSB", 50, 1}, {"CRXT", 0, 0},  {"CRXT", 1, 1},
        {"SRRI", 3, 0},          {"SMAC", 9, 0},  {"CVEW", 65, 0}, {"CRRG", bits(0.125f), 0},
        {"CRRG", bits(3.0f), 1},
    };
    for (const Case& c : cases) {
        char key[5];
        std::memcpy(key, c.key, 5);
        g_forwarded.clear();
        local_change(key, c.value);
        EXPECT_EQ(g_forwarded.size(), c.sent) << c.key << " " << c.value;
    }
}

// Image packets reach the image task only in a radar view, once per
// position, and only when the length their header gives fits.
TEST_F(RadarClient, ImagePacketsToTheImageTask) {
    datagram(image(4, 512, 1024, 0, 1068));
    take_image_mails();
    EXPECT_TRUE(g_images.empty()) << "no radar view";
    local_change("CVEW", RADAR_VIEW_PRIORITY);
    from_master("SRRI", 5);
    from_master("CRGN", 150);
    struct Case {
        const char* what;
        std::vector<U8> bytes;
        size_t mails;
    } const cases[] = {
        {"a packet", image(4, 512, 1024, 0, 1068), 1},
        {"the same position again", image(4, 512, 1024, 0, 1068), 0},
        {"the next one", image(4, 512, 1024, 4, 1068), 1},
        {"length beyond the datagram", image(8, 512, 1024, 8, 1068), 0},
        {"length beyond the mail", image(255, 0xFFFF, 1024, 12, 5000), 0},
        {"position past the turn", image(4, 512, 1024, 1024, 1068), 0},
        {"no sweeps per turn", image(4, 512, 0, 16, 1068), 0},
        {"a header cut short", std::vector<U8>{'{', 1, 2}, 0},
    };
    for (const Case& c : cases) {
        datagram(c.bytes);
        take_image_mails();
        EXPECT_EQ(g_images.size(), c.mails) << c.what;
    }
    datagram(image(4, 512, 1024, 20, 1068));
    take_image_mails();
    ASSERT_EQ(g_images.size(), 1u);
    const MSG_RADAR_DATA& m = g_images[0];
    EXPECT_EQ(m.u32DataLen, 1068u);
    EXPECT_EQ(m.u32Step, 4u);
    EXPECT_EQ(m.u32SweepPosition, 20u);
    EXPECT_EQ(m.u32SweepsPerPacket, 4u);
    EXPECT_EQ(m.u32RangeIdx, 5u);
    EXPECT_EQ(m.u32Gain, 150u);
}

TEST_F(RadarClient, SectorReplyIsTurnedBackByTheHeadingOffset) {
    from_master("SRHA", 10);
    datagram({'#', 0x9C, 0x08, 0x34, 0x08, 0x34, 0x0D});
    take_image_mails();
    ASSERT_EQ(g_sectors.size(), 1u);
    EXPECT_EQ(g_sectors[0].u32SectorBlankStart, 72u);
    datagram({'#', 0x9C, 0x08}); // too short for a sector
    datagram({'&', 'a', 0x11});
    take_image_mails();
    EXPECT_TRUE(g_sectors.empty());
}

TEST_F(RadarClient, TimedTransmissionPhases) {
    H_DATABASE_bUpdateValueU32(FCID("SRTP"), 0, P_NORMAL);
    from_master("SRTP", 0);
    from_master("CRXT", 1);
    BOOLEAN on = FALSE;
    H_DATABASE_bFetchBoolean(FCID("CRXT"), &on, nullptr, nullptr);
    EXPECT_TRUE(on);
    radar_client_phase_timer(); // no standby time: no phase timer, nothing flips
    H_DATABASE_bFetchBoolean(FCID("CRXT"), &on, nullptr, nullptr);
    EXPECT_TRUE(on);
    from_master("CRXM", 0);
    H_DATABASE_bFetchBoolean(FCID("CRXM"), &on, nullptr, nullptr);
    EXPECT_FALSE(on);
}

// A registration that did not reach the master is sent again on the next
// tick of the network timer, and only until one goes out: counted as made,
// it left the client without the master's settings for good.
BOOLEAN g_sendFails = TRUE;
BOOLEAN failing_send(MBOX m, const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE* t,
                     void* data, const GMSG_ALT_TRANSPORT* alt) {
    record_send(m, to, id, t, data, alt);
    return g_sendFails ? FALSE : TRUE;
}

TEST_F(RadarClient, ARegistrationThatDidNotGoOutIsSentAgain) {
    radar_client_set_sender(failing_send);
    radar_client_set_joined(0x0A01A8C0);
    g_sendFails = TRUE;
    T_RADAR_CLIENT_vSetupNetworkInterface();
    T_RADAR_CLIENT_vSetupNetworkInterface();
    ASSERT_EQ(g_requests.size(), 2u);
    g_sendFails = FALSE;
    T_RADAR_CLIENT_vSetupNetworkInterface();
    T_RADAR_CLIENT_vSetupNetworkInterface();
    ASSERT_EQ(g_requests.size(), 3u);
    for (const radarRequestDataType& r : g_requests)
        EXPECT_EQ(r.registerFlag, 1u);
    // Registered now: a local change goes to the master.
    local_change("CRGN", 33);
    EXPECT_EQ(g_forwarded.size(), 1u);
}

TEST(RadarClientLog, StateNamesForEveryValue) {
    EXPECT_STREQ(radar_state_name(9), "RADAR_STATE_ACTIVE");
    EXPECT_STREQ(radar_state_name(10), "RADAR_STATE_TUNE_FAIL");
    EXPECT_STREQ(radar_state_name(11), "RADAR_STATE_UNKNOWN");
    EXPECT_STREQ(radar_state_name(0xFFFFFFFFu), "RADAR_STATE_UNKNOWN");
}

} // namespace test_radar_client

// Accessory software updates without the network: the update file's marks,
// the gateway's and the autopilot's message bytes, the offer URL, the search
// of a card folder (files written by tools/updatefile, whose check value is
// an independent reference), and the versions the search call-back learns.
#include "core/runtime/h_database.h"
#include "ethernet/update_wire/eth_update_wire.h"
#include "ethernet/task/t_eth_updater.h"
#include "ethernet/task/t_eth_updater_internal.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ethupd;

std::vector<U8> head_with(size_t size, size_t at, const std::vector<U8>& bytes) {
    std::vector<U8> head(size, 0x55);
    if (!bytes.empty() && at + bytes.size() <= size)
        std::memcpy(head.data() + at, bytes.data(), bytes.size());
    return head;
}

std::vector<U8> model_mark(U32 magic) {
    return {'X',
            'Y',
            'Z',
            'Z',
            'Y',
            static_cast<U8>(magic),
            static_cast<U8>(magic >> 8),
            static_cast<U8>(magic >> 16),
            static_cast<U8>(magic >> 24)};
}

std::vector<U8> version_mark(U32 v) {
    return {0x40,
            0x56,
            0x40,
            0x65,
            0x40,
            0x72,
            0x40,
            0x00,
            static_cast<U8>(v),
            static_cast<U8>(v >> 8),
            static_cast<U8>(v >> 16),
            static_cast<U8>(v >> 24)};
}

TEST(UpdateFileHead, TheTypeMarkCountsOnlyWhereItFitsTheBytesRead) {
    struct Case {
        size_t at;
        U32 written, wanted;
        bool found;
    };
    const Case cases[] = {
        {0, 110, 110, true},           {100, 110, 110, true},
        {503, 110, 110, true}, // ends at byte 511
        {504, 110, 110, false},        {505, 110, 110, false},
        {100, 346, 110, false},        {100, 346, 346, true},
        {100, 0x0100006E, 110, false}, // all four bytes count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        const auto head = head_with(kHeadBytes, c.at, model_mark(c.written));
        EXPECT_EQ(head_has_model(head.data(), head.size(), c.wanted), c.found);
    }
}

TEST(UpdateFileHead, TheFirstVersionMarkWithinTheHeadAndBeforeTheFileEndGivesTheVersion) {
    struct Case {
        size_t at;
        U32 fileSize;
        U32 version;
    };
    const Case cases[] = {
        {16, 1500, 1234},  // an ordinary file
        {500, 1500, 1234}, // mark and version end at the last byte read
        {501, 1500, 9999}, // the version would lie past the bytes read
        {499, 512, 1234},  // 13 bytes before the end of the file
        {500, 512, 9999},  // closer to the end: not tried
        {0, 12, 9999},     // a file of 12 bytes has no version
        {0, 13, 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " in " << c.fileSize);
        const auto head = head_with(kHeadBytes, c.at, version_mark(1234));
        EXPECT_EQ(head_version(head.data(), head.size(), c.fileSize), c.version);
    }
    const auto none = head_with(kHeadBytes, 0, {});
    EXPECT_EQ(head_version(none.data(), none.size(), 1500), kNoVersion);
    // Two marks: the first wins.
    auto two = head_with(kHeadBytes, 40, version_mark(200));
    std::memcpy(two.data() + 300, version_mark(300).data(), 12);
    EXPECT_EQ(head_version(two.data(), two.size(), 1500), 200u);
}

TEST(GatewayMessages, TagsAndFieldsGoOutAsTheGatewayReadsThem) {
    struct Case {
        U32 version;
        const char* digits;
    };
    const Case cases[] = {{12, "0012"}, {1234, "1234"}, {9999, "9999"}, {12345, "1234"}};
    for (const Case& c : cases) {
        U8 msg[kGatewayMsgBytes];
        gateway_version_msg(msg, c.version);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(msg), 8), std::string("WSWU") + c.digits);
    }
    U8 msg[kGatewayMsgBytes];
    gateway_msg(msg, "WTIM", kGatewayTime);
    const U8 wtim[] = {'W', 'T', 'I', 'M', 0x80, 0x3F, 0x11, 0x4D};
    EXPECT_EQ(0, std::memcmp(msg, wtim, 8));

    const U8 ack[] = {'A', 'C', 'K', ' '}, ackNoBlank[] = {'A', 'C', 'K', 0};
    EXPECT_TRUE(gateway_answer_is(ack, "ACK "));
    EXPECT_FALSE(gateway_answer_is(ackNoBlank, "ACK "));
    const U8 size[] = {0x00, 0x04, 0x00, 0x00};
    EXPECT_EQ(gateway_answer_number(size), 1024u);

    struct Size {
        U32 size;
        bool ok;
    };
    for (const Size& s : {Size{1023, false}, Size{1024, true}, Size{4096, true},
                          Size{1048575, true}, Size{1048576, false}, Size{0, false}})
        EXPECT_EQ(gateway_packet_size_ok(s.size), s.ok) << s.size;
}

TEST(GatewayOffer, TheUrlCarriesVersionSizeAndCheckValue) {
    char url[128];
    ASSERT_TRUE(offer_url(url, sizeof url, "ethhost", 1234, 524288, 0xBEEF, "10.0.0.5"));
    EXPECT_STREQ(url, "service:ethhost.veldrane:1234:00524288:0000beef:4d425ce7://10.0.0.5,50001");
    ASSERT_TRUE(offer_url(url, sizeof url, "ethhost", 12, 1500, 0x0001, "192.168.100.200"));
    EXPECT_STREQ(
        url, "service:ethhost.veldrane:0012:00001500:00000001:4d425ce7://192.168.100.200,50001");
    char small[40];
    EXPECT_FALSE(offer_url(small, sizeof small, "ethhost", 1234, 524288, 0xBEEF, "10.0.0.5"));
}

TEST(GatewayOffer, AnAccessoryUrlGivesItsVersionOnlyWithBothColons) {
    struct Case {
        const char* url;
        int result;
        U32 version;
    };
    const Case cases[] = {
        {"service:ethacc.veldrane:1200:00:x://10.77.0.2,1", 1, 1200},
        {"service:ethacc.veldrane:0042:", 1, 42},
        {"service:ethacc.veldrane:12:00://10.77.0.2", -1, 0},
        {"service:ethacc.veldrane", -1, 0},
        {"service:radarMaster.veldrane://10.77.0.2", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        U32 v = 0;
        EXPECT_EQ(client_url_version(c.url, "service:ethacc.veldrane", &v), c.result);
        EXPECT_EQ(v, c.version);
    }
}

TEST(QuillonMessages, TwelveLittleEndianBytesStartingWithQlsw) {
    QUILLON_UPDMSG m = {kQuillonFlag, UPDMSG_SEND_SW, 'C', 200, 2000};
    U8 raw[kQuillonMsgBytes];
    quillon_encode(m, raw);
    const U8 want[] = {'Q', 'l', 's', 'w', 74, 'C', 200, 0, 0xD0, 0x07, 0, 0};
    EXPECT_EQ(0, std::memcmp(raw, want, sizeof want));
    const QUILLON_UPDMSG back = quillon_decode(raw);
    EXPECT_EQ(back.u32Flag, kQuillonFlag);
    EXPECT_EQ(back.u8MsgId, UPDMSG_SEND_SW);
    EXPECT_EQ(back.u8File, 'C');
    EXPECT_EQ(back.u16Version, 200);
    EXPECT_EQ(back.u32Length, 2000u);
}

// The card folder of slot 0 under the program's root.
class UpdateSearch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* root = std::getenv("KORVID_ROOT");
        if (root == nullptr) {
            char dir[] = "/tmp/korvid-eup-XXXXXX";
            own_root_ = mkdtemp(dir);
            setenv("KORVID_ROOT", own_root_.c_str(), 1);
        }
    }
    static void TearDownTestSuite() {
        if (!own_root_.empty()) (void)!system(("rm -rf '" + own_root_ + "'").c_str());
    }
    static inline std::string own_root_;
    void SetUp() override {
        H_DATABASE_vInit();
        card_ = std::string(std::getenv("KORVID_ROOT")) + "/mnt/mmc0";
        ASSERT_EQ(0, system(("rm -rf '" + card_ + "' && mkdir -p '" + card_ + "'").c_str()));
    }
    void TearDown() override { (void)!system(("rm -rf '" + card_ + "'").c_str()); }

    // Writes a file with the tool; its "size N crc XXXX" line.
    std::string write(const std::string& name, const std::string& args) {
        const std::string cmd =
            std::string(UPDATEFILE_TOOL) + " '" + card_ + "/" + name + "' " + args;
        FILE* p = popen(cmd.c_str(), "r");
        char line[64] = {};
        if (p == nullptr || fgets(line, sizeof line, p) == nullptr) ADD_FAILURE() << cmd;
        if (p != nullptr) pclose(p);
        std::string s = line;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }

    std::string card_;
};

TEST_F(UpdateSearch, FindsTheFileOfTheTypeWithItsVersionSizeAndCheckValue) {
    struct Case {
        const char* name;
        const char* args;
        ETH_UPDATE_TYPE type;
        bool found;
        U32 version;
    };
    const Case cases[] = {
        {"gw.bin", "--type 110 --version 1234 --mark-at 100", NMEA2K, true, 1234},
        {"GW.Bin", "--type 110 --version 1234 --mark-at 100 --seed 7", NMEA2K, true, 1234},
        {"gw.bin", "--type 110 --version 1234 --mark-at 505 --version-at 16", NMEA2K, false, 0},
        {"gw.txt", "--type 110 --version 1234", NMEA2K, false, 0},
        {"gw.bin", "--type 110 --no-version", NMEA2K, true, kNoVersion},
        {"gw.bin", "--type 110 --version 1234 --size 511 --mark-at 100", NMEA2K, false, 0},
        {"ql.bin", "--type 346 --version 200 --size 2000", QL2C, true, 200},
        {"ql.bin", "--type 346 --version 200 --size 2000", NMEA2K, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args);
        SetUp();
        const std::string made = write(c.name, c.args);
        U32 size = 0, version = 0;
        U16 crc = 0;
        FS_FILE* f = T_ETH_UPDATER_pfFindUpdateFile(c.type, 0, &size, &version, &crc);
        EXPECT_EQ(f != nullptr, c.found);
        if (f == nullptr) continue;
        EXPECT_EQ(ftell(f), 0) << "the file is handed over at its start";
        fclose(f);
        EXPECT_EQ(version, c.version);
        char line[64];
        std::snprintf(line, sizeof line, "size %u crc %04x", size, crc);
        EXPECT_EQ(made, line);
    }
}

TEST(UpdateClients, TheSearchCallbackKeepsTheGatewaysVersionForTheInventory) {
    H_DATABASE_vInit();
    ETH_UPDATE_INFO& gw = s_UpdateInfo[NMEA2K];
    gw.clientVersion = 0;
    gw.bClientReady = FALSE;
    s_eUpdateState = SEARCHING;
    EXPECT_EQ(T_ETH_UPDATER_u32GetClientVersion("NMEA2K Gateway"), 0u);
    SLPError result = SLP_NETWORK_ERROR;
    EXPECT_EQ(
        T_ETH_UPDATER_bLookForClientsCallback(
            nullptr, "service:ethacc.veldrane:1200:00:x://10.77.0.2,50001", 60, SLP_OK, &result),
        SLP_TRUE);
    EXPECT_EQ(result, SLP_OK);
    EXPECT_TRUE(gw.bClientReady);
    EXPECT_EQ(T_ETH_UPDATER_u32GetClientVersion("NMEA2K Gateway"), 1200u);
    EXPECT_EQ(T_ETH_UPDATER_u32GetClientVersion("Quillon Controller"), 0u);
    EXPECT_EQ(T_ETH_UPDATER_u32GetClientVersion("Something Else"), 0u);
    // A search error is kept in the cookie; the last call leaves it.
    T_ETH_UPDATER_bLookForClientsCallback(nullptr, nullptr, 0, SLP_NETWORK_TIMED_OUT, &result);
    EXPECT_EQ(result, SLP_NETWORK_TIMED_OUT);
    T_ETH_UPDATER_bLookForClientsCallback(nullptr, nullptr, 0, SLP_LAST_CALL, &result);
    EXPECT_EQ(result, SLP_NETWORK_TIMED_OUT);
    gw.clientVersion = 0;
    gw.bClientReady = FALSE;
}

} // namespace

namespace {

SLPBoolean count_urls(SLPHandle, const char* url, unsigned short, SLPError err, void* cookie) {
    if (err == SLP_OK && url != nullptr) ++*static_cast<int*>(cookie);
    return SLP_TRUE;
}

// Without the unit's interface the autopilot's update service is neither
// announced nor listened for.
TEST(UpdateQuillon, WithoutAnInterfaceNothingIsAnnouncedAndNoPortOpens) {
    unsetenv("KORVID_IFACE");
    H_DATABASE_vInit();
    T_ETH_UPDATER_vInitQuillonUpdate();
    for (int tick = 0; tick < 3; ++tick)
        T_ETH_UPDATER_vQuillonTimer();
    EXPECT_FALSE(eth_updater_quillon_connected());
    SLPHandle h = nullptr;
    ASSERT_EQ(SLPOpen("en", SLP_FALSE, &h), SLP_OK);
    int found = 0;
    SLPFindSrvs(h, "service:QuillonUpdate.veldrane", nullptr, nullptr, count_urls, &found);
    SLPClose(h);
    EXPECT_EQ(found, 0);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(ethupd::kQuillonPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    close(fd);
}

} // namespace

namespace {

// The rows holding a colour: their number.
int rows_with(const BITMAP* bmp, COLOR c) {
    const U16* px = reinterpret_cast<const U16*>(bmp->pBuffer);
    int rows = 0;
    for (int y = 0; y < bmp->pixels_high; ++y)
        rows += std::find(px + y * bmp->pixels_wide, px + (y + 1) * bmp->pixels_wide, c) !=
                px + (y + 1) * bmp->pixels_wide;
    return rows;
}

// An older file for a present gateway asks first; the box keeps at most
// eight lines of the question however narrow the screen wraps it.
TEST(UpdatePrompt, TheQuestionBoxHoldsAtMostEightLines) {
    H_DATABASE_vInit();
    const COLOR outline = 0xF800, fill = 0x07E0, text = 0x001F;
    gCOLOR_pcolColorTable[67] = outline;
    gCOLOR_pcolColorTable[71] = fill;
    gCOLOR_pcolColorTable[68] = text;
    ETH_UPDATE_INFO& gw = s_UpdateInfo[NMEA2K];
    gw.pFile = tmpfile();
    ASSERT_NE(gw.pFile, nullptr);
    gw.updateVersion = 1234;
    gw.clientVersion = 1300;
    gw.bClientReady = TRUE;
    gw.bQueried = FALSE;

    struct Case {
        int width;
        int lines;
    };
    // 452 pixels of text take the question in four lines; 52 would need
    // far more than eight.
    for (const Case& c : {Case{800, 4}, Case{400, 8}}) {
        SCOPED_TRACE(c.width);
        s_s8RegisteredIndex = 0;
        s_eUpdateState = SEARCHING;
        T_ETH_UPDATER_vCheckClientFileReady(NMEA2K);
        EXPECT_EQ(s_eUpdateState, QUERYING);
        EXPECT_EQ(s_s8RegisteredIndex, NMEA2K);
        BITMAP* bmp = G_BUFFERS_pCreateBitmap(c.width, 480, nullptr, nullptr);
        ASSERT_NE(bmp, nullptr);
        G_BMP_vSet(bmp, 0x0841);
        T_ETH_UPDATER_vDrawStatus(bmp, nullptr);
        EXPECT_EQ(rows_with(bmp, outline), 24 * c.lines + 78);
        G_BUFFERS_vFreeBitmap(bmp);
    }
    fclose(gw.pFile);
    gw.pFile = nullptr;
    gw.bClientReady = FALSE;
    gw.clientVersion = 0;
    s_s8RegisteredIndex = 0;
    s_eUpdateState = SEARCHING;
}

} // namespace

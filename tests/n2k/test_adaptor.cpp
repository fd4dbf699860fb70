// The NMEA 2000 GPS adaptor: mails to the NMEA task and the satellite
// sentences.
#include "n2k_fixture.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "n2k/n2k_internal.h"
#include "n2k/nmea2ksource.h"
#include "n2k/u_nmea_adaptor.h"
#include "nmea/task/t_nmea.h"

#include <unistd.h>

#include "support/command.h"
#include "support/need.h"
#include "support/paths.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Mail {
    FOURCHARID fcid;
    DB_DATA_TYPE value;
    DATA_TYPE type;
};

std::vector<Mail> nmea_mails() {
    std::vector<Mail> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_NMEA)) {
        auto* m = reinterpret_cast<NMEA2K_MESSAGE*>(h);
        if (m->Header.Cmd == CMD_ID_NMEA2K_MESSAGE) out.push_back({m->fcid, m->dbdata, m->dtype});
        H_MEMORY_vFree(h);
    }
    return out;
}

void adapt(U32 item, U32 raw) {
    DB_DATA_TYPE v{};
    v.u32Val = raw;
    U_NMEA_Adaptor_vDataAdapt(FALSE, item, 0, &v, D_FLOAT, nullptr);
}
void adapt_f(U32 item, F32 f) {
    U32 raw;
    std::memcpy(&raw, &f, sizeof raw);
    adapt(item, raw);
}

// Status bits: elevation 8-15, azimuth 16-23, used 31.
U32 status(U32 elevation, U32 azimuth, bool used) {
    return (elevation << 8) | (azimuth << 16) | (used ? 0x80000000u : 0);
}

struct Sentences {
    bool made;
    std::string gsa;
    std::string gsv[5];
};
Sentences fetch() {
    char gsa[100] = {}, g[5][100] = {};
    Sentences s;
    s.made = U_NMEA_Adaptor_bFetchSatellites(gsa, g[0], g[1], g[2], g[3], g[4]) == TRUE;
    s.gsa = gsa;
    for (int i = 0; i < 5; ++i)
        s.gsv[i] = g[i];
    return s;
}

} // namespace

class AdaptorTest : public N2kTest {
  protected:
    void SetUp() override {
        N2kTest::SetUp();
        nmea_mails();
        U_NMEA_Adaptor_vUnregisterToNMEA2kView(NMEA0183_GPS_DEVICE);
        adapt_f(DI_HORIZONTAL_DILUTION_OF_PRECISION, 0);
        adapt(DI_GPS_FIX_TYPE, 2);
        nmea_mails();
        // Ages out every entry a test before left.
        advance(100000);
        fetch();
        advance(2000);
    }
    void TearDown() override {
        nmea_mails();
        U_NMEA_Adaptor_vRegisterToNMEA2kView(NMEA0183_GPS_DEVICE, EXTERNAL_NMEA0183_DEVICE);
        N2kTest::TearDown();
    }
};

TEST_F(AdaptorTest, ItemsBecomeSettingsMails) {
    EXPECT_TRUE(U_NMEA_Adaptor_bNMEA2kGPSSelected());
    struct Case {
        U32 item;
        F32 value;
        FOURCHARID fcid;
        F32 sent;
    };
    const Case cases[] = {{DI_SPEED_OVER_GROUND_GPS_SPEED, 36, FCID("ISOG"), 10},
                          {DI_COURSE_OVER_GROUND_TRUE, 123.5f, FCID("IHDG"), 123.5f},
                          {DI_POSITION_1, 26.5f, FCID("ILTD"), 26.5f},
                          {DI_POSITION_2, -80.25f, FCID("ILND"), -80.25f},
                          {DI_HORIZONTAL_DILUTION_OF_PRECISION, 1.2f, FCID("IHDP"), 1.2f}};
    for (const Case& c : cases) {
        adapt_f(c.item, c.value);
        const auto m = nmea_mails();
        ASSERT_EQ(1u, m.size()) << c.item;
        EXPECT_EQ(c.fcid, m[0].fcid);
        EXPECT_FLOAT_EQ(c.sent, m[0].value.fVal);
    }
    // Not finite: nothing goes to the NMEA task.
    adapt(DI_POSITION_1, 0x7F800000u);
    EXPECT_TRUE(nmea_mails().empty());
}

namespace {

// What the hand-over of a broadcast item asked of its caller: whether the
// item's source is the chosen GPS, and whether that source was listed by then.
struct Asked {
    U32 item;
    std::string source;
    bool listed;
};
std::vector<Asked> s_asked;
const char* const kChosen = "SIMUDATA\nKVD,GPS,Instance 0\n1001";

bool chosen_gps(U32 dataId, U32, const char* source) {
    const bool listed = NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceGPS) > 0;
    s_asked.push_back({dataId, source, listed});
    return std::strcmp(source, kChosen) == 0;
}

} // namespace

// A heartbeat and a value that is not a finite number stop at the door;
// any other item is asked about once its source is listed, and only the
// chosen GPS's items reach the NMEA task.
TEST_F(AdaptorTest, TheHandOverFeedsTheAdaptorOnlyTheChosenGpsItems) {
    const F32 lat = 26.5f;
    U32 latRaw;
    std::memcpy(&latRaw, &lat, sizeof latRaw);
    struct Case {
        const char* source;
        U32 item, raw;
        bool taken, mailed;
    };
    const Case cases[] = {
        {kChosen, DI_POSITION_1, latRaw, true, true},
        {"SIMUDATA\nKVD,GPS,Instance 1\n1002", DI_POSITION_1, latRaw, true, false},
        {kChosen, DI_POSITION_1, 0x7FC00000u, false, false}, // NaN
        {kChosen, DI_MAX, N2K_GATEWAY_HEARTBEAT, false, false},
    };
    for (const Case& c : cases) {
        s_asked.clear();
        Text t = text(c.source);
        EXPECT_EQ(c.taken, NMEA2kSource_bTakeNetworkItem(c.item, D_FLOAT, c.raw, t.bytes,
                                                         chosen_gps) != FALSE)
            << c.source << " " << c.item;
        ASSERT_EQ(c.taken ? 1u : 0u, s_asked.size());
        if (c.taken) {
            EXPECT_TRUE(s_asked[0].listed);
            EXPECT_EQ(c.item, s_asked[0].item);
        }
        const auto m = nmea_mails();
        ASSERT_EQ(c.mailed ? 1u : 0u, m.size()) << c.source;
        if (c.mailed) {
            EXPECT_EQ(FCID("ILTD"), m[0].fcid);
        }
    }
    EXPECT_EQ(2u, NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceGPS));
    EXPECT_TRUE(NMEA2kSource_bIsSourceValid());
}

TEST_F(AdaptorTest, FixTypes) {
    const std::pair<U32, U32> cases[] = {{0, 1}, {9, 1}, {2, 3}, {19, 3}, {8, 3}, {21, 1}, {17, 1}};
    for (const auto& [raw, fix] : cases) {
        adapt(DI_GPS_FIX_TYPE, raw);
        const auto m = nmea_mails();
        ASSERT_EQ(1u, m.size());
        EXPECT_EQ(FCID("IGSM"), m[0].fcid);
        EXPECT_EQ(fix, m[0].value.u32Val) << raw;
    }
}

TEST_F(AdaptorTest, FiveSatellitesMakeTwoGsvSentences) {
    const U32 prns[] = {1, 5, 12, 31};
    for (U32 p : prns) {
        adapt(DI_GNSS_PRN_1_STATUS + p - 1, status(40 + p, 200 + p, p != 31));
        adapt_f(DI_GNSS_SNR_1 + p - 1, 30.0f + p);
    }
    // A WAAS satellite, SBAS PRN 1: NMEA 0183 number 33.
    adapt(DI_WASS_PRN_1_STATUS, status(20, 100, false));
    const Sentences s = fetch();
    ASSERT_TRUE(s.made);
    EXPECT_EQ("NMGSV,2,1,5,01,41,201,31,05,45,205,35,12,52,212,42,31,71,231,61,*55", s.gsv[0]);
    EXPECT_EQ("NMGSV,2,2,5,33,20,100,00,*55", s.gsv[1]);
    EXPECT_EQ("", s.gsv[2]);
    EXPECT_EQ("NMGSA,A,3,01,05,12,,,,,,,,,,0.0,0.0,0.0*55", s.gsa);
    // Within 1.5 s: nothing new, buffers untouched.
    advance(1499);
    EXPECT_FALSE(fetch().made);
}

TEST_F(AdaptorTest, NoUsedSatelliteLeavesTwelveEmptyFields) {
    adapt(DI_GNSS_PRN_1_STATUS + 6, status(10, 20, false));
    const Sentences s = fetch();
    ASSERT_TRUE(s.made);
    EXPECT_EQ("NMGSV,1,1,1,07,10,020,00,*55", s.gsv[0]);
    EXPECT_EQ(0u, s.gsa.find("NMGSA,A,3,,,,,,,,,,,,,0.0,"));
    // Five seconds later without a status the satellite is gone.
    advance(5001);
    EXPECT_FALSE(fetch().made);
}

// The sentences as an independent NMEA 0183 parser reads them.
TEST_F(AdaptorTest, PynmeaReadsTheSatelliteSentences) {
    KORVID_NEED(support::run_command("/usr/bin/python3 -c 'import pynmea2'") == 0,
                "python3-nmea2 is needed (scripts/install-deps)");
    for (U32 p : {3u, 9u, 14u, 22u, 27u, 32u})
        adapt(DI_GNSS_PRN_1_STATUS + p - 1, status(10 + p, 100 + p, p < 20));
    adapt(DI_WASS_PRN_1_STATUS + 1, status(30, 150, true)); // SBAS PRN 2: number 34
    adapt_f(DI_GNSS_SNR_1 + 2, 44);
    adapt_f(DI_HORIZONTAL_DILUTION_OF_PRECISION, 0.9f);
    const Sentences s = fetch();
    ASSERT_TRUE(s.made);
    char path[] = "/tmp/korvid-n2k-sat-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream out(path);
        for (const std::string& g : s.gsv)
            if (!g.empty()) out << g << "\n";
        out << s.gsa << "\n";
    }
    const auto read =
        support::command_output(std::string("/usr/bin/python3 ") + KORVID_N2K_SATELLITE_CHECK +
                                " " + support::shell_quote(path));
    std::remove(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ("gsv 2 1 7 3/13/103/44 9/19/109/0 14/24/114/0 22/32/122/0\n"
              "gsv 2 2 7 27/37/127/0 32/42/132/0 34/30/150/0\n"
              "gsa 3 3 9 14 34 0.9\n",
              *read);
}

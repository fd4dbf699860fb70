// Satellites in use (GSA) and in view (GSV), and the fix type.
#include "nmea_test.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace ntest;

FOURCHARID sat(int slot) {
    return MAKE_FOURCHARID('I', 'S', 'A', slot < 9 ? '1' + slot : 'A' + slot - 9);
}

U32 packed(int prn, int el, int az, int snr, bool used) {
    return static_cast<U32>(prn) | el << 8 | az << 15 | static_cast<U32>(snr) << 24 |
           (used ? 0x80000000u : 0);
}

void mark(int slot, U32 v) {
    forget(sat(slot));
    H_DATABASE_bUpdateEverythingU32(sat(slot), v, P_UNOWNED, D_SAT_DATA, nullptr, DB_NO_TIMEOUT);
}

TEST(Satellites, GsvFillsTheSlotsOfItsMessage) {
    forget_source_keys();
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    gateway_mails();
    parse("GPGSA,A,3,22,31,,,,,,,,,,,2.5,1.3,2.1*39", p);
    EXPECT_EQ(u32(FCID("IGSM")), 3u);
    for (int slot = 0; slot < 20; ++slot)
        mark(slot, 0xABCD);
    parse("GPGSV,3,1,10,01,10,100,30,02,20,200,31,03,30,300,32,04,40,45,33*70", p);
    parse("GPGSV,3,2,10,14,25,170,44,22,64,359,42,25,05,360,20,31,90,10,*7A", p);
    parse("GPGSV,3,3,10,120,30,40,40,12,,,*7A", p);
    EXPECT_EQ(u32(sat(4)), packed(14, 25, 170, 44, false));
    EXPECT_EQ(u32(sat(5)), packed(22, 64, 359, 42, true)); // listed in the GSA
    EXPECT_EQ(u32(sat(6)), 0u);                            // azimuth 360
    EXPECT_EQ(u32(sat(7)), packed(31, 90, 10, 0, true));   // SNR empty: kept with 0
    EXPECT_EQ(u32(sat(8)), 0u);                            // SBAS number above 99
    EXPECT_EQ(u32(sat(9)), packed(12, 0, 0, 0, false));
    EXPECT_EQ(u32(sat(10)), 0xABCDu); // left to expire
    EXPECT_EQ(u32(sat(11)), 0xABCDu);
    for (int slot = 12; slot < 20; ++slot)
        EXPECT_EQ(u32(sat(slot)), 0u) << slot; // beyond the last message
    auto mails = gateway_mails();
    // GSA, then the whole cycle's satellites once.
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].kind, GW_GSA_Data);
    EXPECT_EQ(mails[1].kind, GW_GSV_Data);
    GSV_GPS_DATA gsv;
    memcpy(&gsv, mails[1].payload.data(), sizeof gsv);
    EXPECT_EQ(gsv.SatelliteInfo[0], packed(1, 10, 100, 30, false));
    EXPECT_EQ(gsv.SatelliteInfo[5], packed(22, 64, 359, 42, true));
    EXPECT_EQ(gsv.SatelliteInfo[7], packed(31, 90, 10, 0, true));

    // A cycle seen only in part updates the keys but sends no link record.
    parse("GPGSV,2,2,05,07,10,100,30*4F", p);
    EXPECT_EQ(u32(sat(4)), packed(7, 10, 100, 30, false));
    EXPECT_EQ(u32(sat(8)), 0u);
    EXPECT_TRUE(gateway_mails().empty());
}

TEST(Satellites, TheStrongestSourceOfTheLastThreeSecondsOwnsTheKeys) {
    forget_source_keys();
    NMEA_PORT_INFO* ext = fresh(ID_EXTERNAL_GPS);
    NMEA_PORT_INFO* net = fresh(ID_NETWORK_GPS);
    gateway_mails();
    parse("GPGSV,1,1,01,11,10,100,30*4F", net);
    parse("GPGSV,1,1,01,22,10,100,30*4F", ext);
    EXPECT_EQ(u32(sat(0)) & 0x7F, 11u);
    // The weaker source's cycle is ignored whole: no link record either.
    auto mails = gateway_mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].source, static_cast<U32>(ID_NETWORK_GPS));
    // Once the network source has been silent for 3 s, any source counts
    // (its keys take the weaker source's values once they expire).
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    parse("GPGSV,1,1,01,22,10,100,30*4F", ext);
    mails = gateway_mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].source, static_cast<U32>(ID_EXTERNAL_GPS));
}

TEST(Satellites, FixTypeFromModeAndIndicator) {
    forget_source_keys();
    struct {
        int igsm; // -1: never written
        int ipfi;
        GPSFixType want;
    } cases[] = {
        {-1, 1, GPS_FIXTYPE_NONE},   {3, 0, GPS_FIXTYPE_NONE}, {1, 1, GPS_FIXTYPE_NONE},
        {2, 1, GPS_FIXTYPE_2D},      {3, 1, GPS_FIXTYPE_3D},   {3, 2, GPS_FIXTYPE_ENHANCED},
        {4, 1, GPS_FIXTYPE_UNKNOWN},
    };
    for (const auto& c : cases) {
        forget(FCID("IGSM"));
        if (c.igsm >= 0)
            H_DATABASE_bUpdateEverythingU32(FCID("IGSM"), c.igsm, P_HIGHEST, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), c.ipfi, P_HIGHEST, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        EXPECT_EQ(T_NMEA_pFixTypeEnum(), c.want) << c.igsm << " " << c.ipfi;
    }
    EXPECT_STREQ((*T_NMEA_pFixTypeFromEnum(GPS_FIXTYPE_3D))[0], "3D Fix");
    EXPECT_STREQ((*T_NMEA_pFixTypeFromEnum(static_cast<GPSFixType>(9)))[0], "Unknown");
}

} // namespace

// Heading sentences: HDG with offset, variation and smoothing; HDT, HDM, ROT.
#include "nmea_test.h"

#include <gtest/gtest.h>

namespace {

using namespace ntest;

void offset(S32 degrees) {
    H_DATABASE_bUpdateEverythingS32(FCID("SCHO"), degrees, P_HIGHEST, D_SIGNED32, nullptr,
                                    DB_NO_TIMEOUT);
}

TEST(Heading, HdgOffsetAndVariation) {
    forget_source_keys();
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    nmea_reset_heading_smoothing();
    offset(-130);
    forget(FCID("IHDC"));
    // Deviation without its direction: the magnetic heading only.
    parse("HCHDG,123.4,,,,*00", p);
    EXPECT_NEAR(f32(FCID("IHDM")), 353.4, 1e-3);
    EXPECT_FALSE(has(FCID("IHDC")));
    // Without a checksum the variation direction is not taken either.
    parse("HCHDG,123.4,0.0,E,10.0,W", p);
    EXPECT_FALSE(has(FCID("IHDC")));
    offset(0);
    parse("HCHDG,5.0,1.0,E,10.0,W*00", p);
    EXPECT_NEAR(f32(FCID("IHDC")), 355.0, 1e-3);
}

TEST(Heading, SmoothingAcrossNorth) {
    forget_source_keys();
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    nmea_reset_heading_smoothing();
    offset(0);
    const double headings[] = {350, 352, 355, 358, 359, 2, 5, 8, 11, 14, 17, 20};
    std::vector<F32> written;
    for (double h : headings) {
        forget(FCID("IHDC"));
        H_DATABASE_bUpdateEverythingFloat(FCID("IHDC"), -1.0f, P_UNOWNED, D_HEADING, nullptr,
                                          DB_NO_TIMEOUT);
        char text[64];
        snprintf(text, sizeof text, "HCHDG,%.1f,0.0,E,0.0,E*00", h);
        parse(text, p);
        written.push_back(f32(FCID("IHDC")));
    }
    // The first five are written as they come on the odd sentences.
    EXPECT_FLOAT_EQ(written[0], 350.0f);
    EXPECT_FLOAT_EQ(written[1], -1.0f);
    EXPECT_FLOAT_EQ(written[4], 359.0f);
    EXPECT_FLOAT_EQ(written[5], -1.0f); // 357.2, not written
    EXPECT_NEAR(written[6], 359.8, 1e-3);
    // As the samples rise further above 360 the mean wraps to just above 0
    // (362, 365, 368, 371, 359 average 365).
    EXPECT_NEAR(written[8], 5.0, 1e-3);
    EXPECT_NEAR(written[10], 11.0, 1e-3);
}

TEST(Heading, HdtHdmAndRateOfTurn) {
    forget_source_keys();
    NMEA_PORT_INFO* p = fresh(ID_GATEWAY_ATTACHED_GPS);
    gateway_mails();
    parse("HEHDT,274.07,T*03", p);
    parse("HCHDM,101.5,M", p);
    EXPECT_FLOAT_EQ(f32(FCID("IHDT")), 274.07f);
    EXPECT_FLOAT_EQ(f32(FCID("IHDM")), 101.5f);
    struct {
        const char* text;
        DATA_STATUS status;
    } rot[] = {{"TIROT,-3.5,A*2E", DATA_VALID},
               {"TIROT,-3.5,A", DATA_VALID},
               {"TIROT,7.0,V*00", DATA_INVALID},
               {"TIROT,7.0", DATA_INVALID}};
    for (const auto& r : rot) {
        forget(FCID("IROT"));
        parse(r.text, p);
        EXPECT_EQ(has(FCID("IROT")), r.status == DATA_VALID) << r.text;
        if (r.status == DATA_VALID) {
            EXPECT_FLOAT_EQ(f32(FCID("IROT")), -3.5f) << r.text;
        }
    }
    auto mails = gateway_mails();
    ASSERT_EQ(mails.size(), 6u);
    EXPECT_EQ(mails[0].kind, GW_HDT_Data);
    EXPECT_EQ(mails[1].kind, GW_HDM_Data);
    for (int i = 0; i < 4; ++i) {
        ROT_GPS_DATA r;
        memcpy(&r, mails[2 + i].payload.data(), sizeof r);
        EXPECT_EQ(r.eStatus, rot[i].status) << rot[i].text;
    }
}

} // namespace

// The instrument glue: units at start, the data-available flag, restoring
// defaults.
#include "n2k_fixture.h"

#include "n2k/CNMEA2kData.h"
#include "n2k/gui.h"
#include "n2k/nmea2ksource.h"

class GlueTest : public N2kTest {};

TEST_F(GlueTest, StoredUnitsApplyAtStart) {
    H_DATABASE_bUpdateValueU32(FCID("SUSP"), U_MPH, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SUPN"), U_PSI, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_FAHRENHEIT, P_NORMAL);
    GUI_bStart();
    CNMEA2kData* d = CNMEA2kData::pGetInstance();
    struct Case {
        U32 item;
        F32 in;
        F32 out;
    };
    const Case cases[] = {{DI_SPEED_THROUGH_WATER, 100, 62.150407f},
                          {DI_BAROMETRIC_PRESSURE, 1013, 29.91389f},
                          {DI_SEA_TEMPERATURE, 20, 68.0f}};
    for (const Case& c : cases) {
        F32 v = c.in;
        ASSERT_TRUE(d->bGetValue(c.item, &v));
        EXPECT_NEAR(c.out, v, 1e-3) << c.item;
    }
    S32 hi = 0;
    d->bGetMax(DI_SPEED_THROUGH_WATER, &hi);
    EXPECT_EQ(120, hi);
    d->vInitiaze();
}

TEST_F(GlueTest, DataAvailableFollowsTheFlowOnceASecond) {
    GUI_bStart();
    H_DATABASE_bUpdateValueU32(FCID("IERD"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    receive(DI_DEPTH, device("Depth Sounder", 0, "2"), 4);
    advance(1000);
    GUI_OnTick();
    U32 snid = 9;
    H_DATABASE_bFetchU32(FCID("SNID"), &snid, nullptr, nullptr);
    EXPECT_EQ(1u, snid);
    advance(5001);
    GUI_OnTick();
    H_DATABASE_bFetchU32(FCID("SNID"), &snid, nullptr, nullptr);
    EXPECT_EQ(0u, snid);
}

TEST_F(GlueTest, RestoringDefaultsDropsSourcesAndValues) {
    receive(DI_DEPTH, device("Depth Sounder", 0, "2"), 4);
    EXPECT_EQ(2u, NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth));
    GUI_vRestoreSlotsDefault();
    EXPECT_EQ(1u, NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth));
    EXPECT_EQ(N2K_NO_VALUE, stored(DI_DEPTH));
    U32 supn = 0;
    H_DATABASE_bFetchU32(FCID("SUPN"), &supn, nullptr, nullptr);
    EXPECT_TRUE(supn == U_KPA || supn == U_PSI);
}

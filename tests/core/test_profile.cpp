// Setting profiles: load, save into storage items, switch, menu mapping.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/h_profile.h"
#include "core/runtime/l_mbox.h"

#include <gtest/gtest.h>

// The chart's re-derivation of its layer items, handed in as the chart
// does at start-up.
static int g_layer_setups = 0;
static void record_layer_setup(BOOLEAN) {
    ++g_layer_setups;
}
// The chart hands in its menu rows too: here the one row the tests change.
static constexpr PROFILE_MENU_ROW kOffsetSpeedRow[] = {{MENU_OFFSET_SPEED, FCID("SNOS")}};
static constexpr PROFILE_CHART_CALLS kRecordedChart = {record_layer_setup, kOffsetSpeedRow, 1};

namespace test_profile {

DB_DATA_TYPE v(U32 x) {
    DB_DATA_TYPE d;
    d.vpPointer = nullptr;
    d.u32Val = x;
    return d;
}

U32 fetch(FOURCHARID k) {
    U32 x = 0xDEAD;
    H_DATABASE_bFetchU32(k, &x, nullptr, nullptr);
    return x;
}

// Counts the notifications a write sends, through a registered mailbox.
class Profiles : public ::testing::Test {
  protected:
    void SetUp() override {
        H_DATABASE_vInit();
        H_PROFILE_vSetChartCalls(&kRecordedChart);
        H_DATABASE_bUpdateValueU32(FCID("YTVG"), 1, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("SSPL"), 2, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("SNOS"), 3, P_NORMAL);
        H_PROFILE_vSetSonarDefaultValue();
        H_PROFILE_vSetNavDefaultValue();
        H_PROFILE_vSetChartDefaultValue();
        H_PROFILE_vSetChartLayerDefaultValue();
    }
};

TEST_F(Profiles, LoadWithoutStorageGivesTheReferenceEverywhere) {
    H_PROFILE_bLoadSonarProfile(nullptr);
    H_PROFILE_bLoadChartProfile(nullptr);
    for (U32 p = 0; p < 3; ++p) {
        EXPECT_EQ(h_profile_sonar(p)->Settings[0].value.u32Val, 1u);
        EXPECT_EQ(h_profile_sonar(p)->Settings[17].value.u32Val, 2u); // SSPL
        EXPECT_EQ(h_profile_chart(p)->Settings[19].value.u32Val, 3u); // SNOS
        EXPECT_EQ(h_profile_chart(p)->Settings[8].value.s32Val, -1);  // SLAY initial
    }
}

TEST_F(Profiles, SwitchWritesOnlyTheDifferencesAndSaveUsesStorageItems) {
    H_PROFILE_bLoadSonarProfile(nullptr);
    // Current is profile 0 (SUPS unset). Change two slots of profile 0 via
    // the menu and non-menu paths, then switch to profile 1 (the reference).
    EXPECT_TRUE(H_PROFILE_bSaveSonarMenuSetting(MENU_SIDE_VIEW_SONAR_COLORS, v(9))); // slot 23 SSSC
    EXPECT_TRUE(H_PROFILE_bSaveSonarNonMenuSetting(FCID("SSMD"), v(40))); // slot 4, item YSMD
    EXPECT_EQ(h_profile_sonar(0)->Settings[23].value.u32Val, 9u);
    EXPECT_EQ(h_profile_sonar(0)->Settings[4].value.u32Val, 40u);
    EXPECT_FALSE(H_PROFILE_bSaveSonarMenuSetting(MENU_CANCEL_NAV, v(1)));
    H_DATABASE_bRegisterForDataWithConditions(FCID("YSMD"), M_SLPTEST, FALSE, FALSE, TRUE);
    H_DATABASE_bRegisterForDataWithConditions(FCID("SSSC"), M_SLPTEST, FALSE, FALSE, TRUE);
    H_DATABASE_bRegisterForDataWithConditions(FCID("YTVG"), M_SLPTEST, FALSE, FALSE, TRUE);
    EXPECT_TRUE(H_PROFILE_bUpdateSonarMenuSetting(1));
    EXPECT_EQ(fetch(FCID("YSMD")), 0u);
    EXPECT_EQ(fetch(FCID("SSSC")), 0u);
    int mails = 0;
    while (MSGHEADER* h = L_MBOX_Receive(M_SLPTEST)) {
        ++mails;
        H_MEMORY_vDumpMail(h);
    }
    EXPECT_EQ(mails, 2); // YTVG equal in both: not written
    // Back to profile 0 writes its values.
    EXPECT_TRUE(H_PROFILE_bUpdateSonarMenuSetting(0));
    EXPECT_EQ(fetch(FCID("YSMD")), 40u);
    H_PROFILE_bSaveSonarProfile(nullptr);
    EXPECT_EQ(fetch(FCID("S158")), 40u); // profile 1 slot 4 (storage digits 58)
    EXPECT_EQ(fetch(FCID("S142")), 9u);
    EXPECT_EQ(fetch(FCID("S258")), 0u);
    // A reload reads the storage items back.
    H_PROFILE_bLoadSonarProfile(nullptr);
    EXPECT_EQ(h_profile_sonar(0)->Settings[4].value.u32Val, 40u);
}

TEST_F(Profiles, ChartNonMenuAndRange) {
    H_PROFILE_bLoadChartProfile(nullptr);
    EXPECT_TRUE(H_PROFILE_bSaveChartNonMenuSetting(FCID("SLAY"), v(77)));
    EXPECT_EQ(h_profile_chart(0)->Settings[4].value.u32Val, 77u);
    EXPECT_TRUE(H_PROFILE_bSaveChartMenuSetting(MENU_OFFSET_SPEED, v(5)));
    EXPECT_EQ(h_profile_chart(0)->Settings[19].value.u32Val, 5u);
    EXPECT_FALSE(H_PROFILE_bUpdateChartMenuSetting(3));
    EXPECT_TRUE(H_PROFILE_bUpdateChartMenuSetting(2));
    EXPECT_EQ(fetch(FCID("SNOS")), 3u);
    EXPECT_EQ(g_layer_setups, 1);
}

} // namespace test_profile

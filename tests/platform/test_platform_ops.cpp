// Host operations that decide something, and the small computations of the
// platform tasks.
#include "platform_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "graphics/color.h"
#include "graphics/raster/gp_gl.h"
#include "host/base/host_board.h"
#include "platform/services/dd_empty.h"
#include "platform/services/h_backlight.h"
#include "platform/services/h_platform.h"
#include "platform/services/h_ppi_motor.h"
#include "platform/services/h_speed.h"
#include "platform/services/t_battery.h"
#include "platform/services/t_tone.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(PlatformOps, TransmitPowerByDepth) {
    const std::pair<F32, TXPOWER> cases[] = {{-1.0f, TXPOWER_LOW},
                                             {14.99f, TXPOWER_LOW},
                                             {15.0f, TXPOWER_MED},
                                             {55.0f, TXPOWER_MED},
                                             {55.01f, TXPOWER_HI}};
    for (auto [d, p] : cases)
        EXPECT_EQ(H_XMITPOWER_eSelectTransmitPower(d), p) << d;
}

TEST(PlatformOps, BeamsAndBandwidthsOutOfRangeAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    H_BPF_vSetReceiverCenterFrequency(255, 200);
    H_RECSELECT_vConnectElementToReceiver(255, 200);
    DD_MUTE_vSetBandwidth(3);
    EXPECT_EXIT(H_BPF_vSetReceiverCenterFrequency(4, 200), ::testing::ExitedWithCode(10), "");
    EXPECT_EXIT(H_RECSELECT_vConnectElementToReceiver(4, 200), ::testing::ExitedWithCode(10), "");
    EXPECT_EXIT(DD_MUTE_vSetBandwidth(4), ::testing::ExitedWithCode(10), "");
    DD_MUTE_vRequestBandwidth(9);
    EXPECT_EXIT(DD_PING_vRestoreBandwidth(), ::testing::ExitedWithCode(10), "");
    DD_MUTE_vRequestBandwidth(1);
    DD_PING_vRestoreBandwidth();
}

TEST(PlatformOps, MotorStepsPerCallAreBounded) {
    // The step count comes from a setting: a huge one must not keep the motor
    // (and its lock) busy for billions of steps.
    H_PPI_MOTOR_vStartSweeping(TRUE);
    const std::pair<U32, U32> cases[] = {{16, 16},     {1, 1},       {0, 0},
                                         {1600, 1600}, {1601, 1600}, {0xFFFFFFFFu, 1600}};
    for (auto [setting, made] : cases) {
        H_DATABASE_bUpdateValueU32(FCID("YSPS"), setting, P_NORMAL);
        const U32 before = dd_ppi_motor_steps_made();
        BOOLEAN cw;
        H_PPI_MOTOR_s32Step(1, &cw);
        EXPECT_EQ(dd_ppi_motor_steps_made() - before, made) << setting;
    }
}

TEST(PlatformOps, MotorPositionWrapsAroundTheTurn) {
    H_PPI_MOTOR_vInitialize();
    H_PPI_MOTOR_vSetSweepArea(300, 400);
    EXPECT_FALSE(H_PPI_MOTOR_bIsTurningClockwise());
    BOOLEAN cw = 7;
    EXPECT_EQ(H_PPI_MOTOR_s32Step(0, &cw), 300);
    EXPECT_EQ(cw, FALSE);
    H_PPI_MOTOR_vInitialize();
    EXPECT_EQ(H_PPI_MOTOR_s32Step(390, &cw), 1590);
    EXPECT_EQ(H_PPI_MOTOR_s32Step(20, &cw), 10); // clockwise past 1599
    EXPECT_TRUE(cw);
    H_PPI_MOTOR_vTurningDirection(FALSE);
    EXPECT_EQ(H_PPI_MOTOR_s32Step(5, &cw), 5);
    EXPECT_EQ(H_PPI_MOTOR_s32Step(20, &cw), 1585);
    H_PPI_MOTOR_vStartSweeping(FALSE);
    cw = 7;
    EXPECT_EQ(H_PPI_MOTOR_s32Step(20, &cw), 1585);
    EXPECT_EQ(cw, 7); // untouched while not sweeping
    H_PPI_MOTOR_vStartSweeping(TRUE);
    H_PPI_MOTOR_vReturnFullSweep();
    EXPECT_EQ(H_PPI_MOTOR_s32Step(0, &cw), 1200);
}

// The board set-up hands the raster library the chart palette and its three
// built-in fonts, in the slots the chart code draws with.
// True once some inotify descriptor of this process watches a folder.
bool card_watch_set_up() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code lec;
        if (std::filesystem::read_symlink(e.path(), lec).string() != "anon_inode:inotify") continue;
        std::ifstream info("/proc/self/fdinfo/" + e.path().filename().string());
        std::string line;
        while (std::getline(info, line))
            if (line.rfind("inotify wd:", 0) == 0) return true;
    }
    return false;
}

TEST(PlatformOps, SetupInstallsTheRasterPaletteAndFonts) {
    // The card driver's set-up watches the root's device folder.
    std::filesystem::create_directories(ptest::root() + "/dev");
    H_PLATFORM_vSetup();
    // The watcher starts in a thread of its own; the root must outlive its
    // first watch, or the program's end races it.
    EXPECT_TRUE(support::eventually(card_watch_set_up));
    EXPECT_EQ(gl_pucPalette, &gCOLOR_pcolColorTable[148]);
    const struct {
        FONTINDEX slot;
        const char* name;
        SINT height;
    } fonts[] = {{0, "Zidideziv06x09", 9}, {1, "Zidideziv06x11", 11}, {2, "Zidideziv09x15", 15}};
    for (const auto& f : fonts) {
        ASSERT_NE(FontsRack[f.slot], nullptr) << f.slot;
        EXPECT_STREQ(reinterpret_cast<const char*>(FontsRack[f.slot]->FontDescr), f.name);
        EXPECT_EQ(gr_GetFontHeight(f.slot), f.height);
    }
    EXPECT_EQ(FontsRack[3], nullptr);
}

TEST(PlatformOps, ToneLengths) {
    const std::pair<TONE_SEQUENCE, U32> cases[] = {
        {TONE_TEST, 3000},        {TONE_START, 50},          {TONE_KEYCLICK_GOOD, 70},
        {TONE_KEYCLICK_BAD, 190}, {TONE_LARGE_FISH, 240},    {TONE_MEDIUM_FISH, 120},
        {TONE_SMALL_FISH, 120},   {TONE_GENERAL_ALERT, 600}, {TONE_ALARM_ALERT, 200}};
    for (auto [t, ms] : cases)
        EXPECT_EQ(T_TONE_u32CalculateToneLength(t, nullptr), ms) << t;
    EXPECT_EQ(T_TONE_u32CalculateToneLength(TONE_USE_CUSTOM, nullptr), 0u);
    TONE_BURST b{2, 3, {{{1, 1, 1}, 10, 5}, {{1, 1, 1}, 20, 0}}, 7};
    EXPECT_EQ(T_TONE_u32CalculateToneLength(TONE_USE_CUSTOM, &b), 3u * (35 + 7));
    b.u32NumPulses = 1000; // never beyond the five pulses a burst holds
    EXPECT_LT(T_TONE_u32CalculateToneLength(TONE_USE_CUSTOM, &b), 1000u);
}

TEST(PlatformOps, SupplyVoltsFromConverterReadings) {
    const std::pair<U32, F32> cases[] = {
        {275, 11.98f}, {181, 8.04f}, {180, 7.99f}, {418, 17.99f}, {419, 18.03f}};
    for (auto [raw, v] : cases)
        EXPECT_FLOAT_EQ(T_BATTERY_fVoltsOfReading(raw << 6), v) << raw;
}

TEST(PlatformOps, KnotsOfPulseFrequencyByBand) {
    EXPECT_NEAR(H_SPEED_fKnotsOfFrequency(250.0f), 47.97f, 0.01f);
    EXPECT_NEAR(H_SPEED_fKnotsOfFrequency(5.0f), 1.103f, 0.001f);
    EXPECT_NEAR(H_SPEED_fKnotsOfFrequency(10.9f), 10.9f * 0.22063894f, 1e-4f);
    EXPECT_NEAR(H_SPEED_fKnotsOfFrequency(11.0f), 11.0f * 0.20027227f, 1e-4f);
}

std::string brightness() {
    return ptest::read_file(host_map_path(H_BACKLIGHT_DEVICE));
}

TEST(Backlight, LevelsByPanelAndRelativeChanges) {
    H_DATABASE_vInit();
    H_BACKLIGHT_vSetup(M_DISPLAY);
    EXPECT_EQ(brightness(), "0 0");
    H_BACKLIGHT_vChangeIntensity(0);
    EXPECT_EQ(brightness(), "54 54");
    H_BACKLIGHT_vChangeIntensity(11);
    EXPECT_EQ(brightness(), "54 54");
    H_BACKLIGHT_vProcessRevisionBits(4);
    H_BACKLIGHT_vChangeIntensity(9);
    EXPECT_EQ(brightness(), "15 15");
    H_BACKLIGHT_vProcessRevisionBits(8);
    H_BACKLIGHT_vChangeIntensity(10);
    EXPECT_EQ(brightness(), "34 34"); // the dimmer flag wins once set

    auto level = [] {
        S32 v = -1;
        H_DATABASE_bFetchS32(FCID("CBAK"), &v, nullptr, nullptr);
        return v;
    };
    H_DATABASE_bUpdateValueS32(FCID("CBAK"), 9, P_NORMAL);
    EXPECT_TRUE(H_BACKLIGHT_bChange(3));
    EXPECT_EQ(level(), 10);
    EXPECT_FALSE(H_BACKLIGHT_bChange(3));
    EXPECT_FALSE(H_BACKLIGHT_bChange(0));
    H_DATABASE_bUpdateValueS32(FCID("CBAK"), 2, P_NORMAL);
    EXPECT_TRUE(H_BACKLIGHT_bChange(-3));
    EXPECT_EQ(level(), 0);
    EXPECT_FALSE(H_BACKLIGHT_bChange(-1));
    H_DATABASE_bUpdateValueS32(FCID("CBAK"), 4, P_NORMAL);
    H_BACKLIGHT_vSave();
    H_DATABASE_bUpdateValueS32(FCID("CBAK"), 7, P_NORMAL);
    H_BACKLIGHT_vRestore();
    EXPECT_EQ(level(), 4);
    // Drain the change notifications sent to the display mailbox.
    while (MSGHEADER* m = L_MBOX_Receive(M_DISPLAY))
        H_MEMORY_vDumpMail(m);
}

} // namespace

// The downrigger driver: the link unit's register map and the checks of
// its replies, the configuration block, the link table and the edit
// dialog's model (tabs from masks, limits, value texts, saving), the store
// demonstration's weights, and the driver as a task against a fake link:
// the command sequences with their retries and refusals.
#include "accessory/bus/t_acc.h"
#include "accessory/bus/t_downrigger_internal.h"
#include "accessory/bus/u_accessory.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "sonar/tasks/t_n_history.h"
#include "support/task.h"
#include "unitlink/task/t_gateway.h"
#include "unitlink/client/u_peerweave_shared.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace test_downrigger {

void put16(U8* p, U16 v) {
    p[0] = static_cast<U8>(v >> 8);
    p[1] = static_cast<U8>(v);
}

// A read reply of the registers given: unit, function 3, byte count.
std::vector<U8> reply(const std::vector<U16>& regs, int byteCount = -1) {
    std::vector<U8> r(3 + 2 * regs.size());
    r[0] = DOWNRIGGER_ADDRESS;
    r[1] = 3;
    r[2] = static_cast<U8>(byteCount < 0 ? 2 * regs.size() : byteCount);
    for (size_t i = 0; i < regs.size(); ++i)
        put16(r.data() + 3 + 2 * i, regs[i]);
    return r;
}

TEST(DownriggerRegisters, BlocksStatusAndProbe) {
    // Downrigger 3's block at 146, its manual depth at 159.
    EXPECT_EQ(dl_block_register(2), 146);
    EXPECT_EQ(dl_block_register(2) + DL_BLOCK_MANUAL, 159);
    EXPECT_EQ(dl_block_register(0), 82);
    EXPECT_EQ(dl_status_registers(2), 6);

    // Two downriggers: count, probes, mode and depth each; a negative
    // depth is 0.
    const std::vector<U8> r = reply({2, 1, 1, 40, 2, 0xFFF0});
    const U8* regs = dl_reply_registers(r.data(), static_cast<U32>(r.size()), 6);
    ASSERT_NE(regs, nullptr);
    DlStatus s;
    ASSERT_TRUE(dl_decode_status(regs, 6, &s));
    EXPECT_EQ(s.u8Downriggers, 2);
    EXPECT_EQ(s.u8Probes, 1);
    EXPECT_EQ(s.au32Mode[0], 1u);
    EXPECT_EQ(s.au32Depth[0], 40u);
    EXPECT_EQ(s.au32Mode[1], 2u);
    EXPECT_EQ(s.au32Depth[1], 0u);

    // Light 150 is kept as 99.
    const std::vector<U8> p = reply({123, 1850, 25, 150, 37});
    const VTP_CONTROL v = dl_decode_probe(p.data() + 3);
    EXPECT_EQ(v.u16Depth, 123);
    EXPECT_EQ(v.u16Temp, 1850);
    EXPECT_EQ(v.u16Speed, 25);
    EXPECT_EQ(v.u16Light, 99);
    EXPECT_EQ(v.u16BatteryVoltage, 37);
}

TEST(DownriggerRegisters, RepliesThatAreNotWhatWasAskedAreRefused) {
    struct Case {
        const char* what;
        std::vector<U8> bytes;
        int asked;
        bool good;
    };
    std::vector<U8> exception = {DOWNRIGGER_ADDRESS, 0x83, 2};
    std::vector<U8> cut = reply({2, 1, 1, 40, 2, 80});
    cut.resize(cut.size() - 2);
    const Case cases[] = {
        {"as asked", reply({2, 1, 1, 40, 2, 80}), 6, true},
        {"fewer registers than asked", reply({2, 1, 1, 40}), 6, false},
        {"more registers than asked", reply({2, 1, 1, 40, 2, 80, 0, 0}), 6, false},
        {"a count beyond the bytes received", cut, 6, false},
        {"a byte count of 0", reply({}, 0), 6, false},
        {"an exception", exception, 6, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dl_reply_registers(c.bytes.data(), static_cast<U32>(c.bytes.size()), c.asked) !=
                      nullptr,
                  c.good)
            << c.what;
    // A count above six (seven downriggers) is refused, and so is the
    // count read (registers 35 to 37).
    DlStatus s;
    const std::vector<U8> seven = reply({7, 0});
    EXPECT_FALSE(dl_decode_status(seven.data() + 3, 2, &s));
    U8 a = 0, b = 0;
    const std::vector<U8> counts = reply({7, 0, 1});
    EXPECT_FALSE(dl_decode_counts(counts.data() + 3, &a, &b));
    const std::vector<U8> fine = reply({6, 0, 1});
    EXPECT_TRUE(dl_decode_counts(fine.data() + 3, &a, &b));
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 1);
}

DOWNRIGGER_CONTROL normal_record(U32 mode, bool active) {
    DOWNRIGGER_CONTROL d{};
    d.u32Mode = mode;
    d.u32SpeedUp = d.u32SpeedDown = 3;
    d.u32CycleTimeSeconds = 20;
    d.u32Wave = 20;
    d.u32PosIonCtrlVoltsX10 = 7;
    d.u32Reel = 1600;
    d.u32MaxDepth = 1520;
    d.u32Offset = 10;
    d.u32UpperLimit = 5;
    d.u32LowerLimit = 6;
    d.u32MaxBottom = 300;
    d.u32ManualDepth = 44;
    d.bDownriggerActive = active ? 1 : 0;
    return d;
}

TEST(DownriggerRegisters, ConfigurationWriteAndVerification) {
    struct Case {
        U32 mode;
        bool active;
        U16 first;
        int count;
    };
    // An idle downrigger is never started by its block: 12 registers from
    // +1; an active one from +0, with +13 in manual mode.
    const Case cases[] = {{DL_MODE_MANUAL, false, 1, 12},
                          {DL_MODE_CYCLE, false, 1, 12},
                          {DL_MODE_MANUAL, true, 0, 14},
                          {DL_MODE_CYCLE, true, 0, 13},
                          {DL_MODE_BOTTOM_TRACK, true, 0, 13}};
    for (const Case& c : cases) {
        const DOWNRIGGER_CONTROL d = normal_record(c.mode, c.active);
        U16 first = 99;
        int count = 0;
        dl_block_write(&d, &first, &count);
        EXPECT_EQ(first, c.first) << c.mode << c.active;
        EXPECT_EQ(count, c.count) << c.mode << c.active;
    }
    U16 b[DL_BLOCK_REGISTERS];
    const DOWNRIGGER_CONTROL manual = normal_record(DL_MODE_MANUAL, true);
    dl_block_values(&manual, b);
    const std::vector<U16> want = {1, 3, 3, 20, 20, 7, 1600, 0, 10, 1520, 5, 6, 300, 44};
    EXPECT_EQ(std::vector<U16>(b, b + DL_BLOCK_REGISTERS), want);

    // The read-back counts only what the mode uses.
    auto matches = [](const DOWNRIGGER_CONTROL& d, std::vector<U16> regs) {
        const std::vector<U8> r = reply(regs);
        return dl_block_matches(&d, r.data() + 3);
    };
    EXPECT_TRUE(matches(manual, want));
    std::vector<U16> wave = want;
    wave[DL_BLOCK_WAVE] = 99;
    EXPECT_TRUE(matches(manual, wave)) << "the wave is bottom tracking's";
    std::vector<U16> depth = want;
    depth[DL_BLOCK_MANUAL] = 45;
    EXPECT_FALSE(matches(manual, depth));
    EXPECT_TRUE(matches(normal_record(DL_MODE_MANUAL, false), depth))
        << "an idle downrigger's manual depth is not written";
    std::vector<U16> reel = want;
    reel[DL_BLOCK_REEL] = 1599;
    EXPECT_FALSE(matches(normal_record(DL_MODE_MANUAL, false), reel));
    EXPECT_FALSE(matches(normal_record(DL_MODE_BOTTOM_TRACK, true), wave));
}

TEST(DownriggerDemo, WeightsMoveByTheirSpeedAndStopAtTheTarget) {
    struct Case {
        U32 speed, from, target;
        int ticks;
    };
    // Speed 3 moves 5 quarter-feet a tick: 10 ft in 8 ticks, 11 ft in 9
    // with the last step cut; speed 5 brings 80 to the surface in 8.
    const Case cases[] = {{3, 0, 40, 8}, {3, 0, 44, 9}, {5, 80, 0, 8}, {1, 3, 0, 3}, {9, 0, 12, 2}};
    for (const Case& c : cases) {
        U32 d = c.from;
        int ticks = 0;
        while (d != c.target && ticks < 1000) {
            d = dl_sim_move(d, c.target, dl_sim_step(c.speed));
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks) << c.speed << " " << c.from << " " << c.target;
    }
}

// ---- The link table and the edit dialog's model

class DownriggerModel : public ::testing::Test {
  protected:
    void SetUp() override {
        dl_reset_driver();
        H_DATABASE_bUpdateEverythingU32(FCID("YUDP"), U_FEET, P_NORMAL, D_UNITS, nullptr,
                                        DB_NO_TIMEOUT);
        for (int i = 0; i < DL_MAX_DOWNRIGGERS; ++i) {
            s_aDownrigger[i] = normal_record(DL_MODE_MANUAL, false);
            s_aDownrigger[i].u8DrNo = static_cast<U8>(i);
            s_aDownrigger[i].u32CurrentDepthFtX4 = static_cast<U32>(100 + i);
        }
    }
    static void downriggers(U8 n) {
        s_u8NumDownRiggers = n;
        s_DLMenuCtrl.u8ValidNumLinks = static_cast<U8>(n / 2);
    }
    static std::vector<std::string> tab_names() {
        std::vector<std::string> out;
        for (int t = 1; t < s_DLMenuCtrl.u8NumTabs; ++t)
            out.push_back(s_aMenuTabs[t].tabName);
        return out;
    }
};

TEST_F(DownriggerModel, TabsFromTheLinkMasks) {
    struct Case {
        U8 count;
        U8 masks[4];
        std::vector<std::string> tabs;
    };
    const Case cases[] = {
        // Links A = 1 and 3 of four: "13", "2", "4", "All".
        {4, {0x14, 0x28, 0, 0}, {"13", "2", "4", "All"}},
        {6, {0x3F, 0, 0, 0}, {"1", "2", "3", "4", "5", "6", "All"}},
        // The store demonstration's links.
        {6, {0, 0x28, 0x11, 0x06}, {"13", "26", "45", "All"}},
        {0, {0x3F, 0, 0, 0}, {"All"}},
        // A mask naming a downrigger past the count, or one twice: each
        // downrigger still sits on one tab, and the build ends.
        {3, {0x38, 0x01, 0, 0}, {"1", "2", "3", "All"}},
        {4, {0x0C, 0x28, 0x20, 0x10}, {"13", "2", "4", "All"}},
    };
    for (const Case& c : cases) {
        downriggers(c.count);
        std::copy(c.masks, c.masks + 4, s_aSavedLinks);
        T_DOWNRIGGER_vUpdateTabs(FALSE);
        EXPECT_EQ(tab_names(), c.tabs) << int(c.count);
    }
}

TEST_F(DownriggerModel, ALinkTabSharesOnlyTheSettings) {
    downriggers(4);
    s_aDownrigger[0].u32Reel = 1200;
    s_aDownrigger[0].u32Mode = DL_MODE_CYCLE;
    s_aDownrigger[2].bDownriggerActive = 1;
    const U8 masks[4] = {0x14, 0x28, 0, 0};
    std::copy(masks, masks + 4, s_aSavedLinks);
    T_DOWNRIGGER_vUpdateTabs(FALSE);
    ASSERT_EQ(s_DLMenuCtrl.u8NumTabs, 5);
    const DOWNRIGGER_CONTROL& third = s_aDownrigger[2];
    EXPECT_EQ(third.u32Reel, 1200u);
    EXPECT_EQ(third.u32Mode, static_cast<U32>(DL_MODE_CYCLE));
    // Its own number, depth and state stay: saving the tab writes SD3*.
    EXPECT_EQ(third.u8DrNo, 2);
    EXPECT_EQ(third.u32CurrentDepthFtX4, 102u);
    EXPECT_EQ(third.bDownriggerActive, 1);
    EXPECT_EQ(third.u8TabNo, 1);

    s_aMenuTabs[1].fManualDepth = 12;
    s_aMenuTabs[1].fReel = 350;
    T_DOWNRIGGER_vSaveSettings(1);
    for (int n : {0, 2}) {
        EXPECT_EQ(db_stored_u32(dl_setting_key(n, 6), 0), 1400u) << n; // SDnR
        EXPECT_EQ(db_stored_u32(dl_setting_key(n, 11), 0), 48u) << n;  // SDnD
        EXPECT_EQ(db_stored_u32(dl_setting_key(n, 0), 0), static_cast<U32>(DL_MODE_CYCLE)) << n;
    }
    EXPECT_FALSE(H_DATABASE_bFetch(FCID("SD2R"), nullptr, nullptr, nullptr));
}

TEST_F(DownriggerModel, LinkTableAndToggle) {
    downriggers(4);
    const U8 masks[4] = {0x14, 0x28, 0, 0};
    std::copy(masks, masks + 4, s_aSavedLinks);
    T_DOWNRIGGER_vInitLinks();
    // Two links offered for four downriggers; 1 and 3 in A, so not in B.
    EXPECT_EQ(s_eLinks[0].eLinkStatus[0], IN_LINK);
    EXPECT_EQ(s_eLinks[1].eLinkStatus[0], DISABLED);
    EXPECT_EQ(s_eLinks[0].eLinkStatus[1], NOT_IN_LINK);
    EXPECT_EQ(s_eLinks[0].eLinkStatus[4], DISABLED) << "no fifth downrigger";
    EXPECT_EQ(s_eLinks[2].eLinkStatus[0], DISABLED) << "link C is not offered";
    // Entry 0 holds every downrigger of no offered link.
    EXPECT_EQ(s_aSavedLinks[0], 0x17);

    // A toggle on a DISABLED cell changes nothing (and does not stop the
    // unit); on a member it frees it in every link.
    EXPECT_FALSE(T_DOWNRIGGER_vUpdateLinks(1, 0));
    EXPECT_EQ(s_eLinks[0].eLinkStatus[0], IN_LINK);
    EXPECT_FALSE(T_DOWNRIGGER_vUpdateLinks(0, 4));
    EXPECT_TRUE(T_DOWNRIGGER_vUpdateLinks(0, 0));
    EXPECT_EQ(s_eLinks[0].eLinkStatus[0], NOT_IN_LINK);
    EXPECT_EQ(s_eLinks[1].eLinkStatus[0], NOT_IN_LINK);
    EXPECT_TRUE(T_DOWNRIGGER_vUpdateLinks(1, 1));
    EXPECT_EQ(s_eLinks[0].eLinkStatus[1], DISABLED);

    // Masks naming a member past the count, or one in two links: the
    // rebuild drops it from the mask that cannot hold it.
    downriggers(4);
    const U8 bad[4] = {0, 0x21, 0x24, 0};
    std::copy(bad, bad + 4, s_aSavedLinks);
    s_aDownrigger[0].u8LinkNo = 2;
    T_DOWNRIGGER_vInitLinks();
    EXPECT_EQ(s_aSavedLinks[1], 0x20) << "downrigger 6 is past the count";
    EXPECT_EQ(s_aSavedLinks[2], 0x04) << "downrigger 1 is link A's";
    EXPECT_EQ(s_aDownrigger[0].u8LinkNo, 1);
    EXPECT_EQ(s_eLinks[1].eLinkStatus[3], IN_LINK);
}

TEST_F(DownriggerModel, LimitsStepsAndTheFollowingLimit) {
    downriggers(1);
    T_DOWNRIGGER_vUpdateTabs(FALSE);
    DL_MENU_TAB& t = s_aMenuTabs[1];
    // Upper 5 ft (20 quarter-feet) and lower 10 ft.
    t.fUpperLimit = 5;
    t.fLowerLimit = 10;
    struct Case {
        DL_EDIT_STATE setting;
        bool raise;
        U32 step;
        float* value;
        float start, end;
        BOOLEAN changed;
    };
    const Case cases[] = {
        {EDIT_UPPER_LIMIT, false, 1, &t.fUpperLimit, 5, 4, TRUE},
        {EDIT_UPPER_LIMIT, false, 5, &t.fUpperLimit, 5, 3, TRUE}, // stops at 3 ft
        {EDIT_UPPER_LIMIT, false, 1, &t.fUpperLimit, 3, 3, FALSE},
        {EDIT_WAVE, true, 10, &t.fWave, 15, 20, TRUE}, // 20 ft at most
        {EDIT_WAVE, true, 1, &t.fWave, 20, 20, FALSE},
        {EDIT_PARK, true, 5, &t.fParkDepth, 48, 50, TRUE},
        {EDIT_MANUAL_DEPTH, true, 10, &t.fManualDepth, 375, 380, TRUE}, // the deepest, 380 ft
        // Lowering the reel lowers the deepest depth with it (95 %).
        {EDIT_REEL, false, 10, &t.fReel, 105, 100, TRUE},
        {EDIT_MANUAL_DEPTH, true, 10, &t.fManualDepth, 90, 95, TRUE},
    };
    for (const Case& c : cases) {
        *c.value = c.start;
        t.fLowerLimit = 10;
        const BOOLEAN changed = c.raise ? T_DOWNRIGGER_bIncrementCtrlSetting(c.step, 1, c.setting)
                                        : T_DOWNRIGGER_bDecrementCtrlSetting(c.step, 1, c.setting);
        EXPECT_EQ(changed, c.changed) << c.setting << " " << c.start;
        EXPECT_FLOAT_EQ(*c.value, c.end) << c.setting << " " << c.start;
    }
    // Raising the upper limit to the lower one pushes the lower one deeper.
    t.fUpperLimit = 9;
    t.fLowerLimit = 10;
    EXPECT_TRUE(T_DOWNRIGGER_bIncrementCtrlSetting(1, 1, EDIT_UPPER_LIMIT));
    EXPECT_FLOAT_EQ(t.fUpperLimit, 10);
    EXPECT_FLOAT_EQ(t.fLowerLimit, 11);
    // Integer settings clamp; the mode fits the rows.
    t.dlTempSettings.u32PosIonCtrlVoltsX10 = 11;
    EXPECT_TRUE(T_DOWNRIGGER_bIncrementCtrlSetting(5, 1, EDIT_PIC));
    EXPECT_EQ(t.dlTempSettings.u32PosIonCtrlVoltsX10, 12u);
    EXPECT_FALSE(T_DOWNRIGGER_bIncrementCtrlSetting(5, 1, EDIT_PIC));
    s_DLMenuCtrl.u8activeMenuTab = 1;
    t.dlTempSettings.u32Mode = DL_MODE_MANUAL;
    EXPECT_TRUE(T_DOWNRIGGER_bIncrementCtrlSetting(1, 1, EDIT_MODE));
    EXPECT_EQ(s_aTabSettings[1].eCurState, EDIT_UPPER_LIMIT);
    EXPECT_EQ(s_aTabSettings[3].eNextState, EDIT_PIC);
    EXPECT_TRUE(T_DOWNRIGGER_bIncrementCtrlSetting(1, 1, EDIT_MODE));
    EXPECT_EQ(s_aTabSettings[3].eCurState, EDIT_MAX_BOTTOM);
    EXPECT_FALSE(T_DOWNRIGGER_bIncrementCtrlSetting(1, 1, EDIT_MODE));
    EXPECT_TRUE(T_DOWNRIGGER_bDecrementCtrlSetting(1, 1, EDIT_MODE));
    EXPECT_TRUE(T_DOWNRIGGER_bDecrementCtrlSetting(1, 1, EDIT_MODE));
    EXPECT_FALSE(s_aTabSettings[2].bvalid);
    EXPECT_EQ(s_aTabSettings[0].eNextState, EDIT_MANUAL_DEPTH);
    EXPECT_EQ(s_aTabSettings[4].ePrevState, EDIT_MANUAL_DEPTH);

    // In metres the upper limit stops at 1.
    H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_METRES, P_NORMAL);
    t.fUpperLimit = 1.5f;
    t.fLowerLimit = 10;
    EXPECT_TRUE(T_DOWNRIGGER_bDecrementCtrlSetting(1, 1, EDIT_UPPER_LIMIT));
    EXPECT_FLOAT_EQ(t.fUpperLimit, 1);
}

TEST_F(DownriggerModel, ValueTexts) {
    struct Case {
        DL_EDIT_STATE setting;
        float value;
        BOOLEAN units;
        const char* text;
    };
    const Case cases[] = {
        {EDIT_PARK, 12, TRUE, "-12ft"},     {EDIT_PARK, 0, TRUE, "0ft"},
        {EDIT_PARK, 12, FALSE, "-12"},      {EDIT_REEL, 399.6f, TRUE, "400ft"},
        {EDIT_OFFSET, -2.5f, TRUE, "-3ft"}, {EDIT_CYCLE_TIME, 20.9f, TRUE, "20sec"},
        {EDIT_CYCLE_TIME, 20, FALSE, "20"}, {EDIT_PIC, 7, TRUE, "0.7V"},
        {EDIT_SPEED_UP, 3, TRUE, "3"},
    };
    for (const Case& c : cases) {
        char out[32] = "";
        const S32 widest = T_DOWNRIGGER_s32FormatValueString(c.value, out, c.setting, c.units);
        EXPECT_STREQ(out, c.text) << c.setting;
        EXPECT_GT(widest, 0) << c.setting;
    }
    char untouched[8] = "keep";
    T_DOWNRIGGER_s32FormatValueString(1, untouched, EDIT_MODE, TRUE);
    EXPECT_STREQ(untouched, "keep");
}

TEST_F(DownriggerModel, StoreDemonstrationLinksAndAManualWeight) {
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    U32 depth = 0;
    support::run_as_task(DOWNRIGGERTASK, [&] {
        dl_start_demo();
        s_aDownrigger[3].u32CurrentDepthFtX4 = 0;
        for (int i = 0; i < 8; ++i)
            dl_demo_tick();
        depth = s_aDownrigger[3].u32CurrentDepthFtX4;
    });
    ASSERT_TRUE(support::wait_task_done(DOWNRIGGERTASK));
    EXPECT_EQ(std::vector<U8>(s_aSavedLinks, s_aSavedLinks + 4),
              (std::vector<U8>{0, 0x28, 0x11, 0x06}));
    const U32 modes[] = {2, 3, 2, 1, 1, 3};
    const U8 links[] = {1, 2, 1, 3, 3, 2};
    for (int i = 0; i < DL_MAX_DOWNRIGGERS; ++i) {
        EXPECT_EQ(s_aDownrigger[i].u32Mode, modes[i]) << i;
        EXPECT_EQ(s_aDownrigger[i].u8LinkNo, links[i]) << i;
        EXPECT_EQ(s_aDownrigger[i].bDownriggerActive, 1) << i;
    }
    EXPECT_EQ(db_stored_u32(dl_setting_key(0, 0), 0), 2u) << "SD1M";
    // Downrigger 4, manual at 10 ft, speed 3: 5 quarter-feet a tick.
    EXPECT_EQ(depth, 40u);
    EXPECT_EQ(s_u8NumDownRiggers, 6);
    EXPECT_EQ(s_aVtPModules[0].u16Light, 100 - s_aDownrigger[0].u32CurrentDepthFtX4 * 100 / 1600);
}

MSG_KEY_CHANGE key(const char* name) {
    MSG_KEY_CHANGE k{};
    k.state = KEY_DOWN;
    k.count = 1;
    const std::string n = name;
    if (n == "EXIT") {
        k.key = 0x08;
    } else {
        k.key = 0x10;
        k.cursor = n == "N"   ? CURSOR_NORTH
                   : n == "S" ? CURSOR_SOUTH
                   : n == "E" ? CURSOR_EAST
                              : CURSOR_WEST;
    }
    return k;
}

// Keys one after the other, as the task takes them.
void press(const std::vector<const char*>& keys) {
    for (const char* k : keys) {
        const MSG_KEY_CHANGE m = key(k);
        T_DOWNRIGGER_vHandleKeys(&m);
    }
}

TEST_F(DownriggerModel, KeyScripts) {
    downriggers(4);
    std::vector<std::string> tabs;
    DL_EDIT_STATE state = NO_STATE;
    U8 afterTwo = 0;
    std::string exitShows;
    U32 changedMode = 0, droppedMode = 0;
    support::run_as_task(DOWNRIGGERTASK, [&] {
        T_DOWNRIGGER_vEditDownriggerSetup();
        // To the links page; downriggers 1 and 3 into link A; back to the
        // row heads, down to Save and save.
        press({"W", "S", "E", "S", "E", "E", "S", "EXIT", "S", "S", "S", "E"});
        tabs = tab_names();
        state = s_DLMenuCtrl.eState;
        // A settings tab changed and left: "Save Changes?", west drops the
        // change, a second exit closes the dialog.
        press({"E", "S", "E"});
        changedMode = s_aMenuTabs[1].dlTempSettings.u32Mode;
        press({"EXIT"});
        exitShows = s_DLMenuCtrl.bConfirmActive ? "confirm" : "none";
        press({"W"});
        droppedMode = s_aMenuTabs[1].dlTempSettings.u32Mode;
        press({"EXIT"});
        // Closed: east from downrigger 2 selects 4 (3 is reached through 1).
        s_u8ActiveDownrigger = 1;
        press({"E"});
        afterTwo = s_u8ActiveDownrigger;
    });
    ASSERT_TRUE(support::wait_task_done(DOWNRIGGERTASK));
    EXPECT_EQ(tabs, (std::vector<std::string>{"13", "2", "4", "All"}));
    EXPECT_EQ(state, TAB_SELECT);
    EXPECT_EQ(s_aSavedLinks[1], 0x28);
    EXPECT_EQ(exitShows, "confirm");
    EXPECT_EQ(changedMode, static_cast<U32>(DL_MODE_CYCLE));
    EXPECT_EQ(droppedMode, static_cast<U32>(DL_MODE_MANUAL)) << "west reloads the tab";
    EXPECT_FALSE(s_DLMenuCtrl.bMenuActive);
    EXPECT_EQ(afterTwo, 3);
}

// The click an action gives: "good", "bad" or "none".
std::string click_of(const std::function<void()>& action) {
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    action();
    const bool good = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_GOOD) == -lsSEMA_DONE;
    const bool bad = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD) == -lsSEMA_DONE;
    return good && bad ? "both" : good ? "good" : bad ? "bad" : "none";
}
std::string click_of(const MSG_KEY_CHANGE& m) {
    return click_of([&] { T_DOWNRIGGER_vHandleKeys(&m); });
}

MSG_KEY_CHANGE zoom_key(bool in) {
    MSG_KEY_CHANGE k{};
    k.state = KEY_DOWN;
    k.count = 1;
    k.key = in ? 0x20 : 0x40;
    return k;
}

TEST_F(DownriggerModel, KeysOnTheViews) {
    downriggers(2);
    s_bAccessoryUnit = true;
    s_aDownrigger[0].bDownriggerActive = 1;
    s_aDownrigger[0].u32ManualDepth = 80; // 20 ft
    T_DOWNRIGGER_vUpdateTabs(FALSE);
    struct Held {
        int event;
        float depth;
        std::string click;
    };
    std::vector<Held> held;
    std::string idleNorth, idleState, saved;
    std::vector<std::string> zooms;
    U32 pending = 0;
    support::run_as_task(DOWNRIGGERTASK, [&] {
        // North on a downrigger that is not active: refused, no control.
        s_u8ActiveDownrigger = 1;
        idleNorth = click_of(key("N"));
        idleState = s_DLMenuCtrl.eState == NO_STATE ? "none" : "control";
        // South held on the active manual one at 20 ft: a foot a press for
        // nine events, then 5 ft, from the fiftieth 10 ft; one click.
        s_u8ActiveDownrigger = 0;
        for (int e = 1; e <= 52; ++e) {
            MSG_KEY_CHANGE k = key("S");
            k.count = static_cast<U16>(e);
            const std::string c = click_of(k);
            held.push_back({e, s_aMenuTabs[1].fManualDepth, c});
        }
        // The second after the last press: the tab is kept and written.
        dl_edit_timeout();
        saved = s_DLMenuCtrl.eState == NO_STATE ? "none" : "control";
        pending = s_nPendingSequence;
        // Zoom only on the chart/downrigger view, within the scales.
        H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, P_NORMAL,
                                        D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
        for (const auto& [scale, in] :
             std::vector<std::pair<U32, bool>>{{8, true}, {9, true}, {25, false}, {24, false}}) {
            H_DATABASE_bUpdateEverythingU32(FCID("SNCS"), scale, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
            const std::string c = click_of(zoom_key(in));
            zooms.push_back(c + " " + std::to_string(db_stored_u32(FCID("SNCS"), 0)));
        }
        H_DATABASE_bUpdateValueU32(FCID("CVEW"), DOWNRIGGER_VIEW_PRIORITY, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("SNCS"), 12, P_NORMAL);
        zooms.push_back(click_of(zoom_key(true)) + " " +
                        std::to_string(db_stored_u32(FCID("SNCS"), 0)));
    });
    ASSERT_TRUE(support::wait_task_done(DOWNRIGGERTASK));
    EXPECT_EQ(idleNorth, "bad");
    EXPECT_EQ(idleState, "none");
    const std::map<int, float> depths = {{1, 21},   {9, 29},   {10, 34},
                                         {49, 229}, {50, 239}, {52, 259}};
    for (const Held& h : held) {
        if (depths.count(h.event)) {
            EXPECT_FLOAT_EQ(h.depth, depths.at(h.event)) << h.event;
        }
        EXPECT_EQ(h.click, h.event == 1 ? "good" : "none") << h.event;
    }
    EXPECT_EQ(saved, "none");
    EXPECT_EQ(db_stored_u32(dl_setting_key(0, 11), 0), 259u * 4) << "SD1D";
    EXPECT_EQ(s_aDownrigger[0].bConfigChanged, 1);
    EXPECT_TRUE(pending & DL_SEQ_CONFIG);
    EXPECT_EQ(zooms, (std::vector<std::string>{"bad 8", "good 8", "bad 25", "good 25", "bad 12"}));
}

// Activate All takes every downrigger whose target lies within its reel
// and deepest depth and no other; one that fails brings the message and the
// refused click, and the other head unit is told only of those taken.
TEST_F(DownriggerModel, ActivateAllTakesOnlyTheDownriggersWithinReach) {
    struct Case {
        const char* what;
        U32 mode1, mode2, manual2;
        std::vector<int> flagged;
        std::string click;
        bool message;
        std::vector<U16> passedOn;
    };
    const Case cases[] = {
        {"both within reach",
         DL_MODE_MANUAL,
         DL_MODE_MANUAL,
         44,
         {1, 1},
         "good",
         false,
         {DL_CMD_ACTIVATE_ALL}},
        {"the second's depth is its reel",
         DL_MODE_MANUAL,
         DL_MODE_MANUAL,
         1600,
         {1, 0},
         "bad",
         true,
         {DL_CMD_ACTIVATE_1}},
        {"the first has no mode",
         0,
         DL_MODE_MANUAL,
         44,
         {0, 1},
         "bad",
         true,
         {DL_CMD_ACTIVATE_1 + 1}},
        {"neither", 0, DL_MODE_MANUAL, 1520, {0, 0}, "bad", true, {}},
    };
    downriggers(2);
    s_bGwReady = true;
    for (const Case& c : cases) {
        s_aDownrigger[0].u32Mode = c.mode1;
        s_aDownrigger[1].u32Mode = c.mode2;
        s_aDownrigger[1].u32ManualDepth = c.manual2;
        s_aDownrigger[0].bModeChanged = s_aDownrigger[1].bModeChanged = 0;
        s_nPendingSequence = 0;
        s_eAccesoryStatus = ACCESSORY_READY;
        std::string click;
        std::vector<U16> passedOn;
        support::run_as_task(DOWNRIGGERTASK, [&] {
            click = click_of(T_DOWNRIGGER_vActivateAllMenuCmd);
            while (auto* m = reinterpret_cast<GATEWAY_DATA_MESSAGE*>(L_MBOX_Receive(M_GATEWAY))) {
                if (m->datatype == GW_DL_Command) passedOn.push_back(*static_cast<U16*>(m->gwdata));
                H_MEMORY_vFree(m->gwdata);
                H_MEMORY_vFree(m);
            }
        });
        ASSERT_TRUE(support::wait_task_done(DOWNRIGGERTASK));
        EXPECT_EQ(std::vector<int>({s_aDownrigger[0].bModeChanged, s_aDownrigger[1].bModeChanged}),
                  c.flagged)
            << c.what;
        const bool any = c.flagged != std::vector<int>{0, 0};
        EXPECT_EQ(s_nPendingSequence == DL_SEQ_ACTIVATE, any) << c.what;
        EXPECT_EQ(click, c.click) << c.what;
        EXPECT_EQ(s_eAccesoryStatus == ACCESSORY_DEPTH_TOO_SHALLOW, c.message) << c.what;
        EXPECT_EQ(passedOn, c.passedOn) << c.what;
    }
}

TEST_F(DownriggerModel, OpeningWithFiveDownriggers) {
    downriggers(5);
    support::run_as_task(DOWNRIGGERTASK, [] { T_DOWNRIGGER_vEditDownriggerSetup(); });
    ASSERT_TRUE(support::wait_task_done(DOWNRIGGERTASK));
    EXPECT_EQ(s_DLMenuCtrl.u8ValidNumLinks, 2);
    EXPECT_EQ(s_DLMenuCtrl.u8NumTabs, 7);
    EXPECT_EQ(tab_names(), (std::vector<std::string>{"1", "2", "3", "4", "5", "All"}));
    EXPECT_STREQ(s_aMenuTabs[0].tabName, "Links");
    EXPECT_EQ(s_DLMenuCtrl.eState, TAB_SELECT);
    EXPECT_EQ(s_DLMenuCtrl.u8activeMenuTab, 1);
}

// The full-screen view before the sonar windows exist: it draws the
// columns on a plain background and returns rather than waiting for them.
TEST_F(DownriggerModel, TheViewDrawsItsColumnsWithoutTheSonarWindows) {
    downriggers(3);
    const U8 masks[4] = {0x20, 0x18, 0, 0}; // downriggers 2 and 3 in link A
    std::copy(masks, masks + 4, s_aSavedLinks);
    s_aDownrigger[1].u8LinkNo = s_aDownrigger[2].u8LinkNo = 1;
    s_u8ActiveDownrigger = 1;
    const COLOR background = 0x07FF, lit = 0xF81F;
    gCOLOR_pcolColorTable[128] = background;
    gCOLOR_pcolColorTable[233] = lit;
    gbSonarWindowsSetup = FALSE;
    BITMAP* bmp = G_BUFFERS_pCreateBitmap(800, 480, nullptr, nullptr);
    ASSERT_NE(bmp, nullptr);
    T_DOWNRIGGER_vDrawDownriggerView(bmp, nullptr);
    const S32 w = downrigger_1_activeHighlighted_icon.nWidth;
    const S32 x0 = 800 - 3 * (w + 3);
    const U16* px = reinterpret_cast<const U16*>(bmp->pBuffer);
    // Rows far from the weights at 25 ft of the plain 100 ft range.
    for (int row : {2, 477}) {
        const U16* r = px + row * 800;
        EXPECT_EQ(r[x0 - 3], background) << row;
        EXPECT_EQ(r[x0 + 1], background) << "column 1 is not lit " << row;
        // Columns 2 and 3, the selected one and its link, are lit.
        EXPECT_EQ(r[x0 + 1 + (w + 3)], lit) << row;
        EXPECT_EQ(r[x0 + 1 + (w + 3) + w + 1], lit) << row;
        EXPECT_EQ(r[x0 + 1 + 2 * (w + 3)], lit) << row;
        EXPECT_EQ(r[799 - 1], lit) << row;
    }
    G_BUFFERS_vFreeBitmap(bmp);
}

// ---- The driver as a task

// The link unit as the fake link answers it: registers, and faults by kind.
struct Link {
    std::mutex lock;
    std::vector<std::vector<U8>> sent;
    std::map<int, U16> regs;
    std::map<int, int> timeouts; // by start register: the next requests time out
    int exception = 0;           // the next write gets this exception code
    bool sevenCount = false;
};
Link* g_link = nullptr;

std::vector<std::vector<U8>> sent() {
    std::lock_guard<std::mutex> l(g_link->lock);
    return g_link->sent;
}

void fake_link() {
    db_publish_task_mailbox(FCID("TACC"), M_ACC_COMM, "Accessory Communications Task Maibox");
    for (;;) {
        auto* m = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_ReceiveWait(M_ACC_COMM));
        {
            std::lock_guard<std::mutex> l(g_link->lock);
            const std::vector<U8> t(m->pu8Transmit, m->pu8Transmit + m->u32TxCount);
            g_link->sent.push_back(t);
            U8* r = m->pu8Receive;
            m->error = ERROR_NO_ERROR;
            const int reg = t[2] << 8 | t[3], count = t[4] << 8 | t[5];
            if (g_link->timeouts[reg] > 0) {
                --g_link->timeouts[reg];
                m->error = ERROR_TIMEOUT;
            } else if (t[1] == 16 && g_link->exception) {
                r[1] = 0x90;
                r[2] = static_cast<U8>(g_link->exception);
                m->u32RxCount = 3;
                g_link->exception = 0;
            } else if (t[1] == 16) {
                for (int i = 0; i < count; ++i) {
                    const int at = reg + i;
                    const U16 v = static_cast<U16>(t[7 + 2 * i] << 8 | t[8 + 2 * i]);
                    g_link->regs[at] = v;
                    // A mode written is the mode the status reports.
                    if (at >= 82 && (at - 82) % 32 == 0)
                        g_link->regs[370 + 2 * ((at - 82) / 32)] = v;
                }
                m->u32RxCount = 6;
            } else {
                r[1] = 3;
                r[2] = static_cast<U8>(2 * count);
                for (int i = 0; i < count; ++i)
                    put16(r + 3 + 2 * i, g_link->regs[reg + i]);
                if (reg == DL_REG_STATUS && g_link->sevenCount) put16(r + 3, 7);
                m->u32RxCount = static_cast<U32>(3 + 2 * count);
            }
        }
        L_MBOX_Send(m->replyMailbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    }
}

class DownriggerDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        g_link = &link_;
        dl_reset_driver();
        H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN,
                                        nullptr, DB_NO_TIMEOUT);
        // Two downriggers: number 2 reported cycling, number 1 idle.
        link_.regs[35] = 2;
        link_.regs[DL_REG_STATUS] = 2;
        link_.regs[DL_REG_STATUS + 4] = DL_MODE_CYCLE;
        link_.regs[DL_REG_STATUS + 5] = 148;
        support::run_as_task(ACCCOMM, fake_link);
        support::start_task_once(DOWNRIGGERTASK, T_DOWNRIGGER_vMain);
        ASSERT_TRUE(support::eventually([] { return db_task_mailbox(FCID("TX04")) != 0; }));
    }

    static void found(U16 version) {
        auto* m = static_cast<MSG_UNIT_FOUND*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_FOUND)));
        m->header.Cmd = CMD_ID_UNIT_FOUND;
        m->state = TRUE;
        m->versionSoftware = version;
        L_MBOX_Send(M_DOWNRIGGER, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    }
    static void run() {
        auto* g = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
        g->Cmd = CMD_ID_RUN_SYSTEM;
        L_MBOX_Send(M_DOWNRIGGER, &g->msghdr, MSG_PRIORITY_NORMAL, 0);
    }
    // How many writes of `value` to `reg` were sent.
    static int writes(int reg, int value) {
        int n = 0;
        for (const auto& t : sent())
            n += t[1] == 16 && (t[2] << 8 | t[3]) == reg && t.size() >= 9 &&
                 (t[7] << 8 | t[8]) == value;
        return n;
    }
    static int requests_to(int reg) {
        int n = 0;
        for (const auto& t : sent())
            n += (t[2] << 8 | t[3]) == reg;
        return n;
    }
    // Both blocks written and read back.
    static bool configured() {
        return support::eventually(
            [] {
                return requests_to(dl_block_register(0)) >= 1 &&
                       requests_to(dl_block_register(1)) >= 1 && !s_aDownrigger[0].bConfigChanged &&
                       !s_aDownrigger[1].bConfigChanged && s_nActiveSequence == 0;
            },
            20000);
    }

    Link link_;
};

TEST_F(DownriggerDriver, StartWritesTheDefaultsAndHoldsARunawayWeight) {
    run();
    found(DL_SOFTWARE_VERSION);
    ASSERT_TRUE(configured());
    // Both blocks written from +1 with the normal defaults, verified by
    // 14-register reads; the modes untouched.
    for (int n = 0; n < 2; ++n) {
        const int b = dl_block_register(n);
        EXPECT_EQ(link_.regs[b + DL_BLOCK_REEL], 1600) << n;
        EXPECT_EQ(link_.regs[b + DL_BLOCK_MAX_DEPTH], 1520) << n;
        EXPECT_EQ(link_.regs[b + DL_BLOCK_MAX_BOTTOM], 300) << n;
        EXPECT_GE(requests_to(b + 1), 1) << n;
        EXPECT_GE(requests_to(b), 1) << "the verification read " << n;
    }
    // Downrigger 2 runs a cycle its record does not ask for: held at its
    // depth (+13 = 148, register 127), then manual (+0 = 1, register 114).
    EXPECT_TRUE(support::eventually([] { return writes(127, 148) == 1 && writes(114, 1) == 1; }));
    EXPECT_EQ(db_stored_u32(FCID("SD1R"), 0), 1600u);
    EXPECT_EQ(db_stored_u32(FCID("SD2R"), 0), 1600u);
}

// The sonar's 10 m are 131 quarter-feet at register 32, every tick, the
// last average standing in until the next depth comes.
TEST_F(DownriggerDriver, TheSonarDepthGoesToRegister32) {
    run();
    found(DL_SOFTWARE_VERSION);
    ASSERT_TRUE(configured());
    H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 10.0f, P_NORMAL, D_DEPTH, nullptr,
                                      DB_NO_TIMEOUT);
    EXPECT_TRUE(support::eventually([] { return writes(DL_REG_DEPTH, 131) >= 3; }, 10000))
        << writes(DL_REG_DEPTH, 131);
    EXPECT_EQ(s_u16DrAvgDepth, 131);
}

TEST_F(DownriggerDriver, ParkRefusedWithCodeTwoEndsAtOnceAndTimeoutsKeepTheFlags) {
    run();
    found(DL_SOFTWARE_VERSION);
    ASSERT_TRUE(configured());
    const int before = writes(dl_block_register(0), 0);
    {
        std::lock_guard<std::mutex> l(link_.lock);
        link_.exception = 2;
    }
    s_aDownrigger[0].bParkPending = 1;
    dl_request(DL_SEQ_PARK);
    ASSERT_TRUE(support::eventually([&] { return writes(dl_block_register(0), 0) == before + 1; }));
    EXPECT_TRUE(support::eventually([] { return s_nActiveSequence == 0; }));
    // Refused once: no second try, and the downrigger still waits for it.
    EXPECT_FALSE(
        support::eventually([&] { return writes(dl_block_register(0), 0) > before + 1; }, 600));
    EXPECT_EQ(s_aDownrigger[0].bParkPending, 1);

    // Three time-outs end the stop-all with its bit served and the active
    // flags as they were.
    s_aDownrigger[1].bDownriggerActive = 1;
    {
        std::lock_guard<std::mutex> l(link_.lock);
        link_.timeouts[DL_REG_COMMAND] = 3;
    }
    const size_t stops = static_cast<size_t>(requests_to(DL_REG_COMMAND));
    dl_request(DL_SEQ_STOP_ALL);
    ASSERT_TRUE(support::eventually(
        [&] { return static_cast<size_t>(requests_to(DL_REG_COMMAND)) >= stops + 3; }));
    EXPECT_TRUE(support::eventually([] { return s_nActiveSequence == 0; }));
    EXPECT_EQ(static_cast<size_t>(requests_to(DL_REG_COMMAND)), stops + 3);
    EXPECT_EQ(s_aDownrigger[1].bDownriggerActive, 1) << "a stop-all that failed stopped nothing";

    // A park of both that times out three times on the first: tried three
    // times in all, and both still wait to be parked.
    {
        std::lock_guard<std::mutex> l(link_.lock);
        link_.timeouts[dl_block_register(0)] = 3;
    }
    const int parks = writes(dl_block_register(0), 0);
    s_aDownrigger[0].bParkPending = s_aDownrigger[1].bParkPending = 1;
    dl_request(DL_SEQ_PARK);
    ASSERT_TRUE(support::eventually([&] {
        std::lock_guard<std::mutex> l(link_.lock);
        return link_.timeouts[dl_block_register(0)] == 0;
    }));
    EXPECT_TRUE(support::eventually([] { return s_nActiveSequence == 0; }));
    EXPECT_EQ(writes(dl_block_register(0), 0), parks + 3);
    EXPECT_EQ(s_aDownrigger[0].bParkPending, 1);
    EXPECT_EQ(s_aDownrigger[1].bParkPending, 1);
    EXPECT_EQ(writes(dl_block_register(1), 0), 0) << "the sequence ended at the first";
}

// While two linked units synchronise their navigation data no sequence
// starts; the park waits and goes out once they are done.
TEST_F(DownriggerDriver, ASynchronisationOfTheLinkHoldsEverySequence) {
    run();
    found(DL_SOFTWARE_VERSION);
    ASSERT_TRUE(configured());
    const int before = writes(dl_block_register(0), 0);
    g_peerweave.remoteSync = true;
    s_aDownrigger[0].bParkPending = 1;
    dl_request(DL_SEQ_PARK);
    EXPECT_FALSE(
        support::eventually([&] { return writes(dl_block_register(0), 0) > before; }, 1500));
    g_peerweave.remoteSync = false;
    EXPECT_TRUE(support::eventually([&] { return writes(dl_block_register(0), 0) == before + 1; }));
}

TEST_F(DownriggerDriver, AStatusOfSevenIsRefused) {
    run();
    found(DL_SOFTWARE_VERSION);
    ASSERT_TRUE(configured());
    {
        std::lock_guard<std::mutex> l(link_.lock);
        link_.sevenCount = true;
    }
    const int polls = requests_to(DL_REG_STATUS);
    ASSERT_TRUE(support::eventually([&] { return requests_to(DL_REG_STATUS) > polls + 6; }));
    EXPECT_EQ(s_u8NumDownRiggers, 2);
}

// The announcements of this unit's link unit sent to the unit link so far
// (1 online, 0 offline), taken from its mailbox.
std::vector<int> announced() {
    std::vector<int> out;
    while (auto* m = reinterpret_cast<GATEWAY_DATA_MESSAGE*>(L_MBOX_Receive(M_GATEWAY))) {
        if (m->datatype == GW_DL_Unit_OnOffLine) out.push_back(*static_cast<U8*>(m->gwdata));
        H_MEMORY_vFree(m->gwdata);
        H_MEMORY_vFree(m);
    }
    return out;
}

void set_link_found(BOOLEAN found) {
    H_DATABASE_bUpdateEverythingBoolean(FCID("NLUF"), found, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
}

// A link unit found before the system runs (the bus is polled from the
// unit's start) is announced to the unit link as one found after: at once
// when the link is up, else when it comes.
TEST_F(DownriggerDriver, ALinkUnitFoundBeforeTheSystemRunsIsAnnouncedToTheUnitLink) {
    for (const bool linkUp : {true, false}) {
        dl_reset_driver();
        set_link_found(linkUp ? TRUE : FALSE);
        found(DL_SOFTWARE_VERSION);
        run();
        ASSERT_TRUE(configured()) << linkUp;
        ASSERT_TRUE(support::eventually([] { return s_bUnitFound && s_bAccessoryUnit; }));
        if (!linkUp) {
            announced();
            set_link_found(TRUE);
        }
        std::vector<int> seen;
        EXPECT_TRUE(support::eventually([&] {
            for (int v : announced())
                seen.push_back(v);
            return !seen.empty() && seen.back() == 1;
        })) << "link up at the start "
            << linkUp << ", " << seen.size() << " announcements";
        set_link_found(FALSE);
        announced();
    }
}

TEST_F(DownriggerDriver, AnOtherVersionGetsOurImage) {
    run();
    found(2999);
    // Program mode first (register 5 = 2), then the blocks from 16.
    EXPECT_TRUE(support::eventually([] { return writes(ACC_REG_MODE, ACC_MODE_PROGRAM) == 1; }));
    EXPECT_EQ(s_eAccesoryStatus, ACCESSORY_PROGRAMMING);
}

} // namespace test_downrigger

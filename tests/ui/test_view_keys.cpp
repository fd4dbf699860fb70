// VIEW and EXIT step through the shown views, and the soft keys recall and
// store views, all pressed through the keypad FIFO.
#include "ui_test.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "platform/services/t_tone.h"
#include "ui/framework/t_view.h"

#include <gtest/gtest.h>

namespace {

using namespace uitest;

void blank(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

class ViewKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        start_ui();
        real_clock();
    }
    void TearDown() override { clear_layers(); }
};

S32 setting(const char* key) {
    S32 v = 0;
    H_DATABASE_bFetchS32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v, nullptr, nullptr);
    return v;
}

TEST_F(ViewKeys, ViewAndExitCycleTheShownViews) {
    const FOURCHARID hide49 = FCID("SVT3");
    H_DATABASE_bUpdateEverythingBoolean(hide49, TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    ASSERT_TRUE(register_layer(blank, CHART_VIEW_PRIORITY, USED_BY_NONE, 0));
    ASSERT_TRUE(register_layer(blank, SONAR_VIEW_PRIORITY, USED_BY_NONE, 0, hide49, TRUE));
    ASSERT_TRUE(register_layer(blank, RADAR_VIEW_PRIORITY, USED_BY_NONE, 0));
    set_view(CHART_VIEW_PRIORITY);
    struct Step {
        const char* key;
        LAYER_ID then;
    };
    const Step steps[] = {{"VIEW", SONAR_VIEW_PRIORITY}, {"VIEW", RADAR_VIEW_PRIORITY},
                          {"VIEW", CHART_VIEW_PRIORITY}, {"EXIT", RADAR_VIEW_PRIORITY},
                          {"EXIT", SONAR_VIEW_PRIORITY}, {"EXIT", CHART_VIEW_PRIORITY}};
    for (const Step& s : steps) {
        tap(s.key);
        EXPECT_TRUE(eventually([&] { return current_view() == s.then; }))
            << s.key << " should give " << s.then << ", CVEW is " << current_view();
    }
    // A hidden view is skipped both ways.
    H_DATABASE_bUpdateValueBoolean(hide49, FALSE, P_NORMAL);
    tap("VIEW");
    EXPECT_TRUE(eventually([] { return current_view() == RADAR_VIEW_PRIORITY; }));
    tap("EXIT");
    EXPECT_TRUE(eventually([] { return current_view() == CHART_VIEW_PRIORITY; }));
}

TEST_F(ViewKeys, ShutdownSavesTheViewForTheNextStart) {
    ASSERT_TRUE(register_layer(blank, CHART_VIEW_PRIORITY, USED_BY_NONE, 0));
    set_view(CHART_VIEW_PRIORITY);
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_SHUTDOWN;
    L_MBOX_SendWait(M_VIEWKEY, &m->msghdr, MSG_PRIORITY_NORMAL, SEMA_A2D_TEST);
    H_MEMORY_vFree(m);
    EXPECT_EQ(setting("SVEW"), CHART_VIEW_PRIORITY);
}

// The preset task's tone request arrives in this mailbox.
constexpr MBOX kToneBox = M_GMSG_TEST;

TEST_F(ViewKeys, SoftKeysRecallAndStoreViews) {
    db_publish_task_mailbox(FCID("TTON"), kToneBox, "Tone Task Mailbox");
    // A view that is not registered is left at once for the next one.
    for (LAYER_ID v : {CHART_VIEW_PRIORITY, SONAR_ZOOM_VIEW_PRIORITY, RADAR_VIEW_PRIORITY})
        ASSERT_TRUE(register_layer(blank, v, USED_BY_NONE, 0));
    // Position reset gives the three keys their views back.
    auto* r = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    r->Cmd = CMD_ID_RESET_POS;
    L_MBOX_SendWait(M_BUTTON, &r->msghdr, MSG_PRIORITY_NORMAL, SEMA_A2D_TEST);
    H_MEMORY_vFree(r);
    EXPECT_EQ(setting("SKY1"), SONAR_DUAL_BEAM_VIEW_PRIORITY);
    EXPECT_EQ(setting("SKY2"), SONAR_ZOOM_VIEW_PRIORITY);
    EXPECT_EQ(setting("SKY3"), SONAR_VIEW_PRIORITY);
    // A tap recalls the key's view, with the helper message for a while.
    set_view(CHART_VIEW_PRIORITY);
    tap("SOFT2");
    EXPECT_TRUE(eventually([] { return current_view() == SONAR_ZOOM_VIEW_PRIORITY; }));
    EXPECT_TRUE(eventually([] { return !T_VIEW_bIsLayerActive(BUTTON_MESSAGE_LAYER); }));
    // Held 2 s on view 28: stored, with the confirmation tone.
    set_view(CHART_VIEW_PRIORITY);
    key("SOFT1", 1);
    EXPECT_TRUE(T_VIEW_bIsLayerActive(BUTTON_MESSAGE_LAYER));
    ASSERT_TRUE(eventually([] { return setting("SKY1") == CHART_VIEW_PRIORITY; }));
    MSGHEADER* h = nullptr;
    ASSERT_TRUE(eventually([&] { return (h = L_MBOX_Receive(kToneBox)) != nullptr; }));
    auto* tone = reinterpret_cast<MSG_PLAY_TONE*>(h);
    EXPECT_EQ(tone->header.Cmd, CMD_ID_PLAY_TONE);
    ASSERT_NE(tone->pCustomTone, nullptr);
    EXPECT_EQ(tone->pCustomTone->u32NumPulses, 2u);
    EXPECT_EQ(T_TONE_u32CalculateToneLength(TONE_USE_CUSTOM, tone->pCustomTone) >= 700u, true);
    EXPECT_FALSE(tone->bAlarmTone);
    H_MEMORY_vDumpMail(h);
    // Releasing afterwards changes nothing; the message goes after a second.
    key("SOFT1", 0);
    EXPECT_EQ(current_view(), CHART_VIEW_PRIORITY);
    EXPECT_TRUE(eventually([] { return !T_VIEW_bIsLayerActive(BUTTON_MESSAGE_LAYER); }));
    // The stored view is recalled by the next tap.
    set_view(RADAR_VIEW_PRIORITY);
    tap("SOFT1");
    EXPECT_TRUE(eventually([] { return current_view() == CHART_VIEW_PRIORITY; }));
    EXPECT_TRUE(eventually([] { return !T_VIEW_bIsLayerActive(BUTTON_MESSAGE_LAYER); }));
    H_DATABASE_vDeleteEntry(FCID("TTON"));
}

} // namespace

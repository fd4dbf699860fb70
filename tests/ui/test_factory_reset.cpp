// The factory reset from the keyboard task: the "Restore Defaults" item it
// files once the system runs, the reset mail to every task but its own, the
// flags it leaves, its good click, and the reset a model change sends.
#include "ui_test.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_errors.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "lang/startup.h"
#include "lang/system.h"
#include "ui/framework/t_keyboard.h"
#include "ui/framework/t_keyboard_internal.h"
#include "ui/framework/t_menu.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace uitest;

// A task of the test's own, known by a 'T' key like every task.
constexpr FOURCHARID kTestTask = FCID("TQFR");
constexpr MBOX kTestMbox = M_GMSG_TEST;

class FactoryReset : public ::testing::Test {
  protected:
    void SetUp() override {
        // The item the keyboard task files at its first run, whatever test
        // ran that before.
        keyboard_reset_for_tests();
        start_ui();
        db_publish_task_mailbox(kTestTask, kTestMbox, "Factory Reset Test Mailbox");
        resets();
    }
    void TearDown() override {
        H_DATABASE_vDeleteEntry(kTestTask);
        resets();
    }
    // The reset mails the test task has received since the last call.
    static int resets() {
        int n = 0;
        while (MSGHEADER* h = L_MBOX_Receive(kTestMbox)) {
            n += reinterpret_cast<GENERIC_MESSAGE*>(h)->Cmd == CMD_ID_RESET_POS;
            H_MEMORY_vDumpMail(h);
        }
        return n;
    }
    static U32 value(const char (&key)[5]) {
        U32 v = 0xDEAD;
        H_DATABASE_bFetchU32(FCID(key), &v, nullptr, nullptr);
        return v;
    }
};

TEST_F(FactoryReset, RestoreTellsEveryTaskOnceSetsTheFlagsAndClicks) {
    H_DATABASE_bUpdateValueU32(FCID("SDBV"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SRDF"), FALSE, P_NORMAL);
    clear_clicks();

    T_KEYBOARD_vRestoreFactoryDefaults();
    EXPECT_EQ(resets(), 1);
    EXPECT_EQ(value("SDBV"), 1u);
    EXPECT_EQ(value("SRDF"), 1u);
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_GOOD));

    // The plain broadcast leaves the flags alone.
    H_DATABASE_bUpdateValueU32(FCID("SRDF"), FALSE, P_NORMAL);
    T_KEYBOARD_vSendResetMessages();
    EXPECT_EQ(resets(), 1);
    EXPECT_EQ(value("SRDF"), 0u);
}

TEST_F(FactoryReset, ModelChangeSendsTheResetAndTheMenuOffersRestore) {
    U32 model = 289;
    H_DATABASE_bFetchU32(FCID("SMDL"), &model, nullptr, nullptr);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), model + 1, P_NORMAL);
    EXPECT_TRUE(eventually([] { return resets() == 1; }));
    // The same model again is no change.
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), model + 1, P_NORMAL);
    settle();
    EXPECT_EQ(resets(), 0);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), model, P_NORMAL);
    EXPECT_TRUE(eventually([] { return resets() == 1; }));

    // Filed once, however often the system is said to run.
    for (int i = 0; i < 2; ++i) {
        auto* g = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
        g->Cmd = CMD_ID_RUN_SYSTEM;
        L_MBOX_SendWait(M_KEYB, &g->msghdr, MSG_PRIORITY_NORMAL, SEMA_A2D_TEST);
        H_MEMORY_vFree(g);
    }
    const std::vector<LANG_TEXT*> items = tab_items(&lang::Setup);
    EXPECT_EQ(std::count(items.begin(), items.end(), &lang::Restore_Defaults), 1);
    // Running, the keyboard task follows the system state for the store
    // demo; the suites after this one change the state for their own ends.
    H_DATABASE_vUnregisterMailbox(FCID("CCST"), M_KEYB);
}

} // namespace

// The view task's layer registry: repeated registrations, split windows,
// removal, display flags and the "Views" entries, the next and previous
// view, and the client calls without a view task.
#include "ui_test.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "lang/views.h"
#include "ui/framework/t_view_internal.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace uitest;

void draw_a(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}
void draw_b(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

// One label per display key: the menu task tells "Views" entries apart by
// their label's address.
LANG_TEXT* label_for(FOURCHARID k) {
    static std::map<FOURCHARID, std::array<const char*, NUMBER_OF_LANGUAGES>> labels;
    auto& l = labels[k];
    l.fill("Test View");
    return reinterpret_cast<LANG_TEXT*>(l.data());
}

// A display key with a label, shown or hidden.
FOURCHARID display_key(const char* name, BOOLEAN shown, bool label = true) {
    const FOURCHARID k = MAKE_FOURCHARID(name[0], name[1], name[2], name[3]);
    H_DATABASE_bUpdateEverythingBoolean(k, shown, P_NORMAL, D_UNKNOWN,
                                        label ? *label_for(k) : nullptr, DB_NO_TIMEOUT);
    return k;
}

// The "Views" entries of a display key's label.
long views_entries(FOURCHARID k) {
    const std::vector<LANG_TEXT*> items = tab_items(&lang::Views_tab);
    return std::count(items.begin(), items.end(), label_for(k));
}

long hot_count(LAYER_ID view, SPLIT_WINDOW_TYPE split, LANG_TEXT* title) {
    const std::vector<LANG_TEXT*> items = hot_items(view, split);
    return std::count(items.begin(), items.end(), title);
}

// A copy of what the registry holds for a view, read under its lock.
struct Item {
    bool found = false;
    DRAW_FUNCTION* fn = nullptr;
    SPLIT_WINDOW_TYPE window = NO_SPLIT_WINDOW;
    BOOLEAN shown = FALSE;
    S32 percent = -1;
    std::vector<SPLIT_WINDOW_TYPE> windows; // the chain from the main item
    std::vector<BOOLEAN> windows_shown;
    std::vector<S32> windows_percent;
};

Item item(LAYER_ID layer) {
    Item out;
    L_MUTEX_LockWait(RES_VIEW_LIST);
    for (const LAYER_ITEM* p = s_playerHeadPointer; p; p = p->next) {
        if (p->layer != layer) continue;
        out.found = true;
        out.fn = p->pDrawFunction;
        out.window = p->eSplit;
        out.shown = p->bCurrentDisplayMode;
        out.percent = p->s32SplitPercentage;
        for (const LAYER_ITEM* s = p; s; s = s->pSplit) {
            out.windows.push_back(s->eSplit);
            out.windows_shown.push_back(s->bCurrentDisplayMode);
            out.windows_percent.push_back(s->s32SplitPercentage);
            EXPECT_EQ(s->next, p->next) << "a window must continue in the main list";
        }
        break;
    }
    L_MUTEX_Unlock(RES_VIEW_LIST);
    return out;
}

std::vector<LAYER_ID> main_list() {
    std::vector<LAYER_ID> ids;
    L_MUTEX_LockWait(RES_VIEW_LIST);
    for (const LAYER_ITEM* p = s_playerHeadPointer; p; p = p->next)
        ids.push_back(p->layer);
    L_MUTEX_Unlock(RES_VIEW_LIST);
    return ids;
}

class Registry : public ::testing::Test {
  protected:
    void SetUp() override { start_ui(); }
    void TearDown() override { clear_layers(); }
};

TEST_F(Registry, MainListStaysSortedAndAnIdentifierIsRegisteredOnce) {
    for (LAYER_ID id : {NOTE_LAYER, CHART_VIEW_PRIORITY, ALARM_LAYER, RADAR_VIEW_PRIORITY})
        ASSERT_TRUE(register_layer(draw_a, id, USED_BY_ALL, 0));
    const std::vector<LAYER_ID> ids = main_list();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // The same identifier again for the full window keeps the first.
    EXPECT_FALSE(register_layer(draw_b, CHART_VIEW_PRIORITY, USED_BY_NONE, 0));
    EXPECT_EQ(item(CHART_VIEW_PRIORITY).fn, &draw_a);
    EXPECT_EQ(main_list(), ids);
}

TEST_F(Registry, SplitWindowsFormOneView) {
    const FOURCHARID shown = display_key("SVT1", TRUE);
    const FOURCHARID split = FCID("SZT1");
    H_DATABASE_bUpdateValueS32(split, 40, P_NORMAL);
    struct Step {
        const char* what;
        SPLIT_WINDOW_TYPE window;
        FOURCHARID split;
        BOOLEAN accepted;
    };
    const Step steps[] = {
        {"left window", SPLIT_LEFT_WINDOW, split, TRUE},
        {"right window of the same view", SPLIT_RIGHT_WINDOW, split, TRUE},
        {"left window again", SPLIT_LEFT_WINDOW, split, FALSE},
        {"full window of a split view", SPLIT_FULL_WINDOW, split, FALSE},
        {"another split key", SPLIT_QUICK_WINDOW, FCID("SZT2"), FALSE},
    };
    for (const Step& s : steps)
        EXPECT_EQ(register_layer(draw_a, CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, 0,
                                 s.window == SPLIT_LEFT_WINDOW ? shown : 0, TRUE, s.window,
                                 s.split),
                  s.accepted)
            << s.what;
    // Each window of the split view has its hot menu with the split controls.
    for (SPLIT_WINDOW_TYPE w : {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW}) {
        EXPECT_EQ(hot_count(CHART_PLUS_2D_VIEW_PRIORITY, w, &lang::Active_Side), 1) << w;
        EXPECT_EQ(hot_count(CHART_PLUS_2D_VIEW_PRIORITY, w, &lang::Split_Position), 1) << w;
    }
    const Item v = item(CHART_PLUS_2D_VIEW_PRIORITY);
    ASSERT_EQ(v.windows, (std::vector<SPLIT_WINDOW_TYPE>{SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW}));
    // The right window takes the left's display flag and split position.
    EXPECT_EQ(v.windows_percent, (std::vector<S32>{40, 40}));
    H_DATABASE_bUpdateValueBoolean(shown, FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueS32(split, 70, P_NORMAL);
    ASSERT_TRUE(eventually([] {
        const Item w = item(CHART_PLUS_2D_VIEW_PRIORITY);
        return w.windows_percent == std::vector<S32>{70, 70} &&
               w.windows_shown == std::vector<BOOLEAN>{FALSE, FALSE};
    }));
}

TEST_F(Registry, RemovingWindowsAndViews) {
    const FOURCHARID key = display_key("SVT2", TRUE);
    const int told_on = g_recorded.popup_told_on, told_off = g_recorded.popup_told_off;
    ASSERT_TRUE(register_layer(draw_a, KV_PLUS_FV_VIEW_PRIORITY, USED_BY_NONE, 0, key, TRUE,
                               SPLIT_LEFT_WINDOW, FCID("SZT3")));
    ASSERT_TRUE(register_layer(draw_b, KV_PLUS_FV_VIEW_PRIORITY, USED_BY_NONE, 0, key, TRUE,
                               SPLIT_RIGHT_WINDOW, FCID("SZT3")));
    EXPECT_EQ(views_entries(key), 1) << "one Views entry per view";
    EXPECT_EQ(hot_count(KV_PLUS_FV_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, &lang::Split_Position), 1);
    EXPECT_EQ(g_recorded.popup_told_on - told_on, 1);
    // The left window goes: the right one becomes the view's main item and
    // the view keeps its Views entry.
    EXPECT_TRUE(unregister_layer(KV_PLUS_FV_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
    Item v = item(KV_PLUS_FV_VIEW_PRIORITY);
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.window, SPLIT_RIGHT_WINDOW);
    EXPECT_EQ(v.fn, &draw_b);
    EXPECT_EQ(views_entries(key), 1);
    EXPECT_EQ(hot_count(KV_PLUS_FV_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, &lang::Split_Position), 0);
    // A window the view does not have: nothing is removed.
    EXPECT_FALSE(unregister_layer(KV_PLUS_FV_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
    // The last one goes with its Views entry and the pop-up is told.
    EXPECT_TRUE(unregister_layer(KV_PLUS_FV_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
    EXPECT_FALSE(item(KV_PLUS_FV_VIEW_PRIORITY).found);
    EXPECT_EQ(views_entries(key), 0);
    EXPECT_EQ(g_recorded.popup_told_off - told_off, 1);
    EXPECT_FALSE(unregister_layer(KV_PLUS_FV_VIEW_PRIORITY));
}

TEST_F(Registry, DisplayKeyGivesFlagAndViewsEntry) {
    ASSERT_TRUE(
        register_layer(draw_a, SONAR_SIDEVIEW, USED_BY_NONE, 0, display_key("SVT4", FALSE), TRUE));
    EXPECT_FALSE(item(SONAR_SIDEVIEW).shown) << "the key's value, not the default";
    // A key without a label: the view has no menu entry.
    ASSERT_TRUE(register_layer(draw_a, SONAR_FLASHER_PRIORITY, USED_BY_NONE, 0,
                               display_key("SVT5", TRUE, false), TRUE));
    // A key not in the settings yet: the registration's default.
    ASSERT_TRUE(
        register_layer(draw_a, SONAR_3D_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVT6"), FALSE));
    EXPECT_FALSE(item(SONAR_3D_VIEW_PRIORITY).shown);
    EXPECT_EQ(views_entries(FCID("SVT4")), 1);
    EXPECT_EQ(views_entries(FCID("SVT5")), 0);
}

TEST_F(Registry, NextAndPreviousShownView) {
    const FOURCHARID k49 = display_key("SVT7", TRUE);
    ASSERT_TRUE(register_layer(draw_a, CHART_VIEW_PRIORITY, USED_BY_NONE, 0));
    ASSERT_TRUE(register_layer(draw_a, SONAR_VIEW_PRIORITY, USED_BY_NONE, 0, k49, TRUE));
    ASSERT_TRUE(register_layer(draw_a, RADAR_VIEW_PRIORITY, USED_BY_NONE, 0));
    // Overlays are never chosen.
    ASSERT_TRUE(register_layer(draw_a, NOTE_LAYER, USED_BY_ALL, 0));
    ASSERT_TRUE(register_layer(draw_a, INFO_SONAR_VIEW_LAYER, SONAR_VIEW_PRIORITY, 0));
    struct Row {
        LAYER_ID from, next, previous;
    };
    const Row shown[] = {{CHART_VIEW_PRIORITY, SONAR_VIEW_PRIORITY, RADAR_VIEW_PRIORITY},
                         {SONAR_VIEW_PRIORITY, RADAR_VIEW_PRIORITY, CHART_VIEW_PRIORITY},
                         {RADAR_VIEW_PRIORITY, CHART_VIEW_PRIORITY, SONAR_VIEW_PRIORITY},
                         // Not registered: the first / last shown view.
                         {COLOR_TEST1_PRIORITY, CHART_VIEW_PRIORITY, RADAR_VIEW_PRIORITY},
                         {NO_VIEW_PRIORITY, CHART_VIEW_PRIORITY, RADAR_VIEW_PRIORITY}};
    for (const Row& r : shown) {
        EXPECT_EQ(view_next_shown(r.from), r.next) << r.from;
        EXPECT_EQ(T_VIEWKEY_vSetPriorBackgroundLayer(r.from), r.previous) << r.from;
    }
    H_DATABASE_bUpdateValueBoolean(k49, FALSE, P_NORMAL);
    ASSERT_TRUE(eventually([] { return !item(SONAR_VIEW_PRIORITY).shown; }));
    EXPECT_EQ(view_next_shown(CHART_VIEW_PRIORITY), RADAR_VIEW_PRIORITY);
    EXPECT_EQ(T_VIEWKEY_vSetPriorBackgroundLayer(RADAR_VIEW_PRIORITY), CHART_VIEW_PRIORITY);
    // A hidden current view starts again from the head.
    EXPECT_EQ(view_next_shown(SONAR_VIEW_PRIORITY), CHART_VIEW_PRIORITY);
    EXPECT_TRUE(T_VIEW_bIsLayerActive(SONAR_VIEW_PRIORITY)) << "hidden is still registered";
}

TEST_F(Registry, ViewFoundByItsNameIsMadeVisible) {
    const FOURCHARID key = display_key("SVT0", FALSE);
    ASSERT_TRUE(register_layer(draw_a, DOWNRIGGER_VIEW_PRIORITY, USED_BY_NONE, 0, key, TRUE));
    EXPECT_EQ(T_VIEW_GetSelectableView("TEST VIEW"), DOWNRIGGER_VIEW_PRIORITY);
    BOOLEAN shown = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(key, &shown, nullptr, nullptr) && shown);
    EXPECT_EQ(T_VIEW_GetSelectableView("Test View"), UNKNOWN_VIEW) << "compared in upper case";
    EXPECT_EQ(T_VIEW_GetSelectableView("NO SUCH VIEW"), UNKNOWN_VIEW);
    // Only a registered, shown view is chosen by number.
    ASSERT_TRUE(eventually([] { return item(DOWNRIGGER_VIEW_PRIORITY).shown == TRUE; }));
    T_VIEW_vSetSpcifiedBackgroundLayer(DOWNRIGGER_VIEW_PRIORITY);
    EXPECT_TRUE(eventually([] { return current_view() == DOWNRIGGER_VIEW_PRIORITY; }));
    T_VIEW_vSetSpcifiedBackgroundLayer(ACCESSORY_01_VIEW_PRIORITY);
    EXPECT_NE(current_view(), ACCESSORY_01_VIEW_PRIORITY);
}

TEST_F(Registry, ClientCallsSendNothingWithoutTheTaskKeys) {
    H_DATABASE_vDeleteEntry(FCID("TVUE"));
    H_DATABASE_vDeleteEntry(FCID("TKBD"));
    EXPECT_FALSE(U_VIEW_bRegisterLayer(draw_a, DEVELOPMENT_VIEW_PRIORITY, USED_BY_NONE, 0, 0, TRUE,
                                       nullptr, nullptr, nullptr));
    EXPECT_FALSE(U_VIEW_bUnRegisterLayer(CHART_VIEW_PRIORITY));
    EXPECT_FALSE(U_KEYBOARD_bRegisterKeys(M_INLINETEST, KEY_MASK_INFO, KEY_DOWN, FALSE, FALSE,
                                          NOT_CURSOR_KEY, REGISTER_BASIC));
    EXPECT_FALSE(U_KEYBOARD_bUnregisterKeys(M_INLINETEST, KEY_MASK_INFO));
    db_publish_task_mailbox(FCID("TVUE"), M_VIEW, "View Task Maibox");
    db_publish_task_mailbox(FCID("TKBD"), M_KEYB, "Keyboard Task Maibox");
    // The view task is idle again once a waited mail comes back.
    ASSERT_TRUE(register_layer(draw_a, COLOR_TEST2_PRIORITY, USED_BY_NONE, 0));
    EXPECT_FALSE(T_VIEW_bIsLayerActive(DEVELOPMENT_VIEW_PRIORITY));
}

} // namespace

// The view task's frames: the split view's geometry and a reviewed picture,
// the 100 ms spacing of redraws, an expedited redraw abandoning a slow one,
// a view that is gone, the remote's data page over the view's own overlays,
// and the frozen screen of a screenshot.
#include "ui_test.h"

#include "fakes/chart_view.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "platform/services/t_mmc.h"
#include "ui/framework/t_view.h"
#include "ui/framework/t_startup_internal.h"
#include "ui/framework/t_view_internal.h"

#include <gtest/gtest.h>
#include <mutex>

namespace {

using namespace uitest;

// Fills the window it is given with the colour in its user word.
void fill_window(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
    POINT p{w->drawWindow.s32ClipLeft, w->drawWindow.s32ClipBottom};
    G_BOX_vDrawFilled(b, static_cast<COLOR>(w->u32User), &p,
                      static_cast<U32>(w->drawWindow.s32ClipRight - w->drawWindow.s32ClipLeft + 1),
                      static_cast<U32>(w->drawWindow.s32ClipTop - w->drawWindow.s32ClipBottom + 1));
}

// A small square at the lower left, in the colour of its user word.
void corner_square(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
    POINT p{0, 0};
    G_BOX_vDrawFilled(b, static_cast<COLOR>(w->u32User), &p, 20, 20);
}

// The same square at the lower right.
void right_square(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
    POINT p{700, 0};
    G_BOX_vDrawFilled(b, static_cast<COLOR>(w->u32User), &p, 20, 20);
}

std::mutex g_windows_lock;
std::vector<std::pair<SPLIT_WINDOW_TYPE, WINDOW_LOCATION>> g_windows;

void record_window(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
    {
        std::lock_guard<std::mutex> lock(g_windows_lock);
        g_windows.push_back({w->drawWindowType, w->drawWindow});
    }
    fill_window(b, w);
}

COLOR at(const std::vector<U16>& px, int x, int y) {
    return px[static_cast<size_t>(479 - y) * 800 + x];
}

class ViewTask : public ::testing::Test {
  protected:
    void SetUp() override {
        start_ui();
        real_clock();
    }
    void TearDown() override {
        clear_layers();
        real_clock();
    }
    // Shows `view` and waits until a frame shows `colour` at (x, y).
    void show(LAYER_ID view, int x, int y, COLOR colour) {
        set_view(view);
        ASSERT_TRUE(eventually([&] {
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
            return at(screen(), x, y) == colour;
        }));
    }
};

TEST_F(ViewTask, SplitViewAtFiftyPercent) {
    const FOURCHARID split = FCID("SZT9");
    H_DATABASE_bUpdateValueS32(split, 50, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CMNU"), 2, P_NORMAL); // the quick menu is open
    H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW, P_NORMAL);
    {
        std::lock_guard<std::mutex> lock(g_windows_lock);
        g_windows.clear();
    }
    ASSERT_TRUE(register_layer(record_window, CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, 0x07E0, 0,
                               TRUE, SPLIT_LEFT_WINDOW, split));
    ASSERT_TRUE(register_layer(record_window, CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, 0x001F, 0,
                               TRUE, SPLIT_RIGHT_WINDOW, split));
    ASSERT_TRUE(register_layer(corner_square, NOTE_LAYER, USED_BY_ALL, 0xFFE0));
    show(CHART_PLUS_2D_VIEW_PRIORITY, 700, 200, 0x001F);
    // A frame drawn after every registration is on the screen.
    ASSERT_TRUE(eventually([&] {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return at(screen(), 5, 5) == 0xFFE0;
    }));
    ASSERT_TRUE(eventually([] {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        std::lock_guard<std::mutex> lock(g_windows_lock);
        return g_windows.size() >= 2;
    }));
    {
        std::lock_guard<std::mutex> lock(g_windows_lock);
        // A frame draws the left window, then the right one.
        // Left window x 0..477 and right window x 483..799, full height.
        EXPECT_EQ(g_windows[0].first, SPLIT_LEFT_WINDOW);
        EXPECT_EQ(g_windows[0].second.s32ClipLeft, 0);
        EXPECT_EQ(g_windows[0].second.s32ClipRight, 477);
        EXPECT_EQ(g_windows[1].first, SPLIT_RIGHT_WINDOW);
        EXPECT_EQ(g_windows[1].second.s32ClipLeft, 483);
        EXPECT_EQ(g_windows[1].second.s32ClipRight, 799);
        EXPECT_EQ(g_windows[1].second.s32ClipTop, 479);
        EXPECT_EQ(g_windows[1].second.s32ClipBottom, 0);
    }
    const std::vector<U16> px = screen();
    const COLOR* col = gCOLOR_pcolColorTable;
    // The separator: entries 128, 131, 131, 131, 128 over x 478..482.
    const U32 bar[5] = {128, 131, 131, 131, 128};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(at(px, 478 + i, 300), col[bar[i]]) << "separator column " << 478 + i;
    // The inactive left window is shaded, the right one is not.
    EXPECT_NE(at(px, 300, 300), 0x07E0);
    EXPECT_EQ(at(px, 700, 300), 0x001F);
    // The active-side marker starts 10 pixels into the right window, its
    // lower edge 50 rows below the top.
    bool marker = false;
    for (int y = 429; y < 449; ++y)
        marker |= at(px, 493, y) != 0x001F || at(px, 494, y) != 0x001F;
    EXPECT_TRUE(marker);
    for (int y = 0; y < 480; ++y)
        EXPECT_EQ(at(px, 492, y), 0x001F) << "nothing left of x 493, row " << y;
    EXPECT_EQ(at(px, 5, 5), 0xFFE0) << "the all-view overlay comes last";
    EXPECT_TRUE(matches_golden("split_view_50", px, 800, 480));
    H_DATABASE_bUpdateValueU32(FCID("CMNU"), 0, P_NORMAL);
}

TEST_F(ViewTask, RequestsWithin100msMergeIntoOneFrame) {
    ASSERT_TRUE(register_layer(fill_window, COLOR_TEST3_PRIORITY, USED_BY_NONE, 0x8410));
    show(COLOR_TEST3_PRIORITY, 10, 10, 0x8410);
    // A frame at t = 1,000,000 ms of the frozen clock.
    set_clock(1000000);
    frames();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    S32 first = 0;
    ASSERT_TRUE(eventually([&] { return (first += frames()) >= 1; }));
    // Nothing else is pending now: the clock stands still and nobody asks.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    frames();
    // Two requests 30 ms apart, 30 and 60 ms after it: one frame, from the
    // timer that covers the rest of the 100 ms.
    set_clock(1000030);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    set_clock(1000060);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    S32 seen = 0;
    ASSERT_TRUE(eventually([&] { return (seen += frames()) >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(seen + frames(), 1);
    // 250 ms after the last frame a request is drawn as well.
    set_clock(1000310);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    S32 later = 0;
    ASSERT_TRUE(eventually([&] { return (later += frames()) >= 1; }));
}

// A slow overlay: once armed, its first frame waits inside the draw
// function until that frame is abandoned, and notes what it saw.
struct Slow {
    std::atomic<bool> armed{false};
    std::atomic<int> calls{0};
    std::atomic<bool> first_expedited{true}, first_cancelled{false}, second_expedited{false};
    std::atomic<int> second_priority{0};
} g_slow;

void slow_overlay(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
    if (!g_slow.armed) return;
    const int n = ++g_slow.calls;
    if (n == 1) {
        g_slow.first_expedited = w->bExpedited != 0;
        G_BMP_vSet(b, 0xF800);
        while (!T_VIEW_bViewUpdateCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_slow.first_cancelled = true;
        return;
    }
    if (n == 2) {
        g_slow.second_expedited = w->bExpedited != 0;
        g_slow.second_priority = L_TASK_GetPriority(VIEWTASK);
        POINT p{0, 0};
        G_BOX_vDrawFilled(b, 0x07FF, &p, 800, 480);
    }
}

TEST_F(ViewTask, ExpeditedRedrawAbandonsASlowFrame) {
    ASSERT_TRUE(register_layer(fill_window, COLOR_TEST5_PRIORITY, USED_BY_NONE, 0x0400));
    ASSERT_TRUE(register_layer(slow_overlay, NOTE_LAYER, USED_BY_ALL, 0));
    show(COLOR_TEST5_PRIORITY, 10, 10, 0x0400);
    // An ordinary frame that takes its time...
    g_slow.armed = true;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    ASSERT_TRUE(eventually([] { return g_slow.calls >= 1; }));
    EXPECT_FALSE(g_slow.first_expedited);
    // ...is abandoned by an expedited request, which is drawn at once.
    T_VIEW_vRequestExpeditedViewUpdate();
    ASSERT_TRUE(eventually([] { return g_slow.calls >= 2; }));
    EXPECT_TRUE(g_slow.first_cancelled);
    EXPECT_TRUE(g_slow.second_expedited);
    g_slow.armed = false;
    // The red of the abandoned frame never reached the screen.
    ASSERT_TRUE(eventually([] { return at(screen(), 400, 240) == 0x07FF; }));
    // Raised while the expedited frame is drawn, back down after it.
    EXPECT_TRUE(eventually([] { return L_TASK_GetPriority(VIEWTASK) > g_slow.second_priority; }));
}

TEST_F(ViewTask, ViewThatIsGoneGivesGreyAndTheNextView) {
    ASSERT_TRUE(register_layer(corner_square, NOTE_LAYER, USED_BY_ALL, 0xFFE0));
    // No view at all: the frame is grey with the all-view overlays and
    // CVEW becomes NO_VIEW_PRIORITY.
    set_view(VIDEO_OUT_COLOR_BAR_PRIORITY);
    const COLOR grey = gCOLOR_pcolColorTable[34];
    ASSERT_TRUE(eventually([&] {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        const std::vector<U16> px = screen();
        return current_view() == NO_VIEW_PRIORITY && at(px, 400, 400) == grey &&
               at(px, 5, 5) == 0xFFE0;
    }));
    // A view registered while nothing is shown is shown without a further
    // redraw request (once the requests above have been drawn).
    L_CLOCK_Sleep(300);
    ASSERT_TRUE(register_layer(fill_window, COLOR_TEST7_PRIORITY, USED_BY_NONE, 0x4208));
    ASSERT_TRUE(eventually([] { return current_view() == COLOR_TEST7_PRIORITY; }));
    // With a view registered, a missing one is replaced by it.
    set_view(VIDEO_OUT_COLOR_BAR_PRIORITY);
    ASSERT_TRUE(eventually([] { return current_view() == COLOR_TEST7_PRIORITY; }));
    ASSERT_TRUE(eventually([] {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return at(screen(), 400, 400) == 0x4208;
    }));
    // A view turned on by its display setting while nothing is shown is
    // shown without a further redraw request too: a unit whose only views
    // were hidden at the start otherwise stayed grey until a key or a
    // script asked for a view.
    ASSERT_TRUE(unregister_layer(COLOR_TEST7_PRIORITY));
    const FOURCHARID shown = FCID("TVWA");
    H_DATABASE_bUpdateEverythingBoolean(shown, FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    ASSERT_TRUE(register_layer(fill_window, COLOR_TEST6_PRIORITY, USED_BY_NONE, 0x0410, shown));
    set_view(VIDEO_OUT_COLOR_BAR_PRIORITY);
    ASSERT_TRUE(eventually([&] {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return current_view() == NO_VIEW_PRIORITY;
    }));
    L_CLOCK_Sleep(300);
    H_DATABASE_bUpdateValueBoolean(shown, TRUE, P_NORMAL);
    ASSERT_TRUE(eventually([] { return current_view() == COLOR_TEST6_PRIORITY; }));
}

// The start view the unit was left in registers late; meanwhile a start
// screen that goes hands over to the view after it. That hand-over must not
// open the unit on another view: the start view is still awaited, and shown
// once it comes.
TEST_F(ViewTask, AStartScreensHandOverWaitsForTheStartView) {
    ASSERT_TRUE(register_layer(fill_window, COLOR_TEST7_PRIORITY, USED_BY_NONE, 0x4208));
    view_await_start_view(COLOR_TEST2_PRIORITY);
    set_view(COLOR_TEST2_PRIORITY);
    ASSERT_TRUE(eventually([] { return current_view() == COLOR_TEST2_PRIORITY; }));
    // A start screen's own view, gone, asks for its replacement after the
    // start view was asked for.
    set_view(VIDEO_OUT_COLOR_BAR_PRIORITY);
    ASSERT_TRUE(eventually([] {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return current_view() == COLOR_TEST2_PRIORITY;
    }));
    EXPECT_TRUE(support::holds_for(
        [] {
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
            return current_view() == COLOR_TEST2_PRIORITY;
        },
        400))
        << "the shown view " << current_view() << " replaced the awaited start view";
    ASSERT_TRUE(register_layer(fill_window, COLOR_TEST2_PRIORITY, USED_BY_NONE, 0x0410));
    ASSERT_TRUE(eventually([] {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return at(screen(), 400, 400) == 0x0410;
    }));
    // Once it has come, a view that goes is replaced as usual.
    set_view(VIDEO_OUT_COLOR_BAR_PRIORITY);
    ASSERT_TRUE(eventually([] {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        const S32 v = current_view();
        return v == COLOR_TEST7_PRIORITY || v == COLOR_TEST2_PRIORITY;
    }));
}

// A start view whose owner's start-up is over without it will not come: it
// is replaced at once, without the bound passing (the clock stands still).
// One whose owner is still starting, and one no such owner brings, are
// still waited for.
TEST_F(ViewTask, AStartViewWhoseOwnerStartedWithoutItIsReplacedAtOnce) {
    const struct {
        const char* what;
        LAYER_ID view;
        bool ownerStarted;
        bool replaced;
    } cases[] = {
        {"the book's view, the cards looked at", CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, true, true},
        {"the barometer's view, the bus searched", ACCESSORY_01_VIEW_PRIORITY, true, true},
        {"the book's view, the cards not yet looked at", CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, false,
         false},
        {"a view no start-up of that kind brings", COLOR_TEST2_PRIORITY, true, false},
    };
    ASSERT_TRUE(register_layer(fill_window, COLOR_TEST7_PRIORITY, USED_BY_NONE, 0x4208));
    // The start has sent every task its run-system mail.
    startup::mark_run_system({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view_owners_starting();
        set_clock(2000000);
        view_await_start_view(c.view);
        if (c.ownerStarted) {
            view_owner_started(ViewOwner::Cards);
            view_owner_started(ViewOwner::AccessoryBus);
        }
        set_view(c.view);
        const auto still_awaited = [&] {
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
            return current_view() == c.view;
        };
        if (c.replaced)
            EXPECT_TRUE(eventually([] {
                L_SEMA_Signal(SEMA_VIEW_UPDATE);
                return current_view() == COLOR_TEST7_PRIORITY;
            })) << "still on "
                << current_view();
        else
            EXPECT_TRUE(support::holds_for(still_awaited, 1000))
                << "replaced by " << current_view();
        // Past the bound every start view gives way.
        set_clock(2000000 + 20000);
        ASSERT_TRUE(eventually([] {
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
            return current_view() == COLOR_TEST7_PRIORITY;
        }));
    }
}

// The remote's data page paints the whole screen over the view: an overlay
// of the view after it in the list (a weather legend) stays under it, one of
// every view (a note) is drawn over it, and the legend is back once the page
// goes.
TEST_F(ViewTask, TheRemotesDataPageCoversTheViewsOwnOverlays) {
    ASSERT_TRUE(register_layer(fill_window, COLOR_TEST4_PRIORITY, USED_BY_NONE, 0x0010));
    show(COLOR_TEST4_PRIORITY, 400, 240, 0x0010);
    ASSERT_TRUE(register_layer(right_square, XMWEATHER_LEGEND_LAYER, COLOR_TEST4_PRIORITY, 0xF800));
    ASSERT_TRUE(register_layer(corner_square, NOTE_LAYER, USED_BY_ALL, 0xFFE0));
    const auto shows = [](COLOR middle, COLOR right, COLOR corner) {
        return eventually([&] {
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
            const std::vector<U16> px = screen();
            return at(px, 400, 240) == middle && at(px, 705, 5) == right && at(px, 5, 5) == corner;
        });
    };
    ASSERT_TRUE(shows(0x0010, 0xF800, 0xFFE0));
    ASSERT_TRUE(register_layer(fill_window, INFO_BT_REMOTE_LAYER, USED_BY_ALL, 0xFFFF));
    EXPECT_TRUE(shows(0xFFFF, 0xFFFF, 0xFFE0));
    ASSERT_TRUE(unregister_layer(INFO_BT_REMOTE_LAYER));
    EXPECT_TRUE(shows(0x0010, 0xF800, 0xFFE0));
}

// The remote's confirmation box answers a remote button that an alarm does
// not hold: it is drawn over the alarm, and still under what stands above
// the alarm (the power key's menu); without an alarm it keeps its place.
TEST_F(ViewTask, TheRemotesConfirmationBoxStandsOverTheAlarm) {
    ASSERT_TRUE(register_layer(fill_window, COLOR_TEST3_PRIORITY, USED_BY_NONE, 0x0010));
    show(COLOR_TEST3_PRIORITY, 400, 240, 0x0010);
    const auto corner_is = [](COLOR c) {
        return eventually([&] {
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
            return at(screen(), 5, 5) == c;
        });
    };
    constexpr COLOR kBox = 0x07E0, kAlarm = 0xF800, kPowerMenu = 0x001F, kMenu = 0xFFE0;
    ASSERT_TRUE(register_layer(corner_square, INFO_BT_CONF_LAYER, USED_BY_ALL, kBox));
    EXPECT_TRUE(corner_is(kBox));
    ASSERT_TRUE(register_layer(corner_square, MAIN_MENU_LAYER, USED_BY_ALL, kMenu));
    EXPECT_TRUE(corner_is(kMenu)) << "a menu stands over the box while no alarm is up";
    ASSERT_TRUE(unregister_layer(MAIN_MENU_LAYER));
    ASSERT_TRUE(register_layer(corner_square, ALARM_LAYER, USED_BY_ALL, kAlarm));
    EXPECT_TRUE(corner_is(kBox));
    ASSERT_TRUE(register_layer(corner_square, CONTRAST_LAYER, USED_BY_ALL, kPowerMenu));
    EXPECT_TRUE(corner_is(kPowerMenu));
    ASSERT_TRUE(unregister_layer(CONTRAST_LAYER));
    EXPECT_TRUE(corner_is(kBox));
    ASSERT_TRUE(unregister_layer(INFO_BT_CONF_LAYER));
    EXPECT_TRUE(corner_is(kAlarm));
    ASSERT_TRUE(unregister_layer(ALARM_LAYER));
}

TEST_F(ViewTask, ScreenshotFreezesTheScreenButAlarmsStayVisible) {
    ASSERT_TRUE(register_layer(fill_window, COLOR_TEST8_PRIORITY, USED_BY_NONE, 0x0010));
    show(COLOR_TEST8_PRIORITY, 400, 400, 0x0010);
    // The card service's mailbox is this test's; the function is on.
    db_publish_task_mailbox(FCID("TMMC"), M_MMC, "MMC Task Mailbox");
    H_DATABASE_bUpdateValueU32(FCID("SCSC"), 2, P_NORMAL);
    const int frozen3d = g_fake_chart_view.freezes_3d;
    // MARK reaches the view task once it holds the key.
    MSGHEADER* h = nullptr;
    ASSERT_TRUE(eventually([&] {
        tap("MARK");
        return (h = L_MBOX_Receive(M_MMC)) != nullptr;
    }));
    auto* dump = reinterpret_cast<MSG_GET_SCREEN_DUMP*>(h);
    ASSERT_EQ(dump->header.Cmd, CMD_ID_SCREEN_DUMP);
    ASSERT_NE(dump->pBitmap, nullptr);
    const U16* frozen = reinterpret_cast<const U16*>(dump->pBitmap->pBuffer);
    EXPECT_EQ(frozen[239 * 800 + 400], 0x0010) << "the picture handed over is the screen";
    EXPECT_EQ(g_fake_chart_view.freezes_3d - frozen3d, 1);
    H_MEMORY_vDumpMail(h);
    // A second MARK before the save is done gets the bad click.
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    tap("MARK");
    EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD), -lsSEMA_DONE);
    EXPECT_EQ(L_MBOX_Receive(M_MMC), nullptr);
    // While frozen, a new view and new overlays stay off the screen, but an
    // alarm shows within the frozen refresh.
    ASSERT_TRUE(register_layer(corner_square, NOTE_LAYER, USED_BY_ALL, 0xFFE0));
    ASSERT_TRUE(register_layer(corner_square, ALARM_LAYER, USED_BY_ALL, 0xF81F));
    set_view(COLOR_TEST9_PRIORITY);
    ASSERT_TRUE(eventually([] { return at(screen(), 5, 5) == 0xF81F; }));
    EXPECT_EQ(at(screen(), 400, 400), 0x0010);
    // Saved: the card service releases the picture and capture is allowed.
    T_VIEW_vSnapshotSaveComplete();
    L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
    ASSERT_TRUE(register_layer(fill_window, COLOR_TEST9_PRIORITY, USED_BY_NONE, 0x8000));
    ASSERT_TRUE(eventually([] {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return at(screen(), 400, 400) == 0x8000;
    }));
    H_DATABASE_bUpdateValueU32(FCID("SCSC"), 0, P_NORMAL);
    H_DATABASE_vDeleteEntry(FCID("TMMC"));
}

} // namespace

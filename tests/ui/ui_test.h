// Shared helpers of the user-interface tests: one temporary root for the
// whole program, the user-interface tasks started in each test (the kernel
// reset before every test ends them), a settable clock, a mailbox that collects
// key events, records of the calls into subsystems that are not built
// yet, and picture comparison with reviewed goldens.
#pragma once

#include "support/wait.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_task.h"
#include "graphics/g_types.h"
#include "graphics/graphics.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace uitest {

const std::string& root();

using support::eventually;

// Starts the view, view-key, keyboard and preset tasks once in each test
// (the display buffers and the keypad FIFO once in the program) and tells
// them the system runs.
void start_ui();

// The clock the view and keyboard tasks measure with, frozen at `ms` until
// set again; real_clock() gives them the kernel clock back.
void set_clock(U32 ms);
void real_clock();

// Presses (1) or releases (0) a key through the keypad FIFO and returns
// once the keyboard task has polled the new state twice.
void key(const char* name, int value);
// Returns once the keyboard task has handled the mails sent before (two
// polls of its key reader have passed).
void settle();
void tap(const char* name);

// Key events received by a test mailbox (drained by a helper thread).
struct KeyEvent {
    U32 key;
    KEY_STATE state;
    U32 count;
    CURSOR_POSITION cursor;
    U32 flag;
};
class KeySink {
  public:
    explicit KeySink(MBOX mbox);
    ~KeySink();
    std::vector<KeyEvent> events();
    void clear();
    MBOX mbox() const { return mbox_; }

  private:
    MBOX mbox_;
};

// Registers a layer and waits until the view task has handled the mail;
// the view task's verdict.
BOOLEAN register_layer(DRAW_FUNCTION* fn, LAYER_ID layer, LAYER_ID where, U32 user,
                       FOURCHARID key = 0, BOOLEAN show = TRUE,
                       SPLIT_WINDOW_TYPE window = SPLIT_FULL_WINDOW, FOURCHARID split = 0);
BOOLEAN unregister_layer(LAYER_ID layer, SPLIT_WINDOW_TYPE window = SPLIT_FULL_WINDOW);
// The registrations a test made, undone.
void clear_layers();

S32 current_view();
void set_view(LAYER_ID v);

// Frames the view task has composed since the last call.
S32 frames();
// The screen as shown, top row first.
std::vector<U16> screen();

// Compares with tests/ui/goldens/NAME.png at zero tolerance. With
// KORVID_REGENERATE_GOLDENS=1 the golden is written instead (and the test
// fails, so that a regenerated golden is always looked at).
::testing::AssertionResult matches_golden(const std::string& name, const std::vector<U16>& px,
                                          int width, int height);

// What the menu task has filed, read under its lock once it has handled
// every mail sent to it before the call: the titles of a tab's items and of
// the hot menu of a view and split position (empty when there is none).
std::vector<LANG_TEXT*> tab_items(LANG_TEXT* tab);
std::vector<LANG_TEXT*> hot_items(LAYER_ID view, SPLIT_WINDOW_TYPE split);
bool has_hot_menu(LAYER_ID view, SPLIT_WINDOW_TYPE split);
// Returns once the menu task has handled the mails sent to it before.
void menu_settle();
// The screen once frames drawn after the menu task's last change are shown;
// the view task spaces redraws by its clock, so `now_ms` moves on.
std::vector<U16> screen_after_menu(U32& now_ms);
// A key-down mail as the keyboard task sends it to a dialog.
MSG_KEY_CHANGE key_down_mail(U32 key, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1);
// Hands each key of a script to `handle`: U D L R for the cursor, X for
// EXIT, M for MENU; a number repeats the key after it.
void key_script(const std::string& keys, const std::function<void(MSG_KEY_CHANGE*)>& handle);
// The key clicks: forgotten, and whether one was given since.
void clear_clicks();
bool click_given(SEMA click);

// An 800 x 480 bitmap of the test's own to draw into.
struct Canvas {
    Canvas() { bmp = G_BUFFERS_pCreateBitmap(800, 480, nullptr, nullptr); }
    ~Canvas() { G_BUFFERS_vFreeBitmap(bmp); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    std::vector<U16> pixels() const {
        const U16* p = reinterpret_cast<const U16*>(bmp->pBuffer);
        return std::vector<U16>(p, p + 800 * 480);
    }
    // The rows (logical y, upwards) and columns holding the colour.
    struct Box {
        int left = 9999, right = -1, bottom = 9999, top = -1;
    };
    Box extent(COLOR c) const {
        Box b;
        const std::vector<U16> px = pixels();
        for (int row = 0; row < 480; ++row)
            for (int x = 0; x < 800; ++x) {
                if (px[row * 800 + x] != c) continue;
                const int y = 479 - row;
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.bottom = std::min(b.bottom, y);
                b.top = std::max(b.top, y);
            }
        return b;
    }
    BITMAP* bmp;
};

// The view-selection pop-up's calls the tests observe.
struct Recorded {
    std::atomic<int> popup_told_on{0}; // view-selection pop-up told a view came
    std::atomic<int> popup_told_off{0};
    std::atomic<int> select_view_popup{0}; // pop-up opened
};
extern Recorded g_recorded;

} // namespace uitest

// One whole unit running under a temporary KORVID_ROOT, for the system
// tests: the real program started as a separate process, driven as a person
// or another program would (the control FIFO, the keypad, the far ends of
// the serial lines, card folders) and watched through its log.
#pragma once

#include "support/keypad.h"
#include "support/paths.h"
#include "support/wait.h"

#include "core/runtime/types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace support {

// The program the system tests run: KORVID_TEST_BIN from the environment,
// else the build's own korvid.
const char* unit_program();

class Unit {
  public:
    // `prepare` runs on the fresh root before the unit starts (card folders
    // ...); `env` adds NAME=VALUE entries to the unit's environment; `args`
    // are the program's arguments ("nodisclaimer" when none are given); a
    // unit given `netns` runs in that network namespace (`ip netns add`);
    // its root is a new folder in `parent`.
    explicit Unit(const std::function<void(const std::string&)>& prepare = nullptr,
                  std::vector<std::string> env = {}, std::vector<std::string> args = {},
                  const std::string& netns = "", const std::string& parent = "/tmp");
    // Ends the unit (SIGTERM, then SIGKILL when it does not end) and removes
    // its root unless KORVID_KEEP_ROOT is set.
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    bool alive();
    // The exit status once the unit ended by itself (-1 while it runs or
    // when a signal ended it).
    int exit_status();
    // Sends a signal to the running unit (nothing once it has ended).
    void send_signal(int sig);
    // Waits for the unit to end (with the wait limit); false when it did not.
    bool ended(int limit_ms = kWaitLimitMs);
    // Starts the program again on the same root, as the power coming back
    // does, once the unit has ended (false while it runs). The log starts
    // afresh.
    bool restart();
    // A path under the unit's root ("/host/control" ...).
    std::string path(const std::string& p) const { return root_ + p; }
    const std::string& root() const { return root_; }
    std::string log() const;
    bool logged(const std::string& text) const;
    // How many lines of the log hold `text`.
    size_t logged_count(const std::string& text) const;
    // True once every task has started, the start-up screens are gone and
    // every task has handled the run-system mail (the control's `ready`).
    // They are passed over at once: the state is written to CCST as the
    // start-up menu's "Normal" row (or "Simulator" with KORVID_SIMULATOR=1)
    // would, so no test waits for the 8 s splash.
    bool started();
    // True once every task has started; the start-up screens stay up.
    bool booted();
    // One line to the control FIFO.
    bool control(const std::string& line);
    // The text a dump command of the control FIFO ("settings", "ais" ...)
    // writes, "" when it does not come.
    std::string dump(const std::string& command);
    // The settings dump as KEY -> value text ("invalid" for an item
    // without a valid value).
    std::map<std::string, std::string> settings();
    // The value of one item of that dump ("invalid" ...), "" when absent.
    std::string setting(const std::string& key);
    // The screen through the control FIFO, 800 x 480 RGB565; with
    // overlayOnly the overlay page alone (the colour key 0x8401 where the
    // graphics plane shows through).
    bool screenshot(std::vector<U16>& px, bool overlayOnly = false);
    // The far end of serial port `port` ("ttyS0" ...), see support/pty.h.
    int far_end(const char* port) const;
    // Presses keys as scripts/keys does ("POWER", "MARK:hold=2500" ...),
    // from this process (support/keypad.h).
    void keys(const std::string& names) const;
    // The same through scripts/keys itself, so the script stays tested.
    void keys_by_script(const std::string& names) const;

  private:
    void spawn();
    std::vector<std::string> env_, args_;
    std::string netns_;
    std::string root_, log_;
    mutable KeyPace pace_;
    bool simulator_ = false;
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

// Stops a unit by SIGTERM (it saves its settings first) and copies its
// settings store (the root's usr/korvid) into the folder `dir`.
::testing::AssertionResult stop_and_keep_store(Unit& u, const std::string& dir);
// A unit's `prepare` that puts a store kept by stop_and_keep_store into the
// new root, so that the unit starts again on it.
std::function<void(const std::string&)> kept_store(const std::string& dir);

#ifdef NVRAM_PROBE
// Stores settings the unit then finds at its start ("SQCD=1 SCSC=2"): the
// settings probe (tests/system/nvram_probe) writes them into the store under
// the root's working folder. For test programs built with NVRAM_PROBE.
inline bool seed_settings(const std::string& root, const std::string& items) {
    const std::string cwd = root + "/usr/korvid";
    const std::string cmd = "mkdir -p '" + cwd + "' && KORVID_CWD='" + cwd +
                            "' KORVID_SCHED=normal " + NVRAM_PROBE + " set " + items +
                            " > /dev/null";
    return system(cmd.c_str()) == 0;
}
#endif

// Waits until the view on the screen (CVEW) is `view` and has stayed so for
// `steady_ms`. A unit whose start-up screens are passed over at once is
// told the start view before the sonar has registered it, and shows nothing
// (NO_VIEW_PRIORITY) until it comes; keys pressed meanwhile go elsewhere.
::testing::AssertionResult view_settled(Unit& u, const std::string& view, int steady_ms = 1500);
// Waits until a unit that started on the view `view` it was left in puts
// another view in its place, and checks that it did so because the view's
// owner had finished its start-up without it ("view N will not come"), not
// because the wait for a late view ran out.
::testing::AssertionResult start_view_given_up(Unit& u, const std::string& view);
// Puts `view` on the screen through the control FIFO and waits until it
// stays there. The unit opens on the first view that registers, and at the
// start the sonar views may re-register while the view task looks for one:
// a test that needs a given view sets it.
::testing::AssertionResult show_view(Unit& u, const std::string& view);
// Waits for `view` (the start view; asked for when another has stood
// instead) and closes what holds the keys over it (the quick set-up of a
// first start, a note's box) with EXIT, as a person would, until MENU goes
// to the menu task with no menu open.
::testing::AssertionResult keys_free(Unit& u, const std::string& view = "49");
// Opens the main menu from the view on the screen with MENU, through the
// view's own menu where it has one (CMNU 3).
::testing::AssertionResult open_main_menu(Unit& u);

// The mailbox a press of `key` ("MENU", "UP" ...) goes to now ("M_MENU"),
// from the unit's "keys" dump; "" when no one takes it.
std::string key_user(Unit& u, const std::string& key);

// Closes with EXIT, as a person would, the alarm boxes that hold the keys
// (a source lost after the others raises its box late), at most five, each
// once the box has the key; returns when none holds it.
void close_alarm_boxes(Unit& u);
// Waits until a press of `key` goes to `mailbox` and presses it once: a
// key pressed before its user has taken the keypad is lost.
::testing::AssertionResult press_when_taken(Unit& u, const std::string& key,
                                            const std::string& mailbox);

// Presses `key` once `mailbox` takes it and waits (up to `limit_ms`) until
// the dump `what` ("edit", "wpm" ...) shows `want`.
::testing::AssertionResult press_shows(Unit& u, const std::string& what, const std::string& key,
                                       const std::string& mailbox, const std::string& want,
                                       int limit_ms = 10000);
// Steps the views with VIEW to the chart view (CVEW 28), one press at a
// time, each seen to change the view, closing with EXIT what holds the keys
// over it (the quick set-up, a box); `feed` runs at every look (a fix the
// test feeds by hand).
::testing::AssertionResult to_chart_view(
    Unit& u, const std::function<void()>& feed = [] {});
// The same to the view `view` (a CVEW value: "23" the bird's-eye view).
::testing::AssertionResult to_view(
    Unit& u, const std::string& view, const std::function<void()>& feed = [] {});
// Columns x0 .. x0 + w - 1 of the screen in bands of rows {top, height},
// one under the other, compared with the golden `name` once they and the
// dump `what` hold still: a dialog's boxes without what shows between and
// beside them.
::testing::AssertionResult still_region_is(Unit& u, const std::string& what,
                                           const std::string& golden_dir,
                                           const std::string& actual_dir, const std::string& name,
                                           int x0, int w,
                                           const std::vector<std::pair<int, int>>& bands);

// Presses `key` ("DOWN", "UP") in the open menu, one press at a time, each
// seen to move the selection, until the selected row starts with `row`.
::testing::AssertionResult menu_step_to(Unit& u, const std::string& key, const std::string& row);

// Opens the main menu from the view on the screen, steps the tab bar to
// `tab`, walks its list down row by row to its end (where DOWN goes back to
// the tab bar) and closes the menu again, as a person looks a tab over:
// `rows` gets each row once as the dump shows it (the title, and a tab and
// the value after it where it has one).
::testing::AssertionResult main_tab_rows(Unit& u, const std::string& tab,
                                         std::vector<std::string>& rows);

// Presses `keys` ("RIGHT DOWN DOWN RIGHT") in the menus, each once the menu
// task takes it and the next only once the menu shows what the last did.
::testing::AssertionResult menu_keys(Unit& u, const std::string& keys);

// Presses `key` until the dump `what` ("menu", "net-menu" ...) satisfies
// `done`, at most `most` times: each press once `mailbox` takes the key (in
// the menus as menu_keys presses), the next once the last one's change was
// seen (or, for one that changed nothing, after a while). `shown` is left
// with the last dump read. `before`, when given, runs before each press
// (to close what may have come over the menu meanwhile, say), and again
// until `mailbox` has the key.
::testing::AssertionResult press_until(Unit& u, const std::string& what, const std::string& key,
                                       const std::string& mailbox,
                                       const std::function<bool(const std::string&)>& done,
                                       int most, std::string& shown,
                                       const std::function<void()>& before = nullptr);

// The unit's clock in seconds (a log line's second column) on the `n`-th
// line (from 1) of `log` that holds `text`; -1 when there is none.
double logged_at(const std::string& log, const std::string& text, int n = 1);

// True when `name` is a task of the task table (a guard on a misspelt name
// must fail, not skip for ever).
bool is_task_name(const char* name);

} // namespace support

// Fails the test when `name` is no task of the task table: the task a
// whole-unit test is written for, named where the test starts its unit.
#define NEED_TASK(u, name)                                                                         \
    do {                                                                                           \
        (void)(u);                                                                                 \
        ASSERT_TRUE(::support::is_task_name(name)) << name << " is no task of the table";          \
    } while (0)

// State the start-up task shares between its sequence and its screens (the
// view task reads it while drawing; each field is a single word or is
// written before the layer that reads it is registered).
#pragma once

#include "core/runtime/system_state.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "platform/services/h_keyboard.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

#include <atomic>
#include <span>
#include <string>

typedef enum : U32 {
    DISCLAIMER_INACTIVE = 0,
    DISCLAIMER_ACTIVE = 1,
    DISCLAIMER_FINISHED = 2,
} DISCLAIMER;

namespace startup {

constexpr int kMenuRows = 3; // rows shown; the fourth is reached only by CCST
constexpr size_t kPersonalSize = 253;

extern std::atomic<SYSTEM_STATE> s_eState;
extern std::atomic<BOOLEAN> s_bTransducerConnected;
extern std::atomic<DISCLAIMER> s_eDisclaimerState;
extern std::atomic<BOOLEAN> s_bInMenu;
extern std::atomic<S32> s_s32MenuLine;
extern std::atomic<BOOLEAN> s_bSystemStarted;
// The first start's quick menu is open (read and cleared in the menu task).
extern std::atomic<BOOLEAN> s_bQuickConfigMenuDisplayed;
extern char s_personalString[kPersonalSize];

// The state of a start-up menu row (0..3).
SYSTEM_STATE row_state(S32 row);
// The row the menu highlights when it opens.
S32 default_row(BOOLEAN transducer);
// Splits the owner text into at most four lines (0x03 separates lines, an
// empty line stays); the number of lines.
int split_personal(const char* text, size_t size, char lines[4][121]);
// Handles one key while the system has not started.
void handle_key(U32 key, CURSOR_POSITION cursor);
// Starts the system (the disclaimer first where it applies).
void start_system();
// Restarts the start-up timer (ms).
void restart_timer(S32 ms);
void stop_timer();
// Notes what `boxes` had been sent once the start was done.
void mark_run_system(std::span<const MBOX> boxes);
// Whether the start has sent every task its run-system mail (any task).
bool run_system_sent();
// The control FIFO's `ready` answer: "ready 1" once every task of the start's
// list that serves its mailbox has dealt with the run-system mail and with
// what the others mailed it in answer; else "ready 0" and a "waiting MAILBOX"
// line per task behind.
std::string ready_text();

// System Status: the self-test screen, the accessory inventory and the GPS
// screen, and the super-user code of six cursor directions.
constexpr int kStatusScreens = 3;
constexpr int kAccessCodeLength = 6;
enum class AccessCodeResult { Pending, On, Off };

// The screen VIEW (step 1) or EXIT (step -1) goes to from `current`, passing
// over screens not registered and the GPS screen without a fix; `current`
// when there is no other.
int next_status_screen(int current, int step, bool fix, const bool registered[kStatusScreens]);
// One cursor press against the code; `count` is how much of it has been
// entered and is set back once the code is complete or broken.
AccessCodeResult access_code_press(int& count, CURSOR_POSITION direction);
// SVST (hidden) and the self-test view with its readouts over it.
void register_status_layers();
// A key in the diagnostic state (both transitions arrive).
void status_key(const MSG_KEY_CHANGE* k);

} // namespace startup

void T_STARTUP_vDisplaySplashScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_STARTUP_vDisplayStartupMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_STARTUP_vDisplayDisclaimer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_STARTUP_vDrawTransducerNotDetected(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_STARTUP_vDrawSelfTestView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);

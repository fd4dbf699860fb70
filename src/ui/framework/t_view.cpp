// The view task: its loop, the redraw pacing, the composition of a frame in
// a free display buffer, the frozen screen, and the mails and settings it
// follows.
#include "ui/framework/t_view.h"

#include "chart/client/chart_client.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mbox_watch.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/system_state.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "n2k/gui.h"
#include "platform/services/h_display.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_startup_internal.h"
#include "ui/framework/t_view_internal.h"
#include "ui/framework/t_view_review_internal.h"
#include "ui/client/u_dialog.h"
#include "ui/client/ui_clock.h"
#include "ui/client/t_view_split.h"

#include <array>
#include <cstring>

std::atomic<BOOLEAN> s_bViewChanged{FALSE};
std::atomic<BOOLEAN> s_bViewUpdateCancelled{FALSE};

namespace {

constexpr FOURCHARID kTVUE = FCID("TVUE"), kCVEW = FCID("CVEW"), kCVAS = FCID("CVAS"),
                     kCCST = FCID("CCST"), kCMNU = FCID("CMNU"), kSNID = FCID("SNID");

// A priority that means "leave the task's priority as it is".
constexpr PRIORITY kPriorityUnchanged = 101;
// The shortest spacing of ordinary frames.
constexpr U32 kFrameSpacingMs = 100;
// While frozen, the overlays that must stay visible are redrawn this often.
constexpr S32 kFrozenRefreshMs = 500;
// Colour-table entries: the background of a frame without its view, the
// split bar and the shade over an inactive window.
constexpr U32 kNoViewEntry = 34, kSplitDarkEntry = 128, kSplitLightEntry = 131, kShadeEntry = 128;
constexpr U32 kShadeAlphaVector = 0x8C8C56;
// CMNU value of the open quick menu.
constexpr U32 kQuickMenu = 2;

enum ExpeditedState : U8 { kNone = 0, kRequested = 1, kRunning = 2 };

WINDOW_SPECIFICATION s_windowSpec{
    NO_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, SPLIT_FULL_WINDOW, {}, FALSE, 0};
std::atomic<U8> s_eExpeditedViewUpdateState{kNone};
std::atomic<S32> s_s32RefreshesSinceLastRequest{0};
std::atomic<PRIORITY> s_priorityNormal{kPriorityUnchanged};
std::atomic<PRIORITY> s_priorityHigh{kPriorityUnchanged};
U32 s_lastRedrawMs = 0;
TIMER_INFO* s_pRedrawTimer = nullptr;
bool s_bRedrawTimerRunning = false;
TIMER_INFO* s_pFreezeTimer = nullptr;
BITMAP* s_pFrozenBitmap = nullptr;
bool s_bRunSeen = false;
// The view the start opens on (the one the unit was left in) while the
// start waits for it to register, NO_VIEW_PRIORITY otherwise. Views
// register as their tasks set up, some after the first frames: until the
// bound has passed, a start view not there yet is waited for rather than
// replaced by whichever view came first.
std::atomic<S32> s_awaitedView{NO_VIEW_PRIORITY};
std::atomic<U32> s_awaitedSinceMs{0};
constexpr U32 kStartViewWaitMs = 20000;
// How often a frame looks again while the start view is awaited.
constexpr S32 kStartViewLookMs = 250;
U32 s_lastSNID = 0;
bool s_bSNIDSeen = false;

// Views that come only once their owner's start-up has found what they
// show, and the mailboxes their registration passes through on the way
// here: the card set-up's result goes to the pilot-book task, whose answer
// has the navigation task register the view; a unit the bus search found
// goes to its driver, which registers its view; the radar task registers
// the radar's views itself. Other views are waited for until the bound (a
// radar on the network is searched for as long as the unit runs).
struct LateView {
    LAYER_ID first, last;
    ViewOwner owner;
    std::array<MBOX, 3> chain; // 0 ends a shorter chain
};
constexpr LateView kLateViews[] = {
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY,
     CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY,
     ViewOwner::Cards,
     {M_HTML, M_NAV, M_VIEW}},
    {ACCESSORY_01_VIEW_PRIORITY,
     ACCESSORY_01_VIEW_PRIORITY,
     ViewOwner::AccessoryBus,
     {M_BAROMETER, M_VIEW, 0}},
    {DOWNRIGGER_VIEW_PRIORITY,
     CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY,
     ViewOwner::AccessoryBus,
     {M_DOWNRIGGER, M_VIEW, 0}},
    {RADAR_VIEW_PRIORITY, RADAR_PLUS_CHART_VIEW_PRIORITY, ViewOwner::Radar, {M_RADAR, M_VIEW, 0}},
};
// Once the awaited view's owner has started: rounds over its chain, each
// waiting until every mailbox of the chain has dealt with what it had been
// sent when the round began. As many rounds as the chain has boxes carry
// whatever the start-up sent on its way through to the registry.
// s_awaitSerial counts the starts that asked for a view; the rounds belong
// to the one s_flushSerial names.
std::atomic<U32> s_awaitSerial{0};
U32 s_flushSerial = 0;
int s_flushRound = 0;
std::array<U64, 3> s_flushMarks{};

COLOR entry(U32 index) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[index] : 0;
}

void set_priority(PRIORITY p) {
    if (p != kPriorityUnchanged) L_TASK_SetPriority(VIEWTASK, p);
}

// The window of one registration in the frame bitmap.
WINDOW_LOCATION window_of(const BITMAP* b, const LAYER_ITEM* item) {
    WINDOW_LOCATION w{b->s32ClipLeft, b->s32ClipTop, b->s32ClipRight, b->s32ClipBottom};
    const S32 s = view_split_offset(b->pixels_wide, item->s32SplitPercentage);
    if (item->eSplit == SPLIT_LEFT_WINDOW) w.s32ClipRight = s + 157;
    if (item->eSplit == SPLIT_RIGHT_WINDOW) w.s32ClipLeft = s + 163;
    return w;
}

// The view shown in place of one that is not there. The card review is no
// stand-in for a working view: at the start the sonar view registers after
// the review, and the unit waits for it rather than open on the review.
LAYER_ID stand_in_for(LAYER_ID gone) {
    LAYER_ID next = view_next_shown(gone);
    if (next == CAPTURE_REVIEW_VIEW_PRIORITY && gone != CAPTURE_REVIEW_VIEW_PRIORITY) {
        next = view_next_shown(CAPTURE_REVIEW_VIEW_PRIORITY);
        if (next == CAPTURE_REVIEW_VIEW_PRIORITY) next = NO_VIEW_PRIORITY;
    }
    if (next != gone)
        log_me("view %d is not there, view %d instead", static_cast<int>(gone),
               static_cast<int>(next));
    return next;
}

void draw_item(BITMAP* b, const LAYER_ITEM* item) {
    s_windowSpec.drawWindowType = item->eSplit;
    s_windowSpec.drawWindow = window_of(b, item);
    s_windowSpec.u32User = item->user;
    if (item->pDrawFunction) item->pDrawFunction(b, &s_windowSpec);
}

// After a window of a split view: the marker on the active side, or the
// shade over an inactive one while the quick menu is open.
void mark_window(BITMAP* b, const LAYER_ITEM* view, U32 menu) {
    const WINDOW_LOCATION& w = s_windowSpec.drawWindow;
    if (s_windowSpec.drawWindowType == s_windowSpec.activeWindow) {
        const ICON* icon = nullptr;
        S32 x = 0;
        if (s_windowSpec.drawWindowType == SPLIT_LEFT_WINDOW) {
            icon = &active_side_lt_icon;
            x = w.s32ClipRight - 10 - static_cast<S32>(G_ICON_u32GetWidth(icon));
        } else if (s_windowSpec.drawWindowType == SPLIT_RIGHT_WINDOW) {
            icon = &active_side_rt_icon;
            x = w.s32ClipLeft + 10;
        }
        if (icon) {
            POINT p{x, w.s32ClipTop - 50};
            G_ICON_vPut(b, icon, &p);
        }
    } else if (menu == kQuickMenu && view->layer != CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY &&
               view->layer != CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY) {
        POINT p{w.s32ClipLeft, w.s32ClipBottom};
        G_BOX_vDrawFilledAlpha(b, entry(kShadeEntry), &p,
                               static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                               static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1),
                               T_INFO_u8ConvertAlphaVector(kShadeAlphaVector));
    }
}

void T_VIEW_vDrawSplitLine(BITMAP* b, S32 percent) {
    const S32 s = view_split_offset(b->pixels_wide, percent);
    static constexpr U32 kEntries[5] = {kSplitDarkEntry, kSplitLightEntry, kSplitLightEntry,
                                        kSplitLightEntry, kSplitDarkEntry};
    for (S32 i = 0; i < 5; ++i) {
        POINT top{s + 158 + i, b->s32ClipTop}, bottom{s + 158 + i, b->s32ClipBottom};
        G_LINE_vDraw(b, entry(kEntries[i]), &bottom, &top);
    }
}

// Draws the view's windows; returns where the overlay walk starts.
const LAYER_ITEM* draw_view(BITMAP* b, const LAYER_ITEM* view) {
    const bool split = view->eSplit != SPLIT_FULL_WINDOW;
    U32 menu = 0;
    if (split && !H_DATABASE_bFetchU32(kCMNU, &menu, nullptr, nullptr)) menu = 0;
    for (const LAYER_ITEM* w = view; w; w = w->pSplit) {
        draw_item(b, w);
        if (split) mark_window(b, view, menu);
        if (s_bViewUpdateCancelled) break;
    }
    if (split) T_VIEW_vDrawSplitLine(b, view->s32SplitPercentage);
    return view->next;
}

// An overlay of every view that paints the whole screen as a page of its own
// (the wireless remote's data page). The view's own overlays that come after
// it in the list (a legend, a note of the view) are part of the picture the
// page covers and are not drawn over it; the overlays of every view (menus,
// messages, alarms) still are.
bool covers_the_view(LAYER_ID layer) {
    return layer == INFO_BT_REMOTE_LAYER;
}

// The wireless remote's confirmation box (and its pairing message) answers a
// remote button just pressed, which an alarm does not hold, and goes 2 s
// later. An alarm up at the time (the no-GPS box in the middle of the
// screen) would hide it all that while: it is drawn right after the alarm,
// still under what stands above the alarm.
bool drawn_after_the_alarm(LAYER_ID layer) {
    return layer == INFO_BT_CONF_LAYER;
}

bool over_every_view(const LAYER_ITEM* from, LAYER_ID layer) {
    for (const LAYER_ITEM* p = from; p; p = p->next)
        if (p->layer == layer && p->where_used == USED_BY_ALL) return true;
    return false;
}

const LateView* late_view(LAYER_ID v) {
    for (const LateView& l : kLateViews)
        if (v >= l.first && v <= l.last) return &l;
    return nullptr;
}

void mark_chain(const LateView& l) {
    for (size_t i = 0; i < l.chain.size(); ++i)
        s_flushMarks[i] = l.chain[i] != 0 ? mbox_sent_count(l.chain[i]) : 0;
}

bool chain_caught_up(const LateView& l) {
    for (size_t i = 0; i < l.chain.size(); ++i)
        if (l.chain[i] != 0 && mbox_handled_count(l.chain[i]) < s_flushMarks[i]) return false;
    return true;
}

// Whether the owner of view c has finished its start-up and everything that
// start-up sent towards the registry has arrived: then c, still not there,
// will not come. The run-system mails must all be out first, since the
// tasks of the chain answer the start-up's result only once they run.
bool owner_done_without(LAYER_ID c) {
    const LateView* l = late_view(c);
    if (!l || !view_owner_has_started(l->owner) || !startup::run_system_sent()) return false;
    if (s_flushSerial != s_awaitSerial.load()) {
        s_flushSerial = s_awaitSerial.load();
        s_flushRound = 0;
    }
    int rounds = 0;
    for (MBOX m : l->chain)
        rounds += m != 0;
    if (s_flushRound == 0 || chain_caught_up(*l)) {
        if (s_flushRound == rounds) return true;
        ++s_flushRound;
        mark_chain(*l);
    }
    return false;
}

// Whether a frame for view c, which is not there, waits for it: c is the
// start view, it has not registered (one that is there but hidden is not
// waited for), its owner may still bring it and the bound has not passed.
bool awaiting_start_view(LAYER_ID c) {
    if (c == NO_VIEW_PRIORITY || c != s_awaitedView.load()) return false;
    for (const LAYER_ITEM* p = s_playerHeadPointer; p; p = p->next) {
        if (p->layer == c) {
            // There but hidden: the start goes on without it.
            s_awaitedView.store(NO_VIEW_PRIORITY);
            return false;
        }
    }
    if (owner_done_without(c)) {
        s_awaitedView.store(NO_VIEW_PRIORITY);
        log_me("view %d will not come: its owner started without it", static_cast<int>(c));
        return false;
    }
    if (ui_clock_ms() - s_awaitedSinceMs.load() < kStartViewWaitMs) return true;
    s_awaitedView.store(NO_VIEW_PRIORITY);
    log_me("view %d did not come at the start", static_cast<int>(c));
    return false;
}

// The view shown in place of one that is not there. While the start view is
// awaited, that is the start view: the start screens hand over to the view
// after them as they go, and such a hand-over, coming after the start view
// was asked for, would otherwise open the unit on another view.
LAYER_ID replacement_for(LAYER_ID gone) {
    const LAYER_ID awaited = static_cast<LAYER_ID>(s_awaitedView.load());
    if (awaited != NO_VIEW_PRIORITY && awaited != gone &&
        ui_clock_ms() - s_awaitedSinceMs.load() < kStartViewWaitMs) {
        log_me("view %d is not there, the start view %d is awaited", static_cast<int>(gone),
               static_cast<int>(awaited));
        return awaited;
    }
    return stand_in_for(gone);
}

void T_VIEW_vHandleRefreshDisplay() {
    GUI_OnTick();
    U_DIALOG_vSetBottomBarHeight(0);
    U_DIALOG_vSetTopBarHeight(0);
    ++s_s32RefreshesSinceLastRequest;
    U32* buffer = H_DISPLAY_pu32GetDisplayBuffer();
    if (!buffer) return;
    BITMAP* b = G_BUFFERS_pCreateFullScreenBitmapHeader();
    b->pBuffer = buffer;
    s_bViewChanged = FALSE;
    s_bViewUpdateCancelled = FALSE;
    const LAYER_ID c = s_windowSpec.currentLayer;
    const LAYER_ITEM* view = nullptr;
    for (const LAYER_ITEM* p = s_playerHeadPointer; p && c != NO_VIEW_PRIORITY; p = p->next) {
        if (p->layer == c && p->bCurrentDisplayMode) {
            view = p;
            break;
        }
    }
    const LAYER_ITEM* overlays = s_playerHeadPointer;
    if (view && c == s_awaitedView.load()) s_awaitedView.store(NO_VIEW_PRIORITY);
    if (!view && awaiting_start_view(c)) {
        // Grey until it comes; a look again in a while, should nothing
        // else ask for a frame before the bound.
        G_BMP_vSet(b, entry(kNoViewEntry));
        s_pRedrawTimer = L_TIMER_Start(s_pRedrawTimer, kStartViewLookMs, 0, SEMA_TIMER_VIEW_UPDATE);
        s_bRedrawTimerRunning = s_pRedrawTimer != nullptr;
    } else if (!view) {
        // The new choice comes back as a notification; this frame is drawn
        // grey for the view that is gone.
        H_DATABASE_bUpdateValueS32(kCVEW, replacement_for(c), P_NORMAL);
        G_BMP_vSet(b, entry(kNoViewEntry));
    } else {
        overlays = draw_view(b, view);
    }
    bool covered = false;
    const bool alarm = over_every_view(overlays, ALARM_LAYER);
    const LAYER_ITEM* held = nullptr;
    for (const LAYER_ITEM* p = overlays; p && !s_bViewUpdateCancelled; p = p->next) {
        if (alarm && p->where_used == USED_BY_ALL && drawn_after_the_alarm(p->layer)) {
            held = p;
        } else if (p->where_used == USED_BY_ALL) {
            draw_item(b, p);
            covered = covered || covers_the_view(p->layer);
            if (p->layer == ALARM_LAYER && held) draw_item(b, held);
        } else if (p->where_used == c && !covered) {
            draw_item(b, p);
        }
    }
    if (s_bViewUpdateCancelled)
        H_DISPLAY_vFreeDisplayBuffer(buffer); // never a half-drawn frame
    else
        H_DISPLAY_vDisplayBitmap(b);
    G_BUFFERS_vFreeFullScreenBitmapHeader(b);
}

// Overlays that stay visible on a frozen screen.
bool shown_when_frozen(LAYER_ID layer) {
    return layer == ALARM_LAYER || layer == MMC_MESSAGE_LAYER || layer == MMC_ZIDIDEZIV_MESSAGE;
}

void T_VIEW_vHandleRefreshFrozenDisplay() {
    U32* buffer = H_DISPLAY_pu32GetDisplayBuffer();
    if (!buffer) return;
    BITMAP* b = G_BUFFERS_pCreateFullScreenBitmapHeader();
    b->pBuffer = buffer;
    G_BMP_vCopyRegion(s_pFrozenBitmap, b, 0, 0, static_cast<U32>(G_SCREEN_WIDTH));
    for (const LAYER_ITEM* p = s_playerHeadPointer; p; p = p->next) {
        if (!shown_when_frozen(p->layer)) continue;
        s_windowSpec.u32User = p->user;
        if (p->pDrawFunction) p->pDrawFunction(b, &s_windowSpec);
    }
    H_DISPLAY_vDisplayBitmap(b);
    G_BUFFERS_vFreeFullScreenBitmapHeader(b);
}

void stop_redraw_timer() {
    if (s_pRedrawTimer && s_bRedrawTimerRunning) L_TIMER_Stop(s_pRedrawTimer);
    s_bRedrawTimerRunning = false;
}

void compose_now() {
    s_lastRedrawMs = ui_clock_ms();
    T_VIEW_vHandleRefreshDisplay();
}

void on_view_update() {
    if (s_pFrozenBitmap) return;
    if (s_eExpeditedViewUpdateState == kRequested) {
        GUI_vSetRedrawStaticPart();
        s_eExpeditedViewUpdateState = kRunning;
        stop_redraw_timer();
        s_windowSpec.bExpedited = TRUE;
        compose_now();
        s_windowSpec.bExpedited = FALSE;
        U8 running = kRunning;
        if (s_eExpeditedViewUpdateState.compare_exchange_strong(running, kNone))
            set_priority(s_priorityNormal);
        return;
    }
    // Requests while the timer runs are covered by its frame.
    if (s_bRedrawTimerRunning) return;
    const U32 elapsed = ui_clock_ms() - s_lastRedrawMs;
    if (elapsed < kFrameSpacingMs) {
        s_pRedrawTimer = L_TIMER_Start(s_pRedrawTimer, static_cast<S32>(kFrameSpacingMs - elapsed),
                                       0, SEMA_TIMER_VIEW_UPDATE);
        s_bRedrawTimerRunning = s_pRedrawTimer != nullptr;
        if (!s_bRedrawTimerRunning) compose_now();
        return;
    }
    compose_now();
}

void on_timer() {
    if (s_pFrozenBitmap) {
        T_VIEW_vHandleRefreshFrozenDisplay();
        return;
    }
    s_bRedrawTimerRunning = false;
    L_SEMA_SetPending(SEMA_VIEW_UPDATE);
    compose_now();
}

void set_view(LAYER_ID view) {
    H_DATABASE_bUpdateValueS32(kCVEW, view, P_NORMAL);
    s_bViewChanged = TRUE;
    s_bViewUpdateCancelled = TRUE;
}

void on_new_data(MESSAGE_NEW_DATA* n) {
    GUI_vHandleNewData(n);
    const FOURCHARID k = n->FourCharId;
    if (k == kCVEW) {
        s_windowSpec.currentLayer = static_cast<LAYER_ID>(n->dbValue.s32Val);
        view_review_view_changed(s_windowSpec.currentLayer);
        T_VIEW_vRequestExpeditedViewUpdate();
    } else if (k == kCVAS) {
        s_windowSpec.activeWindow = static_cast<SPLIT_WINDOW_TYPE>(n->dbValue.s32Val);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
    } else if (k == kSNID) {
        const U32 v = db_stored_u32(kSNID, 0);
        if (!s_bSNIDSeen || v != s_lastSNID) {
            s_bSNIDSeen = true;
            s_lastSNID = v;
            if (v) {
                GUI_vRegisterGatewayMenus();
                GUI_vRegisterNMEA2KUnits();
            } else {
                GUI_vUnRegisterGatewayMenus();
                GUI_vUnRegisterNMEA2KUnits();
            }
        }
    } else {
        // The review follows CSRE too, which also drives a banner.
        const BOOLEAN banner = view_banner_setting_changed(k, n->dbValue);
        view_review_setting_changed(k, n->dbValue);
        if (!banner) {
            view_capture_setting_changed(k, n->dbValue);
            // With nothing on the screen the next frame shows a view its
            // setting has just turned on: as with a view that registers,
            // nothing else may ask for a redraw (a store demonstration
            // whose views were all hidden at the start stayed grey).
            if (view_layers_setting_changed(k, n->dbValue) &&
                s_windowSpec.currentLayer == NO_VIEW_PRIORITY)
                L_SEMA_Signal(SEMA_VIEW_UPDATE);
        }
    }
}

void on_unregister(MSG_UNREGISTER_LAYER* m) {
    m->flag = T_VIEW_bRemoveLayer(m->layer, m->eLocation);
    // Also when only one window of the current split view went.
    if (m->layer == s_windowSpec.currentLayer)
        H_DATABASE_bUpdateValueS32(kCVEW, replacement_for(s_windowSpec.currentLayer), P_NORMAL);
}

void T_VIEW_vHandleRunSystem() {
    if (!s_bRunSeen) {
        s_bRunSeen = true;
        GUI_bRunStart();
        const PRIORITY own = L_TASK_GetPriority(0);
        s_priorityNormal = own;
        s_priorityHigh = static_cast<PRIORITY>(own > 30 ? own - 30 : 1);
        view_banner_run_system();
    }
    view_capture_run_system();
    view_review_run_system();
}

void T_VIEW_vHandlePOSReset() {
    view_capture_reset();
    view_review_reset();
    if (db_stored_u32(kCCST, 0) != STATE_INLINE_TEST) view_layers_restore_defaults();
    GUI_vRestoreSlotsDefault();
}

void handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_NEW_DATA:
        on_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(m));
        break;
    case CMD_ID_RESET_POS:
        T_VIEW_vHandlePOSReset();
        break;
    case CMD_ID_REGISTER_LAYER: {
        auto* r = reinterpret_cast<MSG_REGISTER_LAYER*>(m);
        r->flag = T_VIEW_bInsertLayer(r);
        // With nothing on the screen the next frame shows the view that has
        // come: the task that registered it may have asked for its redraw
        // before this mail was read, and nothing else may ask again.
        if (r->flag && r->where_used == USED_BY_NONE &&
            s_windowSpec.currentLayer == NO_VIEW_PRIORITY)
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
        break;
    }
    case CMD_ID_UNREGISTER_LAYER:
        on_unregister(reinterpret_cast<MSG_UNREGISTER_LAYER*>(m));
        break;
    case CMD_ID_KEY_CHANGE:
        if (!view_capture_key(reinterpret_cast<MSG_KEY_CHANGE*>(m)))
            view_review_key(reinterpret_cast<MSG_KEY_CHANGE*>(m));
        break;
    case CMD_ID_PING_START:
        view_review_ping_start(m);
        break;
    case CMD_ID_RUN_SYSTEM:
        T_VIEW_vHandleRunSystem();
        break;
    case CMD_ID_SET_VIEW:
        set_view(reinterpret_cast<MSG_SET_VIEW*>(m)->eView);
        break;
    default:
        break;
    }
}

void T_VIEW_vInit() {
    // A task started again (a kernel restarted, as between tests) waits for
    // the run-system mail again.
    s_bRunSeen = false;
    view_owners_starting();
    H_DATABASE_bUpdateValueS32(kCVEW, NO_VIEW_PRIORITY, P_DEFAULT_SETTING);
    H_DATABASE_bRegisterForDataWithConditions(kCVEW, M_VIEW, TRUE, FALSE, FALSE);
    s_windowSpec.currentLayer = NO_VIEW_PRIORITY;
    H_DATABASE_bUpdateValueS32(kCVAS, SPLIT_RIGHT_WINDOW, P_DEFAULT_SETTING);
    H_DATABASE_bRegisterForDataWithConditions(kCVAS, M_VIEW, TRUE, FALSE, FALSE);
    s_windowSpec.activeWindow = SPLIT_RIGHT_WINDOW;
    view_capture_init();
    view_banner_init();
    view_review_init();
    H_DATABASE_bRegisterForDataWithConditions(kSNID, M_VIEW, TRUE, FALSE, FALSE);
    db_publish_task_mailbox(kTVUE, M_VIEW, "View Task Maibox");
    NMEA2kSource_bInit();
    GUI_bStart();
    s_pRedrawTimer = L_TIMER_Allocate();
    if (!s_pRedrawTimer) {
        ERROR_error(__FILE_NAME__, __LINE__, "No Timers");
        U_RESET_vReset(FALSE, FALSE);
    }
}

} // namespace

void view_await_start_view(LAYER_ID view) {
    ++s_awaitSerial;
    s_awaitedSinceMs.store(ui_clock_ms());
    s_awaitedView.store(view);
}

void T_VIEW_vMain(void) {
    T_VIEW_vInit();
    static const SEMA list[] = {SEMA_MBOX_VIEW,     SEMA_VIEW_RELEASE_BITMAP,
                                SEMA_TIMER_SIM_MSG, SEMA_TIMER_VIEW_UPDATE,
                                SEMA_VIEW_UPDATE,   0};
    for (;;) {
        switch (L_SEMA_WaitMultiple(list)) {
        case SEMA_VIEW_UPDATE:
            on_view_update();
            break;
        case SEMA_TIMER_VIEW_UPDATE:
            on_timer();
            break;
        case SEMA_TIMER_SIM_MSG:
            T_VIEW_vHandleSimTimer();
            break;
        case SEMA_VIEW_RELEASE_BITMAP:
            T_VIEW_vToggleDisplayUpdateFreeze(FALSE);
            break;
        case SEMA_MBOX_VIEW:
            while (MSGHEADER* h = L_MBOX_Receive(M_VIEW)) {
                handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
                H_MEMORY_vDumpMail(h);
            }
            break;
        default:
            break;
        }
    }
}

void T_VIEW_vRequestExpeditedViewUpdate(void) {
    U8 state = s_eExpeditedViewUpdateState.load();
    if (state == kNone) {
        s_bViewUpdateCancelled = TRUE;
        if (!s_eExpeditedViewUpdateState.compare_exchange_strong(state, kRequested)) {
            // The view task finished a frame in between: ask again.
            T_VIEW_vRequestExpeditedViewUpdate();
            return;
        }
        // Raised before the signal: the frame may be drawn and the priority
        // put back before this caller runs again.
        set_priority(s_priorityHigh);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
    } else if (state == kRunning) {
        if (s_eExpeditedViewUpdateState.compare_exchange_strong(state, kRequested))
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
        else
            T_VIEW_vRequestExpeditedViewUpdate();
    }
}

BOOLEAN T_VIEW_bViewUpdateCancelled(void) {
    return s_bViewUpdateCancelled;
}

BOOLEAN T_VIEW_bViewChangedWhileRendering(void) {
    return s_bViewChanged;
}

S32 T_VIEW_s32RefreshesSinceLastRequest(void) {
    return s_s32RefreshesSinceLastRequest.exchange(0);
}

void T_VIEW_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze) {
    if (bFreeze) {
        if (s_pFrozenBitmap) return;
        T_CHART_3D_vToggleDisplayUpdateFreeze(TRUE);
        s_pFrozenBitmap = G_BUFFERS_pCreateFullScreenBitmap();
        H_DISPLAY_vScreenDump(reinterpret_cast<U16*>(s_pFrozenBitmap->pBuffer));
        if (!s_pFreezeTimer) s_pFreezeTimer = L_TIMER_Allocate();
        L_TIMER_Start(s_pFreezeTimer, kFrozenRefreshMs, kFrozenRefreshMs, SEMA_TIMER_VIEW_UPDATE);
        return;
    }
    if (!s_pFrozenBitmap) return;
    if (s_pFreezeTimer) L_TIMER_Stop(s_pFreezeTimer);
    G_BUFFERS_vFreeFullScreenBitmap(s_pFrozenBitmap);
    s_pFrozenBitmap = nullptr;
    T_CHART_3D_vToggleDisplayUpdateFreeze(FALSE);
}

BITMAP* T_VIEW_pCreateXMWeatherImageBitmap(void) {
    U32* buffer = H_DISPLAY_pu32GetDisplayBuffer();
    if (!buffer) return nullptr;
    BITMAP* b = G_BUFFERS_pCreateFullScreenBitmapHeader();
    b->pBuffer = buffer;
    return b;
}

BITMAP* view_frozen_bitmap(void) {
    return s_pFrozenBitmap;
}

void T_VIEW_vSetBackgroundLayer(LAYER_ID layer) {
    set_view(layer);
}

// The review of the screenshots and sonar recordings on the memory cards:
// the review states, the cursor keys in the review view, the playback mode
// and speed, the quick-menu items and actions, and the mails to the card
// service. Everything runs in the view task except the card service's
// completion calls (flags read at the next frame) and the quick-menu
// actions (menu task), which set pending flags or change the state.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/system_state.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/review.h"
#include "lang/sonar.h"
#include "lang/views.h"
#include "platform/services/h_display.h"
#include "platform/services/t_mmc.h"
#include "ui/framework/menu_priority.h"
#include "ui/framework/t_view_internal.h"
#include "ui/framework/t_view_review_internal.h"
#include "ui/client/u_menu.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr FOURCHARID kTMMC = FCID("TMMC"), kCSRE = FCID("CSRE"), kCPSP = FCID("CPSP"),
                     kCPSM = FCID("CPSM"), kCRST = FCID("CRST"), kCCST = FCID("CCST"),
                     kCSD0 = FCID("CSD0"), kCSD1 = FCID("CSD1"), kCVEW = FCID("CVEW"),
                     kSVCR = FCID("SVCR"), kSRPS = FCID("SRPS");
// Colour-table entry of a blank preview.
constexpr U32 kBlankEntry = 34;

ReviewState s_review;
// State changes and the quick-menu items come from the view, menu and card
// service threads.
std::recursive_mutex s_lock;
bool s_bCursorRegistered = false;
LAYER_ID s_currentView = NO_VIEW_PRIORITY;

// What the quick menu was last built for.
bool s_bMenuBuilt = false;
SR_VIEW_STATE s_menuState = SR_VIEW_INIT;
THUMBNAIL_TYPE s_menuTopType = THUMBNAIL_NONE;
U32 s_menuSpeedList = 0;
struct MenuItem {
    LANG_TEXT* title;
    LAYER_ID view;
};
MenuItem s_menuItems[8];
int s_nMenuItems = 0;

constexpr MENU_LIMITS kPingRate[] = {{U_NONE, 1, 11, 1}};

// The speed choices: each mode's icon, its number as value.
const ICON* const kSpeedIcons[] = {
    &rew_inactive_icon,      &rew_inactive_icon,         &rew_inactive_icon,
    &playrev_inactive_icon,  &playrewslow_inactive_icon, &pause_inactive_icon,
    &playslow_inactive_icon, &play_inactive_icon,        &ffw_inactive_icon,
    &ffw_inactive_icon,      &ffw_inactive_icon};
constexpr U32 kSpeedValues[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// First mode and count of each speed list.
constexpr struct { U32 first, count; } kSpeedLists[] = {{1, 11}, {6, 6}, {1, 6}, {11, 1}};

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

COLOR entry(U32 index) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[index] : 0;
}

// "name.ext" with its first "." of the file name replaced by ".EXT".
void with_extension(char* out, size_t n, const char* name, const char* ext) {
    snprintf(out, n, "%s", name);
    char* base = strrchr(out, '/');
    if (char* dot = strchr(base ? base : out, '.')) *dot = 0;
    const size_t used = strlen(out);
    if (used + 1 < n) snprintf(out + used, n - used, ".%s", ext);
}

void add_menu_item(LANG_TEXT* title, LAYER_ID view) {
    if (s_nMenuItems < static_cast<int>(std::size(s_menuItems)))
        s_menuItems[s_nMenuItems++] = {title, view};
}

void withdraw_menu_items() {
    for (int i = 0; i < s_nMenuItems; ++i)
        U_MENU_bUnregisterHotMenuItem(s_menuItems[i].title, s_menuItems[i].view, SPLIT_FULL_WINDOW);
    s_nMenuItems = 0;
}

void add_action(LANG_TEXT* title, MENU_PRIORITY priority, MENU_ACTION_FP fn, BOOLEAN confirm,
                LAYER_ID view) {
    U_MENU_bRegisterHotActionMenu(title, nullptr, priority, fn, confirm, M_BASIC, view,
                                  SPLIT_FULL_WINDOW);
    add_menu_item(title, view);
}

void register_ping_rate() {
    U_MENU_bRegisterHotProgBarMenu(&lang::Pings_Per_Second, nullptr, MENU_PING_RATE, kSRPS,
                                   kPingRate, nullptr, &lang::Auto_Sonar, nullptr, M_BASIC,
                                   CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    add_menu_item(&lang::Pings_Per_Second, CAPTURE_REVIEW_VIEW_PRIORITY);
}

void register_speed(U32 list) {
    const auto& l = kSpeedLists[list < 4 ? list : 0];
    U_MENU_bRegisterHotIconSelectorMenu(&lang::Playback_Speed, nullptr, MENU_PLAYBACK_SPEED, kCPSM,
                                        l.count, &kSpeedIcons[l.first - 1],
                                        &kSpeedValues[l.first - 1], M_BASIC, USED_BY_ALL,
                                        SPLIT_FULL_WINDOW);
}

void update_cursor_registration() {
    if (s_currentView == CAPTURE_REVIEW_VIEW_PRIORITY) {
        if (!s_bCursorRegistered)
            s_bCursorRegistered = U_KEYBOARD_bRegisterKeys(M_VIEW, KEY_MASK_CURSOR, KEY_DOWN, TRUE,
                                                           FALSE, CURSOR_4, REGISTER_VIEW) != FALSE;
    } else if (s_bCursorRegistered) {
        U_KEYBOARD_bUnregisterKeys(M_VIEW, KEY_MASK_CURSOR);
        s_bCursorRegistered = false;
    }
}

void clear_figures() {
    s_review.fig = ReviewFigures{};
}

void free_file_image() {
    ReviewState& r = s_review;
    if (!r.pFileImage) return;
    // An outstanding load into this buffer is dropped by its request number.
    ++r.u32LatestRequestID;
    H_DISPLAY_vFreeDisplayBuffer(r.pFileImage->pBuffer);
    G_BUFFERS_vFreeFullScreenBitmapHeader(r.pFileImage);
    r.pFileImage = nullptr;
}

BOOLEAN send_load_bitmap(BITMAP* b, const char* name, SEMA sema) {
    const MBOX mmc = db_task_mailbox(kTMMC);
    if (mmc == 0) return FALSE;
    char png[64];
    with_extension(png, sizeof png, name, "PNG");
    auto* m = static_cast<MSG_LOAD_BITMAP*>(H_MEMORY_pvCalloc(1, sizeof(MSG_LOAD_BITMAP)));
    m->header.Cmd = CMD_ID_LOAD_BMP;
    m->pBitmap = b;
    m->pFileName = U_UTILS_strdup(png);
    m->u32RequestID = ++s_review.u32LatestRequestID;
    m->pu32LatestRequestID = &s_review.u32LatestRequestID;
    L_MBOX_Send(mmc, &m->header.msghdr, MSG_PRIORITY_NORMAL, sema);
    return TRUE;
}

// The full picture of the top entry, with the neighbouring screenshots'
// types for the arrows.
void request_full_image() {
    ReviewState& r = s_review;
    char other[50];
    r.ePrevImage = T_MMC_eFindPreviousThumbNailImage(r.pTop->sName, other, nullptr);
    r.eNextImage = T_MMC_eFindNextThumbNailImage(r.pTop->sName, other, nullptr);
    if (r.pFileImage) {
        G_BMP_vSet(r.pFileImage, entry(kBlankEntry));
        send_load_bitmap(r.pFileImage, r.pTop->sName, 0);
    }
}

// Cursor keys in the thumbnail list; TRUE when accepted.
bool thumbnails_key(CURSOR_POSITION dir) {
    ReviewState& r = s_review;
    char name[50];
    U32 pos = 0;
    switch (dir) {
    case CURSOR_NORTH:
        if (r.ePrevType != THUMBNAIL_NONE) {
            THUMBNAIL_HEADER_TYPE* oldTop = r.pTop;
            THUMBNAIL_HEADER_TYPE* oldMiddle = r.pMiddle;
            const THUMBNAIL_TYPE t = T_MMC_eFindPreviousThumbNail(oldTop->sName, name, &pos);
            if (t == THUMBNAIL_NONE) return false;
            r.pTop = r.pBottom;
            r.pMiddle = oldTop;
            r.pBottom = oldMiddle;
            view_review_load_slot(r.pTop, t, name);
            r.scroll.u32BottomThumbNailPosition =
                r.pBottom->eType != THUMBNAIL_NONE ? r.scroll.u32MiddleThumbNailPosition : 0;
            r.scroll.u32MiddleThumbNailPosition = r.scroll.u32TopThumbNailPosition;
            r.scroll.u32TopThumbNailPosition = pos;
            r.ePrevType = T_MMC_eFindPreviousThumbNail(r.pTop->sName, name, nullptr);
            return true;
        }
        if (r.scroll.u32TopThumbNailPosition == 1) {
            // At the first entry: wrap to the last one.
            const THUMBNAIL_TYPE t = T_MMC_eFindLastThumbNail(name, &pos);
            view_review_clear_slot(r.pMiddle);
            view_review_clear_slot(r.pBottom);
            view_review_load_slot(r.pTop, t, name);
            r.scroll.u32TopThumbNailPosition = t != THUMBNAIL_NONE ? pos : 0;
            r.scroll.u32MiddleThumbNailPosition = r.scroll.u32BottomThumbNailPosition = 0;
            r.ePrevType = T_MMC_eFindPreviousThumbNail(r.pTop->sName, name, nullptr);
            return t != THUMBNAIL_NONE;
        }
        return false;
    case CURSOR_SOUTH:
        if (r.pMiddle->eType != THUMBNAIL_NONE) {
            THUMBNAIL_HEADER_TYPE* oldTop = r.pTop;
            const THUMBNAIL_TYPE oldTopType = oldTop->eType;
            r.pTop = r.pMiddle;
            r.pMiddle = r.pBottom;
            r.pBottom = oldTop;
            r.scroll.u32TopThumbNailPosition = r.scroll.u32MiddleThumbNailPosition;
            r.scroll.u32MiddleThumbNailPosition = r.scroll.u32BottomThumbNailPosition;
            r.scroll.u32BottomThumbNailPosition = 0;
            THUMBNAIL_TYPE t = THUMBNAIL_NONE;
            if (r.pMiddle->eType != THUMBNAIL_NONE) {
                t = T_MMC_eFindNextThumbNail(r.pMiddle->sName, name, &pos);
                if (t != THUMBNAIL_NONE) r.scroll.u32BottomThumbNailPosition = pos;
            }
            view_review_load_slot(r.pBottom, t, name);
            r.ePrevType = oldTopType;
            return true;
        }
        if (r.pTop->eType != THUMBNAIL_NONE &&
            r.scroll.u32TopThumbNailPosition == T_MMC_u32ThumbNailsInList()) {
            // At the last entry: start again from the first at the next frame.
            for (THUMBNAIL_HEADER_TYPE* s : {r.pTop, r.pMiddle, r.pBottom})
                view_review_clear_slot(s);
            r.bInitialThumbNailSearch = TRUE;
            return true;
        }
        return false;
    case CURSOR_EAST:
        if (r.pTop->eType == THUMBNAIL_IMAGE_TYPE && !r.pTop->bWrongSizeThumbnail) {
            if (!r.pFileImage) r.pFileImage = T_VIEW_pCreateXMWeatherImageBitmap();
            if (!r.pFileImage) return false; // no free display buffer
            T_VIEW_vSetSRViewState(SR_VIEW_FULLIMAGE);
            request_full_image();
            return true;
        }
        if (r.pTop->eType == THUMBNAIL_RECORDING_TYPE) {
            char son[64];
            with_extension(son, sizeof son, r.pTop->sName, "SON");
            if (!T_MMC_bOpenPlaybackFile(TRUE, son)) return false;
            T_VIEW_vSetSRViewState(SR_VIEW_PLAYBACK);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool fullimage_key(CURSOR_POSITION dir) {
    ReviewState& r = s_review;
    char name[50];
    U32 pos = 0;
    THUMBNAIL_TYPE t = THUMBNAIL_NONE;
    switch (dir) {
    case CURSOR_NORTH:
        t = T_MMC_eFindPreviousThumbNailImage(r.pTop->sName, name, &pos);
        if (t == THUMBNAIL_NONE) t = T_MMC_eFindLastThumbNailImage(name, &pos);
        break;
    case CURSOR_SOUTH:
        t = T_MMC_eFindNextThumbNailImage(r.pTop->sName, name, &pos);
        if (t == THUMBNAIL_NONE) t = T_MMC_eFindFirstThumbNailImage(name, &pos);
        break;
    case CURSOR_WEST:
        free_file_image();
        T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
        return true;
    default:
        return false;
    }
    if (t == THUMBNAIL_NONE) return false;
    view_review_fill_from(name, t, pos);
    request_full_image();
    return true;
}

// Mode-bar looks for a playback or recording mode.
void set_mode_icons(U32 mode) {
    ReviewState& r = s_review;
    for (ModeIcon& m : r.modeIcons)
        m = ModeIcon::Inactive;
    // 4x rewind, reverse, slow reverse, pause, slow forward, play, fast
    // forward, record, stop.
    int active = -1;
    switch (mode) {
    case PLAYBACK_MODE_4XREVERSE:
    case PLAYBACK_MODE_2XREVERSE:
        active = 0;
        break;
    case PLAYBACK_MODE_REVERSE:
        active = 1;
        break;
    case PLAYBACK_MODE_REVERSE_SLOW:
        active = 2;
        break;
    case PLAYBACK_MODE_PAUSED:
    case PLAYBACK_MODE_END_FILL:
    case PLAYBACK_MODE_PAUSED_BEGIN:
    case PLAYBACK_MODE_PAUSED_END:
        active = 3;
        break;
    case PLAYBACK_MODE_FORWARD_SLOW:
        active = 4;
        break;
    case PLAYBACK_MODE_FORWARD:
        active = 5;
        break;
    case PLAYBACK_MODE_2XFORWARD:
    case PLAYBACK_MODE_4XFORWARD:
        active = 6;
        break;
    case PLAYBACK_MODE_RECORD:
        active = 7;
        break;
    case PLAYBACK_MODE_STOP:
        active = 8;
        break;
    default:
        break;
    }
    if (active >= 0) r.modeIcons[active] = ModeIcon::Active;
    if (mode == PLAYBACK_MODE_PAUSED_BEGIN)
        for (int i : {0, 1, 2})
            r.modeIcons[i] = ModeIcon::Unavailable;
    if (mode == PLAYBACK_MODE_PAUSED_END)
        for (int i : {4, 5, 6})
            r.modeIcons[i] = ModeIcon::Unavailable;
}

// CPSP and CPSM kept in step; `afterMode` is TRUE after a CPSP change,
// FALSE after the user's speed choice.
void T_VIEW_vUpdatePlaybackSpeedState(bool afterMode) {
    const U32 mode = db_stored_u32(kCPSP, PLAYBACK_MODE_STOP);
    const U32 speed = db_stored_u32(kCPSM, PLAYBACK_MODE_PAUSED);
    if (afterMode) {
        U32 want = speed;
        if (mode >= PLAYBACK_MODE_BEGIN && mode <= PLAYBACK_MODE_END) want = mode;
        if (mode == PLAYBACK_MODE_PAUSED_BEGIN || mode == PLAYBACK_MODE_PAUSED_END)
            want = PLAYBACK_MODE_PAUSED;
        if (want != speed) H_DATABASE_bUpdateValueU32(kCPSM, want, P_NORMAL);
        return;
    }
    // The speed steers a playback that runs: a late speed change (its
    // notification handled after a stop) never starts one again.
    if (mode == PLAYBACK_MODE_STOP || mode == PLAYBACK_MODE_RECORD) return;
    U32 want = mode;
    if ((speed >= PLAYBACK_MODE_BEGIN && speed <= PLAYBACK_MODE_REVERSE_SLOW) ||
        (speed >= PLAYBACK_MODE_FORWARD_SLOW && speed <= PLAYBACK_MODE_END))
        want = speed;
    if (speed == PLAYBACK_MODE_PAUSED && mode != PLAYBACK_MODE_PAUSED_BEGIN &&
        mode != PLAYBACK_MODE_PAUSED_END)
        want = PLAYBACK_MODE_PAUSED;
    if (want != mode) H_DATABASE_bUpdateValueU32(kCPSP, want, P_NORMAL);
}

void on_playback_mode(U32 mode) {
    set_mode_icons(mode);
    if (mode == PLAYBACK_MODE_BEGIN || mode == PLAYBACK_MODE_PAUSED_BEGIN)
        s_review.u32SpeedList = 1;
    else if (mode == PLAYBACK_MODE_END || mode == PLAYBACK_MODE_PAUSED_END)
        s_review.u32SpeedList = 2;
    else if (mode == PLAYBACK_MODE_END_FILL)
        s_review.u32SpeedList = 3;
    else if (mode >= PLAYBACK_MODE_4XREVERSE && mode <= PLAYBACK_MODE_RECORD)
        s_review.u32SpeedList = 0;
    T_VIEW_vUpdatePlaybackSpeedState(true);
    T_VIEW_vUpdateSnapshotMenu();
}

void on_card(U32 slot, BOOLEAN present) {
    ReviewState& r = s_review;
    r.bInitialThumbNailSearch = TRUE;
    if (present) return;
    const SR_VIEW_STATE s = r.eState;
    bool mine = false;
    if (s == SR_VIEW_RECORDING) mine = r.fig.u32CardSlot == slot;
    // The played file's name is on the card it came from: "/mnt/mmcN/...".
    if (s == SR_VIEW_PLAYBACK)
        mine = strncmp(r.pTop->sName, "/mnt/mmc", 8) == 0 &&
               static_cast<U32>(r.pTop->sName[8] - '0') == slot;
    if (mine) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
}

void send_menu_exit() {
    const MBOX menu = M_MENU;
    auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    m->header.Cmd = CMD_ID_KEY_CHANGE;
    m->key = KEY_MASK_EXIT;
    m->state = KEY_DOWN;
    m->count = 0;
    m->cursor = CURSOR_ILLEGAL;
    m->flag = 0;
    L_MBOX_Send(menu, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

// The delete actions' common checks.
void request_delete(std::atomic<BOOLEAN>& flag) {
    ReviewState& r = s_review;
    const SR_VIEW_STATE s = r.eState;
    if ((s != SR_VIEW_THUMBNAILS && s != SR_VIEW_FULLIMAGE) || r.pTop->eType == THUMBNAIL_NONE) {
        click(false);
        return;
    }
    flag = TRUE;
    click(true);
    if (s == SR_VIEW_FULLIMAGE) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

} // namespace

// The three slots from `name` (at list position `pos`) down.
void view_review_fill_from(const char* name, THUMBNAIL_TYPE type, U32 pos) {
    ReviewState& r = s_review;
    char cur[50], next[50];
    view_review_load_slot(r.pTop, type, name);
    r.scroll.u32TopThumbNailPosition = pos;
    r.scroll.u32MiddleThumbNailPosition = r.scroll.u32BottomThumbNailPosition = 0;
    r.scroll.nThumbNailsDisplayed = 1;
    snprintf(cur, sizeof cur, "%s", name);
    THUMBNAIL_TYPE t = T_MMC_eFindNextThumbNail(cur, next, &pos);
    view_review_load_slot(r.pMiddle, t, next);
    if (t != THUMBNAIL_NONE) {
        r.scroll.u32MiddleThumbNailPosition = pos;
        ++r.scroll.nThumbNailsDisplayed;
        snprintf(cur, sizeof cur, "%s", next);
        t = T_MMC_eFindNextThumbNail(cur, next, &pos);
    }
    view_review_load_slot(r.pBottom, t, next);
    if (t != THUMBNAIL_NONE) {
        r.scroll.u32BottomThumbNailPosition = pos;
        ++r.scroll.nThumbNailsDisplayed;
    }
    char prev[50];
    r.ePrevType = T_MMC_eFindPreviousThumbNail(r.pTop->sName, prev, nullptr);
}

void view_review_free_image(void) {
    if (s_review.eState != SR_VIEW_FULLIMAGE) free_file_image();
}

ReviewState& review_state(void) {
    return s_review;
}

void view_review_clear_slot(THUMBNAIL_HEADER_TYPE* s) {
    s->eType = THUMBNAIL_NONE;
    s->sName[0] = 0;
    s->bWrongSizeThumbnail = FALSE;
    const COLOR blank = entry(kBlankEntry);
    for (COLOR& c : s->snapshot->ImageData)
        c = blank;
    memset(s->snapshot, 0, offsetof(THUMBNAIL_DATA_FILE, ImageData));
    *s->recording = SONAR_RECORD_THUMB_HEADER{};
}

void view_review_load_slot(THUMBNAIL_HEADER_TYPE* s, THUMBNAIL_TYPE type, const char* name) {
    view_review_clear_slot(s);
    if (type == THUMBNAIL_NONE || !name) return;
    s->eType = type;
    snprintf(s->sName, sizeof s->sName, "%s", name);
    const MBOX mmc = db_task_mailbox(kTMMC);
    if (mmc == 0) return;
    auto* m = static_cast<MSG_LOAD_THUMBNAIL*>(H_MEMORY_pvCalloc(1, sizeof(MSG_LOAD_THUMBNAIL)));
    m->header.Cmd = type == THUMBNAIL_IMAGE_TYPE ? CMD_ID_LOAD_THUMBNAIL : CMD_ID_LOAD_RECORDING;
    m->pFilename = U_UTILS_strdup(name);
    m->pThumbnailDestination = s;
    L_MBOX_Send(mmc, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

BOOLEAN view_review_send_delete(const char* name) {
    const MBOX mmc = db_task_mailbox(kTMMC);
    if (mmc == 0) return FALSE;
    auto* m = static_cast<MSG_DELETE_IMAGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_DELETE_IMAGE)));
    m->header.Cmd = CMD_ID_DELETE_IMAGE;
    snprintf(m->FileName, sizeof m->FileName, "%s", name);
    L_MBOX_Send(mmc, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    return TRUE;
}

void view_review_init(void) {
    ReviewState& r = s_review;
    for (ReviewSlot& s : r.slots) {
        s.head.snapshot = &s.preview;
        s.head.recording = &s.recording;
        view_review_clear_slot(&s.head);
    }
    r.pTop = &r.slots[0].head;
    r.pMiddle = &r.slots[1].head;
    r.pBottom = &r.slots[2].head;
    set_mode_icons(PLAYBACK_MODE_STOP);
    for (FOURCHARID k : {kCSRE, kCPSP, kCPSM, kCSD0, kCSD1})
        H_DATABASE_bRegisterForDataWithConditions(k, M_VIEW, TRUE, FALSE, FALSE);
}

void view_review_run_system(void) {
    H_DATABASE_bUpdateEverythingBoolean(kSVCR, TRUE, P_DEFAULT_SETTING, D_UNKNOWN,
                                        lang::Snapshot_and_Recording_View, DB_NO_TIMEOUT);
    U_VIEW_bRegisterLayer(T_VIEW_vDrawCaptureReviewView, CAPTURE_REVIEW_VIEW_PRIORITY, USED_BY_NONE,
                          0, kSVCR, TRUE, nullptr, nullptr, nullptr);
    U_MENU_bRegisterZipmenuMenu(CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    s_bMenuBuilt = false;
    T_VIEW_vUpdateSnapshotMenu();
}

void view_review_reset(void) {
    H_DATABASE_bUpdateValueBoolean(kSVCR, TRUE, P_NORMAL);
    T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
}

void view_review_setting_changed(FOURCHARID key, DB_DATA_TYPE v) {
    if (key == kCSRE) {
        // The recorder stopped on its own (card full, error, length).
        if (v.u32Val == FALSE && s_review.eState == SR_VIEW_RECORDING)
            T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    } else if (key == kCPSP) {
        on_playback_mode(v.u32Val);
    } else if (key == kCPSM) {
        T_VIEW_vUpdatePlaybackSpeedState(false);
    } else if (key == kCSD0 || key == kCSD1) {
        on_card(key == kCSD0 ? 0 : 1, v.u32Val != 0 ? TRUE : FALSE);
    } else {
        return;
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void view_review_view_changed(LAYER_ID view) {
    s_currentView = view;
    update_cursor_registration();
    if (view != CAPTURE_REVIEW_VIEW_PRIORITY && s_review.eState == SR_VIEW_FULLIMAGE) {
        free_file_image();
        T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    }
}

BOOLEAN view_review_key(const MSG_KEY_CHANGE* k) {
    if (k->key != KEY_MASK_CURSOR || k->state != KEY_DOWN ||
        s_currentView != CAPTURE_REVIEW_VIEW_PRIORITY)
        return FALSE;
    ReviewState& r = s_review;
    THUMBNAIL_SCROLL_STATE arrow = THUMBNAIL_SCROLL_STATE_NONE;
    switch (k->cursor) {
    case CURSOR_NORTH:
        arrow = THUMBNAIL_SCROLL_STATE_UP;
        break;
    case CURSOR_SOUTH:
        arrow = THUMBNAIL_SCROLL_STATE_DOWN;
        break;
    case CURSOR_WEST:
        arrow = THUMBNAIL_SCROLL_STATE_LEFT;
        break;
    case CURSOR_EAST:
        arrow = THUMBNAIL_SCROLL_STATE_RIGHT;
        break;
    default:
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return TRUE;
    }
    r.scroll.eScrollState = arrow;
    bool ok = false;
    switch (r.eState.load()) {
    case SR_VIEW_THUMBNAILS:
        ok = thumbnails_key(k->cursor);
        break;
    case SR_VIEW_FULLIMAGE:
        ok = fullimage_key(k->cursor);
        break;
    case SR_VIEW_PLAYBACK:
        if (k->cursor == CURSOR_EAST || k->cursor == CURSOR_WEST) {
            // The click is given there.
            T_VIEW_bUpdatePlaybackMode(k->cursor == CURSOR_EAST ? TRUE : FALSE);
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
            return TRUE;
        }
        break;
    default:
        break;
    }
    click(ok);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
}

void view_review_ping_start(const GENERIC_MESSAGE* m) {
    const auto* p = reinterpret_cast<const MSG_PING_VIEW_START*>(m);
    ReviewFigures& f = s_review.fig;
    f.u32StartDateTime = p->u32StartDateTime;
    if (s_review.eState == SR_VIEW_RECORDING) {
        f.u32FreeCardKB = p->u32FreeKB;
        f.u32CardKB = p->u32TotalKB;
        f.u32CardSlot = p->u8DeviceNumber;
        char base[sizeof p->sFileName + 1] = {};
        memcpy(base, p->sFileName, sizeof p->sFileName);
        snprintf(f.cRecordFileName, sizeof f.cRecordFileName, "%s.SON", base);
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

BOOLEAN T_VIEW_bUpdatePlaybackMode(BOOLEAN bForward) {
    const U32 mode = db_stored_u32(kCPSP, PLAYBACK_MODE_STOP);
    U32 next = 0;
    if (bForward) {
        if (mode >= PLAYBACK_MODE_4XREVERSE && mode < PLAYBACK_MODE_4XFORWARD) next = mode + 1;
        if (mode == PLAYBACK_MODE_PAUSED_BEGIN) next = PLAYBACK_MODE_FORWARD_SLOW;
    } else {
        if (mode > PLAYBACK_MODE_4XREVERSE && mode <= PLAYBACK_MODE_4XFORWARD) next = mode - 1;
        if (mode == PLAYBACK_MODE_PAUSED_END) next = PLAYBACK_MODE_REVERSE_SLOW;
    }
    if (next == 0) {
        click(false);
        return FALSE;
    }
    H_DATABASE_bUpdateValueU32(kCPSP, next, P_NORMAL);
    click(true);
    return TRUE;
}

void T_VIEW_vSetSRViewState(SR_VIEW_STATE eNew) {
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    ReviewState& r = s_review;
    const SR_VIEW_STATE old = r.eState;
    if (eNew == old) return;
    BOOLEAN recording = FALSE;
    H_DATABASE_bFetchBoolean(kCSRE, &recording, nullptr, nullptr);
    auto back_from_playback = [&] {
        H_DATABASE_bUpdateValueU32(kCCST, r.u32SavedState, P_NORMAL);
        H_DATABASE_bUpdateValueS32(kCVEW, CAPTURE_REVIEW_VIEW_PRIORITY, P_NORMAL);
    };
    if (eNew == SR_VIEW_RECORDING) {
        H_DATABASE_bUpdateValueBoolean(kCSRE, TRUE, P_NORMAL);
        H_DATABASE_bUpdateValueU32(kCPSP, PLAYBACK_MODE_RECORD, P_NORMAL);
        if (old == SR_VIEW_PLAYBACK) back_from_playback();
        clear_figures();
    } else if (eNew == SR_VIEW_PLAYBACK) {
        if (old == SR_VIEW_RECORDING && recording)
            H_DATABASE_bUpdateValueBoolean(kCSRE, FALSE, P_NORMAL);
        r.u32SavedState = db_stored_u32(kCCST, STATE_NORMAL_RUN);
        H_DATABASE_bUpdateValueU32(kCCST, STATE_PLAYBACK, P_NORMAL);
        H_DATABASE_bUpdateValueU32(kCPSP, PLAYBACK_MODE_FORWARD, P_NORMAL);
        H_DATABASE_bUpdateValueU32(kCRST, r.pTop->recording->RecordingStartWaypoint.u32DateTime,
                                   P_NORMAL);
        H_DATABASE_bUpdateValueS32(kCVEW, SONAR_VIEW_PRIORITY, P_NORMAL);
        r.u32SpeedList = 0;
        clear_figures();
    } else {
        if (old == SR_VIEW_RECORDING && recording)
            H_DATABASE_bUpdateValueBoolean(kCSRE, FALSE, P_NORMAL);
        if (old == SR_VIEW_PLAYBACK) back_from_playback();
        H_DATABASE_bUpdateValueU32(kCPSP, PLAYBACK_MODE_STOP, P_NORMAL);
    }
    r.eState = eNew;
    T_VIEW_vUpdateSnapshotMenu();
}

void T_VIEW_vUpdateSnapshotMenu(void) {
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    ReviewState& r = s_review;
    const SR_VIEW_STATE s = r.eState;
    const THUMBNAIL_TYPE top = r.pTop ? r.pTop->eType : THUMBNAIL_NONE;
    const U32 list = r.u32SpeedList;
    if (s_bMenuBuilt && s == s_menuState && top == s_menuTopType) {
        if (s == SR_VIEW_PLAYBACK && list != s_menuSpeedList) {
            s_menuSpeedList = list;
            U_MENU_bUnregisterHotMenuItem(&lang::Playback_Speed, USED_BY_ALL, SPLIT_FULL_WINDOW);
            register_speed(list);
        }
        return;
    }
    withdraw_menu_items();
    s_bMenuBuilt = true;
    s_menuState = s;
    s_menuTopType = top;
    s_menuSpeedList = list;
    constexpr LAYER_ID review = CAPTURE_REVIEW_VIEW_PRIORITY;
    switch (s) {
    case SR_VIEW_INIT:
    case SR_VIEW_THUMBNAILS:
    case SR_VIEW_FULLIMAGE:
        add_action(&lang::Start_Recording, MENU_START_RECORDING, T_VIEW_vToggleRecordingState,
                   FALSE, review);
        if (top == THUMBNAIL_IMAGE_TYPE) {
            add_action(&lang::Delete_Image, MENU_DELETE_IMAGE, T_VIEW_vDeleteCurrentImage, TRUE,
                       review);
        } else if (top == THUMBNAIL_RECORDING_TYPE) {
            add_action(&lang::Delete_Recording, MENU_DELETE_RECORDING, T_VIEW_vDeleteCurrentImage,
                       TRUE, review);
        }
        add_action(&lang::Delete_All_Images, MENU_DELETE_ALL_IMAGES, T_VIEW_vDeleteAllImages, TRUE,
                   review);
        add_action(&lang::Delete_All_Recordings, MENU_DELETE_ALL_RECORDINGS,
                   T_VIEW_vDeleteAllRecordings, TRUE, review);
        register_ping_rate();
        if (s == SR_VIEW_INIT) {
            r.eState = SR_VIEW_THUMBNAILS;
            s_menuState = SR_VIEW_THUMBNAILS;
        }
        break;
    case SR_VIEW_RECORDING:
        add_action(&lang::Stop_Recording, MENU_STOP_RECORDING, T_VIEW_vToggleRecordingState, FALSE,
                   USED_BY_ALL);
        register_ping_rate();
        break;
    case SR_VIEW_PLAYBACK:
        add_action(&lang::Stop_Playback, MENU_STOP_PLAYBACK, T_VIEW_vStopPlayback, FALSE,
                   USED_BY_ALL);
        register_speed(list);
        add_menu_item(&lang::Playback_Speed, USED_BY_ALL);
        break;
    }
}

void T_VIEW_vToggleRecordingState(void) {
    const SR_VIEW_STATE s = s_review.eState;
    if (s == SR_VIEW_THUMBNAILS || s == SR_VIEW_FULLIMAGE) {
        T_VIEW_vSetSRViewState(SR_VIEW_RECORDING);
    } else if (s == SR_VIEW_RECORDING) {
        T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
        click(true);
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_VIEW_vStopPlayback(void) {
    if (s_review.eState != SR_VIEW_PLAYBACK) {
        click(false);
        return;
    }
    LAYER_ID view = NO_VIEW_PRIORITY;
    S32 v = 0;
    if (H_DATABASE_bFetchS32(kCVEW, &v, nullptr, nullptr)) view = static_cast<LAYER_ID>(v);
    if (view != CAPTURE_REVIEW_VIEW_PRIORITY) send_menu_exit(); // closes the open quick menu
    T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    if (view == CAPTURE_REVIEW_VIEW_PRIORITY) click(true);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_VIEW_vDeleteCurrentImage(void) {
    request_delete(s_review.bDeleteCurrent);
}

void T_VIEW_vDeleteAllImages(void) {
    request_delete(s_review.bDeleteAllImages);
}

void T_VIEW_vDeleteAllRecordings(void) {
    request_delete(s_review.bDeleteAllRecordings);
}

BOOLEAN T_VIEW_bRequestSnapshotImage(BITMAP** ppBitmap, const char* sName, SEMA sema) {
    if (!ppBitmap) return FALSE;
    if (!*ppBitmap) *ppBitmap = T_VIEW_pCreateXMWeatherImageBitmap();
    if (!*ppBitmap) return FALSE;
    G_BMP_vSet(*ppBitmap, entry(kBlankEntry));
    if (sName) send_load_bitmap(*ppBitmap, sName, sema);
    return TRUE;
}

void T_VIEW_vSnapshotSaveComplete(void) {
    s_review.eLatestThumbNailType = THUMBNAIL_IMAGE_TYPE;
    s_bOkToCapture = TRUE;
}

void T_VIEW_vRecordingSaveComplete(void) {
    s_review.eLatestThumbNailType = THUMBNAIL_RECORDING_TYPE;
    s_bOkToCapture = TRUE;
}

void T_VIEW_vDeleteComplete(void) {
    s_review.bAllDeleted = TRUE;
}

void T_VIEW_vDeleteAllComplete(void) {
    s_review.bAllDeleted = TRUE;
    s_review.bInitialThumbNailSearch = TRUE;
}

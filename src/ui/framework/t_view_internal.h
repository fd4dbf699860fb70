// State the view task's modules share: the layer registry, the window
// record handed to draw functions, the frame flags, and the view-key task's
// view stepping. Tests include it to look at the registry.
#pragma once

#include "core/runtime/h_database.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_keyboard.h"

#include <atomic>

// One registration; owned by the view task, from the fixed-block allocator.
typedef struct tag_LAYER_ITEM {
    LAYER_ID layer;
    LAYER_ID where_used;
    DRAW_FUNCTION* pDrawFunction;
    FOURCHARID fcidDisplay;
    BOOLEAN bDefault;
    BOOLEAN bCurrentDisplayMode; // TRUE when there is no display key
    const char* const* pString;  // the display key's label: the view's name
    LANG_TEXT* pPlaybackString;
    LANG_TEXT* pSimString;
    LANG_TEXT* pPOSString;
    U32 user;
    struct tag_LAYER_ITEM* next;   // main list, ascending layer
    struct tag_LAYER_ITEM* pSplit; // next window of the same view
    FOURCHARID fcidSplitControl;
    S32 s32SplitPercentage;
    SPLIT_WINDOW_TYPE eSplit;
} LAYER_ITEM;

// Head of the main list. Changed only by the view task under RES_VIEW_LIST;
// other tasks read it under that mutex.
extern LAYER_ITEM* s_playerHeadPointer;

// Set when the view is switched / to abandon the frame in progress; both
// cleared when a frame starts.
extern std::atomic<BOOLEAN> s_bViewChanged;
extern std::atomic<BOOLEAN> s_bViewUpdateCancelled;

// Registry operations of the view task (t_view_layers.cpp).
BOOLEAN T_VIEW_bInsertLayer(const MSG_REGISTER_LAYER* pMsg);
BOOLEAN T_VIEW_bRemoveLayer(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation);
// A display-flag or split-position setting changed; FALSE when no layer
// uses the key.
BOOLEAN view_layers_setting_changed(FOURCHARID key, DB_DATA_TYPE value);
// The shown view after `current` in list order, wrapping; NO_VIEW_PRIORITY
// when none is shown. Takes RES_VIEW_LIST.
LAYER_ID view_next_shown(LAYER_ID current);
// The shown view before `current`, wrapping. Takes RES_VIEW_LIST.
LAYER_ID T_VIEWKEY_vSetPriorBackgroundLayer(LAYER_ID current);
// The view the start opens on: while it has not registered yet, frames
// for it wait for it (grey) for a while instead of choosing another. Any
// task; the view-key task calls it before it writes the view.
void view_await_start_view(LAYER_ID view);
// Resets every shown/hidden flag of a view to its default (position reset).
void view_layers_restore_defaults(void);

// The picture of a frozen screen, or NULL (view task).
BITMAP* view_frozen_bitmap(void);

// The screenshot key and the card's completion calls (t_view_capture.cpp).
void view_capture_init(void);
void view_capture_run_system(void);
void view_capture_reset(void);
void view_capture_setting_changed(FOURCHARID key, DB_DATA_TYPE value);
// TRUE when the key event was the screenshot key's.
BOOLEAN view_capture_key(const MSG_KEY_CHANGE* pKey);

// The state and recording banners (t_view_banner.cpp), all in the view task.
void view_banner_init(void);
// The first CMD_ID_RUN_SYSTEM: the service-mode switch and the state.
void view_banner_run_system(void);
// CCST, SMSG, CSRE or IPRA changed; FALSE for any other key.
BOOLEAN view_banner_setting_changed(FOURCHARID key, DB_DATA_TYPE value);
void T_VIEW_vStartSimDisplay(void);
void T_VIEW_vStopSimDisplay(void);
void T_VIEW_vStartRecordingDisplay(void);
void T_VIEW_vStopRecordingDisplay(void);
// One tick of the banner's one-second timer: the blink.
void T_VIEW_vHandleSimTimer(void);
void T_VIEW_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_VIEW_vDrawRecordingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);

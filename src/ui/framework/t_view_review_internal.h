// The card review's state, shared by its key and menu side
// (t_view_review.cpp) and its drawing (t_view_review_draw.cpp). Tests include
// it to look at the slots and the state.
#pragma once

#include "platform/services/t_mmc_record.h"
#include "platform/services/t_mmc_snapshot.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_keyboard.h"

#include <atomic>

typedef enum : U32 {
    THUMBNAIL_LOCATION_TOP = 0,
    THUMBNAIL_LOCATION_MIDDLE = 1,
    THUMBNAIL_LOCATION_BOTTOM = 2,
} THUMBNAIL_LOCATION;

typedef enum : U32 {
    THUMBNAIL_SCROLL_STATE_NONE = 0,
    THUMBNAIL_SCROLL_STATE_UP = 1,
    THUMBNAIL_SCROLL_STATE_DOWN = 2,
    THUMBNAIL_SCROLL_STATE_LEFT = 3,
    THUMBNAIL_SCROLL_STATE_RIGHT = 4,
} THUMBNAIL_SCROLL_STATE;

typedef struct {
    U32 u32TopThumbNailPosition;
    U32 u32BottomThumbNailPosition;
    U32 u32MiddleThumbNailPosition;
    S32 nThumbNailsDisplayed;
    THUMBNAIL_SCROLL_STATE eScrollState; // arrow to highlight in the next frame
} THUMBNAIL_SCROLL_INFO;

// Mode-bar icon looks.
enum class ModeIcon : U8 { Inactive, Active, Unavailable };
// Mode-bar order: 4x rewind, reverse, slow reverse, pause, slow forward,
// play, fast forward; then record and stop.
constexpr int kModeIcons = 9;

struct ReviewFigures {
    U32 u32StartDateTime = 0;
    U32 u32TimeFromStartMs = 0;
    U32 u32KBFromStart = 0;
    U64 u64RemainingMs = 0; // a large card holds weeks of recording
    U32 u32RemainingKB = 0;
    U32 u32TotalFileMs = 0;
    U32 u32TotalFileKB = 0;
    U64 u64TotalCardMs = 0;
    U32 u32CardKB = 0;
    U32 u32FreeCardKB = 0;
    U32 u32CurrentPingMs = 0;
    U32 u32AveragePingMs = 0;
    BOOLEAN bPositionValid = FALSE;
    S32 s32Lat = 0; // map millimetres
    S32 s32Lon = 0;
    char cRecordFileName[14] = " ";
    U32 u32CardSlot = 0;
};

struct ReviewSlot {
    THUMBNAIL_HEADER_TYPE head;
    THUMBNAIL_DATA_FILE preview;
    SONAR_RECORD_THUMB_HEADER recording;
};

struct ReviewState {
    std::atomic<SR_VIEW_STATE> eState{SR_VIEW_INIT};
    ReviewSlot slots[3];
    // Scrolling rotates these instead of copying records.
    THUMBNAIL_HEADER_TYPE* pTop = nullptr;
    THUMBNAIL_HEADER_TYPE* pMiddle = nullptr;
    THUMBNAIL_HEADER_TYPE* pBottom = nullptr;
    THUMBNAIL_SCROLL_INFO scroll{};
    THUMBNAIL_TYPE ePrevType = THUMBNAIL_NONE; // the entry before the top one
    THUMBNAIL_TYPE ePrevImage = THUMBNAIL_NONE, eNextImage = THUMBNAIL_NONE;
    BITMAP* pFileImage = nullptr; // the open screenshot, full screen
    U32 u32LatestRequestID = 0;
    std::atomic<U32> eLatestThumbNailType{THUMBNAIL_NONE};
    std::atomic<BOOLEAN> bInitialThumbNailSearch{TRUE};
    std::atomic<BOOLEAN> bAllDeleted{FALSE};
    std::atomic<BOOLEAN> bDeleteCurrent{FALSE};
    std::atomic<BOOLEAN> bDeleteAllImages{FALSE};
    std::atomic<BOOLEAN> bDeleteAllRecordings{FALSE};
    ReviewFigures fig;
    U32 u32SavedState = 0; // CCST at playback start
    std::atomic<U32> u32SpeedList{0};
    ModeIcon modeIcons[kModeIcons]{};
};

ReviewState& review_state(void);

// View task side of the review (t_view_review.cpp).
void view_review_init(void);
void view_review_run_system(void);
void view_review_reset(void);
void view_review_setting_changed(FOURCHARID key, DB_DATA_TYPE value);
// CVEW changed to `view`.
void view_review_view_changed(LAYER_ID view);
// TRUE when the key event was the review's (the cursor in the review view).
BOOLEAN view_review_key(const MSG_KEY_CHANGE* pKey);
// MSG_PING_VIEW_START from the recorder.
void view_review_ping_start(const GENERIC_MESSAGE* pMsg);
// Requests the thumbnail of a slot from the card service (view task).
void view_review_load_slot(THUMBNAIL_HEADER_TYPE* pSlot, THUMBNAIL_TYPE eType, const char* pcName);
// Fills the three slots from `pcName` (list position u32Pos) down.
void view_review_fill_from(const char* pcName, THUMBNAIL_TYPE eType, U32 u32Pos);
// Gives the open screenshot's display buffer back unless it is shown.
void view_review_free_image(void);
// The scroll bar's indicator for a list of n entries whose lowest shown
// entry is at list position `lowest`: its lower end and length in pixels.
void review_scroll_indicator(S32 n, S32 lowest, S32* pBottom, S32* pLength);
// Sends MSG_DELETE_IMAGE; FALSE without a card service.
BOOLEAN view_review_send_delete(const char* pcName);
// Empties a slot (no type, blank preview, cleared recording fields).
void view_review_clear_slot(THUMBNAIL_HEADER_TYPE* pSlot);
// The quick-menu items for the state and top entry now.
void T_VIEW_vUpdateSnapshotMenu(void);
// One playback step by the cursor (RIGHT: toward 4x forward); FALSE when
// refused.
BOOLEAN T_VIEW_bUpdatePlaybackMode(BOOLEAN bForward);
// The capture flag the screenshot key reads.
extern std::atomic<BOOLEAN> s_bOkToCapture;

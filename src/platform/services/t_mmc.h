// The card service task MMCTASK: owns the two memory-card slots, publishes
// which are mounted (CSD0, CSD1), picks the card and folder for new files,
// runs the start-of-card jobs (profile, software update, flash-store
// procedure, navigation import) and serves the card mails (screenshots,
// previews, deletions, bitmap loads).
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "platform/services/dd_sd.h"

typedef enum : U32 {
    SUCCESS = 1,
    FAILURE = 2,
    BUSY = 3,
    NO_MMC = 4,
    DELETING = 5,
    DELETED = 6,
    ZIDIDEZIV_WRITE_DISABLE = 7,
    BUSY_ENDFILL = 8,
    BUSY_ENDFILL_DONE = 9,
    MMC_FULL = 10,
    MMC_CREATE_ERROR = 11,
    MMC_WRITE_ERROR = 12,
    MMC_FILE_TOO_BIG = 13,
    // A writable card is there but has no room for the file.
    MMC_NO_ROOM = 14,
} SAVE_STATUS;

typedef struct {
    U32 u32BytesPerBlock;
    U32 u32TotalKB;
    U32 u32FreeKB;
} VOL_INFO;

typedef struct {
    GENERIC_MESSAGE header;
    BITMAP* pBitmap;
} MSG_GET_SCREEN_DUMP;

typedef struct {
    GENERIC_MESSAGE header;
    U32 u32Length;
    U8* pData;
} MSG_QUILLON_SCREENSHOT;

typedef struct {
    GENERIC_MESSAGE header;
    char FileName[50];
} MSG_DELETE_IMAGE;

typedef struct {
    GENERIC_MESSAGE header;
    char* pFilename;
    void* pThumbnailDestination; // THUMBNAIL_HEADER_TYPE*
} MSG_LOAD_THUMBNAIL;

typedef struct {
    GENERIC_MESSAGE header;
    BITMAP* pBitmap;
    char* pFileName;
    U32 u32RequestID;
    U32* pu32LatestRequestID;
} MSG_LOAD_BITMAP;

typedef struct {
    GENERIC_MESSAGE header;
    BITMAP** ppBitmap;
} MSG_LOAD_XMWEATHER_IMAGE;

typedef struct {
    GENERIC_MESSAGE header;
    BITMAP* pBitmap;
} MSG_LOAD_TARNWELL_IMAGE;

void T_MMC_vMain(void);

BOOLEAN T_MMC_bIsCardWriteable(S32 slot);
BOOLEAN T_MMC_bDeviceSpaceCheck(S32 slot, const U32* pu32Sizes);
CARD_PRESENT T_MMC_eReadMMCCardType(U32 slot);
U32 T_MMC_vFindMMCSlot(U32 u32DeviceIndex);
BOOLEAN T_MMC_bGetVolumeInfoFromDeviceIndex(U32 slot, VOL_INFO* pInfo);
BOOLEAN T_MMC_bGetVolumeInfoFromDeviceName(const char* pcPath, VOL_INFO* pInfo);
BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceIndex(U32 slot, VOL_INFO* pInfo);
BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceName(const char* pcPath, VOL_INFO* pInfo);
void T_MMC_vDrawErrorMessage(void);
// Folder for a new file: the first existing folder of the list on a
// writable card with room, else the first folder created; NULL when none.
// The path (ending without "/") belongs to the caller (H_MEMORY_vFree).
char* T_MMC_pcDeviceMakeDirectory(const char* const* ppcFolders, const U32* pu32Sizes);
// Returns once the card's message that leaves by itself (the refusal the
// folder choice puts up ...) has gone, so that a message raised next stands
// alone; at once when none stands, or when it waits for a key or a task.
// Runs in the card task.
void T_MMC_vAwaitPassingMessage(void);
// The navigation engine stands above the card task: it hands in at start-up
// the call that marks a waypoint named after a new screenshot or recording
// (name, icon, the place marked, whether one was found). Until it does, a
// save marks nothing.
struct MMC_ENGINE_CALLS {
    void (*pfMark)(const char* sName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid);
};
// The sonar history stands above the card task: it hands in at start-up the
// calls that clear it before a playback starts and give the ping times of
// its newest (or, reversed, oldest) column. Until it does, the history holds
// no column: nothing is cleared and every ping time is 0.
struct MMC_HISTORY_CALLS {
    void (*pfPrepareForPlayback)(void);
    void (*pfColumnPingTimes)(BOOLEAN bReverseScroll, U32* pu32TimeStamps);
};
// Held, not copied: *pCalls lives as long as the program.
void T_MMC_vSetEngineCalls(const MMC_ENGINE_CALLS* pCalls);
void T_MMC_vSetHistoryCalls(const MMC_HISTORY_CALLS* pCalls);
// The status of the last card operation and the name it names.
SAVE_STATUS T_MMC_eSaveStatus(void);
const char* T_MMC_pcStatusFileName(void);
// The message layer's text for the current status ("" when none shown).
void T_MMC_vStatusText(char* pcOut, U32 u32Size);

// Screenshots on memory cards (PNG plus a preview side file) and the list
// of screenshots and recordings the review views browse.
#pragma once

#include "core/runtime/types.h"

#include <cstdio>
#include "graphics/g_types.h"

typedef enum : U32 {
    THUMBNAIL_NONE = 0,
    THUMBNAIL_IMAGE_TYPE = 1,
    THUMBNAIL_RECORDING_TYPE = 2,
} THUMBNAIL_TYPE;

constexpr U32 THUMBNAIL_FILE_BYTES = 48032;
constexpr U32 THUMBNAIL_PIXELS = 24000;

typedef struct {
    U8 Version;
    U8 WaypointValid;
    U8 Priority;
    U16 u16Depth;
    U32 u32DateTime;
    S32 x;
    S32 y;
    char cName[12];
    COLOR ImageData[THUMBNAIL_PIXELS];
} THUMBNAIL_DATA_FILE;

struct SONAR_RECORD_THUMB_HEADER;

typedef struct {
    BOOLEAN bWrongSizeThumbnail;
    U32 u32CardSizeKB;
    U32 u32CardAvailableKB;
    THUMBNAIL_TYPE eType;
    char sName[50];
    THUMBNAIL_DATA_FILE* snapshot;
    SONAR_RECORD_THUMB_HEADER* recording;
} THUMBNAIL_HEADER_TYPE;

U32 T_MMC_u32ThumbNailsInList(void);
THUMBNAIL_TYPE T_MMC_eFindFirstThumbNail(char* pcName, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindLastThumbNail(char* pcName, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindFirstThumbNailImage(char* pcName, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindLastThumbNailImage(char* pcName, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindNextThumbNail(const char* pcCurrent, char* pcName, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNail(const char* pcCurrent, char* pcName, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindNextThumbNailImage(const char* pcCurrent, char* pcName,
                                             U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNailImage(const char* pcCurrent, char* pcName,
                                                 U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindLatestThumbnail(THUMBNAIL_TYPE eType, char* pcName, U32* pu32Position);
void T_MMC_vBuildThumbNailList(void);
// The screenshot taken at a waypoint: the newest listed image whose capture
// mark stands on the waypoint's point, its preview loaded and sName its
// side file's path. Null when none does, the list is empty or the index
// names no waypoint. The record is one for the program, loaded again by
// every call: the caller stops showing the last one first.
THUMBNAIL_HEADER_TYPE* T_MMC_pFindThumbNailInListByLocation(U32 u32WaypointIndex);

// The PNG encoding of a screen bitmap (800 x 480 rows of the buffer) into
// a file: TRUE when written whole. Progress (rows done) is shown by the message layer.
BOOLEAN T_MMC_bWritePng(FILE* pFile, const BITMAP* pBitmap);

// Sonar recordings on memory cards: the header file "R%05d.DAT", and per
// beam the ping records "B%03d.SON" and their index "B%03d.IDX" in the
// folder "R%05d" (all big-endian); the writer the processing task drives
// and the reader the playback loop drives.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"

typedef enum : U32 {
    PLAYBACK_MODE_BEGIN = 1,
    PLAYBACK_MODE_4XREVERSE = 2,
    PLAYBACK_MODE_2XREVERSE = 3,
    PLAYBACK_MODE_REVERSE = 4,
    PLAYBACK_MODE_REVERSE_SLOW = 5,
    PLAYBACK_MODE_PAUSED = 6,
    PLAYBACK_MODE_FORWARD_SLOW = 7,
    PLAYBACK_MODE_FORWARD = 8,
    PLAYBACK_MODE_2XFORWARD = 9,
    PLAYBACK_MODE_4XFORWARD = 10,
    PLAYBACK_MODE_END = 11,
    PLAYBACK_MODE_END_FILL = 12,
    PLAYBACK_MODE_STOP = 13,
    PLAYBACK_MODE_RECORD = 14,
    PLAYBACK_MODE_PAUSED_BEGIN = 15,
    PLAYBACK_MODE_PAUSED_END = 16,
} PLAYBACK_MODE_TYPE;

constexpr U32 RECORD_MAX_SAMPLES = 55000;
constexpr U32 RECORD_FIXED_BYTES = 67;
constexpr U32 RECORD_MAGIC = 0xC0DEAB21u;
constexpr U32 RECORD_MAGIC_SIMULATED = 0xC0DEAB20u;
constexpr U32 READ_RESULT_NONE = 0, READ_RESULT_PING = 1, READ_RESULT_END = 2,
              READ_RESULT_BLANK = 238;

struct SONAR_RECORD_THUMB_HEADER {
    U8 u8Version;
    U8 u8WaterType;
    U8 u8BatteryVoltage;
    U8 bWaypointValid;
    U32 u32ModelNumber;
    U32 u32Temperature;
    U32 u32Pressure;
    struct {
        U8 u8Status;
        U8 u8Icon;
        U16 u16Depth;
        U32 u32DateTime;
        S32 x;
        S32 y;
        char cName[12];
    } RecordingStartWaypoint;
    U32 u32NumberOfPings;
    U32 u32TotalTimeMs;
    U32 u32PingSizeBytes;
    U32 u32FirstPingPeriodMs;
    U32 u32BeamMask;
};

// CMD_ID_PING_START to the view task when a recording starts.
typedef struct {
    GENERIC_MESSAGE header;
    U32 u32StartDateTime;
    U32 u32FreeKB;
    U32 u32TotalKB;
    U8 u8DeviceNumber;
    char sFileName[8];
} MSG_PING_VIEW_START;

// Removes a recording's folder: its beam files by name, then the folder
// when nothing else is left in it.
void T_MMC_vRemoveDirectory(const char* pcPath);

BOOLEAN T_MMC_bOpenSonarMMCFiles(void);
void T_MMC_vSaveRawDataToMMC(PING_DESCRIPTOR* pPing);
void T_MMC_vCloseSonarMMCFiles(BOOLEAN bRemove);
void T_MMC_vUpdateViewParameters(PING_DESCRIPTOR* pPing, PLAYBACK_MODE_TYPE eMode);
BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpenFile, const char* pcHeaderPath);
U32 T_MMC_u32ReadPingFromMMC(PING_DESCRIPTOR* pPing, S32* ps32Delay, PLAYBACK_MODE_TYPE eMode,
                             BOOLEAN* pbNeedSeek);
void T_MMC_vSeekPingsInPlaybackFile(const S32* ps32TimeStamps);
void T_MMC_vSetPlaybackTransducer(PING_DESCRIPTOR* pPing, BOOLEAN bReset);
void T_MMC_vCleanupDatabaseAfterPlayback(void);
void T_MMC_vSetEndFillDone(void);
U32 T_MMC_u32LowBeamPinging(void);

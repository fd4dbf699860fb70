// Settings persistence: the NVRAM task and its file layer.
//
// Every 'S' item, the factory item FFST and the unit-header items NVER and
// CREV have a fixed slot in "nvr_entries.dat" (4 bytes, little-endian), with
// a validity bitmap in "nvr_statbit.dat"; "sonar.dat" and "personal.dat"
// hold two fixed blocks. All live in the working directory.
#pragma once

#include "core/runtime/h_database.h"
#include "core/nvram_slots/nvram_slots.h"

constexpr U32 NVR_LAYOUT_VERSION = 0xFFFFFFF8u;
constexpr U32 NVR_SLOT_NVER = 46656;
constexpr U32 NVR_SLOT_CREV = 46657;
constexpr U32 NVR_SLOT_FFST = 46658;
constexpr U32 NVR_UNIT_HEADER_ROWS = 20;

// The erase acts only when given these two codes (every legitimate caller
// passes them).
constexpr U32 NVR_SCRATCH_CODE1 = 0x5C7A7C11u;
constexpr U32 NVR_SCRATCH_CODE2 = 0xE7A5E0FFu;

typedef struct {
    U16 au16Data[254];
} SONAR_DATA_BLOCK;
static_assert(sizeof(SONAR_DATA_BLOCK) == 508, "sonar.dat layout");

typedef struct {
    U16 au16Data[126];
} PERSONALIZATION_DATA_BLOCK;
static_assert(sizeof(PERSONALIZATION_DATA_BLOCK) == 252, "personal.dat layout");

typedef enum : U32 {
    nfSONAR_DATA = 0,
    nfPERSONAL_DATA = 1,
    nfFCID_STATBIT = 2,
    nfFCID_ENTRIES = 3
} NVRAM_FILENAMES_ED;
typedef enum : U32 { STATE_ACTIVE = 1, STATE_HARDWARE_FAILURE = 2, STATE_VIRGIN = 3 } NVR_STATE;

typedef struct {
    FOURCHARID id;
    DB_DATA_TYPE data;
} NVR_ENTRY;

// Mails of the NVRAM task.
typedef struct {
    GENERIC_MESSAGE header;
    FOURCHARID id;
} MSG_NVRAM_WRITE_TO_HEADER;
typedef MSG_NVRAM_WRITE_TO_HEADER MSG_NVRAM_WRITE_TO_NVR;

typedef struct {
    GENERIC_MESSAGE header;
    SONAR_DATA_BLOCK* pSonarData;
    BOOLEAN bSuccess;
} MSG_READ_SONAR_DATA;
typedef MSG_READ_SONAR_DATA MSG_WRITE_SONAR_DATA;

typedef struct {
    GENERIC_MESSAGE header;
    PERSONALIZATION_DATA_BLOCK* pPersonData;
    BOOLEAN bSuccess;
} MSG_READ_PERSONALIZED;
typedef MSG_READ_PERSONALIZED MSG_WRITE_PERSONALIZED;

// Slot of a key (0xFFFFFFFF for keys without one) and back.
U32 H_NVRAM_u32SlotOf(FOURCHARID id);
FOURCHARID H_NVRAM_fcidXlatNumber(U32 slot);

NVR_STATE H_NVRAM_eInit(void);
BOOLEAN H_NVRAM_bWriteFCID(const NVR_ENTRY* pentry);
BOOLEAN H_NVRAM_bGetItemByID(NVR_ENTRY* pentry);
BOOLEAN H_NVRAM_bReadUnitHeaderEntry(U32 u32ItemNumber, NVR_ENTRY* pentry);
BOOLEAN H_NVRAM_bReadSEntry(U32 index, NVR_ENTRY* pentry);
BOOLEAN H_NVRAM_bReadFEntry(U32 index, NVR_ENTRY* pentry);
void H_NVRAM_vVersionChangeFindAndSave(FOURCHARID fcid);
BOOLEAN H_NVRAM_bWriteSonarData(const SONAR_DATA_BLOCK* block);
BOOLEAN H_NVRAM_bReadSonarData(SONAR_DATA_BLOCK* block);
BOOLEAN H_NVRAM_bWritePersonalizationData(const PERSONALIZATION_DATA_BLOCK* block);
BOOLEAN H_NVRAM_bReadPersonalizationData(PERSONALIZATION_DATA_BLOCK* block);
void H_NVRAM_vFlashWriteBack(void);
BOOLEAN H_NVRAM_bScratchNVR(U32 u32Code1, U32 u32Code2);

void T_NVRAM_vInitHardware(void);
U32 T_NVRAM_u32FetchItemNumber(FOURCHARID id);
// One save of every changed persistent item (the ten-minute save).
void T_NVRAM_vHandleDataSave(void);
// The save before the process ends on a termination signal: made only once
// the NVRAM task has restored the stored settings (until then the database
// holds defaults that must not overwrite them). Any thread may call it.
// First it runs what the owners above handed in for that moment (the view
// shown is kept for the next start, as a shutdown keeps it; the navigation
// store writes the records a full flash could not take).
void nvram_save_before_exit(void);
struct NVRAM_EXIT_CALLS {
    void (*pfBeforeExit)(void);
};
// The owners that hand in a call for that moment, in the order they run.
typedef enum : U32 {
    NVRAM_EXIT_VIEWS = 0, // the view shown becomes the next start's view
    NVRAM_EXIT_STORE = 1, // the navigation store's unwritten records
    NVRAM_EXIT_OWNERS = 2
} NVRAM_EXIT_OWNER;
// Called once from each owner's handovers; *pCalls lives as long as the
// program.
void nvram_set_exit_calls(NVRAM_EXIT_OWNER owner, const NVRAM_EXIT_CALLS* pCalls);
// True for the name of a file of the store in the working directory
// ("nvr_entries.dat" ...): nothing but this module may write them.
bool nvram_is_store_file(const char* name);

typedef struct {
    char version[20];
    char date[20];
    char speed[10];
    char rev[10];
} VERSION_INFO;

VERSION_INFO* VERSION_pversion_infoGetCurrentVersion(void);
BOOLEAN VERSION_bDetectVersionChange(void);
BOOLEAN VERSION_bIsVersionChanged(void);
BOOLEAN VERSION_bIsUpgradingToGroupedWaypointManagement(void);

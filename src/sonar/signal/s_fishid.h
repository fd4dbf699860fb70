// Fish identification: fish-shaped echoes between the end of the
// transmission and the bottom, at most six per ping, strongest first, and
// the merge of several pings' fish into one display column. The scan and
// the merge take RES_FISHID.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "sonar/tasks/s_tsu.h"
#include "platform/record_parse/ping_descriptor.h"
#include "sonar/signal/s_tvg.h"

typedef struct {
    U8 u8Small;
    U8 u8Medium;
    U8 u8Large;
} FISH_SIZE_THRESHOLD;

constexpr U8 FISH_SENSITIVITY_LEVELS = 11; // 0 (least sensitive) to 10

typedef struct {
    U8 u8MaxPeak;
    FISH_SIZE_THRESHOLD Table[FISH_SENSITIVITY_LEVELS];
} FISH_SIZING_TABLE;

constexpr U32 POTENTIAL_FISH_TARGETS = 12;

typedef struct {
    U8 u8NumberOfTargets;
    FISH_TARGET target[POTENTIAL_FISH_TARGETS]; // newest (deepest) first
} POTENTIAL_FISH_TARGET_LIST;

extern const FISH_SIZING_TABLE FishThresholdTable50kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTable50kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTableSweepfan455kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTableSweepfan455kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTableQuadBeam455kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTableQuadBeam455kHzSalt;

// The table fish of this ping are sized by (beam, transmit frequency,
// transducers, water). A beam other than 0 to 3 is fatal ("Invalid beam").
const FISH_SIZING_TABLE* S_FISHID_pGetSizingTable(const PING_DESCRIPTOR* pReturn,
                                                  WATER_TYPE eWaterType);

// The ping's fish above its bottom (fDepthMetres), at most six, largest
// peak first; the list is marked not simulated.
void S_FISHID_vScanForFish(FISH_TARGET_LIST* pFishTargetList, const PING_DESCRIPTOR* pReturn,
                           WATER_TYPE eWaterType, U8 u8FishSensitivity);
// Up to 12 potential fish above u32DepthInMicroSeconds of echo time.
void vExtractFishFromReturnIntoList(const PING_DESCRIPTOR* pReturn,
                                    POTENTIAL_FISH_TARGET_LIST* ListOfPotentialFish,
                                    U32 u32DepthInMicroSeconds, WATER_TYPE eWaterType,
                                    U8 u8FishSensitivity);
// Larger u8Peak first: peak 2 - peak 1.
int iCompareTargets(const void* pTarget1, const void* pTarget2);
void S_FISHID_vCopyFishTargetList(FISH_TARGET_LIST* pDestination, const FISH_TARGET_LIST* pSource);
// Merges one ping's fish into a column's list.
void S_FISHID_vMergeFishTargetLists(FISH_TARGET_LIST* pExistingFish,
                                    const FISH_TARGET_LIST* pNewFish);

// Columns of a fish history: one fish list per display column.
constexpr U32 FISH_HISTORY_COLUMNS = 820;

typedef struct {
    U16 u16IndexToMostRecentTargets;
    FISH_TARGET_LIST Items[FISH_HISTORY_COLUMNS];
} FISH_TARGET_HISTORY;

typedef enum : U32 {
    FISH_SIZE_ALARM_OFF = 0,
    FISH_SIZE_ALARM_SML = 1, // every size
    FISH_SIZE_ALARM_ML = 2,  // medium and large
    FISH_SIZE_ALARM_L = 3,   // large only
} FISH_SIZE_ALARM;

// The history operations take RES_FISHID (initialising takes none). While
// reverse scrolling is set a history moves backwards.
void S_FISHID_vAddFishTargetListToHistory(FISH_TARGET_HISTORY* pFishTargetHistory,
                                          const FISH_TARGET_LIST* pFishTargetList);
void S_FISHID_vAddEmptyFishTargetListToHistory(FISH_TARGET_HISTORY* pFishTargetHistory);
void S_FISHID_vDuplicateFishTargetListInHistory(FISH_TARGET_HISTORY* pFishTargetHistory);
void S_FISHID_vInitialiseHistory(FISH_TARGET_HISTORY* pFishTargetHistory);
void S_FISHID_vSetReverseScroll(BOOLEAN bState);
BOOLEAN S_FISHID_bReverseScroll(void);
// Signals the fish alarm semaphore of the largest size the setting covers
// among the newest column's shown fish.
void S_FISHID_vCheckAlarm(const FISH_TARGET_HISTORY* pTargetHistory, FISH_SIZE_ALARM FishAlarmSize);

// --- Drawing (s_fishid_draw, under RES_FISHID) ------------------------------
// Fish icons by beam x 3 + size.
extern const ICON* const FishIconsHorizontal[12];
extern const ICON* const FishIconsVertical[12];

// Chart card set-up: the chart files of both card slots and of the internal
// store, opened through the card access, their map directories, texts and
// port-services tables loaded into memory borrowed from the image pool, the
// best display scale of every map, and the choice of the lake or
// live-chart card instance. Runs in the chart task while no render uses
// the tables (s_bChartsAvailable FALSE).
#pragma once

#include "chart/access/u_chart_cache.h"
#include "chartinfo/ports/Gp_bluep.h"
#include "core/runtime/types.h"
#include "vchart/Gp2Chart.h"

constexpr U32 CHART_MAX_CHARTS = U_CHART_CACHE_MAX_FILES;
// Chart files taken from one card slot, and from the internal store.
constexpr U32 CHART_MAX_CARD_CHARTS = 372;
constexpr U32 CHART_MAX_INTERNAL_CHARTS = 100;
constexpr U32 CHART_NAND_CONFIG_ROWS = 22;

typedef enum {
    CHART_SELECT_AUTO = 0,
    CHART_SELECT_INVALID = 0,
    CHART_SELECT_INTERNAL = 1,
    CHART_SELECT_BOTTOMCHART = 2,
    CHART_SELECT_BOTTOMFISHNCHIP = 3,
    CHART_SELECT_TOPCHART = 4,
    CHART_SELECT_TOPFISHNCHIP = 5,
    MAX_CHART_SELECTIONS = 6,
} CHART_SELECT_FILE_TYPE;

// One entry of the chart list.
typedef struct {
    SINT iChartId; // -1: the file could not be used
    BOOL bDeviceIsRemovable;
    UCHAR ucChartSelectFileType;
} CHART_LIST_ENTRY;

typedef struct {
    BOOLEAN bChart;     // NV2 charts or a lake or live-chart card
    BOOLEAN bFishNChip; // NV3 charts
} CHART_DEVICE_TYPE;

// The chart list and its per-entry tables (by list position), filled by
// the set-up; the removable flag and select type by chart id.
struct CHART_TABLES {
    S32 nNumCharts;
    CHART_LIST_ENTRY list[CHART_MAX_CHARTS];
    RESOURCECONTEXT2* pResourceContext[CHART_MAX_CHARTS];
    MAPDIRECTORY2* pMapDirectory[CHART_MAX_CHARTS];
    S32* pnBestChartScale[CHART_MAX_CHARTS];
    BPTABLE* pBluePagesTable[CHART_MAX_CHARTS];
    BPTABLE* pBluePagesTable2[CHART_MAX_CHARTS];
    BOOLEAN bChartDeviceIsRemovable[CHART_MAX_CHARTS];
    U8 eChartSelectFileType[CHART_MAX_CHARTS];
};
extern CHART_TABLES s_Charts;

// The internal store's chart files ("mvn" 0, "DIZEVUZO/CHARTS/"), ended by
// an empty name.
extern const char* const s_NandChartConfig[CHART_NAND_CONFIG_ROWS];

// The best scale index of a map: round(log2(fMinField x 0.00026993904776301513))
// + iMaxOvz + 15.
S32 T_CHART_s32BestChartScale(const MAPHEADER2* pHeader);
// The chart-text language ("EN" ...) and the port-services language of a
// user-interface language index.
const char* T_CHART_pcChartLanguage(U32 nLanguage);
SINT T_CHART_nPortLanguage(U32 nLanguage);

// Sets the lake or live-chart instance up and scans and sets up every chart
// file; signals SEMA_CHART3D_SETUP at the end. bZipmenu: the right pane's
// card changed.
void T_CHART_vSetupCharts(U32 nLanguage, BOOLEAN bZipmenu);
// TRUE while a chart set-up runs (its signal of SEMA_CHART3D_SETUP is still
// to come).
BOOLEAN T_CHART_bSetupRunning(void);
// Closes every chart file and forgets every table (the first steps of a
// chart set-up, and the cleaning after a card pulled during one).
void T_CHART_vForgetCharts(void);
// Scans the devices into the list; the number of entries.
S32 T_CHART_READB_nInitCharts(CHART_LIST_ENTRY* pChartList, MAPDIRECTORY2** pMapDirectory);
BOOLEAN T_CHART_READB_bIsChartCard(U32 device);
BOOLEAN T_CHART_READB_bIsFishNChipCard(U32 device);
// The card's chart name of slot 0 or 1 (up to 8 upper-case characters), ""
// when none was found.
const char* T_CHART_READB_pcChartName(U32 device);
CHART_FILETYPE T_CHART_READB_eGetChartFileType(const char* pcFileName);

// Opens one slot's lake or live-chart card and records it.
void T_CHART_vLoadLeftOrRightCard(U32 nDevice, U32 GridwiseIndex, BOOLEAN bZipmenu);
void T_CHART_vResetGridwiseDB(U32 nDevice, BOOLEAN bZipmenu);
U32 T_CHART_vGetGridwiseMask(U32 nDevice);
BOOLEAN T_CHART_bChartsAreLoaded(void);

// Chart selection (menu "Chart Select"): resets a choice whose card is gone
// and registers the choices of the cards present.
void T_CHART_vRegisterChartSelectMenuItem(void);
void T_CHART_vCallRegisterChartSelectMenuItem(void);

// The one open instance of the lake chart library (lake-chart cards and the
// live-chart folders the unit records on a card), the table of the 63 card
// folders the instance may be opened on, the card's lake list and its
// object texts, and the store-demo switch. Every call runs in its caller's
// task; the instance, its buffers and its type are guarded by
// RES_CHART_GENERIC, the re-point by RES_TNW_VXIMAGE (then RES_CHART_GENERIC).
#pragma once

#include "core/runtime/types.h"
#include "lakechart/FollowTheContour.h"
#include "graphics/g_types.h"

#include <cstddef>

// What the instance shows.
typedef enum {
    CSM_NORMAL = 0,   // nothing open: vector charts only
    CSM_TARNWELL = 1, // a lake or live-chart instance
    CSM_CMAP = 2,
    CSM_TEST = 3,
} U_CHART_GENERIC_CHART_SOURCE_MODE;

// The card folders, by row of the folder table.
typedef enum {
    GRIDWISE_BASE = 0,
    GRIDWISE_SAT = 1,
    GRIDWISE_GW = 2,
    GRIDWISE_GW1 = 3,
    GRIDWISE_GW2 = 4,
    GRIDWISE_GW3 = 5,
    GRIDWISE_FV = 6,
    GRIDWISE_FV1 = 7,
    GRIDWISE_FV2 = 8,
    GRIDWISE_FV3 = 9,
    GRIDWISE_IMG = 10,
    GRIDWISE_BT = 14,
    GRIDWISE_AUX = 18,
    GRIDWISE_CT = 22,
    GRIDWISE_TOPO = 26,
    GRIDWISE_NOAA = 27,
    GRIDWISE_SHADED = 28,
    GRIDWISE_HIST = 29,
    GRIDWISE_WTHR = 30,
    GRIDWISE_TIDE = 31,
    GRIDWISE_SMSK = 32,
    GRIDWISE_UPDT = 33,
    GRIDWISE_NOTMAR = 34,
    GRIDWISE_FRPT = 35,
    GRIDWISE_REGS = 36,
    GRIDWISE_SAT_LAND = 37,
    GRIDWISE_SAT_CONTOUR = 38,
    GRIDWISE_SAT_1991 = 39,
    GRIDWISE_SAT_2020 = 62,
    MAX_GRIDWISE_DIR = 63,
} GRIDWISE_PATH_TYPE;

// ------------------------------------------------------------- instance

// Closes the instance, then opens one on "/mnt/mmc<slot>/" + the row's
// folder for a render area of nMapX x nMapY pixels; IPCS tells the result.
void U_CHART_GENERIC_vChartCardOpen(U32 nDevice, U32 GridwiseIndex, S32 nMapX, S32 nMapY);
// Points the open instance at another slot and folder (its lake list is
// reloaded); nothing is allocated.
void U_CHART_GENERIC_vChartCardOpen_TarnwellDualMMCPath(U32 nDevice, U32 PathIdx, S32 nMapX,
                                                        S32 nMapY);
void U_CHART_GENERIC_vChartCardClose(void);
// TRUE while a lake or live-chart card is open (no lock).
BOOLEAN U_CHART_GENERIC_bIsChartCardOpen(void);
// TRUE when the open card's data failed several renders in a row (it is not
// read again until another card or folder is opened), or when the last
// card's lake folder could not be opened for its own data, until the card
// goes (no lock).
BOOLEAN U_CHART_GENERIC_bCardUnreadable(void);
U_CHART_GENERIC_CHART_SOURCE_MODE U_CHART_GENERIC_eChartInstanceType(void);
// Draws the open instance's chart around the view's offset centre at its
// scale and rotation into pNVI's bitmap, and writes back the scale the
// library snapped to: GP_OK when drawn (also when the store demo asked the
// card service for its prepared picture), 0x8100 when not (nothing open, a
// bitmap larger than the area opened for, a failed or aborted render).
ERRORCODE U_CHART_GENERIC_vRenderChart(struct tag_NAV_VIEW_INFO* pNVI);
// The lake render's abort test: the chart task wants the render given up.
BOOLEAN U_CHART_GENERIC_bAbortCallBack_Tarnwell(void* pInstance, void* pData);
// The factor by which the lake library changed the last view's scale; 1.0
// with nothing open. With pnPixelsPerMMM and pptCenterMM (a view's scale
// and centre) it is computed afresh and remembered.
double U_CHART_GENERIC_fScaleAdjustment(const S32* pnPixelsPerMMM, const POINT* pptCenterMM);
inline double U_CHART_GENERIC_fScaleAdjustment(std::nullptr_t) {
    return U_CHART_GENERIC_fScaleAdjustment(nullptr, nullptr);
}

// ------------------------------------------------------------- lake list

S32 U_CHART_GENERIC_nLakeListGetNumberOfRecords(void);
BOOLEAN U_CHART_GENERIC_bLakeListIsRecordValid(S32 nIndex);
// The lake's name; NULL with nothing open.
const char* U_CHART_GENERIC_pcLakeListGetName(S32 nIndex);
double U_CHART_GENERIC_fLakeListGetLatitude(S32 nIndex);
double U_CHART_GENERIC_fLakeListGetLongitude(S32 nIndex);
BOOLEAN U_CHART_GENERIC_bLakeListIsHiDef(void* pReserved, S32 nIndex);
// At most two characters of the card's high-definition code; NULL with
// nothing open.
const char* U_CHART_GENERIC_pcLakeListGetHiDefCode(void);
// "<county> County" (the county alone for a lake of no acreage).
const char* U_CHART_GENERIC_pcLakeListGetInfo1(S32 nIndex);
// "<type>, <acres> Acres", "<acres> Acres", or empty.
const char* U_CHART_GENERIC_pcLakeListGetInfo2(S32 nIndex);
// The zoom step that shows the whole lake, 8 to 31; 0 with nothing open.
S32 U_CHART_GENERIC_fLakeListGetChartScale(S32 nIndex);

// ---------------------------------------------------------- object texts

BOOLEAN U_CHART_GENERIC_bEnumChartInfoBegin(double dLatitude, double dLongitude);
// The next text; NULL at the end.
const char* U_CHART_GENERIC_pcEnumChartInfoNext(void);
void U_CHART_GENERIC_pcEnumChartInfoEnd(void);

// Starts a contour-following pick at the position (degrees) and fills the
// pick results (text of 32 bytes; two entries each for the arrays); null
// when no contour is found there or nothing is open.
FTC_FOLLOWER* U_CHART_GENERIC_vTNWPilotInit(double dLatitude, double dLongitude, int maxTrackPoints,
                                            double dTrackPointSpacing, char* pachPickText,
                                            int* pnPickDepth, int* pnAzimuthFromStart,
                                            int* pnDeeperFlag, int* pnUserPicked);

// ---------------------------------------------------------------- folders

// Scans slot nDevice for the live-chart folders of the table: the count
// found, except that a single folder counts 0 (the row is still recorded).
U32 U_CHART_GENERIC_vScanGridwiseFolders(U32 nDevice);
BOOLEAN U_CHART_GENERIC_bIsFolderOnCard(U32 u32NumFolders, U32 u32DeviceNumber, U32 Index);
// The rows the last scan of the slot found, in table order.
U32 U_CHART_GENERIC_u32FolderRows(U32 nDevice, U32* pu32Rows, U32 u32Room);
// TRUE when the slot's card holds lake or live chart data in the row's
// folder (its "Tarnwl/setup.bin").
BOOLEAN U_CHART_GENERIC_bHasLakeData(U32 nDevice, U32 GridwiseIndex);
// Whether the card in slot 0 or 1 holds lake charts (its last folder scan).
BOOLEAN U_CHART_GENERIC_bIsLakeChartCard(U32 nDevice);
// The row's two-character id (out holds 3 bytes).
void U_CHART_GENERIC_vGetFolderPathID(U32 idx, char* out);
// A path text ("1A2") to slot and row.
void U_CHART_GENERIC_vGetDeviceAndFolderPath(const char* PathString, U32* pnDevice, U32* pnRow);
// The open folder's path text (8 bytes, zero-padded).
void U_CHART_GENERIC_vGetCurrentPathName(char* out);
// The card's name (at most 10 characters) for slots 0 and 1; NULL for
// other slots.
const char* U_CHART_GENERIC_pcChartCardName(U32 nDevice);

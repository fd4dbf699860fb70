// The aerial-photo index: a photo chart file lists the card's top-down
// photos (ground box in Mercator metres, pixel size, zoom range, file name
// in the card folder "DIZEVUZO/CHARTS/TOPDOWN/") under spatial groups; the
// lookups hand them out ten at a time.
#pragma once

#include "vchart/Gp2Chart.h"

constexpr SINT AP_MAX_PHOTOS_PER_CALL = 10;

typedef struct tag_ap_latlong {
    SINT ilongitude; // Mercator metres
    SINT ilatitude;
} AP_LATLONG;

typedef struct tag_ap_view_corners {
    AP_LATLONG sLowerLeft;
    AP_LATLONG sUpperRight;
} AP_VIEW_CORNERS;

typedef struct tag_ap_sectioncontext {
    UINT32 usNextEntryAddress; // where a continued lookup resumes
    UINT16 usNextEntryIndex;   // photos accepted since the lookup started
    CH2WALK sWalk;             // the chain walked since the restart
} AP_SECTIONCONTEXT;

typedef struct tag_ap_topdown_info {
    UCHAR ucFilePath[256]; // terminated
    AP_VIEW_CORNERS sAreaCovered;
    UINT32 usXResolution;
    UINT32 usYResolution;
    UINT32 usLowerRange;
    UINT32 usUpperRange;
} AP_TOPDOWN_INFO;

typedef struct tag_ap_topdown_info_photos {
    AP_TOPDOWN_INFO sAp_TopDown_Info[AP_MAX_PHOTOS_PER_CALL];
    UINT16 iNoOfPhotos; // entries filled by the current call
} AP_TOPDOWN_INFO_PHOTOS;

// The photo section record's values in their stored order (bytes and
// words widened); the two 8-character groups as terminated strings.
constexpr SINT AP_CHARTINFO_VALUES = 41;
typedef struct tag_ap_chartinfo {
    UINT32 ulValue[AP_CHARTINFO_VALUES];
    char cText1[9];
    char cText2[9];
} AP_CHARTINFO;

// GP_OK when address 4 holds the photo signature, else
// AP_WARN_NO_PHOTO_CHART.
ERRORCODE ap_ChartPresence(SINT iChartId);
ERRORCODE ap_ChartInfo(SINT iChartId, AP_CHARTINFO* pInfo);
// Box (west, south, east, north) against a rectangle: 0 outside, 1 partly,
// 2 inside; date-line aware.
SINT ap_CheckBoundingBoxesInMeters(const SLONG* pBox, const SLONG* pRect);

// Area lookups: pArea is west, south, east, north in metres; dRange in the
// map view's range unit. bRestart TRUE starts at the first photo record.
ERRORCODE ap_GetBestTopdownPhotosInfoInViewInDevice(SINT iChartId, BOOL bRestart,
                                                    AP_SECTIONCONTEXT* pSection,
                                                    AP_TOPDOWN_INFO_PHOTOS* pPhotos,
                                                    const SLONG* pArea, DOUBLE dRange);
ERRORCODE ap_GetBestTopdownPhotosInfoInView(SINT iChartId, BOOL bRestart,
                                            AP_SECTIONCONTEXT* pSection,
                                            AP_TOPDOWN_INFO_PHOTOS* pPhotos, const SLONG* pArea,
                                            DOUBLE dRange);
ERRORCODE ap_GetTopdownPhotosInfoInViewInDevice(SINT iChartId, BOOL bRestart,
                                                AP_SECTIONCONTEXT* pSection,
                                                AP_TOPDOWN_INFO_PHOTOS* pPhotos,
                                                const SLONG* pArea);
ERRORCODE ap_GetTopdownPhotosInfoInView(SINT iChartId, BOOL bRestart, AP_SECTIONCONTEXT* pSection,
                                        AP_TOPDOWN_INFO_PHOTOS* pPhotos, const SLONG* pArea);
// Listing lookups: every photo, up to iMaximum since the restart.
ERRORCODE ap_GetTopDownHandlesInDevice(SINT iChartId, BOOL bRestart, AP_SECTIONCONTEXT* pSection,
                                       AP_TOPDOWN_INFO_PHOTOS* pPhotos, SINT iMaximum);
ERRORCODE ap_GetAllTopDownHandles(SINT iChartId, BOOL bRestart, AP_SECTIONCONTEXT* pSection,
                                  AP_TOPDOWN_INFO_PHOTOS* pPhotos, SINT iMaximum);

// The vector chart library's card reader: card records and their cursor, the
// map directory and map headers, and a map's zoom, view and pixel
// conversions.
//
// The library never opens a file: every byte comes through ch2_ReadByte,
// ch2_ReadWord and ch2_ReadLong on the chart id of a context. A read that
// fails (the card was pulled, the bytes lie past the file's end) leaves the
// call by chart_read_failed to the calling task's recovery point, so any
// function here that reads the card may not return; none of them keeps state
// of its own that an abandoned call could leave half-written. No function
// allocates.
#pragma once

#include "chart/u_chart_cache.h"
#include "core/types.h"
#include "nav/nv_navig.h"
#include "vchart/Gp_error.h"

// ------------------------------------------------------------------ records

// Signature at address 4 of vector chart data.
constexpr UINT32 CH2_CHART_SIGNATURE = 0x081273ABu;
constexpr UINT32 CH2_SIGNATURE_ADDRESS = 4;
// The data of a link record that ends its chain.
constexpr UINT32 CH2_END_OF_CHAIN = 0xFFFFFFFFu;

// Record types (bits 0-5 of the header word).
enum {
    CH2_REC_LINK = 0,
    CH2_REC_MAP_DIRECTORY = 4,
    CH2_REC_LANGUAGE_DIRECTORY = 5,
    CH2_REC_PORT_DIRECTORY = 6,
    CH2_REC_PHOTO_SECTION = 16,
    CH2_REC_MAP_HEADER = 17,
    CH2_REC_LAYER = 18,
    CH2_REC_SPATIAL_GROUP = 19,
    CH2_REC_TEXT_RESOURCE = 48,
    CH2_REC_RELATION = 54,
};

// Header word bits.
constexpr UINT16 CH2_HDR_TYPE_MASK = 0x003F;
constexpr UINT16 CH2_HDR_WIDTH_SHIFT = 6; // 2 bits: 0 byte, 1 word, 2 and 3 long
constexpr UINT16 CH2_HDR_DEPTH_UNIT_SHIFT = 8;
constexpr UINT16 CH2_HDR_DEPTH_UNIT_MASK = 0x0700;
constexpr UINT16 CH2_HDR_GROUP = 0x4000;
constexpr UINT16 CH2_HDR_VALID = 0x8000;

// The cursor of a record walk. Starts with its read cursor, so the cursor
// calls take &sChartContext.
typedef struct tag_recordcontext2 {
    CHARTCONTEXT2 sChartContext;
    UINT16 usRecordType; // the whole header word
    UINT32 ulRecordLength;
    UCHAR ucNoOfBytesForLengthsWithinRecord; // 1, 2 or 4
    UINT32 ulRecordAddress;                  // first data byte
    UINT32 ulNextRecordAddress;              // ulRecordAddress + ulRecordLength
} RECORDCONTEXT2;

CHARTCONTEXT2* SetRecordContext(CHARTCONTEXT2* pContext, SINT iChartId, UINT32 ulAddress);
CHARTCONTEXT2* SetRecordPointer(CHARTCONTEXT2* pContext, UINT32 ulAddress);
CHARTCONTEXT2* SetRecordReadingType(CHARTCONTEXT2* pContext, SINT iReadingType);
CHARTCONTEXT2* MoveRecordPointer(CHARTCONTEXT2* pContext, SLONG slCount);
CHARTCONTEXT2* ResetRecordPointer(CHARTCONTEXT2* pContext);
RECORDCONTEXT2* NextRecord(RECORDCONTEXT2* pRecord);
BOOL IsEndOfRecord(const RECORDCONTEXT2* pRecord);
BOOL NotEndOfRecord(const RECORDCONTEXT2* pRecord);
BOOL IsRecordValid(const RECORDCONTEXT2* pRecord);
BOOL IsRecordDeleted(const RECORDCONTEXT2* pRecord);
// Reads a word n and steps over n more bytes; returns n.
UINT16 SkipBlockWithinRecord(CHARTCONTEXT2* pContext);
// Reads the record header at Address, leaves the cursor on the first data
// byte and returns the type (0..63). Nothing is checked.
SINT GetRecordTypeAndLength(RECORDCONTEXT2* pRecord);
SINT GetNextRecordTypeAndLength(RECORDCONTEXT2* pRecord);
// Walks the chain from Address for the first valid record of the type
// (deleted records are stepped over, links followed): the type with the
// cursor on its data, or 0 at the end of the chain. A chain that comes back
// to an address it has been at, or that takes more steps than the file has
// room for records (a record is at least 3 bytes), ends as a chain would:
// a damaged card never holds the calling task in a loop.
SINT FindRecord(RECORDCONTEXT2* pRecord, SINT iWantedType);

// --------------------------------------------------------- map headers

typedef struct tag_limits2 {
    SINT iMaxScale;
    SINT iMaxOvz;
} LIMITS2;

typedef struct tag_mapheader2 {
    SINT iChartDeviceId; // -1: no map
    SINT iMapId;         // -1: no map
    SINT iMaxScale;
    UINT16 usMapCode;
    SINT16 usMapType;
    SLONG slLeftInMercatorMeters;
    SLONG slBottomInMercatorMeters;
    SLONG slRightInMercatorMeters; // below the west edge across the 180th meridian
    SLONG slTopInMercatorMeters;
    UINT16 usMapTitle;
    UINT16 usMapNotes;
    SLONG slResolutionX; // absolute pixels: the stored value x 16384
    SLONG slResolutionY;
    UINT16 usIntendedUsage;
    UINT16 usUsageLimitations;
    SINT slRangeUpper;
    SINT slRangeLower;
    UINT32 ulAddressOfSpatialDataRecordForMap;
    UINT32 ulAddrOfTheFirstMapLayerRec;
    FLOAT fMaxField;
    FLOAT fMinField;
    LIMITS2 sEnvLim;
} MAPHEADER2;

// Bytes of a map header record's data on the card.
constexpr UINT32 CH2_MAP_HEADER_SIZE = 52;
// Absolute pixels per card coordinate unit.
constexpr SLONG CH2_PIXELS_PER_UNIT = 16384;
// A header's fields when they cannot be derived.
constexpr FLOAT CH2_DEFAULT_MAX_FIELD = 6.0;
constexpr FLOAT CH2_DEFAULT_MIN_FIELD = -14.0;
constexpr LIMITS2 CH2_ENV_LIMITS = {6, 14};

// --------------------------------------------------------- zoom and view

typedef struct tag_mapzoom2 {
    SINT iScaling; // one view pixel is 2^iScaling absolute pixels
    SLONG slMsize;
    SLONG slGCSizeX; // drawing surface in absolute pixels
    SLONG slGCSizeY;
    FLOAT fMmPixX; // metres per absolute pixel
    FLOAT fMmPixY;
    FLOAT fEle; // 2^iScaling
    FLOAT fCve;
    FLOAT fCvf;
    FLOAT fCvd;
} MAPZOOM2;

typedef struct tag_mapview2 {
    POINT sPointScreenOrg; // absolute pixels of the surface's south-west corner
    POINT sPointLeftBottom;
    POINT sPointRightTop;
    POINT sPointMiddle;
    POINT sLeftBottomInMM; // Mercator metres
    POINT sRightTopInMM;
    FLOAT fRange;
    POSITION sGridMiddle; // minutes of arc
    FLOAT fGridStep;      // minutes of arc
    FLOAT fGridKlat;
} MAPVIEW2;

typedef struct tag_chartview2 {
    SINT iZoomLevel;
    SINT iScaling; // relative to card coordinate units; negative is over-zoom
    UINT32 ulViewOrigX;
    UINT32 ulViewOrigY;
    UINT32 ulViewSizeX;
    UINT32 ulViewSizeY;
} CHARTVIEW2;

typedef struct tag_videomemorysize2 {
    SINT iWidth;
    SINT iHeight;
} VIDEOMEMORYSIZE2;

typedef struct tag_mapcontext2 {
    RECORDCONTEXT2 sRecordContext;
    MAPHEADER2 sMapHeader;
    MAPZOOM2 sMapZoom;
    MAPVIEW2 sMapView;
    CHARTVIEW2 sChartView;
    UINT16 usNumberOfLayers;
    UINT16 usCurrentLayerNumber;
    UINT32 ulAddrOfTheNextMapLayerRec;
    UINT32 ulLayerOnOffFlags[8];
    SINT slDepthValuesList[4];
    VIDEOMEMORYSIZE2 sVideoSize;
} MAPCONTEXT2;

// ------------------------------------------------------------ directory

typedef struct tag_mapdirectory2 {
    SINT iNumOfMaps;
    SINT iMaxMaps;
    MAPHEADER2* sMapHeader; // iMaxMaps entries, the caller's
} MAPDIRECTORY2;

typedef struct tag_chartconfig2 {
    SINT iChartId;
} CHARTCONFIG2;

// GP_OK when address 4 holds the vector chart signature, else
// CH2_WARN_NO_CHART.
ERRORCODE ch2_ChartPresence(SINT iChartId);
ERRORCODE ch2_GetMapDirectoryCount(const CHARTCONFIG2* pConfig, SINT* piCount);
ERRORCODE ch2_ClearMapDirectory(MAPDIRECTORY2* pDirectory);
// Appends the card's headers to the directory (piCount may be null).
ERRORCODE ch2_LoadMapDirectory(const CHARTCONFIG2* pConfig, MAPDIRECTORY2* pDirectory,
                               SINT* piCount);
ERRORCODE ch2_ReadMapHeader(RECORDCONTEXT2* pRecord, SINT iMapId, MAPHEADER2* pHeader);
// Ground distance between two northings at a level difference.
ERRORCODE ch2_CalcField(SLONG slA, SLONG slB, SINT iC, SINT iD, FLOAT* pfField);
ERRORCODE ch2_GetMapHeader(const MAPCONTEXT2* pMap, MAPHEADER2* pHeader);
ERRORCODE ch2_SetMapHeader(MAPCONTEXT2* pMap, const MAPHEADER2* pHeader);
ERRORCODE ch2_ClearMapHeader(MAPCONTEXT2* pMap);

// ------------------------------------------------------------------ zoom

ERRORCODE ch2_CalcMapZoom(MAPCONTEXT2* pMap, SINT iScaling, SINT iWidth, SINT iHeight);
ERRORCODE ch2_ClearMapZoom(MAPCONTEXT2* pMap);
ERRORCODE ch2_GetMapZoom(const MAPCONTEXT2* pMap, MAPZOOM2* pZoom);
ERRORCODE ch2_SetMapZoom(MAPCONTEXT2* pMap, const MAPZOOM2* pZoom);
ERRORCODE ch2_SetScreenSize(MAPCONTEXT2* pMap, SINT iWidth, SINT iHeight);
ERRORCODE ch2_CalcScale(MAPCONTEXT2* pMap, DOUBLE dRange, SINT* piLevel);
ERRORCODE ch2_CalcRatio(DOUBLE dValue, SINT iDivisor, FLOAT* pfRatio);

// ------------------------------------------------------------------ view

ERRORCODE ch2_CalcMapView(MAPCONTEXT2* pMap, POINT sCentre, SINT iMargin, BOOL* pbCentred);
ERRORCODE ch2_ClearMapView(MAPCONTEXT2* pMap);
ERRORCODE ch2_GetMapView(const MAPCONTEXT2* pMap, MAPVIEW2* pView);
ERRORCODE ch2_SetMapView(MAPCONTEXT2* pMap, const MAPVIEW2* pView);
ERRORCODE ch2_IsPointInsideView(const MAPCONTEXT2* pMap, POINT sPoint, SINT iMargin,
                                BOOL* pbInside);
ERRORCODE ch2_IsSegmentOutsideView(const MAPCONTEXT2* pMap, POINT sA, POINT sB, SINT iMargin,
                                   BOOL* pbOutside);
ERRORCODE ch2_ViewIntersection(const MAPCONTEXT2* pMap, DOUBLE dSlope, DOUBLE dIntercept,
                               POINT* pFirst, POINT* pSecond);
FLOAT ch2_RoundGridStep(DOUBLE dRange);
ERRORCODE ch2_CalcChartView(MAPCONTEXT2* pMap);
ERRORCODE ch2_ClearChartView(MAPCONTEXT2* pMap);

// ----------------------------------------------------------- conversions
// Points outside the map give CH2_WARN_OUTSIDE_MAP with the converted value.

ERRORCODE ch2_MeterToPixel(const MAPCONTEXT2* pMap, POINT sMeters, POINT* pPixel);
ERRORCODE ch2_PixelToMeter(const MAPCONTEXT2* pMap, POINT sPixel, POINT* pMeters);
ERRORCODE ch2_AbsolutePixels(const MAPCONTEXT2* pMap, POINT sView, POINT* pAbsolute);
ERRORCODE ch2_RelativePixels(const MAPCONTEXT2* pMap, POINT sAbsolute, POINT* pView);
ERRORCODE ch2_GeographicToPixel(const MAPCONTEXT2* pMap, const DMS_POSITION* pDms, POINT* pPixel);
ERRORCODE ch2_DegrToPixel(const MAPCONTEXT2* pMap, const POSITION* pPos, POINT* pPixel);
void ch2_PixelToGeographic(const MAPCONTEXT2* pMap, POINT sPixel, DMS_POSITION* pDms);
void ch2_PixelToDegr(const MAPCONTEXT2* pMap, POINT sPixel, POSITION* pPos);

// ----------------------------------------------------------------- range

// Rhumb-line distance in nautical miles (points in metres when bInMeters,
// else absolute pixels).
ERRORCODE ch2_LinearDistance(const MAPCONTEXT2* pMap, POINT sA, POINT sB, BOOL bInMeters,
                             DOUBLE* pdDistance);
ERRORCODE ch2_AutoRange(POINT sA, POINT sB, DOUBLE dMinRange, SINT iSurface, DOUBLE* pdRange);
ERRORCODE ch2_RoundRange(DOUBLE dX, DOUBLE* pdRange);
ERRORCODE ch2_RoundToMileFrac(DOUBLE dValue, DOUBLE dStep, DOUBLE* pdResult);
ERRORCODE ctk2r_GetViewRange(const MAPCONTEXT2* pMap, DOUBLE* pdRange);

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

#include "chart/access/u_chart_cache.h"
#include "core/runtime/types.h"
#include "nav/maths/nv_navig.h"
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

// Progress of a walk along a chain that spans calls (a layer's features,
// a map's layers, a photo lookup), so that a damaged card's loop ends.
typedef struct tag_ch2walk {
    U64 ulSteps;
    U64 ulPower;
    UINT32 ulSaved;
    // Steps the file has room for, asked of the card once per walk (0: not
    // yet asked): a walk of a layer's features spans one call per feature.
    U64 ulLimit;
} CH2WALK;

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
    CH2WALK sLayerWalk; // the layer walk since ch2_GetLayer's first call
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

// ---------------------------------------------------------------- layers
// A layer code is a layer identifier (code AND 0xFC) and a layer type (code
// AND 3: 0 point, 1 line, 2 area, 3 other).

typedef struct tag_attributespresent2 {
    ULONG ulAttributeBitMask1; // bit 31: position 0
    ULONG ulAttributeBitMask2; // bit 0: position 63
} ATTRIBUTESPRESENT2;

typedef struct tag_maplayer2 {
    UCHAR ucLayerCode;
    UINT16 usLayerDescription;
    SLONG slLimitLower; // tenths of the layer's unit, as stored
    SLONG slLimitUpper;
    DOUBLE dLimitLower;
    DOUBLE dLimitUpper;
    UINT32 ulAddressOfFirstFeatureRecord;
    UINT32 ulAddressOfSpatialDataRecordOrCategoryOfAnnotation;
    ATTRIBUTESPRESENT2 sAttributesPresentMask[256]; // by S-57 object code
} MAPLAYER2;

typedef enum {
    LAYERSTATE_NONESPECIFIED2 = 0,
    LAYERSTATE_LAYERSPECIFIED2 = 1,
    LAYERSTATE_RETRIVED_FEATURE2 = 2,
    LAYERSTATE_ENDOF_RECORD2 = 3,
    LAYERSTATE_ENDOF_LAYER2 = 4,
    LAYERSTATE_BUFFER_FULL2 = 5,
    LAYERSTATE_BUFFER_RETURNED2 = 6,
} PROCESSSTATE2;

typedef struct tag_layercontext2 {
    UCHAR ucUnitOfMeasure; // depth layers: 2 metres, 3 feet, 4 fathoms; else 0
    UINT16 iLayerNumber;
    UINT16 iCurrentDepthLayerNumber;
    MAPLAYER2 sLayerInformation;
    UINT32 ulAddressOfNextFeature;
    PROCESSSTATE2 usCurrentState;
    CH2WALK sFeatureWalk; // the feature walk since the layer was read
} LAYERCONTEXT2;

// An entry of the S-57 object class table.
typedef struct tag_s57code2 {
    char cAcronym[7];
    UCHAR ucPoint, ucLine, ucArea; // permitted geometries
    UCHAR ucS57Code;
    UCHAR ucReserved;
    UINT16 usAttributes[64]; // ended by the first 0
} S57CODE2;

// Units of a layer's limits (header bits 8-10) and of depth attributes.
enum { CH2_UNIT_METRES = 2, CH2_UNIT_FEET = 3, CH2_UNIT_FATHOMS = 4 };

ERRORCODE ch2_SetAllLayersOn(MAPCONTEXT2* pMap);
ERRORCODE ch2_SetAllLayersOff(MAPCONTEXT2* pMap);
ERRORCODE ch2_SetLayerOn(MAPCONTEXT2* pMap, UCHAR ucLayerCode);
ERRORCODE ch2_SetLayerOff(MAPCONTEXT2* pMap, UCHAR ucLayerCode);
BOOL ch2_IsLayerOn(const MAPCONTEXT2* pMap, UCHAR ucLayerCode);
ERRORCODE ch2_CopyLayerOnOffFlags(MAPCONTEXT2* pDest, const MAPCONTEXT2* pSource);
// Counts the map's layer records and fills slDepthValuesList (metres, the
// newest first) from the depth-area layers' lower limits.
ERRORCODE ch2_CountLayers(MAPCONTEXT2* pMap);
// The first (iFirst 1) or next layer record of the map; spatial groups
// outside the view are passed over.
ERRORCODE ch2_GetLayer(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, SINT iFirst);
UCHAR ch2_GetLayerTypeFromLayerCode(UCHAR ucLayerCode);
UCHAR ch2_GetLayerIDFromLayerCode(UCHAR ucLayerCode);
// The layer's name ("" for codes without one).
const char* ch2_GetLayerTextDescription(UCHAR ucLayerCode);
const S57CODE2* ch2_GetS57CodeTextPointer(UCHAR ucS57Code);
// Position 0..63 of the attribute in the class's list, -1 when absent.
SINT ch2_PositionOfAttributeInList(UCHAR ucS57Code, UINT16 usAttributeCode);
// Attribute code at a position; 0 above 63 or for an unused slot.
UINT16 ch2_AttributeAtPositionForS57(UCHAR ucS57Code, SINT iPosition);
// Storage letter, 0 when the code is not in the table.
char ch2_GetAttributeStorageType(UINT16 usAttributeCode);
// 0, or -1 when the code is not in the table; pucDetails gets unit and
// class byte.
SINT ch2_GetAttributeDetailsFromAttributeCode(UINT16 usAttributeCode, UINT16* pusDivisor,
                                              UCHAR* pucDetails);
const char* ch2_GetAttributeCodeTextPointer(UINT16 usAttributeCode);
const char* ch2_GetAttributeTextDescription(UINT16 usAttributeCode);
// English text of an enumerated value: null for a value 0 or an attribute
// without texts; "Unknown code" for a value beyond the attribute's own texts.
const char* ch2_GetAttributeEnumText(UINT16 usAttributeCode, UINT16 usValue);

// -------------------------------------------------------------- features

typedef struct tag_featureinfo2 {
    SCHAR cMinZoomLevel;
    SCHAR cMaxZoomLevel;
    UCHAR ucS57Type;
    SLONG lLatitudeCoordinates; // point features: Mercator metres
    SLONG lLongitudeCoordinates;
    SLONG lxViewCoordinates; // point features: view pixels
    SLONG lyViewCoordinates;
    FLOAT fValue; // soundings
    BOOL bGroupFlag;
} FEATUREINFO2;

typedef struct tag_featurecontext2 {
    FEATUREINFO2 sFeatureRecordInfo;
    UINT16 usRecordTypeOfFeature;
    UINT32 ulVectorOrRelationDataAddress;
    UINT16 usLengthOfRelationData;
    BOOL bIsFeatureRecord;
    BOOL bCheckWithinView;
    UINT16 usLengthOfAttributeData;
    UINT32 ulAddressOfStartOfAttributes;
    UINT32 ulAddressOfNextAttribute;
    SLONG slCurrentAttributePosition;
    ATTRIBUTESPRESENT2 sAttributesPresentMask;
    UCHAR ucUnitOfMeasure;
    SLONG slLowerLeftLonInMercatorMeters;
    SLONG slLowerLeftLatInMercatorMeters;
    SINT iLowerLeftLonInPixels;
    SINT iLowerLeftLatInPixels;
    SINT iUpperRightLonInPixels;
    SINT iUpperRightLatInPixels;
} FEATURECONTEXT2;

constexpr SINT CH2_RELATION_ENTRIES = 128;

typedef struct tag_relationentry2 {
    UCHAR ucCode;
    ULONG ulValue;
} RELATIONENTRY2;

typedef struct tag_relationdata2 {
    RELATIONENTRY2 sEntry[CH2_RELATION_ENTRIES];
    SINT iCount;
    UINT32 ulNextAddress;
} RELATIONDATA2;

// Flags of ch2_GetFeature.
constexpr SINT CH2_FILTER_VIEW = 1;
constexpr SINT CH2_FILTER_ZOOM = 2;

// Feature record types.
enum {
    CH2_REC_LINE_OR_AREA = 24,
    CH2_REC_AREAS = 25,
    CH2_REC_AREAS_ONE_ZOOM = 26,
    CH2_REC_LINE_OR_AREA_2 = 32,
    CH2_REC_LINES = 33,
    CH2_REC_LINES_ONE_ZOOM = 34,
    CH2_REC_POINT = 40,
    CH2_REC_POINTS = 41,
    CH2_REC_POINTS_ONE_CLASS = 42,
    CH2_REC_SOUNDING = 44,
    CH2_REC_SOUNDINGS = 45,
};

ERRORCODE ch2_GetFeature(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature,
                         SINT iFlags);
ERRORCODE ch2_GetRelationData(SINT iChartId, FEATURECONTEXT2* pFeature, RELATIONDATA2* pData,
                              SINT iFirst);
ERRORCODE ch_ResetFeatureContext(FEATURECONTEXT2* pFeature);
UINT32 ch2_ReadNumberOfLineSegments(RECORDCONTEXT2* pRecord);
// Sounding word to its value: bits 14-15 the scale, bits 0-13 signed.
FLOAT ch2_SoundingValue(UINT16 usWord);

// ---------------------------------------------------------------- search

// Features per batch of a nearest-object search.
constexpr SINT CH2_NEAREST_BATCH = 10;
// Attribute 191, the feature's identifier on the card.
constexpr UINT16 CH2_ATTR_UNIQID = 191;

typedef struct tag_searchcriteria2 {
    UCHAR ucS57Type; // 0: any object code
    ULONG ulUNIQID;  // 0: any identifier
    // 0 leaves out soundings, 1 leaves out single and multiple points, any
    // other value leaves nothing out.
    UINT16 usVALFLAG;
    SLONG lLatitudeCoordinates; // northing, metres
    SLONG lLongitudeCoordinates;
    FLOAT fMaxDistance; // point search: nautical miles; line search: view pixels; 0 any
} SEARCHCRITERIA2;

typedef struct tag_searchcontext2 {
    UCHAR ucValidString[6]; // "VALID" once a search was started
    SEARCHCRITERIA2 sCriteria;
    FEATURECONTEXT2 sNearestTable[CH2_NEAREST_BATCH]; // the batch, nearest first
    FLOAT fDistanceTable[CH2_NEAREST_BATCH];
    FLOAT fMaxDist; // distance of the previous batch's last entry
    SINT iNearestCount;
    SINT iNearestIdx;  // next entry to hand out
    SINT iSameDistNum; // features at fMaxDist that earlier batches delivered
    SINT iSameDistIdx; // of those, the ones this batch has passed over
} SEARCHCONTEXT2;

typedef struct tag_multiidresult2 {
    SINT iCount;
    MAPCONTEXT2 sMap[CH2_NEAREST_BATCH];
    FEATURECONTEXT2 sFeature[CH2_NEAREST_BATCH];
} MULTIIDRESULT2;

// Area search modes.
constexpr SINT CH2_AREA_BOX = 1; // distance to the feature's box, the first hit ends
// Line search modes.
constexpr SINT CH2_LINE_SEGMENTS =
    0; // vertices and segments of features whose box holds the position

// A search: first TRUE starts it (the nearest feature), FALSE hands out the
// next one, batch by batch, until CH2_WARN_END_OF_FEATURES. Distances:
// points in nautical miles along the rhumb line, lines in view pixels,
// areas 0.0 inside (or nautical miles to the box in box mode).
ERRORCODE ch2_FindPoint(MAPCONTEXT2* pMap, UCHAR ucLayerCode, FEATURECONTEXT2* pFeature,
                        SEARCHCONTEXT2* pSearch, BOOL bFirst, BOOL bInView, BOOL bIgnoreSwitches);
ERRORCODE ch2_FindLine(MAPCONTEXT2* pMap, UCHAR ucLayerCode, FEATURECONTEXT2* pFeature,
                       SEARCHCONTEXT2* pSearch, BOOL bFirst, BOOL bInView, BOOL bIgnoreSwitches,
                       SINT iMode);
ERRORCODE ch2_FindArea(MAPCONTEXT2* pMap, UCHAR ucLayerCode, FEATURECONTEXT2* pFeature,
                       SEARCHCONTEXT2* pSearch, BOOL bFirst, BOOL bInView, BOOL bIgnoreSwitches,
                       SINT iMode);
ERRORCODE ch2_SearchPoints(MAPCONTEXT2* pMap, UCHAR ucLayerCode, SEARCHCONTEXT2* pSearch,
                           BOOL bRestart, BOOL bInView, BOOL bIgnoreSwitches);
ERRORCODE ch2_SearchLines(MAPCONTEXT2* pMap, UCHAR ucLayerCode, SEARCHCONTEXT2* pSearch,
                          BOOL bRestart, BOOL bInView, BOOL bIgnoreSwitches, SINT iMode);
ERRORCODE ch2_SearchAreas(MAPCONTEXT2* pMap, UCHAR ucLayerCode, SEARCHCONTEXT2* pSearch,
                          BOOL bRestart, BOOL bInView, BOOL bIgnoreSwitches, SINT iMode);
ERRORCODE ch2_InitNearest(SEARCHCONTEXT2* pSearch, BOOL bRestart);
ERRORCODE ch2_AddNewNearest(SEARCHCONTEXT2* pSearch, BOOL bRestart, FLOAT fDistance,
                            const FEATURECONTEXT2* pCandidate);
SINT ch2_FeatureMatching(const MAPCONTEXT2* pMap, const FEATURECONTEXT2* pFeature,
                         const SEARCHCRITERIA2* pCriteria);
SINT ch2_LayerMatching(const MAPCONTEXT2* pMap, UCHAR ucLayerCode, UCHAR ucWanted,
                       BOOL bIgnoreSwitches);
// Even-odd test of a view point against the feature's rings (the first the
// outline, the others holes): *pdResult 0.0 inside, -1.0 outside.
ERRORCODE ch2_PointInsidePolygon(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer,
                                 FEATURECONTEXT2* pFeature, POINT sView, DOUBLE* pdResult);
SINT ch2_CheckPointAgainstRect(SLONG x, SLONG y, SLONG left, SLONG bottom, SLONG right, SLONG top);
SINT ch2_CheckPointAgainstRectInMeter(SLONG x, SLONG y, SLONG left, SLONG bottom, SLONG right,
                                      SLONG top);
SINT ch2_CheckBoundingBoxesInMeters(SLONG west, SLONG south, SLONG east, SLONG north, SLONG left,
                                    SLONG bottom, SLONG right, SLONG top);
ERRORCODE ch2_FindPointByID(SINT iChartId, const MAPDIRECTORY2* pDirectory, ULONG ulId,
                            MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature);
ERRORCODE ch2_FindPointByIDInArea(SINT iChartId, SLONG west, SLONG south, SLONG east, SLONG north,
                                  const MAPDIRECTORY2* pDirectory, ULONG ulId, MAPCONTEXT2* pMap,
                                  FEATURECONTEXT2* pFeature);
// Appends every feature carrying one of the identifiers, at most up to the
// result's ten entries (CH2_WARN_BUFFER_FULL once it is full).
ERRORCODE ch2_FindPointByMultipeIDsInArea(SINT iChartId, SLONG west, SLONG south, SLONG east,
                                          SLONG north, const MAPDIRECTORY2* pDirectory,
                                          const ULONG* pulIds, SINT iIdCount,
                                          MULTIIDRESULT2* pResult);

// ------------------------------------------------------------ attributes

typedef struct tag_attributedspcnt2 {
    UCHAR ucDirectionAlignmentAndJustification;
    SINT iSymbolSizeAndRotation;
    SCHAR cOffsetX;
    SCHAR cOffsetY;
} ATTRIBUTEDSPCNT2;

// ucAttributeType: which member of uAttributeValue holds the value.
enum {
    CH2_ATTR_NONE = 0,
    CH2_ATTR_ENUM = 1,
    CH2_ATTR_LIST = 2,
    CH2_ATTR_RESOURCE = 3,
    CH2_ATTR_FLOAT = 4,
    CH2_ATTR_SIGNED = 5,
    CH2_ATTR_UNSIGNED = 6,
    CH2_ATTR_STRING = 7,
    CH2_ATTR_TEXT = 8,
    CH2_ATTR_DISPLAY_CONTROL = 9,
};

typedef struct tag_attributeinfo2 {
    UINT16 usAttributeCode;
    UCHAR ucAttributeType;
    union {
        SLONG slSignedInteger;
        ULONG ulUnsignedInteger;
        FLOAT fFloat;
        ULONG ulResourceId;
        UCHAR ucEnum;
        struct {
            SINT iNoOfCharsInString;
            char cString[256];
        } sString;
        struct {
            SINT iNoInList;
            UCHAR ucAttributeListValue[256];
        } sList;
        struct {
            SINT iNoInDisplayControl;
            ATTRIBUTEDSPCNT2 sForZoomLevel[16];
        } sDisplayControl;
    } uAttributeValue;
    UCHAR ucUnitOfMeasure;
} ATTRIBUTEINFO2;

ERRORCODE ch2_GetAttribute(const MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature,
                           ATTRIBUTEINFO2* pInfo, SINT iFirst);
ERRORCODE ch2_GetSpecificAttribute(const MAPCONTEXT2* pMap, const FEATURECONTEXT2* pFeature,
                                   ATTRIBUTEINFO2* pInfo, UINT16 usAttributeCode);
ERRORCODE GetAttributeIntoAttributeInfo(CHARTCONTEXT2* pCursor, const FEATURECONTEXT2* pFeature,
                                        UINT16 usAttributeCode, ATTRIBUTEINFO2* pInfo);
ERRORCODE ch2_DecodeAttributeDisplayControl(const ATTRIBUTEDSPCNT2* pEntry, SINT* piDirection,
                                            SINT* piAlignment, SINT* piBit4, SINT* piBit7,
                                            SINT* piSize, SINT* piRotation, SINT* piOffsetX,
                                            SINT* piOffsetY);

// ---------------------------------------------------------- coordinates

constexpr SINT CH2_MAPDATA_VALUES = 128;

typedef struct tag_vectorcontext2 {
    SINT iAbsoluteX; // view pixels
    SINT iAbsoluteY;
    SINT iRemdX; // below one view pixel: 0 .. 2^s - 1
    SINT iRemdY;
    UINT32 uiCurrentMemoryLocation;
    UINT32 ulAddressOfNextCOORDS;
    UINT32 ulNumberOfPointerInTheCOORDS;
    UINT32 ulCOORDSPointerCounter;
    UINT32 ulCurrentAddressOfSpatialData;
    BOOL bIsHiddenLine;
} VECTORCONTEXT2;

typedef struct tag_mapdata2 {
    SINT iCount; // values used, two per point
    SINT iBuf[CH2_MAPDATA_VALUES];
} MAPDATA2;

typedef struct tag_mapdata2_long {
    SINT iCount;
    SINT iBuf[256];
} MAPDATA2_LONG;

// Coordinate block pointer bits.
constexpr UINT32 CH2_COORDS_NEW_LINE = 0x80000000u;
constexpr UINT32 CH2_COORDS_HIDDEN = 0x40000000u;
constexpr UINT32 CH2_COORDS_ADDRESS = 0x3FFFFFFFu;
// The largest chart-view scaling the step tables cover.
constexpr SINT CH2_MAX_VECTOR_SCALING = 6;

ERRORCODE ch2_GetVector(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature,
                        VECTORCONTEXT2* pVector, MAPDATA2* pData);
ERRORCODE ch2_GetVectorForBridge(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer,
                                 FEATURECONTEXT2* pFeature, VECTORCONTEXT2* pVector,
                                 MAPDATA2* pData);
ERRORCODE ch2_InterpretCOORDData(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, VECTORCONTEXT2* pVector,
                                 MAPDATA2* pData);
// Decode steps into pData until the block's end (GP_OK) or a full buffer
// (CH2_WARN_BUFFER_FULL).
ERRORCODE ch2_ScaleVector(CHARTCONTEXT2* pCursor, const CHARTVIEW2* pView, VECTORCONTEXT2* pVector,
                          MAPDATA2* pData);
ERRORCODE ch2_OverzoomVector(CHARTCONTEXT2* pCursor, const CHARTVIEW2* pView,
                             VECTORCONTEXT2* pVector, MAPDATA2* pData);

// ------------------------------------------------- languages and texts

constexpr SINT CH2_MAX_LANGUAGES = 10;
constexpr SINT CH2_MAX_TEXT_RECORDS = 5000;

typedef struct tag_languagedirectoryitem2 {
    UCHAR cLanguage[2];
    UCHAR ucUnicodeIndicator; // 1: 16-bit characters
    UINT32 ulAddressOfTheResourceTable;
} LANGUAGEDIRECTORYITEM2;

typedef struct tag_languagedirectory2 {
    SINT iNumOfLanguages;
    LANGUAGEDIRECTORYITEM2 sLanglist[CH2_MAX_LANGUAGES];
} LANGUAGEDIRECTORY2;

typedef struct tag_resourcetable2 {
    SINT iNumOfEntries;
    UINT32 ulAddressOfFirstRecordOutsideTable;
    UINT32 ulStartAddress[CH2_MAX_TEXT_RECORDS];
    UINT16 usMinId[CH2_MAX_TEXT_RECORDS];
    UINT16 usMaxId[CH2_MAX_TEXT_RECORDS];
    UINT32 ulEndAddress[CH2_MAX_TEXT_RECORDS]; // each record's end, bounding its scan
    BOOL bAllIndexed;                          // the language's end record was reached
} RESOURCETABLE2;

typedef struct tag_resourcecontext2 {
    SINT iChartDeviceId;
    UINT16 usCurrentlySelectedLanguage;
    LANGUAGEDIRECTORY2 sLanguageDirectory;
    RESOURCETABLE2 sTextResourceTable;
} RESOURCECONTEXT2;

typedef struct tag_bluepagescontext2 {
    SINT iChartId; // -1: no directory
    UINT32 ulBeginAddress;
    UINT32 ulEndAddress;
    UINT32 ulNextAddress;
} BLUEPAGESCONTEXT2;

ERRORCODE ch2_LoadLanguageDirectory(SINT iChartId, RESOURCECONTEXT2* pResource, SINT* piCount);
ERRORCODE ch2_SetLanguage(const char* pcLanguage, RESOURCECONTEXT2* pResource);
ERRORCODE ch2_GetLanguage(char* pcLanguage, const RESOURCECONTEXT2* pResource);
ERRORCODE ch2_LoadTextResourceTable(RESOURCECONTEXT2* pResource);
// Copies text iId into pBuffer (no terminator); *pusSize in: room in bytes,
// out: bytes copied.
ERRORCODE ch2_GetResourceText(UINT16 usId, const RESOURCECONTEXT2* pResource, UCHAR* pBuffer,
                              UINT16* pusSize);
// Linear search of one language's records from the item's address.
ERRORCODE GetResourceTextFromLanguage(SINT iChartId, UINT16 usId,
                                      const LANGUAGEDIRECTORYITEM2* pLanguage, UCHAR* pBuffer,
                                      UINT16* pusSize);
ERRORCODE ch2_LoadBluePagesDirectory(SINT iChartId, BLUEPAGESCONTEXT2* pBluePages);
ERRORCODE ch2_GetBluePagesAddress(BLUEPAGESCONTEXT2* pBluePages, ULONG* pulAddress, SINT iFirst);

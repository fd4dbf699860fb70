// The vector chart library's layer plotter: draws a map of the card, one
// layer per call, into a graphic context of the raster library. The caller
// fills the plotter window (PLTK_WINDOWINFO) and constants (PLT_CONSTDBASE),
// switches layers and feature groups, then calls pltr_DrawLayer for the
// first layer and for each next one until the result is no longer plain
// success. Everything runs in the calling task; the plotter allocates
// nothing and keeps only two module flags between renderings. Card reads
// may leave any call through the caller's recovery point (Gp2Chart.h).
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "graphics/raster/gp_gl.h"
#include "vchart/Gp2Chart.h"

// ------------------------------------------------------------- results

constexpr ERRORCODE PL_ERR_ABANDONED = 0x00008100u;   // the check-point asked to stop
constexpr ERRORCODE PL_ERR_DEPTH_UNITS = 0x00008104u; // a unit pair with no factor
constexpr ERRORCODE PL_ERR_GROUP_FULL = 0x00008122u;  // a 31st navaid or light at one spot

// --------------------------------------------------------- enumerations

typedef enum {
    BEGIN_PL_DEPTHUNIT = 0,
    PL_METERS = 1,
    PL_FEET = 2,
    PL_FATHOMS = 3,
    END_PL_DEPTHUNIT
} PL_DEPTHUNIT;
typedef enum {
    BEGIN_PL_TOGGLE = 0,
    PL_TOGGLE_OFF = 1,
    PL_TOGGLE_ON = 2,
    PL_TOGGLE_AUTO = 3,
    END_PL_TOGGLE
} PL_TOGGLE;
typedef enum {
    BEGIN_PL_PRESENTATION = 0,
    PL_TOGGLE_US = 1,
    PL_TOGGLE_INT = 2,
    END_PL_PRESENTATION
} PL_PRESENTATION;
typedef enum {
    BEGIN_PL_DISPLAYMODE = 0,
    PL_DISPMODE_DAY = 1,
    PL_DISPMODE_NIGHT = 2,
    PL_DISPMODE_BRIGHT = 3,
    END_PL_DISPLAYMODE
} PL_DISPLAYMODE;
typedef enum {
    BEGIN_PL_CHARTDETAIL = 0,
    PL_STANDARD = 1,
    PL_DETAILED = 2,
    PL_USER = 3,
    END_PL_CHARTDETAIL
} PL_CHARTDETAIL;

// ------------------------------------------------------------ records

// Below 0x80000000 an index of the chart palette; with bit 31 set its low
// 16 bits are a direct RGB565 colour.
typedef UINT32 WL_COLOR;
constexpr WL_COLOR PL_DIRECT = 0x80000000u;

constexpr SINT PL_GROUPS = 33; // feature groups 0..32

struct tag_pltk_windowinfo;
typedef BOOL (*PL_CHECKPOINT_CALLBACK)(void);
typedef void (*PL_LAYERCODE_CALLBACK)(struct tag_pltk_windowinfo* pWindow, UCHAR ucLayerCode);

typedef struct tag_pltk_windowinfo {
    BOOL pltGroupOn[PL_GROUPS];
    GR_CONTEXT* ptrGC;
    GP_ROTCONTEXT* ptrRotContext;
    POINT* ptrCenterRel;
    POINT* ptrCenterPixel;
    PL_CHECKPOINT_CALLBACK pCheckpointFunction;
    PL_LAYERCODE_CALLBACK LayerCodeCallback;
} PLTK_WINDOWINFO;

typedef struct tag_plt_constdbase {
    PL_DEPTHUNIT DepthUnit;
    UCHAR ucDepthContour;  // deepest contour drawn, in DepthUnit; 255 all
    UCHAR ucSafetyContour; // safety depth in DepthUnit; 0 none
    GP_ROTCONTEXT* pRotateInfo;
    GL_POLYFILL* pPolyFillDescr;
    PL_TOGGLE LightSectorsOn;
    PL_PRESENTATION PresentationType;
    PL_TOGGLE PortogueseSeabedAreaOn;
    PL_DISPLAYMODE DispMode;
    PL_CHARTDETAIL ChartDetail;
} PLT_CONSTDBASE;

typedef struct tag_pl_draw_flags {
    UCHAR ucLayerType;
    BOOL bRequiredRedraw;
    BOOL bDrgAreaFound;
} PL_DRAW_FLAGS;

typedef struct tag_line_data {
    WL_COLOR LineColor;
    UCHAR LineType; // 8x8 pattern; 254 and 255 draw nothing visible
    UCHAR PixelSize;
    UCHAR Mode;
} LINE_DATA;

typedef struct tag_area_data {
    WL_COLOR AreaColor;
    UCHAR AreaPttrnType; // pattern table slot
    UCHAR AreaPttrnNdx;  // 99: plain
} AREA_DATA;

constexpr UCHAR PL_NO_PATTERN = 99;

// ------------------------------------------------------------ set-up

// Registers the symbol bitmap tables and fill patterns with the raster
// library. Returns the first failure, or success. Called once by the
// platform set-up, after the raster palette and the three bitmap fonts.
ERRORCODE plt_InstallPatternsAndBitmaps(void);

// The chart palette (16 RGB565 entries) of a display mode; the day palette
// for a mode it does not know.
const U16* plt_GetChartPalette(PL_DISPLAYMODE mode);

// Clears the window (every group off, no call-backs) and stores the four
// pointers.
ERRORCODE pltr_InitWL(PLTK_WINDOWINFO* pWindow, GR_CONTEXT* pGC, GP_ROTCONTEXT* pRot,
                      POINT* pCenterRel, POINT* pCenterPixel);
// Switches feature groups and layers from the caller's null-terminated
// lists (groups: strings ended by 0xFF; layers: strings of codes ended by
// 0). Null lists or mode 2 switch everything on. Group numbers above 32
// are ignored.
void plt_SetLayerOnOff(PLTK_WINDOWINFO* pWindow, MAPCONTEXT2* pMap, SINT iMode,
                       const UCHAR* const* ppGroupLists, const UCHAR* const* ppLayerLists);
// Reads the first (bFirst TRUE) or next layer of the map and draws it.
ERRORCODE pltr_DrawLayer(PLTK_WINDOWINFO* pWindow, MAPCONTEXT2* pMap,
                         const RESOURCECONTEXT2* pResources, const PLT_CONSTDBASE* pConst,
                         BOOL bFirst, PL_DRAW_FLAGS* pFlags);

void pl_CreekBedsOn(BOOL bOn);
void pl_NatureOfSeabedOn(BOOL bOn);
BOOL pl_AreCreekBedsOn(void);
BOOL pl_IsNatureOfSeabedOn(void);
void pl_SetDryingLinesOn(PLTK_WINDOWINFO* pWindow);

// ---------------------------------------------------------- helpers

SINT plu_GetIndex(UCHAR ucCode);
GR_CONTEXT* plur_GetChartAreaGC(PLTK_WINDOWINFO* pWindow);
ERRORCODE plr_RotatePointOnChartArea(PLTK_WINDOWINFO* pWindow, const POINT* pPoint, BOOL bRotate,
                                     POINT* pResult);
// Places the points of a coordinate buffer (x, y pairs) in the window, in
// place.
ERRORCODE plr_RotateVectorialData(PLTK_WINDOWINFO* pWindow, GP_ROTCONTEXT* pRot, SINT* pValues,
                                  SINT iPoints, BOOL bRotate);
ERRORCODE plu_PrepareWLForDrawing(GR_CONTEXT* pGC, UCHAR ucMode, UCHAR ucPixelSize, WL_COLOR Color,
                                  UCHAR ucPatternType, UCHAR ucPatternIndex);
ERRORCODE plr_PrepareWLForDrawingLines(const LINE_DATA* pLine, GR_CONTEXT* pGC);
ERRORCODE plu_ResetWL(GR_CONTEXT* pGC);
ERRORCODE plur_DrawLineBuffer(GR_CONTEXT* pGC, const MAPDATA2* pBuffer);
// Converts an integer depth in place from a depth unit (PL_DEPTHUNIT) into
// a card unit (2 metres, 3 feet, 4 fathoms), truncating toward zero.
ERRORCODE pl_ConvertDepthValue(SLONG* pValue, UCHAR ucCardUnit, PL_DEPTHUNIT DepthUnit);

// ---------------------------------------------------------- drawers

ERRORCODE pltr_DrawAreaLayer(PLTK_WINDOWINFO* pWindow, const PLT_CONSTDBASE* pConst,
                             MAPCONTEXT2* pMap, const RESOURCECONTEXT2* pResources,
                             LAYERCONTEXT2* pLayer, BOOL* pbDrgAreaFound);
ERRORCODE pltr_DrawLineLayer(PLTK_WINDOWINFO* pWindow, const PLT_CONSTDBASE* pConst,
                             MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer);
ERRORCODE pltr_DrawPointLayer(PLTK_WINDOWINFO* pWindow, const PLT_CONSTDBASE* pConst,
                              MAPCONTEXT2* pMap, const RESOURCECONTEXT2* pResources,
                              LAYERCONTEXT2* pLayer);
// Strokes only the borders of the dredged areas of the first or next
// layer; *pbEnd is set at the end of the map.
ERRORCODE pltr_DrawDrgArea(PLTK_WINDOWINFO* pWindow, MAPCONTEXT2* pMap,
                           const PLT_CONSTDBASE* pConst, BOOL bFirst, BOOL* pbEnd);
// TRUE, FALSE or a group switch for one feature when the chart detail is
// not PL_DETAILED.
ERRORCODE pl_ProcessUserChartDetail(const MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature,
                                    UCHAR ucLayerCode, PL_CHARTDETAIL Detail,
                                    const PLTK_WINDOWINFO* pWindow, BOOL* pbDraw);
// The colour of a layer's default fill.
WL_COLOR plt_GetAreaLayerColor(UCHAR ucLayerCode);

// Spot soundings: the value split into whole units and tenths, and flags
// (bit 0 print without tenths, bit 1 a drying height). Units 0 metres, 1
// feet, 2 fathoms.
ERRORCODE ConvertSpotSoundings(DOUBLE dValue, SINT iSource, SINT iTarget, SINT* piWhole,
                               SINT* piTenths, UCHAR* pucFlags);
// Prints at a window position; tenths -1 prints none.
ERRORCODE PrintSpotSoundings(PLTK_WINDOWINFO* pWindow, SINT x, SINT y, BOOL bUnderline, SINT iWhole,
                             SINT iTenths);

// ------------------------------------------- point symbols, navaids, lights
// Also called by the three-dimensional chart view for the aids it shows.

// The symbol of one point feature: slot, index (255 none), the two zooms
// (always 1), its text and its pivot.
constexpr UCHAR PL_NO_SYMBOL = 255;
constexpr SINT PL_TEXT_ROOM = 1024;

typedef struct {
    UCHAR ucSlot;
    UCHAR ucIndex;
    UCHAR ucZoomX;
    UCHAR ucZoomY;
    char cText[PL_TEXT_ROOM];
    POINT sPivot;
} PL_POINT_SYMBOL;

// The 4-byte head of a symbol (slot in the lowest byte, then index and the
// two zooms) as the symbol rules return it.
constexpr UINT32 pl_symbol_head(UCHAR slot, UCHAR index) {
    return UINT32{slot} | (UINT32{index} << 8) | (1u << 16) | (1u << 24);
}
constexpr UCHAR pl_head_slot(UINT32 head) {
    return static_cast<UCHAR>(head & 0xFF);
}
constexpr UCHAR pl_head_index(UINT32 head) {
    return static_cast<UCHAR>((head >> 8) & 0xFF);
}

// ------------------------------------------------------ navaids and lights

constexpr SINT PL_GROUP_ENTRIES = 30;
constexpr SINT PL_LIST_VALUES = 15;

typedef struct {
    ULONG ulColour[PL_LIST_VALUES];
    ULONG ulCatras;
    ULONG ulTopshp;
    ULONG ulMarsys;
    ULONG ulBoyshp;
    ULONG ulBcnshp;
    ULONG ulCatcam;
    SINT iNoInList;
} NAVAID_DATA;

typedef struct {
    UCHAR ucObjtype[PL_GROUP_ENTRIES];
    NAVAID_DATA sNavaidData[PL_GROUP_ENTRIES];
    BOOL bIsFloating;
    SINT iIndex;
} NAVAID_GROUPDATA;

typedef struct {
    ULONG ulColour[PL_LIST_VALUES];
    ULONG ulCatlit[PL_LIST_VALUES];
    ULONG ulLitvis[PL_LIST_VALUES];
    FLOAT fValnmr;
} LIGHT_DATA;

typedef struct {
    FLOAT fSectr1;
    FLOAT fSectr2;
    BOOL bIsSectorPresent;
} SECTOR_DATA;

typedef struct {
    LIGHT_DATA sLightData[PL_GROUP_ENTRIES];
    SECTOR_DATA sSectorData[PL_GROUP_ENTRIES];
    SINT iIndex;
} LIGHT_GROUPDATA;

void pl_ClearNavaidGroupData(NAVAID_GROUPDATA* pGroup);
void pl_ClearLightGroupData(LIGHT_GROUPDATA* pGroup);
// Collects the feature into the group at its spot, fills its symbol, and
// draws the sectors of the group's lights when the feature closes it.
ERRORCODE pl_DrawNavaids(const MAPCONTEXT2* pMap, const FEATURECONTEXT2* pFeature, GR_CONTEXT* pGC,
                         PL_POINT_SYMBOL* pSymbol, POINT* pPivot, SINT x, SINT y, DOUBLE dRotation,
                         char* pText, PL_TOGGLE LightSectorsOn, SINT iP, NAVAID_GROUPDATA* pNavaids,
                         LIGHT_GROUPDATA* pLights, BOOL bObjInfo);
// The symbol of the group's navaid or light (pl_ProcessNavaidBitmaps or
// pl_ProcessLightBitmaps) in *pHead; success, or the view-range query's
// failure.
ERRORCODE pl_DrawNavaidGroup(const MAPCONTEXT2* pMap, UINT32* pHead, POINT* pPivot, UCHAR ucClass,
                             const NAVAID_DATA* pData, char* pText, SINT iP);
ERRORCODE pl_DrawLightGroup(const MAPCONTEXT2* pMap, UINT32* pHead, POINT* pPivot, UCHAR ucCarrier,
                            const LIGHT_DATA* pData, char* pText, SINT iP, BOOL bObjInfo);
// The object-information form of the navaid rule: collects the feature
// (lights without sectors) and fills its symbol; a light or navaid beyond
// the 30 of its spot gives success without a symbol. Clears both tables
// when the feature closes its group; draws nothing.
ERRORCODE pl_navaid_info(const MAPCONTEXT2* pMap, const FEATURECONTEXT2* pFeature,
                         PL_POINT_SYMBOL* pSymbol, SINT iP, NAVAID_GROUPDATA* pNavaids,
                         LIGHT_GROUPDATA* pLights, BOOL bObjInfo);
// The point symbol of one feature for the object-information display: the
// point drawer's rules with a cleared record (no symbol, slot 255), read
// through the pivot table the drawer selected last, without the drawer's
// default symbols (a layer without a rule of its own gives none); navaids
// and lights as pl_navaid_info. Draws nothing.
ERRORCODE plr_GetPointData(PLTK_WINDOWINFO* pWindow, const PLT_CONSTDBASE* pConst,
                           MAPCONTEXT2* pMap, const RESOURCECONTEXT2* pResources,
                           const FEATURECONTEXT2* pFeature, UCHAR ucLayerCode, BOOL bObjInfo,
                           PL_POINT_SYMBOL* pSymbol, NAVAID_GROUPDATA* pNavaids,
                           LIGHT_GROUPDATA* pLights, UINT32 ulCategory);
UINT32 pl_ProcessNavaidBitmaps(const MAPCONTEXT2* pMap, UCHAR ucClass, const NAVAID_DATA* pData,
                               POINT* pPivot, SINT iP, ERRORCODE* pResult);
UINT32 pl_ProcessLightBitmaps(const MAPCONTEXT2* pMap, UCHAR ucCarrier, const LIGHT_DATA* pData,
                              POINT* pPivot, SINT iP, BOOL bObjInfo, ERRORCODE* pResult);
ERRORCODE plr_DrawOrientedBeam(GR_CONTEXT* pGC, SINT x, SINT y, WL_COLOR Color, SINT iLength,
                               SINT iOffset, DOUBLE dAngle, BOOL bPatterned, UCHAR ucPattern);

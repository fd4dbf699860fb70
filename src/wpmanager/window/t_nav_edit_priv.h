// The edit dialogs' shared state: which dialog is open, one record per
// dialog, the two list buffers, and the steps every dialog uses (clicks,
// opening and closing, the current language's texts). RES_NAV_EDIT guards
// all of it; RES_NAV_DATA or RES_AIS_DATA are only ever taken inside it.
// The dialog modules include this; no other subsystem does.
#pragma once

#include "wpmanager/window/t_nav_edit.h"

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "nav/maths/u_nav_position.h"
#include "navstore/store/nav_records.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_keyboard.h"

#include <cstddef>

typedef enum : S32 {
    NAV_EDIT_NONE = 0,
    NAV_EDIT_SELECT_TRACK = 1,
    NAV_EDIT_CURRENT_TRACK_APPEARANCE = 2,
    NAV_EDIT_TRACK = 3,
    NAV_EDIT_TRACK_DEFAULT = 4,
    NAV_EDIT_SELECT_WAYPOINT = 5,
    NAV_EDIT_WAYPOINT = 6,
    NAV_EDIT_SELECT_ROUTE = 7,
    NAV_EDIT_ROUTE = 8,
    NAV_EDIT_ROUTE_INFO = 9,
    NAV_EDIT_SHARE_WAYPOINTS = 10,
    NAV_EDIT_SHARE_ROUTES = 11,
    NAV_EDIT_AIS_CPA_LIMIT = 12,
    NAV_AIS_LIST = 13,
    NAV_EDIT_SELECT_TWR_POINT = 14,
} NAV_EDIT_STATE;

typedef enum : S32 {
    WPT_EDIT_NONE = 0,
    WPT_EDIT_NAME = 1,
    WPT_EDIT_NAME_VALUE = 2,
    WPT_EDIT_LAT = 3,
    WPT_EDIT_LAT_VALUE = 4,
    WPT_EDIT_LON = 5,
    WPT_EDIT_LON_VALUE = 6,
    WPT_EDIT_ICON = 7,
    WPT_EDIT_ICON_VALUE = 8,
    WPT_EDIT_SHARE = 9,
    WPT_EDIT_SHARE_VALUE = 10,
    WPT_EDIT_SAVE = 11,
    WPT_EDIT_STATE_COUNT = 12,
} WPT_EDIT_STATE;

// The waypoint dialog's rows, top to bottom. Row f is highlighted in state
// WPT_EDIT_NAME + 2 f and has its value changed in the state after it.
typedef enum : S32 {
    WPT_FIELD_NAME = 0,
    WPT_FIELD_LAT = 1,
    WPT_FIELD_LON = 2,
    WPT_FIELD_ICON = 3,
    WPT_FIELD_SHARE = 4,
    WPT_FIELD_SAVE = 5,
    WPT_FIELD_COUNT = 6,
} WPT_FIELD;

constexpr WPT_EDIT_STATE wpt_field_state(WPT_FIELD f) {
    return static_cast<WPT_EDIT_STATE>(WPT_EDIT_NAME + 2 * f);
}
static_assert(wpt_field_state(WPT_FIELD_SAVE) == WPT_EDIT_SAVE);

typedef enum : S32 {
    TRK_EDIT_NONE = 0,
    TRK_EDIT_NAME = 1,
    TRK_EDIT_NAME_VALUE = 2,
    TRK_EDIT_VISIBILITY = 3,
    TRK_EDIT_VISIBILITY_VALUE = 4,
    TRK_EDIT_STYLE = 5,
    TRK_EDIT_STYLE_VALUE = 6,
    TRK_EDIT_COLOR = 7,
    TRK_EDIT_COLOR_VALUE = 8,
    TRK_EDIT_SAVE = 9,
} TRK_EDIT_STATE;

typedef enum : S32 {
    RTE_EDIT_NONE = 0,
    RTE_EDIT_NAME = 1,
    RTE_EDIT_NAME_VALUE = 2,
    RTE_EDIT_WPTS = 3,
    RTE_EDIT_WPTS_ALL = 4,
    RTE_EDIT_WPTS_RTE = 5,
    RTE_EDIT_MENU_UP = 6,
    RTE_EDIT_MENU_DOWN = 7,
    RTE_EDIT_MENU_DEL = 8,
    RTE_EDIT_SAVE = 9,
    RTE_EDIT_SHARE = 10,
    RTE_EDIT_SHARE_VALUE = 11,
} RTE_EDIT_STATE;

typedef enum : S32 {
    AIS_EDIT_NONE = 0,
    AIS_EDIT_CPA = 1,
    AIS_EDIT_CPA_VALUE = 2,
    AIS_EDIT_TCPA = 3,
    AIS_EDIT_TCPA_VALUE = 4,
    AIS_EDIT_SAVE = 5,
} AIS_EDIT_STATE;

typedef enum : S32 {
    NAV_LAKELIST_SORT_BY_A_F = 0,
    NAV_LAKELIST_SORT_BY_G_L = 1,
    NAV_LAKELIST_SORT_BY_M_R = 2,
    NAV_LAKELIST_SORT_BY_S_Z = 3,
    NAV_LAKELIST_SORT_BY_HI_DEF = 4,
    NAV_LAKELIST_SORT_BY_SIZEOFLIST = 5,
} NAV_LAKELIST_SORT_ORDER;

typedef enum : S32 {
    WYPT_NOT_LOCKABLE = -1,
    WYPT_SHARED = 0,
    WYPT_LOCKED = 1,
} WYPT_SHARE_STATUS;

struct TMP_SHARE_STATUS {
    U16 sortedIndex;
    WYPT_SHARE_STATUS eShareState;
};
static_assert(sizeof(TMP_SHARE_STATUS) == 8, "a share state takes two words of the buffer");

constexpr U32 MAX_TRACK_COLOR_OPTIONS = 15;
constexpr U32 MAX_DEFAULT_TRACK_COLORS = 16;
constexpr U32 TRACK_STYLE_BREADCRUMBS = 0;
constexpr U32 TRACK_STYLE_COLOR_BY_DEPTH = 4;
constexpr U8 MOB_ICON = 30;
constexpr U8 NAV_ICON_LAST = 71;
constexpr U32 NAV_EDIT_LIST_MAX = 12000;
// More shared items than the unit link carries.
constexpr U32 SHARE_WAYPOINT_LIMIT = 2950;
constexpr U32 SHARE_ROUTE_LIMIT = 50;

struct TRK_EDIT_RECORD {
    TRK_EDIT_STATE eState;
    S32 nPosition;
    U32 nIndex;
    char sName[20];
    U16 u16Count;
    U32 u32DateTime;
    U32 nLang;
    NAV_EDIT_INDEX_FP pSave, pCancel;
    BOOLEAN bDirty;
    BOOLEAN bVisible;
    U32 u32Style;
    U32 u32ActualColor;
    U32 u32ColorSetting;
    BOOLEAN bVisibleDirty, bColorDirty, bStyleDirty, bUseRandomColor;
};

struct TRK_SEL_RECORD {
    S32 nPosition, nTop;
    U16 au16SortedIndexes[NAV_MAX_TRACKS];
    U32 nCount;
    U32 nLang;
    NAV_EDIT_INDEX_FP pSelect;
    LANG_TEXT* pConfirmation;
};

struct WPT_EDIT_RECORD {
    WPT_EDIT_STATE eState;
    S32 nPosition;
    U32 nIndex;
    WAYPOINT Waypoint;
    char sLat[16], sLon[16];
    NAV_FORMAT_ENUM ePosFormat;
    U32 nLang;
    NAV_EDIT_INDEX_FP pSave, pCancel;
    BOOLEAN bLatDirty, bLonDirty, bDirty;
};

struct WPT_SEL_RECORD {
    S32 nPosition, nTop;
    U16* au16SortedIndexes;
    U32 nCount;
    NAV_WPT_SORT_ORDER eSortBy;
    NAV_LAKELIST_SORT_ORDER eSortByLakeList;
    NAV_FORMAT_ENUM ePosFormat;
    U32 nLang;
    NAV_SELECT_WAYPOINT_FP pSelect;
    void (*pSelectLake)(S32 nLake);
    LANG_TEXT* pConfirmation;
};

struct TWR_POINT_SEL_RECORD {
    S32 nPosition, nTop;
    ST_POINT_TYPE_INDEX* atSortedList;
    U32 nCount;
    NAV_WPT_SORT_ORDER eSortBy;
    NAV_LAKELIST_SORT_ORDER eSortByLakeList;
    NAV_FORMAT_ENUM ePosFormat;
    U32 nLang;
    NAV_SELECT_POINT_FP pSelect;
    LANG_TEXT* pConfirmation;
    BOOLEAN bQuillonConnected;
    BOOLEAN bInclLpthStartEnd;
    BOOLEAN bNetworked;
};

struct WPT_SHARE_RECORD {
    S32 nPosition, nTop;
    U16* au16SortedIndexes;
    TMP_SHARE_STATUS* shareStatus;
    U32 nCount;
    U32 sharedCount;
    NAV_WPT_SORT_ORDER eSortBy;
    NAV_FORMAT_ENUM ePosFormat;
    U32 nLang;
    BOOLEAN bIsDirty, bTooMany;
    S32 nCountTooMany;
};

struct RTE_SHARE_RECORD {
    S32 nPosition, nTop;
    U16* au16SortedIndexes;
    U32 nCount, sharedCount;
    NAV_FORMAT_ENUM ePosFormat;
    U32 nLang;
    BOOLEAN bNotShared[NAV_EDIT_LIST_MAX];
    BOOLEAN bIsDirty, bTooMany;
    S32 nCountTooMany;
};

struct RTE_EDIT_RECORD {
    S32 nPosition, nTop;
    U16* au16SortedIndexes;
    RTE_EDIT_STATE eState;
    U32 nCount;
    NAV_WPT_SORT_ORDER eSortBy;
    S32 nRtePosition, nRteTop;
    U32 nIndex;
    ROUTE Route;
    U32 nLang;
    NAV_EDIT_INDEX_FP pSave, pCancel;
    BOOLEAN bDirty;
};

struct RTE_SEL_RECORD {
    S32 nPosition, nTop;
    U16 au16SortedIndexes[NAV_MAX_ROUTES];
    U32 nCount;
    U32 nLang;
    BOOLEAN bAskDirection;
    BOOLEAN bReverse;
    NAV_SELECT_ROUTE_FP pSelect;
    LANG_TEXT* pConfirmation;
};

struct RTE_INFO_RECORD {
    S32 nRteTop;
    U32 nIndex;
    ROUTE Route;
    U32 nLang;
    UNIT_TYPE unitsBRG, unitsDTG;
    double fBRG[NAV_MAX_ROUTE_POINTS];
    double fDTG[NAV_MAX_ROUTE_POINTS];
    // Which legs were computed: a leg whose waypoint is gone has none.
    BOOLEAN bLeg[NAV_MAX_ROUTE_POINTS];
};

struct AIS_EDIT_RECORD {
    AIS_EDIT_STATE eState;
    S32 nPosition;
    U32 nLang;
    char sCPA[8];
    char sTCPA[6];
    float fCPA;
    U32 nTCPA;
    BOOLEAN bCPADirty, bTCPADirty;
};

struct AIS_LIST_RECORD {
    S32 nSelIndex;
    ULONG nMMSI;
    U32 nLang;
    S32 nStartIndex;
};

// --- Module state (RES_NAV_EDIT) -------------------------------------------------------
extern NAV_EDIT_STATE s_eNavEditState;
extern LANG_TEXT* s_pNavEditTitle;
extern BOOLEAN s_bLakeListMode;
extern U16 s_au16SortedIndexes[NAV_EDIT_LIST_MAX];
extern U32 s_aRerservedBuffer2[24001];
extern char s_pTooManyMsg[200];

extern TRK_EDIT_RECORD s_TrkEdit;
extern TRK_SEL_RECORD s_TrkSel;
extern WPT_EDIT_RECORD s_WptEdit;
extern WPT_SEL_RECORD s_WptSel;
extern TWR_POINT_SEL_RECORD s_TwrPointSel;
extern WPT_SHARE_RECORD s_WptShare;
extern RTE_SHARE_RECORD s_RteShare;
extern RTE_EDIT_RECORD s_RteEdit;
extern RTE_SEL_RECORD s_RteSel;
extern RTE_INFO_RECORD s_RteInfo;
extern AIS_EDIT_RECORD s_AisEdit;
extern AIS_LIST_RECORD s_AisList;

typedef BOOLEAN (*NAV_EDIT_ACTION_FP)(void);
namespace navedit {
// The edit-waypoint key tables: in a namespace, since other dialogs of the
// unit keep key tables under the same names.
extern NAV_EDIT_ACTION_FP s_apAction[WPT_EDIT_STATE_COUNT][4];
extern WPT_EDIT_STATE s_aeNextState[WPT_EDIT_STATE_COUNT][4];
} // namespace navedit

// --- Shared steps ----------------------------------------------------------------------
namespace navedit {

void click(bool good);
// The good click on the first event of a press only: held keys scroll
// silently.
void first_click(const MSG_KEY_CHANGE* pKey);
void redraw(void);
// The current language, as a set-up records it in its dialog.
U32 current_language(void);
// The text of a 22-language table in language nLang (English when that
// entry is empty).
const char* text(LANG_TEXT* t, U32 nLang);
// Sets the title and the state, registers the dialog keys and the edit
// layer with draw function pfnDraw.
void open(NAV_EDIT_STATE state, LANG_TEXT* pTitle,
          void (*pfnDraw)(BITMAP*, WINDOW_SPECIFICATION_POINTER) = nullptr);
// Closes the open dialog (nothing when none is open).
void close(void);
// EXIT of a list, and the no answer of its question: closes it, good click.
void close_with_click(void);
// Up and down in a list whose first row is `first` and which shows `rows`
// rows, the first shown row following; false at either end.
bool list_up(S32* pos, S32* top, S32 first);
bool list_down(S32* pos, S32* top, U32 count, S32 rows);
// A list's pick: closes the dialog and gives entry `pos` of `indexes`;
// false, with the bad click, when `pos` is no entry of the `count`.
bool pick(S32 pos, U32 count, const U16* indexes, U16* pIndex);
// The position format of SIPF, F_DD_MM_MMM when it is missing.
NAV_FORMAT_ENUM position_format(void);
// SNWS as the waypoint lists take it: values above 3 as 3, 0 when missing.
NAV_WPT_SORT_ORDER list_order(void);
// Writes SNWS at P_NORMAL.
void store_list_order(NAV_WPT_SORT_ORDER eOrder);
// TRUE while the unit link has found its peer (SNLF).
bool link_found(void);
// The waypoint's position formatted in the map datum of SDTM, a blank after
// the hemisphere letter.
void format_position(const POINT& pt, NAV_FORMAT_ENUM eFormat, U32 nLang, char* sLat, char* sLon);

// Name editing shared by the waypoint, route and track names: next or
// previous alphabet character at the cursor, the cursor's moves.
void name_step(char* sName, S32 nPosition, U32 nLang, bool next);
// Right: the cursor moves on; the terminator under it becomes a blank
// followed by a new terminator. FALSE when nPosition was already at
// nLast (the caller leaves the value then).
bool name_right(char* sName, size_t size, S32* pnPosition, S32 nLast);
// Left: a trailing blank under the cursor goes, then the cursor moves back;
// FALSE when it was at 0 (the caller leaves the value then).
bool name_left(char* sName, S32* pnPosition);
// Cuts the blanks at the end of the name.
void trim_name(char* sName, size_t size);

} // namespace navedit

// --- Dialog key handlers and renderers -------------------------------------------------
BOOLEAN T_NAV_vEditWaypointHandleKeys(const MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_vSelectRouteHandleKeys(const MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_vEditRouteHandleKeys(const MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_EDIT_bShareWaypointsHandleKeys(const MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_EDIT_bShareRoutesHandleKeys(const MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_EDIT_bEditAisCPALimitsHandleKeys(const MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_EDIT_bEditAisListHandleKeys(const MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_vSelectTwrPointHandleKeys(const MSG_KEY_CHANGE* pMsg);
// The lists and dialogs that the dispatcher handles itself; EXIT and the
// cursor only (FALSE for other keys).
BOOLEAN navedit_select_track_keys(const MSG_KEY_CHANGE* pMsg);
BOOLEAN navedit_select_waypoint_keys(const MSG_KEY_CHANGE* pMsg);
BOOLEAN navedit_route_info_keys(const MSG_KEY_CHANGE* pMsg);
BOOLEAN navedit_track_keys(const MSG_KEY_CHANGE* pMsg);

void T_NAV_vEditWaypointRender(BITMAP* pBitmap);
void T_NAV_vSelectWaypointRender(BITMAP* pBitmap);
void T_NAV_vSelectTWRPointRender(BITMAP* pBitmap);
void T_NAV_vSelectRouteRender(BITMAP* pBitmap);
void T_NAV_vRouteInfoRender(BITMAP* pBitmap);
void T_NAV_vShareWaypointsRender(BITMAP* pBitmap);
void T_NAV_vShareRoutesRender(BITMAP* pBitmap);
void T_NAV_vEditRouteRender(BITMAP* pBitmap);
void T_NAV_vEditTrackRender(BITMAP* pBitmap);
void T_NAV_vTrackDefaultsRender(BITMAP* pBitmap);
void T_NAV_vCurrentTrackAppearanceRender(BITMAP* pBitmap);
void T_NAV_vSelectTrackRender(BITMAP* pBitmap);
void T_NAV_vAisLimitsRender(BITMAP* pBitmap);

// The field editors of the edit-waypoint and track dialogs.
BOOLEAN T_NAV_bEWLatUp(void);
BOOLEAN T_NAV_bEWLatDown(void);
BOOLEAN T_NAV_bEWLatRight(void);
BOOLEAN T_NAV_bEWLatLeft(void);
BOOLEAN T_NAV_bEWLonUp(void);
BOOLEAN T_NAV_bEWLonDown(void);
BOOLEAN T_NAV_bEWLonRight(void);
BOOLEAN T_NAV_bEWLonLeft(void);
BOOLEAN T_NAV_bEWIconUp(void);
BOOLEAN T_NAV_bEWIconDown(void);
BOOLEAN T_NAV_bEWNameRight(void);
BOOLEAN T_NAV_bEWNameLeft(void);
BOOLEAN T_NAV_bEWNameUp(void);
BOOLEAN T_NAV_bEWNameDown(void);
BOOLEAN T_NAV_bEWToggleShare(void);
BOOLEAN T_NAV_bEWSave(void);
void T_NAV_vETVisibilityUp(void);
void T_NAV_vETVisibilityDown(void);
void T_NAV_vETStyleUp(void);
void T_NAV_vETStyleDown(void);
void T_NAV_vETColorUp(void);
void T_NAV_vETColorDown(void);

// Saves and cancels.
void T_NAV_vEWSaveCommon(void);
void T_NAV_vEWSave(void);
void T_NAV_vEWCancel(void);
void T_NAV_vETSave(void);
void T_NAV_vEDTSave(void);
void T_NAV_vECTSave(void);
void T_NAV_vETCancel(void);
void T_NAV_vSWSelect(void);
void T_NAV_vSWCancel(void);
void T_NAV_vSTSelect(void);
void T_NAV_vSTCancel(void);
void T_NAV_vSRSelect(void);
void T_NAV_vSRCancel(void);
void T_NAV_vSelectTWRPoint(void);
void T_NAV_vERSave(void);
void T_NAV_vERCancel(void);
void T_NAV_EDIT_vSaveSharedWaypoints(void);
void T_NAV_EDIT_vDoSaveSharedWaypoints(void);
void T_NAV_EDIT_vSaveSharedRoutes(void);
void T_NAV_EDIT_vDoSaveSharedRoutes(void);
void T_NAV_vAisLimitsSave(void);
void T_NAV_vAisLimitsCancel(void);
void T_NAV_vAisLimitsRight(AIS_EDIT_STATE eState);

// The lake list's ranges, sorted by name.
void T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_ORDER eSortBy, U32* pnCount,
                                    U16* pu16Indexes);
int T_NAV_EDIT_nCompareLakeListItemsByName(const void* pW1, const void* pW2);
// The too-much-data question of the share dialogs, composed with bounds
// into s_pTooManyMsg, which s_tooManyText asks in every language.
void navedit_compose_too_many(S32 nWaypointsOver, S32 nRoutesOver);
extern LANG_TEXT s_tooManyText;
// The AIS limit texts: "%5.2fNM" and "%2d:%2d" with blanks as '0', the
// shown values clamped to what the fields hold (99.99 NM, 99:59).
void navedit_format_limits(float fCPA, U32 nTCPA, char (&sCPA)[8], char (&sTCPA)[6]);

// A leg's bearing (degrees, magnetic when unitsBRG asks and IMGV is known)
// and distance (internal distance unit) from map point to map point.
void navedit_leg(const POINT& from, const POINT& to, UNIT_TYPE unitsBRG, double* pBrg,
                 double* pDtg);

// --- Drawing steps the dialogs share (view task, under RES_NAV_EDIT) --------------------
namespace navdraw {

constexpr U32 kFill = 128;
constexpr U32 kFace = 129;
constexpr U32 kMark = 130;
constexpr U32 kFrame = 131;

const FONT_DEF* big(void);
const FONT_DEF* small(void);
S32 width(const FONT_DEF* f, const char* s);
void text(BITMAP* b, S32 x, S32 y, const FONT_DEF* f, const char* s, U32 entry = kFrame);
void line(BITMAP* b, U32 entry, S32 x0, S32 y0, S32 x1, S32 y1);
void box(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 radius, bool filled);
void arrow_right(BITMAP* b, S32 x, S32 baseline);
void arrow_left(BITMAP* b, S32 x, S32 baseline);
// The outer box and the field panel of a field dialog.
void field_dialog(BITMAP* b, S32 outerY, S32 outerH, S32 panelY, S32 panelH);
// A footer panel of two outlines.
void footer(BITMAP* b, S32 x, S32 y, S32 w, S32 h);
// A list frame: an outline in the fill colour, two in the frame colour, the
// face.
void list_frame(BITMAP* b, S32 x, S32 y, S32 w, S32 h);
// A row label at x 300, with the highlight when the row is current.
void label(BITMAP* b, const char* s, S32 baseline, bool highlighted);
// A value box with its bottom at baseline - 5, filled while changed.
void value_box(BITMAP* b, S32 x, S32 baseline, S32 w, bool changing);
// The Save row of the field dialogs.
void save_row(BITMAP* b, const char* s, S32 x, S32 baseline, bool highlighted);
// A name or position text being changed: the character at the cursor in a
// box.
void edit_text(BITMAP* b, S32 x, S32 baseline, const FONT_DEF* f, const char* s, S32 cursor);
// The selected row of a list: outline, fill and the arrow at arrowX.
void selected_row(BITMAP* b, S32 x, S32 baseline, S32 w, S32 arrowX);
// The sort choice of a list's order row: a selection box while selected,
// else the choice in an outline.
void choice_box(BITMAP* b, S32 x, S32 baseline, S32 w, bool selected, LANG_TEXT* const* choices,
                U32 count, U32 current, U32 nLang);
// "Created: TIME" at x and the date right-aligned to end at dateEnd; the
// time loses its seconds when both are wider than 348.
void created_line(BITMAP* b, S32 x, S32 baseline, U32 u32DateTime, U32 nLang, bool trailingBlank,
                  S32 dateEnd);

} // namespace navdraw

// The waypoint manager's shared state: one manager, its lists, the path bar,
// the frame texts, the pop-up windows and their menus and forms. The modules
// of the manager (browse, sort, keys, draw, edit, dump) include this; no
// other subsystem does.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "lang/nav.h"
#include "navstore/store/nav_records.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

#include <cstddef>
#include <string>

// --- Capacities ----------------------------------------------------------------------
constexpr U16 WPM_LIST_MAX = 3150;
constexpr U16 WPM_SHOW_MAX = 32;
constexpr U16 WPM_PATH_DEPTH = 16;
constexpr U16 WPM_PATH_NAME = 20;
// Parent walks give up after this many steps: a damaged tree with a group
// below its own descendant must not hold the navigation or view task.
constexpr int WPM_MAX_PARENT_STEPS = 3000;

typedef enum : S32 {
    MODE_INVALID = 0,
    MODE_BROWSE = 1,
    MODE_EDIT_GROUP = 2,
    MODE_EDIT_ROUTE = 3,
    MODE_MULTI_SELECT = 4,
    MODE_SEARCH = 5,
    MODE_PASTE = 6,
    MODE_WAYPOINTSETTINGS = 7,
    MODE_REORDER_WAYPOINT_IN_ROUTE = 8,
    MODE_LORPATH_SETTINGS = 9,
} GROUP_MGR_MODE;

typedef enum : S32 {
    STATE_SLEEP = 0,
    STATE_ITEM_LIST = 1,
    STATE_OPTIONS_MENU = 2,
    STATE_SORTBY_MENU = 3,
} GROUP_MGR_INPUT_STATE;

typedef enum : S32 {
    SORTBY_ATOZ = 0,
    SORTBY_ZTOA = 1,
    SORTBY_NEWEST = 2,
    SORTBY_OLDEST = 3,
    SORTBY_DISTANCE = 4,
    SORTBY_ICON = 5,
} SORTBY_ORDER;

// The kinds of item an id names, in the order the tests apply.
enum class WpmKind { none, group, waypoint, peer, route, track, lorpath };

// --- Pop-up windows -----------------------------------------------------------------
struct POPUP_WINDOW;
typedef void (*POPUP_DRAW_FP)(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
typedef BOOLEAN (*POPUP_KEY_FP)(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pKey);
typedef void (*POPUP_DESTROY_FP)(POPUP_WINDOW* pWindow);

struct POPUP_WINDOW {
    LANG_TEXT* strTitle;
    BOOLEAN bActive;
    POINT ptAnchor;
    S32 nWidth;
    S32 nHeight;
    const char* const* ppStrFooter;
    POPUP_DRAW_FP pDrawFunc;
    POPUP_KEY_FP pKeyHandleFunc;
    POPUP_DESTROY_FP pDestoryFunc;
    void* pData;
};

typedef enum : S32 {
    GROUP_MGR_MENU_ITEM_STATE_IDLE = 0,
    GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED = 1,
    GROUP_MGR_MENU_ITEM_STATE_EXPANDED = 2,
} GROUP_MGR_MENU_ITEM_STATE;

typedef void (*WPM_ACTION_FP)(S32 nArg);

struct GROUP_MGR_MENU_ITEM {
    GROUP_MGR_MENU_ITEM_STATE status;
    LANG_TEXT* strName;
    GROUP_MGR_MENU_ITEM* parent;
    GROUP_MGR_MENU_ITEM* first_child;
    WPM_ACTION_FP p2Function;
    GROUP_MGR_MENU_ITEM* last;
    GROUP_MGR_MENU_ITEM* next;
};

struct POPUP_MENU_WINDOW {
    POPUP_WINDOW parent;
    GROUP_MGR_MENU_ITEM* pMenu;
    BOOLEAN bVeticalCentered;
};

struct POPUP_ALARMWINDOW {
    POPUP_WINDOW parent;
    // The note's own copy: a composed note dies with its caller.
    char pStrMessage[256];
    U32 nUINoteCountdown;
    void (*pExitHandleFunc)(void);
};

// --- Edit window --------------------------------------------------------------------
typedef enum : char {
    EDIT_TYPE_INVALID = 0,
    EDIT_TYPE_SAVE = 10,
    EDIT_TYPE_STATIC = ' ',
    EDIT_TYPE_00 = '0',
    EDIT_TYPE_01 = '1',
    EDIT_TYPE_03 = '3',
    EDIT_TYPE_05 = '5',
    EDIT_TYPE_07 = '7',
    EDIT_TYPE_09 = '9',
    EDIT_TYPE_NS = 'S',
    EDIT_TYPE_EW = 'W',
    EDIT_TYPE_CHAR = 'C',
    EDIT_TYPE_MIXED_CHAR = 'M',
    EDIT_TYPE_YESNO = 'B',
    EDIT_TYPE_ICON = 'I',
    EDIT_TYPE_ICON_ARRAY = 'A',
    EDIT_TYPE_ICON_VAR = 'V',
    EDIT_TYPE_STRING_LIST = 'L',
    EDIT_TYPE_COLOR = 'O',
    EDIT_TYPE_TRACKSTYLE = 'T',
    EDIT_TYPE_LORPATHCOLOR = 'R',
    EDIT_TYPE_LORPATHSTYLE = 'P',
} GROUP_MGR_EDIT_TYPE;

struct POPUP_EDIT_WINDOW;
struct EDIT_FIELD {
    LANG_TEXT* name;
    S16 highlight;
    GROUP_MGR_EDIT_TYPE type;
    U16 string_len;
    char* value_string;
    const char* candidate_mask;
    S16 left_part_percent;
    BOOLEAN bInactive;
    void (*pHookDataFunc)(POPUP_EDIT_WINDOW* pWindow);
    const void* pDisplayList;
    U16 nDisplayList;
    BOOLEAN bDisabled;
};

struct POPUP_EDIT_WINDOW {
    POPUP_WINDOW parent;
    EDIT_FIELD* pEditFields;
    BOOLEAN bDirty;
    BOOLEAN (*pUpdateDataFunc)(POPUP_EDIT_WINDOW* pWindow);
    void (*pSaveFunc)(void* pData, U16 u16Index);
    void (*pCancelFunc)(U16 u16Index);
    void* pData;
    U16 u32Index;
    BOOLEAN bOutside;
};

typedef enum : S32 {
    GROUP_MULTI_SELECT_INVALID = 0,
    GROUP_MULTI_SELECT_DELETE = 1,
    GROUP_MULTI_SELECT_EXPORT = 2,
    GROUP_MULTI_SELECT_DUPLICATE = 3,
    GROUP_MULTI_SELECT_MOVE = 4,
    GROUP_MULTI_SELECT_SHARE = 5,
    GROUP_MULTI_SELECT_LOCK = 6,
    GROUP_MULTI_SELECT_SHOW = 7,
    GROUP_MULTI_SELECT_HIDE = 8,
    GROUP_MULTI_SELECT_SETWAYPOINTICON = 9,
    GROUP_MULTI_SELECT_EXPORT_TO_QUILLON = 10,
} GROUP_MGR_MULTI_SELECT_MODE;

// --- The state ------------------------------------------------------------------------
struct WpmState {
    GROUP_MGR_MODE mode = MODE_BROWSE;
    GROUP_MGR_INPUT_STATE input = STATE_SLEEP;
    U16 currentGroup = NAV_NO_ID;
    U16 parentGroup = NAV_NO_ID;
    U16 list[WPM_LIST_MAX];
    U16 listCount = 0;
    // Search results: where each was found, and that group's parent.
    U16 listParent[WPM_LIST_MAX];
    U16 listGrandparent[WPM_LIST_MAX];
    U16 show[WPM_SHOW_MAX];
    U16 showCount = 0;
    U16 firstShown = 0;
    U16 highlight = 0;
    U16 maxShow = 12;
    U16 selected[WPM_LIST_MAX];
    U16 selectedParent[WPM_LIST_MAX];
    U16 selectedGrandparent[WPM_LIST_MAX];
    U16 selectedCount = 0;
    U8 selectedInRoute[NAV_MAX_ROUTE_POINTS];
    U16 preview[WPM_LIST_MAX];
    U16 previewCount = 0;
    U16 onChart[WPM_LIST_MAX + 1];
    U16 newMarked = NAV_NO_ID;
    U16 editGroup = NAV_NO_ID;
    POINT rowMenuAnchor{0, 0};
    char path[WPM_PATH_DEPTH][WPM_PATH_NAME + 1];
    U16 pathDepth = 0;
    char high[64];
    char low[64];
    char instruction[256];
    SORTBY_ORDER sortOrder = SORTBY_ATOZ;
    S16 sortChoice = 0;
    POPUP_WINDOW* popup = nullptr;
    POPUP_ALARMWINDOW* note = nullptr;
    U32 navTimerCount = 0;
    bool noteFresh = false;
    POINT previewCentre{0, 0};
    S32 multiSelectKind = 0;
    void (*s_FuncPtr_MultiSelectDone)(void) = nullptr;
    void (*confYes)(void) = nullptr;
    void (*confNo)(void) = nullptr;
};

extern WpmState g_wpm;
// Key clicks given so far, good and bad (a key gives at most one).
struct WpmClicks {
    U32 good = 0;
    U32 bad = 0;
};
extern WpmClicks g_wpmClicks;
// Waypoints and recorded paths marked for the autopilot export, each at
// most 16.
extern S32 g_wpmWaypointsSelected;
extern S32 g_wpmLorpathsSelected;
// The undo list of group editing: bit 31 set for a link removed.
extern U32 g_wpmUndo[WPM_LIST_MAX];
extern U32 g_wpmUndoCount;
// What "Exit and Discard?" undoes: the route as its edit found it, and the
// route or group a "New" form created (0xFFFF for none).
extern ROUTE g_wpmRouteBackupForEdit;
extern U16 g_wpmRouteIndexBackupForEdit;
extern U16 g_wpmRouteIndexBackupForDelete;
extern U16 g_wpmNewAddedItemParentGroupID;
extern U16 g_wpmGroupIndexBackupForDelete;
// Records one change of the edited group while the list has room.
void wpm_undo_append(U16 id, bool removed);
// Width of a text in the list font.
S32 wpm_text_width(const char* s);

// --- Shared helpers ---------------------------------------------------------------------
namespace wpm {

const char* text(LANG_TEXT* t);
void click(bool good);
void redraw(void);
// A change the flash cannot take now (full): an item not made, or one the
// store keeps and writes once there is room; either way the person is told
// that the memory of its kind is full (by default the waypoints', as MARK
// tells it). say_if_unwritten tells it only when the record of `id` (a
// waypoint or group slot) waits for its write.
void say_not_stored(LANG_TEXT* memoryText = &lang::No_Waypoints);
void say_if_unwritten(U16 id);
// The kind of an item id (peer: a waypoint of a networked unit's table).
WpmKind kind_of(U16 id);
// The item's name as a NUL-ended copy (empty for a missing record).
void name_of(U16 id, char* out, size_t size);
// The record of a group header, or null.
const GROUP_HEADER_V1* group_header(U16 id);
const ROUTE* route_of(U16 id);
bool is_mob_waypoint(U16 id);

// Browsing (t_nav_group_browse.cpp).
void fill_window(void);
void page_of(U16 highlightId);
// The preview's chart-scale exponent (8 ... 25) for a bounding box in map
// metres.
S32 scale_for(POINT lo, POINT hi);
void T_NAV_GROUP_vShowGroupList(U16 groupId);
void T_NAV_GROUP_vComputeCenterPosition(const U16* ids, U16 count, POINT* pCentre, POINT* pMin,
                                        POINT* pMax);
U16 highlighted_id(void);
void go_up(void);
// The group's parent, or 0xFFFF.
U16 parent_of(U16 groupId);

// Sorting (t_nav_group_sort.cpp).
void sort_list(SORTBY_ORDER order, U16* ids, U16* pCount);
// The keys the sort orders by: an item's icon (200 to 203 for a group,
// route, track or path), its date-time, and its distance from the boat (0
// for a track, a path's closest point).
U8 item_icon_key(U16 id);
U32 item_date(U16 id);
double item_distance(U16 id);

// The values a form's rows hold as it opens, and whether any row now holds
// another one (trailing blanks aside) (t_nav_group_edit.cpp).
void remember_form_values(const EDIT_FIELD* rows);
bool form_values_changed(const EDIT_FIELD* rows);

// Keys and menus (t_nav_group_keys.cpp).
void open_menu(POPUP_MENU_WINDOW* w, GROUP_MGR_MENU_ITEM* first, POINT anchor, bool centred);
void close_popup(POPUP_WINDOW* w);

// Drawing (t_nav_group_draw.cpp).
U32 font_height(void);
void draw_arrowhead(BITMAP* b, S32 tipX, S32 midY);
BOOLEAN T_NAV_GROUP_bMenuDraw(BITMAP* b, GROUP_MGR_MENU_ITEM* first, POINT anchor, bool centred);
// Where a menu list of `count` items `width` wide goes for an anchor: how
// many items lie above the anchor, and how far it moves left to stay on the
// screen.
struct MenuPlace {
    S32 above;
    S32 shift;
};
MenuPlace menu_place(S32 count, S32 width, POINT anchor, bool centred);

// The label of a sort choice.
LANG_TEXT* sort_label(S32 choice);

// Dumps (t_nav_group_dump.cpp): the waypoint form the chart opens outside
// the manager (its hot menu's Edit Waypoint), one "value LABEL TEXT" line a
// shown field and "field LABEL" for the highlighted one; empty while no
// such form is up. The caller holds RES_NAV_DATA.
std::string outside_form_text(void);

} // namespace wpm

// --- Operations shared between the modules ------------------------------------------------
BOOLEAN T_NAV_GROUP_bEnterGroup(U16 groupId, U16 highlightId);
BOOLEAN T_NAV_GROUP_bEnterRoute(U16 routeId, U16 highlightId);
BOOLEAN T_NAV_GROUP_bEnterDirectory(U16 directoryId, U16 highlightId);
void T_NAV_GROUP_vOpenDirectory(S32 nArg);
void T_NAV_GROUP_vGenerateGroupPath(U16 groupId);
BOOLEAN T_NAV_GROUP_bIsValidAllParentGroup(U16 groupId);
void T_NAV_GROUP_vSwitchToBrowseMode(void);
void T_NAV_GROUP_vExitMainWindow(void);
void T_NAV_GROUP_vComputeChartScale(void);
void T_NAV_GROUP_vShowItemListSortByOrder(void);
void T_NAV_GROUP_vSortByOrder(SORTBY_ORDER order);
void T_NAV_GROUP_vCalDistance(POINT ptWaypointMM, double* fdistance);
void T_NAV_GROUP_vCalGroupDistance(U16 indexGroup, double* fdistance);
void T_NAV_GROUP_vSelectItem(S32 nArg);
BOOLEAN T_NAV_GROUP_bItemSelected(U16 item, U16 directory, U16 parent);
void T_NAV_GROUP_vPackList(void);
BOOLEAN T_NAV_GROUP_bMenuWindowHandleKeys(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pKey);
void T_NAV_GROUP_vMenuWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
void T_NAV_GROUP_vDrawAlarmMessage(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
void T_NAV_GROUP_vDrawAlarmMessageLeft(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
void T_NAV_GROUP_vExitAlarmMessage(void);
void T_NAV_GROUP_vDrawItemInfo(BITMAP* pBitmap, const POINT* pptAnchor, U32 nWidth, U32 nHeight);
void T_NAV_GROUP_vDrawMainFrame(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
char T_NAV_GROUP_cEditWindowStepValue(const EDIT_FIELD* pRow, char cOld, GROUP_MGR_EDIT_TYPE type,
                                      BOOLEAN bForward);
BOOLEAN T_NAV_GROUP_bEditWindowHandleKeys(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pKey);
void T_NAV_GROUP_vEditWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
void T_NAV_GROUP_vEditWindowSaveAndExit(void);
void T_NAV_GROUP_vEditWindowCancelAndExit(void);
void T_NAV_GROUP_vDiscardChangesConfirm(void);
void T_NAV_GROUP_vNavConfYes(void);
void T_NAV_GROUP_vNavConfNo(void);
// Closes a window opened from outside the manager, and the manager with it.
void T_NAV_GROUP_vExitDialog(POPUP_WINDOW* pWindow);
// Makes the root the default group when the default group no longer hangs
// below it.
void T_NAV_GROUP_vUpdateDefaultGroup(void);

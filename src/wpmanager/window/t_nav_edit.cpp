// The edit dialogs' state and life cycle: which dialog is open, opening and
// closing one, the navigation task's key entry and the edit layer's draw
// dispatch, the settings reset, and the field editors of the waypoint and
// track dialogs.
#include "wpmanager/window/t_nav_edit_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "nav/maths/datum.h"
#include "nav/maths/nv_navig.h"
#include "ui/client/u_view.h"
#include "wpmanager/client/t_nav_edit_panel.h"

#include <cctype>
#include <cstring>

NAV_EDIT_STATE s_eNavEditState = NAV_EDIT_NONE;
LANG_TEXT* s_pNavEditTitle = nullptr;
BOOLEAN s_bLakeListMode = FALSE;
U16 s_au16SortedIndexes[NAV_EDIT_LIST_MAX];
U32 s_aRerservedBuffer2[24001];
char s_pTooManyMsg[200];

TRK_EDIT_RECORD s_TrkEdit;
TRK_SEL_RECORD s_TrkSel;
WPT_EDIT_RECORD s_WptEdit;
WPT_SEL_RECORD s_WptSel;
TWR_POINT_SEL_RECORD s_TwrPointSel;
WPT_SHARE_RECORD s_WptShare;
RTE_SHARE_RECORD s_RteShare;
RTE_EDIT_RECORD s_RteEdit;
RTE_SEL_RECORD s_RteSel;
RTE_INFO_RECORD s_RteInfo;
AIS_EDIT_RECORD s_AisEdit;
AIS_LIST_RECORD s_AisList;

namespace {

constexpr WPT_EDIT_STATE N = WPT_EDIT_NONE;

// The edit-waypoint key table by field state and cursor column (up, right,
// down, left): an action, or the state to go to.
constexpr NAV_EDIT_ACTION_FP kActions[WPT_EDIT_STATE_COUNT][4] = {
    {},
    {},
    {T_NAV_bEWNameUp, T_NAV_bEWNameRight, T_NAV_bEWNameDown, T_NAV_bEWNameLeft},
    {},
    {T_NAV_bEWLatUp, T_NAV_bEWLatRight, T_NAV_bEWLatDown, T_NAV_bEWLatLeft},
    {},
    {T_NAV_bEWLonUp, T_NAV_bEWLonRight, T_NAV_bEWLonDown, T_NAV_bEWLonLeft},
    {},
    {T_NAV_bEWIconUp, nullptr, T_NAV_bEWIconDown, nullptr},
    {},
    {T_NAV_bEWToggleShare, nullptr, T_NAV_bEWToggleShare, nullptr},
    {nullptr, T_NAV_bEWSave, nullptr, nullptr},
};

constexpr WPT_EDIT_STATE kNextStates[WPT_EDIT_STATE_COUNT][4] = {
    {N, N, N, N},
    {WPT_EDIT_NAME, WPT_EDIT_NAME_VALUE, WPT_EDIT_LAT, WPT_EDIT_NAME},
    {N, N, N, N},
    {WPT_EDIT_NAME, WPT_EDIT_LAT_VALUE, WPT_EDIT_LON, WPT_EDIT_NAME},
    {N, N, N, N},
    {WPT_EDIT_LAT, WPT_EDIT_LON_VALUE, WPT_EDIT_ICON, WPT_EDIT_LAT},
    {N, N, N, N},
    {WPT_EDIT_LON, WPT_EDIT_ICON_VALUE, WPT_EDIT_SAVE, WPT_EDIT_LON},
    {N, WPT_EDIT_SAVE, N, WPT_EDIT_ICON},
    {WPT_EDIT_ICON, WPT_EDIT_SHARE_VALUE, WPT_EDIT_SAVE, WPT_EDIT_ICON},
    {N, WPT_EDIT_SAVE, N, WPT_EDIT_SHARE},
    {WPT_EDIT_ICON, N, WPT_EDIT_SAVE, WPT_EDIT_ICON},
};

void set_row(WPT_EDIT_STATE row, WPT_EDIT_STATE up, WPT_EDIT_STATE right, WPT_EDIT_STATE down,
             WPT_EDIT_STATE left) {
    navedit::s_aeNextState[row][0] = up;
    navedit::s_aeNextState[row][1] = right;
    navedit::s_aeNextState[row][2] = down;
    navedit::s_aeNextState[row][3] = left;
}

// The hemisphere letter the position formatter writes for the sign, so the
// editor toggles exactly the letters the text holds.
char hemisphere(bool latitude, bool positive, U32 nLang) {
    char s[24] = {};
    U_NAV_vFormatPosition(latitude ? D_POSITION_LAT : D_POSITION_LON, positive ? 1.0 : -1.0, s,
                          F_DD_MM_MMM, nLang, IPS_SPACE);
    return s[0];
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// One step of a latitude or longitude digit or hemisphere letter, the range
// of a digit by the character before it.
void step_position_digit(char* s, S32 pos, bool up, bool latitude, U32 nLang) {
    if (pos < 0 || pos >= 15) return;
    char& c = s[pos];
    const char a = hemisphere(latitude, true, nLang);
    const char b = hemisphere(latitude, false, nLang);
    if (c == a) {
        c = b;
        return;
    }
    if (c == b) {
        c = a;
        return;
    }
    if (!is_digit(c)) return;
    const char p = pos > 0 ? s[pos - 1] : '\0';
    char top = '9';
    if (p == ' ')
        top = latitude ? '7' : '1';
    else if (p == static_cast<char>(0xBA) || p == '\'')
        top = '5';
    if (up)
        c = c >= top ? '0' : static_cast<char>(c + 1);
    else
        c = c <= '0' ? top : static_cast<char>(c - 1);
}

// The cursor on the position text: right past non-digits, FALSE at the end.
bool position_right(const char* s, S32* pn) {
    S32 n = *pn + 1;
    while (n < 15 && s[n] != '\0' && !is_digit(s[n]))
        ++n;
    if (n >= 15 || s[n] == '\0') return false;
    *pn = n;
    return true;
}

// Left to the nearest digit before the cursor, or the hemisphere letter.
void position_left(const char* s, S32* pn) {
    S32 n = *pn - 1;
    while (n > 0 && !is_digit(s[n]))
        --n;
    *pn = n < 0 ? 0 : n;
}

void track_click(bool changed) {
    navedit::click(changed);
}

} // namespace

NAV_EDIT_ACTION_FP navedit::s_apAction[WPT_EDIT_STATE_COUNT][4];
WPT_EDIT_STATE navedit::s_aeNextState[WPT_EDIT_STATE_COUNT][4];

namespace {
// The key tables start as given, the plain variant; the list records point
// into the two shared buffers (one dialog is open at a time).
struct AtStart {
    AtStart() {
        std::memcpy(navedit::s_apAction, kActions, sizeof kActions);
        std::memcpy(navedit::s_aeNextState, kNextStates, sizeof kNextStates);
        s_WptSel.au16SortedIndexes = s_au16SortedIndexes;
        s_WptShare.au16SortedIndexes = s_au16SortedIndexes;
        s_RteShare.au16SortedIndexes = s_au16SortedIndexes;
        s_RteEdit.au16SortedIndexes = s_au16SortedIndexes;
        s_TwrPointSel.atSortedList = reinterpret_cast<ST_POINT_TYPE_INDEX*>(s_aRerservedBuffer2);
        s_WptShare.shareStatus = reinterpret_cast<TMP_SHARE_STATUS*>(s_aRerservedBuffer2);
    }
} s_atStart;
} // namespace

namespace navedit {

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void first_click(const MSG_KEY_CHANGE* pKey) {
    if (pKey == nullptr || pKey->count <= 1) click(true);
}

void redraw(void) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

U32 current_language(void) {
    const int lang = nCurrentLanguage;
    return lang >= 0 && lang < NUMBER_OF_LANGUAGES ? static_cast<U32>(lang) : 0;
}

const char* text(LANG_TEXT* t, U32 nLang) {
    if (t == nullptr) return "";
    const char* s = (*t)[nLang < NUMBER_OF_LANGUAGES ? nLang : 0];
    if (s == nullptr || *s == '\0') s = (*t)[0];
    return s ? s : "";
}

void open(NAV_EDIT_STATE state, LANG_TEXT* pTitle,
          void (*pfnDraw)(BITMAP*, WINDOW_SPECIFICATION_POINTER)) {
    s_pNavEditTitle = pTitle;
    s_eNavEditState = state;
    U_KEYBOARD_bRegisterKeys(M_NAV, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                             REGISTER_DIALOG_BOX);
    U_VIEW_bRegisterLayer(pfnDraw ? pfnDraw : T_NAV_EDIT_vRender, NAV_EDIT_LAYER, USED_BY_ALL, 0, 0,
                          TRUE, nullptr, nullptr, nullptr);
    redraw();
}

void close(void) {
    if (s_eNavEditState == NAV_EDIT_NONE) return;
    s_eNavEditState = NAV_EDIT_NONE;
    U_KEYBOARD_bUnregisterKeys(M_NAV, 0xFFFE);
    U_VIEW_bUnRegisterLayer(NAV_EDIT_LAYER);
    redraw();
}

void close_with_click(void) {
    close();
    click(true);
}

bool list_up(S32* pos, S32* top, S32 first) {
    if (*pos <= first) return false;
    --*pos;
    if (*pos < *top) *top = *pos;
    return true;
}

bool list_down(S32* pos, S32* top, U32 count, S32 rows) {
    if (*pos >= static_cast<S32>(count) - 1) return false;
    ++*pos;
    if (*pos > *top + rows - 1) ++*top;
    return true;
}

bool pick(S32 pos, U32 count, const U16* indexes, U16* pIndex) {
    const bool entry = pos >= 0 && static_cast<U32>(pos) < count;
    if (entry) *pIndex = indexes[pos];
    close();
    if (!entry) click(false);
    return entry;
}

NAV_FORMAT_ENUM position_format(void) {
    U32 f = 0;
    if (!db_read_stored_u32(FCID("SIPF"), &f) || f < F_DD_DDDDD || f > F_DD_MM_SS)
        return F_DD_MM_MMM;
    return static_cast<NAV_FORMAT_ENUM>(f);
}

NAV_WPT_SORT_ORDER list_order(void) {
    U32 v = 0;
    if (!db_read_stored_u32(FCID("SNWS"), &v)) return NAV_WPT_SORT_BY_NAME;
    return static_cast<NAV_WPT_SORT_ORDER>(v > 3 ? 3 : v);
}

void store_list_order(NAV_WPT_SORT_ORDER eOrder) {
    H_DATABASE_bUpdateValueU32(FCID("SNWS"), static_cast<U32>(eOrder), P_NORMAL);
}

bool link_found(void) {
    BOOLEAN found = FALSE;
    return db_read_valid_bool(FCID("SNLF"), &found) && found;
}

void format_position(const POINT& pt, NAV_FORMAT_ENUM eFormat, U32 nLang, char* sLat, char* sLon) {
    POSITION deg{};
    nv_MeterToDegr(&pt, &deg);
    double lat = deg.lat, lon = deg.lon;
    U32 datum = 0;
    if (db_read_valid_u32(FCID("SDTM"), &datum))
        WGS84_2_Datum(deg.lat, deg.lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
    U_NAV_vFormatPosition(D_POSITION_LAT, lat, sLat, eFormat, nLang, IPS_SPACE);
    U_NAV_vFormatPosition(D_POSITION_LON, lon, sLon, eFormat, nLang, IPS_SPACE);
}

void name_step(char* sName, S32 nPosition, U32 nLang, bool next) {
    if (nPosition < 0) return;
    char& c = sName[nPosition];
    c = next ? T_NAV_cNextCharInAlphabet(nLang, c) : T_NAV_cPrevCharInAlphabet(nLang, c);
}

bool name_right(char* sName, size_t size, S32* pnPosition, S32 nLast) {
    if (*pnPosition >= nLast || static_cast<size_t>(*pnPosition) + 2 >= size) return false;
    ++*pnPosition;
    if (sName[*pnPosition] == '\0') {
        sName[*pnPosition] = ' ';
        sName[*pnPosition + 1] = '\0';
    }
    return true;
}

bool name_left(char* sName, S32* pnPosition) {
    const S32 n = *pnPosition;
    if (n >= 0 && sName[n] == ' ' && sName[n + 1] == '\0') sName[n] = '\0';
    if (n <= 0) {
        *pnPosition = 0;
        return false;
    }
    *pnPosition = n - 1;
    return true;
}

void trim_name(char* sName, size_t size) {
    size_t end = strnlen(sName, size);
    while (end > 0 && sName[end - 1] == ' ')
        sName[--end] = '\0';
}

} // namespace navedit

// --- Field editors of the edit-waypoint dialog -----------------------------------------

BOOLEAN T_NAV_bEWLatUp(void) {
    step_position_digit(s_WptEdit.sLat, s_WptEdit.nPosition, true, true, s_WptEdit.nLang);
    s_WptEdit.bDirty = s_WptEdit.bLatDirty = TRUE;
    return TRUE;
}

BOOLEAN T_NAV_bEWLatDown(void) {
    step_position_digit(s_WptEdit.sLat, s_WptEdit.nPosition, false, true, s_WptEdit.nLang);
    s_WptEdit.bDirty = s_WptEdit.bLatDirty = TRUE;
    return TRUE;
}

BOOLEAN T_NAV_bEWLonUp(void) {
    step_position_digit(s_WptEdit.sLon, s_WptEdit.nPosition, true, false, s_WptEdit.nLang);
    s_WptEdit.bDirty = s_WptEdit.bLonDirty = TRUE;
    return TRUE;
}

BOOLEAN T_NAV_bEWLonDown(void) {
    step_position_digit(s_WptEdit.sLon, s_WptEdit.nPosition, false, false, s_WptEdit.nLang);
    s_WptEdit.bDirty = s_WptEdit.bLonDirty = TRUE;
    return TRUE;
}

BOOLEAN T_NAV_bEWLatRight(void) {
    if (!position_right(s_WptEdit.sLat, &s_WptEdit.nPosition)) {
        s_WptEdit.nPosition = 0;
        s_WptEdit.eState = WPT_EDIT_LON;
    }
    return TRUE;
}

BOOLEAN T_NAV_bEWLatLeft(void) {
    if (s_WptEdit.nPosition <= 0) {
        s_WptEdit.nPosition = 0;
        s_WptEdit.eState = WPT_EDIT_LAT;
        return TRUE;
    }
    position_left(s_WptEdit.sLat, &s_WptEdit.nPosition);
    return TRUE;
}

BOOLEAN T_NAV_bEWIconUp(void) {
    U8& icon = s_WptEdit.Waypoint.u8Icon;
    if (icon == 0 || icon > NAV_ICON_LAST)
        icon = NAV_ICON_LAST;
    else if (--icon == MOB_ICON)
        icon = MOB_ICON - 1;
    s_WptEdit.bDirty = TRUE;
    return TRUE;
}

BOOLEAN T_NAV_bEWIconDown(void) {
    U8& icon = s_WptEdit.Waypoint.u8Icon;
    ++icon;
    if (icon == MOB_ICON) icon = MOB_ICON + 1;
    if (icon > NAV_ICON_LAST) icon = 0;
    s_WptEdit.bDirty = TRUE;
    return TRUE;
}

namespace {
// The working copy's name as a terminated text: the record holds 12
// characters without a terminator when full, so the editor works on a copy
// one longer.
struct NameEdit {
    char s[sizeof(WAYPOINT::sName) + 2] = {};
    NameEdit() { std::memcpy(s, s_WptEdit.Waypoint.sName, sizeof(WAYPOINT::sName)); }
    ~NameEdit() {
        std::memset(s_WptEdit.Waypoint.sName, 0, sizeof(WAYPOINT::sName));
        std::memcpy(s_WptEdit.Waypoint.sName, s, strnlen(s, sizeof(WAYPOINT::sName)));
    }
};
} // namespace

BOOLEAN T_NAV_bEWNameRight(void) {
    NameEdit name;
    if (navedit::name_right(name.s, sizeof name.s, &s_WptEdit.nPosition, 10)) return TRUE;
    // Past the eleventh character the name ends: blanks under and before
    // the cursor go, a character under it stays.
    const S32 n = s_WptEdit.nPosition;
    if (name.s[n] == ' ') {
        S32 end = n;
        while (end > 0 && name.s[end - 1] == ' ')
            --end;
        name.s[end] = '\0';
    } else {
        name.s[n + 1] = '\0';
    }
    s_WptEdit.nPosition = 0;
    s_WptEdit.eState = WP_KIND(&s_WptEdit.Waypoint) == WP_KIND_MOB ? WPT_EDIT_SAVE : WPT_EDIT_LAT;
    return TRUE;
}

BOOLEAN T_NAV_bEWNameLeft(void) {
    NameEdit name;
    if (!navedit::name_left(name.s, &s_WptEdit.nPosition)) s_WptEdit.eState = WPT_EDIT_NAME;
    return TRUE;
}

BOOLEAN T_NAV_bEWNameUp(void) {
    NameEdit name;
    navedit::name_step(name.s, s_WptEdit.nPosition, s_WptEdit.nLang, true);
    s_WptEdit.bDirty = TRUE;
    return TRUE;
}

BOOLEAN T_NAV_bEWNameDown(void) {
    NameEdit name;
    navedit::name_step(name.s, s_WptEdit.nPosition, s_WptEdit.nLang, false);
    s_WptEdit.bDirty = TRUE;
    return TRUE;
}

// --- Track steppers, without wrap-around -----------------------------------------------

void T_NAV_vETVisibilityUp(void) {
    if (!s_TrkEdit.bVisible) return track_click(false);
    s_TrkEdit.bVisible = FALSE;
    s_TrkEdit.bVisibleDirty = s_TrkEdit.bDirty = TRUE;
    track_click(true);
}

void T_NAV_vETVisibilityDown(void) {
    if (s_TrkEdit.bVisible) return track_click(false);
    s_TrkEdit.bVisible = TRUE;
    s_TrkEdit.bVisibleDirty = s_TrkEdit.bDirty = TRUE;
    track_click(true);
}

void T_NAV_vETStyleUp(void) {
    if (s_TrkEdit.u32Style == 0) return track_click(false);
    --s_TrkEdit.u32Style;
    s_TrkEdit.bStyleDirty = s_TrkEdit.bDirty = TRUE;
    track_click(true);
}

void T_NAV_vETStyleDown(void) {
    if (s_TrkEdit.u32Style >= TRACK_STYLE_COLOR_BY_DEPTH) return track_click(false);
    ++s_TrkEdit.u32Style;
    s_TrkEdit.bStyleDirty = s_TrkEdit.bDirty = TRUE;
    track_click(true);
}

void T_NAV_vETColorUp(void) {
    if (s_TrkEdit.u32ActualColor == 0) return track_click(false);
    --s_TrkEdit.u32ActualColor;
    s_TrkEdit.bUseRandomColor = FALSE;
    s_TrkEdit.bColorDirty = s_TrkEdit.bDirty = TRUE;
    track_click(true);
}

void T_NAV_vETColorDown(void) {
    if (s_TrkEdit.u32ActualColor >= MAX_TRACK_COLOR_OPTIONS) return track_click(false);
    ++s_TrkEdit.u32ActualColor;
    s_TrkEdit.bColorDirty = s_TrkEdit.bDirty = TRUE;
    track_click(true);
}

int T_NAV_EDIT_nStrcmpIgnoreCase(const char* s1, const char* s2) {
    const auto fold = [](unsigned char c) {
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    };
    for (;; ++s1, ++s2) {
        const unsigned char a = fold(static_cast<unsigned char>(*s1));
        const unsigned char b = fold(static_cast<unsigned char>(*s2));
        if (a != b || a == '\0') return a < b ? -1 : a > b ? 1 : 0;
    }
}

// --- Key table variants ----------------------------------------------------------------

void T_NAV_EDIT_vResetWyptStateTable(void) {
    set_row(WPT_EDIT_ICON, WPT_EDIT_LON, WPT_EDIT_ICON_VALUE, WPT_EDIT_SAVE, WPT_EDIT_LON);
    set_row(WPT_EDIT_ICON_VALUE, N, WPT_EDIT_SAVE, N, WPT_EDIT_ICON);
    set_row(WPT_EDIT_SAVE, WPT_EDIT_ICON, N, WPT_EDIT_SAVE, WPT_EDIT_ICON);
}

void T_NAV_EDIT_vUpdateWyptStateTable(void) {
    set_row(WPT_EDIT_ICON, WPT_EDIT_LON, WPT_EDIT_ICON_VALUE, WPT_EDIT_SHARE, WPT_EDIT_LON);
    set_row(WPT_EDIT_ICON_VALUE, N, WPT_EDIT_SHARE, N, WPT_EDIT_ICON);
    set_row(WPT_EDIT_SAVE, WPT_EDIT_SHARE, N, WPT_EDIT_SAVE, WPT_EDIT_SHARE);
}

// --- Life cycle and dispatch -----------------------------------------------------------

void T_NAV_EDIT_vResetState(void) {
    navedit::close();
}

void T_NAV_EDIT_vReset(U32 u32Priority) {
    MutexHold edit(RES_NAV_EDIT);
    navedit::close();
    H_DATABASE_bUpdateEverythingU32(FCID("SNWS"), NAV_WPT_SORT_BY_NAME, u32Priority, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
}

BOOLEAN T_NAV_EDIT_bHandleKeys(const MSG_KEY_CHANGE* pKey) {
    if (pKey == nullptr) return FALSE;
    MutexHold edit(RES_NAV_EDIT);
    BOOLEAN used = FALSE;
    switch (s_eNavEditState) {
    case NAV_EDIT_SELECT_TRACK:
        used = navedit_select_track_keys(pKey);
        break;
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
    case NAV_EDIT_TRACK:
    case NAV_EDIT_TRACK_DEFAULT:
        used = navedit_track_keys(pKey);
        break;
    case NAV_EDIT_SELECT_WAYPOINT:
        used = navedit_select_waypoint_keys(pKey);
        break;
    case NAV_EDIT_ROUTE_INFO:
        used = navedit_route_info_keys(pKey);
        break;
    case NAV_EDIT_WAYPOINT:
        used = T_NAV_vEditWaypointHandleKeys(pKey);
        break;
    case NAV_EDIT_SELECT_ROUTE:
        used = T_NAV_vSelectRouteHandleKeys(pKey);
        break;
    case NAV_EDIT_ROUTE:
        used = T_NAV_vEditRouteHandleKeys(pKey);
        break;
    case NAV_EDIT_SHARE_WAYPOINTS:
        used = T_NAV_EDIT_bShareWaypointsHandleKeys(pKey);
        break;
    case NAV_EDIT_SHARE_ROUTES:
        used = T_NAV_EDIT_bShareRoutesHandleKeys(pKey);
        break;
    case NAV_EDIT_AIS_CPA_LIMIT:
        used = T_NAV_EDIT_bEditAisCPALimitsHandleKeys(pKey);
        break;
    case NAV_AIS_LIST:
        used = T_NAV_EDIT_bEditAisListHandleKeys(pKey);
        break;
    case NAV_EDIT_SELECT_TWR_POINT:
        used = T_NAV_vSelectTwrPointHandleKeys(pKey);
        break;
    case NAV_EDIT_NONE:
        break;
    }
    if (used) {
        navedit::redraw();
        return TRUE;
    }
    // While a dialog is open the keys that would act on the chart under it
    // are swallowed; the others reach the rest of the unit.
    constexpr U32 kSwallowed =
        KEY_MASK_GOTO | KEY_MASK_INFO | KEY_MASK_MARK | KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT;
    if (s_eNavEditState != NAV_EDIT_NONE && (pKey->key & kSwallowed) != 0) {
        navedit::click(false);
        navedit::redraw();
        return TRUE;
    }
    return FALSE;
}

void T_NAV_EDIT_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (pBitmap == nullptr) return;
    MutexHold edit(RES_NAV_EDIT);
    switch (s_eNavEditState) {
    case NAV_EDIT_SELECT_TRACK:
        T_NAV_vSelectTrackRender(pBitmap);
        break;
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
        T_NAV_vCurrentTrackAppearanceRender(pBitmap);
        break;
    case NAV_EDIT_TRACK:
        T_NAV_vEditTrackRender(pBitmap);
        break;
    case NAV_EDIT_TRACK_DEFAULT:
        T_NAV_vTrackDefaultsRender(pBitmap);
        break;
    case NAV_EDIT_SELECT_WAYPOINT:
        T_NAV_vSelectWaypointRender(pBitmap);
        break;
    case NAV_EDIT_WAYPOINT:
        T_NAV_vEditWaypointRender(pBitmap);
        break;
    case NAV_EDIT_SELECT_ROUTE:
        T_NAV_vSelectRouteRender(pBitmap);
        break;
    case NAV_EDIT_ROUTE:
        T_NAV_vEditRouteRender(pBitmap);
        break;
    case NAV_EDIT_ROUTE_INFO:
        T_NAV_vRouteInfoRender(pBitmap);
        break;
    case NAV_EDIT_SHARE_WAYPOINTS:
        T_NAV_vShareWaypointsRender(pBitmap);
        break;
    case NAV_EDIT_SHARE_ROUTES:
        T_NAV_vShareRoutesRender(pBitmap);
        break;
    case NAV_EDIT_AIS_CPA_LIMIT:
        T_NAV_vAisLimitsRender(pBitmap);
        break;
    case NAV_EDIT_SELECT_TWR_POINT:
        T_NAV_vSelectTWRPointRender(pBitmap);
        break;
    case NAV_AIS_LIST: // the list draws itself
    case NAV_EDIT_NONE:
        break;
    }
}

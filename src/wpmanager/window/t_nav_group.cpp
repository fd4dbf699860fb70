// The waypoint manager's window: opening and closing it, the browse mode's
// texts, the timed notes and their count-down, and what the other tasks ask
// of the open manager.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "chart/views/t_chart_nav.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "lang/readouts.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_menu.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"
#include "nav/note/t_nav_note.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

WpmState g_wpm;
WpmClicks g_wpmClicks;

namespace {

constexpr U32 kAllButCursor = 0xFFEF;
constexpr U32 kUnregisterMask = 0xFFFE;

POPUP_ALARMWINDOW s_NoteCentre;
POPUP_ALARMWINDOW s_NoteLeft;

void set_note(POPUP_ALARMWINDOW* w, const char* pcText, U32 u32Seconds, POPUP_DRAW_FP draw) {
    snprintf(w->pStrMessage, sizeof w->pStrMessage, "%s", pcText ? pcText : "");
    w->parent.pDrawFunc = draw;
    w->nUINoteCountdown = u32Seconds;
    w->pExitHandleFunc = T_NAV_GROUP_vExitAlarmMessage;
    w->parent.bActive = TRUE;
    g_wpm.note = w;
    g_wpm.noteFresh = true;
    wpm::redraw();
}

// The default group's path, outermost first, cut where the next name would
// take the text past 127 characters.
void default_group_path(char* out, size_t size) {
    char names[WPM_MAX_PARENT_STEPS > 64 ? 64 : WPM_MAX_PARENT_STEPS][13];
    int n = 0;
    size_t len = 0;
    U16 g = T_NAV_GROUP_DATA_nGetDefaultGroup();
    for (int steps = 0; g != NAV_NO_ID && n < 64 && steps < WPM_MAX_PARENT_STEPS; ++steps) {
        const GROUP_HEADER_V1* h = wpm::group_header(g);
        if (!h) break;
        char name[13];
        wpm::name_of(g, name, sizeof name);
        if (len + strlen(name) + 1 > 127) break;
        len += strlen(name) + 1;
        memcpy(names[n++], name, sizeof name);
        g = h->u16ParentIndex;
    }
    out[0] = '\0';
    for (int i = n - 1; i >= 0; --i) {
        strncat(out, names[i], size - strlen(out) - 1);
        if (i > 0) strncat(out, "/", size - strlen(out) - 1);
    }
}

} // namespace

namespace wpm {

const char* text(LANG_TEXT* t) {
    if (!t) return "";
    const int lang = nCurrentLanguage;
    const char* s = (*t)[lang >= 0 && lang < NUMBER_OF_LANGUAGES ? lang : 0];
    return s && *s ? s : (*t)[0];
}

void click(bool good) {
    ++(good ? g_wpmClicks.good : g_wpmClicks.bad);
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void redraw(void) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void say_not_stored(LANG_TEXT* memoryText) {
    T_NAV_vSetNavUIError(memoryText);
}

void say_if_unwritten(U16 id) {
    const S32 slot = id < NAV_MAX_WAYPOINTS ? id : NAV_GROUP_SLOT(id);
    if (slot >= 0 && nav_nvram_unwritten(NAV_DIR_WAYPOINTS, static_cast<U16>(slot)))
        say_not_stored();
}

WpmKind kind_of(U16 id) {
    if (id == NAV_NO_ID) return WpmKind::none;
    if ((id & 0xC000) == 0xC000 && (id & 0x0FFF) < NAV_MAX_WAYPOINTS) return WpmKind::group;
    if ((id & 0xC000) == 0 && (id & 0x0FFF) < NAV_MAX_WAYPOINTS)
        return NAV_ID_TABLE(id) == 0 ? WpmKind::waypoint : WpmKind::peer;
    if (NAV_IS_ROUTE_ID(id)) return WpmKind::route;
    if (NAV_IS_TRACK_ID(id, T_NAV_GROUP_DATA_u16Getu7UnitID())) return WpmKind::track;
    if (NAV_IS_LORPATH_ID(id)) return WpmKind::lorpath;
    return WpmKind::none;
}

const GROUP_HEADER_V1* group_header(U16 id) {
    if (kind_of(id) != WpmKind::group) return nullptr;
    const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
    if (!s || (s->header.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_HEADER) return nullptr;
    return &s->header;
}

const ROUTE* route_of(U16 id) {
    if (kind_of(id) != WpmKind::route) return nullptr;
    const ROUTE* r = T_NAV_pGetRoute(NAV_ROUTE_INDEX(id));
    return r && !RT_IS_FREE(r) ? r : nullptr;
}

bool is_mob_waypoint(U16 id) {
    const WpmKind k = kind_of(id);
    if (k != WpmKind::waypoint && k != WpmKind::peer) return false;
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    return w && WP_KIND(w) == WP_KIND_MOB;
}

void name_of(U16 id, char* out, size_t size) {
    if (!out || size == 0) return;
    const char* src = nullptr;
    size_t len = 0;
    switch (kind_of(id)) {
    case WpmKind::group:
        if (const GROUP_HEADER_V1* h = group_header(id)) src = h->sName, len = sizeof h->sName;
        break;
    case WpmKind::waypoint:
    case WpmKind::peer:
        if (const WAYPOINT* w = T_NAV_pGetWaypoint(id); w && WP_IS_WAYPOINT_KIND(WP_KIND(w)))
            src = w->sName, len = sizeof w->sName;
        break;
    case WpmKind::route:
        if (const ROUTE* r = route_of(id)) src = r->sName, len = sizeof r->sName;
        break;
    case WpmKind::track:
        if (const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NAV_TRACK_INDEX(id));
            t && t->u16Count != 0)
            src = t->sName, len = sizeof t->sName;
        break;
    case WpmKind::lorpath:
        if (const LORPATH_HEADER* p = T_NAV_pGetLorpathHeader(NAV_LORPATH_INDEX(id));
            p && p->nCount != 0)
            src = p->sName, len = sizeof p->sName;
        break;
    case WpmKind::none:
        break;
    }
    if (!src) {
        out[0] = '\0';
        return;
    }
    const size_t n = std::min(strnlen(src, len), size - 1);
    memcpy(out, src, n);
    out[n] = '\0';
}

LANG_TEXT* sort_label(S32 choice) {
    static LANG_TEXT* const kLabels[] = {&lang::A_to_Z, &lang::Z_to_A,   &lang::Newest,
                                         &lang::Oldest, &lang::Distance, &lang::Wpm_Icon};
    return choice >= 0 && choice < 6 ? kLabels[choice] : kLabels[0];
}

} // namespace wpm

void T_NAV_GROUP_vSwitchToBrowseMode(void) {
    char path[160];
    default_group_path(path, sizeof path);
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s: %s", wpm::text(&lang::Default_Group),
             path);
    snprintf(g_wpm.high, sizeof g_wpm.high, "%s",
             wpm::kind_of(g_wpm.currentGroup) == WpmKind::route ? wpm::text(&lang::Reverse)
                                                                : wpm::text(&lang::Sort_By));
    snprintf(g_wpm.low, sizeof g_wpm.low, "%s", wpm::text(&lang::Options));
    g_wpm.mode = MODE_BROWSE;
    T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vSetup(void) {
    T_MENU_vUpdateActivateMenu(MAIN_GRP_MENU);
    T_NAV_GROUP_vSwitchToBrowseMode();
    g_wpm.s_FuncPtr_MultiSelectDone = nullptr;
    g_wpm.multiSelectKind = 0;
    g_wpm.highlight = 0;
    g_wpm.pathDepth = 1;
    g_wpm.input = STATE_ITEM_LIST;
    const U32 h = wpm::font_height();
    g_wpm.maxShow = static_cast<U16>((429 - 5 * h) / (h + 9));
    if (g_wpm.maxShow > WPM_SHOW_MAX) g_wpm.maxShow = WPM_SHOW_MAX;
    const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
    const WpmKind k = wpm::kind_of(def);
    if (k == WpmKind::group)
        T_NAV_GROUP_bEnterGroup(def, NAV_NO_ID);
    else if (k == WpmKind::route)
        T_NAV_GROUP_bEnterRoute(def, NAV_NO_ID);
    T_NAV_GROUP_vComputeChartScale();
    if (k != WpmKind::route) T_NAV_GROUP_vGenerateGroupPath(def);
    U_KEYBOARD_bRegisterKeys(M_NAV, kAllButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                             REGISTER_DIALOG_BOX);
    U_VIEW_bRegisterLayer(T_NAV_GROUP_vRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
    T_CHART_vEnableChartInPopupWindow(TRUE);
    wpm::click(true);
}

void T_NAV_GROUP_vExitMainWindow(void) {
    if (g_wpm.input == STATE_SLEEP) return;
    g_wpm.input = STATE_SLEEP;
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    T_CHART_vEnableChartInPopupWindow(FALSE);
    U_KEYBOARD_bUnregisterKeys(M_NAV, kUnregisterMask);
    U_VIEW_bUnRegisterLayer(NAV_GROUP_MAIN_LAYER);
    T_MENU_vUpdateActivateMenu(NO_MENU);
}

void T_NAV_GROUP_vReset(void) {
    T_NAV_GROUP_vExitMainWindow();
}

void T_NAV_GROUP_vShutdown(void) {
    if (g_wpm.input == STATE_SLEEP) return;
    g_wpm.input = STATE_SLEEP;
    U_KEYBOARD_bUnregisterKeys(M_NAV, kUnregisterMask);
    U_VIEW_bUnRegisterLayer(NAV_GROUP_MAIN_LAYER);
    T_CHART_vEnableChartInPopupWindow(FALSE);
}

namespace {
// The forms shown outside the manager: the note, then the form, drawn under
// the navigation data lock as the manager's own frame is.
void draw_outside(BITMAP* pBitmap) {
    MutexHold lock(RES_NAV_DATA);
    if (g_wpm.note && g_wpm.note->parent.bActive && g_wpm.note->parent.pDrawFunc)
        g_wpm.note->parent.pDrawFunc(&g_wpm.note->parent, pBitmap);
    if (g_wpm.popup && g_wpm.popup->bActive && g_wpm.popup->pDrawFunc)
        g_wpm.popup->pDrawFunc(g_wpm.popup, pBitmap);
}
} // namespace

void T_NAV_GROUP_vWaypointSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    draw_outside(pBitmap);
}

void T_NAV_GROUP_vLorpathSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    draw_outside(pBitmap);
}

void T_NAV_GROUP_vLorpathInfoSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    draw_outside(pBitmap);
}

namespace wpm {
void open_outside(GROUP_MGR_MODE mode, OutsideRender render) {
    U_KEYBOARD_bRegisterKeys(M_NAV, kAllButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                             REGISTER_DIALOG_BOX);
    if (!render)
        render = mode == MODE_LORPATH_SETTINGS ? T_NAV_GROUP_vLorpathSettingsRender
                                               : T_NAV_GROUP_vWaypointSettingsRender;
    U_VIEW_bRegisterLayer(render, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
    g_wpm.input = STATE_ITEM_LIST;
    g_wpm.mode = mode;
    wpm::redraw();
}
} // namespace wpm

void T_NAV_GROUP_vExitDialog(POPUP_WINDOW*) {
    g_wpm.input = STATE_SLEEP;
    U_KEYBOARD_bUnregisterKeys(M_NAV, kUnregisterMask);
    U_VIEW_bUnRegisterLayer(NAV_GROUP_MAIN_LAYER);
}

BOOLEAN T_NAV_GROUP_vWindowExist(void) {
    return g_wpm.input != STATE_SLEEP;
}

S32 T_NAV_GROUP_vKeepInputStateMode(void) {
    return g_wpm.input == STATE_SLEEP ? 1 : 0;
}

void T_NAV_GROUP_vSetCurrentHighlight(U16 id) {
    g_wpm.newMarked = id;
}

void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(const char* pcText, U32 u32Seconds) {
    set_note(&s_NoteCentre, pcText, u32Seconds, T_NAV_GROUP_vDrawAlarmMessage);
}

void T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(const char* pcText, U32 u32Seconds) {
    set_note(&s_NoteLeft, pcText, u32Seconds, T_NAV_GROUP_vDrawAlarmMessageLeft);
}

void T_NAV_GROUP_vExitAlarmMessage(void) {
    if (g_wpm.note && g_wpm.note->parent.bActive) g_wpm.note = nullptr;
}

void T_NAV_vHandleUpdateNAVUITimer(void) {
    g_wpm.navTimerCount = g_wpm.navTimerCount >= 65535 ? 0 : g_wpm.navTimerCount + 1;
    POPUP_ALARMWINDOW* n = g_wpm.note;
    if (!n || !n->parent.bActive) return;
    if (n->nUINoteCountdown < 1 || n->nUINoteCountdown > 65534) return;
    if (g_wpm.noteFresh) {
        g_wpm.noteFresh = false;
        g_wpm.navTimerCount = 0;
    }
    if (g_wpm.navTimerCount == n->nUINoteCountdown) {
        g_wpm.note = nullptr;
        wpm::redraw();
    }
}

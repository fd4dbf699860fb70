// The unit-link layer: the set-up menu (how this unit takes part), the sync
// menu (which data to keep), their confirmations, the screen shown while a
// synchronisation runs and its results, the keys of the layer and the
// unit-link submenu. The menu and view state is shared with the drawing
// task under RES_PEERWEAVE.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/u_convert.h"
#include "core/runtime/model_features.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/g_charset.h"
#include "graphics/icons.h"
#include "host/devices/host_dev.h"
#include "lang/menus.h"
#include "lang/nav.h"
#include "lang/system.h"
#include "lang/unitlink.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_store.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_view.h"
#include "unitlink/task/gateway_rows.h"
#include "unitlink/task/t_gateway_internal.h"
#include "unitlink/task/t_gateway_nav_private.h"
#include "nav/note/t_nav_note.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr FOURCHARID kCVEW = FCID("CVEW"), kSGSQ = FCID("SGSQ"), kSGNC = FCID("SGNC"),
                     kINIP = FCID("INIP");
constexpr U32 kKeyExit = 0x0008, kKeyCursor = 0x0010, kKeysButCursor = 0xFFEF;
// Colour-table entries of the layer.
constexpr U32 kHeaderText = 32, kFrame = 64, kRow = 65, kOutline = 67, kText = 68,
              kConfirmFace = 71;
constexpr COLOR kBackground = 0x8410;
constexpr S32 kBoxWidth = 380;

typedef struct {
    LANG_TEXT* pString;
    void (*pFunction)(void);
    GWNAVDATA_VIEW_STATE eConfirmState; // 0: run the action at once
} GATEWAY_MENU_ITEM;

typedef struct {
    const GATEWAY_MENU_ITEM* pMenuItem[4];
    S8 nCurPos;
    S8 numItems;
} GATEWAY_MENU_CTRL;

void sel_full();
void sel_send();
void sel_receive();
void sel_ignore();
void sel_merge();
void sel_keep_unit();
void sel_keep_network();
void T_GATEWAY_NAV_vReturnToSetupMenu();

const GATEWAY_MENU_ITEM s_setupMenuItems[4] = {
    {&lang::Fully_Participate, sel_full, static_cast<GWNAVDATA_VIEW_STATE>(0)},
    {&lang::Send_Shared_Once, sel_send, static_cast<GWNAVDATA_VIEW_STATE>(0)},
    {&lang::Receive_Shared_Once, sel_receive, static_cast<GWNAVDATA_VIEW_STATE>(0)},
    {&lang::Ignore_Peerweave, sel_ignore, static_cast<GWNAVDATA_VIEW_STATE>(0)},
};
const GATEWAY_MENU_ITEM s_syncMenuItems[4] = {
    {&lang::Merge_Both_Sets, sel_merge, static_cast<GWNAVDATA_VIEW_STATE>(0)},
    {&lang::Keep_Unit_Data, sel_keep_unit, GWNAVDATA_OVERWRITE_NETWORK},
    {&lang::Keep_Network_Data, sel_keep_network, GWNAVDATA_OVERWRITE_UNIT},
    {&lang::Return_Previous_Menu, T_GATEWAY_NAV_vReturnToSetupMenu,
     static_cast<GWNAVDATA_VIEW_STATE>(0)},
};

GWNAVDATA_VIEW_STATE s_eNavDataViewState = GWNAVDATA_NO_VIEW;
GATEWAY_MENU_MODE s_eMenuMode = GATEWAY_FULLY_PARTICIPATE;
GATEWAY_MENU_CTRL s_CurMenuCtrl{};
LAYER_ID s_eUsurpedView = NO_VIEW_PRIORITY;
bool s_bViewSaved = false;
bool s_bLayerRegistered = false;
bool s_bKeysRegisterd = false;
bool s_bUnitChanged = false, s_bNetworkChanged = false;

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

// The layer is drawn only when the view task composes a frame: a change of
// state asks for one, else a box opened by the last key stays unseen until
// something else redraws the screen.
void redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

COLOR colour(U32 entry) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[entry] : 0;
}

void register_keys() {
    if (s_bKeysRegisterd) return;
    U_KEYBOARD_bRegisterKeys(M_GATEWAY_NAV, kKeysButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_GATEWAY_NAV, kKeyCursor, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                             REGISTER_DIALOG_BOX);
    s_bKeysRegisterd = true;
}

void register_layer() {
    if (s_bViewSaved || s_bLayerRegistered) return;
    U_VIEW_bRegisterLayer(T_GATEWAY_NAV_vDrawSyncView, GATEWAY_MENU_LAYER,
                          static_cast<LAYER_ID>(USED_BY_ALL), 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
    s_bLayerRegistered = true;
}

// Takes the screen: the layer, the current view saved and replaced, keys.
void take_screen(bool usurp) {
    register_layer();
    if (usurp && !s_bViewSaved) {
        s_eUsurpedView = U_VIEW_eCurrentView();
        s_bViewSaved = true;
        H_DATABASE_bUpdateEverythingS32(kCVEW, GATEWAY_MENU_LAYER, 2, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    }
    register_keys();
}

void set_rows(const GATEWAY_MENU_ITEM* table, const int* rows, int n) {
    for (int i = 0; i < 4; ++i)
        s_CurMenuCtrl.pMenuItem[i] = i < n ? &table[rows[i]] : nullptr;
    s_CurMenuCtrl.numItems = static_cast<S8>(n);
    s_CurMenuCtrl.nCurPos = 0;
}

void start_setup_menu() {
    {
        MutexHold hold(RES_PEERWEAVE);
        int rows[4];
        const int n = gwn_setup_menu_rows(s_eMenuMode, rows);
        if (n > 0) {
            set_rows(s_setupMenuItems, rows, n);
        } else {
            s_CurMenuCtrl.pMenuItem[0] = &s_setupMenuItems[0];
            s_CurMenuCtrl.nCurPos = 0;
        }
        take_screen(true);
        s_eNavDataViewState = GWNAVDATA_SETUP_MENU;
    }
    redraw();
    click(true);
}

GwnSetupInputs setup_inputs() {
    S32 wS = 0, wL = 0, wA = 0, rS = 0, rL = 0, rA = 0;
    T_NAV_vGetWaypointStatus(&wS, &wL, &wA);
    T_NAV_vGetRouteStatus(&rS, &rL, &rA);
    const PEERWEAVE_STATUS& s = g_gwn.status;
    return GwnSetupInputs{wA, wS, rA, rS, s.qwWyptFull, s.qwWyptEmpty, s.qwRteFull, s.qwRteEmpty};
}

// Leaves without taking part.
void ignore_network() {
    gwn_update_connection_mode(NAVLINK_CONNECT_NONE);
    T_GATEWAY_NAV_vSetupMenuItems(FALSE);
    T_GATEWAY_NAV_vRemoveNavDataView();
    click(true);
}

void sel_full() {
    click(true);
    U32 sgsq = 0, sgnc = 0;
    if (!db_read_valid_u32(kSGSQ, &sgsq)) sgsq = 0;
    if (!db_read_valid_u32(kSGNC, &sgnc)) sgnc = 0;
    const bool unitChanged = sgnc != 0;
    const bool networkChanged = sgsq != g_gwn.sequence;
    if (!networkChanged && !unitChanged) {
        gwn_update_connection_mode(NAVLINK_CONNECT_FULL);
        T_GATEWAY_NAV_vSetupMenuItems(TRUE);
        T_GATEWAY_NAV_vRemoveNavDataView();
        return;
    }
    T_GATEWAY_NAV_vSetupSyncMenu(unitChanged, networkChanged);
}

void start_once(NAVLINK_CONNECTION_MODE mode, GATEWAY_PARTICIPATION_MODE sync) {
    g_gwn.local = mode;
    T_GATEWAY_NAV_vSetupMenuItems(FALSE);
    T_GATEWAY_NAV_vSendStartSync(TRUE, FALSE, sync);
}

void sel_send() {
    start_once(NAVLINK_CONNECT_SEND, GATEWAY_SEND);
}

void sel_receive() {
    start_once(NAVLINK_CONNECT_RECEIVE, GATEWAY_RECEIVE);
}

void sel_ignore() {
    ignore_network();
}

void start_full(GATEWAY_PARTICIPATION_MODE sync) {
    g_gwn.local = NAVLINK_CONNECT_FULL;
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, sync);
}

void sel_merge() {
    start_full(GATEWAY_BOTH);
}

void sel_keep_unit() {
    start_full(GATEWAY_SEND);
}

void sel_keep_network() {
    start_full(GATEWAY_RECEIVE);
}

void T_GATEWAY_NAV_vReturnToSetupMenu() {
    MutexHold hold(RES_PEERWEAVE);
    click(true);
    start_setup_menu();
}

void erase_peerweave() {
    const U8 zero = 0;
    gw_send_data(M_GATEWAY, GW_ND_Erase_Peerweave, &zero, 1);
    T_GATEWAY_NAV_vRemoveNavDataView();
    U_MENU_vClearMenus();
    gwn_forget_remote();
}

// --- Drawing --------------------------------------------------------------------------

const char* text(LANG_TEXT* t) {
    return (*t)[nCurrentLanguage];
}

POINT pt(S32 x, S32 y) {
    return POINT{x, y};
}

void put_text(BITMAP* b, U32 entry, S32 x, S32 y, const FONT_DEF* f, const char* s) {
    POINT p = pt(x, y);
    G_STRING_vPut(b, colour(entry), &p, f, reinterpret_cast<const BYTE*>(s));
}

S32 width(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
}

void put_text_ending(BITMAP* b, S32 right, S32 y, const char* s) {
    put_text(b, kText, right - width(std_11x14_font_def_ptr, s), y, std_11x14_font_def_ptr, s);
}

void rounded(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 r) {
    const POINT p = pt(x, y);
    G_BOX_vDrawRounded(b, colour(entry), &p, static_cast<U32>(w), static_cast<U32>(h), r);
}

void rounded_filled(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 r) {
    const POINT p = pt(x, y);
    G_BOX_vDrawRoundedFilled(b, colour(entry), &p, static_cast<U32>(w), static_cast<U32>(h), r);
}

void line(BITMAP* b, S32 x0, S32 y0, S32 x1, S32 y1) {
    const POINT p0 = pt(x0, y0), p1 = pt(x1, y1);
    G_LINE_vDraw(b, colour(kOutline), &p0, &p1);
}

S32 icon_w(const ICON* i) {
    return static_cast<S32>(G_ICON_u32GetWidth(i));
}

S32 icon_h(const ICON* i) {
    return static_cast<S32>(G_ICON_u32GetHeight(i));
}

void icon(BITMAP* b, const ICON* i, S32 x, S32 y) {
    const POINT p = pt(x, y);
    G_ICON_vPut(b, i, &p);
}

POINT T_GATEWAY_NAV_pointDrawMenuHeader(BITMAP* b, const char* title, const char* message,
                                        const ICON* pIcon) {
    const FONT_DEF* f = std_11x14_font_def_ptr;
    const S32 W = static_cast<S32>(b->pixels_wide);
    const S32 x0 = (W - 540) / 2 + 157, x1 = (W - 540) / 2 + 160;
    rounded_filled(b, kFrame, x0, 355, 382, 30, 3);
    rounded(b, kOutline, x0 + 1, 356, 380, 28, 3);
    rounded(b, kOutline, x0 + 2, 357, 378, 26, 3);
    put_text(b, kText, x0 + 2 + (378 - width(f, title)) / 2, 363, f, title);
    // The message, the first line shortened for the icon before it.
    LINEOFTEXT lines[U_DIALOG_MAX_LINES];
    const S32 iconW = pIcon ? icon_w(pIcon) : 0;
    const S32 firstWidth = pIcon ? kBoxWidth - 4 - iconW - 18 : kBoxWidth - 16;
    U16 n = U_DIALOG_u16ExtractTextIntoLines(message, lines, f, static_cast<U16>(firstWidth));
    if (n > 1) {
        // The lines after the first take the whole width.
        const char* rest = lines[1].pcStartOfText;
        LINEOFTEXT more[U_DIALOG_MAX_LINES];
        const U16 m = U_DIALOG_u16ExtractTextIntoLines(rest, more, f, kBoxWidth - 16);
        n = static_cast<U16>(std::min<int>(1 + m, U_DIALOG_MAX_LINES));
        for (U16 i = 1; i < n; ++i)
            lines[i] = more[i - 1];
    }
    const S32 pitch = static_cast<S32>(G_FONTS_u32GetHeight(f)) + 6;
    const S32 h = n * pitch + 8;
    const POINT panel = pt(x1, 356 - h - 1);
    G_BOX_vDrawFilled(b, colour(kRow), &panel, kBoxWidth - 4, static_cast<U32>(h));
    for (U16 i = 0; i < n; ++i) {
        char buf[121];
        const int len = std::min<int>({lines[i].u8NumberOfCharsInLine, 120});
        memcpy(buf, lines[i].pcStartOfText, static_cast<size_t>(len));
        buf[len] = '\0';
        const S32 y = 355 - (i + 1) * pitch;
        S32 x = x1 + 6;
        if (i == 0 && pIcon) {
            icon(b, pIcon, x, y);
            x += iconW + 6;
        }
        put_text(b, kHeaderText, x, y, f, buf);
    }
    rounded(b, kOutline, x1 - 1, 356 - h - 2, kBoxWidth - 2, h + 2, 3);
    rounded(b, kOutline, x1 - 2, 356 - h - 3, kBoxWidth, h + 4, 3);
    for (int k = 0; k < 3; ++k)
        rounded(b, kFrame, x1 - 3, 356 - h - 4, kBoxWidth + 2, h + 34 + k, 3);
    return pt(x1 - 2, 356 - h - 3);
}

// The rows of the menu under P; the lower edge of the last.
S32 draw_rows(BITMAP* b, POINT P, bool syncMenu) {
    const S32 n = s_CurMenuCtrl.numItems;
    rounded_filled(b, kFrame, P.x - 1, P.y - 26 * n - 1, 382, 26 * n + (syncMenu ? 1 : 2), 3);
    for (S32 i = 0; i < n && s_CurMenuCtrl.pMenuItem[i]; ++i) {
        const S32 bottom = P.y - 26 * (i + 1);
        rounded(b, kOutline, P.x, bottom, 380, 28, 5);
        rounded(b, kOutline, P.x + 1, bottom + 1, 378, 26, 3);
        const bool lit = i == s_CurMenuCtrl.nCurPos;
        rounded_filled(b, lit ? kFrame : kRow, P.x + 2, bottom + 2, 376, 24, 3);
        if (lit) {
            const POINT a = pt(P.x + 364, bottom + 5);
            U_MENU_vDrawArrowRight(b, &a, 17, colour(kOutline));
        }
        put_text(b, kText, P.x + (syncMenu ? 12 : 6), bottom + 7, std_11x14_font_def_ptr,
                 text(s_CurMenuCtrl.pMenuItem[i]->pString));
    }
    return P.y - 26 * n;
}

void draw_setup_menu(BITMAP* b) {
    const POINT P = T_GATEWAY_NAV_pointDrawMenuHeader(
        b, text(&lang::Peerweave_Setup), text(&lang::Peerweave_Setup_Message), nullptr);
    draw_rows(b, P, false);
}

void T_GATEWAY_NAV_vDrawSyncMenu(BITMAP* b) {
    const POINT P = T_GATEWAY_NAV_pointDrawMenuHeader(
        b, text(&lang::Peerweave_Sync), text(&lang::Peerweave_Sync_Message), &changes_icon);
    const S32 last = draw_rows(b, P, true);
    const S32 R = std::max<S32>(14, icon_h(&Waypoint1_icon)) + 12;
    const S32 T = last - 3 * R - 2;
    rounded(b, kOutline, P.x, T, 380, 3 * R + 4, 5);
    rounded(b, kOutline, P.x + 1, T + 1, 378, 3 * R + 2, 3);
    rounded_filled(b, kRow, P.x + 2, T + 2, 376, 3 * R, 3);
    line(b, P.x + 89, T + R + 2, P.x + 374, T + R + 2);
    line(b, P.x + 89, T + 2 * R + 2, P.x + 374, T + 2 * R + 2);
    line(b, P.x + 174, T + 8, P.x + 174, T + 3 * R - 6);
    line(b, P.x + 250, T + 8, P.x + 250, T + 3 * R - 6);
    const S32 lift = (R - 14) / 2;
    const PEERWEAVE_STATUS& s = g_gwn.status;
    const FONT_DEF* f = std_11x14_font_def_ptr;
    // The top row: the two sides, a change marker on each that changed.
    S32 y = T + 2 + 2 * R + lift;
    put_text(b, kText, P.x + 6, y, f, text(&lang::Existing_Data));
    const bool unit1 = g_gwn.primary;
    char model[17];
    snprintf(model, sizeof model, "%s", MODEL_pcFetchModelText(unit1 ? s.u1Model : s.u2Model));
    const S32 modelX = P.x + 244 - width(f, model);
    put_text(b, kText, modelX, y, f, model);
    const S32 iconY = [&](S32 rowBottom) {
        return rowBottom + (R - icon_h(&changes_icon)) / 2;
    }(T + 2 + 2 * R);
    if ((unit1 && s_bUnitChanged) || !unit1)
        icon(b, &changes_icon, modelX - 6 - icon_w(&changes_icon), iconY);
    const char* network = text(&lang::Sync_Network);
    const S32 networkX = P.x + 372 - width(f, network);
    put_text(b, kText, networkX, y, f, network);
    if (s_bNetworkChanged) icon(b, &changes_icon, networkX - 6 - icon_w(&changes_icon), iconY);
    // Waypoints and routes: this unit's shared items and the link's.
    const S16 ownW = unit1 ? s.u1WyptShared : s.u2WyptShared;
    const S16 ownR = unit1 ? s.u1RteShared : s.u2RteShared;
    struct Row {
        const ICON* i;
        LANG_TEXT* label;
        S32 own, link, bottom;
    };
    for (const Row& r : {Row{&Waypoint1_icon, &lang::Sync_Wypts, ownW, s.qwWyptFull, T + 2 + R},
                         Row{&route_icon, &lang::Sync_Routes, ownR, s.qwRteFull, T + 2}}) {
        const char* label = text(r.label);
        const S32 labelX = P.x + 149 - width(f, label);
        icon(b, r.i, labelX - 6 - icon_w(r.i), r.bottom + (R - icon_h(r.i)) / 2);
        put_text(b, kText, labelX, r.bottom + lift, f, label);
        char num[16];
        snprintf(num, sizeof num, "%d", static_cast<int>(r.own));
        put_text_ending(b, P.x + 244, r.bottom + lift, num);
        snprintf(num, sizeof num, "%d", static_cast<int>(r.link));
        put_text_ending(b, P.x + 372, r.bottom + lift, num);
    }
}

void T_GATEWAY_NAV_vDrawConfirmMenu(BITMAP* b, const char* question) {
    const FONT_DEF* f = std_16x17_font_def_ptr;
    LINEOFTEXT lines[U_DIALOG_MAX_LINES];
    const U16 n = U_DIALOG_u16ExtractTextIntoLines(question, lines, f, 533);
    S32 widest = 0;
    for (U16 i = 0; i < n; ++i)
        widest = std::max<S32>(widest, lines[i].u16WidthOfLine + 1);
    const char* confirm = text(&lang::Confirm);
    const char* yes = text(&lang::Yes);
    const char* no = text(&lang::No);
    const S32 w = gwn_confirm_box_width(widest, width(f, confirm), icon_w(&confirm_icon),
                                        width(f, yes), width(f, no));
    const S32 h = 24 * n + 78;
    const S32 W = static_cast<S32>(b->pixels_wide), H = static_cast<S32>(b->pixels_high);
    const S32 left = (W - w - 160) / 2 + 160, bottom = (H - h) / 2, top = bottom + h;
    rounded(b, kOutline, left, bottom, w, h, 5);
    rounded(b, kOutline, left + 1, bottom + 1, w - 2, h - 2, 3);
    rounded_filled(b, kConfirmFace, left + 2, bottom + 2, w - 4, h - 4, 3);
    line(b, left, top - 36, left + w - 1, top - 36);
    const S32 cw = width(f, confirm);
    const S32 cx = left + (w - cw) / 2;
    icon(b, &confirm_icon, cx - 6 - icon_w(&confirm_icon), top - 28 - 4);
    put_text(b, kText, cx, top - 28, f, confirm);
    for (U16 j = 0; j < n; ++j) {
        char buf[101];
        const int len = std::min<int>(lines[j].u8NumberOfCharsInLine, 100);
        memcpy(buf, lines[j].pcStartOfText, static_cast<size_t>(len));
        buf[len] = '\0';
        put_text(b, kText, left + 10, top - 36 - 24 * (j + 1), f, buf);
    }
    const POINT la = pt(left + 23, bottom + 5), ra = pt(left + w - 24, bottom + 5);
    U_MENU_vDrawArrowLeft(b, &la, 26, colour(kText));
    put_text(b, kText, left + 31, bottom + 9, f, no);
    U_MENU_vDrawArrowRight(b, &ra, 26, colour(kText));
    put_text(b, kText, left + w - 24 - 4 - width(f, yes), bottom + 9, f, yes);
}

const char* confirm_text(GWNAVDATA_VIEW_STATE state) {
    switch (state) {
    case GWNAVDATA_OVERWRITE_NETWORK:
        return text(&lang::Overwrite_Network);
    case GWNAVDATA_OVERWRITE_UNIT:
        return text(&lang::Overwrite_Unit);
    case GWNAVDATA_CONFIRM_1:
        return text(&lang::Erase_Peerweave);
    case GWNAVDATA_CONFIRM_2:
        return text(&lang::Erase_Peerweave_Confirm);
    default:
        return text(&lang::Cancel_Sync);
    }
}

// --- Keys -----------------------------------------------------------------------------

void move_highlight(int step) {
    s_CurMenuCtrl.nCurPos =
        static_cast<S8>(gwn_menu_move(s_CurMenuCtrl.nCurPos, s_CurMenuCtrl.numItems, step));
}

// A key in the current state: true when it was one of the state's keys.
bool handle_key(U32 key, CURSOR_POSITION cursor) {
    const bool exit = key == kKeyExit;
    const bool east = key == kKeyCursor && cursor == CURSOR_EAST;
    const bool west = key == kKeyCursor && cursor == CURSOR_WEST;
    const bool north = key == kKeyCursor && cursor == CURSOR_NORTH;
    const bool south = key == kKeyCursor && cursor == CURSOR_SOUTH;
    switch (s_eNavDataViewState) {
    case GWNAVDATA_STATUS_VIEW:
        if (!exit) return false;
        T_GATEWAY_NAV_vRemoveNavDataView();
        return true;
    case GWNAVDATA_OVERWRITE_NETWORK:
    case GWNAVDATA_OVERWRITE_UNIT:
        if (exit) {
            T_GATEWAY_NAV_vRemoveNavDataView();
        } else if (east) {
            if (s_eNavDataViewState == GWNAVDATA_OVERWRITE_NETWORK)
                sel_keep_unit();
            else
                sel_keep_network();
        } else if (west) {
            s_eNavDataViewState = GWNAVDATA_SYNC_MENU;
        } else {
            return false;
        }
        return true;
    case GWNAVDATA_CONFIRM_1:
    case GWNAVDATA_CONFIRM_2:
        if (east && s_eNavDataViewState == GWNAVDATA_CONFIRM_1) {
            s_eNavDataViewState = GWNAVDATA_CONFIRM_2;
        } else if (east) {
            erase_peerweave();
        } else if (exit || west) {
            T_GATEWAY_NAV_vRemoveNavDataView();
        } else {
            return false;
        }
        return true;
    case GWNAVDATA_CONFIRM_3:
        if (!exit && !east && !west) return false;
        if (east) gwn_cancel_sync();
        s_eNavDataViewState = GWNAVDATA_SYNC_VIEW;
        return true;
    case GWNAVDATA_SYNC_COMPLETE:
        if (!exit) return false;
        gwn_free_sync_results();
        s_eNavDataViewState = GWNAVDATA_SYNC_VIEW;
        return true;
    case GWNAVDATA_SETUP_MENU:
    case GWNAVDATA_SYNC_MENU: {
        if (exit) {
            ignore_network();
        } else if (north || south) {
            move_highlight(north ? -1 : 1);
        } else if (east) {
            const GATEWAY_MENU_ITEM* item = s_CurMenuCtrl.pMenuItem[s_CurMenuCtrl.nCurPos];
            if (!item) return false;
            if (s_eNavDataViewState == GWNAVDATA_SYNC_MENU && item->eConfirmState)
                s_eNavDataViewState = item->eConfirmState;
            else
                item->pFunction();
        } else {
            return false;
        }
        return true;
    }
    case GWNAVDATA_SYNC_VIEW:
        if (!exit) return false;
        if (gwn_sync_running()) {
            s_eNavDataViewState = GWNAVDATA_CONFIRM_3;
        } else {
            T_GATEWAY_NAV_vRemoveNavDataView();
            T_GATEWAY_NAV_vSendCancelSyncView();
        }
        return true;
    default:
        return false;
    }
}

// What the layer shows, as text, for the control FIFO's "peerweave PATH":
// the view state, the rows of a menu ("> " before the highlighted one), a
// confirmation's question and the lines of the results.
std::string view_text() {
    static constexpr const char* kNames[] = {
        "?",         "none",   "status",  "overwrite-network", "overwrite-unit", "erase",
        "erase-all", "cancel", "results", "setup-menu",        "sync-menu",      "sync-view"};
    MutexHold hold(RES_PEERWEAVE);
    const GWNAVDATA_VIEW_STATE state = s_eNavDataViewState;
    auto utf8 = [](const char* s) { return g_language_utf8(nCurrentLanguage, s); };
    const int i = static_cast<int>(state);
    std::string out = std::string("view ") +
                      (i > 0 && i <= static_cast<int>(GWNAVDATA_SYNC_VIEW) ? kNames[i] : "?");
    out += "\n";
    if (state == GWNAVDATA_SETUP_MENU || state == GWNAVDATA_SYNC_MENU ||
        state == GWNAVDATA_OVERWRITE_NETWORK || state == GWNAVDATA_OVERWRITE_UNIT)
        for (int r = 0; r < s_CurMenuCtrl.numItems && r < 4 && s_CurMenuCtrl.pMenuItem[r]; ++r)
            out += std::string("row ") + (r == s_CurMenuCtrl.nCurPos ? "> " : "") +
                   utf8(text(s_CurMenuCtrl.pMenuItem[r]->pString)) + "\n";
    if (state >= GWNAVDATA_OVERWRITE_NETWORK && state <= GWNAVDATA_CONFIRM_3)
        out += "confirm " + utf8(confirm_text(state)) + "\n";
    if (state == GWNAVDATA_SYNC_COMPLETE)
        if (const PEERWEAVE_SYNC_RESULTS* r = gwn_sync_results()) {
            char lines[kGwnResultLines][kGwnResultLineLength];
            const int n = gwn_result_lines(*r, gwn_results_initiated_local(), lines);
            for (int l = 0; l < n; ++l)
                out += "result " + utf8(lines[l]) + "\n";
        }
    return out;
}

} // namespace

// --- Pure rules -----------------------------------------------------------------------

GATEWAY_MENU_MODE gwn_setup_menu_mode(const GwnSetupInputs& in) {
    const bool recvWaypoints = in.freeWaypoints != 0 && in.freeWaypoints >= in.qwWyptFull;
    const bool recvRoutes = in.freeRoutes != 0 && in.freeRoutes >= in.qwRteFull;
    const bool noSendWaypoints = recvWaypoints && in.qwWyptEmpty < in.sharedWaypoints;
    const bool noSendRoutes = recvRoutes && in.qwRteEmpty < in.sharedRoutes;
    const bool receiveFails = !recvWaypoints || !recvRoutes;
    const bool sendFails = noSendWaypoints || noSendRoutes;
    if (receiveFails && !sendFails && (in.sharedWaypoints || in.sharedRoutes))
        return GATEWAY_SEND_ONCE;
    if (sendFails && !receiveFails && (in.qwWyptFull || in.qwRteFull)) return GATEWAY_RECV_ONCE;
    return GATEWAY_FULLY_PARTICIPATE;
}

int gwn_setup_menu_rows(GATEWAY_MENU_MODE mode, int rows[4]) {
    static constexpr int kSend[] = {0, 1, 3}, kRecv[] = {0, 2, 3}, kAll[] = {0, 1, 2, 3};
    const int* r = nullptr;
    int n = 0;
    switch (mode) {
    case GATEWAY_SEND_ONCE:
        r = kSend, n = 3;
        break;
    case GATEWAY_RECV_ONCE:
        r = kRecv, n = 3;
        break;
    case GATEWAY_FULLY_PARTICIPATE:
        r = kAll, n = 4;
        break;
    default:
        return 0;
    }
    std::copy(r, r + n, rows);
    return n;
}

int gwn_sync_menu_rows(const GwnSyncInputs& in, int rows[4]) {
    const bool WL = in.qwWyptEmpty < in.unitUniqueWypts;
    const bool WU = in.freeWaypoints < in.qwUniqueWypts;
    const bool RL = in.qwRteEmpty < in.unitUniqueRtes;
    const bool RU = in.freeRoutes < in.qwUniqueRtes;
    static constexpr int kAll[] = {0, 1, 2, 3}, kNetwork[] = {2, 3}, kUnit[] = {1, 3};
    const int* r = kAll;
    int n = 4;
    if (WL) {
        if (!(RU && !RL)) r = kNetwork, n = 2;
    } else if (WU) {
        if (!RL) r = kUnit, n = 2;
    } else if (RL) {
        r = kNetwork, n = 2;
    } else if (RU) {
        r = kUnit, n = 2;
    }
    std::copy(r, r + n, rows);
    return n;
}

S32 gwn_confirm_box_width(S32 widestLine, S32 confirmWidth, S32 iconWidth, S32 yesWidth,
                          S32 noWidth) {
    return std::max({widestLine + 20, confirmWidth + 2 * iconWidth + 16, yesWidth + noWidth + 51});
}

int gwn_menu_move(int current, int rows, int step) {
    if (rows <= 0) return 0;
    return ((current + step) % rows + rows) % rows;
}

bool gwn_choice_open(void) {
    const GWNAVDATA_VIEW_STATE s = s_eNavDataViewState;
    return s == GWNAVDATA_SETUP_MENU || s == GWNAVDATA_SYNC_MENU ||
           s == GWNAVDATA_OVERWRITE_NETWORK || s == GWNAVDATA_OVERWRITE_UNIT;
}

bool gwn_sync_choice_open(void) {
    const GWNAVDATA_VIEW_STATE s = s_eNavDataViewState;
    return s == GWNAVDATA_SYNC_MENU || s == GWNAVDATA_OVERWRITE_NETWORK ||
           s == GWNAVDATA_OVERWRITE_UNIT;
}

GWNAVDATA_VIEW_STATE gwn_view_state(void) {
    return s_eNavDataViewState;
}

// --- The layer ------------------------------------------------------------------------

void gwn_set_view_state(GWNAVDATA_VIEW_STATE state) {
    MutexHold hold(RES_PEERWEAVE);
    s_eNavDataViewState = state;
    redraw();
}

void gwn_view_add_dump(void) {
    host_control_add_dump("peerweave", view_text);
}

void gwn_view_reset(void) {
    s_eNavDataViewState = GWNAVDATA_NO_VIEW;
    s_eMenuMode = GATEWAY_FULLY_PARTICIPATE;
    s_CurMenuCtrl = {};
    s_eUsurpedView = NO_VIEW_PRIORITY;
    s_bViewSaved = s_bLayerRegistered = s_bKeysRegisterd = false;
    s_bUnitChanged = s_bNetworkChanged = false;
}

// The submenu's actions run in the menu task: each hands its request to the
// navigation link task, which owns the state they change.
void T_GATEWAY_NAV_vPeerweaveStatus(void) {
    peerweave_request(PeerweaveRequest::ShowStatus);
}

void T_GATEWAY_NAV_vErasePeerweave(void) {
    peerweave_request(PeerweaveRequest::ErasePeerweave);
}

void T_GATEWAY_NAV_vStopParticipating(void) {
    peerweave_request(PeerweaveRequest::StopParticipating);
}

void T_GATEWAY_NAV_vSetupMenuItems(BOOLEAN bParticipating) {
    static const MENU_ACTION_FP status = T_GATEWAY_NAV_vPeerweaveStatus;
    static const MENU_ACTION_FP erase = T_GATEWAY_NAV_vErasePeerweave;
    static const MENU_ACTION_FP start = [] {
        peerweave_request(PeerweaveRequest::StartParticipating);
    };
    static const MENU_ACTION_FP stop = T_GATEWAY_NAV_vStopParticipating;
    // Registered again each time: the menu task does not look for an entry
    // already there, so each goes first.
    for (LANG_TEXT* t : {&lang::Peerweave_Status, &lang::Erase_Peerweave,
                         &lang::Start_Participating, &lang::Stop_Participating})
        U_MENU_bUnregisterSubMenuItem(&lang::NavLink, t);
    U_MENU_bRegisterSubMenuActionMenu(&lang::Peerweave_Status, &lang::NavLink, nullptr,
                                      MENU_GATEWAY_STATUS, status, FALSE, M_BASIC);
    U_MENU_bRegisterSubMenuActionMenu(&lang::Erase_Peerweave, &lang::NavLink, nullptr,
                                      MENU_GATEWAY_ERASE_PEERWEAVE, erase, FALSE, M_BASIC);
    if (bParticipating)
        U_MENU_bRegisterSubMenuActionMenu(&lang::Stop_Participating, &lang::NavLink, nullptr,
                                          MENU_GATEWAY_STOP_PARTICIPATION, stop, FALSE, M_BASIC);
    else
        U_MENU_bRegisterSubMenuActionMenu(&lang::Start_Participating, &lang::NavLink, nullptr,
                                          MENU_GATEWAY_START_PARTICIPATION, start, FALSE, M_BASIC);
}

void gwn_remove_menu_items(void) {
    for (LANG_TEXT* t : {&lang::Peerweave_Status, &lang::Erase_Peerweave,
                         &lang::Start_Participating, &lang::Stop_Participating})
        U_MENU_bUnregisterSubMenuItem(&lang::NavLink, t);
    unregister_menu_row(gateway_rows::row(gateway_rows::ROW::NAV_LINK));
}

void T_GATEWAY_NAV_vStartSyncView(BOOLEAN bUsurpCView, GWNAVDATA_VIEW_STATE eViewState) {
    MutexHold hold(RES_PEERWEAVE);
    if (eViewState == GWNAVDATA_NO_VIEW) {
        // The participation check: the keys only, until its menu shows.
        register_keys();
        return;
    }
    take_screen(bUsurpCView != FALSE);
    s_eNavDataViewState = eViewState;
    redraw();
}

void T_GATEWAY_NAV_vRemoveNavDataView(void) {
    MutexHold hold(RES_PEERWEAVE);
    if (s_bKeysRegisterd) {
        U_KEYBOARD_bUnregisterKeys(M_GATEWAY_NAV, kKeysButCursor);
        U_KEYBOARD_bUnregisterKeys(M_GATEWAY_NAV, kKeyCursor);
        s_bKeysRegisterd = false;
    }
    gwn_restore_screenshot();
    if (s_bViewSaved) {
        H_DATABASE_bUpdateEverythingS32(kCVEW, s_eUsurpedView, 2, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        s_bViewSaved = false;
        s_eUsurpedView = NO_VIEW_PRIORITY;
    }
    if (s_bLayerRegistered) {
        U_VIEW_bUnRegisterLayer(GATEWAY_MENU_LAYER);
        s_bLayerRegistered = false;
    }
    s_eNavDataViewState = GWNAVDATA_NO_VIEW;
}

void T_GATEWAY_NAV_vStartupSetupMenu(void) {
    gwn_free_sync_results();
    s_eMenuMode = gwn_setup_menu_mode(setup_inputs());
    start_setup_menu();
}

void T_GATEWAY_NAV_vSetupSyncMenu(bool bUnitChanged, bool bNetworkChanged) {
    const GwnSetupInputs in = setup_inputs();
    const GwnUniqueCounts u = gwn_unique_counts();
    const GwnSyncInputs sync{in.freeWaypoints, in.freeRoutes, in.qwWyptEmpty, in.qwRteEmpty,
                             u.unitWypts,      u.unitRtes,    u.qwWypts,      u.qwRtes};
    MutexHold hold(RES_PEERWEAVE);
    s_bUnitChanged = bUnitChanged;
    s_bNetworkChanged = bNetworkChanged;
    int rows[4];
    set_rows(s_syncMenuItems, rows, gwn_sync_menu_rows(sync, rows));
    take_screen(true);
    s_eNavDataViewState = GWNAVDATA_SYNC_MENU;
    redraw();
}

void T_GATEWAY_NAV_vDrawSyncView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    MutexHold hold(RES_PEERWEAVE);
    const GWNAVDATA_VIEW_STATE state = s_eNavDataViewState;
    if (state > GWNAVDATA_SYNC_COMPLETE) U_MENU_vClearMenus();
    if (state > GWNAVDATA_CONFIRM_2) G_BMP_vSet(pBitmap, kBackground);
    switch (state) {
    case GWNAVDATA_NO_VIEW:
        break; // given back by the task
    case GWNAVDATA_STATUS_VIEW:
    case GWNAVDATA_SYNC_VIEW:
        T_GATEWAY_NAV_vDrawStatusScreen(pBitmap);
        break;
    case GWNAVDATA_OVERWRITE_NETWORK:
    case GWNAVDATA_OVERWRITE_UNIT:
        T_GATEWAY_NAV_vDrawSyncMenu(pBitmap);
        T_GATEWAY_NAV_vDrawConfirmMenu(pBitmap, confirm_text(state));
        break;
    case GWNAVDATA_CONFIRM_1:
    case GWNAVDATA_CONFIRM_2:
        T_GATEWAY_NAV_vDrawConfirmMenu(pBitmap, confirm_text(state));
        break;
    case GWNAVDATA_CONFIRM_3:
        T_GATEWAY_NAV_vDrawStatusScreen(pBitmap);
        T_GATEWAY_NAV_vDrawConfirmMenu(pBitmap, confirm_text(state));
        break;
    case GWNAVDATA_SYNC_COMPLETE:
        T_GATEWAY_NAV_vDrawStatusScreen(pBitmap);
        T_GATEWAY_NAV_vAddedRemovededMsg(pBitmap);
        break;
    case GWNAVDATA_SETUP_MENU:
        draw_setup_menu(pBitmap);
        break;
    case GWNAVDATA_SYNC_MENU:
        T_GATEWAY_NAV_vDrawSyncMenu(pBitmap);
        break;
    default:
        ERROR_error("t_gateway_nav", __LINE__, "Error Peerweave View Not Valid");
        U_RESET_vReset(FALSE, FALSE);
    }
}

void T_GATEWAY_NAV_vHandleKeys(MSGHEADER* pMail) {
    auto* k = reinterpret_cast<MSG_KEY_CHANGE*>(pMail);
    if (k->state == KEY_DOWN) {
        bool good;
        {
            MutexHold hold(RES_PEERWEAVE);
            if (s_eNavDataViewState < GWNAVDATA_STATUS_VIEW ||
                s_eNavDataViewState > GWNAVDATA_SYNC_VIEW) {
                mail_dispose(pMail);
                return;
            }
            good = handle_key(k->key, k->cursor);
        }
        click(good);
        if (good) redraw();
    }
    mail_dispose(pMail);
}

void gwn_view_request(PeerweaveRequest r) {
    switch (r) {
    case PeerweaveRequest::StartParticipating:
        T_GATEWAY_NAV_vStartParticipating();
        break;
    case PeerweaveRequest::StopParticipating:
        ignore_network();
        click(true);
        break;
    case PeerweaveRequest::ErasePeerweave:
        if (!g_gwn.found) return click(false);
        {
            MutexHold hold(RES_PEERWEAVE);
            take_screen(false);
            s_eNavDataViewState = GWNAVDATA_CONFIRM_1;
        }
        redraw();
        click(true);
        break;
    case PeerweaveRequest::ShowStatus: {
        MutexHold hold(RES_PEERWEAVE);
        take_screen(false);
        s_eNavDataViewState = GWNAVDATA_STATUS_VIEW;
        redraw();
        break;
    }
    case PeerweaveRequest::DeleteShared: {
        U32 inip = 0;
        if (db_read_valid_u32(kINIP, &inip) && inip != 0) {
            T_NAV_vSetNavUINote(&lang::Delete_Shared_Navigating, nullptr, 0);
            return click(false);
        }
        static const NAV_CONF_FP doIt = [] { peerweave_request(PeerweaveRequest::DoDeleteShared); };
        T_NAV_CONF_vSetup(g_gwn.participating ? &lang::Delete_Shared_Participating
                                              : &lang::Delete_Shared_Alone,
                          doIt, nullptr);
        click(true);
        break;
    }
    case PeerweaveRequest::DoDeleteShared: {
        const bool participating = g_gwn.participating;
        if (participating) {
            const U16 command = NDDC_DELETE_ALL_SHARED;
            gwn_write(RESPONSE_NAVDATA_DELETE_COMMAND, 0, GWN_REG_DELETE_COMMAND, &command, 1);
        }
        T_NAV_TWR_vDeleteSharedNavData();
        gwn_report_storage(GWN_RESPONSE_STORAGE_STATUS_DATA);
        gwn_read_storage_status(GWN_REQUEST_STORAGE_STATUS, 1);
        if (participating) {
            U_PEERWEAVE_vDecOfflineOperation();
            U_PEERWEAVE_vDecOfflineOperation();
        }
        click(true);
        break;
    }
    default:
        break;
    }
}

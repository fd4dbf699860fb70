// What the wireless remote shows and offers: the Wireless Remote menu tree
// with its assignment check boxes, the data bar of four large readouts,
// the confirmation box of a remote button's setting and the pairing
// message. The menus and state run in the remote task (the check boxes in
// the menu task); the drawing in the view task.
#include "accessory/bus/t_btremote_internal.h"

#include "autopilot/client/u_quillon.h"
#include "chart/task/t_chart.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "accessory/bus/accessory_rows.h"
#include "lang/accessory.h"
#include "lang/nav.h"
#include "lang/radar.h"
#include "lang/readouts.h"
#include "lang/sonar.h"
#include "lang/system.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_info_boxes.h"
#include "ui/framework/t_menu.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "chart/pool/u_chart_generic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr FOURCHARID kSIUF = FCID("SIUF"), kIPEN = FCID("IPEN"), kCSD0 = FCID("CSD0"),
                     kCSD1 = FCID("CSD1"), kSCSL = FCID("SCSL");
constexpr int kStatementWidth = 533;
constexpr U32 kTextHeight = 24, kTitleHeight = 36, kValueHeight = 130, kLongValueHeight = 100,
              kFontStyle = 2;

typedef struct {
    U32 u32MenuPosition;
    FOURCHARID fcid;
    BOOLEAN bIsSelected;
} REMOTE_MENU_MAP;

// The settings of the map, each with its rows' count, in map order.
struct MapGroup {
    FOURCHARID fcid;
    U32 rows;
};
constexpr MapGroup kMapGroups[] = {
    {FCID("SK12"), 5}, {FCID("SK13"), 7}, {FCID("SK14"), 7}, {FCID("SK52"), 5}, {FCID("SK53"), 3},
    {FCID("SK54"), 3}, {FCID("SK62"), 3}, {FCID("SK63"), 5}, {FCID("SK64"), 5}, {FCID("SK72"), 4},
    {FCID("SK73"), 5}, {FCID("SK74"), 5}, {FCID("SK01"), 4},
};

// Read by the menu task's check boxes, written by the remote task.
std::mutex s_mapLock;
REMOTE_MENU_MAP s_RemoteMenuMap[BTR_MAP_ROWS];

void build_map() {
    int row = 0;
    for (const MapGroup& g : kMapGroups)
        for (U32 v = 0; v < g.rows; ++v)
            s_RemoteMenuMap[row++] = {v, g.fcid, FALSE};
}

bool s_bMenusSetUp = false;
std::atomic<bool> s_bDataBar{false}, s_bPairing{false};
std::atomic<int> s_nDataPage{1};
bool s_bFlash = false;

// The confirmation box (remote task writes, view task reads).
typedef struct {
    LANG_TEXT* pTitle;
    char cStatement[BTR_STATEMENT_SIZE];
    const ICON* pTitleIcon;
    int nLines;
} CONF_MSG_BOX;
std::mutex s_boxLock;
CONF_MSG_BOX* s_pMessageBox = nullptr;

// One branch of the tree: its title, its three assignment menus (the Options
// branch has one) and their tables.
struct Branch {
    LANG_TEXT* title;
    MENU_PRIORITY priority;
    LANG_TEXT* menus[3];
    FOURCHARID keys[3];
    REMOTE_KEY_VIEW view;
};
constexpr MENU_PRIORITY prio(U32 p) {
    return static_cast<MENU_PRIORITY>(p);
}
const Branch kBranches[] = {
    {&lang::Remote_Sonar_2D,
     prio(5),
     {&lang::Remote_Sonar_2D_PM, &lang::Remote_Sonar_2D_Menu, &lang::Remote_Sonar_2D_Hold},
     {FCID("SK12"), FCID("SK13"), FCID("SK14")},
     REMOTE_VIEW_SONAR_2D},
    {&lang::Remote_Chart_Vex,
     prio(9),
     {&lang::Remote_Chart_Vex_PM, &lang::Remote_Chart_Vex_Menu, &lang::Remote_Chart_Vex_Hold},
     {FCID("SK52"), FCID("SK53"), FCID("SK54")},
     REMOTE_VIEW_CHART_VEX},
    {&lang::Remote_Chart_Nav,
     prio(10),
     {&lang::Remote_Chart_Nav_PM, &lang::Remote_Chart_Nav_Menu, &lang::Remote_Chart_Nav_Hold},
     {FCID("SK62"), FCID("SK63"), FCID("SK64")},
     REMOTE_VIEW_CHART_NAV},
    {&lang::Remote_Radar,
     prio(11),
     {&lang::Remote_Radar_PM, &lang::Remote_Radar_Menu, &lang::Remote_Radar_Hold},
     {FCID("SK72"), FCID("SK73"), FCID("SK74")},
     REMOTE_VIEW_RADAR},
};

bool lake_charts() {
    return btr_lake_charts(db_stored_u32(kSCSL, 0), U_CHART_GENERIC_bIsLakeChartCard(0),
                           U_CHART_GENERIC_bIsLakeChartCard(1));
}

// Whether a row of a table is offered now.
bool offered(REMOTE_KEY_VIEW view, FOURCHARID fcid) {
    if (view == REMOTE_VIEW_CHART_VEX &&
        (fcid == FCID("SCDC") || fcid == FCID("SCHZ") || fcid == FCID("SCHD")))
        return lake_charts();
    if (fcid == FCID("SPCO")) return db_stored_u32(kIPEN, 0) != 0;
    return true;
}

void check_boxes(LANG_TEXT* menu, FOURCHARID key, RemoteTable t,
                 bool (*show)(const REMOTE_KEY_ACTION&)) {
    for (U32 i = 0; i < t.count; ++i) {
        if (!show(t.rows[i])) continue;
        U_MENU_bRegisterSubMenuCheckBoxMenu(t.rows[i].pString, menu, nullptr, prio(i + 5),
                                            static_cast<U32>(btr_map_row(key, i)),
                                            T_BTREMOTE_bIsSelected, T_BTREMOTE_bSelect, M_BASIC);
    }
}

REMOTE_KEY_VIEW s_eBuildView = REMOTE_VIEW_INVALID;
bool show_row(const REMOTE_KEY_ACTION& r) {
    return offered(s_eBuildView, r.fcid);
}
bool show_mark_row(const REMOTE_KEY_ACTION& r) {
    return r.pfn != T_QUILLON_vBluetoothRemoteStayvor || db_stored_u32(kSIUF, 0) != 0;
}

void setup_branch(const Branch& b, BOOLEAN bEnable) {
    if (!bEnable) {
        for (LANG_TEXT* m : b.menus)
            U_MENU_bUnregisterSubMenuItem(b.title, m);
        U_MENU_bUnregisterSubMenuItem(&lang::Wireless_Remote, b.title);
        return;
    }
    // The menu task keeps the lists' addresses: the branch's own fields.
    U_MENU_bRegisterSubMenuSubMenu(b.title, &lang::Wireless_Remote, nullptr, b.priority, &b.title,
                                   &b.title, nullptr, 1, M_BASIC);
    s_eBuildView = b.view;
    for (int i = 0; i < 3; ++i) {
        U_MENU_bRegisterSubMenuSubMenu(b.menus[i], b.title, nullptr, prio(5 + i), &b.menus[i],
                                       &b.menus[i], nullptr, 1, M_BASIC);
        const RemoteTable t =
            btr_table(b.view, i == 0 ? RemoteTableKind::PlusMinus : RemoteTableKind::Menu);
        check_boxes(b.menus[i], b.keys[i], t, show_row);
    }
}

void T_BTREMOTE_vSetupOptionsMenu(BOOLEAN bEnable) {
    if (!bEnable) {
        U_MENU_bUnregisterSubMenuItem(&lang::Remote_Options, &lang::Remote_Mark_Hold);
        U_MENU_bUnregisterSubMenuItem(&lang::Remote_Options, &lang::Sync_New_Remote);
        U_MENU_bUnregisterSubMenuItem(&lang::Wireless_Remote, &lang::Remote_Options);
        return;
    }
    static LANG_TEXT* const self[] = {&lang::Remote_Options};
    U_MENU_bRegisterSubMenuSubMenu(&lang::Remote_Options, &lang::Wireless_Remote, nullptr, prio(12),
                                   self, self, nullptr, 1, M_BASIC);
    static LANG_TEXT* const mark[] = {&lang::Remote_Mark_Hold};
    U_MENU_bRegisterSubMenuSubMenu(&lang::Remote_Mark_Hold, &lang::Remote_Options, nullptr, prio(5),
                                   mark, mark, nullptr, 1, M_BASIC);
    check_boxes(&lang::Remote_Mark_Hold, FCID("SK01"), btr_mark_table(), show_mark_row);
    U_MENU_bRegisterSubMenuActionMenu(&lang::Sync_New_Remote, &lang::Remote_Options, nullptr,
                                      prio(6), T_BTREMOTE_vSyncNewRemote, FALSE, M_BASIC);
}

// The keys a person presses on the unit while the remote shows its pages.
constexpr U32 kKeysButPowerAndCursor = 0xFFEE, kCursor = 0x10, kAllButPower = 0xFFFE;

void frame(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
    const COLOR* t = gCOLOR_pcolColorTable;
    if (!t) return;
    POINT p{x, y};
    G_BOX_vDrawRounded(b, t[67], &p, static_cast<U32>(w), static_cast<U32>(h), 5);
    POINT q{x + 1, y + 1};
    G_BOX_vDrawRounded(b, t[67], &q, static_cast<U32>(w - 2), static_cast<U32>(h - 2), 3);
    POINT r{x + 2, y + 2};
    G_BOX_vDrawRoundedFilled(b, t[71], &r, static_cast<U32>(w - 4), static_cast<U32>(h - 4), 3);
}

struct Quarter {
    S32 titleX, titleY, right, unitsRight, base;
};
constexpr Quarter kQuarters[4] = {
    {7, 428, 391, 391, 246},
    {409, 428, 793, 759, 246},
    {409, 186, 793, 793, 4},
    {7, 186, 391, 391, 4},
};
const FOURCHARID kPage1[4] = {FCID("BDEP"), FCID("BSPD"), FCID("BHDG"), FCID("BVLT")};
const FOURCHARID kPage2[4] = {FCID("BXTE"), FCID("BSPD"), FCID("BHDG"), FCID("BBRG")};
LANG_TEXT* const kTitles1[4] = {&lang::Depth, &lang::Speed, &lang::Remote_Course, &lang::Voltage};
LANG_TEXT* const kTitles2[4] = {&lang::XTE, &lang::Speed, &lang::Remote_Course, &lang::Bearing};

void draw_quarter(BITMAP* b, const Quarter& q, FOURCHARID item, LANG_TEXT* title, U32 lang) {
    DB_DATA_TYPE d{};
    DB_ATTRIBUTES a{};
    if (!H_DATABASE_bFetch(item, &d, nullptr, &a)) return;
    if (a.DataType == D_POINTER) {
        // A readout that draws itself, at the quarter's lower-left corner;
        // only a known draw function is called, whatever the item holds.
        if (BOX_DRAW_FUNCTION* draw = T_INFO_pfnBoxDrawFunction(d.vpPointer)) {
            POINT at{q.titleX, q.base};
            draw(b, &at, VIBD_DOWN, lang);
        }
        return;
    }
    if (a.DataType != D_FCID) return;
    BOOLEAN valid = FALSE;
    char value[T_INFO_VALUE_TEXT_SIZE] = "";
    char units[21] = "";
    T_INFO_vGetData(d.u32Val, &valid, value, units, std_16x17_font_def_ptr, std_16x17_font_def_ptr,
                    lang);
    if (!value[0] || (!valid && !s_bFlash)) return;
    const COLOR c = gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[32] : 0;
    POINT t{q.titleX, q.titleY};
    G_TRUETYPE_vPut(b, (*title)[lang], &t, c, kTitleHeight, kFontStyle);
    const U32 h = strlen(value) >= 5 ? kLongValueHeight : kValueHeight;
    POINT v{q.right - static_cast<S32>(G_TRUETYPE_u32GetWidth(value, h, kFontStyle)), q.base};
    G_TRUETYPE_vPut(b, value, &v, c, h, kFontStyle);
    const S32 uw = static_cast<S32>(G_TRUETYPE_u32GetWidth(units, kTitleHeight, kFontStyle));
    POINT u{q.unitsRight - uw, q.titleY};
    G_TRUETYPE_vPut(b, units, &u, c, kTitleHeight, kFontStyle);
    POINT bar{u.x - 6 - 4, q.titleY - 8};
    G_BOX_vDrawFilled(b, 0xAD55, &bar, 4, 52);
}

} // namespace

int btr_map_row(FOURCHARID fcid, U32 u32Value) {
    int row = 0;
    for (const MapGroup& g : kMapGroups) {
        if (g.fcid == fcid) return u32Value < g.rows ? row + static_cast<int>(u32Value) : -1;
        row += static_cast<int>(g.rows);
    }
    return -1;
}

void btr_mark_selected_rows(void) {
    std::lock_guard<std::mutex> l(s_mapLock);
    build_map();
    for (const MapGroup& g : kMapGroups) {
        const int row = btr_map_row(g.fcid, db_stored_u32(g.fcid, 0));
        if (row >= 0) s_RemoteMenuMap[row].bIsSelected = TRUE;
    }
}

BOOLEAN T_BTREMOTE_bIsSelected(U32 u32Context) {
    std::lock_guard<std::mutex> l(s_mapLock);
    return u32Context < BTR_MAP_ROWS ? s_RemoteMenuMap[u32Context].bIsSelected : FALSE;
}

BOOLEAN T_BTREMOTE_bSelect(U32 u32Context) {
    if (u32Context >= BTR_MAP_ROWS) return TRUE;
    REMOTE_MENU_MAP row{};
    {
        std::lock_guard<std::mutex> l(s_mapLock);
        for (REMOTE_MENU_MAP& r : s_RemoteMenuMap)
            if (r.fcid == s_RemoteMenuMap[u32Context].fcid) r.bIsSelected = FALSE;
        s_RemoteMenuMap[u32Context].bIsSelected = TRUE;
        row = s_RemoteMenuMap[u32Context];
    }
    H_DATABASE_bUpdateEverythingU32(row.fcid, row.u32MenuPosition, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    return TRUE;
}

void btr_copy_statement(char (&dest)[BTR_STATEMENT_SIZE], const char* pSource) {
    // Bounded, and one line: the box has room for no more.
    size_t n = 0;
    for (; pSource && pSource[n] && pSource[n] != '\n' && pSource[n] != '\r' &&
           n + 1 < BTR_STATEMENT_SIZE;
         ++n)
        dest[n] = pSource[n];
    dest[n] = '\0';
}

void T_BTREMOTE_vSetupAccessoryMenu(BOOLEAN bEnable) {
    if (bEnable && s_bMenusSetUp) return;
    const MENU_ROW& row = accessory_rows::row(accessory_rows::ROW::WIRELESS_REMOTE);
    if (bEnable) register_menu_sub_menu_row(row);
    for (const Branch& b : kBranches)
        setup_branch(b, bEnable);
    T_BTREMOTE_vSetupOptionsMenu(bEnable);
    if (!bEnable) unregister_menu_row(row);
    s_bMenusSetUp = bEnable != FALSE;
}

void btr_rebuild_branch(FOURCHARID fcid) {
    const char k0 = static_cast<char>(fcid & 0xFF), k1 = static_cast<char>(fcid >> 8 & 0xFF);
    if (k0 == 'S' && k1 == 'K') {
        btr_load_assignments();
        return;
    }
    if (!s_bMenusSetUp) return;
    if (fcid == kCSD0 || fcid == kCSD1) {
        setup_branch(kBranches[1], FALSE);
        setup_branch(kBranches[1], TRUE);
    } else if (fcid == kIPEN) {
        setup_branch(kBranches[2], FALSE);
        setup_branch(kBranches[2], TRUE);
    } else if (fcid == kSIUF) {
        T_BTREMOTE_vSetupOptionsMenu(FALSE);
        T_BTREMOTE_vSetupOptionsMenu(TRUE);
    }
}

void T_BTREMOTE_vKeyRegister(BOOLEAN bRegister) {
    if (bRegister) {
        U_KEYBOARD_bRegisterKeys(M_BT_REMOTE, kKeysButPowerAndCursor, KEY_DOWN, FALSE, FALSE,
                                 NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
        U_KEYBOARD_bRegisterKeys(M_BT_REMOTE, kCursor, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                                 REGISTER_EXCLUSIVE);
    } else {
        U_KEYBOARD_bUnregisterKeys(M_BT_REMOTE, kAllButPower);
    }
}

void T_BTREMOTE_vDisplayDataBoxes(BOOLEAN bDisplayOn) {
    if (bDisplayOn) {
        s_nDataPage = 1;
        U_VIEW_bRegisterLayer(T_BTREMOTE_vDrawRemoteInfoLayer, INFO_BT_REMOTE_LAYER,
                              static_cast<LAYER_ID>(USED_BY_ALL), 0, 0, TRUE, nullptr, nullptr,
                              nullptr);
        T_BTREMOTE_vKeyRegister(TRUE);
        s_bDataBar = true;
    } else {
        T_BTREMOTE_vClearDataBar();
    }
}

void T_BTREMOTE_vClearDataBar(void) {
    if (!s_bDataBar) return;
    U_VIEW_bUnRegisterLayer(INFO_BT_REMOTE_LAYER);
    if (!s_bPairing) T_BTREMOTE_vKeyRegister(FALSE);
    s_bDataBar = false;
}

bool btr_data_bar_shown(void) {
    return s_bDataBar;
}

void btr_toggle_data_page(void) {
    s_nDataPage = s_nDataPage == 1 ? 2 : 1;
}

void T_BTREMOTE_vShowMessageBox(LANG_TEXT* pTitle) {
    {
        std::lock_guard<std::mutex> l(s_boxLock);
        if (s_pMessageBox) return;
        s_pMessageBox = static_cast<CONF_MSG_BOX*>(H_MEMORY_pvCalloc(1, sizeof(CONF_MSG_BOX)));
        s_pMessageBox->pTitle = pTitle;
        s_pMessageBox->pTitleIcon = &confirm_icon;
    }
    U_VIEW_bRegisterLayer(T_BTREMOTE_vRenderMessageBox, INFO_BT_CONF_LAYER,
                          static_cast<LAYER_ID>(USED_BY_ALL), 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
}

void btr_free_message_box(void) {
    std::lock_guard<std::mutex> l(s_boxLock);
    if (s_pMessageBox) H_MEMORY_vFree(s_pMessageBox);
    s_pMessageBox = nullptr;
}

void T_BTREMOTE_vSyncNewRemote(void) {
    btr_send_request(BLUETOOTH_TYPE_SET_MODE, DONGLE_OP_MODE_SCANNING);
    T_MENU_vRemoveMenus();
    T_BTREMOTE_vKeyRegister(TRUE);
    s_bPairing = true;
    U_VIEW_bRegisterLayer(T_BTREMOTE_vRenderSyncMessage, INFO_BT_CONF_LAYER,
                          static_cast<LAYER_ID>(USED_BY_ALL), 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
}

void btr_remove_pairing(void) {
    if (!s_bPairing) return;
    s_bPairing = false;
    U_VIEW_bUnRegisterLayer(INFO_BT_CONF_LAYER);
    if (!s_bDataBar) T_BTREMOTE_vKeyRegister(FALSE);
}

bool btr_pairing(void) {
    return s_bPairing;
}

void T_BTREMOTE_vDrawRemoteInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap) return;
    const U32 lang = static_cast<U32>(nCurrentLanguage);
    G_BMP_vSet(pBitmap, 0xFFFF);
    POINT a{398, 4};
    G_BOX_vDrawFilled(pBitmap, 0xAD55, &a, 4, 238 - 4);
    POINT b{398, 246};
    G_BOX_vDrawFilled(pBitmap, 0xAD55, &b, 4, 480 - 246);
    POINT c{0, 238};
    G_BOX_vDrawFilled(pBitmap, 0x0000, &c, 800, 4);
    s_bFlash = !s_bFlash;
    const bool page1 = s_nDataPage == 1;
    for (int i = 0; i < 4; ++i)
        draw_quarter(pBitmap, kQuarters[i], page1 ? kPage1[i] : kPage2[i],
                     page1 ? kTitles1[i] : kTitles2[i], lang);
    const U8 battery = btr_battery();
    if (battery == 0) return;
    POINT g{764, 429};
    G_BOX_vDraw(pBitmap, 0xAD55, &g, 38, 54);
    const int level = std::min(10, (battery + 9) / 10);
    if (level > 0) {
        POINT f{766, 431};
        G_BOX_vDrawFilled(pBitmap, level > 2 ? 0x07E0 : 0xF800, &f, 34,
                          static_cast<U32>(level * 5 - 1));
    }
    POINT icon{783 - RemoteBattery_icon.nWidth / 2, 456 - RemoteBattery_icon.nHeight / 2};
    G_ICON_vPut(pBitmap, &RemoteBattery_icon, &icon);
}

void T_BTREMOTE_vRenderMessageBox(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap || !gCOLOR_pcolColorTable) return;
    std::lock_guard<std::mutex> l(s_boxLock);
    CONF_MSG_BOX* box = s_pMessageBox;
    if (!box) return;
    const U32 lang = static_cast<U32>(nCurrentLanguage);
    char heading[128];
    snprintf(heading, sizeof heading, " %s:  ", (*box->pTitle)[lang]);
    char selection[64] = "";
    if (box->pTitle == &lang::Chart_Declutter)
        snprintf(selection, sizeof selection, "%s", lang::On[lang]);
    else
        T_MENU_vGetSelection(box->pTitle, selection);
    btr_copy_statement(box->cStatement, selection);
    box->nLines = box->cStatement[0] ? 1 : 0;
    const S32 h = static_cast<S32>(kTextHeight);
    const S32 statement =
        static_cast<S32>(G_TRUETYPE_u32GetWidth(box->cStatement, kTextHeight, kFontStyle));
    const S32 iconWidth = box->pTitleIcon ? box->pTitleIcon->nWidth : 0;
    const S32 headingWidth = static_cast<S32>(G_STRING_u32GetWidth(
                                 std_16x17_font_def_ptr, reinterpret_cast<const BYTE*>(heading))) +
                             60 + (box->pTitleIcon ? iconWidth + 60 : 0);
    const S32 lineWidth = box->nLines ? std::min(statement, kStatementWidth) + 40 : 40;
    const S32 width = std::max({statement + 15, headingWidth, lineWidth});
    const S32 height = box->nLines * h + 78;
    const S32 x = (pBitmap->pixels_wide - 160 - width) / 2 + 160;
    const S32 y = (pBitmap->pixels_high - height) / 2;
    const S32 top = y + height;
    frame(pBitmap, x, y, width, height);
    const COLOR* t = gCOLOR_pcolColorTable;
    POINT l1{x, top - 36}, l2{x + width - 1, top - 36};
    G_LINE_vDraw(pBitmap, t[67], &l1, &l2);
    if (box->pTitleIcon) {
        POINT ip{x + 30, top - 29};
        G_ICON_vPut(pBitmap, box->pTitleIcon, &ip);
    }
    POINT hp{x + (box->pTitleIcon ? iconWidth + 60 : 0), top - 28};
    G_STRING_vPut(pBitmap, t[68], &hp, std_16x17_font_def_ptr,
                  reinterpret_cast<const BYTE*>(heading));
    if (box->nLines) {
        POINT sp{x + (width - statement) / 2, top - 36 - h};
        G_TRUETYPE_vPut(pBitmap, box->cStatement, &sp, t[68], kTextHeight, kFontStyle);
    }
}

void T_BTREMOTE_vRenderSyncMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap || !gCOLOR_pcolColorTable || !s_bPairing) return;
    const char* text = lang::Remote_Pairing[nCurrentLanguage];
    LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
    const U16 n =
        U_DIALOG_u16ExtractTextIntoLines(text, lines, std_16x17_font_def_ptr, kStatementWidth);
    S32 widest = 0;
    for (U16 j = 0; j < n; ++j)
        widest = std::max<S32>(widest, lines[j].u16WidthOfLine + 1);
    const S32 w = widest + 20, h = n * 24 + 42;
    const S32 x = (pBitmap->pixels_wide - w - 160) / 2 + 160;
    const S32 y = (pBitmap->pixels_high - h) / 2;
    frame(pBitmap, x, y, w, h);
    for (U16 j = 0; j < n; ++j) {
        char line[101];
        const size_t len = std::min<size_t>(lines[j].u8NumberOfCharsInLine, 100);
        memcpy(line, lines[j].pcStartOfText, len);
        line[len] = '\0';
        POINT p{x + 10, y + h - 24 * (j + 1)};
        G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[68], &p, std_16x17_font_def_ptr,
                      reinterpret_cast<const BYTE*>(line));
    }
}

// The unit-name editor of the Network tab: the 12 characters of the name in
// cells, stepped through the language's alphabet by UP and DOWN, LEFT and
// RIGHT between the cells, a Save button, and the "Save Changes?" question
// when the user leaves with a changed name. Saving renames this unit's own
// entries in the source lists. Keys come from the Ethernet task's key
// mails, drawing from the view task; both hold RES_NET_DIALOG.
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "ethernet/task/t_ethernet_sources.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/dialogs.h"
#include "lang/network.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"
#include "ui/client/ui_draw.h"
#include "wpmanager/window/t_nav_edit.h"
#include "wpmanager/client/t_nav_edit_panel.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kNameLength = 12;
constexpr FOURCHARID kSSET = FCID("SSET"), kSMAC = FCID("SMAC");
constexpr U32 kKeyExit = 0x8, kKeyCursor = 0x10;

struct unitNameMenuCtrl {
    S32 nPosition;
    U32 nIndex;
    char sName[kNameLength + 1];
    char sSavedName[kNameLength + 1];
    U32 nLang;
    BOOLEAN bNameChanged;
    BOOLEAN bConfirm;
};

unitNameMenuCtrl s_UnitNameMenuCtrl = {};

// Colour-table entries of the network menus: highlight, frame, text, fill.
constexpr U32 kHighlight = 0x40, kFrame = 0x43, kText = 0x44, kFill = 0x47;

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void close_editor() {
    T_ETHERNET_vRemoveEthMenus();
}

// This unit's own entries take the saved name, and each chosen one is
// stored again so that its saved name follows.
void T_ETHERNET_vPropagateUnitName() {
    NetDialogLock lock;
    bool valid = false;
    const U32 smac = db_valid_u32(kSMAC, 0, &valid);
    if (!valid) return;
    char name[kNameLength + 1];
    T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
    for (U8 tab = 0; tab <= ETH_GPS_TAB; ++tab) {
        bool chosen = false;
        for (NETSOURCE_ITEM* p = eth_list_head(tab); p != nullptr; p = p->pNextItem) {
            if ((p->id & 0xFFFFFF) != (smac & 0xFFFFFF)) continue;
            std::memcpy(p->sourceName, name, sizeof p->sourceName);
            chosen = chosen || p->bSelected;
        }
        if (chosen) T_ETHERNET_vSaveNetSource(tab);
    }
}

void save_name() {
    unitNameMenuCtrl& e = s_UnitNameMenuCtrl;
    eth_set_menu_state(UNIT_EDIT_NONE);
    e.bConfirm = FALSE;
    e.bNameChanged = FALSE;
    H_DATABASE_bUpdateValueS32(kSSET, 1, P_NORMAL);
    T_ETHERNET_vSaveUnitName(e.sName, P_NORMAL, THIS_UNIT_NAME);
    T_ETHERNET_vPropagateUnitName();
    close_editor();
}

void discard_name() {
    unitNameMenuCtrl& e = s_UnitNameMenuCtrl;
    std::memcpy(e.sName, e.sSavedName, sizeof e.sName);
    e.bNameChanged = FALSE;
    e.bConfirm = FALSE;
    close_editor();
}

// EXIT: a changed name asks first; otherwise the editor closes.
void exit_key(ETH_MENU_STATE state) {
    unitNameMenuCtrl& e = s_UnitNameMenuCtrl;
    if (state == UNIT_EDIT_SAVE && e.bConfirm) {
        click(false);
    } else if (e.bNameChanged) {
        eth_set_menu_state(UNIT_EDIT_SAVE);
        e.bConfirm = TRUE;
        click(true);
    } else {
        close_editor();
        click(true);
    }
}

void step_character(bool up) {
    unitNameMenuCtrl& e = s_UnitNameMenuCtrl;
    char& c = e.sName[e.nPosition];
    c = up ? T_NAV_cNextCharInAlphabet(e.nLang, c) : T_NAV_cPrevCharInAlphabet(e.nLang, c);
    e.bNameChanged = TRUE;
}

void cursor_key(ETH_MENU_STATE state, CURSOR_POSITION dir) {
    unitNameMenuCtrl& e = s_UnitNameMenuCtrl;
    bool good = true;
    switch (state) {
    case UNIT_EDIT_NONE:
        if (dir == CURSOR_EAST) {
            e.nPosition = 0;
            eth_set_menu_state(UNIT_EDIT_NAME);
        } else if (dir == CURSOR_SOUTH) {
            eth_set_menu_state(UNIT_EDIT_SAVE);
        } else {
            good = false;
        }
        break;
    case UNIT_EDIT_NAME:
        if (dir == CURSOR_NORTH || dir == CURSOR_SOUTH) {
            step_character(dir == CURSOR_NORTH);
        } else if (dir == CURSOR_EAST) {
            if (++e.nPosition >= kNameLength) {
                e.nPosition = 0;
                eth_set_menu_state(UNIT_EDIT_SAVE);
            }
        } else if (dir == CURSOR_WEST) {
            if (--e.nPosition < 0) {
                e.nPosition = 0;
                eth_set_menu_state(UNIT_EDIT_NONE);
            }
        } else {
            good = false;
        }
        break;
    case UNIT_EDIT_SAVE:
        if (dir == CURSOR_NORTH) {
            // The question belongs to the Save button: it goes with it.
            e.bConfirm = FALSE;
            eth_set_menu_state(UNIT_EDIT_NONE);
        } else if (dir == CURSOR_EAST) {
            if (e.bNameChanged)
                save_name();
            else
                close_editor();
        } else if (dir == CURSOR_WEST && e.bConfirm) {
            discard_name();
        } else {
            good = false;
        }
        break;
    default:
        good = false;
        break;
    }
    click(good);
}

} // namespace

void T_ETHERNET_vUnitNameSetup(void) {
    NetDialogLock lock;
    if (eth_menu_state() != ETH_MENU_NONE) return;
    unitNameMenuCtrl& e = s_UnitNameMenuCtrl;
    std::memset(e.sName, 0, sizeof e.sName);
    std::memset(e.sSavedName, 0, sizeof e.sSavedName);
    T_ETHERNET_vGetUnitName(e.sSavedName, THIS_UNIT_NAME);
    std::memcpy(e.sName, e.sSavedName, kNameLength);
    eth_set_menu_state(UNIT_EDIT_NONE);
    e.nPosition = 0;
    e.nLang = static_cast<U32>(nCurrentLanguage);
    e.bConfirm = FALSE;
    // A fresh editor holds the stored name: nothing is changed yet.
    e.bNameChanged = FALSE;
    eth_update_key_registration();
    U_VIEW_bRegisterLayer(T_ETHERNET_vDrawEditUnitName, ETHERNET_MENU_LAYER, USED_BY_ALL, 0, 0,
                          TRUE, nullptr, nullptr, nullptr);
    click(true);
}

void eth_unit_name_key(U32 key, CURSOR_POSITION dir) {
    NetDialogLock lock;
    const ETH_MENU_STATE state = eth_menu_state();
    if (key == kKeyExit)
        exit_key(state);
    else if (key == kKeyCursor)
        cursor_key(state, dir);
    else
        click(false);
}

std::string eth_unit_name_text() {
    NetDialogLock lock;
    const unitNameMenuCtrl& e = s_UnitNameMenuCtrl;
    std::string out = "name ";
    for (int i = 0; i < kNameLength; ++i)
        out += e.sName[i] == '\0' ? '_' : e.sName[i];
    out += "\nposition " + std::to_string(e.nPosition);
    out += e.bNameChanged ? "\nchanged" : "";
    out += e.bConfirm ? "\nconfirm" : "";
    return out + "\n";
}

void T_ETHERNET_vDrawEditUnitName(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (pBitmap == nullptr) return;
    using namespace ui_draw;
    NetDialogLock lock;
    const unitNameMenuCtrl& e = s_UnitNameMenuCtrl;
    const ETH_MENU_STATE state = eth_menu_state();
    if (state != UNIT_EDIT_NONE && state != UNIT_EDIT_NAME && state != UNIT_EDIT_SAVE) return;
    const FONT_DEF* big = std_16x17_font_def_ptr;
    const char* title = lang::Unit_Name[nCurrentLanguage];
    const char* label = lang::Column_Name[nCurrentLanguage];
    const char* save = lang::Save[nCurrentLanguage];

    // Cells as wide as the font's widest character of the alphabet.
    S32 glyph = 0;
    for (const char* c = lang::Alphabet[e.nLang < NUMBER_OF_LANGUAGES ? e.nLang : 0]; *c; ++c) {
        const char one[2] = {*c, '\0'};
        glyph = std::max(glyph, width(big, one));
    }
    const S32 cellW = glyph + 6, cellH = 26, gap = 2;
    const S32 labelW = std::max(width(big, label), width(big, save)) + 24;
    const S32 cellsW = kNameLength * (cellW + gap) - gap;
    const S32 w = 16 + labelW + cellsW + 16, h = 150;
    const S32 x = 160 + (pBitmap->pixels_wide - 160 - w) / 2;
    const S32 y = (pBitmap->pixels_high - h) / 2;
    box(pBitmap, kFrame, x, y, w, h, 6, false);
    box(pBitmap, kFill, x + 1, y + 1, w - 2, h - 2, 5, true);
    put(pBitmap, kText, x + (w - width(big, title)) / 2, y + h - 30, big, title);
    const POINT l0{x + 1, y + h - 38}, l1{x + w - 2, y + h - 38};
    G_LINE_vDraw(pBitmap, col(kFrame), &l0, &l1);

    // The name row: the label, then a cell per character.
    const S32 rowY = y + 62;
    if (state == UNIT_EDIT_NONE)
        box(pBitmap, kHighlight, x + 8, rowY - 6, w - 16, cellH + 12, 4, true);
    put(pBitmap, kText, x + 16, rowY + (cellH - 17) / 2 + 2, big, label);
    if (state == UNIT_EDIT_NONE) {
        const POINT arrow{x + 16 + labelW - 20, rowY + (cellH - 14) / 2};
        U_MENU_vDrawArrowRight(pBitmap, &arrow, 14, col(kText));
    }
    for (int i = 0; i < kNameLength; ++i) {
        const S32 cx = x + 16 + labelW + i * (cellW + gap);
        const bool current = state == UNIT_EDIT_NAME && i == e.nPosition;
        if (current) box(pBitmap, kHighlight, cx, rowY, cellW, cellH, 3, true);
        box(pBitmap, kFrame, cx, rowY, cellW, cellH, 3, false);
        const char one[2] = {e.sName[i], '\0'};
        if (one[0] != '\0')
            put(pBitmap, kText, cx + (cellW - width(big, one)) / 2, rowY + 5, big, one);
        if (current) {
            const S32 ax = cx + cellW / 2 - 6;
            const POINT up{ax, rowY + cellH + 3}, down{ax, rowY - 15};
            U_MENU_vDrawArrowUp(pBitmap, &up, 12, col(kText));
            U_MENU_vDrawArrowDown(pBitmap, &down, 12, col(kText));
        }
    }

    // The Save button.
    const S32 bw = width(big, save) + 24, by = y + 12;
    if (state == UNIT_EDIT_SAVE) box(pBitmap, kHighlight, x + 16, by, bw, cellH, 4, true);
    box(pBitmap, kFrame, x + 16, by, bw, cellH, 4, false);
    put(pBitmap, kText, x + 16 + 12, by + 5, big, save);

    if (e.bConfirm) save_changes_question(pBitmap);
}

void eth_name_edit_defaults() {
    NetDialogLock lock;
    s_UnitNameMenuCtrl = {};
}

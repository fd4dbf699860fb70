// What the open menu shows, as text: the control FIFO's "menu PATH" writes
// it, so a person or a test driving the unit by keys can read the screen's
// menu without a picture.
#include "core/runtime/u_convert.h"
#include "graphics/g_charset.h"
#include "platform/services/t_display.h"
#include "ui/framework/t_menu_internal.h"

#include "host/devices/host_dev.h"

#include <algorithm>
#include <string>

namespace tmenu {

namespace {

// A text of the menus in the language's one-byte set, as UTF-8: the dump is
// read as text ("°C", not the font's byte for the degree sign).
std::string utf8(const char* s) {
    return g_language_utf8(nCurrentLanguage, s);
}

std::string text(LANG_TEXT* t) {
    return t ? utf8((*t)[nCurrentLanguage]) : std::string();
}

const char* kind_name(ACTIVE_MENU m) {
    switch (m) {
    case NO_MENU:
        return "none";
    case QUICK_SETUP_MENU:
        return "quick";
    case ZIPMENU_MENU:
        return "hot";
    case MAIN_MENU:
        return "main";
    case INFO_MENU:
    case INFO_SUB_MENU:
        return "info";
    case FLOATING_MENU:
        return "floating";
    case SINGLE_CENTERED_MENU:
        return "centred";
    default:
        return "sub";
    }
}

// One line: the menu's kind (and "hidden" while it is), then for the main
// menu the open tab and whether the cursor is in the tab bar or the list,
// then the rows in the window the menu draws, "> " before the selected one
// and the value after a tab, under an open action list its choices, and
// the confirmation box's title while it is up.
std::string menu_text() {
    // The power key's menu stands over every view and menu and takes the
    // keys while it is up: it is the menu a person works, and its rows are
    // all that is told.
    if (const std::string power = display_power_menu_text(); !power.empty())
        return "menu power\n" + power;
    MenuLock lock;
    std::string out = std::string("menu ") + kind_name(s.activeMenu);
    if (s.activeMenu != NO_MENU && s.bMenuHidden) out += " hidden";
    out += "\n";
    if (s.activeMenu == NO_MENU) return out;
    bool listFocus = true;
    if (s.activeMenu == MAIN_MENU) {
        if (s.activeTab >= 0 && s.activeTab < kTabs)
            out += std::string("tab ") + text(s.mainMenuTabs[s.activeTab].pTabTitle) + "\n";
        listFocus = s.bMenuItemActive != FALSE;
        out += listFocus ? "focus list\n" : "focus tab\n";
    }
    const S32 n = s.numActiveMenuItems;
    S32 first = top_row(), last = first + kRows - 1;
    if (s.activeMenu == MAIN_MENU || s.activeMenu == ZIPMENU_MENU) last = s.BottomMenuItem;
    first = std::max<S32>(first, 0);
    last = std::min<S32>(last, std::min<S32>(n, kMaxShown) - 1);
    for (S32 i = first; i <= last; ++i) {
        const MENU_ITEM* it = s.activeMenuList[i];
        if (it == nullptr) continue;
        out += listFocus && i == s.activeMenuItemIndex ? "> " : "  ";
        out += text(it->pMenuTitle);
        if (it->value_string[0] != '\0') {
            out += '\t';
            out += utf8(it->value_string);
        }
        out += "\n";
        // An open action list shows its choices beside its title.
        const M_ACTION_LIST_PARAMETERS& l = it->parameters.actionList;
        if (is_action_list(it) && l.bIsActive && l.pActionListChoices)
            for (U32 c = 0; c < l.numberChoices; ++c)
                out += std::string(c == it->value.u32Val ? "choice > " : "choice ") +
                       text(l.pActionListChoices[c]) + "\n";
    }
    if (s.bConfirmActive) {
        if (const MENU_ITEM* it = selected_item()) {
            char title[96];
            confirm_title(it, title, sizeof title);
            out += "confirm " + utf8(title) + "\n";
        }
    }
    return out;
}

} // namespace

void menu_dump_start(void) {
    host_control_add_dump("menu", menu_text);
}

} // namespace tmenu

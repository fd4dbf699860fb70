// The Network tab of the main menu, the network source menu (its states and
// keys) and the not-found and lost dialogs. Menu items go through the menu
// task's calls, which refuse while the menu task is not in the build.
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "ethernet/task/ethernet_rows.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "ethernet/task/t_ethernet_sources.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "ui/framework/t_startup.h"
#include "ui/client/u_fonts.h"
#include "lang/network.h"
#include "lang/system.h"
#include "nmea/task/t_nmea.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

std::atomic<bool> s_bEthernetLinkFound{false};

using ethernet_rows::ROW;

LANG_TEXT& txtNetwork = lang::Network_tab;

const EthMenuCalls kMenuTask = {U_MENU_bRegisterTab, U_MENU_bUnregisterTab,
                                register_menu_action_row, register_menu_row, unregister_menu_row};

struct ethDialogCtrl {
    char sText1[128];
    char sText2[128];
    U32 u32UniqueID;
    U32 u32Col3Value;
    BOOLEAN bShown;
    BOOLEAN bConfirmed;
};

struct DialogMsg {
    U8 nIndex;
    LANG_TEXT* psMsg;
};

const DialogMsg s_DialogMessageArray[DIA_COUNT] = {
    {0, nullptr},
    {0, &lang::Sonar_2D_Source_Not_Found},
    {1, &lang::Advanced_Sonar_Source_Not_Found},
    {2, &lang::Advanced_Sonar_Source_Not_Found},
    {3, &lang::Sonar_360_Source_Not_Found},
    {8, &lang::GPS_Source_Not_Found},
    {4, &lang::Temp1_Source_Not_Found},
    {5, &lang::Temp2_Source_Not_Found},
    {6, &lang::Temp3_Source_Not_Found},
    {7, &lang::Temp4_Source_Not_Found},
    {0, &lang::Sonar_2D_Source_Lost},
    {1, &lang::Advanced_Sonar_Source_Lost},
    {2, &lang::Advanced_Sonar_Source_Lost},
    {3, &lang::Sonar_360_Source_Lost},
    {8, &lang::GPS_Source_Lost},
    {4, &lang::Temp1_Source_Lost},
    {5, &lang::Temp2_Source_Lost},
    {6, &lang::Temp3_Source_Lost},
    {7, &lang::Temp4_Source_Lost},
};

ethDialogCtrl s_DialogCtrl[9] = {};
bool s_bNoSourceActive[9] = {};
ETH_MENU_STATE s_eEthMenuState = ETH_MENU_NONE;
NET_DIALOG_STATE s_eNetDialogState = NET_DIALOG_HIDDEN;
NETSOURCE_ITEM* s_pActiveItem = nullptr;
bool s_bKeysRegistered = false;
U8 s_u8StatusTopItem = 0;
constexpr U8 s_u8StatusTotalItems = 8;
constexpr U8 kStatusRowsShown = 6;

constexpr U32 kKeyExit = 0x8, kKeyCursor = 0x10, kKeyInfo = 0x200, kAllButCursor = 0xFFEF;
bool s_bScroll = false;

// Drawing: the panel's place and the shared colour table's slots.
constexpr S32 kMenuLeft = 159;
constexpr U32 kMenuWidth = 642;
constexpr S32 kRowHeight = 56;

COLOR slot(U32 index) {
    return gCOLOR_pcolColorTable[index];
}

S32 text_width(const FONT_DEF* font, const char* text) {
    return static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text)));
}

void put_centred(BITMAP* bmp, const FONT_DEF* font, const char* text, S32 left, S32 width,
                 S32 baseline, COLOR color) {
    POINT at{left + (width - text_width(font, text)) / 2, baseline};
    G_STRING_vPut(bmp, color, &at, font, reinterpret_cast<const BYTE*>(text));
}

// A table cell: on one line, or split in two when too wide for its column.
void put_cell(BITMAP* bmp, const FONT_DEF* font, const char* text, S32 left, S32 rowTop, S32 width,
              COLOR color) {
    const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(font));
    char l1[64], l2[64];
    std::snprintf(l1, sizeof l1, "%s", text);
    l2[0] = '\0';
    if (text_width(font, text) > width) T_ETHERNET_vBreakASCIIStringInTwo(text, l1, l2);
    // A text without a blank to break at ("ACME,GPS,Ins") is wrapped where
    // the column ends, after its last comma there when it has one; what is
    // still too wide is cut, so no text runs into the next column.
    if (l2[0] == '\0' && text_width(font, l1) > width) {
        const std::string whole = l1;
        size_t fit = 0;
        while (fit < whole.size() && text_width(font, whole.substr(0, fit + 1).c_str()) <= width)
            ++fit;
        const size_t comma = whole.rfind(',', fit == 0 ? 0 : fit - 1);
        const size_t cut = comma != std::string::npos && comma + 1 < fit ? comma + 1 : fit;
        std::snprintf(l1, sizeof l1, "%s", whole.substr(0, cut).c_str());
        std::snprintf(l2, sizeof l2, "%s", whole.substr(cut).c_str());
    }
    for (char* line : {l1, l2})
        for (size_t n = std::strlen(line); n > 0 && text_width(font, line) > width;)
            line[--n] = '\0';
    if (l2[0] == '\0') {
        POINT at{left, rowTop - 28 - fh / 2};
        G_STRING_vPut(bmp, color, &at, font, reinterpret_cast<const BYTE*>(l1));
        return;
    }
    // Two lines round the one line's place, their baselines a glyph's
    // height (the font's less its descent) apart.
    const S32 pitch = fh - static_cast<S32>(font->u32Descender);
    POINT at{left, rowTop - 28 - fh / 2 + pitch / 2};
    G_STRING_vPut(bmp, color, &at, font, reinterpret_cast<const BYTE*>(l1));
    at = {left, rowTop - 28 - fh / 2 + pitch / 2 - pitch};
    G_STRING_vPut(bmp, color, &at, font, reinterpret_cast<const BYTE*>(l2));
}

// The row of column heads over a tab's table.
constexpr S32 kHeadHeight = 24;

void put_head(BITMAP* bmp, const FONT_DEF* font, const char* text, S32 left, S32 top) {
    POINT at{left, top - kHeadHeight + 5};
    G_STRING_vPut(bmp, slot(0x44), &at, font, reinterpret_cast<const BYTE*>(text));
}

void put_head_icon(BITMAP* bmp, const ICON* icon, S32 left, S32 top) {
    POINT at{left, top - kHeadHeight + 4};
    G_ICON_vPut(bmp, icon, &at);
}

// The columns of a source tab: where each starts (the check box last).
// The name column is as wide as the widest name listed, and never narrower
// than twelve digits, so that a name never runs into the model.
struct Columns {
    S32 x[4];
    S32 width[4];
    S32 check;
};

Columns columns_for(U8 tab, const FONT_DEF* font) {
    S32 name = text_width(font, "000000000000");
    for (const NETSOURCE_ITEM* p = eth_list_head(tab); p != nullptr; p = p->pNextItem)
        name = std::max(name, text_width(font, p->sourceName));
    Columns c{};
    c.check = kMenuLeft + static_cast<S32>(kMenuWidth) - 40;
    c.x[0] = kMenuLeft + 30;
    c.width[0] = name;
    c.x[1] = c.x[0] + name + 12;
    c.width[1] = 104;
    c.x[2] = c.x[1] + c.width[1] + 12;
    // The two last columns share what is left before the check box.
    const S32 rest = c.check - 12 - c.x[2];
    c.width[2] = (rest - 12) / 2;
    c.x[3] = c.x[2] + c.width[2] + 12;
    c.width[3] = c.check - 12 - c.x[3];
    return c;
}

// The heads of a source tab: texts, or for the sonar tabs a transducer
// and a beam icon over the two last columns.
void draw_heads(BITMAP* bmp, const FONT_DEF* font, U8 tab, const Columns& c, S32 top) {
    const int lang = nCurrentLanguage;
    put_head(bmp, font, lang::Column_Name[lang], c.x[0], top);
    put_head(bmp, font, lang::Column_Model[lang], c.x[1], top);
    if (tab <= SONAR_SOURCE_360) {
        put_head_icon(bmp, &NetTransducer_icon, c.x[2], top);
        put_head_icon(bmp, &NetBeam_icon, c.x[3], top);
    } else if (tab < ETH_GPS_TAB) {
        put_head(bmp, font, lang::Column_Source[lang], c.x[2], top);
    } else {
        put_head(bmp, font, lang::Column_Type[lang], c.x[2], top);
        put_head(bmp, font, lang::Column_Fix[lang], c.x[3], top);
    }
}

std::string tab_label(U8 tab, U8 active) {
    static const char* const kTemp[4] = {"Temp.1", "Temp.2", "Temp.3", "Temp.4"};
    static const char* const kShort[4] = {"T1", "T2", "T3", "T4"};
    switch (tab) {
    case 0:
        return "2D";
    case 1:
    case 2:
        return "Adv.";
    case 3:
        return "360";
    case ETH_GPS_TAB:
        return "GPS";
    case ETH_STATUS_TAB:
        return "Status";
    default:
        return tab == active ? kTemp[tab - 4] : kShort[tab - 4];
    }
}

// A row of the status tab: a source's stored choice.
struct StatusRow {
    const char* label;
    std::string text;
    bool grey; // no saved entry, or a source not seen now
};

// " (not sent: Date, Speed)" for what an NMEA 2000 GPS lacks, "" for nothing.
std::string nmea2k_lacks_text(U32 lacks) {
    const int lang = nCurrentLanguage;
    const struct {
        U32 bit;
        LANG_TEXT* name;
    } kParts[] = {
        {0x1, &lang::Status_Date}, {0x100, &lang::Status_Heading}, {0x1000, &lang::Status_Speed}};
    std::string text;
    for (const auto& part : kParts)
        if (lacks & part.bit) text += std::string(text.empty() ? " " : ", ") + (*part.name)[lang];
    return text.empty() ? text : " (" + std::string(lang::Status_Not_Sent[lang]) + text + ")";
}

// The rows the status tab shows from its top row on, at most six.
std::vector<StatusRow> status_rows() {
    struct Row {
        U8 tab;
        const char* label;
    };
    static const Row kRows[] = {{0, "Sonar"},  {1, "Adv."},   {4, "Temp.1"},       {5, "Temp.2"},
                                {6, "Temp.3"}, {7, "Temp.4"}, {ETH_GPS_TAB, "GPS"}};
    std::vector<StatusRow> rows;
    for (U8 i = s_u8StatusTopItem; i < std::size(kRows) && rows.size() < kStatusRowsShown; ++i) {
        const EthTabMenuCtrl* t = eth_tab(kRows[i].tab);
        const NETSOURCE_ITEM* saved = t->pSavedItem;
        char name[13] = "";
        if (saved != nullptr)
            std::snprintf(name, sizeof name, "%s", saved->sourceName);
        else
            T_ETHERNET_vGetUnitName(name, t->namePrefix);
        std::string text = name;
        if (kRows[i].tab >= 4 && kRows[i].tab < 8 && saved != nullptr && saved->col3Str[0] != '\0')
            text += std::string(" ") + saved->col3Str;
        // A chosen NMEA 2000 GPS gives the unit no position until it has sent
        // its date, heading and speed too: the row says what it has not sent.
        if (kRows[i].tab == ETH_GPS_TAB && saved != nullptr && saved->eModel == ETH_MODEL_NMEA2K &&
            !saved->bGrayed)
            text += nmea2k_lacks_text(nmea2k_gps_lacks());
        rows.push_back({kRows[i].label, text, saved == nullptr || saved->bGrayed});
    }
    return rows;
}

// Under the status tab's rows, at the panel's right edge, while rows lie
// above or below those shown: "more", with an arrow up and one down for
// the ways the list can scroll.
constexpr S32 kMoreWidth = 120, kMoreHeight = 17;

void draw_more_tab(BITMAP* bmp, const FONT_DEF* font) {
    const S32 left = kMenuLeft + static_cast<S32>(kMenuWidth) - 1 - kMoreWidth;
    POINT at{left, 0};
    G_BOX_vDrawFilled(bmp, slot(0x47), &at, kMoreWidth, kMoreHeight);
    G_BOX_vDraw(bmp, slot(0x43), &at, kMoreWidth, kMoreHeight);
    const char* more = lang::Status_More[nCurrentLanguage];
    put_centred(bmp, font, more, left, kMoreWidth, 2, slot(0x44));
    const S32 textW = text_width(font, more);
    const S32 arrows = left + (kMoreWidth + textW) / 2 + 6;
    if (s_u8StatusTopItem > 0) {
        POINT up{arrows, 5};
        U_MENU_vDrawArrowUp(bmp, &up, 10, slot(0x44));
    }
    if (s_u8StatusTopItem + kStatusRowsShown < s_u8StatusTotalItems) {
        POINT down{arrows + 14, 5};
        U_MENU_vDrawArrowDown(bmp, &down, 10, slot(0x44));
    }
}

// The status tab: the "Source" head over the names, then each source's
// stored choice, a row each.
void draw_status(BITMAP* bmp, const FONT_DEF* font, S32 top) {
    put_head(bmp, font, lang::Column_Source[nCurrentLanguage], kMenuLeft + 200, top);
    S32 rowTop = top - kHeadHeight;
    int shown = 0;
    for (const StatusRow& r : status_rows()) {
        POINT row{kMenuLeft + 1, rowTop - kRowHeight};
        if (shown++ % 2 == 1) G_BOX_vDrawFilled(bmp, slot(0x48), &row, kMenuWidth - 2, kRowHeight);
        put_cell(bmp, font, r.label, kMenuLeft + 30, rowTop, 136, slot(0x44));
        put_cell(bmp, font, r.text.c_str(), kMenuLeft + 200, rowTop, 400,
                 r.grey ? slot(0x22) : slot(0x44));
        rowTop -= kRowHeight;
    }
    if (s_bScroll) draw_more_tab(bmp, font);
}

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

bool any_dialog_shown() {
    for (const ethDialogCtrl& d : s_DialogCtrl)
        if (d.bShown) return true;
    return false;
}

} // namespace

void eth_update_key_registration() {
    const bool wanted = s_eEthMenuState != ETH_MENU_NONE || s_eNetDialogState == NET_DIALOG_SHOWN;
    if (wanted == s_bKeysRegistered) return;
    if (wanted) {
        U_KEYBOARD_bRegisterKeys(M_ETHERNET, kAllButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_DIALOG_BOX);
        U_KEYBOARD_bRegisterKeys(M_ETHERNET, kKeyCursor, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                                 REGISTER_DIALOG_BOX);
    } else {
        U_KEYBOARD_bUnregisterKeys(M_ETHERNET, kAllButCursor);
        U_KEYBOARD_bUnregisterKeys(M_ETHERNET, kKeyCursor);
    }
    s_bKeysRegistered = wanted;
}

namespace {

void T_ETHERNET_vUpdateKeyRegistration() {
    eth_update_key_registration();
}

void dialog_layer(bool shown) {
    if (shown)
        U_VIEW_bRegisterLayer(T_ETHERNET_vDrawDialogMenu, ETHERNET_CONFIRM_LAYER, USED_BY_ALL, 0, 0,
                              TRUE, nullptr, nullptr, nullptr);
    else
        U_VIEW_bUnRegisterLayer(ETHERNET_CONFIRM_LAYER);
}

int next_dialog() {
    for (int t = 0; t < 9; ++t)
        if (s_DialogCtrl[t].bShown) return t;
    return -1;
}

bool is_own(const NETSOURCE_ITEM* p) {
    bool valid = false;
    const U32 smac = db_valid_u32(FCID("SMAC"), 0, &valid);
    return valid && (p->id & 0xFFFFFF) == (smac & 0xFFFFFF);
}

// A lost unit: its entries turn grey in every tab of their kind.
void T_ETHERNET_vFaultedEthernetSource(U8 tab, U32 mac) {
    for (NETSOURCE_ITEM* p = eth_list_head(tab); p != nullptr; p = p->pNextItem) {
        if (p->bGrayed || (p->id & 0xFFFFFF) != (mac & 0xFFFFFF)) continue;
        for (U8 t = 0; t <= ETH_GPS_TAB; ++t)
            for (NETSOURCE_ITEM* q = eth_list_head(t); q != nullptr; q = q->pNextItem)
                if ((q->id & 0xFFFFFF) == (p->id & 0xFFFFFF) && q->eCol3Val == p->eCol3Val &&
                    q->eType == p->eType)
                    q->bGrayed = TRUE;
        T_ETHERNET_vUpdateNetworkSourceTabs(static_cast<NET_SOURCE_TYPE>(p->eType));
    }
}

void open_source_menu() {
    if (s_eEthMenuState != ETH_MENU_NONE) return;
    s_eEthMenuState = TAB_SELECT;
    T_ETHERNET_vUpdateKeyRegistration();
    U_VIEW_bRegisterLayer(T_ETHERNET_vDrawNetSourceMenu, ETHERNET_MENU_LAYER, USED_BY_ALL, 0, 0,
                          TRUE, nullptr, nullptr, nullptr);
    eth_set_active_tab(ETH_STATUS_TAB);
    s_pActiveItem = nullptr;
    for (U8 t = 0; t <= ETH_GPS_TAB; ++t) {
        EthTabMenuCtrl* tab = eth_tab(t);
        bool valid = false;
        const U32 v = db_valid_u32(tab->fcid, 0, &valid);
        if (valid && v != 0x00FFFFFF) tab->u32SelectedValue = v;
    }
    click(true);
}

// Next (step +1) or previous (-1) active tab, wrapping over 0..9.
void move_tab(int step) {
    int t = eth_active_tab();
    for (int i = 0; i < 10; ++i) {
        t = (t + step + 10) % 10;
        if (eth_tab(static_cast<U8>(t))->bActive) break;
    }
    eth_set_active_tab(static_cast<U8>(t));
    s_pActiveItem = eth_list_head(static_cast<U8>(t));
}

void choose_active_entry() {
    const U8 tab = eth_active_tab();
    if (s_pActiveItem == nullptr || tab > ETH_GPS_TAB) {
        click(false);
        return;
    }
    const BOOLEAN ok = s_pActiveItem->eType == TEMP_SOURCE
                           ? T_ETHERNET_bToggleNetSource(tab, s_pActiveItem)
                           : T_ETHERNET_bSelectNetSource(tab, s_pActiveItem, TRUE);
    log_me("[%d]: t_ethernet.c - called T_ETHERNET_bSelectNetSource\n", __LINE__);
    click(ok != FALSE);
}

void key_in_menu(U32 key, CURSOR_POSITION dir) {
    const bool cursor = key == kKeyCursor;
    const U8 tab = eth_active_tab();
    switch (s_eEthMenuState) {
    case TAB_SELECT:
        if (key == kKeyExit) {
            T_ETHERNET_vRemoveEthMenus();
            click(true);
        } else if (cursor && dir == CURSOR_EAST) {
            move_tab(+1);
            click(true);
        } else if (cursor && dir == CURSOR_WEST) {
            move_tab(-1);
            click(true);
        } else if (cursor && dir == CURSOR_NORTH && tab == ETH_STATUS_TAB &&
                   s_u8StatusTopItem > 0) {
            --s_u8StatusTopItem;
            click(true);
        } else if (cursor && dir == CURSOR_SOUTH && tab <= ETH_GPS_TAB &&
                   eth_list_head(tab) != nullptr) {
            s_eEthMenuState = NET_SOURCE_SELECT;
            s_pActiveItem = eth_list_head(tab);
            click(true);
        } else if (cursor && dir == CURSOR_SOUTH && tab == ETH_STATUS_TAB &&
                   s_u8StatusTopItem + kStatusRowsShown < s_u8StatusTotalItems) {
            ++s_u8StatusTopItem;
            click(true);
        } else {
            click(false);
        }
        return;
    case NET_SOURCE_SELECT:
        if (key == kKeyExit) {
            s_eEthMenuState = TAB_SELECT;
            s_pActiveItem = eth_list_head(tab);
            click(true);
        } else if (key == kKeyInfo || (cursor && dir == CURSOR_EAST)) {
            choose_active_entry();
        } else if (cursor && dir == CURSOR_NORTH) {
            if (s_pActiveItem == nullptr || s_pActiveItem->pPrevItem == nullptr)
                s_eEthMenuState = TAB_SELECT;
            else
                s_pActiveItem = s_pActiveItem->pPrevItem;
            click(true);
        } else if (cursor && dir == CURSOR_SOUTH && s_pActiveItem != nullptr &&
                   s_pActiveItem->pNextItem != nullptr) {
            s_pActiveItem = s_pActiveItem->pNextItem;
            click(true);
        } else {
            click(false);
        }
        return;
    case ETH_MENU_NONE:
        if (key == kKeyExit) {
            T_ETHERNET_vRemoveEthMenus();
            click(true);
        } else if (!(cursor && (dir == CURSOR_EAST || dir == CURSOR_WEST))) {
            click(false);
        }
        return;
    default:
        eth_unit_name_key(key, dir);
        return;
    }
}

} // namespace

const EthMenuCalls* eth_menu_calls = &kMenuTask;

bool eth_link_found() {
    return s_bEthernetLinkFound.load();
}
void eth_set_link_found() {
    s_bEthernetLinkFound.store(true);
}
void eth_set_link_found_from_setting(bool bFound) {
    s_bEthernetLinkFound.store(bFound);
}

void T_ETHERNET_vRegisterNetworkMenus(BOOLEAN bNetworkEnable) {
    const EthMenuCalls& m = *eth_menu_calls;
    if (!bNetworkEnable) {
        for (const auto& r : ethernet_rows::kRows)
            m.unregisterRow(r.row);
        m.unregisterTab(&txtNetwork);
        return;
    }
    const bool ok =
        m.registerTab(&txtNetwork, NETWORK_TAB_PRIORITY, &NetworkTab_icon, M_BASIC) &&
        m.registerActionRow(ethernet_rows::row(ROW::UNIT_NAME), T_ETHERNET_vUnitNameSetup) &&
        m.registerActionRow(ethernet_rows::row(ROW::NETWORK_SOURCE_SETUP),
                            T_ETHERNET_vNetworkSourceSetup) &&
        m.registerRow(ethernet_rows::row(ROW::SHARE_WAYPOINTS));
    if (!ok) log_me("T_ETHERNET_vRegisterNetworkMenus: the menu task refused the Network menu");
}

void T_ETHERNET_vNetworkSourceSetup(void) {
    NetDialogLock lock;
    open_source_menu();
}

void T_ETHERNET_vRemoveEthMenus(void) {
    NetDialogLock lock;
    s_eEthMenuState = ETH_MENU_NONE;
    T_ETHERNET_vUpdateKeyRegistration();
    U_VIEW_bUnRegisterLayer(ETHERNET_MENU_LAYER);
}

void T_ETHERNET_vShowDialog(DIALOG_TYPE_ENUM eDialogType, U32 u32FaultedMacAddress) {
    NetDialogLock lock;
    log_me("[%d]: T_ETHERNET_vShowDialog - message %d, faulted mac = %d\n", __LINE__, eDialogType,
           u32FaultedMacAddress);
    if (eDialogType < DIA_SONAR_2D_SOURCE_NOT_FOUND || eDialogType > DIA_TEMP4_SOURCE_LOST) return;
    const U8 tab = s_DialogMessageArray[eDialogType].nIndex;
    ethDialogCtrl& d = s_DialogCtrl[tab];
    std::snprintf(d.sText1, sizeof d.sText1, "%s",
                  (*s_DialogMessageArray[eDialogType].psMsg)[nCurrentLanguage]);
    if (u32FaultedMacAddress != 0xFFFFFFFF)
        T_ETHERNET_vFaultedEthernetSource(tab, u32FaultedMacAddress);

    bool local = false;
    int candidates = 0;
    d.u32UniqueID = 0xFFFFFFFF;
    d.u32Col3Value = 0;
    for (NETSOURCE_ITEM* p = eth_list_head(tab); p != nullptr; p = p->pNextItem) {
        if (p->bGrayed) continue;
        if (is_own(p)) {
            if (tab < 3 && !T_STARTUP_bIsSonarTransducerDetected()) continue;
            d.u32UniqueID = p->id;
            d.u32Col3Value = p->eCol3Val;
            local = true;
            break;
        }
        if (candidates == 0) {
            d.u32UniqueID = p->id;
            d.u32Col3Value = p->eCol3Val;
        }
        ++candidates;
    }
    if (!local && candidates != 1) {
        d.u32UniqueID = 0xFFFFFFFF;
        d.u32Col3Value = 0;
    }
    if (local) {
        std::snprintf(d.sText2, sizeof d.sText2, "%s", lang::Switch_To_Local[nCurrentLanguage]);
    } else if (candidates == 0) {
        std::snprintf(d.sText2, sizeof d.sText2, "%s", lang::Turn_Off[nCurrentLanguage]);
        s_bNoSourceActive[tab] = true;
    } else if (candidates == 1) {
        const NETSOURCE_ITEM* first = eth_list_head(tab);
        while (first != nullptr && first->bGrayed)
            first = first->pNextItem;
        std::string q = lang::Switch_To_Source[nCurrentLanguage];
        const size_t hash = q.find('#');
        if (hash != std::string::npos && first != nullptr) q.replace(hash, 1, first->sourceName);
        std::snprintf(d.sText2, sizeof d.sText2, "%s", q.c_str());
    } else {
        std::snprintf(d.sText2, sizeof d.sText2, "%s",
                      lang::Switch_To_Different_Source[nCurrentLanguage]);
    }
    const bool anyBefore = any_dialog_shown();
    if (!d.bConfirmed) d.bShown = TRUE;
    if (!anyBefore && d.bShown) {
        s_eNetDialogState = NET_DIALOG_SHOWN;
        T_ETHERNET_vUpdateKeyRegistration();
        dialog_layer(true);
    }
}

void T_ETHERNET_vDismissDialogByMessage(DIALOG_TYPE_ENUM eDialogEnumLost) {
    if (eDialogEnumLost < DIA_SONAR_2D_SOURCE_NOT_FOUND || eDialogEnumLost > DIA_TEMP4_SOURCE_LOST)
        return;
    eth_dialog_clear(s_DialogMessageArray[eDialogEnumLost].nIndex);
}

void eth_dialog_clear(U8 tab) {
    if (tab > ETH_GPS_TAB) return;
    NetDialogLock lock;
    s_DialogCtrl[tab].bShown = FALSE;
    s_DialogCtrl[tab].bConfirmed = FALSE;
}

void eth_source_appeared(NET_SOURCE_TYPE eType) {
    NetDialogLock lock;
    U8 tab = 0;
    DIALOG_TYPE_ENUM dialog = DIA_NONE;
    if (eType == GPS_SOURCE) {
        tab = ETH_GPS_TAB;
        dialog = DIA_GPS_SOURCE_NOT_FOUND;
    } else if (eType <= SONAR_SOURCE_360) {
        tab = static_cast<U8>(eType);
        dialog = static_cast<DIALOG_TYPE_ENUM>(eType + 1);
    } else {
        return;
    }
    if (!s_bNoSourceActive[tab]) return;
    s_DialogCtrl[tab].bConfirmed = FALSE;
    s_bNoSourceActive[tab] = false;
    T_ETHERNET_vShowDialog(dialog, 0xFFFFFFFF);
}

void T_ETHERNET_vHandleNetworkDialog(BOOLEAN bResp) {
    NetDialogLock lock;
    const int tab = next_dialog();
    if (tab < 0) return;
    ethDialogCtrl& d = s_DialogCtrl[tab];
    bool openMenu = false;
    if (bResp) {
        if (d.u32UniqueID == 0xFFFFFFFF) {
            NETSOURCE_ITEM* p = eth_list_head(static_cast<U8>(tab));
            while (p != nullptr && p->bGrayed)
                p = p->pNextItem;
            if (p != nullptr) {
                T_ETHERNET_bSelectNetSource(tab, p, FALSE);
                openMenu = true;
            }
        } else {
            NETSOURCE_ITEM* p = eth_list_head(static_cast<U8>(tab));
            while (p != nullptr && !((p->id & 0xFFFFFF) == (d.u32UniqueID & 0xFFFFFF) &&
                                     (tab < 4 || p->eCol3Val == d.u32Col3Value)))
                p = p->pNextItem;
            if (p != nullptr)
                T_ETHERNET_bSelectNetSource(tab, p, FALSE);
            else
                openMenu = true;
        }
    }
    d.bConfirmed = TRUE;
    d.bShown = FALSE;
    if (!any_dialog_shown()) {
        s_eNetDialogState = NET_DIALOG_HIDDEN;
        T_ETHERNET_vUpdateKeyRegistration();
        dialog_layer(false);
    }
    if (openMenu) open_source_menu();
}

void eth_sources_key(const MSG_KEY_CHANGE* m) {
    if (m->state != KEY_DOWN) return;
    NetDialogLock lock;
    if (s_eNetDialogState == NET_DIALOG_SHOWN) {
        if (m->key == kKeyCursor && m->cursor == CURSOR_EAST) {
            T_ETHERNET_vHandleNetworkDialog(TRUE);
            click(true);
        } else if (m->key == kKeyExit || (m->key == kKeyCursor && m->cursor == CURSOR_WEST)) {
            T_ETHERNET_vHandleNetworkDialog(FALSE);
            click(true);
        } else {
            click(false);
        }
        return;
    }
    key_in_menu(m->key, m->cursor);
}

void T_ETHERNET_vBreakASCIIStringInTwo(const char* inString, char* line1, char* line2) {
    const int L = static_cast<int>(std::strlen(inString));
    const int m = L / 2;
    int split = -1;
    if (m < L && inString[m] == ' ')
        split = m;
    else if (m + 1 < L && inString[m + 1] == ' ')
        split = m + 1;
    else if (L > 3) {
        int front = m - 1, rear = m + 2;
        while (rear - front < L && split < 0) {
            if (front >= 0 && inString[front] == ' ') {
                split = rear - front + 1 >= L ? -1 : front;
                if (split < 0) break;
            } else if (rear < L && inString[rear] == ' ') {
                split = rear - front + 3 >= L ? -1 : rear;
                if (split < 0) break;
            }
            if (split < 0) {
                --front;
                ++rear;
            }
        }
    }
    if (split < 0) {
        std::strcpy(line1, inString);
        line2[0] = '\0';
        return;
    }
    std::memcpy(line1, inString, static_cast<size_t>(split));
    line1[split] = '\0';
    std::strcpy(line2, inString + split + 1);
}

void T_ETHERNET_vDrawDialogMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    NetDialogLock lock;
    const int tab = next_dialog();
    if (tab < 0) {
        s_eNetDialogState = NET_DIALOG_HIDDEN;
        T_ETHERNET_vUpdateKeyRegistration();
        dialog_layer(false);
        return;
    }
    if (pBitmap == nullptr) return;
    const ethDialogCtrl& d = s_DialogCtrl[tab];
    const FONT_DEF* font = std_16x17_font_def_ptr;
    const char* no = lang::Dialog_No[nCurrentLanguage];
    const char* yes = lang::Dialog_Yes[nCurrentLanguage];
    const S32 buttons = text_width(font, yes) + text_width(font, no) + 68;
    const S32 w = std::max({text_width(font, d.sText1), text_width(font, d.sText2), buttons}) + 17;
    constexpr S32 kHeight = 102;
    const S32 left = kMenuLeft + 1 + (pBitmap->pixels_wide - kMenuLeft - 1 - w) / 2;
    const S32 bottom = (pBitmap->pixels_high - kHeight) / 2;
    POINT at{left, bottom};
    G_BOX_vDrawRoundedFilled(pBitmap, slot(0x47), &at, static_cast<U32>(w), kHeight, 8);
    G_BOX_vDrawRounded(pBitmap, slot(0x43), &at, static_cast<U32>(w), kHeight, 8);
    const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(font));
    put_centred(pBitmap, font, d.sText1, left, w, bottom + kHeight - 12 - fh, slot(0x44));
    put_centred(pBitmap, font, d.sText2, left, w, bottom + kHeight - 18 - 2 * fh, slot(0x44));
    POINT arrow{left + fh, bottom + 10};
    U_MENU_vDrawArrowLeft(pBitmap, &arrow, static_cast<U32>(fh), slot(0x44));
    POINT t{left + 2 * fh, bottom + 10};
    G_STRING_vPut(pBitmap, slot(0x44), &t, font, reinterpret_cast<const BYTE*>(no));
    t = {left + w - 2 * fh - text_width(font, yes), bottom + 10};
    G_STRING_vPut(pBitmap, slot(0x44), &t, font, reinterpret_cast<const BYTE*>(yes));
    arrow = {left + w - fh, bottom + 10};
    U_MENU_vDrawArrowRight(pBitmap, &arrow, static_cast<U32>(fh), slot(0x44));
}

void T_ETHERNET_vDrawNetSourceMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (pBitmap == nullptr) return;
    NetDialogLock lock;
    const U8 active = eth_active_tab();
    const S32 screenTop = pBitmap->pixels_high;
    // A status list longer than its rows leaves room for the "more" marks.
    s_bScroll = active == ETH_STATUS_TAB && s_u8StatusTotalItems > kStatusRowsShown;
    const S32 height = s_bScroll ? 463 : screenTop;
    POINT at{kMenuLeft, screenTop - height};
    G_BOX_vDrawFilled(pBitmap, slot(0x47), &at, kMenuWidth, static_cast<U32>(height));
    G_BOX_vDraw(pBitmap, slot(0x43), &at, kMenuWidth, static_cast<U32>(height));
    const FONT_DEF* big = std_16x17_font_def_ptr;
    const FONT_DEF* small = std_11x14_font_def_ptr;
    const S32 bh = static_cast<S32>(G_FONTS_u32GetHeight(big));
    put_centred(pBitmap, big, lang::Network_Source_Setup[nCurrentLanguage], kMenuLeft, kMenuWidth,
                screenTop - 8 - bh, slot(0x44));

    // The row of tabs: only the active ones; the open one filled.
    S32 x = kMenuLeft + 8;
    const S32 tabTop = screenTop - 16 - bh;
    const S32 tabHeight = static_cast<S32>(G_FONTS_u32GetHeight(small)) + 8;
    for (U8 t = 0; t < ETH_SOURCE_TABS; ++t) {
        if (!eth_tab(t)->bActive) continue;
        const std::string label = tab_label(t, active);
        const S32 w = text_width(small, label.c_str()) + 12;
        POINT box{x, tabTop - tabHeight};
        if (t == active)
            G_BOX_vDrawFilled(pBitmap, slot(0x40), &box, static_cast<U32>(w),
                              static_cast<U32>(tabHeight));
        G_BOX_vDraw(pBitmap, slot(0x43), &box, static_cast<U32>(w), static_cast<U32>(tabHeight));
        POINT tp{x + 6, tabTop - tabHeight + 4};
        G_STRING_vPut(pBitmap, slot(0x44), &tp, small,
                      reinterpret_cast<const BYTE*>(label.c_str()));
        x += w + 4;
    }
    const S32 tableTop = tabTop - tabHeight - 4;
    if (active == ETH_STATUS_TAB) {
        draw_status(pBitmap, small, tableTop);
        return;
    }
    const Columns cols = columns_for(active, small);
    draw_heads(pBitmap, small, active, cols, tableTop);
    S32 rowTop = tableTop - kHeadHeight;
    for (const NETSOURCE_ITEM* p = eth_list_head(active); p != nullptr && rowTop - kRowHeight > 0;
         p = p->pNextItem) {
        POINT row{kMenuLeft + 1, rowTop - kRowHeight};
        if (s_eEthMenuState == NET_SOURCE_SELECT && p == s_pActiveItem) {
            G_BOX_vDrawFilled(pBitmap, slot(0x40), &row, kMenuWidth - 2, kRowHeight);
            POINT arrow{kMenuLeft + 14, rowTop - kRowHeight / 2 - 6};
            U_MENU_vDrawArrowRight(pBitmap, &arrow, 12, slot(0x44));
        }
        const COLOR text = p->bGrayed ? slot(0x22) : slot(0x44);
        const char* cells[4] = {p->sourceName, p->modelStr, p->col3Str, p->col4Str};
        for (int c = 0; c < 4; ++c)
            put_cell(pBitmap, small, cells[c], cols.x[c], rowTop, cols.width[c], text);
        POINT check{cols.check, rowTop - kRowHeight / 2 - 8};
        if (p->bSelected)
            G_BOX_vDrawFilled(pBitmap, text, &check, 16, 16);
        else
            G_BOX_vDraw(pBitmap, text, &check, 16, 16);
        POINT a{kMenuLeft + 1, rowTop - kRowHeight},
            b{kMenuLeft + kMenuWidth - 2, rowTop - kRowHeight};
        G_LINE_vDraw(pBitmap, slot(0x43), &a, &b);
        rowTop -= kRowHeight;
    }
}

std::string eth_source_menu_text() {
    NetDialogLock lock;
    std::string out = "panel ";
    switch (s_eEthMenuState) {
    case ETH_MENU_NONE:
        out += "closed";
        break;
    case TAB_SELECT:
        out += "tabs";
        break;
    case NET_SOURCE_SELECT:
        out += "entries";
        break;
    default:
        out += "name";
        break;
    }
    out += "\n";
    if (s_eEthMenuState >= UNIT_EDIT_NONE && s_eEthMenuState <= UNIT_EDIT_SAVE) {
        static const char* const kEditState[] = {"row", "cell", "save"};
        out += std::string("edit ") + kEditState[s_eEthMenuState - UNIT_EDIT_NONE] + "\n";
        out += eth_unit_name_text();
    }
    if (const int d = next_dialog(); d >= 0)
        out +=
            std::string("dialog ") + s_DialogCtrl[d].sText1 + " / " + s_DialogCtrl[d].sText2 + "\n";
    if (s_eEthMenuState != TAB_SELECT && s_eEthMenuState != NET_SOURCE_SELECT) return out;
    // The tab row as drawn: the active tabs, the open one in brackets.
    const U8 active = eth_active_tab();
    out += "tabs";
    for (U8 t = 0; t < ETH_SOURCE_TABS; ++t) {
        if (!eth_tab(t)->bActive) continue;
        const std::string label = tab_label(t, active);
        out += t == active ? " [" + label + "]" : " " + label;
    }
    out += "\n";
    if (active == ETH_STATUS_TAB) {
        for (const StatusRow& r : status_rows())
            out += std::string("  ") + r.label + " | " + r.text + (r.grey ? " (grey)\n" : "\n");
        return out;
    }
    for (const NETSOURCE_ITEM* p = eth_list_head(active); p != nullptr; p = p->pNextItem) {
        out += s_eEthMenuState == NET_SOURCE_SELECT && p == s_pActiveItem ? "> " : "  ";
        out += p->bSelected ? "[x] " : "[ ] ";
        out += std::string(p->sourceName) + " | " + p->modelStr + " | " + p->col3Str + " | " +
               p->col4Str;
        if (p->bGrayed) out += " (grey)";
        out += "\n";
    }
    return out;
}

ETH_MENU_STATE eth_menu_state() {
    NetDialogLock lock;
    return s_eEthMenuState;
}
void eth_set_menu_state(ETH_MENU_STATE state) {
    NetDialogLock lock;
    s_eEthMenuState = state;
}
bool eth_dialog_texts(U8 tab, std::string* text1, std::string* text2, bool* shown) {
    if (tab > ETH_GPS_TAB) return false;
    NetDialogLock lock;
    const ethDialogCtrl& d = s_DialogCtrl[tab];
    *text1 = d.sText1;
    *text2 = d.sText2;
    *shown = d.bShown != FALSE;
    return true;
}
void eth_menus_defaults() {
    NetDialogLock lock;
    std::memset(s_DialogCtrl, 0, sizeof s_DialogCtrl);
    for (bool& b : s_bNoSourceActive)
        b = false;
    s_eEthMenuState = ETH_MENU_NONE;
    s_eNetDialogState = NET_DIALOG_HIDDEN;
    s_pActiveItem = nullptr;
    s_u8StatusTopItem = 0;
    eth_name_edit_defaults();
}
void eth_sources_shutdown() {}

// Choosing network sources: what a choice stores and tells the sonar and
// GPS code, stored choices at start, the automatic first choice, the
// not-found and lost dialogs, the source menu's keys and the Network tab.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "ethernet/task/t_ethernet_sources.h"
#include "support/mail.h"
#include "ui/client/u_fonts.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

U32 get(const char (&key)[5], U32 otherwise = 0xDEADBEEF) {
    U32 v = 0;
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchU32(FCID(key), &v, &valid, nullptr) && valid ? v : otherwise;
}
void put(const char (&key)[5], U32 v) {
    H_DATABASE_bUpdateValueU32(FCID(key), v, P_NORMAL);
}

class Selection : public ::testing::Test {
  protected:
    void SetUp() override {
        H_DATABASE_vInit();
        eth_sources_defaults(TRUE);
        put("SMAC", 0x000001);
        T_ETHERNET_vSaveUnitName("Helm", P_NORMAL, THIS_UNIT_NAME);
    }
    void TearDown() override {
        T_ETHERNET_vRemoveAllNetSources();
        eth_menus_defaults();
        while (MSGHEADER* h = L_MBOX_Receive(M_ALARM))
            H_MEMORY_vDumpMail(reinterpret_cast<GENERIC_MESSAGE*>(h));
    }
    static std::vector<NETSOURCE_ITEM> list(U8 tab) {
        std::vector<NETSOURCE_ITEM> v(16);
        v.resize(eth_sources_snapshot(tab, v.data(), 16));
        return v;
    }
    // The entry of a tab with that id, as the lists hold it.
    static NETSOURCE_ITEM* entry(U8 tab, U32 id) {
        for (NETSOURCE_ITEM* p = eth_list_head(tab); p != nullptr; p = p->pNextItem)
            if (p->id == id) return p;
        return nullptr;
    }
    static std::string question(U8 tab, bool* shown = nullptr) {
        std::string t1, t2;
        bool s = false;
        eth_dialog_texts(tab, &t1, &t2, &s);
        if (shown != nullptr) *shown = s;
        return t2;
    }
};

TEST_F(Selection, ChoosingAndDroppingA2DNetworkSourceStoresItAndClearsTheNetworkBit) {
    T_ETHERNET_vAddNetSource("Bow", 5, 7, 3, 0x00000A, SONAR_SOURCE_2D, FALSE);
    ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, entry(0, 0x0A), TRUE));
    EXPECT_EQ(get("SN2D"), 0x00000Au);
    EXPECT_EQ(get("S0NS"), 0x05070300u); // model, transducer, beams, kind
    EXPECT_EQ(get("SEN0"), 0x426F7700u); // "Bow"
    EXPECT_EQ(get("YST1"), 7u);
    EXPECT_TRUE(list(0)[0].bSelected);

    put("ENPM", 0x1);
    ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, entry(0, 0x0A), TRUE));
    EXPECT_EQ(get("SN2D"), 0xFFFFFFFFu);
    EXPECT_EQ(get("S0NS"), 0xFFFFFFFFu);
    EXPECT_EQ(get("ENPM"), 0u);
    EXPECT_EQ(get("YST1"), 0u);
    EXPECT_FALSE(list(0)[0].bSelected);
    // Pressed by nobody: an already selected entry stays, nothing changes.
    ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, entry(0, 0x0A), FALSE));
    EXPECT_FALSE(T_ETHERNET_bSelectNetSource(0, entry(0, 0x0A), FALSE));
    // An empty list refuses.
    NETSOURCE_ITEM none = {};
    EXPECT_FALSE(T_ETHERNET_bSelectNetSource(1, &none, TRUE));
}

TEST_F(Selection, GpsChoiceSetsThePositionPriorityByItsOrigin) {
    T_ETHERNET_vAddNetSource("Mate", 3, 0, 1, 0x00000B, GPS_SOURCE, FALSE);
    T_ETHERNET_vAddNetSource("Helm", 3, 0, 1, 0x000001, GPS_SOURCE, FALSE);
    T_ETHERNET_vAddNetSource("Helm", 3, 1, 1, 0x01000001, GPS_SOURCE, FALSE);
    struct Case {
        U32 id;
        U32 sgpp;
    } const cases[] = {{0x00000B, 4}, {0x000001, 6}, {0x01000001, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(T_ETHERNET_bSelectNetSource(ETH_GPS_TAB, entry(ETH_GPS_TAB, c.id), TRUE));
        EXPECT_EQ(get("SNGP"), c.id);
        EXPECT_EQ(get("SGPP"), c.sgpp);
        EXPECT_EQ(get("SGPD", 1), 0u);
    }
    ASSERT_TRUE(T_ETHERNET_bSelectNetSource(ETH_GPS_TAB, entry(ETH_GPS_TAB, 0x01000001), TRUE));
    EXPECT_EQ(get("SGPP"), 13u);
    EXPECT_EQ(get("SNGP"), 0xFFFFFFFFu);
}

TEST_F(Selection, StoredChoiceComesBackAsAGreyPlaceholderUntilAnnounced) {
    put("SN2D", 0x00000C);
    put("S0NS", 0x05090200);
    T_ETHERNET_vSaveUnitName("Stern", P_NORMAL, SONAR_SOURCE_NAME_2D);
    put("SNT1", 0x00000D);
    put("ST1D", 0x05000005); // kind 5 in a temperature tab: not restored
    eth_set_link_found();
    T_ETHERNET_vSetupNetworkMenus();
    auto l = list(0);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_STREQ(l[0].sourceName, "Stern");
    EXPECT_TRUE(l[0].bGrayed);
    EXPECT_TRUE(l[0].bSelected);
    EXPECT_TRUE(list(4).empty());
    EXPECT_EQ(get("SNT1"), 0x00000Du); // kept stored

    T_ETHERNET_vAddNetSource("Stern", 5, 9, 2, 0x00000C, SONAR_SOURCE_2D, FALSE);
    l = list(0);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_FALSE(l[0].bGrayed);
    EXPECT_TRUE(l[0].bSelected);

    // A factory reset forgets the lists and every stored choice.
    eth_sources_defaults(TRUE);
    EXPECT_TRUE(list(0).empty());
    EXPECT_EQ(get("SN2D"), 0xFFFFFFFFu);
    EXPECT_EQ(get("ST1D"), 0xFFFFFFFFu);
}

TEST_F(Selection, AfterAFactoryResetTheFirstAnnounced2DSourceIsChosenAfterItsDelay) {
    put("SSFB", 0x13);
    T_ETHERNET_vAddNetSource("Zed", 5, 7, 3, 0x00000E, SONAR_SOURCE_2D, FALSE);
    EXPECT_EQ(get("SSFB"), 0x12u);
    T_ETHERNET_vAddNetSource("Abel", 5, 7, 3, 0x00000F, SONAR_SOURCE_2D, FALSE);
    eth_sources_timer_tick(); // before the deadline: nothing
    EXPECT_EQ(get("SN2D", 0xFFFFFFFF), 0xFFFFFFFFu);
    // The first entry in name order when the deadline has passed.
    ASSERT_TRUE(support::eventually([] {
        eth_sources_timer_tick();
        return get("SN2D", 0xFFFFFFFF) != 0xFFFFFFFF;
    }));
    EXPECT_EQ(get("SN2D"), 0x00000Fu);
}

TEST_F(Selection, LostSourceOffersTheOnlyOtherOneByName) {
    T_ETHERNET_vAddNetSource("Bow", 5, 7, 3, 0x00000A, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vAddNetSource("Mast", 5, 7, 3, 0x00000B, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_bSelectNetSource(0, entry(0, 0x0A), TRUE);
    T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_LOST, 0x00000A);
    bool shown = false;
    EXPECT_EQ(question(0, &shown), "Switch to Mast?");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(entry(0, 0x0A)->bGrayed);
    T_ETHERNET_vHandleNetworkDialog(TRUE);
    EXPECT_EQ(get("SN2D"), 0x00000Bu);
    question(0, &shown);
    EXPECT_FALSE(shown);
}

TEST_F(Selection, LostGpsWithThisUnitsOwnOffersLocal) {
    T_ETHERNET_vAddNetSource("Mate", 3, 0, 1, 0x00000B, GPS_SOURCE, FALSE);
    T_ETHERNET_vAddNetSource("Helm", 3, 0, 1, 0x000001, GPS_SOURCE, FALSE);
    T_ETHERNET_bSelectNetSource(ETH_GPS_TAB, entry(ETH_GPS_TAB, 0x0B), TRUE);
    T_ETHERNET_vShowDialog(DIA_GPS_SOURCE_LOST, 0x00000B);
    EXPECT_EQ(question(ETH_GPS_TAB), "Switch to Local?");
    T_ETHERNET_vHandleNetworkDialog(TRUE);
    EXPECT_EQ(get("SNGP"), 0x000001u);
}

TEST_F(Selection, NoAlternativeTurnsOffAndTheNextSourceOffersItself) {
    T_ETHERNET_vAddNetSource("Bow", 5, 7, 3, 0x00000A, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_bSelectNetSource(0, entry(0, 0x0A), TRUE);
    T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_LOST, 0x00000A);
    EXPECT_EQ(question(0), "Turn Off");
    T_ETHERNET_vHandleNetworkDialog(FALSE);
    bool shown = true;
    question(0, &shown);
    EXPECT_FALSE(shown);
    T_ETHERNET_vAddNetSource("Keel", 5, 7, 3, 0x000010, SONAR_SOURCE_2D, FALSE);
    EXPECT_EQ(question(0, &shown), "Switch to Keel?");
    EXPECT_TRUE(shown);
    std::string t1, t2;
    eth_dialog_texts(0, &t1, &t2, &shown);
    EXPECT_EQ(t1, "2D Sonar Source not found.");
}

TEST_F(Selection, PendingDialogsAreAnsweredInTabOrder) {
    T_ETHERNET_vShowDialog(DIA_GPS_SOURCE_LOST, 0xFFFFFFFF);
    T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_NOT_FOUND, 0xFFFFFFFF);
    bool s0 = false, s8 = false;
    question(0, &s0);
    question(ETH_GPS_TAB, &s8);
    EXPECT_TRUE(s0 && s8);
    T_ETHERNET_vHandleNetworkDialog(FALSE); // the 2D one
    question(0, &s0);
    question(ETH_GPS_TAB, &s8);
    EXPECT_FALSE(s0);
    EXPECT_TRUE(s8);
    // Answered dialogs stay silent until cleared.
    T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_NOT_FOUND, 0xFFFFFFFF);
    question(0, &s0);
    EXPECT_FALSE(s0);
    T_ETHERNET_vDismissDialogByMessage(DIA_SONAR_2D_SOURCE_LOST);
    T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_NOT_FOUND, 0xFFFFFFFF);
    question(0, &s0);
    EXPECT_TRUE(s0);
}

TEST_F(Selection, SourceMenuKeys) {
    auto key = [](U32 k, CURSOR_POSITION dir = CURSOR_NORTH) {
        MSG_KEY_CHANGE m = support::key_change(k, KEY_DOWN, dir);
        eth_sources_key(&m);
    };
    T_ETHERNET_vAddNetSource("Bow", 5, 7, 3, 0x00000A, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vAddNetSource("Mast", 5, 7, 3, 0x00000B, SONAR_SOURCE_2D, FALSE);
    // The panel as text (the control FIFO's "net-menu") follows each key.
    EXPECT_EQ(eth_source_menu_text(), "panel closed\n");
    T_ETHERNET_vNetworkSourceSetup();
    EXPECT_EQ(eth_menu_state(), TAB_SELECT);
    EXPECT_EQ(eth_active_tab(), ETH_STATUS_TAB);
    EXPECT_EQ(eth_source_menu_text().rfind("panel tabs\ntabs 2D [Status]\n", 0), 0u)
        << eth_source_menu_text();
    key(0x10, CURSOR_EAST); // wraps to the first active tab: 2D
    EXPECT_EQ(eth_active_tab(), 0);
    key(0x10, CURSOR_SOUTH);
    EXPECT_EQ(eth_menu_state(), NET_SOURCE_SELECT);
    key(0x10, CURSOR_SOUTH); // to "Mast"
    key(0x10, CURSOR_EAST);  // chosen
    EXPECT_EQ(get("SN2D"), 0x00000Bu);
    T_ETHERNET_vDeleteNetSource(0x00000A, 7, SONAR_SOURCE_2D); // "Bow" is lost
    const std::string model = list(0)[0].modelStr, col3 = list(0)[0].col3Str,
                      col4 = list(0)[0].col4Str;
    EXPECT_EQ(eth_source_menu_text(), "panel entries\ntabs [2D] Status\n"
                                      "  [ ] Bow | " +
                                          model + " | " + col3 + " | " + col4 + " (grey)\n" +
                                          "> [x] Mast | " + model + " | " + col3 + " | " + col4 +
                                          "\n");
    key(0x8); // back to the tabs
    EXPECT_EQ(eth_menu_state(), TAB_SELECT);
    key(0x8); // closed
    EXPECT_EQ(eth_menu_state(), ETH_MENU_NONE);
    EXPECT_EQ(eth_source_menu_text(), "panel closed\n");
}

// The unit-name editor by its keys: RIGHT into the name, UP and DOWN
// through the alphabet (past a short name's end the zero byte becomes the
// first or last character), LEFT back out of it; EXIT with a change asks,
// LEFT then discards; saved, the name is kept (SSET) and this unit's own
// entries take it, the chosen one's saved name too.
TEST_F(Selection, UnitNameEditorStepsAsksAndRenamesOwnEntries) {
    auto key = [](U32 k, CURSOR_POSITION dir = CURSOR_NORTH) {
        MSG_KEY_CHANGE m = support::key_change(k, KEY_DOWN, dir);
        eth_sources_key(&m);
    };
    constexpr U32 kExit = 0x8, kCursor = 0x10;
    T_ETHERNET_vAddNetSource("Helm", 5, 7, 3, 0x000001, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vAddNetSource("Bow", 5, 7, 3, 0x00000A, SONAR_SOURCE_2D, FALSE);
    ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, entry(0, 0x000001), TRUE));

    // Opened, changed and discarded: the stored name stays.
    T_ETHERNET_vUnitNameSetup();
    EXPECT_EQ(eth_source_menu_text(), "panel name\nedit row\nname Helm________\nposition 0\n");
    key(kCursor, CURSOR_EAST);
    key(kCursor, CURSOR_NORTH);
    key(kExit);
    EXPECT_EQ(eth_source_menu_text(),
              "panel name\nedit save\nname Ielm________\nposition 0\nchanged\nconfirm\n");
    key(kCursor, CURSOR_WEST);
    EXPECT_EQ(eth_menu_state(), ETH_MENU_NONE);
    char name[13];
    T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
    EXPECT_STREQ(name, "Helm");
    EXPECT_EQ(get("SSET", 0), 0u);

    // Opened again and left unchanged: EXIT just closes.
    T_ETHERNET_vUnitNameSetup();
    key(kExit);
    EXPECT_EQ(eth_menu_state(), ETH_MENU_NONE);

    T_ETHERNET_vUnitNameSetup();
    struct Step {
        U32 key;
        CURSOR_POSITION dir;
        const char* shown; // the editor's lines after the key
    };
    const Step steps[] = {
        {kCursor, CURSOR_NORTH, "edit row\nname Helm________\nposition 0\n"}, // bad: stays
        {kCursor, CURSOR_EAST, "edit cell\nname Helm________\nposition 0\n"},
        {kCursor, CURSOR_NORTH, "edit cell\nname Ielm________\nposition 0\nchanged\n"},
        {kCursor, CURSOR_EAST, "edit cell\nname Ielm________\nposition 1\nchanged\n"},
        {kCursor, CURSOR_EAST, "edit cell\nname Ielm________\nposition 2\nchanged\n"},
        {kCursor, CURSOR_EAST, "edit cell\nname Ielm________\nposition 3\nchanged\n"},
        {kCursor, CURSOR_EAST, "edit cell\nname Ielm________\nposition 4\nchanged\n"},
        {kCursor, CURSOR_NORTH, "edit cell\nname IelmA_______\nposition 4\nchanged\n"},
        {kCursor, CURSOR_SOUTH, "edit cell\nname Ielm+_______\nposition 4\nchanged\n"},
        {kCursor, CURSOR_WEST, "edit cell\nname Ielm+_______\nposition 3\nchanged\n"},
        {kExit, CURSOR_NORTH, "edit save\nname Ielm+_______\nposition 3\nchanged\nconfirm\n"},
        // Up from Save: the question goes with it.
        {kCursor, CURSOR_NORTH, "edit row\nname Ielm+_______\nposition 3\nchanged\n"},
        {kCursor, CURSOR_SOUTH, "edit save\nname Ielm+_______\nposition 3\nchanged\n"},
        {kExit, CURSOR_NORTH, "edit save\nname Ielm+_______\nposition 3\nchanged\nconfirm\n"},
        {kExit, CURSOR_NORTH, "edit save\nname Ielm+_______\nposition 3\nchanged\nconfirm\n"},
    };
    for (const Step& s : steps) {
        key(s.key, s.dir);
        EXPECT_EQ(eth_source_menu_text(), std::string("panel name\n") + s.shown);
    }
    key(kCursor, CURSOR_EAST); // yes: saved
    EXPECT_EQ(eth_menu_state(), ETH_MENU_NONE);
    T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
    EXPECT_STREQ(name, "Ielm+");
    EXPECT_EQ(get("SSET", 0), 1u);
    EXPECT_STREQ(entry(0, 0x000001)->sourceName, "Ielm+");
    EXPECT_STREQ(entry(0, 0x00000A)->sourceName, "Bow");
    EXPECT_EQ(get("SEN0"), 0x49656C6Du); // "Ielm"
    EXPECT_EQ(get("SEN1"), 0x2B000000u); // "+"
}

TEST_F(Selection, ColumnTextsFollowTheKind) {
    T_ETHERNET_vAddNetSource("Mate", 3, 1, 5, 0x01000B, GPS_SOURCE, FALSE);
    T_ETHERNET_vAddNetSource("Mate", 3, 0, 1, 0x00000B, GPS_SOURCE, FALSE);
    T_ETHERNET_vAddNetSource("Mate", 3, 1, 0, 0x01000B, TEMP_SOURCE, FALSE);
    T_ETHERNET_vAddNetSource("Mate", 3, 7, 0, 0x00000B, SONAR_SOURCE_2D, TRUE);
    const auto gps = list(ETH_GPS_TAB);
    ASSERT_EQ(gps.size(), 2u);
    EXPECT_STREQ(gps[0].col3Str, "Int.");
    EXPECT_STREQ(gps[0].col4Str, "Fix");
    EXPECT_STREQ(gps[1].col3Str, "Ext.");
    EXPECT_STREQ(gps[1].col4Str, "No Fix");
    EXPECT_STREQ(list(4)[0].col3Str, "Aux. Temperature");
    EXPECT_STREQ(list(0)[0].col4Str, "None"); // no beam this unit can show
}

TEST_F(Selection, TextsSplitNearTheirMiddle) {
    struct Case {
        const char* in;
        const char* l1;
        const char* l2;
    } const cases[] = {
        {"abc defgh", "abc", "defgh"}, // blank found widening the window
        {"a bcde", "a bcde", ""},      // found only at the window's full size
        {"abcd efgh", "abcd", "efgh"}, // blank at the middle
        {"ab", "ab", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char l1[32], l2[32];
        T_ETHERNET_vBreakASCIIStringInTwo(c.in, l1, l2);
        EXPECT_STREQ(l1, c.l1);
        EXPECT_STREQ(l2, c.l2);
    }
}

// The Network tab as the menu task receives it.
std::vector<std::string> g_menuCalls;
BOOLEAN cap_tab(LANG_TEXT* t, TAB_PRIORITY p, const ICON* icon, MENU_USER_LEVEL) {
    g_menuCalls.push_back(std::string("tab ") + (*t)[0] + " " + std::to_string(p) +
                          (icon != nullptr ? " with icon" : ""));
    return TRUE;
}
BOOLEAN cap_untab(LANG_TEXT* t) {
    g_menuCalls.push_back(std::string("untab ") + (*t)[0]);
    return TRUE;
}
BOOLEAN cap_action(const MENU_ROW& r, MENU_ACTION_FP) {
    g_menuCalls.push_back(std::string("action ") + (*r.text)[0] + " in " + (*r.tab)[0] + " " +
                          std::to_string(r.place));
    return TRUE;
}
BOOLEAN cap_selector(const MENU_ROW& r) {
    std::string s = std::string("selector ") + (*r.text)[0] + " " + std::to_string(r.place) +
                    (r.key == FCID("SEND") ? " SEND" : " ?");
    for (U32 i = 0; i < r.choices.count; ++i)
        s +=
            std::string(" ") + (*r.choices.texts[i])[0] + "=" + std::to_string(r.choices.values[i]);
    g_menuCalls.push_back(s);
    return TRUE;
}
BOOLEAN cap_unitem(const MENU_ROW& r) {
    g_menuCalls.push_back(std::string("unitem ") + (*r.text)[0] + " in " + (*r.tab)[0]);
    return TRUE;
}

TEST_F(Selection, NetworkTabAndItsThreeItems) {
    const EthMenuCalls capture = {cap_tab, cap_untab, cap_action, cap_selector, cap_unitem};
    const EthMenuCalls* saved = eth_menu_calls;
    eth_menu_calls = &capture;
    g_menuCalls.clear();
    T_ETHERNET_vRegisterNetworkMenus(TRUE);
    T_ETHERNET_vRegisterNetworkMenus(FALSE);
    eth_menu_calls = saved;
    const std::vector<std::string> want = {
        "tab Network 9 with icon",
        "action Unit Name in Network 322",
        "action Network Source Setup in Network 323",
        "selector Share Waypoints 473 SEND Off=0 On=1",
        "unitem Unit Name in Network",
        "unitem Network Source Setup in Network",
        "unitem Share Waypoints in Network",
        "untab Network",
    };
    EXPECT_EQ(g_menuCalls, want);
}

} // namespace

namespace {

// The rows and columns holding a colour (logical y upwards).
struct Extent {
    int left = 9999, right = -1, bottom = 9999, top = -1;
};
Extent extent_of(const BITMAP* bmp, COLOR c) {
    Extent e;
    const U16* px = reinterpret_cast<const U16*>(bmp->pBuffer);
    for (int row = 0; row < 480; ++row)
        for (int x = 0; x < 800; ++x) {
            if (px[row * 800 + x] != c) continue;
            const int y = 479 - row;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.bottom = std::min(e.bottom, y);
            e.top = std::max(e.top, y);
        }
    return e;
}

TEST_F(Selection, DialogBoxAndSourcePanelAreDrawnInTheirPlaces) {
    // Distinct colours in the slots the drawing uses.
    const COLOR fill = 0x07E0, frame = 0xF800, text = 0x001F, row = 0xFFE0;
    gCOLOR_pcolColorTable[0x47] = fill;
    gCOLOR_pcolColorTable[0x43] = frame;
    gCOLOR_pcolColorTable[0x44] = text;
    gCOLOR_pcolColorTable[0x40] = row;
    BITMAP* bmp = G_BUFFERS_pCreateBitmap(800, 480, nullptr, nullptr);
    ASSERT_NE(bmp, nullptr);

    G_BMP_vSet(bmp, 0x0841);
    T_ETHERNET_vShowDialog(DIA_GPS_SOURCE_NOT_FOUND, 0xFFFFFFFF);
    T_ETHERNET_vDrawDialogMenu(bmp, nullptr);
    const Extent box = extent_of(bmp, frame);
    EXPECT_EQ(box.top - box.bottom + 1, 102);
    EXPECT_NEAR((box.left + box.right) / 2.0, 160 + (800 - 160) / 2.0, 2.0);
    EXPECT_NEAR((box.bottom + box.top) / 2.0, 240, 2.0);
    EXPECT_GT(extent_of(bmp, text).right, 0); // the texts are there

    G_BMP_vSet(bmp, 0x0841);
    T_ETHERNET_vAddNetSource("Bow", 5, 7, 3, 0x00000A, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vNetworkSourceSetup();
    eth_set_active_tab(0);
    T_ETHERNET_vDrawNetSourceMenu(bmp, nullptr);
    const Extent panel = extent_of(bmp, frame);
    EXPECT_EQ(panel.left, 159);
    EXPECT_EQ(panel.right, 799); // 642 wide from 159: up to the screen edge
    T_ETHERNET_vRemoveEthMenus();

    // A text too wide for its column goes on two lines, with blank pixel
    // rows between them: "Aux. Temperature" in the third column (from
    // x 462, 137 wide) of the first row (56 pixel rows from row 100, below
    // the title, the tab row and the column heads).
    G_BMP_vSet(bmp, 0x0841);
    T_ETHERNET_vAddNetSource("Bow", 5, 1, 0, 0x01000A, TEMP_SOURCE, FALSE);
    T_ETHERNET_vNetworkSourceSetup();
    eth_set_active_tab(4);
    T_ETHERNET_vDrawNetSourceMenu(bmp, nullptr);
    const U16* px = reinterpret_cast<const U16*>(bmp->pBuffer);
    int runs = 0;
    bool inText = false;

    for (int row = 100; row < 100 + 56; ++row) {
        bool any = false;
        for (int x = 462; x < 462 + 137 && !any; ++x)
            any = px[row * 800 + x] == text;
        if (any && !inText) ++runs;
        inText = any;
    }
    EXPECT_EQ(runs, 2) << "the two lines of the split cell run into each other";
    T_ETHERNET_vRemoveEthMenus();

    // A name of twelve digits keeps a gap before the model: in the first
    // row the text's first run of columns (up to a gap of 8 blank ones) is
    // the name alone.
    G_BMP_vSet(bmp, 0x0841);
    T_ETHERNET_vAddNetSource("240501000102", 8, 7, 3, 0x00000C, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vNetworkSourceSetup();
    eth_set_active_tab(0);
    T_ETHERNET_vDrawNetSourceMenu(bmp, nullptr);
    auto column_has_text = [&](int x) {
        for (int row = 100; row < 100 + 56; ++row)
            if (px[row * 800 + x] == text) return true;
        return false;
    };
    int first = 190;
    while (first < 800 && !column_has_text(first))
        ++first;
    int last = first, blank = 0;
    for (int x = first; x < 800 && blank < 8; ++x) {
        blank = column_has_text(x) ? 0 : blank + 1;
        if (blank == 0) last = x;
    }
    const int nameWidth = static_cast<int>(G_STRING_u32GetWidth(
        std_11x14_font_def_ptr, reinterpret_cast<const BYTE*>("240501000102")));
    EXPECT_LE(last - first + 1, nameWidth) << "the name runs into the model";
    T_ETHERNET_vRemoveEthMenus();
    G_BUFFERS_vFreeBitmap(bmp);
}

} // namespace

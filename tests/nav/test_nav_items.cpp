// The navigation engine's menu items and their actions, through the mails
// they send: the menu mails applied in order to a register give per state
// the items of the tables below (target and grid removal, "Cursor To", the
// routes under the cursor, the recorded path under the cursor, AIS, the
// alarm distances), and the keyboard mails the keys of the chart views.
// Then the actions: copy and move of a recorded path, delete all, format,
// and the refusals that must write nothing.
#include "nav_settings.h"
#include "support/chart_items.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/icons.h"
#include "lang/nav.h"
#include "lang/readouts.h"
#include "lang/system.h"
#include "lang/views.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_items.h"
#include "chart/pool/u_chart_generic.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "nav/note/t_nav_note.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace navtest;

namespace {

std::string text(LANG_TEXT* t) {
    return t ? (*t)[0] : "";
}

std::string pane(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
    return std::to_string(static_cast<int>(view)) + "/" + std::to_string(static_cast<int>(split));
}

// What the menu task would hold after the mails sent so far: tab items as
// "Tab: Title", sub-menu items as "Sub>> Title", hot items as
// "view/split> Title", each hot action list also with a line of its
// choices ("?" marks a confirmed one). An item is its title array in its
// place, so a registration again replaces it.
struct Menus {
    // Title arrays of several items may share a text ("Route").
    std::multiset<std::string> items;
    int registered = 0; // item registrations seen
    // A text selector's choices by its place ("Chart: Base Layer"), as
    // "Title=value" separated by spaces.
    std::map<std::string, std::string> choices_of;
    std::vector<std::string> floating; // titles of floating menus registered
    // The icons of the items registered, by place ("PANE> Title").
    std::map<std::string, const ICON*> icon_of;

    void drain() {
        while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
            apply(reinterpret_cast<GENERIC_MESSAGE*>(h));
            H_MEMORY_vFree(h);
        }
        items.clear();
        for (const auto& [key, shown] : held) {
            items.insert(shown.first);
            if (!shown.second.empty()) items.insert(shown.second);
        }
    }
    // The panes a hot item of this text is in.
    std::set<std::string> panes_of(const char* title) const {
        std::set<std::string> out;
        const std::string suffix = std::string("> ") + title;
        for (const std::string& i : items)
            if (i.size() > suffix.size() &&
                i.compare(i.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                i.find(':') == std::string::npos)
                out.insert(i.substr(0, i.size() - suffix.size()));
        return out;
    }

  private:
    // By place and title array: the item and its choices line.
    std::map<std::pair<std::string, const void*>, std::pair<std::string, std::string>> held;

    static std::string place(LANG_TEXT* tab, LANG_TEXT* sub, LAYER_ID view, SPLIT_WINDOW_TYPE split,
                             LANG_TEXT* title) {
        if (tab) return text(tab) + ": " + text(title);
        if (sub) return text(sub) + ">> " + text(title);
        return pane(view, split) + "> " + text(title);
    }
    void apply(GENERIC_MESSAGE* g) {
        switch (g->Cmd) {
        case CMD_ID_REGISTER_MENU_ITEM: {
            ++registered;
            auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(g);
            const std::string at =
                place(m->pTabName, m->pSubMenuName, m->view, m->splitType, m->descriptor.pMenuName);
            std::string choices;
            if (m->descriptor.control == M_ACTION_LIST && !m->pTabName && !m->pSubMenuName) {
                const M_ACTION_LIST_PARAMETERS& p = m->descriptor.parameters.actionList;
                choices = at + " =";
                for (U32 i = 0; i < p.numberChoices; ++i)
                    choices += std::string(" ") + text(p.pActionListChoices[i]) +
                               (p.bConfirm && p.bConfirm[i] ? "?" : "");
            }
            held[{at, m->descriptor.pMenuName}] = {at, choices};
            icon_of[at] = m->pMenuIcon;
            if (m->descriptor.control == M_SELECTION_BOX) {
                const M_SELECTION_BOX_PARAMETERS& p = m->descriptor.parameters.selector;
                std::string list;
                for (U32 i = 0; p.pSelectionList && i < p.numberSelections; ++i)
                    list += (i ? " " : "") + text(p.pSelectionList[i]) + "=" +
                            std::to_string(p.pSelectionValueArray[i]);
                choices_of[at] = list;
            }
            break;
        }
        case CMD_ID_UNREGISTER_MENU_ITEM: {
            auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(g);
            const std::string at =
                place(m->pTabName, m->pSubMenuName, m->view, m->splitType, m->pMenuName);
            held.erase({at, m->pMenuName});
            choices_of.erase(at);
            break;
        }
        case CMD_ID_REGISTER_FLOATING_MENU:
            floating.push_back(
                text(reinterpret_cast<MSG_ADD_FLOATING_MENU*>(g)->pFloatingMenuName));
            break;
        default:
            break;
        }
    }
};

struct KeyMail {
    bool reg;
    U32 keys;
    KEY_STATE state;
    BOOLEAN repeat;
    CURSOR_MODE mode;
    bool operator==(const KeyMail&) const = default;
};

std::vector<KeyMail> key_mails() {
    std::vector<KeyMail> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_KEYB)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
            const auto* m = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(h);
            if (m->mailbox == M_NAV)
                out.push_back({true, m->keys, m->state, m->repeat, m->cursor_mode});
        } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
            const auto* m = reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(h);
            if (m->mailbox == M_NAV) out.push_back({false, m->keys, KEY_DOWN, FALSE, CURSOR_4});
        }
        H_MEMORY_vFree(h);
    }
    return out;
}

// 1 good, -1 bad, 0 none since the last call (both cleared).
int click() {
    const bool good = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_GOOD) == -lsSEMA_DONE;
    const bool bad = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD) == -lsSEMA_DONE;
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    return good && bad ? 2 : good ? 1 : bad ? -1 : 0;
}

// The thirteen navigation panes and the nine 2D chart panes.
std::set<std::string> nav_panes() {
    std::set<std::string> s;
    for (const navengine::NavWindow& w : navengine::s_aNavViews)
        s.insert(pane(w.view, w.split));
    return s;
}
std::set<std::string> chart_panes() {
    std::set<std::string> s;
    for (const navengine::NavWindow& w : navengine::s_aChartViews)
        s.insert(pane(w.view, w.split));
    return s;
}

class NavItems : public ::testing::Test {
  protected:
    Menus menus;

    void SetUp() override {
        H_DATABASE_vInit();
        U_CONVERT_vInitialiseConversionUtility();
        H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
        T_NAV_NVRAM_vEraseCurrentTrack();
        T_NAV_NVRAM_vErase();
        T_NAV_vResetStore();
        T_NAV_vInitTracksWaypointsRoutes();
        navengine::reset_all_for_test();
        T_NAV_vSetDefaultSettings(FALSE);
        db_publish_task_mailbox(FCID("TMNU"), M_MENU, "Menu Task Mailbox");
        db_publish_task_mailbox(FCID("TKBD"), M_KEYB, "Keyboard Task Mailbox");
        set_s("CVEW", CHART_VIEW_PRIORITY);
        set_s("CVAS", SPLIT_FULL_WINDOW);
        menus.drain();
        key_mails();
        click();
    }
    void TearDown() override {
        menus.drain();
        key_mails();
        T_NAV_NVRAM_vErase();
    }

    static S32 slot(int i) {
        S32 v = -999;
        H_DATABASE_bFetchS32(MAKE_FOURCHARID('I', 'R', 'T', static_cast<char>('0' + i)), &v,
                             nullptr, nullptr);
        return v;
    }

    static U16 waypoint(S32 x, S32 y, const char* name = "") {
        WAYPOINT w = {};
        w.u8Status = WP_KIND_WAYPOINT;
        w.pt = POINT{x, y};
        memcpy(w.sName, name, strnlen(name, sizeof w.sName));
        return T_NAV_nAddWaypoint(&w, FALSE);
    }
    static U16 route(const std::vector<U16>& ids, const char* name, U32 when) {
        ROUTE r = {};
        RT_SET_COUNT(&r, static_cast<U32>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            r.anWaypoint[i] = ids[i];
        memcpy(r.sName, name, strnlen(name, sizeof r.sName));
        r.u32DateTime = when;
        return T_NAV_nAddRoute(&r);
    }
    // A visible path of points along x from x0, every 100 map metres.
    static U16 path(const char* name, S32 x0, S32 y, U32 points = 4, U64 uid = 0) {
        static LORPATH p;
        memset(&p, 0, sizeof p);
        memcpy(p.tHeader.sName, name, strnlen(name, sizeof p.tHeader.sName));
        p.tHeader.nCount = points;
        p.tHeader.u32DateTime = 1000;
        p.tHeader.u32Visible = 1;
        p.tHeader.u32DisplayedOnChart = 1;
        p.tHeader.u64UID = uid;
        for (U32 i = 0; i < points; ++i)
            p.aTrackPoints[i] = POINT{x0 + 100 * static_cast<S32>(i), y};
        T_NAV_QUILLON_vCalculateLLURPoints(&p);
        return T_NAV_u16SaveLorpathFromQuillon(&p);
    }
    static std::string path_name(U16 i) {
        const LORPATH* p = T_NAV_pGetLorpath(i);
        return p ? std::string(p->tHeader.sName, strnlen(p->tHeader.sName, 12)) : "";
    }
    static int paths() {
        int n = 0;
        for (U16 i = 0; i < NAV_MAX_LORPATHS; ++i)
            n += T_NAV_pGetLorpath(i)->tHeader.nCount > 0;
        return n;
    }
    static void answer(bool yes) {
        MSG_KEY_CHANGE k = {};
        k.key = yes ? KEY_MASK_CURSOR : KEY_MASK_EXIT;
        k.state = KEY_DOWN;
        k.cursor = CURSOR_EAST;
        ASSERT_TRUE(T_NAV_CONF_bHandleKeys(&k));
    }
};

// --- Target rings and trolling grids -------------------------------------------------------

TEST_F(NavItems, TargetAndGridExcludeEachOtherWithTheirRemoveMenusInEveryNavigationPane) {
    const U16 a = waypoint(100000, 3000000, "A");
    const U16 b = waypoint(101000, 3000000, "B");
    struct Step {
        const char* what;
        void (*act)(U16);
        U16 id;
        U32 itwp, igwp;
        bool targetMenu, gridMenu;
        int click;
    };
    const Step steps[] = {
        {"grid with neither set", T_NAV_vGridWaypoint, a, 0xFFFF, a, false, true, 1},
        {"target clears the grid", T_NAV_vTargetWaypoint, b, b, 0xFFFF, true, false, 0},
        {"target from the link", T_NAV_vAddWaypointTarget, a, a, 0xFFFF, true, false, 1},
        {"grid from the link clears the target", T_NAV_vAddWaypointGrid, b, 0xFFFF, b, false, true,
         0},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.act(st.id);
        menus.drain();
        EXPECT_EQ(u("ITWP"), st.itwp);
        EXPECT_EQ(u("IGWP"), st.igwp);
        EXPECT_EQ(menus.panes_of("Remove Target"),
                  st.targetMenu ? nav_panes() : std::set<std::string>{});
        EXPECT_EQ(menus.panes_of("Remove Grid"),
                  st.gridMenu ? nav_panes() : std::set<std::string>{});
        EXPECT_EQ(click(), st.click);
    }
    // Each with its picture, wherever it stood.
    for (const std::string& p : nav_panes()) {
        EXPECT_EQ(menus.icon_of[p + "> Remove Target"], &RemoveTarg_icon) << p;
        EXPECT_EQ(menus.icon_of[p + "> Remove Grid"], &RemoveGrid_icon) << p;
    }
    T_NAV_vRemoveGrid();
    menus.drain();
    EXPECT_EQ(u("IGWP"), 0xFFFFu);
    EXPECT_TRUE(menus.panes_of("Remove Grid").empty());
    EXPECT_EQ(click(), 1);

    // Deleting the target's waypoint clears it without a click.
    T_NAV_vTargetWaypoint(a);
    menus.drain();
    click();
    ASSERT_TRUE(T_NAV_bDeleteWaypoint(a, FALSE));
    menus.drain();
    EXPECT_EQ(u("ITWP"), 0xFFFFu);
    EXPECT_TRUE(menus.panes_of("Remove Target").empty());
    EXPECT_EQ(click(), 0);
}

// An unreadable cursor waypoint becomes the centre as it stands.
TEST_F(NavItems, TheCursorFormsTakeTheCursorWaypointUnchecked) {
    T_NAV_vTargetCursorWaypoint();
    menus.drain();
    EXPECT_EQ(u("ITWP"), 0xFFFFu);
    EXPECT_EQ(menus.panes_of("Remove Target"), nav_panes());
    set_u("ICWP", 7);
    T_NAV_vGridCursorWaypoint();
    EXPECT_EQ(u("IGWP"), 7u);
    EXPECT_EQ(u("ITWP"), 0xFFFFu);
}

// --- Cursor To ------------------------------------------------------------------------------

TEST_F(NavItems, CursorToFollowsTheWaypointsAndTheAutopilotSetting) {
    T_NAV_vUpdateCursorToWaypointMenuRegistration();
    menus.drain();
    EXPECT_TRUE(menus.panes_of("Cursor To Waypoint").empty()) << "no waypoint, no menu";

    const U16 a = waypoint(100000, 3000000, "A");
    T_NAV_vUpdateCursorToWaypointMenuRegistration();
    T_NAV_vUpdateCursorToWaypointMenuRegistration();
    menus.drain();
    EXPECT_EQ(menus.panes_of("Cursor To Waypoint"), chart_panes());
    EXPECT_EQ(menus.registered, 9) << "registered once";
    EXPECT_TRUE(T_NAV_bCursorToWaypointMenuCreated());

    // With autopilot navigation on, the menu comes back as "Cursor To".
    set_b("IPNE", TRUE);
    T_NAV_vUnregister_CursorTo_Waypoint_Menu();
    T_NAV_vUpdateCursorToWaypointMenuRegistration();
    menus.drain();
    EXPECT_TRUE(menus.panes_of("Cursor To Waypoint").empty());
    EXPECT_EQ(menus.panes_of("Cursor To"), chart_panes());

    ASSERT_TRUE(T_NAV_bDeleteWaypoint(a, FALSE));
    menus.drain();
    EXPECT_TRUE(menus.panes_of("Cursor To").empty()) << "the last waypoint deleted";
    EXPECT_FALSE(T_NAV_bCursorToWaypointMenuCreated());
}

TEST_F(NavItems, PointListsRefuseWithoutWaypoints) {
    T_NAV_vSelectPointToGoTo();
    EXPECT_EQ(click(), -1);
    EXPECT_STREQ(T_NAV_pGetNavUINoteText(), "No Saved Waypoints Available");
    T_NAV_vSelectWaypointToCursorTo();
    EXPECT_EQ(click(), -1);
    T_NAV_vSelectTWRPointToCursorTo();
    EXPECT_EQ(click(), 1) << "always a good click";
}

// --- Routes under the cursor -------------------------------------------------------------

TEST_F(NavItems, RoutesUnderTheCursorKeepFiveSlotsAndRenumberAfterADelete) {
    const U16 w = waypoint(100000, 3000000, "W");
    const U16 x = waypoint(101000, 3000000, "X");
    std::vector<U16> routes;
    for (U32 i = 0; i < 6; ++i)
        routes.push_back(route({w, x}, ("R" + std::to_string(i)).c_str(), 100 + i));
    S32 expected[5];
    T_NAV_vGetRoutesUsingWaypoint(w, expected);
    set_u("ICWP", w);
    set_s("CCRT", expected[2]); // that one is being travelled

    for (S32 i = 0; i < 5; ++i)
        T_NAV_vRegister_Routes_Under_Cursor_Menu(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, i,
                                                 expected[i]);
    menus.drain();
    const std::string at = pane(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW) + "> Route =";
    int full = 0, travelled = 0;
    for (const std::string& i : menus.items) {
        full += i == at + " Travel Forward Travel Reverse Edit Delete?";
        travelled += i == at + " Edit Delete?";
    }
    EXPECT_EQ(full, 4);
    EXPECT_EQ(travelled, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(slot(i), expected[i]) << i;

    // A slot shown is not shown twice, even for another route.
    T_NAV_vRegister_Routes_Under_Cursor_Menu(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 0, 99);
    menus.drain();
    EXPECT_EQ(menus.items.count(at + " Travel Forward Travel Reverse Edit Delete?"), 4u);
    EXPECT_EQ(slot(0), 99) << "the slot key takes the route all the same";
    // A slot number past the five touches no slot.
    T_NAV_vRegister_Routes_Under_Cursor_Menu(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 11, 42);
    EXPECT_EQ(slot(1), expected[1]);

    // Deleting slot 1's route shows the others again from slot 0.
    set_s("CCRT", -1);
    T_NAV_vDeleteCursoredRoute1();
    menus.drain();
    EXPECT_EQ(click(), 0);
    EXPECT_EQ(RT_POINTS(T_NAV_pGetRoute(static_cast<U16>(expected[1]))), 0u);
    S32 after[5];
    T_NAV_vGetRoutesUsingWaypoint(w, after);
    EXPECT_EQ(after[0], expected[0]);
    EXPECT_EQ(after[1], expected[2]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(slot(i), after[i]) << i;
    EXPECT_EQ(menus.items.count(at + " Travel Forward Travel Reverse Edit Delete?"), 5u);

    T_NAV_vUnregister_Routes_Under_Cursor_Menu(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, -1);
    menus.drain();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(slot(i), -1) << i;
    EXPECT_TRUE(menus.panes_of("Route").empty());
}

// --- The recorded path under the cursor --------------------------------------------------

TEST_F(NavItems, PathMenuOffersNavigationOnlyWithTheAutopilotSetting) {
    const U16 p = path("PATH", 100000, 3000000);
    ASSERT_NE(p, NAV_NO_ID);
    const std::string at = pane(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW) + "> Lorpath =";
    T_NAV_vUpdateCursorLorpath(p);
    menus.drain();
    EXPECT_EQ(menus.items.count(at + " Edit Delete? Move Copy"), 1u);
    set_b("IPNE", TRUE);
    T_NAV_vUpdateCursorLorpath(p);
    menus.drain();
    EXPECT_EQ(menus.items.count(at + " Edit Delete? Navigate to Start Navigate to End Move Copy"),
              1u);
    EXPECT_EQ(u("ICIT"), p);
    T_NAV_vUpdateCursorLorpath(NAV_NO_ID);
    menus.drain();
    EXPECT_TRUE(menus.panes_of("Lorpath").empty());
    EXPECT_EQ(u("ICIT"), 0xFFFFu);
}

TEST_F(NavItems, APathNearTheCursorIsFoundWithinTenPixelsAndNeverByAZeroScale) {
    path("NEAR", 100000, 3000000, 1);
    set_s("ICLN", 100008);
    set_s("ICLT", 3000000);
    struct Case {
        S32 scale;
        U16 found;
    } cases[] = {
        {1 << 20, 0},            // ten map metres: 8 away is near
        {4 << 20, NAV_NO_ID},    // 2.5, held at 5
        {0, NAV_NO_ID},          // never divides
        {-(1 << 20), NAV_NO_ID}, // nor by a negative scale
    };
    for (const Case& c : cases) {
        set_s("ICPM", c.scale);
        EXPECT_EQ(T_NAV_nNearByCursorLorpath(), c.found) << c.scale;
    }
    set_s("ICPM", 1 << 20);
    set_s("CVEW", BIRDS_EYE_VIEW_PRIORITY);
    EXPECT_EQ(T_NAV_nNearByCursorLorpath(), NAV_NO_ID) << "no path in a 3D view";
}

TEST_F(NavItems, ACopyTakesTheNextFreeDefaultNameAndAMoveKeepsNameAndIdentity) {
    // Near the equator a map metre is a metre.
    path("LP0007", 100000, 1000, 4, 0x77);
    const U16 src = path("SRC", 200000, 1000, 4, 0x1234);
    set_s("SIID", 7);
    set_u("ICIT", src);
    T_NAV_vShowCopyCursorLorpathMenu();
    menus.drain();
    EXPECT_EQ(menus.floating, std::vector<std::string>{"Copy Lorpath"});
    H_DATABASE_bUpdateValueFloat(FCID("IPIO"), 100.0f, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("IPID"), 90.0f, P_NORMAL);
    T_NAV_vUpdateMoveCopyLorpath();
    T_NAV_vCopyCursorLorpath();
    EXPECT_EQ(paths(), 3);
    EXPECT_EQ(s("SIID"), 8);
    U16 copy = NAV_NO_ID;
    for (U16 i = 0; i < NAV_MAX_LORPATHS; ++i)
        if (path_name(i) == "LP0008") copy = i;
    ASSERT_NE(copy, NAV_NO_ID);
    const LORPATH* c = T_NAV_pGetLorpath(copy);
    const LORPATH* o = T_NAV_pGetLorpath(src);
    EXPECT_EQ(c->tHeader.nCount, 4u);
    EXPECT_NEAR(c->aTrackPoints[0].x - o->aTrackPoints[0].x, 100, 3) << "100 m east";
    EXPECT_NEAR(c->aTrackPoints[0].y, o->aTrackPoints[0].y, 1);
    EXPECT_EQ(u("ICIT"), 0xFFFFu) << "the cursor path is cleared";
    EXPECT_EQ(T_NAV_pGetMoveCopyLorpath()->tHeader.nCount, 0u);

    set_u("ICIT", src);
    T_NAV_vShowMoveCursorLorpathMenu();
    H_DATABASE_bUpdateValueFloat(FCID("IPIO"), 50.0f, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("IPID"), -90.0f, P_NORMAL);
    T_NAV_vUpdateMoveCopyLorpath();
    T_NAV_vMoveCursorLorpath();
    EXPECT_EQ(paths(), 3) << "moved, not added";
    U16 moved = NAV_NO_ID;
    for (U16 i = 0; i < NAV_MAX_LORPATHS; ++i)
        if (path_name(i) == "SRC") moved = i;
    ASSERT_NE(moved, NAV_NO_ID);
    EXPECT_EQ(T_NAV_pGetLorpath(moved)->tHeader.u64UID, 0x1234u);
    EXPECT_NEAR(T_NAV_pGetLorpath(moved)->aTrackPoints[0].x, 200000 - 50, 3) << "50 m west";
}

TEST_F(NavItems, ACopyWrapsTheNameCounterAfter9999) {
    path("LP9999", 100000, 3000000);
    path("LP0001", 100000, 3001000);
    const U16 src = path("SRC", 200000, 3000000);
    set_s("SIID", 9999);
    set_u("ICIT", src);
    T_NAV_vInitMoveCopyLorpath();
    T_NAV_vCopyCursorLorpath();
    EXPECT_EQ(s("SIID"), 2);
    bool found = false;
    for (U16 i = 0; i < NAV_MAX_LORPATHS; ++i)
        found = found || path_name(i) == "LP0002";
    EXPECT_TRUE(found);
}

// --- Menu items of the chart side ------------------------------------------------------------

TEST_F(NavItems, AisAlarmDistanceAndChartDetailItems) {
    T_NAV_vSetupAISMenuItems();
    T_NAV_vSetupAISMenuItems();
    menus.drain();
    // With AIS the chart information menu gains its nearest-vessel item.
    const std::set<std::string> ais = {
        "Accessories: AIS",
        "AIS>> Tracking Target",
        "AIS>> CPA Limits",
        "AIS>> Target List",
        "AIS>> Target Course Line",
        "AIS>> MMSI Label",
        "-1/1> Nearest Target Vessel",
    };
    auto held = [&] { return std::set<std::string>(menus.items.begin(), menus.items.end()); };
    EXPECT_EQ(held(), ais);
    EXPECT_EQ(menus.registered, 7) << "registered once";

    T_NAV_vRegisterArrivalAlarms(FALSE);
    T_NAV_vRegisterChartDetailMenuItem();
    menus.drain();
    std::set<std::string> all = ais;
    all.insert({"Alarms: Off Course Alarm", "Alarms: Arrival Alarm", "Chart: Chart Detail Level"});
    EXPECT_EQ(held(), all);
    T_NAV_vRegisterArrivalAlarms(TRUE);
    set_u("IPCS", 1);
    T_NAV_vRegisterChartDetailMenuItem();
    menus.drain();
    EXPECT_EQ(held(), ais) << "the AIS items stay";
}

// The Chart tab follows the kind of card open: a vector card's items, or a
// lake card's, each set taking the other's away; with lake data in both
// slots the right pane of chart-plus-chart offers the choice of card.
TEST_F(NavItems, ChartCardSetsReplaceEachOther) {
    const std::string root = getenv("KORVID_ROOT");
    const std::string right = pane(CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    const auto chart_tab = [&] {
        std::set<std::string> out;
        for (const std::string& i : menus.items)
            if (i.rfind("Chart: ", 0) == 0) out.insert(i.substr(7));
        return out;
    };
    const auto card_choice = [&] {
        const auto it = menus.choices_of.find(right + "> Chart Card");
        return it == menus.choices_of.end() ? std::string() : it->second;
    };
    // The card sets alone: neither the first fix's rows nor the chart task's;
    // the lake list not counted.
    const std::set<std::string> vector =
        support::chart_tab_titles({.firstFix = false, .chartTask = false});
    const std::set<std::string> lake =
        support::chart_tab_titles({.firstFix = false, .chartTask = false, .lakeCard = true});
    // A lake card's own folder in each slot.
    for (U32 slot = 0; slot < 2; ++slot) {
        const std::string at = root + "/mnt/mmc" + std::to_string(slot) + "/Tarnwl";
        std::filesystem::create_directories(at);
        std::ofstream(at + "/setup.bin") << "x";
        U_CHART_GENERIC_vScanGridwiseFolders(slot);
    }
    set_u("IPCS", 0);
    navengine::register_chart_card_menu_items();
    menus.drain();
    EXPECT_EQ(chart_tab(), vector);
    EXPECT_EQ(card_choice(), "");
    set_u("IPCS", 1);
    navengine::register_chart_card_menu_items();
    menus.drain();
    EXPECT_EQ(chart_tab(), lake);
    EXPECT_EQ(card_choice(), "Left Chart Card=0 Right Chart Card=1");
    // The card in slot 1 gone: no choice is left.
    std::filesystem::remove_all(root + "/mnt/mmc1");
    U_CHART_GENERIC_vScanGridwiseFolders(1);
    navengine::register_chart_card_menu_items();
    menus.drain();
    EXPECT_EQ(card_choice(), "");
    // (A card with lakes in its list has it in the tab as well.)
    U_MENU_bRegisterMainActionMenu(&lang::Lake_List, &lang::Chart, MENU_CHART_LOCATIONS,
                                   T_NAV_vSelectLakeListToCursorTo, FALSE, M_BASIC);
    set_u("IPCS", 0);
    navengine::register_chart_card_menu_items();
    menus.drain();
    EXPECT_EQ(chart_tab(), vector);
    std::filesystem::remove_all(root + "/mnt/mmc0");
    U_CHART_GENERIC_vScanGridwiseFolders(0);
}

// The live-chart layer selectors offer the layer folders of a card, by
// folder: a base layer's value is its layer number plus one with the
// satellite blends after the first entry, an overlay's its layer number
// after "Off"; a card of the satellite folder and one other has no
// overlay; the main pane takes its layers from the slot the chart
// selection names, the right pane from its card choice.
TEST_F(NavItems, LiveChartSelectorsOfferTheFoldersOfTheChosenCard) {
    const std::string root = getenv("KORVID_ROOT");
    const std::string right = pane(CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    const std::string kDefault = "Default=1", kSatellite = "Satellite-Only=2",
                      kBlends = "Satellite + Contour=38 Satellite-Land=37";
    const struct Case {
        std::vector<std::string> slot0, slot1; // folders holding a lake chart ("" the root)
        U32 scsl, cacr, csd1;
        std::string base, overlay, rightBase, rightOverlay; // "" none
    } cases[] = {
        {{"", "AER", "GW", "FV"},
         {},
         0,
         0,
         0,
         kDefault + " " + kBlends + " " + kSatellite + " Contours 1=3 Side Imaging 1=7",
         "Off=0 Satellite-Only=1 Contours 1=2 Side Imaging 1=6",
         kDefault + " " + kBlends + " " + kSatellite + " Contours 1=3 Side Imaging 1=7",
         "Off=0 Satellite-Only=1 Contours 1=2 Side Imaging 1=6"},
        {{"AER", "GW"},
         {},
         0,
         0,
         0,
         kSatellite + " " + kBlends + " Contours 1=3",
         "",
         kSatellite + " " + kBlends + " Contours 1=3",
         ""},
        {{"GW", "FV"},
         {"", "FV", "IMG"},
         4,
         0,
         1,
         kDefault + " Side Imaging 1=7 Imagery 1=11",
         "",
         "Contours 1=3 Side Imaging 1=7",
         "Off=0 Contours 1=2 Side Imaging 1=6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        U32 folders[2] = {0, 0};
        for (U32 slot = 0; slot < 2; ++slot) {
            const std::string card = root + "/mnt/mmc" + std::to_string(slot);
            std::filesystem::remove_all(card);
            for (const std::string& dir : slot ? c.slot1 : c.slot0) {
                const std::string at = card + "/" + dir + (dir.empty() ? "" : "/") + "Tarnwl";
                std::filesystem::create_directories(at);
                std::ofstream(at + "/setup.bin") << "x";
            }
            folders[slot] = U_CHART_GENERIC_vScanGridwiseFolders(slot);
        }
        set_u("SCSL", c.scsl);
        set_u("CACR", c.cacr);
        set_u("CSD0", 1);
        set_u("CSD1", c.csd1);
        navengine::remove_live_chart_menu_items();
        for (BOOLEAN zip : {FALSE, TRUE}) {
            T_NAV_vRegisterBaseChartMenuItem(folders[0], folders[1], zip);
            T_NAV_vRegisterOverlayChartMenuItem(folders[0], folders[1], zip);
        }
        menus.drain();
        const auto shown = [&](const std::string& at) {
            const auto it = menus.choices_of.find(at);
            return it == menus.choices_of.end() ? std::string() : it->second;
        };
        const auto held = [&](const std::string& at) { return menus.items.count(at) == 1; };
        EXPECT_EQ(shown("Chart: Base Layer"), c.base);
        EXPECT_EQ(shown("Chart: Overlay"), c.overlay);
        EXPECT_EQ(held("Chart: Overlay Transparency"), !c.overlay.empty());
        EXPECT_EQ(shown(right + "> Base Layer"), c.rightBase);
        EXPECT_EQ(shown(right + "> Overlay"), c.rightOverlay);
        EXPECT_EQ(held(right + "> Overlay Transparency"), !c.rightOverlay.empty());
    }
    for (U32 slot = 0; slot < 2; ++slot) {
        std::filesystem::remove_all(root + "/mnt/mmc" + std::to_string(slot));
        U_CHART_GENERIC_vScanGridwiseFolders(slot);
    }
}

TEST_F(NavItems, ChartViewsTakeTheZoomInfoAndCursorKeysOthersReleaseThem) {
    const std::vector<KeyMail> take = {
        {true, KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT, KEY_CHANGE, FALSE, NOT_CURSOR_KEY},
        {true, KEY_MASK_INFO, KEY_DOWN, FALSE, NOT_CURSOR_KEY},
        {true, KEY_MASK_CURSOR, KEY_DOWN, TRUE, CURSOR_8},
    };
    const std::vector<KeyMail> release = {{false, 624, KEY_DOWN, FALSE, CURSOR_4}};
    struct Case {
        LAYER_ID view;
        SPLIT_WINDOW_TYPE split;
        bool chart;
    } cases[] = {
        {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true},
        {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, false},
        {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, true},
        {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, true},
        {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, false},
        {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, true},
    };
    bool held = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(pane(c.view, c.split));
        T_NAV_vCheckKeyRegistration(c.view, c.split);
        const std::vector<KeyMail> got = key_mails();
        if (c.chart)
            EXPECT_EQ(got, held ? std::vector<KeyMail>{} : take);
        else
            EXPECT_EQ(got, release);
        held = c.chart;
    }
}

// The settings reactions that follow the items: a saved route brings the
// last route's menu once and the routes under the cursor again; autopilot
// navigation switched on turns "Cursor To Waypoint" into "Cursor To".
// A setting changes and the navigation task hears of it.
void changed(const char (&k)[5], S32 v) {
    H_DATABASE_bUpdateValueS32(FCID(k), v, P_NORMAL);
    MESSAGE_NEW_DATA m = {};
    m.FourCharId = FCID(k);
    m.dbValue.s32Val = v;
    m.bValid = TRUE;
    T_NAV_vHandleNewData(&m);
}

TEST_F(NavItems, SettingsChangesRebuildTheMenusThatFollowThem) {
    const U16 w = waypoint(100000, 3000000, "W");
    set_u("ICWP", w);
    const U16 r = route({w, waypoint(101000, 3000000, "X")}, "R", 5);
    changed("CLRT", r);
    changed("CLRT", r);
    menus.drain();
    const std::string at = pane(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW) + "> Route =";
    EXPECT_EQ(menus.panes_of("Route").size(), nav_panes().size());
    EXPECT_EQ(menus.items.count(at + " Travel Forward Travel Reverse Edit Delete?"), 2u)
        << "the last route's menu and the route's slot";
    EXPECT_EQ(slot(0), r);

    T_NAV_vUpdateCursorToWaypointMenuRegistration();
    changed("IPNE", TRUE);
    menus.drain();
    EXPECT_TRUE(menus.panes_of("Cursor To Waypoint").empty());
    EXPECT_EQ(menus.panes_of("Cursor To"), chart_panes());

    changed("CVEW", CHART_PLUS_2D_VIEW_PRIORITY);
    key_mails();
    changed("CVAS", SPLIT_RIGHT_WINDOW);
    EXPECT_EQ(key_mails().size(), 3u) << "the chart pane of chart and sonar takes the keys";
}

// A new waypoint brings the hot menu of the last one made, once, into every
// navigation pane; with the autopilot navigating it also offers position
// hold, but never for a waypoint that holds a position already; deleting
// the waypoint takes the menu away, and the setting does not bring it back.
TEST_F(NavItems, TheLastWaypointsMenuFollowsTheNewWaypointAndTheAutopilotSetting) {
    const U16 w = waypoint(100000, 3000000, "W");
    changed("CLWC", w);
    changed("CLWC", w);
    menus.drain();
    const std::string at = pane(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW) + "> Waypoint =";
    EXPECT_EQ(menus.panes_of("Waypoint"), nav_panes());
    EXPECT_EQ(menus.items.count(at + " Edit Delete? Go To Target Grid"), 1u);
    changed("IPNE", TRUE);
    menus.drain();
    EXPECT_EQ(menus.items.count(at + " Edit Delete? Go To Target Grid Stayvor"), 1u);
    EXPECT_EQ(menus.panes_of("Waypoint"), nav_panes());

    T_NAV_bDeleteWaypoint(w, FALSE);
    changed("IPNE", FALSE);
    menus.drain();
    EXPECT_TRUE(menus.panes_of("Waypoint").empty()) << "a deleted waypoint has no menu";

    WAYPOINT hold = {};
    hold.u8Status = WP_KIND_WAYPOINT;
    hold.u8Icon = WP_ICON_POSITION_HOLD;
    hold.pt = POINT{101000, 3000000};
    const U16 h = T_NAV_nAddWaypoint(&hold, FALSE);
    changed("IPNE", TRUE);
    changed("CLWC", h);
    menus.drain();
    EXPECT_EQ(menus.items.count(at + " Edit Delete? Go To Target Grid"), 1u);
}

// The menu task reads a selector's lists long after the declaring call has
// returned: they must not live on the caller's stack.
__attribute__((noinline)) U32 scribble_stack(int depth) {
    volatile U32 junk[256];
    for (U32& x : const_cast<U32(&)[256]>(junk))
        x = 0xDEADBEEF;
    return depth > 0 ? scribble_stack(depth - 1) + junk[depth] : junk[0];
}

TEST_F(NavItems, FirstFixSelectorsKeepTheirListsAfterTheCall) {
    navengine::register_main_menu_items();
    scribble_stack(8);
    int selectors = 0;
    while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
        auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(h);
        if (m->header.Cmd == CMD_ID_REGISTER_MENU_ITEM &&
            m->descriptor.control == M_SELECTION_BOX) {
            ++selectors;
            const M_SELECTION_BOX_PARAMETERS& p = m->descriptor.parameters.selector;
            if (text(m->descriptor.pMenuName) == "Auto Zoom") {
                ASSERT_EQ(p.numberSelections, 2u);
                EXPECT_EQ(text(p.pSelectionList[0]), "Off");
                EXPECT_EQ(text(p.pSelectionList[1]), "On");
                EXPECT_EQ(p.pSelectionValueArray[1], 1u);
            }
            for (U32 i = 0; i < p.numberSelections; ++i)
                EXPECT_NE(p.pSelectionValueArray[i], 0xDEADBEEFu) << text(m->descriptor.pMenuName);
        }
        H_MEMORY_vFree(h);
    }
    EXPECT_GE(selectors, 15);
}

// An autopilot found before the first fix has taken the unit's own alarms
// and continuous navigation away: the first fix leaves them out while
// navigation goes through the autopilot, and registers them otherwise.
TEST_F(NavItems, FirstFixLeavesTheAutopilotsItemsToItWhileItNavigates) {
    const std::set<std::string> owned = {"Off Course Alarm", "Arrival Alarm",
                                         "Continuous Navigation Mode"};
    for (const BOOLEAN through_autopilot : {TRUE, FALSE}) {
        SCOPED_TRACE(through_autopilot ? "through the autopilot" : "without it");
        H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), through_autopilot, P_NORMAL);
        navengine::register_main_menu_items();
        std::set<std::string> seen;
        while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
            const auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(h);
            if (m->header.Cmd == CMD_ID_REGISTER_MENU_ITEM &&
                owned.count(text(m->descriptor.pMenuName)))
                seen.insert(text(m->descriptor.pMenuName));
            H_MEMORY_vFree(h);
        }
        EXPECT_EQ(seen, through_autopilot ? std::set<std::string>{} : owned);
    }
}

// The boxes the first fix writes, with the titles the readout choices list
// them by: "Course" and "Timer" stay choices (the timer's title, given
// first by the info task, is kept), the time to go's box ends without one.
TEST_F(NavItems, TheFirstFixWritesTheBoxesWithTheirTitles) {
    H_DATABASE_bUpdateEverythingU32(FCID("BTAW"), FCID("ITAW"), P_NORMAL, D_FCID, lang::Timer,
                                    DB_NO_TIMEOUT);
    T_NAV_vHandleGPSDetected();
    const struct {
        FOURCHARID box;
        FOURCHARID shown;
        const char* title;
    } kBoxes[] = {
        {FCID("BHDG"), FCID("IHDG"), "Course"}, {FCID("BTAW"), FCID("ITAW"), "Timer"},
        {FCID("QTTG"), FCID("ITTG"), "TTG"},    {FCID("BTTG"), FCID("ITTG"), ""},
        {FCID("BBRG"), FCID("IBRG"), ""},       {FCID("BXTE"), FCID("IXTE"), ""},
        {FCID("BDTG"), FCID("IDTG"), ""},
    };
    for (const auto& b : kBoxes) {
        DB_DATA_TYPE v{};
        DB_ATTRIBUTES a{};
        ASSERT_TRUE(H_DATABASE_bFetch(b.box, &v, nullptr, &a)) << b.title;
        EXPECT_EQ(v.u32Val, b.shown) << b.title;
        EXPECT_EQ(a.DataType, D_FCID) << b.title;
        EXPECT_EQ(std::string(a.ppcText ? a.ppcText[0] : ""), b.title) << std::hex << b.box;
    }
}

// The menu task tells tabs apart by their title's text array: an item
// naming another array of the same words ("Chart") would land in no tab.
TEST_F(NavItems, EveryMainMenuItemOfTheFirstFixNamesARegisteredTab) {
    T_NAV_vHandleGPSDetected();
    T_NAV_vRegisterChartDetailMenuItem();
    // Besides the two of the first fix, the start-up task's tabs.
    std::set<const void*> tabs = {&lang::Alarms, &lang::Setup, &lang::Views_tab,
                                  &lang::Accessories_tab};
    std::vector<std::pair<const void*, std::string>> items;
    while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_REGISTER_MENU_TAB)
            tabs.insert(reinterpret_cast<MSG_ADD_MENU_TAB*>(h)->pTabName);
        if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
            const auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(h);
            if (m->pTabName)
                items.push_back(
                    {m->pTabName, text(m->pTabName) + ": " + text(m->descriptor.pMenuName)});
        }
        H_MEMORY_vFree(h);
    }
    ASSERT_EQ(tabs.size(), 6u) << "the Nav and Chart tabs";
    int chart = 0;
    for (const auto& [tab, what] : items) {
        EXPECT_TRUE(tabs.count(tab)) << what;
        chart += what.rfind("Chart: ", 0) == 0;
    }
    EXPECT_GE(chart, 4) << "Auto Zoom, Auto Range, Vessel Offset, Chart Detail Level";
}

// --- Delete all, export, format -----------------------------------------------------------

TEST_F(NavItems, DeleteAllIsRefusedWhileNavigatingAndOtherwiseEmptiesTheStore) {
    const U16 a = waypoint(100000, 3000000, "A");
    route({a, waypoint(101000, 3000000, "B")}, "R", 5);
    path("P", 100000, 3000000);
    for (const char* k : {"SGID", "SWCN", "SRCN"})
        H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 9, P_NORMAL);

    set_u("INIP", 1);
    T_NAV_vDeleteAllNavData();
    EXPECT_EQ(click(), -1);
    EXPECT_EQ(T_NAV_CONF_nQueued(), 0);
    EXPECT_EQ(std::string(T_NAV_pGetNavUINoteText()),
              "Some navigation data is being used for navigation and cannot be deleted.  "
              "Delete all has been canceled.");
    EXPECT_EQ(u("SGID"), 1u) << "the counters start again all the same";
    EXPECT_EQ(u("SWCN"), 1u);
    EXPECT_TRUE(T_NAV_bWaypointsExist());

    set_u("INIP", 0);
    T_NAV_vDeleteAllNavData();
    EXPECT_EQ(click(), 1);
    ASSERT_EQ(T_NAV_CONF_pFirstStatement(), &lang::Delete_All_TWR);
    answer(false);
    EXPECT_TRUE(T_NAV_bWaypointsExist()) << "cancelled";

    T_NAV_vDeleteAllNavData();
    answer(true);
    EXPECT_FALSE(T_NAV_bWaypointsExist());
    EXPECT_FALSE(T_NAV_TWR_bLorpathExist());
    for (U16 i = 0; i < NAV_MAX_ROUTES; ++i)
        EXPECT_EQ(RT_POINTS(T_NAV_pGetRoute(i)), 0u) << i;
    EXPECT_FALSE(T_NAV_bProcessingData());
}

TEST_F(NavItems, ExportMailsTheCardTaskOnlyAfterTheConfirmation) {
    db_publish_task_mailbox(FCID("TMMC"), M_MMC, "MMC Task Mailbox");
    auto card_mails = [] {
        std::vector<U32> out;
        while (MSGHEADER* h = L_MBOX_Receive(M_MMC)) {
            out.push_back(reinterpret_cast<GENERIC_MESSAGE*>(h)->Cmd);
            H_MEMORY_vFree(h);
        }
        return out;
    };
    T_NAV_vExportAllNavData();
    T_NAV_vExportAllNavData();
    EXPECT_TRUE(card_mails().empty());
    answer(true);
    EXPECT_EQ(card_mails(), std::vector<U32>{CMD_ID_EXPORT_NAV_DATA});
    EXPECT_EQ(T_NAV_CONF_nQueued(), 0) << "the second question went with the first answer";
    T_NAV_vExportSelectNavData();
    EXPECT_EQ(card_mails(), std::vector<U32>{CMD_ID_EXPORT_SELECTED_NAV_DATA});
}

TEST_F(NavItems, FormattingAsksFirstAndEndsTheProgramWithStatusFive) {
    GTEST_FLAG_SET(death_test_style, "fast");
    T_NAV_vWipeNav();
    EXPECT_EQ(click(), 1);
    ASSERT_EQ(T_NAV_CONF_pFirstStatement(), &lang::Continue_Nav_Confirm);
    EXPECT_EXIT(answer(true), ::testing::ExitedWithCode(5), "");
    answer(false);
    EXPECT_EQ(T_NAV_CONF_nQueued(), 0);
}

// The panes registered with the view task after the view mails sent so far:
// "view/split" for a view's pane, "info over view" for a readout layer.
std::set<std::string> view_panes(std::set<std::string> held = {}) {
    while (MSGHEADER* h = L_MBOX_Receive(M_VIEW)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_REGISTER_LAYER) {
            const auto* m = reinterpret_cast<const MSG_REGISTER_LAYER*>(h);
            held.insert(m->where_used == USED_BY_NONE
                            ? pane(m->layer, m->eLocation)
                            : std::to_string(static_cast<int>(m->layer)) + " over " +
                                  std::to_string(static_cast<int>(m->where_used)));
        } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
            const auto* m = reinterpret_cast<const MSG_UNREGISTER_LAYER*>(h);
            held.erase(pane(m->layer, m->eLocation));
        }
        H_MEMORY_vFree(h);
    }
    return held;
}

// The please-wait notice of a long operation: its layer and the flag the
// manager reads are there from the start to the stop, and only then.
TEST_F(NavItems, TheBusyNoticeIsShownAndFlaggedFromStartToStop) {
    db_publish_task_mailbox(FCID("TVUE"), M_VIEW, "View Task Mailbox");
    view_panes();
    const auto note_layer_mails = [] {
        std::vector<U32> cmds;
        while (MSGHEADER* h = L_MBOX_Receive(M_VIEW)) {
            const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
            const LAYER_ID layer = g->Cmd == CMD_ID_REGISTER_LAYER
                                       ? reinterpret_cast<const MSG_REGISTER_LAYER*>(h)->layer
                                   : g->Cmd == CMD_ID_UNREGISTER_LAYER
                                       ? reinterpret_cast<const MSG_UNREGISTER_LAYER*>(h)->layer
                                       : NO_VIEW_PRIORITY;
            if (layer == NOTE_LAYER) cmds.push_back(g->Cmd);
            H_MEMORY_vFree(h);
        }
        return cmds;
    };
    EXPECT_FALSE(T_NAV_bIsBusyNotice());
    T_NAV_vStartBusy();
    EXPECT_TRUE(T_NAV_bIsBusyNotice());
    EXPECT_EQ(note_layer_mails(), std::vector<U32>{CMD_ID_REGISTER_LAYER});
    T_NAV_vStopBusy();
    EXPECT_FALSE(T_NAV_bIsBusyNotice());
    EXPECT_EQ(note_layer_mails(), std::vector<U32>{CMD_ID_UNREGISTER_LAYER});
    H_DATABASE_vDeleteEntry(FCID("TVUE"));
}

TEST_F(NavItems, TheChartViewsComeWithTheFixAndTheSonarCombinationFollowsTheSonar) {
    db_publish_task_mailbox(FCID("TVUE"), M_VIEW, "View Task Mailbox");
    view_panes();
    const std::string full = "/" + std::to_string(static_cast<int>(SPLIT_FULL_WINDOW));
    const std::string left = "/" + std::to_string(static_cast<int>(SPLIT_LEFT_WINDOW));
    const std::string right = "/" + std::to_string(static_cast<int>(SPLIT_RIGHT_WINDOW));
    const std::set<std::string> chart_only = {
        "28" + full,   "23" + full,   "25" + left,   "25" + right,  "26" + left,  "26" + right,
        "234 over 28", "238 over 35", "241 over 25", "245 over 26", "240 over 23"};
    auto with = [&](std::initializer_list<std::string> more) {
        std::set<std::string> s = chart_only;
        s.insert(more);
        return s;
    };
    struct {
        U32 ipcs, isen, yst1;
        std::set<std::string> panes;
        const char* what;
    } const cases[] = {
        {0, 0, 1, chart_only, "sonar off: no chart and sonar view"},
        {0, 1, 0, chart_only, "sonar on without a 2D transducer"},
        {0, 1, 1, with({"35" + left, "35" + right}), "sonar on with one"},
    };
    for (const auto& c : cases) {
        navengine::reset_all_for_test();
        set_u("IPCS", c.ipcs);
        set_b("ISEN", c.isen);
        set_u("YST1", c.yst1);
        T_NAV_vRegisterChartViews();
        EXPECT_EQ(view_panes(), c.panes) << c.what;
    }
    // Lake charts have no bird's-eye half.
    navengine::reset_all_for_test();
    set_u("IPCS", 1);
    set_b("ISEN", FALSE);
    T_NAV_vRegisterChartViews();
    std::set<std::string> lake = chart_only;
    lake.erase("25" + left);
    lake.erase("25" + right);
    EXPECT_EQ(view_panes(), lake);

    // Then the sonar's notifications add and remove the combination.
    std::set<std::string> held = lake;
    changed("YST1", 1);
    held = view_panes(held);
    EXPECT_TRUE(held.count("35" + left) && held.count("35" + right)) << "a 2D transducer came";
    changed("ISEN", FALSE);
    held = view_panes(held);
    EXPECT_FALSE(held.count("35" + left) || held.count("35" + right)) << "the sonar went off";
    changed("ISEN", TRUE);
    held = view_panes(held);
    EXPECT_TRUE(held.count("35" + left) && held.count("35" + right)) << "and came back";
    H_DATABASE_vDeleteEntry(FCID("TVUE"));
}

// --- Refusals that write nothing -------------------------------------------------------------

TEST_F(NavItems, SimulationStartWithoutTheCursorPositionWritesNothing) {
    const S32 lat = s("SNLT"), lon = s("SNLN");
    set_b("ICAC", TRUE);
    H_DATABASE_vDeleteEntry(FCID("ICLT"));
    T_NAV_vSetBoatSimulationStartPosition();
    EXPECT_EQ(click(), -1);
    EXPECT_EQ(s("SNLT"), lat);
    EXPECT_EQ(s("SNLN"), lon);
    set_s("ICLT", 3000000);
    set_s("ICLN", 100000);
    T_NAV_vSetBoatSimulationStartPosition();
    EXPECT_EQ(click(), 1);
    EXPECT_EQ(s("SNLT"), 3000000);
}

} // namespace

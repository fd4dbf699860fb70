// The view-selection pop-up: a long VIEW in the running tasks offers only
// the views that are registered and shown, grouped; the NMEA 2000 entries
// follow their own keys; choosing an entry shows its view and closes the
// menus, or is refused when the view went meanwhile.
#include "ui_test.h"

#include "core/runtime/l_sema.h"
#include "lang/sonar.h"
#include "lang/views.h"
#include "n2k/datadict.h"
#include "n2k/nmea2ksource.h"
#include "ui/framework/t_menu.h"
#include "ui/framework/t_menu_internal.h"

#include <gtest/gtest.h>

namespace {

using namespace uitest;

void paint_chart(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    G_BMP_vSet(b, 0x2965);
}
void paint_other(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    G_BMP_vSet(b, 0x4208);
}

// A display key with a label, as a view's task declares it.
FOURCHARID display_key(const char* name, BOOLEAN shown, LANG_TEXT* label) {
    const FOURCHARID k = MAKE_FOURCHARID(name[0], name[1], name[2], name[3]);
    H_DATABASE_bUpdateEverythingBoolean(k, shown, P_NORMAL, D_UNKNOWN, *label, DB_NO_TIMEOUT);
    return k;
}

U32 fetch_u32(FOURCHARID k) {
    U32 v = 0xFFFFFFFFu;
    H_DATABASE_bFetchU32(k, &v, nullptr, nullptr);
    return v;
}

// The entries the menu task has filed in a group's sub-menu.
std::vector<LANG_TEXT*> group_items(LANG_TEXT* group) {
    menu_settle();
    tmenu::MenuLock lock;
    std::vector<LANG_TEXT*> out;
    for (const tmenu::SUB_MENU& m : tmenu::s.subMenus) {
        if (!m.menuRegistered || m.pSubMenuName != group) continue;
        for (const tmenu::MENU_ITEM* it = m.list.pFirstItem; it; it = it->pNextMenu)
            out.push_back(it->pMenuTitle);
    }
    return out;
}

MENU_ACTION_FP action_of(LANG_TEXT* group, LANG_TEXT* title) {
    menu_settle();
    tmenu::MenuLock lock;
    for (const tmenu::SUB_MENU& m : tmenu::s.subMenus) {
        if (!m.menuRegistered || m.pSubMenuName != group) continue;
        for (const tmenu::MENU_ITEM* it = m.list.pFirstItem; it; it = it->pNextMenu)
            if (it->pMenuTitle == title) return it->parameters.action.pt2Function;
    }
    return nullptr;
}

// The pop-up's group entries (items declared for every view aside).
std::vector<LANG_TEXT*> groups() {
    std::vector<LANG_TEXT*> out;
    for (LANG_TEXT* t : hot_items(VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW))
        for (LANG_TEXT* g :
             {&lang::View_Group_Sonar, &lang::View_Group_Chart, &lang::View_Group_Radar,
              &lang::View_Group_Data, &lang::View_Group_System})
            if (t == g) out.push_back(t);
    return out;
}

class ViewSelect : public ::testing::Test {
  protected:
    void SetUp() override {
        start_ui();
        set_clock(s_now);
    }
    void TearDown() override {
        T_MENU_vRemoveMenus();
        menu_settle();
        real_clock();
    }

    // VIEW held for 1.1 s, then released.
    static void long_view() {
        key("VIEW", 1);
        s_now += 1100;
        set_clock(s_now);
        key("VIEW", 1);
        menu_settle();
        key("VIEW", 0);
        s_now += 1000;
        set_clock(s_now);
    }

    static std::vector<U16> shown() { return screen_after_menu(s_now); }

    static U32 s_now;
};
U32 ViewSelect::s_now = 9000000;

TEST_F(ViewSelect, LongViewOffersRegisteredShownViewsAndChoosingShowsOne) {
    const FOURCHARID kSVNA = display_key("SVNA", TRUE, &lang::Chart_View);
    const FOURCHARID kSVSZ = display_key("SVSZ", FALSE, &lang::Sonar_Zoom_View);
    const FOURCHARID kSVRD = display_key("SVRD", TRUE, &lang::Radar_View);
    display_key("SVST", TRUE, &lang::Self_Test); // shown, but no such view registers
    H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_NORMAL);
    ASSERT_TRUE(register_layer(paint_chart, CHART_VIEW_PRIORITY, USED_BY_NONE, 0, kSVNA));
    ASSERT_TRUE(register_layer(paint_other, SONAR_ZOOM_VIEW_PRIORITY, USED_BY_NONE, 0, kSVSZ));
    ASSERT_TRUE(register_layer(paint_other, RADAR_VIEW_PRIORITY, USED_BY_NONE, 0, kSVRD));
    ASSERT_TRUE(unregister_layer(RADAR_VIEW_PRIORITY));
    set_view(SONAR_ZOOM_VIEW_PRIORITY);

    // Held one second: nothing yet.
    key("VIEW", 1);
    s_now += 1000;
    set_clock(s_now);
    key("VIEW", 1);
    EXPECT_EQ(fetch_u32(FCID("CMNU")), static_cast<U32>(NO_MENU));
    key("VIEW", 0);
    T_MENU_vRemoveMenus();

    // Only the chart view is both registered and shown.
    long_view();
    EXPECT_EQ(fetch_u32(FCID("CMNU")), static_cast<U32>(ZIPMENU_MENU));
    EXPECT_EQ(groups(), (std::vector<LANG_TEXT*>{&lang::View_Group_Chart}));
    EXPECT_EQ(group_items(&lang::View_Group_Chart), (std::vector<LANG_TEXT*>{&lang::Chart_View}));
    EXPECT_TRUE(group_items(&lang::View_Group_Radar).empty());
    T_MENU_vRemoveMenus();

    // Made visible, the zoom view is offered at the next long press; with
    // NMEA 2000 data the Data group lists the instrument views switched on.
    H_DATABASE_bUpdateValueBoolean(kSVSZ, TRUE, P_NORMAL);
    // A gateway is heard, so the instruments' own tick keeps SNID at 1.
    H_DATABASE_bUpdateValueU32(FCID("IERD"), 1, P_NORMAL);
    NMEA2kSource_bCheckNMEA2KGateway(DI_MAX, N2K_GATEWAY_HEARTBEAT, nullptr);
    H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_NORMAL);
    // The user's choices: the instruments switch their views by them while
    // data flows.
    ASSERT_TRUE(eventually([] { return fetch_u32(FCID("IVNG")) == 1; }));
    H_DATABASE_bUpdateValueBoolean(FCID("SVN1"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SVND"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SVNG"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SVNE"), FALSE, P_NORMAL);
    ASSERT_TRUE(eventually([] {
        return fetch_u32(FCID("IVN1")) == 1 && fetch_u32(FCID("IVND")) == 0 &&
               fetch_u32(FCID("IVNG")) == 0 && fetch_u32(FCID("IVNE")) == 0;
    }));
    long_view();
    EXPECT_EQ(groups(), (std::vector<LANG_TEXT*>{&lang::View_Group_Sonar, &lang::View_Group_Chart,
                                                 &lang::View_Group_Data}));
    EXPECT_EQ(group_items(&lang::View_Group_Sonar),
              (std::vector<LANG_TEXT*>{&lang::Sonar_Zoom_View}));
    EXPECT_EQ(group_items(&lang::View_Group_Data),
              (std::vector<LANG_TEXT*>{&lang::NMEA2K_One_Engine_View}));
    EXPECT_TRUE(matches_golden("view_select", shown(), 800, 480));

    // Choosing the chart view while it is hidden shows it and closes the
    // menus.
    H_DATABASE_bUpdateValueBoolean(kSVNA, FALSE, P_NORMAL);
    MENU_ACTION_FP chart = action_of(&lang::View_Group_Chart, &lang::Chart_View);
    ASSERT_NE(chart, nullptr);
    chart();
    EXPECT_TRUE(eventually([] { return current_view() == CHART_VIEW_PRIORITY; }));
    BOOLEAN on = FALSE;
    H_DATABASE_bFetchBoolean(kSVNA, &on, nullptr, nullptr);
    EXPECT_TRUE(on);
    menu_settle();
    EXPECT_EQ(fetch_u32(FCID("CMNU")), static_cast<U32>(NO_MENU));

    // The zoom view goes between the build and the choice: refused, the
    // menu stays open and the view does not change.
    long_view();
    MENU_ACTION_FP zoom = action_of(&lang::View_Group_Sonar, &lang::Sonar_Zoom_View);
    ASSERT_NE(zoom, nullptr);
    ASSERT_TRUE(unregister_layer(SONAR_ZOOM_VIEW_PRIORITY));
    zoom();
    menu_settle();
    EXPECT_EQ(current_view(), CHART_VIEW_PRIORITY);
    EXPECT_EQ(fetch_u32(FCID("CMNU")), static_cast<U32>(ZIPMENU_MENU));
    // Gone from the next pop-up, and with it its group.
    T_MENU_vRemoveMenus();
    long_view();
    EXPECT_EQ(groups(), (std::vector<LANG_TEXT*>{&lang::View_Group_Chart, &lang::View_Group_Data}));
    EXPECT_TRUE(group_items(&lang::View_Group_Sonar).empty());
    ASSERT_TRUE(unregister_layer(CHART_VIEW_PRIORITY));
    H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_NORMAL);
}

} // namespace

// The view-selection pop-up. The rows follow the order the pop-up lists
// them in; the view task tells which of their views are registered, and a
// view's display flag ("Hidden"/"Visible" in the "Views" tab) decides
// whether it is offered.
#include "ui/framework/CViewSelectMenu.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "lang/sonar.h"
#include "lang/system.h"
#include "lang/views.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_menu.h"

#include <array>
#include <atomic>

namespace {

enum class Group : U8 { Sonar, Chart, Radar, Data, System };

struct GroupInfo {
    LANG_TEXT* title;
    MENU_PRIORITY pri;
    // The group's one sub-menu, named like the group; the menu task keeps
    // the pointers, so they live as long as the unit.
    LANG_TEXT* const names[1];
};

const std::array<GroupInfo, 5> kGroups = {{
    {&lang::View_Group_Sonar, static_cast<MENU_PRIORITY>(5), {&lang::View_Group_Sonar}},
    {&lang::View_Group_Chart, static_cast<MENU_PRIORITY>(6), {&lang::View_Group_Chart}},
    {&lang::View_Group_Radar, static_cast<MENU_PRIORITY>(7), {&lang::View_Group_Radar}},
    {&lang::View_Group_Data, static_cast<MENU_PRIORITY>(8), {&lang::View_Group_Data}},
    {&lang::View_Group_System, static_cast<MENU_PRIORITY>(9), {&lang::View_Group_System}},
}};

const GroupInfo& group(Group g) {
    return kGroups[static_cast<size_t>(g)];
}

struct VIEW {
    LANG_TEXT* pSubMenuItem;
    Group eGroup;
    LAYER_ID pri;
    MENU_ACTION_FP fun;
    FOURCHARID fcid;
};

#define VIEW_ROW(title, g, layer, key)                                                             \
    VIEW {                                                                                         \
        &title, Group::g, layer, &CViewSelectMenu::vSetView<layer, FCID(key)>, FCID(key)           \
    }

const std::array<VIEW, 20> viewInfo = {{
    VIEW_ROW(lang::Side_Beam_View, Sonar, SONAR_SIDEVIEW_AND_DOWN, "SVSB"),
    VIEW_ROW(lang::Sonar_View, Sonar, SONAR_VIEW_PRIORITY, "SVSO"),
    VIEW_ROW(lang::Sonar_Zoom_View, Sonar, SONAR_ZOOM_VIEW_PRIORITY, "SVSZ"),
    VIEW_ROW(lang::Split_Sonar_View, Sonar, SONAR_DUAL_BEAM_VIEW_PRIORITY, "SVSS"),
    VIEW_ROW(lang::Side_Sonar_Combo_View, Sonar, SONAR_SIDESCAN_PLUS_2D_PRIORITY, "SVS2"),
    VIEW_ROW(lang::Chart_View, Chart, CHART_VIEW_PRIORITY, "SVNA"),
    VIEW_ROW(lang::Birds_Eye_View, Chart, BIRDS_EYE_VIEW_PRIORITY, "SVHI"),
    VIEW_ROW(lang::Chart_Chart_Combo_View, Chart, CHART_PLUS_CHART_VIEW_PRIORITY, "SVCC"),
    VIEW_ROW(lang::Chart_Downrigger_View, Chart, CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, "SVDC"),
    VIEW_ROW(lang::Chart_XM_Weather_View, Chart, CHART_PLUS_XMWEATHER_VIEW_PRIORITY, "SVCW"),
    VIEW_ROW(lang::Chart_Birds_Eye_Combo_View, Chart, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, "SVCB"),
    VIEW_ROW(lang::Chart_Sonar_Combo_View, Chart, CHART_PLUS_2D_VIEW_PRIORITY, "SVCO"),
    VIEW_ROW(lang::Radar_View, Radar, RADAR_VIEW_PRIORITY, "SVRD"),
    VIEW_ROW(lang::Radar_Chart_Combo_View, Radar, RADAR_PLUS_CHART_VIEW_PRIORITY, "SVRC"),
    VIEW_ROW(lang::Self_Test, System, DIAGNOSTIC_SELF_TEST, "SVST"),
    VIEW_ROW(lang::Accessory_Test, System, DIAGNOSTIC_ACCESSORY_CATALOG, "SVAC"),
    VIEW_ROW(lang::GPS_Diagnostic_View, System, DIAGNOSTIC_GPS_CARTOGRAPHY, "SVGD"),
    VIEW_ROW(lang::Snapshot_and_Recording_View, System, CAPTURE_REVIEW_VIEW_PRIORITY, "SVCR"),
    VIEW_ROW(lang::Downrigger_View, System, DOWNRIGGER_VIEW_PRIORITY, "SVDR"),
    VIEW_ROW(lang::XM_Weather_View, System, XMWEATHER_VIEW_PRIORITY, "SVWL"),
}};

// The NMEA 2000 views register no display flag with the view task; their
// own keys say whether they are shown.
struct N2K_VIEW {
    LANG_TEXT* title;
    FOURCHARID key;
    MENU_PRIORITY pri;
    MENU_ACTION_FP fun;
};

#define N2K_ROW(title, layer, key, pri)                                                            \
    N2K_VIEW {                                                                                     \
        &title, FCID(key), static_cast<MENU_PRIORITY>(pri),                                        \
            &CViewSelectMenu::vSetView<layer, FCID(key)>                                           \
    }

const std::array<N2K_VIEW, 4> kN2kViews = {{
    N2K_ROW(lang::NMEA2K_One_Engine_View, NMEA2K_ONEENGINE_VIEW, "IVN1", 8),
    N2K_ROW(lang::NMEA2K_Two_Engine_View, NMEA2K_ENGINE_VIEW, "IVNE", 7),
    N2K_ROW(lang::NMEA2K_Data_Box, NMEA2K_DATA_VIEW, "IVND", 5),
    N2K_ROW(lang::NMEA2K_Gauge_View, NMEA2K_GAGUE_VIEW, "IVNG", 6),
}};

constexpr FOURCHARID kSNID = FCID("SNID");

// Written by the view task, read by the keyboard task: a change that races
// with a rebuild is seen at the next one.
std::array<std::atomic<BOOLEAN>, viewInfo.size()> s_bRegistered{};

bool offered(size_t i) {
    return s_bRegistered[i].load() && db_flag(viewInfo[i].fcid);
}

void register_group(Group g) {
    const GroupInfo& gi = group(g);
    U_MENU_bRegisterHotSubMenuWithNoArrow(gi.title, nullptr, gi.pri, gi.names, gi.names, nullptr, 1,
                                          M_BASIC, VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
}

void register_n2k_views() {
    U32 snid = 0;
    if (!H_DATABASE_bFetchU32(kSNID, &snid, nullptr, nullptr) || snid != 1) return;
    std::array<BOOLEAN, kN2kViews.size()> value{}, valid{};
    bool any_valid = false;
    for (size_t i = 0; i < kN2kViews.size(); ++i) {
        H_DATABASE_bFetchBoolean(kN2kViews[i].key, &value[i], &valid[i], nullptr);
        any_valid = any_valid || valid[i];
    }
    if (!any_valid) return;
    register_group(Group::Data);
    for (size_t i = 0; i < kN2kViews.size(); ++i)
        if (value[i])
            U_MENU_bRegisterHotSubMenuActionMenu(kN2kViews[i].title, group(Group::Data).title,
                                                 nullptr, kN2kViews[i].pri, kN2kViews[i].fun, FALSE,
                                                 M_BASIC);
}

} // namespace

CViewSelectMenu* CViewSelectMenu::pGetInstance() {
    static CViewSelectMenu* const instance = new CViewSelectMenu();
    return instance;
}

void CViewSelectMenu::vSetViewRegisteration(LAYER_ID LayerID, BOOLEAN bRegister) {
    for (size_t i = 0; i < viewInfo.size(); ++i)
        if (viewInfo[i].pri == LayerID) s_bRegistered[i] = bRegister;
}

void CViewSelectMenu::vRegisterMenuItem() {
    U_MENU_bRegisterZipmenuMenu(VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
    // Groups first, so that each action finds its group's sub-menu filed.
    for (Group g : {Group::Sonar, Group::Chart, Group::Radar, Group::System}) {
        bool any = false;
        for (size_t i = 0; i < viewInfo.size() && !any; ++i)
            any = viewInfo[i].eGroup == g && offered(i);
        if (any) register_group(g);
    }
    for (size_t i = 0; i < viewInfo.size(); ++i) {
        if (!offered(i)) continue;
        const VIEW& v = viewInfo[i];
        U_MENU_bRegisterHotSubMenuActionMenu(v.pSubMenuItem, group(v.eGroup).title, nullptr,
                                             static_cast<MENU_PRIORITY>(v.pri), v.fun, FALSE,
                                             M_BASIC);
    }
    register_n2k_views();
}

void CViewSelectMenu::vUnRegisterMenuItem() {
    for (const VIEW& v : viewInfo)
        U_MENU_bUnregisterSubMenuItem(group(v.eGroup).title, v.pSubMenuItem);
    for (const N2K_VIEW& v : kN2kViews)
        U_MENU_bUnregisterSubMenuItem(group(Group::Data).title, v.title);
    for (const GroupInfo& g : kGroups)
        U_MENU_bUnregisterHotMenuItem(g.title, VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
}

template <LAYER_ID layer, FOURCHARID key> void CViewSelectMenu::vSetView() {
    if (!T_VIEW_bIsLayerActive(layer)) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        return;
    }
    H_DATABASE_bUpdateValueBoolean(key, TRUE, P_NORMAL);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    auto* m = static_cast<MSG_SET_VIEW*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SET_VIEW)));
    m->header.Cmd = CMD_ID_SET_VIEW;
    m->eView = layer;
    L_MBOX_Send(M_VIEW, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    U_MENU_vClearMenus();
}

BOOLEAN bMoreThenOneEngine(void) {
    return TRUE;
}

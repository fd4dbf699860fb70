// Chart layer lists and the custom chart layer menu.
#include "chart/views/t_chart_layer.h"

#include "chart/views/chart_rows.h"
#include "chart/views/t_chart_setup.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "lang/chart.h"
#include "lang/wpmanager.h"
#include "lang/nav.h"
#include "lang/system.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_menu.h"
#include "vchart/Pl_defs.h"

#include <array>
#include <atomic>
#include <cstring>

namespace {

// A group: its number, then its plotter layer codes, then 0.
constexpr UCHAR nv_g_ISOLATED_DANGERS[] = {1,   144, 145, 146, 96, 97, 98, 136, 137,
                                           138, 124, 93,  92,  94, 45, 46, 0};
constexpr UCHAR nv_g_NAVIGABLE_CANALS[] = {2, 173, 174, 0};
constexpr UCHAR nv_g_BOUNDARIES[] = {3, 181, 182, 148, 149, 150, 0};
constexpr UCHAR nv_g_DRYING_LINES[] = {4, 37, 38, 0};
constexpr UCHAR nv_g_COASTLINE[] = {5, 60, 61, 62, 16, 58, 0};
constexpr UCHAR nv_g_BRIDGES_OVH[] = {6, 25, 26, 100, 101, 102, 32, 33, 34, 65, 66, 0};
constexpr UCHAR nv_g_NAVAIDS[] = {7, 88, 89, 90, 28, 68, 69, 70, 176, 42, 41, 178, 0};
constexpr UCHAR nv_g_ROUTING_SYSTEMS[] = {9, 148, 149, 150, 192, 0};
constexpr UCHAR nv_g_RECOM_ROUTES[] = {10, 148, 149, 150, 0};
constexpr UCHAR nv_g_CONSP_FEAT[] = {11, 20, 22, 132, 0};
constexpr UCHAR nv_g_ANCHORAGE_AREAS[] = {13, 12, 13, 14, 0};
constexpr UCHAR nv_g_ANCHPROHIB_AREA[] = {14, 12, 13, 14, 0};
constexpr UCHAR nv_g_RESTRICTED_AREA[] = {15, 116, 117, 118, 168, 169, 170, 157, 158, 0};
constexpr UCHAR nv_g_REGULATED_AREA[] = {16, 0};
constexpr UCHAR nv_g_MILITARY_PRACTICE[] = {17, 80, 82, 0};
constexpr UCHAR nv_g_INTERN_BOUNDARIES[] = {18, 9, 10, 0};
constexpr UCHAR nv_g_NATURE_OF_SEABED[] = {19, 84, 85, 86, 0};
constexpr UCHAR nv_g_OTHER_ELEMENTS[] = {20, 188, 190, 25, 26, 104, 105, 106, 128, 130, 0};
constexpr UCHAR nv_g_ELEVATION_PEAK[] = {21, 112, 0};
constexpr UCHAR nv_g_SKI_TRAILS[] = {22, 148, 149, 150, 121, 196, 0};
constexpr UCHAR nv_g_OTHER_TRAILS[] = {23, 148, 149, 150, 121, 0};
constexpr UCHAR nv_g_SKI_LIFTS[] = {24, 25, 26, 0};
constexpr UCHAR nv_g_SKI_POI[] = {25, 0};
constexpr UCHAR nv_g_OTHER_POI[] = {26, 48, 64, 152, 160, 184, 185, 186, 0};
constexpr UCHAR nv_g_ROADS[] = {27, 120, 121, 109, 0};
constexpr UCHAR nv_g_LAND_COVERAGE[] = {28, 181, 182, 80,  82,  84,  85,
                                        86, 164, 165, 166, 124, 117, 0};
constexpr UCHAR nv_g_HYDROGRAPHY[] = {29, 173, 174, 172, 56, 58, 49, 50, 0};
constexpr UCHAR nv_g_HIKING_TRAILS[] = {30, 0};
constexpr UCHAR nv_g_LIFTS[] = {31, 0};
constexpr UCHAR nv_g_OUTDOOR_POI[] = {32, 0};

using GROUP = const UCHAR*;

constexpr GROUP s_pChartWeatherGroups[] = {nv_g_COASTLINE, nv_g_CONSP_FEAT, nv_g_ROADS, nullptr};
constexpr GROUP s_pChartUnderwaterGroups[] = {
    nv_g_HYDROGRAPHY,     nv_g_OTHER_POI,         nv_g_LAND_COVERAGE,
    nv_g_DRYING_LINES,    nv_g_NAVIGABLE_CANALS,  nv_g_ANCHORAGE_AREAS,
    nv_g_ANCHPROHIB_AREA, nv_g_MILITARY_PRACTICE, nv_g_NAVAIDS,
    nv_g_BRIDGES_OVH,     nv_g_BOUNDARIES,        nv_g_RECOM_ROUTES,
    nv_g_ROUTING_SYSTEMS, nv_g_COASTLINE,         nv_g_ISOLATED_DANGERS,
    nv_g_RESTRICTED_AREA, nv_g_OTHER_ELEMENTS,    nullptr};
constexpr GROUP s_pChartNavigationGroups[] = {nv_g_ANCHORAGE_AREAS,
                                              nv_g_ANCHPROHIB_AREA,
                                              nv_g_MILITARY_PRACTICE,
                                              nv_g_NAVAIDS,
                                              nv_g_BRIDGES_OVH,
                                              nv_g_BOUNDARIES,
                                              nv_g_RECOM_ROUTES,
                                              nv_g_ROUTING_SYSTEMS,
                                              nv_g_COASTLINE,
                                              nv_g_ISOLATED_DANGERS,
                                              nv_g_RESTRICTED_AREA,
                                              nv_g_OTHER_ELEMENTS,
                                              nullptr};
constexpr GROUP s_pChartBasicGroups[] = {nv_g_COASTLINE, nv_g_ISOLATED_DANGERS,
                                         nv_g_RESTRICTED_AREA, nv_g_OTHER_ELEMENTS, nullptr};
constexpr GROUP s_pChartDeclutterGroups[] = {nv_g_COASTLINE, nullptr};

// One row of the custom layer table; row i has the switch JLii and the
// mask bit 1 << i.
struct KWQ_GROUP_INFO {
    LANG_TEXT* pTitle; // none: no menu entry
    std::array<GROUP, 5> pu8KwqGroups;
};

constexpr U32 kRows = 28;
constexpr U32 kMenuRows = 27;
constexpr U32 kCreekBedsRow = 16;
constexpr U32 kNatureOfSeabedRow = 17;

const KWQ_GROUP_INFO s_sKwqLayerGroups[kRows] = {
    {&lang::Isolated_Dangers, {nv_g_ISOLATED_DANGERS}},
    {&lang::Navigable_Canals, {nv_g_NAVIGABLE_CANALS}},
    {&lang::Boundaries, {nv_g_BOUNDARIES}},
    {&lang::Drying_Lines, {nv_g_DRYING_LINES}},
    {&lang::Coastline, {nv_g_COASTLINE}},
    {&lang::Bridges, {nv_g_BRIDGES_OVH}},
    {&lang::Navaids, {nv_g_NAVAIDS}},
    {&lang::Routing_Systems, {nv_g_ROUTING_SYSTEMS}},
    {&lang::Recom_Routes, {nv_g_RECOM_ROUTES}},
    {&lang::Conspicuous_Features, {nv_g_CONSP_FEAT}},
    {&lang::Anchorage_Areas, {nv_g_ANCHORAGE_AREAS}},
    {&lang::Anchorage_Prohibited, {nv_g_ANCHPROHIB_AREA}},
    {&lang::Restricted_Areas, {nv_g_RESTRICTED_AREA}},
    {&lang::Regulated_Areas, {nv_g_REGULATED_AREA}},
    {&lang::Military_Practice, {nv_g_MILITARY_PRACTICE}},
    {&lang::Int_Boundaries, {nv_g_INTERN_BOUNDARIES}},
    {&lang::Creek_Beds, {}},
    {&lang::Nature_Of_Seabed, {}},
    {&lang::Other_Elements, {nv_g_OTHER_ELEMENTS}},
    {&lang::Elevation_Peak, {nv_g_ELEVATION_PEAK}},
    {&lang::Ski, {nv_g_SKI_TRAILS, nv_g_SKI_LIFTS, nv_g_SKI_POI, nv_g_LIFTS}},
    {&lang::Trails, {nv_g_OTHER_TRAILS, nv_g_HIKING_TRAILS}},
    {&lang::Other_POI, {nv_g_OTHER_POI}},
    {&lang::Roads, {nv_g_ROADS}},
    {&lang::Land_Coverage, {nv_g_LAND_COVERAGE}},
    {&lang::Hydrography, {nv_g_HYDROGRAPHY}},
    {&lang::Outdoor_POI, {nv_g_OUTDOOR_POI}},
    {nullptr, {nv_g_NATURE_OF_SEABED}},
};

LANG_TEXT* const kOffOn[] = {&lang::Off, &lang::On};
const U32 kOffOnValues[] = {0, 1};
const MENU_ROW& kCustomRow = chart_rows::row(&lang::Custom_Chart_Layers);

UCHAR s_u8ZididezivGroups[T_CHART_LAYER_GROUP_SLOTS + 1];
UCHAR s_u8ZididezivLayers[T_CHART_LAYER_CODE_SLOTS + 1];
const UCHAR* s_pu8GroupListList[2] = {s_u8ZididezivGroups, nullptr};
const UCHAR* s_pu8LayerListList[2] = {s_u8ZididezivLayers, nullptr};
S32 s_eLastToken = -1;
std::atomic<bool> s_bListUpdateRequired{true};
U32 s_u32Groups;
U32 s_u32Layers;
bool s_bMenuAdded;

FOURCHARID switch_key(U32 row) {
    return MAKE_FOURCHARID('J', 'L', static_cast<char>('0' + row / 10),
                           static_cast<char>('0' + row % 10));
}

// SLAY, or the fallback when it is missing or invalid.
U32 layer_mask(U32 fallback) {
    U32 mask = 0;
    return db_read_valid_u32(FCID("SLAY"), &mask) ? mask : fallback;
}

// The plotter's own two switches; its state is the chart libraries'.
void plotter_switches(U32 mask) {
    MutexHold library(RES_CHART_MMC);
    pl_CreekBedsOn((mask >> kCreekBedsRow) & 1u);
    pl_NatureOfSeabedOn((mask >> kNatureOfSeabedRow) & 1u);
}

void clear_tables() {
    memset(s_u8ZididezivGroups, 0xFF, T_CHART_LAYER_GROUP_SLOTS);
    s_u8ZididezivGroups[T_CHART_LAYER_GROUP_SLOTS] = 0xFF;
    memset(s_u8ZididezivLayers, 0, sizeof s_u8ZididezivLayers);
    s_u32Groups = s_u32Layers = 0;
}

// Appends the group's number and its codes while the lists have room.
void add_to_lists(GROUP g) {
    if (s_u32Groups < T_CHART_LAYER_GROUP_SLOTS) s_u8ZididezivGroups[s_u32Groups++] = g[0];
    for (const UCHAR* c = g + 1; *c != 0 && s_u32Layers < T_CHART_LAYER_CODE_SLOTS; ++c)
        s_u8ZididezivLayers[s_u32Layers++] = *c;
}

void setup_from_list(const GROUP* list) {
    for (; *list; ++list)
        add_to_lists(*list);
}

void setup_from_kwq_list() {
    const U32 mask = layer_mask(0xFFFFFFFFu);
    plotter_switches(mask);
    for (U32 row = 0; row < kRows; ++row) {
        if (!((mask >> row) & 1u)) continue;
        for (GROUP g : s_sKwqLayerGroups[row].pu8KwqGroups)
            if (g) add_to_lists(g);
    }
}

} // namespace

void T_CHART_LAYERS_vSetupLayers(LAYER_TOKENS eLayerToken) {
    if (static_cast<S32>(eLayerToken) == s_eLastToken && !s_bListUpdateRequired) return;
    s_eLastToken = static_cast<S32>(eLayerToken);
    s_bListUpdateRequired = false;
    clear_tables();
    switch (eLayerToken) {
    case LAYER_TOKEN_WEATHER:
        setup_from_list(s_pChartWeatherGroups);
        break;
    case LAYER_TOKEN_UNDERWATER:
        setup_from_list(s_pChartUnderwaterGroups);
        break;
    case LAYER_TOKEN_NAVIGATION:
        setup_from_list(s_pChartNavigationGroups);
        break;
    case LAYER_TOKEN_CUSTOM:
        setup_from_kwq_list();
        break;
    default:
        setup_from_list(s_pChartBasicGroups);
        break;
    }
}

void T_CHART_LAYERS_vSetupChartDeclutterLayer(void) {
    clear_tables();
    setup_from_list(s_pChartDeclutterGroups);
    s_bListUpdateRequired = true;
}

const UCHAR* const* T_CHART_LAYERS_pu8GetGroupListPointer(void) {
    return s_pu8GroupListList;
}

const UCHAR* const* T_CHART_LAYERS_pu8GetLayerListPointer(void) {
    return s_pu8LayerListList;
}

void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce) {
    U32 mask = 0;
    if (bForce || !db_read_valid_u32(FCID("SLAY"), &mask)) {
        mask = T_CHART_LAYER_DEFAULT_MASK;
        H_DATABASE_bUpdateEverythingU32(FCID("SLAY"), mask, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        s_bListUpdateRequired = true;
    }
    for (U32 row = 0; row < kRows; ++row)
        H_DATABASE_bUpdateEverythingU32(switch_key(row), (mask >> row) & 1u, P_NORMAL, D_UNKNOWN,
                                        nullptr, DB_NO_TIMEOUT);
    plotter_switches(mask);
}

BOOLEAN T_CHART_LAYER_bIsCustomNeeded(void) {
    U32 scsl = 0;
    if (!db_read_valid_u32(FCID("SCSL"), &scsl)) scsl = 0;
    const auto lake_card = [](U32 slot) {
        return T_CHART_READB_bIsChartCard(slot) &&
               U_CHART_GENERIC_bHasLakeData(slot, GRIDWISE_BASE);
    };
    switch (scsl) {
    case 0:
        return U_CHART_GENERIC_bHasLakeData(0, GRIDWISE_BASE) &&
                       (T_CHART_READB_bIsChartCard(0) || T_CHART_READB_bIsChartCard(1))
                   ? FALSE
                   : TRUE;
    case 2:
    case 3:
        return lake_card(0) ? FALSE : TRUE;
    case 4:
    case 5:
        return lake_card(1) ? FALSE : TRUE;
    default:
        return TRUE;
    }
}

void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bSetup) {
    if (bSetup) {
        if (s_bMenuAdded) return;
        s_bMenuAdded = true;
        register_menu_sub_menu_row(kCustomRow);
        const U32 mask = layer_mask(0xFFFFFFFFu);
        for (U32 row = 0; row < kMenuRows; ++row) {
            if (row == kCreekBedsRow) plotter_switches(mask);
            U_MENU_bRegisterSubMenuSelectorMenu(s_sKwqLayerGroups[row].pTitle,
                                                &lang::Custom_Chart_Layers, nullptr,
                                                static_cast<MENU_PRIORITY>(5 + row),
                                                switch_key(row), 2, kOffOn, kOffOnValues, M_BASIC);
        }
        return;
    }
    if (!s_bMenuAdded) return;
    s_bMenuAdded = false;
    for (U32 row = 0; row < kMenuRows; ++row)
        U_MENU_bUnregisterSubMenuItem(&lang::Custom_Chart_Layers, s_sKwqLayerGroups[row].pTitle);
    unregister_menu_row(kCustomRow);
}

void T_CHART_LAYER_vProcessLayerChange(FOURCHARID fcid, BOOLEAN bNewState) {
    U32 row = 0;
    while (row < kRows && switch_key(row) != fcid)
        ++row;
    if (row == kRows) return;
    U32 mask = layer_mask(T_CHART_LAYER_DEFAULT_MASK);
    if (bNewState)
        mask |= 1u << row;
    else
        mask &= ~(1u << row);
    if (row == kCreekBedsRow || row == kNatureOfSeabedRow) {
        MutexHold library(RES_CHART_MMC);
        if (row == kCreekBedsRow)
            pl_CreekBedsOn(bNewState ? 1 : 0);
        else
            pl_NatureOfSeabedOn(bNewState ? 1 : 0);
    }
    s_bListUpdateRequired = true;
    H_DATABASE_bUpdateEverythingU32(FCID("SLAY"), mask, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
}

void T_CHART_LAYER_vRegisterForDatabaseItems(MBOX mailBox) {
    for (U32 row = 0; row < kRows; ++row)
        H_DATABASE_bRegisterForDataWithConditions(switch_key(row), mailBox, TRUE, FALSE, FALSE);
}

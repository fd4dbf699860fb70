// The live-chart layer selectors: "Base Layer", "Overlay" and "Overlay
// Transparency", in the Chart tab for the main pane and in the quick pop-up
// of the right pane of chart-plus-chart. Their choices are the layer folders
// the card in a slot holds; the chart task opens the folder chosen.
#include "chart/views/chart_rows.h"
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_items.h"
#include "nav/engine/t_nav_manager_calls.h"

#include "chart/pool/u_chart_generic.h"
#include "graphics/icons.h"
#include "lang/chart.h"
#include "lang/nav.h"
#include "lang/system.h"
#include "lang/wpmanager.h"
#include "ui/client/u_menu.h"

using namespace navengine;

namespace {

// One selectable layer: its title and its number, which is its row of the
// card folder table.
struct GridwiseLayer {
    LANG_TEXT* title;
    U32 layer;
};

constexpr GridwiseLayer GridwiseLayers[MAX_GRIDWISE_DIR] = {
    {&lang::Layer_Default, 0},
    {&lang::Layer_Satellite_Only, 1},
    {&lang::Layer_Contours_1, 2},
    {&lang::Layer_Contours_2, 3},
    {&lang::Layer_Contours_3, 4},
    {&lang::Layer_Contours_4, 5},
    {&lang::Layer_Side_Imaging_1, 6},
    {&lang::Layer_Side_Imaging_2, 7},
    {&lang::Layer_Side_Imaging_3, 8},
    {&lang::Layer_Side_Imaging_4, 9},
    {&lang::Layer_Imagery_1, 10},
    {&lang::Layer_Imagery_2, 11},
    {&lang::Layer_Imagery_3, 12},
    {&lang::Layer_Imagery_4, 13},
    {&lang::Layer_Bottom_Type_1, 14},
    {&lang::Layer_Bottom_Type_2, 15},
    {&lang::Layer_Bottom_Type_3, 16},
    {&lang::Layer_Bottom_Type_4, 17},
    {&lang::Layer_Auxiliary_1, 18},
    {&lang::Layer_Auxiliary_2, 19},
    {&lang::Layer_Auxiliary_3, 20},
    {&lang::Layer_Auxiliary_4, 21},
    {&lang::Layer_Custom_1, 22},
    {&lang::Layer_Custom_2, 23},
    {&lang::Layer_Custom_3, 24},
    {&lang::Layer_Custom_4, 25},
    {&lang::Layer_Topographic, 26},
    {&lang::Layer_Nautical_Chart, 27},
    {&lang::Layer_Shaded_Relief, 28},
    {&lang::Layer_History, 29},
    {&lang::Layer_Weather, 30},
    {&lang::Layer_Tides, 31},
    {&lang::Layer_Water_Mask, 32},
    {&lang::Layer_Updates, 33},
    {&lang::Layer_Notices_To_Mariners, 34},
    {&lang::Layer_Fishing_Reports, 35},
    {&lang::Layer_Regulations, 36},
    {&lang::Layer_Satellite_Land, 37},
    {&lang::Layer_Satellite_Contour, 38},
    {&lang::Layer_Satellite_1991, 39},
    {&lang::Layer_Satellite_1992, 40},
    {&lang::Layer_Satellite_1999, 41},
    {&lang::Layer_Satellite_2000, 42},
    {&lang::Layer_Satellite_2001, 43},
    {&lang::Layer_Satellite_2002, 44},
    {&lang::Layer_Satellite_2003, 45},
    {&lang::Layer_Satellite_2004, 46},
    {&lang::Layer_Satellite_2005, 47},
    {&lang::Layer_Satellite_2006, 48},
    {&lang::Layer_Satellite_2007, 49},
    {&lang::Layer_Satellite_2008, 50},
    {&lang::Layer_Satellite_2009, 51},
    {&lang::Layer_Satellite_2010, 52},
    {&lang::Layer_Satellite_2011, 53},
    {&lang::Layer_Satellite_2012, 54},
    {&lang::Layer_Satellite_2013, 55},
    {&lang::Layer_Satellite_2014, 56},
    {&lang::Layer_Satellite_2015, 57},
    {&lang::Layer_Satellite_2016, 58},
    {&lang::Layer_Satellite_2017, 59},
    {&lang::Layer_Satellite_2018, 60},
    {&lang::Layer_Satellite_2019, 61},
    {&lang::Layer_Satellite_2020, 62},
};

using chart_rows::kTransparency;
// The Chart tab's rows; the quick pop-up has its own places and keys.
const MENU_ROW& kBaseRow = chart_rows::row(&lang::Base_Layer);
const MENU_ROW& kOverlayRow = chart_rows::row(&lang::Overlay_Layer);
const MENU_ROW& kTransparencyRow = chart_rows::row(&lang::Overlay_Transparency);

// A selector's choices. The menu task keeps the addresses of the lists for
// as long as the item is declared, so each item has lists of its own that a
// later registration rewrites in place.
struct LayerList {
    LANG_TEXT* texts[MAX_GRIDWISE_DIR + 1];
    U32 values[MAX_GRIDWISE_DIR + 1];
    U32 count;
    BOOLEAN bSatellite; // the card holds the satellite imagery folder

    void add(LANG_TEXT* text, U32 value) {
        if (count >= MAX_GRIDWISE_DIR + 1) return;
        texts[count] = text;
        values[count] = value;
        ++count;
    }
};

// Where the quick pop-up's items live.
struct Place {
    MENU_PRIORITY base, overlay, transparency;
    FOURCHARID baseKey, overlayKey, transparencyKey;
    const ICON *baseIcon, *overlayIcon, *transparencyIcon;
};
constexpr Place kZipmenu = {MENU_BASE_ZIPMENU_GRIDWISE,
                            MENU_OVERLAY_ZIPMENU_GRIDWISE,
                            MENU_TRANSPARENCY_ZIPMENU_GRIDWISE,
                            FCID("CARB"),
                            FCID("CARO"),
                            FCID("CART"),
                            &GridwiseBase_icon,
                            &GridwiseOverlay_icon,
                            &GridwiseTransparency_icon};
constexpr LAYER_ID kRightView = CHART_PLUS_CHART_VIEW_PRIORITY;
constexpr SPLIT_WINDOW_TYPE kRightSplit = SPLIT_RIGHT_WINDOW;

LayerList s_BaseLists[2];    // main menu, pop-up
LayerList s_OverlayLists[2]; // main menu, pop-up

// The layers of rows first..62 whose folders the card in the slot holds,
// each with its layer number plus `offset` as its value.
void collect(LayerList& list, U32 first, U32 offset, U32 u32Folders, U32 u32Slot) {
    for (U32 row = first; row < MAX_GRIDWISE_DIR; ++row) {
        if (!nav_chart_card().pfIsFolderOnCard(u32Folders, u32Slot, row)) continue;
        const GridwiseLayer& l = GridwiseLayers[row];
        if (l.layer == GRIDWISE_SAT) list.bSatellite = TRUE;
        list.add(l.title, l.layer + offset);
    }
}

void base_list(LayerList& list, U32 u32Folders, U32 u32Slot) {
    list.count = 0;
    list.bSatellite = FALSE;
    // A base layer's value is one above its layer number (0: the card's
    // own chart).
    collect(list, GRIDWISE_BASE, 1, u32Folders, u32Slot);
    if (!list.bSatellite || list.count == 0) return;
    // With satellite imagery its two blends follow the first entry.
    LayerList rest = list;
    list.count = 1;
    list.add(GridwiseLayers[GRIDWISE_SAT_CONTOUR].title, GRIDWISE_SAT_CONTOUR);
    list.add(GridwiseLayers[GRIDWISE_SAT_LAND].title, GRIDWISE_SAT_LAND);
    for (U32 i = 1; i < rest.count; ++i)
        list.add(rest.texts[i], rest.values[i]);
}

void overlay_list(LayerList& list, U32 u32Folders, U32 u32Slot) {
    list.count = 0;
    list.bSatellite = FALSE;
    list.add(&lang::Off, 0);
    collect(list, GRIDWISE_SAT, 0, u32Folders, u32Slot);
}

void register_base(const LayerList& list, BOOLEAN bZipmenu) {
    if (bZipmenu)
        U_MENU_bRegisterHotSelectorMenu(&lang::Base_Layer, kZipmenu.baseIcon, kZipmenu.base,
                                        kZipmenu.baseKey, list.count, list.texts, list.values,
                                        M_BASIC, kRightView, kRightSplit);
    else
        register_menu_row_choices(kBaseRow, {list.texts, list.values, list.count});
}

void remove_base(BOOLEAN bZipmenu) {
    if (bZipmenu)
        U_MENU_bUnregisterHotMenuItem(&lang::Base_Layer, kRightView, kRightSplit);
    else
        unregister_menu_row(kBaseRow);
}

void register_overlay(const LayerList& list, BOOLEAN bZipmenu) {
    if (bZipmenu) {
        U_MENU_bRegisterHotSelectorMenu(&lang::Overlay_Layer, kZipmenu.overlayIcon,
                                        kZipmenu.overlay, kZipmenu.overlayKey, list.count,
                                        list.texts, list.values, M_BASIC, kRightView, kRightSplit);
        U_MENU_bRegisterHotSliderMenu(&lang::Overlay_Transparency, kZipmenu.transparencyIcon,
                                      kZipmenu.transparency, kZipmenu.transparencyKey,
                                      kTransparency, nullptr, nullptr, nullptr, M_BASIC, kRightView,
                                      kRightSplit);
    } else {
        register_menu_row_choices(kOverlayRow, {list.texts, list.values, list.count});
        register_menu_row(kTransparencyRow);
    }
}

void remove_overlay(BOOLEAN bZipmenu) {
    if (bZipmenu) {
        U_MENU_bUnregisterHotMenuItem(&lang::Overlay_Layer, kRightView, kRightSplit);
        U_MENU_bUnregisterHotMenuItem(&lang::Overlay_Transparency, kRightView, kRightSplit);
    } else {
        unregister_menu_row(kOverlayRow);
        unregister_menu_row(kTransparencyRow);
    }
}

// Whether the chart source lets the overlay of the pane be chosen.
bool overlay_allowed(BOOLEAN bZipmenu) {
    const U32 csd0 = db_valid_u32(FCID("CSD0"), 0), csd1 = db_valid_u32(FCID("CSD1"), 0);
    if (bZipmenu) return (db_valid_u32(FCID("CACR"), 0) != 1 && csd0 != 0) || csd1 == 0;
    return db_valid_u32(FCID("SCSL"), 0) != 4 && (csd0 != 0 || csd1 == 0);
}

// The slot whose base layers the pane offers: the right pane follows its
// card choice, the main pane the chart selection, each falling back to the
// slot that has folders.
bool base_slot_selected(U32 u32Slot, U32 u32Slot0Folders, U32 u32Slot1Folders, BOOLEAN bZipmenu) {
    const bool other =
        bZipmenu ? db_valid_u32(FCID("CACR"), 0) == 1 : db_valid_u32(FCID("SCSL"), 0) == 4;
    if (u32Slot == 0) return !other || u32Slot1Folders == 0;
    return other || u32Slot0Folders == 0;
}

} // namespace

void T_NAV_vRegisterBaseChartMenuItem(U32 u32Slot0Folders, U32 u32Slot1Folders, BOOLEAN bZipmenu) {
    LayerList& list = s_BaseLists[bZipmenu ? 1 : 0];
    const U32 folders[2] = {u32Slot0Folders, u32Slot1Folders};
    for (U32 slot = 0; slot < 2; ++slot) {
        if (folders[slot] == 0) continue;
        LayerList candidate{};
        base_list(candidate, folders[slot], slot);
        if (candidate.count <= 1) {
            remove_base(bZipmenu);
            continue;
        }
        if (!base_slot_selected(slot, u32Slot0Folders, u32Slot1Folders, bZipmenu)) continue;
        list = candidate;
        register_base(list, bZipmenu);
    }
}

void T_NAV_vRegisterOverlayChartMenuItem(U32 u32Slot0Folders, U32 u32Slot1Folders,
                                         BOOLEAN bZipmenu) {
    LayerList& list = s_OverlayLists[bZipmenu ? 1 : 0];
    const U32 folders[2] = {u32Slot0Folders, u32Slot1Folders};
    // Slot 1 is offered only when slot 0 offers nothing in this call.
    bool registered = false;
    for (U32 slot = 0; slot < 2 && !registered; ++slot) {
        if (folders[slot] == 0) continue;
        LayerList candidate{};
        overlay_list(candidate, folders[slot], slot);
        // A card of the satellite folder and one other has nothing to lay
        // over its base.
        const bool onlySatellite = folders[slot] == 2 && candidate.bSatellite;
        if (candidate.count > 1 && !onlySatellite && overlay_allowed(bZipmenu)) {
            list = candidate;
            register_overlay(list, bZipmenu);
            registered = true;
        } else {
            remove_overlay(bZipmenu);
        }
    }
}

namespace navengine {

void remove_live_chart_menu_items(void) {
    for (BOOLEAN zip : {FALSE, TRUE}) {
        remove_base(zip);
        remove_overlay(zip);
    }
}

} // namespace navengine

// The NMEA 2000 instruments' rows of the main menu: the pressure and volume
// units a model for abroad offers, the readout slots' and the data offsets'
// sub-menus of the Setup tab, the four instrument views' visibility on the
// Views tab while NMEA 2000 data comes, and the gateway's sub-menu of the
// Accessories tab, whose sources are listed as the menu opens.
//
// A row's place is its MENU_PRIORITY; a place the catalogue does not hold is
// named here, beside the table. The rows are named by ROW, in the order of
// the table.
#pragma once

#include "lang/n2k.h"
#include "lang/nav.h"
#include "lang/readouts.h"
#include "lang/system.h"
#include "lang/units.h"
#include "lang/views.h"
#include "ui/client/menu_rows.h"
#include "ui/client/u_view.h"

namespace n2k_rows {

// A view's visibility stands on the Views tab at its view's own place.
inline constexpr MENU_PRIORITY kTwoEngineViewPlace = static_cast<MENU_PRIORITY>(NMEA2K_ENGINE_VIEW);
inline constexpr MENU_PRIORITY kOneEngineViewPlace =
    static_cast<MENU_PRIORITY>(NMEA2K_ONEENGINE_VIEW);
inline constexpr MENU_PRIORITY kDataBoxPlace = static_cast<MENU_PRIORITY>(NMEA2K_DATA_VIEW);
inline constexpr MENU_PRIORITY kGaugeViewPlace = static_cast<MENU_PRIORITY>(NMEA2K_GAGUE_VIEW);

inline constexpr auto kPressureUnits =
    menu_choices({{&lang::Pressure_kPa, U_KPA}, {&lang::Pressure_PSI, U_PSI}});
inline constexpr auto kVolumeUnits =
    menu_choices({{&lang::Volume_Liters, U_LITRES}, {&lang::Volume_Gallons, U_USGALLONS}});
inline constexpr auto kHiddenVisible = menu_choices({{&lang::Hidden, 0}, {&lang::Visible, 1}});

enum class ROW : U8 {
    PRESSURE_UNITS,
    VOLUME_UNITS,
    DATA_OFFSETS,
    TWO_ENGINE_VIEW,
    ONE_ENGINE_VIEW,
    DATA_BOX,
    GAUGE_VIEW,
    GATEWAY, // opens the sources' sub-menu, filled as it opens
};

inline constexpr MENU_ROW_ENTRY<ROW> kRows[] = {
    {ROW::PRESSURE_UNITS, menu_selector(&lang::PressureUnitsN2k, &lang::Setup, MENU_UNITS_PRESSURE,
                                        FCID("SUPN"), kPressureUnits, M_BASIC)},
    {ROW::VOLUME_UNITS, menu_selector(&lang::Units_Volume, &lang::Setup, MENU_UNITS_VOLUME,
                                      FCID("SUFR"), kVolumeUnits, M_BASIC)},
    {ROW::DATA_OFFSETS,
     menu_sub_menu(&lang::NMEA2K_DATA_OFFSET, &lang::Setup, MENU_SA_DATA_OFFSETS, M_BASIC)},
    {ROW::TWO_ENGINE_VIEW,
     menu_selector(&lang::NMEA2K_Two_Engine_View, &lang::Views_tab, kTwoEngineViewPlace,
                   FCID("SVNE"), kHiddenVisible, M_BASIC)},
    {ROW::ONE_ENGINE_VIEW,
     menu_selector(&lang::NMEA2K_One_Engine_View, &lang::Views_tab, kOneEngineViewPlace,
                   FCID("SVN1"), kHiddenVisible, M_BASIC)},
    {ROW::DATA_BOX, menu_selector(&lang::NMEA2K_Data_Box, &lang::Views_tab, kDataBoxPlace,
                                  FCID("SVND"), kHiddenVisible, M_BASIC)},
    {ROW::GAUGE_VIEW, menu_selector(&lang::NMEA2K_Gauge_View, &lang::Views_tab, kGaugeViewPlace,
                                    FCID("SVNG"), kHiddenVisible, M_BASIC)},
    {ROW::GATEWAY,
     menu_sub_menu(&lang::NMEA_GATEWAY, &lang::Accessories_tab, MENU_GATEWAY, M_BASIC)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

} // namespace n2k_rows

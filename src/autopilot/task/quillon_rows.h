// The autopilot link's rows of the main menu, in the Accessories tab: the
// sub-menu that opens the autopilot's settings once an autopilot has been
// found, and the start of a recorded path or, while one is recorded, its
// stop, where the link offers recording.
//
// While the autopilot may navigate, the navigation's continuous navigation
// row leaves the Nav tab; the link declares it again from the navigation's
// own table when that ends.
//
// A row's place is its MENU_PRIORITY. The rows are named by ROW, in the
// order of the table.
#pragma once

#include "lang/autopilot.h"
#include "lang/dialogs.h"
#include "lang/system.h"
#include "lang/wpmanager.h"
#include "ui/client/menu_rows.h"

namespace quillon_rows {

enum class ROW : U8 {
    QUILLON,
    RECORD,
    STOP_RECORD,
};

inline constexpr MENU_ROW_ENTRY<ROW> kRows[] = {
    {ROW::QUILLON,
     menu_sub_menu(&lang::Acc_Quillon, &lang::Accessories_tab, MENU_QUILLON, M_BASIC)},
    {ROW::RECORD, menu_action(&lang::Record_Lorpath, &lang::Accessories_tab, MENU_QUILLON_RECORD,
                              FALSE, M_BASIC)},
    {ROW::STOP_RECORD, menu_action(&lang::Stop_Recording_Lorpath, &lang::Accessories_tab,
                                   MENU_QUILLON_STOP_RECORD, FALSE, M_BASIC)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

} // namespace quillon_rows

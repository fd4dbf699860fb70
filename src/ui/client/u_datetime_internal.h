// The date and time dialog's state, shared by its handler, its drawing and
// the tests.
#pragma once

#include "ui/client/u_datetime.h"

namespace datetime {

typedef enum : U32 {
    EDIT_SAVE = 0,
    EDIT_DATE = 1,
    EDIT_TIME = 2,
    EDIT_HOURS = 3,
    EDIT_MINUTES = 4,
    EDIT_SECONDS = 5,
    EDIT_MONTH = 6,
    EDIT_DAY = 7,
    EDIT_YEAR = 8,
} DATE_TIME_MENU_STATE;

struct DATE_TIME_MENU_CTRL {
    DATE_TIME_MENU_STATE eMenuState;
    BOOLEAN bConfirm;         // "Save Changes?" is shown
    BOOLEAN bDateTimeChanged; // a value was changed
};

extern bool s_bOpen;
extern DATE_TIME_MENU_CTRL s_DateTimeMenuCtrl;
// Hours, minutes, seconds, month, day, year (0 to 38: 2000 to 2038), in
// the order of the field states.
extern U32 s_u32Values[6];

} // namespace datetime

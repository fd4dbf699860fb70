// The date and time dialog's keys and save. The keys run in the thread of
// the task that reads M_SYSTIME_EDIT.
#include "ui/client/u_datetime.h"

#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "ui/client/u_datetime_internal.h"

#include <ctime>

namespace datetime {

bool s_bOpen = false;
DATE_TIME_MENU_CTRL s_DateTimeMenuCtrl{EDIT_TIME, FALSE, FALSE};
U32 s_u32Values[6] = {};

} // namespace datetime

using namespace datetime;

namespace {

// Every key but CURSOR; CURSOR.
constexpr U32 kKeysButCursor = 0xFFEF;

// Each field's range; up past the top gives the bottom, down from the
// bottom (or below it: the month and day start at 0) gives the top.
struct Field {
    U32 bottom, top;
    DATE_TIME_MENU_STATE left, right;
};
constexpr Field kFields[6] = {
    {0, 23, EDIT_TIME, EDIT_MINUTES},  // hours
    {0, 59, EDIT_HOURS, EDIT_SECONDS}, // minutes
    {0, 59, EDIT_MINUTES, EDIT_DATE},  // seconds
    {1, 12, EDIT_DATE, EDIT_DAY},      // month
    {1, 31, EDIT_MONTH, EDIT_YEAR},    // day
    {0, 38, EDIT_DAY, EDIT_SAVE},      // year after 2000
};

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

bool is_field(DATE_TIME_MENU_STATE s) {
    return s >= EDIT_HOURS && s <= EDIT_YEAR;
}

void close_dialog() {
    s_bOpen = false;
    U_VIEW_bUnRegisterLayer(DATETIME_MENU_LAYER);
    U_KEYBOARD_bUnregisterKeys(M_SYSTIME_EDIT, kKeysButCursor | KEY_MASK_CURSOR);
}

void save() {
    DATE_TIME_MENU_CTRL& c = s_DateTimeMenuCtrl;
    if (!c.bDateTimeChanged) {
        click(false);
        return;
    }
    c.bDateTimeChanged = FALSE;
    c.bConfirm = FALSE;
    c.eMenuState = EDIT_TIME;
    tm when{};
    when.tm_hour = static_cast<int>(s_u32Values[0]);
    when.tm_min = static_cast<int>(s_u32Values[1]);
    when.tm_sec = static_cast<int>(s_u32Values[2]);
    when.tm_mon = static_cast<int>(s_u32Values[3]) - 1;
    when.tm_mday = static_cast<int>(s_u32Values[4]);
    when.tm_year = static_cast<int>(s_u32Values[5]) + 100;
    // mktime in UTC, the unit's zone: an impossible day carries over into
    // the next month (31 February is 2 or 3 March).
    const time_t t = timegm(&when);
    click(true);
    L_UTILS_vSetSysDate(static_cast<U32>(t));
    close_dialog();
}

void up_down(bool up) {
    DATE_TIME_MENU_CTRL& c = s_DateTimeMenuCtrl;
    if (is_field(c.eMenuState)) {
        const Field& f = kFields[c.eMenuState - EDIT_HOURS];
        U32& v = s_u32Values[c.eMenuState - EDIT_HOURS];
        if (up)
            v = v >= f.top ? f.bottom : v + 1;
        else
            v = v <= f.bottom ? f.top : v - 1;
        c.bDateTimeChanged = TRUE;
        click(true);
        return;
    }
    // The rows, top to bottom: Time, Date, Save.
    if (up ? c.eMenuState == EDIT_TIME : c.eMenuState == EDIT_SAVE) {
        click(false);
        return;
    }
    if (up)
        c.eMenuState = c.eMenuState == EDIT_SAVE ? EDIT_DATE : EDIT_TIME;
    else
        c.eMenuState = c.eMenuState == EDIT_TIME ? EDIT_DATE : EDIT_SAVE;
    click(true);
}

void right() {
    DATE_TIME_MENU_CTRL& c = s_DateTimeMenuCtrl;
    if (c.bConfirm || c.eMenuState == EDIT_SAVE) {
        save();
        return;
    }
    if (c.eMenuState == EDIT_DATE)
        c.eMenuState = EDIT_MONTH;
    else if (c.eMenuState == EDIT_TIME)
        c.eMenuState = EDIT_HOURS;
    else
        c.eMenuState = kFields[c.eMenuState - EDIT_HOURS].right;
    click(true);
}

void left() {
    DATE_TIME_MENU_CTRL& c = s_DateTimeMenuCtrl;
    if (c.bConfirm) {
        c.bConfirm = FALSE;
        c.bDateTimeChanged = FALSE;
        click(true);
        close_dialog();
        return;
    }
    if (!is_field(c.eMenuState)) {
        click(false);
        return;
    }
    c.eMenuState = kFields[c.eMenuState - EDIT_HOURS].left;
    click(true);
}

void exit_key() {
    DATE_TIME_MENU_CTRL& c = s_DateTimeMenuCtrl;
    if (c.eMenuState == EDIT_SAVE && c.bConfirm) {
        click(false);
    } else if (c.bDateTimeChanged) {
        c.bConfirm = TRUE;
        click(true);
    } else {
        close_dialog();
    }
}

} // namespace

void U_DATETIME_vDateTimeSetup(void) {
    for (U32& v : s_u32Values)
        v = 0;
    s_DateTimeMenuCtrl = {EDIT_TIME, FALSE, FALSE};
    s_bOpen = true;
    U_VIEW_bRegisterLayer(U_DATETIME_vDrawDateTimeMenu, DATETIME_MENU_LAYER, USED_BY_ALL, 0, 0,
                          TRUE, nullptr, nullptr, nullptr);
    U_KEYBOARD_bRegisterKeys(M_SYSTIME_EDIT, kKeysButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_SYSTIME_EDIT, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                             REGISTER_DIALOG_BOX);
}

BOOLEAN U_DATETIME_bHandleKeys(MSG_KEY_CHANGE* pMsg) {
    if (!s_bOpen || !pMsg) return FALSE;
    if (pMsg->key == KEY_MASK_EXIT) {
        exit_key();
    } else if (pMsg->key != KEY_MASK_CURSOR) {
        click(false);
    } else {
        switch (pMsg->cursor) {
        case CURSOR_NORTH:
            up_down(true);
            break;
        case CURSOR_SOUTH:
            up_down(false);
            break;
        case CURSOR_EAST:
            right();
            break;
        case CURSOR_WEST:
            left();
            break;
        default:
            click(false);
            break;
        }
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
}

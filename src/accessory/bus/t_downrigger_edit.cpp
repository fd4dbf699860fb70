// The downrigger edit dialog's model (tabs built from the link masks, the
// rows of a settings page, the working copy each tab edits with its limits,
// the link toggle, saving, value texts) and the keys: of the dialog, and of
// the views, where the cursor key picks a downrigger and moves its weight.
#include "accessory/bus/t_downrigger_internal.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "lang/accessory.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "unitlink/task/t_gateway.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

DL_MENU_CTRL s_DLMenuCtrl = {NO_STATE, 1, 0, 0, 4, 0, 0, FALSE, FALSE, FALSE, FALSE};
DL_MENU_TAB s_aMenuTabs[DL_MAX_TABS];
DL_TAB_SETTINGS s_aTabSettings[DL_TAB_ROWS] = {
    {&lang::Dl_Mode, TRUE, EDIT_MODE, EDIT_UPPER_LIMIT, TAB_SELECT},
    {&lang::Dl_Upper_Limit, TRUE, EDIT_UPPER_LIMIT, EDIT_LOWER_LIMIT, EDIT_MODE},
    {&lang::Dl_Lower_Limit, TRUE, EDIT_LOWER_LIMIT, EDIT_CYCLE_TIME, EDIT_UPPER_LIMIT},
    {&lang::Dl_Cyc_Time, TRUE, EDIT_CYCLE_TIME, EDIT_PIC, EDIT_LOWER_LIMIT},
    {&lang::Dl_PIC, TRUE, EDIT_PIC, EDIT_SPEED_UP, EDIT_CYCLE_TIME},
    {&lang::Dl_Spd_Up, TRUE, EDIT_SPEED_UP, EDIT_SPEED_DOWN, EDIT_PIC},
    {&lang::Dl_Spd_Dn, TRUE, EDIT_SPEED_DOWN, EDIT_PARK, EDIT_SPEED_UP},
    {&lang::Dl_Park, TRUE, EDIT_PARK, EDIT_REEL, EDIT_SPEED_DOWN},
    {&lang::Dl_Reel, TRUE, EDIT_REEL, SAVE_SETTINGS, EDIT_PARK},
};

namespace {

constexpr U32 kKeysButCursor = 0xFFEF, kCursorKey = 0x10;
constexpr U32 kKeyExit = 0x08, kKeyZoomIn = 0x20, kKeyZoomOut = 0x40;
constexpr FOURCHARID kSNCS = FCID("SNCS"), kCVEW = FCID("CVEW");
constexpr S32 kControlTimeoutMs = 1000;
TIMER_INFO* s_pTimeoutTimer = nullptr;

// The rows 1 to 3 of each mode, and the chain through them.
struct ModeRows {
    U32 mode;
    struct {
        LANG_TEXT* name;
        DL_EDIT_STATE state;
    } rows[3];
};
const ModeRows kModeRows[] = {
    {DL_MODE_MANUAL,
     {{&lang::Dl_Depth, EDIT_MANUAL_DEPTH}, {nullptr, NO_STATE}, {nullptr, NO_STATE}}},
    {DL_MODE_CYCLE,
     {{&lang::Dl_Upper_Limit, EDIT_UPPER_LIMIT},
      {&lang::Dl_Lower_Limit, EDIT_LOWER_LIMIT},
      {&lang::Dl_Cyc_Time, EDIT_CYCLE_TIME}}},
    {DL_MODE_BOTTOM_TRACK,
     {{&lang::Dl_Offset, EDIT_OFFSET},
      {&lang::Dl_Wave, EDIT_WAVE},
      {&lang::Dl_Max_Depth, EDIT_MAX_BOTTOM}}},
};

UNIT_TYPE depth_unit() {
    return H_DATABASE_CurrentUnits(D_DEPTH);
}
bool metric() {
    const UNIT_TYPE u = depth_unit();
    return u == U_METRES || u == U_FATHOMS;
}
float from_feet(double feet) {
    return static_cast<float>(dGenericConvert(feet, U_FEET, depth_unit()));
}
double to_feet(float value) {
    return dGenericConvert(value, depth_unit(), U_FEET);
}
// Quarter-feet to the display unit, through whole feet.
float shown(U32 quarterFeet) {
    return from_feet(quarterFeet / 4);
}
U32 quarter_feet(float value) {
    const double feet = std::round(to_feet(value));
    return feet <= 0 ? 0 : static_cast<U32>(feet) * 4;
}

// The settings of a record: the fourteen fields from the deepest depth to
// the deepest bottom, never its number, depth, flags or link.
void copy_settings(DOWNRIGGER_CONTROL* to, const DOWNRIGGER_CONTROL* from) {
    to->u32MaxDepth = from->u32MaxDepth;
    to->u32Mode = from->u32Mode;
    to->u32UpperLimit = from->u32UpperLimit;
    to->u32LowerLimit = from->u32LowerLimit;
    to->u32CycleTimeSeconds = from->u32CycleTimeSeconds;
    to->u32PosIonCtrlVoltsX10 = from->u32PosIonCtrlVoltsX10;
    to->u32SpeedUp = from->u32SpeedUp;
    to->u32SpeedDown = from->u32SpeedDown;
    to->u32ParkDepth = from->u32ParkDepth;
    to->u32Reel = from->u32Reel;
    to->u32ManualDepth = from->u32ManualDepth;
    to->u32Offset = from->u32Offset;
    to->u32Wave = from->u32Wave;
    to->u32MaxBottom = from->u32MaxBottom;
}

DL_MENU_TAB* tab_of(U8 tab) {
    return tab < DL_MAX_TABS ? &s_aMenuTabs[tab] : nullptr;
}

float* float_of(DL_MENU_TAB* t, DL_EDIT_STATE setting) {
    switch (setting) {
    case EDIT_MANUAL_DEPTH:
        return &t->fManualDepth;
    case EDIT_OFFSET:
        return &t->fOffset;
    case EDIT_WAVE:
        return &t->fWave;
    case EDIT_MAX_BOTTOM:
        return &t->fMaxBottom;
    case EDIT_UPPER_LIMIT:
        return &t->fUpperLimit;
    case EDIT_LOWER_LIMIT:
        return &t->fLowerLimit;
    case EDIT_PARK:
        return &t->fParkDepth;
    case EDIT_REEL:
        return &t->fReel;
    default:
        return nullptr;
    }
}

U32* integer_of(DL_MENU_TAB* t, DL_EDIT_STATE setting) {
    DOWNRIGGER_CONTROL& w = t->dlTempSettings;
    switch (setting) {
    case EDIT_MODE:
        return &w.u32Mode;
    case EDIT_CYCLE_TIME:
        return &w.u32CycleTimeSeconds;
    case EDIT_PIC:
        return &w.u32PosIonCtrlVoltsX10;
    case EDIT_SPEED_UP:
        return &w.u32SpeedUp;
    case EDIT_SPEED_DOWN:
        return &w.u32SpeedDown;
    default:
        return nullptr;
    }
}

struct Limits {
    float raise, lower;
};
Limits float_limits(const DL_MENU_TAB* t, DL_EDIT_STATE setting) {
    switch (setting) {
    case EDIT_MANUAL_DEPTH:
    case EDIT_MAX_BOTTOM:
        return {t->fMax, 0};
    case EDIT_OFFSET:
        return {std::min(t->fMax, from_feet(1000)), 0};
    case EDIT_WAVE:
        return {from_feet(20), 0};
    case EDIT_UPPER_LIMIT:
        return {t->fMax, metric() ? 1.0f : 3.0f};
    case EDIT_LOWER_LIMIT:
        return {t->fMax, metric() ? 2.0f : 4.0f};
    case EDIT_PARK:
        return {from_feet(50), 0};
    case EDIT_REEL:
        return {from_feet(800), from_feet(100)};
    default:
        return {0, 0};
    }
}

struct IntLimits {
    U32 raise, lower;
    bool stepped;
};
IntLimits integer_limits(DL_EDIT_STATE setting) {
    switch (setting) {
    case EDIT_MODE:
        return {DL_MODE_BOTTOM_TRACK, DL_MODE_MANUAL, false};
    case EDIT_CYCLE_TIME:
        return {999, 5, true};
    case EDIT_PIC:
        return {12, 2, true};
    default:
        return {DL_SPEED_HIGH, DL_SPEED_SLOW, false};
    }
}

void reel_follow_up(DL_MENU_TAB* t, bool raised) {
    const double r = 0.95 * to_feet(t->fReel);
    DOWNRIGGER_CONTROL* first = t->pDownrigger[0];
    const auto lower_max = [&] {
        t->fMax = from_feet(r);
        if (first) first->u32MaxDepth = static_cast<U32>(std::lround(r * 4));
    };
    if (raised) {
        if (r > to_feet(t->fMax)) lower_max();
        return;
    }
    if (r < to_feet(t->fMaxBottom)) t->fMaxBottom = from_feet(r);
    if (to_feet(t->fMax) > r) lower_max();
}

BOOLEAN change(U32 step, U8 tab, DL_EDIT_STATE setting, bool raise) {
    DL_MENU_TAB* t = tab_of(tab);
    if (!t) return FALSE;
    if (t->pDownrigger[0]) t->fMax = shown(t->pDownrigger[0]->u32MaxDepth);
    if (U32* v = integer_of(t, setting)) {
        const IntLimits l = integer_limits(setting);
        const U32 by = l.stepped ? step : 1;
        const U32 old = *v;
        if (raise)
            *v = old >= l.raise ? old : std::min(old + by, l.raise);
        else
            *v = old <= l.lower ? old : (old - l.lower > by ? old - by : l.lower);
        if (*v == old) return FALSE;
        if (setting == EDIT_MODE) T_DOWNRIGGER_vUpdateTabSettings();
        return TRUE;
    }
    float* f = float_of(t, setting);
    if (!f) return FALSE;
    const Limits l = float_limits(t, setting);
    const float old = *f, by = static_cast<float>(step);
    if (raise) {
        if (l.raise > old + by)
            *f = old + by;
        else if (l.raise > old)
            *f = l.raise;
        else
            return FALSE;
        if (t->fUpperLimit >= t->fLowerLimit) t->fLowerLimit = t->fUpperLimit + 1;
    } else {
        if (l.lower < std::trunc(old - by))
            *f = old - by;
        else if (l.lower < old)
            *f = l.lower;
        else
            return FALSE;
        if (t->fUpperLimit >= t->fLowerLimit) t->fUpperLimit = t->fLowerLimit - 1;
    }
    if (setting == EDIT_REEL) reel_follow_up(t, raise);
    return TRUE;
}

void fill_row(int row, LANG_TEXT* name, DL_EDIT_STATE state) {
    DL_TAB_SETTINGS& r = s_aTabSettings[row];
    r.pSettingName = name;
    r.bvalid = state != NO_STATE ? TRUE : FALSE;
    r.eCurState = state;
}

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}
void click_first(const MSG_KEY_CHANGE* k) {
    if (k->count <= 1) click(true);
}

U32 step_of(const MSG_KEY_CHANGE* k) {
    return k->count < 10 ? 1 : k->count < 50 ? 5 : 10;
}

bool settings_tab(U8 tab) {
    return tab != 0 && tab + 1 < s_DLMenuCtrl.u8NumTabs;
}

void load_tab(U8 tab) {
    T_DOWNRIGGER_vRefreshTempSettings(tab);
    T_DOWNRIGGER_vUpdateTabSettings();
}

void release_timeout_timer() {
    if (!s_pTimeoutTimer) return;
    L_TIMER_Stop(s_pTimeoutTimer);
    L_TIMER_Release(s_pTimeoutTimer);
    s_pTimeoutTimer = nullptr;
}

void start_timeout_timer() {
    if (!s_pTimeoutTimer) s_pTimeoutTimer = L_TIMER_Allocate();
    if (s_pTimeoutTimer) L_TIMER_Start(s_pTimeoutTimer, kControlTimeoutMs, 0, SEMA_TIMEOUT_DR);
}

// ---- Keys while the dialog is closed

void direct_control(const MSG_KEY_CHANGE* k) {
    DOWNRIGGER_CONTROL& d = s_aDownrigger[s_u8ActiveDownrigger];
    if (s_DLMenuCtrl.eState == NO_STATE) {
        if (!d.bDownriggerActive) {
            click(false);
            return;
        }
        s_DLMenuCtrl.eState = CTRL_DOWNRIGGER;
        T_DOWNRIGGER_vRefreshTempSettings(d.u8TabNo);
    }
    start_timeout_timer();
    if (!d.bDownriggerActive) {
        click(false);
        return;
    }
    const bool north = k->cursor == CURSOR_NORTH;
    const U32 step = step_of(k);
    const U8 tab = d.u8TabNo;
    BOOLEAN changed = FALSE;
    switch (s_aMenuTabs[tab].dlTempSettings.u32Mode) {
    case DL_MODE_CYCLE:
        if (north) {
            changed = T_DOWNRIGGER_bDecrementCtrlSetting(step, tab, EDIT_UPPER_LIMIT);
            if (changed) T_DOWNRIGGER_bDecrementCtrlSetting(step, tab, EDIT_LOWER_LIMIT);
        } else {
            changed = T_DOWNRIGGER_bIncrementCtrlSetting(step, tab, EDIT_LOWER_LIMIT);
            if (changed) T_DOWNRIGGER_bIncrementCtrlSetting(step, tab, EDIT_UPPER_LIMIT);
        }
        break;
    case DL_MODE_BOTTOM_TRACK:
        changed = north ? T_DOWNRIGGER_bIncrementCtrlSetting(step, tab, EDIT_OFFSET)
                        : T_DOWNRIGGER_bDecrementCtrlSetting(step, tab, EDIT_OFFSET);
        break;
    case DL_MODE_MANUAL:
        changed = north ? T_DOWNRIGGER_bDecrementCtrlSetting(step, tab, EDIT_MANUAL_DEPTH)
                        : T_DOWNRIGGER_bIncrementCtrlSetting(step, tab, EDIT_MANUAL_DEPTH);
        break;
    default:
        break;
    }
    if (changed)
        click_first(k);
    else
        click(false);
}

// Whether downrigger i is reached through a lower-numbered member of its
// link, which stands for the link.
bool controlled_by_another(int i) {
    const U8 link = s_aDownrigger[i].u8LinkNo;
    if (link == 0 || link > DL_MAX_LINKS) return false;
    for (int j = 0; j < i; ++j)
        if (s_aSavedLinks[link] & (0x20 >> j)) return true;
    return false;
}

void select_downrigger(bool east) {
    const int n = s_u8NumDownRiggers;
    if (n == 0) {
        click(false);
        return;
    }
    release_timeout_timer();
    bool saved = false;
    if (s_DLMenuCtrl.eState == CTRL_DOWNRIGGER) {
        T_DOWNRIGGER_vSaveSettings(s_aDownrigger[s_u8ActiveDownrigger].u8TabNo);
        s_DLMenuCtrl.eState = NO_STATE;
        saved = true;
    }
    const int start = s_u8ActiveDownrigger;
    int i = start;
    do {
        i = east ? (i + 1) % n : (i + n - 1) % n;
    } while (i != start && controlled_by_another(i));
    s_u8ActiveDownrigger = static_cast<U8>(i);
    click(i != start || saved);
}

void zoom(bool in) {
    if (U_VIEW_eCurrentView() != CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY) {
        click(false);
        return;
    }
    const U32 scale = db_stored_u32(kSNCS, 0);
    if (in ? scale > 8 : scale <= 24) {
        H_DATABASE_bUpdateValueU32(kSNCS, in ? scale - 1 : scale + 1, P_NORMAL);
        click(true);
    } else {
        click(false);
    }
}

void keys_closed(const MSG_KEY_CHANGE* k) {
    if (k->key == kCursorKey) {
        if (k->cursor == CURSOR_NORTH || k->cursor == CURSOR_SOUTH)
            direct_control(k);
        else if (k->cursor == CURSOR_EAST || k->cursor == CURSOR_WEST)
            select_downrigger(k->cursor == CURSOR_EAST);
        return;
    }
    if (k->key == kKeyZoomIn || k->key == kKeyZoomOut) {
        zoom(k->key == kKeyZoomIn);
        return;
    }
    if (k->state == KEY_DOWN) click(false);
}

// ---- Keys while the dialog is open

U8 last_tab() {
    return static_cast<U8>(s_DLMenuCtrl.u8NumTabs - 1);
}

// The first column right of `from` (1-based columns) whose cell in the row
// is not DISABLED; 0 when none.
U8 column_right(U8 row, U8 from) {
    for (U8 c = static_cast<U8>(from + 1); c <= s_u8NumDownRiggers; ++c)
        if (s_eLinks[row - 1].eLinkStatus[c - 1] != DISABLED) return c;
    return 0;
}
U8 column_left(U8 row, U8 from) {
    for (U8 c = static_cast<U8>(from - 1); c >= 1; --c)
        if (s_eLinks[row - 1].eLinkStatus[c - 1] != DISABLED) return c;
    return 0;
}

void to_tab_select() {
    s_DLMenuCtrl.eState = TAB_SELECT;
    s_DLMenuCtrl.bConfirmActive = s_DLMenuCtrl.bSaveSettings;
}

void save_links_and_leave() {
    T_DOWNRIGGER_vSaveLinks();
    s_DLMenuCtrl.u8MenuHorizPos = s_DLMenuCtrl.u8MenuVertPos = 0;
    s_u8ActiveDownrigger = 0;
}

void exit_key() {
    DL_MENU_CTRL& c = s_DLMenuCtrl;
    if (c.eState == TAB_SELECT) {
        dl_close_dialog();
    } else if (c.u8activeMenuTab != 0) {
        to_tab_select();
    } else if (c.u8MenuHorizPos != 0) {
        c.u8MenuHorizPos = 0;
        c.eState = LINK_SELECT;
    } else {
        c.u8MenuVertPos = c.u8MenuHorizPos = 0;
        to_tab_select();
    }
    click(true);
}

void confirm_key(const MSG_KEY_CHANGE* k) {
    DL_MENU_CTRL& c = s_DLMenuCtrl;
    if (k->cursor == CURSOR_EAST) {
        c.bConfirmActive = c.bSaveSettings = FALSE;
        if (c.u8activeMenuTab != 0)
            T_DOWNRIGGER_vSaveSettings(c.u8activeMenuTab);
        else
            save_links_and_leave();
        click(true);
    } else if (k->cursor == CURSOR_WEST) {
        c.bConfirmActive = c.bSaveSettings = FALSE;
        if (c.u8activeMenuTab != 0)
            load_tab(c.u8activeMenuTab);
        else
            T_DOWNRIGGER_vInitLinks();
        click_first(k);
    } else {
        click(false);
    }
}

void tab_select_key(const MSG_KEY_CHANGE* k) {
    DL_MENU_CTRL& c = s_DLMenuCtrl;
    switch (k->cursor) {
    case CURSOR_SOUTH:
        if (c.u8activeMenuTab == 0) {
            T_DOWNRIGGER_vInitLinks();
            c.u8MenuVertPos = 1;
            c.eState = LINK_SELECT;
        } else if (c.u8activeMenuTab == last_tab()) {
            click(false);
            return;
        } else {
            c.eState = EDIT_MODE;
        }
        click(true);
        return;
    case CURSOR_EAST:
        c.u8activeMenuTab = c.u8activeMenuTab >= last_tab() ? 0 : c.u8activeMenuTab + 1;
        if (settings_tab(c.u8activeMenuTab)) load_tab(c.u8activeMenuTab);
        click(true);
        return;
    case CURSOR_WEST:
        c.u8activeMenuTab = c.u8activeMenuTab == 0 ? last_tab() : c.u8activeMenuTab - 1;
        if (settings_tab(c.u8activeMenuTab)) load_tab(c.u8activeMenuTab);
        click_first(k);
        return;
    default:
        click(false);
        return;
    }
}

void link_key(const MSG_KEY_CHANGE* k) {
    DL_MENU_CTRL& c = s_DLMenuCtrl;
    const U8 row = c.u8MenuVertPos;
    if (c.eState == LINK_SELECT) {
        switch (k->cursor) {
        case CURSOR_NORTH:
            if (--c.u8MenuVertPos == 0) to_tab_select();
            click(true);
            return;
        case CURSOR_SOUTH:
            if (c.u8MenuVertPos > c.u8MaxVerticalPos) {
                click(false);
                return;
            }
            ++c.u8MenuVertPos;
            if (c.u8MenuVertPos == c.u8MaxVerticalPos) c.eState = LINK_SAVE;
            click(true);
            return;
        case CURSOR_EAST: {
            const U8 col =
                row >= 1 && row <= DL_MAX_LINKS ? column_right(row, c.u8MenuHorizPos) : 0;
            if (col == 0) {
                click(false);
                return;
            }
            c.u8MenuHorizPos = col;
            c.eState = LINK_EDIT;
            click(true);
            return;
        }
        default:
            click(false);
            return;
        }
    }
    if (c.eState == LINK_EDIT) {
        switch (k->cursor) {
        case CURSOR_NORTH:
        case CURSOR_SOUTH:
            if (T_DOWNRIGGER_vUpdateLinks(static_cast<U8>(row - 1),
                                          static_cast<U8>(c.u8MenuHorizPos - 1))) {
                c.bSaveSettings = TRUE;
                click(true);
            } else {
                click(false);
            }
            return;
        case CURSOR_EAST: {
            const U8 col = column_right(row, c.u8MenuHorizPos);
            if (col == 0) {
                click(false);
                return;
            }
            c.u8MenuHorizPos = col;
            click(true);
            return;
        }
        case CURSOR_WEST: {
            const U8 col = c.u8MenuHorizPos > 1 ? column_left(row, c.u8MenuHorizPos) : 0;
            c.u8MenuHorizPos = col;
            if (col == 0) c.eState = LINK_SELECT;
            click_first(k);
            return;
        }
        default:
            click(false);
            return;
        }
    }
    // LINK_SAVE
    if (k->cursor == CURSOR_NORTH) {
        --c.u8MenuVertPos;
        c.eState = LINK_SELECT;
        click(true);
    } else if (k->cursor == CURSOR_EAST) {
        save_links_and_leave();
        c.eState = TAB_SELECT;
        click(true);
    } else {
        click(false);
    }
}

const DL_TAB_SETTINGS* row_of_state(DL_EDIT_STATE s) {
    for (const DL_TAB_SETTINGS& r : s_aTabSettings)
        if (r.bvalid && r.eCurState == s) return &r;
    return nullptr;
}

void edit_key(const MSG_KEY_CHANGE* k) {
    DL_MENU_CTRL& c = s_DLMenuCtrl;
    if (c.eState == SAVE_SETTINGS) {
        if (k->cursor == CURSOR_NORTH) {
            c.eState = EDIT_REEL;
            click(true);
        } else if (k->cursor == CURSOR_EAST) {
            T_DOWNRIGGER_vSaveSettings(c.u8activeMenuTab);
            c.bSaveSettings = FALSE;
            c.eState = TAB_SELECT;
            click(true);
        } else {
            click(false);
        }
        return;
    }
    const DL_TAB_SETTINGS* r = row_of_state(c.eState);
    switch (k->cursor) {
    case CURSOR_NORTH:
        if (c.eState == EDIT_MODE)
            to_tab_select();
        else if (r)
            c.eState = r->ePrevState;
        click(true);
        return;
    case CURSOR_SOUTH:
        if (r) c.eState = r->eNextState;
        click(true);
        return;
    case CURSOR_EAST:
    case CURSOR_WEST: {
        const BOOLEAN changed =
            k->cursor == CURSOR_EAST
                ? T_DOWNRIGGER_bIncrementCtrlSetting(step_of(k), c.u8activeMenuTab, c.eState)
                : T_DOWNRIGGER_bDecrementCtrlSetting(step_of(k), c.u8activeMenuTab, c.eState);
        if (!changed) {
            click(false);
            return;
        }
        if (k->count <= 1) {
            c.bSaveSettings = TRUE;
            click(true);
        }
        return;
    }
    default:
        click(false);
        return;
    }
}

void keys_open(const MSG_KEY_CHANGE* k) {
    DL_MENU_CTRL& c = s_DLMenuCtrl;
    if (k->key == kKeyExit) {
        exit_key();
        return;
    }
    if (k->key != kCursorKey) {
        if (k->state == KEY_DOWN) click(false);
        return;
    }
    if (c.bConfirmActive) {
        confirm_key(k);
        return;
    }
    switch (c.eState) {
    case TAB_SELECT:
        tab_select_key(k);
        return;
    case LINK_SELECT:
    case LINK_EDIT:
    case LINK_SAVE:
        link_key(k);
        return;
    default:
        if (c.eState >= EDIT_MODE && c.eState <= SAVE_SETTINGS)
            edit_key(k);
        else
            click(false);
        return;
    }
}

} // namespace

// ---- The model

void T_DOWNRIGGER_vUpdateTabs(BOOLEAN bInit) {
    const int n = bInit ? DL_MAX_DOWNRIGGERS : s_u8NumDownRiggers.load();
    // Only the downriggers there are, each on one tab: a mask naming one
    // past the count or one twice loses it.
    const U8 valid = static_cast<U8>((0x3F << (DL_MAX_DOWNRIGGERS - n)) & 0x3F);
    U8 masks[DL_MAX_LINKS + 1];
    for (int i = 0; i <= DL_MAX_LINKS; ++i)
        masks[i] = static_cast<U8>(s_aSavedLinks[i] & valid);
    int t = 1;
    U8 assigned = 0;
    while (t < DL_MAX_TABS - 1 && assigned != valid) {
        int pick = 0;
        for (int i = 1; i <= DL_MAX_LINKS; ++i)
            if (masks[i] > masks[pick]) pick = i;
        if (masks[pick] == 0) break;
        DL_MENU_TAB& tab = s_aMenuTabs[t];
        std::memset(tab.tabName, 0, sizeof tab.tabName);
        tab.u8NumLinks = 0;
        for (DOWNRIGGER_CONTROL*& p : tab.pDownrigger)
            p = nullptr;
        for (int b = 5; b >= 6 - n; --b) {
            const U8 bit = static_cast<U8>(1 << b);
            if (!(masks[pick] & bit)) continue;
            const int dr = 5 - b;
            DOWNRIGGER_CONTROL* d = &s_aDownrigger[dr];
            if (tab.u8NumLinks > 0) copy_settings(d, tab.pDownrigger[tab.u8NumLinks - 1]);
            tab.pDownrigger[tab.u8NumLinks] = d;
            d->u8TabNo = static_cast<U8>(t);
            tab.tabName[tab.u8NumLinks] = static_cast<char>('1' + dr);
            ++tab.u8NumLinks;
            assigned = static_cast<U8>(assigned | bit);
            if (pick == 0) break;
        }
        for (U8& m : masks)
            m = static_cast<U8>(m & ~assigned);
        T_DOWNRIGGER_vRefreshTempSettings(static_cast<U8>(t));
        ++t;
    }
    if (n == 0) t = 1;
    DL_MENU_TAB& all = s_aMenuTabs[t];
    std::snprintf(all.tabName, sizeof all.tabName, "%s", lang::Dl_All[nCurrentLanguage]);
    all.u8NumLinks = 0;
    for (DOWNRIGGER_CONTROL*& p : all.pDownrigger)
        p = nullptr;
    s_DLMenuCtrl.u8NumTabs = static_cast<U8>(t + 1);
}

void T_DOWNRIGGER_vRefreshTempSettings(U8 tab) {
    DL_MENU_TAB* t = tab_of(tab);
    if (!t || !t->pDownrigger[0]) return;
    copy_settings(&t->dlTempSettings, t->pDownrigger[0]);
    const DOWNRIGGER_CONTROL& w = t->dlTempSettings;
    t->fUpperLimit = shown(w.u32UpperLimit);
    t->fLowerLimit = shown(w.u32LowerLimit);
    t->fParkDepth = shown(w.u32ParkDepth);
    t->fReel = shown(w.u32Reel);
    t->fManualDepth = shown(w.u32ManualDepth);
    t->fOffset = shown(w.u32Offset);
    t->fWave = shown(w.u32Wave);
    t->fMaxBottom = shown(w.u32MaxBottom);
    t->fMax = shown(w.u32MaxDepth);
}

void T_DOWNRIGGER_vUpdateTabSettings(void) {
    const DL_MENU_TAB* t = tab_of(s_DLMenuCtrl.u8activeMenuTab);
    if (!t) return;
    const U32 mode = t->dlTempSettings.u32Mode;
    for (const ModeRows& m : kModeRows) {
        if (m.mode != mode) continue;
        DL_EDIT_STATE chain[5] = {EDIT_MODE};
        int links = 1;
        for (int r = 0; r < 3; ++r) {
            fill_row(1 + r, m.rows[r].name ? m.rows[r].name : &lang::Dl_Depth, m.rows[r].state);
            if (m.rows[r].state != NO_STATE) chain[links++] = m.rows[r].state;
        }
        chain[links++] = EDIT_PIC;
        for (int i = 1; i + 1 < links; ++i) {
            DL_TAB_SETTINGS& row = s_aTabSettings[i];
            row.ePrevState = chain[i - 1];
            row.eNextState = chain[i + 1];
        }
        s_aTabSettings[0].eNextState = chain[1];
        s_aTabSettings[4].ePrevState = chain[links - 2];
        return;
    }
}

BOOLEAN T_DOWNRIGGER_bIncrementCtrlSetting(U32 step, U8 tab, DL_EDIT_STATE setting) {
    return change(step, tab, setting, true);
}

BOOLEAN T_DOWNRIGGER_bDecrementCtrlSetting(U32 step, U8 tab, DL_EDIT_STATE setting) {
    return change(step, tab, setting, false);
}

void T_DOWNRIGGER_vSaveSettings(U8 tab) {
    DL_MENU_TAB* t = tab_of(tab);
    if (!t) return;
    DOWNRIGGER_CONTROL& w = t->dlTempSettings;
    w.u32UpperLimit = quarter_feet(t->fUpperLimit);
    w.u32LowerLimit = quarter_feet(t->fLowerLimit);
    w.u32ParkDepth = quarter_feet(t->fParkDepth);
    w.u32Reel = quarter_feet(t->fReel);
    w.u32ManualDepth = quarter_feet(t->fManualDepth);
    w.u32Offset = quarter_feet(t->fOffset);
    w.u32Wave = quarter_feet(t->fWave);
    w.u32MaxBottom = quarter_feet(t->fMaxBottom);
    for (int m = t->u8NumLinks - 1; m >= 0; --m) {
        DOWNRIGGER_CONTROL* d = t->pDownrigger[m];
        if (!d) continue;
        const U32 maxDepth = d->u32MaxDepth;
        copy_settings(d, &w);
        // The deepest depth follows the reel, not the working copy.
        d->u32MaxDepth = m == 0 ? maxDepth : t->pDownrigger[0]->u32MaxDepth;
        const U32 values[DL_SETTINGS_PER_DOWNRIGGER] = {
            d->u32Mode,     d->u32SpeedDown,          d->u32SpeedUp,    d->u32CycleTimeSeconds,
            d->u32Wave,     d->u32PosIonCtrlVoltsX10, d->u32Reel,       d->u32ParkDepth,
            d->u32Offset,   d->u32UpperLimit,         d->u32LowerLimit, d->u32ManualDepth,
            d->u32MaxBottom};
        for (int s = 0; s < DL_SETTINGS_PER_DOWNRIGGER; ++s)
            H_DATABASE_bUpdateEverythingU32(dl_setting_key(d->u8DrNo, s), values[s], P_NORMAL,
                                            D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
        d->bSyncPending = d->bConfigChanged = 1;
    }
    if (s_bAccessoryUnit && !s_bGatewayUnit) dl_request(DL_SEQ_CONFIG);
    if (s_bGwReady) {
        auto* m =
            static_cast<GATEWAY_DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GATEWAY_DATA_MESSAGE)));
        m->msg.Cmd = CMD_ID_GATEWAY_DATA;
        m->datatype = GW_DL_SyncConfig;
        m->gwdata = H_MEMORY_pvCalloc(1, 1);
        L_MBOX_Send(M_GATEWAY, &m->msg.msghdr, MSG_PRIORITY_NORMAL, 0);
    }
    s_DLMenuCtrl.u8MenuHorizPos = s_DLMenuCtrl.u8MenuVertPos = 0;
}

BOOLEAN T_DOWNRIGGER_vUpdateLinks(U8 link, U8 downrigger) {
    if (link >= DL_MAX_LINKS || downrigger >= DL_MAX_DOWNRIGGERS) return FALSE;
    const int offered = std::min<int>(s_DLMenuCtrl.u8ValidNumLinks, DL_MAX_LINKS);
    DL_LINK_STATUS& cell = s_eLinks[link].eLinkStatus[downrigger];
    if (cell == IN_LINK) {
        for (int k = 0; k < offered; ++k)
            s_eLinks[k].eLinkStatus[downrigger] = NOT_IN_LINK;
        return TRUE;
    }
    if (cell == NOT_IN_LINK) {
        for (int k = 0; k < offered; ++k)
            s_eLinks[k].eLinkStatus[downrigger] = k == link ? IN_LINK : DISABLED;
        return TRUE;
    }
    // No such downrigger here, or it is another link's: nothing to toggle.
    return FALSE;
}

void T_DOWNRIGGER_vSaveLinks(void) {
    const int n = s_u8NumDownRiggers;
    for (U8& m : s_aSavedLinks)
        m = 0;
    for (int i = 0; i < n; ++i)
        s_aDownrigger[i].u8LinkNo = 0;
    for (int l = 1; l <= s_DLMenuCtrl.u8ValidNumLinks && l <= DL_MAX_LINKS; ++l)
        for (int i = 0; i < n; ++i)
            if (s_eLinks[l - 1].eLinkStatus[i] == IN_LINK) {
                s_aDownrigger[i].u8LinkNo = static_cast<U8>(l);
                s_aSavedLinks[l] = static_cast<U8>(s_aSavedLinks[l] | (0x20 >> i));
            }
    s_aSavedLinks[0] =
        static_cast<U8>(~(s_aSavedLinks[1] | s_aSavedLinks[2] | s_aSavedLinks[3]) & 0x3F);
    T_DOWNRIGGER_vUpdateTabs(FALSE);
    if (s_bAccessoryUnit && !s_bGatewayUnit) {
        for (int i = 0; i < n; ++i)
            s_aDownrigger[i].bConfigChanged = s_aDownrigger[i].bSyncPending = 1;
        dl_request(DL_SEQ_CONFIG);
    }
}

S32 T_DOWNRIGGER_s32FormatValueString(float value, char* out, DL_EDIT_STATE setting,
                                      BOOLEAN bUnits) {
    const char* units = bUnits ? H_DATABASE_pcUnitsString(depth_unit(), nCurrentLanguage) : "";
    const char* volts = H_DATABASE_pcUnitsString(U_VOLTS, nCurrentLanguage);
    char widest[32] = "";
    const int rounded = static_cast<int>(std::lround(value));
    switch (setting) {
    case EDIT_MANUAL_DEPTH:
    case EDIT_MAX_BOTTOM:
    case EDIT_UPPER_LIMIT:
    case EDIT_LOWER_LIMIT:
    case EDIT_REEL:
        std::sprintf(out, "%d%s", rounded, units);
        std::snprintf(widest, sizeof widest, "800%s", units);
        break;
    case EDIT_OFFSET:
        std::sprintf(out, "%d%s", rounded, units);
        std::snprintf(widest, sizeof widest, "-400%s", units);
        break;
    case EDIT_WAVE:
        std::sprintf(out, "%d%s", rounded, units);
        std::snprintf(widest, sizeof widest, "-80%s", units);
        break;
    case EDIT_CYCLE_TIME:
        std::sprintf(out, bUnits ? "%dsec" : "%d", static_cast<int>(value));
        std::snprintf(widest, sizeof widest, bUnits ? "%dsec" : "%d", 999);
        break;
    case EDIT_PIC:
        std::sprintf(out, "%.1f%s", value / 10, volts);
        std::snprintf(widest, sizeof widest, "1.2%s", volts);
        break;
    case EDIT_SPEED_UP:
    case EDIT_SPEED_DOWN:
        std::sprintf(out, "%d", rounded);
        std::snprintf(widest, sizeof widest, "10");
        break;
    case EDIT_PARK:
        std::sprintf(out, rounded != 0 ? "-%d%s" : "%d%s", rounded, units);
        std::snprintf(widest, sizeof widest, "-50%s", units);
        break;
    default:
        break;
    }
    return static_cast<S32>(
        G_STRING_u32GetWidth(std_11x14_font_def_ptr, reinterpret_cast<const BYTE*>(widest)));
}

// ---- Opening and closing the dialog, the time-out

void T_DOWNRIGGER_vEditDownriggerSetup(void) {
    // The dialog takes the screen and the keys: the menu it was chosen from
    // goes, or it would stand half covered behind the dialog.
    U_MENU_vClearMenus();
    MutexHold hold(RES_DOWNLINK);
    U_KEYBOARD_bRegisterKeys(M_DOWNRIGGER, kKeysButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_DOWNRIGGER, kCursorKey, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                             REGISTER_DIALOG_BOX);
    U_VIEW_bRegisterLayer(T_DOWNRIGGER_vDrawEditDownrigger, DOWNRIGGER_EDIT_LAYER,
                          static_cast<LAYER_ID>(-1), 0, 0, TRUE, nullptr, nullptr, nullptr);
    DL_MENU_CTRL& c = s_DLMenuCtrl;
    c.bMenuActive = TRUE;
    c.u8ValidNumLinks = static_cast<U8>(s_u8NumDownRiggers / 2);
    c.u8activeMenuTab = 1;
    c.eState = TAB_SELECT;
    c.u8NumTabs = static_cast<U8>(s_u8NumDownRiggers + 2);
    c.u8MenuVertPos = c.u8MenuHorizPos = 0;
    c.bConfirmActive = c.bSaveSettings = FALSE;
    c.u8MaxVerticalPos = 4;
    T_DOWNRIGGER_vInitLinks();
    T_DOWNRIGGER_vUpdateTabs(FALSE);
    load_tab(c.u8activeMenuTab);
    std::snprintf(s_aMenuTabs[0].tabName, sizeof s_aMenuTabs[0].tabName, "%s",
                  lang::Dl_Links[nCurrentLanguage]);
    s_aMenuTabs[0].u8NumLinks = 0;
    click(true);
}

void dl_close_dialog(void) {
    DL_MENU_CTRL& c = s_DLMenuCtrl;
    if (c.bMenuActive) {
        U_KEYBOARD_bUnregisterKeys(M_DOWNRIGGER, kKeysButCursor);
        U_KEYBOARD_bUnregisterKeys(M_DOWNRIGGER, kCursorKey);
    }
    U_VIEW_bUnRegisterLayer(DOWNRIGGER_EDIT_LAYER);
    U_VIEW_bUnRegisterLayer(CHART_PLUS_DOWNRIGGER_EDIT_LAYER);
    c.u8activeMenuTab = 1;
    c.bSaveSettings = c.bMenuActive = c.bConfirmActive = FALSE;
    c.u8MenuVertPos = c.u8MenuHorizPos = 0;
    c.eState = NO_STATE;
    // The views take the cursor key again.
    const LAYER_ID v = U_VIEW_eCurrentView();
    if (v == DOWNRIGGER_VIEW_PRIORITY ||
        (v == CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY && U_VIEW_eCurrentSplit() != SPLIT_RIGHT_WINDOW))
        U_KEYBOARD_bRegisterKeys(M_DOWNRIGGER, kCursorKey, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                                 REGISTER_VIEW);
}

void dl_edit_timeout(void) {
    MutexHold hold(RES_DOWNLINK);
    if (s_DLMenuCtrl.eState != CTRL_DOWNRIGGER) return;
    T_DOWNRIGGER_vSaveSettings(s_aDownrigger[s_u8ActiveDownrigger].u8TabNo);
    s_DLMenuCtrl.eState = NO_STATE;
}

void T_DOWNRIGGER_vHandleKeys(const MSG_KEY_CHANGE* pMsg) {
    MutexHold hold(RES_DOWNLINK);
    const bool open = s_DLMenuCtrl.bMenuActive;
    if (open)
        keys_open(pMsg);
    else
        keys_closed(pMsg);
    // The dialog is drawn only when the view task composes a frame: a key
    // that changed it asks for one, else a box the key opened ("Save
    // Changes?") stays unseen until something else redraws the screen.
    if (open || s_DLMenuCtrl.bMenuActive) L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void dl_reset_edit(void) {
    s_DLMenuCtrl = DL_MENU_CTRL{NO_STATE, 1, 0, 0, 4, 0, 0, FALSE, FALSE, FALSE, FALSE};
    for (DL_MENU_TAB& t : s_aMenuTabs)
        t = DL_MENU_TAB{};
    s_pTimeoutTimer = nullptr;
}

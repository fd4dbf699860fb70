// The menu task's keys: moving through the shown list, opening and leaving
// sub-menus, editing values (written to the settings database with
// P_NORMAL: sliders when the cursor key is released or reverses, all other
// controls at once), confirmations, call-backs and key clicks; and the
// value text of each item, where the ranges that editing uses are derived.
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "lang/menus.h"
#include "lang/nav.h"
#include "n2k/gui.h"
#include "nav/note/t_nav_note.h"
#include "ui/framework/t_menu_internal.h"
#include "ui/framework/t_startup.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_keyboard.h"
#include "ui/framework/ui_calls.h"
#include "ui/client/ui_clock.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tmenu {

void withdraw_confirm_layer() {
    if (!s.bConfirmLayerShown) return;
    s.bConfirmLayerShown = FALSE;
    unregister_layer(CONFIRM_MENU_LAYER);
}

namespace {

constexpr FOURCHARID kRMNU = FCID("RMNU"), kCVAS = FCID("CVAS");
// Left and right are ignored this long after an up or down movement or
// the opening of a hot menu, so a diagonal press does not change a value.
constexpr U32 kSideKeyQuietMs = 500;

const char* text(LANG_TEXT* t) {
    return t ? (*t)[nCurrentLanguage] : "";
}

bool expandable(const MENU_ITEM* it) {
    return it && (it->control == M_SUB_MENU || it->control == M_SUB_MENU_HOT ||
                  it->control == M_ACTION_LIST || it->control == M_ACTION_LIST_SHRUNKEN);
}

bool is_slider(const MENU_ITEM* it) {
    return it && (it->control == M_SLIDER || it->control == M_SLIDER_VARIABLE_STEP ||
                  it->control == M_SLIDER_IMMEDIATE);
}

BOOLEAN& expanded(MENU_ITEM* it) {
    return (it->control == M_SUB_MENU || it->control == M_SUB_MENU_HOT)
               ? it->parameters.submenu.bIsActive
               : it->parameters.actionList.bIsActive;
}

U32 choices(const MENU_ITEM* it) {
    return (it->control == M_SUB_MENU || it->control == M_SUB_MENU_HOT)
               ? it->parameters.submenu.numberChoices
               : it->parameters.actionList.numberChoices;
}

bool is_expanded(MENU_ITEM* it) {
    return expandable(it) && expanded(it);
}

void collapse(MENU_ITEM* it) {
    expanded(it) = FALSE;
    it->value.u32Val = 0;
}

void write(FOURCHARID key, DB_DATA_TYPE v) {
    H_DATABASE_bUpdateValue(key, v, P_NORMAL);
}

void first_click(U32 count) {
    if (count <= 1) good_click();
}

// ---- value texts

// The range fields of a slider, progress bar or numeric entry.
struct Range {
    FOURCHARID key;
    DB_DATA_TYPE *minValue, *maxValue, *stepValue, *accel1, *accel2;
    LANG_TEXT *suffix, *left, *right;
    char *maxString, *minString;
    const MENU_LIMITS* pLimits;
    const MENU_STEP_LEVELS* pLevels;
    U8* precision;
};

Range range_of(MENU_ITEM* it) {
    CONTROL_PARAMETERS& p = it->parameters;
    switch (it->control) {
    case M_PROGRESS_BAR: {
        M_PROGRESS_BAR_PARAMETERS& r = p.progress;
        return {r.FourCharId, &r.minValue,      &r.maxValue,     &r.stepValue,     nullptr,
                nullptr,      r.valueStrSuffix, r.pCtrlTextLeft, r.pCtrlTextRight, r.maxString,
                r.minString,  r.pLimits,        nullptr,         &r.u8precision};
    }
    case M_NUMERIC_ENTRY: {
        M_NUMERIC_ENTRY_PARAMETERS& r = p.numEntry;
        return {r.FourCharId, &r.minValue,      &r.maxValue,     &r.stepValue,     nullptr,
                nullptr,      r.valueStrSuffix, r.pCtrlTextLeft, r.pCtrlTextRight, r.maxString,
                r.minString,  r.pLimits,        nullptr,         &r.u8precision};
    }
    default: {
        M_SLIDER_PARAMETERS& r = p.slider;
        return {r.FourCharId,  &r.minValue,      &r.maxValue,     &r.stepValue,     &r.accelStep1,
                &r.accelStep2, r.valueStrSuffix, r.pCtrlTextLeft, r.pCtrlTextRight, r.maxString,
                r.minString,   r.pLimits,        r.pLevels,       &r.u8precision};
    }
    }
}

// The entry of the limits for `units`, with the distance fallback of
// sliders; sets *index to the entry's place.
const MENU_LIMITS* limits_for(const MENU_LIMITS* l, UNIT_TYPE* units, DATA_TYPE type,
                              bool distanceFallback, int* index) {
    *index = 0;
    if (!l) return nullptr;
    int i = 0;
    while (l[i].Units != *units && l[i].Units != U_NONE)
        ++i;
    if (l[i].Units == U_NONE && *units != U_NONE && distanceFallback && type == D_DISTANCE) {
        *units = (*units == U_KM || *units == U_NAUT_MILES_M) ? U_METRES : U_FEET;
        i = 0;
        while (l[i].Units != *units && l[i].Units != U_NONE)
            ++i;
    }
    *index = i;
    return &l[i];
}

const char* units_text(UNIT_TYPE u) {
    if (u == U_NONE || u == U_MINUTES || u >= NUMBER_OF_UNIT_TYPES) return "";
    return H_DATABASE_pcUnitsString(u, static_cast<U32>(nCurrentLanguage));
}

// At most 31 characters of `in`, zero-ended.
void copy_text(char* out, const char* in) {
    const size_t n = in ? strnlen(in, 31) : 0;
    if (n) memcpy(out, in, n);
    out[n] = 0;
}

// Sliders, progress bars and numeric entries.
void range_strings(MENU_ITEM* it, BOOLEAN bForceUpdate) {
    const bool slider = is_slider(it);
    Range r = range_of(it);
    const bool hidden = slider && r.suffix == &lang::Hidden;
    BOOLEAN valid = FALSE;
    if (!slider || !s.repeatActive || bForceUpdate) {
        DB_DATA_TYPE v{};
        DB_ATTRIBUTES a{};
        const BOOLEAN held = H_DATABASE_bFetch(r.key, &v, &valid, &a);
        if (!slider && (!held || !valid)) return;
        if (held) {
            it->value = v;
            if (valid && it->dataFormat == DF_ERROR) {
                it->DataType = a.DataType;
                it->dataFormat = H_DATABASE_DataType(a.DataType);
            }
        }
    }
    it->units = H_DATABASE_CurrentUnits(it->DataType);
    int index = 0;
    const MENU_LIMITS* lim = limits_for(r.pLimits, &it->units, it->DataType, slider, &index);
    if (!lim) return;
    const char* unit = units_text(it->units);
    const char* suffix = r.suffix ? text(r.suffix) : unit;
    char value[32] = "";
    const char* side = nullptr;
    if (it->dataFormat == DF_FLOAT) {
        it->unitsValue.fVal =
            static_cast<F32>(dConvertFromInternal(it->value.fVal, it->DataType, it->units));
        r.minValue->fVal = lim->fMinimum;
        r.maxValue->fVal = lim->fMaximum;
        r.stepValue->fVal = lim->fIncrement;
        *r.precision = T_MENU_u8FindPrecision(lim->fIncrement);
        if (it->control == M_SLIDER_VARIABLE_STEP && r.pLevels) {
            r.accel1->fVal = r.pLevels[index].fStep1;
            r.accel2->fVal = r.pLevels[index].fStep2;
        }
        U_MENU_vPrecisionFormat(r.maxString, lim->fMaximum, *r.precision);
        U_MENU_vPrecisionFormat(r.minString, lim->fMinimum, *r.precision);
        const F32 u = it->unitsValue.fVal;
        if (u >= lim->fMaximum) {
            it->unitsValue.fVal = lim->fMaximum;
            if (r.right)
                side = text(r.right);
            else
                U_MENU_vPrecisionFormat(value, lim->fMaximum, *r.precision);
        } else if (u <= lim->fMinimum) {
            it->unitsValue.fVal = lim->fMinimum;
            if (r.left)
                side = text(r.left);
            else
                U_MENU_vPrecisionFormat(value, lim->fMinimum, *r.precision);
        } else {
            U_MENU_vPrecisionFormat(value, u, *r.precision);
        }
    } else {
        const bool isSigned = it->dataFormat != DF_UNSIGNED32;
        const double internal = isSigned ? static_cast<double>(it->value.s32Val)
                                         : static_cast<double>(it->value.u32Val);
        const S32 u =
            static_cast<S32>(std::lround(dConvertFromInternal(internal, it->DataType, it->units)));
        const S32 lo = static_cast<S32>(lim->fMinimum), hi = static_cast<S32>(lim->fMaximum);
        r.minValue->s32Val = lo;
        r.maxValue->s32Val = hi;
        r.stepValue->s32Val = static_cast<S32>(lim->fIncrement);
        if (it->control == M_SLIDER_VARIABLE_STEP && r.pLevels) {
            r.accel1->s32Val = static_cast<S32>(r.pLevels[index].fStep1);
            r.accel2->s32Val = static_cast<S32>(r.pLevels[index].fStep2);
        }
        *r.precision = 0;
        snprintf(r.maxString, 12, "%d", static_cast<int>(hi));
        snprintf(r.minString, 12, "%d", static_cast<int>(lo));
        const bool above = isSigned ? u >= hi : static_cast<U32>(u) >= static_cast<U32>(hi);
        const bool below = isSigned ? u <= lo : static_cast<U32>(u) <= static_cast<U32>(lo);
        it->unitsValue.s32Val = u;
        if (above) {
            it->unitsValue.s32Val = hi;
            if (r.right)
                side = text(r.right);
            else
                snprintf(value, sizeof value, "%d", static_cast<int>(hi));
        } else if (below) {
            it->unitsValue.s32Val = lo;
            if (r.left)
                side = text(r.left);
            else
                snprintf(value, sizeof value, "%d", static_cast<int>(lo));
        } else if (slider && !isSigned && it->DataType == D_TIME) {
            snprintf(value, sizeof value, "%d:%02d", static_cast<int>(u / 60),
                     static_cast<int>(u % 60));
        } else {
            snprintf(value, sizeof value, "%d", static_cast<int>(u));
        }
    }
    if (hidden) {
        it->value_string[0] = 0;
    } else if (side) {
        copy_text(it->value_string, side);
    } else {
        char out[64];
        snprintf(out, sizeof out, "%s%s", value, suffix);
        copy_text(it->value_string, out);
    }
}

void selection_string(MENU_ITEM* it) {
    M_SELECTION_BOX_PARAMETERS& p = it->parameters.selector;
    DB_DATA_TYPE v{};
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetch(p.FourCharId, &v, &valid, nullptr) || !valid) return;
    it->value = v;
    p.CurSelection = 0;
    for (U32 i = 0; p.pSelectionValueArray && i < p.numberSelections; ++i)
        if (p.pSelectionValueArray[i] == v.u32Val) {
            p.CurSelection = static_cast<U8>(i);
            break;
        }
    copy_text(it->value_string, (p.pSelectionList && p.CurSelection < p.numberSelections)
                                    ? text(p.pSelectionList[p.CurSelection])
                                    : "");
}

// ---- moving and editing

void write_slider_if_moved(MENU_ITEM* it) {
    if ((s.u32LastCursorDown == CURSOR_EAST || s.u32LastCursorDown == CURSOR_WEST) && is_slider(it))
        write(it->parameters.slider.FourCharId, it->value);
}

// Up or down on an expanded entry moves its highlighted choice.
void move_choice(MENU_ITEM* it, bool up) {
    if (up) {
        if (it->value.u32Val > 0) {
            --it->value.u32Val;
            good_click();
        } else {
            bad_click();
        }
    } else {
        if (it->value.u32Val + 1 < choices(it)) {
            ++it->value.u32Val;
            good_click();
        } else {
            bad_click();
        }
    }
}

bool list_kind(ACTIVE_MENU m) {
    return m == QUICK_SETUP_MENU || m == ZIPMENU_MENU || is_sub_menu(m) || m == INFO_MENU ||
           m == FLOATING_MENU || m == INFO_SUB_MENU;
}

void T_MENU_vHandleCursorKeyNorth() {
    s.timer = menu_now();
    if (s.bConfirmActive) {
        bad_click();
        return;
    }
    s.bShowMenuList = TRUE;
    const S32 n = s.numActiveMenuItems;
    MENU_ITEM* it = selected_item();
    if (list_kind(s.activeMenu)) {
        if (is_expanded(it)) {
            move_choice(it, true);
        } else if (s.activeMenuItemIndex == 0 && n > 0) {
            const S32 rows = s.activeMenu == QUICK_SETUP_MENU ? kQuickRows : kRows;
            s.activeMenuItemIndex = n - 1;
            top_row() = n > rows ? n - rows : 0;
            T_MENU_vUpdateBottomMenuIndex(kRows);
            good_click();
        } else if (s.activeMenuItemIndex == 0) {
            bad_click();
        } else {
            T_MENU_bMoveUpMenuList(kRows);
            good_click();
        }
    } else if (s.activeMenu == MAIN_MENU) {
        if (!s.bMenuItemActive) {
            if (n > 0) {
                s.bMenuItemActive = TRUE;
                s.activeMenuItemIndex = n - 1;
                s.TopMenuItem = n >= 8 ? n - kRows : 0;
                T_MENU_vUpdateBottomMenuIndex(kRows);
                good_click();
            } else {
                bad_click();
            }
        } else if (is_expanded(it)) {
            move_choice(it, true);
        } else {
            T_MENU_bMoveUpMenuList(kRows);
            good_click();
        }
    }
}

void T_MENU_vHandleCursorKeySouth() {
    s.timer = menu_now();
    if (s.bConfirmActive) {
        bad_click();
        return;
    }
    s.bShowMenuList = TRUE;
    const S32 n = s.numActiveMenuItems;
    MENU_ITEM* it = selected_item();
    if (list_kind(s.activeMenu)) {
        const U8 rows = s.activeMenu == QUICK_SETUP_MENU ? kQuickRows : kRows;
        if (is_expanded(it)) {
            move_choice(it, false);
        } else if (s.activeMenuItemIndex < n - 1) {
            if (T_MENU_bMoveDownMenuList(rows))
                good_click();
            else
                bad_click();
        } else if (n > 0) {
            s.activeMenuItemIndex = 0;
            top_row() = 0;
            T_MENU_vUpdateBottomMenuIndex(rows);
            good_click();
        } else {
            bad_click();
        }
    } else if (s.activeMenu == MAIN_MENU) {
        if (!s.bMenuItemActive) {
            if (n > 0) {
                s.bMenuItemActive = TRUE;
                good_click();
            } else {
                bad_click();
            }
        } else if (is_expanded(it)) {
            move_choice(it, false);
        } else {
            if (!T_MENU_bMoveDownMenuList(kRows)) {
                s.bMenuItemActive = FALSE;
                s.activeMenuItemIndex = 0;
                s.TopMenuItem = 0;
                T_MENU_vUpdateBottomMenuIndex(kRows);
            }
            good_click();
        }
    }
}

void open_sub_menu_of(MENU_ITEM* it, U32 count, bool hot) {
    M_SUB_MENU_PARAMETERS& p = it->parameters.submenu;
    // Declared without choices: there is no sub-menu to open.
    if (p.numberChoices == 0) {
        bad_click();
        return;
    }
    if (p.pt2Function) p.pt2Function();
    s.u32LastMainMenuIndex = static_cast<U32>(s.activeMenuItemIndex);
    s.MenuItemRange[s.menuLevel].selection = s.activeMenuItemIndex;
    s.bShowMenuList = TRUE;
    if (p.numberChoices == 1) {
        if (hot)
            good_click();
        else
            first_click(count);
        T_MENU_vActivateSubMenu(p.subMenuID);
    } else if (!p.bIsActive) {
        p.bIsActive = TRUE;
        it->value.u32Val = 0;
        if (hot)
            good_click();
        else
            first_click(count);
    } else {
        T_MENU_vActivateSubMenu(p.subMenuID + static_cast<S32>(it->value.u32Val));
    }
}

void show_confirm(U32 count) {
    s.bConfirmActive = TRUE;
    if (!s.bConfirmLayerShown) {
        U_VIEW_bRegisterLayer(T_MENU_vDrawConfirmMenuLayer, CONFIRM_MENU_LAYER, USED_BY_ALL, 0, 0,
                              TRUE, nullptr, nullptr, nullptr);
        s.bConfirmLayerShown = TRUE;
    }
    first_click(count);
}

void withdraw_confirm() {
    s.bConfirmActive = FALSE;
    withdraw_confirm_layer();
}

void east_action(MENU_ACTION_FP fn, BOOLEAN confirm, U32 count) {
    s.bShowMenuList = TRUE;
    if (!confirm) {
        if (s.activeMenu == INFO_MENU) T_MENU_vDoRemoveMenus(FALSE);
        if (fn) fn();
        return;
    }
    if (!s.bConfirmActive) {
        show_confirm(count);
        return;
    }
    withdraw_confirm();
    if (fn) fn();
    s.repeatActive = FALSE;
}

void east_action_list(MENU_ITEM* it, U32 count) {
    M_ACTION_LIST_PARAMETERS& p = it->parameters.actionList;
    if (!p.bIsActive) {
        s.bConfirmActive = FALSE;
        p.bIsActive = TRUE;
        it->value.u32Val = 0;
        first_click(count);
        return;
    }
    const U32 c = it->value.u32Val;
    if (c >= p.numberChoices) return;
    MENU_ACTION_FP fn = p.pt2Function ? p.pt2Function[c] : nullptr;
    // A list declared without confirmations confirms nothing.
    const bool confirm = p.bConfirm && p.bConfirm[c];
    if (!confirm) {
        if (s.activeMenu == INFO_MENU) T_MENU_vDoRemoveMenus(FALSE);
        if (fn) fn();
        return;
    }
    if (!s.bConfirmActive) {
        show_confirm(count);
        return;
    }
    withdraw_confirm();
    const bool hotList = it->control == M_ACTION_LIST && s.activeMenu == ZIPMENU_MENU;
    if (fn) fn();
    s.repeatActive = FALSE;
    if (hotList) {
        T_MENU_vDoRemoveMenus(FALSE);
        T_MENU_vActivateHotMenu();
    }
}

void T_MENU_vHandleCursorKeySide(bool east, U32 count, U32 n) {
    if (menu_now() - s.timer <= kSideKeyQuietMs) return;
    if (s.activeMenu == MAIN_MENU && !s.bMenuItemActive) {
        S32 t = s.activeTab;
        for (S32 i = 0; i < kTabs; ++i) {
            t = east ? (t + 1 > s.lastTabIndex ? 0 : t + 1) : (t - 1 < 0 ? s.lastTabIndex : t - 1);
            if (s.mainMenuTabs[t].bTabActive) {
                s.activeTab = t;
                s.activeMenuItemIndex = 0;
                s.TopMenuItem = 0;
                for (MENU_ITEM* it = s.mainMenuTabs[t].list.pFirstItem; it; it = it->pNextMenu)
                    T_MENU_vUpdateDisplayStrings(it, TRUE);
                good_click();
                T_MENU_vUpdateActiveMenuList();
                return;
            }
        }
        return;
    }
    if (s.bShowMenuList && s.activeMenu == ZIPMENU_MENU) s.bShowMenuList = FALSE;
    MENU_ITEM* it = selected_item();
    if (!it) return;
    switch (it->control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
    case M_SLIDER_VARIABLE_STEP: {
        M_SLIDER_PARAMETERS& p = it->parameters.slider;
        if (it->control == M_SLIDER_VARIABLE_STEP) {
            const F32 u = it->dataFormat == DF_FLOAT ? it->unitsValue.fVal
                                                     : static_cast<F32>(it->unitsValue.s32Val);
            const F32 l = it->dataFormat == DF_FLOAT ? p.accelStep1.fVal
                                                     : static_cast<F32>(p.accelStep1.s32Val);
            const F32 h = it->dataFormat == DF_FLOAT ? p.accelStep2.fVal
                                                     : static_cast<F32>(p.accelStep2.s32Val);
            const STEP_LEVEL step = T_MENU_eGetStepLevel(u, l, h, &n, east);
            if (it->dataFormat == DF_FLOAT)
                p.stepValue.fVal = static_cast<F32>(step);
            else
                p.stepValue.s32Val = static_cast<S32>(step);
        }
        const BOOLEAN moved =
            east ? T_MENU_bIncrementValue(it->DataType, &it->value, &it->unitsValue, it->dataFormat,
                                          it->units, p.maxValue, p.stepValue, n)
                 : T_MENU_bDecrementValue(it->DataType, &it->value, &it->unitsValue, it->dataFormat,
                                          it->units, p.minValue, p.maxValue, p.stepValue, n);
        if (moved)
            first_click(count);
        else
            bad_click();
        break;
    }
    case M_PROGRESS_BAR:
    case M_NUMERIC_ENTRY: {
        const Range r = range_of(it);
        const BOOLEAN moved =
            east ? T_MENU_bIncrementValue(it->DataType, &it->value, &it->unitsValue, it->dataFormat,
                                          it->units, *r.maxValue, *r.stepValue, n)
                 : T_MENU_bDecrementValue(it->DataType, &it->value, &it->unitsValue, it->dataFormat,
                                          it->units, *r.minValue, *r.maxValue, *r.stepValue, n);
        // A numeric entry is written on the way up even at its limit.
        if (moved || (east && it->control == M_NUMERIC_ENTRY)) write(r.key, it->value);
        if (moved)
            first_click(count);
        else
            bad_click();
        break;
    }
    case M_SELECTION_BOX:
    case M_SELECTION_BUTTONS: {
        M_SELECTION_BOX_PARAMETERS& p = it->parameters.selector;
        U32 c = p.CurSelection;
        if (east) {
            if (c + 1 < p.numberSelections)
                ++c;
            else if (s.bLoopSelections && p.numberSelections > 0)
                c = 0;
            else {
                bad_click();
                break;
            }
        } else {
            if (c == 0) {
                bad_click();
                break;
            }
            --c;
        }
        p.CurSelection = static_cast<U8>(c);
        first_click(count);
        if (p.pSelectionValueArray) it->value.u32Val = p.pSelectionValueArray[c];
        write(p.FourCharId, it->value);
        if (p.FourCharId == kCVAS) s.bShowMenuList = TRUE;
        selection_string(it);
        break;
    }
    case M_ACTION:
    case M_ACTION_EXT: {
        MENU_ACTION_FP fn = it->control == M_ACTION ? it->parameters.action.pt2Function
                                                    : it->parameters.actionExt.pt2Function;
        const BOOLEAN confirm = it->control == M_ACTION ? it->parameters.action.confirm
                                                        : it->parameters.actionExt.confirm;
        if (east) {
            east_action(fn, confirm, count);
        } else if (s.bConfirmActive) {
            s.bShowMenuList = TRUE;
            withdraw_confirm();
            first_click(count);
        } else {
            bad_click();
        }
        break;
    }
    case M_SUB_MENU:
        if (east) {
            open_sub_menu_of(it, count, false);
        } else {
            s.bShowMenuList = TRUE;
            if (it->parameters.submenu.bIsActive && it->parameters.submenu.numberChoices > 1) {
                collapse(it);
                first_click(count);
            } else {
                bad_click();
            }
        }
        break;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
        if (east) {
            east_action_list(it, count);
        } else {
            s.bShowMenuList = TRUE;
            if (s.bConfirmActive) {
                withdraw_confirm();
                first_click(count);
            } else if (it->parameters.actionList.bIsActive) {
                collapse(it);
                good_click();
            } else {
                bad_click();
            }
        }
        break;
    case M_CHECK_LIST:
        if (east && it->parameters.checkList.setCheck)
            it->parameters.checkList.setCheck(it->parameters.checkList.context);
        break;
    case M_CHECK_BOX:
        if (east) {
            good_click();
            if (it->parameters.checkList.setCheck)
                it->parameters.checkList.setCheck(it->parameters.checkList.context);
        }
        break;
    case M_ANGLE_ADJUST: {
        M_ANGLE_ADJUST_PARAMETERS& p = it->parameters.angleadjust;
        S32& v = it->value.s32Val;
        if (east) {
            v += p.stepValue.s32Val;
            if (v >= p.maxValue.s32Val) v -= p.maxValue.s32Val;
        } else {
            v -= p.stepValue.s32Val;
            if (v <= p.minValue.s32Val) v += p.maxValue.s32Val;
        }
        write(p.FourCharId, it->value);
        first_click(count);
        break;
    }
    default:
        break;
    }
}

void T_MENU_vHandleCursorKey(const MSG_KEY_CHANGE* pMsg) {
    const U32 n = pMsg->count < 20 ? 1 : pMsg->count - 19;
    switch (pMsg->cursor) {
    case CURSOR_NORTH:
        T_MENU_vHandleCursorKeyNorth();
        if (s.bReadoutMenuActivate)
            GUI_vRegisterReadoutSubMenuItems(static_cast<U32>(s.activeMenuItemIndex));
        break;
    case CURSOR_SOUTH:
        T_MENU_vHandleCursorKeySouth();
        if (s.bReadoutMenuActivate)
            GUI_vRegisterReadoutSubMenuItems(static_cast<U32>(s.activeMenuItemIndex));
        break;
    case CURSOR_EAST:
        T_MENU_vHandleCursorKeySide(true, pMsg->count, n);
        break;
    case CURSOR_WEST:
        T_MENU_vHandleCursorKeySide(false, pMsg->count, n);
        break;
    default:
        return;
    }
}

void T_MENU_vHandleMenuKey(ACTIVE_MENU activeMenu) {
    switch (activeMenu) {
    case NO_MENU: {
        BOOLEAN remote = FALSE, valid = FALSE;
        if (H_DATABASE_bFetchBoolean(kRMNU, &remote, &valid, nullptr) && valid && remote) {
            T_NAV_vSetNavUINote(&lang::Another_menu_open, nullptr, FALSE);
            bad_click();
        } else {
            T_MENU_vActivateHotMenu();
            good_click();
        }
        break;
    }
    case ZIPMENU_MENU:
        if (s.bConfirmActive)
            T_MENU_vDoRemoveMenus(FALSE);
        else
            T_MENU_vActivateMainMenu();
        good_click();
        break;
    case MAIN_MENU:
    case ZIPMENU_SUB_MENU:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
        GUI_vResetReadoutSubMenuStatus();
        T_MENU_vDoRemoveMenus(FALSE);
        good_click();
        break;
    case INFO_MENU:
    case FLOATING_MENU:
    case INFO_SUB_MENU:
        bad_click();
        break;
    default:
        break;
    }
    GUI_vResetReadoutSubMenuStatus();
    s.bReadoutMenuActivate = FALSE;
}

void leave_level() {
    const S32 level = s.menuLevel;
    const bool mainSub = s.activeMenu >= MAIN_SUB_MENU && s.activeMenu <= MAIN_SUB_MENU_3;
    if (mainSub) {
        s.BottomMenuItem = s.MenuItemRange[level - 1].bottom;
        GUI_vUpdateReadoutMenuItems();
        if (level == 1) s.u32LastMainMenuIndex = static_cast<U32>(s.MenuItemRange[0].selection);
    }
    s.pReturnTo = s.subMenuCallingItem[level];
    s.subMenuCallingItem[level] = nullptr;
    s.activeMenuItemIndex = s.MenuItemRange[level - 1].selection;
    s.menuLevel = level - 1;
    const ACTIVE_MENU back = s.callingMenu[s.menuLevel];
    s.callingMenu[s.menuLevel] = NO_MENU;
    s.TopSubMenuItem = s.MenuItemRange[s.menuLevel].top;
    write_cmnu(back);
    if (!(back >= MAIN_SUB_MENU && back <= MAIN_SUB_MENU_3)) {
        unregister_layer(SUB_MENU_LAYER);
        s.activeMenuItemIndex = static_cast<S32>(s.u32LastMainMenuIndex);
    }
    T_MENU_vUpdateActiveMenuList();
}

void T_MENU_vHandleExitKey(ACTIVE_MENU activeMenu) {
    s.bMenuHidden = FALSE;
    if (s.bQuickConfigMenuDisplayed) {
        // The start-up task owns the quick configuration: it withdraws the
        // menu's layer, keys and items and keeps the choices.
        T_STARTUP_vRemoveQuickConfigMenu();
        s.bQuickConfigMenuDisplayed = FALSE;
        write_cmnu(NO_MENU);
    }
    MENU_ITEM* it = selected_item();
    switch (activeMenu) {
    case ZIPMENU_MENU:
    case INFO_MENU:
    case FLOATING_MENU:
    case SINGLE_CENTERED_MENU:
        if (s.bConfirmActive) {
            withdraw_confirm();
        } else if (is_expanded(it)) {
            collapse(it);
        } else {
            const MENU_ACTION_FP onExit = activeMenu == FLOATING_MENU &&
                                                  s.activeFloatingMenu >= 0 &&
                                                  s.activeFloatingMenu < kFloatingMenus
                                              ? s.floatingMenus[s.activeFloatingMenu].ExitKeyHandler
                                              : nullptr;
            T_MENU_vDoRemoveMenus(FALSE);
            if (onExit) onExit();
        }
        break;
    case MAIN_MENU:
        if (s.bConfirmActive) {
            withdraw_confirm();
        } else if (!s.bMenuItemActive) {
            T_MENU_vDoRemoveMenus(FALSE);
        } else if (is_expanded(it)) {
            collapse(it);
        } else {
            s.bMenuItemActive = FALSE;
            s.activeMenuItemIndex = 0;
            s.TopMenuItem = 0;
            T_MENU_vUpdateBottomMenuIndex(kRows);
        }
        break;
    case ZIPMENU_SUB_MENU:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
    case INFO_SUB_MENU:
        // Leaving the readout slots' list ends the choosing of readouts.
        if (it && it->control == M_SELECTION_BOX) s.bReadoutMenuActivate = FALSE;
        if (s.bConfirmActive)
            withdraw_confirm();
        else if (is_expanded(it))
            collapse(it);
        else if (s.menuLevel > 0)
            leave_level();
        break;
    default:
        break;
    }
    good_click();
    GUI_vResetReadoutSubMenuStatus();
}

void T_MENU_vHandleGotoKey() {
    if (s.activeMenu == FLOATING_MENU && s.activeFloatingMenu >= 0 &&
        s.activeFloatingMenu < kFloatingMenus &&
        s.floatingMenus[s.activeFloatingMenu].GoToKeyHandler) {
        s.floatingMenus[s.activeFloatingMenu].GoToKeyHandler();
        return;
    }
    // The go-to menu's entries: GOTO goes to the cursor waypoint whichever
    // entry is selected; the menus close when the clear mail arrives.
    const MENU_ITEM* it = selected_item();
    if (s.activeMenu == INFO_MENU && it && it->priority >= MENU_GO_TO_WAYPOINT &&
        it->priority <= MENU_GOTO_ROUTE4) {
        ui_engine().pfGoToWaypointInMenu();
        U_MENU_vClearMenus();
        return;
    }
    bad_click();
}

void T_MENU_vHandleInfoKey() {
    MENU_ITEM* it = selected_item();
    if (s.activeMenu == INFO_MENU) {
        good_click();
        T_MENU_vDoRemoveMenus(FALSE);
        return;
    }
    if (s.activeMenu == FLOATING_MENU && it && it->control == M_ANGLE_ADJUST) {
        good_click();
        MENU_ACTION_FP cb = it->parameters.angleadjust.fnCbOnInfo;
        T_MENU_vDoRemoveMenus(FALSE);
        if (cb) cb();
        return;
    }
    bool acted = false;
    if (s.bReadoutMenuActivate) {
        if (!GUI_vGetReadoutSubMenuStatus()) {
            // On a readout slot: open the category it shows, listing the
            // items that fit the slot.
            s.MenuItemRange[s.menuLevel].selection = s.activeMenuItemIndex;
            s.u32LastMainMenuIndex = static_cast<U32>(s.activeMenuItemIndex);
            LANG_TEXT* category = nullptr;
            GUI_pGetCurrentItemName(static_cast<U32>(s.activeMenuItemIndex), &category);
            const S32 level = s.menuLevel;
            T_MENU_vActiveSubMenuByMenuName(category);
            // An empty category has sounded its bad click already.
            if (s.menuLevel != level) good_click();
            return;
        }
        if (it && it->control == M_CHECK_LIST && it->parameters.checkList.setCheck) {
            it->parameters.checkList.setCheck(it->parameters.checkList.context);
            acted = true;
        }
    } else if (it && it->control == M_CHECK_LIST && it->parameters.checkList.setCheck &&
               !GUI_vGetReadoutSubMenuStatus()) {
        it->parameters.checkList.setCheck(it->parameters.checkList.context);
        acted = true;
    }
    if (!it) {
        bad_click();
        return;
    }
    switch (it->control) {
    case M_ACTION_HOT:
        if (it->parameters.action.pt2Function) it->parameters.action.pt2Function();
        good_click();
        break;
    case M_SUB_MENU_HOT:
        open_sub_menu_of(it, 1, true);
        break;
    case M_CHECK_BOX:
        if (it->parameters.checkList.setCheck)
            it->parameters.checkList.setCheck(it->parameters.checkList.context);
        good_click();
        break;
    default:
        if (acted)
            good_click();
        else
            bad_click();
        break;
    }
}

} // namespace

U32 menu_now(void) {
    return s.keyTimeMs ? s.keyTimeMs : ui_clock_ms();
}

void good_click(void) {
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
void bad_click(void) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}

U8 T_MENU_u8FindPrecision(F32 stepValue) {
    const S32 p = static_cast<S32>(std::lround(stepValue * 1000.0f));
    if (p % 1000 == 0) return 0;
    if (p % 100 == 0) return 1;
    if (p % 10 == 0) return 2;
    return 3;
}

void T_MENU_vUpdateDisplayStrings(MENU_ITEM* currentItem, BOOLEAN bForceUpdate) {
    MENU_ITEM* it = currentItem;
    if (!it) return;
    switch (it->control) {
    case M_SLIDER:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE:
    case M_PROGRESS_BAR:
    case M_NUMERIC_ENTRY:
        range_strings(it, bForceUpdate);
        break;
    case M_SELECTION_BOX:
        selection_string(it);
        break;
    case M_CHECK_LIST:
    case M_CHECK_BOX:
        it->unitsValue.u32Val =
            it->parameters.checkList.getCheck
                ? it->parameters.checkList.getCheck(it->parameters.checkList.context)
                : 0;
        break;
    case M_ANGLE_ADJUST:
        copy_text(it->value_string, selected_item() == it ? "" : text(it->pMenuTitle));
        break;
    case M_ACTION:
    case M_ACTION_HOT:
    case M_ACTION_EXT:
    case M_SUB_MENU:
    case M_SUB_MENU_HOT:
        it->value_string[0] = 0;
        break;
    default:
        break;
    }
}

namespace {

// The display value back in internal units, stored by the format.
void store_internal(DB_DATA_TYPE* value, const DB_DATA_TYPE& u, DATA_FORMAT f, DATA_TYPE type,
                    UNIT_TYPE units) {
    if (f == DF_FLOAT) {
        value->fVal = static_cast<F32>(dConvertToInternal(u.fVal, type, units));
    } else if (f == DF_UNSIGNED32) {
        value->u32Val = static_cast<U32>(std::lround(dConvertToInternal(u.u32Val, type, units)));
    } else {
        value->s32Val = static_cast<S32>(std::lround(dConvertToInternal(u.s32Val, type, units)));
    }
}

// n steps up (dir +1) or down (dir -1) within [lo, hi], for the whole-number
// formats; false when already at the limit.
template <typename T> bool step_whole(T& u, T lo, T hi, T step, U32 n, int dir) {
    if (dir > 0) {
        if (u >= hi) {
            u = hi;
            return false;
        }
        const S64 next = static_cast<S64>(u) + static_cast<S64>(n) * step;
        u = next > static_cast<S64>(hi) ? hi : static_cast<T>(next);
        return true;
    }
    if (u <= lo) {
        u = lo;
        return false;
    }
    // Below the minimum, or wrapped round past zero.
    const S64 next = static_cast<S64>(u) - static_cast<S64>(n) * step;
    u = (next < static_cast<S64>(lo) || next > static_cast<S64>(hi)) ? lo : static_cast<T>(next);
    return true;
}

// Float values snap to the step grid.
bool step_float(F32& u, F32 lo, F32 hi, F32 step, U32 n, int dir) {
    if (dir > 0 ? u >= hi : u <= lo) {
        u = dir > 0 ? hi : lo;
        return false;
    }
    const F32 steps = static_cast<F32>(std::lround(u / step) + dir * static_cast<long>(n));
    u = dir > 0 ? std::min(hi, steps * step) : std::max(lo, steps * step);
    return true;
}

BOOLEAN change_value(DATA_TYPE type, DB_DATA_TYPE* value, DB_DATA_TYPE* u, DATA_FORMAT f,
                     UNIT_TYPE units, DB_DATA_TYPE lo, DB_DATA_TYPE hi, DB_DATA_TYPE step, U32 n,
                     int dir) {
    bool moved;
    if (f == DF_FLOAT)
        moved = step_float(u->fVal, lo.fVal, hi.fVal, step.fVal, n, dir);
    else if (f == DF_UNSIGNED32)
        moved = step_whole<U32>(u->u32Val, lo.u32Val, hi.u32Val, step.u32Val, n, dir);
    else
        moved = step_whole<S32>(u->s32Val, lo.s32Val, hi.s32Val, step.s32Val, n, dir);
    store_internal(value, *u, f, type, units);
    return moved ? TRUE : FALSE;
}

} // namespace

BOOLEAN T_MENU_bIncrementValue(DATA_TYPE dataType, DB_DATA_TYPE* value, DB_DATA_TYPE* unitsValue,
                               DATA_FORMAT dataFormat, UNIT_TYPE currentUnits,
                               DB_DATA_TYPE maxValue, DB_DATA_TYPE stepValue, U32 u32Count) {
    // The lower limit plays no part going up.
    return change_value(dataType, value, unitsValue, dataFormat, currentUnits, maxValue, maxValue,
                        stepValue, u32Count, +1);
}

BOOLEAN T_MENU_bDecrementValue(DATA_TYPE dataType, DB_DATA_TYPE* value, DB_DATA_TYPE* unitsValue,
                               DATA_FORMAT dataFormat, UNIT_TYPE currentUnits,
                               DB_DATA_TYPE minValue, DB_DATA_TYPE maxValue, DB_DATA_TYPE stepValue,
                               U32 u32Count) {
    return change_value(dataType, value, unitsValue, dataFormat, currentUnits, minValue, maxValue,
                        stepValue, u32Count, -1);
}

STEP_LEVEL T_MENU_eGetStepLevel(F32 val, F32 lowerStep, F32 upperStep, U32* increment,
                                BOOLEAN bUp) {
    const F32 n = static_cast<F32>(*increment);
    const STEP_LEVEL range = val <= lowerStep   ? VAR_STEP_1
                             : val <= upperStep ? VAR_STEP_2
                                                : VAR_STEP_3;
    if (bUp) {
        switch (range) {
        case VAR_STEP_1:
            if (val > lowerStep - n) {
                *increment = 1;
                return VAR_STEP_2;
            }
            return VAR_STEP_1;
        case VAR_STEP_2:
            if (val < upperStep - 5 * n) return VAR_STEP_2;
            *increment = 1;
            return VAR_STEP_3;
        default:
            return VAR_STEP_3;
        }
    }
    switch (range) {
    case VAR_STEP_1:
        return VAR_STEP_1;
    case VAR_STEP_2:
        if (val < lowerStep + 5 * n) *increment = 1;
        return VAR_STEP_2;
    default:
        if (val >= upperStep + 10 * n) return VAR_STEP_3;
        *increment = 1;
        return VAR_STEP_2;
    }
}

BOOLEAN T_MENU_bMoveUpMenuList(U8 u8MaxMenuItems) {
    S32& top = top_row();
    if (s.activeMenuItemIndex == 0) {
        if (s.activeMenu != MAIN_MENU) return FALSE;
        s.bMenuItemActive = FALSE;
        top = 0;
        return TRUE;
    }
    if (s.activeMenuItemIndex == top) --top;
    --s.activeMenuItemIndex;
    T_MENU_vUpdateBottomMenuIndex(u8MaxMenuItems);
    return TRUE;
}

BOOLEAN T_MENU_bMoveDownMenuList(U8 u8MaxMenuItems) {
    S32& top = top_row();
    if (s.numActiveMenuItems == 0) return FALSE;
    if (s.activeMenuItemIndex >= s.numActiveMenuItems - 1) return FALSE;
    if (s.activeMenuItemIndex == s.BottomMenuItem) ++top;
    ++s.activeMenuItemIndex;
    T_MENU_vUpdateBottomMenuIndex(u8MaxMenuItems);
    return TRUE;
}

void T_MENU_vHandleKeys(const MSG_KEY_CHANGE* pMsg) {
    if (s.pExitTimer) {
        if (pMsg->key == KEY_MASK_EXIT) return;
        T_MENU_vEndExitTimer();
    }
    const bool press = pMsg->state == KEY_DOWN;
    const ACTIVE_MENU open = s.activeMenu;
    if (s.bMenuHidden && pMsg->key != KEY_MASK_EXIT) {
        // Hidden: only EXIT acts.
    } else if (pMsg->key == KEY_MASK_MENU) {
        if (press) T_MENU_vHandleMenuKey(open);
    } else if (open == NO_MENU) {
        // A key that outlived its menu.
    } else if (pMsg->key == KEY_MASK_CURSOR) {
        MENU_ITEM* it = selected_item();
        const bool side = pMsg->cursor == CURSOR_EAST || pMsg->cursor == CURSOR_WEST;
        if (it && side && (it->control == M_ACTION_HOT || it->control == M_SUB_MENU_HOT)) {
            if (press && pMsg->cursor == CURSOR_EAST) {
                if (it->control == M_SUB_MENU_HOT)
                    open_sub_menu_of(it, 1, true);
                else if (s.bShowMenuList && it->parameters.action.pt2Function)
                    it->parameters.action.pt2Function();
            }
        } else {
            const bool reversed = s.repeatActive && pMsg->cursor != s.u32LastCursorDown;
            if (!press || reversed || (it && it->control == M_SLIDER_IMMEDIATE))
                if (it) write_slider_if_moved(it);
            if (!press) {
                s.repeatActive = FALSE;
                return;
            }
            s.repeatActive = TRUE;
            s.u32LastCursorDown = pMsg->cursor;
            T_MENU_vHandleCursorKey(pMsg);
        }
    } else if (!press) {
        return;
    } else if (pMsg->key == KEY_MASK_EXIT) {
        T_MENU_vHandleExitKey(open);
    } else if (pMsg->key == KEY_MASK_GOTO) {
        T_MENU_vHandleGotoKey();
    } else if (pMsg->key == KEY_MASK_INFO) {
        T_MENU_vHandleInfoKey();
    } else {
        bad_click();
    }
    if (!press) return;
    // Value changes of sliders redraw at the ordinary pace; everything else
    // at once.
    const MENU_ITEM* it = selected_item();
    const bool side = pMsg->key == KEY_MASK_CURSOR &&
                      (pMsg->cursor == CURSOR_EAST || pMsg->cursor == CURSOR_WEST);
    if (it && s.activeMenu != NO_MENU &&
        (it->control == M_SLIDER || it->control == M_SLIDER_IMMEDIATE ||
         it->control == M_ANGLE_ADJUST || (it->control == M_SLIDER_VARIABLE_STEP && side)))
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
    else
        T_VIEW_vRequestExpeditedViewUpdate();
}

} // namespace tmenu

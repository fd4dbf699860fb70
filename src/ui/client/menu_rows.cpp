// Main-menu rows declared from their owners' tables.
#include "ui/client/menu_rows.h"

#include "core/runtime/h_database.h"
#include "core/runtime/model_features.h"
#include "core/runtime/u_convert.h"

BOOLEAN register_menu_row(const MENU_ROW& row) {
    return register_menu_row_choices(row, row.choices);
}

BOOLEAN register_menu_row_choices(const MENU_ROW& row, MENU_CHOICE_LIST choices) {
    switch (row.kind) {
    case MENU_ROW_KIND::SELECTOR:
        return U_MENU_bRegisterMainSelectorMenu(row.text, row.tab, row.place, row.key,
                                                choices.count, choices.texts, choices.values,
                                                row.level);
    case MENU_ROW_KIND::SLIDER:
        return U_MENU_bRegisterMainSliderMenu(row.text, row.tab, row.place, row.key, row.limits,
                                              row.lowText, nullptr, row.suffix, row.level);
    case MENU_ROW_KIND::PROGRESS:
        return U_MENU_bRegisterMainProgBarMenu(row.text, row.tab, row.place, row.key, row.limits,
                                               row.lowText, nullptr, row.suffix, row.level);
    case MENU_ROW_KIND::STEP_SLIDER:
        return U_MENU_bRegisterMainVarStepSliderMenu(row.text, row.tab, row.place, row.key,
                                                     row.limits, row.steps, row.lowText, nullptr,
                                                     row.suffix, row.level);
    case MENU_ROW_KIND::ICON_SELECTOR:
        return U_MENU_bRegisterMainIconSelectorMenu(row.text, row.tab, row.place, row.key,
                                                    choices.count, row.icons, choices.values,
                                                    row.level);
    case MENU_ROW_KIND::ACTION:
    case MENU_ROW_KIND::SUB_MENU:
        break;
    }
    return FALSE;
}

BOOLEAN register_menu_action_row(const MENU_ROW& row, MENU_ACTION_FP fn) {
    return U_MENU_bRegisterMainActionMenu(row.text, row.tab, row.place, fn, row.confirm, row.level);
}

BOOLEAN register_menu_sub_menu_row(const MENU_ROW& row) {
    // The menu task keeps the list's address while the item is declared:
    // the title's own address is a list of one.
    LANG_TEXT* const* names = &row.text;
    return U_MENU_bRegisterMainSubMenu(row.text, row.tab, row.place, names, names, nullptr, 1,
                                       row.level);
}

BOOLEAN unregister_menu_row(const MENU_ROW& row) {
    return U_MENU_bUnregisterMainMenuItem(row.text, row.tab);
}

void write_menu_row_default(const MENU_ROW& row, U32 priority) {
    switch (row.startsKind) {
    case MENU_ROW_DEFAULT::NONE:
        break;
    case MENU_ROW_DEFAULT::U32:
        H_DATABASE_bUpdateEverythingU32(row.key, static_cast<U32>(row.starts), priority, D_UNKNOWN,
                                        nullptr, DB_NO_TIMEOUT);
        break;
    case MENU_ROW_DEFAULT::BOOL:
        H_DATABASE_bUpdateEverythingBoolean(row.key, row.starts != 0 ? TRUE : FALSE, priority,
                                            D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
        break;
    case MENU_ROW_DEFAULT::DEPTH: {
        const double metres = MODEL_bDomesticModel()
                                  ? dConvertToInternal(row.startsFeet, D_DISTANCE, U_FEET)
                                  : dConvertToInternal(row.starts, D_DISTANCE, U_METRES);
        H_DATABASE_bUpdateEverythingFloat(row.key, static_cast<F32>(metres), priority, D_DEPTH,
                                          nullptr, DB_NO_TIMEOUT);
        break;
    }
    case MENU_ROW_DEFAULT::SPEED:
        H_DATABASE_bUpdateEverythingFloat(row.key, static_cast<F32>(row.starts), priority, D_SPEED,
                                          nullptr, DB_NO_TIMEOUT);
        break;
    }
}

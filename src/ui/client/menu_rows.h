// A main-menu row as its owner lists it in its table: the title, the tab,
// the place (its MENU_PRIORITY: the sort key within the tab; a table that
// orders its rows gives the places of rows the catalogue has none for, see
// menu_rows_placed), the settings
// item it edits, the kind of control with its choices or limits, and the
// value the item starts with. Owners keep their rows in one constexpr table
// and register them from it, so a row is written once and the tests read
// the same table.
//
// The tables hold no call-backs: an action row's function is named where
// the owner registers it, so a program that only reads a table (a test)
// links none of the owner's code.
#pragma once

#include "core/runtime/datatypes.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_menu.h"

#include <array>
#include <cstddef>

// One choice of a selector: its text and the value written to the key.
struct MENU_CHOICE {
    LANG_TEXT* text;
    S32 value;
};

// A selector's choices as the menu task takes them: two lists that stay
// where they are while the item is declared.
struct MENU_CHOICE_LIST {
    LANG_TEXT* const* texts;
    const U32* values;
    U32 count;
};

// Choices laid out once at compile time as the two lists.
template <size_t N> struct MENU_CHOICES {
    LANG_TEXT* texts[N];
    U32 values[N];
    constexpr operator MENU_CHOICE_LIST() const { return {texts, values, static_cast<U32>(N)}; }
};

template <size_t N> constexpr MENU_CHOICES<N> menu_choices(const MENU_CHOICE (&choices)[N]) {
    MENU_CHOICES<N> out{};
    for (size_t i = 0; i < N; ++i) {
        out.texts[i] = choices[i].text;
        out.values[i] = static_cast<U32>(choices[i].value);
    }
    return out;
}

enum class MENU_ROW_KIND : U8 {
    SELECTOR,
    SLIDER,
    ACTION,
    SUB_MENU,
    PROGRESS,      // a slider drawn as a bar
    STEP_SLIDER,   // a slider whose step grows with the value
    ICON_SELECTOR, // a selector of pictures
};

// The value a row's item starts with; DEPTH is given in metres and, for a
// domestic model, in feet.
enum class MENU_ROW_DEFAULT : U8 { NONE, U32, BOOL, DEPTH, SPEED };

struct MENU_ROW {
    LANG_TEXT* text;
    LANG_TEXT* tab;
    MENU_PRIORITY place;
    FOURCHARID key;
    MENU_ROW_KIND kind;
    MENU_USER_LEVEL level;
    MENU_CHOICE_LIST choices;                // SELECTOR
    const MENU_LIMITS* limits;               // SLIDER
    LANG_TEXT* lowText;                      // SLIDER: shown at the minimum ("Off"), or none
    LANG_TEXT* suffix;                       // SLIDER: after the value, or none
    BOOLEAN confirm;                         // ACTION: asked before it runs
    MENU_ROW_DEFAULT startsKind;             // the item's default
    double starts;                           // U32, BOOL, SPEED (internal units), DEPTH in metres
    double startsFeet;                       // DEPTH on a domestic model
    const MENU_STEP_LEVELS* steps = nullptr; // STEP_SLIDER
    const ICON* const* icons = nullptr;      // ICON_SELECTOR: one per choice value

    // The row with its item's default.
    constexpr MENU_ROW starting(MENU_ROW_DEFAULT kind, double value, double feet = 0) const {
        MENU_ROW r = *this;
        r.startsKind = kind;
        r.starts = value;
        r.startsFeet = feet;
        return r;
    }
};

constexpr MENU_ROW menu_selector(LANG_TEXT* text, LANG_TEXT* tab, MENU_PRIORITY place,
                                 FOURCHARID key, MENU_CHOICE_LIST choices, MENU_USER_LEVEL level) {
    return {text,    tab,     place,   key,   MENU_ROW_KIND::SELECTOR, level, choices,
            nullptr, nullptr, nullptr, FALSE, MENU_ROW_DEFAULT::NONE,  0,     0};
}

constexpr MENU_ROW menu_slider(LANG_TEXT* text, LANG_TEXT* tab, MENU_PRIORITY place, FOURCHARID key,
                               const MENU_LIMITS* limits, LANG_TEXT* lowText, LANG_TEXT* suffix,
                               MENU_USER_LEVEL level) {
    return {text,   tab,     place,  key,   MENU_ROW_KIND::SLIDER,  level, {},
            limits, lowText, suffix, FALSE, MENU_ROW_DEFAULT::NONE, 0,     0};
}

constexpr MENU_ROW menu_action(LANG_TEXT* text, LANG_TEXT* tab, MENU_PRIORITY place,
                               BOOLEAN confirm, MENU_USER_LEVEL level) {
    return {text,    tab,     place,   0,       MENU_ROW_KIND::ACTION,  level, {},
            nullptr, nullptr, nullptr, confirm, MENU_ROW_DEFAULT::NONE, 0,     0};
}

// `suffix` is shown after the value, or none.
constexpr MENU_ROW menu_progress(LANG_TEXT* text, LANG_TEXT* tab, MENU_PRIORITY place,
                                 FOURCHARID key, const MENU_LIMITS* limits, MENU_USER_LEVEL level,
                                 LANG_TEXT* suffix = nullptr) {
    MENU_ROW r = menu_slider(text, tab, place, key, limits, nullptr, suffix, level);
    r.kind = MENU_ROW_KIND::PROGRESS;
    return r;
}

constexpr MENU_ROW menu_step_slider(LANG_TEXT* text, LANG_TEXT* tab, MENU_PRIORITY place,
                                    FOURCHARID key, const MENU_LIMITS* limits,
                                    const MENU_STEP_LEVELS* steps, LANG_TEXT* lowText,
                                    MENU_USER_LEVEL level) {
    MENU_ROW r = menu_slider(text, tab, place, key, limits, lowText, nullptr, level);
    r.kind = MENU_ROW_KIND::STEP_SLIDER;
    r.steps = steps;
    return r;
}

// `values` gives the count; `icons` holds one picture per value.
constexpr MENU_ROW menu_icon_selector(LANG_TEXT* text, LANG_TEXT* tab, MENU_PRIORITY place,
                                      FOURCHARID key, const ICON* const* icons,
                                      MENU_CHOICE_LIST values, MENU_USER_LEVEL level) {
    MENU_ROW r = menu_selector(text, tab, place, key, values, level);
    r.kind = MENU_ROW_KIND::ICON_SELECTOR;
    r.icons = icons;
    return r;
}

// A sub-menu of the tab, which its owner fills.
constexpr MENU_ROW menu_sub_menu(LANG_TEXT* text, LANG_TEXT* tab, MENU_PRIORITY place,
                                 MENU_USER_LEVEL level) {
    return {text,    tab,     place,   0,     MENU_ROW_KIND::SUB_MENU, level, {},
            nullptr, nullptr, nullptr, FALSE, MENU_ROW_DEFAULT::NONE,  0,     0};
}

// An entry of an owner's table: the row and the enum value that names it.
// An owner lists its entries in the order its enum names them.
template <typename Name> struct MENU_ROW_ENTRY {
    Name name;
    MENU_ROW row;
};

// An owner's table whose entries (`name`, `row`) are named by an enum in the
// order of the table: whether they are, and the row of a name.
template <typename Entry, size_t N> constexpr bool menu_rows_in_order(const Entry (&rows)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(rows[i].name) != i) return false;
    return true;
}

template <typename Entry, size_t N, typename Name>
constexpr const MENU_ROW& menu_row_named(const Entry (&rows)[N], Name name) {
    return rows[static_cast<size_t>(name)].row;
}

// Written as the place of a row the catalogue has no place for: the row
// takes the next place after the row above it (menu_place_after the last
// catalogue place above, one step more for each such row between).
inline constexpr MENU_PRIORITY kPlaceAfterRowAbove = static_cast<MENU_PRIORITY>(-2);

// A table written in the order of its rows' places, with the places of
// the rows written kPlaceAfterRowAbove given. A table whose catalogue places
// do not ascend down the table does not build: the order a person sees is
// the table's. `Row` is a MENU_ROW or a record holding one as `row`.
template <typename Row, size_t N> constexpr std::array<Row, N> menu_rows_placed(Row (&&rows)[N]) {
    std::array<Row, N> out{};
    MENU_PRIORITY above = NO_PRIORITY;
    U32 step = 0;
    for (size_t i = 0; i < N; ++i) {
        out[i] = rows[i];
        MENU_ROW& row = [&]() -> MENU_ROW& {
            if constexpr (requires { out[i].row; })
                return out[i].row;
            else
                return out[i];
        }();
        if (row.place == kPlaceAfterRowAbove) {
            if (above == NO_PRIORITY) throw "the first row of a table needs a catalogue place";
            if (++step >= 256) throw "too many rows after one catalogue place";
            row.place = menu_place_after(above, step);
            continue;
        }
        if (row.place < above || (step != 0 && row.place == above))
            throw "the table's rows are not in the order of their places";
        above = row.place;
        step = 0;
    }
    return out;
}

// The choices of a selector whose owner finds them at run time (the cards
// or folders there are) and gives them as it declares the row.
inline constexpr MENU_CHOICE_LIST kChoicesAtRunTime = {nullptr, nullptr, 0};

// Declares a SELECTOR, SLIDER, PROGRESS, STEP_SLIDER or ICON_SELECTOR row in the main menu;
// `choices` in place of the row's own (a selector offering part of its list, or those found at run
// time).
BOOLEAN register_menu_row(const MENU_ROW& row);
BOOLEAN register_menu_row_choices(const MENU_ROW& row, MENU_CHOICE_LIST choices);
// Declares an ACTION row that runs `fn`.
BOOLEAN register_menu_action_row(const MENU_ROW& row, MENU_ACTION_FP fn);
// Declares a SUB_MENU row holding the one sub-menu of the row's title; the
// row is one of a table, whose address the menu task keeps.
BOOLEAN register_menu_sub_menu_row(const MENU_ROW& row);
BOOLEAN unregister_menu_row(const MENU_ROW& row);

// Writes the row's default to its item with `priority`, a depth in the
// model's own unit.
void write_menu_row_default(const MENU_ROW& row, U32 priority);

// What the menu layers show, as the menu task prepares it and the draws
// read it: the fonts and measures both use, and where each kind of menu
// hangs its rows. Everything here is used under RES_MENU.
#pragma once

#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "ui/framework/t_menu_internal.h"
#include "ui/client/u_fonts.h"

namespace tmenu {

constexpr S32 kRowHeight = 60;
constexpr S32 kRowPitch = 59;
constexpr S32 kMaxWidth = 637;
constexpr S32 kHotTop = 476;

inline const FONT_DEF* f16() {
    return std_16x17_font_def_ptr;
}
inline const FONT_DEF* f11() {
    return std_11x14_font_def_ptr;
}

inline const char* text(LANG_TEXT* t) {
    return t ? (*t)[nCurrentLanguage] : "";
}

inline S32 width(const FONT_DEF* f, const char* s) {
    return (f && s) ? static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)))
                    : 0;
}
inline S32 height(const FONT_DEF* f) {
    return f ? static_cast<S32>(G_FONTS_u32GetHeight(f)) : 0;
}

inline S32 icon_w(const ICON* ic) {
    return ic ? ic->nWidth : 0;
}

// Where a menu's rows hang: the rows' left x, the y the first shown row
// hangs from, the row width, and the first and last rows shown.
struct RowsPlace {
    S32 x, top, w, first, last;
};

// The rows of the hot menu (its whole list), of the main menu below its
// tab bar, of a sub-menu (also info, floating and single-centred menus)
// and of the quick menu, from the prepared width.
RowsPlace hot_rows(void);
RowsPlace main_rows(void);
RowsPlace sub_rows(void);
RowsPlace quick_rows(void);
// The height of the quick menu's panel (its caption and rows).
S32 quick_panel_height(void);

// The main menu's tab bar: the tabs shown, the active tab's width and the
// width the tabs take.
struct TabBar {
    S32 shown, activeW, tabsW;
};
TabBar tab_bar(void);
S32 tab_bar_height(void);
// The name over the open sub-menu (or info or floating menu).
const char* sub_menu_name(void);
// The room of a numeric entry's box.
U32 T_MENU_u32FindNumericEntryBoxWidth(const CONTROL_PARAMETERS* p, DATA_FORMAT f);

} // namespace tmenu

// The pop-up edit window every form of the manager is: rows of labelled
// values stepped position by position, a button row, "Save Changes?" on a
// changed window, and the undo of a group or route edit.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "graphics/color.h"
#include "graphics/g_nav_icons.h"
#include "graphics/raster/gp_gl.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "lang/readouts.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_fonts.h"
#include "ui/client/ui_draw.h"
#include "nav/note/t_nav_note.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using ui_draw::box;
using ui_draw::put;
using ui_draw::width;

// Flags and counters of the forms that create items (set by their owners).
S32 g_wpmNewGroupCreated = 0;
S32 g_wpmNewWaypointCreated = 0;
S32 g_wpmNewRouteCreated = 0;
extern S32 g_wpmOldGroupCount2Name;
extern S32 g_wpmOldWaypointCount2Name;
BOOLEAN g_wpmMarkFlag = FALSE;
S32 g_wpmSearchbyFlag = 0;
S16 g_wpmSearchByIconCategorySelection = 0;
// Backups of the route and group edits, for "Exit and Discard?".
ROUTE g_wpmRouteBackupForEdit;
U16 g_wpmRouteIndexBackupForEdit = NAV_NO_ID;
U16 g_wpmRouteIndexBackupForDelete = NAV_NO_ID;
U16 g_wpmNewAddedItemParentGroupID = NAV_NO_ID;
U16 g_wpmGroupIndexBackupForDelete = NAV_NO_ID;

namespace wpm {
bool g_keepFormOpen = false;

void refuse_share_change(LANG_TEXT* error) {
    T_NAV_vSetNavUIError(error);
    g_keepFormOpen = true;
}

namespace {
// Each open form's row values as it opened, by its rows (a form may open
// over another one).
std::map<const EDIT_FIELD*, std::vector<std::string>> s_openedValues;

// A text row's value is its text, trailing blanks aside (Right extends a
// text with a blank); any other row's value is its bytes, where 0 and the
// code of a blank are two values.
std::string row_value(const EDIT_FIELD& f) {
    if (!f.value_string) return std::string();
    const size_t n = std::max<size_t>(f.string_len, 1);
    if (f.type != EDIT_TYPE_CHAR) return std::string(f.value_string, n);
    std::string v(f.value_string, strnlen(f.value_string, n));
    v.erase(v.find_last_not_of(' ') + 1);
    return v;
}
} // namespace

void remember_form_values(const EDIT_FIELD* rows) {
    std::vector<std::string>& values = s_openedValues[rows];
    values.clear();
    for (const EDIT_FIELD* f = rows; f && f->name; ++f)
        values.push_back(row_value(*f));
}

bool form_values_changed(const EDIT_FIELD* rows) {
    const auto it = s_openedValues.find(rows);
    if (it == s_openedValues.end()) return true;
    size_t n = 0;
    for (const EDIT_FIELD* f = rows; f && f->name; ++f, ++n)
        if (n >= it->second.size() || row_value(*f) != it->second[n]) return true;
    return n != it->second.size();
}
} // namespace wpm

namespace {

constexpr S32 kSearchByIconCategory = 4;

const char* step_table(GROUP_MGR_EDIT_TYPE t) {
    switch (t) {
    case EDIT_TYPE_00:
        return " 0123456789";
    case EDIT_TYPE_01:
        return "01";
    case EDIT_TYPE_03:
        return "0123";
    case EDIT_TYPE_05:
        return "012345";
    case EDIT_TYPE_07:
        return "01234567";
    case EDIT_TYPE_09:
        return "0123456789";
    case EDIT_TYPE_NS:
        return "NS";
    case EDIT_TYPE_EW:
        return "EW";
    default:
        return nullptr;
    }
}

const char* alphabet(void) {
    return wpm::text(&lang::Alphabet);
}

bool selectable(const EDIT_FIELD& f) {
    return f.type != EDIT_TYPE_STATIC && !f.bDisabled && !f.bInactive;
}

int current_row(const EDIT_FIELD* rows) {
    for (int i = 0; rows && rows[i].name; ++i)
        if (rows[i].highlight >= 0) return i;
    return -1;
}

char mask_at(const EDIT_FIELD& f, int pos) {
    if (f.candidate_mask && pos >= 0 && pos < f.string_len) return f.candidate_mask[pos];
    return f.type;
}

// Takes RES_NAV_DATA around the owner's check; FALSE refuses the key.
bool update(POPUP_EDIT_WINDOW* w) {
    if (!w->pUpdateDataFunc) return true;
    MutexHold lock(RES_NAV_DATA);
    return w->pUpdateDataFunc(w) != FALSE;
}

void roll_back_counters(void) {
    if (g_wpmNewGroupCreated == 1) {
        g_wpmNewGroupCreated = 0;
        H_DATABASE_bUpdateEverythingS32(FCID("SGID"), g_wpmOldGroupCount2Name, P_NORMAL, D_UNKNOWN,
                                        nullptr, DB_NO_TIMEOUT);
    }
    if (g_wpmNewWaypointCreated == 1) {
        g_wpmNewWaypointCreated = 0;
        H_DATABASE_bUpdateEverythingS32(FCID("SWID"), g_wpmOldWaypointCount2Name, P_NORMAL,
                                        D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    }
    g_wpmNewRouteCreated = 0;
}

void save_and_close(POPUP_EDIT_WINDOW* w) {
    if (w->pSaveFunc) {
        if (!update(w)) {
            wpm::click(false);
            return;
        }
        MutexHold lock(RES_NAV_DATA);
        w->pSaveFunc(w->pData, w->u32Index);
    }
    if (wpm::g_keepFormOpen) {
        wpm::g_keepFormOpen = false;
        wpm::click(false);
        return;
    }
    wpm::close_popup(&w->parent);
    wpm::click(true);
}

bool key_up_down(POPUP_EDIT_WINDOW* w, bool up) {
    EDIT_FIELD* rows = w->pEditFields;
    const int r = current_row(rows);
    if (r < 0) return false;
    EDIT_FIELD& f = rows[r];
    if (f.highlight >= 1) {
        const int at = f.highlight - 1;
        f.value_string[at] = T_NAV_GROUP_cEditWindowStepValue(
            &f, f.value_string[at], static_cast<GROUP_MGR_EDIT_TYPE>(mask_at(f, at)), up);
        w->bDirty = TRUE;
        if (f.pHookDataFunc) f.pHookDataFunc(w);
        if (g_wpmSearchbyFlag == kSearchByIconCategory)
            g_wpmSearchByIconCategorySelection =
                up ? std::max<S16>(0, g_wpmSearchByIconCategorySelection - 1)
                   : std::min<S16>(8, g_wpmSearchByIconCategorySelection + 1);
        return true;
    }
    for (int i = up ? r - 1 : r + 1; i >= 0 && rows[i].name; i += up ? -1 : 1) {
        if (!selectable(rows[i])) continue;
        f.highlight = -1;
        rows[i].highlight = 0;
        return true;
    }
    return false;
}

void key_right(POPUP_EDIT_WINDOW* w, EDIT_FIELD& f) {
    if (f.type == EDIT_TYPE_SAVE) {
        save_and_close(w);
        return;
    }
    for (int pos = f.highlight + 1; pos <= f.string_len; ++pos) {
        const char m = mask_at(f, pos - 1);
        if (m == ' ') continue;
        if (m == EDIT_TYPE_CHAR && f.value_string[pos - 1] == '\0') {
            f.value_string[pos - 1] = ' ';
            if (pos < f.string_len) f.value_string[pos] = '\0';
        }
        f.highlight = static_cast<S16>(pos);
        wpm::click(true);
        return;
    }
    // Past the last editable position: leave the row through the check.
    if (!update(w)) {
        wpm::click(false);
        return;
    }
    f.highlight = 0;
    wpm::click(key_up_down(w, false));
}

void key_left(POPUP_EDIT_WINDOW* w, EDIT_FIELD& f) {
    if (f.highlight == 0) {
        wpm::click(key_up_down(w, true));
        return;
    }
    if (f.highlight == 1) {
        if (!update(w)) {
            wpm::click(false);
            return;
        }
        f.highlight = 0;
        wpm::click(true);
        return;
    }
    for (int pos = f.highlight - 1; pos >= 1; --pos) {
        if (mask_at(f, pos - 1) == ' ') continue;
        f.highlight = static_cast<S16>(pos);
        wpm::click(true);
        return;
    }
    f.highlight = 1;
    wpm::click(false);
}

void key_exit(POPUP_EDIT_WINDOW* w) {
    // Steps that came back to where the form started change nothing worth
    // asking about.
    if (w->bDirty && wpm::form_values_changed(w->pEditFields)) {
        g_wpm.confYes = T_NAV_GROUP_vEditWindowSaveAndExit;
        g_wpm.confNo = T_NAV_GROUP_vEditWindowCancelAndExit;
        T_NAV_CONF_vSetup(&lang::Save_Changes, T_NAV_GROUP_vNavConfYes, T_NAV_GROUP_vNavConfNo);
    } else {
        if (w->pCancelFunc) w->pCancelFunc(w->u32Index);
        wpm::close_popup(&w->parent);
        roll_back_counters();
    }
    wpm::click(true);
}

constexpr U32 kBlack = 32;
constexpr U32 kGrey = 33;
constexpr U32 kWhite = 35;
constexpr U32 kField = 129;
constexpr U32 kRowFrame = 130;
constexpr U32 kValue = 131;
// The track styles whose samples are not a plain line.
constexpr U8 kTrackStyleBreadcrumbs = 0, kTrackStyleShortDashes = 1, kTrackStyleWideLine = 3,
             kTrackStyleColorByDepth = 4;

void double_outline(BITMAP* b, S32 x, S32 y, S32 w, S32 h, U32 fill) {
    box(b, kBlack, x, y, w, h, 3, false);
    box(b, kBlack, x + 1, y + 1, w - 2, h - 2, 3, false);
    box(b, fill, x + 2, y + 2, w - 4, h - 4, 3, true);
}

// The sample of a path style, drawn through the raster library as the
// chart draws the path itself. span is the value column's width.
void draw_style_sample(BITMAP* b, char type, U8 v, S32 xv, S32 yb, S32 span) {
    const S32 h = static_cast<S32>(wpm::font_height());
    if (type == EDIT_TYPE_TRACKSTYLE && v == kTrackStyleColorByDepth) {
        put(b, kValue, xv + 5, yb + 9, std_11x14_font_def_ptr, wpm::text(&lang::Color_By_Depth));
        return;
    }
    GR_CONTEXT gc{};
    gr_InitGC(&gc, b->pixels_wide_full_screen, b->pixels_high_full_screen, b->pBuffer);
    gr_SetClipArea(&gc, b->s32ClipLeft, b->s32ClipBottom, b->s32ClipRight + 1 - b->s32ClipLeft,
                   b->s32ClipTop + 1 - b->s32ClipBottom);
    gr_SetPatternStatus(&gc, FALSE);
    gr_SetBitmapZoom(&gc, 1, 1);
    gr_SetBitmapDirection(&gc, 0);
    gr_SetTranspAttr(&gc, 0, 15);
    gr_SetColor(&gc, 0);
    const S32 mid = yb + (h + 6) / 2;
    if (type == EDIT_TYPE_TRACKSTYLE && v == kTrackStyleBreadcrumbs) {
        const S32 n = (span - 22) / 13 + 2;
        for (S32 i = 0; i < n; ++i) {
            gr_SetAbsPenPos(&gc, xv + 5 + 13 * i, mid - 1);
            gr_PrintBitmapWithType(&gc, NAV_CURRENT_TRACKPOINT_BITMAP, 0);
        }
        return;
    }
    const bool wide = type == EDIT_TYPE_LORPATHSTYLE ? v == 1 : v == kTrackStyleWideLine;
    if (wide) {
        gr_SetDrawingTool(&gc, BRUSH);
        gr_SetPixelSize(&gc, 2);
    }
    if (type == EDIT_TYPE_TRACKSTYLE && v == kTrackStyleShortDashes) {
        gr_SetPatternType(&gc, NAV_SHORT_DASH_PATTERN);
        gr_SetPatternIndex(&gc, 0);
        gr_ResetPattern(&gc);
        gr_SetPatternStatus(&gc, TRUE);
    }
    gr_SetAbsPenPos(&gc, xv + 5, mid);
    gr_DrawAbsLine(&gc, xv - 17 + span, mid);
}

void draw_value(BITMAP* b, const POPUP_EDIT_WINDOW* w, const EDIT_FIELD& f, S32 xv, S32 yb, S32 p) {
    const FONT_DEF* font = std_11x14_font_def_ptr;
    const S32 h = static_cast<S32>(wpm::font_height());
    const S32 W = w->parent.nWidth, X = w->parent.ptAnchor.x;
    const bool editing = f.highlight >= 1;
    const U32 outline = f.bDisabled ? kGrey : kRowFrame;
    const U32 fill = editing ? kWhite : kField;
    const S32 wide = W * (100 - p) / 100 - 12;
    switch (f.type) {
    case EDIT_TYPE_YESNO:
    case EDIT_TYPE_STATIC: {
        const char* yes = wpm::text(&lang::Yes);
        const char* no = wpm::text(&lang::No);
        const S32 bw = std::max(width(font, yes), width(font, no)) + 12;
        box(b, fill, xv, yb, bw, h + 6, 3, true);
        box(b, outline, xv, yb, bw, h + 6, 3, false);
        const char* t = f.value_string && f.value_string[0] ? yes : no;
        const U32 colour = f.type == EDIT_TYPE_STATIC || f.bDisabled ? kGrey : kBlack;
        put(b, colour, xv + (bw - width(font, t)) / 2, yb + 9, font, t);
        return;
    }
    case EDIT_TYPE_CHAR: {
        box(b, fill, xv, yb, wide, h + 6, 3, true);
        box(b, outline, xv, yb, wide, h + 6, 3, false);
        S32 x = xv + 6;
        for (int i = 0; i < f.string_len && f.value_string[i]; ++i) {
            const BYTE c = static_cast<BYTE>(f.value_string[i]);
            const S32 cw = static_cast<S32>(G_FONTS_u32GetWidth(font, c));
            const bool at = f.highlight == i + 1;
            if (at) {
                x += 3;
                box(b, kRowFrame, x - 1, yb + 3, cw + 3, h, 2, false);
                box(b, kWhite, x, yb + 4, cw + 1, h - 2, 2, true);
            }
            const POINT pt{x, yb + 9};
            G_FONTS_vPut(b, ui_draw::col(kValue), &pt, font, c);
            x += cw + (at ? 3 : 0);
        }
        return;
    }
    case EDIT_TYPE_ICON:
    case EDIT_TYPE_ICON_ARRAY:
    case EDIT_TYPE_ICON_VAR: {
        const S32 sx = p == -1 ? X + W - 18 - h : xv;
        box(b, fill, sx, yb, h + 6, h + 6, 3, true);
        box(b, outline, sx, yb, h + 6, h + 6, 3, false);
        const U8 v = static_cast<U8>(f.value_string[0]);
        const ICON* icon = nullptr;
        if (f.type == EDIT_TYPE_ICON) {
            icon = g_NAV_Icons_Large[v < g_NAV_u32IconsLargeCount ? v : 0];
        } else if (f.type == EDIT_TYPE_ICON_ARRAY && f.pDisplayList && v < f.nDisplayList) {
            const U16 n = static_cast<const U16*>(f.pDisplayList)[v];
            icon = g_NAV_Icons_Large[n < g_NAV_u32IconsLargeCount ? n : 0];
        } else if (f.type == EDIT_TYPE_ICON_VAR && f.pDisplayList && v < f.nDisplayList) {
            icon = static_cast<const ICON* const*>(f.pDisplayList)[v];
        }
        if (icon) {
            const POINT at{sx + (h + 6 - icon->nWidth) / 2, yb + (h + 6 - icon->nHeight) / 2};
            G_ICON_vPut(b, icon, &at);
        }
        return;
    }
    case EDIT_TYPE_STRING_LIST: {
        const U8 v = static_cast<U8>(f.value_string[0]);
        const char* t = "";
        if (f.pDisplayList && v < f.nDisplayList)
            t = wpm::text(static_cast<LANG_TEXT* const*>(f.pDisplayList)[v]);
        const S32 tw = width(font, t);
        const S32 sx = p == -1 ? X + W - 24 - tw : xv;
        box(b, fill, sx, yb, tw + 12, h + 6, 3, true);
        box(b, outline, sx, yb, tw + 12, h + 6, 3, false);
        put(b, kBlack, sx + 6, yb + 9, font, t);
        return;
    }
    case EDIT_TYPE_COLOR:
    case EDIT_TYPE_LORPATHCOLOR:
    case EDIT_TYPE_LORPATHSTYLE:
    case EDIT_TYPE_TRACKSTYLE: {
        box(b, fill, xv, yb, wide, h + 6, 3, true);
        box(b, outline, xv, yb, wide, h + 6, 3, false);
        const U8 v = static_cast<U8>(f.value_string[0]);
        if (f.type == EDIT_TYPE_COLOR || f.type == EDIT_TYPE_LORPATHCOLOR) {
            box(b, kRowFrame, xv + 4, yb + 4, wide - 8, h - 2, 0, false);
            const COLOR c = f.type == EDIT_TYPE_COLOR ? ui_draw::col(148 + (v & 15))
                                                      : COLOR_vGetQuillonColorDef(v);
            const POINT at{xv + 5, yb + 5};
            G_BOX_vDrawFilled(b, c, &at, static_cast<U32>(wide - 10), static_cast<U32>(h - 4));
        } else {
            draw_style_sample(b, f.type, v, xv, yb, wide + 12);
        }
        return;
    }
    default:
        return;
    }
}

} // namespace

char T_NAV_GROUP_cEditWindowStepValue(const EDIT_FIELD* pRow, char cOld, GROUP_MGR_EDIT_TYPE type,
                                      BOOLEAN bForward) {
    const int d = bForward ? 1 : -1;
    const U8 old = static_cast<U8>(cOld);
    switch (type) {
    case EDIT_TYPE_ICON_ARRAY:
    case EDIT_TYPE_STRING_LIST:
    case EDIT_TYPE_ICON_VAR: {
        const int n = pRow ? pRow->nDisplayList : 0;
        if (n == 0) return cOld;
        return static_cast<char>((old + n + d) % n);
    }
    case EDIT_TYPE_YESNO:
        return old == 0 ? 1 : 0;
    case EDIT_TYPE_ICON:
        return static_cast<char>((old + 72 + d) % 72);
    case EDIT_TYPE_TRACKSTYLE:
        return static_cast<char>((old + 5 + d) % 5);
    case EDIT_TYPE_LORPATHCOLOR:
        return static_cast<char>((old + 17 + d) % 17);
    case EDIT_TYPE_COLOR:
        return static_cast<char>((old + d) & 15);
    case EDIT_TYPE_LORPATHSTYLE:
        return static_cast<char>((old + d) & 1);
    default:
        break;
    }
    const char* table = type == EDIT_TYPE_CHAR ? alphabet() : step_table(type);
    if (!table) return static_cast<char>(255);
    if (table[0] == '\0') return table[0];
    const char c = type == EDIT_TYPE_CHAR && cOld == '\0' ? ' ' : cOld;
    const char* at = c == '\0' ? nullptr : strchr(table, c);
    if (!at) return alphabet()[0];
    const int n = static_cast<int>(strlen(table));
    const int i = static_cast<int>(at - table);
    return table[(i + n + d) % n];
}

BOOLEAN T_NAV_GROUP_bEditWindowHandleKeys(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pKey) {
    auto* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(pWindow);
    switch (pKey->key) {
    case KEY_MASK_CURSOR:
        switch (pKey->cursor) {
        case CURSOR_NORTH:
        case CURSOR_SOUTH:
            wpm::click(key_up_down(w, pKey->cursor == CURSOR_NORTH));
            break;
        case CURSOR_EAST:
        case CURSOR_WEST: {
            const int r = current_row(w->pEditFields);
            if (r < 0)
                wpm::click(false);
            else if (pKey->cursor == CURSOR_EAST)
                key_right(w, w->pEditFields[r]);
            else
                key_left(w, w->pEditFields[r]);
            break;
        }
        default:
            break;
        }
        break;
    case KEY_MASK_MARK:
        if (g_wpmMarkFlag) {
            g_wpmMarkFlag = FALSE;
            save_and_close(w);
        }
        break;
    case KEY_MASK_EXIT:
        key_exit(w);
        break;
    default:
        wpm::click(false);
        break;
    }
    return TRUE;
}

void T_NAV_GROUP_vEditWindowSaveAndExit(void) {
    auto* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_wpm.popup);
    if (!w) return;
    if (w->pUpdateDataFunc && !w->pUpdateDataFunc(w)) {
        wpm::click(false);
        return;
    }
    if (w->pSaveFunc) w->pSaveFunc(w->pData, w->u32Index);
    if (wpm::g_keepFormOpen) {
        wpm::g_keepFormOpen = false;
        wpm::click(false);
        return;
    }
    if (w->parent.pDestoryFunc) w->parent.pDestoryFunc(&w->parent);
    w->parent.bActive = FALSE;
    g_wpmNewGroupCreated = g_wpmNewWaypointCreated = g_wpmNewRouteCreated = 0;
    wpm::click(true);
}

void T_NAV_GROUP_vEditWindowCancelAndExit(void) {
    auto* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_wpm.popup);
    if (!w) return;
    if (w->pCancelFunc) w->pCancelFunc(w->u32Index);
    if (w->parent.pDestoryFunc) w->parent.pDestoryFunc(&w->parent);
    w->parent.bActive = FALSE;
    roll_back_counters();
    wpm::click(true);
}

// The confirmation box's answers run the slot the manager filled in, with
// the navigation data held, once: the slot is empty afterwards. Neither
// empties the other's slot.
void T_NAV_GROUP_vNavConfYes(void) {
    MutexHold lock(RES_NAV_DATA);
    if (g_wpm.confYes) {
        g_wpm.confYes();
        g_wpm.confYes = nullptr;
    }
    wpm::redraw();
}

void T_NAV_GROUP_vNavConfNo(void) {
    MutexHold lock(RES_NAV_DATA);
    if (g_wpm.confNo) {
        g_wpm.confNo();
        g_wpm.confNo = nullptr;
    }
    wpm::redraw();
}

void T_NAV_GROUP_vDiscardChangesConfirm(void) {
    MutexHold lock(RES_NAV_DATA);
    if (g_wpm.mode == MODE_EDIT_ROUTE || g_wpm.mode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
        // The backup belongs to the edit that took it: another route's
        // older backup is never written over the route being edited.
        if (wpm::kind_of(g_wpmRouteIndexBackupForEdit) == WpmKind::route &&
            g_wpmRouteIndexBackupForEdit == g_wpm.editGroup) {
            const U16 n = NAV_ROUTE_INDEX(g_wpmRouteIndexBackupForEdit);
            T_NAV_bStoreOldRoute(n);
            T_NAV_bSaveRoute(n, &g_wpmRouteBackupForEdit, FALSE);
        }
        bool browsedDeleted = false;
        if (wpm::kind_of(g_wpmRouteIndexBackupForDelete) == WpmKind::route) {
            if (g_wpmNewAddedItemParentGroupID != NAV_NO_ID)
                T_NAV_GROUP_DATA_bRemoveLink(g_wpmNewAddedItemParentGroupID,
                                             g_wpmRouteIndexBackupForDelete);
            T_NAV_bDeleteRoute(NAV_ROUTE_INDEX(g_wpmRouteIndexBackupForDelete), FALSE);
            browsedDeleted = g_wpmRouteIndexBackupForDelete == g_wpm.currentGroup;
        }
        g_wpm.input = STATE_ITEM_LIST;
        if (browsedDeleted)
            T_NAV_GROUP_bEnterDirectory(g_wpmNewAddedItemParentGroupID, NAV_NO_ID);
        else
            T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, wpm::highlighted_id());
        g_wpmRouteIndexBackupForEdit = g_wpmRouteIndexBackupForDelete =
            g_wpmNewAddedItemParentGroupID = NAV_NO_ID;
        T_NAV_GROUP_vSwitchToBrowseMode();
        return;
    }
    if (g_wpm.mode != MODE_EDIT_GROUP) return;
    while (g_wpmUndoCount > 0) {
        const U32 e = g_wpmUndo[--g_wpmUndoCount];
        const U16 id = static_cast<U16>(e & 0xFFFF);
        if (e & 0x80000000u)
            T_NAV_GROUP_DATA_bAddLink(g_wpm.editGroup, id);
        else
            T_NAV_GROUP_DATA_bRemoveLink(g_wpm.editGroup, id);
    }
    const U16 g = g_wpmGroupIndexBackupForDelete;
    if (const GROUP_HEADER_V1* h = wpm::group_header(g)) {
        const U16 parent = h->u16ParentIndex;
        if (g == T_NAV_GROUP_DATA_nGetDefaultGroup()) {
            T_NAV_vSetNavUINoteWithTimeout(&lang::Delete_Default_Group, nullptr, 2, FALSE);
            const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
            T_NAV_GROUP_DATA_bSetDefaultGroup(root);
            H_DATABASE_bUpdateValueU32(FCID("SNDG"), root, P_NORMAL);
        }
        if (parent != NAV_NO_ID) T_NAV_GROUP_DATA_bRemoveLink(parent, g);
        T_NAV_GROUP_vSwitchToBrowseMode();
        g_wpm.input = STATE_ITEM_LIST;
        T_NAV_GROUP_bEnterDirectory(g == g_wpm.currentGroup ? parent : g_wpm.currentGroup,
                                    NAV_NO_ID);
        T_NAV_vActivateUpdateHideStatus();
        g_wpmGroupIndexBackupForDelete = NAV_NO_ID;
    }
    // Links the edit added and a new group are gone: collect them now.
    T_NAV_GROUP_vClearGroupDeleteBackup();
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, wpm::highlighted_id());
    T_NAV_GROUP_vSwitchToBrowseMode();
}

void T_NAV_GROUP_vEditWindowDraw(POPUP_WINDOW* pWindow, BITMAP* b) {
    auto* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(pWindow);
    const FONT_DEF* font = std_11x14_font_def_ptr;
    const S32 h = static_cast<S32>(wpm::font_height());
    const S32 X = pWindow->ptAnchor.x, Y = pWindow->ptAnchor.y;
    const S32 W = pWindow->nWidth, Hh = pWindow->nHeight;
    const S32 a = w->bOutside ? 39 - h : 0;
    const S32 ty = Y + Hh - 7 - h - a;
    double_outline(b, X, ty, W, h + 7 + a, kWhite);
    const char* title = wpm::text(pWindow->strTitle);
    put(b, kBlack, X + (W - width(std_16x17_font_def_ptr, title)) / 2, ty + 7 + a / 2,
        std_16x17_font_def_ptr, title);
    S32 n = 0;
    while (pWindow->ppStrFooter && pWindow->ppStrFooter[n])
        ++n;
    if (n > 0) {
        double_outline(b, X, Y, W, n * (h + 6) + 1, kWhite);
        for (S32 i = 0; i < n; ++i)
            put(b, kBlack, X + (W - width(font, pWindow->ppStrFooter[i])) / 2, Y + 9 + i * (h + 6),
                font, pWindow->ppStrFooter[i]);
    }
    double_outline(b, X, Y + n * (h + 6), W, Hh - (n + 1) * (h + 6) - a, kField);
    S32 r = 0;
    for (EDIT_FIELD* f = w->pEditFields; f && f->name; ++f) {
        if (f->bInactive) continue;
        ++r;
        const S32 yb = Y + Hh - a - h - 6 - r * (h + 15);
        const S32 p = f->left_part_percent == 0 ? 40 : f->left_part_percent;
        const S32 xv = X + W * p / 100;
        const char* label = wpm::text(f->name);
        if (f->type == EDIT_TYPE_SAVE) {
            const S32 bw = width(font, label) + (h + 6) / 2 + 6;
            const bool sel = f->highlight == 0;
            box(b, sel ? kWhite : kField, X + 6, yb, bw, h + 6, 3, true);
            box(b, kRowFrame, X + 6, yb, bw, h + 6, 3, false);
            if (sel) wpm::draw_arrowhead(b, X + 6 + bw - 3, yb + 3 + h / 2);
            put(b, kBlack, X + 12, yb + 9, font, label);
            continue;
        }
        if (f->highlight == 0) {
            box(b, kWhite, X + 6, yb, width(font, label) + 12, h + 6, 3, true);
            box(b, kRowFrame, X + 6, yb, width(font, label) + 12, h + 6, 3, false);
        }
        put(b, f->bDisabled ? kGrey : kBlack, X + 12, yb + 9, font, label);
        draw_value(b, w, *f, xv, yb, p);
    }
}

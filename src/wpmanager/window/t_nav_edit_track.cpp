// The track dialogs: editing a saved track, the current track's appearance
// and the defaults of tracks saved from now on. One record, three key
// tables, three saves.
#include "wpmanager/window/t_nav_edit_priv.h"

#include "chart/pool/t_chart_pool.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "lang/readouts.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav_alarm.h"

#include <cstdlib>
#include <cstring>

namespace {

bool has_color_row(void) {
    return s_TrkEdit.u32Style >= 1 && s_TrkEdit.u32Style <= 3;
}

void to_state(TRK_EDIT_STATE s) {
    s_TrkEdit.eState = s;
    s_TrkEdit.nPosition = 0;
    navedit::click(true);
}

void after_style(void) {
    to_state(has_color_row() ? TRK_EDIT_COLOR : TRK_EDIT_SAVE);
}

void fill_common(void) {
    s_TrkEdit.nPosition = 0;
    s_TrkEdit.eState = TRK_EDIT_VISIBILITY;
    s_TrkEdit.nLang = navedit::current_language();
    s_TrkEdit.pSave = s_TrkEdit.pCancel = nullptr;
    s_TrkEdit.bDirty = FALSE;
    s_TrkEdit.bUseRandomColor = s_TrkEdit.bVisibleDirty = FALSE;
    s_TrkEdit.bStyleDirty = s_TrkEdit.bColorDirty = FALSE;
}

U32 setting(const char (&key)[5], U32 fallback) {
    U32 v = fallback;
    db_read_stored_u32(FCID(key), &v);
    return v;
}

// The defaults dialog steps the colour setting, whose last choice is a new
// random colour for every track.
void default_color(bool next) {
    TRK_EDIT_RECORD& r = s_TrkEdit;
    if (!next) {
        if (r.u32ColorSetting == 0) return navedit::click(false);
        --r.u32ColorSetting;
        if (r.u32ColorSetting > MAX_DEFAULT_TRACK_COLORS)
            r.u32ColorSetting = MAX_DEFAULT_TRACK_COLORS - 1;
        r.u32ActualColor = r.u32ColorSetting;
        r.bUseRandomColor = FALSE;
    } else {
        if (r.u32ColorSetting > MAX_DEFAULT_TRACK_COLORS || r.bUseRandomColor)
            return navedit::click(false);
        ++r.u32ColorSetting;
        if (r.u32ColorSetting == MAX_DEFAULT_TRACK_COLORS) {
            r.bUseRandomColor = TRUE;
            r.u32ActualColor = static_cast<U32>(std::rand() % 15);
        } else {
            r.u32ActualColor = r.u32ColorSetting;
        }
    }
    r.bDirty = r.bColorDirty = TRUE;
    navedit::click(true);
}

void name_keys(const MSG_KEY_CHANGE* pKey) {
    TRK_EDIT_RECORD& r = s_TrkEdit;
    switch (pKey->cursor) {
    case CURSOR_NORTH:
    case CURSOR_SOUTH:
        r.sName[sizeof r.sName - 1] = '\0';
        navedit::name_step(r.sName, r.nPosition, r.nLang, pKey->cursor == CURSOR_NORTH);
        r.bDirty = TRUE;
        break;
    case CURSOR_EAST:
        if (!navedit::name_right(r.sName, sizeof r.sName, &r.nPosition, 18)) {
            r.nPosition = 0;
            r.eState = TRK_EDIT_VISIBILITY;
        }
        break;
    case CURSOR_WEST:
        if (!navedit::name_left(r.sName, &r.nPosition)) {
            r.nPosition = 0;
            r.eState = TRK_EDIT_NAME;
        }
        break;
    default:
        return;
    }
    navedit::first_click(pKey);
}

// The rows the three dialogs share from the style on.
void style_and_color_keys(CURSOR_POSITION c) {
    TRK_EDIT_RECORD& r = s_TrkEdit;
    const bool up = c == CURSOR_NORTH, right = c == CURSOR_EAST, down = c == CURSOR_SOUTH;
    const bool defaults = s_eNavEditState == NAV_EDIT_TRACK_DEFAULT;
    switch (r.eState) {
    case TRK_EDIT_STYLE:
        if (up) return to_state(TRK_EDIT_VISIBILITY);
        if (right) return to_state(TRK_EDIT_STYLE_VALUE);
        if (down) return after_style();
        return to_state(TRK_EDIT_VISIBILITY);
    case TRK_EDIT_STYLE_VALUE:
        if (up) return T_NAV_vETStyleUp();
        if (right) return after_style();
        if (down) return T_NAV_vETStyleDown();
        return to_state(TRK_EDIT_STYLE);
    case TRK_EDIT_COLOR:
        if (up) return to_state(TRK_EDIT_STYLE);
        if (right) return to_state(TRK_EDIT_COLOR_VALUE);
        if (down) return to_state(TRK_EDIT_SAVE);
        return to_state(TRK_EDIT_STYLE);
    case TRK_EDIT_COLOR_VALUE:
        if (up) return defaults ? default_color(false) : T_NAV_vETColorUp();
        if (right) return to_state(TRK_EDIT_SAVE);
        if (down) return defaults ? default_color(true) : T_NAV_vETColorDown();
        return to_state(TRK_EDIT_COLOR);
    default:
        return;
    }
}

void track_cursor(const MSG_KEY_CHANGE* pKey) {
    TRK_EDIT_RECORD& r = s_TrkEdit;
    const CURSOR_POSITION c = pKey->cursor;
    const bool up = c == CURSOR_NORTH, right = c == CURSOR_EAST, down = c == CURSOR_SOUTH,
               left = c == CURSOR_WEST;
    if (!up && !right && !down && !left) return;
    const NAV_EDIT_STATE dialog = s_eNavEditState;
    const bool current = dialog == NAV_EDIT_CURRENT_TRACK_APPEARANCE;
    const bool edit = dialog == NAV_EDIT_TRACK;
    const bool defaults = dialog == NAV_EDIT_TRACK_DEFAULT;
    // What lies above Save and below the visibility.
    const TRK_EDIT_STATE aboveSave = current && !r.bVisible ? TRK_EDIT_VISIBILITY
                                     : has_color_row()      ? TRK_EDIT_COLOR
                                                            : TRK_EDIT_STYLE;
    const TRK_EDIT_STATE belowVisibility = current && !r.bVisible ? TRK_EDIT_SAVE : TRK_EDIT_STYLE;
    switch (r.eState) {
    case TRK_EDIT_NAME:
        if (!edit) return;
        if (right) return to_state(TRK_EDIT_NAME_VALUE);
        if (down) return to_state(TRK_EDIT_VISIBILITY);
        return navedit::click(true);
    case TRK_EDIT_NAME_VALUE:
        if (edit) name_keys(pKey);
        return;
    case TRK_EDIT_VISIBILITY:
        if (up) return edit ? to_state(TRK_EDIT_NAME) : navedit::click(!current);
        if (right) {
            r.eState = TRK_EDIT_VISIBILITY_VALUE; // the position stays
            return navedit::click(true);
        }
        if (down) return to_state(belowVisibility);
        return edit ? to_state(TRK_EDIT_NAME) : navedit::click(!current);
    case TRK_EDIT_VISIBILITY_VALUE:
        if (up) {
            if (!defaults) return T_NAV_vETVisibilityUp();
            if (!r.bVisible) return navedit::click(false);
            r.bVisible = FALSE;
            r.bDirty = r.bVisibleDirty = TRUE;
            return navedit::click(true);
        }
        if (down) {
            if (!defaults) return T_NAV_vETVisibilityDown();
            if (r.bVisible) return navedit::click(false);
            r.bVisible = TRUE;
            r.bDirty = r.bVisibleDirty = TRUE;
            return navedit::click(true);
        }
        if (right) return to_state(belowVisibility);
        return to_state(TRK_EDIT_VISIBILITY);
    case TRK_EDIT_SAVE:
        if (right) {
            if (edit) return T_NAV_vETSave();
            if (current) return T_NAV_vECTSave();
            return T_NAV_vEDTSave();
        }
        if (down) return current ? navedit::click(false) : navedit::click(true);
        return to_state(aboveSave);
    default:
        return style_and_color_keys(c);
    }
}

void exit_key(void) {
    TRK_EDIT_RECORD& r = s_TrkEdit;
    switch (r.eState) {
    case TRK_EDIT_NAME_VALUE:
        navedit::trim_name(r.sName, sizeof r.sName);
        return to_state(TRK_EDIT_NAME);
    case TRK_EDIT_VISIBILITY_VALUE:
        return to_state(TRK_EDIT_VISIBILITY);
    case TRK_EDIT_STYLE_VALUE:
        return to_state(TRK_EDIT_STYLE);
    case TRK_EDIT_COLOR_VALUE:
        return to_state(TRK_EDIT_COLOR);
    case TRK_EDIT_NAME:
    case TRK_EDIT_VISIBILITY:
    case TRK_EDIT_STYLE:
    case TRK_EDIT_COLOR:
    case TRK_EDIT_SAVE:
        if (r.bDirty) {
            const NAV_CONF_FP save = s_eNavEditState == NAV_EDIT_TRACK           ? T_NAV_vETSave
                                     : s_eNavEditState == NAV_EDIT_TRACK_DEFAULT ? T_NAV_vEDTSave
                                                                                 : T_NAV_vECTSave;
            T_NAV_CONF_vSetup(&lang::Save_Changes, save, T_NAV_vETCancel);
            navedit::click(true);
        } else {
            T_NAV_vETCancel();
        }
        return;
    default:
        T_NAV_EDIT_vResetState();
    }
}

} // namespace

void T_NAV_EDIT_vCurrentTrackAppearanceSetup(void) {
    MutexHold edit(RES_NAV_EDIT);
    fill_common();
    BOOLEAN visible = TRUE;
    if (!H_DATABASE_bFetchBoolean(FCID("SCTV"), &visible, nullptr, nullptr)) visible = TRUE;
    s_TrkEdit.bVisible = visible ? TRUE : FALSE;
    s_TrkEdit.u32Style = setting("SNCP", 2);
    s_TrkEdit.u32ActualColor = setting("SNCC", 0);
    navedit::open(NAV_EDIT_CURRENT_TRACK_APPEARANCE, &lang::Current_Track);
}

void T_NAV_EDIT_vTrackDefaultsSetup(void) {
    MutexHold edit(RES_NAV_EDIT);
    fill_common();
    s_TrkEdit.bVisible = setting("SNDV", 1) != 0;
    s_TrkEdit.u32Style = setting("SNDS", 2);
    s_TrkEdit.u32ColorSetting = setting("SNRC", 0);
    s_TrkEdit.bUseRandomColor = s_TrkEdit.u32ColorSetting == MAX_DEFAULT_TRACK_COLORS;
    s_TrkEdit.u32ActualColor = setting("SNDC", 0);
    navedit::open(NAV_EDIT_TRACK_DEFAULT, &lang::Default_Track);
}

void T_NAV_EDIT_vEditTrackSetup(U32 nIndex, NAV_EDIT_INDEX_FP pSave, NAV_EDIT_INDEX_FP pCancel,
                                LANG_TEXT* pTitle) {
    MutexHold edit(RES_NAV_EDIT);
    TRK_EDIT_RECORD& r = s_TrkEdit;
    fill_common();
    r.eState = TRK_EDIT_NAME;
    r.nIndex = nIndex;
    std::memset(r.sName, 0, sizeof r.sName);
    T_NAV_vCopyTrackInfo(static_cast<U16>(nIndex), r.sName, sizeof r.sName, &r.u16Count,
                         &r.u32DateTime);
    r.pSave = pSave;
    r.pCancel = pCancel;
    r.bVisible = T_NAV_bGetTrackVisibility(static_cast<U16>(nIndex));
    r.u32Style = static_cast<U32>(T_NAV_nGetTrackStyle(static_cast<U16>(nIndex)));
    r.u32ActualColor = static_cast<U32>(T_NAV_nGetTrackColor(static_cast<U16>(nIndex)));
    navedit::open(NAV_EDIT_TRACK, pTitle);
}

BOOLEAN navedit_track_keys(const MSG_KEY_CHANGE* pKey) {
    if (pKey->key == KEY_MASK_EXIT) {
        exit_key();
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) return FALSE;
    track_cursor(pKey);
    return TRUE;
}

void T_NAV_vETSave(void) {
    MutexHold edit(RES_NAV_EDIT);
    TRK_EDIT_RECORD& r = s_TrkEdit;
    const U16 index = static_cast<U16>(r.nIndex);
    T_NAV_vRenameTrack(index, r.sName);
    if (r.bVisibleDirty) T_NAV_vSetTrackVisibility(index, r.bVisible);
    if (r.bStyleDirty) T_NAV_bSetTrackStyle(index, static_cast<S32>(r.u32Style));
    if (r.bColorDirty) T_NAV_bSetTrackColor(index, static_cast<S32>(r.u32ActualColor));
    navedit::close();
    if (r.pSave) r.pSave(r.nIndex);
    navedit::click(true);
    if (r.bVisibleDirty || r.bStyleDirty || r.bColorDirty) T_CHART_vReRenderAll();
}

void T_NAV_vEDTSave(void) {
    MutexHold edit(RES_NAV_EDIT);
    TRK_EDIT_RECORD& r = s_TrkEdit;
    if (r.bVisibleDirty)
        H_DATABASE_bUpdateValueU32(FCID("SNDV"), r.bVisible ? 0xFFFFFFFFu : 0u, P_NORMAL);
    if (r.bStyleDirty) H_DATABASE_bUpdateValueU32(FCID("SNDS"), r.u32Style, P_NORMAL);
    if (r.bColorDirty) {
        H_DATABASE_bUpdateValueU32(FCID("SNRC"), r.u32ColorSetting, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("SNDC"), r.u32ActualColor, P_NORMAL);
    }
    navedit::close_with_click();
}

void T_NAV_vECTSave(void) {
    MutexHold edit(RES_NAV_EDIT);
    TRK_EDIT_RECORD& r = s_TrkEdit;
    if (r.bStyleDirty) H_DATABASE_bUpdateValueU32(FCID("SNCP"), r.u32Style, P_NORMAL);
    if (r.bColorDirty) H_DATABASE_bUpdateValueU32(FCID("SNCC"), r.u32ActualColor, P_NORMAL);
    if (r.bVisibleDirty) H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), r.bVisible, P_NORMAL);
    navedit::close_with_click();
    if (r.bStyleDirty || r.bColorDirty) T_CHART_vReRenderAll();
}

void T_NAV_vETCancel(void) {
    MutexHold edit(RES_NAV_EDIT);
    navedit::close();
    if (s_TrkEdit.pCancel) s_TrkEdit.pCancel(s_TrkEdit.nIndex);
    navedit::click(true);
}

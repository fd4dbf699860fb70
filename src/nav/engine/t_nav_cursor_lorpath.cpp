// The recorded path under the chart cursor: the item ICIT, its hot menu
// (edit, delete, navigate to start or end, move, copy) and those actions.
// A move or copy works on a shifted copy of the path that the chart draws
// while the floating menu is open; a path the autopilot follows is
// protected against deletion and editing.
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_items.h"

#include "autopilot/client/u_quillon.h"
#include "chart/views/t_chart_nav.h"
#include "core/runtime/lsvc.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "lang/readouts.h"
#include "nav/maths/nv_navig.h"
#include "nav/note/t_nav_note.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_store_calls.h"
#include "ui/client/u_menu.h"
#include "chart/client/chart_client.h"
#include "autopilot/navquery/u_nav_quillon.h"
#include "autopilot/common/u_quillon_common.h"

#include <cstdio>
#include <cstring>

using namespace navengine;

namespace {

constexpr F32 kDefaultOffset = 3.0f;
constexpr int kMaxNameNumber = 9999;
constexpr size_t kNameBytes = 12;
// Ten pixels at ICPM pixels per 2^20 map metres, and no fewer than 5 map metres.
constexpr S32 kTenPixels = 10485760;
constexpr S32 kLeastRadius = 5;

constexpr MENU_LIMITS kLorpathDirectionLimits[] = {{U_NONE, -180, 180, 5}};
constexpr MENU_LIMITS kLorpathOffsetLimits[] = {
    {U_FEET, 0, 300, 1}, {U_METRES, 0, 91, 1}, {U_FATHOMS, 0, 50, 1}, {U_NONE, 0, 10, 1}};

LANG_TEXT* s_aLorpathChoices[6];
MENU_ACTION_FP s_aLorpathFunctions[6];
BOOLEAN s_abConfirm[6];

U32 s_u32MoveCopyLpthId = NAV_NO_ID;
LORPATH s_tMoveCopyLpth;

U16 cursor_lorpath(void) {
    return static_cast<U16>(db_valid_u32(FCID("ICIT"), NAV_NO_ID));
}

// A stored path with points, or null.
LORPATH* stored_path(U32 n) {
    if (n >= static_cast<U32>(NAV_MAX_LORPATHS)) return nullptr;
    LORPATH* p = T_NAV_pGetLorpath(static_cast<U16>(n));
    return p && p->tHeader.nCount > 0 ? p : nullptr;
}

void add_choice(U32* n, LANG_TEXT* text, MENU_ACTION_FP fn, BOOLEAN confirm) {
    s_aLorpathChoices[*n] = text;
    s_aLorpathFunctions[*n] = fn;
    s_abConfirm[*n] = confirm;
    ++*n;
}

BOOLEAN name_taken(const char* name) {
    for (S32 i = 0; i < NAV_MAX_LORPATHS; ++i) {
        const LORPATH* p = stored_path(static_cast<U32>(i));
        if (p && strncmp(p->tHeader.sName, name, kNameBytes) == 0) return TRUE;
    }
    return FALSE;
}

void set_name(LORPATH* p, const char* name) {
    memset(p->tHeader.sName, 0, sizeof p->tHeader.sName);
    memcpy(p->tHeader.sName, name, strnlen(name, sizeof p->tHeader.sName));
}

void open_move_copy_menu(LANG_TEXT* title, MENU_PRIORITY prio, MENU_ACTION_FP fn) {
    U_MENU_vClearMenus();
    T_NAV_vInitMoveCopyLorpath();
    U_MENU_bRegisterFloatingMenu(title, nullptr, T_NAV_vResetMoveCopyLorpath, FALSE, nullptr);
    U_MENU_bRegisterFloatingMenuSliderItem(
        title, &lang::Direction, nullptr, MENU_MOVECOPY_LORPATH_DIRECTION, FCID("IPID"),
        kLorpathDirectionLimits, nullptr, nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterFloatingMenuSliderItem(
        title, &lang::Distance, nullptr, MENU_MOVECOPY_LORPATH_DISTANCE, FCID("IPIO"),
        kLorpathOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterFloatingMenuActionExtItem(title, title, nullptr, FALSE, FALSE, prio, fn, FALSE,
                                              M_BASIC);
    U_MENU_ActivateFloatingMenu(title);
}

void reset_move_copy(void) {
    H_DATABASE_vUnregisterMailbox(FCID("IPID"), M_NAV);
    H_DATABASE_vUnregisterMailbox(FCID("IPIO"), M_NAV);
    put_float(FCID("IPID"), 0.0f, D_FLOAT);
    put_float(FCID("IPIO"), kDefaultOffset, D_DISTANCE);
    s_u32MoveCopyLpthId = NAV_NO_ID;
    s_tMoveCopyLpth.tHeader.u32Visible = 0;
    s_tMoveCopyLpth.tHeader.nCount = 0;
}

// A move or copy that never had a source path stores nothing.
void store_working_copy(void) {
    if (s_tMoveCopyLpth.tHeader.nCount == 0) return;
    T_NAV_QUILLON_vCalculateLLURPoints(&s_tMoveCopyLpth);
    T_NAV_u16SaveLorpathFromQuillon(&s_tMoveCopyLpth);
}

BOOLEAN same_path(const LORPATH* a, const LORPATH* b) {
    const U32 n = a->tHeader.nCount;
    if (n != b->tHeader.nCount || n > static_cast<U32>(NAV_MAX_LORPATH_POINTS)) return FALSE;
    if (memcmp(a->tHeader.sName, b->tHeader.sName, kNameBytes) != 0) return FALSE;
    for (U32 i = 0; i < n; ++i)
        if (a->aTrackPoints[i].x != b->aTrackPoints[i].x ||
            a->aTrackPoints[i].y != b->aTrackPoints[i].y)
            return FALSE;
    return TRUE;
}

} // namespace

BOOLEAN T_NAV_QUILLON_bIsLorpathUnderNavigation(U32 u32Lorpath) {
    NavDataLock lock;
    const LORPATH* nav = followed_regular_lorpath();
    const LORPATH* p = stored_path(u32Lorpath);
    return nav && p && same_path(nav, p);
}

LORPATH* T_NAV_QUILLON_vGetRecordedLpth(void) {
    return const_cast<LORPATH*>(current_lorpath());
}

void T_NAV_vUpdateCursorLorpath(U16 u16Lorpath) {
    put_u32(FCID("ICIT"), u16Lorpath);
    const NavWindow w = current_view_pair();
    if (u16Lorpath == NAV_NO_ID) {
        U_MENU_bUnregisterHotMenuItem(&lang::Lorpath, w.view, w.split);
        return;
    }
    U32 n = 0;
    add_choice(&n, &lang::Edit_Choice, T_NAV_vEditCursorLorpath, FALSE);
    add_choice(&n, &lang::Delete_Choice, T_NAV_vDeleteCursorLorpath, TRUE);
    if (db_flag(FCID("IPNE"))) {
        add_choice(&n, &lang::Navigate_to_Start, T_NAV_vNavigateToStartCursorLorpath, FALSE);
        add_choice(&n, &lang::Navigate_to_End, T_NAV_vNavigateToEndCursorLorpath, FALSE);
    }
    if (!T_NAV_QUILLON_bIsLorpathUnderNavigation(u16Lorpath)) {
        add_choice(&n, &lang::Move_Choice, T_NAV_vShowMoveCursorLorpathMenu, FALSE);
        add_choice(&n, &lang::Copy_Choice, T_NAV_vShowCopyCursorLorpathMenu, FALSE);
    }
    U_MENU_bRegisterHotActionListMenu(&lang::Lorpath, nullptr, MENU_MARK, s_aLorpathChoices,
                                      s_aLorpathFunctions, n, M_BASIC, w.view, w.split,
                                      FCID("ICIT"), s_abConfirm);
}

U16 T_NAV_nNearByCursorLorpath(void) {
    LAYER_ID view = U_VIEW_eCurrentView();
    SPLIT_WINDOW_TYPE split = U_VIEW_eCurrentSplit();
    if (split == UNKNOWN_SPLIT) {
        view = U_VIEW_eCurrentView();
        split = U_VIEW_eCurrentSplit();
    }
    if (view == BIRDS_EYE_VIEW_PRIORITY ||
        (view == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && split == SPLIT_LEFT_WINDOW))
        return NAV_NO_ID;
    S32 lat = 0, lon = 0;
    if (!db_read_valid_position_mm(FCID("ICLT"), FCID("ICLN"), &lat, &lon)) return NAV_NO_ID;
    const U16 cursor = cursor_lorpath();
    if (cursor != NAV_NO_ID) return cursor;
    S32 scale = 0;
    db_read_valid_s32(
        T_NAV_WEATHER_bIsMyWeatherCursorView(view, split) ? FCID("IWPM") : FCID("ICPM"), &scale);
    // The scale is a divisor: a missing, zero or negative one finds nothing.
    if (scale <= 0) {
        NAV_LOG("chart scale %d, no path searched", static_cast<int>(scale));
        return NAV_NO_ID;
    }
    S32 radius = kTenPixels / scale;
    if (radius < kLeastRadius) radius = kLeastRadius;
    return T_NAV_nFindNearbyLorpath(POINT{lon, lat}, radius, radius);
}

void T_NAV_vNavigateToCursorLorpath(BOOLEAN bToStart) {
    const U16 n = cursor_lorpath();
    if (n == NAV_NO_ID) {
        click(FALSE);
        return;
    }
    T_NAV_vSetLorpathClosest(n);
    if (U_NAV_QUILLON_bIsLorpathCloseForQuillonNav(n)) {
        U_QUILLON_vFollowLorpath(n, bToStart);
        click(TRUE);
    } else {
        T_NAV_vSetNavUINoteWithTimeout(&lang::Far_for_Quillon_Navigation, nullptr, 3, FALSE);
        click(FALSE);
    }
}

void T_NAV_vNavigateToStartCursorLorpath(void) {
    T_NAV_vNavigateToCursorLorpath(TRUE);
}
void T_NAV_vNavigateToEndCursorLorpath(void) {
    T_NAV_vNavigateToCursorLorpath(FALSE);
}
void T_NAV_vGoToCursorLorpath_NavToStart(void) {
    U_MENU_vClearMenus();
    T_NAV_vNavigateToCursorLorpath(TRUE);
}
void T_NAV_vGoToCursorLorpath_NavToEnd(void) {
    U_MENU_vClearMenus();
    T_NAV_vNavigateToCursorLorpath(FALSE);
}

void T_NAV_vShowMoveCursorLorpathMenu(void) {
    open_move_copy_menu(&lang::Move_Lorpath, MENU_MOVE_LORPATH, T_NAV_vMoveCursorLorpath);
}
void T_NAV_vShowCopyCursorLorpathMenu(void) {
    open_move_copy_menu(&lang::Copy_Lorpath, MENU_COPY_LORPATH, T_NAV_vCopyCursorLorpath);
}

void T_NAV_vInitMoveCopyLorpath(void) {
    s_u32MoveCopyLpthId = cursor_lorpath();
    {
        NavDataLock lock;
        if (const LORPATH* p = stored_path(s_u32MoveCopyLpthId)) {
            s_tMoveCopyLpth = *p;
            memset(s_tMoveCopyLpth.tHeader.sName, 0, sizeof s_tMoveCopyLpth.tHeader.sName);
        }
    }
    H_DATABASE_bRegisterForDataWithConditions(FCID("IPID"), M_NAV, TRUE, TRUE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(FCID("IPIO"), M_NAV, TRUE, TRUE, FALSE);
    put_float(FCID("IPID"), 0.0f, D_FLOAT);
    put_float(FCID("IPIO"), kDefaultOffset, D_DISTANCE);
}

// IPIO is in metres; the polar offset takes nautical miles.
void T_NAV_vUpdateMoveCopyLorpath(void) {
    if (s_u32MoveCopyLpthId == NAV_NO_ID) return;
    F32 direction = 0.0f, offset = 0.0f;
    db_read_valid_f32(FCID("IPID"), &direction);
    db_read_valid_f32(FCID("IPIO"), &offset);
    if (direction < 0.0f) direction += 360.0f;
    NavDataLock lock;
    const LORPATH* src = stored_path(s_u32MoveCopyLpthId);
    if (!src) return;
    const U32 n = src->tHeader.nCount;
    for (U32 i = 0; i < n && i < static_cast<U32>(NAV_MAX_LORPATH_POINTS); ++i)
        nv_PolarToGeographic(src->aTrackPoints[i], offset / 1852.0, direction,
                             &s_tMoveCopyLpth.aTrackPoints[i]);
    s_tMoveCopyLpth.tHeader.nCount = n;
    s_tMoveCopyLpth.tHeader.u32Visible = 1;
    request_redraw();
}

const LORPATH* T_NAV_pGetMoveCopyLorpath(void) {
    return &s_tMoveCopyLpth;
}

U32 T_NAV_u32MoveCopyLorpathId(void) {
    return s_u32MoveCopyLpthId;
}

void T_NAV_vCopyCursorLorpath(void) {
    U_MENU_vClearMenus();
    S32 c = 1;
    db_read_valid_s32(FCID("SIID"), &c);
    if (c < 1 || c > kMaxNameNumber) c = 1;
    char name[16];
    {
        NavDataLock lock;
        // At most 50 paths: a free number is always found.
        for (int tries = 0; tries < kMaxNameNumber; ++tries) {
            snprintf(name, sizeof name, "LP%04d", static_cast<int>(c));
            if (!name_taken(name)) break;
            c = c >= kMaxNameNumber ? 1 : c + 1;
        }
        put_s32(FCID("SIID"), c);
        set_name(&s_tMoveCopyLpth, name);
        U_QUILLON_COMMON_vGenerateLorpathUID(&s_tMoveCopyLpth);
        store_working_copy();
    }
    reset_move_copy();
    T_NAV_vUpdateCursorLorpath(NAV_NO_ID);
}

void T_NAV_vMoveCursorLorpath(void) {
    U_MENU_vClearMenus();
    {
        NavDataLock lock;
        char name[kNameBytes + 1] = {};
        const U32 id = s_u32MoveCopyLpthId;
        if (const LORPATH* src = stored_path(id)) {
            memcpy(name, src->tHeader.sName, kNameBytes);
            U_QUILLON_vDeleteLorpath(src);
        }
        if (id < static_cast<U32>(NAV_MAX_LORPATHS))
            T_NAV_bDeleteLorpath(static_cast<U16>(id), FALSE);
        set_name(&s_tMoveCopyLpth, name);
        store_working_copy();
    }
    reset_move_copy();
    T_NAV_vUpdateCursorLorpath(NAV_NO_ID);
}

void T_NAV_vResetMoveCopyLorpath(void) {
    reset_move_copy();
}

void T_NAV_vDeleteCursorLorpath(void) {
    const U16 n = cursor_lorpath();
    if (n == NAV_NO_ID) return;
    {
        NavDataLock lock;
        if (T_NAV_QUILLON_bIsLorpathUnderNavigation(n)) {
            T_NAV_vSetNavUINote(&lang::Lorpath_In_Use, nullptr, FALSE);
            click(FALSE);
            return;
        }
        if (const LORPATH* p = stored_path(n)) U_QUILLON_vDeleteLorpath(p);
        T_NAV_bDeleteLorpath(n, FALSE);
        store_manager().pfDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(),
                                                      static_cast<U16>(NAV_ID_LORPATH_BASE + n));
    }
    T_NAV_vUpdateCursorLorpath(NAV_NO_ID);
    click(TRUE);
}

void T_NAV_vEditCursorLorpath(void) {
    const U16 n = cursor_lorpath();
    if (n == NAV_NO_ID) return;
    if (T_NAV_QUILLON_bIsLorpathUnderNavigation(n)) {
        T_NAV_vSetNavUINote(&lang::Data_In_Use_Not_Editable, nullptr, FALSE);
        click(FALSE);
        return;
    }
    nav_manager().pfEditSelectedLorpath(n, 0);
    click(TRUE);
}

namespace navengine {
void reset_cursor_lorpath_for_test(void) {
    s_u32MoveCopyLpthId = NAV_NO_ID;
    memset(&s_tMoveCopyLpth, 0, sizeof s_tMoveCopyLpth);
}
} // namespace navengine

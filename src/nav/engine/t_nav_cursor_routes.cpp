// The routes under the cursor: while the cursor rests on a waypoint of the
// unit's own table, each saved route through it (at most five) gets a hot
// menu of its own in the current view pair, in one of five fixed slots
// whose route index is kept in IRT0 to IRT4. Also the removal of the last
// saved route's menu.
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_items.h"

#include "graphics/icons.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_menu.h"

#include <cstdio>

using namespace navengine;

namespace {

constexpr S32 kSlots = 5;

BOOLEAN s_aDisplayRoutesMenu[kSlots] = {};
S32 s_aRoutesUnderCursor[kSlots] = {-1, -1, -1, -1, -1};

LANG_TEXT* const kSlotTitles[kSlots] = {&lang::Route0, &lang::Route1, &lang::Route2, &lang::Route3,
                                        &lang::Route4};

LANG_TEXT* const kFullChoices[] = {&lang::Travel_Forward, &lang::Travel_Reverse, &lang::Edit_Choice,
                                   &lang::Delete_Choice};
LANG_TEXT* const kTravelledChoices[] = {&lang::Edit_Choice, &lang::Delete_Choice};
constexpr BOOLEAN kFullConfirm[] = {FALSE, FALSE, FALSE, TRUE};
constexpr BOOLEAN kTravelledConfirm[] = {FALSE, TRUE};

const MENU_ACTION_FP kFullActions[kSlots][4] = {
    {T_NAV_vTravelForwardRoute0, T_NAV_vTravelReverseRoute0, T_NAV_vEditCursoredRoute0,
     T_NAV_vDeleteCursoredRoute0},
    {T_NAV_vTravelForwardRoute1, T_NAV_vTravelReverseRoute1, T_NAV_vEditCursoredRoute1,
     T_NAV_vDeleteCursoredRoute1},
    {T_NAV_vTravelForwardRoute2, T_NAV_vTravelReverseRoute2, T_NAV_vEditCursoredRoute2,
     T_NAV_vDeleteCursoredRoute2},
    {T_NAV_vTravelForwardRoute3, T_NAV_vTravelReverseRoute3, T_NAV_vEditCursoredRoute3,
     T_NAV_vDeleteCursoredRoute3},
    {T_NAV_vTravelForwardRoute4, T_NAV_vTravelReverseRoute4, T_NAV_vEditCursoredRoute4,
     T_NAV_vDeleteCursoredRoute4},
};
const MENU_ACTION_FP kTravelledActions[kSlots][2] = {
    {T_NAV_vEditCursoredRoute0, T_NAV_vDeleteCursoredRoute0},
    {T_NAV_vEditCursoredRoute1, T_NAV_vDeleteCursoredRoute1},
    {T_NAV_vEditCursoredRoute2, T_NAV_vDeleteCursoredRoute2},
    {T_NAV_vEditCursoredRoute3, T_NAV_vDeleteCursoredRoute3},
    {T_NAV_vEditCursoredRoute4, T_NAV_vDeleteCursoredRoute4},
};

FOURCHARID slot_key(S32 slot) {
    char key[8];
    snprintf(key, sizeof key, "%s%d", "IRT", static_cast<int>(slot));
    return MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
}

S32 slot_route(S32 slot) {
    S32 r = -1;
    DB_DATA_TYPE v;
    if (H_DATABASE_bFetch(slot_key(slot), &v, nullptr, nullptr)) r = v.s32Val;
    return r;
}

void unregister_slot(const NavWindow& w, S32 slot) {
    put_s32(slot_key(slot), -1);
    U_MENU_bUnregisterHotMenuItem(kSlotTitles[slot], w.view, w.split);
    s_aDisplayRoutesMenu[slot] = FALSE;
}

// The routes through the cursor waypoint, each in its slot.
void show_routes_of_cursor_waypoint(const NavWindow& w, U16 cursor) {
    T_NAV_vGetRoutesUsingWaypoint(cursor, s_aRoutesUnderCursor);
    for (S32 i = 0; i < kSlots; ++i)
        if (s_aRoutesUnderCursor[i] >= 0)
            T_NAV_vRegister_Routes_Under_Cursor_Menu(w.view, w.split, i, s_aRoutesUnderCursor[i]);
}

// A slot holding -1 hands 0xFFFF to the dialog.
void edit_slot(S32 slot) {
    nav_manager().pfVerifyAndEditSpecifiedRoute(static_cast<U16>(slot_route(slot) & 0xFFFF));
}

} // namespace

void T_NAV_vRegister_Routes_Under_Cursor_Menu(LAYER_ID view, SPLIT_WINDOW_TYPE split, S32 s32Slot,
                                              S32 s32Route) {
    // Only the five slots have a key and a flag: "IRT" and a number of two
    // digits would name slot 1's key.
    if (s32Slot < 0 || s32Slot >= kSlots) {
        NAV_LOG("no slot %d for route %d", static_cast<int>(s32Slot), static_cast<int>(s32Route));
        return;
    }
    put_s32(slot_key(s32Slot), s32Route);
    S32 travelled = -1;
    db_read_valid_s32(FCID("CCRT"), &travelled);
    NAV_LOG("slot %d route %d", static_cast<int>(s32Slot), static_cast<int>(s32Route));
    if (s_aDisplayRoutesMenu[s32Slot]) return;
    const MENU_PRIORITY prio = static_cast<MENU_PRIORITY>(MENU_CURSORED_ROUTE_0 + s32Slot);
    if (travelled >= 0 && travelled == s32Route)
        U_MENU_bRegisterHotActionListMenu(kSlotTitles[s32Slot], &route_icon, prio,
                                          kTravelledChoices, kTravelledActions[s32Slot], 2, M_BASIC,
                                          view, split, slot_key(s32Slot), kTravelledConfirm);
    else
        U_MENU_bRegisterHotActionListMenu(kSlotTitles[s32Slot], &route_icon, prio, kFullChoices,
                                          kFullActions[s32Slot], 4, M_BASIC, view, split,
                                          slot_key(s32Slot), kFullConfirm);
    s_aDisplayRoutesMenu[s32Slot] = TRUE;
}

void T_NAV_vUnregister_Routes_Under_Cursor_Menu(LAYER_ID view, SPLIT_WINDOW_TYPE split,
                                                S32 s32Slot) {
    const NavWindow w = {view, split};
    if (s32Slot < 0) {
        for (S32 i = 0; i < kSlots; ++i)
            if (s_aDisplayRoutesMenu[i]) unregister_slot(w, i);
        return;
    }
    if (s32Slot < kSlots && s_aDisplayRoutesMenu[s32Slot]) unregister_slot(w, s32Slot);
}

void T_NAV_vEditCursoredRoute0(void) {
    edit_slot(0);
}
void T_NAV_vEditCursoredRoute1(void) {
    edit_slot(1);
}
void T_NAV_vEditCursoredRoute2(void) {
    edit_slot(2);
}
void T_NAV_vEditCursoredRoute3(void) {
    edit_slot(3);
}
void T_NAV_vEditCursoredRoute4(void) {
    edit_slot(4);
}
void T_NAV_vDeleteCursoredRoute0(void) {
    T_NAV_vDeleteCursoredRoute(0);
}
void T_NAV_vDeleteCursoredRoute1(void) {
    T_NAV_vDeleteCursoredRoute(1);
}
void T_NAV_vDeleteCursoredRoute2(void) {
    T_NAV_vDeleteCursoredRoute(2);
}
void T_NAV_vDeleteCursoredRoute3(void) {
    T_NAV_vDeleteCursoredRoute(3);
}
void T_NAV_vDeleteCursoredRoute4(void) {
    T_NAV_vDeleteCursoredRoute(4);
}

void T_NAV_vDeleteCursoredRoute(S32 s32Slot) {
    if (s32Slot < 0 || s32Slot >= kSlots) return;
    const U16 cursor = static_cast<U16>(db_valid_u32(FCID("ICWP"), NAV_NO_ID));
    const S32 route = slot_route(s32Slot);
    NAV_LOG("IRT%d holds route %d", static_cast<int>(s32Slot), static_cast<int>(route));
    const NavWindow w = current_view_pair();
    T_NAV_vUnregister_Routes_Under_Cursor_Menu(w.view, w.split, -1);
    if (route >= 0) T_NAV_bDeleteRoute(static_cast<U16>(route), FALSE);
    show_routes_of_cursor_waypoint(w, cursor);
}

void T_NAV_vUnregister_Last_Saved_Route_Menu(void) {
    S32 last = -1;
    const BOOLEAN haveLast = db_read_valid_s32(FCID("CLRT"), &last);
    remove_hot_everywhere(&lang::Route);
    U32 cursor = NAV_NO_ID;
    if (haveLast && db_read_valid_u32(FCID("ICWP"), &cursor) && cursor != NAV_NO_ID) {
        BOOLEAN shown = FALSE;
        for (S32 i = 0; i < kSlots; ++i)
            shown = shown || slot_route(i) == last;
        if (shown) {
            const NavWindow w = current_view_pair();
            T_NAV_vUnregister_Routes_Under_Cursor_Menu(w.view, w.split, -1);
            show_routes_of_cursor_waypoint(w, static_cast<U16>(cursor));
        }
    }
    s_bLastRouteMenuCreated = FALSE;
}

void T_NAV_vEditLastSavedRoute(void) {
    S32 last = -1;
    DB_DATA_TYPE v;
    if (H_DATABASE_bFetch(FCID("CLRT"), &v, nullptr, nullptr)) last = v.s32Val;
    nav_manager().pfVerifyAndEditSpecifiedRoute(static_cast<U16>(last & 0xFFFF));
}

namespace navengine {
void reset_cursor_routes_for_test(void) {
    for (S32 i = 0; i < kSlots; ++i) {
        s_aDisplayRoutesMenu[i] = FALSE;
        s_aRoutesUnderCursor[i] = -1;
    }
}
} // namespace navengine

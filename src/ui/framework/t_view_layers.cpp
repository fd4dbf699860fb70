// The view task's layer registry: one main list in ascending LAYER_ID, the
// other windows of a split view hanging off its main item, the display-flag
// and split-position settings, the "Views" entries and split controls that
// come with a registration, and the choice of the next and previous view.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "graphics/icons.h"
#include "lang/views.h"
#include "ui/framework/t_view_internal.h"
#include "ui/client/u_menu.h"
#include "ui/framework/CViewSelectMenu.h"

#include <cctype>
#include <cstring>
#include <string>

LAYER_ITEM* s_playerHeadPointer = nullptr;

namespace {

constexpr FOURCHARID kCVAS = FCID("CVAS");

LANG_TEXT* const kHiddenVisible[] = {&lang::Hidden_view, &lang::Visible_view};
constexpr U32 kHiddenVisibleValues[] = {0, 1};
LANG_TEXT* const kLeftRight[] = {&lang::Left_side, &lang::Right_side};
constexpr U32 kLeftRightValues[] = {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW};
constexpr MENU_LIMITS kSplitLimits[] = {{U_NONE, 20.0f, 80.0f, 10.0f}};

// RES_VIEW_LIST for a scope; the view task may hold it already.
class ListLock {
  public:
    ListLock() { L_MUTEX_LockWait(RES_VIEW_LIST); }
    ~ListLock() { L_MUTEX_Unlock(RES_VIEW_LIST); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
};

bool is_shown_view(const LAYER_ITEM* p) {
    return p->where_used == USED_BY_NONE && p->bCurrentDisplayMode;
}

LAYER_ITEM* find_main(LAYER_ID layer, LAYER_ITEM** pPrev = nullptr) {
    LAYER_ITEM* prev = nullptr;
    for (LAYER_ITEM* p = s_playerHeadPointer; p; prev = p, p = p->next) {
        if (p->layer == layer) {
            if (pPrev) *pPrev = prev;
            return p;
        }
    }
    return nullptr;
}

// Points the main item `prev` and all its windows at `to` (the list head
// when prev is none).
void relink(LAYER_ITEM* prev, LAYER_ITEM* to) {
    if (!prev) {
        s_playerHeadPointer = to;
        return;
    }
    for (LAYER_ITEM* s = prev; s; s = s->pSplit)
        s->next = to;
}

LANG_TEXT* label_of(const LAYER_ITEM* p) {
    // A label array is a LANG_TEXT that the database holds by its first entry.
    return reinterpret_cast<LANG_TEXT*>(const_cast<const char**>(p->pString));
}

void register_split_controls(LAYER_ID layer, SPLIT_WINDOW_TYPE eSplit, FOURCHARID splitKey) {
    U_MENU_bRegisterZipmenuMenu(layer, eSplit);
    U_MENU_bRegisterHotSelectorMenu(&lang::Active_Side, &select_active_side,
                                    MENU_SELECT_ACTIVE_SIDE, kCVAS, 2, kLeftRight, kLeftRightValues,
                                    M_BASIC, layer, eSplit);
    U_MENU_bRegisterHotSliderMenu(&lang::Split_Position, &adjust_screen_size,
                                  MENU_SET_SPLIT_LOCATION, splitKey, kSplitLimits, &lang::Left_side,
                                  &lang::Right_side, nullptr, M_BASIC, layer, eSplit);
}

void T_VIEW_vRemoveSplitControls(LAYER_ID layer, SPLIT_WINDOW_TYPE eSplit) {
    U_MENU_bUnregisterHotMenuItem(&lang::Split_Position, layer, eSplit);
    U_MENU_bUnregisterHotMenuItem(&lang::Active_Side, layer, eSplit);
}

// A new main item takes its display flag, label and menu entry from its
// display key, and its split position from its split key.
void attach_settings(LAYER_ITEM* item) {
    item->bCurrentDisplayMode = TRUE;
    if (item->fcidDisplay != 0) {
        DB_DATA_TYPE v;
        DB_ATTRIBUTES a{};
        if (H_DATABASE_bFetch(item->fcidDisplay, &v, nullptr, &a)) {
            item->bCurrentDisplayMode = v.u32Val ? TRUE : FALSE;
            H_DATABASE_bRegisterForDataWithConditions(item->fcidDisplay, M_VIEW, TRUE, FALSE,
                                                      FALSE);
            item->pString = a.ppcText;
            if (item->pString) {
                U_MENU_bRegisterMainSelectorMenu(
                    label_of(item), &lang::Views_tab, static_cast<MENU_PRIORITY>(item->layer),
                    item->fcidDisplay, 2, kHiddenVisible, kHiddenVisibleValues, M_BASIC);
                GUI_vSetViewRegisteration(item->layer, TRUE);
            } else {
                log_me("!!!Error!!! Try to register menu with null pointer! %s,%u\n", __FILE_NAME__,
                       static_cast<unsigned>(__LINE__));
            }
        } else {
            // Not in the settings yet: the registration's default until a
            // value arrives.
            item->bCurrentDisplayMode = item->bDefault;
        }
    }
    if (item->fcidSplitControl != 0) {
        DB_DATA_TYPE v;
        if (H_DATABASE_bFetch(item->fcidSplitControl, &v, nullptr, nullptr)) {
            item->s32SplitPercentage = v.s32Val;
            H_DATABASE_bRegisterForDataWithConditions(item->fcidSplitControl, M_VIEW, TRUE, FALSE,
                                                      FALSE);
        }
    }
}

// Another window of an existing view: a split window not yet in its chain,
// with the same split key. Appends it; FALSE when refused.
bool add_window(LAYER_ITEM* main, LAYER_ITEM* item) {
    if (item->eSplit == SPLIT_FULL_WINDOW || item->eSplit == main->eSplit ||
        item->fcidSplitControl != main->fcidSplitControl)
        return false;
    LAYER_ITEM* last = main;
    for (LAYER_ITEM* s = main; s; s = s->pSplit) {
        if (s->eSplit == item->eSplit || s->eSplit == SPLIT_FULL_WINDOW) return false;
        last = s;
    }
    item->next = last->next;
    item->where_used = last->where_used;
    item->fcidDisplay = last->fcidDisplay;
    item->bDefault = last->bDefault;
    item->bCurrentDisplayMode = last->bCurrentDisplayMode;
    item->s32SplitPercentage = last->s32SplitPercentage;
    item->pString = last->pString;
    last->pSplit = item;
    return true;
}

} // namespace

BOOLEAN T_VIEW_bInsertLayer(const MSG_REGISTER_LAYER* pMsg) {
    auto* item = static_cast<LAYER_ITEM*>(H_MEMORY_pvMalloc(sizeof(LAYER_ITEM)));
    memset(item, 0, sizeof *item);
    item->layer = pMsg->layer;
    item->where_used = pMsg->where_used;
    item->pDrawFunction = pMsg->pDrawFunction;
    item->fcidDisplay = pMsg->fcidDisplayFlag;
    item->bDefault = pMsg->bDisplay;
    item->user = pMsg->user;
    item->pPlaybackString = pMsg->pPlaybackString;
    item->pSimString = pMsg->pSimString;
    item->pPOSString = pMsg->pPOSString;
    item->eSplit = pMsg->eLocation;
    item->fcidSplitControl = pMsg->fcidSplitControl;
    bool accepted;
    {
        ListLock lock;
        if (LAYER_ITEM* main = find_main(item->layer)) {
            accepted = add_window(main, item);
        } else {
            LAYER_ITEM* prev = nullptr;
            for (LAYER_ITEM* p = s_playerHeadPointer; p && p->layer < item->layer; p = p->next)
                prev = p;
            item->next = prev ? prev->next : s_playerHeadPointer;
            relink(prev, item);
            attach_settings(item);
            accepted = true;
        }
        // Each window of a split view brings its quick-menu controls, also
        // when the registration itself is refused.
        if (item->eSplit != SPLIT_FULL_WINDOW)
            register_split_controls(item->layer, item->eSplit, item->fcidSplitControl);
    }
    if (!accepted) H_MEMORY_vFree(item);
    return accepted ? TRUE : FALSE;
}

BOOLEAN T_VIEW_bRemoveLayer(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation) {
    ListLock lock;
    LAYER_ITEM* prev = nullptr;
    LAYER_ITEM* main = find_main(layer, &prev);
    if (!main) return FALSE;
    LAYER_ITEM* removed = nullptr;
    if (main->eSplit == eLocation) {
        removed = main;
        if (main->pSplit) {
            relink(prev, main->pSplit);
        } else {
            relink(prev, main->next);
            if (main->fcidDisplay != 0) {
                U_MENU_bUnregisterMainMenuItem(label_of(main), &lang::Views_tab);
                GUI_vSetViewRegisteration(layer, FALSE);
            }
        }
    } else {
        for (LAYER_ITEM* s = main; s->pSplit; s = s->pSplit) {
            if (s->pSplit->eSplit == eLocation) {
                removed = s->pSplit;
                s->pSplit = removed->pSplit;
                break;
            }
        }
    }
    if (!removed) return FALSE;
    if (removed->eSplit != SPLIT_FULL_WINDOW) T_VIEW_vRemoveSplitControls(layer, removed->eSplit);
    H_MEMORY_vFree(removed);
    return TRUE;
}

BOOLEAN view_layers_setting_changed(FOURCHARID key, DB_DATA_TYPE value) {
    ListLock lock;
    for (LAYER_ITEM* p = s_playerHeadPointer; p; p = p->next) {
        if (p->fcidDisplay == key) {
            for (LAYER_ITEM* s = p; s; s = s->pSplit)
                s->bCurrentDisplayMode = value.u32Val ? TRUE : FALSE;
            return TRUE;
        }
        if (p->fcidSplitControl == key) {
            for (LAYER_ITEM* s = p; s; s = s->pSplit)
                s->s32SplitPercentage = value.s32Val;
            return TRUE;
        }
    }
    return FALSE;
}

LAYER_ID view_next_shown(LAYER_ID current) {
    ListLock lock;
    LAYER_ITEM* c = find_main(current);
    if (c && c->bCurrentDisplayMode) {
        for (LAYER_ITEM* p = c->next; p; p = p->next)
            if (is_shown_view(p)) return p->layer;
    }
    for (LAYER_ITEM* p = s_playerHeadPointer; p; p = p->next)
        if (is_shown_view(p)) return p->layer;
    return NO_VIEW_PRIORITY;
}

LAYER_ID T_VIEWKEY_vSetPriorBackgroundLayer(LAYER_ID current) {
    ListLock lock;
    const LAYER_ITEM* lastBefore = nullptr;
    const LAYER_ITEM* lastOfAll = nullptr;
    bool passed = false;
    for (const LAYER_ITEM* p = s_playerHeadPointer; p; p = p->next) {
        if (p->layer == current) passed = true;
        if (!is_shown_view(p)) continue;
        if (!passed) lastBefore = p;
        lastOfAll = p;
    }
    if (passed && lastBefore) return lastBefore->layer;
    return lastOfAll ? lastOfAll->layer : NO_VIEW_PRIORITY;
}

void view_layers_restore_defaults(void) {
    ListLock lock;
    for (LAYER_ITEM* p = s_playerHeadPointer; p; p = p->next)
        if (p->where_used == USED_BY_NONE && p->fcidDisplay != 0)
            H_DATABASE_bUpdateValueBoolean(p->fcidDisplay, p->bDefault, P_NORMAL);
}

BOOLEAN T_VIEW_bIsLayerActive(LAYER_ID TargeLayer) {
    ListLock lock;
    return find_main(TargeLayer) ? TRUE : FALSE;
}

void T_VIEW_vSetSpcifiedBackgroundLayer(LAYER_ID layerindex) {
    LAYER_ID v = NO_VIEW_PRIORITY;
    {
        ListLock lock;
        const LAYER_ITEM* p = find_main(layerindex);
        if (p && is_shown_view(p)) v = layerindex;
    }
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), v, P_NORMAL);
}

void T_VIEW_vSetNextBackgroundLayer(void) {
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), view_next_shown(U_VIEW_eCurrentView()), P_NORMAL);
}

LAYER_ID T_VIEW_GetSelectableView(const char* selectableView) {
    static bool s_listed = false;
    ListLock lock;
    const int lang = nCurrentLanguage;
    if (!s_listed) {
        s_listed = true;
        for (const LAYER_ITEM* p = s_playerHeadPointer; p; p = p->next) {
            if (!p->fcidDisplay) continue;
            if (p->pString)
                log_me("view %d: %s", static_cast<int>(p->layer), p->pString[lang]);
            else
                log_me("view %d has no label", static_cast<int>(p->layer));
        }
    }
    if (!selectableView) return UNKNOWN_VIEW;
    for (const LAYER_ITEM* p = s_playerHeadPointer; p; p = p->next) {
        if (!p->fcidDisplay) continue;
        if (!p->pString || !p->pString[lang]) {
            log_me("view %d has no label to match", static_cast<int>(p->layer));
            continue;
        }
        std::string name = p->pString[lang];
        for (char& c : name)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (name == selectableView) {
            H_DATABASE_bUpdateValueBoolean(p->fcidDisplay, TRUE, P_NORMAL);
            return p->layer;
        }
    }
    return UNKNOWN_VIEW;
}

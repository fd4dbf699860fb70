// The menu task's client calls: each fills one mail and posts it to the
// menu task (key TMNU) at priority 3. They check no argument; the menu task
// deals with what they carry.
#include "ui/client/u_menu.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"

#include <cstring>

namespace {

constexpr FOURCHARID kTMNU = FCID("TMNU");

template <typename M> M* new_mail(CMD_ID cmd) {
    auto* m = static_cast<M*>(H_MEMORY_pvMalloc(sizeof(M)));
    memset(static_cast<void*>(m), 0, sizeof *m);
    reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd = cmd;
    return m;
}

void post(MBOX mbox, void* m) {
    L_MBOX_Send(mbox, &static_cast<GENERIC_MESSAGE*>(m)->msghdr, MSG_PRIORITY_NORMAL, 0);
}

// A mail of no more than its header.
BOOLEAN send_bare(CMD_ID cmd) {
    const MBOX mbox = db_task_mailbox(kTMNU);
    if (mbox == 0) return FALSE;
    post(mbox, new_mail<GENERIC_MESSAGE>(cmd));
    return TRUE;
}

// Where an item goes: the fields of MSG_ADD_MENU_ITEM before the descriptor.
struct Place {
    LANG_TEXT* tab = nullptr;
    LAYER_ID view = USED_BY_ALL;
    SPLIT_WINDOW_TYPE split = SPLIT_FULL_WINDOW;
    LANG_TEXT* sub = nullptr;
    LANG_TEXT* info = nullptr;
    const ICON* icon = nullptr;
};

Place main_tab(LANG_TEXT* tab) {
    Place p;
    p.tab = tab;
    return p;
}
Place sub_menu(LANG_TEXT* sub, const ICON* icon) {
    Place p;
    p.sub = sub;
    p.icon = icon;
    return p;
}
Place hot(const ICON* icon, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
    Place p;
    p.view = view;
    p.split = split;
    p.icon = icon;
    return p;
}
Place info_menu(LANG_TEXT* info) {
    Place p;
    p.info = info;
    return p;
}
Place quick() {
    Place p;
    p.split = SPLIT_QUICK_WINDOW;
    return p;
}
Place floating(LANG_TEXT* menu, const ICON* icon) {
    Place p;
    p.tab = menu;
    p.icon = icon;
    return p;
}

MENU_DESCRIPTOR descriptor(LANG_TEXT* name, MENU_PRIORITY priority, MENU_USER_LEVEL level,
                           MENU_CONTROL control) {
    MENU_DESCRIPTOR d;
    memset(static_cast<void*>(&d), 0, sizeof d);
    d.pMenuName = name;
    d.menuPriority = priority;
    d.menuUserLevel = level;
    d.control = control;
    return d;
}

void fill_place(MSG_ADD_MENU_ITEM* m, const Place& p, const MENU_DESCRIPTOR& d) {
    m->pTabName = p.tab;
    m->view = p.view;
    m->splitType = p.split;
    m->pSubMenuName = p.sub;
    m->pInfoMenuName = p.info;
    m->pMenuIcon = p.icon;
    m->descriptor = d;
}

BOOLEAN send_item(CMD_ID cmd, const Place& p, const MENU_DESCRIPTOR& d) {
    const MBOX mbox = db_task_mailbox(kTMNU);
    if (mbox == 0) return FALSE;
    auto* m = new_mail<MSG_ADD_MENU_ITEM>(cmd);
    fill_place(m, p, d);
    post(mbox, m);
    return TRUE;
}

BOOLEAN send_item(const Place& p, const MENU_DESCRIPTOR& d) {
    return send_item(CMD_ID_REGISTER_MENU_ITEM, p, d);
}

// Every single-centred item takes MENU_PRIORITY_0 and M_BASIC and names the
// single-centred menu by its own title.
BOOLEAN send_single(const MENU_DESCRIPTOR& d, const ICON* icon, BOOLEAN bDisplay, BOOLEAN bLoop) {
    const MBOX mbox = db_task_mailbox(kTMNU);
    if (mbox == 0) return FALSE;
    auto* m =
        new_mail<MSG_ADD_SINGLE_CENTERED_MENU_ITEM>(CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM);
    fill_place(&m->item, floating(d.pMenuName, icon), d);
    m->item.descriptor.menuPriority = MENU_PRIORITY_0;
    m->item.descriptor.menuUserLevel = M_BASIC;
    m->bDisplayMenu = bDisplay;
    m->bLoopSelection = bLoop;
    post(mbox, m);
    return TRUE;
}

// The fields sliders, progress bars and numeric entries share (the
// records order them differently).
template <typename P>
void fill_range(P& r, FOURCHARID key, const MENU_LIMITS* pLimits, LANG_TEXT* left, LANG_TEXT* right,
                LANG_TEXT* suffix) {
    r.FourCharId = key;
    r.pLimits = pLimits;
    r.pCtrlTextLeft = left;
    r.pCtrlTextRight = right;
    r.valueStrSuffix = suffix;
}

MENU_DESCRIPTOR slider(LANG_TEXT* name, MENU_PRIORITY priority, MENU_USER_LEVEL level,
                       MENU_CONTROL control, FOURCHARID key, const MENU_LIMITS* pLimits,
                       const MENU_STEP_LEVELS* pLevels, LANG_TEXT* left, LANG_TEXT* right,
                       LANG_TEXT* suffix) {
    MENU_DESCRIPTOR d = descriptor(name, priority, level, control);
    fill_range(d.parameters.slider, key, pLimits, left, right, suffix);
    d.parameters.slider.pLevels = pLevels;
    return d;
}

MENU_DESCRIPTOR progress(LANG_TEXT* name, MENU_PRIORITY priority, MENU_USER_LEVEL level,
                         FOURCHARID key, const MENU_LIMITS* pLimits, LANG_TEXT* left,
                         LANG_TEXT* right, LANG_TEXT* suffix) {
    MENU_DESCRIPTOR d = descriptor(name, priority, level, M_PROGRESS_BAR);
    fill_range(d.parameters.progress, key, pLimits, left, right, suffix);
    return d;
}

MENU_DESCRIPTOR numeric(LANG_TEXT* name, MENU_PRIORITY priority, MENU_USER_LEVEL level,
                        FOURCHARID key, const MENU_LIMITS* pLimits, LANG_TEXT* left,
                        LANG_TEXT* right, LANG_TEXT* suffix) {
    MENU_DESCRIPTOR d = descriptor(name, priority, level, M_NUMERIC_ENTRY);
    fill_range(d.parameters.numEntry, key, pLimits, left, right, suffix);
    return d;
}

MENU_DESCRIPTOR selector(LANG_TEXT* name, MENU_PRIORITY priority, MENU_USER_LEVEL level,
                         FOURCHARID key, U32 count, LANG_TEXT* const* texts,
                         const ICON* const* icons, const U32* values) {
    MENU_DESCRIPTOR d = descriptor(name, priority, level, M_SELECTION_BOX);
    M_SELECTION_BOX_PARAMETERS& s = d.parameters.selector;
    s.FourCharId = key;
    s.numberSelections = count;
    s.pSelectionList = texts;
    s.pSelectionIcons = icons;
    s.pSelectionValueArray = values;
    return d;
}

MENU_DESCRIPTOR action(LANG_TEXT* name, MENU_PRIORITY priority, MENU_USER_LEVEL level,
                       MENU_CONTROL control, MENU_ACTION_FP fn, BOOLEAN confirm) {
    MENU_DESCRIPTOR d = descriptor(name, priority, level, control);
    d.parameters.action.pt2Function = fn;
    d.parameters.action.confirm = confirm;
    return d;
}

MENU_DESCRIPTOR action_list(LANG_TEXT* name, MENU_PRIORITY priority, MENU_USER_LEVEL level,
                            MENU_CONTROL control, LANG_TEXT* const* choices,
                            const MENU_ACTION_FP* fns, U32 count, FOURCHARID key,
                            const BOOLEAN* confirm) {
    MENU_DESCRIPTOR d = descriptor(name, priority, level, control);
    M_ACTION_LIST_PARAMETERS& s = d.parameters.actionList;
    s.pActionListChoices = choices;
    s.pt2Function = fns;
    s.numberChoices = count;
    s.FourCharId = key;
    s.bConfirm = confirm;
    s.bIsActive = FALSE;
    return d;
}

MENU_DESCRIPTOR sub_entry(LANG_TEXT* name, MENU_PRIORITY priority, MENU_USER_LEVEL level,
                          MENU_CONTROL control, LANG_TEXT* const* choices, LANG_TEXT* const* names,
                          const ICON* const* icons, U32 count, MENU_ACTION_FP fn) {
    MENU_DESCRIPTOR d = descriptor(name, priority, level, control);
    M_SUB_MENU_PARAMETERS& s = d.parameters.submenu;
    s.pSubMenuChoices = choices;
    s.pSubMenuNames = names;
    s.pSubMenuIcons = icons;
    s.numberChoices = count;
    s.pt2Function = fn;
    s.bIsActive = FALSE;
    return d;
}

MENU_DESCRIPTOR check(LANG_TEXT* name, MENU_PRIORITY priority, MENU_USER_LEVEL level,
                      MENU_CONTROL control, U32 context, GET_CHECK_FUNC get, SET_CHECK_FUNC set) {
    MENU_DESCRIPTOR d = descriptor(name, priority, level, control);
    d.parameters.checkList.context = context;
    d.parameters.checkList.getCheck = get;
    d.parameters.checkList.setCheck = set;
    return d;
}

BOOLEAN send_remove(LANG_TEXT* name, LANG_TEXT* tab, LANG_TEXT* sub, LAYER_ID view,
                    SPLIT_WINDOW_TYPE split) {
    const MBOX mbox = db_task_mailbox(kTMNU);
    if (mbox == 0) return FALSE;
    auto* m = new_mail<MSG_REMOVE_MENU>(CMD_ID_UNREGISTER_MENU_ITEM);
    m->pMenuName = name;
    m->pTabName = tab;
    m->pSubMenuName = sub;
    m->view = view;
    m->splitType = split;
    post(mbox, m);
    return TRUE;
}

// Looks the menu task up, fills a fresh mail and posts it.
template <typename M, typename Fill> BOOLEAN send(CMD_ID cmd, Fill fill) {
    const MBOX mbox = db_task_mailbox(kTMNU);
    if (mbox == 0) return FALSE;
    auto* m = new_mail<M>(cmd);
    fill(*m);
    post(mbox, m);
    return TRUE;
}

} // namespace

// ---- menus

BOOLEAN U_MENU_bRegisterTab(LANG_TEXT* pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                            MENU_USER_LEVEL userLevel) {
    const MBOX mbox = db_task_mailbox(kTMNU);
    if (mbox == 0) return FALSE;
    auto* m = new_mail<MSG_ADD_MENU_TAB>(CMD_ID_REGISTER_MENU_TAB);
    m->pTabName = pTabName;
    m->priority = priority;
    m->pTabIcon = pTabIcon;
    m->menuUserLevel = userLevel;
    post(mbox, m);
    return TRUE;
}

BOOLEAN U_MENU_bRegisterSubMenu(LANG_TEXT* pSubMenuName, MENU_PRIORITY priority,
                                const ICON* pMenuIcon, MENU_USER_LEVEL userLevel) {
    const MBOX mbox = db_task_mailbox(kTMNU);
    if (mbox == 0) return FALSE;
    auto* m = new_mail<MSG_ADD_SUB_MENU>(CMD_ID_REGISTER_SUB_MENU);
    m->pSubMenuName = pSubMenuName;
    m->priority = priority;
    m->pMenuIcon = pMenuIcon;
    m->menuUserLevel = userLevel;
    post(mbox, m);
    return TRUE;
}

BOOLEAN U_MENU_bRegisterZipmenuMenu(LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
    const MBOX mbox = db_task_mailbox(kTMNU);
    if (mbox == 0) return FALSE;
    auto* m = new_mail<MSG_ADD_HOT_MENU>(CMD_ID_REGISTER_HOT_MENU);
    m->view = view;
    m->type = splitType;
    post(mbox, m);
    return TRUE;
}

BOOLEAN U_MENU_bRegisterInfoMenu(LANG_TEXT* pMenuTitle) {
    return send<MSG_ADD_INFO_MENU>(CMD_ID_REGISTER_INFO_MENU,
                                   [&](MSG_ADD_INFO_MENU& m) { m.pInfoMenuName = pMenuTitle; });
}

BOOLEAN U_MENU_bRegisterFloatingMenu(LANG_TEXT* pMenuTitle, MENU_ACTION_FP fnCbOnGoTo,
                                     MENU_ACTION_FP fnCbOnExit, BOOLEAN bDisplayAltName,
                                     const char* pStrAltName) {
    const MBOX mbox = db_task_mailbox(kTMNU);
    if (mbox == 0) return FALSE;
    auto* m = new_mail<MSG_ADD_FLOATING_MENU>(CMD_ID_REGISTER_FLOATING_MENU);
    m->pFloatingMenuName = pMenuTitle;
    m->GoToKeyHandler = fnCbOnGoTo;
    m->ExitKeyHandler = fnCbOnExit;
    if (pStrAltName) {
        // At most 19 characters, zero-ended.
        memcpy(m->aStrAltName, pStrAltName, strnlen(pStrAltName, sizeof m->aStrAltName - 1));
        m->bDisplayAltName = bDisplayAltName;
    } else {
        m->bDisplayAltName = FALSE;
    }
    post(mbox, m);
    return TRUE;
}

BOOLEAN U_MENU_bUnregisterFloatingMenu(LANG_TEXT* pFloatingMenuName) {
    return send<MSG_REMOVE_FLOATING_MENU>(
        CMD_ID_UNREGISTER_FLOATING_MENU,
        [&](MSG_REMOVE_FLOATING_MENU& m) { m.pFloatingMenuName = pFloatingMenuName; });
}

void U_MENU_ActivateFloatingMenu(LANG_TEXT* pFloatingMenuName) {
    send<MSG_ACTIVATE_FLOATING_MENU>(
        CMD_ID_ACTIVATE_FLOATING_MENU,
        [&](MSG_ACTIVATE_FLOATING_MENU& m) { m.pFloatingMenuName = pFloatingMenuName; });
}

BOOLEAN U_MENU_bUnregisterSingleCenteredMenu(LANG_TEXT* pSingleCenteredMenuName) {
    return send<MSG_REMOVE_SINGLE_CENTERED_MENU>(
        CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU, [&](MSG_REMOVE_SINGLE_CENTERED_MENU& m) {
            m.pSingleCenteredMenuName = pSingleCenteredMenuName;
        });
}

void U_MENU_vActivateSingleCenteredMenu(LANG_TEXT* pMenuName, LAYER_ID eCurrentView,
                                        BOOLEAN bDisplayMenu, BOOLEAN bLoopValues,
                                        LANG_TEXT* pMenuLocation) {
    const MBOX mbox = db_task_mailbox(kTMNU);
    if (mbox == 0) return;
    auto* m = new_mail<MSG_ACTIVATE_SINGLE_CENTERED_MENU>(CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU);
    m->pSingleCenteredMenuName = pMenuName;
    m->eCurrentView = eCurrentView;
    m->bDisplayMenu = bDisplayMenu;
    m->bLoopSelection = bLoopValues;
    m->pMenuLocation = pMenuLocation;
    post(mbox, m);
}

BOOLEAN U_MENU_bUnregisterTab(LANG_TEXT* pTabName) {
    return send<MSG_REMOVE_TAB>(CMD_ID_UNREGISTER_MENU_TAB,
                                [&](MSG_REMOVE_TAB& m) { m.pTabName = pTabName; });
}

BOOLEAN U_MENU_bUnregisterMainMenuItem(LANG_TEXT* pMenuName, LANG_TEXT* pTabName) {
    return send_remove(pMenuName, pTabName, nullptr, USED_BY_ALL,
                       static_cast<SPLIT_WINDOW_TYPE>(0));
}

BOOLEAN U_MENU_bUnregisterSubMenuItem(LANG_TEXT* pSubMenuName, LANG_TEXT* pSubMenuItemName) {
    return send_remove(pSubMenuItemName, nullptr, pSubMenuName, USED_BY_ALL,
                       static_cast<SPLIT_WINDOW_TYPE>(0));
}

BOOLEAN U_MENU_bUnregisterQuickMenuItem(LANG_TEXT* pMenuName) {
    return send_remove(pMenuName, nullptr, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW);
}

BOOLEAN U_MENU_bUnregisterHotMenuItem(LANG_TEXT* pMenuName, LAYER_ID view,
                                      SPLIT_WINDOW_TYPE splitType) {
    return send_remove(pMenuName, nullptr, nullptr, view, splitType);
}

void U_MENU_ActivateInfoMenu(LANG_TEXT* pInfoMenuName, LANG_TEXT* const* pActiveMenus,
                             U8 u8numActiveMenus) {
    const MBOX mbox = db_task_mailbox(kTMNU);
    if (mbox == 0) return;
    auto* m = new_mail<MSG_ACTIVATE_INFO_MENU>(CMD_ID_ACTIVATE_INFO_MENU);
    m->pInfoMenuName = pInfoMenuName;
    m->pActiveMenus = pActiveMenus;
    m->u8numActiveMenus = u8numActiveMenus;
    post(mbox, m);
}

void U_MENU_vClearMenus(void) {
    send_bare(CMD_ID_CLEAR_MENU);
}
BOOLEAN U_MENU_bWaitMailsHandled(SEMA sSemaphore) {
    const MBOX mbox = db_task_mailbox(kTMNU);
    if (mbox == 0) return FALSE;
    // A command the menu task disposes of unread, acknowledged once every
    // mail of the same priority before it is handled.
    auto* m = new_mail<GENERIC_MESSAGE>(CMD_ID_INVALID_ID);
    const ERC rc = L_MBOX_SendWaitSeconds(mbox, &m->msghdr, MSG_PRIORITY_NORMAL, sSemaphore, 2);
    // A refused send never queued the mail; after a time-out it is still the
    // menu task's.
    if (rc == 0 || rc == -lsMBOX_INVALID) H_MEMORY_vFree(m);
    return rc == 0 ? TRUE : FALSE;
}
void U_MENU_vHideMenus(void) {
    send_bare(CMD_ID_HIDE_MENU);
}
void U_MENU_vRestoreMenus(void) {
    send_bare(CMD_ID_RESTORE_MENU);
}

// ---- main-menu items

BOOLEAN U_MENU_bRegisterMainSubMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                    MENU_PRIORITY menuPriority, LANG_TEXT* const* pSumMenuChoices,
                                    LANG_TEXT* const* pSumMenuNames,
                                    const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                    MENU_USER_LEVEL userLevel) {
    return send_item(main_tab(pTabName),
                     sub_entry(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices,
                               pSumMenuNames, pSubMenuIcons, u32numSubMenus, nullptr));
}

BOOLEAN U_MENU_bRegisterMainSubMenuWithAction(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                              MENU_PRIORITY menuPriority,
                                              LANG_TEXT* const* pSumMenuChoices,
                                              LANG_TEXT* const* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel,
                                              MENU_ACTION_FP p2Function) {
    return send_item(main_tab(pTabName),
                     sub_entry(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices,
                               pSumMenuNames, pSubMenuIcons, u32numSubMenus, p2Function));
}

BOOLEAN U_MENU_bRegisterMainSubMenuWithIcon(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            LANG_TEXT* const* pSumMenuChoices,
                                            LANG_TEXT* const* pSumMenuNames,
                                            const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                            MENU_USER_LEVEL userLevel) {
    Place p = main_tab(pTabName);
    p.icon = pMenuIcon;
    return send_item(p, sub_entry(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices,
                                  pSumMenuNames, pSubMenuIcons, u32numSubMenus, nullptr));
}

BOOLEAN U_MENU_bRegisterMainVarStepSliderMenu(
    LANG_TEXT* pMenuName, LANG_TEXT* pTabName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
    const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels, LANG_TEXT* pControlTextLeft,
    LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel) {
    return send_item(main_tab(pTabName),
                     slider(pMenuName, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP, FourCharId,
                            pLimits, pLevels, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterMainSliderMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                       MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                       const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                       LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                       MENU_USER_LEVEL userLevel) {
    return send_item(main_tab(pTabName),
                     slider(pMenuName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits,
                            nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterMainProgBarMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                        MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                        LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                        MENU_USER_LEVEL userLevel) {
    return send_item(main_tab(pTabName),
                     progress(pMenuName, menuPriority, userLevel, FourCharId, pLimits,
                              pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterMainNumEntryMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                         MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                         const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                         LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                         MENU_USER_LEVEL userLevel) {
    return send_item(main_tab(pTabName),
                     numeric(pMenuName, menuPriority, userLevel, FourCharId, pLimits,
                             pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterMainSelectorMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                         MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                         U32 numSelctions, LANG_TEXT* const* pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
    return send_item(main_tab(pTabName),
                     selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions,
                              pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterMainIconSelectorMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                             MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                             U32 numSelctions, const ICON* const* pSelectionIcons,
                                             const U32* pSelectionValues,
                                             MENU_USER_LEVEL userLevel) {
    return send_item(main_tab(pTabName),
                     selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, nullptr,
                              pSelectionIcons, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterMainActionListMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                           MENU_PRIORITY menuPriority,
                                           LANG_TEXT* const* pActionListChoices,
                                           const MENU_ACTION_FP* pt2Function, U32 u32numActionItems,
                                           MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm) {
    return send_item(main_tab(pTabName), action_list(pMenuName, menuPriority, userLevel,
                                                     M_ACTION_LIST, pActionListChoices, pt2Function,
                                                     u32numActionItems, fourCharId, bConfirm));
}

BOOLEAN U_MENU_bRegisterMainActionMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                       MENU_PRIORITY menuPriority, MENU_ACTION_FP p2Function,
                                       BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
    return send_item(main_tab(pTabName),
                     action(pMenuName, menuPriority, userLevel, M_ACTION, p2Function, bConfirm));
}

// ---- sub-menu items

BOOLEAN U_MENU_bRegisterSubMenuSubMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                       const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                       LANG_TEXT* const* pSumMenuChoices,
                                       LANG_TEXT* const* pSumMenuNames,
                                       const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                       MENU_USER_LEVEL userLevel) {
    return send_item(sub_menu(pSubMenuName, pMenuIcon),
                     sub_entry(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices,
                               pSumMenuNames, pSubMenuIcons, u32numSubMenus, nullptr));
}

BOOLEAN U_MENU_bRegisterSubMenuCheckBoxMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            U32 u32Context, GET_CHECK_FUNC getCheck,
                                            SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel) {
    return send_item(
        sub_menu(pSubMenuName, pMenuIcon),
        check(pMenuName, menuPriority, userLevel, M_CHECK_BOX, u32Context, getCheck, setCheck));
}

BOOLEAN U_MENU_bRegisterSubMenuCheckListMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                             const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             U32 u32Context, GET_CHECK_FUNC getCheck,
                                             SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel) {
    return send_item(
        sub_menu(pSubMenuName, pMenuIcon),
        check(pMenuName, menuPriority, userLevel, M_CHECK_LIST, u32Context, getCheck, setCheck));
}

BOOLEAN U_MENU_bRegisterSubMenuSliderMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                          const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                          LANG_TEXT* pControlTextLeft, LANG_TEXT* pControlTextRight,
                                          LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel) {
    return send_item(sub_menu(pSubMenuName, pMenuIcon),
                     slider(pMenuName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits,
                            nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterSubMenuProgBarMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                           const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                           FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                           LANG_TEXT* pControlTextLeft,
                                           LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                           MENU_USER_LEVEL userLevel) {
    return send_item(sub_menu(pSubMenuName, pMenuIcon),
                     progress(pMenuName, menuPriority, userLevel, FourCharId, pLimits,
                              pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterSubMenuNumEntryMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                            LANG_TEXT* pControlTextLeft,
                                            LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                            MENU_USER_LEVEL userLevel) {
    return send_item(sub_menu(pSubMenuName, pMenuIcon),
                     numeric(pMenuName, menuPriority, userLevel, FourCharId, pLimits,
                             pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterSubMenuSelectorMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, U32 numSelctions,
                                            LANG_TEXT* const* pSelectionList,
                                            const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel) {
    return send_item(sub_menu(pSubMenuName, pMenuIcon),
                     selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions,
                              pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterSubMenuIconSelectorMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                                const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                                FOURCHARID FourCharId, U32 numSelctions,
                                                const ICON* const* pSelectionIcons,
                                                const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel) {
    return send_item(sub_menu(pSubMenuName, pMenuIcon),
                     selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, nullptr,
                              pSelectionIcons, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterSubMenuActionListMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                              const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              LANG_TEXT* const* pActionListChoices,
                                              const MENU_ACTION_FP* pt2Function,
                                              U32 u32numActionItems, MENU_USER_LEVEL userLevel,
                                              FOURCHARID FourCharId) {
    return send_item(sub_menu(pSubMenuName, pMenuIcon),
                     action_list(pMenuName, menuPriority, userLevel, M_ACTION_LIST,
                                 pActionListChoices, pt2Function, u32numActionItems, FourCharId,
                                 nullptr));
}

BOOLEAN U_MENU_bRegisterSubMenuActionMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                          const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          MENU_ACTION_FP p2Function, BOOLEAN bConfirm,
                                          MENU_USER_LEVEL userLevel) {
    return send_item(sub_menu(pSubMenuName, pMenuIcon),
                     action(pMenuName, menuPriority, userLevel, M_ACTION, p2Function, bConfirm));
}

BOOLEAN U_MENU_bRegisterHotSubMenuActionMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                             const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             MENU_ACTION_FP p2Function, BOOLEAN bConfirm,
                                             MENU_USER_LEVEL userLevel) {
    return send_item(sub_menu(pSubMenuName, pMenuIcon), action(pMenuName, menuPriority, userLevel,
                                                               M_ACTION_HOT, p2Function, bConfirm));
}

// ---- hot-menu items

BOOLEAN U_MENU_bRegisterHotSubMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                   MENU_PRIORITY menuPriority, LANG_TEXT* const* pSumMenuChoices,
                                   LANG_TEXT* const* pSumMenuNames,
                                   const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                   MENU_USER_LEVEL userLevel, LAYER_ID view,
                                   SPLIT_WINDOW_TYPE splitType) {
    return send_item(hot(pMenuIcon, view, splitType),
                     sub_entry(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices,
                               pSumMenuNames, pSubMenuIcons, u32numSubMenus, nullptr));
}

BOOLEAN U_MENU_bRegisterHotSubMenuWithNoArrow(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                              MENU_PRIORITY menuPriority,
                                              LANG_TEXT* const* pSumMenuChoices,
                                              LANG_TEXT* const* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, LAYER_ID view,
                                              SPLIT_WINDOW_TYPE splitType) {
    return send_item(hot(pMenuIcon, view, splitType),
                     sub_entry(pMenuName, menuPriority, userLevel, M_SUB_MENU_HOT, pSumMenuChoices,
                               pSumMenuNames, pSubMenuIcons, u32numSubMenus, nullptr));
}

BOOLEAN U_MENU_bRegisterHotSliderMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                      MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                      const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                      LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                      MENU_USER_LEVEL userLevel, LAYER_ID view,
                                      SPLIT_WINDOW_TYPE splitType) {
    return send_item(hot(pMenuIcon, view, splitType),
                     slider(pMenuName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits,
                            nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterHotImmediateSliderMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                               MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                               const MENU_LIMITS* pLimits,
                                               LANG_TEXT* pControlTextLeft,
                                               LANG_TEXT* pControlTextRight,
                                               LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel,
                                               LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
    return send_item(hot(pMenuIcon, view, splitType),
                     slider(pMenuName, menuPriority, userLevel, M_SLIDER_IMMEDIATE, FourCharId,
                            pLimits, nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterHotVarStepSliderMenu(
    LANG_TEXT* pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
    const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels, LANG_TEXT* pControlTextLeft,
    LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
    SPLIT_WINDOW_TYPE splitType) {
    return send_item(hot(pMenuIcon, view, splitType),
                     slider(pMenuName, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP, FourCharId,
                            pLimits, pLevels, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterHotProgBarMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                       MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                       const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                       LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                       MENU_USER_LEVEL userLevel, LAYER_ID view,
                                       SPLIT_WINDOW_TYPE splitType) {
    return send_item(hot(pMenuIcon, view, splitType),
                     progress(pMenuName, menuPriority, userLevel, FourCharId, pLimits,
                              pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterHotNumEntryMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                        MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                        LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                        MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType) {
    return send_item(hot(pMenuIcon, view, splitType),
                     numeric(pMenuName, menuPriority, userLevel, FourCharId, pLimits,
                             pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterHotSelectorMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                        MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        U32 numSelctions, LANG_TEXT* const* pSelectionList,
                                        const U32* pSelectionValues, MENU_USER_LEVEL userLevel,
                                        LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
    return send_item(hot(pMenuIcon, view, splitType),
                     selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions,
                              pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterHotIconSelectorMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            U32 numSelctions, const ICON* const* pSelectionIcons,
                                            const U32* pSelectionValues, MENU_USER_LEVEL userLevel,
                                            LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
    return send_item(hot(pMenuIcon, view, splitType),
                     selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, nullptr,
                              pSelectionIcons, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterHotActionListMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority,
                                          LANG_TEXT* const* pActionListChoices,
                                          const MENU_ACTION_FP* pt2Function, U32 u32numActionItems,
                                          MENU_USER_LEVEL userLevel, LAYER_ID view,
                                          SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                          const BOOLEAN* bConfirm) {
    return send_item(hot(pMenuIcon, view, splitType),
                     action_list(pMenuName, menuPriority, userLevel, M_ACTION_LIST,
                                 pActionListChoices, pt2Function, u32numActionItems, FourCharId,
                                 bConfirm));
}

BOOLEAN U_MENU_bRegisterHotActionListShrunkenMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                                  MENU_PRIORITY menuPriority,
                                                  LANG_TEXT* const* pActionListChoices,
                                                  const MENU_ACTION_FP* pt2Function,
                                                  U32 u32numActionItems, MENU_USER_LEVEL userLevel,
                                                  LAYER_ID view, SPLIT_WINDOW_TYPE splitType,
                                                  FOURCHARID FourCharId, const BOOLEAN* bConfirm) {
    return send_item(hot(pMenuIcon, view, splitType),
                     action_list(pMenuName, menuPriority, userLevel, M_ACTION_LIST_SHRUNKEN,
                                 pActionListChoices, pt2Function, u32numActionItems, FourCharId,
                                 bConfirm));
}

BOOLEAN U_MENU_bRegisterHotActionMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                      MENU_PRIORITY menuPriority, MENU_ACTION_FP p2Function,
                                      BOOLEAN bConfirm, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                      SPLIT_WINDOW_TYPE splitType) {
    return send_item(hot(pMenuIcon, view, splitType),
                     action(pMenuName, menuPriority, userLevel, M_ACTION, p2Function, bConfirm));
}

// ---- info, quick, floating and single-centred items

BOOLEAN U_MENU_bRegisterInfoActionMenu(LANG_TEXT* pMenuName, LANG_TEXT* pInfoMenuName,
                                       MENU_PRIORITY menuPriority, MENU_ACTION_FP p2Function,
                                       BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
    return send_item(info_menu(pInfoMenuName),
                     action(pMenuName, menuPriority, userLevel, M_ACTION, p2Function, bConfirm));
}

BOOLEAN U_MENU_bRegisterInfoActionListMenu(LANG_TEXT* pMenuName, LANG_TEXT* pInfoMenuName,
                                           MENU_PRIORITY menuPriority,
                                           LANG_TEXT* const* pActionListChoices,
                                           const MENU_ACTION_FP* pt2Function, U32 u32numActionItems,
                                           MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm) {
    return send_item(info_menu(pInfoMenuName),
                     action_list(pMenuName, menuPriority, userLevel, M_ACTION_LIST,
                                 pActionListChoices, pt2Function, u32numActionItems, fourCharId,
                                 bConfirm));
}

BOOLEAN U_MENU_bRegisterQuickSliderMenu(LANG_TEXT* pMenuName, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                        LANG_TEXT* pControlTextLeft, LANG_TEXT* pControlTextRight,
                                        LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel) {
    return send_item(quick(),
                     slider(pMenuName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits,
                            nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(LANG_TEXT* pMenuName, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               const MENU_STEP_LEVELS* pLevels,
                                               LANG_TEXT* pControlTextLeft,
                                               LANG_TEXT* pControlTextRight,
                                               LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel) {
    return send_item(quick(),
                     slider(pMenuName, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP, FourCharId,
                            pLimits, pLevels, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterQuickSelectorMenu(LANG_TEXT* pMenuName, MENU_PRIORITY menuPriority,
                                          FOURCHARID FourCharId, U32 numSelctions,
                                          LANG_TEXT* const* pSelectionList,
                                          const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
    return send_item(quick(), selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions,
                                       pSelectionList, nullptr, pSelectionValues));
}

BOOLEAN U_MENU_bRegisterFloatingMenuSliderItem(LANG_TEXT* pFloatingMenuName, LANG_TEXT* pSliderName,
                                               const ICON* pFloatingMenuItemIcon,
                                               MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                               const MENU_LIMITS* pLimits,
                                               LANG_TEXT* pControlTextLeft,
                                               LANG_TEXT* pControlTextRight,
                                               LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel) {
    return send_item(CMD_ID_REGISTER_FLOATING_MENU_ITEM,
                     floating(pFloatingMenuName, pFloatingMenuItemIcon),
                     slider(pSliderName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits,
                            nullptr, pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterFloatingMenuActionExtItem(LANG_TEXT* pFloatingMenuName,
                                                  LANG_TEXT* pFloatingMenuItemName,
                                                  const ICON* pFloatingMenuItemIcon,
                                                  BOOLEAN bDispIconAlways, BOOLEAN bDispIconOnly,
                                                  MENU_PRIORITY menuItemPriority,
                                                  MENU_ACTION_FP p2Function, BOOLEAN bConfirm,
                                                  MENU_USER_LEVEL userLevel) {
    MENU_DESCRIPTOR d =
        descriptor(pFloatingMenuItemName, menuItemPriority, userLevel, M_ACTION_EXT);
    d.parameters.actionExt.pt2Function = p2Function;
    d.parameters.actionExt.confirm = bConfirm;
    d.parameters.actionExt.bDispIconAlways = bDispIconAlways;
    d.parameters.actionExt.bDispIconOnly = bDispIconOnly;
    return send_item(CMD_ID_REGISTER_FLOATING_MENU_ITEM,
                     floating(pFloatingMenuName, pFloatingMenuItemIcon), d);
}

BOOLEAN U_MENU_bRegisterFloatingMenuAngleAdjustItem(
    LANG_TEXT* pFloatingMenuName, LANG_TEXT* pMenuItemName, const ICON* pItemIcon,
    MENU_ACTION_FP fnCbOnInfo, MENU_PRIORITY menuPriority, FOURCHARID FourCharId, S32 s32MinVal,
    S32 s32MaxVal, S32 s32StepVal, BOOLEAN bWrapOver, LANG_TEXT* pChkItemName, const ICON* pChkIcon,
    MENU_USER_LEVEL userLevel) {
    MENU_DESCRIPTOR d = descriptor(pMenuItemName, menuPriority, userLevel, M_ANGLE_ADJUST);
    M_ANGLE_ADJUST_PARAMETERS& a = d.parameters.angleadjust;
    a.FourCharId = FourCharId;
    a.minValue.s32Val = s32MinVal;
    a.maxValue.s32Val = s32MaxVal;
    a.stepValue.s32Val = s32StepVal;
    a.bWrapOver = bWrapOver;
    a.pChkItemName = pChkItemName;
    a.pChkIcon = pChkIcon;
    a.fnCbOnInfo = fnCbOnInfo;
    return send_item(CMD_ID_REGISTER_FLOATING_MENU_ITEM, floating(pFloatingMenuName, pItemIcon), d);
}

BOOLEAN U_MENU_bRegisterSingleCenteredMenuSliderMenu(LANG_TEXT* pMenuName, FOURCHARID FourCharId,
                                                     const MENU_LIMITS* pLimits,
                                                     LANG_TEXT* pControlTextLeft,
                                                     LANG_TEXT* pControlTextRight,
                                                     LANG_TEXT* pValueSuffix, BOOLEAN bDisplayMenu,
                                                     BOOLEAN bLoopValues) {
    return send_single(slider(pMenuName, MENU_PRIORITY_0, M_BASIC, M_SLIDER, FourCharId, pLimits,
                              nullptr, pControlTextLeft, pControlTextRight, pValueSuffix),
                       nullptr, bDisplayMenu, bLoopValues);
}

BOOLEAN U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(
    LANG_TEXT* pMenuName, const ICON* pIcon, FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
    const MENU_STEP_LEVELS* pLevels, LANG_TEXT* pControlTextLeft, LANG_TEXT* pControlTextRight,
    LANG_TEXT* pValueSuffix, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
    return send_single(slider(pMenuName, MENU_PRIORITY_0, M_BASIC, M_SLIDER_VARIABLE_STEP,
                              FourCharId, pLimits, pLevels, pControlTextLeft, pControlTextRight,
                              pValueSuffix),
                       pIcon, bDisplayMenu, bLoopValues);
}

BOOLEAN U_MENU_bRegisterSingleCenteredMenuSelectorMenu(LANG_TEXT* pMenuName, FOURCHARID FourCharId,
                                                       U32 u32numSelections,
                                                       LANG_TEXT* const* pSelectionList,
                                                       const U32* pSelectionValues,
                                                       BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
    return send_single(selector(pMenuName, MENU_PRIORITY_0, M_BASIC, FourCharId, u32numSelections,
                                pSelectionList, nullptr, pSelectionValues),
                       nullptr, bDisplayMenu, bLoopValues);
}

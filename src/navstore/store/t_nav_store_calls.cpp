// The calls of the owners above the store (navstore/store/t_nav_store_calls.h).
#include "navstore/store/t_nav_store_calls.h"

#include "core/runtime/handed_calls.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"

namespace {

constexpr NAV_STORE_ENGINE_CALLS kNoEngine = {
    []() -> ROUTE* { return nullptr; },
    []() -> TRACK_V3* { return nullptr; },
    [](U16) {},
    [](const ROUTE*) {},
    [](U16) {},
    [] {},
    [] {},
    [] {},
    [] {},
    [] {},
    [](LANG_TEXT*, NAV_CONF_FP, NAV_CONF_FP) {},
};

constexpr NAV_STORE_MANAGER_CALLS kNoManager = {
    [] {},
    [] {},
    []() -> S32 { return 0; },
    [] {},
    [](U16) {},
    [](U16) {},
    [](const char*, U32) {},
    // With no manager to walk the groups, every link to the item goes.
    [](U16, U16 item) { nav_group_remove_all_links(item); },
    [](BOOLEAN, U16, U16 item) -> U16 { return item; },
    [](SELECT_EXPORT_DATA* p) -> SELECT_EXPORT_DATA* {
        p->SelectedExportCount = 0;
        return p;
    },
    T_NAV_TWR_u16FindWaypoint,
    [] {},
};

constinit HandedCalls<NAV_STORE_ENGINE_CALLS> s_engine{kNoEngine};
constinit HandedCalls<NAV_STORE_MANAGER_CALLS> s_manager{kNoManager};

} // namespace

void T_NAV_STORE_vSetEngineCalls(const NAV_STORE_ENGINE_CALLS* pCalls) {
    s_engine.hand_in(pCalls);
}

void T_NAV_STORE_vSetManagerCalls(const NAV_STORE_MANAGER_CALLS* pCalls) {
    s_manager.hand_in(pCalls);
}

const NAV_STORE_ENGINE_CALLS& store_engine(void) {
    return s_engine.get();
}

const NAV_STORE_MANAGER_CALLS& store_manager(void) {
    return s_manager.get();
}

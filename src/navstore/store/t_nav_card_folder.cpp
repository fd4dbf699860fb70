// The folder maker, and the wait for its message, that the card task hands
// the store at start-up.
#include "core/runtime/handed_calls.h"
#include "navstore/store/t_nav_store_calls.h"
#include "navstore/store/t_nav_store_internal.h"

namespace {
// Without the card task an export finds no card.
constexpr NAV_STORE_CARD_CALLS kNoCard = {
    [](const char* const*, const U32*) -> char* { return nullptr; },
    [] {},
};
constinit HandedCalls<NAV_STORE_CARD_CALLS> s_card{kNoCard};
} // namespace

void T_NAV_STORE_vSetCardCalls(const NAV_STORE_CARD_CALLS* pCalls) {
    s_card.hand_in(pCalls);
}

const NAV_STORE_CARD_CALLS& store_card(void) {
    return s_card.get();
}

char* nav_make_card_folder(const char* const* ppcFolders) {
    return store_card().pfMakeCardFolder(ppcFolders, nullptr);
}

void nav_await_card_message(void) {
    store_card().pfAwaitCardMessage();
}

// The user interface's calls the platform tasks make (platform/services/u_platform_ui.h).
#include "platform/services/u_platform_ui.h"

#include "core/runtime/handed_calls.h"

namespace {

constexpr PLATFORM_UI_CALLS kNoUI = {
    [](SR_VIEW_STATE) {},
    [] {},
    [] {},
    [] {},
    [] {},
    []() -> ERC { return 0; },
    [](FOURCHARID, U32) -> BOOLEAN { return FALSE; },
    [](BITMAP*, S32, S32, S32, S32, INFO_BOX_STYLE) {},
    [](BITMAP*, S32, S32, S32, S32, FOURCHARID, const FONT_DEF*, const FONT_DEF*, INFO_BOX_STYLE,
       INFO_JUSTIFICATION, U32) -> S32 { return 0; },
};

constinit HandedCalls<PLATFORM_UI_CALLS> s_calls{kNoUI};

} // namespace

void U_PLATFORM_vSetUICalls(const PLATFORM_UI_CALLS* pCalls) {
    s_calls.hand_in(pCalls);
}

const PLATFORM_UI_CALLS& platform_ui(void) {
    return s_calls.get();
}

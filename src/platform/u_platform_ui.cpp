// The user interface's calls the platform tasks make (platform/u_platform_ui.h).
#include "platform/u_platform_ui.h"

#include <atomic>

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

constinit std::atomic<const PLATFORM_UI_CALLS*> s_pCalls{nullptr};

} // namespace

void U_PLATFORM_vSetUICalls(const PLATFORM_UI_CALLS* pCalls) {
    s_pCalls = pCalls;
}

const PLATFORM_UI_CALLS& platform_ui(void) {
    const PLATFORM_UI_CALLS* p = s_pCalls.load();
    return p ? *p : kNoUI;
}

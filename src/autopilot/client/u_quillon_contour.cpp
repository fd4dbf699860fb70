// Client calls of contour following: each posts a contour block (a cleared
// path record holding the points, and for a new contour its name) to the
// link task. They stand apart so that a test program can put recording
// ones in their place.
#include "autopilot/client/t_quillon_nav_state.h"
#include "autopilot/client/u_quillon.h"
#include "autopilot/client/u_quillon_client.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/handed_calls.h"

#include <algorithm>
#include <cstring>

namespace {

void no_link_name(const char*) {}
constexpr QUILLON_CLIENT_CALLS kNoLink = {no_link_name};
constinit HandedCalls<QUILLON_CLIENT_CALLS> s_link{kNoLink};

void post_contour(QUILLON_CMD eCmd, const POINT* pPoints, S32 nCount, const char* pachName) {
    auto* p = static_cast<LORPATH*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(sizeof(LORPATH))));
    if (p == nullptr) return;
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    const S32 n = pPoints == nullptr ? 0 : std::clamp<S32>(nCount, 0, NAV_MAX_LORPATH_POINTS);
    p->tHeader.nCount = static_cast<U32>(n);
    if (pachName != nullptr)
        std::memcpy(p->tHeader.sName, pachName, strnlen(pachName, sizeof p->tHeader.sName));
    if (n > 0) std::memcpy(p->aTrackPoints, pPoints, static_cast<size_t>(n) * sizeof(POINT));
    u_quillon_post(eCmd, 0, 0, 0, p);
}

} // namespace

void U_QUILLON_vFollowContour(POINT* pPoints, S32 nCount, const char* pachPickText) {
    post_contour(QL_CMD_START_FTC, pPoints, nCount, pachPickText);
}
void U_QUILLON_vExtendFTContour(POINT* pPoints, S32 nCount) {
    post_contour(QL_CMD_EXTEND_FTC, pPoints, nCount, nullptr);
}
void U_QUILLON_vOffsetFTContour(POINT* pPoints, S32 nCount) {
    post_contour(QL_CMD_OFFSET_FTC, pPoints, nCount, nullptr);
}
void U_QUILLON_vUpdateContourStr(const char* pacName) {
    s_link.get().pfSetActiveStr(pacName);
}
void U_QUILLON_vSetLinkCalls(const QUILLON_CLIENT_CALLS* pCalls) {
    s_link.hand_in(pCalls);
}
void U_QUILLON_vStopGoto(void) {
    u_quillon_post(QL_CMD_STOP_GOTO, 0, 0, 0, nullptr);
}
S32 T_QUILLON_vGetLorpathTargetIndex(void) {
    return quillon::nav_state().u16LorpathTargetIndex;
}

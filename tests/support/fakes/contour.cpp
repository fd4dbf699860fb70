// The recording fakes of contour following (fakes/contour.h).
#include "fakes/contour.h"

#include "autopilot/u_nav_quillon.h"
#include "autopilot/u_quillon.h"
#include "chart/t_chart.h"
#include "chart/u_chart_generic.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "nav/t_nav_contour.h"
#include "ui/t_alarm.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

namespace contour_fake {

std::vector<std::string> g_calls;
std::deque<Reply> g_replies;
std::set<FTC_FOLLOWER*> g_live;
int g_next_id = 1;
S32 g_target_index = 0;

std::string text(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

void drain_alarms(void) {
    while (MSGHEADER* h = L_MBOX_Receive(M_ALARM)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_SET_EXT_ALARM) {
            auto* m = reinterpret_cast<ALARM_SET_MESSAGE*>(h);
            const bool calls_back =
                m->pFunctionCbLeftKeyAction == T_NAV_QUILLON_vCancelFTCNavReqFromUser &&
                m->pFunctionCbRightKeyAction == T_NAV_QUILLON_vContinueFTCNavReqFromUser;
            g_calls.push_back(text("alarm %u '%s' %s/%s%s", static_cast<unsigned>(m->Priority),
                                   m->pMessageString, m->pLeftChoice, m->pRightChoice,
                                   calls_back ? "" : " (other call-backs)"));
        } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
            g_calls.push_back(
                text("alarm clear %u",
                     static_cast<unsigned>(reinterpret_cast<ALARM_CLEAR_MESSAGE*>(h)->Priority)));
        } else {
            g_calls.push_back(text("alarm mail %u", static_cast<unsigned>(g->Cmd)));
        }
        H_MEMORY_vDumpMail(h);
    }
}

void note(const std::string& s) {
    drain_alarms();
    g_calls.push_back(s);
}

FTC_FOLLOWER* make_follower(std::vector<FTC_POINT> pts, std::vector<int> depths, bool has_points) {
    auto* f = new FTC_FOLLOWER{g_next_id++, std::move(pts), std::move(depths), has_points};
    g_live.insert(f);
    return f;
}

} // namespace contour_fake

using namespace contour_fake;

namespace {

std::string first_point(const POINT* p, S32 n) {
    return n > 0 ? text(" first %d,%d", p[0].x, p[0].y) : "";
}

} // namespace

// --- The lake chart library -----------------------------------------------------

FTC_FOLLOWER* TNWQuillonRequestTrack(FTC_FOLLOWER* pFollower, int option, double dLongitude,
                                     double dLatitude, DPOINT reserved, double dOffset,
                                     int knotWindow, int smoothingPasses, int wantDepths) {
    std::string call = text("request #%d opt %d from %.3f %.3f offset %.1f width %d",
                            id_of(pFollower), option, dLongitude, dLatitude, dOffset, knotWindow);
    if (reserved.x != 0 || reserved.y != 0 || smoothingPasses != 0 || wantDepths != 1)
        call += " (other arguments)";
    FTC_FOLLOWER* out = nullptr;
    if (!g_replies.empty()) {
        Reply r = g_replies.front();
        g_replies.pop_front();
        if (r.gives == Gives::SameObject)
            out = pFollower;
        else if (r.gives != Gives::Nothing)
            out = make_follower(r.points, r.depths, r.gives == Gives::Track);
    }
    note(call + (out ? text(" -> #%d", out->id) : " -> none"));
    return out;
}

FTC_POINT* GetFTCTrack(FTC_FOLLOWER* pFollower, int* pnCount) {
    *pnCount = 0;
    if (!pFollower || !pFollower->has_points) return nullptr;
    *pnCount = static_cast<int>(pFollower->points.size());
    return pFollower->points.data();
}

int* GetFTCTrackDepths(FTC_FOLLOWER* pFollower, int* pnCount) {
    note(text("depths #%d", id_of(pFollower)));
    *pnCount = 0;
    if (!pFollower || pFollower->depths.empty()) return nullptr;
    *pnCount = static_cast<int>(pFollower->depths.size());
    return pFollower->depths.data();
}

BOOLEAN IsFTCCompatible(void) {
    return TRUE;
}

void TNWQuillonClear(FTC_FOLLOWER* pFollower) {
    if (!pFollower) return;
    note(text("clear #%d", g_live.count(pFollower) ? pFollower->id : -1));
    const bool live = g_live.erase(pFollower) == 1;
    EXPECT_TRUE(live) << "a follower freed twice";
    if (live) delete pFollower;
}

void TNWQuillonEnableSelectedContourHighlight(FTC_FOLLOWER* pFollower, unsigned colour, int width) {
    note(text("highlight #%d 0x%08x %d", id_of(pFollower), colour, width));
}

int TNWQuillonEnableSelectionImage(FTC_FOLLOWER* pFollower, const FTC_RGBQUAD*, int, int) {
    note(text("selection #%d", id_of(pFollower)));
    return pFollower ? 1 : 0;
}

// --- The chart views --------------------------------------------------------------

int T_CHART_nGetFTCPaths(char (*)[8]) {
    return 0;
}
void T_CHART_vSetQuillonPath(const char* pachFolder) {
    note(text("path %.8s", pachFolder));
}
void T_CHART_vReRenderAll(void) {
    note("rerender");
}
FTC_FOLLOWER* U_CHART_GENERIC_vTNWPilotInit(double, double, int, double, char*, int*, int*, int*,
                                            int*) {
    return nullptr;
}

// --- The autopilot link -------------------------------------------------------------

void U_QUILLON_vFollowContour(POINT* pPoints, S32 nCount, const char* pachPickText) {
    note(text("follow %d '%s'", nCount, pachPickText) + first_point(pPoints, nCount));
}
void U_QUILLON_vExtendFTContour(POINT* pPoints, S32 nCount) {
    note(text("extend %d", nCount) + first_point(pPoints, nCount));
}
void U_QUILLON_vOffsetFTContour(POINT* pPoints, S32 nCount) {
    note(text("offset %d", nCount) + first_point(pPoints, nCount));
}
void U_QUILLON_vStopGoto(void) {
    note("stop");
}
S32 T_QUILLON_vGetLorpathTargetIndex(void) {
    return g_target_index;
}

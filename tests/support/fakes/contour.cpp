// The recording fakes of contour following (fakes/contour.h).
#include "fakes/contour.h"

#include "autopilot/navquery/u_nav_quillon.h"
#include "autopilot/client/u_quillon.h"
#include "chart/task/t_chart.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "nav/engine/t_nav_contour.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "ui/framework/t_alarm.h"
#include "chart/pool/t_chart_pool.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace contour_fake {

std::vector<std::string> g_calls;
std::deque<Reply> g_replies;
std::set<FTC_FOLLOWER*> g_live;
int g_next_id = 1;
S32 g_target_index = 0;
std::vector<std::string> g_ftc_paths;
bool g_ftc_compatible = true;
std::string g_open_folder;
std::string g_pick_folder;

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
    return g_ftc_compatible ? TRUE : FALSE;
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

int TNWQuillonEnableSelectionImage(FTC_FOLLOWER* pFollower, const FTC_RGBQUAD colours[2], int width,
                                   int dashed) {
    std::string call = text("selection #%d", id_of(pFollower));
    for (int i = 0; i < 2; ++i)
        call += text(" %02x%02x%02x%s", colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue,
                     colours[i].rgbReserved ? "+" : "");
    note(call + text(" width %d dashed %d", width, dashed));
    return pFollower ? 1 : 0;
}

// --- The chart views --------------------------------------------------------------

int T_CHART_nGetFTCPaths(char (*paths)[8]) {
    const int n = static_cast<int>(std::min<size_t>(g_ftc_paths.size(), 2));
    for (int i = 0; i < n; ++i)
        snprintf(paths[i], 8, "%s", g_ftc_paths[static_cast<size_t>(i)].c_str());
    note(text("paths %d", n));
    return n;
}
void T_CHART_vSetQuillonPath(const char* pachFolder) {
    note(text("path %.8s", pachFolder));
    g_open_folder = std::string(pachFolder, strnlen(pachFolder, 8));
}
void T_CHART_vReRenderAll(void) {
    note("rerender");
}
FTC_FOLLOWER* U_CHART_GENERIC_vTNWPilotInit(double dLatitude, double dLongitude, int maxTrackPoints,
                                            double dSpacing, char* pachText, int* pnDepth,
                                            int* pnAzimuth, int* pnDeeper, int* pnPicked) {
    FTC_FOLLOWER* f = nullptr;
    if (g_open_folder == g_pick_folder) {
        f = make_follower({}, {}, false);
        snprintf(pachText, 32, "20 feet");
        *pnDepth = 20;
        pnAzimuth[0] = 134;
        pnAzimuth[1] = 316;
        pnDeeper[0] = -1;
        pnDeeper[1] = 1;
        pnPicked[0] = 1;
        pnPicked[1] = -1;
    }
    note(text("pilot %.5f %.5f %d %.1f", dLatitude, dLongitude, maxTrackPoints, dSpacing) +
         (f ? text(" -> #%d", f->id) : " -> none"));
    return f;
}

// What the engine asks of the chart card, handed in as the chart hands it:
// the calls above, and a unit's answers without a card (the engine's own,
// read before anything is handed in) for the rest.
namespace {
NAV_CHART_CARD_CALLS card_calls() {
    NAV_CHART_CARD_CALLS c = nav_chart_card();
    c.pfReRenderAll = T_CHART_vReRenderAll;
    c.pfGetFTCPaths = T_CHART_nGetFTCPaths;
    c.pfSetQuillonPath = T_CHART_vSetQuillonPath;
    c.pfPilotInit = U_CHART_GENERIC_vTNWPilotInit;
    c.pfIsFTCCompatible = IsFTCCompatible;
    c.pfRequestTrack = TNWQuillonRequestTrack;
    c.pfClear = TNWQuillonClear;
    c.pfGetTrack = GetFTCTrack;
    c.pfGetTrackDepths = GetFTCTrackDepths;
    c.pfEnableSelectedContourHighlight = TNWQuillonEnableSelectedContourHighlight;
    c.pfEnableSelectionImage = TNWQuillonEnableSelectionImage;
    return c;
}
const NAV_CHART_CARD_CALLS kCard = card_calls();
const bool s_bCardHandedIn = (T_NAV_vSetChartCardCalls(&kCard), true);
} // namespace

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
void U_QUILLON_vUpdateContourStr(const char* pacName) {
    note(text("name '%s'", pacName));
}
S32 T_QUILLON_vGetLorpathTargetIndex(void) {
    return g_target_index;
}

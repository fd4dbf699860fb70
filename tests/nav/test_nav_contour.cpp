// Contour following: the calls the navigation task makes into the lake chart
// library, the chart views and the autopilot link for each way through a
// session (start, extend, reverse, new offset, the autopilot's reports, the
// depth question, the pick's exit and a new lake card), recorded by the
// recording fakes of fakes/contour.h and scripted per case.
#include "autopilot/navquery/u_nav_quillon.h"
#include "autopilot/client/u_nav_quillon_mail.h"
#include "autopilot/client/u_quillon.h"
#include "chart/task/t_chart.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_errors.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "lakechart/FollowTheContour.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav_contour.h"
#include "nav/engine/t_nav_internal.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_alarm.h"
#include "ui/client/u_menu.h"

#include "nav_store_reset.h"

#include "fakes/contour.h"

#include "support/files.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string s_root = support::make_program_root("korvid-navcontour");

using namespace contour_fake;
using navengine::s_tContourPick;

// Three points eastwards along 45 degrees north, 0.01 degrees apart.
const std::vector<FTC_POINT> kTrack = {
    {-93000000, 45000000}, {-93010000, 45000000}, {-93020000, 45000000}};
const std::vector<FTC_POINT> kLonger = {
    {-93000000, 45000000}, {-93010000, 45000000}, {-93020000, 45000000}, {-93030000, 45000000}};
const std::vector<int> kDeep = {120, 80, 60};
const char kQuestion[] =
    "alarm 11 'The selected path is below 5ft. Do you want to continue?' No/Yes";

const Reply kDeepTrack = {Gives::Track, kTrack, kDeep};

NAV_QUILLON_DATA_MSG command(int sub, void* data = nullptr) {
    NAV_QUILLON_DATA_MSG m = {};
    m.header.Cmd = CMD_ID_NAV_QUILLON;
    m.eQlCmd = NAV_QL_CMD_FTC;
    m.eQlSubCmd = sub;
    m.pData = data;
    return m;
}

void run(int sub, void* data = nullptr) {
    NAV_QUILLON_DATA_MSG m = command(sub, data);
    T_NAV_QUILLON_vExecuteFTCCmd(&m);
}

// A path record as the autopilot reports it.
LORPATH* reported_path(void) {
    auto* p = static_cast<LORPATH*>(H_MEMORY_pvCalloc(1, sizeof(LORPATH)));
    p->tHeader.nCount = 2;
    p->aTrackPoints[0] = POINT{-10350000, 5591000};
    p->aTrackPoints[1] = POINT{-10351000, 5591500};
    p->tHeader.u32ClosestTP = 7;
    return p;
}

// The pick the go-to key leaves: direction 1 has the deeper water on its
// right (+1), direction 2 on its left (-1).
void pick(void) {
    s_tContourPick.pContourAddr = make_follower({}, {}, false);
    snprintf(s_tContourPick.achPickText, sizeof s_tContourPick.achPickText, "12 feet");
    s_tContourPick.nPickDepthActual = 120;
    s_tContourPick.anDeeperFlag[0] = 1;
    s_tContourPick.anDeeperFlag[1] = -1;
    memcpy(navengine::sGridwiseQuillonPath, "LAKE0001", 9);
}

void set_f(const char (&k)[5], F32 v) {
    H_DATABASE_bUpdateValueFloat(FCID(k), v, P_NORMAL);
}
F32 get_f(const char (&k)[5]) {
    F32 v = -999.0f;
    H_DATABASE_bFetchFloat(FCID(k), &v, nullptr, nullptr);
    return v;
}

// Followed: the pick of direction 2 started with a three-point track
// (follower #2), the record cleared afterwards.
void followed(void) {
    pick();
    g_replies.push_back(kDeepTrack);
    run(NAV_QL_FTC_START_2);
    g_calls.clear();
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
}

// The expired offset notification of the settings store.
void offset_expired(F32 metres) {
    MESSAGE_NEW_DATA m = {};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID("IPOT");
    m.dbValue.fVal = metres;
    m.bValid = FALSE;
    T_NAV_vHandleNewData(&m);
}

// The keys of the settings notifications waiting in the navigation mailbox.
std::vector<FOURCHARID> nav_notifications(void) {
    std::vector<FOURCHARID> keys;
    while (MSGHEADER* h = L_MBOX_Receive(M_NAV)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_NEW_DATA)
            keys.push_back(reinterpret_cast<MESSAGE_NEW_DATA*>(h)->FourCharId);
        H_MEMORY_vDumpMail(h);
    }
    return keys;
}

const char* click(void) {
    const bool good = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_GOOD) == -lsSEMA_DONE;
    const bool bad = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD) == -lsSEMA_DONE;
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    return good && bad ? "both" : good ? "good" : bad ? "bad" : "none";
}

struct Case {
    const char* name;
    std::function<void()> script;
    std::vector<std::string> calls;
    const char* click;
    std::function<void()> check;
};

const LORPATH& shown(void) {
    return *navengine::contour_lorpath();
}

// Followed, then extended at the autopilot's target index: the library is
// asked from the longitude given and the longer track goes to the autopilot.
Case extension(const char* name, S32 target, const char* from_lon) {
    return {name,
            [target] {
                followed();
                g_target_index = target;
                g_replies.push_back({Gives::Track, kLonger, kDeep});
                run(NAV_QL_FTC_EXTEND);
            },
            {"path LAKE0001",
             text("request #2 opt 6 from %s 45.000 offset -2.0 width 17 -> #3", from_lon),
             "depths #3", "alarm clear 11", "highlight #3 0x00000000 1", "rerender", "clear #2",
             "rerender", "extend 4 first -93000000,45000000"},
            "none",
            nullptr};
}

// The menu task's mails as lines: floating menus with their GOTO and EXIT
// calls, their items, their showing, and the closing of every menu.
std::string fn_name(MENU_ACTION_FP f) {
    static const std::pair<MENU_ACTION_FP, const char*> kNames[] = {
        {nullptr, "-"},
        {T_NAV_vHandleGoTo_GoToCursorPosition, "go-to-cursor"},
        {T_NAV_vHandleGoTo_ShowFollowContour, "show-follow-contour"},
        {T_NAV_vClearContour, "clear-contour"},
        {U_NAV_QUILLON_vFollowContour_1, "follow-1"},
        {U_NAV_QUILLON_vFollowContour_2, "follow-2"},
        {T_NAV_QUILLON_vOnNewAPHeadingMenuExit, "heading-exit"},
        {T_NAV_QUILLON_vOnSetNewAPHeading, "set-heading"},
    };
    for (const auto& [fn, name] : kNames)
        if (fn == f) return name;
    return "?";
}

std::string key_name(FOURCHARID k) {
    return std::string{static_cast<char>(k), static_cast<char>(k >> 8), static_cast<char>(k >> 16),
                       static_cast<char>(k >> 24)};
}

std::vector<std::string> menu_mails(void) {
    std::vector<std::string> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_REGISTER_FLOATING_MENU) {
            auto* m = reinterpret_cast<MSG_ADD_FLOATING_MENU*>(h);
            out.push_back(text("floating '%s' goto %s exit %s", (*m->pFloatingMenuName)[0],
                               fn_name(m->GoToKeyHandler).c_str(),
                               fn_name(m->ExitKeyHandler).c_str()));
        } else if (g->Cmd == CMD_ID_REGISTER_FLOATING_MENU_ITEM) {
            auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(h);
            const MENU_DESCRIPTOR& d = m->descriptor;
            std::string line = text("'%s' %d", (*d.pMenuName)[0], d.menuPriority);
            if (d.control == M_ACTION_EXT) {
                line += " " + fn_name(d.parameters.actionExt.pt2Function);
            } else if (d.control == M_ANGLE_ADJUST) {
                const M_ANGLE_ADJUST_PARAMETERS& a = d.parameters.angleadjust;
                line +=
                    text(" angle %s %d..%d/%d%s check '%s'%s info ", key_name(a.FourCharId).c_str(),
                         a.minValue.s32Val, a.maxValue.s32Val, a.stepValue.s32Val,
                         a.bWrapOver ? " wrap" : "", a.pChkItemName ? (*a.pChkItemName)[0] : "",
                         a.pChkIcon ? " icon" : "") +
                    fn_name(a.fnCbOnInfo);
            } else {
                line += " slider " + key_name(d.parameters.slider.FourCharId);
                for (const MENU_LIMITS* l = d.parameters.slider.pLimits; l; ++l) {
                    line +=
                        text(" %d:%g..%g/%g", l->Units, l->fMinimum, l->fMaximum, l->fIncrement);
                    if (l->Units == U_NONE) break;
                }
            }
            out.push_back(text("item in '%s' ", (*m->pTabName)[0]) + line);
        } else if (g->Cmd == CMD_ID_ACTIVATE_FLOATING_MENU) {
            out.push_back(
                text("show '%s'",
                     (*reinterpret_cast<MSG_ACTIVATE_FLOATING_MENU*>(h)->pFloatingMenuName)[0]));
        } else if (g->Cmd == CMD_ID_CLEAR_MENU) {
            out.push_back("clear menus");
        }
        H_MEMORY_vDumpMail(h);
    }
    return out;
}

// The commands posted to the autopilot link, as "command item".
std::vector<std::string> link_mails(void) {
    std::vector<std::string> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_QUILLON)) {
        auto* m = reinterpret_cast<QUILLON_DATA_MSG*>(h);
        out.push_back(text("%d %u", static_cast<int>(m->eQuillonCmd),
                           static_cast<unsigned>(m->u32ItemIndex)));
        if (m->pMsgData) H_MEMORY_vFree(m->pMsgData);
        H_MEMORY_vFree(h);
    }
    return out;
}

class NavContour : public ::testing::Test {
  protected:
    void SetUp() override {
        nav_test::fresh_settings_and_store();
        navengine::reset_all_for_test();
        db_publish_task_mailbox(FCID("TALR"), M_ALARM, "Alarm Task Mailbox");
        db_publish_task_mailbox(FCID("TMNU"), M_MENU, "Menu Task Mailbox");
        fresh();
    }
    void TearDown() override {
        fresh();
        T_NAV_NVRAM_vErase();
    }
    // Between cases: no session, no scripted replies, nothing recorded.
    static void fresh(void) {
        T_NAV_QUILLON_vEndFTC();
        navengine::lorpath_command(2, nullptr);
        if (s_tContourPick.pContourAddr) TNWQuillonClear(s_tContourPick.pContourAddr);
        navengine::contour_reset();
        for (FTC_FOLLOWER* f : g_live)
            delete f;
        g_live.clear();
        g_replies.clear();
        g_next_id = 1;
        g_target_index = 0;
        g_ftc_paths = {"0"};
        g_ftc_compatible = true;
        g_open_folder.clear();
        g_pick_folder = "0";
        set_f("IPFO", 2.0f);
        H_DATABASE_bUpdateValueU32(FCID("IPMD"), 0, P_NORMAL);
        H_DATABASE_bUpdateValueBoolean(FCID("IPNO"), FALSE, P_NORMAL);
        H_DATABASE_vUnregisterMailbox(FCID("IPFO"), M_NAV);
        H_DATABASE_vUnregisterMailbox(FCID("IPOT"), M_NAV);
        nav_notifications();
        drain_alarms();
        menu_mails();
        link_mails();
        g_calls.clear();
        click();
    }
    static void run_cases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            fresh();
            c.script();
            drain_alarms();
            EXPECT_EQ(g_calls, c.calls);
            EXPECT_STREQ(click(), c.click);
            if (c.check) c.check();
        }
    }
};

TEST_F(NavContour, StartsFromThePick) {
    run_cases({
        {"a start takes the deeper side's sign and the offset in metres, shows the track and "
         "hands it to the autopilot",
         [] {
             pick();
             g_replies.push_back(kDeepTrack);
             run(NAV_QL_FTC_START_2);
         },
         {"path LAKE0001", "request #1 opt 2 from 0.000 0.000 offset -2.0 width 17 -> #2",
          "depths #2", "alarm clear 11", "highlight #2 0x00000000 1", "rerender", "clear #1",
          "follow 3 '12 feet' first -93000000,45000000"},
         "good",
         [] {
             EXPECT_EQ(s_tContourPick.pContourAddr, nullptr);
             EXPECT_TRUE(shown().tHeader.u32Visible);
             ASSERT_EQ(shown().tHeader.nCount, 3u);
             EXPECT_EQ(std::string(shown().tHeader.sName, 12), "CONTOUR LPTH");
             EXPECT_EQ(shown().tHeader.u32Color, 19u);
             EXPECT_EQ(shown().tHeader.u32Style, 1u);
             POINT m = {};
             const POSITION p = {45.0, -93.02};
             nv_DegrToMeter(&p, &m);
             EXPECT_EQ(shown().aTrackPoints[2].x, m.x);
             EXPECT_EQ(shown().aTrackPoints[2].y, m.y);
             // Offset changes are watched from now on.
             set_f("IPFO", 3.0f);
             EXPECT_EQ(nav_notifications(), (std::vector<FOURCHARID>{FCID("IPFO")}));
         }},
        {"direction 1 goes with the other sign; a track shallower than 5 feet asks whether to "
         "go on",
         [] {
             pick();
             g_replies.push_back({Gives::Track, kTrack, {120, 49, 60}});
             run(NAV_QL_FTC_START_1);
         },
         {"path LAKE0001", "request #1 opt 1 from 0.000 0.000 offset 2.0 width 17 -> #2",
          "depths #2", kQuestion, "highlight #2 0x00000000 1", "rerender", "clear #1",
          "follow 3 '12 feet' first -93000000,45000000"},
         "good",
         nullptr},
        {"a track without depths clears the question",
         [] {
             pick();
             g_replies.push_back({Gives::Track, kTrack, {}});
             run(NAV_QL_FTC_START_1);
         },
         {"path LAKE0001", "request #1 opt 1 from 0.000 0.000 offset 2.0 width 17 -> #2",
          "depths #2", "alarm clear 11", "highlight #2 0x00000000 1", "rerender", "clear #1",
          "follow 3 '12 feet' first -93000000,45000000"},
         "good",
         nullptr},
        {"a start the library refuses keeps the pick open",
         [] {
             pick();
             g_replies.push_back({Gives::Nothing, {}, {}});
             run(NAV_QL_FTC_START_1);
         },
         {"path LAKE0001", "request #1 opt 1 from 0.000 0.000 offset 2.0 width 17 -> none"},
         "bad",
         [] {
             EXPECT_EQ(id_of(s_tContourPick.pContourAddr), 1);
             EXPECT_TRUE(T_NAV_QUILLON_bIsTarnwellFTCActive());
         }},
        {"a start the library hands back releases the pick",
         [] {
             pick();
             g_replies.push_back({Gives::SameObject, {}, {}});
             run(NAV_QL_FTC_START_1);
         },
         {"path LAKE0001", "request #1 opt 1 from 0.000 0.000 offset 2.0 width 17 -> #1",
          "clear #1"},
         "bad",
         [] { EXPECT_EQ(s_tContourPick.pContourAddr, nullptr); }},
        {"a track without points is released and the pick stays",
         [] {
             pick();
             g_replies.push_back({Gives::NoPoints, {}, {}});
             run(NAV_QL_FTC_START_1);
         },
         {"path LAKE0001", "request #1 opt 1 from 0.000 0.000 offset 2.0 width 17 -> #2",
          "clear #2"},
         "bad",
         [] { EXPECT_EQ(id_of(s_tContourPick.pContourAddr), 1); }},
        {"without a pick nothing is asked", [] { run(NAV_QL_FTC_START_1); }, {}, "bad", nullptr},
        {"the menu action reaches the task as a contour command",
         [] {
             pick();
             g_replies.push_back(kDeepTrack);
             U_NAV_QUILLON_vFollowContour_1();
             MSGHEADER* h = L_MBOX_Receive(M_NAV);
             ASSERT_NE(h, nullptr);
             auto* m = reinterpret_cast<NAV_QUILLON_DATA_MSG*>(h);
             EXPECT_EQ(m->header.Cmd, CMD_ID_NAV_QUILLON);
             EXPECT_EQ(m->eQlCmd, NAV_QL_CMD_FTC);
             T_NAV_QUILLON_vExecuteFTCCmd(m);
             H_MEMORY_vDumpMail(h);
         },
         {"path LAKE0001", "request #1 opt 1 from 0.000 0.000 offset 2.0 width 17 -> #2",
          "depths #2", "alarm clear 11", "highlight #2 0x00000000 1", "rerender", "clear #1",
          "follow 3 '12 feet' first -93000000,45000000"},
         "good",
         nullptr},
    });
}

TEST_F(NavContour, ExtendsAndReversesTheFollowedTrack) {
    run_cases({
        extension("extending at the autopilot's last target asks from the last point", 2,
                  "-93.020"),
        extension("extending before the last target asks from the point after it", 0, "-93.010"),
        {"a target index beyond the track is held to its last point",
         [] {
             followed();
             g_target_index = 40;
             g_replies.push_back({Gives::Nothing, {}, {}});
             run(NAV_QL_FTC_EXTEND);
         },
         {"path LAKE0001", "request #2 opt 6 from -93.020 45.000 offset -2.0 width 17 -> none"},
         "none",
         nullptr},
        {"a reverse flips the offset side and steers the track from its far end",
         [] {
             followed();
             g_replies.push_back(kDeepTrack);
             run(NAV_QL_FTC_REVERSE);
             g_target_index = 0;
             g_replies.push_back({Gives::Nothing, {}, {}});
             run(NAV_QL_FTC_EXTEND);
         },
         {"path LAKE0001", "request #2 opt 4 from 0.000 0.000 offset 2.0 width 17 -> #3",
          "depths #3", "alarm clear 11", "highlight #3 0x00000000 1", "clear #2",
          // Target 0 of the reversed track is the library's last point.
          "path LAKE0001", "request #3 opt 6 from -93.020 45.000 offset 2.0 width 17 -> none"},
         "none",
         nullptr},
        {"reversing twice restores the first direction and offset side",
         [] {
             followed();
             g_replies.push_back(kDeepTrack);
             run(NAV_QL_FTC_REVERSE);
             g_replies.push_back(kDeepTrack);
             run(NAV_QL_FTC_REVERSE);
             g_target_index = 0;
             g_replies.push_back({Gives::Track, kTrack, kDeep});
             run(NAV_QL_FTC_EXTEND);
         },
         {"path LAKE0001",
          "request #2 opt 4 from 0.000 0.000 offset 2.0 width 17 -> #3",
          "depths #3",
          "alarm clear 11",
          "highlight #3 0x00000000 1",
          "clear #2",
          "path LAKE0001",
          "request #3 opt 4 from 0.000 0.000 offset -2.0 width 17 -> #4",
          "depths #4",
          "alarm clear 11",
          "highlight #4 0x00000000 1",
          "clear #3",
          "path LAKE0001",
          "request #4 opt 6 from -93.010 45.000 offset -2.0 width 17 -> #5",
          "depths #5",
          "alarm clear 11",
          "highlight #5 0x00000000 1",
          "rerender",
          "clear #4",
          "rerender",
          "extend 3 first -93000000,45000000"},
         "none",
         nullptr},
        {"a reversed track goes to the autopilot from its far end",
         [] {
             followed();
             g_replies.push_back(kDeepTrack);
             run(NAV_QL_FTC_REVERSE);
             g_calls.clear();
             T_NAV_QUILLON_vOnFTCStarted();
         },
         {"follow 3 '12 feet' first -93020000,45000000"},
         "none",
         nullptr},
        {"extend and reverse without a followed contour do nothing",
         [] {
             pick();
             run(NAV_QL_FTC_EXTEND);
             run(NAV_QL_FTC_REVERSE);
             run(NAV_QL_FTC_OFFSET);
         },
         {},
         "none",
         nullptr},
        {"a refused extension keeps the followed track",
         [] {
             followed();
             g_replies.push_back({Gives::Nothing, {}, {}});
             run(NAV_QL_FTC_EXTEND);
             run(NAV_QL_FTC_END);
         },
         {"path LAKE0001", "request #2 opt 6 from -93.010 45.000 offset -2.0 width 17 -> none",
          "alarm clear 11", "path LAKE0001", "clear #2", "rerender"},
         "none",
         nullptr},
    });
}

TEST_F(NavContour, EndsAndFollowsTheAutopilotsReports) {
    run_cases({
        {"the end releases the track, hides it and stops watching the offset",
         [] {
             followed();
             run(NAV_QL_FTC_END);
             run(NAV_QL_FTC_END);
         },
         {"alarm clear 11", "path LAKE0001", "clear #2", "rerender"},
         "none",
         [] {
             EXPECT_FALSE(shown().tHeader.u32Visible);
             EXPECT_EQ(shown().tHeader.nCount, 0u);
             set_f("IPFO", 3.0f);
             EXPECT_TRUE(nav_notifications().empty());
         }},
        {"the autopilot's start of this unit's session keeps it and takes its path as the "
         "navigation copy",
         [] {
             followed();
             H_DATABASE_bUpdateValueS32(FCID("ILAT"), 5591000, P_NORMAL);
             H_DATABASE_bUpdateValueS32(FCID("ILON"), -10350000, P_NORMAL);
             run(NAV_QL_FTC_NOTIFY_START, reported_path());
         },
         {},
         "none",
         [] {
             const LORPATH* p = navengine::current_lorpath();
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->tHeader.u32Color, 19u);
             EXPECT_EQ(p->tHeader.u32Style, 1u);
             EXPECT_EQ(p->tHeader.u32ClosestTP, 0u);
             EXPECT_EQ(p->tHeader.ptLowerLeft.x, -10351000);
             EXPECT_FALSE(shown().tHeader.u32Visible);
         }},
        {"a start from another unit ends the local session first",
         [] {
             followed();
             run(NAV_QL_FTC_NOTIFY_START, reported_path());
             g_calls.clear();
             run(NAV_QL_FTC_NOTIFY_START, reported_path());
         },
         {"alarm clear 11", "path LAKE0001", "clear #2", "rerender"},
         "none",
         [] { EXPECT_NE(navengine::current_lorpath(), nullptr); }},
        {"a notify end with no data ends the session and drops the navigation copy",
         [] {
             followed();
             run(NAV_QL_FTC_NOTIFY_EXTEND, reported_path());
             run(NAV_QL_FTC_NOTIFY_END, nullptr);
         },
         {"alarm clear 11", "path LAKE0001", "clear #2", "rerender"},
         "none",
         [] { EXPECT_EQ(navengine::current_lorpath(), nullptr); }},
        {"a report of a reverse turns the followed track",
         [] {
             followed();
             g_replies.push_back(kDeepTrack);
             run(NAV_QL_FTC_NOTIFY_REVERSE, reported_path());
         },
         {"path LAKE0001", "request #2 opt 4 from 0.000 0.000 offset 2.0 width 17 -> #3",
          "depths #3", "alarm clear 11", "highlight #3 0x00000000 1", "clear #2"},
         "none",
         [] {
             EXPECT_NE(navengine::current_lorpath(), nullptr);
             EXPECT_FALSE(shown().tHeader.u32Visible);
         }},
        {"reports without a path are ignored",
         [] {
             followed();
             run(NAV_QL_FTC_NOTIFY_START, nullptr);
             run(NAV_QL_FTC_NOTIFY_EXTEND, nullptr);
             run(NAV_QL_FTC_NOTIFY_NEW_OFFSET, nullptr);
             run(NAV_QL_FTC_NOTIFY_REVERSE, nullptr);
         },
         {},
         "none",
         [] { EXPECT_TRUE(shown().tHeader.u32Visible); }},
    });
}

TEST_F(NavContour, AppliesANewOffsetAfterItsTimeOut) {
    run_cases({
        {"the expired offset asks for the track at the new offset on the same side, and three "
         "ticks later checks the depths and sends it",
         [] {
             followed();
             g_replies.push_back(kDeepTrack);
             offset_expired(5.0f);
             for (int i = 0; i < 3; ++i) {
                 note(text("tick %d", i + 1));
                 navengine::contour_offset_tick();
             }
             navengine::contour_offset_tick();
         },
         {"path LAKE0001", "request #2 opt 5 from 0.000 0.000 offset -5.0 width 20 -> #3",
          "highlight #3 0x00000000 1", "clear #2", "tick 1", "tick 2", "tick 3", "depths #3",
          "alarm clear 11", "offset 3 first -93000000,45000000"},
         "none",
         nullptr},
        {"a refused offset writes the old one back",
         [] {
             followed();
             g_replies.push_back({Gives::Nothing, {}, {}});
             offset_expired(5.0f);
             navengine::contour_offset_tick();
         },
         {"path LAKE0001", "request #2 opt 5 from 0.000 0.000 offset -5.0 width 20 -> none"},
         "none",
         [] { EXPECT_FLOAT_EQ(get_f("IPFO"), 2.0f); }},
        {"the same offset asks nothing, and a new value waiting for its time-out cancels the "
         "pending check",
         [] {
             followed();
             g_replies.push_back(kDeepTrack);
             offset_expired(5.0f);
             MESSAGE_NEW_DATA m = {};
             m.FourCharId = FCID("IPOT");
             m.dbValue.fVal = 6.0f;
             m.bValid = TRUE;
             T_NAV_vHandleNewData(&m);
             offset_expired(5.0f);
             for (int i = 0; i < 4; ++i)
                 navengine::contour_offset_tick();
         },
         {"path LAKE0001", "request #2 opt 5 from 0.000 0.000 offset -5.0 width 20 -> #3",
          "highlight #3 0x00000000 1", "clear #2"},
         "none",
         nullptr},
        {"an offset set in the menu waits a second as the pending offset",
         [] {
             followed();
             MESSAGE_NEW_DATA m = {};
             m.FourCharId = FCID("IPFO");
             m.dbValue.fVal = 4.0f;
             m.bValid = TRUE;
             T_NAV_vHandleNewData(&m);
         },
         {},
         "none",
         [] {
             F32 v = 0.0f;
             BOOLEAN valid = FALSE;
             DB_ATTRIBUTES extra = {};
             ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("IPOT"), &v, &valid, &extra));
             EXPECT_TRUE(valid);
             EXPECT_FLOAT_EQ(v, 4.0f);
             EXPECT_EQ(extra.u32TimeOut, 1u);
         }},
        {"while a pick is open the offset belongs to the pick menu",
         [] {
             followed();
             pick();
             offset_expired(5.0f);
         },
         {},
         "none",
         nullptr},
    });
}

TEST_F(NavContour, AnswersTheDepthQuestionAndClosesThePick) {
    run_cases({
        {"No in contour mode clears the question and stops the autopilot",
         [] {
             H_DATABASE_bUpdateValueU32(FCID("IPMD"), QUILLON_CONTOUR_MODE, P_NORMAL);
             H_DATABASE_bUpdateValueBoolean(FCID("IPRP"), TRUE, P_NORMAL);
             T_NAV_QUILLON_vCancelFTCNavReqFromUser();
         },
         {"alarm clear 11", "stop"},
         "none",
         [] {
             BOOLEAN b = TRUE;
             H_DATABASE_bFetchBoolean(FCID("IPRP"), &b, nullptr, nullptr);
             EXPECT_FALSE(b);
         }},
        {"No in another mode only clears the question; Yes does nothing",
         [] {
             T_NAV_QUILLON_vCancelFTCNavReqFromUser();
             T_NAV_QUILLON_vContinueFTCNavReqFromUser();
         },
         {"alarm clear 11"},
         "none",
         nullptr},
        {"closing the pick releases it and, after a refresh, shows the followed contour again "
         "and puts its offset back",
         [] {
             followed();
             pick();
             s_tContourPick.bChartRefreshReqd = TRUE;
             H_DATABASE_bUpdateValueBoolean(FCID("IPNO"), TRUE, P_NORMAL);
             set_f("IPFO", 0.0f);
             nav_notifications();
             T_NAV_vClearContour();
         },
         {"path LAKE0001", "clear #3", "highlight #2 0x00000000 1", "rerender"},
         "none",
         [] {
             EXPECT_EQ(s_tContourPick.pContourAddr, nullptr);
             EXPECT_FALSE(s_tContourPick.bChartRefreshReqd);
             EXPECT_FLOAT_EQ(get_f("IPFO"), 2.0f);
         }},
        {"closing a pick menu still marked open redraws without the highlight",
         [] {
             pick();
             s_tContourPick.bChartRefreshReqd = TRUE;
             s_tContourPick.bInGoToContourMenu = TRUE;
             T_NAV_vClearContour();
         },
         {"path LAKE0001", "clear #1", "rerender"},
         "none",
         [] { EXPECT_FALSE(s_tContourPick.bInGoToContourMenu); }},
        {"a lake card opened in contour mode ends the following",
         [] {
             followed();
             H_DATABASE_bUpdateValueU32(FCID("IPMD"), QUILLON_CONTOUR_MODE, P_NORMAL);
             T_NAV_QUILLON_vOnTarnwellCardOpen();
             run(NAV_QL_FTC_END);
         },
         {"path LAKE0001", "clear #2", "stop"},
         "none",
         [] { EXPECT_EQ(shown().tHeader.nCount, 0u); }},
        {"a lake card opened in another mode forgets the pick only",
         [] {
             followed();
             pick();
             T_NAV_QUILLON_vOnTarnwellCardOpen();
         },
         {},
         "none",
         [] {
             EXPECT_EQ(s_tContourPick.pContourAddr, nullptr);
             EXPECT_TRUE(shown().tHeader.u32Visible);
             // The card took the old pick's record with it.
             for (auto it = g_live.begin(); it != g_live.end();)
                 if ((*it)->id == 3) {
                     delete *it;
                     it = g_live.erase(it);
                 } else {
                     ++it;
                 }
         }},
    });
}

// The cursor for a go-to, at 45 degrees north, 93 west; the boat nearby.
POINT cursor_here(void) {
    POINT c = {};
    const POSITION p = {45.0, -93.0};
    nv_DegrToMeter(&p, &c);
    H_DATABASE_bUpdateValueS32(FCID("ICLT"), c.y, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ICLN"), c.x, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), c.y - 100, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), c.x - 100, P_NORMAL);
    return c;
}

// The pick's request at a map point, as the fake writes it.
std::string pilot_at(POINT at, const char* result) {
    POSITION p = {};
    nv_MeterToDegr(&at, &p);
    return text("pilot %.5f %.5f 60 8.0 -> %s", p.lat, p.lon, result);
}

void set_bool(const char (&k)[5], BOOLEAN v) {
    H_DATABASE_bUpdateValueBoolean(FCID(k), v, P_NORMAL);
}

// GOTO with nothing under the cursor, as the key handling calls it.
void goto_at_cursor(BOOLEAN bSonar = FALSE) {
    navengine::contour_goto_at_cursor(cursor_here(), bSonar);
}

BOOLEAN temporary_waypoint_at(POINT at) {
    const U16 id = T_NAV_nFindWaypointAtPosition(at.x, at.y, FALSE);
    const WAYPOINT* w = id == NAV_NO_ID ? nullptr : T_NAV_pGetWaypoint(id);
    return w && WP_KIND(w) == WP_KIND_TEMPORARY ? TRUE : FALSE;
}

const std::vector<std::string> kGoToContourMenu = {
    "floating 'Go To' goto go-to-cursor exit clear-contour",
    "item in 'Go To' 'Follow the Contour' 655 show-follow-contour",
    "item in 'Go To' 'GoTo Position' 655 go-to-cursor", "show 'Go To'"};

// GOTO on open water with autopilot navigation and contour lines shown: the
// chart folders for contour following are tried in order for a contour at
// the cursor, and the first pick offers to follow it; otherwise, and
// without those settings, the go-to goes to the cursor position.
TEST_F(NavContour, GotoOnOpenWaterPicksTheContourThere) {
    struct Pick {
        const char* name;
        std::vector<std::string> paths;
        bool compatible;
        BOOLEAN sccl, ipne, sonar;
        bool picked;
        std::function<std::vector<std::string>(POINT)> calls;
        const char* click;
    };
    const std::vector<Pick> cases = {
        {"the first folder with a contour opens the pick",
         {"0A2", "0"},
         true,
         TRUE,
         TRUE,
         FALSE,
         true,
         [](POINT c) {
             return std::vector<std::string>{"paths 2", "path 0A2", pilot_at(c, "none"), "path 0",
                                             pilot_at(c, "#1")};
         },
         "good"},
        {"a card that cannot follow contours is passed over, and the go-to is silent",
         {"0"},
         false,
         TRUE,
         TRUE,
         FALSE,
         false,
         [](POINT) {
             return std::vector<std::string>{"paths 1", "path 0"};
         },
         "good"},
        {"no contour at the cursor",
         {"0A2"},
         true,
         TRUE,
         TRUE,
         FALSE,
         false,
         [](POINT c) {
             return std::vector<std::string>{"paths 1", "path 0A2", pilot_at(c, "none")};
         },
         "good"},
        {"contour lines hidden",
         {"0"},
         true,
         FALSE,
         TRUE,
         FALSE,
         false,
         [](POINT) { return std::vector<std::string>{}; },
         "good"},
        {"autopilot navigation off: the unit's own go-to and its note",
         {"0"},
         true,
         TRUE,
         FALSE,
         FALSE,
         false,
         [](POINT) { return std::vector<std::string>{"alarm mail 58"}; },
         "good"},
        {"a sonar cursor",
         {"0"},
         true,
         TRUE,
         TRUE,
         TRUE,
         false,
         [](POINT) { return std::vector<std::string>{}; },
         "good"},
    };
    for (const Pick& k : cases) {
        SCOPED_TRACE(k.name);
        fresh();
        g_ftc_paths = k.paths;
        g_ftc_compatible = k.compatible;
        set_bool("SCCL", k.sccl);
        set_bool("IPNE", k.ipne);
        const POINT c = cursor_here();
        goto_at_cursor(k.sonar);
        drain_alarms();
        EXPECT_EQ(g_calls, k.calls(c));
        EXPECT_STREQ(click(), k.click);
        const std::vector<std::string> menus = menu_mails();
        if (k.picked) {
            EXPECT_EQ(id_of(s_tContourPick.pContourAddr), 1);
            EXPECT_STREQ(navengine::sGridwiseQuillonPath, "0");
            EXPECT_STREQ(s_tContourPick.achPickText, "20 feet");
            EXPECT_TRUE(s_tContourPick.bInGoToContourMenu);
            EXPECT_EQ(menus, kGoToContourMenu);
            EXPECT_FALSE(temporary_waypoint_at(c));
        } else {
            EXPECT_EQ(s_tContourPick.pContourAddr, nullptr);
            EXPECT_TRUE(menus.empty());
            EXPECT_TRUE(temporary_waypoint_at(c));
        }
        // The next case starts without the go-to and its waypoint.
        T_NAV_vEndNavigationNow();
        T_NAV_bDeleteWaypoint(T_NAV_nFindWaypointAtPosition(c.x, c.y, FALSE), TRUE);
    }
}

TEST_F(NavContour, APickReplacesTheLastAndLooksWhereTheOffsetsPutIt) {
    set_bool("SCCL", TRUE);
    set_bool("IPNE", TRUE);
    pick();
    set_f("SCON", 1000.0f);
    set_f("SCOT", -2000.0f);
    const POINT c = cursor_here();
    goto_at_cursor();
    drain_alarms();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"clear #1", "paths 1", "path 0",
                                                 pilot_at(POINT{c.x + 1000, c.y - 2000}, "#2")}));
    EXPECT_EQ(id_of(s_tContourPick.pContourAddr), 2);
}

// "Follow the Contour": the pick shows its two ways in their colours and
// the menu to follow one of them, with the offset from zero; "GoTo
// Position" leaves the pick for a go-to to the cursor.
TEST_F(NavContour, TheFollowTheContourMenuAndTheGoToThatLeavesIt) {
    T_NAV_vHandleGoTo_ShowFollowContour();
    EXPECT_STREQ(click(), "bad") << "no pick";
    EXPECT_TRUE(menu_mails().empty());

    pick();
    s_tContourPick.bInGoToContourMenu = TRUE;
    const int azimuths[][2] = {{44, 45}, {134, 135}, {314, 316}};
    const int rounded[][2] = {{0, 90}, {90, 180}, {270, 360}};
    for (size_t i = 0; i < std::size(azimuths); ++i) {
        s_tContourPick.anAzimuthFromStart[0] = azimuths[i][0];
        s_tContourPick.anAzimuthFromStart[1] = azimuths[i][1];
        g_calls.clear();
        menu_mails();
        H_DATABASE_bRegisterForDataWithConditions(FCID("IPFO"), M_NAV, TRUE, FALSE, FALSE);
        T_NAV_vHandleGoTo_ShowFollowContour();
        EXPECT_EQ(s_tContourPick.anAzimuthFromStart[0], rounded[i][0]) << azimuths[i][0];
        EXPECT_EQ(s_tContourPick.anAzimuthFromStart[1], rounded[i][1]) << azimuths[i][1];
    }
    drain_alarms();
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{
                  "path LAKE0001", "selection #1 ff7c52 00ffff width 1 dashed 0", "rerender"}));
    EXPECT_STREQ(click(), "good");
    EXPECT_FALSE(s_tContourPick.bInGoToContourMenu);
    EXPECT_TRUE(s_tContourPick.bChartRefreshReqd);
    EXPECT_FLOAT_EQ(get_f("IPFO"), 0.0f);
    set_f("IPFO", 3.0f);
    EXPECT_TRUE(nav_notifications().empty()) << "the offset is the menu's now";
    EXPECT_EQ(menu_mails(),
              (std::vector<std::string>{
                  "clear menus", "floating 'Follow the Contour' goto - exit clear-contour",
                  "item in 'Follow the Contour' 'Navigate to Start' 655 follow-1",
                  "item in 'Follow the Contour' 'Navigate to End' 655 follow-2",
                  "item in 'Follow the Contour' 'Contour Offset' 656 slider IPFO "
                  "11:-300..300/1 10:-91..91/1 12:-50..50/1 0:-10..10/1",
                  "show 'Follow the Contour'"}));

    // "GoTo Position" from the pick's menu: the pick goes, the menus close
    // and the go-to is to the cursor.
    g_calls.clear();
    const POINT c = cursor_here();
    T_NAV_vHandleGoTo_GoToCursorPosition();
    drain_alarms();
    // The pick is released before the go-to starts and notes it.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"clear #1", "alarm mail 58"}));
    EXPECT_EQ(s_tContourPick.pContourAddr, nullptr);
    EXPECT_FALSE(s_tContourPick.bChartRefreshReqd);
    EXPECT_EQ(menu_mails(), (std::vector<std::string>{"clear menus"}));
    EXPECT_TRUE(temporary_waypoint_at(c));
}

// A new lake level: the followed contour's depths are checked again and its
// name shows the picked depth moved by the level, in whole feet, never
// below 0.
TEST_F(NavContour, TheLakeLevelRenamesTheFollowedContour) {
    struct Level {
        F32 metres;
        const char* name;
    };
    for (const Level& k : {Level{0.0f, "name '120 feet'"}, Level{0.6096f, "name '122 feet'"},
                           Level{-1.0f, "name '117 feet'"}, Level{-40.0f, "name '0 feet'"}}) {
        SCOPED_TRACE(k.metres);
        fresh();
        followed();
        set_f("SCLO", k.metres);
        MESSAGE_NEW_DATA m = {};
        m.FourCharId = FCID("SCLO");
        m.dbValue.fVal = k.metres;
        m.bValid = TRUE;
        T_NAV_vHandleNewData(&m);
        drain_alarms();
        EXPECT_EQ(g_calls, (std::vector<std::string>{"depths #2", "alarm clear 11", k.name}));
    }
    fresh();
    MESSAGE_NEW_DATA m = {};
    m.FourCharId = FCID("SCLO");
    m.bValid = TRUE;
    T_NAV_vHandleNewData(&m);
    drain_alarms();
    EXPECT_TRUE(g_calls.empty()) << "no contour followed";
}

// The autopilot asks for a new heading: the menu starts from the bearing in
// whole degrees and draws the proposed line until the heading is set or
// the menu left; setting it sends it to the autopilot.
TEST_F(NavContour, TheNewHeadingMenuSendsTheHeadingSet) {
    set_f("IBRG", 123.9f);
    navengine::show_new_heading_menu();
    EXPECT_EQ(db_valid_u32(FCID("IPAO"), 0), 123u);
    EXPECT_STREQ(click(), "good");
    EXPECT_TRUE(navengine::s_bDisplayAPNewHeadingLine);
    EXPECT_EQ(menu_mails(),
              (std::vector<std::string>{
                  "clear menus", "floating 'Navigate Lorpath' goto - exit heading-exit",
                  "item in 'Navigate Lorpath' 'Adjust Direction' 566 angle IPAO 0..360/1 wrap "
                  "check 'Set New Heading' icon info set-heading",
                  "show 'Navigate Lorpath'"}));
    H_DATABASE_bUpdateValueU32(FCID("IPAO"), 200, P_NORMAL);
    T_NAV_QUILLON_vOnSetNewAPHeading();
    EXPECT_EQ(link_mails(), (std::vector<std::string>{"25 200"}));
    EXPECT_FALSE(navengine::s_bDisplayAPNewHeadingLine);
}

// The autopilot's waypoint at a position: the own waypoint there, else a
// temporary one with the depth; the leg start with and without a new start
// time.
TEST_F(NavContour, KeepsTheAutopilotsWaypointsAndLegStart) {
    WAYPOINT w = {};
    w.u8Status = WP_KIND_WAYPOINT;
    w.pt = POINT{100, 200};
    const U16 own = T_NAV_nAddWaypoint(&w, FALSE);
    const POINT there = {100, 200};
    EXPECT_EQ(T_NAV_QUILLON_u16GetOrCreateWaypointIdAtPos(&there), own);
    set_f("IDEP", 12.345f);
    const POINT elsewhere = {300, 400};
    const U16 made = T_NAV_QUILLON_u16GetOrCreateWaypointIdAtPos(&elsewhere);
    ASSERT_NE(made, NAV_NO_ID);
    ASSERT_NE(made, own);
    const WAYPOINT* p = T_NAV_pGetWaypoint(made);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(WP_KIND(p), WP_KIND_TEMPORARY);
    EXPECT_EQ(p->u16Depth, 1235);
    EXPECT_EQ(T_NAV_QUILLON_u16GetOrCreateWaypointIdAtPos(&elsewhere), made);

    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 5000, P_NORMAL);
    navengine::s_u32NavStartTime = 1;
    T_NAV_vUpdateQuillonOWT(&elsewhere, FALSE);
    EXPECT_EQ(navengine::s_ptOWT.x, 300);
    EXPECT_EQ(navengine::s_u32TimeOWT, 5000u);
    EXPECT_EQ(navengine::s_u32NavStartTime, 1u);
    T_NAV_vUpdateQuillonOWT(&there, TRUE);
    EXPECT_EQ(navengine::s_u32NavStartTime, 5000u);

    navengine::s_bDisplayAPNewHeadingLine = TRUE;
    T_NAV_QUILLON_vOnNewAPHeadingMenuExit();
    EXPECT_FALSE(navengine::s_bDisplayAPNewHeadingLine);
}

} // namespace

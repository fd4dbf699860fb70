// Contour following for the trolling-motor autopilot: the pick of a contour
// under the cursor and the menu that follows it, the session from the first
// track to its end, the minimum-depth question, the offset and lake-level
// changes, and the small autopilot helpers (leg start, waypoint at a
// position, the new-heading menu).
#include "nav/engine/t_nav_contour.h"

#include "autopilot/navquery/u_nav_quillon.h"
#include "autopilot/client/u_nav_quillon_mail.h"
#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/icons.h"
#include "lang/autopilot.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "nav/note/t_nav_note.h"
#include "navstore/store/t_nav_data.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_alarm.h"
#include "ui/client/u_menu.h"
#include "chart/pool/t_chart_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace navengine;

namespace {

constexpr U32 kContourColour = 19;
constexpr U32 kWideLine = 1;
// Tenths of a foot: a track shallower than 5 feet anywhere asks the user.
constexpr int kMinDepthTenthsFt = 50;
constexpr int kMinDepthFt = 5;
// Seconds after an applied offset before the depths are checked again and
// the shifted track goes to the autopilot.
constexpr int kOffsetSettleSeconds = 3;
constexpr char kContourName[] = "CONTOUR LPTH";
constexpr FTC_RGBQUAD cFTC_BlackColor = {0, 0, 0, 0};
// The sonar depth alarm's bursts: the same sound for the same danger.
constexpr TONE_BURST kDepthAlarmTone = {1, 2, {{{3500.0f, 2500.0f, 1500.0f}, 400, 50}}, 0};
constexpr TONE_BURST kDepthAlarmReminderTone = {
    1, 1, {{{3500.0f, 2500.0f, 1500.0f}, 400, 1500}}, 0};
// A pick session asks the library for at most this many track points, this
// many metres apart.
constexpr int kPickTrackPoints = 60;
constexpr double kPickTrackSpacing = 8.0;
// The two ways of the picked contour as the selection image draws them.
constexpr FTC_RGBQUAD kWayColours[2] = {{0x52, 0x7C, 0xFF, 0x00}, {0xFF, 0xFF, 0x00, 0x00}};
// The pick menu's offset slider: about a hundred metres either side.
constexpr MENU_LIMITS kContourOffsetLimits[] = {
    {U_FEET, -300, 300, 1}, {U_METRES, -91, 91, 1}, {U_FATHOMS, -50, 50, 1}, {U_NONE, -10, 10, 1}};

struct FTCDATA_STRUCT {
    char achPickText[32];
    int nPickDepthActual;
    int anAzimuthFromStart[2];
    int anDeeperFlag[2];
    int anUserPicked[2];
    float fCtrOffsetInMeters;
    int nOffsetSign;
    FTC_FOLLOWER* pQuillonStructAddr;
    POINT astCtrPoints[NAV_MAX_LORPATH_POINTS];
    int nCtrPoints;
    BOOLEAN bInitiatedByMe;
    BOOLEAN bReverseFTCData;
};

FTCDATA_STRUCT s_tFTCData = {};
LORPATH s_tContourLorpath = {};
char sGridwiseQuillonPathSelected[9] = {};
// Ticks left before a pending offset is applied; -1 idle.
std::atomic<int> s_nOffsetLpthTimeout{-1};
// The alarm text, built in the language of the first alarm and kept.
char s_achDepthAlarmText[160] = {};

class VxImageLock {
  public:
    VxImageLock() { L_MUTEX_LockWait(RES_TNW_VXIMAGE); }
    ~VxImageLock() { L_MUTEX_Unlock(RES_TNW_VXIMAGE); }
    VxImageLock(const VxImageLock&) = delete;
    VxImageLock& operator=(const VxImageLock&) = delete;
};

unsigned colour_word(const FTC_RGBQUAD& c) {
    return static_cast<unsigned>(c.rgbBlue) | static_cast<unsigned>(c.rgbGreen) << 8 |
           static_cast<unsigned>(c.rgbRed) << 16 | static_cast<unsigned>(c.rgbReserved) << 24;
}

void set_library_path(const char* folder) {
    nav_chart_card().pfSetQuillonPath(folder);
}

F32 offset_metres(F32 fInternal) {
    return static_cast<F32>(dConvertFromInternal(fInternal, D_DISTANCE, U_METRES));
}

F32 offset_internal(F32 fMetres) {
    return static_cast<F32>(dConvertToInternal(fMetres, D_DISTANCE, U_METRES));
}

void watch_offsets(void) {
    H_DATABASE_bRegisterForDataWithConditions(FCID("IPFO"), M_NAV, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(FCID("IPOT"), M_NAV, TRUE, TRUE, FALSE);
}

void unwatch_offsets(void) {
    H_DATABASE_vUnregisterMailbox(FCID("IPFO"), M_NAV);
    H_DATABASE_vUnregisterMailbox(FCID("IPOT"), M_NAV);
}

// The display path loses its points; the caller holds RES_NAV_DATA.
void hide_contour_lorpath(void) {
    s_tContourLorpath.tHeader.u32Visible = FALSE;
    s_tContourLorpath.tHeader.nCount = 0;
}

// Step 3 of a track request: the start point of an extension, taken from
// the followed track at the autopilot's target. FALSE when there is no
// track to extend from.
BOOLEAN extension_start(BOOLEAN bWasReversed, double* pdLon, double* pdLat) {
    const S32 count = static_cast<S32>(s_tContourLorpath.tHeader.nCount);
    if (count <= 0) return FALSE;
    S32 i = T_QUILLON_vGetLorpathTargetIndex();
    if (bWasReversed && i < count) i = count - 1 - i;
    // The autopilot's index comes from outside; it never reads past the track.
    if (i < 0) i = 0;
    if (i > count - 1) i = count - 1;
    const POINT& p = s_tContourLorpath.aTrackPoints[i < count - 1 ? i + 1 : i];
    POSITION pos = {};
    if (nv_MeterToDegr(&p, &pos) != NV_OK) return FALSE;
    *pdLon = pos.lon;
    *pdLat = pos.lat;
    return TRUE;
}

// Step 5: the track into the steering points and the display path.
void store_track(const FTC_POINT* pts, int count) {
    s_tContourLorpath.tHeader.nCount = static_cast<U32>(count);
    memset(s_tContourLorpath.tHeader.sName, 0, sizeof s_tContourLorpath.tHeader.sName);
    memcpy(s_tContourLorpath.tHeader.sName, kContourName, sizeof s_tContourLorpath.tHeader.sName);
    s_tContourLorpath.tHeader.u32DateTime = db_valid_u32(FCID("IDTM"), 0);
    for (int i = 0; i < count; ++i) {
        const int at = s_tFTCData.bReverseFTCData ? count - 1 - i : i;
        s_tFTCData.astCtrPoints[at] = POINT{pts[i].x, pts[i].y};
        const POSITION pos = {pts[i].y * 1e-6, pts[i].x * 1e-6};
        POINT m = {0, 0};
        nv_DegrToMeter(&pos, &m);
        s_tContourLorpath.aTrackPoints[i] = m;
    }
    s_tContourLorpath.tHeader.u32Visible = TRUE;
    T_NAV_QUILLON_vCalculateLLURPoints(&s_tContourLorpath);
    s_tContourLorpath.tHeader.u32Color = kContourColour;
    s_tContourLorpath.tHeader.u32Style = kWideLine;
}

void reverse_step(void) {
    if (!s_tFTCData.pQuillonStructAddr) return;
    s_tFTCData.nOffsetSign = -s_tFTCData.nOffsetSign;
    VxImageLock lock;
    T_NAV_QUILLON_bFollowContour(s_tFTCData.pQuillonStructAddr, NAV_QL_FTC_REVERSE,
                                 static_cast<float>(s_tFTCData.nOffsetSign) *
                                     s_tFTCData.fCtrOffsetInMeters);
}

void start(int option) {
    const int sign = s_tContourPick.anDeeperFlag[option - 1];
    F32 ipfo = 0.0f;
    const F32 offset = db_read_valid_f32(FCID("IPFO"), &ipfo) ? offset_metres(ipfo) : 0.0f;
    memcpy(sGridwiseQuillonPathSelected, sGridwiseQuillonPath, sizeof sGridwiseQuillonPathSelected);
    BOOLEAN ok = FALSE;
    {
        VxImageLock lock;
        ok = T_NAV_QUILLON_bFollowContour(s_tContourPick.pContourAddr, option,
                                          static_cast<float>(sign) * offset);
    }
    if (!ok) {
        click(FALSE);
        return;
    }
    click(TRUE);
    U_MENU_vClearMenus();
    s_tFTCData.nOffsetSign = sign;
    s_tFTCData.fCtrOffsetInMeters = offset;
    T_NAV_QUILLON_vOnFTCStarted();
}

void extend(void) {
    if (!s_tFTCData.pQuillonStructAddr) return;
    BOOLEAN ok = FALSE;
    {
        VxImageLock lock;
        ok = T_NAV_QUILLON_bFollowContour(s_tFTCData.pQuillonStructAddr, NAV_QL_FTC_EXTEND,
                                          static_cast<float>(s_tFTCData.nOffsetSign) *
                                              s_tFTCData.fCtrOffsetInMeters);
    }
    if (!ok) return;
    nav_chart_card().pfReRenderAll();
    U_QUILLON_vExtendFTContour(s_tFTCData.astCtrPoints, s_tFTCData.nCtrPoints);
}

// The autopilot reports the path it now steers (7 to 10) or the end (11).
void notification(int sub, LORPATH* pData) {
    if (!pData && sub != NAV_QL_FTC_NOTIFY_END) return;
    if (sub == NAV_QL_FTC_NOTIFY_END) T_NAV_QUILLON_vEndFTC();
    if (sub == NAV_QL_FTC_NOTIFY_REVERSE) reverse_step();
    // A start from another unit ends the session of this one; its library
    // object is released before RES_NAV_DATA is taken.
    if (sub == NAV_QL_FTC_NOTIFY_START) {
        if (!s_tFTCData.bInitiatedByMe) T_NAV_QUILLON_vEndFTC();
        s_tFTCData.bInitiatedByMe = FALSE;
    }
    NavDataLock lock;
    s_tContourLorpath.tHeader.u32Visible = FALSE;
    drop_nav_lorpath(pData);
    switch (sub) {
    case NAV_QL_FTC_NOTIFY_START:
    case NAV_QL_FTC_NOTIFY_EXTEND:
        mark_contour_segment_start(pData);
        take_contour_nav_lorpath(pData);
        break;
    case NAV_QL_FTC_NOTIFY_NEW_OFFSET:
    case NAV_QL_FTC_NOTIFY_REVERSE:
        take_contour_nav_lorpath(pData);
        break;
    default:
        // The end's record, if one came, is nobody else's.
        H_MEMORY_vFree(pData);
        break;
    }
}

void send_depth_alarm(void) {
    if (s_achDepthAlarmText[0] == '\0') {
        char tmpl[sizeof s_achDepthAlarmText];
        snprintf(tmpl, sizeof tmpl, "%s", text_of(&lang::FTC_Min_Depth_Question));
        char* parts[2] = {nullptr, nullptr};
        if (T_NAV_DATA_nSplitString(tmpl, parts, sizeof tmpl, 2) == 2)
            snprintf(s_achDepthAlarmText, sizeof s_achDepthAlarmText, "%s%d%s%s", parts[0],
                     kMinDepthFt, "ft", parts[1]);
        else
            snprintf(s_achDepthAlarmText, sizeof s_achDepthAlarmText, "%s",
                     text_of(&lang::FTC_Min_Depth_Question));
    }
    const MBOX mbox = db_task_mailbox(FCID("TALR"));
    if (mbox == 0) return;
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_EXT_ALARM;
    m->Priority = FTC_MINDEPTH_ALARM;
    m->pMessageString = s_achDepthAlarmText;
    m->pLeftChoice = text_of(&lang::No);
    m->pRightChoice = text_of(&lang::Yes);
    m->pFunctionCbLeftKeyAction = T_NAV_QUILLON_vCancelFTCNavReqFromUser;
    m->pFunctionCbRightKeyAction = T_NAV_QUILLON_vContinueFTCNavReqFromUser;
    m->InitialToneID = TONE_USE_CUSTOM;
    m->pInitialCustomTone = &kDepthAlarmTone;
    m->ReminderToneID = TONE_USE_CUSTOM;
    m->pReminderCustomTone = &kDepthAlarmReminderTone;
    if (L_MBOX_Send(mbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

// Releases the pick session; the caller holds RES_TNW_VXIMAGE.
void release_pick(void) {
    if (!s_tContourPick.pContourAddr) return;
    nav_chart_card().pfClear(s_tContourPick.pContourAddr);
    s_tContourPick.pContourAddr = nullptr;
}

// A pick session at the map point, on the first chart folder for contour
// following that has a contour there; the caller holds RES_TNW_VXIMAGE.
void open_pick(POINT at) {
    POSITION pos = {};
    if (nv_MeterToDegr(&at, &pos) != NV_OK) return;
    char paths[2][8] = {};
    const int n = nav_chart_card().pfGetFTCPaths(paths);
    for (int i = 0; i < n && i < 2 && !s_tContourPick.pContourAddr; ++i) {
        nav_chart_card().pfSetQuillonPath(paths[i]);
        if (!nav_chart_card().pfIsFTCCompatible()) continue;
        ContourPick& p = s_tContourPick;
        p.pContourAddr = nav_chart_card().pfPilotInit(
            pos.lat, pos.lon, kPickTrackPoints, kPickTrackSpacing, p.achPickText,
            &p.nPickDepthActual, p.anAzimuthFromStart, p.anDeeperFlag, p.anUserPicked);
        if (p.pContourAddr) {
            p.achPickText[sizeof p.achPickText - 1] = '\0';
            memset(sGridwiseQuillonPath, 0, sizeof sGridwiseQuillonPath);
            memcpy(sGridwiseQuillonPath, paths[i], sizeof paths[i]);
        }
    }
}

// The actions of a floating menu, in their order.
struct FloatingAction {
    LANG_TEXT* pName;
    MENU_PRIORITY priority;
    MENU_ACTION_FP fn;
};
template <size_t N> void floating_actions(LANG_TEXT* pMenu, const FloatingAction (&actions)[N]) {
    for (const FloatingAction& a : actions)
        U_MENU_bRegisterFloatingMenuActionExtItem(pMenu, a.pName, nullptr, FALSE, FALSE, a.priority,
                                                  a.fn, FALSE, M_BASIC);
}

void open_goto_contour_menu(void) {
    static const FloatingAction kActions[] = {
        {&lang::Follow_the_Contour, MENU_FOLLOW_CONTOUR, T_NAV_vHandleGoTo_ShowFollowContour},
        {&lang::GoTo_Position, MENU_FOLLOW_CONTOUR, T_NAV_vHandleGoTo_GoToCursorPosition}};
    s_tContourPick.bInGoToContourMenu = TRUE;
    U_MENU_bRegisterFloatingMenu(&lang::GoTo_, T_NAV_vHandleGoTo_GoToCursorPosition,
                                 T_NAV_vClearContour, FALSE, nullptr);
    floating_actions(&lang::GoTo_, kActions);
    U_MENU_ActivateFloatingMenu(&lang::GoTo_);
}

// The nearest multiple of 90 degrees, in whole degrees.
int quarter_turns(int a) {
    return (a + 45) / 90 * 90;
}

} // namespace

namespace navengine {

ContourPick s_tContourPick = {};
char sGridwiseQuillonPath[9] = {};
std::atomic<BOOLEAN> s_bDisplayAPNewHeadingLine{FALSE};

const LORPATH* contour_lorpath(void) {
    return &s_tContourLorpath;
}

void contour_offset_tick(void) {
    int left = s_nOffsetLpthTimeout;
    if (left <= 0) return;
    s_nOffsetLpthTimeout = --left;
    if (left != 0 || !s_tFTCData.pQuillonStructAddr) return;
    s_nOffsetLpthTimeout = -1;
    {
        VxImageLock lock;
        T_NAV_QUILLON_vCheckForMinDepth(s_tFTCData.pQuillonStructAddr);
    }
    NavDataLock lock;
    U_QUILLON_vOffsetFTContour(s_tFTCData.astCtrPoints, s_tFTCData.nCtrPoints);
}

void contour_offset_new_data(const MESSAGE_NEW_DATA* m) {
    if (!s_tFTCData.pQuillonStructAddr || s_tContourPick.pContourAddr) return;
    if (m->FourCharId == FCID("IPFO")) {
        H_DATABASE_bUpdateEverythingFloat(FCID("IPOT"), m->dbValue.fVal, P_NORMAL, D_DISTANCE,
                                          nullptr, 1);
        return;
    }
    // IPOT: a new value waits for its time-out; the expiry applies it.
    if (m->bValid) {
        s_nOffsetLpthTimeout = -1;
        return;
    }
    const F32 metres = offset_metres(m->dbValue.fVal);
    if (metres == s_tFTCData.fCtrOffsetInMeters) return;
    BOOLEAN ok = FALSE;
    {
        VxImageLock lock;
        ok = T_NAV_QUILLON_bFollowContour(s_tFTCData.pQuillonStructAddr, NAV_QL_FTC_OFFSET,
                                          metres * static_cast<float>(s_tFTCData.nOffsetSign));
    }
    if (ok) {
        s_tFTCData.fCtrOffsetInMeters = metres;
        s_nOffsetLpthTimeout = kOffsetSettleSeconds;
    } else {
        put_float(FCID("IPFO"), offset_internal(s_tFTCData.fCtrOffsetInMeters), D_DISTANCE);
    }
}

void contour_goto_at_cursor(POINT cursor, BOOLEAN bSonarCursorView) {
    {
        VxImageLock lock;
        if (!bSonarCursorView && db_flag(FCID("SCCL")) && db_flag(FCID("IPNE"))) {
            release_pick();
            click(TRUE);
            F32 dx = 0.0f, dy = 0.0f;
            db_read_valid_f32(FCID("SCON"), &dx);
            db_read_valid_f32(FCID("SCOT"), &dy);
            open_pick(POINT{cursor.x + static_cast<S32>(dx), cursor.y + static_cast<S32>(dy)});
            if (s_tContourPick.pContourAddr)
                open_goto_contour_menu();
            else
                T_NAV_vHandleGoTo_Waypoint(NAV_NO_ID, FALSE);
        } else {
            T_NAV_vHandleGoTo_Waypoint(NAV_NO_ID, TRUE);
        }
    }
    request_redraw();
}

void contour_leave_pick(void) {
    VxImageLock lock;
    s_tContourPick.bInGoToContourMenu = FALSE;
    s_tContourPick.bChartRefreshReqd = FALSE;
    release_pick();
    U_MENU_vClearMenus();
}

void show_new_heading_menu(void) {
    U_MENU_vClearMenus();
    F32 brg = 0.0f;
    db_read_valid_f32(FCID("IBRG"), &brg);
    put_u32(FCID("IPAO"), brg > 0.0f ? static_cast<U32>(brg) : 0);
    U_MENU_bRegisterFloatingMenu(&lang::Navigate_Lorpath, nullptr,
                                 T_NAV_QUILLON_vOnNewAPHeadingMenuExit, FALSE, nullptr);
    U_MENU_bRegisterFloatingMenuAngleAdjustItem(
        &lang::Navigate_Lorpath, &lang::Adjust_Direction, nullptr, T_NAV_QUILLON_vOnSetNewAPHeading,
        MENU_LPTH_NAV_TO_START, FCID("IPAO"), 0, 360, 1, TRUE, &lang::Set_New_Heading,
        &Radar_Check_icon_B, M_BASIC);
    U_MENU_ActivateFloatingMenu(&lang::Navigate_Lorpath);
    s_bDisplayAPNewHeadingLine = TRUE;
    click(TRUE);
}

void contour_lake_level(void) {
    if (!s_tFTCData.pQuillonStructAddr) return;
    {
        VxImageLock lock;
        if (!s_tFTCData.pQuillonStructAddr) return;
        T_NAV_QUILLON_vCheckForMinDepth(s_tFTCData.pQuillonStructAddr);
    }
    F32 level = 0.0f;
    db_read_valid_f32(FCID("SCLO"), &level);
    const long feet = std::lround(dConvertFromInternal(level, D_DEPTH, U_FEET));
    const long depth = std::max(0L, s_tFTCData.nPickDepthActual + feet);
    char text[32];
    snprintf(text, sizeof text, "%ld feet", depth);
    U_QUILLON_vUpdateContourStr(text);
}

void contour_reset(void) {
    s_tFTCData = FTCDATA_STRUCT{};
    s_tContourPick = ContourPick{};
    memset(&s_tContourLorpath, 0, sizeof s_tContourLorpath);
    memset(sGridwiseQuillonPath, 0, sizeof sGridwiseQuillonPath);
    memset(sGridwiseQuillonPathSelected, 0, sizeof sGridwiseQuillonPathSelected);
    s_nOffsetLpthTimeout = -1;
    s_bDisplayAPNewHeadingLine = FALSE;
}

} // namespace navengine

void T_NAV_QUILLON_vExecuteFTCCmd(NAV_QUILLON_DATA_MSG* pMsg) {
    if (!pMsg) return;
    switch (pMsg->eQlSubCmd) {
    case NAV_QL_FTC_START_1:
    case NAV_QL_FTC_START_2:
        start(pMsg->eQlSubCmd);
        break;
    case NAV_QL_FTC_EXTEND:
        extend();
        break;
    case NAV_QL_FTC_REVERSE:
        reverse_step();
        break;
    case NAV_QL_FTC_OFFSET:
        break;
    case NAV_QL_FTC_END:
        T_NAV_QUILLON_vEndFTC();
        break;
    case NAV_QL_FTC_NOTIFY_START:
    case NAV_QL_FTC_NOTIFY_EXTEND:
    case NAV_QL_FTC_NOTIFY_NEW_OFFSET:
    case NAV_QL_FTC_NOTIFY_REVERSE:
    case NAV_QL_FTC_NOTIFY_END:
        notification(pMsg->eQlSubCmd, static_cast<LORPATH*>(pMsg->pData));
        pMsg->pData = nullptr;
        break;
    default:
        NAV_LOG("contour command %d dropped", pMsg->eQlSubCmd);
        break;
    }
}

BOOLEAN T_NAV_QUILLON_bFollowContour(FTC_FOLLOWER* pObject, int option, float fOffset) {
    s_nOffsetLpthTimeout = -1;
    if (option < NAV_QL_FTC_START_1 || option > NAV_QL_FTC_END || !pObject) return FALSE;
    const BOOLEAN bWasReversed = s_tFTCData.bReverseFTCData;
    if (option == NAV_QL_FTC_REVERSE)
        s_tFTCData.bReverseFTCData = bWasReversed ? FALSE : TRUE;
    else if (option != NAV_QL_FTC_OFFSET)
        s_tFTCData.bReverseFTCData = FALSE;
    double dLon = 0.0;
    double dLat = 0.0;
    if (option == NAV_QL_FTC_EXTEND) {
        if (!extension_start(bWasReversed, &dLon, &dLat)) {
            NAV_LOG("no track to extend from");
            return FALSE;
        }
        // Extend forward from the track point nearest to the start point.
        option = NAV_QL_FTC_END;
    }
    set_library_path(sGridwiseQuillonPathSelected);
    FTC_FOLLOWER* pNew =
        nav_chart_card().pfRequestTrack(pObject, option, dLon, dLat, DPOINT{0.0, 0.0}, fOffset,
                                        static_cast<int>(fabsf(fOffset) + 15.0f), 0, 1);
    if (!pNew) return FALSE;
    if (pNew == pObject) {
        nav_chart_card().pfClear(pObject);
        if (s_tContourPick.pContourAddr == pObject) s_tContourPick.pContourAddr = nullptr;
        if (s_tFTCData.pQuillonStructAddr == pObject) s_tFTCData.pQuillonStructAddr = nullptr;
        return FALSE;
    }
    int count = 0;
    const FTC_POINT* pts = nav_chart_card().pfGetTrack(pNew, &count);
    if (!pts) {
        nav_chart_card().pfClear(pNew);
        return FALSE;
    }
    // The count is the library's: never more points than the path holds.
    if (count < 0) count = 0;
    if (count > NAV_MAX_LORPATH_POINTS) {
        NAV_LOG("track of %d points cut to %d", count, static_cast<int>(NAV_MAX_LORPATH_POINTS));
        count = NAV_MAX_LORPATH_POINTS;
    }
    {
        NavDataLock lock;
        if (count > 0) {
            if (option != NAV_QL_FTC_OFFSET) T_NAV_QUILLON_vCheckForMinDepth(pNew);
            store_track(pts, count);
        }
        drop_nav_lorpath(nullptr);
        s_tFTCData.nCtrPoints = count;
        if (s_tFTCData.pQuillonStructAddr && s_tFTCData.pQuillonStructAddr != pObject)
            nav_chart_card().pfClear(s_tFTCData.pQuillonStructAddr);
        s_tFTCData.pQuillonStructAddr = pNew;
        nav_chart_card().pfEnableSelectedContourHighlight(pNew, colour_word(cFTC_BlackColor), 1);
        if (option != NAV_QL_FTC_REVERSE && option != NAV_QL_FTC_OFFSET)
            nav_chart_card().pfReRenderAll();
    }
    nav_chart_card().pfClear(pObject);
    return TRUE;
}

void T_NAV_QUILLON_vOnFTCStarted(void) {
    s_tContourPick.pContourAddr = nullptr;
    s_tContourPick.bChartRefreshReqd = FALSE;
    T_NAV_vMakeCursorInactive();
    memcpy(s_tFTCData.achPickText, s_tContourPick.achPickText, sizeof s_tFTCData.achPickText);
    s_tFTCData.achPickText[sizeof s_tFTCData.achPickText - 1] = '\0';
    s_tFTCData.nPickDepthActual = s_tContourPick.nPickDepthActual;
    s_tFTCData.bInitiatedByMe = TRUE;
    U_QUILLON_vFollowContour(s_tFTCData.astCtrPoints, s_tFTCData.nCtrPoints,
                             s_tFTCData.achPickText);
    watch_offsets();
}

void T_NAV_QUILLON_vEndFTC(void) {
    s_nOffsetLpthTimeout = -1;
    if (!s_tFTCData.pQuillonStructAddr) return;
    T_NAV_QUILLON_vPlayWaterDepthAlarmSound(FALSE);
    {
        VxImageLock lock;
        set_library_path(sGridwiseQuillonPathSelected);
        nav_chart_card().pfClear(s_tFTCData.pQuillonStructAddr);
        s_tFTCData.pQuillonStructAddr = nullptr;
    }
    {
        NavDataLock lock;
        hide_contour_lorpath();
        nav_chart_card().pfReRenderAll();
    }
    unwatch_offsets();
}

void T_NAV_QUILLON_vCheckForMinDepth(FTC_FOLLOWER* pTrack) {
    int count = 0;
    const int* depths = nav_chart_card().pfGetTrackDepths(pTrack, &count);
    BOOLEAN shallow = FALSE;
    if (depths)
        for (int i = 0; i < count; ++i)
            if (depths[i] < kMinDepthTenthsFt) shallow = TRUE;
    T_NAV_QUILLON_vPlayWaterDepthAlarmSound(shallow);
}

void T_NAV_QUILLON_vPlayWaterDepthAlarmSound(BOOLEAN bOn) {
    if (db_task_mailbox(FCID("TALR")) == 0) return;
    if (bOn)
        send_depth_alarm();
    else
        send_clear_mail(FTC_MINDEPTH_ALARM);
}

void T_NAV_QUILLON_vCancelFTCNavReqFromUser(void) {
    T_NAV_QUILLON_vPlayWaterDepthAlarmSound(FALSE);
    if (db_valid_u32(FCID("IPMD"), 0) == QUILLON_CONTOUR_MODE) {
        U_QUILLON_vStopGoto();
        put_bool(FCID("IPRP"), FALSE);
    }
}

void T_NAV_QUILLON_vContinueFTCNavReqFromUser(void) {}

void T_NAV_vClearContour(void) {
    {
        VxImageLock lock;
        if (s_tContourPick.pContourAddr) {
            set_library_path(sGridwiseQuillonPath);
            nav_chart_card().pfClear(s_tContourPick.pContourAddr);
            s_tContourPick.pContourAddr = nullptr;
        }
        if (s_tContourPick.bChartRefreshReqd) {
            if (s_tFTCData.pQuillonStructAddr && !s_tContourPick.bInGoToContourMenu)
                nav_chart_card().pfEnableSelectedContourHighlight(s_tFTCData.pQuillonStructAddr,
                                                                  colour_word(cFTC_BlackColor), 1);
            nav_chart_card().pfReRenderAll();
        }
        BOOLEAN navigating = FALSE;
        if (db_read_valid_bool(FCID("IPNO"), &navigating) && navigating &&
            s_tFTCData.pQuillonStructAddr) {
            put_float(FCID("IPFO"), offset_internal(s_tFTCData.fCtrOffsetInMeters), D_DISTANCE);
            H_DATABASE_bRegisterForDataWithConditions(FCID("IPFO"), M_NAV, TRUE, FALSE, FALSE);
        }
    }
    s_tContourPick.bChartRefreshReqd = FALSE;
    s_tContourPick.bInGoToContourMenu = FALSE;
}

void T_NAV_QUILLON_vOnTarnwellCardOpen(void) {
    VxImageLock lock;
    if (!s_tContourPick.bInGoToContourMenu && s_tContourPick.pContourAddr) U_MENU_vClearMenus();
    // The new card's library state knows nothing of the old pick.
    s_tContourPick.pContourAddr = nullptr;
    if (s_tFTCData.pQuillonStructAddr && db_valid_u32(FCID("IPMD"), 0) == QUILLON_CONTOUR_MODE) {
        set_library_path(sGridwiseQuillonPath);
        nav_chart_card().pfClear(s_tFTCData.pQuillonStructAddr);
        U_QUILLON_vStopGoto();
        s_tFTCData.pQuillonStructAddr = nullptr;
        NavDataLock data;
        hide_contour_lorpath();
    }
}

BOOLEAN T_NAV_QUILLON_bIsTarnwellFTCActive(void) {
    return db_valid_u32(FCID("IPMD"), 0) == QUILLON_CONTOUR_MODE || s_tContourPick.pContourAddr
               ? TRUE
               : FALSE;
}

void T_NAV_vUpdateQuillonOWT(const POINT* pt, BOOLEAN bInitStartTime) {
    if (!pt) return;
    s_ptOWT = *pt;
    s_u32TimeOWT = db_valid_u32(FCID("IDTM"), 0);
    if (bInitStartTime) s_u32NavStartTime = s_u32TimeOWT;
}

U16 T_NAV_QUILLON_u16GetOrCreateWaypointIdAtPos(const POINT* pt) {
    if (!pt) return NAV_NO_ID;
    const U16 found = T_NAV_nFindWaypointAtPosition(pt->x, pt->y, FALSE);
    if (found != NAV_NO_ID) return found;
    WAYPOINT w = {};
    w.u8Status = WP_KIND_TEMPORARY;
    w.pt = *pt;
    w.u16Depth = depth_cm();
    return T_NAV_nAddWaypoint(&w, FALSE);
}

void T_NAV_QUILLON_vOnNewAPHeadingMenuExit(void) {
    s_bDisplayAPNewHeadingLine = FALSE;
}

void T_NAV_QUILLON_vOnSetNewAPHeading(void) {
    U_QUILLON_vAdjustAutoPilot(db_valid_u32(FCID("IPAO"), 0));
    s_bDisplayAPNewHeadingLine = FALSE;
}

void T_NAV_vHandleGoTo_ShowFollowContour(void) {
    // A menu action: the navigation task may end the pick meanwhile, and
    // does so under the same lock.
    {
        VxImageLock lock;
        ContourPick& p = s_tContourPick;
        if (!p.pContourAddr) {
            click(FALSE);
            return;
        }
        for (int& a : p.anAzimuthFromStart)
            a = quarter_turns(a);
        p.bInGoToContourMenu = FALSE;
        set_library_path(sGridwiseQuillonPath);
        nav_chart_card().pfEnableSelectionImage(p.pContourAddr, kWayColours, 1, 0);
        nav_chart_card().pfReRenderAll();
        p.bChartRefreshReqd = TRUE;
    }
    U_MENU_vClearMenus();
    H_DATABASE_vUnregisterMailbox(FCID("IPFO"), M_NAV);
    put_float(FCID("IPFO"), 0.0f, D_DISTANCE);
    click(TRUE);
    static const FloatingAction kWays[] = {
        {&lang::Navigate_To_Start, MENU_FOLLOW_CONTOUR, U_NAV_QUILLON_vFollowContour_1},
        {&lang::Navigate_To_End, MENU_FOLLOW_CONTOUR, U_NAV_QUILLON_vFollowContour_2}};
    U_MENU_bRegisterFloatingMenu(&lang::Follow_the_Contour, nullptr, T_NAV_vClearContour, FALSE,
                                 nullptr);
    floating_actions(&lang::Follow_the_Contour, kWays);
    U_MENU_bRegisterFloatingMenuSliderItem(
        &lang::Follow_the_Contour, &lang::Contour_Offset, nullptr, MENU_CONTOUR_OFFSET,
        FCID("IPFO"), kContourOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
    U_MENU_ActivateFloatingMenu(&lang::Follow_the_Contour);
}

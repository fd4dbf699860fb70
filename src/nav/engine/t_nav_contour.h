// Contour following for the trolling-motor autopilot: the navigation task
// asks the lake chart library for a track along a depth contour, shows it,
// checks it against a minimum depth, hands it to the autopilot and follows
// the autopilot's reports about it. Library calls are made under
// RES_TNW_VXIMAGE, which is always taken before RES_NAV_DATA.
#pragma once

#include "core/runtime/h_database.h"
#include "core/runtime/message.h"
#include "core/runtime/types.h"
#include "lakechart/FollowTheContour.h"
#include "navstore/store/nav_records.h"

#include <atomic>

// CMD_ID_NAV_QUILLON to the navigation task: eQlCmd 1 carries the contour
// commands below, 2 the recorded-path commands, 3 the heading adjustment.
// Where a notification carries a path record (pData), the receiver keeps it.
struct NAV_QUILLON_DATA_MSG {
    GENERIC_MESSAGE header;
    int eQlCmd;
    int eQlSubCmd;
    void* pData;
};
constexpr int NAV_QL_CMD_FTC = 1;
constexpr int NAV_QL_CMD_LPTH = 2;
constexpr int NAV_QL_CMD_HEADING = 3;

// Recorded-path events (eQlCmd 2): the navigation start and its reversal
// carry an LPTH_NAV_START_MSG, the recording's start and points a POINT,
// the recording sync an LPTH_NAV_START_MSG with the path so far.
typedef enum : int {
    NAV_QL_LPTH_NAV_STARTED = 0,
    NAV_QL_LPTH_NAV_REVERSED = 1,
    NAV_QL_LPTH_NAV_ENDED = 2,
    NAV_QL_LPTH_RECORDING_STARTED = 3,
    NAV_QL_LPTH_RECORD_POINT = 4,
    NAV_QL_LPTH_RECORDING_ENDED = 5,
    NAV_QL_LPTH_RECORDING_SYNC = 6,
} NAV_QL_LPTH_CMD;

typedef enum : U32 {
    LORPATH_TYPE_REGULAR = 1,
    LORPATH_TYPE_BACKTRACK = 2,
    LORPATH_TYPE_FTC = 3,
    LORPATH_TYPE_RECORDING = 4,
} LORPATH_TYPE;

struct LPTH_NAV_START_MSG {
    LORPATH* pLorpath; // handed over with the mail, null for a reversal
    BOOLEAN bToStart;
    U16 nClosestTP; // the start index
    U32 eLpthType;  // LORPATH_TYPE
};

typedef enum : int {
    NAV_QL_FTC_START_1 = 1,
    NAV_QL_FTC_START_2 = 2,
    NAV_QL_FTC_EXTEND = 3,
    NAV_QL_FTC_REVERSE = 4,
    NAV_QL_FTC_OFFSET = 5,
    NAV_QL_FTC_END = 6,
    NAV_QL_FTC_NOTIFY_START = 7,
    NAV_QL_FTC_NOTIFY_EXTEND = 8,
    NAV_QL_FTC_NOTIFY_NEW_OFFSET = 9,
    NAV_QL_FTC_NOTIFY_REVERSE = 10,
    NAV_QL_FTC_NOTIFY_END = 11,
} NAV_QL_FTC_CMD;

void T_NAV_QUILLON_vExecuteFTCCmd(NAV_QUILLON_DATA_MSG* pMsg);
// Asks the library for a track of `option` (1 to 6) from `pObject` with the
// signed offset in metres; on success the track is the one followed and
// shown, and `pObject` has been released. The caller holds RES_TNW_VXIMAGE.
BOOLEAN T_NAV_QUILLON_bFollowContour(FTC_FOLLOWER* pObject, int option, float fOffset);
void T_NAV_QUILLON_vOnFTCStarted(void);
void T_NAV_QUILLON_vEndFTC(void);
// Raises the yes/no depth alarm when the track is shallower than 5 feet
// anywhere, else clears it.
void T_NAV_QUILLON_vCheckForMinDepth(FTC_FOLLOWER* pTrack);
void T_NAV_QUILLON_vPlayWaterDepthAlarmSound(BOOLEAN bOn);
// The depth alarm's "No" and "Yes".
void T_NAV_QUILLON_vCancelFTCNavReqFromUser(void);
void T_NAV_QUILLON_vContinueFTCNavReqFromUser(void);
// Exit call-back of the pick menu: the pick session is released.
void T_NAV_vClearContour(void);
// The chart task opened a lake-chart card: the library's state is new.
void T_NAV_QUILLON_vOnTarnwellCardOpen(void);
// The autopilot follows a contour, or a pick session is open.
BOOLEAN T_NAV_QUILLON_bIsTarnwellFTCActive(void);
// The autopilot's leg start (map metres) and, with bInitStartTime, the
// start of its navigation.
void T_NAV_vUpdateQuillonOWT(const POINT* pt, BOOLEAN bInitStartTime);
// An own waypoint exactly at the map point, or a new temporary one there;
// 0xFFFF when the table is full.
U16 T_NAV_QUILLON_u16GetOrCreateWaypointIdAtPos(const POINT* pt);
// Exit call-back of the autopilot's new-heading menu.
void T_NAV_QUILLON_vOnNewAPHeadingMenuExit(void);
// The new-heading menu's check item: the heading set goes to the autopilot.
void T_NAV_QUILLON_vOnSetNewAPHeading(void);
// GOTO choice "Follow the Contour": the picked contour shows its two ways
// and the menu that follows one of them opens.
void T_NAV_vHandleGoTo_ShowFollowContour(void);

namespace navengine {

// What the go-to key's contour pick leaves for the commands: the library's
// pick session (null when none) and its results per direction.
struct ContourPick {
    FTC_FOLLOWER* pContourAddr;
    char achPickText[32];
    int nPickDepthActual;
    int anAzimuthFromStart[2];
    int anDeeperFlag[2];
    int anUserPicked[2];
    BOOLEAN bInGoToContourMenu;
    BOOLEAN bChartRefreshReqd;
};
extern ContourPick s_tContourPick;
// The chart folder of the pick session (8 characters and a terminator).
extern char sGridwiseQuillonPath[9];
// The chart overlay draws the proposed new heading while this is set.
extern std::atomic<BOOLEAN> s_bDisplayAPNewHeadingLine;

// The followed contour as a path in map metres, for display and tests.
const LORPATH* contour_lorpath(void);
// The pending-offset countdown of the once-a-second step.
void contour_offset_tick(void);
// IPOT and IPFO notifications while a contour is followed.
void contour_offset_new_data(const MESSAGE_NEW_DATA* m);
// Back to no session, for the task start and tests.
void contour_reset(void);
// GOTO with nothing under the cursor at (x, y), map metres: a pick session
// on the lake chart and the menu offering to follow its contour, or else a
// go-to to the cursor position. From the navigation task's key handling.
void contour_goto_at_cursor(POINT cursor, BOOLEAN bSonarCursorView);
// A go-to to the cursor position from a go-to menu leaves the pick: its
// session is released and every menu closes.
void contour_leave_pick(void);
// The autopilot asks for a new heading: the menu that sets it.
void show_new_heading_menu(void);
// SCLO changed: the followed contour's depths and name follow the lake level.
void contour_lake_level(void);

// The navigation copy of the path the autopilot steers (t_nav_task.cpp):
// dropped (its temporary approach waypoint with it), or taken over from an
// autopilot report as the contour being followed.
void drop_nav_lorpath(const LORPATH* pKeep);
void mark_contour_segment_start(LORPATH* p);
void take_contour_nav_lorpath(LORPATH* p);

} // namespace navengine

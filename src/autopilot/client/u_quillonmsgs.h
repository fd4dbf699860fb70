// The autopilot link's command codes and the command mail other tasks post
// to the link task. The same codes travel as the command word of the link's
// command record, in both directions.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"

typedef enum _tag_QUILLON_CMDS : U32 {
    QL_CMD_NO_CMD_ID = 0,
    QL_CMD_GOTO_WAYPOINT = 1,
    QL_CMD_GOTO_LORPATH = 2,
    QL_CMD_UPDATE_PLAYBACK = 3,
    QL_CMD_GOTO_ROUTE = 4,
    QL_CMD_UPDATE_ROUTE = 5,
    QL_CMD_SKIP_NEXT_ROUTEPT = 6,
    QL_CMD_START_FTC = 7,
    QL_CMD_EXTEND_FTC = 8,
    QL_CMD_OFFSET_FTC = 9,
    QL_CMD_GOTO_BACKTRACK = 10,
    QL_CMD_REVERSE_NAV = 11,
    QL_CMD_STOP_GOTO = 12,
    QL_CMD_START_RECORD = 13,
    QL_CMD_UPDATE_RECORD = 14,
    QL_CMD_STOP_RECORD = 15,
    QL_CMD_START_STAYVOR = 16,
    QL_CMD_SAVE_STAYVOR = 17,
    QL_CMD_STOP_STAYVOR = 18,
    QL_CMD_STAYVOR_RESUME = 19,
    QL_CMD_START_AUTOPILOT = 20,
    QL_CMD_START_AP_HEADING = 21,
    QL_CMD_STOP_AUTOPILOT = 22,
    QL_CMD_MARK_WAYPOINT = 23,
    QL_CMD_SET_PROP = 24,
    QL_CMD_ADJUST_AUTOPILOT = 25,
    QL_CMD_PRESET_DATA = 26,
    QL_CMD_ERASE_TWR = 27,
    QL_CMD_SAVE_RECORD = 28,
    QL_CMD_MARK_STAYVOR = 29,
    QL_CMD_ADD_TO_ROUTE = 30,
    QL_CMD_DELETE_WAYPOINT = 31,
    QL_CMD_DELETE_LORPATH = 32,
    QL_CMD_AUTOPILOT_MODE = 33,
    QL_CMD_RESUME_NAV = 34,
    QL_CMD_DELETE_DATA = 35,
    QL_CMD_SYNC_NAVIGATION = 36,
    QL_CMD_UPDATE_SW = 37,
    QL_CMD_QUERY_SW = 38,
    QL_CMD_START_AUTOUPLOAD = 39,
    QL_CMD_STOP_AUTOUPLOAD = 40,
    QL_CMD_SET_THRUST = 41,
    QL_CMD_SET_CRUISE = 42,
    QL_CMD_SET_TARGET = 43,
    QL_CMD_SEND_CMD_NOPARAM = 44,
    QL_CMD_CLR_ROUTE_CONFIRM = 45,
    QL_CMD_UPDATE_WAYPOINT = 46,
    QL_CMD_UPDATE_AUTOPILOT = 47,
    QL_CMD_UPDATE_STAYVOR = 48,
    QL_CMD_UPDATE_LORPATH_NAME = 49,
    QL_CMD_UNIFIED_NEXT_ROUTEPT = 50,
    QL_CMD_UPDATE_GOTO_WAYPOINT = 51,
    QL_CMD_UPDATE_GOTO_STAYVOR = 52,
    QL_CMD_RECORD_CONFIRM = 53,
    QL_CMD_SEND_CMD_ONEPARAM = 54,
    QL_CMD_MOTORCYCLE = 55,
    QL_CMD_STOW_MOTOR = 56,
    QL_CMD_DEPLOY_MOTOR = 57,
    QL_CMD_PAUSE_STOWDEPLOY = 58,
    QL_CMD_LAST_CMD_ID = 59,
} QUILLON_CMD;

// CMD_ID_QUILLON to mailbox 70. pMsgData, when set, was allocated with
// H_MEMORY_pvMalloc and belongs to the mail: the link task releases it
// unless the command keeps it.
typedef struct {
    GENERIC_MESSAGE msg;
    QUILLON_CMD eQuillonCmd;
    U32 u32flags;
    U32 u32ItemIndex;
    U32 u32SubIndex;
    void* pMsgData;
} QUILLON_DATA_MSG;

// A go-to that should end in a position hold at the target.
constexpr U32 QL_GOTO_HOLD_AT_TARGET = 0x100;

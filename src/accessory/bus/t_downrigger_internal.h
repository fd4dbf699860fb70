// What the downrigger driver's modules share: the records, the driver's
// state, the bus requests and the steps each module offers the others.
// Not for other subsystems.
#pragma once

#include "accessory/bus/t_acc.h"
#include "accessory/bus/t_acc_comm.h"
#include "accessory/bus/t_downrigger.h"
#include "accessory/frame/t_downrigger_regs.h"
#include "ui/client/u_keyboard.h"

#include <array>
#include <atomic>
#include <string>

// Our own firmware for the link unit: a 32-bit xorshift from a seed of our
// own, one low byte a step, written as a source at build time by
// tools/fwimage, which the link unit's emulation (tools/accsim) loads to
// check what it receives.
extern const std::array<U8, DL_CODE_SIZE> s_u8downrigger_code;

// The request kinds, carried in private1.
enum : U32 {
    DL_KIND_WRITE = 1,
    DL_KIND_DOWNLOAD = 3,
    DL_KIND_RESET = 4,
    DL_KIND_COUNTS = 5,
    DL_KIND_RECOVERY = 6,
    DL_KIND_MODE = 8,
    DL_KIND_MANUAL_DEPTH = 9,
    DL_KIND_MANUAL_MODE = 10,
    DL_KIND_PARK = 11,
    DL_KIND_PARK_ALL = 12,
    DL_KIND_STOP_DEPTH = 13,
    DL_KIND_STOP_MODE = 14,
    DL_KIND_STOP_ALL = 15,
    DL_KIND_STATUS = 17,
    DL_KIND_PROBE = 18,
    DL_KIND_CONFIG = 19,
    DL_KIND_VERIFY = 20,
};

// The sequence bits of s_nPendingSequence, and the active values.
enum : U32 {
    DL_SEQ_RECOVERY = 0x01,
    DL_SEQ_STATUS = 0x02,
    DL_SEQ_CONFIG = 0x04,
    DL_SEQ_ACTIVATE = 0x08,
    DL_SEQ_PARK = 0x10,
    DL_SEQ_PARK_ALL = 0x20,
    DL_SEQ_STOP = 0x40,
    DL_SEQ_STOP_ALL = 0x80,
};

// The edit dialog's states.
typedef enum : U32 {
    TAB_SELECT = 1,
    LINK_SELECT = 2,
    LINK_EDIT = 3,
    LINK_SAVE = 4,
    EDIT_MODE = 5,
    EDIT_MANUAL_DEPTH = 6,
    EDIT_OFFSET = 7,
    EDIT_WAVE = 8,
    EDIT_MAX_BOTTOM = 9,
    EDIT_UPPER_LIMIT = 10,
    EDIT_LOWER_LIMIT = 11,
    EDIT_CYCLE_TIME = 12,
    EDIT_PIC = 13,
    EDIT_SPEED_UP = 14,
    EDIT_SPEED_DOWN = 15,
    EDIT_PARK = 16,
    EDIT_REEL = 17,
    SAVE_SETTINGS = 18,
    CTRL_DOWNRIGGER = 19,
    NO_STATE = 20,
} DL_EDIT_STATE;

typedef struct {
    DL_EDIT_STATE eState;
    U8 u8activeMenuTab;
    U8 u8MenuVertPos;
    U8 u8MenuHorizPos;
    U8 u8MaxVerticalPos;
    U8 u8NumTabs;
    U8 u8ValidNumLinks;
    BOOLEAN tabActive;
    BOOLEAN bMenuActive;
    BOOLEAN bConfirmActive;
    BOOLEAN bSaveSettings;
} DL_MENU_CTRL;

constexpr int DL_MAX_TABS = 8;
typedef struct {
    char tabName[7];
    U8 u8NumLinks;
    DOWNRIGGER_CONTROL* pDownrigger[DL_MAX_DOWNRIGGERS];
    DOWNRIGGER_CONTROL dlTempSettings;
    float fUpperLimit, fLowerLimit, fParkDepth, fReel, fManualDepth, fOffset, fWave, fMaxBottom,
        fMax;
} DL_MENU_TAB;

constexpr int DL_TAB_ROWS = 9;
typedef struct {
    LANG_TEXT* pSettingName;
    BOOLEAN bvalid;
    DL_EDIT_STATE eCurState, eNextState, ePrevState;
} DL_TAB_SETTINGS;

// ---- Records and driver state (t_downrigger.cpp)
extern DOWNRIGGER_CONTROL s_aDownrigger[DL_MAX_DOWNRIGGERS];
extern VTP_CONTROL s_aVtPModules[DL_MAX_VTPS];
extern std::atomic<VTP_TYPES> s_tWhichVTP;
extern std::atomic<U8> s_u8NumDownRiggers, s_u8ActiveVtps, s_u8LastNumDwnrggrs, s_u8LastNumVTPs;
extern std::atomic<U32> s_nPendingSequence, s_nActiveSequence;
extern U8 s_u8CurrentDownrigger;
extern int s_nResponseRetryCount;
extern std::atomic<bool> s_bAccessoryUnit, s_bGatewayUnit, s_bUnitFound, s_bGwReady,
    s_bRunSystemFlag, s_bPOS_mode, s_bSimulationStarted, s_bModeBoxEnable, s_bAlarmActive,
    s_bAlarmCleared, s_bDepthValid;
// Set once the zone alarm's row has been offered in the main menu.
extern std::atomic<bool> s_bZoneRowOffered;
// The status whose message the message layer last drew
// (ACCESSORY_NOT_FOUND: none), t_downrigger_draw.cpp.
extern std::atomic<ACCESSORY_STATUS> s_eMessageDrawn;
extern std::atomic<ACCESSORY_STATUS> s_eAccesoryStatus, s_eOldAccessoryStatus;
extern std::atomic<U16> s_u16DrAvgDepth;
extern std::atomic<float> db_fDownriggerAlarm;
extern U8 s_aSavedLinks[DL_MAX_LINKS + 1];
extern DL_LINK_CTRL s_eLinks[DL_MAX_LINKS];
extern U8 s_u8ActiveDownrigger;
extern U8 u8TimerCtr;

// ---- Edit dialog model (t_downrigger_edit.cpp)
extern DL_MENU_CTRL s_DLMenuCtrl;
extern DL_MENU_TAB s_aMenuTabs[DL_MAX_TABS];
extern DL_TAB_SETTINGS s_aTabSettings[DL_TAB_ROWS];

// True while the records are driven locally: the store demonstration or
// a link unit on the other head unit.
inline bool dl_local() {
    return s_bSimulationStarted || s_bGatewayUnit;
}
// A flag on downrigger i (0-based) and the members of its link below the
// count.
void dl_set_with_link(int i, U8 DOWNRIGGER_CONTROL::*flag);
// Sets bits of s_nPendingSequence.
inline void dl_request(U32 bits) {
    s_nPendingSequence.fetch_or(bits);
}

// ---- Bus requests (t_downrigger.cpp)
void dl_send_read(U32 kind, U16 reg, int count);
void dl_send_write(U32 kind, U16 reg, const U16* values, int count);
void dl_send_write1(U32 kind, U16 reg, U16 value);
void dl_free_reply(MSG_SEND_2_ACCESSORY* m);
void dl_send_command(DL_REMOTE_CMDS cmd);
void dl_show_message(ACCESSORY_STATUS status);
void dl_start_tick(S32 ms);
// The views, menus and tick of the store demonstration, once its records
// are set.
void dl_demo_started(void);
void dl_release_tick(void);

// ---- Sequences (t_downrigger_seq.cpp)
void dl_schedule(void);
void dl_handle_reply(MSG_SEND_2_ACCESSORY* m);
void dl_handle_gateway_data(U32 datatype, const U8* pu8Data);
BOOLEAN T_DOWNRIGGER_bHandleResponse(MSG_SEND_2_ACCESSORY* pMsg, TX_FUNCTION* pfRetry,
                                     U32 u32RetryParameter, int* pnRetries, TX_FUNCTION* pfFollowOn,
                                     U32 u32FollowOnParameter, TX_FUNCTION* pfErrorFunction,
                                     U32 u32ErrorParameter);
TX_FUNCTION T_DOWNRIGGER_vUpdateActiveUnits, T_DOWNRIGGER_vRequestDownriggerStatus,
    T_DOWNRIGGER_vReadFishData, T_DOWNRIGGER_vUpdateNextDownrigger,
    T_DOWNRIGGER_vVerifyConfigNextDownrigger, T_DOWNRIGGER_vChangeModeNextDownrigger,
    T_DOWNRIGGER_vChangeManualMode, T_DOWNRIGGER_vParkNextDownrigger,
    T_DOWNRIGGER_vStartParkAllSequence, T_DOWNRIGGER_vStopNextDownrigger,
    T_DOWNRIGGER_vSendStopMode, T_DOWNRIGGER_vStartStopAllSequence, T_DOWNRIGGER_vTransmitReset,
    T_DOWNRIGGER_vEndStopAll, T_DOWNRIGGER_vEndParkAllSequence, T_DOWNRIGGER_vHandleSequenceError;
// Reply handlers, given the checked registers of the reply.
void T_DOWNRIGGER_vSaveStatusResponse(const U8* pu8Registers, int nRegisters);
void T_DOWNRIGGER_vSaveRecoveryStatus(const U8* pu8Registers, int nRegisters);
void T_DOWNRIGGER_vSaveFishData(const U8* pu8Registers);
void T_DOWNRIGGER_vSaveActiveUnits(const U8* pu8Registers);
void T_DOWNRIGGER_vValidateDownriggerConfig(const U8* pu8Registers);
// The depth check of an activation: TRUE when the target is above the reel
// and the deepest depth.
bool dl_activation_allowed(const DOWNRIGGER_CONTROL* d);
void dl_activate(int n);
void dl_park(int n);

// ---- Settings and link table (t_downrigger_settings.cpp)
void T_DOWNRIGGER_vSetDefaults(BOOLEAN bForceFactoryDefaults);
void T_DOWNRIGGER_vSaveDownriggerControl(U8 DrNo, BOOLEAN bSyncRqd);
void T_DOWNRIGGER_vInitLinks(void);
void dl_start_demo(void);
void dl_demo_tick(void);
// The thirteen settings keys of downrigger n (0-based), in setting order.
FOURCHARID dl_setting_key(int n, int setting);

// ---- Drawing (t_downrigger_draw.cpp)
// Publishes the first probe's info box (IST1, BST1) for the probe kind.
void dl_publish_probe_box(void);

// ---- Menus and commands (t_downrigger_menu.cpp)
void T_DOWNRIGGER_vSetupMenus(void);
void T_DOWNRIGGER_vSetupAccessoryMenu(BOOLEAN bEnable);
void T_DOWNRIGGER_vPostDownRiggerAlarm(BOOLEAN bAlarmState);
void T_DOWNRIGGER_vAlarmCancelledCallback(void);
void dl_register_zone_alarm_slider(void);

// ---- Edit dialog and keys (t_downrigger_edit.cpp)
void T_DOWNRIGGER_vUpdateTabs(BOOLEAN bInit);
void T_DOWNRIGGER_vRefreshTempSettings(U8 tab);
void T_DOWNRIGGER_vUpdateTabSettings(void);
BOOLEAN T_DOWNRIGGER_bIncrementCtrlSetting(U32 step, U8 tab, DL_EDIT_STATE setting);
BOOLEAN T_DOWNRIGGER_bDecrementCtrlSetting(U32 step, U8 tab, DL_EDIT_STATE setting);
void T_DOWNRIGGER_vSaveSettings(U8 tab);
// FALSE for a DISABLED cell, which changes nothing.
BOOLEAN T_DOWNRIGGER_vUpdateLinks(U8 link, U8 downrigger);
void T_DOWNRIGGER_vSaveLinks(void);
S32 T_DOWNRIGGER_s32FormatValueString(float value, char* out, DL_EDIT_STATE setting,
                                      BOOLEAN bUnits);
void T_DOWNRIGGER_vHandleKeys(const MSG_KEY_CHANGE* pMsg);
void dl_close_dialog(void);
void dl_reset_edit(void);
void dl_edit_timeout(void);
// The control FIFO's "downrigger" dump: whether the zone alarm's row is
// offered, the message drawn last, the selected downrigger, each
// reported downrigger's mode, reported mode, depth and state, and while the
// edit dialog is open its tabs, tab, row, column, confirmation and pending
// changes, with the link cells or the settings rows of the tab shown.
std::string dl_dump_text(void);

// For tests: back to the state of a fresh task.
void dl_reset_driver(void);

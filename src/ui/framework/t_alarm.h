// The alarm kinds and the two mails by which any task raises and withdraws
// an alarm (to the alarm task's mailbox under TALR; sent at mail priority 3,
// owned by the alarm task once sent). Texts, icons and tones are referenced,
// not copied: they stay valid while the alarm is listed.
#pragma once

#include "core/runtime/message.h"
#include "graphics/g_types.h"
#include "platform/services/t_tone.h"

#include <string>

// The identity of an alarm kind and its rank: a smaller value is more
// serious; one slot per kind.
typedef enum : U32 {
    MOST_SERIOUS_ALARM = 0,
    HARDWARE_FAULT_ALARM = 1,
    SOFTWARE_FAULT_ALARM = 2,
    DEPTH_ALARM = 3,
    REMOTE_DEPTH_ALARM = 4,
    LOW_BATTERY_ALARM = 5,
    SHALLOW_WATER_DEPTH_ALARM = 6,
    DEEP_WATER_DEPTH_ALARM = 7,
    SHALLOW_WATER_DEPTH2_ALARM = 8,
    DEEP_WATER_DEPTH2_ALARM = 9,
    DOWNRIGGER_DEPTH_ALARM = 10,
    FTC_MINDEPTH_ALARM = 11,
    STARTUP_UI_ALARM = 12,
    DHCP_ERROR_ALARM = 13,
    IP_ADDRESS_CONFLICT_ALARM = 14,
    MAC_ADDRESS_CONFLICT_ALARM = 15,
    IP_SETUP_ERROR_ALARM = 16,
    ETHERNET_CONNECTION_FAULT_ALARM = 17,
    FATAL_ETHERNET_ERROR_ALARM = 18,
    NAV_OFF_COURSE_ALARM = 19,
    NAV_QL_OFFCOURSE_ALARM = 20,
    NAV_PAST_WAYPOINT_ALARM = 21,
    NAV_ARRIVAL_ALARM = 22,
    NAV_QL_ARRIVAL_ALARM = 23,
    NAV_DRIFT_ALARM = 24,
    NAV_UI_ALARM = 25,
    GATEWAY_UI_ALARM = 26,
    DATASOURCE_ALARM_ENGINE = 27,
    DATASOURCE_ALARM_TANK = 28,
    DATASOURCE_ALARM_SPEED = 29,
    DATASOURCE_ALARM_DEPTH = 30,
    DATASOURCE_ALARM_ATTITUDE = 31,
    DATASOURCE_ALARM_HEADING = 32,
    DATASOURCE_ALARM_TEMP_AIR = 33,
    DATASOURCE_ALARM_TEMP_WATER = 34,
    DATASOURCE_ALARM_HUMIDITY = 35,
    DATASOURCE_ALARM_PRESSURE = 36,
    DATASOURCE_ALARM_WIND = 37,
    DATASOURCE_ALARM_ENGINE2 = 38,
    DATASOURCE_ALARM_TANK2 = 39,
    AIS_CPA_ALARM = 40,
    SEA_TEMPERATURE_HIGH_ALARM = 41,
    SEA_TEMPERATURE_LOW_ALARM = 42,
    AIR_TEMPERATURE_HIGH_ALARM = 43,
    AIR_TEMPERATURE_LOW_ALARM = 44,
    BAROMETER_FAILURE_ALARM = 45,
    ATMOSPHERIC_PRESSURE_RISING_ALARM = 46,
    ATMOSPHERIC_PRESSURE_FALLING_ALARM = 47,
    TOTAL_FUEL_ALARM = 48,
    CHECK_ENGINE_ALARM = 49,
    ENGINE_OVER_TEMP_ALARM = 50,
    ENGINE_LOW_OIL_PRESSURE_ALARM = 51,
    ENGINE_LOW_OIL_VALUE_ALARM = 52,
    ENGINE_LOW_FUEL_PRESSURE_ALARM = 53,
    ENGINE_LOW_SYSTEM_VOLTAGE_ALARM = 54,
    ENGINE_LOW_COOLANT_LEVEL_ALARM = 55,
    ENGINE_WATER_FLOW_ALARM = 56,
    ENGINE_CHARGE_INDICATOR_ALARM = 57,
    WEATHER_LINK_ALARM_HARDWARE_FAILURE = 58,
    WEATHER_LINK_ALARM_CHECK_ANTENNA = 59,
    WEATHER_LINK_ALARM_NVN_CLEAR_SUCCESS = 60,
    WEATHER_LINK_ALARM_NVN_CLEAR_FAILURE = 61,
    BAROMETER_BATTERY_LOW_ALARM = 62,
    AUX_WATER_TEMPERATURE_ALARM = 63,
    WATER_TEMPERATURE_ALARM = 64,
    REMOTE_AUX_WATER_TEMPERATURE_ALARM = 65,
    REMOTE_WATER_TEMPERATURE_ALARM = 66,
    HEADING_LOST_ALARM = 67,
    WATER_TEMP_LOST = 68,
    ACCESSORY_LOST_ALARM = 69,
    TIMER_ALARM = 70,
    VOLTAGE_LOW_WARNING = 71,
    VOLTAGE_HIGH_WARNING = 72,
    LEAST_IMPORTANT_ALARM = 73,
    NUMBER_OF_SUPPORTED_ALARMS = 74,
} ALARM_PRIORITY;

typedef void (*ALARM_CALLBACK_FP)(void);

// CMD_ID_SET_ALARM (simple: icons) or CMD_ID_SET_EXT_ALARM (two choices).
typedef struct {
    GENERIC_MESSAGE header;
    ALARM_PRIORITY Priority;
    BOOLEAN bExtended; // set by the alarm task from the command
    const ICON* pLeftIcon;
    const ICON* pRightIcon;
    const char* pMessageString; // in the current language
    const char* pLeftChoice;
    const char* pRightChoice;
    ALARM_CALLBACK_FP pFunctionCbLeftKeyAction;
    ALARM_CALLBACK_FP pFunctionCbRightKeyAction;
    TONE_SEQUENCE InitialToneID;
    const TONE_BURST* pInitialCustomTone;
    TONE_SEQUENCE ReminderToneID;
    const TONE_BURST* pReminderCustomTone;
    ALARM_CALLBACK_FP pFunctionAlarmCancel;
} ALARM_SET_MESSAGE;

// CMD_ID_CLEAR_ALARM; a Priority of -1 clears nothing.
typedef struct {
    GENERIC_MESSAGE header;
    ALARM_PRIORITY Priority;
} ALARM_CLEAR_MESSAGE;

// What ends an alarm on every unit of the network: GMSG message 0x190001
// on TCP port 50752, 8 bytes little-endian after the GMSG header.
typedef struct {
    U32 activate; // 0: the alarm ended (the only value sent)
    U32 priority; // the ALARM_PRIORITY that ended; 0xFFFFFFFF none
} NETWORK_ALARM_MESSAGE;
extern const struct __tag_G_DATA_TYPE DT_NETWORK_ALARM_MESSAGE;

// The text of the alarm on the screen when it is one of kind `priority`, in
// the language's one-byte set; empty when another alarm or none shows: what
// a dump tells of a note over its screen.
std::string alarm_shown_text(ALARM_PRIORITY priority);

// The countdown timer's once-a-second check (the info task calls it).
void T_ALARM_vCheckTimer(void);
// Raises (TRUE) or clears (FALSE) TIMER_ALARM through the alarm task.
void T_ALARM_vPostTimerAlarm(BOOLEAN bAlarmState);
// The timer's menu actions (run in the menu task).
void T_ALARM_vInitTimer(void);
void T_ALARM_vStartTimer(void);
void T_ALARM_vClearTimer(void);

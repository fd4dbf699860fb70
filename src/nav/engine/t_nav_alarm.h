// Navigation alarms and the confirmation box (the notes are
// nav/note/t_nav_note.h). Alarms are mails to the alarm task (key TALR);
// nothing is sent while that key is not published. The confirmation box queue is guarded by
// RES_NAV_CONF (11): boxes are queued from any task, drawn by the view task and answered by keys in
// the navigation task.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "nmea/ais/ais_types.h"
#include "ui/framework/t_alarm.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

// --- Alarms ---------------------------------------------------------------------------
typedef void (*NAV_ARRIVAL_FP)(void (*pComplete)(void));
// Once per navigation update: off course, drift, past waypoint and arrival;
// pArrivalFunction runs 5 updates after a past-waypoint or arrival alarm.
// Also counts down the navigation note.
void T_NAV_vUpdateAlarms(BOOLEAN bOffCourse, BOOLEAN bDrift, BOOLEAN bPastWaypoint,
                         BOOLEAN bArrival, NAV_ARRIVAL_FP pArrivalFunction);
void T_NAV_vUpdateQuillonAlarms(BOOLEAN bArrival, BOOLEAN bOffCourse);
// Per AIS target, with RES_AIS_DATA held.
void T_NAV_vUpdateAisAlarm(BOOLEAN bAisAlarm, ais_DeviceInfo* pAisInfo);
void T_NAV_vSetAlarm(ALARM_PRIORITY AlarmPriority, const char* pMessageString);
void T_NAV_vClearAlarm(ALARM_PRIORITY AlarmPriority);
void T_NAV_ALARM_vInit(void);
// Cancel call-backs the alarm task runs when the user dismisses an alarm.
void T_NAV_vOffCourseAlarmCancelled(void);
void T_NAV_vDriftAlarmCancelled(void);
void T_NAV_vQlOffCourseAlarmCancelled(void);
void T_NAV_vQlArrivalAlarmCancelled(void);
void T_NAV_vPastWaypointAlarmCancelled(void);
void T_NAV_vArrivalAlarmCancelled(void);
void T_NAV_vAisAlarmCancelled(void);
void T_NAV_vPastWaypointAlarmCancelledComplete(void);
void T_NAV_vArrivalAlarmCancelledComplete(void);

// --- Confirmation box -----------------------------------------------------------------------
typedef void (*NAV_CONF_FP)(void);
void T_NAV_CONF_vSetup(LANG_TEXT* pStatement, NAV_CONF_FP pYes, NAV_CONF_FP pNo);
void T_NAV_CONF_vShowOptions(LANG_TEXT* pTitle, const ICON* pTitleIcon, LANG_TEXT* pStatement,
                             LANG_TEXT* pLeftChoice, LANG_TEXT* pRightChoice,
                             NAV_CONF_FP pfLeftAction, NAV_CONF_FP pfRightAction);
// TRUE when the key was consumed by the first queued box.
BOOLEAN T_NAV_CONF_bHandleKeys(const MSG_KEY_CHANGE* pKey);
// Removes every queued box whose statement is pStatement (by address).
void T_NAV_CONF_vRemoveAllMatching(LANG_TEXT* pStatement);
void T_NAV_CONF_vReset(void);
void T_NAV_CONF_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// Boxes queued and the statement of the first (null when none).
int T_NAV_CONF_nQueued(void);
LANG_TEXT* T_NAV_CONF_pFirstStatement(void);
// Adds the first question to the control FIFO's "menu" dump
// ("confirm STATEMENT"), once at the run-system mail.
void T_NAV_CONF_vDumpStart(void);
// Lines the statement of the first box was broken into.
int T_NAV_CONF_nFirstLines(void);

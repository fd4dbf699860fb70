// Depth alarms: raised when the bottom comes up to the alarm depth, for the
// local depth and for the depth the linked unit reports. The comparison
// runs in the processing task, the cancel call-backs in the alarm task and
// the remote cancels in the unit-link task; the states are single words.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"

typedef enum : U32 { DEPTH_SOURCE_LOCAL_DEPTH = 0, DEPTH_SOURCE_REMOTE_DEPTH = 1 } DEPTH_SOURCE;

typedef enum : U32 {
    DEPTH_ALARM_ACTIVE = 0,
    DEPTH_ALARM_MANUALLY_CANCELLED = 1, // no new alarm until the depth has left the zone
    DEPTH_ALARM_CLEARED = 2,            // armed, not raised
} DEPTH_ALARM_STATE;

// Depths and set points in the database depth unit; a set point of 0 is off.
void S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE eDepthSource, F32 fCurrentDepth,
                                                       F32 fAlarmSetPoint);
void S_DEPTH2ALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE eDepthSource,
                                                        F32 fCurrentDepth,
                                                        F32 fShallowAlarmSetPoint,
                                                        F32 fDeepAlarmSetPoint);
// The set mail for DEPTH_ALARM_ACTIVE, the clear mail otherwise; pAlarmMsg
// replaces the default text when given. Nothing when TALR is missing.
void vPostDepthAlarmMessage(DEPTH_SOURCE eDepthSource, DEPTH_ALARM_STATE AlarmState,
                            const LANG_TEXT* pAlarmMsg);
// The user cancelled the alarm (alarm task); the linked unit is told.
void vAlarmCancelledCallback(void);
void vRemoteAlarmCancelledCallback(void);
// The linked unit cancelled it (unit-link task).
void S_DEPTHALARM_vRemotelyCancelledDepthAlarm(void);
void S_DEPTHALARM_vRemotelyCancelledRemoteDepthAlarm(void);
void S_DEPTHALARM_vInitDepthAlarms(void);

// The water-temperature task's conversion, alarm rule and slot state, for
// tests.
#pragma once

#include "sonar/t_temp.h"

// Degrees Celsius of a converter word (its top ten bits index the table).
F32 t_temp_lookup(U32 u32AdcWord);
// One step of the alarm rule: the next state, and *pbRaise TRUE when the
// alarm sounds on this step.
TEMP_ALARM_STATE t_temp_alarm_step(TEMP_ALARM_STATE eState, F32 fTemp, F32 fSetPoint, F32 fWindow,
                                   F32 fHysteresis, BOOLEAN* pbRaise);
// The store-demonstration converter word at phase p (0 to 479).
U32 t_temp_demo_word(U32 u32Phase);
// A slot's state as the task left it (read in the task's own pace: tests
// wait for the task to have handled their mails first).
struct TempSlotView {
    BOOLEAN bFound;
    TEMP_ALARM_STATE eState;
    F32 fTemperature;
    F32 fCalibration;
    FOURCHARID fcidAlarmItem;
    FOURCHARID fcidCalibrationItem;
};
TempSlotView t_temp_slot(TEMP_SENSOR_INDEX eSlot);
// TRUE once the task has started up and serves its mailbox.
BOOLEAN t_temp_serving(void);
// Forgets what an ended task left, before the next one starts.
void t_temp_forget(void);
// Lets alarms sound at once rather than after the start delay.
void t_temp_end_start_delay(void);

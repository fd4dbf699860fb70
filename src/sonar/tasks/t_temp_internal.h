// The water-temperature task's conversion, alarm rule and slot state, for
// tests.
#pragma once

#include "sonar/tasks/t_temp.h"

#include "core/runtime/gmsg.h"
#include "sonar/temp_wire/t_temp_wire.h"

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

// --- Sharing between units -----------------------------------------------------------

// The messages and their payloads: t_temp_wire.h.

// The sharing side (t_temp_net.cpp), in the task's thread: a fresh
// subscriber table and idle server monitors; the task's network mails
// (FALSE for any other); the unsubscriptions at shutdown.
void temp_net_start(void);
BOOLEAN temp_net_handle_mail(GENERIC_MESSAGE* pMail);
void temp_net_shutdown(void);
// The task's side: a network slot's new reading (degrees Celsius), and a
// local sensor's latest (0 transducer, 1 speed sensor).
void temp_network_reading(TEMP_SENSOR_INDEX eSlot, F32 fCelsius);
F32 temp_local_celsius(U32 u32Sensor);

// For tests: the sender used instead of GMSG (bWait: a send that waits for
// the connection, as to subscribers; NULL restores GMSG), whether network
// slot k is registered with a server, the count of subscriptions, and a
// message handled as if it had arrived from `from`.
typedef BOOLEAN (*TempNetSendFn)(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* data,
                                 BOOLEAN bWait);
void temp_net_set_sender(TempNetSendFn pfSend);
BOOLEAN temp_net_slot_registered(U32 k);
U32 temp_net_destinations(void);
BOOLEAN temp_net_handle(GMSG_ID_TYPE id, const GMSG_ADDRESS* from, void* payload);

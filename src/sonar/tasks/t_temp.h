// The water-temperature task (task 24, mailbox M_WTEMP, key TTEM): turns
// the temperature words of every sonar frame into calibrated water
// temperatures, keeps the linked unit's temperatures, puts the temperature
// menus up as sensors appear and raises the temperature alarms. What other
// tasks call of it.
#pragma once

#include "core/runtime/types.h"

typedef enum : U32 {
    SENSOR_TRANSDUCER = 0,
    SENSOR_PADDLEWHEEL = 1,
    SENSOR_REMOTE_TRANSDUCER = 2,
    SENSOR_REMOTE_PADDLEWHEEL = 3,
    SENSOR_TEMP1 = 4,
    SENSOR_TEMP2 = 5,
    SENSOR_TEMP3 = 6,
    SENSOR_TEMP4 = 7,
    NUMBER_OF_TEMP_SENSORS = 8,
} TEMP_SENSOR_INDEX;

typedef enum : U32 {
    INITIAL_STATE = 0,
    WAITING_TO_EXCEED_SP = 1,
    WAITING_TO_DROP_BELOW_SP = 2,
    WAITING_TO_EXCEED_SP_PLUS_HYST = 3,
    WAITING_TO_DROP_BELOW_SP_LESS_HYST = 4,
} TEMP_ALARM_STATE;

// TRUE when slot u32Sensor (a TEMP_SENSOR_INDEX; 0 the transducer's, 1 the
// speed sensor's) has had a valid reading. Any thread.
BOOLEAN T_TEMP_bIsSensorPresent(U32 u32Sensor);

// The linked unit's temperature or auxiliary temperature came online (TRUE)
// or went offline: its alarm slider and readout come or go. Unit-link task.
void T_TEMP_vRemoteTempSensorFound(BOOLEAN bOnline);
void T_TEMP_vRemoteAuxTempSensorFound(BOOLEAN bOnline);

// The linked unit cancelled the alarm of slot 0, 1, 2 or 3: the same alarm
// is cleared here. Unit-link task; they only send mails.
void T_TEMP_vRemotelyCancelledTempAlarm(void);
void T_TEMP_vRemotelyCancelledAuxTempAlarm(void);
void T_TEMP_vRemotelyCancelledRemoteTempAlarm(void);
void T_TEMP_vRemotelyCancelledRemoteAuxTempAlarm(void);

// Sharing between units, in the task's own thread: the GMSG service on port
// 50624 once this unit has an address (nothing before), and the sending of
// local sensor u32Sensor's reading (0 or 1) to its subscribers (FALSE when
// none takes it).
void T_TEMP_SetupNetworkInterface(void);
BOOLEAN T_TEMP_bSendToNetworkDestinations(U32 u32Sensor);

// The radar server task: on the unit whose "eth0:serv" alias has an address
// (the radar master) it drives the Ethernet radar sensor over UDP 10001, runs
// the radar state machine and applies the radar settings to the sensor.
#pragma once

#include "core/runtime/gmsg_info.h"
#include "core/runtime/types.h"

// The radar sensor's state on the radar master (settings item CRSE).
typedef enum : U32 {
    RADAR_STATE_NOT_PRESENT = 0,
    RADAR_STATE_WARMING_UP = 1,
    RADAR_STATE_STANDBY = 2,
    RADAR_STATE_READY = 3,
    RADAR_STATE_AUTO_TUNING_START = 4,
    RADAR_STATE_AUTO_TUNE = 5,
    RADAR_STATE_MANUAL_TUNING_START = 6,
    RADAR_STATE_MANUAL_TUNE = 7,
    RADAR_STATE_TUNING_DONE = 8,
    RADAR_STATE_ACTIVE = 9,
    RADAR_STATE_TUNE_FAIL = 10,
} RADAR_STATE;

void T_RADAR_SERVER_vMain(void);

// The GMSG rows of the server's mailboxes: a raw datagram of the sensor, and
// (from client units) a setting change and a registration.
BOOLEAN T_RADAR_SERVER_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                          void* pvParam2);
BOOLEAN T_RADAR_SERVER_bHandleSettingChange(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                            void* pvParam2);
BOOLEAN T_RADAR_SERVER_bHandleNewRegisterRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                                 void* pvParam2);

// Sends a setting to every registered client unit.
void T_RADAR_SERVER_vSendSettingsAll(FOURCHARID FourCharId, U32 u32Value);
// Relays a sensor datagram to the client units by multicast.
void T_RADAR_SERVER_vSendRadarMessageMulticast(const U8* pData, U32 u32Length);
// Plays the next record of the open recording (simulation and store demo).
void T_RADAR_SERVER_vSimulateRadar(void);

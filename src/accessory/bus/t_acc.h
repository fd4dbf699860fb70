// The accessory bus manager ACCTASK: polls unit ids 30 down to 1 through the
// accessory link, announces each unit that answers to the driver that
// published its mailbox under XXnn, passes attention requests on, reports
// units that go silent; and the accessory test page of System Status with
// the bus messages shown over every view.
#pragma once

#include "core/runtime/message.h"
#include "graphics/graphics.h"
#include "ui/client/u_view.h"

typedef U16 ACCESSORY_REG;

typedef enum : U32 {
    CONNECT_STARTUP_OFFLINE = 1,
    CONNECT_STARTUP_ONLINE_NO_DRIVER = 2,
    CONNECT_NO_DRIVER = 3,
    CONNECT_ONLINE = 4,
    CONNECT_OFFLINE = 5,
    CONNECT_GATEWAY = 6,
} UNIT_CONNECT;

// CMD_ID_UNIT_FOUND, to a driver (mail priority 3).
typedef struct {
    GENERIC_MESSAGE header;
    BOOLEAN state; // TRUE online, FALSE offline
    U16 unittype;
    U16 versionHardware;
    U16 versionSoftware;
} MSG_UNIT_FOUND;

// CMD_ID_ATTENTION, to a driver: the unit's attention register.
typedef struct {
    GENERIC_MESSAGE header;
    U16 accessory_code;
} MSG_ATTENTION;

// CMD_ID_UNIT_RESET, to the manager: announce the unit afresh.
typedef struct {
    GENERIC_MESSAGE header;
    U8 unitID;
} MSG_UNIT_RESET;

typedef enum : U32 {
    MESSAGE_ONLINE = 1,
    MESSAGE_OFFLINE = 2,
    MESSAGE_NO_DRIVER = 3,
} T_ACC_MESSAGES;

constexpr U32 ACC_FIRST_UNIT = 1;
constexpr U32 ACC_LAST_UNIT = 30;

void T_ACC_vMain(void);

// For a driver whose unit is reached through the unit link's gateway:
// TRUE puts unit u32Index online under that name (up to 12 characters),
// FALSE offline; each queues its message. Any task.
void T_ACC_vAddGatewayAccessory(BOOLEAN bOnOffLine, char* acAccName, U32 u32Index);

// Queues the bus message of the kind for unit u32Index; any other kind is
// ignored.
void T_ACC_vAddMessage(T_ACC_MESSAGES message, U32 u32Index);

// True while a bus message waits or stands on the screen: the other
// accessory messages, drawn in the same place, wait for it. Any task.
bool acc_message_queued(void);

// Layer draw functions, run by the view task.
void T_ACC_vDisplayMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_ACC_vDrawInventoryView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

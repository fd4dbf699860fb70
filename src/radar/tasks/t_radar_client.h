// The radar client task: shows and drives the radar master's radar on every
// other unit (the master's side is the radar server's).
#pragma once

#include "core/runtime/gmsg_info.h"
#include "core/runtime/types.h"

void T_RADAR_CLIENT_vMain(void);
// One step of finding and following the master; every 10 s from the start of
// the system on.
void T_RADAR_CLIENT_vSetupNetworkInterface(void);
// The GMSG row of a setting change pushed by the master: mirrored into the
// settings database.
BOOLEAN T_RADAR_CLIENT_bHandleSettingChange(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                            void* pvParam2);
// Stores the mirrored radar state and writes CRSE and IRDR.
void T_RADAR_CLIENT_vSetRadarState(U32 u32State);
// The blanked sector (spokes 0 to 1023) to the image task.
void T_RADAR_CLIENT_vSendSectorBlankToRadarData(U32 u32Start, U32 u32End);
// The radar items' defaults (bSetFactoryDefaults: written at P_NORMAL), the
// gain and STC tables from the mirrors.
void T_RADAR_CLIENT_vSetDefaults(BOOLEAN bSetFactoryDefaults);

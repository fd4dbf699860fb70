// The data-item broadcast task (task 62): takes in the data items that
// NMEA 2000 network gateways broadcast to UDP port 60000, hands them to the
// NMEA 2000 data store, keeps the list of network GPS receivers heard and
// chooses the one that feeds the navigation; in the simulator and store-demo
// states it generates the items itself.
#pragma once

#include "core/runtime/types.h"
#include "ethernet/items/t_ethbcast_packet.h"
#include "n2k/datadict.h"

void T_ETHBCAST_vMain(void);

// The network GPS list (any thread).
void T_ETHBCAST_vAddGPSinfo(const char* name, U32 serial, U8 slot);
void T_ETHBCAST_vSwtichGPS(void);
void T_ETHBCAST_vRestoreDefault(void);
// The index of the chosen GPS entry, 10 for none; the number of entries.
U8 T_ETHBCAST_u8SelectedGPS(void);
U8 T_ETHBCAST_u8GPSCount(void);

// The last latitude and longitude (degrees) of the network NMEA 2000 GPS in
// use; FALSE (nothing written) when none is available.
BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(F32* pfLat, F32* pfLon);
// One datagram to 255.255.255.255 at the port; FALSE without data or socket.
BOOLEAN T_ETHBCAST_bBroadcastData(void* pData, U32 u32Length, U16 u16Port);

BOOLEAN T_SIMULATION_bGetSimulationMode(void);
void T_SIMULATION_vClearIDMAP(void);
// One 100 ms step of the generator; the value a table row holds now.
void T_SIMULATION_vTick(void);
F32 T_SIMULATION_fValue(U32 u32Row);

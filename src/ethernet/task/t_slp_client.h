// The service discovery client task (task 54, mailbox 55 under TSLC): once a
// second it announces this unit's services (again every 15 s), searches one
// service type of the network, and at the end of each cycle of nine
// searches replaces the global service directory, which other tasks query;
// it also watches the client units that use this unit's services and keeps
// the radar master announcement in step with the "eth0:serv" alias.
#pragma once

#include "nmea/task/t_nmea.h" // GPSFixType, announced in the "fix" attribute

#include "core/runtime/gmsg.h"
#include "core/runtime/service.h"
#include "core/runtime/types.h"

typedef enum : U32 {
    SERVICE_SONAR_2D = 0,
    SERVICE_SONAR_KV,
    SERVICE_SONAR_FV,
    SERVICE_SONAR_360,
    SERVICE_GPS,
    SERVICE_TEMPERATURE,
    SERVICE_NAVIGATION,
    SERVICE_CLIENT,
    SERVICE_RADAR_MASTER,
    SERVICE_COUNT,
} MyServiceTypes;

typedef enum : U32 {
    STATE_ALLOCATE_DIRECTORY = 0,
    STATE_SEARCH = 1,
    STATE_FINISH = 2
} FSMStatesType;

typedef U32 (*ATTR_GET_FUNCTION)(char* item);

// The connection of one selectable source (sonar, GPS, temperature).
typedef enum : U32 {
    CLIENT_STATE_UNSELECTED = 0,
    CLIENT_STATE_LOCAL = 1,
    CLIENT_STATE_REMOTE_DISCONNECTED = 2,
    CLIENT_STATE_REMOTE_REGISTER = 3,
    CLIENT_STATE_REMOTE_CONNECTED = 4,
    CLIENT_STATE_REMOTE_TIMEOUT = 5,
    CLIENT_STATE_REMOTE_TIMEOUT_REGISTER = 6,
} CLIENT_STATE_TYPE;

void T_SLP_CLIENT_vMain(void);

// One step of the discovery cycle (bReset drops the cycle under way).
void T_SLP_CLIENT_updateServicesFSM(BOOLEAN bReset);
void T_SLP_CLIENT_vNetworkUpFunctions(void);
void T_SLP_CLIENT_unregisterAllServices(void);

// Registration (discovery client's thread only).
BOOLEAN T_SLP_CLIENT_register(MyServiceTypes serviceType, const char* serviceInstanceName,
                              const char* attributeString);
BOOLEAN T_SLP_CLIENT_deregister(MyServiceTypes serviceType, const char* serviceInstanceName);
BOOLEAN T_SLP_CLIENT_registerSonar2DService(char* pMacAddress, char* pUnitName,
                                            char* pMulticastIpAddress);
BOOLEAN T_SLP_CLIENT_registerSonarKVService(char* pMacAddress, char* pUnitName,
                                            char* pMulticastIpAddress);
BOOLEAN T_SLP_CLIENT_registerSonarFVService(char* pMacAddress, char* pUnitName,
                                            char* pMulticastIpAddress);
BOOLEAN T_SLP_CLIENT_registerSonar360Service(char* pMacAddress, char* pUnitName,
                                             char* pMulticastIpAddress);
BOOLEAN T_SLP_CLIENT_registerGPSService(char* pMacAddress, char* pUnitName);
BOOLEAN T_SLP_CLIENT_registerTemperatureService(char* pMacAddress, char* pUnitName);
BOOLEAN T_SLP_CLIENT_registerNavigationService(char* pMacAddress, char* pUnitName);
BOOLEAN T_SLP_CLIENT_registerClientService(char* pMacAddress, char* pUnitName);
BOOLEAN T_SLP_CLIENT_registerRadarService(char* pMulticastIpAddress);
BOOLEAN T_SLP_CLIENT_registerAllServices(void);

// Queries of the global directory (any thread).
BOOLEAN T_SLP_CLIENT_bIsRadarMaster(U32* pu32IPAddress);
BOOLEAN T_SLP_CLIENT_bFindRadarMasterService(char* pServerIp, char* pMulticastIp,
                                             U32* u32RadarMasterState);
U32 T_SLP_CLIENT_u32GetTransducerFromServerIP(U32 u32ServerIP, U32 u32ServerPort, U32 u32MapIndex);
U32 T_SLP_CLIENT_u32GetSupportedBeams(U32 u32ServerIP, U32 u32ServerPort, U32 u32MapIndex);
U32 T_SLP_CLIENT_u32GetMACFromAddress(U32 u32IpAddress);
// The group of a unit's stream (17 bytes); FALSE when not in the directory.
BOOLEAN T_SLP_CLIENT_bGetMulticastAddressFromMAC(const char* pcServiceString, U32 u32Mac,
                                                 char* pcGroup17);
BOOLEAN T_SLP_CLIENT_bGetServerFromMAC(const char* serviceString, U32 mac, U32* u32ServerIP,
                                       U32* u32ServerPort);
BOOLEAN T_SLP_CLIENT_bGetServerFromMACFromItem(const char* item, U32 mac, U32* u32ServerIP,
                                               U32* u32ServerPort);
U32 T_SLP_CLIENT_u32GetDeviceModelNameEnum(void);
U32 T_SLP_CLIENT_u32GetSweepingMac(void);
U32 T_SLP_CLIENT_vGetSonarTransducerId(char* item);
U32 T_SLP_CLIENT_vGetSonarTransducerFrequencies(char* item);
U32 T_SLP_CLIENT_vGetGPSType(char* item);
U32 T_SLP_CLIENT_vGetGPSFix(char* item);
U32 T_SLP_CLIENT_vGetTemperatureSource(char* item);
U32 T_SLP_CLIENT_vGetZero(char* item);

// Remote sources (any thread): the source of that selection key is
// connected, or is this unit's own; the radar client's join or leave of the
// radar picture group (always TRUE).
BOOLEAN T_SLP_CLIENT_bIsConnected(FOURCHARID fcid);
BOOLEAN T_SLP_CLIENT_bRegisterForRadarMulticast(char* pMulticastAddress, U32 u32Port,
                                                BOOLEAN bRegister);

// Addresses: first octet in the lowest byte; a unit id is the low 24 bits
// of its MAC.
U32 makeIPAddress(const char* dotted);
U32 string2mac(const char* text);
void mac2string(U32 mac, char* text18);

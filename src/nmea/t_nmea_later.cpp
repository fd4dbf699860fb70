// The parts of the NMEA subsystem that are not built yet: receiver
// identification and set-up, the baud scan, NMEA 0183 output, network GPS
// sharing, the wireless-remote dongle, the compass menus and the AIS
// decoder. Each does the least that keeps the task correct: nothing is sent
// to a receiver or a peer, and no AIS sentence is decoded. A module that
// builds one of them removes its stand-in here.
#include "nmea/t_nmea.h"

#include "nmea/t_nmea_internal.h"

#include "platform/t_uart.h"

void T_NMEA_vIdentifyGPS(NMEA_PORT_INFO*) {}
void T_NMEA_vInitializeGPS(NMEA_RESET, NMEA_PORT_INFO*) {}
void T_NMEA_vBaudScan(NMEA_PORT_INFO*, U8, U8) {}

// The serial task is told the rate; the wait for its answer comes with the
// baud-rate Part.
void T_NMEA_vChangeBaudRate(NMEA_PORT_INFO* pPort, int nBaudRate) {
    if (!pPort || !pPort->pSerialInfo || nBaudRate <= 0) return;
    U_UART_bChangeBaudRate(pPort->pSerialInfo->u8Port, static_cast<U32>(nBaudRate));
}

void T_NMEA_vConfigureGPS(S32) {}
void T_NMEA_vSetupSentences(NMEA_PORT_INFO*, S32) {}
void T_NMEA_vRequestGPSMessageDetail(BOOLEAN) {}
void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET, NMEA_PORT_INFO*) {}
void T_NMEA_vTransmitNavmanInitialization(NMEA_RESET, NMEA_PORT_INFO*) {}
void T_NMEA_vNavmanSwitchToNMEA(NMEA_SERIAL_INFO*) {}
void T_NMEA_vRegenerateGPSSourcePriorityMenu(void) {}
void T_NMEA_vHandleTransmit(void) {}
BOOLEAN T_NMEA_bSendToNetworkDestinations(const char*, GPS_SOURCE_ID) {
    return FALSE;
}
void T_NMEA_vSetupNetworkInterface(void) {}
BOOLEAN T_NMEA_bHandlePeerDisconnect(const GENERIC_MESSAGE*, BOOLEAN) {
    return TRUE;
}
BOOLEAN T_NMEA_bHandleServerConnection(const GENERIC_MESSAGE*) {
    return TRUE;
}
void T_NMEA_vHandleDongleSentence(char*, NMEA_PORT_INFO*) {}
void T_NMEA_vSendDongleSentence(const GENERIC_MESSAGE*) {}
void T_NMEA_vSetupCompassMenus(void) {}

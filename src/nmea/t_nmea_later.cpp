// The parts of the NMEA subsystem that are not built yet: NMEA 0183 output,
// network GPS sharing, the wireless-remote dongle and the compass menus.
// Each does the least that keeps the task correct: nothing is sent to a
// peer. A module that builds one of them removes its stand-in here.
#include "nmea/t_nmea.h"

#include "nmea/t_nmea_internal.h"

void T_NMEA_vRequestGPSMessageDetail(BOOLEAN) {}
void T_NMEA_vRegenerateGPSSourcePriorityMenu(void) {}
void T_NMEA_vHandleTransmit(void) {}
BOOLEAN T_NMEA_bSendToNetworkDestinations(const char*, GPS_SOURCE_ID) {
    return FALSE;
}
BOOLEAN nmea_has_diag_client(U32) {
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

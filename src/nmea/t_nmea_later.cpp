// The part of the NMEA subsystem that is not built yet: network GPS
// sharing.
// Each does the least that keeps the task correct: nothing is sent to a
// peer. A module that builds one of them removes its stand-in here.
#include "nmea/t_nmea.h"

#include "nmea/t_nmea_internal.h"

void T_NMEA_vRequestGPSMessageDetail(BOOLEAN) {}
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

// Calls into the NMEA 2000 instrument views and adaptor, which are not built
// yet: no instrument view exists, so there is nothing to start, tick or
// list; no NMEA 2000 GPS is in use, no satellite sentences are made and
// nothing is stored for its views.
#include "n2k/gui.h"
#include "n2k/u_nmea_adaptor.h"

BOOLEAN NMEA2kSource_bInit(void) {
    return FALSE;
}
BOOLEAN GUI_bStart(void) {
    return FALSE;
}
BOOLEAN GUI_bRunStart(void) {
    return FALSE;
}
void GUI_vHandleNewData(MESSAGE_NEW_DATA*) {}
void GUI_OnTick(void) {}
void GUI_vSetRedrawStaticPart(void) {}
void GUI_vRestoreSlotsDefault(void) {}
void GUI_vRegisterGatewayMenus(void) {}
void GUI_vRegisterNMEA2KUnits(void) {}
void GUI_vUnRegisterGatewayMenus(void) {}
void GUI_vUnRegisterNMEA2KUnits(void) {}
void GUI_vSaveN2KViewsVisibility(void) {}

BOOLEAN U_NMEA_Adaptor_bFetchSatellites(char*, char*, char*, char*, char*, char*) {
    return FALSE;
}

BOOLEAN U_NMEA_Adaptor_bNMEA2kGPSSelected(void) {
    return FALSE;
}

void U_NMEA_Adaptor_vDataAdapt(BOOLEAN, U32, FOURCHARID, const DB_DATA_TYPE*, DATA_TYPE,
                               const char*) {}

// The NMEA 2000 data store: only a gateway's heartbeat is recognised; no
// source is entered, no value stored and no NMEA 2000 GPS is selected.
BOOLEAN NMEA2kSource_bCheckNMEA2KGateway(U32 dataId, U32 u32Value, char*) {
    return dataId == 333 && u32Value == 0xAA55A55Au ? TRUE : FALSE;
}
BOOLEAN NMEA2kSource_bSaveSource(U32, char*, U32*, U8*) {
    return FALSE;
}
BOOLEAN NMEA2kSource_bUpdateData(U32, U8, U32, DATA_TYPE, U32) {
    return FALSE;
}
BOOLEAN NMEA2kSource_bDataRefresh(U32) {
    return FALSE;
}
BOOLEAN NMEA2kSource_bIsSelectedNMEA2kGPS(U32, char*) {
    return FALSE;
}
BOOLEAN NMEA2kSource_bGPSAvailable(void) {
    return FALSE;
}
void NMEA2kSource_vSelectNMEA2kGPS(char*, BOOLEAN) {}
void U_NMEA_Adaptor_vRegisterToNMEA2kView(NMEA0183_DEVICE_TYPE, DATASOURCE_DEVICE_TYPE) {}
void U_NMEA_Adaptor_vUnregisterToNMEA2kView(NMEA0183_DEVICE_TYPE) {}

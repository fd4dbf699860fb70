// The NMEA 2000 adaptor is not built yet: no NMEA 2000 GPS is in use, no
// satellite sentences are made and nothing is stored for its views.
#include "n2k/u_nmea_adaptor.h"

BOOLEAN U_NMEA_Adaptor_bFetchSatellites(char*, char*, char*, char*, char*, char*) {
    return FALSE;
}

BOOLEAN U_NMEA_Adaptor_bNMEA2kGPSSelected(void) {
    return FALSE;
}

void U_NMEA_Adaptor_vDataAdapt(BOOLEAN, U32, FOURCHARID, const DB_DATA_TYPE*, DATA_TYPE,
                               const char*) {}

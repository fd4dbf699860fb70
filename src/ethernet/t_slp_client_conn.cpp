// Remote source connections: the selection rows, the source lists fed from
// the directory and navigation sharing.
#include "core/h_database.h"
#include "ethernet/t_slp_client_internal.h"
#include "nmea/t_nmea.h"

#include <atomic>

namespace {

std::atomic<bool> s_bLocalGpsAvailable{false};

} // namespace

const FOURCHARID kSelectionKeys[9] = {FCID("SN2D"), FCID("SNKV"), FCID("SNFV"),
                                      FCID("S360"), FCID("SNGP"), FCID("SNT1"),
                                      FCID("SNT2"), FCID("SNT3"), FCID("SNT4")};

bool slp_local_gps_available() {
    return s_bLocalGpsAvailable.load();
}

void T_SLP_CLIENT_vUpdateLocalGPSService(void) {
    // The external receiver counts as usable while its data time-out count
    // is low; without the NMEA task there is none.
    s_bLocalGpsAvailable.store(T_NMEA_u32GetExternalDataTimeout() <= 12);
}

void T_SLP_CLIENT_vUpdateLocalServices(void) {}
void T_SLP_CLIENT_vUpdateMenus(ServiceDirectoryType, BOOLEAN) {}
void T_SLP_CLIENT_vReinitializeSelectorServiceMap(void) {}
void T_SLP_CLIENT_vCheckForPeersAndWarn(void) {}
BOOLEAN T_SLP_CLIENT_bManageNetworkConnection(int) {
    return TRUE;
}
void slp_connections_mail(GENERIC_MESSAGE*) {}
void slp_connections_new_data(const MESSAGE_NEW_DATA*) {}

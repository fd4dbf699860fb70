// The calls the Ethernet task hands the libraries below it at start-up.
#include "ethernet/task/t_ethbcast.h"
#include "ethernet/task/t_ethernet_sources.h"
#include "ethernet/task/t_slp_client.h"
#include "n2k/nmea2ksource.h"
#include "nmea/task/t_nmea.h"
#include "sonar/client/t_n_network.h"

namespace {
// The sonar announces its own sources, restores the saved choice of sources
// and asks the directory for a server's transducer and stream group through
// these.
constexpr SONAR_NETWORK_CALLS kSonarCalls = {
    T_ETHERNET_vNetsourceConnected,
    T_ETHERNET_vRestoreSavedSonarSource,
    T_SLP_CLIENT_u32GetTransducerFromServerIP,
    T_SLP_CLIENT_bGetMulticastAddressFromMAC,
};
// The NMEA 2000 source manager tells the source lists and the GPS choice of
// a new NMEA 2000 GPS and of gateway sources that went, and asks for the
// network position the data view shows, through these.
constexpr N2kNetCalls kInstrumentCalls = {
    [](const char* name, U32 model, U32 col3, U32 col4, U32 id, U32 type, BOOLEAN saved) {
        T_ETHERNET_vAddNetSource(name, model, col3, col4, id, static_cast<NET_SOURCE_TYPE>(type),
                                 saved);
    },
    T_ETHBCAST_vSwtichGPS,
    T_ETHERNET_vHandleNMEA2kNetSourceStatus,
    T_ETHBCAST_bFetctNMEA2kPosition,
};
// The NMEA task writes the network's position into its sentences.
constexpr NMEA_NETWORK_CALLS kNmeaCalls = {T_ETHBCAST_bFetctNMEA2kPosition};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_ethernet_handovers;
const bool korvid_ethernet_handovers =
    (T_N_PING_vSetNetworkCalls(&kSonarCalls), n2k_set_net_calls(&kInstrumentCalls),
     T_NMEA_vSetNetworkCalls(&kNmeaCalls), true);

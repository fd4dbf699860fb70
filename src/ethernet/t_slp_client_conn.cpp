// Remote source connections: the selection rows, the source lists fed from
// the directory and navigation sharing.
#include "core/h_database.h"
#include "ethernet/t_slp_client_internal.h"
#include "core/l_utils.h"
#include "core/u_convert.h"
#include "ethernet/t_ethernet_sources.h"
#include "lang.h"
#include "nmea/t_nmea.h"

#include <cstdlib>
#include <cstring>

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
// One kind of announced source into (or out of) the source lists.
void T_SLP_CLIENT_vUpdateGenericMenu(ServiceDirectoryType directory, BOOLEAN bAddItems,
                                     NET_SOURCE_TYPE sourceType, const char* serviceValue,
                                     const char* instanceValue, U32 packedMacValue,
                                     ATTR_GET_FUNCTION col3, ATTR_GET_FUNCTION col4) {
    const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(directory);
    for (U32 i = 0; i < n; ++i) {
        char* item = U_SERVICE_DIRECTORY_u32GetItem(directory, i);
        if (item == nullptr || std::strstr(item, serviceValue) == nullptr) continue;
        // The instance is compared as an attribute: a unit name that holds
        // the text "(instance=aux)" does not make a base source an aux one.
        std::string instance;
        if (!attribute(item, "instance", &instance) ||
            "(instance=" + instance + ")" != instanceValue)
            continue;
        std::string name, text;
        if (!attribute(item, "unitname", &name)) {
            log_me("T_SLP_CLIENT_vUpdateGenericMenu: SERVICE_bParseAttribute unitname failed!\n");
            name = Unknown[nCurrentLanguage];
        }
        U32 model = 0;
        if (attribute(item, "unitmodel", &text))
            model = static_cast<U32>(std::strtoul(text.c_str(), nullptr, 10));
        else
            log_me("T_SLP_CLIENT_vUpdateGenericMenu: SERVICE_bParseAttribute unitmodel failed!\n");
        U32 mac = 0;
        if (attribute(item, "macaddress", &text))
            mac = string2mac(text.c_str()) & 0xFFFFFF;
        else
            log_me("T_SLP_CLIENT_vUpdateGenericMenu: SERVICE_bParseAttribute macaddress failed!\n");
        const U32 id = (packedMacValue << 24) | mac;
        const U32 v3 = col3(item);
        const U32 v4 = col4(item);
        NET_SOURCE_TYPE type = sourceType;
        if (type == SONAR_SOURCE_FV && v3 == 2) type = SONAR_SOURCE_KV;
        constexpr U32 kNetworkSonarModule = 24;
        if (model == kNetworkSonarModule && type <= SONAR_SOURCE_360) continue;
        if (bAddItems) {
            if (type <= SONAR_SOURCE_360 && v4 == 0) continue;
            T_ETHERNET_vAddNetSource(name.c_str(), model, v3, v4, id, type, FALSE);
        } else {
            T_ETHERNET_vDeleteNetSource(id, v3, type);
        }
    }
}

void T_SLP_CLIENT_vUpdateMenus(ServiceDirectoryType directory, BOOLEAN bAddItems) {
    struct Row {
        NET_SOURCE_TYPE type;
        const char* service;
        const char* instance;
        U32 packed;
        ATTR_GET_FUNCTION col3, col4;
    };
    static const Row rows[] = {
        {SONAR_SOURCE_2D, "(service=sonar2DStream)", "(instance=base)", 0,
         T_SLP_CLIENT_vGetSonarTransducerId, T_SLP_CLIENT_vGetSonarTransducerFrequencies},
        {SONAR_SOURCE_KV, "(service=sonarKVStream)", "(instance=base)", 0,
         T_SLP_CLIENT_vGetSonarTransducerId, T_SLP_CLIENT_vGetSonarTransducerFrequencies},
        {SONAR_SOURCE_FV, "(service=sonarFVStream)", "(instance=base)", 0,
         T_SLP_CLIENT_vGetSonarTransducerId, T_SLP_CLIENT_vGetSonarTransducerFrequencies},
        {SONAR_SOURCE_360, "(service=sonar360Stream)", "(instance=base)", 0,
         T_SLP_CLIENT_vGetSonarTransducerId, T_SLP_CLIENT_vGetSonarTransducerFrequencies},
        {GPS_SOURCE, "(service=gpsStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetGPSType,
         T_SLP_CLIENT_vGetGPSFix},
        {GPS_SOURCE, "(service=gpsStream)", "(instance=aux)", 1, T_SLP_CLIENT_vGetGPSType,
         T_SLP_CLIENT_vGetGPSFix},
        {TEMP_SOURCE, "(service=temperatureStream)", "(instance=base)", 0,
         T_SLP_CLIENT_vGetTemperatureSource, T_SLP_CLIENT_vGetZero},
        {TEMP_SOURCE, "(service=temperatureStream)", "(instance=aux)", 1,
         T_SLP_CLIENT_vGetTemperatureSource, T_SLP_CLIENT_vGetZero},
    };
    for (const Row& r : rows)
        T_SLP_CLIENT_vUpdateGenericMenu(directory, bAddItems, r.type, r.service, r.instance,
                                        r.packed, r.col3, r.col4);
}
void T_SLP_CLIENT_vReinitializeSelectorServiceMap(void) {}
void T_SLP_CLIENT_vCheckForPeersAndWarn(void) {}
BOOLEAN T_SLP_CLIENT_bManageNetworkConnection(int) {
    return TRUE;
}
void slp_connections_mail(GENERIC_MESSAGE*) {}
void slp_connections_new_data(const MESSAGE_NEW_DATA*) {}

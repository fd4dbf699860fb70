// Datagrams of the data-item broadcasts: each goes through the item packet
// check (korvid_ethernet_items) and, when it passes, through the hand-over
// the broadcast task calls into the NMEA 2000 source manager, the store and
// the GPS adaptor, without the task; then every catalogue item is read and
// converted and the loss check runs, as the views and the view task's tick
// would. The input is a run of records: two bytes of length
// (little-endian), that many bytes of datagram, and one byte that moves the
// instruments' clock on by that many hundred milliseconds.
#include "ethernet/items/t_ethbcast_packet.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "n2k/CAlarm.h"
#include "n2k/CNMEA2kData.h"
#include "n2k/CViewMgr.h"
#include "n2k/dataMgr.h"
#include "n2k/n2k_internal.h"
#include "n2k/nmea2ksource.h"
#include "n2k/u_nmea_adaptor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

U32 s_now = 1;
U32 fuzz_clock() {
    return s_now;
}

void set_up() {
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    n2k_set_clock_for_test(fuzz_clock);
    CNMEA2kData::pGetInstance()->vInitiaze();
    U_NMEA_Adaptor_vUnregisterToNMEA2kView(NMEA0183_GPS_DEVICE);
}

void drain(MBOX m) {
    while (MSGHEADER* h = L_MBOX_Receive(m))
        H_MEMORY_vFree(h);
}

// The broadcast task chooses one of the GPS sources it hears; here the
// first one heard in a run is chosen, so the items of every other source
// pass the GPS adaptor by as they do in the unit.
char s_chosenGps[N2K_SOURCE_TEXT];
bool s_bGpsChosen = false;

bool chosen_gps_item(U32 dataId, U32, const char* sourceInfo) {
    if (!s_bGpsChosen && u32GetSourceType(dataId) == e_NMEA2kSourceGPS) {
        std::memcpy(s_chosenGps, sourceInfo, sizeof s_chosenGps);
        s_bGpsChosen = true;
    }
    return s_bGpsChosen && std::memcmp(s_chosenGps, sourceInfo, sizeof s_chosenGps) == 0;
}

void read_everything() {
    CNMEA2kData* data = CNMEA2kData::pGetInstance();
    for (const DATA_SOURCE_PROPERTY& row : sNema2KDataProperty) {
        DB_DATA_TYPE v{};
        v.RawData = N2K_NO_VALUE;
        U32 stamp = 0;
        DataMgr_bGetData(row.DataId, &v, &stamp);
        data->bGetValue(row.DataId, &v);
        char unit[N2K_UNIT_TEXT];
        data->bGetUnit(row.DataId, unit);
    }
    CViewMgr::GetInstance()->OnTick();
    char gsa[100], g[5][100];
    U_NMEA_Adaptor_bFetchSatellites(gsa, g[0], g[1], g[2], g[3], g[4]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = (set_up(), true);
    (void)once;
    NMEA2kSource_bInit();
    s_bGpsChosen = false;
    size_t at = 0;
    while (at + 2 <= size) {
        size_t len = data[at] | (static_cast<size_t>(data[at + 1]) << 8);
        at += 2;
        if (len > size - at) len = size - at;
        ETH_SINGLE_DATA_ITEM_PACKET item;
        if (T_ETHBCAST_bCheckPacket(data + at, static_cast<U32>(len), &item))
            NMEA2kSource_bTakeNetworkItem(item.dataId, item.dataType, item.value, item.sourceInfo,
                                          chosen_gps_item);
        at += len;
        if (at < size) s_now += 100u * data[at++];
        read_everything();
        drain(M_ALARM);
        drain(M_NMEA);
    }
    return 0;
}

// The payloads of the GPS sharing messages.
#include "nmea/net_wire/t_nmea_net_wire.h"

namespace {

const G_DATA_TYPE* const DT_NMEA_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32,
                                                               nullptr};

} // namespace

const G_DATA_TYPE DT_NMEA_REQUEST_DATA = {"DT_NMEA_REQUEST_DATA",
                                          G_DF_STRUCT,
                                          G_DU_NONE,
                                          1,
                                          nullptr,
                                          nullptr,
                                          static_cast<int>(sizeof(NMEA_REQUEST_DATA_TYPE)),
                                          4,
                                          DATATYPE_STANDARD_OPS,
                                          nullptr,
                                          DT_NMEA_REQUEST_DATA_MEMBER_LIST};
const G_DATA_TYPE DT_DATASTR = {
    "DT_DATASTR",          G_DF_STRING, G_DU_NONE, 1, nullptr, nullptr, 4, 1,
    DATATYPE_STANDARD_OPS, nullptr,     nullptr};

// The messages of the GPS sharing service as another unit sends them: the
// first byte picks the row of the service's table (a subscription, a
// sentence, a status), the rest is its payload, read by the row's
// descriptor alone. A sentence read ends within its payload, as the NMEA
// task takes its length before it copies it to its parser
// (fuzz_nmea_sentences takes the parser).
#include "../support/gmsg_payload.h"
#include "nmea/net_wire/t_nmea_net_wire.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgmsg::parse_payload(data, size, {&DT_NMEA_REQUEST_DATA, &DT_DATASTR, &DT_GMSG_STATUS},
                            [&](const G_DATA_TYPE* type, void* record) {
                                if (type != &DT_DATASTR || !record) return;
                                if (strlen(static_cast<const char*>(record)) >= size)
                                    __builtin_trap();
                            });
    return 0;
}

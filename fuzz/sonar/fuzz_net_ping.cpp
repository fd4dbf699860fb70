// libFuzzer target: datagrams of another unit's ping stream as the network
// ping reception takes them. The first byte picks the stream's group
// (239.0, 239.2 or 239.4, or one that names no source); the rest is the
// body. Every ping that reaches processing must lie inside its descriptor's
// buffer, and every input must leave the pool of 21 descriptors whole and
// no allocator block behind.
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_mem.h"
#include "core/l_sema.h"
#include "core/l_utils.h"
#include "sonar/t_n_ping_internal.h"
#include "sonar/t_n_process.h"
#include "sonar/t_net_ping_receive.h"

#include <cstdio>
#include <cstring>

namespace {

BOOLEAN no_network(const GMSG_ADDRESS*, GMSG_ID_TYPE, void*, BOOLEAN) {
    return TRUE;
}

void drain_processing() {
    while (MSGHEADER* h = L_MBOX_Receive(M_PROCESS)) {
        PING_DESCRIPTOR* d = reinterpret_cast<PING_MESSAGE*>(h)->pReturnDescriptor;
        // Only pings the processing chain takes reach it.
        if (ping_refusal(d, true) != nullptr) __builtin_trap();
        volatile U8 sum = 0;
        for (U32 i = 0; i < d->u32NumberOfSamples; ++i)
            sum = static_cast<U8>(sum + d->pu8RawSonarData[i]);
        ping_put_back(d);
        H_MEMORY_vDumpMail(h);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x123, P_NORMAL);
    ping_reset();
    vInitialisePingDescriptorQueue();
    net_ping_receive_reset();
    net_ping_set_sender(no_network);
    U_PING_vSetSystemState(STATE_NORMAL_RUN);
    GMSG_ADDRESS server;
    GMSG_vMakeSocketAddress(&server, 0x1405A8C0, 50688);
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s) {
        U_PING_vSetServerAddress(server, s);
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, s);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kGroups[] = {"239.0.5.20", "239.2.5.20", "239.4.5.20", "239.7.5.20"};
    S32 before[NUM_MAPS + 1];
    for (MAP m = 1; m <= NUM_MAPS; ++m)
        before[m] = L_MEM_GetFreeCount(m);
    {
        MSG_SUDP_IN_RECEIVE mail = {};
        mail.header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
        std::snprintf(mail.mcastAddress, sizeof mail.mcastAddress, "%s", kGroups[data[0] & 3]);
        mail.u32MessageLength = static_cast<U32>(size - 1);
        mail.cpMessageBody = static_cast<U8*>(H_MEMORY_pvMalloc(size));
        std::memcpy(mail.cpMessageBody, data + 1, size - 1);
        net_ping_receive_one(&mail);
        if (mail.cpMessageBody != nullptr) __builtin_trap(); // the body is the receiver's
    }
    drain_processing();
    if (L_QUEUE_Inquire(Q_PING) != static_cast<S32>(PING_DESCRIPTOR_COUNT)) __builtin_trap();
    for (MAP m = 1; m <= NUM_MAPS; ++m)
        if (L_MEM_GetFreeCount(m) != before[m]) __builtin_trap(); // an allocator block leaked
    return 0;
}

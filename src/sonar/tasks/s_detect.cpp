// Transducer detection on the device: the test ping sent, its frames read.
#include "sonar/tasks/s_detect.h"

#include "core/runtime/l_utils.h"
#include "platform/services/h_coproc.h"
#include "sonar/signal/s_detect_attempts.h"
#include "sonar/client/s_transducer.h"

namespace {

U32 read_device(U8* block) {
    const U32 n = H_COPROC_u32Transfer(block, COPROC_PING_BLOCK_SIZE, RECEIVE_FROM_COPROC);
    return n == 0xFFFFFFFFu ? 0 : n;
}

} // namespace

BOOLEAN S_DETECT_bTransducerConnected(void) {
    H_COPROC_vInitialize();
    if (opt_fake_transducer) return FALSE;
    if (!S_TRANSDUCER_bIsDefaultTransducer()) return TRUE;
    U8* block = gpu8NonCachedDataBlock;
    if (!block) return FALSE;
    read_device(block);
    s_detect_build_test_frame(block);
    H_COPROC_u32Transfer(block, COPROC_MULTI_TX_SIZE, SEND_TO_COPROC);
    read_device(block);
    return s_detect_attempts(block, read_device);
}

// Receiver filter band by beam.
#include "core/runtime/l_utils.h"
#include "platform/services/dd_empty.h"
#include "platform/services/h_platform.h"

void H_BPF_vSetReceiverCenterFrequency(U8 u8Beam, U32) {
    switch (u8Beam) {
    case 0:
        DD_BPF_vSetHigh();
        break;
    case 1:
    case 2:
    case 3:
    case 255:
        DD_BPF_vSetLow();
        break;
    default:
        ERROR_error("./Working/SOURCE/h_bpf", 123, "Invalid beam");
        U_RESET_vReset(FALSE, FALSE);
    }
}

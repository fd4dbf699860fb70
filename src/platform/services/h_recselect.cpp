// Transducer elements to the receiver by beam.
#include "core/runtime/l_utils.h"
#include "platform/services/dd_empty.h"
#include "platform/services/h_platform.h"

void H_RECSELECT_vConnectElementToReceiver(U8 u8Beam, U32) {
    switch (u8Beam) {
    case 0:
    case 1:
    case 255:
        DD_RECSELECT_vDualBeam();
        break;
    case 2:
        DD_RECSELECT_vLeftBeam();
        break;
    case 3:
        DD_RECSELECT_vRightBeam();
        break;
    default:
        ERROR_error("./Working/SOURCE/h_recselect", 184, "Invalid beam");
        U_RESET_vReset(FALSE, FALSE);
    }
}

// Receiver bandwidth: only the code is kept on this board.
#include "core/runtime/l_utils.h"
#include "platform/services/dd_empty.h"
#include "platform/services/h_platform.h"

namespace {
U8 s_u8BandwidthControl = 0;

void apply(U8 u8Code) {
    if (u8Code > 3) {
        ERROR_error("./Working/SOURCE/Platform/OMAP3515/dd_mute", 126, "Invalid bandwidth");
        U_RESET_vReset(FALSE, FALSE);
    }
}
} // namespace

void DD_MUTE_vSetupPin(void) {}
void DD_MUTE_vRequestBandwidth(U8 u8Code) {
    s_u8BandwidthControl = u8Code;
}
void DD_MUTE_vSetBandwidth(U8 u8Code) {
    apply(u8Code);
}
void DD_PING_vRestoreBandwidth(void) {
    apply(s_u8BandwidthControl);
}

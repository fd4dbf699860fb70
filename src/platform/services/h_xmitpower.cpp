// Transmit power by depth.
#include "platform/services/h_platform.h"

TXPOWER H_XMITPOWER_eSelectTransmitPower(F32 fDepthInMetres) {
    if (fDepthInMetres < 15.0f) return TXPOWER_LOW;
    if (fDepthInMetres <= 55.0f) return TXPOWER_MED;
    return TXPOWER_HI;
}

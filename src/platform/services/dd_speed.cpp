// The paddle-wheel driver: "/dev/pwheel0" gives the running pulse count.
#include "core/runtime/byte_cursor.h"
#include "core/runtime/l_utils.h"
#include "host/devices/host_dev.h"
#include "platform/services/h_speed.h"

#include <cstring>
#include <fcntl.h>

namespace {
int s_nHandle = -1;
U32 s_u32LastCount = 0;
BOOLEAN s_bPrimed = FALSE;
} // namespace

void DD_SPEED_vInit(void) {
    s_nHandle = host_open("/dev/pwheel0", O_RDONLY);
    if (s_nHandle < 0) {
        ERROR_error("./Working/SOURCE/Platform/OMAP3515/dd_speed", 71, "DD_SPEED_vInit open?");
        U_RESET_vReset(FALSE, FALSE);
    }
}

U32 DD_SPEED_u32GetPulses(void) {
    U8 b[4];
    if (s_nHandle < 0 || host_read(s_nHandle, b, 4) != 4) return 0;
    const U32 count = ByteReader(b, sizeof b).u32le(); // the running pulse count
    if (!s_bPrimed) {
        s_bPrimed = TRUE;
        s_u32LastCount = count;
        return 0;
    }
    U32 d = count - s_u32LastCount;
    s_u32LastCount = count;
    return d;
}

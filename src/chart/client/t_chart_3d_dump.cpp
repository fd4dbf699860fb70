// The read of the 3D chart's graphics plane for a screen dump, which the
// display driver makes under the overlay. It needs nothing of the chart
// libraries, so it stands below the platform with the chart's other client
// calls.
#include "chart/client/chart_client.h"
#include "host/devices/host_dev.h"

#include <cstddef>
#include <fcntl.h>

namespace {

constexpr size_t kPlaneBytes = 800 * 480 * 2;

} // namespace

void T_CHART_3D_vDumpActiveDisplayBuffer(U32* pu32Buffer) {
    if (!pu32Buffer) return;
    const int fd = host_open("/dev/fb0", O_RDONLY);
    if (fd <= 0) return;
    auto* out = reinterpret_cast<unsigned char*>(pu32Buffer);
    size_t done = 0;
    while (done < kPlaneBytes) {
        const ssize_t n = host_read(fd, out + done, kPlaneBytes - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    host_close(fd);
}

// Start-up of the host board.
#include "host/host_setup.h"

#include "core/l_utils.h"
#include "host/host_board.h"

void host_board_setup() {
    if (host_root().empty()) return;
    for (const char* dir : {"/dev", "/sys", "/mnt", "/tmp", "/etc/network", "/host", "/cards"}) {
        if (!host_make_dirs(host_map_path(dir)))
            log_me("host: cannot create %s", host_map_path(dir).c_str());
    }
    // The working directory (KORVID_CWD or the mapped default) is made by
    // its own lookup.
    L_UTILS_cpGetPathnamePtr();
}

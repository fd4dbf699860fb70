// Start-up of the host board.
#include "host/host_setup.h"

#include "core/l_utils.h"
#include "host/host_board.h"

#include <filesystem>
#include <system_error>

namespace {

// What the factory puts into the unit's flash store (the sonar simulator's
// recording) is written at build time into a folder laid out like the root;
// files the root already has are left alone.
void copy_factory_files() {
#ifdef KORVID_FACTORY_DIR
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(KORVID_FACTORY_DIR, ec)) return;
    fs::copy(KORVID_FACTORY_DIR, host_root(),
             fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    if (ec) log_me("host: cannot copy the factory files: %s", ec.message().c_str());
#endif
}

} // namespace

void host_board_setup() {
    if (host_root().empty()) return;
    for (const char* dir : {"/dev", "/sys", "/mnt", "/tmp", "/etc/network", "/host", "/cards"}) {
        if (!host_make_dirs(host_map_path(dir)))
            log_me("host: cannot create %s", host_map_path(dir).c_str());
    }
    // The working directory (KORVID_CWD or the mapped default) is made by
    // its own lookup.
    L_UTILS_cpGetPathnamePtr();
    copy_factory_files();
}

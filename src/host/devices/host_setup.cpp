// Start-up of the host board.
#include "host/devices/host_setup.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "host/base/host_board.h"

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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

// The factory writes a unit's serial number (date code, line, unit id) and
// leaves the MAC placeholder 1, from which the unit derives its id. On a
// PC, KORVID_SERIAL (12 digits: 6 date code, 2 line, 4 unit id) stands in
// for the factory, so that units tested together differ. Written as
// stored values: a value the unit has stored since wins.
void factory_identity() {
    const char* serial = std::getenv("KORVID_SERIAL");
    if (serial != nullptr && *serial == '\0') return; // set empty: a unit without one
    if (serial == nullptr || std::strlen(serial) != 12 || std::strspn(serial, "0123456789") != 12) {
        if (serial != nullptr) log_me("host: KORVID_SERIAL wants 12 digits, not \"%s\"", serial);
        return;
    }
    auto part = [&](int at, int n) {
        return static_cast<U32>(
            std::strtoul(std::string(serial + at, static_cast<size_t>(n)).c_str(), nullptr, 10));
    };
    H_DATABASE_bUpdateValueU32(FCID("SEDU"), part(0, 6), P_NVR);
    H_DATABASE_bUpdateValueU32(FCID("SEIU"), part(6, 2), P_NVR);
    H_DATABASE_bUpdateValueU32(FCID("SENU"), part(8, 4), P_NVR);
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 1, P_NVR);
}

} // namespace

void host_board_setup() {
    factory_identity();
    if (host_root().empty()) return;
    for (const char* dir : {"/dev", "/sys", "/mnt", "/tmp", "/etc/network", "/host", "/cards"}) {
        if (!host_make_dirs(host_map_path(dir)))
            log_me("host: cannot create %s", host_map_path(dir).c_str());
    }
    // The unit runs again: the mark of the last power-off goes.
    unlink(host_map_path("/host/powered-off").c_str());
    // The working directory (KORVID_CWD or the mapped default) is made by
    // its own lookup.
    L_UTILS_cpGetPathnamePtr();
    copy_factory_files();
}

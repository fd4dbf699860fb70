// The software versions the autopilot reports, kept where every reader can
// link them: the link task writes them, the accessory inventory and the
// network updater read them.
#include "autopilot/common/t_quillon_version.h"
#include "autopilot/client/u_quillon.h"

#include <atomic>

namespace {
std::atomic<U16> s_u16QuillonSwVersion{0};
std::atomic<U16> s_u16RemoteSwVersion{0};
} // namespace

U16 T_QUILLON_u16GetVersion(void) {
    return s_u16QuillonSwVersion.load();
}

U16 T_QUILLON_u16GetRemoteSwVersion(void) {
    return s_u16RemoteSwVersion.load();
}

void t_quillon_set_controller_version(U16 u16Version) {
    s_u16QuillonSwVersion.store(u16Version);
}

void t_quillon_set_remote_version(U16 u16Version) {
    s_u16RemoteSwVersion.store(u16Version);
}

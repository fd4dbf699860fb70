// The view task's freeze of the 3D chart around a frozen screen capture, in
// a file of its own so that a test program can record the calls instead.
#include "chart/client/chart_client.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"

// Synchronous: the 3D chart has taken the freeze (or the thaw) when it
// returns.
void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze) {
    auto* m = static_cast<MSG_FREEZE_3D_LAYER*>(H_MEMORY_pvMalloc(sizeof(MSG_FREEZE_3D_LAYER)));
    m->header.Cmd = CMD_ID_FREEZE_3D_LAYER;
    m->bFreeze = bFreeze;
    L_MBOX_SendWait(M_CHART3D, &m->header.msghdr, 3, SEMA_3D_FREEZE);
    H_MEMORY_vFree(m);
}

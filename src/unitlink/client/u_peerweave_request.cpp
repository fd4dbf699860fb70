// Requests of other tasks to the navigation link task.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "unitlink/client/u_peerweave_shared.h"

#include <cstring>

void peerweave_request(PeerweaveRequest request, const void* pPayload, size_t size) {
    auto* m =
        static_cast<GATEWAY_DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GATEWAY_DATA_MESSAGE)));
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = GW_NO_DATA;
    m->datasrc = static_cast<U32>(request);
    if (pPayload) {
        m->gwdata = H_MEMORY_pvMalloc(static_cast<U32>(size));
        memcpy(m->gwdata, pPayload, size);
    }
    L_MBOX_Send(M_GATEWAY_NAV, &m->msg.msghdr, MSG_PRIORITY_NORMAL, 0);
}

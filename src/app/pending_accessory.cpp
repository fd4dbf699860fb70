// The downrigger driver is not built yet: no downrigger link is attached
// here, so there is nothing to send, and what the linked unit sends of its
// own is not shown.
#include "accessory/t_downrigger.h"

void T_DOWNRIGGER_vGatewayUnitFound(BOOLEAN) {}
void T_DOWNRIGGER_vSyncConfig2Peerweave(void) {}
DOWNRIGGER_CONTROL* T_DOWNRIGGER_pGetDownriggerConfig(int) {
    return nullptr;
}
void T_DOWNRIGGER_vLoadDownriggerOpData(DR_OPERATIONAL_DATA* pData) {
    *pData = DR_OPERATIONAL_DATA{};
}
VTP_CONTROL* T_DOWNRIGGER_pGetVTPData(int) {
    return nullptr;
}

// The barometer and downrigger drivers are not built yet: no barometer or
// downrigger link is attached here, so there is nothing to send, and what
// the linked unit sends of its own is not shown.
#include "accessory/t_barometer.h"
#include "accessory/t_downrigger.h"

void T_BAROMETER_vGatewayUnitFound(BOOLEAN) {}
void T_BAROMETER_vSyncConfig2Peerweave(void) {}
void T_BAROMETER_vSyncTrend2Peerweave(void) {}
void T_BAROMETER_vClearHistory(void) {}
void T_BAROMETER_vCheckBarometerAlarms(U8) {}
void T_BAROMETER_vLoadTrendData(const U16*) {}
void T_BAROMETER_vLoadSampleData(const U16*) {}
void T_BAROMETER_vLoadCurrentTrend(void) {}
void T_BAROMETER_vTrendNextSample(void) {}
void T_BAROMETER_vUpdateDatabase(void) {}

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

// The recording fake of the barometer and downrigger drivers
// (fakes/accessory_drivers.h).
#include "fakes/accessory_drivers.h"

#include "accessory/bus/t_barometer.h"

FakeAccessoryDrivers g_fake_accessory_drivers;

namespace {

void note(std::string what) {
    g_fake_accessory_drivers.barometer_calls.push_back(std::move(what));
}

} // namespace

void T_BAROMETER_vGatewayUnitFound(BOOLEAN b) {
    note(b ? "found" : "lost");
}
void T_BAROMETER_vSyncConfig2Peerweave(U32) {
    note("sync config");
}
void T_BAROMETER_vSyncTrend2Peerweave(U32) {
    note("sync trend");
}
void T_BAROMETER_vClearHistory(void) {
    note("clear");
}
void T_BAROMETER_vCheckBarometerAlarms(U8 b) {
    note("self-test " + std::to_string(b));
}
void T_BAROMETER_vLoadTrendData(const U16* r) {
    note("trend " + std::to_string(r[0]));
}
void T_BAROMETER_vLoadSampleData(const U16* r) {
    note("sample " + std::to_string(r[0]));
}
void T_BAROMETER_vLoadCurrentTrend(void) {}
void T_BAROMETER_vTrendNextSample(void) {}
void T_BAROMETER_vUpdateDatabase(void) {}
void T_DOWNRIGGER_vGatewayUnitFound(BOOLEAN) {}
void T_DOWNRIGGER_vSyncConfig2Peerweave(void) {
    FakeAccessoryDrivers& f = g_fake_accessory_drivers;
    for (int i = 0; i < f.downrigger_count; ++i)
        f.downriggers[i].bSyncPending = TRUE;
}
DOWNRIGGER_CONTROL* T_DOWNRIGGER_pGetDownriggerConfig(U8 n) {
    FakeAccessoryDrivers& f = g_fake_accessory_drivers;
    return n < f.downrigger_count ? &f.downriggers[n] : nullptr;
}
void T_DOWNRIGGER_vLoadDownriggerOpData(DR_OPERATIONAL_DATA* d) {
    *d = DR_OPERATIONAL_DATA{};
    d->u16NumDRs = static_cast<U16>(g_fake_accessory_drivers.downrigger_count);
}
VTP_CONTROL* T_DOWNRIGGER_pGetVTPData(U8) {
    return nullptr;
}

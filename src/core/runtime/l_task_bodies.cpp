// The bodies of the tasks that the unit keeps in its table but that do no
// work: they end at once, or (the converter task) swallow their mail.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_task.h"

void rtxcbug(void) {}

void T_ADC_vMain(void) {
    for (;;)
        H_MEMORY_vDumpMail(L_MBOX_ReceiveWait(M_ADC));
}

#define KORVID_ENDS_AT_ONCE(name)                                                                  \
    void name(void) {                                                                              \
        L_TASK_Terminate(0);                                                                       \
    }

KORVID_ENDS_AT_ONCE(T_DUMMY_vMain)
KORVID_ENDS_AT_ONCE(T_3D_HISTORY_vMain)
KORVID_ENDS_AT_ONCE(T_3D_PROCESS_vMain)
KORVID_ENDS_AT_ONCE(T_3D_HISTORY_RENDER_vMain)
KORVID_ENDS_AT_ONCE(T_DEVELOPMENT_vMain)
KORVID_ENDS_AT_ONCE(T_BATHYMETRY_vMain)
KORVID_ENDS_AT_ONCE(T_SOUND_vMain)
KORVID_ENDS_AT_ONCE(T_SLPD_vMain)
KORVID_ENDS_AT_ONCE(T_SOCKET_vMain)
KORVID_ENDS_AT_ONCE(T_XDUCERID_vMain)
KORVID_ENDS_AT_ONCE(T_DRIFTNODE_vMain)
KORVID_ENDS_AT_ONCE(T_MSSCONTROL_vMain)
KORVID_ENDS_AT_ONCE(T_MSS_UPDATER_vMain)
KORVID_ENDS_AT_ONCE(T_MSSBCAST_vMain)

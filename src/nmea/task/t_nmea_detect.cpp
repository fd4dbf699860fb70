// A receiver was heard: the fix indicator and the current source are kept
// alive, the receiver's type and status key are set. The first detection of
// the run tells the navigation task that a GPS exists.
#include "nmea/task/t_nmea.h"

#include "nmea/ais/t_nmea_ais.h"
#include "nmea/task/t_nmea_internal.h"

#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "graphics/icons.h"
#include "ui/client/u_menu.h"
#include "lang/gps.h"

namespace {

BOOLEAN s_bFirstDetectionDone = FALSE;

} // namespace

void T_NMEA_vGPSDetected(NMEA_PORT_INFO* pNMEAPortInfo) {
    NMEA_PORT_INFO* p = pNMEAPortInfo;
    if (!p) return;
    if (!s_bFirstDetectionDone) {
        s_bFirstDetectionDone = TRUE;
        nmea_register_diag_view(nullptr, nullptr, nullptr);
        U_MENU_bRegisterTab(&lang::Nav, NAV_TAB_PRIORITY, &NavTab_icon, M_BASIC);
        T_NMEA_vRegenerateGPSSourcePriorityMenu();
        L_SEMA_Signal(SEMA_GPS_DETECTED);
    }
    U32 fix = 0;
    if (!H_DATABASE_bFetchU32(FCID("IPFI"), &fix, nullptr, nullptr)) fix = 0;
    // Written back so the fix indicator lives on while fix sentences arrive.
    nmea_put_u32(FCID("IPFI"), fix, p->GPSWritePriority, D_UNKNOWN);
    nmea_put_u32(FCID("CGPS"), p->eSourceID, p->GPSWritePriority, D_UNKNOWN);
    if (p->eGPSType == GPS_TYPE_COMPASS && fix != 0 && s_balready_disconnected) {
        H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), GPS_TYPE_COMPASS, P_NORMAL, D_UNKNOWN,
                                        nullptr, DB_NO_TIMEOUT);
        s_balready_disconnected = FALSE;
    }
    p->nWarmStarts = 0;
    p->nDataTimeout = 0;
    if (p->eGPSType == GPS_TYPE_DISCONNECTED) p->eGPSType = GPS_TYPE_LEGACY;
    if (p->fcidGPSStatus)
        H_DATABASE_bUpdateEverythingU32(p->fcidGPSStatus, p->eGPSType, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    if (p->eSourceID == ID_EXTERNAL_GPS) {
        nmea_set_ext_gps_connected();
        if (p->pSerialInfo) s_aPortStatusArray[p->pSerialInfo->u8Port & 3].bLocked = TRUE;
    }
    L_MUTEX_LockWait(RES_AIS_DATA);
    T_NMEA_vAisCalculateCollisionValue();
    L_MUTEX_Unlock(RES_AIS_DATA);
}

// The weather view task is not built yet. Its entry does the least the
// weather data task needs of it: its own key TX05, the receiver's driver key
// XX05 naming the data task (without it the bus manager never announces
// the receiver), and the alert radius setting SWLA (without it the radius is
// 0 and no weather is ever near the boat). Every mail it gets, the data
// task's tile hand-overs among them, it disposes of at once.
#include "core/h_database.h"
#include "core/l_mbox.h"
#include "core/l_task.h"
#include "core/l_utils.h"
#include "core/mail_payload.h"
#include "core/u_convert.h"
#include "lang/weather.h"

void T_XMWEATHER_vMain(void) {
    log_me("pending: %s is not built yet", str_tasks[L_TASK_GetID(0)]);
    db_publish_task_mailbox(FCID("TX05"), M_XMWEATHER, "XMWeather Task Maibox");
    if (H_DATABASE_bUpdateEverythingU32(FCID("XX05"), M_XMWEATHER_DATA, P_NORMAL, D_MAILBOX,
                                        lang::XM_Weather, DB_NO_TIMEOUT)) {
        ERROR_error("./Working/SOURCE/t_xmweather", __LINE__,
                    "Somebody else registered the XMWeather Accessory");
        U_RESET_vReset(FALSE, FALSE);
    }
    DB_DATA_TYPE radius{};
    radius.fVal = static_cast<F32>(dConvertToInternal(60.0, D_DISTANCE, U_STAT_MILES));
    const DB_ATTRIBUTES a{D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(FCID("SWLA"), &radius, P_DEFAULT_SETTING, &a);
    for (;;)
        mail_dispose(L_MBOX_ReceiveWait(M_XMWEATHER));
}

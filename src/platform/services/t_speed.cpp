// The speed task.
#include "platform/services/t_speed.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/model_features.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/system.h"
#include "lang/units.h"
#include "platform/services/h_speed.h"
#include "platform/services/service_rows.h"
#include "platform/services/u_platform_ui.h"
#include "radar/client/radar_client.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_fonts.h"
#include "ui/framework/u_info.h"
#include "ui/client/menu_rows.h"
#include "ui/client/u_view.h"

#include <cstdlib>
#include <mutex>

namespace {

constexpr FOURCHARID kSCAS = FCID("SCAS"), kSUDS = FCID("SUDS"), kSUSP = FCID("SUSP"),
                     kSFSP = FCID("SFSP"), kSTLD = FCID("STLD"), kSTLT = FCID("STLT"),
                     kISTW = FCID("ISTW"), kISPD = FCID("ISPD"), kITLS = FCID("ITLS"),
                     kBSTW = FCID("BSTW"), kBSPD = FCID("BSPD"), kBTLX = FCID("BTLX"),
                     kCCST = FCID("CCST"), kISOG = FCID("ISOG");

// Texts of this task, from the unit's text table.
LANG_TEXT& txtSpeedCal = lang::Speed_Calibration;
LANG_TEXT& txtWaterSpeed = lang::Water_Speed;
LANG_TEXT& txtSpeed = lang::Speed;
LANG_TEXT& txtTriplog = lang::Triplog;

constexpr float kDemoSteps[10] = {1.25f,  1.0f,  0.75f,  0.5f,  0.25f,
                                  -0.25f, -0.5f, -0.75f, -1.0f, -1.25f};

std::mutex s_tripLock; // the reset runs in the menu task's thread
S32 s_s32SpeedCalibration = 0;
F32 s_fTimeLogDistance = 0.0f;
U32 s_u32TimeLogTime = 0;
TICKS s_remainder = 0;
TICKS s_tripStamp = 0;
TIMER_INFO* s_pTimer = nullptr;
BOOLEAN s_bPOS_mode = FALSE;
BOOLEAN s_bInlinetest_mode = FALSE;
BOOLEAN s_bSpeedDetected = FALSE;
BOOLEAN s_bFirstReading = FALSE;
BOOLEAN s_bWaterSpeedDetected = FALSE;
BOOLEAN s_bRunning = FALSE;
F32 s_fDemoSpeed = 4.0f;

DB_ATTRIBUTES attrs(DATA_TYPE t, const char* const* text, U32 timeout) {
    return DB_ATTRIBUTES{t, text, timeout};
}

bool read_state(U32& state) {
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchU32(kCCST, &state, &valid, nullptr) && valid;
}

void register_units_menus() {
    using service_rows::ROW;
    if (MODEL_bDomesticModel()) {
        register_menu_row_choices(service_rows::row(ROW::UNITS_SPEED),
                                  service_rows::kHomeSpeedUnits);
        register_menu_row(service_rows::row(ROW::UNITS_DISTANCE_HOME));
    } else {
        register_menu_row(service_rows::row(ROW::UNITS_SPEED));
        register_menu_row(service_rows::row(ROW::UNITS_DISTANCE));
    }
}

void first_speed(F32 speed) {
    s_bSpeedDetected = TRUE;
    register_units_menus();
    register_menu_action_row(service_rows::row(service_rows::ROW::TRIP_LOG_RESET),
                             T_SPEED_vResetTripLog);
    H_DATABASE_bUpdateEverythingVoidPointer(kBTLX,
                                            reinterpret_cast<void*>(&IBRF_vRenderTripLogInfoBox),
                                            P_NORMAL, D_POINTER, txtTriplog, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(kBSPD, kISPD, P_NORMAL, D_FCID, txtSpeed, DB_NO_TIMEOUT);
    BOOLEAN shown = FALSE, valid = FALSE;
    if (s_bPOS_mode || !H_DATABASE_bFetchBoolean(kSFSP, &shown, &valid, nullptr) || !shown) {
        if (platform_ui().pfDisplayInInfoBox(kBSPD, 4))
            H_DATABASE_bUpdateValueBoolean(kSFSP, TRUE, P_NORMAL);
    }
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    std::lock_guard<std::mutex> lock(s_tripLock);
    L_TIMER_GetElapsed(&s_tripStamp);
    s_remainder = 0;
    H_DATABASE_bUpdateEverythingFloat(kISPD, speed, P_NORMAL, D_SPEED, txtSpeed, 2);
    DB_DATA_TYPE d;
    d.fVal = 0.0f;
    DB_ATTRIBUTES a = attrs(D_DISTANCE, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_vReadOrSetDefault(kSTLD, &d, P_NORMAL, &a);
    s_fTimeLogDistance = d.fVal;
    d.u32Val = 0;
    a = attrs(D_TIME, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_vReadOrSetDefault(kSTLT, &d, P_NORMAL, &a);
    s_u32TimeLogTime = d.u32Val;
    F32 avg = s_u32TimeLogTime ? s_fTimeLogDistance / static_cast<F32>(s_u32TimeLogTime) : 0.0f;
    H_DATABASE_bUpdateEverythingFloat(kITLS, avg, P_NORMAL, D_SPEED, nullptr, DB_NO_TIMEOUT);
}

void trip_update(F32 speed) {
    std::lock_guard<std::mutex> lock(s_tripLock);
    TICKS elapsed = L_TIMER_GetElapsed(&s_tripStamp);
    s_remainder += elapsed;
    s_fTimeLogDistance += speed * 0.001f * static_cast<F32>(elapsed);
    if (s_remainder >= 1000) {
        s_u32TimeLogTime += s_remainder / 1000;
        s_remainder %= 1000;
    }
    H_DATABASE_bUpdateValueFloat(kISPD, speed, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(kSTLD, s_fTimeLogDistance, P_NORMAL);
    H_DATABASE_bUpdateValueU32(kSTLT, s_u32TimeLogTime, P_NORMAL);
    double t = static_cast<double>(s_u32TimeLogTime) + s_remainder * 0.001;
    F32 avg =
        s_u32TimeLogTime ? static_cast<F32>(static_cast<double>(s_fTimeLogDistance) / t) : 0.0f;
    H_DATABASE_bUpdateValueFloat(kITLS, avg, P_NORMAL);
}

void handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        if (s_pTimer) {
            L_TIMER_Stop(s_pTimer);
            L_TIMER_Release(s_pTimer);
            s_pTimer = nullptr;
        }
        break;
    case CMD_ID_NEW_DATA: {
        auto* n = reinterpret_cast<MESSAGE_NEW_DATA*>(m);
        if (n->FourCharId == kSCAS) s_s32SpeedCalibration = n->dbValue.s32Val;
        if (n->FourCharId == kCCST) s_bPOS_mode = n->dbValue.u32Val == STATE_POINT_OF_SALE;
        break;
    }
    case CMD_ID_RESET_POS:
        T_SPEED_vSetDefaultSettings(TRUE);
        break;
    case CMD_ID_RUN_SYSTEM: {
        U32 state;
        if (!s_bRunning && read_state(state)) {
            s_bInlinetest_mode = state == STATE_INLINE_TEST;
            s_bPOS_mode = state == STATE_POINT_OF_SALE;
            s_bRunning = TRUE;
        }
        H_DATABASE_bRegisterForDataWithConditions(kCCST, M_SPEED, TRUE, FALSE, FALSE);
        // The trip log restored from the store reads as a distance and a
        // time before the first speed arrives.
        db_type_stored(kSTLD, D_DISTANCE);
        db_type_stored(kSTLT, D_TIME);
        break;
    }
    default:
        break;
    }
}

} // namespace

void T_SPEED_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
    U32 prio = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    H_DATABASE_bUpdateEverythingS32(kSCAS, 0, prio, D_PERCENT, txtSpeedCal, DB_NO_TIMEOUT);
    static const UNIT_TYPE distUnits[] = {U_STAT_MILES, U_NAUT_MILES_FT};
    H_DATABASE_vCheckForValidUnits(kSUDS, distUnits, 2, U_STAT_MILES);
    H_DATABASE_bUpdateEverythingU32(kSUDS, MODEL_bDomesticModel() ? U_STAT_MILES : U_KM, prio,
                                    D_UNITS, nullptr, DB_NO_TIMEOUT);
    static const UNIT_TYPE speedUnits[] = {U_MPH, U_KNOTS};
    H_DATABASE_vCheckForValidUnits(kSUSP, speedUnits, 2, U_MPH);
    H_DATABASE_bUpdateEverythingU32(kSUSP, MODEL_bDomesticModel() ? U_MPH : U_KPH, prio, D_UNITS,
                                    nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingBoolean(kSFSP, FALSE, prio, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void T_SPEED_vResetTripLog(void) {
    {
        std::lock_guard<std::mutex> lock(s_tripLock);
        s_fTimeLogDistance = 0.0f;
        H_DATABASE_bUpdateValueFloat(kSTLD, 0.0f, P_NORMAL);
        s_u32TimeLogTime = 0;
        H_DATABASE_bUpdateValueU32(kSTLT, 0, P_NORMAL);
    }
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_SPEED_vPollSensor(void) {
    U32 state;
    if (read_state(state) && state == STATE_PLAYBACK) return;
    F32 wheel = 0.0f;
    BOOLEAN wheelValid = H_SPEED_bGetSpeed(&wheel);
    if (!wheelValid && s_bPOS_mode) {
        s_fDemoSpeed += kDemoSteps[rand() % 10];
        if (s_fDemoSpeed > 9.9f || s_fDemoSpeed < 4.0f) s_fDemoSpeed = 4.0f;
        wheel = s_fDemoSpeed;
        wheelValid = TRUE;
    }
    if (s_bInlinetest_mode) s_bFirstReading = TRUE;
    F32 water = 0.0f;
    if (wheelValid) {
        water = wheel * (1.0f + static_cast<F32>(s_s32SpeedCalibration) * 0.01f);
        if (!s_bFirstReading) {
            s_bFirstReading = TRUE;
        } else if (!s_bWaterSpeedDetected) {
            s_bWaterSpeedDetected = TRUE;
            register_menu_row(service_rows::row(service_rows::ROW::SPEED_CALIBRATION));
            H_DATABASE_bUpdateEverythingU32(kBSTW, kISTW, P_NORMAL, D_FCID, txtWaterSpeed,
                                            DB_NO_TIMEOUT);
            L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
            H_DATABASE_bUpdateEverythingFloat(kISTW, water, P_NORMAL, D_SPEED, txtWaterSpeed, 4);
        } else {
            H_DATABASE_bUpdateValueFloat(kISTW, water, P_NORMAL);
        }
    } else {
        s_bFirstReading = FALSE;
    }
    F32 speed;
    F32 sog;
    BOOLEAN sogValid = FALSE;
    if (H_DATABASE_bFetchFloat(kISOG, &sog, &sogValid, nullptr) && sogValid)
        speed = sog;
    else if (wheelValid)
        speed = water;
    else
        return;
    if (!s_bSpeedDetected)
        first_speed(speed);
    else
        trip_update(speed);
}

void IBRF_vRenderTripLogInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
    F32 v;
    if (!pBitmap || !ppt || !H_DATABASE_bFetchFloat(kISPD, &v, nullptr, nullptr)) return;
    S32 x = ppt->x, y = ppt->y;
    const bool radar = T_RADAR_bIsMyRadarInfoView(static_cast<U32>(U_VIEW_eCurrentView()));
    platform_ui().pfDrawInfoBar(pBitmap, 156, 94, x, y,
                                radar ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR);
    const COLOR rule = gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[129] : 0;
    POINT p{x + 4, y + 59};
    G_BOX_vDrawFilled(pBitmap, rule, &p, 148, 2);
    POINT ip{x + 4, y + 90 - triplog_icon.nHeight};
    G_ICON_vPut(pBitmap, &triplog_icon, &ip);
    const FONT_DEF* value = f15x21_font_def_ptr;
    const FONT_DEF* units = std_16x17_font_def_ptr;
    platform_ui().pfDrawInfoBox(pBitmap, 156, 33, x, y + 61, kSTLT, value, value, IBS_NONE,
                                INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
    POINT vp{x + 77, y + 4};
    G_BOX_vDrawFilled(pBitmap, rule, &vp, 2, 55);
    platform_ui().pfDrawInfoBox(pBitmap, 77, 59, x, y, kSTLD, value, units, IBS_NONE,
                                INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
    platform_ui().pfDrawInfoBox(pBitmap, 77, 59, x + 79, y, kITLS, value, units, IBS_NONE,
                                INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
}

void T_SPEED_vMain(void) {
    db_publish_task_mailbox(FCID("TSPD"), M_SPEED, "Speed Task Maibox");
    T_SPEED_vSetDefaultSettings(FALSE);
    S32 cal = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchS32(kSCAS, &cal, &valid, nullptr) && valid) s_s32SpeedCalibration = cal;
    if (!H_DATABASE_bRegisterForDataWithConditions(kSCAS, M_SPEED, TRUE, FALSE, FALSE)) {
        ERROR_error(__FILE_NAME__, __LINE__, "T_SPEED: Database problem");
        U_RESET_vReset(FALSE, FALSE);
    }
    H_SPEED_vInit();
    s_pTimer = L_TIMER_Start(L_TIMER_Allocate(), 1000, 1000, SEMA_TIMER_SPEED);
    static const SEMA list[] = {SEMA_MBOX_SPEED, SEMA_TIMER_SPEED, 0};
    for (;;) {
        ERC s = L_SEMA_WaitMultiple(list);
        if (s == SEMA_MBOX_SPEED) {
            while (MSGHEADER* h = L_MBOX_Receive(M_SPEED)) {
                handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
                H_MEMORY_vDumpMail(h);
            }
        } else if (s == SEMA_TIMER_SPEED) {
            if (!s_bRunning) {
                U32 state;
                if (read_state(state) && state == STATE_INLINE_TEST) {
                    s_bRunning = TRUE;
                    s_bInlinetest_mode = TRUE;
                    s_bPOS_mode = FALSE;
                    T_SPEED_vPollSensor();
                }
            } else {
                T_SPEED_vPollSensor();
            }
        }
    }
}

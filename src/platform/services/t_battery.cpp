// The supply-voltage monitor.
#include "platform/services/t_battery.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "lang/system.h"
#include "lang/units.h"
#include "platform/services/service_rows.h"
#include "platform/services/t_tone.h"
#include "ui/framework/t_alarm.h"
#include "ui/client/menu_rows.h"

namespace {

constexpr FOURCHARID kAD05 = FCID("AD05"), kSLBV = FCID("SLBV"), kIVLT = FCID("IVLT"),
                     kBVLT = FCID("BVLT"), kTALR = FCID("TALR"), kTKBD = FCID("TKBD");

// Texts of this task, from the unit's text table.
LANG_TEXT& txtLowVoltage = lang::Low_Voltage;
LANG_TEXT& txtVoltage = lang::Voltage;
LANG_TEXT& txtInputVoltageHigh = lang::Input_Voltage_High;

U32 s_u32AdcTimeOut = 0;
U32 s_u32AlarmMailbox = 0;
F32 s_fLowVoltageAlarmSetpoint = 8.0f;
BOOLEAN s_bBatAlarmActive = FALSE;
BOOLEAN s_bWaitingForShutdown = FALSE;
BOOLEAN s_bHighVoltageWarning = FALSE;
U8 s_u8LowCount = 0;

void send_alarm(ALARM_PRIORITY prio, const char* text, TONE_SEQUENCE tone) {
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = prio;
    m->pMessageString = text;
    m->InitialToneID = tone;
    L_MBOX_Send(static_cast<MBOX>(s_u32AlarmMailbox), &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void send_clear(ALARM_PRIORITY prio) {
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = prio;
    L_MBOX_Send(static_cast<MBOX>(s_u32AlarmMailbox), &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void on_reading(const MESSAGE_NEW_DATA* n) {
    if (!n->bValid) {
        ERROR_error(__FILE_NAME__, __LINE__, "BATTERY_VOLTAGE_ADC data lost");
        U_RESET_vReset(FALSE, FALSE);
    }
    F32 v = T_BATTERY_fVoltsOfReading(n->dbValue.u32Val);
    if (v < 8.0f) {
        ++s_u8LowCount; // wraps from 255 to 0
        if (s_u8LowCount >= 2) {
            MBOX kbd = db_task_mailbox(kTKBD);
            if (kbd != 0) {
                auto* m = static_cast<MSG_SHUTDOWN*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SHUTDOWN)));
                m->Cmd = CMD_ID_SHUTDOWN;
                L_MBOX_Send(kbd, &m->msghdr, MSG_PRIORITY_NORMAL, 0);
                s_bWaitingForShutdown = TRUE;
            }
        }
    } else {
        s_u8LowCount = 0;
    }
    const int lang = nCurrentLanguage;
    if (v >= 18.0f && !s_bHighVoltageWarning) {
        send_alarm(VOLTAGE_HIGH_WARNING, txtInputVoltageHigh[lang], TONE_USE_CUSTOM);
        s_bHighVoltageWarning = TRUE;
    } else if (v < 18.0f && s_bHighVoltageWarning) {
        send_clear(VOLTAGE_HIGH_WARNING);
        s_bHighVoltageWarning = FALSE;
    }
    if (s_fLowVoltageAlarmSetpoint > 8.0f) {
        if (v <= s_fLowVoltageAlarmSetpoint && !s_bBatAlarmActive) {
            send_alarm(LOW_BATTERY_ALARM, txtLowVoltage[lang], TONE_GENERAL_ALERT);
            s_bBatAlarmActive = TRUE;
        } else if (v > s_fLowVoltageAlarmSetpoint && s_bBatAlarmActive) {
            s_bBatAlarmActive = FALSE;
        }
    }
    U32 timeout = s_u32AdcTimeOut * 2;
    H_DATABASE_bUpdateEverythingFloat(kIVLT, v, P_NORMAL, D_VOLTAGE, txtVoltage,
                                      timeout ? timeout : 1);
}

void handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_RESET_POS:
        H_DATABASE_bUpdateValueFloat(kSLBV, 8.0f, P_NORMAL);
        break;
    case CMD_ID_RUN_SYSTEM:
        register_menu_row(service_rows::row(service_rows::ROW::LOW_BATTERY_ALARM));
        break;
    case CMD_ID_NEW_DATA: {
        auto* n = reinterpret_cast<MESSAGE_NEW_DATA*>(m);
        if (n->FourCharId == kAD05) {
            on_reading(n);
        } else if (n->FourCharId == kSLBV) {
            s_bBatAlarmActive = FALSE;
            s_fLowVoltageAlarmSetpoint = n->dbValue.fVal;
            if (s_fLowVoltageAlarmSetpoint <= 8.0f) send_clear(LOW_BATTERY_ALARM);
        }
        break;
    }
    default:
        break;
    }
}

// Polls every millisecond until the item exists.
void wait_for(FOURCHARID key, DB_ATTRIBUTES* extras, U32* value) {
    for (;;) {
        DB_DATA_TYPE d;
        if (H_DATABASE_bFetch(key, &d, nullptr, extras)) {
            if (value) *value = d.u32Val;
            return;
        }
        L_TASK_Deactivate();
        L_CLOCK_Sleep(1);
        L_TASK_Activate();
    }
}

} // namespace

F32 T_BATTERY_fVoltsOfReading(U32 u32Ad05) {
    U32 raw = u32Ad05 >> 6;
    U32 hundredths = (420u * raw + 4398u) / 100u;
    return static_cast<F32>(hundredths) * 0.01f;
}

void T_BATTERY_vMain(void) {
    s_bWaitingForShutdown = FALSE;
    db_publish_task_mailbox(FCID("TBAT"), M_BATTERY, "Battery Task Maibox");
    H_DATABASE_bRegisterForDataWithConditions(kAD05, M_BATTERY, TRUE, TRUE, TRUE);
    DB_ATTRIBUTES a{};
    wait_for(kAD05, &a, nullptr);
    s_u32AdcTimeOut = a.u32TimeOut;
    DB_DATA_TYPE d;
    d.fVal = 8.0f;
    DB_ATTRIBUTES sa{D_VOLTAGE, txtLowVoltage, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(kSLBV, &d, P_NORMAL, &sa);
    s_fLowVoltageAlarmSetpoint = d.fVal;
    if (!H_DATABASE_bFetch(kBVLT, nullptr, nullptr, nullptr))
        H_DATABASE_bUpdateEverythingU32(kBVLT, kIVLT, P_NORMAL, D_FCID, txtVoltage, DB_NO_TIMEOUT);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    H_DATABASE_bRegisterForDataWithConditions(kSLBV, M_BATTERY, TRUE, TRUE, TRUE);
    s_bBatAlarmActive = FALSE;
    wait_for(kTALR, nullptr, &s_u32AlarmMailbox);
    static const SEMA list[] = {SEMA_MBOX_BATT, 0};
    while (!s_bWaitingForShutdown) {
        if (L_SEMA_WaitMultiple(list) != SEMA_MBOX_BATT) continue;
        while (MSGHEADER* h = L_MBOX_Receive(M_BATTERY)) {
            handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
            H_MEMORY_vDumpMail(h);
        }
    }
    for (;;) {
        MSGHEADER* h = L_MBOX_ReceiveWait(M_BATTERY);
        if (h) H_MEMORY_vDumpMail(h);
    }
}

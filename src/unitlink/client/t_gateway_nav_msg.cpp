// The unit link's alarm and feedback messages, shown by the alarm task, and
// the buffer their texts are composed in.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "platform/services/t_tone.h"
#include "ui/framework/t_alarm.h"
#include "unitlink/client/t_gateway_nav_msg.h"

#include <atomic>

namespace {

constexpr FOURCHARID kTALR = FCID("TALR");

// The alarm task keeps the pointer it is given, so the text lives here.
char s_acMsgBuffer[GATEWAY_MSG_BUFFER_SIZE];
std::atomic<bool> s_bUIMsgActive{false};

void post_set(const char* pText, bool bFeedback) {
    const MBOX alarm = db_task_mailbox(kTALR);
    if (alarm == 0) return;
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = GATEWAY_UI_ALARM;
    m->pMessageString = pText;
    if (bFeedback) {
        // No tone: a custom tone without its bursts.
        m->pFunctionAlarmCancel = T_GATEWAY_NAV_vUI_MsgCancelled;
    } else {
        m->InitialToneID = TONE_GENERAL_ALERT;
    }
    L_MBOX_Send(alarm, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void post_clear() {
    const MBOX alarm = db_task_mailbox(kTALR);
    if (alarm == 0) return;
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = GATEWAY_UI_ALARM;
    L_MBOX_Send(alarm, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

} // namespace

void T_GATEWAY_NAV_vSetGatewayAlarm(const char* pText) {
    post_set(pText, false);
    s_bUIMsgActive = true;
}

void T_GATEWAY_NAV_vSetGatewayFeedbackMsg(const char* pText) {
    // A new feedback message replaces the link's previous one.
    if (s_bUIMsgActive.exchange(false)) post_clear();
    post_set(pText, true);
    s_bUIMsgActive = true;
}

void T_GATEWAY_NAV_vClearGatewayFeedbackMsg(void) {
    post_clear();
    s_bUIMsgActive = false;
}

void T_GATEWAY_NAV_vUI_MsgCancelled(void) {
    s_bUIMsgActive = false;
}

char* T_GATEWAY_NAV_vGetGatewayMsgBuffer(void) {
    return s_acMsgBuffer;
}

// Depth alarms.
#include "sonar/tasks/s_depthalarm.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "platform/services/t_tone.h"
#include "ui/framework/t_alarm.h"
#include "sonar/tasks/s_depthalarm_internal.h"
#include "unitlink/task/t_gateway.h"

#define SAME_IN_ALL_LANGUAGES(s)                                                                   \
    { s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s }

LANG_TEXT Depth_Alarm = SAME_IN_ALL_LANGUAGES("Depth Alarm");
LANG_TEXT Remote_Depth_Alarm = SAME_IN_ALL_LANGUAGES("Remote Depth Alarm");

const TONE_BURST g_tDepthAlarmTone = {1, 2, {{{3500.0f, 2500.0f, 1500.0f}, 400, 50}}, 0};
const TONE_BURST g_tDepthAlarmReminderTone = {1, 1, {{{3500.0f, 2500.0f, 1500.0f}, 400, 1500}}, 0};

namespace {

LANG_TEXT kShallowWater2 = SAME_IN_ALL_LANGUAGES("Shallow Water2");
LANG_TEXT kDeepWater = SAME_IN_ALL_LANGUAGES("Deep Water");

// The alarm task's kinds of depth alarm (its alarm priorities).
constexpr ALARM_PRIORITY kDepthAlarm = DEPTH_ALARM;
constexpr ALARM_PRIORITY kRemoteDepthAlarm = REMOTE_DEPTH_ALARM;
constexpr U32 kStaleMs = 5000;

DEPTH_ALARM_STATE s_bAlarmActive[2] = {DEPTH_ALARM_CLEARED, DEPTH_ALARM_CLEARED};
// Restarted whenever a compared depth is in the alarm zone; both sources
// share it.
U32 s_u32LastTriggered = 0;
U32 s_u32LastTriggered2 = 0;

F32 hysteresis() {
    return static_cast<F32>(dConvertToInternal(10.0, D_DEPTH, U_FEET));
}

DEPTH_ALARM_STATE& state(DEPTH_SOURCE src) {
    return s_bAlarmActive[src == DEPTH_SOURCE_REMOTE_DEPTH];
}

void set_state(DEPTH_SOURCE src, DEPTH_ALARM_STATE s, bool mail, const LANG_TEXT* text = nullptr) {
    state(src) = s;
    if (mail) vPostDepthAlarmMessage(src, s, text);
}

// The rule for one set point; TRUE when it has just raised the alarm.
bool shallow_rule(DEPTH_SOURCE src, F32 depth, F32 setPoint, U32 now, U32& stamp,
                  const LANG_TEXT* text) {
    const DEPTH_ALARM_STATE s = state(src);
    if (setPoint == 0.0f) {
        if (s == DEPTH_ALARM_ACTIVE) set_state(src, DEPTH_ALARM_CLEARED, true);
        return false;
    }
    if (depth <= setPoint) {
        stamp = now;
        if (s != DEPTH_ALARM_CLEARED) return false;
        set_state(src, DEPTH_ALARM_ACTIVE, true, text);
        return true;
    }
    if (s == DEPTH_ALARM_MANUALLY_CANCELLED) {
        set_state(src, DEPTH_ALARM_CLEARED, false);
    } else if (s == DEPTH_ALARM_ACTIVE &&
               (depth > setPoint + hysteresis() || now - stamp > kStaleMs)) {
        set_state(src, DEPTH_ALARM_CLEARED, true);
    }
    return false;
}

void deep_rule(DEPTH_SOURCE src, F32 depth, F32 deep, U32 now) {
    const DEPTH_ALARM_STATE s = state(src);
    if (deep == 0.0f) {
        if (s == DEPTH_ALARM_ACTIVE) set_state(src, DEPTH_ALARM_CLEARED, true);
        return;
    }
    if (depth >= deep) {
        s_u32LastTriggered2 = now;
        if (s == DEPTH_ALARM_CLEARED) set_state(src, DEPTH_ALARM_ACTIVE, true, &kDeepWater);
        return;
    }
    if (s == DEPTH_ALARM_MANUALLY_CANCELLED)
        set_state(src, DEPTH_ALARM_CLEARED, false);
    else if (s == DEPTH_ALARM_ACTIVE &&
             (depth < deep - hysteresis() || now - s_u32LastTriggered2 > kStaleMs))
        set_state(src, DEPTH_ALARM_CLEARED, true);
}

void tell_link(GATEWAY_DATA_IDS kind) {
    auto* m =
        static_cast<GATEWAY_DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GATEWAY_DATA_MESSAGE)));
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = kind;
    m->datasrc = 0; // no position source
    auto* one = static_cast<U8*>(H_MEMORY_pvMalloc(1));
    *one = 1;
    m->gwdata = one;
    L_MBOX_Send(M_GATEWAY, &m->msg.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void cancelled_by_user(DEPTH_SOURCE src) {
    state(src) = DEPTH_ALARM_MANUALLY_CANCELLED;
    tell_link(src == DEPTH_SOURCE_LOCAL_DEPTH ? GW_DP_Cancel_Depth_Alarm
                                              : GW_DP_Cancel_Remote_Depth_Alarm);
}

} // namespace

void vPostDepthAlarmMessage(DEPTH_SOURCE eDepthSource, DEPTH_ALARM_STATE AlarmState,
                            const LANG_TEXT* pAlarmMsg) {
    const MBOX alarm = db_task_mailbox(FCID("TALR"));
    if (alarm == 0) return;
    const bool local = eDepthSource == DEPTH_SOURCE_LOCAL_DEPTH;
    const ALARM_PRIORITY kind = local ? kDepthAlarm : kRemoteDepthAlarm;
    if (AlarmState != DEPTH_ALARM_ACTIVE) {
        auto* m =
            static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
        m->header.Cmd = CMD_ID_CLEAR_ALARM;
        m->Priority = kind;
        L_MBOX_Send(alarm, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
        return;
    }
    const LANG_TEXT* text = pAlarmMsg ? pAlarmMsg : local ? &Depth_Alarm : &Remote_Depth_Alarm;
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = kind;
    m->bExtended = FALSE;
    m->pMessageString = (*text)[nCurrentLanguage];
    m->InitialToneID = TONE_USE_CUSTOM;
    m->pInitialCustomTone = &g_tDepthAlarmTone;
    m->ReminderToneID = TONE_USE_CUSTOM;
    m->pReminderCustomTone = &g_tDepthAlarmReminderTone;
    m->pFunctionAlarmCancel = local ? vAlarmCancelledCallback : vRemoteAlarmCancelledCallback;
    L_MBOX_Send(alarm, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void s_depthalarm_compare_at(DEPTH_SOURCE eDepthSource, F32 fCurrentDepth, F32 fAlarmSetPoint,
                             U32 u32NowMs) {
    shallow_rule(eDepthSource, fCurrentDepth, fAlarmSetPoint, u32NowMs, s_u32LastTriggered,
                 nullptr);
}

void s_depth2alarm_compare_at(DEPTH_SOURCE eDepthSource, F32 fCurrentDepth, F32 fShallow, F32 fDeep,
                              U32 u32NowMs) {
    if (shallow_rule(eDepthSource, fCurrentDepth, fShallow, u32NowMs, s_u32LastTriggered2,
                     &kShallowWater2))
        return;
    deep_rule(eDepthSource, fCurrentDepth, fDeep, u32NowMs);
}

DEPTH_ALARM_STATE s_depthalarm_state(DEPTH_SOURCE eDepthSource) {
    return state(eDepthSource);
}

void s_depthalarm_reset(void) {
    s_bAlarmActive[0] = s_bAlarmActive[1] = DEPTH_ALARM_CLEARED;
    s_u32LastTriggered = s_u32LastTriggered2 = 0;
}

void S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE eDepthSource, F32 fCurrentDepth,
                                                       F32 fAlarmSetPoint) {
    s_depthalarm_compare_at(eDepthSource, fCurrentDepth, fAlarmSetPoint,
                            H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
}

void S_DEPTH2ALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE eDepthSource,
                                                        F32 fCurrentDepth,
                                                        F32 fShallowAlarmSetPoint,
                                                        F32 fDeepAlarmSetPoint) {
    s_depth2alarm_compare_at(eDepthSource, fCurrentDepth, fShallowAlarmSetPoint, fDeepAlarmSetPoint,
                             H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
}

void vAlarmCancelledCallback(void) {
    cancelled_by_user(DEPTH_SOURCE_LOCAL_DEPTH);
}

void vRemoteAlarmCancelledCallback(void) {
    cancelled_by_user(DEPTH_SOURCE_REMOTE_DEPTH);
}

void S_DEPTHALARM_vRemotelyCancelledDepthAlarm(void) {
    vPostDepthAlarmMessage(DEPTH_SOURCE_LOCAL_DEPTH, DEPTH_ALARM_CLEARED, nullptr);
    s_bAlarmActive[DEPTH_SOURCE_LOCAL_DEPTH] = DEPTH_ALARM_MANUALLY_CANCELLED;
}

void S_DEPTHALARM_vRemotelyCancelledRemoteDepthAlarm(void) {
    vPostDepthAlarmMessage(DEPTH_SOURCE_REMOTE_DEPTH, DEPTH_ALARM_CLEARED, nullptr);
    s_bAlarmActive[DEPTH_SOURCE_REMOTE_DEPTH] = DEPTH_ALARM_MANUALLY_CANCELLED;
}

void S_DEPTHALARM_vInitDepthAlarms(void) {}

// Navigation alarms: the tick's conditions become alarm mails to the alarm
// task, dismissals come back through the cancel call-backs, and the arrival
// and autopilot alarms are timed in navigation updates.
#include "nav/engine/t_nav_alarm.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "lang/nav.h"
#include "nav/note/t_nav_note.h"
#include "nmea/ais/t_nmea_ais.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr U32 kArrivalTicks = 5;

constexpr TONE_FREQUENCY kAlarmPitch = {3600.0f, 2600.0f, 1600.0f};
// Two short pulses, then two long ones as the reminder.
constexpr TONE_BURST kOffCourseBurst = {
    2, 1, {{kAlarmPitch, 150, 50}, {kAlarmPitch, 400, 150}, {}, {}, {}}, 0};
constexpr TONE_BURST kOffCourseReminderBurst = {
    2, 1, {{kAlarmPitch, 400, 150}, {kAlarmPitch, 400, 1500}, {}, {}, {}}, 0};

struct ShowDismiss {
    std::atomic<BOOLEAN> bShowing{FALSE};
    std::atomic<BOOLEAN> bDismissed{FALSE};
};

ShowDismiss s_OffCourse, s_Drift, s_QlOffCourse, s_QlArrival;
U32 s_u32QlOffCourseExpiry = 0, s_u32QlArrivalExpiry = 0;

// Past waypoint and arrival: one at a time, a shared expiry, and the arrival
// handling that runs once per raise. The cancel call-backs run in the alarm
// task, hence the lock around the hand-over.
std::recursive_mutex s_ArrivalLock;
BOOLEAN s_bPastWaypointShowing = FALSE;
BOOLEAN s_bArrivalShowing = FALSE;
BOOLEAN s_bArrivalFunctionRun = FALSE;
U32 s_u32ArrivalExpiry = 0;
NAV_ARRIVAL_FP s_pArrivalFunction = nullptr;

std::atomic<U32> s_u32AlarmTick{0};

// What each alarm carries.
struct AlarmRow {
    ALARM_PRIORITY prio;
    LANG_TEXT* text;
    BOOLEAN bBurst; // off-course bursts, else the general alert without reminder
    ALARM_CALLBACK_FP cancel;
};
const AlarmRow kAlarms[] = {
    {NAV_OFF_COURSE_ALARM, &lang::Off_Course_Alarm, TRUE, T_NAV_vOffCourseAlarmCancelled},
    {NAV_QL_OFFCOURSE_ALARM, &lang::Ql_Off_Course_Alarm, TRUE, T_NAV_vQlOffCourseAlarmCancelled},
    {NAV_PAST_WAYPOINT_ALARM, &lang::Past_Waypoint, FALSE, T_NAV_vPastWaypointAlarmCancelled},
    {NAV_ARRIVAL_ALARM, &lang::Arrival_Alarm, FALSE, T_NAV_vArrivalAlarmCancelled},
    {NAV_QL_ARRIVAL_ALARM, &lang::Nearing_Ql_End, FALSE, T_NAV_vQlArrivalAlarmCancelled},
    {NAV_DRIFT_ALARM, &lang::Drift_Alarm, TRUE, T_NAV_vDriftAlarmCancelled},
    {AIS_CPA_ALARM, nullptr, FALSE, T_NAV_vAisAlarmCancelled},
};

void update_plain(ShowDismiss& a, BOOLEAN bCondition, ALARM_PRIORITY prio) {
    if (bCondition && !a.bShowing) {
        a.bShowing = TRUE;
        T_NAV_vSetAlarm(prio, nullptr);
    } else if (!bCondition && a.bShowing) {
        a.bShowing = FALSE;
        if (a.bDismissed)
            a.bDismissed = FALSE;
        else
            T_NAV_vClearAlarm(prio);
    }
}

void update_timed(ShowDismiss& a, U32& expiry, BOOLEAN bCondition, ALARM_PRIORITY prio) {
    const U32 now = s_u32AlarmTick;
    if (bCondition && !a.bShowing) {
        a.bDismissed = FALSE;
        a.bShowing = TRUE;
        T_NAV_vSetAlarm(prio, nullptr);
        expiry = now + kArrivalTicks;
    } else if (bCondition && !a.bDismissed && expiry != 0 && now >= expiry) {
        T_NAV_vClearAlarm(prio);
    } else if (!bCondition && expiry != 0 && a.bShowing) {
        expiry = 0;
        a.bShowing = FALSE;
        if (!a.bDismissed) T_NAV_vClearAlarm(prio);
    }
}

} // namespace

void T_NAV_ALARM_vInit(void) {}

void T_NAV_vSetAlarm(ALARM_PRIORITY AlarmPriority, const char* pMessageString) {
    for (const AlarmRow& r : kAlarms) {
        if (r.prio != AlarmPriority) continue;
        const char* text = r.text ? navengine::text_of(r.text) : pMessageString;
        if (r.bBurst)
            navengine::send_alarm_mail(r.prio, text, TONE_USE_CUSTOM, &kOffCourseBurst,
                                       TONE_USE_CUSTOM, &kOffCourseReminderBurst, r.cancel);
        else
            navengine::send_alarm_mail(r.prio, text, TONE_GENERAL_ALERT, nullptr, TONE_USE_CUSTOM,
                                       nullptr, r.cancel);
        return;
    }
}

void T_NAV_vClearAlarm(ALARM_PRIORITY AlarmPriority) {
    navengine::send_clear_mail(AlarmPriority);
}

void T_NAV_vUpdateAlarms(BOOLEAN bOffCourse, BOOLEAN bDrift, BOOLEAN bPastWaypoint,
                         BOOLEAN bArrival, NAV_ARRIVAL_FP pArrivalFunction) {
    ++s_u32AlarmTick;
    update_plain(s_OffCourse, bOffCourse, NAV_OFF_COURSE_ALARM);
    update_plain(s_Drift, bDrift, NAV_DRIFT_ALARM);

    NAV_ARRIVAL_FP run = nullptr;
    void (*complete)(void) = nullptr;
    ALARM_PRIORITY toClear = NAV_ARRIVAL_ALARM;
    bool clear = false;
    {
        std::lock_guard<std::recursive_mutex> g(s_ArrivalLock);
        s_pArrivalFunction = pArrivalFunction;
        if ((bPastWaypoint || bArrival) && !s_bPastWaypointShowing && !s_bArrivalShowing) {
            if (bPastWaypoint) {
                s_bPastWaypointShowing = TRUE;
                T_NAV_vSetAlarm(NAV_PAST_WAYPOINT_ALARM, nullptr);
            } else {
                s_bArrivalShowing = TRUE;
                T_NAV_vSetAlarm(NAV_ARRIVAL_ALARM, nullptr);
            }
            s_bArrivalFunctionRun = FALSE;
            s_u32ArrivalExpiry = s_u32AlarmTick + kArrivalTicks;
        } else if ((s_bPastWaypointShowing || s_bArrivalShowing) &&
                   s_u32AlarmTick >= s_u32ArrivalExpiry && !s_bArrivalFunctionRun) {
            clear = true;
            toClear = s_bPastWaypointShowing ? NAV_PAST_WAYPOINT_ALARM : NAV_ARRIVAL_ALARM;
            complete = s_bPastWaypointShowing ? T_NAV_vPastWaypointAlarmCancelledComplete
                                              : T_NAV_vArrivalAlarmCancelledComplete;
            s_bArrivalFunctionRun = TRUE;
            run = s_pArrivalFunction;
            // Without an arrival handling nothing would ever reset the mark,
            // and no later arrival could alarm again.
            if (!run) s_bPastWaypointShowing = s_bArrivalShowing = FALSE;
        }
    }
    if (clear) T_NAV_vClearAlarm(toClear);
    if (run) run(complete);

    navengine::note_countdown_tick();
}

void T_NAV_vUpdateQuillonAlarms(BOOLEAN bArrival, BOOLEAN bOffCourse) {
    update_timed(s_QlArrival, s_u32QlArrivalExpiry, bArrival, NAV_QL_ARRIVAL_ALARM);
    update_timed(s_QlOffCourse, s_u32QlOffCourseExpiry, bOffCourse, NAV_QL_OFFCOURSE_ALARM);
}

void T_NAV_vUpdateAisAlarm(BOOLEAN bAisAlarm, ais_DeviceInfo* pAisInfo) {
    if (!pAisInfo) return;
    if (bAisAlarm && !pAisInfo->bAisAlarmActive) {
        // The field holds any language's label with the whole MMSI; only a
        // label far longer than the tables' would be cut.
        snprintf(pAisInfo->sAlarmString, sizeof pAisInfo->sAlarmString, "%s <%lu>",
                 navengine::text_of(&lang::AIS_Alarm_For),
                 static_cast<unsigned long>(pAisInfo->aisInfo.MMSI));
        pAisInfo->bAisAlarmActive = TRUE;
        T_NAV_vSetAlarm(AIS_CPA_ALARM, pAisInfo->sAlarmString);
    } else if (!bAisAlarm && pAisInfo->bAisAlarmActive) {
        pAisInfo->bAisAlarmActive = FALSE;
        if (pAisInfo->bAisAlarmCleared)
            pAisInfo->bAisAlarmCleared = FALSE;
        else
            T_NAV_vClearAlarm(AIS_CPA_ALARM);
    }
}

void T_NAV_vOffCourseAlarmCancelled(void) {
    s_OffCourse.bDismissed = TRUE;
}
void T_NAV_vDriftAlarmCancelled(void) {
    s_Drift.bDismissed = TRUE;
}
void T_NAV_vQlOffCourseAlarmCancelled(void) {
    s_QlOffCourse.bDismissed = TRUE;
}
void T_NAV_vQlArrivalAlarmCancelled(void) {
    s_QlArrival.bDismissed = TRUE;
}

namespace {
void arrival_dismissed(void (*complete)(void)) {
    NAV_ARRIVAL_FP run = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(s_ArrivalLock);
        if (s_bArrivalFunctionRun || !s_pArrivalFunction) return;
        s_bArrivalFunctionRun = TRUE;
        run = s_pArrivalFunction;
    }
    run(complete);
}
} // namespace

void T_NAV_vPastWaypointAlarmCancelled(void) {
    arrival_dismissed(T_NAV_vPastWaypointAlarmCancelledComplete);
}
void T_NAV_vArrivalAlarmCancelled(void) {
    arrival_dismissed(T_NAV_vArrivalAlarmCancelledComplete);
}
void T_NAV_vPastWaypointAlarmCancelledComplete(void) {
    std::lock_guard<std::recursive_mutex> g(s_ArrivalLock);
    s_bPastWaypointShowing = FALSE;
}
void T_NAV_vArrivalAlarmCancelledComplete(void) {
    std::lock_guard<std::recursive_mutex> g(s_ArrivalLock);
    s_bArrivalShowing = FALSE;
}

void T_NAV_vAisAlarmCancelled(void) {
    L_MUTEX_LockWait(RES_AIS_DATA);
    ais_DeviceInfo* p = nullptr;
    for (int i = 0; T_NMEA_bScanAisPoints(i, &p); ++i)
        if (p->bAisAlarmActive) p->bAisAlarmCleared = TRUE;
    L_MUTEX_Unlock(RES_AIS_DATA);
}

namespace navengine {
void reset_alarms_for_test(void) {
    for (ShowDismiss* a : {&s_OffCourse, &s_Drift, &s_QlOffCourse, &s_QlArrival}) {
        a->bShowing = FALSE;
        a->bDismissed = FALSE;
    }
    s_u32QlOffCourseExpiry = s_u32QlArrivalExpiry = 0;
    std::lock_guard<std::recursive_mutex> g(s_ArrivalLock);
    s_bPastWaypointShowing = s_bArrivalShowing = s_bArrivalFunctionRun = FALSE;
    s_u32ArrivalExpiry = 0;
    s_pArrivalFunction = nullptr;
    s_u32AlarmTick = 0;
    reset_notes_for_test();
}
} // namespace navengine

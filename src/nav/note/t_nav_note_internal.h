// What the navigation alarms share with the notes: the alarm mails, the
// current language's text and the note countdown.
#pragma once

#include "ui/framework/t_alarm.h"

namespace navengine {

const char* text_of(LANG_TEXT* t);
// Nothing is sent while the alarm task's key TALR is not published.
void send_alarm_mail(ALARM_PRIORITY prio, const char* text, TONE_SEQUENCE initial,
                     const TONE_BURST* pInitial, TONE_SEQUENCE reminder,
                     const TONE_BURST* pReminder, ALARM_CALLBACK_FP cancel);
void send_clear_mail(ALARM_PRIORITY prio);
// One navigation update: the shown note's countdown runs down and, at 0,
// the note (or error box) is cleared.
void note_countdown_tick(void);
void reset_notes_for_test(void);

} // namespace navengine

// Navigation notes and errors: a short text in the middle of the screen
// (or an error box) that counts down with the navigation updates, and the
// alarm mails the navigation alarms send through the same module.
#pragma once

#include "core/runtime/datatypes.h"
#include "ui/framework/t_alarm.h"

// Shows the text as it stands as a navigation note (countdown 5).
void T_NAV_ALARM_vSetNavUIRawNote(const char* pString);
void T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(const char* pString, int nUINoteCountdown);
// The current language's text with its first part in braces replaced by
// sParam (none or empty: the part just goes); at most 255 characters.
void T_NAV_vSetNavUINoteWithTimeout(LANG_TEXT* pMessageText, const char* sParam,
                                    int nUINoteCountdown, BOOLEAN bParamWyptName);
void T_NAV_vSetNavUINote(LANG_TEXT* pMessageText, const char* sParam, BOOLEAN bParamWyptName);
void T_NAV_vSetNavUIError(LANG_TEXT* pMessageText);
void T_NAV_vClearNavUIError(void);
void T_NAV_vUINoteCancelled(void);
void T_NAV_vUIErrorCancelled(void);
// The text the last note or error showed (the module's one buffer).
const char* T_NAV_pGetNavUINoteText(void);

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

// Navigation notes and errors: short texts shown by the alarm task under
// the one NAV_UI_ALARM identity, with a countdown that the navigation update
// runs down. The text goes through the module's one buffer.
#include "nav/note/t_nav_note.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace navengine {

const char* text_of(LANG_TEXT* t) {
    if (!t) return "";
    const char* s = (*t)[nCurrentLanguage];
    return s ? s : (*t)[0];
}

void send_alarm_mail(ALARM_PRIORITY prio, const char* text, TONE_SEQUENCE initial,
                     const TONE_BURST* pInitial, TONE_SEQUENCE reminder,
                     const TONE_BURST* pReminder, ALARM_CALLBACK_FP cancel) {
    const MBOX mbox = db_task_mailbox(FCID("TALR"));
    if (mbox == 0) return;
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(ALARM_SET_MESSAGE)));
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = prio;
    m->pMessageString = text;
    m->InitialToneID = initial;
    m->pInitialCustomTone = pInitial;
    m->ReminderToneID = reminder;
    m->pReminderCustomTone = pReminder;
    m->pFunctionAlarmCancel = cancel;
    if (L_MBOX_Send(mbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

void send_clear_mail(ALARM_PRIORITY prio) {
    const MBOX mbox = db_task_mailbox(FCID("TALR"));
    if (mbox == 0) return;
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(ALARM_CLEAR_MESSAGE)));
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = prio;
    if (L_MBOX_Send(mbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

} // namespace navengine

using namespace navengine;

namespace {

constexpr size_t kNoteBytes = 256;
constexpr int kDefaultNoteCountdown = 5;

char s_acNoteText[kNoteBytes];
std::atomic<int> s_nNoteCount{0};
std::atomic<int> s_nNoteCountdown{0};
std::atomic<BOOLEAN> s_bErrorShowing{FALSE};

void raise_note(const char* text, int countdown, BOOLEAN bError) {
    {
        // The buffer is the module's one note text; a later note replaces it.
        snprintf(s_acNoteText, sizeof s_acNoteText, "%s", text ? text : "");
    }
    const MBOX mbox = db_task_mailbox(FCID("TALR"));
    log_me("[%d]%s: %s", __LINE__, bError ? "T_NAV_vSetNavUIError" : "T_NAV_vSetNavUINote",
           s_acNoteText);
    if (!bError) {
        ++s_nNoteCount;
        s_nNoteCountdown = countdown;
    }
    if (mbox == 0) return;
    send_alarm_mail(NAV_UI_ALARM, s_acNoteText, TONE_USE_CUSTOM, nullptr, TONE_USE_CUSTOM, nullptr,
                    bError ? T_NAV_vUIErrorCancelled : T_NAV_vUINoteCancelled);
}

// The template up to its first '{', the parameter, and what follows the
// matching '}', cut to what the note buffer holds.
void substitute(const char* tmpl, const char* sParam, char* out, size_t outSize) {
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < outSize) out[n++] = c;
    };
    const char* p = tmpl;
    while (*p && *p != '{')
        put(*p++);
    if (*p == '{') {
        if (sParam)
            for (const char* q = sParam; *q; ++q)
                put(*q);
        while (*p && *p != '}')
            ++p;
        if (*p == '}') ++p;
        while (*p)
            put(*p++);
    }
    out[n] = 0;
}

} // namespace

namespace navengine {

void note_countdown_tick(void) {
    if (s_nNoteCountdown > 0 && --s_nNoteCountdown == 0) {
        send_clear_mail(NAV_UI_ALARM);
        s_nNoteCount = 0;
        s_bErrorShowing = FALSE;
    }
}

void reset_notes_for_test(void) {
    s_nNoteCount = 0;
    s_nNoteCountdown = 0;
    s_bErrorShowing = FALSE;
    s_acNoteText[0] = 0;
}

} // namespace navengine

// --- Notes -----------------------------------------------------------------------------

void T_NAV_ALARM_vSetNavUIRawNote(const char* pString) {
    raise_note(pString, kDefaultNoteCountdown, FALSE);
}

void T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(const char* pString, int nUINoteCountdown) {
    raise_note(pString, nUINoteCountdown, FALSE);
}

void T_NAV_vSetNavUINoteWithTimeout(LANG_TEXT* pMessageText, const char* sParam,
                                    int nUINoteCountdown, BOOLEAN) {
    char text[kNoteBytes];
    substitute(text_of(pMessageText), sParam, text, sizeof text);
    raise_note(text, nUINoteCountdown, FALSE);
}

void T_NAV_vSetNavUINote(LANG_TEXT* pMessageText, const char* sParam, BOOLEAN bParamWyptName) {
    T_NAV_vSetNavUINoteWithTimeout(pMessageText, sParam, kDefaultNoteCountdown, bParamWyptName);
}

void T_NAV_vSetNavUIError(LANG_TEXT* pMessageText) {
    if (s_bErrorShowing) send_clear_mail(NAV_UI_ALARM);
    raise_note(text_of(pMessageText), 0, TRUE);
    s_bErrorShowing = TRUE;
}

void T_NAV_vClearNavUIError(void) {
    send_clear_mail(NAV_UI_ALARM);
    s_bErrorShowing = FALSE;
}

void T_NAV_vUINoteCancelled(void) {
    if (s_nNoteCount > 0 && --s_nNoteCount == 0) s_nNoteCountdown = 0;
}

void T_NAV_vUIErrorCancelled(void) {
    s_bErrorShowing = FALSE;
}

const char* T_NAV_pGetNavUINoteText(void) {
    return s_acNoteText;
}

// The tone task.
#include "platform/services/t_tone.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "lang/system.h"
#include "platform/services/h_tone.h"
#include "platform/services/service_rows.h"
#include "ui/client/menu_rows.h"

namespace {

constexpr TONE_BURST toneTestBurst = {
    3,
    2,
    {{{2575, 1575, 875}, 100, 0}, {{1650, 650, 250}, 200, 100}, {{3500, 2500, 1500}, 100, 0}},
    1000};
constexpr TONE_BURST toneStartBurst = {1, 1, {{{1500, 1000, 500}, 50, 0}}, 0};
constexpr TONE_BURST toneKeyClickGood = {1, 1, {{{1390, 1010, 800}, 70, 0}}, 0};
constexpr TONE_BURST toneKeyClickBad = {
    2, 1, {{{1390, 1010, 830}, 70, 0}, {{1330, 990, 800}, 110, 0}}, 10};
constexpr TONE_BURST toneLargeFish = {1, 4, {{{4200, 2090, 1390}, 40, 20}}, 0};
constexpr TONE_BURST toneSmallFish = {1, 2, {{{3670, 1390, 810}, 40, 20}}, 0};
constexpr TONE_BURST toneGeneralAlert = {1, 3, {{{4140, 2070, 1380}, 150, 50}}, 0};
constexpr TONE_BURST toneAlarmAlert = {1, 1, {{{4140, 2070, 1380}, 150, 50}}, 0};

// Standard bursts by TONE_SEQUENCE (0: the caller's).
constexpr const TONE_BURST* kStandard[NUM_STANDARD_TONES] = {
    nullptr,        &toneTestBurst, &toneStartBurst, &toneKeyClickGood, &toneKeyClickBad,
    &toneLargeFish, &toneSmallFish, &toneSmallFish,  &toneGeneralAlert, &toneAlarmAlert};

constexpr FOURCHARID kSTON = FCID("STON"), kSTMD = FCID("STMD"), kCKCK = FCID("CKCK");

// Texts of this task, from the unit's text table.
LANG_TEXT& txtAlarmTone = lang::Alarm_Tone;
LANG_TEXT& txtToneMode = lang::Tone_Mode;

TONE_PITCH s_eTonePitch = PITCH_NORMAL;
TONE_MODE s_eToneMode = TONE_MODE_ALL;
BOOLEAN s_bKeyclickOn = TRUE;
TIMER_INFO* s_pclkTimer1 = nullptr;
const TONE_BURST* s_pCurrentBurst = nullptr;
U32 s_u32PulseSequence = 0;
U32 s_u32BurstSequence = 0;

F32 frequency(const TONE_FREQUENCY& f) {
    return s_eTonePitch == PITCH_HIGH ? f.fHigh : s_eTonePitch == PITCH_LOW ? f.fLow : f.fNormal;
}

void stop_timer() {
    if (s_pclkTimer1) L_TIMER_Stop(s_pclkTimer1);
}

void start_timer(TICKS ms, SEMA sema) {
    if (s_pclkTimer1) L_TIMER_Start(s_pclkTimer1, static_cast<S32>(ms), 0, sema);
}

void next_step() {
    const TONE_BURST* b = s_pCurrentBurst;
    if (!b) return;
    // Never more pulses than the record holds, whatever the caller says.
    U32 pulses = b->u32NumPulses > 5 ? 5 : b->u32NumPulses;
    if (s_u32PulseSequence >= pulses) {
        s_u32PulseSequence = 0;
        ++s_u32BurstSequence;
        if (s_u32BurstSequence != static_cast<U32>(b->s32RepeatCount) || b->s32RepeatCount == -1)
            start_timer(b->ticksSpaceBetweenBurstDuration, SEMA_TIMER_TONE2);
        else
            s_pCurrentBurst = nullptr;
        return;
    }
    const TONE_PULSE& p = b->tone[s_u32PulseSequence];
    H_TONE_vStartTone(frequency(p.sFreq));
    start_timer(p.ticksToneDuration, SEMA_TIMER_TONE1);
}

void start_burst(const TONE_BURST* b) {
    s_pCurrentBurst = b;
    s_u32PulseSequence = 0;
    s_u32BurstSequence = 0;
    stop_timer();
    next_step();
}

void pulse_ended() {
    H_TONE_vStopTone();
    stop_timer();
    if (!s_pCurrentBurst) return;
    const TONE_PULSE& p = s_pCurrentBurst->tone[s_u32PulseSequence < 5 ? s_u32PulseSequence : 4];
    start_timer(p.ticksSpaceDuration ? p.ticksSpaceDuration : 1, SEMA_TIMER_TONE2);
    ++s_u32PulseSequence;
}

void handle_new_data(const MESSAGE_NEW_DATA* n) {
    if (!n->bValid) return;
    if (n->FourCharId == kCKCK) {
        s_bKeyclickOn = n->dbValue.u32Val ? TRUE : FALSE;
    } else if (n->FourCharId == kSTON) {
        U32 v = n->dbValue.u32Val;
        if (v < PITCH_HIGH || v > PITCH_LOW) {
            H_DATABASE_bUpdateValueU32(kSTON, v != 0 ? PITCH_LOW : PITCH_HIGH, P_NORMAL);
        } else if (v != s_eTonePitch) {
            s_eTonePitch = static_cast<TONE_PITCH>(v);
            if (s_eToneMode != TONE_MODE_SILENT) start_burst(&toneTestBurst);
        }
    } else if (n->FourCharId == kSTMD) {
        s_eToneMode = static_cast<TONE_MODE>(n->dbValue.u32Val);
    }
}

void handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_PLAY_TONE: {
        auto* t = reinterpret_cast<MSG_PLAY_TONE*>(m);
        if (s_eToneMode == TONE_MODE_SILENT ||
            (s_eToneMode == TONE_MODE_ALARMS_ONLY && !t->bAlarmTone))
            break;
        const TONE_BURST* b = t->StandardToneID >= 1 && t->StandardToneID <= 9
                                  ? kStandard[t->StandardToneID]
                                  : t->pCustomTone;
        if (b) start_burst(b);
        break;
    }
    case CMD_ID_NEW_DATA:
        handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(m));
        break;
    case CMD_ID_RESET_POS:
        H_DATABASE_bUpdateValueU32(kSTON, PITCH_NORMAL, P_NORMAL);
        H_DATABASE_bUpdateValueU32(kSTMD, TONE_MODE_ALL, P_NORMAL);
        break;
    case CMD_ID_SHUTDOWN:
        H_TONE_vStopTone();
        break;
    default:
        break;
    }
}

} // namespace

U32 T_TONE_u32CalculateToneLength(TONE_SEQUENCE tone_sequence, const TONE_BURST* ptone_burst) {
    const TONE_BURST* b =
        tone_sequence >= 1 && tone_sequence <= 9 ? kStandard[tone_sequence] : ptone_burst;
    if (!b) return 0;
    U32 pulses = b->u32NumPulses > 5 ? 5 : b->u32NumPulses;
    U32 sum = 0;
    for (U32 i = 0; i < pulses; ++i)
        sum += b->tone[i].ticksToneDuration + b->tone[i].ticksSpaceDuration;
    return static_cast<U32>(b->s32RepeatCount) * (sum + b->ticksSpaceBetweenBurstDuration);
}

void T_TONE_vMain(void) {
    H_TONE_vInit();
    db_publish_task_mailbox(FCID("TTON"), M_TONE, "Tone Task Maibox");
    H_DATABASE_bUpdateEverythingU32(kSTON, PITCH_NORMAL, P_DEFAULT_SETTING, D_UNKNOWN, txtAlarmTone,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(kSTMD, TONE_MODE_ALL, P_DEFAULT_SETTING, D_UNKNOWN, txtToneMode,
                                    DB_NO_TIMEOUT);
    U32 v;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(kSTON, &v, &valid, nullptr) && valid && v >= PITCH_HIGH &&
        v <= PITCH_LOW)
        s_eTonePitch = static_cast<TONE_PITCH>(v);
    H_DATABASE_bRegisterForDataWithConditions(kSTON, M_TONE, TRUE, FALSE, FALSE);
    valid = FALSE;
    if (H_DATABASE_bFetchU32(kSTMD, &v, &valid, nullptr) && valid) {
        s_eToneMode = static_cast<TONE_MODE>(v);
    } else {
        s_eToneMode = TONE_MODE_ALL;
        H_DATABASE_bUpdateValueU32(kSTMD, TONE_MODE_ALL, P_NORMAL);
    }
    H_DATABASE_bRegisterForDataWithConditions(kSTMD, M_TONE, TRUE, FALSE, FALSE);
    s_bKeyclickOn = TRUE;
    H_DATABASE_bUpdateValueBoolean(kCKCK, TRUE, P_NORMAL);
    H_DATABASE_bRegisterForDataWithConditions(kCKCK, M_TONE, TRUE, FALSE, FALSE);
    register_menu_row(service_rows::row(service_rows::ROW::ALARM_TONE));
    register_menu_row(service_rows::row(service_rows::ROW::SOUND_CONTROL));
    s_pclkTimer1 = L_TIMER_Allocate();
    if (s_eToneMode == TONE_MODE_ALL) start_burst(&toneStartBurst);
    static const SEMA list[] = {
        SEMA_MBOX_TONE,         SEMA_TIMER_TONE1,      SEMA_TIMER_TONE2,
        SEMA_KEYCLICK_GOOD,     SEMA_KEYCLICK_BAD,     SEMA_FISH_ALARM_LARGE,
        SEMA_FISH_ALARM_MEDIUM, SEMA_FISH_ALARM_SMALL, 0};
    for (;;) {
        ERC s = L_SEMA_WaitMultiple(list);
        const bool idle = s_pCurrentBurst == nullptr;
        switch (s) {
        case SEMA_MBOX_TONE:
            while (MSGHEADER* h = L_MBOX_Receive(M_TONE)) {
                handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
                H_MEMORY_vDumpMail(h);
            }
            break;
        case SEMA_TIMER_TONE1:
            pulse_ended();
            break;
        case SEMA_TIMER_TONE2:
            stop_timer();
            next_step();
            break;
        case SEMA_KEYCLICK_GOOD:
            if (idle && s_bKeyclickOn && s_eToneMode == TONE_MODE_ALL)
                start_burst(&toneKeyClickGood);
            break;
        case SEMA_KEYCLICK_BAD:
            if (idle && s_bKeyclickOn && s_eToneMode == TONE_MODE_ALL)
                start_burst(&toneKeyClickBad);
            break;
        case SEMA_FISH_ALARM_LARGE:
            if (idle && s_eToneMode != TONE_MODE_SILENT) start_burst(&toneLargeFish);
            break;
        case SEMA_FISH_ALARM_MEDIUM:
        case SEMA_FISH_ALARM_SMALL:
            if (idle && s_eToneMode != TONE_MODE_SILENT) start_burst(&toneSmallFish);
            break;
        default:
            break;
        }
    }
}

// The tone task TONETASK: key clicks, fish alarms, alert tones, the
// start-up beep, the test tone and tone sequences a caller supplies, at one
// of three pitches and subject to the sound mode.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"

typedef struct {
    F32 fHigh;
    F32 fNormal;
    F32 fLow;
} TONE_FREQUENCY;

typedef struct {
    TONE_FREQUENCY sFreq;
    TICKS ticksToneDuration;
    TICKS ticksSpaceDuration;
} TONE_PULSE;

typedef struct {
    U32 u32NumPulses;   // at most 5
    S32 s32RepeatCount; // -1: without end
    TONE_PULSE tone[5];
    TICKS ticksSpaceBetweenBurstDuration;
} TONE_BURST;

typedef enum : U32 {
    TONE_USE_CUSTOM = 0,
    TONE_TEST = 1,
    TONE_START = 2,
    TONE_KEYCLICK_GOOD = 3,
    TONE_KEYCLICK_BAD = 4,
    TONE_LARGE_FISH = 5,
    TONE_MEDIUM_FISH = 6,
    TONE_SMALL_FISH = 7,
    TONE_GENERAL_ALERT = 8,
    TONE_ALARM_ALERT = 9,
    NUM_STANDARD_TONES = 10,
} TONE_SEQUENCE;

typedef enum : U32 { PITCH_HIGH = 1, PITCH_NORMAL = 2, PITCH_LOW = 3 } TONE_PITCH;
typedef enum : U32 { TONE_MODE_SILENT = 0, TONE_MODE_ALARMS_ONLY = 1, TONE_MODE_ALL = 2 } TONE_MODE;

typedef struct {
    GENERIC_MESSAGE header;
    U32 u32Priority;
    TONE_SEQUENCE StandardToneID;
    const TONE_BURST* pCustomTone; // must stay valid while it plays
    BOOLEAN bAlarmTone;
} MSG_PLAY_TONE;

// Length in ms of a tone sequence (one gap more than it plays); any thread.
U32 T_TONE_u32CalculateToneLength(TONE_SEQUENCE tone_sequence, const TONE_BURST* ptone_burst);

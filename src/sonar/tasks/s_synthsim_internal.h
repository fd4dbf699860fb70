// The simulator's recording reader and scene with their files and clock
// given: for the recording tools, the chain tool, tests and fuzzing.
#pragma once

#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"
#include "sonar/sim_record/s_synthsim_record.h"

// Plays this recording from its start (closing any other).
void s_synthsim_use_recording(const char* pcDataPath, const char* pcIndexPath);
// Closes the recording; the next ping opens the flash store's again.
void s_synthsim_close(void);
// TRUE once a whole pass of the recording found no good record.
BOOLEAN s_synthsim_recording_ended(void);
// How often the recording has started again from its first index entry.
U32 s_synthsim_laps(void);
// The next recorded ping (what S_SYNTHSIM_fSynthesizeReturn does with a
// descriptor); FALSE when no ping was given.
BOOLEAN s_synthsim_play_next(PING_DESCRIPTOR* pPing);

// The scene position and its clock.
void s_synthsim_set_counter(U32 u32Count);
U32 s_synthsim_counter(void);
// Advances the scene as if u32ElapsedMs had passed since the last advance.
void s_synthsim_advance(U32 u32ElapsedMs);
// The scene at the current position without touching its clock.
F32 s_synthsim_synthesize_at_counter(PING_DESCRIPTOR* pPing);

// The recording the tools write from the scene: one ping of the 200 kHz
// beam, then one of the 83 kHz beam, every SYNTHSIM_RECORDING_STEP counts
// (200 ms) round the whole scene, with rand() seeded by
// SYNTHSIM_RECORDING_SEED so every build writes the same bytes.
constexpr U32 SYNTHSIM_RECORDING_STEP = 10;
constexpr unsigned SYNTHSIM_RECORDING_SEED = 1;
constexpr BEAM SYNTHSIM_RECORDING_BEAMS[2] = {1, 0};
constexpr U32 SYNTHSIM_RECORDING_HZ[2] = {200000, 83000};

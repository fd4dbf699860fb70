// The sonar simulator: while the ping task simulates the coprocessor, each
// ping descriptor is filled with the next ping of a recording kept in the
// internal flash store ("SONARSIM/200_83.SON" and its index ".IDX"), played
// in a loop. A scripted scene (a lake bottom with fish, bait balls, a
// thermocline, weed and surface clutter) answers the depth query and makes
// the recording. Only the ping task calls it; the statics are not locked.
#pragma once

#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"

// Scene positions: one count per 20 ms, 0 to 7200.
constexpr U32 SYNTHSIM_SCENE_COUNTS = 7200;
// Every synthesised ping has this many samples.
constexpr U32 SYNTHSIM_SAMPLES = 2048;
// The fixed head of a recorded ping, before its samples.
constexpr U32 SYNTHSIM_RECORD_HEAD = 23;
// The recording in the internal flash store.
constexpr const char* SYNTHSIM_DATA_PATH = "/usr/korvid/SONARSIM/200_83.SON";
constexpr const char* SYNTHSIM_INDEX_PATH = "/usr/korvid/SONARSIM/200_83.IDX";

typedef struct {
    U32 u32PingCount;
    F32 fDepth; // metres
    U8 u8Size;  // 0 to 2
} SYNTHSIM_FISH;

// With a descriptor: the next recorded ping, 0. Without: advances the scene
// and returns its bottom depth in metres for beam 1.
F32 S_SYNTHSIM_fSynthesizeReturn(PING_DESCRIPTOR* pPing);
// The scene: with a descriptor it synthesises a ping of SYNTHSIM_SAMPLES
// samples (the caller sets beam, frequency and sample period; the raw
// buffer holds them) and returns its bottom depth.
F32 fSynthesizeReturn(PING_DESCRIPTOR* pPing);
F32 fGetCurrentDepthAndHardness(BEAM Beam, U32 u32CurrentPingCount, U8* pu8Hardness, F32* pfSlope);
void vSearchAndAddFish(PING_DESCRIPTOR* pPing, U32 u32PrevPingCount, U32 u32CurrentPingCount,
                       const SYNTHSIM_FISH* table, U32 u32TableLength);

// Bottom tracking across pings: the window test follows the bottom and
// builds a lock over consecutive pings; the second-return test recognises a
// shallow bottom by its echo at twice its depth.
#pragma once

#include "core/runtime/types.h"
#include "sonar/signal/s_depth.h"

typedef struct {
    U8 u8LockedCounter; // pings in a row with the bottom in the window; locked from 4
    U8 u8TallestLockedCounter;
    U32 u32DepthWindowSizeDividedBy2; // microseconds of echo time
    U32 u32PrevTallestDepthMicroseconds;
    U32 u32LastLockedDepthMicroseconds;
    U32 u32LastLockTimeMs;
    U64 u64LockedEnergy;
    U64 u64TallestEnergy;
} BOTTOMTRACKER;

constexpr U8 DEPTH_NO_CANDIDATE = 255;

// The index of the chosen candidate or 255; updates the tracker.
U8 S_DEPTHALGORITHMS_u8WindowTest(const TARGETCANDIDATE* pCandidates, U32 u32Candidates,
                                  U32 u32SamplePeriodMicroseconds,
                                  BOTTOMTRACKER* pBottomTrackerInfo, BOOLEAN bUsePeak,
                                  U32 u32TimeStampMs);
// The index of a candidate recognised by its second return, or 255. The
// standard form sets the tracker's locked depth on success; the modified
// form changes nothing.
U8 S_DEPTHALGORITHMS_u8SecondReturnTest(const TARGETCANDIDATE* pCandidates, U32 u32Candidates,
                                        U32 u32SamplePeriodMicroseconds,
                                        BOTTOMTRACKER* pBottomTrackerInfo,
                                        BOOLEAN bUseModifiedSecondReturnTest, BOOLEAN bUsePeak);

// The bottom depth finder: finds targets in a ping's gain-corrected
// samples, rates them by echo energy, lets the bottom tracker choose among
// the ten strongest and smooths the result over the last half second. Also
// the sorted candidate list and slope table fish extraction uses, and the
// standard display ranges. Runs in the processing task's thread; keeps
// per-beam state in module memory; no locks.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"

// Metres per second; 1463 (fresh water) until the processing task sets it.
// Read by the transmit builders, the depth finder, the trackers, fish
// identification and the depth-to-sample conversions.
extern U32 g_u32SpeedOfSoundInWater;

typedef struct {
    U32 u32StartIndex;
    U32 u32StopIndex;
    U32 u32PeakIndex; // first largest gain-corrected sample
    U8 u8TVGPeak;
    U8 u8RawPeak; // raw sample at the peak
    U32 u32ElongationMicroSeconds;
    U64 u64Energy;      // anti-log of (sample - threshold) over the samples above it
    U64 u64EnergyTotal; // anti-log of every sample
} TARGETCANDIDATE;

// Valid up to and including u32ValidUntilSample (26-microsecond samples).
typedef struct {
    U8 u8MinimumSlope;
    U32 u32ValidUntilSample;
} SLOPETESTVALUE;

constexpr U32 DEPTH_MAX_CANDIDATES = 10;
constexpr U32 SLOPE_TABLE_STEPS = 4;

extern const SLOPETESTVALUE g_BottomSlopeTestValues[SLOPE_TABLE_STEPS];
// Entry i: 4294967295 x 10^((i - 255) x 9 / 255), rounded (a sample step is
// 90/255 dB of power).
extern const U32* const g_pu32AntiLogTable;

// The bottom's echo time in microseconds (depth index x sample period), 0
// when there is none. The stop time is not used: the scan ends 5 samples
// before the end of the ping.
U32 S_DEPTH_u32FindDepth(const PING_DESCRIPTOR* pPing, U32 u32StartSearchMicroSeconds,
                         U32 u32StopSearchMicroSeconds);
// Fills the first u32NumberOfSamples bytes of pu8Threshold from pData.
void S_DEPTH_vMedianThreshold(const PING_DESCRIPTOR* pPing, U8* pu8Threshold, const U8* pData);
// Inserts a copy of *pCandidate before every entry of equal or smaller
// energy; discarded when it would fall off the end.
void S_DEPTH_vAddCandidateToList(TARGETCANDIDATE* pSortedCandidates, U32* pu32CandidatesInList,
                                 const TARGETCANDIDATE* pCandidate, U32 u32SizeOfList);
U8 S_DEPTH_u8GetMinimumSlopeValue(U32* pu32NextSlopeChangeIndex, U32 u32SamplesSinceTransmit,
                                  const SLOPETESTVALUE* pSlopeTable,
                                  U32 u32SamplePeriodMicroseconds);
// Feet, metres or fathoms; 11 for any other unit.
U16 S_DEPTH_u16SelectDepthRange(U16 u16DepthInAnyUnits, UNIT_TYPE uUnits);

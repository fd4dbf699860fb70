// One sonar return of one beam, as the recorder writes it and the player
// fills it.
#pragma once

#include "core/runtime/types.h"

// The most samples one ping of one beam carries.
constexpr U32 PING_MAX_SAMPLES = 55000;

// 0 the low-frequency down beam, 1 the 200 kHz down beam, 2 and 3 the side
// beams; 255 a ping of the short near-field transmission.
typedef U8 BEAM;
constexpr BEAM BEAM_SHORT_TRANSMIT = 255;

// Limits a fish seen only once must meet.
typedef struct {
    U8 u8MinPeakAmplitude;
    U8 u8MaxPeakAmplitude;
    BOOLEAN bRemovedFish;
    U32 u32MinElongationUs;
    U32 u32MaxElongationUs;
    U32 u32ElongationUs;
} FISH_CRITERIA;

typedef struct fishTargetList {
    U32 u32DepthInSamples; // sample index of the echo's peak
    U8 u8Size;             // 0 small, 1 medium, 2 large
    U8 u8Peak;
    BEAM beam;
    BOOLEAN bIgnoreThisFish;
    BOOLEAN bIdPlusThisFish;
    FISH_CRITERIA criteria;
    struct fishTargetList* pPreviousInstance;
} FISH_TARGET;

constexpr U32 FISH_TARGETS_PER_LIST = 6;

typedef struct {
    U8 u8NumberOfTargets;
    BOOLEAN bSimulatedFishList;
    FISH_TARGET target[FISH_TARGETS_PER_LIST];
} FISH_TARGET_LIST;

typedef struct {
    BOOLEAN bPositionValid;
    S32 s32LongitudeMM;
    S32 s32LatitudeMM;
} SONAR_PING_LOCATION;

typedef struct {
    BEAM Beam;
    U8 u8AdcChannel;
    U8 u8TransmitCycles;
    U8 u8TransmitPower;
    U32 u32NumberOfSamples;
    U8* pu8RawSonarData; // room for 55000 samples when the player fills it
    U8* pu8TvgdData;
    BOOLEAN bSimulated;
    U32 u32SamplePeriodMicroSeconds;
    U16 u16MilliSecondsBetweenPings;
    U16 u16MilliSecondsBeforeNextPing;
    SONAR_PING_LOCATION Location;
    F32 fDepthMetres;
    F32 fDepthOffsetFeet;
    U8 u8NoiseLevel;
    U8 u8PeakNoiseLevel;
    U8 u8Transducer;
    U32 u32TransmitFrequencyHertz;
    U32 u32TimeStampMilliSeconds;
    U8 u8BandwidthControl;
    U32 u32PingIndex;
    BOOLEAN bReversePing;
    U32 u32PPIPositionInfo;
    FISH_TARGET_LIST SimulatedFishList;
    BOOLEAN bIsLocal; // from this unit's own transducer or a recording
} PING_DESCRIPTOR;

// What the processing chain takes from a ping that comes from outside (a
// card recording, another unit). A ping beyond these limits is refused
// before it reaches the chain: the fish scan and the transmit code stop the
// unit on a beam they do not know, as they should for one of our own.
//
// Transmit frequencies: a band around the transducers the unit drives (50
// to 800 kHz; its gain curves cover no more).
constexpr U32 PING_MIN_FREQUENCY_HZ = 20000;
constexpr U32 PING_MAX_FREQUENCY_HZ = 1000000;
// Echo time of the unit's deepest ping: its most samples of 26 us.
constexpr U64 PING_MAX_ECHO_MICROSECONDS = U64{PING_MAX_SAMPLES} * 26;

// Why the chain cannot take the ping, or nullptr when it can: a beam other
// than 0 to 3 (or the short transmission's, where bShortTransmit allows it),
// more samples than its buffers hold, a frequency outside the band, samples
// without a sample period, or more echo time than the deepest ping.
inline const char* ping_refusal(const PING_DESCRIPTOR* p, bool bShortTransmit) {
    if (p->Beam > 3 && !(bShortTransmit && p->Beam == BEAM_SHORT_TRANSMIT)) return "no such beam";
    if (p->u32NumberOfSamples > PING_MAX_SAMPLES) return "too many samples";
    if (p->u32TransmitFrequencyHertz < PING_MIN_FREQUENCY_HZ ||
        p->u32TransmitFrequencyHertz > PING_MAX_FREQUENCY_HZ)
        return "transmit frequency out of range";
    if (p->u32NumberOfSamples != 0 && p->u32SamplePeriodMicroSeconds == 0)
        return "no sample period";
    if (U64{p->u32SamplePeriodMicroSeconds} * p->u32NumberOfSamples > PING_MAX_ECHO_MICROSECONDS)
        return "depth range beyond the deepest ping";
    return nullptr;
}

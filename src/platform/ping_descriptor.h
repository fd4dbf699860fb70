// One sonar return of one beam, as the recorder writes it and the player
// fills it.
#pragma once

#include "core/types.h"

typedef struct {
    BOOLEAN bPositionValid;
    S32 s32LongitudeMM;
    S32 s32LatitudeMM;
} SONAR_PING_LOCATION;

typedef struct {
    U8 Beam;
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
} PING_DESCRIPTOR;

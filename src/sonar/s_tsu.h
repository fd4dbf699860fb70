// Stored sonar columns, from which the history redraws its views.
#pragma once

#include "core/types.h"
#include "platform/ping_descriptor.h"

typedef struct {
    U8 u8SampleFactor;     // samples of the ping per stored sample
    U32 u32SamplesInStore; // samples held in au8Data
    U8* au8Data;           // owned by the history
    SONAR_PING_LOCATION Location;
    F32 fDepthMetres;
    U32 u32SmoothedDepthInSamples;
    BOOLEAN bNoiseTooHighForBlend;
    U32 u32TimeStamp;
    U32 u32TSUDataLength; // capacity of au8Data
    U32 u32PingIndex;
} TSU_STORE_COLUMN;

// The transducer capability table: for every transducer type (0 to 18) its
// beams, the sonar sources it can feed, its frequency text and its name,
// with the queries the sonar code, the menus and the network lists use.
// Plain calls from any task; they read the constant table, a few settings
// and two current values kept by the transducer enable code.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"

// Kinds of network data source. The sonar sources 0 to 3 have a bit each in
// every source mask of the sonar code (bit n for source n).
typedef enum : U32 {
    SONAR_SOURCE_2D = 0,
    SONAR_SOURCE_KV = 1, // down-looking imaging
    SONAR_SOURCE_FV = 2, // side-looking imaging
    SONAR_SOURCE_360 = 3,
    TEMP_SOURCE = 4,
    GPS_SOURCE = 5,
    STATUS_SOURCE = 6,
    RADAR_SOURCE = 7,
    INVALID_SOURCE = 8,
} NET_SOURCE_TYPE;

constexpr U8 TRANSDUCER_TYPE_COUNT = 19;

// The transducer types the sonar code tells apart by name (rows of the
// capability table).
constexpr U8 TRANSDUCER_SIDE_IMAGING_200_50 = 5;
constexpr U8 TRANSDUCER_SIDE_IMAGING_200_83 = 9;
constexpr U8 TRANSDUCER_SIDE_IMAGING_200_83_800 = 10;
constexpr U8 TRANSDUCER_DOWN_IMAGING_200_455 = 15;
constexpr U8 TRANSDUCER_360_IMAGING = 16;
constexpr U8 TRANSDUCER_DOWN_IMAGING_200_83 = 17;
constexpr U8 TRANSDUCER_DOWN_IMAGING_200_50 = 18;

// A keel-view type: a down-imaging transducer whose imaging beam looks
// straight down beside its 2D beams.
constexpr bool S_TRANSDUCER_bIsKeelviewType(U32 u32Type) {
    return u32Type == TRANSDUCER_DOWN_IMAGING_200_455 ||
           u32Type == TRANSDUCER_DOWN_IMAGING_200_83 || u32Type == TRANSDUCER_DOWN_IMAGING_200_50;
}
// A flank-view type: a side-imaging transducer (the 360 array counts).
constexpr bool S_TRANSDUCER_bIsFlankviewType(U32 u32Type) {
    return u32Type == TRANSDUCER_SIDE_IMAGING_200_50 || u32Type == TRANSDUCER_SIDE_IMAGING_200_83 ||
           u32Type == TRANSDUCER_SIDE_IMAGING_200_83_800 || u32Type == TRANSDUCER_360_IMAGING;
}

// Beam capability bits (not the ping's BEAM numbers).
constexpr U32 BEAMS_200KHZ = 0x1;
constexpr U32 BEAMS_83KHZ = 0x2;
constexpr U32 BEAMS_50KHZ = 0x4;
constexpr U32 BEAMS_455KHZ_DOWN = 0x8;
constexpr U32 BEAMS_455KHZ_QUAD = 0x100;
constexpr U32 BEAMS_455KHZ_SWEEPFAN = 0x200;
constexpr U32 BEAMS_455KHZ_SIDE_IMAGING = 0x400;
constexpr U32 BEAMS_800KHZ_SIDE_IMAGING = 0x800;
constexpr U32 BEAMS_262KHZ_SIDE_IMAGING = 0x1000;
constexpr U32 BEAMS_3D = 0x10000;
constexpr U32 BEAMS_800KHZ_DOWN_IMAGING = 0x100000;
constexpr U32 BEAMS_455KHZ_DOWN_IMAGING = 0x200000;
constexpr U32 BEAMS_360_IMAGING = 0x1000000;

typedef struct tag_TRANSDUCER_SPECIFICS {
    U8 u8TransducerID;
    const U8* pFrequencies;
    const LANG_TEXT* pString;
    U32 u32BeamsSupported;
    U32 u32SonarSources;
} TRANSDUCER_SPECIFICS;

// The caller passes a valid type (0 to 18) to the first two; the others
// answer for any type.
U32 S_TRANSDUCER_u32GetBeamsForTransducer(U8 u8Transducer);
U32 S_TRANSDUCER_u32GetBeamsForTransducerAndSource(U8 u8Transducer, U16 u16SourceType);
U32 S_TRANSDUCER_u32GetBeamsSupportedByModel(void);
U32 S_TRANSDUCER_u32GetBeamsToDisplay(U8 u8Transducer);
const LANG_TEXT* S_TRANSDUCER_pasGetTransducerName(U8 u8Transducer);
U32 S_TRANSDUCER_u32GetSonarSources(U8 u8Transducer);
U32 S_TRANSDUCER_u32GetElementBit(U32 u32SonarElementSelection, NET_SOURCE_TYPE eNetSourceType);
void S_TRANSDUCER_vSetElementBit(U32* u32SonarElementSelection, NET_SOURCE_TYPE eNetSourceType);
void S_TRANSDUCER_vUnsetElementBit(U32* u32SonarElementSelection, NET_SOURCE_TYPE eNetSourceType);
U8 S_TRANSDUCER_u8GetTransducerByCapability(U32 u32Capability);
BOOLEAN S_TRANSDUCER_bIsSupportedTransducer(U8 u8TransducerID);
// The stored transducer type (SSTS) is a keel-view / flank-view type.
BOOLEAN S_TRANSDUCER_bIsKeelview(void);
BOOLEAN S_TRANSDUCER_bIsFlankview(void);
BOOLEAN S_TRANSDUCER_bIsDefaultTransducer(void);
U32 S_TRANSDUCER_u32LFBeamFrequencyHertz(void);
// Index 0: the type enabled for the 2D source; 1: for the imaging sources.
U8 S_TRANSDUCER_u8CurrentTransducer(U8 u8Index);
F32 S_TRANSDUCER_fMaximumDepthRangeMetres(void);
// A short text, valid until the next call (one static buffer).
const U8* S_TRANSDUCER_pbyteGetFrequencyString(U8 u8Transducer, U8 u8SonarSource);

// The current values of the transducer table, written by the transducer
// enable code (and by tests).
void s_transducer_set_current(U8 u8Index, U8 u8Transducer);
void s_transducer_set_maximum_depth_range(F32 fMetres);

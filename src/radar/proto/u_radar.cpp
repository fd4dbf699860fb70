// The radar range tables and the default tables per sensor model code.
#include "radar/proto/u_radar.h"

namespace {

constexpr U32 kModelLong = 10;   // the sensor that reaches 48 NM
constexpr U32 kModelMedium = 14; // the sensor that reaches 36 NM

} // namespace

const F32 s_RadarRangeInNMTable[RADAR_RANGE_COUNT] = {0.125f, 0.25f, 0.5f,  0.75f, 1.0f, 1.5f,
                                                      2.0f,   3.0f,  4.0f,  6.0f,  8.0f, 12.0f,
                                                      16.0f,  24.0f, 32.0f, 36.0f, 48.0f};

const U32 s_aOpRangeValues[RADAR_RANGE_COUNT] = {231,   463,   926,   1389,  1852,  2778,
                                                 3704,  5556,  7408,  11112, 14816, 22224,
                                                 29632, 44448, 59264, 66672, 88896};

const U8 s_au8NumberOfRangeRings[RADAR_RANGE_COUNT] = {2, 2, 2, 3, 4, 6, 8, 6, 8,
                                                       6, 8, 6, 8, 6, 8, 6, 8};

U32 U_RADAR_u32MaxOperationalRange(U32 u32ModelCode) {
    if (u32ModelCode == kModelLong) return 16;
    if (u32ModelCode == kModelMedium) return 15;
    return 13;
}

U32 radar_range_idx_limited(U32 u32Idx) {
    return u32Idx > RADAR_MAX_RANGE_IDX ? RADAR_MAX_RANGE_IDX : u32Idx;
}

F32 U_RADAR_fConvertIdxToRange(U32 u32Idx) {
    return s_RadarRangeInNMTable[radar_range_idx_limited(u32Idx)];
}

U32 U_RADAR_SERVER_u32ConvertRangeToIdx(F32 fRangeInNM) {
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i)
        if (s_RadarRangeInNMTable[i] == fRangeInNM) return i;
    return RADAR_RANGE_COUNT;
}

void radar_default_tables(U32 u32ModelCode, RADAR_DEFAULT_TABLE* pGain, RADAR_DEFAULT_TABLE* pSTC) {
    static constexpr U32 kSTC[RADAR_RANGE_COUNT] = {170, 170, 160, 155, 155, 170, 170, 170, 175,
                                                    175, 175, 175, 175, 175, 175, 175, 175};
    const U32 gain = u32ModelCode == kModelLong ? 200 : 128;
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) {
        pGain->Data[i] = gain;
        pSTC->Data[i] = kSTC[i];
    }
}

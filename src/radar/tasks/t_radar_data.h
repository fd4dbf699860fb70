// The radar image task: the sweeps of the sensor queued, unpacked into a
// polar picture of 1024 spokes by 512 range cells and converted into a
// 1024 x 1024 cartesian picture of echo values; and the radar recordings.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"

constexpr U32 RADAR_SPOKES = 1024;     // spoke 0 on the ship's head, growing clockwise
constexpr U32 RADAR_CELLS = 512;       // range cells of a spoke, from the antenna out
constexpr U32 RADAR_LINE_BYTES = 512;  // packed bytes a queued sweep may hold
constexpr U32 RADAR_IMAGE_SIDE = 1024; // the cartesian picture, centre [511][511]
constexpr U32 RADAR_DATA_WORDS = 1068; // 4272 bytes: the largest image packet
constexpr U8 RADAR_BLANK_VALUE = 8;    // an echo value that marks a blanked spoke

// One image packet of the sensor, mailed to the image task
// (CMD_ID_RADAR_DATA) and the body of a recording's record.
typedef struct {
    GENERIC_MESSAGE header;
    U32 u32Step;                   // 4096 / sweeps per revolution
    U32 u32SweepPosition;          // the packet's first sweep
    U32 u32DataLen;                // bytes of u32Data in use
    U32 u32SweepsPerRevolution;    //
    U32 u32SweepsPerPacket;        //
    U32 u32RangeIdx;               // the server's range index when it came
    U32 u32Gain;                   // the server's gain when it came
    U32 u32Data[RADAR_DATA_WORDS]; // the packet as received, from its '{' on
} MSG_RADAR_DATA;

// The blanked sector, spoke numbers 0 to 1023 (CMD_ID_SECTOR_BLANK_DATA).
typedef struct {
    GENERIC_MESSAGE header;
    U32 u32SectorBlankStart;
    U32 u32SectorBlankEnd;
} MSG_SECTOR_BLANK_DATA;

typedef struct {
    S32 s32BytesInLine; // packed bytes, at most 512
    U32 u32StepSize;
    U32 u32SweepPosition; // spoke number
    U32 u32RangeIdx;
    U8 u8Data[RADAR_LINE_BYTES]; // two echo values a byte, the high nibble first
} CONTROL_BUF_LINE;

// The polar picture and the sweeps queued since its last rebuild, guarded by
// RES_RADAR_DATA.
typedef struct {
    S32 s32Line;
    U8 u8Data[RADAR_SPOKES][RADAR_CELLS];
    CONTROL_BUF_LINE BufLine[RADAR_SPOKES];
} RADAR_RAW_DATA_STRUCT;

// Byte [R][C]: R one pixel to the right, C one pixel up; an echo value 0 to
// 15 (8 blanked).
typedef struct {
    U8 u8ImageLayout[RADAR_IMAGE_SIDE][RADAR_IMAGE_SIDE];
} RADAR_IMAGE_DATA_STRUCT;

// 65536 x the cotangent of k steps of a 4096-step turn, as whole numbers;
// entry 0 stands for an infinite cotangent.
extern const float* const fpTangentTable4096;

// Copies the finished picture (under RES_RADAR_DATA) into a destination
// mapped by pages_map: an empty picture is copied by giving the
// destination's pages back. TRUE when copied.
BOOLEAN T_RADAR_DATA_bCopyRadarData(RADAR_IMAGE_DATA_STRUCT* pDestination);

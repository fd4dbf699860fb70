// The radar image task's picture steps as plain functions on the buffers they
// are given: queueing a packet's sweeps, unpacking the queue into the polar
// picture, blanking a sector, converting polar to cartesian, and a
// recording's records read and written field by field. No kernel and no lock:
// the task takes RES_RADAR_DATA around them; tools and benchmarks call them
// directly.
#pragma once

#include "radar/tasks/t_radar_data.h"

#include <cstddef>

// "CRDR", the 16 bytes of a mail header, Cmd and seven U32, 4272 data bytes.
constexpr U32 RADAR_RECORD_SIZE = 4324;

enum class RadarQueueResult : U8 {
    Queued,   // every sweep queued
    Partly,   // the queue filled up, or some sweeps lay past spoke 1023
    Refused,  // the data length is outside 44 to 4272: nothing queued
    NoSweeps, // the packet holds no sweeps
};

// Queues the packet's sweeps. A data length outside 44 to 4272 bytes refuses
// the packet; a sweep whose spoke would be 1024 or more is dropped.
RadarQueueResult radar_queue_packet(RADAR_RAW_DATA_STRUCT* pRaw, const MSG_RADAR_DATA* pMsg);
// The queue full: nothing more fits until it is unpacked.
bool radar_queue_full(const RADAR_RAW_DATA_STRUCT* pRaw);
// Unpacks every queued sweep into its spoke row and empties the queue.
void radar_unpack(RADAR_RAW_DATA_STRUCT* pRaw);
// Marks the spokes from start up to end - 2 blanked (wrapping at 1023);
// equal start and end blank nothing.
void radar_blank_sector(RADAR_RAW_DATA_STRUCT* pRaw, U32 u32Start, U32 u32End);
// Converts the polar picture into the cartesian one (only the disc of radius
// 512 around [511][511] is written, and not its 9 centre pixels).
void radar_prepare_image(const RADAR_RAW_DATA_STRUCT* pRaw, RADAR_IMAGE_DATA_STRUCT* pImage);

// Walks the disc of radius squared r2Max around a centre octant by octant,
// as the picture conversion does: y from yMax down to 1 and x from 0 to y,
// each pixel with its spoke found by stepping through the tangent table, the
// other seven octants by mirrored and turned copies and the axes as spokes
// 0, 256, 512 and 768. put(dx, dy, spoke, r2) gets every pixel with r2Min <=
// dx^2 + dy^2 <= r2Max; dx grows to the right (the picture's rows) and dy
// upwards (its columns).
template <class Put> void radar_walk_spokes(U32 yMax, U32 r2Min, U32 r2Max, Put&& put) {
    for (U32 y = yMax; y >= 1; --y) {
        const U32 y2 = y * y;
        U32 s = 0;
        for (U32 x = 0; x <= y; ++x) {
            const U32 r2 = x * x + y2;
            if (r2 > r2Max) break;
            if (r2 < r2Min) continue;
            const S32 sx = static_cast<S32>(x), sy = static_cast<S32>(y);
            if (x == 0) {
                put(0, sy, 0u, r2);
                put(sy, 0, 256u, r2);
                put(0, -sy, 512u, r2);
                put(-sy, 0, 768u, r2);
                continue;
            }
            // s: whole spokes between the centre line and the pixel's bearing.
            const float f = static_cast<float>((y * 65536u) / x);
            while (s <= 126 && f <= fpTangentTable4096[4 * (s + 1)])
                ++s;
            put(sx, sy, s, r2);
            put(-sx, sy, 1023 - s, r2);
            put(-sx, -sy, 512 + s, r2);
            put(sx, -sy, 511 - s, r2);
            if (x != y) {
                put(sy, sx, 255 - s, r2);
                put(-sy, sx, 768 + s, r2);
                put(-sy, -sx, 767 - s, r2);
                put(sy, -sx, 256 + s, r2);
            }
        }
    }
}

// A record of a recording.
void radar_record_encode(const MSG_RADAR_DATA* pMsg, U8 out[RADAR_RECORD_SIZE]);
// FALSE (and the mail cleared) when the record does not start "CRDR".
bool radar_record_decode(const U8* pRecord, size_t size, MSG_RADAR_DATA* pMsg);
// Whether a record read from a recording may be played: a range index of
// the range table and a packet length from the 44-byte header to the 4272
// bytes a packet holds. A recording is outside input like any other.
bool radar_record_playable(const MSG_RADAR_DATA* pMsg);

// The radar image task's picture steps as plain functions on the buffers they
// are given: queueing a packet's sweeps, unpacking the queue into the polar
// picture, blanking a sector, converting polar to cartesian, and a
// recording's records read and written field by field. No kernel and no lock:
// the task takes RES_RADAR_DATA around them; tools and benchmarks call them
// directly.
#pragma once

#include "radar/t_radar_data.h"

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

// A record of a recording.
void radar_record_encode(const MSG_RADAR_DATA* pMsg, U8 out[RADAR_RECORD_SIZE]);
// FALSE (and the mail cleared) when the record does not start "CRDR".
bool radar_record_decode(const U8* pRecord, size_t size, MSG_RADAR_DATA* pMsg);

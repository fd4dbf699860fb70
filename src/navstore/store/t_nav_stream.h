// The navigation item stream: the one byte form in which waypoints, group
// slots, routes, saved tracks and recorded paths leave and enter the unit
// (card files and the PC link). An item is an 8-byte header and one record,
// big-endian.
//
// The producer and the consumer are module-static (one stream of each
// direction at a time) and run in the caller's task; each holds
// RES_NAV_DATA for its whole run.
#pragma once

#include "navstore/store/nav_records.h"

#include <cstddef>
#include <cstdio>
#include <memory>

typedef struct {
    U8 u8Type;    // NAV_ITEM_*
    U8 u8Version; // of the record layout that follows
    U16 u16Size;  // whole item, header included; 0 for a current track
    U16 u16Index; // in the sending unit's table
    U16 u16Reserved;
} NAV_DATA_STRUCTURE_HEADER;

constexpr U8 NAV_ITEM_TRACK = 1;
constexpr U8 NAV_ITEM_SLOT = 2;
constexpr U8 NAV_ITEM_ROUTE = 3;
constexpr U8 NAV_ITEM_LORPATH = 4;
constexpr size_t NAV_ITEM_HEADER_BYTES = 8;
constexpr size_t NAV_ITEM_MAX_BYTES = NAV_ITEM_HEADER_BYTES + NAV_TRACK_BYTES;
constexpr size_t NAV_STREAM_SEGMENT_BYTES = 1024;

void nav_get_item_header(const U8 in[NAV_ITEM_HEADER_BYTES], NAV_DATA_STRUCTURE_HEADER* p);
void nav_put_item_header(const NAV_DATA_STRUCTURE_HEADER* p, U8 out[NAV_ITEM_HEADER_BYTES]);

// The record length of an item whose (type, version, size) the unit takes,
// else -1. A track of size 0 has the length recordBytesIfZero (its file's
// length less the header; 131072 in a stream).
long nav_item_record_bytes(const NAV_DATA_STRUCTURE_HEADER* p, long recordBytesIfZero);

// One item in the unit's byte order and current record versions.
struct NavItem {
    NAV_DATA_STRUCTURE_HEADER header{};
    WAYPOINT slot{};
    ROUTE route{};
    std::unique_ptr<TRACK> track;
    std::unique_ptr<LORPATH> lorpath;
};
// Decodes the record of an accepted header; older tracks are unrolled into
// the current form, version-2 slots repaired and raised to version 3.
bool T_NAV_DATA_nConvertRecord(const NAV_DATA_STRUCTURE_HEADER* h, const U8* rec, size_t n,
                               NavItem* out);

// --- Producer -----------------------------------------------------------------------
// Starts the stream of all tracks, waypoint-table slots (waypoints and
// group slots) and routes; takes RES_NAV_DATA until the producer yields 0
// or the stream is ended.
void T_NAV_DATA_vFillBufferInit(void);
// The next segment (1024 bytes until the last, short, one; then 0, which
// ends the stream). pParam is not used.
U32 T_NAV_DATA_u32FillBufferSegment(U8* pu8Buffer, const void* pParam);
// The same stream for receivers without groups: permanent waypoints only,
// each with its icon above 30 replaced by 0 and the hide bit cleared.
U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pu8Buffer);
// Starts the stream of a data space's slots and routes (no tracks): the
// waypoint file of a selected export.
struct NAV_DATA_SPACE;
void nav_stream_fill_space_init(NAV_DATA_SPACE* pSpace);
U32 T_NAV_DATA_u32FillSelectedBufferSegment(U8* pu8Buffer);
// Skips the tracks of a started stream (the card's waypoint file).
void nav_stream_fill_skip_tracks(void);
// Ends a stream whose sender stopped early: frees it and releases the lock.
void nav_stream_fill_end(void);

// --- Consumer -----------------------------------------------------------------------
// Prepares a complete replacement of the unit's tracks, waypoints and
// routes from the PC. Nothing is deleted yet: the items are gathered and
// only a transfer that ends well replaces the store (nav_stream_save_commit).
void T_NAV_DATA_vSaveBufferInit(void);
// Takes one 1024-byte segment; u32Count 0 does nothing. An item whose
// (type, version, size) the unit does not take ends the stream there.
void T_NAV_DATA_vSaveBufferSegment(U32 u32Count, const U8* pu8Buffer);
// Replaces the unit's tracks, waypoints and routes by the gathered items,
// whole or not at all: false (with a log line, the store as it was) when
// the stream did not end at its end or padding, brought no item the unit
// takes, or the new set could not be written. A sender without groups
// never takes the slots of the unit's group tree: such items move to free
// slots.
bool nav_stream_save_commit(void);
// Ends the receiving stream: releases the lock and the gathered items.
void T_NAV_DATA_vSaveBufferFree(void);
// Items gathered so far (for tests).
size_t nav_stream_saved_items(void);

// Installs one received item (header and record, stream form) at its
// index; kinds and indices outside the tables are ignored.
void T_NAV_vConvertAndSaveItem(const U8* pSource, size_t nBytes);

// Start-up repair of waypoint files written with record version 2: the scan
// passes every waypoint file's slot and version here (position-hold icons
// are mended in place and the version is noted per slot); after the scan
// the noted slots of an older version are written back in the current one
// and the notes are freed. Slots at or above 3000 are ignored.
void T_NAV_DATA_vFixBadStayvorIcon(U16 u16Index, U8 u8Version, WAYPOINT* pWaypoint);
void T_NAV_DATA_vRewriteFlaggedWaypoints(const NAV_SLOT* pTable);

// Reads the record of one card item whose header was just read from the
// file; null (nothing allocated) for a combination the unit does not take
// or a short read. fileBytes is the file's length (for a track of size 0).
std::unique_ptr<NavItem> T_NAV_DATA_pvReadItem(FILE* pFile, NAV_DATA_STRUCTURE_HEADER* pHeader,
                                               long fileBytes);

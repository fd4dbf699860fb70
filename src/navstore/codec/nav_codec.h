// Byte layouts of the navigation records: the flash form (little-endian, the
// record as the unit keeps it) and the big-endian stream form that the
// shared-data hashes and the exchange with other units use.
//
// Every record is written and read field by field at its offset; nothing
// here copies a structure. All functions are pure and thread-safe.
#pragma once

#include "navstore/store/nav_records.h"

#include <algorithm>
#include <cstddef>
#include <vector>

enum class NavOrder { Little, Big };

// A waypoint-table slot (waypoint or group slot, by the kind in byte 0).
// The big-endian form leaves a free slot (kind 0) as it lies in memory.
void nav_put_slot(const WAYPOINT* p, U8 out[NAV_WAYPOINT_BYTES], NavOrder order);
void nav_get_slot(const U8 in[NAV_WAYPOINT_BYTES], WAYPOINT* p, NavOrder order);

// A route; the big-endian form converts the first word, the date-time and
// the first min(count, 50) points, the rest travels as it lies in memory.
void nav_put_route(const ROUTE* p, U8 out[NAV_ROUTE_BYTES], NavOrder order);
void nav_get_route(const U8 in[NAV_ROUTE_BYTES], ROUTE* p, NavOrder order);
// The first route format (input only), as a current route.
void nav_get_route_v1(const U8 in[NAV_ROUTE_V1_BYTES], ROUTE* p, NavOrder order);

void nav_put_track_header(const TRACK_HEADER* p, U8 out[NAV_TRACK_HEADER_BYTES]);
void nav_get_track_header(const U8 in[NAV_TRACK_HEADER_BYTES], TRACK_HEADER* p);
// Header, delta ring and the reserved word (little-endian).
void nav_put_track(const TRACK* p, U8* out /* NAV_TRACK_BYTES */);
void nav_get_track(const U8* in /* NAV_TRACK_BYTES */, TRACK* p);

void nav_put_lorpath(const LORPATH* p, U8 out[NAV_LORPATH_BYTES]);
void nav_get_lorpath(const U8 in[NAV_LORPATH_BYTES], LORPATH* p);

// Stream forms (big-endian where the item stream converts a field; entries
// past a count and the unconverted fields travel as they lie in memory).
void nav_put_track_be(const TRACK* p, U8* out /* NAV_TRACK_BYTES */);
void nav_get_track_be(const U8* in /* NAV_TRACK_BYTES */, TRACK* p);
void nav_put_lorpath_be(const LORPATH* p, U8 out[NAV_LORPATH_BYTES]);
void nav_get_lorpath_be(const U8 in[NAV_LORPATH_BYTES], LORPATH* p);

// The two older track formats (input only): header without the bounding
// box, the name, then a ring of `ring` delta pairs (699 or 1999).
struct NavOldTrack {
    U16 u16Count;
    U16 u16FirstDelta;
    U32 u32DateTime;
    POINT ptFirst;
    POINT ptLast;
    char sName[20];
    std::vector<POINT> deltas; // x, y of each ring entry
};
constexpr size_t nav_old_track_bytes(size_t ring) {
    return 44 + 4 * ring;
}
void nav_get_old_track_be(const U8* in, size_t ring, NavOldTrack* p);

// The 8-byte header of a flash record file.
typedef struct {
    U32 U32FSVersion;
    U8 u8Type;
    U8 u8Version;
    U16 u16Index;
} FILE_HEADER;
constexpr size_t NAV_FILE_HEADER_BYTES = 8;
void nav_put_file_header(const FILE_HEADER* p, U8 out[NAV_FILE_HEADER_BYTES]);
void nav_get_file_header(const U8 in[NAV_FILE_HEADER_BYTES], FILE_HEADER* p);

// What the start-up scan makes of one record file, from the bytes read at
// its start and the size of the whole file. The verdicts that remove the
// file come first, then those that leave it on the flash and fill nothing.
enum class NavFileVerdict {
    Record,          // a whole record the store may take (in the result)
    OtherType,       // a type the store does not keep: left as it is
    WrongFormat,     // not the store's format word: removed
    IndexOutOfRange, // a slot past its table: removed
    ShortHeader,     // shorter than its header: ignored
    ShortRecord,     // shorter than its record: ignored
    CountBeyond,     // a count or ring index past its array: ignored
};
// The record of a file: the member its header's type names.
struct NavFileRecord {
    FILE_HEADER header;
    WAYPOINT waypoint;
    ROUTE route;
    TRACK_HEADER track; // a track's header alone: its body is only measured
    LORPATH lorpath;
};
// The largest start of a record file the scan needs to read.
constexpr size_t NAV_FILE_SCAN_BYTES =
    NAV_FILE_HEADER_BYTES +
    std::max({NAV_WAYPOINT_BYTES, NAV_ROUTE_BYTES, NAV_TRACK_HEADER_BYTES, NAV_LORPATH_BYTES});
// Judges a file of `fileBytes` bytes whose first `nRead` bytes are `pBytes`
// (the header is filled whenever the file holds one). Pure.
NavFileVerdict nav_read_record_file(const U8* pBytes, size_t nRead, U64 fileBytes,
                                    NavFileRecord* pOut);

// Records of the current-track journal.
constexpr size_t NAV_JOURNAL_START_BYTES = 10;
constexpr size_t NAV_JOURNAL_DELTA_BYTES = 6;
void nav_put_journal_start(S32 x, S32 y, U16 depth, U8 out[NAV_JOURNAL_START_BYTES]);
void nav_get_journal_start(const U8 in[NAV_JOURNAL_START_BYTES], S32* x, S32* y, U16* depth);
void nav_put_journal_delta(S16 dx, S16 dy, U16 depth, U8 out[NAV_JOURNAL_DELTA_BYTES]);
void nav_get_journal_delta(const U8 in[NAV_JOURNAL_DELTA_BYTES], S16* dx, S16* dy, U16* depth);

// Validity of records from outside (flash, card, PC): FALSE when a count or
// ring index would lead a loop past its array.
BOOLEAN T_NAV_NVRAM_bRouteUsable(const ROUTE* pRoute);
BOOLEAN T_NAV_NVRAM_bTrackHeaderUsable(const TRACK_HEADER* pHeader);
BOOLEAN T_NAV_NVRAM_bLorpathUsable(const LORPATH* pLorpath);

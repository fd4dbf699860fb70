// The navigation store in the internal flash: one file per record under
// "/usr/korvid/wpts", "routes", "tracks" and "lorpaths" (fixed paths, mapped
// under KORVID_ROOT on a PC), and the current-track journal
// "/usr/korvid/cr_track/track.1" and "track.2".
//
// A record file is an 8-byte header (format word 0x00024210, type, version,
// slot index; little-endian) and the record's flash form. Writers replace a
// file whole (written beside it, then renamed over it), so a process killed
// mid-save leaves the old or the new record, never a torn one. A save that
// cannot write (a full flash) leaves the flash as it was, logs it, and keeps
// the record to be written again before every later save, until it is
// written, saved anew or deleted (nav_nvram_unwritten tells a caller; a
// replacement, below, checks every write).
//
// Unless bOverridePointOfSale, saves and deletes do nothing while the system
// state CCST cannot be read or is STATE_POINT_OF_SALE (the store demonstration).
// Callers hold RES_NAV_DATA.
#pragma once

#include "navstore/store/nav_records.h"

constexpr U32 NAV_FS_VERSION = 0x00024210;
typedef enum : U8 {
    NAV_FILE_TRACK = 1,
    NAV_FILE_WAYPOINT = 2,
    NAV_FILE_ROUTE = 3,
    NAV_FILE_LORPATH = 4,
} NAV_FILE_TYPE;

// The version byte of a waypoint file with this bit added: the waypoint is
// kept outside every group because the group tree had no room for it (a
// store of more waypoints than the tree can hold, rebuilt into groups).
// Without it such a waypoint would look like one the user took out of its
// group, and the next collection would delete it. Units that do not know the
// bit read the record as before and rewrite it as version 3.
constexpr U8 NAV_FILE_VERSION_UNFILED = 0x80;
// The version byte of a group header's file with this bit added: a "Create
// New Group" form made the group and its owner has not yet ended the group's
// edit with Save. A start finds such a group still empty only after a power
// cut in the middle of the form, and removes it; units that do not know the
// bit keep the group and rewrite the file as version 3.
constexpr U8 NAV_FILE_VERSION_UNSAVED_GROUP = 0x40;

// The unit's folder paths (before mapping).
extern const char* const NAV_DIR_WAYPOINTS; // "/usr/korvid/wpts"
extern const char* const NAV_DIR_ROUTES;
extern const char* const NAV_DIR_TRACKS;
extern const char* const NAV_DIR_LORPATHS;
extern const char* const NAV_DIR_CURRENT_TRACK;

// Start-up repairs run before the start-up task has first written CCST:
// while this is on (nested, under RES_NAV_DATA), saves and deletes reach
// the flash as long as CCST does not exist yet.
void T_NAV_NVRAM_vSetStartupOverride(BOOLEAN bOn);
void T_NAV_NVRAM_vSaveWaypoint(const WAYPOINT* pWaypoint, U16 u16Index,
                               BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveRoute(const ROUTE* pRoute, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveTrack(const TRACK* pTrack, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveLorpath(const LORPATH* pLorpath, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteWaypoint(U16 u16Index, BOOLEAN bOverridePointOfSale);
// Whether the record of slot u16Index of the folder `dir` (NAV_DIR_WAYPOINTS
// ...) waits for a write that failed: the flash holds its old file, or none.
bool nav_nvram_unwritten(const char* dir, U16 u16Index);
// Writes what earlier saves could not, as far as the flash takes it now:
// the store's part of the save before the process ends on a signal. Any
// thread may call it.
void nav_nvram_write_unwritten(void);
// A mark of the saves that failed so far: nav_nvram_waits_since(mark) tells
// whether a record whose save failed after the mark still waits, so a caller
// can say that what it saved is not yet on the flash.
U32 nav_nvram_wait_mark(void);
bool nav_nvram_waits_since(U32 mark);
// Whether any record of the folder `dir` waits for a write that failed.
bool nav_nvram_folder_waits(const char* dir);
// Whether the waypoint in this slot is kept outside every group (see
// NAV_FILE_VERSION_UNFILED). The mark comes from the slot's file at the
// scan, goes into every later save of the slot, moves with the record
// (nav_nvram_set_unfiled on the new slot) and ends when the slot's file is
// deleted or the store is erased.
bool nav_nvram_unfiled(U16 u16Index);
void nav_nvram_set_unfiled(U16 u16Index, bool bUnfiled);
// Whether the group header in this slot waits for its owner's save (see
// NAV_FILE_VERSION_UNSAVED_GROUP). The mark comes from the slot's file at
// the scan and goes into every later save of the header; it ends when the
// slot's file is deleted or the store is erased.
bool nav_nvram_unsaved_group(U16 u16Index);
void nav_nvram_set_unsaved_group(U16 u16Index, bool bUnsaved);
// Whether any slot has the mark.
bool nav_nvram_any_unfiled(void);
void T_NAV_NVRAM_vDeleteRoute(U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteTrack(U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteLorpath(U16 u16Index, BOOLEAN bOverridePointOfSale);

// Fills the track headers, waypoint table 0 (raising *pnWaypointsUsed to one
// past the highest slot read) and the routes from their folders. Files with
// a wrong format word or an index out of range are removed; files of an
// unknown type are kept; a file shorter than its header and record, and a
// record that would make later loops index past their arrays (route count
// above 50, track count above 21836 or first delta at or past 21835, path
// count above 352), are ignored and leave the slot as it was.
void T_NAV_NVRAM_vScan(TRACK_HEADER* pTrackHeader, NAV_SLOT* pWaypoint, S32* pnWaypointsUsed,
                       ROUTE* pRoute);
void T_NAV_NVRAM_vScanLorpath(LORPATH* pLorpath, S32* pnLorpathsUsed);
// The tables one folder scan may fill (a file goes by its type, not by its
// folder); a null table skips files of that type.
typedef struct {
    TRACK_HEADER* pTrackHeader;
    NAV_SLOT* pWaypoint;
    ROUTE* pRoute;
    LORPATH* pLorpath;
} NAV_SCAN_TABLES;
// One folder; *pnOut (when given) is raised to one past the highest
// waypoint or path slot read.
void T_NAV_NVRAM_vScanData(const NAV_SCAN_TABLES* pNavData, const char* pDirName, S32* pnOut);

// Takes RES_STATIC_TRACK and returns the one static track buffer filled from
// saved track nIndex (u16Count 0 when the file is missing or unusable).
// Every caller pairs it with T_NAV_NVRAM_vReleaseTrack.
TRACK* T_NAV_NVRAM_pLoadTrack(U16 nIndex);
void T_NAV_NVRAM_vReleaseTrack(void);

// Makes the folders (after ending or dropping an interrupted replacement).
void T_NAV_NVRAM_vInit(void);

// A replacement of every waypoint, group slot, route, saved track and
// recorded path at once. Between Begin and End every save and delete of
// those records goes to a staged set beside the store, unsynced; End syncs
// it once and switches the store over to it (a kill at any moment leaves
// the old set or the new one whole), or, when a write failed, drops it: the
// flash then holds the old set, and FALSE is returned. Begin is FALSE when
// the staged folders cannot be made. Callers hold RES_NAV_DATA throughout.
BOOLEAN T_NAV_NVRAM_bBeginReplacement(void);
BOOLEAN T_NAV_NVRAM_bEndReplacement(void);
// Removes every file of the waypoint folder (the folder stays) and syncs.
void T_NAV_NVRAM_vDeleteAllWaypointFiles(BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vErase(void);
void T_NAV_NVRAM_vRemoveDir(const char* pFullDirName);

// --- Current-track journal -----------------------------------------------------------
// Appends the step at ring index nDeltaIndex of pTrack (with bGapPoint, the
// gap marker there and the step after it); nLastDeltaIndex is the newest
// step's ring index, 0xFFFF when the track has none.
void T_NAV_NVRAM_vAddCurrentTrackPoint(const TRACK_V3* pTrack, U16 nDeltaIndex, U16 nLastDeltaIndex,
                                       BOOLEAN bGapPoint);
// In the normal running state: clears the track and replays "track.1" then
// "track.2". A record cut short at the end of a file (a power cut during an
// append) ends the replay of that file; "track.2" is cut back to its last
// whole record so later appends stay in step.
void T_NAV_NVRAM_vScanCurrentTrack(TRACK_V3* pTrack);
// Replays one journal file into pTrack: the bytes of whole records consumed
// (0 when the file does not open).
S32 T_NAV_NVRAM_vScanCurrentTrackFile(TRACK_V3* pTrack, const char* pFullFileName);
void T_NAV_NVRAM_vEraseCurrentTrack(void);
// Bytes written to "track.2" so far.
S32 T_NAV_NVRAM_s32CurrentTrackOffset(void);

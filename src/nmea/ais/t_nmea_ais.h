// The unit's AIS target pool and what the other tasks do with it: the NMEA
// task decodes VDM sentences into it, the navigation tick times targets out
// and decides their collision alarms, the overlays and dialogs read it.
//
// RES_AIS_DATA guards the pool. Only T_NMEA_vAisInit, T_NMEA_u32AisHandleVDM,
// T_NMEA_s32GetAisIndex and T_NMEA_vAisReportDroppedTargets take it
// themselves; every other call here is made with it held, and so is every
// use of an entry pointer, because insertions and removals move entries.
// Where the navigation-data lock is needed too, it is taken first.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "nmea/ais/ais_types.h"

#include <string>

// Empties the pool; the NMEA task calls it once when it starts.
void T_NMEA_vAisInit(void);

// The NMEA task's handling of one VDM sentence (pSentence starts at the
// talker, after the '!'; u32Source names the receiving port so that
// fragments of different ports are never joined): takes RES_AIS_DATA,
// decodes into the pool with the time of the unit's own clock (seconds,
// see t_nmea_ais_internal.h) and, when that succeeded,
// recomputes every target's collision values. Returns the decoder's result.
ERRORCODE T_NMEA_u32AisHandleVDM(char* pSentence, U32 u32Source);

// The address of entry nIndex while 0 <= nIndex < NumOfTargets (TRUE);
// otherwise FALSE and *ppAisInfo untouched.
BOOLEAN T_NMEA_bScanAisPoints(int nIndex, ais_DeviceInfo** ppAisInfo);
U32 T_NMEA_u32GetAisNumOfTargets(void);
// Index of the target with that MMSI, or -1. Takes RES_AIS_DATA itself.
int T_NMEA_s32GetAisIndex(ULONG nMMSI);
// The pool as text, one target a line in pool order: "mmsi M lat DEG lon
// DEG sog KNOTS cog DEG alarm 0|1 name NAME" ("-" for a value the target has
// not sent; the name, last, may hold blanks). Takes
// RES_AIS_DATA itself; any thread may call it.
std::string ais_pool_text(void);
// The control command "ais-age MMSI SECONDS": the target was last heard
// SECONDS (at most the time-out) earlier than it was, so a test can see it go
// stale without waiting. FALSE for a bad line or an MMSI not in the pool.
bool ais_age_command(const std::string& args);

// When the target's latest report was stored, on the unit's date and time
// (IDTM seconds): now on that clock less how long ago the report came by
// the unit's own clock, so the time of day it was heard whatever the GPS
// clock did since. 0 while IDTM holds no valid time.
U32 T_NMEA_u32AisHeardDateTime(const ais_DeviceInfo* pAisInfo);

// CPA (nautical miles) and TCPA (minutes) of every target against the own
// boat (ILAT, ILON, ISOG, and IHDC or else IHDG); nothing changes when the
// own position, speed or course cannot be read.
void T_NMEA_vAisCalculateCollisionValue(void);
// TRUE when the target is within SCPA now, or will come within it inside
// STCP minutes.
BOOLEAN T_NMEA_bAisHasAlarm(ais_DeviceInfo* pAisInfo);
// Removes entry index when its last report is 960 s old or more (by the
// unit's own clock, which never steps back as a GPS clock may) and
// returns TRUE; the removed target is queued for the target list's upkeep,
// which T_NMEA_vAisReportDroppedTargets delivers.
BOOLEAN T_NMEA_bAisCheckTimeout(ais_DeviceInfo* pAisInfo, UINT index);
// Hands every target the time-out removed (its MMSI and former index) to
// pfnDropped, the target list's upkeep. The navigation tick calls it after
// it released RES_AIS_DATA: the list takes its own lock before
// RES_AIS_DATA, so it must never be called with the pool lock held (such a
// call delivers nothing and is logged).
typedef void (*AIS_DROPPED_FP)(ULONG nMMSI, int nIndex);
void T_NMEA_vAisReportDroppedTargets(AIS_DROPPED_FP pfnDropped);

// Dead reckoning in map metres: speed in knots, course in degrees, time in
// minutes.
void T_NMEA_vCalFuturePos(POINT* ptCurPointMM, double speed, double cog, double timeMin,
                          POINT* ptFuturePointMM);
// Rhumb-line distance in nautical miles between two map points.
void T_NMEA_vCalculateDistance(POINT shipPos1, POINT shipPos2, double* fDistance);
// The text of a ship and cargo type in language nLang (0..21), " " for the
// codes that have none; pShipTypeStr must hold the longest text.
void T_NMEA_vGetShipTypeStr(ULONG nShipType, U32 nLang, char* pShipTypeStr);

// Seconds of the unit's own clock (monotonic, from the start of the
// program). Targets are stamped and timed out by it, never by the GPS
// clock, which may step back (a replayed log, a receiver reset, another
// source); the overlays age the targets they draw by it too. A test may
// point it at a clock of its own.
extern U32 (*ais_clock_seconds)(void);

// Card access of the chart libraries: the chart-file table and the shared
// cache of 512-byte card blocks through which the libraries read.
//
// The chart task opens every chart file of the cards and of the internal
// store here and hands the libraries its chart id; the libraries read through
// ch2_ReadByte, ch2_ReadWord, ch2_ReadLong and ch2_ReadBlock. A read that
// cannot be served (the file is closed, the card was pulled, the bytes lie
// past the end of the file) does not return: it throws chart_read_failed,
// which the calling task's recovery point catches (chart_recover below), so
// the whole library call is abandoned at once.
#pragma once

#include "core/runtime/types.h"

#include <exception>
#include <utility>

// Where a chart file lives. Only DEVICE_MMC and DEVICE_MOVINAND files open.
typedef enum {
    DEVICE_NONE = 0, // a free table entry
    DEVICE_NAND0 = 1,
    DEVICE_MMC = 2,      // a memory card: "/mnt/mmc<slot>/..."
    DEVICE_MOVINAND = 3, // the internal flash store (device "mvn")
} CHART_DEVICE;

typedef enum {
    CHART_FILETYPE_UNKNOWN = 0,
    CHART_FILETYPE_NV2 = 1, // vector chart
    CHART_FILETYPE_BP2 = 2, // port services
    CHART_FILETYPE_PSG = 3, // additional object information
    CHART_FILETYPE_PP = 4,  // panoramic photos
    CHART_FILETYPE_AP = 5,  // aerial photos
} CHART_FILETYPE;

constexpr U32 U_CHART_CACHE_MAX_FILES = 472;
constexpr U32 U_CHART_CACHE_NO_CHART = 0xFFFFFFFFu;
// Room U_CHART_CACHE_bGetChartFilename needs, the terminator included.
constexpr U32 U_CHART_CACHE_FILENAME_SIZE = 255;

// The read cursor of the chart libraries: the chart id, the file offset of
// the next byte (every read advances it by the bytes it delivers) and the
// kind of record the library reads (the accessors read every kind alike and
// leave it as it is).
typedef struct tag_chartcontext2 {
    SINT ChartId;
    UINT32 Address;
    SINT ReadingType;
} CHARTCONTEXT2;

// ------------------------------------------------------------ recovery points

// A chart read failed. Thrown by the accessors after RES_CHART_CACHE is
// released; only a recovery point catches it.
class chart_read_failed : public std::exception {
  public:
    const char* what() const noexcept override { return "chart read failed"; }
};

// The calling task's recovery point, armed while the object lives. Only the
// seven tasks that call the chart libraries have one (the chart, chart
// information, navigation, view, pilot-book, 3D chart and menu tasks); any
// other thread that arms one is a fatal error and a unit reset. So is a
// failed read in a thread with no armed recovery point: a failure never
// returns into a library.
class chart_recovery_point {
  public:
    chart_recovery_point();
    ~chart_recovery_point();
    chart_recovery_point(const chart_recovery_point&) = delete;
    chart_recovery_point& operator=(const chart_recovery_point&) = delete;
};

// Runs body (a library call) under the calling task's recovery point: TRUE
// when it finished, FALSE when a chart read in it failed. Whatever body holds
// must be held by objects of its own scope (MutexHold, containers), so that
// the failure releases it on the way out.
template <typename F> BOOLEAN chart_recover(F&& body) {
    chart_recovery_point armed;
    try {
        std::forward<F>(body)();
        return TRUE;
    } catch (const chart_read_failed&) {
        return FALSE;
    }
}

// As above for a body with a result: its result, or failure.
template <typename R, typename F> R chart_recover(R failure, F&& body) {
    chart_recovery_point armed;
    try {
        return std::forward<F>(body)();
    } catch (const chart_read_failed&) {
        return failure;
    }
}

// -------------------------------------------------------------- file table

// Links every block into the free pool, clears the file table and marks no
// block loaded. Called once by the platform set-up, before any chart file is
// opened.
void U_CHART_CACHE_vInit(void);
// Opens a chart file ("rb") in the free entry with the lowest index and
// returns that entry's chart id; U_CHART_CACHE_NO_CHART when all 472 are
// taken, the device is not DEVICE_MMC or DEVICE_MOVINAND, or the file will
// not open. A card file is named as on the unit ("/mnt/mmc0/DIZEVUZO/
// CHARTS/X.NV2", mapped to the host's card folder here); its slot is read
// from that name (0 when the name has no "/mnt/mmc<n>/"). The internal
// store's files are named by their folder (U_FILE_psCreateDeviceName "mvn")
// and are in slot 0.
U32 U_CHART_CACHE_u32OpenChartFile(CHART_DEVICE device, const char* pbyteFileName,
                                   CHART_FILETYPE eChartFileType);
// Returns the file's blocks to the pool, closes it and frees its entry.
void U_CHART_CACHE_vCloseChartFile(U32 u32ChartIndex);
// Closes every open entry, in index order.
void U_CHART_CACHE_vCloseAllChartFiles(void);
// Links the files of one chart (same base name, different type): fills each
// open file's NV2, BP2, PSG, PP and AP chart ids from the card files whose
// base name is the same. TRUE when an open file is not a plain vector chart
// (BP2, PSG, PP or AP). Called by the chart task after opening all files.
BOOLEAN U_CHART_CACHE_bSetupPremierCharts(void);

// Getters of an entry (no lock: the chart task alone opens and closes). An
// id outside the table reads as a free entry: type UNKNOWN, slot 0, ids -1.
CHART_FILETYPE U_CHART_CACHE_eGetChartFileType(U32 u32ChartId);
// The card slot of the file (not the kind of device).
S32 U_CHART_CACHE_s32GetChartDevice(U32 u32ChartId);
S32 U_CHART_CACHE_s32GetNV2ChartId(U32 u32ChartId);
S32 U_CHART_CACHE_s32GetBP2ChartId(U32 u32ChartId);
S32 U_CHART_CACHE_s32GetPPChartId(U32 u32ChartId);
S32 U_CHART_CACHE_s32GetPSGChartId(U32 u32ChartId);
S32 U_CHART_CACHE_s32GetAPChartId(U32 u32ChartId);
// Copies the file's name without its folders into pFileName (room for
// U_CHART_CACHE_FILENAME_SIZE bytes); TRUE.
BOOLEAN U_CHART_CACHE_bGetChartFilename(S32 s32ChartId, char* pFileName);
// TRUE while the entry holds an open file.
BOOLEAN U_CHART_CACHE_bIsChartFileOpen(U32 u32ChartId);
// The file's size in bytes now; 0 for an entry that is not open or a file
// whose size cannot be read. Never throws.
U32 U_CHART_CACHE_u32GetChartFileSize(U32 u32ChartId);

// ---------------------------------------------------------------- accessors
// Each reads at Address of file ChartId through the block cache and advances
// Address by the bytes it delivers; card data is little-endian. A failed
// read throws chart_read_failed (see above) and never returns.

// The byte, 0 to 255.
SINT ch2_ReadByte(CHARTCONTEXT2* pChartContext);
// The unsigned 16-bit value, 0 to 65535.
SINT ch2_ReadWord(CHARTCONTEXT2* pChartContext);
UINT32 ch2_ReadLong(CHARTCONTEXT2* pChartContext);
// Copies NumberOfBytes bytes (0 copies nothing) into Buffer.
void ch2_ReadBlock(UCHAR* Buffer, SINT NumberOfBytes, CHARTCONTEXT2* pChartContext);
// Copies the bytes at Address, up to the end of the cache block that holds
// them and at most NumberOfBytes (> 0), into Buffer without advancing
// Address: the count, at least 1. For decoders that read a byte at a time
// and advance Address by what they use; a first byte that cannot be read
// throws as ch2_ReadByte does.
SINT ch2_PeekRun(UCHAR* Buffer, SINT NumberOfBytes, const CHARTCONTEXT2* pChartContext);

// ----------------------------------------------------------- aerial photos

// 1 when "/mnt/mmc<slot of the chart>/DIZEVUZO/CHARTS/TOPDOWN/" + pFilePath
// opens for reading (it is closed again at once), else 0. Never throws.
BOOL ap_CheckFile(SINT iCharID, const char* pFilePath);
// The same full name in a block of the fixed-block allocator that the
// caller frees with H_MEMORY_vFree; NULL when it does not fit.
char* U_CHART_CACHE_pComposeAerialPhotoName(S32 s32ChartId, const char* pFileName);

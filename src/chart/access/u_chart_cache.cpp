// Chart-card file access and the block cache.
#include "chart/access/u_chart_cache.h"
#include "chart/access/u_chart_cache_internal.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/u_file.h"
#include "core/runtime/u_pages.h"
#include "host/base/host_board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr U32 BLOCK_SIZE = 512;
constexpr U32 BLOCK_SHIFT = 9;
constexpr U32 NUM_BLOCKS = 131072; // 64 MiB of card data
constexpr U32 HASH_SIZE = 2048;
constexpr U32 NO_BLOCK = 0xFFFFFFFFu;
constexpr const char* TOPDOWN_FOLDER = "DIZEVUZO/CHARTS/TOPDOWN/";

typedef struct tag_CACHE_BLOCK {
    U32 nearestBlock; // file offset of data[0], a multiple of 512
    tag_CACHE_BLOCK* pOlder;
    tag_CACHE_BLOCK* pNewer; // also links the free pool
    tag_CACHE_BLOCK* pNext;  // hash chain
    U32 ownerIndex;
    // Bytes of data read from the file: fewer than 512 only in the file's
    // last block. The rest of data is left from an earlier use of the block
    // and is never delivered.
    U32 u32Valid;
    UCHAR data[BLOCK_SIZE];
} CACHE_BLOCK;

typedef struct {
    CHART_DEVICE device;
    int unit;
    FILE* pFile;
    CACHE_BLOCK** pHashEntry; // HASH_SIZE chain heads, the entry's row of s_apHashTables
    char cFileName[U_CHART_CACHE_FILENAME_SIZE];
    CHART_FILETYPE eChartFileType;
    S32 s32EchartIndex;
    S32 s32BluePages2Index;
    S32 s32PanphoIndex;
    S32 s32PsgIndex;
    S32 s32ApIndex;
} FILE_CONTROL;

typedef struct {
    U32 chartIndex;
    U32 nearestBlock;
    CACHE_BLOCK* pCacheBlock;
} LOADED_BLOCK;

FILE_CONTROL s_sFileControl[U_CHART_CACHE_MAX_FILES];
// The hash tables apart from the table of files, which the card set-up and
// the readers walk whole: a row is written only when its file is opened, so
// the 7.5 MiB of rows that no card's file has used stay unmapped.
CACHE_BLOCK* s_apHashTables[U_CHART_CACHE_MAX_FILES][HASH_SIZE];
// The blocks are mapped rather than static: they hold card bytes and links
// among themselves only, and a leak check (the sanitizer build) reads every
// static byte at each program's end, 64 MiB of it here in every program
// that links the cache. Pages are still given only as blocks are first used.
CACHE_BLOCK* const s_sBlocks =
    static_cast<CACHE_BLOCK*>(pages_map(sizeof(CACHE_BLOCK) * NUM_BLOCKS, "the chart block cache"));
// The free pool is a stack whose top is s_psBlockPool, above the blocks
// s_sBlocks[0 .. s_u32Untouched - 1] that were never used: the order the
// whole array pushed at start (last element on top) gives, without writing
// 64 MiB at start-up.
CACHE_BLOCK* s_psBlockPool;
U32 s_u32Untouched;
CACHE_BLOCK* s_psOldest;
CACHE_BLOCK* s_psMostRecentlyUsed;
LOADED_BLOCK s_sLoadedBlock;
U32 s_u32Fetches;

// Recovery points armed by the calling thread (each task is one thread).
thread_local int tl_armed;

bool is_reader_task(TASK task) {
    switch (task) {
    case CHARTTASK:
    case CHARTINFOTASK:
    case NAVTASK:
    case VIEWTASK:
    case HTMLTASK:
    case CHART3DTASK:
    case MENUTASK:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void unknown_task() {
    ERROR_error(__FILE_NAME__, __LINE__, "Unknown task requested jump buffer.");
    U_RESET_vReset(FALSE, FALSE);
}

// A read failed; RES_CHART_CACHE is no longer held by the reader.
[[noreturn]] void read_failed() {
    if (tl_armed == 0) unknown_task();
    throw chart_read_failed();
}

bool is_open(U32 id) {
    return id < U_CHART_CACHE_MAX_FILES && s_sFileControl[id].device != DEVICE_NONE;
}

void forget_loaded_block() {
    s_sLoadedBlock = LOADED_BLOCK{NO_BLOCK, 0, nullptr};
}

CACHE_BLOCK* pool_pop() {
    if (s_psBlockPool) {
        CACHE_BLOCK* b = s_psBlockPool;
        s_psBlockPool = b->pNewer;
        return b;
    }
    if (s_u32Untouched > 0) return &s_sBlocks[--s_u32Untouched];
    return nullptr;
}

void pool_push(CACHE_BLOCK* b) {
    b->pNewer = s_psBlockPool;
    b->pOlder = nullptr;
    b->pNext = nullptr;
    s_psBlockPool = b;
}

void queue_unlink(CACHE_BLOCK* b) {
    if (b->pOlder)
        b->pOlder->pNewer = b->pNewer;
    else
        s_psOldest = b->pNewer;
    if (b->pNewer)
        b->pNewer->pOlder = b->pOlder;
    else
        s_psMostRecentlyUsed = b->pOlder;
    b->pOlder = b->pNewer = nullptr;
}

void queue_append(CACHE_BLOCK* b) {
    b->pNewer = nullptr;
    b->pOlder = s_psMostRecentlyUsed;
    if (s_psMostRecentlyUsed)
        s_psMostRecentlyUsed->pNewer = b;
    else
        s_psOldest = b;
    s_psMostRecentlyUsed = b;
}

U32 bucket_of(U32 blockStart) {
    return (blockStart >> BLOCK_SHIFT) & (HASH_SIZE - 1);
}

void hash_unlink(CACHE_BLOCK* b) {
    if (b->ownerIndex >= U_CHART_CACHE_MAX_FILES) return;
    CACHE_BLOCK** link = &s_sFileControl[b->ownerIndex].pHashEntry[bucket_of(b->nearestBlock)];
    for (; *link; link = &(*link)->pNext) {
        if ((*link)->nearestBlock == b->nearestBlock) {
            *link = (*link)->pNext;
            return;
        }
    }
}

// A file removed from its folder stays readable while it is open; on the
// unit a pulled card makes the next read fail, and a card pulled from the
// host board is its folder removed, so a file with no name left counts as
// gone with its card.
bool file_removed(FILE* f) {
    struct stat st;
    return fstat(fileno(f), &st) != 0 || st.st_nlink == 0;
}

// Reads the block at blockStart of the file into a block from the pool (or
// the oldest one). Null on failure, the block back in the pool.
CACHE_BLOCK* fetch_block(U32 id, U32 blockStart) {
    CACHE_BLOCK* b = pool_pop();
    if (!b) {
        // Nothing in the pool and nothing in use: the cache was never set up.
        if (!s_psOldest) return nullptr;
        b = s_psOldest;
        queue_unlink(b);
        hash_unlink(b);
    }
    b->ownerIndex = id;
    FILE_CONTROL& fc = s_sFileControl[id];
    ++s_u32Fetches;
    bool ok = fc.pFile != nullptr && !file_removed(fc.pFile) &&
              fseek(fc.pFile, static_cast<long>(blockStart), SEEK_SET) >= 0;
    U32 want = 0;
    if (ok) {
        const U32 size = FS_GetFileSize(fc.pFile);
        // A block that starts at or past the end of the file holds nothing
        // to read: no byte of it may be delivered.
        want = size > blockStart ? size - blockStart : 0;
        if (want > BLOCK_SIZE) want = BLOCK_SIZE;
        ok = size != 0xFFFFFFFFu && want > 0 && fread(b->data, 1, want, fc.pFile) == want;
    }
    if (!ok) {
        pool_push(b);
        return nullptr;
    }
    b->u32Valid = want;
    b->nearestBlock = blockStart;
    b->pNext = fc.pHashEntry[bucket_of(blockStart)];
    fc.pHashEntry[bucket_of(blockStart)] = b;
    return b;
}

// The block of the file that holds Address, through the loaded-block
// shortcut, the hash chain or a fetch. Null when it cannot be read.
CACHE_BLOCK* find_block(U32 id, U32 blockStart) {
    if (s_sLoadedBlock.chartIndex == id && s_sLoadedBlock.nearestBlock == blockStart)
        return s_sLoadedBlock.pCacheBlock;
    CACHE_BLOCK* b = s_sFileControl[id].pHashEntry[bucket_of(blockStart)];
    while (b && b->nearestBlock != blockStart)
        b = b->pNext;
    if (b) {
        queue_unlink(b);
    } else {
        b = fetch_block(id, blockStart);
        if (!b) {
            forget_loaded_block();
            return nullptr;
        }
    }
    queue_append(b);
    s_sLoadedBlock = LOADED_BLOCK{id, blockStart, b};
    return b;
}

// Copies n bytes at the context's address into out, a block at a time,
// advancing the address after each piece. False when a piece cannot be
// read: the address then stands past the pieces delivered.
bool copy_locked(CHARTCONTEXT2* ctx, UCHAR* out, U32 n) {
    const U32 id = static_cast<U32>(ctx->ChartId);
    if (!is_open(id)) return false;
    while (n > 0) {
        const U32 offset = ctx->Address & (BLOCK_SIZE - 1);
        const CACHE_BLOCK* b = find_block(id, ctx->Address - offset);
        if (!b) return false;
        U32 piece = BLOCK_SIZE - offset;
        if (piece > n) piece = n;
        // Bytes past the end of the file were never read.
        if (offset + piece > b->u32Valid) return false;
        memcpy(out, b->data + offset, piece);
        out += piece;
        n -= piece;
        // An address that wraps would read the file's start again.
        if (ctx->Address + piece < ctx->Address) return false;
        ctx->Address += piece;
    }
    return true;
}

// Copies the bytes at the context's address up to the end of the block
// that holds them (at most n, n > 0) into out, leaving the address as it
// is: the count, 0 when not even the first byte could be read.
U32 peek_locked(const CHARTCONTEXT2* ctx, UCHAR* out, U32 n) {
    const U32 id = static_cast<U32>(ctx->ChartId);
    if (!is_open(id)) return 0;
    const U32 offset = ctx->Address & (BLOCK_SIZE - 1);
    const CACHE_BLOCK* b = find_block(id, ctx->Address - offset);
    if (!b || offset >= b->u32Valid) return 0;
    U32 piece = b->u32Valid - offset;
    if (piece > n) piece = n;
    // The byte whose address would wrap is never delivered (see copy_locked).
    if (piece > 0xFFFFFFFFu - ctx->Address) piece = 0xFFFFFFFFu - ctx->Address;
    memcpy(out, b->data + offset, piece);
    return piece;
}

void read_bytes(CHARTCONTEXT2* ctx, UCHAR* out, U32 n) {
    bool ok;
    {
        MutexHold hold(RES_CHART_CACHE);
        ok = copy_locked(ctx, out, n);
    }
    if (!ok) read_failed();
}

// The card slot of a card file's name: the unit's form "/mnt/mmc<n>/...",
// also when the name was already mapped under the host root.
int slot_of(const char* name) {
    const std::string& root = host_root();
    if (!root.empty() && strncmp(name, root.c_str(), root.size()) == 0 && name[root.size()] == '/')
        name += root.size();
    int unit = 0;
    if (sscanf(name, "/mnt/mmc%d/", &unit) != 1) unit = 0;
    return unit;
}

const FILE_CONTROL* entry(U32 id) {
    return id < U_CHART_CACHE_MAX_FILES ? &s_sFileControl[id] : nullptr;
}

S32 related(U32 id, S32 FILE_CONTROL::*field) {
    const FILE_CONTROL* fc = entry(id);
    return fc ? fc->*field : -1;
}

// The base name: the characters before the first '.'; none without a '.'.
bool base_name(const char* name, size_t* length) {
    const char* dot = strchr(name, '.');
    if (!dot) return false;
    *length = static_cast<size_t>(dot - name);
    return true;
}

} // namespace

// ------------------------------------------------------------ recovery points

chart_recovery_point::chart_recovery_point() {
    if (!is_reader_task(L_TASK_GetID(0))) unknown_task();
    ++tl_armed;
}

chart_recovery_point::~chart_recovery_point() {
    --tl_armed;
}

// -------------------------------------------------------------- file table

void U_CHART_CACHE_vInit(void) {
    MutexHold hold(RES_CHART_CACHE);
    s_psBlockPool = nullptr;
    s_u32Untouched = NUM_BLOCKS;
    s_psOldest = s_psMostRecentlyUsed = nullptr;
    for (U32 id = 0; id < U_CHART_CACHE_MAX_FILES; ++id) {
        FILE_CONTROL& fc = s_sFileControl[id];
        fc.device = DEVICE_NONE;
        fc.pFile = nullptr;
        fc.pHashEntry = s_apHashTables[id];
    }
    forget_loaded_block();
}

U32 U_CHART_CACHE_u32OpenChartFile(CHART_DEVICE device, const char* pbyteFileName,
                                   CHART_FILETYPE eChartFileType) {
    MutexHold hold(RES_CHART_CACHE);
    U32 id = 0;
    while (id < U_CHART_CACHE_MAX_FILES && s_sFileControl[id].device != DEVICE_NONE)
        ++id;
    if (id == U_CHART_CACHE_MAX_FILES || !pbyteFileName) return U_CHART_CACHE_NO_CHART;
    if (device != DEVICE_MMC && device != DEVICE_MOVINAND) return U_CHART_CACHE_NO_CHART;
    const char* slash = strrchr(pbyteFileName, '/');
    const char* name = slash ? slash + 1 : pbyteFileName;
    if (strlen(name) >= U_CHART_CACHE_FILENAME_SIZE) return U_CHART_CACHE_NO_CHART;
    // Card names are the unit's; the internal store's are host folders
    // already (the working directory may lie outside the host root).
    const std::string path =
        device == DEVICE_MMC ? host_map_path(pbyteFileName) : std::string(pbyteFileName);
    FILE* f = fs_open_regular(path.c_str(), "rb");
    if (!f) return U_CHART_CACHE_NO_CHART;
    FILE_CONTROL& fc = s_sFileControl[id];
    fc.device = device;
    fc.unit = device == DEVICE_MMC ? slot_of(pbyteFileName) : 0;
    fc.pFile = f;
    std::fill_n(fc.pHashEntry, HASH_SIZE, nullptr);
    fc.eChartFileType = eChartFileType;
    fc.s32EchartIndex = fc.s32BluePages2Index = fc.s32PanphoIndex = fc.s32PsgIndex = fc.s32ApIndex =
        -1;
    U_FILE_vIsolateFileName(pbyteFileName, fc.cFileName); // fits: measured above
    return id;
}

void U_CHART_CACHE_vCloseChartFile(U32 u32ChartIndex) {
    if (u32ChartIndex >= U_CHART_CACHE_MAX_FILES) return;
    MutexHold hold(RES_CHART_CACHE);
    forget_loaded_block();
    for (CACHE_BLOCK* b = s_psOldest; b;) {
        CACHE_BLOCK* next = b->pNewer;
        if (b->ownerIndex == u32ChartIndex) {
            queue_unlink(b);
            pool_push(b);
        }
        b = next;
    }
    FILE_CONTROL& fc = s_sFileControl[u32ChartIndex];
    if ((fc.device == DEVICE_MMC || fc.device == DEVICE_MOVINAND) && fc.pFile) LS_fclose(fc.pFile);
    fc.pFile = nullptr;
    fc.device = DEVICE_NONE;
}

void U_CHART_CACHE_vCloseAllChartFiles(void) {
    MutexHold hold(RES_CHART_CACHE);
    for (U32 id = 0; id < U_CHART_CACHE_MAX_FILES; ++id)
        if (s_sFileControl[id].device != DEVICE_NONE) U_CHART_CACHE_vCloseChartFile(id);
}

BOOLEAN U_CHART_CACHE_bSetupPremierCharts(void) {
    U32 n = 0;
    while (n < U_CHART_CACHE_MAX_FILES && s_sFileControl[n].device != DEVICE_NONE)
        ++n;
    if (n == 0) return FALSE;
    BOOLEAN result = FALSE;
    for (U32 i = 0; i < n; ++i) {
        FILE_CONTROL& fc = s_sFileControl[i];
        if (fc.eChartFileType > CHART_FILETYPE_NV2) result = TRUE;
        // Links of an earlier set-up may name entries closed since; only
        // what this pass finds stands.
        fc.s32EchartIndex = fc.s32BluePages2Index = fc.s32PanphoIndex = fc.s32PsgIndex =
            fc.s32ApIndex = -1;
        size_t length;
        if (fc.device != DEVICE_MMC || !base_name(fc.cFileName, &length)) {
            fc.s32EchartIndex = static_cast<S32>(i);
            continue;
        }
        for (U32 j = 0; j < n; ++j) {
            const FILE_CONTROL& other = s_sFileControl[j];
            size_t other_length;
            // The whole base name must agree: "AB.BP2" is not a file of the
            // chart "ABC.NV2".
            if (other.device != DEVICE_MMC || !base_name(other.cFileName, &other_length) ||
                other_length != length || strncmp(other.cFileName, fc.cFileName, length) != 0)
                continue;
            const S32 s32j = static_cast<S32>(j);
            switch (other.eChartFileType) {
            case CHART_FILETYPE_NV2:
                fc.s32EchartIndex = s32j;
                break;
            case CHART_FILETYPE_BP2:
                fc.s32BluePages2Index = s32j;
                break;
            case CHART_FILETYPE_PSG:
                fc.s32PsgIndex = s32j;
                break;
            case CHART_FILETYPE_PP:
                fc.s32PanphoIndex = s32j;
                break;
            case CHART_FILETYPE_AP:
                fc.s32ApIndex = s32j;
                break;
            default:
                break;
            }
        }
    }
    return result;
}

CHART_FILETYPE U_CHART_CACHE_eGetChartFileType(U32 u32ChartId) {
    const FILE_CONTROL* fc = entry(u32ChartId);
    return fc ? fc->eChartFileType : CHART_FILETYPE_UNKNOWN;
}

S32 U_CHART_CACHE_s32GetChartDevice(U32 u32ChartId) {
    const FILE_CONTROL* fc = entry(u32ChartId);
    return fc ? fc->unit : 0;
}

S32 U_CHART_CACHE_s32GetNV2ChartId(U32 u32ChartId) {
    return related(u32ChartId, &FILE_CONTROL::s32EchartIndex);
}
S32 U_CHART_CACHE_s32GetBP2ChartId(U32 u32ChartId) {
    return related(u32ChartId, &FILE_CONTROL::s32BluePages2Index);
}
S32 U_CHART_CACHE_s32GetPPChartId(U32 u32ChartId) {
    return related(u32ChartId, &FILE_CONTROL::s32PanphoIndex);
}
S32 U_CHART_CACHE_s32GetPSGChartId(U32 u32ChartId) {
    return related(u32ChartId, &FILE_CONTROL::s32PsgIndex);
}
S32 U_CHART_CACHE_s32GetAPChartId(U32 u32ChartId) {
    return related(u32ChartId, &FILE_CONTROL::s32ApIndex);
}

BOOLEAN U_CHART_CACHE_bGetChartFilename(S32 s32ChartId, char* pFileName) {
    const FILE_CONTROL* fc = entry(static_cast<U32>(s32ChartId));
    if (!pFileName) return FALSE;
    if (!fc) {
        pFileName[0] = '\0';
        return FALSE;
    }
    memcpy(pFileName, fc->cFileName, U_CHART_CACHE_FILENAME_SIZE);
    return TRUE;
}

BOOLEAN U_CHART_CACHE_bIsChartFileOpen(U32 u32ChartId) {
    MutexHold hold(RES_CHART_CACHE);
    return is_open(u32ChartId) ? TRUE : FALSE;
}

U32 U_CHART_CACHE_u32GetChartFileSize(U32 u32ChartId) {
    // A pulled card closes the files from another task than the readers, and
    // the size is measured by seeking, as block reads are: both under the
    // cache's lock.
    MutexHold hold(RES_CHART_CACHE);
    const FILE_CONTROL* fc = entry(u32ChartId);
    if (!fc || !fc->pFile) return 0;
    const U32 size = FS_GetFileSize(fc->pFile);
    return size == 0xFFFFFFFFu ? 0 : size;
}

// ---------------------------------------------------------------- accessors

SINT ch2_ReadByte(CHARTCONTEXT2* pChartContext) {
    UCHAR b[1];
    read_bytes(pChartContext, b, 1);
    return b[0];
}

SINT ch2_ReadWord(CHARTCONTEXT2* pChartContext) {
    UCHAR b[2];
    read_bytes(pChartContext, b, 2);
    return b[0] | (b[1] << 8);
}

UINT32 ch2_ReadLong(CHARTCONTEXT2* pChartContext) {
    UCHAR b[4];
    read_bytes(pChartContext, b, 4);
    return static_cast<UINT32>(b[0]) | (static_cast<UINT32>(b[1]) << 8) |
           (static_cast<UINT32>(b[2]) << 16) | (static_cast<UINT32>(b[3]) << 24);
}

void ch2_ReadBlock(UCHAR* Buffer, SINT NumberOfBytes, CHARTCONTEXT2* pChartContext) {
    // A negative count is no size at all: read as a run past any file's end.
    if (NumberOfBytes < 0) read_failed();
    read_bytes(pChartContext, Buffer, static_cast<U32>(NumberOfBytes));
}

SINT ch2_PeekRun(UCHAR* Buffer, SINT NumberOfBytes, const CHARTCONTEXT2* pChartContext) {
    if (NumberOfBytes <= 0) read_failed();
    U32 got;
    {
        MutexHold hold(RES_CHART_CACHE);
        got = peek_locked(pChartContext, Buffer, static_cast<U32>(NumberOfBytes));
    }
    if (got == 0) read_failed();
    return static_cast<SINT>(got);
}

// ----------------------------------------------------------- aerial photos

char* U_CHART_CACHE_pComposeAerialPhotoName(S32 s32ChartId, const char* pFileName) {
    char* device = U_FILE_psCreateDeviceName(
        "mmc", U_CHART_CACHE_s32GetChartDevice(static_cast<U32>(s32ChartId)));
    if (!device) return nullptr;
    char* folder = U_FILE_psComposeFileName(device, TOPDOWN_FOLDER);
    H_MEMORY_vFree(device);
    if (!folder) return nullptr;
    char* name = U_FILE_psComposeFileName(folder, pFileName);
    H_MEMORY_vFree(folder);
    return name;
}

BOOL ap_CheckFile(SINT iCharID, const char* pFilePath) {
    char* name = U_CHART_CACHE_pComposeAerialPhotoName(iCharID, pFilePath);
    if (!name) return 0;
    FILE* f = fs_open_regular(name, "r");
    H_MEMORY_vFree(name);
    if (!f) return 0;
    fclose(f);
    return 1;
}

// ---------------------------------------------------------------- internals

U32 chart_cache_pool_count() {
    MutexHold hold(RES_CHART_CACHE);
    U32 n = s_u32Untouched;
    for (const CACHE_BLOCK* b = s_psBlockPool; b; b = b->pNewer)
        ++n;
    return n;
}

std::vector<CHART_CACHE_BLOCK_ID> chart_cache_age_queue() {
    MutexHold hold(RES_CHART_CACHE);
    std::vector<CHART_CACHE_BLOCK_ID> out;
    for (const CACHE_BLOCK* b = s_psOldest; b; b = b->pNewer)
        out.push_back(CHART_CACHE_BLOCK_ID{b->ownerIndex, b->nearestBlock});
    return out;
}

std::vector<U32> chart_cache_hash_chain(U32 u32ChartId, U32 u32Bucket) {
    MutexHold hold(RES_CHART_CACHE);
    std::vector<U32> out;
    if (!is_open(u32ChartId) || u32Bucket >= HASH_SIZE) return out;
    for (const CACHE_BLOCK* b = s_sFileControl[u32ChartId].pHashEntry[u32Bucket]; b; b = b->pNext)
        out.push_back(b->nearestBlock);
    return out;
}

U32 chart_cache_fetches() {
    MutexHold hold(RES_CHART_CACHE);
    return s_u32Fetches;
}

U32 chart_cache_loaded_chart() {
    MutexHold hold(RES_CHART_CACHE);
    return s_sLoadedBlock.chartIndex;
}

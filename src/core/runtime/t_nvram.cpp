// The NVRAM task and its file layer.
//
// A write puts the value into its slot and forces it to storage before it
// sets the slot's bit, so a process killed at any moment leaves every slot
// with its old or its new value and never a set bit over an unwritten value.
#include "core/runtime/t_nvram.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/dd_util.h"
#include "core/runtime/handed_calls.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_reset_internal.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/nvram_slots/nvram_slots.h"
#include "core/runtime/system_state.h"
#include "host/base/host_board.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr U32 kSSlots = 46656; // 36^3
constexpr U32 kHeaderEnd = 0xFFFFFFF0u;
constexpr U32 kNoKey = 0xFFFFFFFFu;

// What the owners above do before the process ends on a signal.
constexpr NVRAM_EXIT_CALLS kNoExitCalls = {[] {}};
constinit HandedCalls<NVRAM_EXIT_CALLS> s_exitCalls[NVRAM_EXIT_OWNERS]{
    HandedCalls<NVRAM_EXIT_CALLS>{kNoExitCalls}, HandedCalls<NVRAM_EXIT_CALLS>{kNoExitCalls}};

const char* const kFileNames[4] = {"sonar.dat", "personal.dat", "nvr_statbit.dat",
                                   "nvr_entries.dat"};

struct UNIT_HEADER_CONTROL {
    FOURCHARID id;
    BOOLEAN bRegistered;
};

UNIT_HEADER_CONTROL s_4chHeader[NVR_UNIT_HEADER_ROWS] = {
    {FCID("NVER"), FALSE}, {FCID("CREV"), FALSE}, {FCID("SCFO"), FALSE}, {FCID("SMDL"), FALSE},
    {FCID("SENB"), FALSE}, {FCID("SENU"), FALSE}, {FCID("SEDB"), FALSE}, {FCID("SEDU"), FALSE},
    {FCID("SEIB"), FALSE}, {FCID("SEIU"), FALSE}, {FCID("SETB"), FALSE}, {FCID("SCOM"), FALSE},
    {FCID("SSTD"), FALSE}, {FCID("SMAC"), FALSE}, {kHeaderEnd, FALSE},   {kHeaderEnd, FALSE},
    {kHeaderEnd, FALSE},   {kHeaderEnd, FALSE},   {kHeaderEnd, FALSE},   {kHeaderEnd, FALSE},
};

// The only items saved in the burn-in and point-of-sale states.
constexpr FOURCHARID s_4chSaveAlways[] = {
    FCID("SCUO"), FCID("CREV"), FCID("SCFO"), FCID("SFVR"), FCID("SMDL"), FCID("SENB"),
    FCID("SENU"), FCID("SEDB"), FCID("SEDU"), FCID("SEIB"), FCID("SEIU"), FCID("SETB"),
    FCID("SLNG"), FCID("SIMT"), FCID("SCOM"), FCID("SCOP"), FCID("SNNS"), FCID("SFID"),
    FCID("SFSR"), FCID("STMD"), FCID("SDBV"), FCID("SDEN"), FCID("SNNT"), FCID("SMAC"),
    FCID("SNMV"), FCID("SNNI"),
};
static_assert(sizeof(s_4chSaveAlways) / sizeof(s_4chSaveAlways[0]) == 26, "save-always list");

// The file layer is used by the NVRAM task and, after its shutdown, by the
// factory test and PC Connect: one lock keeps an erase from overlapping a
// read or write.
std::recursive_mutex s_files_mutex;
int s_fd[4] = {-1, -1, -1, -1};
NVR_BITMAP s_bitmap;
bool s_bitmap_loaded = false;
U32 s_read_pos = 0; // iteration position of the S and F readers

// Closes the files and forgets the bitmap; both are read again on next use.
// The caller holds s_files_mutex.
void close_files() {
    for (int& fd : s_fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    memset(&s_bitmap, 0, sizeof s_bitmap);
    s_bitmap_loaded = false;
}

// Reads up to n bytes at `at`: fewer only where the file ends (or fails).
size_t read_upto(int fd, void* data, size_t n, off_t at) {
    U8* p = static_cast<U8*>(data);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = pread(fd, p + got, n - got, at + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

std::string path_of(NVRAM_FILENAMES_ED f) {
    return std::string(L_UTILS_cpGetPathnamePtr()) + "/" + kFileNames[f];
}

int file(NVRAM_FILENAMES_ED f) {
    if (s_fd[f] >= 0) return s_fd[f];
    const std::string path = path_of(f);
    s_fd[f] = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (s_fd[f] < 0) {
        log_me("NVRAM: cannot open %s: %s", path.c_str(), strerror(errno));
        return -1;
    }
    if (f == nfFCID_STATBIT) {
        U8 raw[NVR_BITMAP_BYTES];
        nvr_bitmap_decode(raw, read_upto(s_fd[f], raw, sizeof raw, 0), &s_bitmap);
        s_bitmap_loaded = true;
    }
    return s_fd[f];
}

bool write_all(int fd, const void* data, size_t n, off_t at) {
    const U8* p = static_cast<const U8*>(data);
    while (n > 0) {
        ssize_t w = pwrite(fd, p, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
        at += w;
    }
    return true;
}

bool read_all(int fd, void* data, size_t n, off_t at) {
    return read_upto(fd, data, n, at) == n;
}

bool bit_set(U32 slot) {
    if (file(nfFCID_STATBIT) < 0) return false;
    return nvr_bitmap_test(&s_bitmap, slot);
}

bool read_slot(U32 slot, DB_DATA_TYPE* value) {
    if (!bit_set(slot)) return false;
    const int fd = file(nfFCID_ENTRIES);
    if (fd < 0) return false;
    U8 raw[NVR_VALUE_BYTES];
    // A bit over a value the file does not hold (a truncated value file)
    // counts as no stored value.
    U32 v = 0;
    const size_t got = read_upto(fd, raw, sizeof raw, static_cast<off_t>(nvr_value_offset(slot)));
    if (!nvr_value_decode(raw, got, &v)) return false;
    value->vpPointer = nullptr;
    value->u32Val = v;
    return true;
}

bool is_header_key(FOURCHARID id) {
    for (const UNIT_HEADER_CONTROL& row : s_4chHeader)
        if (row.id == id) return true;
    return false;
}

bool is_save_always(FOURCHARID id) {
    for (FOURCHARID k : s_4chSaveAlways)
        if (k == id) return true;
    return false;
}

bool next_set(U32& pos, U32 end, NVR_ENTRY* out) {
    if (file(nfFCID_STATBIT) < 0) {
        pos = end;
        return false;
    }
    while ((pos = nvr_bitmap_next(&s_bitmap, pos, end)) < end) {
        const U32 slot = pos++;
        DB_DATA_TYPE v;
        if (!read_slot(slot, &v)) continue;
        out->id = H_NVRAM_fcidXlatNumber(slot);
        if (out->id == kNoKey) continue; // the bitmap's never-used tail
        out->data = v;
        return true;
    }
    return false;
}

// A store whose version entry is missing or unreadable (a truncated or
// damaged file, a folder that was full when it was first written) would
// stop every start: its two files are kept beside under a new name
// ("nvr_entries.dat.bad1" ...; the tenth is reused) and the store starts
// afresh. Empty files hold nothing worth keeping and are removed.
void set_aside_store() {
    for (NVRAM_FILENAMES_ED f : {nfFCID_STATBIT, nfFCID_ENTRIES}) {
        if (s_fd[f] >= 0) close(s_fd[f]);
        s_fd[f] = -1;
        const std::string path = path_of(f);
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (st.st_size == 0) {
            unlink(path.c_str());
            continue;
        }
        std::string aside;
        for (int n = 1; n <= 10; ++n) {
            aside = path + ".bad" + std::to_string(n);
            if (access(aside.c_str(), F_OK) != 0) break;
        }
        if (rename(path.c_str(), aside.c_str()) == 0)
            log_me("NVRAM: %s kept as %s", kFileNames[f], aside.c_str());
        else
            unlink(path.c_str());
    }
    memset(&s_bitmap, 0, sizeof s_bitmap);
    s_bitmap_loaded = false;
}

// The version entry of a store that starts afresh.
void write_layout_version() {
    NVR_ENTRY e{FCID("NVER"), {}};
    e.data.u32Val = NVR_LAYOUT_VERSION;
    H_NVRAM_bWriteFCID(&e);
    H_NVRAM_vFlashWriteBack();
}

[[noreturn]] void fatal(const char* text) {
    ERROR_error(__FILE_NAME__, __LINE__, text);
    U_RESET_vReset(FALSE, FALSE);
}

// Puts a restored value into the database with P_NORMAL.
void restore(const NVR_ENTRY& e) {
    if (H_DATABASE_bFetch(e.id, nullptr, nullptr, nullptr))
        H_DATABASE_bUpdateValue(e.id, e.data, P_NORMAL);
    else
        H_DATABASE_bUpdateEverything(e.id, e.data, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void register_header(U32 row) {
    if (s_4chHeader[row].bRegistered) return;
    if (!H_DATABASE_bRegisterForDataWithConditions(s_4chHeader[row].id, M_NVRAM, TRUE, FALSE,
                                                   FALSE))
        fatal("Database: problem registering");
    s_4chHeader[row].bRegistered = TRUE;
}

// A header item not stored yet: written now when the database holds a
// valid value.
void write_header_from_database(U32 row) {
    NVR_ENTRY e{s_4chHeader[row].id, {}};
    BOOLEAN ok = FALSE;
    if (H_DATABASE_bFetch(e.id, &e.data, &ok, nullptr) && ok && !H_NVRAM_bWriteFCID(&e))
        fatal("NVRAM - error writing header");
}

void handle_mail(GENERIC_MESSAGE* m, TIMER_INFO*& timer) {
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        if (timer) {
            L_TIMER_Stop(timer);
            L_TIMER_Release(timer);
            timer = nullptr;
        }
        T_NVRAM_vHandleDataSave();
        break;
    case CMD_ID_NEW_DATA: {
        auto* nd = reinterpret_cast<MESSAGE_NEW_DATA*>(m);
        if (is_header_key(nd->FourCharId)) {
            NVR_ENTRY e{nd->FourCharId, nd->dbValue};
            H_NVRAM_bWriteFCID(&e);
            H_NVRAM_vFlashWriteBack();
        }
        break;
    }
    case CMD_ID_RESET_POS: {
        NVR_ENTRY e{FCID("SLNG"), {}};
        if (H_NVRAM_bGetItemByID(&e)) H_DATABASE_bUpdateValue(e.id, e.data, P_NORMAL);
        break;
    }
    case CMD_ID_WRITE_TO_HEADER: {
        const FOURCHARID id = reinterpret_cast<MSG_NVRAM_WRITE_TO_HEADER*>(m)->id;
        const U32 row = T_NVRAM_u32FetchItemNumber(id);
        if (row != kNoKey && !s_4chHeader[row].bRegistered) {
            register_header(row);
            write_header_from_database(row);
            H_NVRAM_vFlashWriteBack();
        }
        break;
    }
    case CMD_ID_WRITE_TO_NVR: {
        NVR_ENTRY e{reinterpret_cast<MSG_NVRAM_WRITE_TO_NVR*>(m)->id, {}};
        const char first = static_cast<char>(e.id & 0x7F);
        if ((first == 'F' || first == 'S') && H_DATABASE_bFetch(e.id, &e.data, nullptr, nullptr)) {
            H_NVRAM_bWriteFCID(&e);
            H_NVRAM_vFlashWriteBack();
        }
        break;
    }
    case CMD_ID_SCRATCH_NVR:
        H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
        break;
    case CMD_ID_READ_SONAR_DATA: {
        auto* s = reinterpret_cast<MSG_READ_SONAR_DATA*>(m);
        s->bSuccess = s->pSonarData ? H_NVRAM_bReadSonarData(s->pSonarData) : FALSE;
        break;
    }
    case CMD_ID_WRITE_SONAR_DATA: {
        auto* s = reinterpret_cast<MSG_WRITE_SONAR_DATA*>(m);
        s->bSuccess = s->pSonarData ? H_NVRAM_bWriteSonarData(s->pSonarData) : FALSE;
        break;
    }
    case CMD_ID_READ_PERSONALIZED: {
        auto* s = reinterpret_cast<MSG_READ_PERSONALIZED*>(m);
        s->bSuccess = s->pPersonData ? H_NVRAM_bReadPersonalizationData(s->pPersonData) : FALSE;
        break;
    }
    case CMD_ID_WRITE_PERSONALIZED: {
        auto* s = reinterpret_cast<MSG_WRITE_PERSONALIZED*>(m);
        s->bSuccess = s->pPersonData ? H_NVRAM_bWritePersonalizationData(s->pPersonData) : FALSE;
        break;
    }
    default:
        break;
    }
}

template <typename Block> BOOLEAN write_block(NVRAM_FILENAMES_ED f, const Block* block) {
    std::lock_guard<std::recursive_mutex> lock(s_files_mutex);
    U8 raw[sizeof(Block)];
    ByteWriter w(raw, sizeof raw);
    for (U16 v : block->au16Data)
        w.u16le(v);
    const int fd = file(f);
    if (fd < 0 || !write_all(fd, raw, sizeof raw, 0)) return FALSE;
    fdatasync(fd);
    return TRUE;
}

template <typename Block> BOOLEAN read_block(NVRAM_FILENAMES_ED f, Block* block) {
    std::lock_guard<std::recursive_mutex> lock(s_files_mutex);
    U8 raw[sizeof(Block)];
    const int fd = file(f);
    if (fd < 0 || !read_all(fd, raw, sizeof raw, 0)) return FALSE;
    ByteReader r(raw, sizeof raw);
    for (U16& v : block->au16Data)
        v = r.u16le();
    return TRUE;
}

// Set once the task has restored the stored settings into the database.
std::atomic<bool> s_restored{false};

VERSION_INFO s_version;
BOOLEAN s_version_changed = FALSE;
BOOLEAN s_grouped_upgrade = FALSE;

} // namespace

U32 H_NVRAM_u32SlotOf(FOURCHARID id) {
    if (id == FCID("NVER")) return NVR_SLOT_NVER;
    if (id == FCID("CREV")) return NVR_SLOT_CREV;
    if (id == FCID("FFST")) return NVR_SLOT_FFST;
    if ((id & 0x7F) != 'S') return kNoKey;
    return DD_UTIL_XlatCapNumeric((id >> 8) & 0xFF) * 1296 +
           DD_UTIL_XlatCapNumeric((id >> 16) & 0xFF) * 36 +
           DD_UTIL_XlatCapNumeric((id >> 24) & 0xFF);
}

FOURCHARID H_NVRAM_fcidXlatNumber(U32 slot) {
    if (slot < kSSlots)
        return MAKE_FOURCHARID('S', DD_UTIL_FormCapNumeric(slot / 1296),
                               DD_UTIL_FormCapNumeric(slot / 36 % 36),
                               DD_UTIL_FormCapNumeric(slot % 36));
    if (slot == NVR_SLOT_NVER) return FCID("NVER");
    if (slot == NVR_SLOT_CREV) return FCID("CREV");
    if (slot == NVR_SLOT_FFST) return FCID("FFST");
    return kNoKey;
}

NVR_STATE H_NVRAM_eInit(void) {
    std::lock_guard<std::recursive_mutex> lock(s_files_mutex);
    const std::string cwd = L_UTILS_cpGetPathnamePtr();
    // Folders need their search right: created with 0777 (less the umask).
    mkdir(cwd.c_str(), 0777);
    mkdir(host_map_path("/tmp/korvid").c_str(), 0777);
    struct stat st;
    if (stat(cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return STATE_HARDWARE_FAILURE;
    if (stat(path_of(nfFCID_STATBIT).c_str(), &st) != 0 || st.st_size == 0) return STATE_VIRGIN;
    return STATE_ACTIVE;
}

BOOLEAN H_NVRAM_bWriteFCID(const NVR_ENTRY* pentry) {
    if (!pentry) return FALSE;
    const U32 slot = H_NVRAM_u32SlotOf(pentry->id);
    // Keys without a slot of their own are refused (they would overwrite
    // the slot of S000).
    if (slot == kNoKey) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(s_files_mutex);
    const int values = file(nfFCID_ENTRIES);
    const int bits = file(nfFCID_STATBIT);
    if (values < 0 || bits < 0) return FALSE;
    U8 raw[NVR_VALUE_BYTES];
    nvr_value_encode(pentry->data.u32Val, raw);
    if (!write_all(values, raw, sizeof raw, static_cast<off_t>(nvr_value_offset(slot))))
        return FALSE;
    fdatasync(values);
    U32 at = 0;
    if (nvr_bitmap_set(&s_bitmap, slot, raw, &at)) {
        if (!write_all(bits, raw, sizeof raw, at)) {
            nvr_bitmap_clear(&s_bitmap, slot);
            return TRUE; // the value is written; its bit follows at the next write
        }
        fdatasync(bits);
    }
    return TRUE;
}

BOOLEAN H_NVRAM_bGetItemByID(NVR_ENTRY* pentry) {
    if (!pentry) return FALSE;
    const U32 slot = H_NVRAM_u32SlotOf(pentry->id);
    std::lock_guard<std::recursive_mutex> lock(s_files_mutex);
    DB_DATA_TYPE v;
    if (slot == kNoKey || !read_slot(slot, &v)) {
        pentry->id = kNoKey;
        pentry->data.vpPointer = nullptr;
        pentry->data.u32Val = kNoKey;
        return FALSE;
    }
    pentry->data = v;
    return TRUE;
}

BOOLEAN H_NVRAM_bReadUnitHeaderEntry(U32 u32ItemNumber, NVR_ENTRY* pentry) {
    if (!pentry || u32ItemNumber >= NVR_UNIT_HEADER_ROWS) return FALSE;
    if (s_4chHeader[u32ItemNumber].id == kHeaderEnd) {
        pentry->id = kNoKey;
        return FALSE;
    }
    pentry->id = s_4chHeader[u32ItemNumber].id;
    const FOURCHARID id = pentry->id;
    const BOOLEAN ok = H_NVRAM_bGetItemByID(pentry);
    pentry->id = id;
    return ok;
}

BOOLEAN H_NVRAM_bReadSEntry(U32 index, NVR_ENTRY* pentry) {
    std::lock_guard<std::recursive_mutex> lock(s_files_mutex);
    if (index == 0) s_read_pos = 0;
    return next_set(s_read_pos, kSSlots, pentry) ? TRUE : FALSE;
}

BOOLEAN H_NVRAM_bReadFEntry(U32 index, NVR_ENTRY* pentry) {
    std::lock_guard<std::recursive_mutex> lock(s_files_mutex);
    if (index == 0 || s_read_pos < kSSlots) s_read_pos = kSSlots;
    return next_set(s_read_pos, NVR_BITMAP_SLOTS, pentry) ? TRUE : FALSE;
}

void H_NVRAM_vVersionChangeFindAndSave(FOURCHARID fcid) {
    NVR_ENTRY e{fcid, {}};
    if (H_NVRAM_bGetItemByID(&e)) H_DATABASE_bUpdateValue(fcid, e.data, P_NORMAL);
}

BOOLEAN H_NVRAM_bWriteSonarData(const SONAR_DATA_BLOCK* block) {
    return write_block(nfSONAR_DATA, block);
}
BOOLEAN H_NVRAM_bReadSonarData(SONAR_DATA_BLOCK* block) {
    return read_block(nfSONAR_DATA, block);
}
BOOLEAN H_NVRAM_bWritePersonalizationData(const PERSONALIZATION_DATA_BLOCK* block) {
    return write_block(nfPERSONAL_DATA, block);
}
BOOLEAN H_NVRAM_bReadPersonalizationData(PERSONALIZATION_DATA_BLOCK* block) {
    return read_block(nfPERSONAL_DATA, block);
}

void H_NVRAM_vFlashWriteBack(void) {
    std::lock_guard<std::recursive_mutex> lock(s_files_mutex);
    if (s_fd[nfFCID_ENTRIES] >= 0) fsync(s_fd[nfFCID_ENTRIES]);
    if (s_fd[nfFCID_STATBIT] >= 0) fsync(s_fd[nfFCID_STATBIT]);
}

BOOLEAN H_NVRAM_bScratchNVR(U32 u32Code1, U32 u32Code2) {
    if (u32Code1 != NVR_SCRATCH_CODE1 || u32Code2 != NVR_SCRATCH_CODE2) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(s_files_mutex);
    close_files();
    for (int f = 0; f < 4; ++f)
        unlink(path_of(static_cast<NVRAM_FILENAMES_ED>(f)).c_str());
    mkdir(L_UTILS_cpGetPathnamePtr(), 0777);
    mkdir(host_map_path("/tmp/korvid").c_str(), 0777);
    return TRUE;
}

U32 T_NVRAM_u32FetchItemNumber(FOURCHARID id) {
    for (U32 row = 0; row < NVR_UNIT_HEADER_ROWS; ++row)
        if (s_4chHeader[row].id == id && id != kHeaderEnd) return row;
    return kNoKey;
}

void T_NVRAM_vInitHardware(void) {
    NVR_STATE state = H_NVRAM_eInit();
    if (state == STATE_HARDWARE_FAILURE) fatal("NVR Hardware Failure");
    H_DATABASE_bUpdateValueBoolean(FCID("CNVR"), TRUE, P_NORMAL);
    NVR_ENTRY e;
    if (state == STATE_VIRGIN) write_layout_version();
    if (!H_NVRAM_bReadUnitHeaderEntry(0, &e)) {
        log_me("NVRAM: no NVR version number, the store starts afresh with the defaults");
        {
            std::lock_guard<std::recursive_mutex> lock(s_files_mutex);
            set_aside_store();
        }
        write_layout_version();
        // A store that cannot take even its version (a full folder) leaves
        // the unit running on its defaults rather than resetting it.
        if (!H_NVRAM_bReadUnitHeaderEntry(0, &e))
            log_me("NVRAM: cannot write the store, settings will not be kept");
        return;
    }
    if (e.data.u32Val == NVR_LAYOUT_VERSION) return;
    // Another layout: keep only the model and its configuration.
    log_me("NVRAM: layout %08X found, erasing the stored settings",
           static_cast<unsigned>(e.data.u32Val));
    H_NVRAM_vVersionChangeFindAndSave(FCID("SMDL"));
    H_NVRAM_vVersionChangeFindAndSave(FCID("SCFO"));
    H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
    H_NVRAM_eInit();
    write_layout_version();
}

void T_NVRAM_vHandleDataSave(void) {
    U32 state = 0;
    if (!H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr)) return;
    const bool restricted = state == STATE_BURN_IN || state == STATE_POINT_OF_SALE;
    for (char first : {'F', 'S'}) {
        MULTI_FETCH_CONTROL_STRUCTURE it;
        memset(&it, 0, sizeof it);
        it.cMatch = first;
        while (H_DATABASE_bFetchNextBeginningWith(&it)) {
            if (restricted && !is_save_always(it.id)) continue;
            NVR_ENTRY stored{it.id, {}};
            const bool write = is_header_key(it.id) || !H_NVRAM_bGetItemByID(&stored) ||
                               stored.data.u32Val != it.data.u32Val;
            if (!write) continue;
            NVR_ENTRY e{it.id, it.data};
            H_NVRAM_bWriteFCID(&e);
        }
    }
    H_NVRAM_vFlashWriteBack();
}

bool nvram_is_store_file(const char* name) {
    if (!name) return false;
    for (const char* f : kFileNames)
        if (strcmp(name, f) == 0) return true;
    return false;
}

void nvram_save_before_exit(void) {
    for (const HandedCalls<NVRAM_EXIT_CALLS>& calls : s_exitCalls)
        calls.get().pfBeforeExit();
    if (!s_restored.load()) return;
    log_me("NVRAM: saving the settings before exit");
    T_NVRAM_vHandleDataSave();
}

void nvram_set_exit_calls(NVRAM_EXIT_OWNER owner, const NVRAM_EXIT_CALLS* pCalls) {
    if (owner < NVRAM_EXIT_OWNERS) s_exitCalls[owner].hand_in(pCalls);
}

void T_NVRAM_vMain(void) {
    if (H_DATABASE_bUpdateEverythingBoolean(FCID("CNVR"), FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT))
        fatal("Somebody else registered the NVR status");
    T_NVRAM_vInitHardware();

    for (U32 row = 0; row < NVR_UNIT_HEADER_ROWS; ++row) {
        NVR_ENTRY e;
        if (s_4chHeader[row].id == kHeaderEnd) continue;
        if (H_NVRAM_bReadUnitHeaderEntry(row, &e)) {
            if (e.id != FCID("NVER")) {
                restore(e);
                register_header(row);
            }
        } else {
            register_header(row);
            write_header_from_database(row);
        }
        s_4chHeader[row].bRegistered = TRUE;
    }
    NVR_ENTRY e;
    for (U32 i = 0; H_NVRAM_bReadFEntry(i, &e); ++i)
        restore(e);
    for (U32 i = 0; H_NVRAM_bReadSEntry(i, &e); ++i)
        restore(e);
    s_restored.store(true);

    if (H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), M_NVRAM, P_NORMAL, D_MAILBOX, nullptr,
                                        DB_NO_TIMEOUT))
        fatal("Somebody else registered the NVR Task Maibox");

    TIMER_INFO* timer = L_TIMER_Start(nullptr, 600000, 600000, SEMA_NVRAM_UPDATE);
    if (!timer) log_me("NVRAM: no timer, settings are saved only at shutdown and on request");
    const SEMA waits[] = {SEMA_MBOX_NVRAM, SEMA_NVRAM_UPDATE, 0};
    for (;;) {
        const ERC fired = L_SEMA_WaitMultiple(waits);
        if (fired == SEMA_NVRAM_UPDATE) {
            T_NVRAM_vHandleDataSave();
            continue;
        }
        while (MSGHEADER* h = L_MBOX_Receive(M_NVRAM)) {
            handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h), timer);
            H_MEMORY_vDumpMail(h);
        }
    }
}

VERSION_INFO* VERSION_pversion_infoGetCurrentVersion(void) {
    snprintf(s_version.version, sizeof s_version.version, "%1d.%03d", 7, 660);
    snprintf(s_version.date, sizeof s_version.date, "%s", "May 27 2015");
    snprintf(s_version.speed, sizeof s_version.speed, "%dMhz", 550);
    U32 rev = 0;
    if (H_DATABASE_bFetchU32(FCID("CREV"), &rev, nullptr, nullptr))
        snprintf(s_version.rev, sizeof s_version.rev, "%d", static_cast<int>(rev));
    else
        snprintf(s_version.rev, sizeof s_version.rev, "---");
    return &s_version;
}

BOOLEAN VERSION_bDetectVersionChange(void) {
    U32 fvr = 0, ags = 0, age = 0;
    BOOLEAN v1 = FALSE, v2 = FALSE, v3 = FALSE;
    const bool has_fvr = H_DATABASE_bFetchU32(FCID("SFVR"), &fvr, &v1, nullptr) && v1;
    const bool has_ags = H_DATABASE_bFetchU32(FCID("SAGS"), &ags, &v2, nullptr) && v2;
    const bool has_age = H_DATABASE_bFetchU32(FCID("SAGE"), &age, &v3, nullptr) && v3;
    s_version_changed = (has_fvr && fvr == 7660) ? FALSE : TRUE;
    s_grouped_upgrade = (has_fvr && has_ags && has_age && ags == age) ? FALSE : TRUE;
    if (s_version_changed) H_DATABASE_bUpdateValueU32(FCID("SFVR"), 7660, P_NORMAL);
    return s_version_changed;
}

BOOLEAN VERSION_bIsVersionChanged(void) {
    return s_version_changed;
}
BOOLEAN VERSION_bIsUpgradingToGroupedWaypointManagement(void) {
    return s_grouped_upgrade;
}

namespace kreset {

void nvram() {
    std::lock_guard<std::recursive_mutex> lock(s_files_mutex);
    close_files();
    s_read_pos = 0;
    for (UNIT_HEADER_CONTROL& h : s_4chHeader)
        h.bRegistered = FALSE;
    s_version_changed = FALSE;
    s_grouped_upgrade = FALSE;
}

} // namespace kreset

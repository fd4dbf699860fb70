// The internal flash chart store.
#include "platform/services/u_movinand.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/t_nvram.h"
#include "core/runtime/u_file.h"
#include "core/runtime/u_system.h"
#include "host/base/host_board.h"
#include "platform/services/h_platform.h"
#include "platform/services/t_mmc_internal.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_view.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr size_t kChunk = 1u << 20; // 2048 sectors of 512 bytes
constexpr U32 kSectorsPerChunk = 2048;
constexpr size_t kBlock16K = 16384;

constexpr const char* kSigCarthel = "MOVINAND_SIGNATURE_CARTHEL";
constexpr const char* kSigRhx = "MOVINAND_SIGNATURE_RHXMAP";
constexpr const char* kSigDpl = "MOVINAND_SIGNATURE_DPLMAP";

std::atomic<bool> s_bCheckedMoviNANDState{false};
MOVINAND_STATE s_eState = MOVINAND_STATE_BLANK;
char s_cMvnMessage[100];
char s_cMvnSubMsg[100];
void (*s_observer)(const char*) = nullptr;
// The two compare buffers the chart task's pixel store lends a directory
// compare; null otherwise.
U8* s_compare1 = nullptr;
U8* s_compare2 = nullptr;
static_assert(2 * kChunk <= PLATFORM_BORROWED_STORE_BYTES, "the borrowed store holds both");

void progress(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void progress(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(s_cMvnMessage, sizeof s_cMvnMessage, fmt, ap);
    va_end(ap);
    if (s_observer) s_observer(s_cMvnMessage);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void outcome(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void outcome(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(s_cMvnSubMsg, sizeof s_cMvnSubMsg, fmt, ap);
    va_end(ap);
}

std::string store_root() {
    char* d = U_FILE_psCreateDeviceName("mvn", 0);
    std::string s = d ? d : "";
    H_MEMORY_vFree(d);
    return s;
}

// The first 512 bytes of the store's signature file, zero-filled; false
// when it is missing.
bool read_signature(char (&buf)[513]) {
    memset(buf, 0, sizeof buf);
    FILE* f = fs_open_regular((store_root() + "movinand.sig").c_str(), "rb");
    if (!f) return false;
    size_t got = fread(buf, 1, 512, f);
    (void)got;
    fclose(f);
    return true;
}

int percent(U64 done, U64 total) {
    return total ? static_cast<int>(done * 100 / total) : 0;
}

// The raw device, or NULL (with a log line) when none may be used.
const char* raw_device() {
    const char* dev = U_MOVINAND_pcRawDevice();
    if (*dev) return dev;
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        log_me("MoviNAND: no raw store device without KORVID_ROOT or KORVID_FLASH_DEVICE");
    return nullptr;
}

// Raw store access in 1 MiB chunks at a sector position.
bool raw_read(U32 sector, U8* buf, size_t& got) {
    got = 0;
    const char* dev = raw_device();
    if (!dev) return false;
    FILE* f = fopen(dev, "rb");
    if (!f) return false;
    bool ok = fseek(f, static_cast<long>(sector) * 512, SEEK_SET) == 0;
    got = ok ? fread(buf, 1, kChunk, f) : 0;
    fclose(f);
    return ok;
}

bool raw_write(U32 sector, const U8* buf, size_t len) {
    const char* dev = raw_device();
    if (!dev) return false;
    FILE* f = fopen(dev, "r+b");
    if (!f) f = fopen(dev, "w+b");
    if (!f) return false;
    bool ok =
        fseek(f, static_cast<long>(sector) * 512, SEEK_SET) == 0 && fwrite(buf, 1, len, f) == len;
    return fclose(f) == 0 && ok;
}

bool copy_file(const std::string& from, const std::string& to) {
    FILE* in = fs_open_regular(from.c_str(), "rb");
    if (!in) return false;
    FILE* out = fs_open_regular(to.c_str(), "wb");
    if (!out) {
        fclose(in);
        return false;
    }
    std::vector<U8> buf(1 << 16);
    bool ok = true;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), in)) > 0)
        if (fwrite(buf.data(), 1, n, out) != n) {
            ok = false;
            break;
        }
    fclose(in);
    return fclose(out) == 0 && ok;
}

// Copies a card folder into the store. Only folders and regular files are
// taken (a link could lead off the card), and the settings files in the
// store root are never replaced.
bool copy_tree(const std::string& from, const std::string& to, bool store_root) {
    KORVID_DIR* d = FS_OpenDir(from.c_str());
    if (!d) return false;
    bool ok = true;
    while (KORVID_DIRENT* e = FS_ReadDir(d)) {
        const std::string name = e->pDirent->d_name;
        const std::string src = from + "/" + name, dst = to + "/" + name;
        struct stat st;
        if (lstat(src.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
            log_me("MoviNAND: %s is no file or folder, not copied", src.c_str());
            continue;
        }
        if (store_root && nvram_is_store_file(name.c_str())) {
            log_me("MoviNAND: %s would replace a settings file, not copied", src.c_str());
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            mkdir(dst.c_str(), 0777);
            ok = copy_tree(src, dst, false) && ok;
        } else {
            progress("Copying %s to MoviNAND", name.c_str());
            ok = copy_file(src, dst) && ok;
        }
        if (!ok) break;
    }
    FS_CloseDir(d);
    return ok;
}

bool write_signature(const char* signature, const std::string& sigPath) {
    FILE* f = fs_open_regular(sigPath.c_str(), "wb");
    if (!f) return false;
    bool ok = fputs(signature, f) >= 0;
    return fclose(f) == 0 && ok;
}

// The directory copy: the card tree into the store root, then the
// signature file, so that the state check and a compare find them.
bool copy_directory(const std::string& dir, const char* signature, const std::string& sigPath) {
    remove(sigPath.c_str());
    if (!copy_tree(dir, store_root().substr(0, store_root().size() - 1), true)) return false;
    return write_signature(signature, sigPath);
}

bool method_copy(const std::string& path, const char* file, const char* signature) {
    const U8 attr = FS_GetFileAttributes(path.c_str());
    if (attr == 255) {
        outcome("Couldn't find image/directory %s for copy", file);
        return false;
    }
    if (attr == FS_ATTR_DIRECTORY) {
        outcome("Directory %s was copied successfully", file);
        return copy_directory(path, signature, store_root() + "movinand.sig");
    }
    outcome("Image %s was copied successfully", file);
    FILE* f = fs_open_regular(path.c_str(), "rb");
    if (!f) {
        outcome("Couldn't open image %s", file);
        return false;
    }
    const U64 size = FS_GetFileSize(f);
    std::vector<U8> buf(kChunk);
    U64 done = 0;
    U32 sector = 0;
    bool ok = true;
    for (;;) {
        progress("Copying SD Image to MoviNAND (%d%%)", percent(done, size));
        size_t got = fread(buf.data(), 1, kChunk, f);
        if (got == 0) {
            outcome("Read failed on image copy from %s", file);
            ok = false;
            break;
        }
        if (!raw_write(sector, buf.data(), got)) {
            outcome("Write failed on image copy to MoviNAND");
            ok = false;
            break;
        }
        sector += kSectorsPerChunk;
        done += got;
        if (LS_feof(f) || done >= size) break;
    }
    progress("Copying SD Image to MoviNAND (%d%%)", percent(done, size));
    fclose(f);
    // On the unit the image brings its file system and with it the
    // signature file; here the store root lies outside the device image, so
    // the signature is written beside it. Without it the next start would
    // find the signature changed and copy (and reset) again and again.
    if (ok) ok = write_signature(signature, store_root() + "movinand.sig");
    return ok;
}

bool method_compare(const std::string& path, const char* file, const char* signature) {
    const U8 attr = FS_GetFileAttributes(path.c_str());
    if (attr == 255) {
        outcome("Couldn't find image/directory %s for compare", file);
        return false;
    }
    if (attr == FS_ATTR_DIRECTORY) {
        outcome("Directory %s was compared successfully", file);
        // The chart task's image pool lends the two compare buffers; it
        // renders nothing until they are given back.
        const PLATFORM_CHART_CALLS& chart = platform_chart_calls();
        U8* store = static_cast<U8*>(chart.pfBorrowPixelStore());
        s_compare1 = store;
        s_compare2 = store + kChunk;
        std::string root = store_root();
        bool ok = U_MOVINAND_bCompareDirectory(path.c_str(),
                                               root.substr(0, root.size() - 1).c_str(), TRUE);
        s_compare1 = s_compare2 = nullptr;
        chart.pfReturnPixelStore();
        if (!ok) return false;
        char sig[513];
        if (!read_signature(sig)) {
            outcome("Signature open failure");
            return false;
        }
        if (strcmp(sig, signature) != 0) {
            outcome("Signature mismatch");
            return false;
        }
        return true;
    }
    outcome("Image %s was compared successfully", file);
    FILE* f = fs_open_regular(path.c_str(), "rb");
    if (!f) {
        outcome("Couldn't open image %s", file);
        return false;
    }
    const U64 size = FS_GetFileSize(f);
    std::vector<U8> card(kChunk), store(kChunk);
    U64 done = 0;
    U32 sector = 0;
    bool ok = true;
    for (;;) {
        progress("Comparing SD Image to MoviNAND (%d%%)", percent(done, size));
        size_t got = fread(card.data(), 1, kChunk, f);
        if (got == 0) {
            outcome("MMC Read failed on compare image %s", file);
            ok = false;
            break;
        }
        size_t have = 0;
        if (!raw_read(sector, store.data(), have) || have < got ||
            memcmp(card.data(), store.data(), got) != 0) {
            outcome("File data mismatch on compare image %s", file);
            ok = false;
            break;
        }
        sector += kSectorsPerChunk;
        done += got;
        if (LS_feof(f) || done >= size) break;
    }
    progress("Comparing SD Image to MoviNAND (%d%%)", percent(done, size));
    fclose(f);
    return ok;
}

bool method_image(const std::string& path, const char* file) {
    outcome("Image %s was created successfully", file);
    const MOVINAND_STATE st = U_MOVINAND_eGetMovinandState(0);
    const char* sig = st == MOVINAND_STATE_CARTHEL     ? kSigCarthel
                      : st == MOVINAND_STATE_RHX       ? kSigRhx
                      : st == MOVINAND_STATE_SHOALMARK ? kSigDpl
                                                       : nullptr;
    if (!sig) {
        outcome("Nothing to image");
        return false;
    }
    FILE* f = fs_open_regular(path.c_str(), "wb");
    if (!f) {
        outcome("Couldn't create image %s", file);
        return false;
    }
    const size_t sigLen = strlen(sig);
    std::vector<U8> buf(kChunk);
    U32 sector = 0;
    bool ok = true;
    for (;;) {
        progress("Copying MoviNAND to SD Image (%d MB)",
                 static_cast<int>(sector / kSectorsPerChunk));
        size_t got = 0;
        raw_read(sector, buf.data(), got);
        if (got < kChunk) memset(buf.data() + got, 0, kChunk - got);
        sector += kSectorsPerChunk;
        size_t len = kChunk;
        bool found = false;
        for (size_t b = 0; b < kChunk / kBlock16K; ++b) {
            if (memcmp(buf.data() + b * kBlock16K, sig, sigLen) == 0) {
                len = b * kBlock16K + kBlock16K;
                found = true;
            }
        }
        if (fwrite(buf.data(), 1, len, f) != len) {
            outcome("Write failed on imaging to %s", file);
            ok = false;
            break;
        }
        // A store without the signature ends where the device ends.
        if (found || got < kChunk) break;
    }
    progress("Copying MoviNAND to SD Image (%d MB)", static_cast<int>(sector / kSectorsPerChunk));
    // The last bytes reach the card only when the file is closed.
    if (fclose(f) != 0 && ok) {
        outcome("Write failed on imaging to %s", file);
        ok = false;
    }
    return ok;
}

bool compare_file(const std::string& a, const std::string& b, const char* name) {
    FILE* f1 = fs_open_regular(a.c_str(), "rb");
    FILE* f2 = f1 ? fs_open_regular(b.c_str(), "rb") : nullptr;
    if (!f1 || !f2) {
        if (f1) fclose(f1);
        outcome("Open file failed on compare %s", name);
        return false;
    }
    const U64 size = FS_GetFileSize(f1);
    bool ok = true;
    if (size != FS_GetFileSize(f2)) {
        outcome("File size mismatch on compare %s", name);
        ok = false;
    }
    std::vector<U8> own1, own2;
    U8* b1 = s_compare1 ? s_compare1 : (own1.resize(kChunk), own1.data());
    U8* b2 = s_compare2 ? s_compare2 : (own2.resize(kChunk), own2.data());
    U64 done = 0;
    while (ok) {
        progress("Comparing %s to MoviNAND (%d%%)", name, percent(done, size));
        if (done >= size) break;
        size_t got = fread(b1, 1, kChunk, f1);
        if (got == 0) {
            outcome("MMC Read failed on compare %s", name);
            ok = false;
            break;
        }
        if (fread(b2, 1, got, f2) != got) {
            outcome("MoviNAND Read failed on compare %s", name);
            ok = false;
            break;
        }
        if (memcmp(b1, b2, got) != 0) {
            outcome("File data mismatch on compare %s", name);
            ok = false;
            break;
        }
        done += got;
    }
    if (!ok) progress("Comparing %s to MoviNAND (%d%%)", name, percent(done, size));
    fclose(f1);
    fclose(f2);
    return ok;
}

// True when a control file's FILE names something inside the card: no
// absolute name, no ".." step, and no link that leads off the card (the
// folder it lies in, and the thing itself when it exists, resolve inside
// the card root).
bool inside_card(const std::string& cardRoot, const char* name) {
    if (!name || !*name || name[0] == '/') return false;
    std::string rest = name;
    size_t at = 0;
    while (at <= rest.size()) {
        size_t end = rest.find('/', at);
        if (end == std::string::npos) end = rest.size();
        if (rest.compare(at, end - at, "..") == 0) return false;
        at = end + 1;
    }
    char real[PATH_MAX];
    if (!realpath(cardRoot.c_str(), real)) return false;
    const std::string root = real;
    auto within = [&root](const std::string& p) {
        char r[PATH_MAX];
        if (!realpath(p.c_str(), r)) return false;
        const std::string s = r;
        return s == root || s.compare(0, root.size() + 1, root + "/") == 0;
    };
    const std::string path = cardRoot + "/" + rest;
    const size_t slash = path.find_last_of('/');
    if (!within(path.substr(0, slash))) return false;
    struct stat st;
    return lstat(path.c_str(), &st) != 0 || within(path);
}

// The methods that read or write the raw store device: IMAGE, and COPY or
// COMPARE of an image file.
bool needs_raw_device(const MOVINAND_INF_DATA& inf, const std::string& path) {
    return inf.eMethod == MOVINAND_METHOD_IMAGE ||
           FS_GetFileAttributes(path.c_str()) != FS_ATTR_DIRECTORY;
}

} // namespace

std::string movinand_raw_device(const std::string& root, const char* configured) {
    if (configured && *configured) return configured;
    // Without a root the unit's path is the host's own card or disk.
    if (root.empty()) return {};
    return root + "/dev/mmcblk0";
}

const char* U_MOVINAND_pcRawDevice(void) {
    static const std::string dev = movinand_raw_device(host_root(), getenv("KORVID_FLASH_DEVICE"));
    return dev.c_str();
}

const char* U_MOVINAND_pcProgressText(void) {
    return s_cMvnMessage;
}
const char* U_MOVINAND_pcOutcomeText(void) {
    return s_cMvnSubMsg;
}
void U_MOVINAND_vSetProgressObserver(void (*pfn)(const char*)) {
    s_observer = pfn;
}
void U_MOVINAND_vResetForTests(void) {
    s_bCheckedMoviNANDState = false;
    s_eState = MOVINAND_STATE_BLANK;
    s_cMvnMessage[0] = '\0';
    s_cMvnSubMsg[0] = '\0';
    s_observer = nullptr;
}

MOVINAND_STATE U_MOVINAND_eGetMovinandState(U32 u32DeviceId) {
    if (s_bCheckedMoviNANDState) return s_eState;
    char* dir = U_FILE_psCreateDeviceName("mvn", static_cast<int>(u32DeviceId));
    std::string path = std::string(dir ? dir : "") + "movinand.sig";
    H_MEMORY_vFree(dir);
    MOVINAND_STATE st = MOVINAND_STATE_BLANK;
    if (FILE* f = fs_open_regular(path.c_str(), "rb")) {
        char buf[64] = {};
        size_t got = fread(buf, 1, sizeof buf - 1, f);
        (void)got;
        fclose(f);
        if (strncmp(buf, kSigCarthel, strlen(kSigCarthel)) == 0)
            st = MOVINAND_STATE_CARTHEL;
        else if (strncmp(buf, kSigDpl, strlen(kSigDpl)) == 0)
            st = MOVINAND_STATE_SHOALMARK;
        else if (strncmp(buf, kSigRhx, strlen(kSigRhx)) == 0)
            st = MOVINAND_STATE_RHX;
        else
            st = MOVINAND_STATE_INCOMPLETE;
    }
    s_eState = st;
    s_bCheckedMoviNANDState = true;
    return st;
}

const char* U_MOVINAND_pcGetMovinandStateText(MOVINAND_STATE e) {
    switch (e) {
    case MOVINAND_STATE_INCOMPLETE:
        return "MoviNAND Incomplete";
    case MOVINAND_STATE_CARTHEL:
        return "Carthel Complete";
    case MOVINAND_STATE_RHX:
        return "RHX Complete";
    case MOVINAND_STATE_SHOALMARK:
        return "Shoalmark Complete";
    default:
        return "MoviNAND Blank";
    }
}

BOOLEAN U_MOVINAND_bCompareDirectory(const char* dir1, const char* dir2, BOOLEAN bRecursive) {
    const std::string d1 = std::string(dir1) + "/", d2 = std::string(dir2) + "/";
    KORVID_DIR* a = FS_OpenDir(d1.c_str());
    KORVID_DIR* b = FS_OpenDir(d2.c_str());
    if (!a || !b) {
        outcome("Couldn't find directories %s %s", d1.c_str(), d2.c_str());
        if (a) FS_CloseDir(a);
        if (b) FS_CloseDir(b);
        return FALSE;
    }
    FS_CloseDir(b);
    bool ok = true;
    while (ok) {
        KORVID_DIRENT* e = FS_ReadDir(a);
        if (!e) break;
        const std::string name = e->pDirent->d_name;
        if (e->attr & FS_ATTR_DIRECTORY) {
            if (bRecursive)
                ok = U_MOVINAND_bCompareDirectory((d1 + name).c_str(), (d2 + name).c_str(), TRUE);
            continue;
        }
        ok = compare_file(d1 + name, d2 + name, name.c_str());
    }
    FS_CloseDir(a);
    return ok ? TRUE : FALSE;
}

BOOLEAN U_MOVINAND_bRunMethod(const MOVINAND_INF_DATA* data, const char* cardRoot) {
    if (!data || !data->pFileName || !cardRoot) return FALSE;
    if (!inside_card(cardRoot, data->pFileName)) {
        // Nothing outside the card is read or written: to the card the name
        // does not exist.
        log_me("MoviNAND: FILE %s is not inside the card", data->pFileName);
        if (data->eMethod == MOVINAND_METHOD_IMAGE)
            outcome("Couldn't create image %s", data->pFileName);
        else
            outcome("Couldn't find image/directory %s for %s", data->pFileName,
                    data->eMethod == MOVINAND_METHOD_COPY ? "copy" : "compare");
        return FALSE;
    }
    const std::string path = std::string(cardRoot) + "/" + data->pFileName;
    switch (data->eMethod) {
    case MOVINAND_METHOD_COPY:
        return method_copy(path, data->pFileName, data->pSignature);
    case MOVINAND_METHOD_COMPARE:
        return method_compare(path, data->pFileName, data->pSignature);
    case MOVINAND_METHOD_IMAGE:
        return method_image(path, data->pFileName);
    default:
        return FALSE;
    }
}

BOOLEAN U_MOVINAND_bUpdateMoviNAND(U32 numID) {
    s_cMvnSubMsg[0] = 0;
    char* root = U_FILE_psCreateDeviceName("mmc", static_cast<int>(numID));
    if (!root) return FALSE;
    std::string cardRoot = root;
    H_MEMORY_vFree(root);
    if (!cardRoot.empty() && cardRoot.back() == '/') cardRoot.pop_back();
    MOVINAND_INF_DATA inf{};
    if (!U_MOVINAND_bParseMovinandInf((cardRoot + "/movinand.inf").c_str(), &inf)) return FALSE;
    char sig[513];
    const bool changed = !read_signature(sig) || strcmp(sig, inf.pSignature) != 0;
    bool go = inf.eMethod == MOVINAND_METHOD_COPY ? changed : !changed;
    // A control file that names something off the card, or needs a store
    // device this board does not have, leaves the unit alone.
    if (go && !inside_card(cardRoot, inf.pFileName)) {
        log_me("MoviNAND: movinand.inf names %s, which is not inside the card: ignored",
               inf.pFileName);
        go = false;
    }
    if (go && needs_raw_device(inf, cardRoot + "/" + inf.pFileName) && !raw_device()) go = false;
    if (!go) {
        H_MEMORY_vFree(inf.pFileName);
        H_MEMORY_vFree(inf.pSignature);
        return FALSE;
    }
    progress("Starting");
    H_DATABASE_bUpdateEverythingBoolean(FCID("SVL9"), TRUE, P_HIGHEST, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    U_VIEW_bRegisterLayer(U_MOVINAND_vDrawProgressScreen, COLOR_TEST9_PRIORITY, USED_BY_NONE, 0,
                          FCID("SVL9"), TRUE, nullptr, nullptr, nullptr);
    H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), COLOR_TEST9_PRIORITY, P_HIGHEST, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_UPDATING_CODE, P_NORMAL);
    static const FOURCHARID keep[] = {FCID("TMMC"), FCID("TVUE"), FCID("TDSP"), 0};
    U_SHUTDOWN_vShutdown(keep);
    L_TASK_Terminate(CHARTTASK);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    L_CLOCK_Sleep(1000);
    const bool ok = U_MOVINAND_bRunMethod(&inf, cardRoot.c_str());
    L_SEMA_Signal(ok ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
    progress(ok ? "DONE: %s" : "ERROR: %s", s_cMvnSubMsg);
    log_me("%s", s_cMvnMessage);
    L_CLOCK_Sleep(10000);
    const MOVINAND_METHOD method = inf.eMethod;
    H_MEMORY_vFree(inf.pFileName);
    H_MEMORY_vFree(inf.pSignature);
    // A copy that failed leaves its error on the screen like the other
    // methods: a reset would find the same card and fail again at every start.
    if (method == MOVINAND_METHOD_COPY && ok) U_RESET_vReset(FALSE, FALSE);
    for (;;)
        L_CLOCK_Sleep(3600 * 1000);
}

void U_MOVINAND_vDrawProgressScreen(BITMAP* bm, WINDOW_SPECIFICATION_POINTER) {
    if (!bm || !bm->pBuffer) return;
    auto* px = reinterpret_cast<U16*>(bm->pBuffer);
    const size_t n =
        static_cast<size_t>(bm->__u32PixelWidthOfBuffer) * bm->__u32PixelHeightOfBuffer;
    for (size_t i = 0; i < n; ++i)
        px[i] = 0x2080;
    U_DIALOG_vDrawDialog(bm, s_cMvnMessage, mmc_font_16x17(), 2,
                         static_cast<U16>(bm->pixels_wide * 2 / 3), nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

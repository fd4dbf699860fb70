// Screenshots and the thumbnail list.
#include "platform/services/t_mmc_snapshot.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/png_chunk.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_file.h"
#include "navstore/store/t_nav_store.h"
#include "platform/services/t_mmc_internal.h"
#include "platform/services/t_mmc_record.h"
#include "platform/services/u_mmc.h"
#include "platform/services/u_platform_ui.h"
#include "ui/framework/t_view.h"
#include "platform/previews/mmc_previews.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/statvfs.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr FOURCHARID kSFID = FCID("SFID"), kSFSR = FCID("SFSR"), kIDEP = FCID("IDEP"),
                     kIDTM = FCID("IDTM");
constexpr U32 kIdatBytes = 16384;
constexpr int kRowBytes = 2401;

// The deflate work area: fixed for the whole run, sized once from what the
// linked zlib asks for with our parameters (window bits 12, memory level 5).
struct Arena {
    std::vector<U32> words;
    size_t top = 0; // in bytes, counts down
};
Arena s_arena;
size_t s_arenaNeed = 0;

void* count_alloc(void* opaque, uInt items, uInt size) {
    auto* need = static_cast<size_t*>(opaque);
    *need += (static_cast<size_t>(items) * size + 3) & ~size_t{3};
    return calloc(items, size);
}
void count_free(void*, void* p) {
    free(p);
}

size_t arena_need() {
    if (s_arenaNeed) return s_arenaNeed;
    z_stream z{};
    size_t need = 0;
    z.zalloc = count_alloc;
    z.zfree = count_free;
    z.opaque = &need;
    if (deflateInit2(&z, 1, Z_DEFLATED, 12, 5, Z_DEFAULT_STRATEGY) == Z_OK) deflateEnd(&z);
    s_arenaNeed = need;
    return need;
}

void* arena_alloc(void*, uInt items, uInt size) {
    size_t n = (static_cast<size_t>(items) * size + 3) & ~size_t{3};
    if (n > s_arena.top) {
        // Cannot happen with the area sized above; refused, the encoder
        // reports the failure.
        log_me("Out of PNG compression memory");
        return Z_NULL;
    }
    s_arena.top -= n;
    return reinterpret_cast<char*>(s_arena.words.data()) + s_arena.top;
}
void arena_free(void*, void*) {}

bool write_chunk(FILE* f, const char* type, const U8* data, U32 len) {
    std::vector<U8> chunk;
    chunk.reserve(len + 12);
    png_chunk(chunk, type, data, len);
    return fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
}

bool T_MMC_bWritePngIDATSection(FILE* f, const U8* data, U32 len) {
    return write_chunk(f, "IDAT", data, len);
}

// Thumbnail list.
typedef struct ThumbNail_File_Node {
    ThumbNail_File_Node* next;
    ThumbNail_File_Node* prev;
    struct {
        BOOLEAN bDateTimeValid;
        U32 u32DateTime;
    } eCapture;
    THUMBNAIL_TYPE eType;
    POINT pt;
    char cFileName[14];
    char cFilePath[28];
    U32 u32PositionInList;
} THUMBNAIL_FILE_NODE;

std::recursive_mutex s_listLock;
THUMBNAIL_FILE_NODE* s_tfnThumbNailListHead = nullptr;
U32 s_nThumbNailsInList = 0;
std::atomic<BOOLEAN> s_bThumbNailListValid{FALSE};

void free_list() {
    while (s_tfnThumbNailListHead) {
        THUMBNAIL_FILE_NODE* n = s_tfnThumbNailListHead;
        s_tfnThumbNailListHead = n->next;
        H_MEMORY_vFree(n);
    }
    s_nThumbNailsInList = 0;
}

void renumber() {
    U32 i = 0;
    for (THUMBNAIL_FILE_NODE* n = s_tfnThumbNailListHead; n; n = n->next)
        n->u32PositionInList = ++i;
    s_nThumbNailsInList = i;
}

void insert_sorted(THUMBNAIL_FILE_NODE* node) {
    THUMBNAIL_FILE_NODE* at = s_tfnThumbNailListHead;
    THUMBNAIL_FILE_NODE* last = nullptr;
    while (at && at->eCapture.u32DateTime > node->eCapture.u32DateTime) {
        last = at;
        at = at->next;
    }
    if (at && !at->eCapture.bDateTimeValid) {
        while (at && strcmp(node->cFileName, at->cFileName) > 0) {
            last = at;
            at = at->next;
        }
    }
    node->next = at;
    node->prev = at ? at->prev : last;
    if (node->prev)
        node->prev->next = node;
    else
        s_tfnThumbNailListHead = node;
    if (at) at->prev = node;
}

void ensure_list() {
    if (!s_bThumbNailListValid) T_MMC_vBuildThumbNailList();
}

THUMBNAIL_TYPE output(const THUMBNAIL_FILE_NODE* n, char* name, U32* pos) {
    if (!n) return THUMBNAIL_NONE;
    if (name) snprintf(name, 50, "%s%s", n->cFilePath, n->cFileName);
    if (pos) *pos = n->u32PositionInList;
    return n->eType;
}

THUMBNAIL_FILE_NODE* find_path(const char* path) {
    if (!path) return nullptr;
    for (THUMBNAIL_FILE_NODE* n = s_tfnThumbNailListHead; n; n = n->next) {
        std::string p = std::string(n->cFilePath) + n->cFileName;
        if (p == path) return n;
    }
    return nullptr;
}

THUMBNAIL_TYPE none(char* name) {
    if (name) strcpy(name, "None");
    return THUMBNAIL_NONE;
}

THUMBNAIL_TYPE step(const char* cur, char* name, U32* pos, bool forward, bool images) {
    std::lock_guard<std::recursive_mutex> lock(s_listLock);
    ensure_list();
    THUMBNAIL_FILE_NODE* n = find_path(cur);
    if (!n) return none(name);
    do {
        n = forward ? n->next : n->prev;
    } while (n && images && n->eType != THUMBNAIL_IMAGE_TYPE);
    if (!n) return none(name);
    return output(n, name, pos);
}

bool remove_with_ext(const THUMBNAIL_FILE_NODE* n, const char* ext) {
    char name[64];
    snprintf(name, sizeof name, "%s%s", n->cFilePath, n->cFileName);
    char* dot = strrchr(name, '.');
    if (dot) *dot = 0;
    U_FILE_vAddExtension(name, ext);
    return FS_Remove(card_host_path(name).c_str()) == 0;
}

void delete_node(THUMBNAIL_FILE_NODE* n) {
    char status[14];
    snprintf(status, sizeof status, "%s", n->cFileName);
    char* dot = strrchr(status, '.');
    if (dot) *dot = 0;
    if (n->eType == THUMBNAIL_IMAGE_TYPE) {
        char shown[25];
        snprintf(shown, sizeof shown, "%s.PNG", status);
        remove_with_ext(n, "DAT");
        remove_with_ext(n, "PNG");
        if (remove_with_ext(n, "BMP")) snprintf(shown, sizeof shown, "%s.BMP", status);
        mmc_set_file_name(shown);
    } else {
        char shown[25];
        snprintf(shown, sizeof shown, "%s.SON", status);
        mmc_set_file_name(shown);
        char path[64];
        snprintf(path, sizeof path, "%s%s", n->cFilePath, n->cFileName);
        FS_Remove(card_host_path(path).c_str());
        snprintf(path, sizeof path, "%s%s", n->cFilePath, status);
        T_MMC_vRemoveDirectory(card_host_path(path).c_str());
    }
    if (n->prev)
        n->prev->next = n->next;
    else
        s_tfnThumbNailListHead = n->next;
    if (n->next) n->next->prev = n->prev;
    H_MEMORY_vFree(n);
}

// Screenshot number: the next free "S%05d" in the folder.
bool pick_number(const char* folder, S32& out) {
    S32 n = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchS32(kSFID, &n, &valid, nullptr)) {
        H_DATABASE_bUpdateEverythingS32(kSFID, 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
        n = 1;
    } else {
        n = n + 1;
    }
    for (int tries = 0; tries < 99999; ++tries) {
        n %= 100000;
        if (n <= 0) {
            n = 1;
            ++tries;
            if (tries >= 99999) break;
        }
        KORVID_DIR* d = FS_OpenDir(folder);
        if (!d) return false;
        char prefix[8];
        snprintf(prefix, sizeof prefix, "S%05d", static_cast<int>(n));
        bool taken = false;
        while (KORVID_DIRENT* e = FS_ReadDir(d)) {
            if (strncasecmp(e->pDirent->d_name, prefix, 6) == 0) {
                taken = true;
                break;
            }
        }
        FS_CloseDir(d);
        if (!taken) {
            H_DATABASE_bUpdateValueS32(kSFID, n, P_NORMAL);
            out = n;
            return true;
        }
        ++n;
    }
    return false;
}

void finish_save() {
    // What the message layer tells the user, for whoever reads the log.
    char text[128];
    T_MMC_vStatusText(text, sizeof text);
    log_me("screenshot: %s", text);
    T_MMC_vInvalidateThumbNailList();
    L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
    platform_ui().pfSnapshotSaveComplete();
}

bool write_side_file(FILE* f, const BITMAP* bm, BOOLEAN wpValid, POINT pt, const char* name) {
    BUFFERED_IO_CONTROL io{};
    U_MMC_bBufferedIO(INITIALIZE_WRITE, &io, nullptr, 0, f);
    F32 depth = 0;
    BOOLEAN valid = FALSE;
    U16 d = 0;
    if (H_DATABASE_bFetchFloat(kIDEP, &depth, &valid, nullptr) && valid)
        d = static_cast<U16>(std::lround(depth * 100.0f));
    U32 dt = 0;
    valid = FALSE;
    if (!(H_DATABASE_bFetchU32(kIDTM, &dt, &valid, nullptr) && valid)) dt = 0;
    char text[12] = {};
    snprintf(text, sizeof text, "%s", name);
    U8 head[32];
    ByteWriter h(head, sizeof head);
    h.u8(0);               // version
    h.u8(wpValid ? 1 : 0); // waypoint valid
    h.fill(0, 4);          // priority and spare
    h.u16be(d);            // depth, cm
    h.u32be(dt);           // date and time
    h.u32be(static_cast<U32>(pt.x));
    h.u32be(static_cast<U32>(pt.y));
    h.write(text, sizeof text); // name, NUL-ended
    bool ok = U_MMC_bBufferedIO(BUFFERED_WRITE, &io, reinterpret_cast<char*>(head), 32, f);
    const U16* px = reinterpret_cast<const U16*>(bm->pBuffer);
    U8 row[400];
    for (int j = 0; ok && j < 120; ++j) {
        int r = bm->pixels_high_full_screen - 1 - 4 * j;
        ByteWriter w(row, sizeof row);
        for (int k = 0; k < 200; ++k)
            w.u16be(r >= 0 ? px[static_cast<size_t>(r) * bm->__u32PixelWidthOfBuffer + 4 * k] : 0);
        ok = U_MMC_bBufferedIO(BUFFERED_WRITE, &io, reinterpret_cast<char*>(row), 400, f);
    }
    bool closed = U_MMC_bBufferedIO(CLOSE_WRITE, &io, nullptr, 0, f);
    return ok && closed;
}

} // namespace

BOOLEAN T_MMC_bWritePng(FILE* f, const BITMAP* bm) {
    if (!f || !bm || !bm->pBuffer || bm->pixels_wide_full_screen < 800 ||
        bm->pixels_high_full_screen < 480)
        return FALSE;
    const std::array<U8, 13> ihdr = png_ihdr_rgb8(800, 480);
    if (fwrite(PNG_SIGNATURE, 1, 8, f) != 8 || !write_chunk(f, "IHDR", ihdr.data(), 13))
        return FALSE;
    const size_t need = arena_need();
    if (s_arena.words.size() * 4 < need) s_arena.words.assign((need + 3) / 4, 0);
    s_arena.top = s_arena.words.size() * 4;
    z_stream z{};
    z.zalloc = arena_alloc;
    z.zfree = arena_free;
    if (deflateInit2(&z, 1, Z_DEFLATED, 12, 5, Z_DEFAULT_STRATEGY) != Z_OK) {
        log_me("screenshot: deflate set-up failed");
        return FALSE;
    }
    auto* out = static_cast<U8*>(H_MEMORY_pvMalloc(kIdatBytes));
    auto* row = static_cast<U8*>(H_MEMORY_pvMalloc(kRowBytes));
    bool ok = true;
    z.next_out = out;
    z.avail_out = kIdatBytes;
    const U16* px = reinterpret_cast<const U16*>(bm->pBuffer);
    for (int i = 0; ok && i < 480; ++i) {
        const size_t r = static_cast<size_t>(bm->pixels_high_full_screen - 480 + i);
        const U16* src = px + r * bm->__u32PixelWidthOfBuffer;
        row[0] = 0;
        for (int x = 0; x < 800; ++x) {
            U16 c = src[x];
            row[1 + 3 * x] = static_cast<U8>((c >> 11) << 3);
            row[2 + 3 * x] = static_cast<U8>(((c >> 5) & 0x3F) << 2);
            row[3 + 3 * x] = static_cast<U8>((c & 0x1F) << 3);
        }
        z.next_in = row;
        z.avail_in = kRowBytes;
        while (ok && z.avail_in > 0) {
            if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR) ok = false;
            if (ok && z.avail_out == 0) {
                ok = T_MMC_bWritePngIDATSection(f, out, kIdatBytes);
                z.next_out = out;
                z.avail_out = kIdatBytes;
            }
        }
        s_u32ScreenRows = static_cast<U32>(i + 1);
    }
    int rc = Z_OK;
    while (ok && rc != Z_STREAM_END) {
        rc = deflate(&z, Z_FINISH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) ok = false;
        if (ok && (z.avail_out == 0 || rc == Z_STREAM_END)) {
            U32 n = kIdatBytes - z.avail_out;
            if (n) ok = T_MMC_bWritePngIDATSection(f, out, n);
            z.next_out = out;
            z.avail_out = kIdatBytes;
        }
    }
    deflateEnd(&z);
    H_MEMORY_vFree(out);
    H_MEMORY_vFree(row);
    if (!ok) log_me("screenshot: compression or write failed");
    return ok && write_chunk(f, "IEND", nullptr, 0) ? TRUE : FALSE;
}

void T_MMC_vScreenDump(BITMAP* bm) {
    mmc_set_status(BUSY, "", true);
    s_u32ScreenRows = 0;
    static const char* const folders[] = {"SNAPSHOT", "IMAGES", nullptr};
    const U32 w = bm ? static_cast<U32>(bm->pixels_wide_full_screen) : 800;
    const U32 h = bm ? static_cast<U32>(bm->pixels_high_full_screen) : 480;
    const U32 sizes[] = {1152480, ((w + 3) / 4 * ((h + 3) / 4) + 16) * 2, 0};
    char* folder = bm ? T_MMC_pcDeviceMakeDirectory(folders, sizes) : nullptr;
    // The folder choice reports success; the save is still under way.
    if (folder) s_eSuccess = BUSY;
    S32 n = 0;
    if (!folder || !pick_number(folder, n)) {
        if (folder) H_MEMORY_vFree(folder);
        // A card that only lacks room says so; the refusal of a card that
        // must not be written stays on the screen.
        const bool refused = !folder && s_eSuccess == ZIDIDEZIV_WRITE_DISABLE;
        const bool full = !folder && bm && mmc_writable_card_present();
        if (!refused) mmc_set_status(full ? MMC_NO_ROOM : NO_MMC, nullptr, true);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        finish_save();
        return;
    }
    char base[8];
    snprintf(base, sizeof base, "S%05d", static_cast<int>(n));
    POINT pt{0, 0};
    BOOLEAN wpValid = FALSE;
    mmc_mark(base, 29, &pt, &wpValid);
    char pngName[16], datName[16];
    snprintf(pngName, sizeof pngName, "%s.PNG", base);
    snprintf(datName, sizeof datName, "%s.DAT", base);
    mmc_set_file_name(pngName);
    std::string png = std::string(folder) + "/" + pngName;
    std::string dat = std::string(folder) + "/" + datName;
    H_MEMORY_vFree(folder);
    FILE* fp = fs_open_regular(png.c_str(), "wb");
    FILE* fd = fp ? fs_open_regular(dat.c_str(), "wb") : nullptr;
    bool ok = fp && fd;
    if (ok) ok = T_MMC_bWritePng(fp, bm);
    if (ok) {
        ok = write_side_file(fd, bm, wpValid, pt, pngName);
        fd = nullptr; // closed by the buffered layer
    }
    if (fp && LS_fclose(fp) != 0) ok = false;
    if (fd) LS_fclose(fd);
    if (!ok) {
        if (fp) FS_Remove(png.c_str());
        FS_Remove(dat.c_str());
        mmc_set_status(FAILURE, nullptr, true);
    } else {
        mmc_set_status(SUCCESS, nullptr, true);
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    finish_save();
}

void T_MMC_vQuillonScreenshot(U32 len, U8* data) {
    mmc_set_status(BUSY, "", true);
    static const char* const folders[] = {"QUILLON", nullptr};
    const U32 sizes[] = {len, 0};
    char* folder = T_MMC_pcDeviceMakeDirectory(folders, sizes);
    S32 n = 0;
    if (!folder || !pick_number(folder, n)) {
        if (folder) H_MEMORY_vFree(folder);
        H_MEMORY_vFree(data);
        mmc_set_status(NO_MMC, nullptr, true);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return;
    }
    char name[16];
    snprintf(name, sizeof name, "S%05d.PNG", static_cast<int>(n));
    mmc_set_file_name(name);
    std::string path = std::string(folder) + "/" + name;
    H_MEMORY_vFree(folder);
    bool ok = false;
    if (FILE* f = fs_open_regular(path.c_str(), "wb")) {
        BUFFERED_IO_CONTROL io{};
        U_MMC_bBufferedIO(INITIALIZE_WRITE, &io, nullptr, 0, f);
        ok = data && U_MMC_bBufferedIO(BUFFERED_WRITE, &io, reinterpret_cast<char*>(data),
                                       static_cast<int>(len), f);
        ok = U_MMC_bBufferedIO(CLOSE_WRITE, &io, nullptr, 0, f) && ok;
    }
    if (!ok) FS_Remove(path.c_str());
    mmc_set_status(ok ? SUCCESS : FAILURE, nullptr, true);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    H_MEMORY_vFree(data);
}

void T_MMC_vInvalidateThumbNailList(void) {
    s_bThumbNailListValid = FALSE;
}

void T_MMC_vBuildThumbNailList(void) {
    std::lock_guard<std::recursive_mutex> lock(s_listLock);
    free_list();
    static const char* const folders[] = {"IMAGES", "SNAPSHOT", "RECORD"};
    for (U32 slot = 0; slot < 2; ++slot) {
        if (!s_sCardFlags[slot].bCardPresent) continue;
        // The list holds the unit's own paths ("/mnt/mmc0/SNAPSHOT/"), which
        // fit the views' name buffers; files are reached through the board.
        const std::string root = std::string("/mnt/mmc") + static_cast<char>('0' + slot);
        for (const char* folder : folders) {
            std::string dir = root + "/" + folder + "/";
            KORVID_DIR* d = FS_OpenDir(card_host_path(dir.c_str()).c_str());
            if (!d) continue;
            while (KORVID_DIRENT* e = FS_ReadDir(d)) {
                const char* name = e->pDirent->d_name;
                // Names longer than the node's fields are not ours.
                if (!U_FILE_bCheckExtension(name, "DAT") || strlen(name) >= 14 || dir.size() >= 28)
                    continue;
                FILE* f = fs_open_regular(e->full_name, "rb");
                if (!f) continue;
                auto* n = static_cast<THUMBNAIL_FILE_NODE*>(
                    H_MEMORY_pvCalloc(1, sizeof(THUMBNAIL_FILE_NODE)));
                strcpy(n->cFileName, name);
                strcpy(n->cFilePath, dir.c_str());
                // Where the capture time and place stand, and the flag that
                // says they are valid: the recording header and the
                // screenshot side file lay them out alike, at other offsets.
                const bool recording = name[0] == 'R' || name[0] == 'r';
                const size_t size = recording ? 64 : 32, flag = recording ? 3 : 1,
                             at = recording ? 20 : 8;
                n->eType = recording ? THUMBNAIL_RECORDING_TYPE : THUMBNAIL_IMAGE_TYPE;
                U8 h[64] = {};
                if (fread(h, 1, size, f) == size && h[flag]) {
                    ByteReader r(h, size);
                    r.seek(at);
                    const U32 when = r.u32be();
                    const S32 x = static_cast<S32>(r.u32be());
                    const S32 y = static_cast<S32>(r.u32be());
                    n->eCapture = {TRUE, when};
                    n->pt = {x, y};
                }
                fclose(f);
                insert_sorted(n);
            }
            FS_CloseDir(d);
        }
    }
    renumber();
    s_bThumbNailListValid = TRUE;
}

U32 T_MMC_u32ThumbNailsInList(void) {
    return s_nThumbNailsInList;
}

THUMBNAIL_TYPE T_MMC_eFindFirstThumbNail(char* name, U32* pos) {
    std::lock_guard<std::recursive_mutex> lock(s_listLock);
    ensure_list();
    return output(s_tfnThumbNailListHead, name, pos);
}

THUMBNAIL_TYPE T_MMC_eFindLastThumbNail(char* name, U32* pos) {
    std::lock_guard<std::recursive_mutex> lock(s_listLock);
    ensure_list();
    THUMBNAIL_FILE_NODE* n = s_tfnThumbNailListHead;
    while (n && n->next)
        n = n->next;
    return output(n, name, pos);
}

THUMBNAIL_TYPE T_MMC_eFindFirstThumbNailImage(char* name, U32* pos) {
    std::lock_guard<std::recursive_mutex> lock(s_listLock);
    ensure_list();
    THUMBNAIL_FILE_NODE* n = s_tfnThumbNailListHead;
    while (n && n->eType != THUMBNAIL_IMAGE_TYPE)
        n = n->next;
    return output(n, name, pos);
}

THUMBNAIL_TYPE T_MMC_eFindLastThumbNailImage(char* name, U32* pos) {
    std::lock_guard<std::recursive_mutex> lock(s_listLock);
    ensure_list();
    THUMBNAIL_FILE_NODE* found = nullptr;
    for (THUMBNAIL_FILE_NODE* n = s_tfnThumbNailListHead; n; n = n->next)
        if (n->eType == THUMBNAIL_IMAGE_TYPE) found = n;
    return output(found, name, pos);
}

THUMBNAIL_TYPE T_MMC_eFindNextThumbNail(const char* cur, char* name, U32* pos) {
    if (pos) *pos = 0;
    return step(cur, name, pos, true, false);
}
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNail(const char* cur, char* name, U32* pos) {
    return step(cur, name, pos, false, false);
}
THUMBNAIL_TYPE T_MMC_eFindNextThumbNailImage(const char* cur, char* name, U32* pos) {
    if (pos) *pos = 0;
    return step(cur, name, pos, true, true);
}
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNailImage(const char* cur, char* name, U32* pos) {
    if (pos) *pos = 0;
    return step(cur, name, pos, false, true);
}

THUMBNAIL_TYPE T_MMC_eFindLatestThumbnail(THUMBNAIL_TYPE type, char* name, U32* pos) {
    if (type != THUMBNAIL_IMAGE_TYPE && type != THUMBNAIL_RECORDING_TYPE) return THUMBNAIL_NONE;
    S32 n = 0;
    if (!H_DATABASE_bFetchS32(type == THUMBNAIL_IMAGE_TYPE ? kSFID : kSFSR, &n, nullptr, nullptr))
        return THUMBNAIL_NONE;
    char want[16];
    snprintf(want, sizeof want, "%c%05d.DAT", type == THUMBNAIL_IMAGE_TYPE ? 'S' : 'R',
             static_cast<int>(n % 100000));
    std::lock_guard<std::recursive_mutex> lock(s_listLock);
    ensure_list();
    for (THUMBNAIL_FILE_NODE* p = s_tfnThumbNailListHead; p; p = p->next)
        if (strcmp(p->cFileName, want) == 0) return output(p, name, pos);
    return THUMBNAIL_NONE;
}

void T_MMC_vDeleteImages(const char* path) {
    mmc_set_status(DELETING, path, true);
    std::lock_guard<std::recursive_mutex> lock(s_listLock);
    ensure_list();
    const bool allImages = path && strcmp(path, "all images") == 0;
    const bool allRecs = path && strcmp(path, "all recordings") == 0;
    if (allImages || allRecs) {
        const THUMBNAIL_TYPE t = allImages ? THUMBNAIL_IMAGE_TYPE : THUMBNAIL_RECORDING_TYPE;
        THUMBNAIL_FILE_NODE* n = s_tfnThumbNailListHead;
        while (n) {
            THUMBNAIL_FILE_NODE* next = n->next;
            if (n->eType == t) delete_node(n);
            n = next;
        }
        mmc_set_file_name(path);
        renumber();
        mmc_set_status(DELETED, nullptr, true);
        platform_ui().pfDeleteAllComplete();
        return;
    }
    if (THUMBNAIL_FILE_NODE* n = find_path(path)) {
        delete_node(n);
        renumber();
    }
    mmc_set_status(DELETED, nullptr, true);
    platform_ui().pfDeleteComplete();
}

namespace {
void card_sizes(const char* path, THUMBNAIL_HEADER_TYPE* h) {
    VOL_INFO v{};
    U32 slot = 0;
    if (strncmp(path, "/mnt/mmc", 8) == 0 && (path[8] == '0' || path[8] == '1'))
        slot = static_cast<U32>(path[8] - '0');
    T_MMC_bGetVolumeInfoFromDeviceIndex(slot, &v);
    h->u32CardSizeKB = v.u32TotalKB;
    h->u32CardAvailableKB = v.u32FreeKB;
}
} // namespace

void T_MMC_vLoad_Snapshot_Thumbnail(char* path, void* dest) {
    auto* h = static_cast<THUMBNAIL_HEADER_TYPE*>(dest);
    if (!path || !h || !h->snapshot) {
        if (path) H_MEMORY_vFree(path);
        return;
    }
    std::vector<U8> raw(THUMBNAIL_FILE_BYTES + 1);
    size_t got = 0;
    if (FILE* f = fs_open_regular(card_host_path(path).c_str(), "rb")) {
        got = fread(raw.data(), 1, raw.size(), f);
        fclose(f);
    }
    h->bWrongSizeThumbnail = got != THUMBNAIL_FILE_BYTES ? TRUE : FALSE;
    T_MMC_vDecodeThumbnail(raw.data(), h->snapshot);
    card_sizes(path, h);
    H_MEMORY_vFree(path);
}

THUMBNAIL_HEADER_TYPE* T_MMC_pFindThumbNailInListByLocation(U32 u32WaypointIndex) {
    static THUMBNAIL_DATA_FILE s_found;
    static THUMBNAIL_HEADER_TYPE s_header;
    POINT at{};
    {
        MutexHold nav(RES_NAV_DATA);
        const WAYPOINT* w = u32WaypointIndex < NAV_NO_ID
                                ? T_NAV_pGetWaypoint(static_cast<U16>(u32WaypointIndex))
                                : nullptr;
        if (!w || !WP_IS_WAYPOINT_KIND(WP_KIND(w))) return nullptr;
        at = w->pt;
    }
    std::lock_guard<std::recursive_mutex> lock(s_listLock);
    ensure_list();
    for (const THUMBNAIL_FILE_NODE* n = s_tfnThumbNailListHead; n; n = n->next) {
        // A screenshot taken without a mark has no place: its point is no
        // match for a waypoint at (0, 0).
        if (n->eType != THUMBNAIL_IMAGE_TYPE || !n->eCapture.bDateTimeValid || n->pt.x != at.x ||
            n->pt.y != at.y)
            continue;
        s_header = THUMBNAIL_HEADER_TYPE{};
        s_header.eType = THUMBNAIL_IMAGE_TYPE;
        s_header.snapshot = &s_found;
        snprintf(s_header.sName, sizeof s_header.sName, "%s%s", n->cFilePath, n->cFileName);
        T_MMC_vLoad_Snapshot_Thumbnail(U_UTILS_strdup(s_header.sName), &s_header);
        return &s_header;
    }
    return nullptr;
}

void T_MMC_vLoad_Recording_Header(char* path, void* dest) {
    auto* h = static_cast<THUMBNAIL_HEADER_TYPE*>(dest);
    if (!path || !h || !h->recording) {
        if (path) H_MEMORY_vFree(path);
        return;
    }
    U8 raw[64] = {};
    if (FILE* f = fs_open_regular(card_host_path(path).c_str(), "rb")) {
        if (fread(raw, 1, 64, f) != 64) memset(raw, 0, sizeof raw);
        fclose(f);
    }
    T_MMC_vDecodeRecordHeader(raw, h->recording);
    card_sizes(path, h);
    H_MEMORY_vFree(path);
}

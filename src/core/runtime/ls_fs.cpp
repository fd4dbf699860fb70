// File-system helpers and the "sync" thread.
#include "core/runtime/ls_fs.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "host/base/host_board.h"
#include "host/base/host_card_room.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> s_sync_requested{false};
std::atomic<bool> s_sync_started{false};
std::atomic<U32> s_sync_count{0};

void* sync_thread(void*) {
    for (;;) {
        while (!s_sync_requested.exchange(false))
            sleep(1);
        sync();
        s_sync_count.fetch_add(1);
        sleep(5);
    }
    return nullptr;
}

// open(2) flags of an fopen mode; -1 for a mode fopen does not know.
int open_flags(const char* mode) {
    if (!mode) return -1;
    const bool plus = strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        return plus ? O_RDWR : O_RDONLY;
    case 'w':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT;
    case 'a':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        return -1;
    }
}

// The length of the card root ("/mnt/mmc0" of the unit) that a path lies
// beneath, 0 for a path off the cards (or a card root itself).
size_t card_root_length(const char* path) {
    for (const char* unit : {"/mnt/mmc0", "/mnt/mmc1"}) {
        const std::string root = host_map_path(unit);
        if (strncmp(path, root.c_str(), root.size()) == 0 && path[root.size()] == '/')
            return root.size();
    }
    return 0;
}

// The folder a path names its last step in. A card is outside input: a
// folder on it may be a link to anywhere, so a card path is walked from the
// card's root one step at a time, following no link and taking no "..".
// Returns the folder's descriptor (the caller closes it) with *name its last
// step; for a path off the cards AT_FDCWD with the whole path, as before;
// -1 with errno set when a step is refused.
int card_parent(const char* path, std::string* name) {
    const size_t root_length = card_root_length(path);
    if (root_length == 0) {
        *name = path;
        return AT_FDCWD;
    }
    int dir = open(std::string(path, root_length).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const char* p = path + root_length;
    name->assign(1, '.');
    while (dir >= 0) {
        while (*p == '/')
            ++p;
        if (!*p) break;
        const char* end = strchrnul(p, '/');
        std::string step(p, end);
        p = end;
        if (step == "..") {
            close(dir);
            errno = EPERM;
            return -1;
        }
        while (*p == '/')
            ++p;
        if (!*p) {
            *name = step;
            break;
        }
        const int next = openat(dir, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        close(dir);
        errno = err;
        dir = next;
    }
    return dir;
}

// Closes a folder card_parent opened, keeping errno.
void close_parent(int dir) {
    if (dir < 0) return;
    const int err = errno;
    close(dir);
    errno = err;
}

} // namespace

FILE* fs_open_regular(const char* path, const char* mode) {
    const int flags = open_flags(mode);
    if (!path || flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    std::string name;
    const int dir = card_parent(path, &name);
    if (dir == -1) return nullptr;
    // Truncation waits until the file is known to be a regular one.
    const int fd =
        openat(dir, name.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    close_parent(dir);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    if ((mode[0] == 'w' && ftruncate(fd, 0) != 0) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        return nullptr;
    }
    // A card's stream stops where the card is full, as a real card does.
    FILE* f = host_card_fdopen(fd, mode, path);
    if (!f) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

KORVID_DIR* FS_OpenDir(const char* ps8Dirname) {
    if (!ps8Dirname || strlen(ps8Dirname) >= sizeof(KORVID_DIR::name)) return nullptr;
    std::string name;
    const int dir = card_parent(ps8Dirname, &name);
    if (dir == -1) return nullptr;
    const int fd =
        openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (dir >= 0 ? O_NOFOLLOW : 0));
    close_parent(dir);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) close(fd);
        return nullptr;
    }
    auto* h = static_cast<KORVID_DIR*>(H_MEMORY_pvCalloc(1, sizeof(KORVID_DIR)));
    strcpy(h->name, ps8Dirname);
    h->pDir = d;
    return h;
}

KORVID_DIRENT* FS_ReadDir(KORVID_DIR* pMDir) {
    if (!pMDir || !pMDir->pDir) return nullptr;
    for (;;) {
        struct dirent* e = readdir(pMDir->pDir);
        if (!e) return nullptr;
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        KORVID_DIRENT& out = pMDir->mdirent;
        // An entry whose path does not fit the 256-byte name, or that cannot
        // be looked at (removed since the listing began, a link to nothing),
        // is passed over with a word: the entries after it are still listed,
        // where ending the listing would leave them unread without a word.
        if (snprintf(out.full_name, sizeof out.full_name, "%s/%s", pMDir->name, e->d_name) >=
            static_cast<int>(sizeof out.full_name)) {
            log_me("FS_ReadDir: name too long in %s, passed over", pMDir->name);
            continue;
        }
        out.pDirent = e;
        struct stat st;
        if (stat(out.full_name, &st) != 0) {
            if (errno != EOVERFLOW) {
                log_me("FS_ReadDir: %s: %s, passed over", out.full_name, strerror(errno));
                continue;
            }
            out.size = 0xFFFFFFFFu;
            out.attr = 0;
            return &out;
        }
        out.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<U32>(st.st_size);
        out.attr = S_ISDIR(st.st_mode) ? FS_ATTR_DIRECTORY : 0;
        return &out;
    }
}

void FS_RewindDir(KORVID_DIR* pMDir) {
    if (pMDir && pMDir->pDir) rewinddir(pMDir->pDir);
}

void FS_CloseDir(KORVID_DIR* pMDir) {
    if (!pMDir) return;
    if (pMDir->pDir) closedir(pMDir->pDir);
    H_MEMORY_vFree(pMDir);
}

void FS_DirEnt2Name(const KORVID_DIRENT* pMDirent, char* ps8Buffer) {
    if (pMDirent && pMDirent->pDirent && ps8Buffer) strcpy(ps8Buffer, pMDirent->pDirent->d_name);
}
U32 FS_DirEnt2Size(const KORVID_DIRENT* pMDirent) {
    return pMDirent ? pMDirent->size : 0;
}
void FS_DirEnt2Attr(const KORVID_DIRENT* pMDirent, U8* pu8Attribute) {
    if (pMDirent && pu8Attribute) *pu8Attribute = pMDirent->attr;
}

U8 FS_GetFileAttributes(const char* pFilename) {
    if (!pFilename) return 255;
    std::string name;
    const int dir = card_parent(pFilename, &name);
    if (dir == -1) return 255;
    // A link on a card is no folder of the card.
    struct stat st;
    const int rc = fstatat(dir, name.c_str(), &st, dir >= 0 ? AT_SYMLINK_NOFOLLOW : 0);
    close_parent(dir);
    if (rc != 0) return 255;
    return S_ISDIR(st.st_mode) ? FS_ATTR_DIRECTORY : 0;
}

U32 FS_GetFileSize(FILE* pFile) {
    if (!pFile) return 0xFFFFFFFFu;
    const long pos = ftell(pFile);
    if (pos < 0 || fseek(pFile, 0, SEEK_END) != 0) return 0xFFFFFFFFu;
    const long end = ftell(pFile);
    fseek(pFile, pos, SEEK_SET);
    return end < 0 ? 0xFFFFFFFFu : static_cast<U32>(end);
}

int FS_Remove(const char* filename) {
    std::string name;
    const int dir = filename ? card_parent(filename, &name) : -1;
    if (dir >= 0)
        unlinkat(dir, name.c_str(), 0);
    else if (dir == AT_FDCWD)
        remove(filename);
    close_parent(dir);
    sync();
    return 0;
}

int FS_MakeDir(const char* path) {
    std::string name;
    const int dir = path ? card_parent(path, &name) : -1;
    if (dir == -1) return -1;
    // A folder takes a block of a card, which a full card does not have.
    if (dir >= 0 && !host_card_folder_fits(path)) {
        close(dir);
        errno = ENOSPC;
        return -1;
    }
    const int rc = mkdirat(dir, name.c_str(), 0777);
    close_parent(dir);
    return rc;
}

int FS_RemoveDir(const char* path) {
    std::string name;
    const int dir = path ? card_parent(path, &name) : -1;
    if (dir == -1) return -1;
    const int rc = unlinkat(dir, name.c_str(), AT_REMOVEDIR);
    close_parent(dir);
    return rc;
}

int LS_feof(FILE* fptr) {
    const int c = fgetc(fptr);
    if (c == EOF) return 1;
    ungetc(c, fptr);
    return 0;
}

int LS_fclose(FILE* fptr) {
    const int rc = fclose(fptr);
    LS_sync();
    return rc;
}

void LS_sync(void) {
    s_sync_requested.store(true);
}

void LS_sync_vInit(void) {
    if (s_sync_started.exchange(true)) return;
    if (L_UTILS_threadCreateSimpleThread("sync", sync_thread, nullptr) == 0)
        s_sync_started.store(false);
}

U32 LS_sync_u32Count(void) {
    return s_sync_count.load();
}

int FS_X_OS_Lock(U32) {
    L_MUTEX_LockWait(RES_FS_FOP);
    return 0;
}
int FS_X_OS_Unlock(U32) {
    L_MUTEX_Unlock(RES_FS_FOP);
    return 0;
}
int FS_X_OS_GetDate(void) {
    return 0;
}
int FS_X_OS_GetTime(void) {
    return 0;
}
int FS_X_OS_Init(int) {
    return 0;
}
int FS_X_OS_Exit(void) {
    return 0;
}
int FS__MMC_Init(U32) {
    return -1;
}
int FS__MMC_CheckStatus(U32) {
    return -1;
}

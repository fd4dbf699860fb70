// Memory-card driver.
#include "platform/services/dd_sd.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "host/base/host_board.h"
#include "host/devices/host_cards.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

typedef struct {
    char cDeviceName[12];
    char cFullName[12];
    char dir_name[256];
    int nLogicalID;
    CARD_PRESENT eCardPresent;
    BOOLEAN bReadOnly;
} SD_STATUS;

SD_STATUS s_sSDStatus[2];
std::atomic<U32> s_removals[2];
pthread_t s_hw_thread = 0;

bool valid_slot(U32 slot) {
    return slot < 2;
}

void* DD_SD_vThread(void*) {
    if (host_sched_realtime_wanted()) {
        sched_param sp{};
        sp.sched_priority = 98;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
    }
    int fd = inotify_init();
    if (fd < 0) {
        ERROR_error(__FILE_NAME__, __LINE__, "DD_SD inotify_init_fail");
        U_RESET_vReset(FALSE, FALSE);
    }
    int wd = inotify_add_watch(fd, host_map_path("/dev").c_str(), IN_CREATE | IN_DELETE);
    if (wd < 0) {
        ERROR_error(__FILE_NAME__, __LINE__, "DD_SD inotify_add_watch fail");
        U_RESET_vReset(FALSE, FALSE);
    }
    U32 last_mask[2] = {0, 0};
    alignas(inotify_event) char buf[512];
    for (;;) {
        ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            close(fd);
            return nullptr;
        }
        size_t pos = 0;
        while (got - static_cast<ssize_t>(pos) > 15) {
            inotify_event ev;
            memcpy(&ev, buf + pos, sizeof ev);
            const size_t name_at = pos + sizeof ev;
            pos = name_at + ev.len;
            if (pos > static_cast<size_t>(got)) break;
            if (ev.wd != wd || ev.len == 0) continue;
            char name[64] = {};
            memcpy(name, buf + name_at, ev.len < sizeof name - 1 ? ev.len : sizeof name - 1);
            int n = 0;
            if (sscanf(name, "mmcblk%d", &n) != 1 || n < 1 || n > 2) continue;
            if (last_mask[n - 1] == ev.mask) continue;
            log_me(ev.mask & IN_CREATE ? "DD_SD inserting MMC %d" : "DD_SD removing MMC %d", n);
            last_mask[n - 1] = ev.mask;
            if (ev.mask & IN_DELETE) s_removals[n - 1].fetch_add(1);
            L_CLOCK_Sleep(2000);
            L_SEMA_Signal(SEMA_TIMER_MMC);
        }
    }
}

// Finds the card entry and the block device of a slot in sysfs.
BOOLEAN DD_SD_vFindDevice(SD_STATUS& s) {
    snprintf(s.dir_name, sizeof s.dir_name, "/sys/class/mmc_host/%s", s.cDeviceName);
    DIR* d = opendir(host_map_path(s.dir_name).c_str());
    if (!d) return FALSE;
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%s:", s.cDeviceName);
    bool found = false;
    while (dirent* e = readdir(d)) {
        // An entry longer than the record's name field is not a card of ours.
        if (strncmp(e->d_name, prefix, strlen(prefix)) != 0) continue;
        if (strlen(e->d_name) >= sizeof s.cFullName) continue;
        if (strlen(s.dir_name) + 1 + strlen(e->d_name) >= sizeof s.dir_name) continue;
        strcpy(s.cFullName, e->d_name);
        strcat(s.dir_name, "/");
        strcat(s.dir_name, e->d_name);
        found = true;
        break;
    }
    closedir(d);
    if (!found) return FALSE;
    DIR* b = opendir(host_map_path(std::string(s.dir_name) + "/block").c_str());
    if (!b) return FALSE;
    found = false;
    while (dirent* e = readdir(b)) {
        if (strncmp(e->d_name, "mmcblk", 6) != 0) continue;
        int n = 0;
        if (sscanf(e->d_name, "mmcblk%d", &n) == 1) {
            s.nLogicalID = n;
            found = true;
            break;
        }
    }
    closedir(b);
    return found ? TRUE : FALSE;
}

BOOLEAN try_mount(const char* source, const char* target, SD_STATUS& s, const char* fmt_rw,
                  const char* fmt_ro, int retry, bool log_failure) {
    int err = host_mount_card(source, target, false);
    if (err == 0) {
        log_me(fmt_rw, target, retry);
        s.bReadOnly = FALSE;
        return TRUE;
    }
    if (err == EROFS) {
        err = host_mount_card(source, target, true);
        if (err == 0) {
            log_me(fmt_ro, target, retry);
            s.bReadOnly = TRUE;
            return TRUE;
        }
    }
    if (log_failure) log_me("mount failed %d, %s", err, strerror(err));
    return FALSE;
}

BOOLEAN DD_SD_bMount(int nLogicalID, U32 slot) {
    SD_STATUS& s = s_sSDStatus[slot];
    sync();
    char source[32], target[16];
    snprintf(target, sizeof target, "/mnt/mmc%1d", static_cast<int>(slot));
    snprintf(source, sizeof source, "/dev/mmcblk%1dp1", nLogicalID);
    for (int retry = 3; retry >= 1; --retry) {
        if (try_mount(source, target, s, "FOUND %s, retry = %d", "FOUND RO %s, retry = %d", retry,
                      false))
            return TRUE;
        L_CLOCK_Sleep(1000);
    }
    snprintf(source, sizeof source, "/dev/mmcblk%1d", nLogicalID);
    for (int retry = 3; retry >= 1; --retry) {
        if (try_mount(source, target, s, "FOUND RAW %s, retry = %d", "FOUND RAW RO %s, retry = %d",
                      retry, true))
            return TRUE;
        L_CLOCK_Sleep(1000);
    }
    return FALSE;
}

void DD_SD_vFetchType(SD_STATUS& s) {
    char path[300];
    snprintf(path, sizeof path, "%s/type", s.dir_name);
    FILE* f = fopen(host_map_path(path).c_str(), "rb");
    if (!f) {
        s.eCardPresent = NO_CARD_PRESENT;
        return;
    }
    char type[6] = {};
    size_t got = fread(type, 1, 5, f);
    fclose(f);
    type[got] = 0;
    log_me("%s:%d type = %s", __FILE_NAME__, __LINE__, type);
    s.eCardPresent = strncmp(type, "SD", 2) == 0 ? SD_CARD_PRESENT : MMC_CARD_PRESENT;
}

} // namespace

void DD_SD_vInit(void) {
    host_cards_start();
    if (s_hw_thread == 0)
        s_hw_thread = L_UTILS_threadCreateSimpleThread("sd", DD_SD_vThread, nullptr);
    for (U32 slot = 0; slot < 2; ++slot) {
        SD_STATUS& s = s_sSDStatus[slot];
        snprintf(s.cDeviceName, sizeof s.cDeviceName, "mmc%1d", static_cast<int>(slot + 1));
        s.eCardPresent = NO_CARD_PRESENT;
        s.bReadOnly = TRUE;
        char target[16];
        snprintf(target, sizeof target, "/mnt/mmc%1d", static_cast<int>(slot));
        host_umount_card(target);
    }
}

BOOLEAN DD_SD_bIsCardPresent(U32 slot) {
    if (!valid_slot(slot)) return FALSE;
    return DD_SD_vFindDevice(s_sSDStatus[slot]);
}

U32 DD_SD_u32Removals(U32 slot) {
    return valid_slot(slot) ? s_removals[slot].load() : 0;
}

BOOLEAN DD_SD_bInitCard(U32 slot) {
    if (!valid_slot(slot)) return FALSE;
    SD_STATUS& s = s_sSDStatus[slot];
    if (!DD_SD_vFindDevice(s)) return FALSE;
    if (!DD_SD_bMount(s.nLogicalID, slot)) return FALSE;
    DD_SD_vFetchType(s);
    // A mounted card reports SD whatever its type file says.
    s.eCardPresent = SD_CARD_PRESENT;
    return TRUE;
}

void DD_SD_vUmount(U32 slot) {
    if (!valid_slot(slot)) return;
    SD_STATUS& s = s_sSDStatus[slot];
    char target[16];
    snprintf(target, sizeof target, "/mnt/mmc%d", static_cast<int>(slot));
    for (int retry = 5; retry >= 1; --retry) {
        int err = host_umount_card(target);
        log_me("Unmounting %s, retry = %d, result = %d, error = %d, %s", target, retry,
               err ? -1 : 0, err, strerror(err));
        if (err != EBUSY) break;
        L_CLOCK_Sleep(1000);
    }
    s.eCardPresent = NO_CARD_PRESENT;
    s.bReadOnly = TRUE;
}

BOOLEAN DD_SD_bIsHardwareWriteEnabled(U32 slot) {
    return valid_slot(slot) && !s_sSDStatus[slot].bReadOnly ? TRUE : FALSE;
}

CARD_PRESENT DD_SD_eReadCardType(U32 slot) {
    return valid_slot(slot) ? s_sSDStatus[slot].eCardPresent : NO_CARD_PRESENT;
}

void DD_SD_vWriteProtect(U32, U32) {}
void DD_SD_vSetCallback(void*) {}

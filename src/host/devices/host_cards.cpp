// Memory-card slots of the host board.
#include "host/devices/host_cards.h"

#include "host/base/host_board.h"
#include "host/base/host_card_room.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {

std::mutex s_lock;
bool s_present[2] = {false, false};

bool is_dir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

std::string card_folder(int slot) {
    return host_root() + "/cards/" + std::to_string(slot);
}
std::string controller(int slot) {
    return "mmc" + std::to_string(slot + 1);
}
std::string sys_entry(int slot) {
    return host_map_path("/sys/class/mmc_host/" + controller(slot) + "/" + controller(slot) +
                         ":0001");
}

void write_file(const std::string& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
}

void insert(int slot) {
    const std::string n = std::to_string(slot + 1);
    const std::string entry = sys_entry(slot);
    host_make_dirs(entry + "/block/mmcblk" + n);
    write_file(entry + "/type", "SD\n");
    write_file(entry + "/cid", "035344534430344780a1b2c3d4009c01\n");
    // The whole device first, then its partition, as the kernel does. Each
    // node is made anew: the driver hears of a card only by a node's
    // creation, and rewriting one left behind would say nothing.
    for (const std::string& node : {"/dev/mmcblk" + n, "/dev/mmcblk" + n + "p1"}) {
        unlink(host_map_path(node).c_str());
        write_file(host_map_path(node), "");
    }
}

void remove_tree(const std::string& p) {
    std::error_code ec;
    std::filesystem::remove_all(p, ec);
}

void eject(int slot) {
    const std::string n = std::to_string(slot + 1);
    unlink(host_map_path("/dev/mmcblk" + n + "p1").c_str());
    unlink(host_map_path("/dev/mmcblk" + n).c_str());
    remove_tree(sys_entry(slot));
}

} // namespace

int host_statvfs(const char* path, struct statvfs* v) {
    if (statvfs(path, v) != 0) return -1;
    if (host_root().empty()) return 0;
    const int slot = host_card_slot_of(path);
    if (slot < 0) return 0;
    const unsigned long long total = host_card_total_blocks(slot);
    const unsigned long long used = host_card_used_blocks(slot);
    v->f_bsize = v->f_frsize = kHostCardBlock;
    v->f_blocks = total;
    v->f_bfree = v->f_bavail = used < total ? total - used : 0;
    return 0;
}

void host_cards_poll() {
    if (host_root().empty()) return;
    std::lock_guard<std::mutex> lock(s_lock);
    for (int slot = 0; slot < 2; ++slot) {
        bool now = is_dir(card_folder(slot));
        if (now && !s_present[slot]) insert(slot);
        if (!now && s_present[slot]) eject(slot);
        s_present[slot] = now;
    }
}

void host_cards_start() {
    static std::once_flag once;
    if (host_root().empty()) return;
    std::call_once(once, [] {
        host_make_dirs(host_root() + "/cards");
        host_make_dirs(host_map_path("/dev"));
        host_make_dirs(host_map_path("/sys/class/mmc_host/mmc1"));
        host_make_dirs(host_map_path("/sys/class/mmc_host/mmc2"));
        // A unit that was killed leaves its card nodes behind; a slot whose
        // folder went meanwhile would look full for good, so every slot
        // starts empty and the first pass puts in the cards that are there.
        {
            std::lock_guard<std::mutex> lock(s_lock);
            for (int slot = 0; slot < 2; ++slot)
                eject(slot);
        }
        host_cards_poll();
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                host_cards_poll();
            }
        }).detach();
    });
}

int host_mount_card(const char* source, const char* target, bool read_only) {
    if (host_root().empty()) {
        unsigned long flags = read_only ? MS_RDONLY : 0;
        return mount(source, target, "msdos", flags, "check=r") == 0 ? 0 : errno;
    }
    int n = 0;
    if (sscanf(source, "/dev/mmcblk%d", &n) != 1 || n < 1 || n > 2) return ENODEV;
    if (!exists(host_map_path(source))) return ENOENT;
    const int slot = n - 1;
    const std::string folder = card_folder(slot);
    if (!is_dir(folder)) return ENOENT;
    if (!read_only && exists(folder + ".locked")) return EROFS;
    const std::string t = host_map_path(target);
    struct stat st;
    if (lstat(t.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return EBUSY;
        if (S_ISDIR(st.st_mode) && rmdir(t.c_str()) != 0) return EBUSY;
    }
    host_make_dirs(host_map_path("/mnt"));
    return symlink(folder.c_str(), t.c_str()) == 0 ? 0 : errno;
}

int host_umount_card(const char* target) {
    if (host_root().empty()) return umount(target) == 0 ? 0 : errno;
    const std::string t = host_map_path(target);
    struct stat st;
    if (lstat(t.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return EINVAL;
    if (unlink(t.c_str()) != 0) return errno;
    mkdir(t.c_str(), 0777);
    return 0;
}

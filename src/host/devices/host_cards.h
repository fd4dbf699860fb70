// Memory cards on the host board. A card for slot N is the folder
// $KORVID_ROOT/cards/N; a file cards/N.locked beside it marks the card
// write-protected. While the folder exists the board shows what the card
// driver looks for: the controller's sysfs entry with its "type", "cid" and
// "block" entries, and the device nodes "mmcblk<N+1>" and "mmcblk<N+1>p1" in
// $KORVID_ROOT/dev (created by the board, so the driver's inotify watch
// sees them come and go). "Mounting" makes $KORVID_ROOT/mnt/mmcN show the
// card folder. A card has a size of its own, not the host disk's: the bytes
// written in the file cards/N.size, 2 GB when there is none.
#pragma once

struct statvfs;

// Starts the card watcher of the board once (a no-op without KORVID_ROOT).
void host_cards_start();
// One pass of the watcher: creates or removes the nodes of both slots.
void host_cards_poll();
// mount(2) of the unit for a card device: 0 or an errno value (EROFS for a
// locked card mounted read-write, ENOENT for no card, EBUSY when mounted).
int host_mount_card(const char* source, const char* target, bool read_only);
// umount(2): 0 or an errno value (EINVAL when nothing is mounted there).
int host_umount_card(const char* target);
// statvfs(3) of a path the unit reads a card's room from: for a path on a
// card of the board, the card's own size and what its files leave free of
// it, in 4096-byte blocks; any other path as the system reports it. 0 or -1
// with errno.
int host_statvfs(const char* path, struct statvfs* v);

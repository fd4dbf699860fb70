// The room of the host board's memory cards. A card for slot N is the folder
// $KORVID_ROOT/cards/N, and it holds what a FAT card of its size holds, not
// what the disk under the folder holds: the bytes in the file cards/N.size
// (2 GB when there is none), in 4096-byte blocks, each file taking whole
// blocks and each folder one. A write that would take more blocks than the
// card has left is refused as a full card refuses it: the bytes that still
// fit are written and the rest fails with ENOSPC.
#pragma once

#include <cstdio>

constexpr unsigned long kHostCardBlock = 4096;

// The slot whose card folder holds `path` (the card root or anything below
// it, links resolved), -1 for a path off the cards or without KORVID_ROOT.
int host_card_slot_of(const char* path);
// The card's size in blocks (cards/N.size rounded up, 2 GB without it).
unsigned long long host_card_total_blocks(int slot);
// The blocks the card's files and folders take now.
unsigned long long host_card_used_blocks(int slot);

// fdopen(3) of a descriptor the unit opened on `path` with `mode` (fopen's
// modes). A stream that writes to a card of the board stops at the card's
// room as above; every other stream is the system's own. NULL with errno
// set; the descriptor is then still the caller's.
FILE* host_card_fdopen(int fd, const char* mode, const char* path);
// Whether a new folder fits on the card that `path` lies on (it takes a
// block); true for a path off the cards.
bool host_card_folder_fits(const char* path);

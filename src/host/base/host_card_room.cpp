// The room of the host board's memory cards.
#include "host/base/host_card_room.h"

#include "host/base/host_board.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned long long kDefaultCardBytes = 2ull << 30;

std::string card_folder(int slot) {
    return host_root() + "/cards/" + std::to_string(slot);
}

unsigned long long blocks_of(unsigned long long bytes) {
    return (bytes + kHostCardBlock - 1) / kHostCardBlock;
}

unsigned long long free_blocks(int slot) {
    const unsigned long long total = host_card_total_blocks(slot);
    const unsigned long long used = host_card_used_blocks(slot);
    return used < total ? total - used : 0;
}

// A stream on a card: its own descriptor, and the slot whose room its
// writes take.
struct CardStream {
    int fd;
    int slot;
    bool append;
};

ssize_t card_read(void* c, char* buf, size_t n) {
    return read(static_cast<CardStream*>(c)->fd, buf, n);
}

// The bytes that fit are written; a write of which nothing fits fails with
// ENOSPC, as the card's file system fails it. stdio marks the stream in
// error on any short write, so the writer's fwrite or fclose sees it.
ssize_t card_write(void* c, const char* buf, size_t n) {
    const CardStream& s = *static_cast<CardStream*>(c);
    struct stat st;
    if (fstat(s.fd, &st) != 0) return 0;
    const off_t pos = s.append ? st.st_size : lseek(s.fd, 0, SEEK_CUR);
    if (pos < 0) return 0;
    const unsigned long long size = static_cast<unsigned long long>(st.st_size);
    const unsigned long long from = static_cast<unsigned long long>(pos);
    const unsigned long long have = blocks_of(size);
    const unsigned long long need = blocks_of(std::max(size, from + n));
    if (need > have) {
        const unsigned long long room = free_blocks(s.slot);
        if (need - have > room) {
            const unsigned long long limit = (have + room) * kHostCardBlock;
            if (limit <= from) {
                errno = ENOSPC;
                return 0;
            }
            n = static_cast<size_t>(limit - from);
        }
    }
    const ssize_t put = write(s.fd, buf, n);
    return put < 0 ? 0 : put;
}

int card_seek(void* c, off64_t* offset, int whence) {
    const off_t at = lseek(static_cast<CardStream*>(c)->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

int card_close(void* c) {
    auto* s = static_cast<CardStream*>(c);
    const int rc = close(s->fd);
    delete s;
    return rc;
}

} // namespace

int host_card_slot_of(const char* path) {
    if (host_root().empty() || !path) return -1;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    if (ec) return -1;
    for (int slot = 0; slot < 2; ++slot) {
        std::error_code e;
        const std::filesystem::path card = std::filesystem::canonical(card_folder(slot), e);
        if (e) continue;
        const auto [end, _] = std::mismatch(card.begin(), card.end(), real.begin(), real.end());
        if (end == card.end()) return slot;
    }
    return -1;
}

unsigned long long host_card_total_blocks(int slot) {
    std::ifstream f(card_folder(slot) + ".size");
    unsigned long long bytes = 0;
    if (!(f >> bytes) || bytes == 0) bytes = kDefaultCardBytes;
    return blocks_of(bytes);
}

unsigned long long host_card_used_blocks(int slot) {
    unsigned long long used = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(card_folder(slot), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code e;
        if (it->is_directory(e))
            ++used;
        else if (it->is_regular_file(e))
            used += blocks_of(it->file_size(e));
    }
    return used;
}

FILE* host_card_fdopen(int fd, const char* mode, const char* path) {
    const bool writes = mode && (mode[0] == 'w' || mode[0] == 'a' || strchr(mode, '+'));
    const int slot = writes ? host_card_slot_of(path) : -1;
    if (slot < 0) return fdopen(fd, mode);
    auto* s = new (std::nothrow) CardStream{fd, slot, mode[0] == 'a'};
    if (!s) {
        errno = ENOMEM;
        return nullptr;
    }
    FILE* f = fopencookie(s, mode, {card_read, card_write, card_seek, card_close});
    if (!f) delete s;
    return f;
}

bool host_card_folder_fits(const char* path) {
    const int slot = host_card_slot_of(path);
    return slot < 0 || free_blocks(slot) > 0;
}

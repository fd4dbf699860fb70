// The library's file layer: opens, reads and seeks of card files, a name
// table that gives each buffered file a slot with its own position, and a
// read cache keyed by (slot, position, length) that serves the index
// blocks and tile records a later render reads again from memory.
//
// Slots are keyed on the file's whole base name (lower-cased, without
// folder and extension): two tile files whose names agree in their first
// characters must never share cached bytes. A read larger than the cache
// goes to the file and is not cached.
#include "lakechart/lakechart_internal.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/ls_fs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <sys/stat.h>

int READ_BUFFER_SIZE = 1048576;
int Dbug = 0;
ClStatistics g_stats{};

namespace {

constexpr int kMaxNames = 32;
constexpr int kIndexEntries = 1024;
constexpr size_t kNameLength = 128;

struct CacheEntry {
    int32_t slot;   // -1 free
    int32_t offset; // position in the file
    int32_t asked;
    int32_t got;
    int32_t at; // offset in the cache
};

int CurrentOpenFile = -1;
char OpenedFiles[kMaxNames + 1][kNameLength];
int NumOpenedFiles = 0;
long FilePos[kMaxNames + 1];
long FileLength[kMaxNames + 1];
CacheEntry* pReadBufferIndex = nullptr;
unsigned char* pReadBuffer = nullptr;
int nInBuffer = 0;
int ReadBufferLength = 0;
bool s_armed = true;
int nOpenFiles = 0;
unsigned long s_card_reads = 0;

void empty_cache() {
    nInBuffer = 0;
    ReadBufferLength = 0;
}

void release_cache() {
    if (pReadBufferIndex != nullptr) cl_free(pReadBufferIndex);
    if (pReadBuffer != nullptr) cl_free(pReadBuffer);
    pReadBufferIndex = nullptr;
    pReadBuffer = nullptr;
    empty_cache();
}

// Allocates the cache where the heap has the room; otherwise buffering
// stays off (READ_BUFFER_SIZE 0), never an exhausted heap.
void allocate_cache() {
    s_armed = false;
    empty_cache();
    if (READ_BUFFER_SIZE <= 0) {
        READ_BUFFER_SIZE = 0;
        return;
    }
    const unsigned indexBytes = kIndexEntries * sizeof(CacheEntry);
    if (cl_largest_free() < indexBytes) {
        READ_BUFFER_SIZE = 0;
        return;
    }
    pReadBufferIndex = static_cast<CacheEntry*>(cl_malloc(static_cast<int>(indexBytes)));
    if (pReadBufferIndex == nullptr ||
        cl_largest_free() < static_cast<unsigned>(READ_BUFFER_SIZE)) {
        release_cache();
        READ_BUFFER_SIZE = 0;
        return;
    }
    pReadBuffer = static_cast<unsigned char*>(cl_malloc(READ_BUFFER_SIZE));
    if (pReadBuffer == nullptr) {
        release_cache();
        READ_BUFFER_SIZE = 0;
    }
}

bool cache_on() {
    return READ_BUFFER_SIZE > 0 && pReadBuffer != nullptr;
}

std::string key_of(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    std::string key(base);
    const size_t dot = key.rfind('.');
    if (dot != std::string::npos) key.resize(dot);
    if (key.size() >= kNameLength) key.resize(kNameLength - 1);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Keeps only `slot` in the name table, as slot 0; -1 empties it.
void keep_only(int slot) {
    if (slot < 0 || slot >= NumOpenedFiles) {
        NumOpenedFiles = 0;
        CurrentOpenFile = -1;
        return;
    }
    if (slot != 0) {
        std::memcpy(OpenedFiles[0], OpenedFiles[slot], kNameLength);
        FilePos[0] = FilePos[slot];
        FileLength[0] = FileLength[slot];
    }
    NumOpenedFiles = 1;
    if (CurrentOpenFile == slot) CurrentOpenFile = 0;
}

long real_read(FILE* f, long pos, int count, void* buffer) {
    if (pos >= 0 && std::fseek(f, pos, SEEK_SET) != 0) return 0;
    ++s_card_reads;
    return static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(count), f));
}

int BufferedRead(FILE* f, int slot, int count, void* buffer) {
    if (count <= 0) return 0;
    if (!cache_on() || slot < 0) return static_cast<int>(real_read(f, -1, count, buffer));
    const long pos = FilePos[slot];
    for (int i = 0; i < nInBuffer; ++i) {
        const CacheEntry& e = pReadBufferIndex[i];
        if (e.slot == slot && e.offset == pos && e.asked == count) {
            std::memcpy(buffer, pReadBuffer + e.at, static_cast<size_t>(e.got));
            FilePos[slot] += e.got;
            return e.got;
        }
    }
    if (count > READ_BUFFER_SIZE) { // would not fit even in an empty cache
        const long got = real_read(f, pos, count, buffer);
        if (got > 0) FilePos[slot] += got;
        return static_cast<int>(got);
    }
    if (nInBuffer >= kIndexEntries || READ_BUFFER_SIZE - ReadBufferLength < count) {
        empty_cache();
        keep_only(slot);
        slot = CurrentOpenFile;
    }
    const long got = real_read(f, FilePos[slot], count, buffer);
    if (got <= 0) return static_cast<int>(got);
    CacheEntry& e = pReadBufferIndex[nInBuffer++];
    e = CacheEntry{slot, static_cast<int32_t>(FilePos[slot]), count, static_cast<int32_t>(got),
                   ReadBufferLength};
    std::memcpy(pReadBuffer + ReadBufferLength, buffer, static_cast<size_t>(got));
    ReadBufferLength += static_cast<int>(got);
    FilePos[slot] += got;
    return static_cast<int>(got);
}

} // namespace

FILE* db_fopen(const char* path, const char* mode) {
    FILE* f = std::fopen(path, mode);
    if (f != nullptr) ++nOpenFiles;
    return f;
}

FILE* db_fopen2(const char* path, const char* mode) {
    if (s_armed) allocate_cache();
    if (!cache_on()) return db_fopen(path, mode);
    const std::string key = key_of(path);
    int slot = -1;
    for (int i = 0; i < NumOpenedFiles; ++i)
        if (key == OpenedFiles[i]) slot = i;
    if (slot >= 0) {
        if (FilePos[slot] == -1) return nullptr;
    } else {
        if (NumOpenedFiles >= kMaxNames) ClearReadBuffer(0, -1);
        slot = NumOpenedFiles++;
        for (int i = 0; i < nInBuffer; ++i)
            if (pReadBufferIndex[i].slot == slot) pReadBufferIndex[i].slot = -1;
        std::snprintf(OpenedFiles[slot], kNameLength, "%s", key.c_str());
        FilePos[slot] = 0;
    }
    CurrentOpenFile = slot;
    FILE* f = db_fopen(path, mode);
    if (f == nullptr) {
        FilePos[slot] = -1;
        CurrentOpenFile = -1;
        return nullptr;
    }
    FilePos[slot] = 0;
    // The size from the open file itself: one call where seeking to the end
    // and back takes three.
    struct stat st;
    if (fstat(fileno(f), &st) == 0) FileLength[slot] = static_cast<long>(st.st_size);
    return f;
}

int db_fclose(FILE* f) {
    CurrentOpenFile = -1;
    if (f == nullptr) return EOF;
    --nOpenFiles;
    return LS_fclose(f);
}

uint32_t GetClockTicks(void) {
    return Dbug ? H_TICK_u32ReadFreeRunningTimerInMilliSeconds() : 0;
}

int db_fread(void* buffer, int tag, int count, FILE* f) {
    const uint32_t start = GetClockTicks();
    const int slot = CurrentOpenFile;
    const int got = BufferedRead(f, slot, count, buffer);
    const uint32_t took = GetClockTicks() - start;
    ++g_stats.numreads;
    if (count > 0) g_stats.totread += static_cast<unsigned long>(count);
    g_stats.totreadtime += took;
    if (tag >= 0 && tag < kReadTags) {
        ++g_stats.readloc[tag];
        g_stats.readtim[tag] += took;
    }
    if (slot >= 0 && slot < kFileSlots && cache_on()) g_stats.filetim[slot] += took;
    return got;
}

int db_fseek(FILE* f, long offset, int whence) {
    if (CurrentOpenFile >= 0 && cache_on()) {
        if (whence == SEEK_SET)
            FilePos[CurrentOpenFile] = offset;
        else if (whence == SEEK_END)
            FilePos[CurrentOpenFile] = FileLength[CurrentOpenFile] + offset;
        return 0;
    }
    const uint32_t start = GetClockTicks();
    const int result = std::fseek(f, offset, whence);
    ++g_stats.numseek;
    g_stats.maxseektime = std::max<unsigned long>(g_stats.maxseektime, GetClockTicks() - start);
    return result;
}

long db_ftell(FILE* f) {
    if (CurrentOpenFile >= 0 && cache_on()) return FilePos[CurrentOpenFile];
    return std::ftell(f);
}

void InitReadBuffer(int flag) {
    if (flag) {
        release_cache();
        s_armed = true;
        NumOpenedFiles = 0;
        CurrentOpenFile = -1;
    } else if (s_armed) {
        allocate_cache();
    }
}

int ClearReadBuffer(int release, int slot) {
    empty_cache();
    if (release) {
        release_cache();
        return 0;
    }
    keep_only(slot);
    return 0;
}

unsigned long db_card_reads(void) {
    return s_card_reads;
}

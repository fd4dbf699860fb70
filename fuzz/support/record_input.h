// The input of the recording fuzzers: a head of `head` bytes (the modes),
// a big-endian 16-bit length, that many bytes of the index file, then the
// record file. The record file is an exact copy on the heap, read through
// a FILE, so that reading past it is caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct RecordInput {
    static uint32_t be32(const uint8_t* b) {
        return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
               static_cast<uint32_t>(b[2]) << 8 | b[3];
    }

    const uint8_t* modes = nullptr;
    const uint8_t* index = nullptr;
    size_t idxLen = 0;
    unsigned char* son = nullptr;
    size_t sonSize = 0;
    FILE* f = nullptr; // null for an empty record file

    // False for an input too short to hold the head and the length.
    bool split(const uint8_t* data, size_t size, size_t head) {
        if (size < head + 2) return false;
        modes = data;
        const uint8_t* rest = data + head;
        size_t left = size - head;
        idxLen = static_cast<size_t>(rest[0] << 8 | rest[1]);
        rest += 2;
        left -= 2;
        if (idxLen > left) idxLen = left;
        index = rest;
        sonSize = left - idxLen;
        son = static_cast<unsigned char*>(malloc(sonSize ? sonSize : 1));
        if (sonSize) memcpy(son, rest + idxLen, sonSize);
        f = sonSize ? fmemopen(son, sonSize, "rb") : nullptr;
        return true;
    }
    // Index entry `e` of `entryLen` bytes (a time stamp, then the record's
    // offset, both big-endian 32-bit words): the record file left just past
    // the record's 4-byte mark, with the offset and the mark given; false
    // for an entry past the index, an offset past the record file or a mark
    // cut short.
    bool record_at(size_t e, size_t entryLen, uint32_t* offset, uint32_t* mark) {
        if (!f || entryLen < 8 || e >= idxLen / entryLen) return false;
        const uint8_t* at = index + e * entryLen + 4;
        *offset = be32(at);
        if (*offset >= sonSize || fseek(f, static_cast<long>(*offset), SEEK_SET) != 0) return false;
        uint8_t m[4];
        if (fread(m, 1, sizeof m, f) != sizeof m) return false;
        *mark = be32(m);
        return true;
    }
    ~RecordInput() {
        if (f) fclose(f);
        free(son);
    }
};

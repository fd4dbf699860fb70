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
    ~RecordInput() {
        if (f) fclose(f);
        free(son);
    }
};

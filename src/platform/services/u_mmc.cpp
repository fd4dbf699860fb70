// Buffered card files.
#include "platform/services/u_mmc.h"

#include "core/runtime/h_memory.h"

#include <cstring>

namespace {

constexpr int kDefaultBlock = 4096;

typedef struct {
    const char* cMode;
    U8 u8Flags;
} ACCESS_MODES;

constexpr ACCESS_MODES s_AccessModes[] = {{"r", 1},  {"rb", 1}, {"w", 2},
                                          {"wb", 2}, {"a", 6},  {"ab", 6}};

bool reading(const BUFFERED_IO_CONTROL* c) {
    return c->u8ModeFlags & 1;
}

} // namespace

BUFFERED_IO_CONTROL* U_MMC_psBufferedOpen(const char* pcName, const char* pcMode, char* pBuffer,
                                          int nBufferLength) {
    if (!pcName || !pcMode || nBufferLength < 0) return nullptr;
    U8 flags = 0;
    for (const auto& m : s_AccessModes)
        if (strcmp(m.cMode, pcMode) == 0) flags = m.u8Flags;
    if (flags == 0) return nullptr;
    auto* c = static_cast<BUFFERED_IO_CONTROL*>(H_MEMORY_pvCalloc(1, sizeof(BUFFERED_IO_CONTROL)));
    c->numBufferSize = nBufferLength ? nBufferLength : kDefaultBlock;
    c->u8ModeFlags = flags;
    if (pBuffer) {
        c->pcBuffer = pBuffer;
    } else {
        c->pcBuffer = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(c->numBufferSize)));
        c->bAllocated = TRUE;
    }
    c->pcCurrentPointer = c->pcBuffer;
    long tail = 0;
    if (flags & 4) {
        // Keep the partial last block so that the next full block rewrites it.
        if (FILE* f = fs_open_regular(pcName, "rb")) {
            long size = static_cast<long>(FS_GetFileSize(f));
            tail = size % c->numBufferSize;
            if (tail > 0 &&
                (fseek(f, size - tail, SEEK_SET) != 0 ||
                 fread(c->pcBuffer, 1, static_cast<size_t>(tail), f) != static_cast<size_t>(tail)))
                tail = 0;
            fclose(f);
        }
        c->numCount = static_cast<int>(tail);
        c->pcCurrentPointer = c->pcBuffer + tail;
    }
    // Append streams are opened for update so the tail block can be rewritten.
    c->pFile = fs_open_regular(
        pcName, (flags & 4) ? (FS_GetFileAttributes(pcName) == 255 ? "wb" : "r+b") : pcMode);
    if (c->pFile && (flags & 4)) fseek(c->pFile, -tail, SEEK_END);
    if (!c->pFile) {
        if (c->bAllocated) H_MEMORY_vFree(c->pcBuffer);
        H_MEMORY_vFree(c);
        return nullptr;
    }
    return c;
}

int U_MMC_nBufferedRead(void* pBuffer, int nSize, BUFFERED_IO_CONTROL* c) {
    if (!c || !c->pcBuffer || !reading(c) || nSize <= 0 || !pBuffer) return 0;
    char* out = static_cast<char*>(pBuffer);
    int done = 0;
    while (done < nSize) {
        if (c->numCount <= 0) {
            size_t got = fread(c->pcBuffer, 1, static_cast<size_t>(c->numBufferSize), c->pFile);
            if (got == 0) break;
            c->numCount = static_cast<int>(got);
            c->pcCurrentPointer = c->pcBuffer;
        }
        int n = nSize - done < c->numCount ? nSize - done : c->numCount;
        memcpy(out + done, c->pcCurrentPointer, static_cast<size_t>(n));
        c->pcCurrentPointer += n;
        c->numCount -= n;
        done += n;
    }
    return done;
}

int U_MMC_nBufferedWrite(const void* pBuffer, int nSize, BUFFERED_IO_CONTROL* c) {
    if (!c || !c->pcBuffer || reading(c) || nSize <= 0 || !pBuffer) return 0;
    const char* in = static_cast<const char*>(pBuffer);
    int done = 0;
    while (done < nSize) {
        int room = c->numBufferSize - c->numCount;
        int n = nSize - done < room ? nSize - done : room;
        memcpy(c->pcBuffer + c->numCount, in + done, static_cast<size_t>(n));
        c->numCount += n;
        done += n;
        if (c->numCount == c->numBufferSize) {
            size_t put = fwrite(c->pcBuffer, 1, static_cast<size_t>(c->numBufferSize), c->pFile);
            if (put != static_cast<size_t>(c->numBufferSize)) return done - n;
            c->numCount = 0;
        }
        c->pcCurrentPointer = c->pcBuffer + c->numCount;
    }
    return done;
}

int U_MMC_nBufferedTell(BUFFERED_IO_CONTROL* c) {
    if (!c || !c->pFile) return -1;
    long pos = ftell(c->pFile);
    if (pos < 0) return -1;
    return static_cast<int>(reading(c) ? pos - c->numCount : pos + c->numCount);
}

int U_MMC_nBufferedSeek(BUFFERED_IO_CONTROL* c, int nOffset, int nOrigin) {
    if (!c || !c->pFile || !reading(c)) return -1;
    long target;
    long cur = ftell(c->pFile); // the end of the buffered block
    if (cur < 0) return -1;
    switch (nOrigin) {
    case 0:
        target = nOffset;
        break;
    case 1:
        target = cur - c->numCount + nOffset;
        break;
    case 2:
        target = static_cast<long>(FS_GetFileSize(c->pFile)) + nOffset;
        break;
    default:
        return -1;
    }
    if (target < 0) return -1;
    const long a = target % c->numBufferSize;
    const long start = target - a;
    const long valid = (c->pcCurrentPointer - c->pcBuffer) + c->numCount; // bytes in the block
    if (start < cur && cur - start <= c->numBufferSize && cur - valid == start && a <= valid) {
        c->pcCurrentPointer = c->pcBuffer + a;
        c->numCount = static_cast<int>(valid - a);
        return 0;
    }
    if (fseek(c->pFile, start, SEEK_SET) != 0) return -1;
    size_t got = fread(c->pcBuffer, 1, static_cast<size_t>(c->numBufferSize), c->pFile);
    if (got == 0 || static_cast<long>(got) < a) {
        c->numCount = 0;
        c->pcCurrentPointer = c->pcBuffer;
        return -1;
    }
    c->pcCurrentPointer = c->pcBuffer + a;
    c->numCount = static_cast<int>(static_cast<long>(got) - a);
    return 0;
}

int U_MMC_nBufferedFlush(BUFFERED_IO_CONTROL*) {
    return 0;
}

int U_MMC_nBufferedClose(BUFFERED_IO_CONTROL* c) {
    if (!c || !c->pcBuffer) return -1;
    if (!reading(c) && c->numCount > 0) {
        size_t put = fwrite(c->pcBuffer, 1, static_cast<size_t>(c->numCount), c->pFile);
        if (put != static_cast<size_t>(c->numCount)) return -1;
    }
    if (c->bAllocated) H_MEMORY_vFree(c->pcBuffer);
    int rc = LS_fclose(c->pFile);
    H_MEMORY_vFree(c);
    return rc;
}

BOOLEAN U_MMC_bBufferedIO(BUFFERED_IO_COMMAND cmd, BUFFERED_IO_CONTROL* c, char* pData,
                          int numByteCount, FS_FILE* pFile) {
    if (!c) return FALSE;
    // The stream given at initialisation serves the calls that pass none.
    FS_FILE* stream = pFile ? pFile : c->pFile;
    switch (cmd) {
    case INITIALIZE_READ:
    case INITIALIZE_WRITE: {
        c->numBufferSize = numByteCount > 0 ? numByteCount : kDefaultBlock;
        c->bAllocated = pData ? FALSE : TRUE;
        c->pcBuffer =
            pData ? pData
                  : static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(c->numBufferSize)));
        c->pcCurrentPointer = c->pcBuffer;
        c->pFile = pFile;
        if (cmd == INITIALIZE_WRITE) {
            c->u8ModeFlags = 2;
            c->numCount = c->numBufferSize;
            return TRUE;
        }
        c->u8ModeFlags = 1;
        size_t got =
            pFile ? fread(c->pcBuffer, 1, static_cast<size_t>(c->numBufferSize), pFile) : 0;
        c->numCount = static_cast<int>(got);
        return got > 0 ? TRUE : FALSE;
    }
    case BUFFERED_READ: {
        if (!c->pcBuffer || numByteCount < 0 || !pData) return FALSE;
        int done = 0;
        while (done < numByteCount) {
            if (c->numCount <= 0) {
                size_t got =
                    stream ? fread(c->pcBuffer, 1, static_cast<size_t>(c->numBufferSize), stream)
                           : 0;
                if (got == 0) return FALSE;
                c->numCount = static_cast<int>(got);
                c->pcCurrentPointer = c->pcBuffer;
            }
            int n = numByteCount - done < c->numCount ? numByteCount - done : c->numCount;
            memcpy(pData + done, c->pcCurrentPointer, static_cast<size_t>(n));
            c->pcCurrentPointer += n;
            c->numCount -= n;
            done += n;
        }
        return TRUE;
    }
    case BUFFERED_WRITE: {
        if (!c->pcBuffer || numByteCount < 0 || (!pData && numByteCount > 0)) return FALSE;
        int done = 0;
        while (done < numByteCount) {
            int n = numByteCount - done < c->numCount ? numByteCount - done : c->numCount;
            memcpy(c->pcCurrentPointer, pData + done, static_cast<size_t>(n));
            c->pcCurrentPointer += n;
            c->numCount -= n;
            done += n;
            if (c->numCount == 0) {
                size_t put =
                    stream ? fwrite(c->pcBuffer, 1, static_cast<size_t>(c->numBufferSize), stream)
                           : 0;
                if (put == 0) return FALSE;
                // A short write keeps what did not go out at the buffer's front.
                size_t left = static_cast<size_t>(c->numBufferSize) - put;
                if (left) memmove(c->pcBuffer, c->pcBuffer + put, left);
                c->pcCurrentPointer = c->pcBuffer + left;
                c->numCount = static_cast<int>(put);
            }
        }
        return TRUE;
    }
    case CLOSE_READ:
        if (pFile) LS_fclose(pFile);
        if (c->bAllocated && c->pcBuffer) H_MEMORY_vFree(c->pcBuffer);
        c->pcBuffer = nullptr;
        return TRUE;
    case CLOSE_WRITE: {
        BOOLEAN ok = TRUE;
        if (c->pcBuffer && stream) {
            size_t used = static_cast<size_t>(c->numBufferSize - c->numCount);
            if (used && fwrite(c->pcBuffer, 1, used, stream) != used) ok = FALSE;
        }
        if (c->bAllocated && c->pcBuffer) H_MEMORY_vFree(c->pcBuffer);
        c->pcBuffer = nullptr;
        if (pFile && LS_fclose(pFile) != 0) ok = FALSE;
        return ok;
    }
    }
    return TRUE;
}

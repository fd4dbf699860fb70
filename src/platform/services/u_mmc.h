// Buffered access to memory-card files: whole blocks go to and come from
// the card.
#pragma once

#include "core/runtime/ls_fs.h"
#include "core/runtime/types.h"

typedef struct {
    char* pcBuffer;
    char* pcCurrentPointer;
    FS_FILE* pFile;
    int numCount; // read: unread bytes; write (open): bytes held; write (IO): free bytes
    int numBufferSize;
    U8 u8ModeFlags; // 1 read, 2 write, 4 append
    BOOLEAN bAllocated;
} BUFFERED_IO_CONTROL;

typedef enum : U32 {
    INITIALIZE_READ = 1,
    INITIALIZE_WRITE = 2,
    BUFFERED_READ = 3,
    BUFFERED_WRITE = 4,
    CLOSE_READ = 5,
    CLOSE_WRITE = 6,
} BUFFERED_IO_COMMAND;

BUFFERED_IO_CONTROL* U_MMC_psBufferedOpen(const char* pcName, const char* pcMode, char* pBuffer,
                                          int nBufferLength);
int U_MMC_nBufferedRead(void* pBuffer, int nSize, BUFFERED_IO_CONTROL* pIoControl);
int U_MMC_nBufferedWrite(const void* pBuffer, int nSize, BUFFERED_IO_CONTROL* pIoControl);
int U_MMC_nBufferedTell(BUFFERED_IO_CONTROL* pIoControl);
int U_MMC_nBufferedSeek(BUFFERED_IO_CONTROL* pIoControl, int nOffset, int nOrigin);
int U_MMC_nBufferedFlush(BUFFERED_IO_CONTROL* pIoControl);
int U_MMC_nBufferedClose(BUFFERED_IO_CONTROL* pIoControl);
BOOLEAN U_MMC_bBufferedIO(BUFFERED_IO_COMMAND eCommand, BUFFERED_IO_CONTROL* pIoControl,
                          char* pData, int numByteCount, FS_FILE* pFile);

// The two pictures built into the program (800 x 480 RGB PNG files): read
// like files through a position counter.
int U_MMC_nXMWeatherImageSize(void);
int U_MMC_nTarnwellImageSize(void);
int U_MMC_nWeatherImageRead(void* pBuffer, int nSize, int* nCurrentPos);
int U_MMC_nTarnwellImageRead(void* pBuffer, int nSize, int* nCurrentPos);
